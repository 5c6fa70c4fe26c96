/*
 * Checks a table that gives each distinct name, compared without case, an index counted up from 0.
 * The tests add names and look them up by index and by spelling. The last one uses the table as a
 * NameList, saves it to a memory stream and reads back an equal list.
 */
#include "qvtoolslib/symtable.h"

#include <gtest/gtest.h>

#include <string>

#include "qvtoolslib/bstream.h"
#include "qvtoolslib/pstream.h"

TEST(SymTable, AddIgnoresCase) {
  SymTable t;
  EXPECT_EQ(t.Add("COM1"), 0);
  EXPECT_EQ(t.Add("com1"), 0);
  EXPECT_EQ(t.Add("COM2"), 1);
  EXPECT_EQ(t.Count(), 2);
  EXPECT_STREQ(t.Get(0), "COM1") << "the first spelling is kept";
  EXPECT_EQ(t.Find("Com2"), 1);
  EXPECT_EQ(t.Find("COM3"), -1);
  EXPECT_EQ(t.Get(-1), nullptr);
  EXPECT_EQ(t.Get(2), nullptr);
  // A null name is stored as an empty string and takes the next index.
  EXPECT_EQ(t.Add(nullptr), 2);
  EXPECT_STREQ(t.Get(2), "");
}

TEST(SymTable, GrowsByDoublingBlocksWithoutMoving) {
  SymTable t;
  const char* firstName = nullptr;
  // 32 + 64 + 128 = 224 names fill three blocks; 225 starts a fourth.
  for (int i = 0; i < 225; ++i) {
    std::string name = "N" + std::to_string(i);
    ASSERT_EQ(t.Add(name.c_str()), i);
    if (i == 0) firstName = t.Get(0);
    ASSERT_EQ(t.Get(0), firstName) << "names never move";
  }
  EXPECT_EQ(t.Count(), 225);
  // Indexes on both sides of each block border: 32, 32 + 64 = 96 and 96 + 128 = 224.
  for (int i : {31, 32, 95, 96, 223, 224}) {
    std::string name = "N" + std::to_string(i);
    EXPECT_STREQ(t.Get(i), name.c_str()) << i;
    EXPECT_EQ(t.Find(("n" + std::to_string(i)).c_str()), i);
  }
  EXPECT_EQ(t.Get(225), nullptr);
  EXPECT_EQ(t.Add("n224"), 224);
}

TEST(SymTable, IsANameList) {
  SymTable t;
  t.Add("COM3");
  t.Add("ttyUSB0");
  const NameList& list = t;
  EXPECT_EQ(list.Count(), 2);
  EXPECT_STREQ(list.Item(1), "ttyUSB0");
  EXPECT_EQ(list.IndexOf("com3"), 0);

  CountedPtr<bStreamPlus> s(newbStreamPlusMem());
  {
    pStreamWriter top(s.get(), 1, 1);
    list.Save(top);
  }
  BlobRef blob(s->Data(), static_cast<int32_t>(s->StreamSize()));
  pStreamR top(&blob);
  CountedPtr<NameList> back(readNameList(top));
  EXPECT_TRUE(nameListEquals(*back, list));
}
