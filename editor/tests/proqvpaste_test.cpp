// Block copy and paste through the block clipboard.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>

#include "editor/blkpastebuffer.h"
#include "editor/proqvcontents.h"
#include "editor_helpers.h"

namespace {

// What a pasted block became: name, its input sources (unwired parameters
// left out) and its register.
struct Pasted {
  std::string name;
  std::string sources;
  int32_t reg;
  // kAnyReg on either side matches any register, so equality here is not transitive. It serves to
  // compare expected with actual results, not to sort or deduplicate.
  bool operator==(const Pasted& o) const {
    return name == o.name && sources == o.sources && (reg == o.reg || reg == kAnyReg || o.reg == kAnyReg);
  }
  static constexpr int32_t kAnyReg = INT32_MIN;  // a register the device itself gives
};

// GoogleTest finds this overload through the type's namespace and uses it to show readable blocks
// when a comparison fails.
void PrintTo(const Pasted& p, std::ostream* os) { *os << p.name << "[" << p.sources << "] reg " << p.reg; }

// Joins the sources with commas in link order, so an expression AV2+AV3 gives "AV2,AV3".
// Parameters holding kNoSource are skipped, and a block with no wired input gives an empty string.
std::string sourcesOf(FncBlkDef* def) {
  std::string out;
  for (const auto& link : def->getInputLinks()) {
    if (std::strcmp(link->source, kNoSource) == 0) continue;
    if (!out.empty()) out += ",";
    out += link->source;
  }
  return out;
}

constexpr int32_t kNone = kUnsetRegister;

// Source device: AV1 (register 10), FX2 "AV1*2", PID3 reading AV1, DV1
// (register 20), IN1 an input.
void sourceBlocks(DeviceDef* d) {
  addInput(d, "IN1", 0, 0);
  addLogic(d, BT_AV, "AV1")->reg = 10;
  addLogic(d, BT_DV, "DV1")->reg = 20;
  // The name FX2 leaves FX1 free, so a copy pasted into the same device becomes FX1, the lowest
  // free number, and not FX3.
  addFx(d, "FX2", "AV1*2");
  addPid(d, "PID3", "AV1");
}

struct PasteCase {
  const char* what;
  std::vector<const char*> copied;
  // Fills the target device; null: paste into the source device itself.
  std::function<void(DeviceDef*)> target;
  int pastes;
  std::vector<Pasted> last;  // the blocks of the last paste
};

class PasteScenarios : public ::testing::TestWithParam<PasteCase> {
 protected:
  // The clipboard is a global, so it is made afresh for each case and dropped afterwards.
  // Otherwise blocks copied in one case could be pasted in the next.
  void SetUp() override { makeBlkPasteBuffer(); }
  void TearDown() override { g_blkPasteBuffer = CountedPtr<BlkPasteBuffer>(); }
  ScopedMainForm form;
};

TEST_P(PasteScenarios, PastedBlocks) {
  const PasteCase& k = GetParam();
  CountedPtr<DeviceDef> src = makeDevice(21, "Src");
  sourceBlocks(src.get());
  std::unique_ptr<ProqvContents> from(makeProqvContents(src.get(), nullptr));
  for (int32_t i = 0; i < from->GetBlockCount(); ++i) {
    for (const char* n : k.copied) {
      if (std::strcmp(from->GetBlock(i)->GetName(), n) == 0) from->Select(i);
    }
  }
  from->CopySelected();
  CountedPtr<DeviceDef> dst = src;
  // An empty lambda still counts as a target and gives a new device without blocks. A null
  // function leaves dst sharing the source device.
  if (k.target) {
    dst = makeDevice(21, "Dst");
    k.target(dst.get());
  }
  std::unique_ptr<ProqvContents> to(k.target ? makeProqvContents(dst.get(), nullptr) : nullptr);
  // When pasting into the source device, the contents that did the copying are used again, so the
  // paste also has to replace the old selection.
  ProqvContents* c = k.target ? to.get() : from.get();
  for (int p = 0; p < k.pastes; ++p) ASSERT_TRUE(c->Paste()) << p;
  std::vector<Pasted> got;
  // A paste leaves its new blocks selected and nothing else, so the selection is exactly the
  // result of the last paste, whatever number of pastes ran.
  for (int32_t i : c->ListBlocks(7, 1)) {
    auto* def = static_cast<ProqvContentsMgr*>(c)->GetBlockDef(i);
    got.push_back({def->getName(), sourcesOf(def), def->reg});
  }
  EXPECT_EQ(got, k.last);
  EXPECT_TRUE(form.commandsEnabled());
  EXPECT_EQ(c->GetBlockCount(), dst->countBlocks(kAllBlocksMask));
}

void withAv1(DeviceDef* d) { addLogic(d, BT_AV, "AV1"); }
// DV7 has another name and type than the copied AV1, so the two clash in the register alone.
void withRegister10(DeviceDef* d) { addLogic(d, BT_DV, "DV7")->reg = 10; }

// In the first case AV1 becomes AV2 and FX2 becomes FX1, whose link follows to AV2; register 10 is
// taken, so the copy has none. FX2 copied alone keeps the name AV1 where no such block exists, but
// gets AV1_ where one does, so it does not attach to a block that was not copied. A PID copied
// alone loses its input in both situations.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasteScenarios,
    ::testing::Values(
        PasteCase{"pair into same device relinks to the copies", {"AV1", "FX2"}, nullptr, 1,
                  {{"AV2", "", kNone}, {"FX1", "AV2", kNone}}},
        PasteCase{"pair pasted twice relinks like the first time", {"AV1", "FX2"}, nullptr, 2,
                  {{"AV3", "", kNone}, {"FX3", "AV3", kNone}}},
        PasteCase{"f(x) alone marks the outside name", {"FX2"}, nullptr, 1, {{"FX1", "AV1_", kNone}}},
        PasteCase{"f(x) alone into a device without AV1", {"FX2"}, [](DeviceDef*) {}, 1, {{"FX2", "AV1", kNone}}},
        PasteCase{"PID alone loses its input", {"PID3"}, [](DeviceDef*) {}, 1, {{"PID3", "", Pasted::kAnyReg}}},
        PasteCase{"PID alone loses its input beside an AV1", {"PID3"}, withAv1, 1, {{"PID3", "", Pasted::kAnyReg}}},
        PasteCase{"free register kept", {"AV1"}, [](DeviceDef*) {}, 1, {{"AV1", "", 10}}},
        PasteCase{"used register becomes none", {"AV1"}, withRegister10, 1, {{"AV1", "", kNone}}},
        PasteCase{"register used by the first paste", {"DV1"}, [](DeviceDef*) {}, 2, {{"DV2", "", kNone}}},
        PasteCase{"names renamed onto other clipboard names", {"AV1", "DV1", "FX2"},
                  [](DeviceDef* d) { addLogic(d, BT_AV, "AV1"); }, 1,
                  {{"AV2", "", 10}, {"DV1", "", 20}, {"FX2", "AV2", kNone}}}));

