#include "tolvik/mbpagework.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>

#include "platform/atomicfile.h"
#include "qvtoolslib/fieldcheck.h"
#include "qvtoolslib/mbframe.h"
#include "qvtoolslib/mbmessage.h"
#include "qvtoolslib/mbresult.h"
#include "qvtoolslib/pathparts.h"
#include "qvtoolslib/textutil.h"

namespace {

using Bytes = std::vector<uint8_t>;

void appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void appendf(std::string& out, const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  out += line;
}

std::unique_ptr<MBResult> transact(MbTransactor& t, const Bytes& pdu) {
  return std::unique_ptr<MBResult>(t.Transact(pdu.data(), static_cast<int32_t>(pdu.size()), 0));
}

Bytes pduOf(MBResult& r) {
  const uint8_t* p = r.GetPdu();
  const int32_t n = r.GetPduLength();
  return p != nullptr && n > 0 ? Bytes(p, p + n) : Bytes();
}

// What the page shows as the code of a reply the reader did not pass.
int32_t refusalCode(const Bytes& pdu) { return mbRefusalCode(pdu.data(), static_cast<int32_t>(pdu.size())); }

// The longest replies a page shows as an exception when its reader refuses
// them: up to there the second byte is taken for the exception code.
constexpr size_t kReadRefusalMax = 3;
constexpr size_t kWriteRefusalMax = 4;

// What is wrong with a longer reply the reader refused: no exception a
// device sends is that long, so its second byte is no exception code.
std::string replyFault(uint8_t function, const Bytes& pdu, MBReplyStatus status, int32_t byteCount,
                       int32_t dataLength) {
  std::string text = "Bad Response: ";
  switch (status) {
    case MBReplyStatus::kException: appendf(text, "Exception reply of %zu bytes, not 2", pdu.size()); break;
    case MBReplyStatus::kWrongFunction: appendf(text, "Reply of function %d to function %d", pdu[0], function); break;
    case MBReplyStatus::kBadByteCount:
      if (byteCount == 0) text += "Byte count 0";
      else appendf(text, "Odd byte count %d for registers", byteCount);
      break;
    default: appendf(text, "Byte count %d, only %d data bytes", byteCount, dataLength); break;  // short
  }
  return text;
}

// The data bytes a read of `asked` coils, inputs or registers is answered
// with.
int32_t byteCountFor(int32_t function, int32_t asked) { return function <= 2 ? (asked + 7) / 8 : 2 * asked; }

// A reply of another size than its block asked: its values cannot be put
// under the numbers asked, so none is shown; both counts are.
std::string countFault(int32_t function, int32_t byteCount, int32_t asked) {
  std::string text;
  if (function == 3 || function == 4)
    appendf(text, "Bad Rsponse, Wrong number of registers:%d (%d asked)", byteCount / 2, asked);
  else
    appendf(text, "Bad Rsponse, Wrong byte count:%d (%d for %d %s)", byteCount, byteCountFor(function, asked), asked,
            function == 1 ? "coils" : "inputs");
  return text;
}

// The data of a multiple write: value, value + 1, ... each in width bytes.
Bytes writeData(int32_t value, int32_t count, int32_t width) {
  Bytes data;
  for (int32_t i = 0; i < count; ++i) {
    if (width == 2) data.push_back(static_cast<uint8_t>((value + i) >> 8));
    data.push_back(static_cast<uint8_t>(value + i));
  }
  return data;
}

// "(05) Write Single Coil" switches one coil: any value other than 0 sets it.
uint16_t coilWord(int32_t value) { return value != 0 ? kMBCoilOn : kMBCoilOff; }

// The echo of a coil write: the coil's state and the 16 bits that came back.
// A device echoes FF00 or 0000; anything else names no state.
void showCoilEcho(std::string& out, const MBWriteReply& reply, int32_t base) {
  if (reply.value != kMBCoilOn && reply.value != kMBCoilOff) {
    appendf(out, "Bad Response: Coil echo 0x%04X, not FF00 or 0000", reply.value);
    return;
  }
  appendf(out, "[%d] = %d  0x%04X\r\n", reply.address + base, reply.value == kMBCoilOn ? 1 : 0, reply.value);
}

// The registers within the reply's byte count and the bytes there.
void showRegisters(std::string& out, const MBReadReply& reply, int32_t display, int32_t first, int32_t base,
                   bool columns) {
  const int32_t n = reply.registerCount();
  if (display == 0) {
    for (int32_t i = 0; i < n; i += 16) {
      appendf(out, "[%04x]:", first + base + i);
      for (int32_t k = i; k < n && k < i + 16; ++k) appendf(out, " %02X", reply.reg(k) & 0xFF);
      out += "\r\n";
    }
  } else if (display == 1) {
    for (int32_t i = 0; i < n; ++i)
      appendf(out, "[%d] = %04d  0x%04X\r\n", first + i, static_cast<int16_t>(reply.reg(i)), reply.reg(i));
  } else if (columns) {
    for (int32_t i = 0; i < n; ++i) appendf(out, " %5d,", static_cast<int16_t>(reply.reg(i)));
    out += "\r\n";
  }
}

// Coils and inputs: display 0 lists the data bytes 16 to a line, each line
// labelled with the number of its first bit; display 1 one line per bit.
void showBits(std::string& out, const MBReadReply& reply, int32_t display, int32_t first, int32_t base,
              int32_t asked) {
  const int32_t bytes = reply.dataLength;
  if (display == 0) {
    for (int32_t i = 0; i < bytes; i += 16) {
      appendf(out, "[%04x]:", first + base + 8 * i);
      for (int32_t k = i; k < bytes && k < i + 16; ++k) appendf(out, " %02X", reply.data[k]);
      out += "\r\n";
    }
  } else if (display == 1) {
    const int32_t bits = std::min(asked, 8 * bytes);
    for (int32_t i = 0; i < bits; ++i) {
      const int bit = reply.bit(i);
      appendf(out, "[%d] = %04d  0x%04X\r\n", first + i, bit, bit);
    }
  }
}

}  // namespace

