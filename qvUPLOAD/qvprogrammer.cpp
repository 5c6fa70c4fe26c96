/*
 * Holds one decoded program image and sends it, page by page, to whichever address is set. load
 * must succeed first, since the version check, the password and the pages all come from the image;
 * setAddress then points the same image at the next device without another read. sendPage does not
 * ask whether checkPreConfig passed, so the caller must run the check before the first page.
 * clearNV needs no image.
 */
#include "qvUPLOAD/qvprogrammer.h"

#include <cstring>
#include <memory>
#include <vector>

#include "model/hwprogbuf.h"
#include "fieldcore/progfile.h"
#include "qvtoolslib/textutil.h"
#include "runtime/devcommands.h"

namespace {

constexpr int kProgrammerErrorSize = 1024;

class QVProgrammerImpl : public QVProgrammer {
 public:
  QVProgrammerImpl(qvNet* net, int32_t address) : net_(net), address_(address) {}

  bool load(const char* path, const char*& error) override {
    std::vector<uint8_t> bytes;
    const ProgFileStatus status = readProgramFile(path, bytes);
    if (status != ProgFileStatus::kOk) {
      return fail(error, progFileErrorText(status, path, false).c_str());
    }
    std::unique_ptr<HwProgBufImpl> image(newHwProgBufImpl(bytes.data(), static_cast<int32_t>(bytes.size())));
    if (!image || image->size() == 0) return fail(error, ("Can't read QV program file " + std::string(path)).c_str());
    // The held image is replaced only here, after the new one is known to be usable, so a failed
    // load leaves the earlier program in place.
    image_ = std::move(image);
    return true;
  }

  void setAddress(int32_t address) override { address_ = address; }

  bool checkPreConfig(const char*& error) override {
    // The pointer is set before the outcome is known. On success it may show an older text, so
    // callers must go by the return value.
    error = error_;
    if (!image_) return fail(error, "No program loaded.");
    PreConfigRecord pre;
    RTStatus status;
    cmdPreConfig(status, net_, address_, pre);
    if (!status.IsOk()) {
      formatToBuffer(error_, sizeof error_, "%s, Getting Device Preconfig", status.text);
      return false;
    }
    if (image_->formatNumber() != pre.model) {
      formatToBuffer(error_, sizeof error_, "Program File(V%d) not compatible with device firmware(V%d).",
                     static_cast<int>(image_->formatNumber()), static_cast<int>(pre.model));
      return false;
    }
    // The password is compared, never written anywhere.
    if (std::strncmp(image_->password(), pre.password, sizeof pre.password) != 0) {
      return fail(error, "Device is password protected.");
    }
    return true;
  }

  int32_t pageCount() override { return image_ ? image_->pageCount() : 0; }

  bool sendPage(int32_t page, const char*& error) override {
    error = error_;
    const int32_t pages = pageCount();
    if (!image_ || page < 0 || page >= pages) return fail(error, "No such program page.");
    RTStatus status;
    cmdProgramUpload(status, net_, address_, image_->pageData(page), image_->pageLength(page), page, pages);
    if (status.IsOk()) return true;
    // Pages count from 0 and are printed that way: the last of 3 pages fails as "Page 2 of 3".
    formatToBuffer(error_, sizeof error_, "Error:%s, Sending QV Program Page %d of %d", status.text,
                   static_cast<int>(page), static_cast<int>(pages));
    return false;
  }

  bool clearNV(const char*& error) override {
    error = error_;
    RTStatus status;
    cmdClearNV(status, net_, address_);
    if (status.IsOk()) return true;
    formatToBuffer(error_, sizeof error_, "Error:%s, Reseting Non-Volatile on Dev(%d)", status.text,
                   static_cast<int>(address_));
    return false;
  }

 private:
  bool fail(const char*& error, const char* text) {
    formatToBuffer(error_, sizeof error_, "%s", text);
    error = error_;
    return false;
  }

  qvNet* net_;
  int32_t address_;
  std::unique_ptr<HwProgBufImpl> image_;
  // One buffer serves every call, so a text lasts until the next failure overwrites it or the
  // uploader is deleted.
  char error_[kProgrammerErrorSize] = {};
};

}  // namespace

QVProgrammer* newQVProgrammer(qvNet* net, int32_t address) { return new QVProgrammerImpl(net, address); }
