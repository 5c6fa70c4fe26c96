// The block editor manager and the editor form over a real dialog: the
// cache per type, closing before opening, placement, read-only selections,
// forwarding to the first helper that takes a callback, drops.
#include <gtest/gtest.h>

#include <QComboBox>
#include <map>

#include "editor_fixture.h"
#include "forms_src/form_item.h"
#include "model/blk_pidfx.h"

namespace {

// Runs the fixture's block editor manager with a factory that gives each form the common helper
// and one logging probe. A test adds blocks to the device, opens them, sends values, selections,
// actions or drops, and then compares the form, the block's fields and the log. makeEditor reads
// probeFirst and probeTakes while it builds the helpers, so a test sets them before it opens its
// first editor.
class BlockEditors : public EditorFixture {
 protected:
  // Returning null stands for a type that has no editor; DV is refused here so that a real block
  // type can be used for that case. The other types share one template.
  FncBlkEditor* makeEditor(int32_t type, Form* parent, BlkEditorMgrParent* h) override {
    if (type == BT_NULL || type == BT_DV) return nullptr;
    EditorHelpers hs;
    // The position in the vector is the order in which helpers are asked. In front, the probe can
    // take a callback before the common helper; behind it, the probe sees just what the common
    // helper leaves.
    if (probeFirst) hs.push_back(std::make_unique<ProbeHelper>(&log, probeTakes));
    hs.push_back(std::make_unique<FncBlkEditorHlp>());
    if (!probeFirst) hs.push_back(std::make_unique<ProbeHelper>(&log, probeTakes));
    return new FncBlkEditor(kBlockTpl, nullptr, parent, h, std::move(hs));
  }

