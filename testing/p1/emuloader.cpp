// The emulated device's program store and boot loader (see emudevice.h).
#include <algorithm>

#include "testing/p1/emudevice.h"
#include "testing/p1/emuwire.h"

namespace {

using emuwire::kCommand;
using emuwire::word;

constexpr int kUploadPageSize = 64;
constexpr int kFlashSize = 0x20000;
// Scales the start field to a byte address in command mode; see writeFlash().
constexpr int kFlashPageSize = 128;
constexpr int kCommandRegister = 0x0010;
constexpr int kBankRegister = 0x0021;


void refuse(std::vector<uint8_t>& reply, uint8_t function, uint8_t code) {
  // A Modbus exception reply: function 0x10 comes back as 0x90, followed by the code.
  reply = {static_cast<uint8_t>(function | 0x80), code};
}

}  // namespace

void EmuDevice::SetUploadStamp(uint64_t stamp) {
  std::lock_guard<std::mutex> l(mutex_);
  // Only kept here; storePage() makes it the device's stamp when an upload completes.
  hasUploadStamp_ = true;
  uploadStamp_ = stamp;
}

void EmuDevice::RefuseUploadPage(int page, int count) {
  std::lock_guard<std::mutex> l(mutex_);
  // Only attempts at this page use up the count; other pages are stored as usual.
  refusedPage_ = page;
  refusedCount_ = count;
}

std::vector<uint8_t> EmuDevice::Program() const {
  std::lock_guard<std::mutex> l(mutex_);
  std::vector<uint8_t> all;
  // Pages not yet received are empty and add nothing, so an unfinished upload gives a shorter
  // result without gaps.
  for (int p = 0; p < pageCount_ && p < static_cast<int>(pages_.size()); ++p) {
    all.insert(all.end(), pages_[static_cast<size_t>(p)].begin(), pages_[static_cast<size_t>(p)].end());
  }
  return all;
}

void EmuDevice::FailFlashWrite(int start, uint8_t exceptionCode, int count) {
  std::lock_guard<std::mutex> l(mutex_);
  // Compared with the start field as sent, so in command mode this is a page number, not a byte
  // address.
  failStart_ = start;
  failWriteCode_ = exceptionCode;
  failWrites_ = count;
}

void EmuDevice::RefuseBootLoader(int count) {
  std::lock_guard<std::mutex> l(mutex_);
  refuseLoader_ = count;
}

void EmuDevice::FailCommandRegister(uint16_t value, uint8_t exceptionCode, int count) {
  std::lock_guard<std::mutex> l(mutex_);
  failRegisterValue_ = value;
  failRegisterCode_ = exceptionCode;
  failRegisterCount_ = count;
}

bool EmuDevice::InBootLoader() const {
  std::lock_guard<std::mutex> l(mutex_);
  return loader_ != Loader::kOff;
}

std::vector<uint8_t> EmuDevice::Flash() const {
  std::lock_guard<std::mutex> l(mutex_);
  // The flash is allocated on the first erase or write; until then it reads as erased.
  return flash_.empty() ? std::vector<uint8_t>(kFlashSize, 0xFF) : flash_;
}

// page, page count, length, then length bytes. Page 0 begins a new
// program; the last missing page completes it.
bool EmuDevice::storePage(const uint8_t* data, int length) {
  // The length is tested first because data[2] is read next. A full page is 3 + 64 = 67 bytes.
  // Requiring page < count also refuses a count of 0.
  if (length < 3 || length != 3 + data[2] || data[2] > kUploadPageSize || data[0] >= data[1]) return false;
  const int page = data[0];
  if (page == refusedPage_ && refusedCount_ > 0) {
    --refusedCount_;
    return false;
  }
  // A different page count also starts over, since the stored pages belong to a program of another
  // size.
  if (page == 0 || data[1] != pageCount_) {
    pages_.assign(data[1], {});
    pageCount_ = data[1];
  }
  pages_[static_cast<size_t>(page)].assign(data + 3, data + length);
  ++log_.uploadPages;
  // An empty entry counts as missing, so pages may come in any order after page 0, but one sent
  // with no bytes keeps the program incomplete.
  const bool whole = std::none_of(pages_.begin(), pages_.end(), [](const auto& p) { return p.empty(); });
  if (whole) {
    ++log_.programs;
    if (hasUploadStamp_) stamp_ = uploadStamp_;
  }
  return true;
}

