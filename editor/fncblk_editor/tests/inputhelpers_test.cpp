// The input and parameter helpers over small dialogs of their own: source
// lists, show-all, Dyn, any-kind, drops and the time unit.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <cstring>

#include "editor/fncblk_editor/inputhelpers.h"
#include "editor_fixture.h"
#include "model/blk_io.h"
#include "model/blk_logic.h"
#include "model/blk_timing.h"
#include "model/blk_value.h"

namespace {

// Checks the helpers that tie a block's inputs and parameters to their controls, each in a small
// dialog built from the common one. makeEditor puts the common helper first and then the helpers
// under test, giving each the control ids and the field it works on. The fixture fills the device
// with physical, analog and digital blocks, so that the source lists and drops have something to
// sort, show or refuse. A test clicks, chooses or drops, then reads the block's field and often
// opens the block again to see that the controls show the stored state.
constexpr int kAoTpl = 5611;
constexpr int kPwmTpl = 5612;
constexpr int kAndTpl = 5613;
constexpr int kTstTpl = 5614;

using Row = std::vector<std::string>;

// The common controls and, below them, the helper's own.
platform::DialogTemplate withControls(const char* caption, std::vector<platform::DialogControl> own) {
  // Works on a fresh copy, so the common template is not changed. The height grows from 170 to
  // 260, and the added controls start at 180, below the buttons that end at 160.
  platform::DialogTemplate t = blockTemplate();
  t.caption = caption;
  t.cy = 260;
  for (auto& c : own) t.controls.push_back(c);
  return t;
}

// The control builders differ in class and style; a caller gives id and place. Here the height of
// 80 includes the opened list.
platform::DialogControl combo(int id, int x, int y) {
  using namespace platform::ui;
  return {"COMBOBOX", "", id, kWsChild | kWsVisible | kWsTabStop | kCbsDropDownList, 0, x, y, 70, 80};
}
platform::DialogControl check(int id, const char* text, int x, int y) {
  using namespace platform::ui;
  return {"BUTTON", text, id, kWsChild | kWsVisible | kWsTabStop | kBsAutoCheckBox, 0, x, y, 40, 10};
}
platform::DialogControl radio(int id, const char* text, int x, int y) {
  using namespace platform::ui;
  return {"BUTTON", text, id, kWsChild | kWsVisible | kWsTabStop | kBsAutoRadioButton, 0, x, y, 30, 10};
}
platform::DialogControl edit(int id, int x, int y) {
  using namespace platform::ui;
  return {"EDIT", "", id, kWsChild | kWsVisible | kWsTabStop, 0, x, y, 50, 12};
}
// Labels get ids here, since one helper shows and hides them; they take no tab stop.
platform::DialogControl label(int id, const char* text, int x, int y) {
  using namespace platform::ui;
  return {"STATIC", text, id, kWsChild | kWsVisible, 0, x, y, 60, 8};
}

class InputHelpers : public EditorFixture {
 protected:
  void registerTemplates() override {
    registerDialogTemplate(kAoTpl, withControls("Analog Output Editor", {combo(1009, 8, 180), check(1387, "all", 90, 182)}));
    // The edit for the value and the list for the source share one place, as just one of them is
    // shown at a time. The Dyn check decides which.
    registerDialogTemplate(kPwmTpl, withControls("Pulse-Width Modulation Editor",
                                                 {edit(1150, 8, 180), combo(1148, 8, 180), check(1149, "Dyn", 90, 182),
                                                  check(1370, "any", 140, 182), edit(1145, 8, 200), combo(1146, 8, 200),
                                                  check(1147, "Dyn", 90, 202), check(1371, "any", 140, 202),
                                                  check(1226, "Output", 8, 220), radio(1343, "Hr", 8, 236),
                                                  radio(1344, "Min", 50, 236), radio(1427, "Sec", 92, 236)}));
    registerDialogTemplate(kAndTpl, withControls("AND Editor", {radio(1246, "ON", 8, 180), radio(1247, "OFF", 40, 180),
                                                                combo(1221, 8, 180), check(1218, "Dyn", 90, 182),
                                                                check(1382, "any", 140, 182)}));
    registerDialogTemplate(kTstTpl, withControls("TST Editor", {check(1116, "direct", 8, 180), combo(1143, 8, 180),
                                                                check(1142, "Dyn", 90, 182), check(1401, "any", 140, 182),
                                                                label(1435, "on = direct", 8, 196),
                                                                label(1436, "off = reverse", 80, 196)}));
  }

