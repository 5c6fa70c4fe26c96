// The controller commands other than the value scans.
#include "runtime/commands/qvcommands.h"

#include <cstring>

#include "qvtoolslib/bytes.h"
#include "qvtoolslib/mbframe.h"
#include "qvtoolslib/mbmessage.h"
#include "qvtoolslib/mbresult.h"
#include "runtime/commands/qvcommands_impl.h"
#include "runtime/qvnet.h"

using qvcmd::ackCommand;
using qvcmd::dataCommand;

namespace {

constexpr int32_t kIdentMinLength = 49;
constexpr int32_t kPreConfigMinLength = 5;

// The model register.
constexpr uint16_t kModelRegister = 7;

// The upload manager waits this long for the device to check the image
// after its last page.
constexpr int32_t kIdentCheckTimeoutMs = 3000;
// Writing a page to the device's program memory takes its time.
constexpr int32_t kProgramUploadTimeoutMs = 1500;

// The extra byte when the reply does not carry one.
constexpr uint8_t kIdentExtraDefault = 13;
constexpr int32_t kIdentExtraAt = 57;
constexpr int32_t kPasswordAt = 5;
constexpr int32_t kPasswordMax = 8;
// Kinds a device of an older model (below 12) may report; any other sum
// from such a device is not a kind.
constexpr uint8_t kOldModelLimit = 12;
constexpr uint8_t kNoKind = 255;
bool isKnownOldKind(uint8_t k) { return k == 71 || k == 90 || k == 91 || k == 127; }

// PDU: 0x46, the code, then second, minute, hour, day, day of week, month, year.
constexpr int32_t kClockPduLength = 9;
constexpr uint16_t kClockCentury = 2000;
// The device keeps the low byte of year + 48: two digits for 2000..2099.
constexpr int32_t kClockYearBias = 48;

// Copies a text of a reply into its field: stops at a NUL, at the field's
// last byte or at the end of the reply; 0xFF shows as "-"; always ends
// with a NUL inside the field.
void copyReplyText(char* field, int32_t fieldSize, const uint8_t* data, int32_t at, int32_t length) {
  int32_t n = 0;
  for (; n < fieldSize - 1 && at + n < length; ++n) {
    const uint8_t c = data[at + n];
    if (c == 0) break;
    field[n] = c == 0xFF ? '-' : static_cast<char>(c);
  }
  std::memset(field + n, 0, static_cast<size_t>(fieldSize - n));
}

// A float of the command data: least significant byte first.
void addFloat(QVCommandFrame& frame, float value) {
  uint8_t v[4];
  storeLE32(v, floatBits(value));
  frame.AddBytes(v, 4);
}

}  // namespace

void fillDeviceIdentRecord(const uint8_t* data, int32_t length, DeviceIdentRecord& ident) {
  if (data == nullptr || length < 16) return;
  ident.word0 = loadLE32(data);
  ident.model = data[4];
  ident.byte5 = data[5];
  ident.versionMinor = data[6];
  ident.versionMajor = data[7];
  ident.stamp = loadLE64(data + 8);
  copyReplyText(ident.text1, sizeof ident.text1, data, 16, length);
  copyReplyText(ident.text2, sizeof ident.text2, data, 32, length);
  copyReplyText(ident.text3, sizeof ident.text3, data, 48, length);
  ident.extra = length > kIdentExtraAt ? data[kIdentExtraAt] : kIdentExtraDefault;
}

void fillPreConfigRecord(const uint8_t* data, int32_t length, PreConfigRecord& record) {
  if (data == nullptr || length < kPreConfigMinLength) return;
  record.model = data[4];
  record.key = data[1];
  record.kind = static_cast<uint8_t>(data[0] + data[2] + data[3]);
  if (record.model < kOldModelLimit && !isKnownOldKind(record.kind)) record.kind = kNoKind;
  // The device password travels XORed with the key byte: a property of the
  // protocol that cannot change. The decoded text is a secret: it goes only
  // into this record, never into a status text or a log line.
  std::memset(record.password, 0, sizeof record.password);
  if (length <= 12) return;
  for (int32_t i = 0; i < kPasswordMax && kPasswordAt + i < length; ++i) {
    const uint8_t c = data[kPasswordAt + i];
    if (c == 0xFF) break;
    record.password[i] = static_cast<char>(c ^ record.key);
  }
}

RTStatus& cmdIdentScan(RTStatus& status, qvNet* net, int32_t address, DeviceIdentRecord& ident) {
  return cmdIdentScan(status, net, address, ident, 0);
}

RTStatus& cmdIdentScan(RTStatus& status, qvNet* net, int32_t address, DeviceIdentRecord& ident, int32_t timeoutMs) {
  QVReply reply;
  if (dataCommand(status, net, address, QVCommandFrame(QVCommand::kIdentScan), timeoutMs, "Ident Scan",
                  QVReplyCode::kIdentScan, kIdentMinLength, reply)
          .IsOk())
    fillDeviceIdentRecord(reply.data(), reply.length(), ident);
  return status;
}

