// Writing resources into a copy of an executable, and the running program's
// own appended section.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/atomicfile.h"
#include "platform/ressection.h"

namespace platform {

namespace {

// Files bigger than this are not rewritten in memory.
constexpr uint64_t kMaxExecutableSize = uint64_t(1) << 31;

// Returns false at all times, so that a caller can record the error and leave in one statement.
bool fail(ResUpdateError& error, ResUpdateStep step, const std::string& message) {
  error.step = step;
  error.message = message;
  return false;
}

std::string systemMessage(int err) { return std::strerror(err); }

// Loads a regular file completely and reports its mode. Errors here carry the step kBegin, since
// nothing has been changed yet.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes, mode_t& mode,
                   ResUpdateError& error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(error, ResUpdateStep::kBegin, systemMessage(errno));
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    int err = S_ISREG(st.st_mode) ? errno : EINVAL;
    ::close(fd);
    return fail(error, ResUpdateStep::kBegin, systemMessage(err));
  }
  if (static_cast<uint64_t>(st.st_size) > kMaxExecutableSize) {
    ::close(fd);
    return fail(error, ResUpdateStep::kBegin, systemMessage(EFBIG));
  }
  // Besides read, write and execute, the mask 07777 keeps the set-user-ID, set-group-ID and sticky
  // bits.
  mode = st.st_mode & 07777;
  bytes.resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // A read of 0 bytes before the expected size means the file shrank meanwhile; errno is not
      // set then, so EIO stands in. The code is saved before close, which may change errno.
      int err = got < 0 ? errno : EIO;
      ::close(fd);
      return fail(error, ResUpdateStep::kBegin, systemMessage(err));
    }
    done += static_cast<size_t>(got);
  }
  ::close(fd);
  return true;
}

}  // namespace

// Works in memory: load the file, collect the resources of its section, replace or add one, build
// a new section and write image plus section. Nothing touches the file before replaceFileParts, so
// earlier failures leave it alone.
bool updateExecutableResource(const std::string& path, int type, int id, const uint8_t* data,
                              uint32_t size, ResUpdateError& error) {
  error = ResUpdateError();
  std::vector<uint8_t> file;
  mode_t mode = 0;
  if (!readWholeFile(path, file, mode, error)) return false;

  // Keep the resources of a valid section; a damaged one is part of the image.
  ResSection old;
  // Without a valid section the whole file counts as image, and the new section goes after its
  // last byte.
  uint64_t imageSize = file.size();
  std::vector<ResSectionData> resources;
  if (parseResSection(file.data(), file.size(), old)) {
    // Cuts the old section off. If 800 of 1000 bytes are image, the new file is those 800 bytes
    // and the new section, so repeated updates do not pile up sections.
    imageSize = old.imageSize;
    for (const ResSectionItem& it : old.items) {
      const uint8_t* p = old.bytesOf(it);
      resources.push_back({it.type, it.id, std::vector<uint8_t>(p, p + it.size)});
    }
  }

  // Null data is accepted with size 0 and stores an empty resource.
  if (!data && size > 0) return fail(error, ResUpdateStep::kUpdate, "no data");
  std::vector<uint8_t> bytes(data, data + size);
  bool replaced = false;
  for (ResSectionData& r : resources) {
    if (r.type == type && r.id == id) {
      // Moving is sound because the push_back below runs only when nothing was replaced. The
      // search can stop here, as a parsed section has each (type, id) once.
      r.bytes = std::move(bytes);
      replaced = true;
      break;
    }
  }
  if (!replaced) resources.push_back({type, id, std::move(bytes)});
  // Summed in 64 bits so that the limit test sees the true total; buildResSection then narrows
  // sizes and offsets to 32 bits.
  uint64_t dataSize = 0;
  for (const ResSectionData& r : resources) dataSize += r.bytes.size();
  if (resources.size() > kResSectionMaxEntries || dataSize > 0xFFFFFFFFu) {
    return fail(error, ResUpdateStep::kUpdate, "the resources do not fit in one section");
  }

  std::vector<uint8_t> section = buildResSection(resources, imageSize);
  ReplaceStatus written =
      replaceFileParts(path, {{file.data(), static_cast<size_t>(imageSize)}, {section.data(), section.size()}}, mode);
  if (!written.ok()) return fail(error, ResUpdateStep::kEnd, written.text());
  return true;
}

// The static is initialised once, even when several threads arrive together, and the pointers that
// findProgramResource hands out refer to its body. If the read fails, the section is empty and
// lookups fall back to the compiled-in tables.
const ResSection& ownResSection() {
  static const ResSection section = [] {
    ResSection s;
    readResSectionOfFile("/proc/self/exe", s);
    return s;
  }();
  return section;
}

}  // namespace platform
