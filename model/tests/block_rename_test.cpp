// Renaming a source block: parameters, plain input names, snapshot points
// and whole-word references in expressions.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "model/tests/block_helpers.h"

namespace {

// Both helpers ignore case when matching, but they differ on blank new names. A parameter turns
// null, or a name made only of spaces, commas and tabs, into "--none--", while a plain name field
// stores such text as it is.
TEST(BlockRename, ParmAndNameRules) {
  BlkParm p = BlkParm::make("ai1", 0.0, true);
  renameParmSource(p, "AI1", "T5");
  EXPECT_STREQ(p.source, "T5");
  renameParmSource(p, "T5", " , \t");
  EXPECT_STREQ(p.source, "--none--");
  p.setSource("X");
  renameParmSource(p, "X", nullptr);
  EXPECT_STREQ(p.source, "--none--");
  p.setSource("X");
  // The old name differs from the source, so nothing changes; a rename is sent to blocks whether
  // or not they use the name.
  renameParmSource(p, "Y", "Z");
  EXPECT_STREQ(p.source, "X");
  // The source is cut to 15 characters when it is set by a rename.
  renameParmSource(p, "X", "A-name-longer-than-fifteen");
  EXPECT_STREQ(p.source, "A-name-longer-t");

  char field[16] = "x";
  renameSourceName(field, "X", " , ");
  EXPECT_STREQ(field, " , ");
  // The field now holds " , ", so neither "x" nor a null old name matches it. A null old name must
  // be accepted and treated as no match.
  renameSourceName(field, "x", "Y");
  EXPECT_STREQ(field, " , ");
  renameSourceName(field, nullptr, "Y");
  EXPECT_STREQ(field, " , ");
}

// Only the character after a match is tested: a letter, digit, underscore or # there rejects it,
// while "XAI1" matches at offset 1. After a rejection the rest of that word is skipped, so "AI1AI1
// AI1)" gives 7 instead of 3, and "AI19AI1" gives nothing. Case matters, and an empty word is
// never found.
TEST(BlockRename, FindWholeWord) {
  struct Case {
    const char* text;
    const char* word;
    int offset;  // -1: none
  };
  const Case cases[] = {
      {"AI10+AI1*2", "AI1", 5}, {"XAI1", "AI1", 1},   {"AI1_x+AI1#", "AI1", -1}, {"AI12 AI1", "AI1", 5},
      {"AI1", "AI1", 0},        {"", "AI1", -1},      {"AI1", "", -1},           {"ai1", "AI1", -1},
      {"AI1AI1 AI1)", "AI1", 7}, {"AI19AI1", "AI1", -1},
  };
  for (const Case& c : cases) {
    const char* at = findWholeWord(c.text, c.word);
    EXPECT_EQ(at == nullptr ? -1 : static_cast<int>(at - c.text), c.offset) << c.text << " / " << c.word;
  }
}

// Each distinct source of a filled block's links is renamed (written in
// lower case where matching ignores case); every link then names the new block.
class RenameEveryType : public ::testing::TestWithParam<int32_t> {};

TEST_P(RenameEveryType, RenamesFollowEveryLink) {
  const int32_t type = GetParam();
  std::unique_ptr<FncBlkDef> b(makeFilledBlock(type));
  // FX and FXD match names in their expression with case, so their old names must be passed
  // unchanged. The other types get the lower-case spelling, which also tests that they ignore
  // case.
  const bool expression = type == BT_FX || type == BT_FXD;
  std::vector<std::string> before;
  // The sources are copied into strings before any rename, so the later comparison still has the
  // old names.
  for (auto& link : b->getInputLinks()) before.emplace_back(link->source);
  std::map<std::string, std::string> renamed;
  for (const std::string& s : before) {
    // One rename changes every link with that source. A second one for a repeated name would find
    // nothing and would overwrite the expected name in the map.
    if (renamed.count(s) != 0) continue;
    const std::string fresh = "N" + std::to_string(renamed.size());
    std::string old = s;
    if (!expression) {
      for (char& ch : old) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    b->renameLink(old.c_str(), fresh.c_str());
    renamed[s] = fresh;
  }
  auto after = b->getInputLinks();
  ASSERT_EQ(after.size(), before.size());
  // Links are compared by index, so a rename must not reorder, merge or drop any of them.
  for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i]->source, renamed[before[i]]) << i;

  // A name no input uses changes nothing.
  std::vector<uint8_t> bytes = blockBytes(b.get());
  b->renameLink("Unused", "Other");
  EXPECT_EQ(blockBytes(b.get()), bytes);
}

INSTANTIATE_TEST_SUITE_P(AllBlockTypes, RenameEveryType, ::testing::ValuesIn(allBlockTypes()),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                           // The type number is needed in the test name because codes repeat:
                           // types 17 and 18 are both "SEL", and 7 and 31 are both "FX".
                           // GoogleTest requires distinct names within a suite.
                           return std::string(blockTypeCodeOf(info.param)) + "_" + std::to_string(info.param);
                         });