// A copy renamed onto the name of another copied block must not be renamed
// a second time when that block's own link is followed.
TEST(Paste, RenamesDoNotChain) {
  makeBlkPasteBuffer();
  CountedPtr<DeviceDef> src = makeDevice(21, "Src");
  addLogic(src.get(), BT_AV, "AV1");
  addLogic(src.get(), BT_AV, "AV2");
  addFx(src.get(), "FX1", "AV1+AV2");
  std::unique_ptr<ProqvContents> from(makeProqvContents(src.get(), nullptr));
  for (int32_t i = 0; i < 3; ++i) from->Select(i);
  from->CopySelected();
  CountedPtr<DeviceDef> dst = makeDevice(21, "Dst");
  addLogic(dst.get(), BT_AV, "AV1");  // AV1 becomes AV2, AV2 becomes AV3
  std::unique_ptr<ProqvContents> to(makeProqvContents(dst.get(), nullptr));
  ASSERT_TRUE(to->Paste());
  auto* fx = static_cast<FXFncBlkDef*>(dst->getBlockByName("FX1").get());
  ASSERT_NE(fx, nullptr);
  // The renames apply to the original names at once. Applied one after the other, AV1 would turn
  // into AV2 and then into AV3, giving AV3+AV3.
  EXPECT_STREQ(fx->expression, "AV2+AV3");
  EXPECT_EQ(to->GetConnectionCount(), 4);  // AV2->FX1, AV3->FX1, the stubs of AV1 and FX1
  g_blkPasteBuffer = CountedPtr<BlkPasteBuffer>();
}

TEST(Paste, FxSpellingsOfAPastedNameFollowTheCopy) {
  makeBlkPasteBuffer();
  CountedPtr<DeviceDef> d = makeDevice();
  addLogic(d.get(), BT_AV, "AV1");
  addFx(d.get(), "FX1", "av1+AV1");
  std::unique_ptr<ProqvContents> c(makeProqvContents(d.get(), nullptr));
  c->Select(0);
  c->Select(1);
  c->CopySelected();
  ASSERT_TRUE(c->Paste());
  auto* fx = static_cast<FXFncBlkDef*>(d->getBlockByName("FX2").get());
  ASSERT_NE(fx, nullptr);
  // Names in the expression match regardless of case, and both spellings are replaced by the
  // copy's own name.
  EXPECT_STREQ(fx->expression, "AV2+AV2");
  g_blkPasteBuffer = CountedPtr<BlkPasteBuffer>();
}

