// Safe saves, backup copies and the settings of the project file.
#include "model/project/project_file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "model/project_file.h"
#include "platform/atomicfile.h"
#include "platform/datadir.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/pathparts.h"
#include "qvtoolslib/registry.h"
#include "qvtoolslib/textutil.h"

namespace {

// Writes project files by replacing the target through the platform layer, either from a finished
// buffer or through a stream that a callback fills. Both ways end here, where a failure at the
// create step becomes CantOpen and a later one CantWrite. Backup copies read the whole source
// first and then use the buffer path. The backup's path and the derived user's password are worked
// out separately, from the module folder and the registry.
SafeWrite safeWriteOf(const platform::ReplaceStatus& s) {
  if (s.ok()) return SafeWrite::Ok;
  return s.step == platform::ReplaceStep::kCreate ? SafeWrite::CantOpen : SafeWrite::CantWrite;
}

// A write-only stream into the file being replaced. A failed write is kept
// by the sink, which then fails the replacement.
class SinkStream : public bStream {
 public:
  // Only borrows the sink, so the stream must not outlive the callback it is made in.
  explicit SinkStream(platform::FileSink& sink) : sink_(sink) {}
  int32_t Peek(void*, int32_t) override { return 0; }
  int32_t Read(void*, int32_t) override { return 0; }
  int32_t Write(const void* buffer, int32_t n) override {
    // Stops a negative count before the cast to size_t would turn it into a huge one.
    if (n <= 0) return 0;
    return sink_.write(buffer, static_cast<size_t>(n)) ? n : 0;
  }
  bool Seek(int64_t position) override { return sink_.seek(position); }
  int64_t Position() override { return sink_.position(); }
  int64_t Size() override { return sink_.size(); }

 private:
  platform::FileSink& sink_;
};

}  // namespace

// Mode 0600 lets only the owner read and write the file.
SafeWrite writeFileSafely(const char* path, const void* bytes, size_t size) {
  return safeWriteOf(platform::replaceFileParts(path, {{bytes, size}}, 0600));
}

SafeWrite writeFileStreamed(const char* path, const std::function<bool(bStream&)>& write) {
  return safeWriteOf(platform::replaceFileWith(
      path,
      [&write](platform::FileSink& sink) {
        SinkStream stream(sink);
        // The callback's result goes back to the replacement, so a failed image is reported there
        // as well as a failed write.
        return write(stream);
      },
      // A project saved over keeps its mode; a new one is the owner's alone.
      platform::modeOfExisting(path, 0600)));
}

bool copyFileSafely(const char* source, const char* target) {
  FileHolder in(fopenFile(source, "rb"));
  if (in.File() == nullptr) return false;
  std::vector<char> bytes;
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof(chunk), in.File())) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  // fread returns 0 on an error as well as at the end; without this check a partly read source
  // would be written as a full copy.
  if (std::ferror(in.File())) return false;
  PathParts parts(target);
  std::string folder = std::string(parts.Compose(kPathDrive | kPathFolder));
  // The target folder may not exist yet, so it is made before the write.
  if (!folder.empty() && !platform::makeFolders(folder)) return false;
  return writeFileSafely(target, bytes.data(), bytes.size()) == SafeWrite::Ok;
}

void projectBackupPath(char* out, int32_t size, const char* projectPath, const char* versionText) {
  char version[kProjectTextSize];
  int32_t k = 0;
  for (const char* p = versionText != nullptr ? versionText : ""; *p != '\0' && k < kProjectTextSize - 1; ++p) {
    char c = *p;
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == ',' ||
                c == '.' || c == '_' || c == '-';
    // The text can come from the project file, so other characters, path separators included,
    // become '_': "4/5" gives "4_5".
    version[k++] = keep ? c : '_';
  }
  version[k] = '\0';
  if (k == 0) copyString(version, "unknown", sizeof(version));
  PathParts parts(projectPath);
  // With the name part "plant" and version "4.50", the path ends in PrjBck/plant_4.50.prjbck under
  // the module's folder.
  formatToBuffer(out, size, "%sPrjBck/%s_%s.prjbck", getModulePathPart(kPathDrive | kPathFolder), parts.name,
                 version);
}

void derivedAdminPassword(char* out, int32_t size) {
  if (out == nullptr || size < 1) return;
  // Emptied before the lookup, so a missing key or value leaves an empty password rather than old
  // bytes.
  out[0] = '\0';
  try {
    RegistryKey key;
    key.Open(2, "SOFTWARE\\Brackwen\\Quorvel\\Project");
    char* text = nullptr;
    if (key.ReadString("DefaultAdminPassword", text) == 1) {
      copyString(out, text, size);
      // The text handed out by ReadString is freed here once it has been copied.
      delete[] text;
    }
  } catch (const char*) {
    // No key store or no key: the password stays empty.
  }
}
