// The emulated controllers of the test line: each answers one request PDU
// with one reply PDU, or stays silent, the way a controller of the suite
// does on the wire. No transport here: the RTU line (emuline.h) and any
// other peer (a gateway forwarding by unit id) hand PDUs to an
// EmuDeviceSet and frame the replies themselves.
//
// What a device answers:
// - functions 1 and 2 (coils, discrete inputs: one bit table of 256),
//   3 and 4 (holding, input registers: one table of 256 words; register 7
//   holds the model), 5 and 6 (single writes, echoed); other functions,
//   out-of-range addresses and counts get the standard exceptions;
// - function 70 (0x46), its command byte next: 0x03 identification, 0x04
//   and 0x13..0x1D the value table in pieces of a settable size, 0x05 set
//   value, 0x08 reset, 0x0A pre-configuration, 0x0B address change (after
//   the reply), 0x0E Modbus mode, 0x10/0x11 clock, 0x20 VDD mode, 0x21
//   manual override write, 0x22 override scan, 0x23 clear NV. Acknowledges
//   are 'A' (accepted) and 'B' (refused); anything else is exception 1.
//   Multi-byte values inside function 70 data are little-endian;
// - the program store: 0x06 "Program Upload" (page, page count, length,
//   data) keeps 64-byte pages by number and accepts them with 'A'; once
//   every page of the count has come, the device runs the new program and
//   identifies with the stamp a test gave it (else the old one);
// - the boot loader (emuloader.cpp): 0x0C or the value 0x7F written to the
//   command register 0x0010 enter it; there 0x3F or 0x1F erase the 128 KB
//   flash, 0x0001 ends programming (bank register 0x0021 selected first in
//   register mode) and function 16 writes flash: start, quantity = byte
//   count = the data bytes (more than a standard server takes). The start
//   is a 128-byte page number after 0x0C, the address after 0x7F. While in
//   it the device answers nothing else (exception 1).
//
// Every operation locks the device, so a test may read and change it while
// a peer's thread serves it.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// One block of the device's program, in block order.
struct EmuBlock {
  bool digital = false;
  bool manualOverride = false;
};

// What the device has been told to do, for tests to check.
struct EmuDeviceLog {
  int uploadPages = 0;   // "Program Upload" pages accepted
  int programs = 0;      // whole programs taken (every page of the count)
  int ispEntries = 0;
  int erases = 0;
  int bankSelects = 0;
  int flashEnds = 0;     // end of programming
  int flashWrites = 0;   // function 16 pages written
  int resets = 0;
  int clearNV = 0;
  int devScans = 0;      // value table pieces served (first and continuations)
  int modbusMode = -1;   // last mode byte of 0x0E; -1 none yet
  int vddMode = -1;      // last mode byte of 0x20
  int addressChanges = 0;
  int holdingReads = 0;  // function 3 requests heard (answered or refused)
};

class EmuDevice {
 public:
  // Model 12 and a program of no blocks; registers, bits and clock zero.
  explicit EmuDevice(uint8_t address, uint16_t model = 12);

  uint8_t Address() const;
  // The model is register 7 and (low byte) identification byte 4.
  void SetModel(uint16_t model);
  void SetVersion(uint8_t major, uint8_t minor);
  void SetStamp(uint64_t stamp);
  // Identification texts: at most 16, 16 and 8 bytes are sent.
  void SetTexts(const std::string& text1, const std::string& text2, const std::string& text3);
  // Pre-configuration reply bytes 0..4 and the password sent behind them in
  // a field of 8 bytes: each character XORed with byte 1, 0xFF after the
  // text (an empty password is eight 0xFF; a longer one is cut at 8).
  void SetPreConfig(const std::array<uint8_t, 5>& bytes, const std::string& password);

  // The program: the value table follows it (digital bits of
  // 4 * ((digital + 31) / 32) bytes, then one float per analog block).
  void SetBlocks(const std::vector<EmuBlock>& blocks);
  // Digital blocks: non-zero sets the bit. Out-of-range blocks are ignored.
  void SetValue(int block, float value);
  float Value(int block) const;
  bool Override(int block) const;
  // The value table as sent by 0x04 and its continuations, and the
  // override bits (one per override block, in block order; 4-byte words).
  std::vector<uint8_t> ValueArea() const;
  std::vector<uint8_t> OverrideArea() const;
  // Bytes per value table piece (default 240); 0 sends the table whole.
  void SetPieceSize(int bytes);

  void SetRegister(int index, uint16_t value);
  uint16_t Register(int index) const;
  void SetBit(int index, bool on);
  bool Bit(int index) const;
  // The clock as 7 BCD bytes: second, minute, hour, day, weekday, month, year.
  void SetClock(const std::array<uint8_t, 7>& bcd);
  std::array<uint8_t, 7> Clock() const;

