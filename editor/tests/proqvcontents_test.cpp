// The canvas model over real devices: placement, adding, ordering,
// selection, deleting and the derived connections.
#include <gtest/gtest.h>

#include <memory>

#include "editor/proqvcontents.h"
#include "editor_helpers.h"
#include "Graphics/itemfmt/gritemfmt.h"
#include "testing/fakes/fakeclock.h"
#include "qvtoolslib/timeutil.h"

namespace {

// The unique_ptr takes over the raw pointer the factory returns. Callers declare the counted
// device before this result, so locals unwind in the right order: the contents go first, the
// device afterwards.
std::unique_ptr<ProqvContents> contentsOf(DeviceDef* d, ContentsMgrParent* parent = nullptr) {
  return std::unique_ptr<ProqvContents>(makeProqvContents(d, parent));
}

// Searches in drawing order and returns the first exact, case-sensitive match, or -1. The index is
// a position in the contents, not in the device, and goes stale once blocks are brought to front
// or deleted.
int32_t indexOfName(ProqvContents& c, const char* name) {
  for (int32_t i = 0; i < c.GetBlockCount(); ++i) {
    if (std::strcmp(c.GetBlock(i)->GetName(), name) == 0) return i;
  }
  return -1;
}

// Adds the upper and lower 16 bits of an identifier and drops any carry out of 16 bits, so
// different identifiers can share a result: 0x00010002 and 0x00020001 both give 3.
uint32_t fold(uint32_t id) { return ((id & 0xFFFFu) + (id >> 16)) & 0xFFFFu; }

TEST(ProqvContents, DeviceWithoutBlocks) {
  ScopedMainForm form;
  CountedPtr<DeviceDef> d = makeDevice();
  auto c = contentsOf(d.get());
  EXPECT_EQ(c->GetBlockCount(), 0);
  EXPECT_EQ(c->GetConnectionCount(), 0);
  EXPECT_EQ(c->GetMaxLogicX(), 0);
  EXPECT_EQ(c->GetMaxLogicY(), 0);
  EXPECT_EQ(c->GetMaxIoRow(), 0);
  EXPECT_EQ(c->GetPageWidth(), 100000);
  // The 7 joins the kind bits 1 (logic), 2 (input) and 4 (output) that BlockReadsItsDefinition
  // checks, so no kind is filtered out.
  EXPECT_TRUE(c->ListBlocks(7, 0).empty());
  EXPECT_FALSE(c->DeleteSelected());
  EXPECT_FALSE(c->Paste());
}

TEST(ProqvContents, EmptyContentsAnswersNeutrally) {
  EmptyProqvContents e;
  EXPECT_EQ(e.GetPageWidth(), 100000);
  EXPECT_EQ(e.GetZoom(), 100);
  EXPECT_EQ(e.GetValue(0), -1e37f);
  EXPECT_EQ(e.GetAutoManual(3), 0);
  EXPECT_EQ(e.GetBlockCount(), 0);
  EXPECT_TRUE(e.GetBlock(0).isEmpty());
  EXPECT_EQ(e.GetConnection(0), nullptr);
  // The empty contents answers 0 here, whereas the real one answers -1 when it refuses a type. A
  // result of 0 therefore does not prove that a block was added.
  EXPECT_EQ(e.AddBlock(BT_AV, 1, 1), 0);
  EXPECT_EQ(e.BringToFront(2), 0);
  EXPECT_FALSE(e.CutSelected());
  EXPECT_FALSE(e.DeleteSelected());
  EXPECT_FALSE(e.Paste());
  EXPECT_TRUE(e.ListBlocks(7, 0).empty());
  EXPECT_TRUE(e.ConnectionsFrom(nullptr).empty());
}

// Both row lists are indexed by input number, so rows[1] and after[1] belong to I1. They must have
// equal length, because the test walks them together.
struct RowCase {
  const char* what;
  std::vector<int32_t> rows;  // rows of the inputs I0, I1, ... before
  int32_t moved;              // which input is placed
  int32_t row;                // where
  std::vector<int32_t> after;
};

class InputRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(InputRows, OccupantsCascadeDown) {
  const RowCase& k = GetParam();
  CountedPtr<DeviceDef> d = makeDevice();
  std::vector<FncBlkDef*> defs;
  for (size_t i = 0; i < k.rows.size(); ++i) {
    const std::string name = "I" + std::to_string(i);
    defs.push_back(addInput(d.get(), name.c_str(), static_cast<int32_t>(i), k.rows[i]));
  }
  auto c = contentsOf(d.get());
  // The block is found by name because creation order need not be contents order. The x of 500 is
  // there to be ignored: inputs take a new row, while canvasX is expected to stay 0.
  c->SetBlockPosition(indexOfName(*c, ("I" + std::to_string(k.moved)).c_str()), 500, k.row);
  for (size_t i = 0; i < defs.size(); ++i) {
    EXPECT_EQ(defs[i]->canvasY, k.after[i]) << "I" << i;
    EXPECT_EQ(defs[i]->canvasX, 0) << "I" << i;
  }
}

// In the first case I2 goes to row 2, so I0 moves from 2 to 3, which pushes I1 from 3 to 4. In the
// third, I1 moves from 5 to 6 and the push ends there, leaving I2 on 9. The last case shows that a
// block does not count as an occupant of its own row.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputRows,
    ::testing::Values(RowCase{"rows 2 and 3 taken", {2, 3, 0}, 2, 2, {3, 4, 2}},
                      RowCase{"negative row is row 0", {0, 1, 5}, 2, -4, {1, 2, 0}},
                      RowCase{"cascade stops at a free row", {0, 5, 9}, 0, 5, {5, 6, 9}},
                      RowCase{"free row moves nobody", {0, 1, 2}, 0, 7, {7, 1, 2}},
                      RowCase{"own row again", {0, 1, 2}, 1, 1, {0, 1, 2}}));

