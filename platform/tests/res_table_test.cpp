// The compiled-in resource tables and the program's resource lookup.
#include <gtest/gtest.h>

#include "platform/resources.h"
#include "platform/ressection.h"

using namespace platform;

namespace {

// Three separate arrays, so that comparing addresses shows which table answered, even where two
// entries have the same type and id.
const uint8_t kA[] = {'a'};
const uint8_t kB[] = {'b', 'b'};
const uint8_t kC[] = {'c'};
const ResourceEntry kFirst[] = {{kResRCData, 9101, kA, 1}, {kResString, 9101, kB, 2}};
const ResourceEntry kSecond[] = {{kResRCData, 9101, kC, 1}, {kResRCData, 9102, kC, 1}};

}  // namespace

TEST(CompiledResources, LookupByTypeAndIdAcrossTables) {
  // The tables are registered by pointer and a lookup hands out the address of the data itself, as
  // the comparison with kA shows. They are static here and so outlive the lookups.
  registerCompiledResources(kFirst, 2);
  registerCompiledResources(kSecond, 2);
  registerCompiledResources(nullptr, 3);  // ignored
  registerCompiledResources(kSecond, 0);  // ignored

  const ResourceEntry* e = findCompiledResource(kResRCData, 9101);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->data, kA) << "the first registration of an id wins";
  e = findCompiledResource(kResString, 9101);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->size, 2u);
  EXPECT_NE(findCompiledResource(kResRCData, 9102), nullptr);
  // Type and id must both match: 9101 exists as raw data and as a string, but not as a bitmap.
  EXPECT_EQ(findCompiledResource(kResBitmap, 9101), nullptr);
  EXPECT_EQ(findCompiledResource(kResRCData, 9199), nullptr);

  // This test program carries no appended section: the table answers.
  EXPECT_TRUE(ownResSection().items.empty());
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  ASSERT_TRUE(findProgramResource(kResRCData, 9102, &data, &size));
  // The caller gets a pointer to the registered bytes, not a copy it would have to free.
  EXPECT_EQ(data, kC);
  EXPECT_EQ(size, 1u);
  EXPECT_FALSE(findProgramResource(kResRCData, 9199, &data, &size));
}
