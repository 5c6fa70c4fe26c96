// The bytes of a large project of every kind of record, saved to memory and
// to a file: pinned by a digest taken when the writer streamed every field
// straight into the stream, so that a change in how the writer buffers or
// patches lengths cannot move a byte. The image is several MiB, so its
// records cross every buffer boundary of the writer and of the file sink.
#include <gtest/gtest.h>

#include <string>

#include "model/project_file.h"
#include "model/tests/block_helpers.h"
#include "model/tests/ctrl_helpers.h"
#include "model/tests/project_helpers.h"
#include "testing/fakes/fakeclock.h"

namespace {

// FNV-1a, 64 bits: enough to tell two images apart.
uint64_t digestOf(const std::vector<uint8_t>& bytes) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ULL;
  return h;
}

// Descriptions of many lengths, up to the longest a block keeps.
std::string descriptionFor(int n) {
  std::string text;
  for (int i = 0; i < (n * 37) % 1000; ++i) text.push_back(static_cast<char>('a' + (n + i) % 26));
  return text;
}

CountedPtr<DeviceDef> filledDevice(int c, int m, int a) {
  CountedPtr<DeviceDef> d = device(("Dev" + std::to_string(c) + "_" + std::to_string(m) + "_" + std::to_string(a)).c_str(),
                                   a, a % 2 == 0 ? 14 : 15);
  int n = 0;
  for (int round = 0; round < 2; ++round) {
    for (int32_t type = 1; type < kBlockTypeCount; ++type) {
      FncBlkDef* b = makeFilledBlock(type);
      if (b == nullptr) continue;
      ++n;
      b->setName(("B" + std::to_string(n)).c_str());
      b->setDescription(descriptionFor(c * 1000 + m * 100 + a * 10 + n).c_str());
      b->canvasX = n * 3;
      b->canvasY = a + m;
      d->insertBlock(CountedPtr<FncBlkDef>(b));
    }
  }
  return d;
}

// Block stamps come from a process-wide counter: pinned here, in every
// device including the controller's own.
void pinBlockStamps(ControllerDef& ctl, uint32_t base) {
  uint32_t next = base;
  for (int32_t m = 0; m < ctl.commCount(); ++m) {
    CommDef* line = ctl.getCommAt(m);
    for (int32_t a = 0; a < line->deviceCount(); ++a) {
      DeviceDef* d = line->getDeviceAt(a);
      for (int32_t i = 0; i < d->countBlocks(63); ++i) d->getBlockAt(i)->stamp = next++;
    }
  }
}

// 3 controllers of 3 comms of 6 devices, each holding every block type
// twice, with pages and users.
void fillLarge(ProjectData& data, RecordingPageOwner& pages) {
  for (int c = 0; c < 3; ++c) {
    CountedPtr<ControllerDef> ctl(newControllerDef(c == 0 ? CT_LOCAL : CT_NETWORK, 0, ("Ctrl" + std::to_string(c)).c_str()));
    for (int m = 0; m < 3; ++m) {
      CountedPtr<CommDef> line = comm(("comm" + std::to_string(m)).c_str(), m == 0 ? PK_SERIAL : PK_MBGATEWAY);
      for (int a = 1; a <= 6; ++a) line->addDevice(filledDevice(c, m, a), -1);
      ctl->addComm(line, -1);
    }
    pinBlockStamps(*ctl, 0x1000000u * static_cast<uint32_t>(c + 1));
    data.controllers.push_back(ctl);
  }
  for (const char* name : {"Main", "Home Screen", "Boilers"})
    data.pages.push_back(CountedPtr<PageDef>(new PageDef(&pages, name)));
  data.users.push_back(CountedPtr<ProjectUser>(new ProjectUser(user("Operator", "op", "Main.htm"))));
  data.users.push_back(CountedPtr<ProjectUser>(new ProjectUser(user("Guest", "", "Home.htm"))));
  copyString(data.startPage, "Main", sizeof data.startPage);
}

void release(ProjectData& data) {
  for (auto& c : data.controllers) c->setListener(nullptr);
  data.controllers.clear();
}

constexpr uint64_t kImageDigest = 0x1a7a191b1867c592ULL;
constexpr size_t kImageSize = 3953228;

}  // namespace

TEST(ProjectImage, ALargeVariedProjectKeepsItsBytesInMemoryAndOnDisk) {
  FakeClock clock;
  RecordingPageOwner pages;
  ProjectData data;
  fillLarge(data, pages);
  uint8_t* bytes = nullptr;
  int32_t n = 0;
  projectToMemory(bytes, n, data);
  ASSERT_NE(bytes, nullptr);
  const std::vector<uint8_t> image(bytes, bytes + n);
  delete[] bytes;
  EXPECT_EQ(image.size(), kImageSize);
  EXPECT_EQ(digestOf(image), kImageDigest);

  ScratchFolder dir;
  const std::string path = dir.file("large.prj");
  const char* error = nullptr;
  ASSERT_TRUE(projectToFile(path.c_str(), data, &error)) << error;
  EXPECT_EQ(fileBytes(path), image);
  release(data);
}