TEST(ProqvContents, ColumnsAreSeparateByKind) {
  CountedPtr<DeviceDef> d = makeDevice();
  FncBlkDef* in = addInput(d.get(), "IN", 0, 1);
  FncBlkDef* moved = addInput(d.get(), "MOVED", 1, 4);
  AOFncBlkDef* out = addOutput(d.get(), "OUT", 0, "");
  // Puts the output on the same row as IN. If inputs and outputs shared one column, placing MOVED
  // on row 1 would push OUT down as well.
  out->canvasY = 1;
  auto c = contentsOf(d.get());
  c->SetBlockPosition(indexOfName(*c, "MOVED"), 0, 1);
  EXPECT_EQ(moved->canvasY, 1);
  EXPECT_EQ(in->canvasY, 2);
  EXPECT_EQ(out->canvasY, 1);
  // The highest row in use is now 2, where IN was pushed, and no longer 4, where MOVED started.
  EXPECT_EQ(c->GetMaxIoRow(), 2);
}

TEST(ProqvContents, NegativeLogicPositionsKeptExtentsNotBelowZero) {
  CountedPtr<DeviceDef> d = makeDevice();
  FncBlkDef* av = addLogic(d.get(), BT_AV, "AV1", 10, 20);
  auto c = contentsOf(d.get());
  // Logic blocks keep negative coordinates, unlike inputs, whose negative rows become row 0. The
  // extents still start from 0, so a lone block at -300, -40 leaves both at 0.
  c->SetBlockPosition(0, -300, -40);
  EXPECT_EQ(av->canvasX, -300);
  EXPECT_EQ(av->canvasY, -40);
  EXPECT_EQ(c->GetMaxLogicX(), 0);
  EXPECT_EQ(c->GetMaxLogicY(), 0);
  c->SetBlockPosition(0, 700, 90);
  // The extent is the block's own stored position; neither its width nor its height is added.
  EXPECT_EQ(c->GetMaxLogicX(), 700);
  EXPECT_EQ(c->GetMaxLogicY(), 90);
}