  // Silent: no reply at all (as if absent). FailNext: the next count
  // requests are answered with this exception code.
  void SetSilent(bool silent);
  void FailNext(uint8_t exceptionCode, int count = 1);
  // The next count identification requests go unanswered.
  void IgnoreIdentifications(int count);
  // Requests of this function code go unanswered (0: none), as some
  // devices leave a function they do not know.
  void IgnoreFunction(uint8_t function);
  // Function 70 as a plain Modbus server answers it: exception 1 (illegal
  // function) to every command.
  void RefuseCommands(bool on);

  EmuDeviceLog Log() const;

  // The stamp identification reports once a whole program has come.
  void SetUploadStamp(uint64_t stamp);
  // The next count "Program Upload" pages numbered page are refused ('B').
  void RefuseUploadPage(int page, int count = 1);
  // The stored program: pages 0 to count - 1 of the last upload, in order.
  std::vector<uint8_t> Program() const;
  // The next count requests for the boot loader (command 12) are refused
  // ('B'); the next count writes of value to the command register get the
  // exception code.
  void RefuseBootLoader(int count);
  void FailCommandRegister(uint16_t value, uint8_t exceptionCode, int count = 1);
  // The next count flash writes with this start get the exception code.
  void FailFlashWrite(int start, uint8_t exceptionCode, int count = 1);
  bool InBootLoader() const;
  // The 128 KB flash memory, 0xFF where erased.
  std::vector<uint8_t> Flash() const;

  // One request to one reply; false when the device stays silent.
  bool Serve(const uint8_t* pdu, int length, std::vector<uint8_t>& reply);

 private:
  void serveStandard(const uint8_t* pdu, int length, std::vector<uint8_t>& reply);
  // The boot loader's requests (emuloader.cpp); false for any other.
  bool serveLoader(const uint8_t* pdu, int length, std::vector<uint8_t>& reply);
  void commandRegister(uint16_t value);
  void writeFlash(const uint8_t* pdu, int length, std::vector<uint8_t>& reply);
  bool storePage(const uint8_t* data, int length);
  void serveCommand(const uint8_t* pdu, int length, std::vector<uint8_t>& reply);
  void servePiece(int piece, std::vector<uint8_t>& reply);
  void identify(std::vector<uint8_t>& reply);
  void preConfig(std::vector<uint8_t>& reply);
  bool setValue(const uint8_t* data, int length);
  bool writeOverride(const uint8_t* data, int length);
  float valueLocked(int block) const;
  std::vector<uint8_t> valueAreaLocked() const;
  std::vector<uint8_t> overrideAreaLocked() const;

  mutable std::mutex mutex_;
  uint8_t address_;
  uint8_t versionMajor_ = 1, versionMinor_ = 0;
  uint64_t stamp_ = 0;
  std::string texts_[3];
  std::array<uint8_t, 5> preConfig_{};
  std::string password_;
  std::vector<EmuBlock> blocks_;
  std::vector<float> values_;
  std::vector<bool> overrides_;
  int pieceSize_ = 240;
  uint16_t registers_[256] = {};
  bool bits_[256] = {};
  std::array<uint8_t, 7> clock_{};
  bool silent_ = false;
  uint8_t failCode_ = 0;
  int failCount_ = 0;
  EmuDeviceLog log_;

  // Program store.
  std::vector<std::vector<uint8_t>> pages_;  // by page number; empty: not come
  int pageCount_ = 0;
  bool hasUploadStamp_ = false;
  uint64_t uploadStamp_ = 0;
  int refusedPage_ = -1, refusedCount_ = 0;
  // Boot loader.
  enum class Loader { kOff, kCommandMode, kRegisterMode };
  Loader loader_ = Loader::kOff;
  std::vector<uint8_t> flash_;  // made on first use
  int failStart_ = -1, failWrites_ = 0;
  uint8_t failWriteCode_ = 0;
  int refuseLoader_ = 0;
  int failRegisterValue_ = -1, failRegisterCount_ = 0;
  uint8_t failRegisterCode_ = 0;
  int ignoreIdents_ = 0;
  uint8_t ignoredFunction_ = 0;
  bool refuseCommands_ = false;
};

// The devices of one line or gateway, looked up by their current address.
class EmuDeviceSet {
 public:
  // Adds a device; the reference stays valid as long as the set.
  EmuDevice& Add(uint8_t address, uint16_t model = 12);
  // The device now answering to address, or none (address 0 never answers).
  EmuDevice* Find(uint8_t address);
  // The reply of the device at address; false when none answers.
  bool Serve(uint8_t address, const uint8_t* pdu, int length, std::vector<uint8_t>& reply);

 private:
  std::mutex mutex_;
  std::deque<std::unique_ptr<EmuDevice>> devices_;
};
