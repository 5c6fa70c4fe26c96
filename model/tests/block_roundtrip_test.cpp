// Every block type: a block with a non-default value in every field
// survives save and load byte-exactly, and a copy differs only in its stamp.
#include <gtest/gtest.h>

#include <memory>

#include "model/tests/block_helpers.h"

namespace {

class EveryType : public ::testing::TestWithParam<int32_t> {};

TEST_P(EveryType, FilledBlockSurvivesSaveAndLoadByteExactly) {
  const int32_t type = GetParam();
  std::unique_ptr<FncBlkDef> filled(makeFilledBlock(type));
  ASSERT_NE(filled, nullptr);
  // This block has the same name and kind as the filled one, so those two fields cannot account
  // for the difference in bytes. Without that difference the round trip would prove little, since
  // lost fields would come back as defaults.
  std::unique_ptr<FncBlkDef> plain(makeBlock(type, "Blk", 1));
  const std::vector<uint8_t> bytes = blockBytes(filled.get());
  EXPECT_NE(bytes, blockBytes(plain.get())) << "the filled block must differ from the default one";
  // The outer record's header takes bytes 0 to 11. The block record's header follows, with its tag
  // at 12, version at 16 and length at 20, and its body starts at 24.
  EXPECT_EQ(le32(bytes, 12), 1100 + type);
  EXPECT_EQ(le32(bytes, 16), 120);

  std::unique_ptr<FncBlkDef> back(readBlock(bytes));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->blockType(), type);
  EXPECT_EQ(back->stamp, 0x12345678u);
  EXPECT_STREQ(back->getName(), filled->getName());
  EXPECT_EQ(back->getKind(), 1);
  // A loaded block has no parent; whoever takes it into a device must set one.
  EXPECT_EQ(back->parent, nullptr);
  // Saving the loaded block again compares every stored field at once, including those with no
  // check of their own above.
  EXPECT_EQ(blockBytes(back.get()), bytes);
}

TEST_P(EveryType, CopyIsDeepWithANewStamp) {
  const int32_t type = GetParam();
  std::unique_ptr<FncBlkDef> filled(makeFilledBlock(type));
  std::unique_ptr<FncBlkDef> copy(copyBlockDef(filled.get()));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy.get(), filled.get());
  EXPECT_EQ(copy->blockType(), type);
  EXPECT_NE(copy->stamp, filled->stamp);
  // The stamp is the one stored value meant to differ. Making it equal lets the byte comparison
  // cover everything else.
  copy->stamp = filled->stamp;
  EXPECT_EQ(blockBytes(copy.get()), blockBytes(filled.get()));
}

// Links are worked out from the block's fields, so this checks that a loaded block yields the same
// ones in the same order, with exact positions.
TEST_P(EveryType, InputLinksSurviveTheRoundTrip) {
  std::unique_ptr<FncBlkDef> filled(makeFilledBlock(GetParam()));
  std::unique_ptr<FncBlkDef> back(readBlock(blockBytes(filled.get())));
  BlkInputLinks a = filled->getInputLinks();
  BlkInputLinks b = back->getInputLinks();
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i]->side, b[i]->side);
    EXPECT_EQ(a[i]->position, b[i]->position);
    EXPECT_STREQ(a[i]->source, b[i]->source);
  }
}