TEST(Paste, EmptyClipboardPastesNothingAndDeselects) {
  ScopedMainForm form;
  CountedPtr<DeviceDef> d = makeDevice();
  addLogic(d.get(), BT_AV, "AV1");
  std::unique_ptr<ProqvContents> c(makeProqvContents(d.get(), nullptr));
  // The first round runs with no clipboard object at all, the second with one that holds nothing.
  // The block is selected again in each round because the failed paste clears the selection.
  for (bool made : {false, true}) {
    if (made) makeBlkPasteBuffer();
    c->Select(0);
    EXPECT_FALSE(c->Paste()) << made;
    EXPECT_TRUE(c->ListBlocks(7, 1).empty());
    EXPECT_FALSE(form.commandsEnabled());
    EXPECT_EQ(d->countBlocks(kAllBlocksMask), 1);
  }
  g_blkPasteBuffer = CountedPtr<BlkPasteBuffer>();
}

TEST(Paste, CopyingOnlyInputsEmptiesClipboardAndEnablesPaste) {
  ScopedMainForm form;
  makeBlkPasteBuffer();
  CountedPtr<DeviceDef> d = makeDevice();
  sourceBlocks(d.get());
  std::unique_ptr<ProqvContents> c(makeProqvContents(d.get(), nullptr));
  c->Select(1);  // AV1
  c->CopySelected();
  EXPECT_TRUE(g_blkPasteBuffer->HasContents());
  // Without this AV1 would still be selected and would be copied again along with the input.
  c->DeselectAll();
  c->Select(0);  // IN1
  c->CopySelected();
  EXPECT_FALSE(g_blkPasteBuffer->HasContents());
  // Both copies enable the paste command, including the second one, which emptied the clipboard.
  EXPECT_EQ(form.pasteEnables, 2);
  g_blkPasteBuffer = CountedPtr<BlkPasteBuffer>();
}

TEST(Paste, BlockChangedAfterCopyPastesAsCopied) {
  makeBlkPasteBuffer();
  CountedPtr<DeviceDef> d = makeDevice();
  FXFncBlkDef* fx = addFx(d.get(), "FX1", "1+2");
  fx->canvasX = 300;
  std::unique_ptr<ProqvContents> c(makeProqvContents(d.get(), nullptr));
  c->Select(0);
  c->CopySelected();
  // Expression and position change after the copy. The paste must give the values from the moment
  // of copying, so the clipboard cannot refer to the live block.
  fx->setExpression("3");
  fx->canvasX = 10;
  ASSERT_TRUE(c->Paste());
  auto* copy = static_cast<FXFncBlkDef*>(d->getBlockByName("FX2").get());
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->expression, "1+2");
  EXPECT_EQ(copy->canvasX, 300);
  EXPECT_NE(copy, fx);
  g_blkPasteBuffer = CountedPtr<BlkPasteBuffer>();
}

TEST(Paste, CutCopiesThenDeletes) {
  makeBlkPasteBuffer();
  CountedPtr<DeviceDef> d = makeDevice();
  addLogic(d.get(), BT_AV, "AV1");
  std::unique_ptr<ProqvContents> c(makeProqvContents(d.get(), nullptr));
  c->Select(0);
  EXPECT_TRUE(c->CutSelected());
  EXPECT_EQ(d->countBlocks(kAllBlocksMask), 0);
  ASSERT_TRUE(c->Paste());
  // The cut freed the name AV1, so the pasted block gets it back instead of becoming AV2.
  EXPECT_STREQ(d->getBlockAt(0)->getName(), "AV1");
  g_blkPasteBuffer = CountedPtr<BlkPasteBuffer>();
}

TEST(BlkPasteBuffer, HoldsIndependentCopiesInOrder) {
  makeBlkPasteBuffer();
  EXPECT_FALSE(g_blkPasteBuffer->HasContents());
  CountedPtr<FncBlkDef> a(newBlockDef(BT_AV, "A", 0));
  CountedPtr<FncBlkDef> b(newBlockDef(BT_DV, "B", 0));
  // The order given to Put is kept, here B before A. The stored copies are separate objects with
  // identifiers of their own.
  g_blkPasteBuffer->Put({b.get(), a.get()});
  std::vector<CountedPtr<FncBlkDef>> first, second;
  g_blkPasteBuffer->Get(first);
  g_blkPasteBuffer->Get(second);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_STREQ(first[0]->getName(), "B");
  EXPECT_STREQ(first[1]->getName(), "A");
  EXPECT_NE(first[0].get(), b.get());
  EXPECT_NE(first[0]->stamp, b->stamp);
  // Both calls return the same objects, not new copies. Changing one after Get would therefore
  // change what a later Get returns.
  EXPECT_EQ(first[0].get(), second[0].get());  // the buffer keeps what it holds
  // Putting an empty list replaces the old contents; it does not leave them in place.
  g_blkPasteBuffer->Put({});
  EXPECT_FALSE(g_blkPasteBuffer->HasContents());
  g_blkPasteBuffer = CountedPtr<BlkPasteBuffer>();
}

}  // namespace
