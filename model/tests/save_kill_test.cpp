// A project save killed at any step: a child process saving a project
// kills itself (SIGKILL) after the Nth step that changes the disk, every
// write of the file included, for N over the whole save. The file must then
// load and hold the old or the new bytes, never a mix; the next save must
// leave no temporary behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "model/fncblkdef.h"
#include "model/project_file.h"
#include "model/tests/project_helpers.h"
#include "platform/atomicfile.h"
#include "testing/tempfolder.h"

namespace {

struct Project {
  ProjectData data;
  Project() = default;
  Project(const Project&) = delete;
  Project& operator=(const Project&) = delete;
  ~Project() {
    for (auto& c : data.controllers) c->setListener(nullptr);
  }
};

// A project of `comms` lines of 30 devices of 40 blocks each.
void fillProject(ProjectData& data, const char* name, int comms) {
  CountedPtr<ControllerDef> ctl(newControllerDef(CT_NETWORK, 0, name));
  for (int m = 0; m < comms; ++m) {
    CountedPtr<CommDef> line(newCommDef(0, 0, ("comm" + std::to_string(m)).c_str()));
    for (int a = 1; a <= 30; ++a) {
      CountedPtr<DeviceDef> d(newDefaultDevice(14, ("Dev" + std::to_string(a)).c_str(), a, 0));
      for (int b = 0; b < 40; ++b)
        d->insertBlock(CountedPtr<FncBlkDef>(newBlockDef(b % 2 == 0 ? BT_AV : BT_PID, ("B" + std::to_string(b)).c_str(), 0)));
      line->addDevice(d, -1);
    }
    ctl->addComm(line, -1);
  }
  data.controllers.push_back(ctl);
}

std::atomic<int> stepsLeft{0};

void killAtLastStep() {
  if (stepsLeft.fetch_sub(1) == 1) ::raise(SIGKILL);
}

// Saves `data` to `path` in a child killed after `steps` steps; false when
// the save ended before that.
bool saveKilledAfter(const std::string& path, ProjectData& data, int steps) {
  const pid_t child = ::fork();
  if (child == 0) {
    stepsLeft = steps;
    platform::setReplaceStepHook(killAtLastStep);
    const char* error = nullptr;
    _exit(projectToFile(path.c_str(), data, &error) ? 0 : 1);
  }
  int status = 0;
  EXPECT_GT(child, 0);
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  if (WIFSIGNALED(status)) {
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    return true;
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the unkilled save failed";
  return false;
}

bool loads(const std::string& path) {
  NullParent owner;
  Project p;
  const char* error = nullptr;
  const bool ok = projectFromFile(path.c_str(), p.data, &owner, &error);
  EXPECT_TRUE(ok) << (error != nullptr ? error : "?");
  return ok && p.data.controllers.size() == 1;
}

}  // namespace

TEST(SaveKill, AKilledSaveLeavesTheOldOrTheNewFileAndTheNextSaveCleansUp) {
  ScratchFolder dir("qvkill");
  const std::string path = dir.file("plant.prj");
  Project oldProject, newProject;
  fillProject(oldProject.data, "Old", 1);
  fillProject(newProject.data, "New", 6);  // a file of several buffers
  const char* error = nullptr;
  ASSERT_TRUE(projectToFile(dir.file("new.prj").c_str(), newProject.data, &error));
  const std::vector<uint8_t> newBytes = fileBytes(dir.file("new.prj"));
  ASSERT_GT(newBytes.size(), 3u * platform::FileSink::kBufferSize);
  std::filesystem::remove(dir.file("new.prj"));
  ASSERT_TRUE(projectToFile(path.c_str(), oldProject.data, &error));
  const std::vector<uint8_t> oldBytes = fileBytes(path);
  const std::vector<std::string> alone = namesIn(dir.path());

  bool sawNew = false;
  int steps = 1;
  for (; saveKilledAfter(path, newProject.data, steps); ++steps) {
    SCOPED_TRACE("killed after step " + std::to_string(steps));
    const std::vector<uint8_t> now = fileBytes(path);
    const bool isNew = now == newBytes;
    EXPECT_TRUE(isNew || now == oldBytes);
    EXPECT_FALSE(sawNew && !isNew) << "the new file went back to the old";
    sawNew = sawNew || isNew;
    EXPECT_TRUE(loads(path));
    // The next save replaces the file and removes what the killed one left.
    ASSERT_TRUE(projectToFile(path.c_str(), oldProject.data, &error));
    EXPECT_EQ(fileBytes(path), oldBytes);
    EXPECT_EQ(namesIn(dir.path()), alone) << "a temporary is left";
    if (HasFailure()) break;
  }
  EXPECT_GT(steps, 8) << "the save took fewer steps than its writes";
  EXPECT_TRUE(sawNew) << "no kill came after the rename";
  EXPECT_EQ(fileBytes(path), newBytes) << "the save that ran to its end";
}