int32_t typedNumber(const char* text) {
  const FieldRange any{"", INT64_MIN, INT64_MAX};
  int64_t v = 0;
  std::string message;
  if (!readFieldNumber(text, any, v, message)) {
    // Digits too many for 64 bits still read as too large.
    const char* t = text != nullptr ? text : "";
    while (*t == ' ') ++t;
    if (message.find("out of range") != std::string::npos) return *t == '-' ? INT32_MIN + 1 : INT32_MAX;
    return kMbNotANumber;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN + 1, INT32_MAX));
}

bool checkTyped(int32_t value, const char* field, int64_t low, int64_t high, std::string& message) {
  if (value == kMbNotANumber) {
    char text[160];
    std::snprintf(text, sizeof text, "%s is not a number (%lld to %lld).", field, static_cast<long long>(low),
                  static_cast<long long>(high));
    message = text;
    return false;
  }
  return checkFieldNumber(value, FieldRange{field, low, high}, message);
}

int32_t readFunctionCode(int32_t index) { return index >= 0 && index <= 3 ? index + 1 : 3; }

std::string hexText(const uint8_t* bytes, int32_t count) {
  std::string text(static_cast<size_t>(count > 0 ? 2 * count + 1 : 1), '\0');
  bytesToHex(text.data(), static_cast<int>(text.size()), bytes, count);
  text.resize(text.size() - 1);
  return text;
}

bool buildGeneralPdu(const MBGeneralSettings& s, Bytes& pdu, std::string& message) {
  if (s.functionCode < 0 || s.functionCode > 0xFF) {
    char text[96];
    std::snprintf(text, sizeof text, "Func Code %04X is out of range (00 to FF).", s.functionCode & 0xFFFF);
    message = text;
    return false;
  }
  const int32_t length = textLength(s.data);
  if (length / 2 > kMbMaxRequestPdu - 1) {
    message = "The data is too long: a request holds at most 252 data bytes.";
    return false;
  }
  pdu.assign(1, static_cast<uint8_t>(s.functionCode));
  uint8_t data[kMbMaxRequestPdu];
  const int n = hexToBytes(data, sizeof data, s.data, length);
  pdu.insert(pdu.end(), data, data + n);
  return true;
}

MbPageOutcome runGeneral(MbTransactor& t, const MBGeneralSettings& s) {
  MbPageOutcome o;
  Bytes pdu;
  if (!buildGeneralPdu(s, pdu, o.message)) return o;
  o.sent = true;
  auto r = transact(t, pdu);
  if (!r || r->GetState() != kMBComplete) return o;
  o.complete = true;
  const Bytes reply = pduOf(*r);
  o.text = hexText(reply.data(), static_cast<int32_t>(reply.size()));
  t.ReleasePort();
  return o;
}

bool checkReadRegisters(const MBReadRegsSettings& s, int32_t base, int32_t columns, std::string& message) {
  const int64_t last = 65535 + base;
  if (!checkTyped(s.startRegister, "Start Reg No.", base, last, message)) return false;
  if (!checkTyped(s.count, "Number of Registers", 0, last - s.startRegister + 1, message)) return false;
  return s.display != 2 || checkTyped(columns, "Columns", 1, kMbMaxReadBlock, message);
}