RTStatus& cmdIdentCheck(RTStatus& status, qvNet* net, int32_t address) {
  QVReply reply;
  return dataCommand(status, net, address, QVCommandFrame(QVCommand::kIdentScan), kIdentCheckTimeoutMs, "Ident Scan",
                     QVReplyCode::kIdentScan, kIdentMinLength, reply);
}

RTStatus& cmdIdentCheck(RTStatus& status, qvNet* net, int32_t address, DeviceIdentRecord& ident) {
  QVReply reply;
  if (dataCommand(status, net, address, QVCommandFrame(QVCommand::kIdentScan), kIdentCheckTimeoutMs, "Ident Scan",
                  QVReplyCode::kIdentScan, kIdentMinLength, reply)
          .IsOk())
    fillDeviceIdentRecord(reply.data(), reply.length(), ident);
  return status;
}

RTStatus& cmdSetValue(RTStatus& status, qvNet* net, int32_t address, int32_t item, float value) {
  QVCommandFrame frame(QVCommand::kSetValue);
  frame.AddByte(static_cast<uint8_t>(item));
  addFloat(frame, value);
  return ackCommand(status, net, address, frame, 0, "Set value");
}

RTStatus& cmdProgramUpload(RTStatus& status, qvNet* net, int32_t address, const uint8_t* data, int32_t length,
                           int32_t page, int32_t pageCount) {
  // The length goes out as one byte: a longer page would tell the device a
  // length other than the bytes that follow.
  if (length < 0 || length > 0xFF || (data == nullptr && length > 0)) {
    status.Format(kRtBadReply, "Program Upload page length(%d) out of range", length);
    return status;
  }
  QVCommandFrame frame(QVCommand::kProgramUpload);
  frame.AddByte(static_cast<uint8_t>(page));
  frame.AddByte(static_cast<uint8_t>(pageCount));
  frame.AddByte(static_cast<uint8_t>(length));
  frame.AddBytes(data, length);
  return ackCommand(status, net, address, frame, kProgramUploadTimeoutMs, "Program Upload");
}

RTStatus& cmdDeviceReset(RTStatus& status, qvNet* net, int32_t address) {
  return ackCommand(status, net, address, QVCommandFrame(QVCommand::kDeviceReset), 0, "Device Reset");
}

RTStatus& cmdPreConfig(RTStatus& status, qvNet* net, int32_t address, PreConfigRecord& record) {
  QVReply reply;
  if (dataCommand(status, net, address, QVCommandFrame(QVCommand::kPreConfig), 0, "PreConfig", QVReplyCode::kPreConfig,
                  kPreConfigMinLength, reply)
          .IsOk())
    fillPreConfigRecord(reply.data(), reply.length(), record);
  return status;
}

RTStatus& cmdAddressChange(RTStatus& status, qvNet* net, int32_t address, int32_t newAddress) {
  QVCommandFrame frame(QVCommand::kAddressChange);
  frame.AddByte(static_cast<uint8_t>(newAddress));
  return ackCommand(status, net, address, frame, 0, "Address Change");
}

QVReply& cmdSetISPMode(qvNet* net, int32_t address, int32_t timeoutMs, QVReply& reply) {
  return qvcmd::ask(net, address, QVCommandFrame(QVCommand::kSetISPMode), timeoutMs, qvcmd::kAckPduLength, reply);
}

RTStatus& cmdSetISPMode(RTStatus& status, qvNet* net, int32_t address) {
  QVReply reply;
  cmdSetISPMode(net, address, 0, reply);
  status = qvcmd::wordAck(reply.status, reply.result.get(), reply.rsp, "Set ISP mode");
  return status;
}

RTStatus& cmdSetModbusMode(RTStatus& status, qvNet* net, int32_t address, int32_t mode) {
  QVCommandFrame frame(QVCommand::kSetModbusMode);
  frame.AddByte(static_cast<uint8_t>(mode));
  return ackCommand(status, net, address, frame, 0, "DoSetModbusMode");
}

RTStatus& cmdReadClock(RTStatus& status, qvNet* net, int32_t address, SYSTEMTIME& time) {
  std::unique_ptr<MBResult> result =
      qvcmd::send(net, address, QVCommandFrame(QVCommand::kReadClock), 0, kClockPduLength);
  if (result == nullptr || result->GetState() != kMBComplete) {
    const char* why = result != nullptr ? result->GetErrorText() : "no result";
    status.Set(kRtBadReply, why);
    return status;
  }
  const uint8_t* p = result->GetPdu();
  if (p == nullptr || result->GetPduLength() < kClockPduLength) {
    status.Set(kRtBadReply, "Response length too short.");
    return status;
  }
  time.wSecond = bcdToBin(p[2]);
  time.wMinute = bcdToBin(p[3]);
  time.wHour = bcdToBin(p[4]);
  time.wDay = bcdToBin(p[5]);
  time.wDayOfWeek = bcdToBin(p[6]);
  time.wMonth = bcdToBin(p[7]);
  // The device keeps two digits; the record holds the full year.
  time.wYear = static_cast<uint16_t>(kClockCentury + bcdToBin(p[8]));
  status.SetOk();
  return status;
}