  std::vector<std::string> log;
  bool probeFirst = false;
  // The number the probe claims: a control id in the callback tests, the dropped number in the
  // drop test.
  int32_t probeTakes = -1;
};

TEST_F(BlockEditors, OneEditorPerTypeServesEveryBlockOfIt) {
  FncBlkDef* a = add(BT_AV, "AV1");
  FncBlkDef* b = add(BT_AV, "AV2");
  // Differs from what AV1 shows, so reading 5 back proves that the reused form was reloaded from
  // the second block.
  b->units.low = 5.0f;
  open(a);
  FncBlkEditor* first = mgr->CurrentEditor();
  ASSERT_NE(first, nullptr);
  open(b);
  EXPECT_EQ(mgr->CurrentEditor(), first);
  EXPECT_EQ(made[BT_AV], 1);
  EXPECT_EQ(text(first, kCtlName), "AV2");
  EXPECT_DOUBLE_EQ(std::stod(text(first, kCtlScaleLow)), 5.0);
  EXPECT_FALSE(first->isClosed());
}

TEST_F(BlockEditors, OpeningAnotherBlockClosesTheFirstWithItsCheck) {
  FncBlkDef* av = add(BT_AV, "AV1");
  FncBlkDef* fx = add(BT_FX, "FX1");
  open(av);
  FncBlkEditor* avEditor = mgr->CurrentEditor();
  EXPECT_TRUE(value(avEditor, kCtlDescription, "Boiler flow"));
  open(fx);
  EXPECT_TRUE(avEditor->isClosed());
  // A single entry: the edit led to one change report, although a second editor was opened after
  // it.
  EXPECT_EQ(comm.changes, std::vector<uint32_t>{8});
  EXPECT_STREQ(av->description.c_str(), "Boiler flow");
  EXPECT_NE(mgr->CurrentEditor(), avEditor);
}

TEST_F(BlockEditors, OpensLeftOfThePointClampedAtZero) {
  FncBlkDef* a = add(BT_AV, "AV1");
  // Subtracting the pane's origin makes the requested point screen (0, 0). The form goes to the
  // left of its point, so its x would be negative without the clamp.
  open(a, false, -pane->ItemLeft(0), -pane->ItemTop(0));
  FncBlkEditor* e = mgr->CurrentEditor();
  // Moved to (0, 0): what remains is the window frame around the client area.
  int frameX = e->ItemLeft(0), frameY = e->ItemTop(0);
  mgr->CloseEditor();
  open(a, false, 20 - pane->ItemLeft(0), 10 - pane->ItemTop(0));  // left of and above the screen edge
  EXPECT_EQ(e->ItemLeft(0), frameX);
  EXPECT_EQ(e->ItemTop(0), frameY);
  mgr->CloseEditor();
  open(a, false, 600, 300);
  int w = e->ItemWidth(0), h = e->ItemHeight(0);
  // The form's right edge lands on the point and its height is centred on it. With a pane at 100,
  // a width of 300 and a frame of 4, the left side is 600 + 100 - 300 + 4 = 404.
  EXPECT_EQ(e->ItemLeft(0), 600 + pane->ItemLeft(0) - w + frameX);
  EXPECT_EQ(e->ItemTop(0), 300 + pane->ItemTop(0) - h / 2 + frameY);
}

TEST_F(BlockEditors, TypeWithoutEditorOpensNothing) {
  FncBlkDef* dv = add(BT_DV, "DV1");
  open(dv);
  EXPECT_EQ(mgr->CurrentEditor(), nullptr);
  EXPECT_EQ(mgr->CachedEditor(BT_DV), nullptr);
  // Numbers outside the range of block types must give null and not index past the cache.
  EXPECT_EQ(mgr->CachedEditor(-1), nullptr);
  EXPECT_EQ(mgr->CachedEditor(41), nullptr);
  mgr->OpenEditor(0, 0, device.get(), 99, false);  // no such block
  EXPECT_EQ(mgr->CurrentEditor(), nullptr);
}

TEST_F(BlockEditors, ValuesWhileClosedChangeNothing) {
  FncBlkDef* a = add(BT_AV, "AV1");
  open(a);
  FncBlkEditor* e = mgr->CurrentEditor();
  mgr->CloseEditor();
  // The manager keeps a closed form in its cache, so the pointer is still valid here and the
  // refusal comes from the closed state.
  EXPECT_FALSE(value(e, kCtlUnits, "degC"));
  EXPECT_STREQ(a->units.unitsText, "");
  // Loading while opened logs the probe's load, and no value reached it.
  EXPECT_EQ(countOf(log, "value 1084"), 0);
  // At least one logged load shows that the probe was attached, which gives the zero count above
  // its meaning.
  EXPECT_GE(countOf(log, "load"), 1);
}

TEST_F(BlockEditors, ReadOnlyDropsSelectionsButTheClockViews) {
  FncBlkDef* a = add(BT_AV, "AV1");
  open(a, true);
  FncBlkEditor* e = mgr->CurrentEditor();
  EXPECT_FALSE(widget(e, kCtlName)->isEnabled());
  EXPECT_FALSE(widget(e, kCtlFormat)->isEnabled());
  EXPECT_FALSE(e->newselect(kCtlBroadcasts, 0, 1));
  EXPECT_FALSE(a->acceptBroadcasts);
  for (int id : {1343, 1344, 1345}) e->newselect(id, 0, 1);
  EXPECT_EQ(countOf(log, "select 1343") + countOf(log, "select 1344") + countOf(log, "select 1345"), 3);
  EXPECT_EQ(countOf(log, "select 1346"), 0);
  mgr->CloseEditor();
  open(a, false);
  EXPECT_TRUE(widget(e, kCtlName)->isEnabled());
  // The same cached form is opened again, so the read-only state must be undone on opening and not
  // stay from the last use.
  EXPECT_TRUE(e->newselect(kCtlBroadcasts, 0, 1));
  EXPECT_TRUE(a->acceptBroadcasts);
}

TEST_F(BlockEditors, CallbacksStopAtTheFirstHelperThatTakesThem) {
  probeTakes = 4321;
  FncBlkDef* a = add(BT_AV, "AV1");
  open(a);
  FncBlkEditor* e = mgr->CurrentEditor();
  EXPECT_TRUE(e->Action(4321));
  EXPECT_EQ(countOf(log, "action 4321"), 1);
  EXPECT_FALSE(e->Action(4322));
  EXPECT_TRUE(value(e, kCtlUnits, "degC"));  // the common helper takes it
  // The probe sits behind the common helper in this test, so an empty count means that forwarding
  // stopped there.
  EXPECT_EQ(countOf(log, "value 1084"), 0);
  EXPECT_TRUE(e->Action(kCtlClose));
  EXPECT_EQ(countOf(log, "action 1025"), 0);
  EXPECT_TRUE(e->isClosed());
}

TEST_F(BlockEditors, RefusedCloseKeepsTheFirstBlockBound) {
  probeFirst = true;
  probeTakes = kCtlCancel;  // vetoes every close
  FncBlkDef* a = add(BT_AV, "AV1");
  FncBlkDef* b = add(BT_AV, "AV2");
  open(a);
  FncBlkEditor* e = mgr->CurrentEditor();
  open(b);
  EXPECT_EQ(countOf(log, "action 2"), 2);  // asked at the close and again at the open
  EXPECT_FALSE(e->isClosed());
  EXPECT_EQ(mgr->CurrentEditor(), e);
  // The refused close leaves the form on AV1, so the edit below must reach that block and leave
  // AV2 untouched.
  EXPECT_EQ(text(e, kCtlName), "AV1");
  EXPECT_TRUE(value(e, kCtlUnits, "kPa"));
  EXPECT_STREQ(a->units.unitsText, "kPa");
  EXPECT_STREQ(b->units.unitsText, "");
}

TEST_F(BlockEditors, DropGoesToTheHelperThatTakesIt) {
  // A drop needs an open editor: it is refused before the first open and again after the close,
  // even for the number the probe takes.
  EXPECT_FALSE(mgr->DropBlock(3));
  probeTakes = 3;
  FncBlkDef* a = add(BT_AV, "AV1");
  open(a);
  EXPECT_FALSE(mgr->DropBlock(2));
  EXPECT_TRUE(mgr->DropBlock(3));
  mgr->CloseEditor();
  EXPECT_FALSE(mgr->DropBlock(3));
}

TEST_F(BlockEditors, FormatListByDeviceKind) {
  FncBlkDef* a = add(BT_AV, "AV1");
  open(a);
  auto* list = qobject_cast<QComboBox*>(widget(mgr->CurrentEditor(), kCtlFormat));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count(), 3);
  mgr->CloseEditor();
  CountedPtr<DeviceDef> pic(newDefaultDevice(19, "Pic", 8, 0));
  CountedPtr<FncBlkDef> b(newBlockDef(BT_AV, "AV9", 0));
  b->units.format = 12;
  int32_t ix = pic->addBlock(b);
  mgr->OpenEditor(400, 300, pic.get(), ix, false);
  // The list pointer still belongs to the form opened for the first block. Seeing 15 entries
  // instead of 3 shows that opening refills the list for the device at hand.
  EXPECT_EQ(list->count(), 15);
  EXPECT_EQ(list->currentText().toStdString(), "####.##");
}

}  // namespace
