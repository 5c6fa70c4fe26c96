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
#include "qvtoolslib/mbresult.h"
#include "runtime/commands/modbusrsp.h"
#include "runtime/commands/qvcommandframe.h"
#include "runtime/devcommands.h"  // the commands themselves, the public face

class qvNet;

// What the one reader of controller replies makes of a transport's result.
// Callers word their texts by it.
enum class QVReplyStatus : int32_t {
  kOk,        // a controller reply: its code and data are there
  kNoResult,  // the transport handed back nothing
  kNotSent,   // the request never went out (state 4)
  kBroken,    // a reply came, broken: a CRC mismatch and the like (state 5)
  kFailed,    // any other state but complete: a time-out, a net error
  kInvalid,   // complete, but no controller reply: an exception, too short
  kLineBusy,  // a shared line had no turn for the request (state 6)
};
// The reader. Once the result is complete, rsp holds the parser's verdict
// (null only when memory ran out), whose data point into the result.
QVReplyStatus readQVReply(MBResult* result, std::unique_ptr<ModbusRsp>& rsp);

// A command's round trip as the reader left it; the verdict points into
// the result, kept with it.
struct QVReply {
  std::unique_ptr<MBResult> result;
  QVReplyStatus status = QVReplyStatus::kNoResult;
  std::unique_ptr<ModbusRsp> rsp;
  // kInvalid: the parser's text; else the transport's ("no result" without one).
  const char* Text() const;
  const uint8_t* data() const { return rsp->GetData(); }
  int32_t length() const { return rsp->GetLength(); }
};

// The reply checkers: each words the reader's status with the command's
// name. CheckAck is for commands answered with an acknowledge ('A'
// accepted, 'B' refused); CheckReply for commands answered with data, and
// on success hands the verdict to the caller (its data point into the
// result, which must outlive it). A missing result counts as a request
// that never went out.
RTStatus CheckAck(MBResult* result, const char* name);
RTStatus CheckReply(MBResult* result, const char* name, uint8_t expectedCode, int32_t minLength,
                    std::unique_ptr<ModbusRsp>& rsp);

// "Set ISP mode" with the caller's reply time-out, its acknowledge read but
// not worded: the boot loader's steps word their own texts. The checked
// form with its texts is cmdSetISPMode (status, net, address).
QVReply& cmdSetISPMode(qvNet* net, int32_t address, int32_t timeoutMs, QVReply& reply);

// A block value to every device of the line (address 0, controller
// command 13: the tag big-endian, the float little-endian), sent without
// waiting for a reply. Ok when it went, or when the transport gives no
// result for a request without wait (the Modbus/TCP gateway); else
// kRtDeviceComm with the transport's text.
RTStatus& cmdBroadcastValue(RTStatus& status, qvNet* net, uint16_t tag, float value);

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
