// Reading and writing the project record, with its version rules.
#include "model/project_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "model/project/legacy_reader.h"
#include "model/project/project_file_io.h"
#include "model/project/recordpeek.h"
#include "qvtoolslib/bytes.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/msgmgr.h"
#include "qvtoolslib/pstream.h"
#include "qvtoolslib/textutil.h"

const char kProjectVersionText[] = "4.50";

namespace {

constexpr int32_t kLastLegacyVersion = 706;
constexpr int32_t kFirstVersionText = 5303;
constexpr int32_t kLastBackupVersion = 5305;
constexpr int32_t kFirstPagesVersion = 5002;
constexpr int32_t kFirstUsersVersion = 5405;
constexpr int32_t kFirstRefusedVersion = 5505;

const char kCantOpen[] = "Can't open file";
const char kNotProject[] = "File is not a Quorvel Project file";
const char kTooNew[] = "Cannot Open Project! This project was made by newer version, and cannot be opened";
const char kCantWrite[] = "Can't write file";


MsgBase& projectLog() {
  static MsgBase log("ProjectFile", -1);
  return log;
}

bool fail(const char** errorText, const char* text) {
  if (errorText != nullptr) *errorText = text;
  return false;
}

void readControllers(pStreamR& r, ProjectData& data, ProjectParent* parent) {
  int32_t n = 0;
  r.ReadInt(n);
  // A controller is a record 3000 and its own record: a count beyond the
  // controllers stored stops where they end.
  for (int32_t i = 0; i < n && r.Remaining() >= 2 * kRecordHeaderSize && nextChildTag(r) == kQVDefTag; ++i) {
    CountedPtr<ControllerDef> c(newControllerDefFromStream(r));
    if (c.isEmpty()) break;
    c->setListener(parent);
    data.controllers.push_back(c);
  }
}

// Reads the pages; returns the home page of the derived "Admin" user.
void readPages(pStreamR& r, ProjectData& data, ProjectParent* parent, char* home, int32_t size) {
  int32_t n = 0;
  r.ReadInt(n);
  home[0] = '\0';
  for (int32_t i = 0; i < n && r.Remaining() >= kRecordHeaderSize; ++i) {
    CountedPtr<PageDef> page(new (std::nothrow) PageDef(parent, r));
    if (page.isEmpty()) break;
    if (findNoCase(page->getName(), "home") != nullptr) {
      copyString(home, page->getName(), size);
      appendString(home, ".htm", size);
    }
    data.pages.push_back(page);
  }
  if (!data.pages.empty() && isBlankText(home)) {
    copyString(home, data.pages.front()->getName(), size);
    appendString(home, ".htm", size);
  }
}

void readField(pStreamR& r, char* field, int32_t size) {
  r.ReadBytes(field, size);
  field[size - 1] = '\0';  // raw bytes from the file: always terminated here
}

void readUsers(pStreamR& r, ProjectData& data) {
  int32_t n = 0;
  r.ReadInt(n);
  for (int32_t i = 0; i < n && r.Remaining() >= kProjectUserSize; ++i) {
    CountedPtr<ProjectUser> user(new (std::nothrow) ProjectUser);
    if (user.isEmpty()) break;
    readField(r, user->name, sizeof(user->name));
    readField(r, user->password, sizeof(user->password));
    readField(r, user->homePage, sizeof(user->homePage));
    data.users.push_back(user);
  }
  r.ReadString(data.startPage, kProjectTextSize);
}

void addDerivedAdmin(ProjectData& data, const char* home) {
  CountedPtr<ProjectUser> user(new (std::nothrow) ProjectUser);
  if (user.isEmpty()) return;
  copyString(user->name, "Admin", sizeof(user->name));
  derivedAdminPassword(user->password, sizeof(user->password));
  copyString(user->homePage, home, sizeof(user->homePage));
  if (user->password[0] == '\0')
    projectLog().Log(kLogW1, "The user Admin of this older project has no password; set one before publishing.");
  data.users.push_back(user);
}

// Files of version 706 and older: their controllers join the project; the
// file is saved in the current version from then on.
void readLegacy(pStreamR& top, ProjectData& data, ProjectParent* parent) {
  LegacyProjectData legacy;
  readLegacyProject(top, legacy, parent);
  for (auto& c : legacy.controllers) data.controllers.push_back(c);
  copyString(data.versionText, legacy.versionText.c_str(), kProjectTextSize);
  copyString(data.startPage, legacy.startPage.c_str(), kProjectTextSize);
}

void backupOldFile(const char* path, const char* versionText) {
  char target[1024];
  projectBackupPath(target, sizeof(target), path, versionText);
  copyFileSafely(path, target);  // reading goes on whatever the outcome
}

bool readProjectRecord(pStreamR& r, ProjectData& data, ProjectParent* parent, const char* path,
                       const char** errorText) {
  // An empty stream or a record running past its end is no project at all.
  if (r.IsEmpty()) return fail(errorText, kNotProject);
  if (r.Tag() != kProjectTag && r.Tag() != 0) return fail(errorText, kNotProject);
  const int32_t v = r.Version();
  if (v <= kLastLegacyVersion) {
    readLegacy(r, data, parent);
    return true;
  }
  if (r.Tag() != kProjectTag) return fail(errorText, kNotProject);
  if (v >= kFirstRefusedVersion) return fail(errorText, kTooNew);

  if (v >= kFirstVersionText)
    r.ReadString(data.versionText, kProjectTextSize);
  else
    copyString(data.versionText, "43x", kProjectTextSize);
  if (path != nullptr && v <= kLastBackupVersion) backupOldFile(path, data.versionText);

  readControllers(r, data, parent);
  char home[kProjectTextSize] = {};
  if (v >= kFirstPagesVersion) readPages(r, data, parent, home, kProjectTextSize);
  if (v >= kFirstUsersVersion) {
    readUsers(r, data);
  } else {
    if (!isBlankText(home)) addDerivedAdmin(data, home);
    data.startPage[0] = '\0';
  }
  return true;
}

// Reads exactly n bytes at offset; false on an error or a short file.
bool readAt(int fd, uint8_t* bytes, size_t n, off_t offset) {
  size_t done = 0;
  while (done < n) {
    ssize_t k = ::pread(fd, bytes + done, n - done, offset + static_cast<off_t>(done));
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    done += static_cast<size_t>(k);
  }
  return true;
}

// The file's top record, header included, read in one piece into a new
// buffer that the readers then view in place. Empty (size 0) when the file
// holds no complete record; false when it cannot be opened.
bool readTopRecord(const char* path, std::unique_ptr<uint8_t[]>& bytes, int32_t& size) {
  size = 0;
  if (path == nullptr || isBlankText(path)) return false;
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  uint8_t header[kRecordHeaderSize];
  if (readAt(fd, header, sizeof header, 0)) {
    const int64_t length = static_cast<int32_t>(loadLE32(header + 8));
    const int64_t total = length + kRecordHeaderSize;
    if (length >= 0 && total <= INT32_MAX) {
      bytes.reset(new (std::nothrow) uint8_t[static_cast<size_t>(total)]);
      if (bytes != nullptr && readAt(fd, bytes.get(), static_cast<size_t>(total), 0))
        size = static_cast<int32_t>(total);
    }
  }
  ::close(fd);
  return true;
}

}  // namespace

