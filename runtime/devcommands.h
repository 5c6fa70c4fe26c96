// The controller command set over function code 70, one free function per
// command, for callers that hold a transport of their own (the field
// programs). Each builds its request, sends it through qvNet::Request,
// checks the reply, fills the caller's status and returns it. No function
// keeps state between calls; the caller serialises the use of one transport
// and does any retrying. Values inside the command data are little-endian.
#pragma once

#include <cstdint>
#include <string>

#include "model/controllerrt.h"
#include "model/devrecords.h"
#include "platform/systime.h"

class qvNet;

// Identification; cmdIdentCheck waits 3000 ms more and keeps nothing.
RTStatus& cmdIdentScan(RTStatus& status, qvNet* net, int32_t address, DeviceIdentRecord& ident);
// The same with the caller's reply time-out (0: the net's default).
RTStatus& cmdIdentScan(RTStatus& status, qvNet* net, int32_t address, DeviceIdentRecord& ident, int32_t timeoutMs);
RTStatus& cmdIdentCheck(RTStatus& status, qvNet* net, int32_t address);
// The same keeping the record (the upload checks the stamp it reports).
RTStatus& cmdIdentCheck(RTStatus& status, qvNet* net, int32_t address, DeviceIdentRecord& ident);

// The live value scan into a device's value area (size bytes): the bit
// area (bitAreaLength bytes) copied as bytes, then the analog values as
// whole floats, continued with "DevScan2" pieces n = 0..10 while the table
// is not full.
RTStatus& cmdDevScan(RTStatus& status, qvNet* net, int32_t address, uint8_t* dest, int32_t size,
                     int32_t bitAreaLength);
// The continuation from piece n on: whole floats only.
RTStatus& cmdDevScan2(RTStatus& status, qvNet* net, int32_t address, int32_t n, uint8_t* dest, int32_t size);
// The same scan copied byte for byte (a whole non-volatile image); count
// receives the bytes copied. Pieces of fewer than 120 bytes end the read.
RTStatus& cmdDevScanBytes(RTStatus& status, qvNet* net, int32_t address, uint8_t* dest, int32_t size,
                          int32_t& count);

RTStatus& cmdSetValue(RTStatus& status, qvNet* net, int32_t address, int32_t item, float value);
// One page of a program image; length is at most 255 bytes.
RTStatus& cmdProgramUpload(RTStatus& status, qvNet* net, int32_t address, const uint8_t* data, int32_t length,
                           int32_t page, int32_t pageCount);
RTStatus& cmdDeviceReset(RTStatus& status, qvNet* net, int32_t address);
RTStatus& cmdPreConfig(RTStatus& status, qvNet* net, int32_t address, PreConfigRecord& record);
RTStatus& cmdAddressChange(RTStatus& status, qvNet* net, int32_t address, int32_t newAddress);
RTStatus& cmdSetISPMode(RTStatus& status, qvNet* net, int32_t address);
RTStatus& cmdSetModbusMode(RTStatus& status, qvNet* net, int32_t address, int32_t mode);
// The device clock; the year comes back in full (2000 + the device's two
// digits). Milliseconds are not touched.
RTStatus& cmdReadClock(RTStatus& status, qvNet* net, int32_t address, SYSTEMTIME& time);
// Years 2000..2099 go out as two digits.
RTStatus& cmdWriteClock(RTStatus& status, qvNet* net, int32_t address, const SYSTEMTIME& time);
RTStatus& cmdSetVDDMode(RTStatus& status, qvNet* net, int32_t address, int32_t mode);
RTStatus& cmdWriteManOverride(RTStatus& status, qvNet* net, int32_t address, int32_t item, int32_t state);
// The override bits of the device into dest (capacity bytes); count
// receives the number the device reported. More than the capacity is an
// error and copies nothing.
RTStatus& cmdScanManualOverride(RTStatus& status, qvNet* net, int32_t address, uint8_t* dest, int32_t capacity,
                                int32_t& count);
RTStatus& cmdClearNV(RTStatus& status, qvNet* net, int32_t address);
// The model register (holding register 7) as it stands, top bit included,
// with plain Modbus; timeoutMs 0 is the net's own. A reply the register
// read's reader does not pass (an exception, one too short for its byte
// count, another function's) is a refusal: code kRtBadReply, refused set
// and exceptionCode its second byte (0 without one). No whole reply:
// kRtDeviceComm with the transport's text ("No response" without a result).
struct ModelRegister {
  uint16_t value = 0;
  bool refused = false;
  int32_t exceptionCode = 0;
  std::string text;
};
RTStatus& cmdReadModelRegister(RTStatus& status, qvNet* net, int32_t address, int32_t timeoutMs,
                               ModelRegister& reg);

// The model read's request and replies, without texts of its own: the
// register (the net's time-out) and, when it answered, an "Ident Scan";
// identified tells whether that succeeded (ident then holds its record).
// False, with the register's refusal or transport text in reg, when the
// register read failed; each caller words that failure itself.
struct ModelRead {
  ModelRegister reg;
  bool identified = false;
  DeviceIdentRecord ident;
};
bool readModelAndIdent(qvNet* net, int32_t address, ModelRead& read);

// The device's model code: the register's word, or the identification's
// model byte when that answers; success whether or not it answers.
// Failures of the register read, code kRtBadReply: "MB Read error: <the
// transport's text>" or "MB Read response error: ExceptionCode:<code>".
RTStatus& cmdReadModel(RTStatus& status, qvNet* net, int32_t address, int32_t& model);

// A device port's baud rate: port 0 (COM1, register 12) or 1 (COM2,
// register 13), rate index 0..4 for 9600, 19200, 38400, 57600 and 115200
// (the register takes index + 1). The device goes into its Modbus parameter
// mode (command 14 with 2), then the register is written (function 6), each
// request waiting 1000 ms; with kPlainRequest a device reset (command 8,
// the net's time-out) follows. Each step goes only after the one before
// succeeded. A step fails when its result does not complete (code 101004
// with the result's text, "No reply" without one) and when the reply is
// not what the step expects: the mode and the reset are acknowledged as
// "DoSetModbusMode" and "Device Reset" are (CheckAck's codes and texts, an
// exception among them), the write must echo its register and value
// (101003, "MB WRITE_SINGLE_REG Exception:ILLEGAL FUNCTION" and the other
// texts of the echo check).
// kByCaller leaves the reset to the caller (the workbench asks its runtime,
// which a remote controller carries out itself).
enum class BaudRateReset { kByCaller, kPlainRequest };
constexpr int32_t kBaudRateCount = 5;
RTStatus& cmdSetBaudRate(RTStatus& status, qvNet* net, int32_t address, int32_t port, int32_t rateIndex,
                         BaudRateReset reset);

// What the presence probe saw. state: the result's state (kMBNotSent when
// the transport gave none; 0 when no transaction ran). An exception reply
// is a device that answered and refused: refused, with the text "MB
// <function> Exception:<name>". A failed transaction leaves the transport's
// text.
struct DeviceProbe {
  int32_t state = 0;
  bool refused = false;
  std::string text;
};
// The presence probe: holding register 100, one register, with plain
// Modbus. Ok when the device answers, with the register or with an
// exception; else kRtDeviceComm with the transport's text. The request
// goes out at once, without Request's pause: the workbench probes through
// its runtime, which paces the line itself.
RTStatus& cmdProbeDevice(RTStatus& status, qvNet* net, int32_t address, DeviceProbe& probe);