MbPageOutcome runReadRegisters(MbTransactor& t, const MBReadRegsSettings& s, int32_t columns) {
  MbPageOutcome o;
  const int32_t function = readFunctionCode(s.functionIndex);
  const int32_t base = t.GetBase();
  if (!checkReadRegisters(s, base, columns, o.message)) return o;
  o.sent = true;
  const bool byColumns = s.display == 2;
  const int32_t block = byColumns ? columns : kMbReadChunk;
  std::string out;
  for (int32_t offset = 0; offset < s.count;) {
    const int32_t size = std::min(block, s.count - offset);
    const auto at = static_cast<uint16_t>(s.startRegister + offset - base);
    const Bytes pdu = mbReadRequest(static_cast<uint8_t>(function), at, static_cast<uint16_t>(size));
    auto r = transact(t, pdu);
    if (!r || r->GetState() != kMBComplete) return o;  // the IN line shows why
    const Bytes bytes = pduOf(*r);
    const MBReadReply reply =
        mbReadReply(static_cast<uint8_t>(function), bytes.data(), static_cast<int32_t>(bytes.size()));
    if (!reply.ok()) {
      const int32_t code = refusalCode(bytes);
      if (bytes.size() <= kReadRefusalMax)
        appendf(out, "Bad Rsponse, ExceptionCode:%d( %s )", code, modbusExceptionName(code));
      else
        out += replyFault(static_cast<uint8_t>(function), bytes, reply.status, reply.byteCount, reply.dataLength);
      break;
    }
    if (reply.byteCount != byteCountFor(function, size)) {
      out += countFault(function, reply.byteCount, size);
      break;
    }
    const int32_t first = s.startRegister + offset;
    if (function == 3 || function == 4) {
      showRegisters(out, reply, s.display, first, base, function == 3);
    } else {
      showBits(out, reply, s.display, first, base, size);
    }
    offset += size;
  }
  t.ReleasePort();
  o.complete = true;
  o.text = std::move(out);
  return o;
}

bool checkWriteRegister(const MBWriteRegSettings& s, int32_t base, std::string& message) {
  const int32_t count = s.count < 2 ? 1 : s.count;
  if (s.count == kMbNotANumber) return checkTyped(s.count, "Number of Registers", 1, kMbMaxWriteCount, message);
  if (!checkTyped(s.registerNumber, "Reg No.", base, 65535 + base - (count - 1), message)) return false;
  // A value is typed signed or unsigned: -1 goes out as FFFF (the echo
  // shows it signed), as FF in a byte. Several registers take value,
  // value + 1, ...: the last must fit the width too.
  const bool bytes = count > 1 && s.width != 2;
  const int64_t low = bytes ? -128 : -32768;
  const int64_t top = bytes ? 255 : 65535;
  return checkTyped(s.value, "Value", low, top - (count - 1), message);
}

MbPageOutcome runWriteRegister(MbTransactor& t, const MBWriteRegSettings& s) {
  MbPageOutcome o;
  const int32_t base = t.GetBase();
  const int32_t width = s.width == 2 ? 2 : 1;
  const bool coil = s.functionIndex == kMbWriteCoilIndex;
  if (coil && s.count >= 2) {
    appendf(o.message, "(05) Write Single Coil writes one coil: Number of Registers %d is more than 1. Nothing was sent.",
            s.count);
    return o;
  }
  if (s.count > kMbMaxWriteCount) {
    o.message = "At most 123 registers are written at once.";
    return o;
  }
  if (!checkWriteRegister(s, base, o.message)) return o;
  o.sent = true;
  const bool single = s.count < 2;
  const auto at = static_cast<uint16_t>(s.registerNumber - base);
  const uint8_t function = coil ? kMBWriteSingleCoil : single ? kMBWriteSingleReg : kMBWriteMultipleRegs;
  const Bytes data = single ? Bytes() : writeData(s.value, s.count, width);
  const uint16_t word = coil ? coilWord(s.value) : static_cast<uint16_t>(s.value);
  const Bytes pdu = single ? mbWriteSingleRequest(function, at, word)
                           : mbWriteMultipleRequest(function, at, static_cast<uint16_t>(s.count), data.data(),
                                                    static_cast<int32_t>(data.size()));
  auto r = transact(t, pdu);
  if (!r || r->GetState() != kMBComplete) {
    appendf(o.text, "Bad Rsponse: %s", r ? r->GetErrorText() : "No Comm");
    return o;
  }
  o.complete = true;
  if (single) t.ReleasePort();
  const Bytes bytes = pduOf(*r);
  const MBWriteReply reply = mbWriteReply(function, bytes.data(), static_cast<int32_t>(bytes.size()));
  if (!reply.ok() && bytes.size() <= kWriteRefusalMax) {
    appendf(o.text, "Bad Rsponse: ExceptionCode:%d", refusalCode(bytes));
  } else if (!reply.ok()) {
    o.text = replyFault(function, bytes, reply.status, 0, 0);
  } else if (coil) {
    showCoilEcho(o.text, reply, base);
  } else if (single) {
    appendf(o.text, "[%d] = %d  0x%04X\r\n", reply.address + base, static_cast<int16_t>(reply.value), reply.value);
  } else if (reply.value == s.count) {
    appendf(o.text, "%d registers % d bytes written.\r\n", s.count, s.count * width);
  } else {
    appendf(o.text, "Bad Rsponse: Wrong number of registers:%d", reply.value);
  }
  return o;
}

bool saveOutputText(const char* name, const std::string& text) {
  if (name == nullptr || name[0] == '\0') return false;
  std::string path = name;
  PathParts parts(name);
  if (parts.ext[0] == '\0') path += ".txt";
  return platform::replaceFile(path, text.data(), text.size(), nullptr);
}