bool readProject(bStream* stream, ProjectData& data, ProjectParent* parent, const char* path,
                 const char** errorText) {
  if (stream == nullptr) return fail(errorText, kCantOpen);
  pStreamR r(stream);
  return readProjectRecord(r, data, parent, path, errorText);
}

void writeProject(bStream* stream, ProjectData& data) {
  pStreamWriter w(stream, kProjectTag, kProjectVersion);
  w.PutString(kProjectVersionText);
  w.PutInt(static_cast<int32_t>(data.controllers.size()));
  for (auto& c : data.controllers) c->save(w);
  w.PutInt(static_cast<int32_t>(data.pages.size()));
  for (auto& p : data.pages) p->save(w);
  w.PutInt(static_cast<int32_t>(data.users.size()));
  for (auto& u : data.users) {
    w.Write(u->name, sizeof(u->name));
    w.Write(u->password, sizeof(u->password));
    w.Write(u->homePage, sizeof(u->homePage));
  }
  w.PutString(data.startPage);
}

bool projectFromFile(const char* path, ProjectData& data, ProjectParent* parent, const char** errorText) {
  std::unique_ptr<uint8_t[]> bytes;
  int32_t size = 0;
  if (!readTopRecord(path, bytes, size)) return fail(errorText, kCantOpen);
  BlobRef record(bytes.get(), size);
  pStreamR r(&record);
  return readProjectRecord(r, data, parent, path, errorText);
}

// The caller's bytes are read in place.
bool projectFromMemory(const void* bytes, int32_t length, ProjectData& data, ProjectParent* parent,
                       const char** errorText) {
  BlobRef image(bytes, bytes != nullptr && length > 0 ? length : 0);
  pStreamR r(&image);
  return readProjectRecord(r, data, parent, nullptr, errorText);
}

namespace {

// Writes the project record into `stream`: false, with a log line, when the
// image cannot be made or would not fit a record's 32-bit length.
bool writeProjectImage(bStream& stream, ProjectData& data) {
  try {
    const int64_t start = stream.Position();
    writeProject(&stream, data);
    const int64_t size = stream.Size() - start;
    if (size >= kRecordHeaderSize && size <= INT32_MAX) return true;
    projectLog().Log(kLogW1, "The project image could not be made: %lld bytes", static_cast<long long>(size));
  } catch (const ToolsException& e) {
    projectLog().Log(kLogW1, "The project image could not be made: %s", e.Text());
  } catch (const std::bad_alloc&) {
    projectLog().Log(kLogW1, "The project image could not be made: out of memory");
  }
  return false;
}

}  // namespace

// The image is sized by a first pass that keeps no bytes, then written once
// straight into an array of exactly that size: no growth, no copy, and no
// limit below what a record's 32-bit length can hold.
void projectToMemory(uint8_t*& bytes, int32_t& length, ProjectData& data) {
  bytes = nullptr;
  length = 0;
  CountedPtr<bStream> sizer(newbStreamSizer());
  if (sizer.isEmpty() || !writeProjectImage(*sizer, data)) return;
  const int64_t size = sizer->Size();
  std::unique_ptr<uint8_t[]> image(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
  if (image == nullptr) return;
  CountedPtr<bStream> stream(newbStreamMemA(image.get(), static_cast<int32_t>(size)));
  if (stream.isEmpty() || !writeProjectImage(*stream, data)) return;
  // The header holds the length the writer counted: the same as sized.
  if (static_cast<int64_t>(loadLE32(image.get() + 8)) + kRecordHeaderSize != size) return;
  bytes = image.release();
  length = static_cast<int32_t>(size);
}

// The image streams into the file as it is made: no copy of it is kept.
bool projectToFile(const char* path, ProjectData& data, const char** errorText) {
  if (path == nullptr || isBlankText(path)) return fail(errorText, kCantOpen);
  auto write = [&data](bStream& stream) { return writeProjectImage(stream, data); };
  switch (writeFileStreamed(path, write)) {
    case SafeWrite::Ok: return true;
    case SafeWrite::CantOpen: return fail(errorText, kCantOpen);
    default: return fail(errorText, kCantWrite);
  }
}
