// The UDP log transport: every log record goes as one 368-byte datagram to a
// log viewer, whose commands switch record types and object names on and off.
#pragma once

#include <cstdint>

#include "qvtoolslib/msgmgr.h"

// Command datagrams from the log viewer (u32 code at offset 0).
constexpr uint32_t kLogCmdDisableType = 0x19283747;
constexpr uint32_t kLogCmdEnableType = 0x19283748;
constexpr uint32_t kLogCmdMuteName = 0x19283749;
constexpr uint32_t kLogCmdUnmuteName = 0x1928374A;

// How long Init waits for the log viewer's answer.
constexpr int kLogViewerAnswerMs = 2000;

// Checks one command datagram and, when it is well formed, passes it to
// parent. Returns true for any datagram of 4 bytes or more (an answer).
bool dispatchLogViewerCommand(const uint8_t* data, int count, MsgMgrTransportParent* parent);

// source name, host and port of the log viewer (the workbench uses
// "localhost" and 9901, the viewer 9903); null when memory is short.
MsgMgrTransport* newMsgMgrTransportUDP(const char* sourceName, const char* host, int port);

// The port a program sends its log to: $QV_LOG_VIEWER_PORT when that is a
// whole number of 1 to 65535 (tests set it to a listener of theirs on a free
// port), else the program's own, defaultPort.
int logViewerPort(int defaultPort);