  FncBlkEditor* makeEditor(int32_t type, Form* parent, BlkEditorMgrParent* h) override {
    EditorHelpers hs;
    hs.push_back(std::make_unique<FncBlkEditorHlp>());
    int tpl = 0;
    if (type == BT_AO) {
      tpl = kAoTpl;
      // List, kind of block it offers, show-all check and the field of the block, in this order.
      hs.push_back(std::make_unique<InputEditorHlp>(1009, kKindAnalog, 1387, fieldOf(&AOFncBlkDef::input)));
    } else if (type == BT_PWM) {
      tpl = kPwmTpl;
      // Two helpers of the same class in one dialog, each with its own ids and field. Swapping ids
      // between them would write one parameter from the other's controls.
      hs.push_back(std::make_unique<ParameterEditorHlp>(1150, 1148, 1149, 1370, fieldOf(&PWMFncBlkDef::input)));
      hs.push_back(std::make_unique<ParameterEditorHlp>(1145, 1146, 1147, 1371, fieldOf(&PWMFncBlkDef::cycleTime)));
      hs.push_back(std::make_unique<ToggleEditorHlp>(1226, fieldOf(&PWMFncBlkDef::outputEdge)));
      hs.push_back(std::make_unique<HMSEditorHlp>(1343, 1344, 1427, fieldOf(&PWMFncBlkDef::cycleTimeUnit)));
    } else if (type == BT_AND) {
      tpl = kAndTpl;
      // A digital constant has an ON and an OFF button where the analog one has an edit.
      hs.push_back(
          std::make_unique<ParameterEditorHlpD>(1246, 1247, 1221, 1218, 1382, fieldOf(&ANDFncBlkDef::inputA)));
    } else if (type == BT_TST) {
      tpl = kTstTpl;
      // Here a single check holds the constant; the two labels belong to the source side and
      // appear with the list.
      hs.push_back(std::make_unique<ToggleParameterEditorHlp>(1116, 1143, 1142, 1401, 1435, 1436,
                                                              fieldOf(&TSTFncBlkDef::action)));
    } else {
      return nullptr;
    }
    return new FncBlkEditor(tpl, nullptr, parent, h, std::move(hs));
  }

