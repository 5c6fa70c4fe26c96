/*
 * Emulates controllers at the level of request and reply PDUs, without any transport. EmuDeviceSet
 * finds a device by its current address and passes the request to EmuDevice::Serve, which applies
 * the silence and failure settings first, then tries the boot loader, the function 70 commands and
 * the standard functions. The public methods of a device take its mutex, which is not recursive,
 * so the private helpers expect it to be held and must not call the public ones.
 */
#include "testing/p1/emudevice.h"
#include "testing/p1/emuwire.h"

#include <cstring>

namespace {

using emuwire::kCommand;
using emuwire::word;

constexpr uint8_t kAck = 'A';
constexpr uint8_t kRefused = 'B';
constexpr int kTableSize = 256;
constexpr size_t kPasswordField = 8;  // pre-configuration reply bytes 5..12

// Appends the float's bit pattern, low byte first: 1.0f is 0x3F800000 and goes out as 00 00 80 3F.
void putFloat(std::vector<uint8_t>& out, float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

// The inverse of putFloat. Each byte is widened to 32 bits unsigned before its shift, as p[3] <<
// 24 in a signed int would overflow from 0x80 on.
float getFloat(const uint8_t* p) {
  uint32_t bits = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                  static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}


// Replaces whatever the reply held. Function 3 with code 2 gives the bytes 83 02.
void exception(std::vector<uint8_t>& reply, uint8_t function, uint8_t code) {
  reply = {static_cast<uint8_t>(function | 0x80), code};
}

// Bit k of a bit area: byte k / 8, least significant bit first; the area
// is whole 32-bit words.
std::vector<uint8_t> packBits(const std::vector<bool>& bits) {
  // Rounds up to whole words: 33 bits take 2 words, so 8 bytes, and no bits take none.
  std::vector<uint8_t> out(4 * ((bits.size() + 31) / 32), 0);
  for (size_t k = 0; k < bits.size(); ++k) {
    if (bits[k]) out[k / 8] = static_cast<uint8_t>(out[k / 8] | 1u << (k % 8));
  }
  return out;
}

}  // namespace

// Register 7 is the only store of the model, so a function 6 write to it also changes what
// identify() reports.
EmuDevice::EmuDevice(uint8_t address, uint16_t model) : address_(address) { registers_[7] = model; }

uint8_t EmuDevice::Address() const {
  std::lock_guard<std::mutex> l(mutex_);
  return address_;
}

void EmuDevice::SetModel(uint16_t model) {
  std::lock_guard<std::mutex> l(mutex_);
  registers_[7] = model;
}

void EmuDevice::SetVersion(uint8_t major, uint8_t minor) {
  std::lock_guard<std::mutex> l(mutex_);
  versionMajor_ = major;
  versionMinor_ = minor;
}

void EmuDevice::SetStamp(uint64_t stamp) {
  std::lock_guard<std::mutex> l(mutex_);
  stamp_ = stamp;
}

void EmuDevice::SetTexts(const std::string& text1, const std::string& text2, const std::string& text3) {
  std::lock_guard<std::mutex> l(mutex_);
  texts_[0] = text1;
  texts_[1] = text2;
  texts_[2] = text3;
}

void EmuDevice::SetPreConfig(const std::array<uint8_t, 5>& bytes, const std::string& password) {
  std::lock_guard<std::mutex> l(mutex_);
  preConfig_ = bytes;
  password_ = password;
}

// A new program clears all values and overrides. The three vectors keep the same length, so a
// block number checked against one is good for the others.
void EmuDevice::SetBlocks(const std::vector<EmuBlock>& blocks) {
  std::lock_guard<std::mutex> l(mutex_);
  blocks_ = blocks;
  values_.assign(blocks.size(), 0.0f);
  overrides_.assign(blocks.size(), false);
}

void EmuDevice::SetValue(int block, float value) {
  std::lock_guard<std::mutex> l(mutex_);
  if (block < 0 || block >= static_cast<int>(blocks_.size())) return;
  // Digital values are stored as exactly 0 or 1, so a test that sets 5 reads back 1.
  values_[block] = blocks_[block].digital ? (value != 0.0f ? 1.0f : 0.0f) : value;
}

float EmuDevice::Value(int block) const {
  std::lock_guard<std::mutex> l(mutex_);
  return valueLocked(block);
}

// Needs mutex_ held. An unknown block reads as 0.
float EmuDevice::valueLocked(int block) const {
  return block >= 0 && block < static_cast<int>(values_.size()) ? values_[block] : 0.0f;
}

bool EmuDevice::Override(int block) const {
  std::lock_guard<std::mutex> l(mutex_);
  return block >= 0 && block < static_cast<int>(overrides_.size()) && overrides_[block];
}

std::vector<uint8_t> EmuDevice::ValueArea() const {
  std::lock_guard<std::mutex> l(mutex_);
  return valueAreaLocked();
}

// Digital blocks are packed by their order among digital blocks, not by block number. With digital
// 1, analog 2.5 and digital 0, the bits are 01 00 00 00, where block 2 is bit 1, and the float
// follows as 00 00 20 40.
std::vector<uint8_t> EmuDevice::valueAreaLocked() const {
  std::vector<bool> bits;
  for (size_t i = 0; i < blocks_.size(); ++i) {
    if (blocks_[i].digital) bits.push_back(values_[i] != 0.0f);
  }
  std::vector<uint8_t> area = packBits(bits);
  for (size_t i = 0; i < blocks_.size(); ++i) {
    if (!blocks_[i].digital) putFloat(area, values_[i]);
  }
  return area;
}

std::vector<uint8_t> EmuDevice::OverrideArea() const {
  std::lock_guard<std::mutex> l(mutex_);
  return overrideAreaLocked();
}

// Only blocks that allow an override get a bit: if these are blocks 1 and 4, they become bits 0
// and 1.
std::vector<uint8_t> EmuDevice::overrideAreaLocked() const {
  std::vector<bool> bits;
  for (size_t i = 0; i < blocks_.size(); ++i) {
    if (blocks_[i].manualOverride) bits.push_back(overrides_[i]);
  }
  return packBits(bits);
}

void EmuDevice::SetPieceSize(int bytes) {
  std::lock_guard<std::mutex> l(mutex_);
  pieceSize_ = bytes < 0 ? 0 : bytes;
}

void EmuDevice::SetRegister(int index, uint16_t value) {
  std::lock_guard<std::mutex> l(mutex_);
  if (index >= 0 && index < kTableSize) registers_[index] = value;
}

uint16_t EmuDevice::Register(int index) const {
  std::lock_guard<std::mutex> l(mutex_);
  return index >= 0 && index < kTableSize ? registers_[index] : 0;
}

void EmuDevice::SetBit(int index, bool on) {
  std::lock_guard<std::mutex> l(mutex_);
  if (index >= 0 && index < kTableSize) bits_[index] = on;
}

bool EmuDevice::Bit(int index) const {
  std::lock_guard<std::mutex> l(mutex_);
  return index >= 0 && index < kTableSize && bits_[index];
}

void EmuDevice::SetClock(const std::array<uint8_t, 7>& bcd) {
  std::lock_guard<std::mutex> l(mutex_);
  clock_ = bcd;
}

std::array<uint8_t, 7> EmuDevice::Clock() const {
  std::lock_guard<std::mutex> l(mutex_);
  return clock_;
}

void EmuDevice::SetSilent(bool silent) {
  std::lock_guard<std::mutex> l(mutex_);
  silent_ = silent;
}

// The count replaces what was left of an earlier call, and 0 cancels it.
void EmuDevice::FailNext(uint8_t exceptionCode, int count) {
  std::lock_guard<std::mutex> l(mutex_);
  failCode_ = exceptionCode;
  failCount_ = count;
}

void EmuDevice::IgnoreIdentifications(int count) {
  std::lock_guard<std::mutex> l(mutex_);
  ignoreIdents_ = count;
}

void EmuDevice::IgnoreFunction(uint8_t function) {
  std::lock_guard<std::mutex> l(mutex_);
  ignoredFunction_ = function;
}

void EmuDevice::RefuseCommands(bool on) {
  std::lock_guard<std::mutex> l(mutex_);
  refuseCommands_ = on;
}

EmuDeviceLog EmuDevice::Log() const {
  std::lock_guard<std::mutex> l(mutex_);
  return log_;
}

// The order of the checks decides what a test sees. Requests dropped by silence or by the ignored
// function use up no failure count and are not logged, while a holding read that gets an injected
// exception is still counted.
bool EmuDevice::Serve(const uint8_t* pdu, int length, std::vector<uint8_t>& reply) {
  std::lock_guard<std::mutex> l(mutex_);
  reply.clear();
  if (silent_ || pdu == nullptr || length < 1) return false;
  if (ignoredFunction_ != 0 && pdu[0] == ignoredFunction_) return false;
  if (pdu[0] == 3) ++log_.holdingReads;
  if (failCount_ > 0) {
    --failCount_;
    exception(reply, pdu[0], failCode_);
    return true;
  }
  if (pdu[0] == kCommand && refuseCommands_) {
    exception(reply, kCommand, 1);
    return true;
  }
  // Only the bare two-byte identification request counts here; other commands pass and leave the
  // count alone.
  if (length == 2 && pdu[0] == kCommand && pdu[1] == 0x03 && ignoreIdents_ > 0) {
    --ignoreIdents_;
    return false;
  }
  // The boot loader comes first because a device inside it must not answer ordinary requests.
  if (serveLoader(pdu, length, reply)) return true;
  if (pdu[0] == kCommand) {
    serveCommand(pdu, length, reply);
  } else {
    serveStandard(pdu, length, reply);
  }
  return true;
}

// Functions 1 to 6 over the bit and register tables.
void EmuDevice::serveStandard(const uint8_t* pdu, int length, std::vector<uint8_t>& reply) {
  const uint8_t fc = pdu[0];
  if (fc < 1 || fc > 6) return exception(reply, fc, 1);
  // All six functions have the same shape: the code and two 16-bit words, 5 bytes in all.
  if (length != 5) return exception(reply, fc, 3);
  const int start = word(pdu + 1);
  const int value = word(pdu + 3);
  if (fc == 5 || fc == 6) {
    // The address is checked before the value, so a bad coil value at address 300 gets exception
    // 2, not 3.
    if (start >= kTableSize) return exception(reply, fc, 2);
    if (fc == 5 && value != 0xFF00 && value != 0) return exception(reply, fc, 3);
    if (fc == 5) bits_[start] = value != 0;
    else registers_[start] = static_cast<uint16_t>(value);
    // A write is confirmed by sending the request back unchanged.
    reply.assign(pdu, pdu + 5);
    return;
  }
  const bool bits = fc <= 2;
  if (value < 1 || value > (bits ? 2000 : 125)) return exception(reply, fc, 3);
  // The end may touch the table size but not pass it: 125 registers from 131 end at 256 and are
  // served, from 132 they get exception 2.
  if (start + value > kTableSize) return exception(reply, fc, 2);
  reply = {fc, 0};
  if (bits) {
    std::vector<uint8_t> packed(static_cast<size_t>((value + 7) / 8), 0);
    for (int i = 0; i < value; ++i) {
      if (bits_[start + i]) packed[i / 8] = static_cast<uint8_t>(packed[i / 8] | 1u << (i % 8));
    }
    reply.insert(reply.end(), packed.begin(), packed.end());
  } else {
    for (int i = 0; i < value; ++i) {
      reply.push_back(static_cast<uint8_t>(registers_[start + i] >> 8));
      reply.push_back(static_cast<uint8_t>(registers_[start + i] & 0xFF));
    }
  }
  // Fills in the byte count left as 0 above. It fits one byte, as 125 registers make 250 bytes and
  // 256 bits make 32.
  reply[1] = static_cast<uint8_t>(reply.size() - 2);
}

void EmuDevice::serveCommand(const uint8_t* pdu, int length, std::vector<uint8_t>& reply) {
  if (length < 2) return exception(reply, kCommand, 3);
  const uint8_t cmd = pdu[1];
  const uint8_t* data = pdu + 2;
  // The bytes after the function and command codes, which the length checks below refer to.
  const int n = length - 2;
  auto ack = [&reply](bool ok) { reply = {kCommand, ok ? kAck : kRefused}; };
  switch (cmd) {
    case 0x03: return identify(reply);
    case 0x04: return servePiece(0, reply);
    case 0x05: return ack(setValue(data, n));
    case 0x06: return ack(storePage(data, n));
    case 0x08: ++log_.resets; return ack(true);
    case 0x0A: return preConfig(reply);
    // Address 0 is refused because Find() never matches it. The acknowledge still goes out for
    // this request, and the next one must use the new address.
    case 0x0B:
      if (n < 1 || data[0] == 0) return ack(false);
      address_ = data[0];
      ++log_.addressChanges;
      return ack(true);
    case 0x0E:
      if (n < 1) return ack(false);
      // The mode is only recorded for the test; it changes nothing in how the device answers. The
      // VDD mode below is treated the same way.
      log_.modbusMode = data[0];
      return ack(true);
    case 0x10:
      reply = {kCommand, 0x10};
      reply.insert(reply.end(), clock_.begin(), clock_.end());
      return;
    case 0x11:
      // Takes the first 7 bytes as they come, without checking that they are BCD; a shorter
      // request leaves the clock unchanged.
      if (n < 7) return ack(false);
      std::memcpy(clock_.data(), data, 7);
      return ack(true);
    case 0x20:
      if (n < 1) return ack(false);
      log_.vddMode = data[0];
      return ack(true);
    case 0x21: return ack(writeOverride(data, n));
    case 0x22: {
      reply = {kCommand, 0x53};
      std::vector<uint8_t> area = overrideAreaLocked();
      reply.insert(reply.end(), area.begin(), area.end());
      return;
    }
    case 0x23: ++log_.clearNV; return ack(true);
    default:
      // Commands 0x13 to 0x1D ask for pieces 1 to 11.
      if (cmd >= 0x13 && cmd <= 0x1D) return servePiece(cmd - 0x13 + 1, reply);
      return exception(reply, kCommand, 1);
  }
}

// Piece 0 answers 0x04 with code 68; piece k > 0 answers continuation
// 19 + (k - 1) with code 70 + (k - 1). Past the table a piece is empty.
void EmuDevice::servePiece(int piece, std::vector<uint8_t>& reply) {
  ++log_.devScans;
  // The table is built anew for each piece, so a value changed between two requests shows up in
  // the later pieces only.
  const std::vector<uint8_t> area = valueAreaLocked();
  const size_t size = pieceSize_ > 0 ? static_cast<size_t>(pieceSize_) : area.size();
  // With 500 bytes in pieces of 240, piece 0 holds bytes 0 to 239, piece 1 240 to 479, piece 2 the
  // last 20, and piece 3 only its two code bytes.
  const size_t from = size * static_cast<size_t>(piece);
  reply = {kCommand, static_cast<uint8_t>(piece == 0 ? 68 : 70 + piece - 1)};
  // Size 0 means that piece 0 has already carried the whole table.
  if (pieceSize_ == 0 && piece > 0) return;
  if (from < area.size()) {
    const size_t to = from + size < area.size() ? from + size : area.size();
    reply.insert(reply.end(), area.begin() + static_cast<std::ptrdiff_t>(from),
                 area.begin() + static_cast<std::ptrdiff_t>(to));
  }
}

// 58 data bytes: word0, model, byte5, minor, major, stamp, three texts,
// an unused byte and the extra byte.
void EmuDevice::identify(std::vector<uint8_t>& reply) {
  // After the two code bytes, the low byte of the model is data byte 4; its high byte is not sent,
  // so model 300 reads as 44.
  reply = {kCommand, 0x43, 0, 0, 0, 0, static_cast<uint8_t>(registers_[7] & 0xFF), 0, versionMinor_,
           versionMajor_};
  for (int i = 0; i < 8; ++i) reply.push_back(static_cast<uint8_t>(stamp_ >> (8 * i)));
  const size_t widths[3] = {16, 16, 8};
  for (int t = 0; t < 3; ++t) {
    // Short texts are filled with zeros and long ones cut, so the 40 bytes keep their places. A
    // text of full width has no zero after it.
    for (size_t i = 0; i < widths[t]; ++i) reply.push_back(i < texts_[t].size() ? texts_[t][i] : 0);
  }
  reply.push_back(0);
  reply.push_back(13);
}

void EmuDevice::preConfig(std::vector<uint8_t>& reply) {
  reply = {kCommand, 0x45};
  reply.insert(reply.end(), preConfig_.begin(), preConfig_.end());
  // The password field is always its 8 bytes: the text XORed with byte 1,
  // 0xFF after it. A device without a password sends 0xFF throughout.
  for (size_t i = 0; i < kPasswordField; ++i) {
    // With 0x20 as byte 1, the password "A" (0x41) is sent as 0x61 and seven 0xFF.
    reply.push_back(i < password_.size() ? static_cast<uint8_t>(password_[i] ^ preConfig_[1]) : 0xFF);
  }
}

// Needs a block number and 4 float bytes; false becomes the 'B' reply. It repeats the digital rule
// of SetValue() because that method would lock the mutex Serve() already holds.
bool EmuDevice::setValue(const uint8_t* data, int length) {
  if (length < 5 || data[0] >= blocks_.size()) return false;
  const float value = getFloat(data + 1);
  values_[data[0]] = blocks_[data[0]].digital ? (value != 0.0f ? 1.0f : 0.0f) : value;
  return true;
}

bool EmuDevice::writeOverride(const uint8_t* data, int length) {
  // The order matters: the length is checked before data is read, and the block number before
  // blocks_ is indexed.
  if (length < 2 || data[0] >= blocks_.size() || !blocks_[data[0]].manualOverride) return false;
  overrides_[data[0]] = data[1] != 0;
  return true;
}

EmuDevice& EmuDeviceSet::Add(uint8_t address, uint16_t model) {
  std::lock_guard<std::mutex> l(mutex_);
  // Each device is allocated on its own, so its address stays the same as the list grows.
  devices_.push_back(std::make_unique<EmuDevice>(address, model));
  return *devices_.back();
}

// Asks each device for its present address, so a change takes effect at the next lookup. If two
// devices share an address, the one added first answers. The set's mutex is taken before a
// device's.
EmuDevice* EmuDeviceSet::Find(uint8_t address) {
  if (address == 0) return nullptr;
  std::lock_guard<std::mutex> l(mutex_);
  for (auto& d : devices_) {
    if (d->Address() == address) return d.get();
  }
  return nullptr;
}

bool EmuDeviceSet::Serve(uint8_t address, const uint8_t* pdu, int length, std::vector<uint8_t>& reply) {
  // The set's lock is released when Find() returns, so serving one device does not hold up lookups
  // of others.
  EmuDevice* device = Find(address);
  return device != nullptr && device->Serve(pdu, length, reply);
}