// Every cut of the block record's body (with consistent lengths) reads
// without a fault and gives a block of the right type.
TEST_P(EveryType, TruncatedBodiesReadWithoutFault) {
  const int32_t type = GetParam();
  std::unique_ptr<FncBlkDef> filled(makeFilledBlock(type));
  const std::vector<uint8_t> bytes = blockBytes(filled.get());
  const size_t body = bytes.size() - 24;
  // Every length up to 400 is tried, then every 37th, so longer bodies are sampled and not tested
  // at each byte.
  for (size_t keep = 0; keep <= body; keep += (keep < 400 ? 1 : 37)) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 24 + static_cast<long>(keep));
    // Both little-endian lengths must match the cut, or the block would be rejected for
    // overrunning its parent and the body never read. For keep = 300 the outer length is 312,
    // bytes 38 01 00 00, and the inner one is 300, bytes 2C 01 00 00.
    for (int i = 0; i < 4; ++i) {
      cut[8 + i] = static_cast<uint8_t>((keep + 12) >> (8 * i));
      cut[20 + i] = static_cast<uint8_t>(keep >> (8 * i));
    }
    std::unique_ptr<FncBlkDef> back(readBlock(cut));
    // Even with no body at all the outer tag is enough to create the block, so a cut one is never
    // null.
    ASSERT_NE(back, nullptr) << keep;
    EXPECT_EQ(back->blockType(), type);
    // Wherever the cut falls, both texts must still end inside their fields of 16 and 1024 bytes.
    EXPECT_LT(std::strlen(back->getName()), 16u);
    EXPECT_LT(std::strlen(back->description), 1024u);
  }
}

INSTANTIATE_TEST_SUITE_P(AllBlockTypes, EveryType, ::testing::ValuesIn(allBlockTypes()),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                           return std::string(blockTypeCodeOf(info.param)) + "_" + std::to_string(info.param);
                         });

TEST(BlockReader, UnknownTagsGiveNull) {
  // Valid tags are 1101 to 1140. 1100 and 1141 lie just outside that range, while 1007 and 3000
  // are tags of records found inside a block.
  for (int32_t tag : {0, 1100, 1141, 1007, 3000, -1}) {
    std::vector<uint8_t> bytes = recordBytes([&](pStreamW& w) { putRawChild(w, tag, 120, {1, 2, 3, 4}); });
    EXPECT_EQ(readBlock(bytes), nullptr) << tag;
  }
}

TEST(BlockReader, ARecordLongerThanItsParentGivesNull) {
  std::unique_ptr<FncBlkDef> av(newBlockDef(BT_AV, "AV1", 0));
  std::vector<uint8_t> bytes = blockBytes(av.get());
  bytes[20] = static_cast<uint8_t>(bytes[20] + 1);  // the block record claims one byte too many
  // The outer length was left alone, so the block's body would now end one byte beyond its parent.
  // The reader refuses this outright, unlike a short body with consistent lengths, which still
  // gives a block.
  EXPECT_EQ(readBlock(bytes), nullptr);
  EXPECT_EQ(readBlock({}), nullptr);
}

TEST(BlockReader, OnlyTheOuterTagDecidesTheClass) {
  // DSP carries AO's inner tag, AND the shared 1117 and PUL LVD's 1110.
  struct Case {
    int32_t type;
    int32_t innerTag;
  };
  for (Case c : {Case{BT_DSP, 1102}, Case{BT_AND, 1117}, Case{BT_PUL, 1110}, Case{BT_RDV, 1114},
                 Case{BT_WDV, 1136}, Case{BT_WFV, 1127}}) {
    std::unique_ptr<FncBlkDef> b(newBlockDef(c.type, "X", 0));
    std::vector<uint8_t> bytes = blockBytes(b.get());
    // Walk the block body: record 3000, 1007, [1008], then the type's own.
    size_t at = 24;
    int32_t lastTag = 0;
    while (at + 12 <= bytes.size()) {
      lastTag = le32(bytes, at);
      // Each step skips a 12-byte header and the body length stored at its offset 8. The type's
      // own record is written last, so the tag left after the loop is the one to compare.
      at += 12 + static_cast<size_t>(le32(bytes, at + 8));
    }
    EXPECT_EQ(lastTag, c.innerTag) << c.type;
    std::unique_ptr<FncBlkDef> back(readBlock(bytes));
    ASSERT_NE(back, nullptr);
    // DSP's inner tag 1102 is also the outer tag of AO, so a reader that went by the inner tag
    // would build the wrong class.
    EXPECT_EQ(back->blockType(), c.type);
  }
}

}  // namespace
