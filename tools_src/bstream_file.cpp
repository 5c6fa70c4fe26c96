// The stream over a buffered C file. It counts whole transfers: 1 when all
// bytes moved, else 0.
#include <cstring>
#include <new>

#include "qvtoolslib/bstream.h"

namespace {

// Owns the C file it is given: the destructor closes it, so nothing else may close it. Position
// and data live in file_ alone, so calls here share one position for reading and writing.
class bStreamFile : public bStream {
 public:
  explicit bStreamFile(FILE* f) : file_(f) {}
  ~bStreamFile() override { std::fclose(file_); }

  // Reads through Read and then goes back to the old position, also after a short read, so the
  // next Read starts at the same byte.
  int32_t Peek(void* buffer, int32_t n) override {
    off_t at = ftello(file_);
    int32_t r = Read(buffer, n);
    fseeko(file_, at, SEEK_SET);
    return r;
  }
  int32_t Read(void* buffer, int32_t n) override {
    if (n < 0) return 0;
    // fread with an item size of 0 returns 0, which the test below would take for a failure.
    if (n == 0) return 1;
    return std::fread(buffer, static_cast<size_t>(n), 1, file_) == 1 ? 1 : 0;
  }
  int32_t Write(const void* buffer, int32_t n) override {
    if (n < 0) return 0;
    if (n == 0) return 1;
    return std::fwrite(buffer, static_cast<size_t>(n), 1, file_) == 1 ? 1 : 0;
  }
  bool Seek(int64_t p) override { return p >= 0 && fseeko(file_, static_cast<off_t>(p), SEEK_SET) == 0; }
  int64_t Position() override { return static_cast<int64_t>(ftello(file_)); }
  // Measured by a trip to the end of the file and back, so the caller's position is kept.
  int64_t Size() override {
    off_t at = ftello(file_);
    fseeko(file_, 0, SEEK_END);
    off_t end = ftello(file_);
    fseeko(file_, at, SEEK_SET);
    return static_cast<int64_t>(end);
  }

 private:
  FILE* file_;
};

bool isBlankPath(const char* path) {
  if (path == nullptr) return true;
  for (const char* p = path; *p; ++p)
    if (std::strchr(" ,\t\n\r", *p) == nullptr) return false;
  return true;
}

bStream* open(const char* path, const char* mode) {
  if (isBlankPath(path)) return nullptr;
  FILE* f = std::fopen(path, mode);
  if (f == nullptr) return nullptr;
  auto* s = new (std::nothrow) bStreamFile(f);
  // No stream took over the file, so it has to be closed here or the handle would leak.
  if (s == nullptr) std::fclose(f);
  return s;
}

}  // namespace

// The mode wb+ creates the file or empties an existing one, and lets the stream read back what it
// wrote.
bStream* openbStreamFileWrite(const char* path) { return open(path, "wb+"); }
bStream* openbStreamFileRead(const char* path) { return open(path, "rb"); }

bStream* openTempbStreamFile() {
  FILE* f = std::tmpfile();
  if (f == nullptr) return nullptr;
  auto* s = new (std::nothrow) bStreamFile(f);
  if (s == nullptr) std::fclose(f);
  return s;
}