RTStatus& cmdWriteClock(RTStatus& status, qvNet* net, int32_t address, const SYSTEMTIME& time) {
  QVCommandFrame frame(QVCommand::kWriteClock);
  const int32_t fields[] = {time.wSecond, time.wMinute,    time.wHour,
                            time.wDay,    time.wDayOfWeek, time.wMonth,
                            (time.wYear + kClockYearBias) % 256};
  for (int32_t f : fields) frame.AddByte(binToBcd(f));
  return ackCommand(status, net, address, frame, 0, "DevWriteRTC");
}

RTStatus& cmdSetVDDMode(RTStatus& status, qvNet* net, int32_t address, int32_t mode) {
  QVCommandFrame frame(QVCommand::kSetVDDMode);
  frame.AddByte(static_cast<uint8_t>(mode));
  return ackCommand(status, net, address, frame, 0, "DoSetVDDMode");
}

RTStatus& cmdWriteManOverride(RTStatus& status, qvNet* net, int32_t address, int32_t item, int32_t state) {
  QVCommandFrame frame(QVCommand::kWriteManOverride);
  frame.AddByte(static_cast<uint8_t>(item));
  frame.AddByte(static_cast<uint8_t>(state));
  return ackCommand(status, net, address, frame, 0, "DoWriteManOverride");
}

RTStatus& cmdScanManualOverride(RTStatus& status, qvNet* net, int32_t address, uint8_t* dest, int32_t capacity,
                                int32_t& count) {
  count = 0;
  QVReply reply;
  if (!dataCommand(status, net, address, QVCommandFrame(QVCommand::kScanManualOverride), 0, "ScanManualOverride",
                   QVReplyCode::kScanManualOverride, 0, reply)
           .IsOk())
    return status;
  count = reply.length();
  // A device with more override bits than the caller's area holds has a
  // program other than the one the area was laid out for.
  if (count > capacity || (dest == nullptr && count > 0)) {
    status.Format(kRtBadReply, "ScanManualOverride count(%d) exceeds capacity(%d)", count, capacity);
    return status;
  }
  if (count > 0) std::memcpy(dest, reply.data(), static_cast<size_t>(count));
  return status;
}

RTStatus& cmdClearNV(RTStatus& status, qvNet* net, int32_t address) {
  return ackCommand(status, net, address, QVCommandFrame(QVCommand::kClearNV), 0, "Clear NV");
}

RTStatus& cmdReadModelRegister(RTStatus& status, qvNet* net, int32_t address, int32_t timeoutMs,
                               ModelRegister& reg) {
  QVCommandFrame frame;
  const MBPdu pdu = mbReadRequest(kMBReadHoldingRegs, kModelRegister, 1);
  frame.AddBytes(pdu.data(), static_cast<int32_t>(pdu.size()));
  std::unique_ptr<MBResult> result = qvcmd::send(net, address, frame, timeoutMs);
  if (result == nullptr || result->GetState() != kMBComplete) {
    const char* why = result != nullptr ? result->GetErrorText() : "No response";
    reg.text = why != nullptr ? why : "";
    status.Set(kRtDeviceComm, reg.text.c_str());
    return status;
  }
  const uint8_t* p = result->GetPdu();
  const int32_t n = p != nullptr ? result->GetPduLength() : 0;
  const MBReadReply reply = mbReadReply(kMBReadHoldingRegs, p, n);
  if (!reply.ok()) {
    reg.refused = true;
    reg.exceptionCode = mbRefusalCode(p, n);
    status.Format(kRtBadReply, "Modbus ExceptionCode:%d", reg.exceptionCode);
    return status;
  }
  reg.value = reply.reg(0);
  status.SetOk();
  return status;
}

RTStatus& cmdBroadcastValue(RTStatus& status, qvNet* net, uint16_t tag, float value) {
  QVCommandFrame frame(QVCommand::kBroadcastValue);
  frame.AddWord(tag);
  addFloat(frame, value);
  // Every device listens at address 0 and none answers.
  const std::unique_ptr<MBResult> result(qvNet::Request(net, 0, frame.Data(), frame.Length(), false, 0));
  if (result == nullptr || result->GetState() == kMBComplete)
    status.SetOk();
  else
    status.Set(kRtDeviceComm, result->GetErrorText());
  return status;
}

bool readModelAndIdent(qvNet* net, int32_t address, ModelRead& read) {
  RTStatus readStatus;
  if (!cmdReadModelRegister(readStatus, net, address, 0, read.reg).IsOk()) return false;
  RTStatus identStatus;
  read.identified = cmdIdentScan(identStatus, net, address, read.ident).IsOk();
  return true;
}

RTStatus& cmdReadModel(RTStatus& status, qvNet* net, int32_t address, int32_t& model) {
  ModelRead read;
  if (!readModelAndIdent(net, address, read)) {
    if (read.reg.refused)
      status.Format(kRtBadReply, "MB Read response error: ExceptionCode:%d", read.reg.exceptionCode);
    else
      status.Format(kRtBadReply, "MB Read error: %s", read.reg.text.c_str());
    return status;
  }
  model = read.identified ? read.ident.model : read.reg.value;
  status.SetOk();
  return status;
}