TEST(ProqvContents, ConnectionsByTargetThenStubs) {
  CountedPtr<DeviceDef> d = makeDevice();
  addOutput(d.get(), "OUT", 0, "FX2");
  addLogic(d.get(), BT_AV, "AV1");
  addFx(d.get(), "FX2", "AV1*2");
  addPid(d.get(), "PID3", "AV1");
  auto c = contentsOf(d.get());
  // Device order and contents order: OUT, AV1, FX2, PID3.
  ASSERT_EQ(c->GetBlockCount(), 4);
  ProqvBlock* out = c->GetBlock(0).get();
  ProqvBlock* av = c->GetBlock(1).get();
  ProqvBlock* fx = c->GetBlock(2).get();
  ProqvBlock* pid = c->GetBlock(3).get();
  struct Want {
    ProqvBlock* source;
    ProqvBlock* target;
  };
  // Links come first, grouped by target in block order: OUT reads FX2, FX2 reads AV1, PID3 reads
  // AV1. Then follow the stubs of blocks that feed nothing. PID3 gets one, but OUT does not,
  // although it feeds nothing either.
  const std::vector<Want> want = {{fx, out}, {av, fx}, {av, pid}, {pid, nullptr}};
  ASSERT_EQ(c->GetConnectionCount(), static_cast<int32_t>(want.size()));
  for (size_t i = 0; i < want.size(); ++i) {
    const Connection* k = c->GetConnection(static_cast<int32_t>(i));
    EXPECT_EQ(k->source.block, want[i].source) << i;
    EXPECT_EQ(k->source.side, 2) << i;
    EXPECT_EQ(k->source.fraction, 0.5) << i;
    EXPECT_EQ(k->target.block, want[i].target) << i;
  }
  // The PID's process value enters on the left, halfway down.
  EXPECT_EQ(c->GetConnection(2)->target.side, 1);
  EXPECT_EQ(c->GetConnection(2)->target.fraction, 0.5);
  EXPECT_EQ(c->GetConnection(3)->target.side, 2);
  EXPECT_EQ(c->GetConnection(3)->target.fraction, 0.0);
  // The set holds connection indices for GetConnection, not block indices: 1 is AV1 to FX2 and 2
  // is AV1 to PID3.
  EXPECT_EQ(c->ConnectionsFrom(av), (std::set<int32_t>{1, 2}));
  EXPECT_TRUE(c->ConnectionsFrom(out).empty());
}

TEST(ProqvContents, LinkInOtherCaseConnects) {
  CountedPtr<DeviceDef> d = makeDevice();
  addLogic(d.get(), BT_AV, "AV1");
  addPid(d.get(), "PID1", "av1");
  addFx(d.get(), "FX1", "aV1 + 1");
  auto c = contentsOf(d.get());
  // Both spellings must resolve to AV1. Had neither matched, AV1 would have a single stub and the
  // size would be 1.
  EXPECT_EQ(c->ConnectionsFrom(c->GetBlock(0).get()).size(), 2u);
}

TEST(ProqvContents, LinkToNoBlockIsDrawnNowhere) {
  CountedPtr<DeviceDef> d = makeDevice();
  addPid(d.get(), "PID1", "GONE");
  auto c = contentsOf(d.get());
  ASSERT_EQ(c->GetConnectionCount(), 1);  // the PID's own stub
  EXPECT_EQ(c->GetConnection(0)->target.block, nullptr);
}

TEST(ProqvContents, SelectingInputsKeepsCommandsGreyed) {
  ScopedMainForm form;
  CountedPtr<DeviceDef> d = makeDevice();
  addInput(d.get(), "IN1", 0, 0);
  addInput(d.get(), "IN2", 1, 1);
  addLogic(d.get(), BT_AV, "AV1");
  auto c = contentsOf(d.get());
  c->Select(0);
  c->Select(1);
  // Without this check the loop below would pass on an empty list, even if selecting had sent the
  // form nothing.
  ASSERT_FALSE(form.blockCommands.empty());
  for (bool b : form.blockCommands) EXPECT_FALSE(b);
  EXPECT_FALSE(c->DeleteSelected());
  EXPECT_EQ(c->GetBlockCount(), 3);
  EXPECT_EQ(d->countBlocks(kAllBlocksMask), 3);
  c->Select(2);
  EXPECT_TRUE(form.commandsEnabled());
  // Both inputs are still selected at this point, so the commands follow the selected logic blocks
  // and not the size of the selection.
  c->Deselect(2);
  EXPECT_FALSE(form.commandsEnabled());
  c->Select(2);
  c->DeselectAll();
  EXPECT_FALSE(form.commandsEnabled());
  EXPECT_TRUE(c->ListBlocks(7, 1).empty());
}

