// Program resources through the tools library's operations.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/resources.h"
#include "platform/ressection.h"
#include "qvtoolslib/programresources.h"

namespace {

const uint8_t kOem[] = {'A', '=', '1', '\n'};
// C++ has no arrays of length zero, so the empty resource points at one dummy byte and its table
// entry gives the size as 0.
const uint8_t kNone[1] = {0};
const platform::ResourceEntry kTable[] = {{platform::kResRCData, 27001, kOem, 4},
                                          {platform::kResRCData, 27002, kNone, 0}};

}  // namespace

TEST(ProgramResourceOps, LoadFindsTheProgramsResourcesOrNamesTheFailure) {
  platform::registerCompiledResources(kTable, 2);
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  const char* error = nullptr;
  ASSERT_TRUE(loadResourceData(27001, platform::kResRCData, &data, &size, &error));
  // This compares addresses: the loader hands out the registered bytes themselves, not a copy.
  EXPECT_EQ(data, kOem);
  EXPECT_EQ(size, 4u);
  EXPECT_FALSE(loadResourceData(27001, platform::kResBitmap, &data, &size, &error));
  EXPECT_STREQ(error, "FindResource Error");
  // Unlike the wrong type above, this entry is found, but its size of 0 counts as a failure, with
  // an error text of its own.
  EXPECT_FALSE(loadResourceData(27002, platform::kResRCData, &data, &size, &error));
  EXPECT_STREQ(error, "SizeofResource Error");
}

TEST(ProgramResourceOps, UpdateWritesASectionTheReaderAccepts) {
  std::string path = (std::filesystem::temp_directory_path() / "qvtools_res_XXXXXX").string();
  // mkstemp replaces the six X characters in place, so path holds the real name afterwards. It
  // also creates and opens the file, hence the close.
  int fd = ::mkstemp(path.data());
  ASSERT_GE(fd, 0);
  ::close(fd);
  {
    std::ofstream out(path, std::ios::binary);
    out << "program image";
  }
  const uint8_t project[] = {1, 2, 3};
  const char* error = nullptr;
  ASSERT_TRUE(updateResourceData(project, 3, path.c_str(), 104, platform::kResRCData, &error));
  platform::ResSection s;
  ASSERT_TRUE(platform::readResSectionOfFile(path, s));
  const platform::ResSectionItem* it = s.find(platform::kResRCData, 104);
  ASSERT_NE(it, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(s.bytesOf(*it), s.bytesOf(*it) + it->size), (std::vector<uint8_t>{1, 2, 3}));
  // 13 is the length of "program image", the content before the update.
  EXPECT_EQ(s.imageSize, 13u);
  std::filesystem::remove(path);

  EXPECT_FALSE(updateResourceData(project, 3, nullptr, 104, platform::kResRCData, &error));
  EXPECT_STREQ(error, "BeginUpdateResource Error :: no file name");
}
