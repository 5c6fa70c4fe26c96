// The controller command set over function code 70: one free function per
// command. Each builds its request, sends it through qvNet::Request (wait
// set), checks the reply, fills the caller's status and returns it. No
// function keeps state between calls; the caller serialises the use of one
// transport (the comm holds its line lock around every call) and does any
// retrying.
//
// Values inside the command data (floats, 32- and 64-bit integers) are
// little-endian; the words of plain Modbus requests are big-endian.
#pragma once

#include <cstdint>
#include <memory>

#include "model/controllerrt.h"
#include "model/devrecords.h"
#include "platform/systime.h"
#include "runtime/commands/modbusrsp.h"
#include "runtime/devcommands.h"  // the commands themselves, the public face

class MBResult;
class qvNet;

// The reply checkers. Both map the transport's failures to a status that
// names the command. CheckAck is for commands answered with an
// acknowledge ('A' accepted, 'B' refused); CheckReply for commands answered
// with data, and on success hands the verdict to the caller (its data point
// into the result, which must outlive it). A missing result counts as a
// request that never went out.
RTStatus CheckAck(MBResult* result, const char* name);
RTStatus CheckReply(MBResult* result, const char* name, uint8_t expectedCode, int32_t minLength,
                    std::unique_ptr<ModbusRsp>& rsp);

// Two decimal digits in one byte: tens in the high nibble. Neither checks
// the range.
uint8_t bcdToBin(uint8_t b);
uint8_t binToBcd(int32_t value);

// The identity record from the data of an "Ident Scan" reply (49 bytes or
// more). Texts stop at a NUL, at the field's last byte or at the end of
// the data, and show 0xFF as "-"; dataReady is left as it was.
void fillDeviceIdentRecord(const uint8_t* data, int32_t length, DeviceIdentRecord& ident);
// The pre-configuration record from the data of a "PreConfig" reply (5
// bytes or more).
void fillPreConfigRecord(const uint8_t* data, int32_t length, PreConfigRecord& record);