// True means reply holds the answer, a refusal included; false means the request is not the
// loader's and reply is untouched.
bool EmuDevice::serveLoader(const uint8_t* pdu, int length, std::vector<uint8_t>& reply) {
  const uint8_t fc = pdu[0];
  if (fc == kCommand && length == 2 && pdu[1] == 0x0C) {
    if (refuseLoader_ > 0) {
      --refuseLoader_;
      reply = {kCommand, 'B'};
      return true;
    }
    loader_ = Loader::kCommandMode;
    ++log_.ispEntries;
    reply = {kCommand, 'A'};
    return true;
  }
  // Comes before the normal register write, so a failed command has no effect and the register
  // keeps its value.
  if (fc == 0x06 && length == 5 && word(pdu + 1) == kCommandRegister && word(pdu + 3) == failRegisterValue_ &&
      failRegisterCount_ > 0) {
    --failRegisterCount_;
    refuse(reply, fc, failRegisterCode_);
    return true;
  }
  if (fc == 0x06 && length == 5 && (word(pdu + 1) == kCommandRegister || word(pdu + 1) == kBankRegister)) {
    // Handled even while the loader is off, because a command written here is one way to enter it.
    if (word(pdu + 1) == kCommandRegister) commandRegister(word(pdu + 3));
    else if (loader_ != Loader::kOff) ++log_.bankSelects;
    registers_[word(pdu + 1)] = word(pdu + 3);
    // A successful single-register write is answered with an echo of the request.
    reply.assign(pdu, pdu + 5);
    return true;
  }
  if (loader_ == Loader::kOff) return false;
  if (fc == 0x10) writeFlash(pdu, length, reply);
  else refuse(reply, fc, 1);  // the boot loader knows nothing else
  return true;
}

void EmuDevice::commandRegister(uint16_t value) {
  if (value == 0x7F) {
    // A loader already in command mode stays there, so its page addressing is kept; the entry is
    // counted either way.
    if (loader_ == Loader::kOff) loader_ = Loader::kRegisterMode;
    ++log_.ispEntries;
    return;
  }
  // Outside the loader the other values have no effect here, though serveLoader() still stores and
  // echoes them.
  if (loader_ == Loader::kOff) return;
  if (value == 0x3F || value == 0x1F) {
    flash_.assign(kFlashSize, 0xFF);
    ++log_.erases;
  } else if (value == 0x01) {
    loader_ = Loader::kOff;
    ++log_.flashEnds;
  }
}

// 0x10, start, quantity, byte count, data; the quantity counts bytes.
void EmuDevice::writeFlash(const uint8_t* pdu, int length, std::vector<uint8_t>& reply) {
  if (length < 6) return refuse(reply, 0x10, 3);
  const int start = word(pdu + 1);
  const int quantity = word(pdu + 3);
  const int count = pdu[5];
  // For 128 data bytes both fields hold 128 and the PDU is 134 long.
  if (quantity != count || length != 6 + count) return refuse(reply, 0x10, 3);
  if (start == failStart_ && failWrites_ > 0) {
    --failWrites_;
    return refuse(reply, 0x10, failWriteCode_);
  }
  // In command mode start 3 means byte 384; in register mode it means byte 3.
  const int address = loader_ == Loader::kCommandMode ? start * kFlashPageSize : start;
  // The last full page is 1023: 1023 * 128 + 128 is exactly 0x20000. Page 1024 is refused.
  if (address + count > kFlashSize) return refuse(reply, 0x10, 2);
  if (flash_.empty()) flash_.assign(kFlashSize, 0xFF);
  std::copy(pdu + 6, pdu + 6 + count, flash_.begin() + address);
  ++log_.flashWrites;
  reply = {0x10, pdu[1], pdu[2], pdu[3], pdu[4]};
}