TEST(ProqvContents, DeleteSelectedRemovesLogicBlocksOnly) {
  ScopedMainForm form;
  CountedPtr<DeviceDef> d = makeDevice();
  addInput(d.get(), "IN1", 0, 0);
  addLogic(d.get(), BT_AV, "AV1");
  addFx(d.get(), "FX1", "AV1");
  auto c = contentsOf(d.get());
  // Leaves IN1 and AV1 selected. IN1 must survive the delete despite being selected, and FX1 must
  // survive because it is not.
  for (int32_t i = 0; i < 3; ++i) c->Select(i);
  c->Deselect(2);
  EXPECT_TRUE(c->DeleteSelected());
  EXPECT_EQ(d->countBlocks(kAllBlocksMask), 2);
  ASSERT_EQ(c->GetBlockCount(), 2);
  EXPECT_STREQ(c->GetBlock(0)->GetName(), "IN1");
  EXPECT_STREQ(c->GetBlock(1)->GetName(), "FX1");
  EXPECT_FALSE(form.commandsEnabled());
  // FX1 lost its source; IN1 and FX1 feed nothing: two stubs.
  EXPECT_EQ(c->GetConnectionCount(), 2);
}

TEST(ProqvContents, BringToFrontKeepsDeviceIndex) {
  CountedPtr<DeviceDef> d = makeDevice();
  addLogic(d.get(), BT_AV, "AV1");
  addLogic(d.get(), BT_DV, "DV1");
  addFx(d.get(), "FX1", "AV1");
  auto c = contentsOf(d.get());
  CountedPtr<ProqvBlock> av = c->GetBlock(0);
  EXPECT_EQ(av->BlockIndex(), 0);
  // The front is the end of the drawing order, and the return value is the block's new index
  // there. BlockIndex still gives the position in the device, which stays 0.
  EXPECT_EQ(c->BringToFront(0), 2);
  EXPECT_EQ(c->GetBlock(2).get(), av.get());
  EXPECT_EQ(av->BlockIndex(), 0);
  EXPECT_EQ(c->BringToFront(2), 2);
  EXPECT_EQ(c->GetBlock(2).get(), av.get());
  // Drawing order: DV1, FX1, AV1; bring FX1 then DV1.
  c->BringListToFront({1, 0});
  // Moving FX1 first gives DV1, AV1, FX1; moving DV1 next gives AV1, FX1, DV1. The block listed
  // last ends up in front.
  EXPECT_STREQ(c->GetBlock(0)->GetName(), "AV1");
  EXPECT_STREQ(c->GetBlock(1)->GetName(), "FX1");
  EXPECT_STREQ(c->GetBlock(2)->GetName(), "DV1");
  EXPECT_STREQ(d->getBlockAt(0)->getName(), "AV1");
}

TEST(ProqvContents, AddBlockNamesByTypeCode) {
  CountedPtr<DeviceDef> d = makeDevice();
  auto c = contentsOf(d.get());
  // The return value is the new block's index in the contents. Numbers run separately for each
  // type code, so the first PID is PID1 although two AV blocks exist.
  EXPECT_EQ(c->AddBlock(BT_AV, 100, 200), 0);
  EXPECT_EQ(c->AddBlock(BT_AV, -5, 7), 1);
  EXPECT_EQ(c->AddBlock(BT_PID, 0, 0), 2);
  EXPECT_STREQ(c->GetBlock(0)->GetName(), "AV1");
  EXPECT_STREQ(c->GetBlock(1)->GetName(), "AV2");
  EXPECT_STREQ(c->GetBlock(2)->GetName(), "PID1");
  EXPECT_EQ(c->GetBlock(1)->GetX(), -5);
  EXPECT_EQ(c->GetBlock(1)->GetY(), 7);
  EXPECT_EQ(d->countBlocks(kAllBlocksMask), 3);
  // Three stubs: nothing is linked.
  EXPECT_EQ(c->GetConnectionCount(), 3);
}

TEST(ProqvContents, AddBlockRefusesTypesTheDeviceMakes) {
  CountedPtr<DeviceDef> d = makeDevice();
  auto c = contentsOf(d.get());
  for (int32_t type : std::vector<int32_t>{0, BT_AI, BT_AO, BT_DI, BT_DO, BT_CI, BT_FI, 41, -1}) {
    // Refusal is -1 because 0 is a valid index. The counts below confirm that a refused type
    // leaves nothing behind in the contents or the device.
    EXPECT_EQ(c->AddBlock(type, 0, 0), -1) << type;
  }
  EXPECT_EQ(c->GetBlockCount(), 0);
  EXPECT_EQ(d->countBlocks(kAllBlocksMask), 0);
}