  // Blocks of every kind: physical inputs and outputs, analog and digital
  // values, names that sort differently with and without case.
  void SetUp() override {
    // Must run first, since it creates the device the blocks go into.
    EditorFixture::SetUp();
    // The physical blocks are constructed directly and not through add. The changes this may
    // report are cleared by the add calls that follow.
    device->addBlock(held(new AIFncBlkDef("AI1", 0)));
    device->addBlock(held(new AOFncBlkDef("AO1", 0)));
    device->addBlock(held(new DIFncBlkDef("DI1", 0)));
    device->addBlock(held(new DOFncBlkDef("DO1", 0)));
    add(BT_AV, "av2");
    add(BT_AV, "AV1");
    add(BT_DV, "dv1");
  }
  static CountedPtr<FncBlkDef> held(FncBlkDef* b) { return CountedPtr<FncBlkDef>(b); }
  // Drops name a block by its index in the device, so the tests look it up by name each time.
  int32_t indexOf(const char* name) { return device->findBlock(name); }

};

// The order ignores case, which puts AV1 before av2. AO1 is analog too but missing, since physical
// outputs are not offered as a source.
const Row kAnalog = {"--none--", "AI1", "AV1", "av2"};
const Row kDigital = {"--none--", "DI1", "dv1"};

TEST_F(InputHelpers, OutputLinkedToDigitalBlockOpensWithShowAll) {
  auto* ao = static_cast<AOFncBlkDef*>(device->getBlockAt(indexOf("AO1")).get());
  copyText16(ao->input, "dv1");
  open(ao);
  // An analog list could not show dv1, so the editor opens with show-all checked instead of losing
  // sight of the stored link.
  EXPECT_TRUE(checked(1387));
  EXPECT_EQ(current(1009), "dv1");
  EXPECT_EQ(entries(1009), (Row{"--none--", "AI1", "AV1", "av2", "DI1", "dv1"}));
  // Cleared, the list shows analog blocks only; a link of the same kind keeps it so.
  click(1387);
  EXPECT_EQ(entries(1009), kAnalog);
  // Entry 0 is the none entry and 1 is AI1, so 2 is AV1.
  choose(1009, 2);
  EXPECT_STREQ(ao->input, "AV1");
  mgr->CloseEditor();
  open(ao);
  EXPECT_FALSE(checked(1387));
  EXPECT_EQ(current(1009), "AV1");
}

// The none entry is text for the user; choosing it stores an empty name. Both an empty name and a
// stored "--none--" select it again.
TEST_F(InputHelpers, NoneStoresAnEmptyName) {
  auto* ao = static_cast<AOFncBlkDef*>(device->getBlockAt(indexOf("AO1")).get());
  copyText16(ao->input, "AV1");
  auto* pwm = static_cast<PWMFncBlkDef*>(add(BT_PWM, "PWM1"));
  pwm->cycleTime.setSource("av2");
  open(ao);
  choose(1009, 0);
  EXPECT_STREQ(ao->input, "");
  EXPECT_EQ(host.edits, 1);
  mgr->CloseEditor();
  open(pwm);
  // The wired default names "--none--" itself: it selects the first entry.
  EXPECT_STREQ(pwm->input.source, "--none--");
  EXPECT_EQ(comboOf(1148)->currentIndex(), 0);
  EXPECT_EQ(current(1146), "av2");
  choose(1146, 0);
  EXPECT_STREQ(pwm->cycleTime.source, "");
  mgr->CloseEditor();
  open(ao);
  EXPECT_EQ(comboOf(1009)->currentIndex(), 0);
}

// Dyn decides which side is in use but discards neither. An input with constant 5.0 and source AV1
// still has both after switching to dynamic and back, so a user can change his mind.
TEST_F(InputHelpers, DynSwapsTheControlsAndKeepsValueAndSource) {
  auto* pwm = static_cast<PWMFncBlkDef*>(add(BT_PWM, "PWM1"));
  pwm->input = BlkParm::make("AV1", 5.0, false);
  auto* andBlk = static_cast<ANDFncBlkDef*>(add(BT_AND, "AND1"));
  andBlk->inputA = BlkParm::make("dv1", 1.0, false);
  auto* tst = static_cast<TSTFncBlkDef*>(add(BT_TST, "TST1"));
  tst->action = BlkParm::make("DI1", 1.0, false);
  struct Case {
    FncBlkDef* block;
    BlkParm* parm;
    int dyn;
    std::vector<int> valueIds, sourceIds;
  };
  // One case for each way to show a constant: an edit, two radio buttons, a check. Each lists the
  // controls of the value side and those of the source side.
  const Case cases[] = {
      {pwm, &pwm->input, 1149, {1150}, {1148, 1370}},
      {andBlk, &andBlk->inputA, 1218, {1246, 1247}, {1221, 1382}},
      {tst, &tst->action, 1142, {1116}, {1143, 1401, 1435, 1436}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block->getName());
    open(c.block);
    // Copied after the opening, so the comparison covers the clicks and not the loading.
    BlkParm before = *c.parm;
    for (bool dynamic : {true, false}) {
      int edits = host.edits;
      click(c.dyn);
      EXPECT_EQ(c.parm->dynamic, dynamic);
      EXPECT_EQ(host.edits, edits + 1);
      for (int id : c.valueIds) EXPECT_EQ(shown(id), !dynamic) << id;
      for (int id : c.sourceIds) EXPECT_EQ(shown(id), dynamic) << id;
      EXPECT_DOUBLE_EQ(c.parm->constant, before.constant);
      EXPECT_STREQ(c.parm->source, before.source);
    }
    mgr->CloseEditor();
  }
}

TEST_F(InputHelpers, ConstantsFromEditRadiosAndPictureCheck) {
  auto* pwm = static_cast<PWMFncBlkDef*>(add(BT_PWM, "PWM1"));
  auto* andBlk = static_cast<ANDFncBlkDef*>(add(BT_AND, "AND1"));
  // A parameter given as the plain value 1.0, which the dialog shows as ON.
  andBlk->inputA = BlkParm::typed(1.0);
  auto* tst = static_cast<TSTFncBlkDef*>(add(BT_TST, "TST1"));
  open(pwm);
  EXPECT_TRUE(value(1145, "2.5"));
  EXPECT_DOUBLE_EQ(pwm->cycleTime.constant, 2.5);
  mgr->CloseEditor();
  open(andBlk);
  EXPECT_TRUE(checked(1246));
  EXPECT_FALSE(checked(1247));
  // Clicking OFF stores 0.0. Opening the block again then has to check the other button, which
  // shows the value is read back and not remembered by the dialog.
  click(1247);
  EXPECT_DOUBLE_EQ(andBlk->inputA.constant, 0.0);
  mgr->CloseEditor();
  open(andBlk);
  EXPECT_FALSE(checked(1246));
  EXPECT_TRUE(checked(1247));
  mgr->CloseEditor();
  open(tst);
  EXPECT_TRUE(checked(1116));  // direct
  // The check stands for 1.0, so clearing it stores 0.0.
  click(1116);
  EXPECT_DOUBLE_EQ(tst->action.constant, 0.0);
}

// With any-kind off, list and drops are held to the parameter's own kind. With it on, both take
// analog and digital blocks, but physical outputs stay refused.
TEST_F(InputHelpers, ListsAndDropsFollowTheKind) {
  auto* pwm = static_cast<PWMFncBlkDef*>(add(BT_PWM, "PWM1"));
  auto* andBlk = static_cast<ANDFncBlkDef*>(add(BT_AND, "AND1"));
  // AND1 and PWM1 stand in the list too, so a block is offered even as its own source. AO1 and DO1
  // are left out.
  const Row everything = {"--none--", "AI1", "AND1", "AV1", "av2", "DI1", "dv1", "PWM1"};
  struct Case {
    FncBlkDef* block;
    BlkParm* parm;
    int list, any;
    Row own;
    const char* ownKind;    // taken with any-kind off
    const char* otherKind;  // ignored with any-kind off, taken with it on
  };
  const Case cases[] = {
      {pwm, &pwm->input, 1148, 1370, kAnalog, "av2", "dv1"},
      {andBlk, &andBlk->inputA, 1221, 1382, {"--none--", "AND1", "DI1", "dv1", "PWM1"}, "PWM1", "AV1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block->getName());
    open(c.block);
    EXPECT_EQ(entries(c.list), c.own);
    // A drop goes to the source list that had the focus, so the list needs it first.
    mgr->CurrentEditor()->focus(c.list, true);
    // True although nothing is stored: the helper handles the drop and ignores the block of the
    // wrong kind. The source still has its default.
    EXPECT_TRUE(mgr->DropBlock(indexOf(c.otherKind)));
    EXPECT_STREQ(c.parm->source, "--none--");
    EXPECT_TRUE(mgr->DropBlock(indexOf(c.ownKind)));
    EXPECT_STREQ(c.parm->source, c.ownKind);
    EXPECT_EQ(current(c.list), c.ownKind);
    click(c.any);
    // The any-kind check is kept in the parameter's edge field, and so it is still set when the
    // block is opened again below.
    EXPECT_TRUE(c.parm->edge);
    EXPECT_EQ(entries(c.list), everything);
    for (const char* output : {"AO1", "DO1"}) {
      EXPECT_TRUE(mgr->DropBlock(indexOf(output)));
      EXPECT_STREQ(c.parm->source, c.ownKind);
    }
    EXPECT_TRUE(mgr->DropBlock(indexOf(c.otherKind)));
    EXPECT_STREQ(c.parm->source, c.otherKind);
    mgr->CloseEditor();
    open(c.block);
    EXPECT_TRUE(checked(c.any));
    EXPECT_EQ(current(c.list), c.otherKind);
    mgr->CloseEditor();
  }
}

// Unlike the parameters, an input takes a dropped block of either kind without a look at its
// show-all check; physical outputs are ignored. Such a drop counts as no edit, hence the single
// one at the end.
TEST_F(InputHelpers, InputDropTakesAnyBlockButPhysicalOutputs) {
  auto* ao = static_cast<AOFncBlkDef*>(device->getBlockAt(indexOf("AO1")).get());
  open(ao);
  mgr->CurrentEditor()->focus(1009, true);
  EXPECT_TRUE(mgr->DropBlock(indexOf("DO1")));
  EXPECT_STREQ(ao->input, "");
  EXPECT_TRUE(mgr->DropBlock(indexOf("av2")));
  EXPECT_STREQ(ao->input, "av2");
  EXPECT_EQ(current(1009), "av2");
  EXPECT_EQ(host.edits, 1);
}

// The last focused control decides. Moving to the name edit, or from a list to the edit of the
// same parameter, ends its role as target, and the drop returns false.
TEST_F(InputHelpers, DropWithoutAFocusedSourceListIsNotTaken) {
  auto* ao = static_cast<AOFncBlkDef*>(device->getBlockAt(indexOf("AO1")).get());
  auto* pwm = static_cast<PWMFncBlkDef*>(add(BT_PWM, "PWM1"));
  open(ao);
  EXPECT_FALSE(mgr->DropBlock(indexOf("AV1")));
  mgr->CurrentEditor()->focus(1009, true);
  mgr->CurrentEditor()->focus(1009, false);  // losing the focus keeps the list the target
  mgr->CurrentEditor()->focus(kCtlName, true);
  EXPECT_FALSE(mgr->DropBlock(indexOf("AV1")));
  EXPECT_STREQ(ao->input, "");
  mgr->CloseEditor();
  open(pwm);
  mgr->CurrentEditor()->focus(1146, true);
  mgr->CurrentEditor()->focus(1145, true);
  EXPECT_FALSE(mgr->DropBlock(indexOf("AV1")));
  EXPECT_STREQ(pwm->cycleTime.source, "");
  // The focused list's helper takes the drop, the other one does not.
  mgr->CurrentEditor()->focus(1148, true);
  // Both helpers see the drop, but just the input changes; the cycle time keeps its empty source.
  EXPECT_TRUE(mgr->DropBlock(indexOf("AV1")));
  EXPECT_STREQ(pwm->input.source, "AV1");
  EXPECT_STREQ(pwm->cycleTime.source, "");
}

TEST_F(InputHelpers, MinutesStoredBehindTheParameterAndShownAgain) {
  auto* pwm = static_cast<PWMFncBlkDef*>(add(BT_PWM, "PWM1"));
  open(pwm);
  // A new block starts in seconds.
  EXPECT_TRUE(checked(1427));
  click(1344);
  EXPECT_EQ(pwm->cycleTimeUnit, kUnitMinutes);
  click(1226);
  EXPECT_EQ(pwm->outputEdge, 1);
  mgr->CloseEditor();
  // The unit and the output flag were both changed, yet the close reports the block once.
  EXPECT_EQ(comm.changes, std::vector<uint32_t>{8});
  open(pwm);
  EXPECT_FALSE(checked(1343));
  EXPECT_TRUE(checked(1344));
  EXPECT_FALSE(checked(1427));
  EXPECT_TRUE(checked(1226));
  click(1343);
  EXPECT_EQ(pwm->cycleTimeUnit, kUnitHours);
}

// The same block is opened again for editing afterwards, because the disabled state must not stick
// to the controls.
TEST_F(InputHelpers, ReadOnlyDisablesTheHelpersControls) {
  auto* pwm = static_cast<PWMFncBlkDef*>(add(BT_PWM, "PWM1"));
  open(pwm, true);
  for (int id : {1150, 1148, 1149, 1370, 1226, 1343, 1344, 1427}) EXPECT_FALSE(enabled(id)) << id;
  mgr->CloseEditor();
  open(pwm);
  for (int id : {1150, 1148, 1149, 1370, 1226, 1343, 1344, 1427}) EXPECT_TRUE(enabled(id)) << id;
}

TEST(CopyText16, KeepsFifteenCharactersAndClearsTheRest) {
  char field[kBlockNameSize];
  // Filled with a visible character first, so that any byte the copy leaves behind shows up.
  std::memset(field, 'x', sizeof field);
  // Of the 20 letters the first 15, up to O, are kept, and the end mark follows.
  copyText16(field, "ABCDEFGHIJKLMNOPQRST");
  EXPECT_STREQ(field, "ABCDEFGHIJKLMNO");
  copyText16(field, "AV1");
  EXPECT_STREQ(field, "AV1");
  // After the short name each byte from index 3 to the end must be zero, not just the end mark, or
  // letters of the longer name would stay behind it.
  for (size_t i = 3; i < sizeof field; ++i) EXPECT_EQ(field[i], '\0');
}

}  // namespace
