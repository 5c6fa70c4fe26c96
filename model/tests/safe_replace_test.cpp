// The safe file replacement under failure, through each of its callers: the
// project file, the resource writer and the key store. A child process
// whose file size limit stops the write part-way must leave the old file
// byte for byte, with its mode, and no temporary beside it. The test lives
// here as the model is the lowest library that sees all three callers.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "model/project_mgr.h"
#include "model/tests/project_helpers.h"
#include "platform/keystore.h"
#include "platform/ressection.h"
#include "testing/tempfolder.h"

namespace {

// Writes the small (first) or the big (second) content of the caller's
// file; "" on success, else the text the caller reported.
using Save = std::function<std::string(const std::string& path, bool big)>;

struct Caller {
  const char* name;
  const char* file;
  mode_t mode;          // of the written file
  const char* failure;  // the end of the text a cut write reports
  Save save;
};

std::string saveProject(const std::string& path, bool big) {
  CountedPtr<ProjectMgr> p(newProjectMgr());
  p->getDefaultController();
  for (int i = 0; big && i < 40; ++i) p->addPage(("Page" + std::to_string(i)).c_str());
  const char* error = nullptr;
  if (p->saveAs(path.c_str(), &error)) return "";
  return std::string(error != nullptr ? error : "?") + (p->isDirty() ? "" : " (and marked saved)");
}

std::string saveResource(const std::string& path, bool big) {
  if (!big) {
    std::vector<uint8_t> image(300, 0x90);
    image[0] = 0x7F;
    writeBytes(path, image);
    ::chmod(path.c_str(), 0750);
  }
  std::vector<uint8_t> data(big ? 8192 : 10, 'r');
  platform::ResUpdateError error;
  if (platform::updateExecutableResource(path, 10, 104, data.data(), static_cast<uint32_t>(data.size()), error)) {
    return "";
  }
  return error.message;
}

std::string saveKeys(const std::string& path, bool big) {
  platform::KeyStore store;
  store.SetText("HKEY_LOCAL_MACHINE\\SOFTWARE\\Brackwen\\Quorvel\\LocalComm", "TimeOut",
                big ? std::string(4000, '7') : "1500");
  std::string error;
  return platform::saveKeyStore(path, store, &error) ? "" : error;
}

const Caller kCallers[] = {
    {"project file", "plant.prj", 0600, "Can't write file", saveProject},
    {"resource writer", "viewer", 0750, "File too large", saveResource},
    {"key store", "keys.ini", 0600, ": File too large", saveKeys},
};

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

mode_t modeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Runs save(path, big) in a child whose files may not grow beyond `limit`
// bytes; the child's exit code is 0 when the failure was reported as
// expected.
int saveInLimitedChild(const Caller& c, const std::string& path, rlim_t limit) {
  pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit r{limit, limit};
    setrlimit(RLIMIT_FSIZE, &r);
    _exit(endsWith(c.save(path, true), c.failure) ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace

TEST(SafeReplace, ACutWriteLeavesTheOldFileOfEveryCaller) {
  for (const Caller& c : kCallers) {
    SCOPED_TRACE(c.name);
    ScratchFolder dir;
    const std::string path = dir.file(c.file);
    ASSERT_EQ(c.save(path, false), "");
    EXPECT_EQ(modeOf(path), c.mode);
    const std::vector<uint8_t> before = fileBytes(path);
    const std::vector<std::string> names = namesIn(dir.path());

    EXPECT_EQ(saveInLimitedChild(c, path, static_cast<rlim_t>(before.size())), 0);
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(modeOf(path), c.mode);
    EXPECT_EQ(namesIn(dir.path()), names) << "no temporary is left";

    // Without the limit the same write replaces the file.
    ASSERT_EQ(c.save(path, true), "");
    EXPECT_GT(fileBytes(path).size(), before.size());
    EXPECT_EQ(modeOf(path), c.mode);
    EXPECT_EQ(namesIn(dir.path()), names);
  }
}