// These names do not show up among the input links, so the test over all links cannot notice if a
// rename misses them. Each type has to handle them in its own renameLink.
TEST(BlockRename, FieldsWithoutLinksFollowToo) {
  RAVFncBlkDef rav("R");
  rav.source.setBlock("x");
  WDVFncBlkDef wdv("W");
  wdv.target.setBlock("x");
  AIFncBlkDef ai("A", 1);
  ai.filter.setSource("x");  // not dynamic: no link, but the name follows
  for (FncBlkDef* b : {static_cast<FncBlkDef*>(&rav), static_cast<FncBlkDef*>(&wdv), static_cast<FncBlkDef*>(&ai)}) {
    b->renameLink("X", "Y");
  }
  EXPECT_STREQ(rav.source.block, "Y");
  EXPECT_STREQ(wdv.target.block, "Y");
  EXPECT_STREQ(ai.filter.source, "Y");
  // The filter follows without the blank rule.
  ai.renameLink("Y", "  ");
  EXPECT_STREQ(ai.filter.source, "  ");
}

// A blank new name means the source is gone. What happens depends on the field: a parameter
// becomes "--none--", a snapshot point is removed from the list, and the snapshot's trigger
// becomes empty.
TEST(BlockRename, BlankNamesClearParametersAndDropSnapshotPoints) {
  TSTFncBlkDef tst("T");
  tst.action = BlkParm::make("DV1", 0.0, true);
  tst.renameLink("dv1", "");
  EXPECT_STREQ(tst.action.source, "--none--");

  std::unique_ptr<FncBlkDef> b(makeFilledBlock(BT_SNP));
  auto* snp = dynamic_cast<SNPFncBlkDef*>(b.get());
  ASSERT_EQ(snp->points->Count(), 2);
  snp->renameLink("ai1", " ");
  ASSERT_EQ(snp->points->Count(), 1);
  EXPECT_STREQ(snp->points->Get(0), "AV22");
  auto links = snp->getInputLinks();
  ASSERT_EQ(links.size(), 2u);  // the trigger and one point
  // Link 0 is the trigger, so the remaining point is link 1. As the only point left, it sits
  // halfway along its side.
  EXPECT_EQ(links[1]->position, 0.5);
  snp->renameLink("AV22", "AV3");
  EXPECT_STREQ(snp->points->Get(0), "AV3");
  // An empty trigger gives no link, which leaves just the one for the remaining point.
  snp->renameLink("DI1", "");
  EXPECT_STREQ(snp->trigger, "");
  EXPECT_EQ(snp->getInputLinks().size(), 1u);
}

// Renaming edits the text only. An empty or null new name removes the word and leaves the
// operators around it, so "AI1+AI10*AI1" becomes "+AI10*". An empty old name changes nothing.
TEST(BlockRename, ExpressionWholeWords) {
  struct Case {
    const char* expression;
    const char* oldName;
    const char* newName;
    const char* result;
  };
  const Case cases[] = {
      {"AI1+AI10", "AI1", "T5", "T5+AI10"},
      {"AI1+AI10*AI1", "AI1", "", "+AI10*"},
      {"ai1+AI1", "AI1", "T5", "ai1+T5"},
      {"XAI1+AI1_2", "AI1", "T5", "XT5+AI1_2"},
      {"max(AI1, AI1)", "AI1", "Outside", "max(Outside, Outside)"},
      {"AI1", "AI1", nullptr, ""},
      {"AI1", "", "T5", "AI1"},
  };
  for (const Case& c : cases) {
    FXFncBlkDef fx("F");
    fx.setExpression(c.expression);
    fx.renameLink(c.oldName, c.newName);
    EXPECT_STREQ(fx.expression, c.result) << c.expression;
  }
}

TEST(BlockRename, ExpressionNeverOverrunsItsField) {
  // The text holds 500 names of one letter. Each grows to 15 characters, so the full result would
  // need 500 * 16 = 8000 characters, far more than the 1023 that fit.
  std::string text;
  while (text.size() < 1000) text += "A+";
  FXDFncBlkDef fx("F");
  fx.setExpression(text.c_str());
  fx.renameLink("A", "LongerName12345");
  EXPECT_EQ(std::strlen(fx.expression), 1023u);
  EXPECT_EQ(std::string(fx.expression).substr(0, 16), "LongerName12345+");
}

// Inputs are the distinct names in order of first use, compared without case, so "ai1" joins "AI1"
// under the first spelling. Function names such as max and plain numbers are not inputs. Input i
// of n sits at (i + 1) / (n + 1), here 1/3 and 2/3.
TEST(BlockRename, ExpressionInputNames) {
  FXFncBlkDef fx("F");
  fx.setExpression("AI1 + max(ai1, AV2) * AI1");
  auto links = fx.getInputLinks();
  ASSERT_EQ(links.size(), 2u);
  EXPECT_STREQ(links[0]->source, "AI1");
  EXPECT_STREQ(links[1]->source, "AV2");
  EXPECT_DOUBLE_EQ(links[0]->position, 1.0 / 3);
  EXPECT_DOUBLE_EQ(links[1]->position, 2.0 / 3);
  EXPECT_EQ(links[0]->side, 1);
  ASSERT_EQ(fx.inputNames.size(), 2u);
  // A new expression must replace the earlier inputs, not add to them. The long name is cut to 15
  // characters in the link.
  fx.setExpression("ThisNameIsLongerThan15 + 2");
  links = fx.getInputLinks();
  ASSERT_EQ(links.size(), 1u);
  EXPECT_STREQ(links[0]->source, "ThisNameIsLonge");
}

}  // namespace