TEST(ProqvContents, NetworkPcRedrawsIdentifierWhoseFoldCollides) {
  for (int32_t devType : {14, 21}) {
    FakeClock clock(0);  // identifiers then simply count up
    CountedPtr<DeviceDef> d = makeDevice(devType);
    FncBlkDef* a = addLogic(d.get(), BT_AV, "AV1");
    FncBlkDef* b = addLogic(d.get(), BT_AV, "AV2");
    auto c = contentsOf(d.get());
    // Drawn after the device and its blocks exist, so their own identifiers are used up already
    // and AddBlock's first draw is x + 1.
    const uint32_t x = nextUniqueSeconds();
    // Other identifiers that fold like the next two to be drawn.
    a->stamp = x + 1 + 0xFFFFu;
    // Adding 0xFFFF raises the upper half by one and lowers the lower half by one, which keeps the
    // sum. That fails when the lower half is 0, so the asserts below check it.
    b->stamp = x + 2 + 0xFFFFu;
    ASSERT_EQ(fold(a->stamp), fold(x + 1));
    ASSERT_EQ(fold(b->stamp), fold(x + 2));
    const int32_t i = c->AddBlock(BT_DV, 0, 0);
    FncBlkDef* added = d->getBlockByName("DV1").get();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(c->GetBlock(i)->GetName(), std::string("DV1"));
    // Device type 14 rejects x + 1 because of AV1 and x + 2 because of AV2, then takes x + 3. Type
    // 21 does not compare folds and keeps the first draw.
    EXPECT_EQ(added->stamp, devType == 14 ? x + 3 : x + 1) << devType;
  }
}

TEST(ProqvContents, PageWidthAndZoomKeptWithDevice) {
  CountedPtr<DeviceDef> d = makeDevice();
  auto c = contentsOf(d.get());
  c->SetPageWidth(4200);
  c->SetZoom(150);
  EXPECT_EQ(d->getSettingB(), 4200);
  EXPECT_EQ(d->getSettingC(), 150);
  EXPECT_EQ(c->GetZoom(), 150);
}

TEST(ProqvContents, BlockReadsItsDefinition) {
  CountedPtr<DeviceDef> d = makeDevice();
  FncBlkDef* in = addInput(d.get(), "IN1", 3, 0);
  FncBlkDef* dv = addLogic(d.get(), BT_DV, "DV1", 5, 6);
  addOutput(d.get(), "OUT1", 2, "");
  dv->setDescription("pump");
  dv->manualOverride = true;
  dv->reg = 40;
  in->units.format = 2;
  auto c = contentsOf(d.get());
  CountedPtr<ProqvBlock> bin = c->GetBlock(indexOfName(*c, "IN1"));
  CountedPtr<ProqvBlock> bdv = c->GetBlock(indexOfName(*c, "DV1"));
  CountedPtr<ProqvBlock> bout = c->GetBlock(indexOfName(*c, "OUT1"));
  EXPECT_EQ(bin->Kind(), 2);
  EXPECT_EQ(bout->Kind(), 4);
  EXPECT_EQ(bdv->Kind(), 1);
  EXPECT_TRUE(bin->IsAnalog());
  EXPECT_TRUE(bdv->IsDigital());
  EXPECT_EQ(bin->GetChannel(), 3);
  EXPECT_EQ(bdv->GetChannel(), 0);
  EXPECT_STREQ(bdv->GetDescription(), "pump");
  EXPECT_TRUE(bdv->AllowsManualOverride());
  EXPECT_EQ(bdv->RegisterNumber(), 40);
  EXPECT_EQ(bdv->TypeId(), BT_DV);
  CountedPtr<GrItemFmt> f = bin->CreateItemFmt();
  ASSERT_TRUE(f.isSet());
  // Dragging is state bit 2 in the second argument of ListBlocks, separate from the selection,
  // which is bit 1.
  c->SetDragging(1);
  EXPECT_TRUE(c->GetBlock(1)->IsDragging());
  EXPECT_EQ(c->ListBlocks(7, 2), std::vector<int32_t>{1});
  c->ClearDragging(1);
  EXPECT_FALSE(c->GetBlock(1)->IsDragging());
}

}  // namespace
