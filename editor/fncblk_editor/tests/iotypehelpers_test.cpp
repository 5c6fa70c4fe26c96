// The I/O, value and system type helpers over small dialogs of their own:
// each dialog has the common controls and the type's controls below them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QSlider>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "editor/fncblk_editor/blkcatalogue.h"
#include "editor/fncblk_editor/iotypehelpers.h"
#include "editor/fncblk_editor/valuetypehelpers.h"
#include "editor_fixture.h"
#include "forms_src/itemdef.h"
#include "model/blk_clock.h"
#include "model/blk_io.h"
#include "model/blk_misc.h"
#include "model/blk_pidfx.h"
#include "model/blk_timing.h"
#include "model/blk_value.h"

namespace {

using namespace platform::ui;

// A type's dialog template id is this base plus its block type. registerTemplates and makeEditor
// form the same sum, so the two must change together.
constexpr int kTplBase = 5620;
// Styles shared by the type controls. typeTemplate adds them to each entry's own style, so the
// table below lists only what is special to a control.
constexpr uint32_t kV = kWsChild | kWsVisible | kWsTabStop;

// One row of a type's dialog. It has no position, because typeTemplate stacks the rows in table
// order.
struct Ctl {
  const char* cls;
  const char* text;
  int id;
  uint32_t style;
};

// Gives the type controls for each block type, built on the first call and then shared by
// reference. Ids are unique only within one dialog: 1085 is a label for BT_AI, a check box for
// BT_FX and a combo box for BT_SYS. BT_LVD and BT_SCAN have empty lists so that registerTemplates
// still registers a dialog for them.
const std::map<int32_t, std::vector<Ctl>>& typeControls() {
  static const std::map<int32_t, std::vector<Ctl>> controls = {
      {BT_AI,
       {{"COMBOBOX", "", 1006, kCbsDropDownList},
        {"EDIT", "", 1005, 0},
        {"EDIT", "", 1004, 0},
        {"STATIC", "", 1086, 0},
        {"STATIC", "", 1085, 0},
        {"msctls_trackbar32", "", 1181, 0},
        {"STATIC", "", 1182, 0},
        {"BUTTON", "Dyn", 1101, kBsAutoCheckBox},
        {"COMBOBOX", "", 1102, kCbsDropDownList}}},
      {BT_AO,
       {{"COMBOBOX", "", 1451, kCbsDropDownList},
        {"EDIT", "", 1010, 0},
        {"EDIT", "", 1008, 0},
        {"STATIC", "", 1086, 0},
        {"STATIC", "", 1085, 0}}},
      {BT_AV, {{"BUTTON", "Initial Value", 1015, kBsAutoCheckBox}, {"EDIT", "", 1016, 0}}},
      {BT_DV,
       {{"BUTTON", "Initial Value", 1061, kBsAutoCheckBox},
        {"BUTTON", "ON", 1075, kBsAutoRadioButton | kWsGroup},
        {"BUTTON", "OFF", 1074, kBsAutoRadioButton}}},
      {BT_CI, {{"EDIT", "", 1063, 0}}},
      {BT_FI, {{"EDIT", "", 1063, 0}}},
      {BT_CTR, {{"BUTTON", "Non-Volatile", 1087, kBsAutoCheckBox}}},
      {BT_FX, {{"EDIT", "", 1068, kEsMultiLine}, {"BUTTON", "Non-Volatile", 1085, kBsAutoCheckBox}}},
      {BT_FXD, {{"EDIT", "", 1068, kEsMultiLine}, {"BUTTON", "Non-Volatile", 1085, kBsAutoCheckBox}}},
      {BT_PID,
       {{"EDIT", "", 1323, 0},
        {"BUTTON", "Min", 1309, kBsAutoRadioButton | kWsGroup},
        {"BUTTON", "Sec", 1310, kBsAutoRadioButton}}},
      {BT_PIR, {{"EDIT", "", 1213, 0}, {"EDIT", "", 1214, 0}}},
      {BT_RTC, {{"COMBOBOX", "", 1452, kCbsDropDownList}}},
      {BT_SYS, {{"COMBOBOX", "", 1085, kCbsDropDownList}}},
      {BT_LVD, {}},
      {BT_SCAN, {}},
  };
  return controls;
}

// Appends the type controls below the common ones, one every 14 units and each 12 high, starting
// at the old bottom edge. With a common height H and two controls, they stand at H and H + 14 and
// the dialog grows to H + 32.
platform::DialogTemplate typeTemplate(const std::vector<Ctl>& controls) {
  platform::DialogTemplate t = blockTemplate();
  int y = t.cy;
  for (const Ctl& c : controls) {
    t.controls.push_back({c.cls, c.text, c.id, kV | c.style, 0, 8, y, 120, 12});
    y += 14;
  }
  t.cy = y + 4;
  return t;
}

// Picks the helper under test by block type. A type without one gives null, which makeEditor turns
// into "no editor". Both expression types share one helper class.
std::unique_ptr<EditorHelper> typeHelper(int32_t type) {
  switch (type) {
    case BT_AI: return std::make_unique<AIFncBlkEditorHlp>();
    case BT_AO: return std::make_unique<AOFncBlkEditorHlp>();
    case BT_AV: return std::make_unique<AVFncBlkEditorHlp>();
    case BT_DV: return std::make_unique<DVFncBlkEditorHlp>();
    case BT_CI: return std::make_unique<CIFncBlkEditorHlp>();
    case BT_FI: return std::make_unique<FIFncBlkEditorHlp>();
    case BT_CTR: return std::make_unique<CTRFncBlkEditorHlp>();
    case BT_FX:
    case BT_FXD: return std::make_unique<FXFncBlkEditorHlp>();
    case BT_PID: return std::make_unique<PIDFncBlkEditorHlp>();
    case BT_PIR: return std::make_unique<PIRFncBlkEditorHlp>();
    case BT_RTC: return std::make_unique<RTCFncBlkEditorHlp>();
    case BT_SYS: return std::make_unique<SYSFncBlkEditorHlp>();
    case BT_LVD: return std::make_unique<LVDFncBlkEditorHlp>();
    case BT_SCAN: return std::make_unique<SCANFncBlkEditorHlp>();
    default: return nullptr;
  }
}

// The combo definitions tie a control id to its table of names. The ids must match those in
// typeControls, or the editor would have no such control to fill.
const ComboItemDef kAoTypes(1451, aoOutputTypeNames, 0);
const ComboItemDef kAiTypes(1006, aiInputTypeNames, 0);
// The filter slider runs from 0 to 40, the same span of seconds that AiFilterTexts tries, where 0
// means no filter.
const SliderItemDef kFilterBar(1181, SliderItemDef::kLive, 0, 40, 1, 0);
// The clock items as the catalogue lists them.
const ItemDef* const kDefs[] = {&kAoTypes, &kAiTypes, findItemDef(1452, editorSpecOf(BT_RTC)->defs), &kFilterBar,
                                nullptr};

// Gives each block type a dialog and an editor made of two helpers, the common one and the type's
// own, so the tests can drive a type through its real controls and then look at the block's
// fields.
class IoTypeHelpers : public EditorFixture {
 protected:
  // The base templates are registered too, and the type dialogs are added beside them under their
  // own ids.
  void registerTemplates() override {
    EditorFixture::registerTemplates();
    for (const auto& [type, controls] : typeControls()) {
      registerDialogTemplate(kTplBase + type, typeTemplate(controls));
    }
  }
  FncBlkEditor* makeEditor(int32_t type, Form* parent, BlkEditorMgrParent* h) override {
    std::unique_ptr<EditorHelper> own = typeHelper(type);
    // A type without a helper must leave before the editor is created, as the editor always gets
    // two helpers here.
    if (own == nullptr) return nullptr;
    EditorHelpers hs;
    // The common helper goes in before the type's own one. The editor takes over the whole list by
    // move.
    hs.push_back(std::make_unique<FncBlkEditorHlp>());
    hs.push_back(std::move(own));
    return new FncBlkEditor(kTplBase + type, kDefs, parent, h, std::move(hs));
  }

  // A device of another type in place of the fixture's.
  void useDevice(int32_t devType) {
    // The editor is closed first, since it was opened on a block of the device that is about to be
    // replaced. Blocks added earlier belong to that old device, so tests add new ones after this
    // call.
    mgr->CloseEditor();
    device.reset(newDefaultDevice(devType, "Dev", 7, 0));
    device->setParent(&comm);
  }
  template <class T>
  T* addAs(int32_t type, const char* name) {
    // The cast is unchecked: T must be the class that belongs to the given type, as in BT_FXD with
    // FXDFncBlkDef.
    return static_cast<T*>(add(type, name));
  }
  // A physical I/O block on channel 1.
  template <class T>
  T* addIo(const char* name) {
    // The block is constructed directly so that it gets channel 1. The device holds it after the
    // local pointer goes, which keeps the returned raw pointer usable.
    CountedPtr<FncBlkDef> b(new T(name, 1));
    device->addBlock(b);
    // Forget the change caused by adding the block, so that a later check for empty changes sees
    // only what the editor did.
    comm.changes.clear();
    return static_cast<T*>(b.get());
  }
  // std::stod throws on text that does not start with a number, so an empty field or "FS Counts"
  // fails the test here instead of reading as 0.
  double number(int id) { return std::stod(text(id)); }
};

// AI

TEST_F(IoTypeHelpers, AiTypeListFollowsTheChannelMask) {
  // Bit n of the mask offers input type n, but the list is not in type order: type 9, the type III
  // thermistor, comes second, right after type 0.
  struct Case {
    int32_t mask;
    std::vector<std::string> offered;
  };
  const std::vector<Case> cases = {
      {(1 << 0) | (1 << 2) | (1 << 9), {"THERM 10K Type II", "THERM 10K Type III", "0 - 10 Volts"}},
      {1023,
       {"THERM 10K Type II", "THERM 10K Type III", "4 - 20 mA", "0 - 10 Volts", "0 - 5.0 Volts", "0 - 2.5 Volts",
        "0 - 1.25 Volts", "0 - 0.625 Volts", "0 - 0.2 Volts", "0 - FS Counts"}},
      {(1 << 9) | (1 << 1), {"4 - 20 mA"}},  // the type III thermistor only beside type II
      {(1 << 8) | (1 << 3), {"0 - 5.0 Volts", "0 - FS Counts"}},
  };
  // One block serves all the masks, so the list has to be rebuilt on each opening and may not keep
  // entries from the case before.
  auto* ai = addIo<AIFncBlkDef>("AI1");
  for (const Case& c : cases) {
    ai->inputTypeMask = c.mask;
    // Type 2 is bit 4 of the mask. The masks 517 and 1023 contain it and show "0 - 10 Volts"; 514
    // and 264 do not, so nothing is selected.
    ai->inputType = 2;
    open(ai);
    EXPECT_EQ(entries(1006), c.offered) << c.mask;
    EXPECT_EQ(comboOf(1006)->currentText().toStdString(), (c.mask & 4) ? "0 - 10 Volts" : "") << c.mask;
    mgr->CloseEditor();
  }
}

// Opens one block under several input types. Thermistors 0 and 9 show a fixed -40 to 125, type 8
// shows 0 to "FS Counts", and the others show the stored range, with the electrical ends as
// labels, and let it be edited.
TEST_F(IoTypeHelpers, AiRangeByInputType) {
  struct Case {
    int32_t type;
    const char* lowLabel;
    const char* highLabel;
    double low;
    const char* high;
    bool editable;
  };
  const Case cases[] = {
      {0, "", "", -40, "125", false},          {9, "", "", -40, "125", false},
      {8, "", "", 0, "FS Counts", false},      {1, "4 mA", "20 mA", 10, "20", true},
      {2, "0 Volts", "10 V", 10, "20", true},  {3, "0 V", "5 V", 10, "20", true},
      {7, "0 V", "0.2 V", 10, "20", true},
  };
  auto* ai = addIo<AIFncBlkDef>("AI1");
  // 10 and 20 differ from all the fixed ends, so a field showing them can only have taken them
  // from the block.
  ai->inputLow = 10;
  ai->inputHigh = 20;
  for (const Case& c : cases) {
    ai->inputType = c.type;
    open(ai);
    EXPECT_EQ(text(1086), c.lowLabel) << c.type;
    EXPECT_EQ(text(1085), c.highLabel) << c.type;
    EXPECT_DOUBLE_EQ(number(1005), c.low) << c.type;
    // The high end can be words, which std::stod would reject, so those are compared as they are.
    // A number is cut to its whole part first, which makes the comparison independent of the
    // decimals shown.
    std::string high = text(1004);
    EXPECT_EQ(high == "FS Counts" ? high : std::to_string(static_cast<int>(std::stod(high))), c.high) << c.type;
    EXPECT_EQ(enabled(1005), c.editable) << c.type;
    EXPECT_EQ(enabled(1004), c.editable) << c.type;
    mgr->CloseEditor();
  }
  // The thermistors' fixed range is only shown.
  EXPECT_DOUBLE_EQ(ai->inputLow, 10);
  EXPECT_DOUBLE_EQ(ai->inputHigh, 20);
  // Showing a block and closing it again must not count as a change, whatever range was displayed.
  EXPECT_TRUE(comm.changes.empty());
}

// The arguments of choose are list positions, not input types: position 1 stores type 9 and
// position 3 stores type 2.
TEST_F(IoTypeHelpers, AiChoosingATypeShowsItsRange) {
  auto* ai = addIo<AIFncBlkDef>("AI1");
  ai->inputType = 3;
  ai->inputLow = 1;
  ai->inputHigh = 4;
  open(ai);
  choose(1006, 0);  // THERM 10K Type II
  EXPECT_EQ(ai->inputType, 0);
  EXPECT_DOUBLE_EQ(number(1005), -40);
  EXPECT_FALSE(enabled(1004));
  choose(1006, 1);  // THERM 10K Type III
  EXPECT_EQ(ai->inputType, 9);
  choose(1006, 3);  // 0 - 10 Volts
  EXPECT_EQ(ai->inputType, 2);
  EXPECT_EQ(text(1086), "0 Volts");
  // The stored high end of 4 comes back after two thermistor choices, so showing their fixed range
  // did not overwrite it.
  EXPECT_DOUBLE_EQ(number(1004), 4);
  // With a voltage type chosen the range is editable again, and the typed ends go straight to the
  // block.
  EXPECT_TRUE(value(1004, "12.5"));
  EXPECT_TRUE(value(1005, "-2"));
  EXPECT_DOUBLE_EQ(ai->inputHigh, 12.5);
  EXPECT_DOUBLE_EQ(ai->inputLow, -2);
}

// A type from a file outside the list selects nothing and keeps its value.
TEST_F(IoTypeHelpers, AiTypeOutsideTheListSelectsNoEntry) {
  auto* ai = addIo<AIFncBlkDef>("AI1");
  // The types run from 0 to 9, so 12 lies past the end, -1 before the start and 1 << 20 far
  // outside. None of them may be used to look up a name or a label.
  for (int32_t stored : {12, -1, 1 << 20}) {
    ai->inputType = stored;
    open(ai);
    EXPECT_EQ(comboOf(1006)->currentIndex(), -1) << stored;
    EXPECT_EQ(text(1086), "") << stored;
    EXPECT_EQ(text(1085), "") << stored;
    EXPECT_FALSE(enabled(1005));
    mgr->CloseEditor();
    EXPECT_EQ(ai->inputType, stored);
    EXPECT_TRUE(comm.changes.empty());
  }
  // The block still holds 1 << 20 from the last pass. A choice by the user replaces such a value:
  // position 2 is type 1.
  open(ai);
  choose(1006, 2);
  EXPECT_EQ(ai->inputType, 1);
  EXPECT_EQ(text(1085), "20 mA");
}

// On ordinary devices the average is twice the constant and the update half of it, so 4 gives 8s
// and 2.0s. With pic18 set the average is the constant itself and the update a quarter, with two
// decimals, so 40 gives 40s and 10.00s. Zero and negative constants mean no filter.
TEST_F(IoTypeHelpers, AiFilterTexts) {
  struct Case {
    double seconds;
    bool pic18;
    const char* text;
  };
  const Case cases[] = {
      {4, false, "8s Avg / 2.0s Update"}, {4, true, "4s Avg /  1.00s Update"}, {0, false, "No filter."},
      {0, true, "No filter."},            {-3, false, "No filter."},           {1, false, "2s Avg / 0.5s Update"},
      {40, true, "40s Avg / 10.00s Update"},
  };
  for (const Case& c : cases) EXPECT_EQ(aiFilterText(c.seconds, c.pic18), c.text) << c.seconds;
  // A huge constant must end in a bounded number. Only the first 11 characters, the average and
  // its unit, are compared.
  EXPECT_EQ(aiFilterText(1e300, false).substr(0, 11), "2000000000s");
}

TEST_F(IoTypeHelpers, AiFilterTrackBarByDeviceKind) {
  auto* ai = addIo<AIFncBlkDef>("AI1");
  ai->filter.constant = 4;
  open(ai);
  EXPECT_EQ(text(1182), "8s Avg / 2.0s Update");
  auto* bar = qobject_cast<QSlider*>(widget(mgr->CurrentEditor(), 1181));
  EXPECT_EQ(bar->value(), 4);
  // triggerAction moves the slider as a user's step does and also emits actionTriggered, which
  // setValue alone does not. The constant drops from 4 to 3 and the text follows to 6s and 1.5s.
  bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_DOUBLE_EQ(ai->filter.constant, 3);
  EXPECT_EQ(text(1182), "6s Avg / 1.5s Update");
  // From 1 a single step down reaches 0, the lower end, where the text changes to the one for no
  // filter.
  bar->setValue(1);
  bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(text(1182), "No filter.");

  // The same constant of 4 on a device of type 19 must give the other form of the text, so the
  // helper takes the form from the device and not from the block.
  useDevice(19);
  auto* pic = addIo<AIFncBlkDef>("AI1");
  pic->filter.constant = 4;
  open(pic);
  EXPECT_EQ(text(1182), "4s Avg /  1.00s Update");
}

// The check box swaps the slider and its text for a list of source blocks. The blocks are added
// out of order and in mixed case to show that the list is sorted without regard to case. The
// digital "Door" is left out, while the edited block itself is offered.
TEST_F(IoTypeHelpers, AiDynamicFilterSource) {
  add(BT_AV, "zeta");
  add(BT_AV, "Alpha");
  add(BT_DV, "Door");
  add(BT_AV, "beta");
  auto* ai = addIo<AIFncBlkDef>("AI1");
  open(ai);
  EXPECT_TRUE(shown(1181));
  EXPECT_TRUE(shown(1182));
  EXPECT_FALSE(shown(1102));
  click(1101);
  EXPECT_TRUE(ai->filter.dynamic);
  EXPECT_EQ(host.edits, 1);
  EXPECT_FALSE(shown(1181));
  EXPECT_FALSE(shown(1182));
  EXPECT_TRUE(shown(1102));
  EXPECT_EQ(entries(1102), (std::vector<std::string>{"--none--", "AI1", "Alpha", "beta", "zeta"}));
  EXPECT_EQ(comboOf(1102)->currentIndex(), 0);
  // Position 0 is "--none--", so position 3 is "beta", after "AI1" and "Alpha".
  choose(1102, 3);
  EXPECT_STREQ(ai->filter.source, "beta");
  EXPECT_EQ(host.edits, 2);
  mgr->CloseEditor();
  open(ai);
  EXPECT_TRUE(checked(1101));
  EXPECT_EQ(comboOf(1102)->currentText().toStdString(), "beta");
  // Choosing "--none--" stores an empty name, not the text of the entry.
  choose(1102, 0);
  EXPECT_STREQ(ai->filter.source, "");
  click(1101);
  EXPECT_FALSE(ai->filter.dynamic);
  EXPECT_TRUE(shown(1181));
}

// The second opening checks that the read-only state does not stick to the controls. The source
// list 1102 is hidden at this point, but its enabled state is still set.
TEST_F(IoTypeHelpers, AiReadOnly) {
  auto* ai = addIo<AIFncBlkDef>("AI1");
  open(ai, true);
  for (int id : {1006, 1005, 1004, 1181, 1101, 1102}) EXPECT_FALSE(enabled(id)) << id;
  mgr->CloseEditor();
  open(ai);
  for (int id : {1006, 1005, 1004, 1181, 1101, 1102}) EXPECT_TRUE(enabled(id)) << id;
}

// AO

TEST_F(IoTypeHelpers, AoTypeAndRange) {
  // The range can be edited on both devices, while the type list is disabled on the first and
  // enabled on the second. Choosing type 1 changes the labels from volts to milliamperes.
  auto* ao = addIo<AOFncBlkDef>("AO1");
  ao->outputLow = 2;
  ao->outputHigh = 8;
  open(ao);
  EXPECT_EQ(entries(1451), (std::vector<std::string>{"0 - 10 Volts", "4 - 20 mA"}));
  EXPECT_EQ(comboOf(1451)->currentIndex(), 0);
  EXPECT_EQ(text(1086), " 0 V");
  EXPECT_EQ(text(1085), "10 V");
  EXPECT_DOUBLE_EQ(number(1010), 2);
  EXPECT_DOUBLE_EQ(number(1008), 8);
  EXPECT_FALSE(enabled(1451));  // the type is chosen on PIC18-type devices only
  EXPECT_TRUE(value(1010, "1.5"));
  EXPECT_TRUE(value(1008, "9"));
  EXPECT_DOUBLE_EQ(ao->outputLow, 1.5);
  EXPECT_DOUBLE_EQ(ao->outputHigh, 9);

  useDevice(22);
  auto* pic = addIo<AOFncBlkDef>("AO1");
  open(pic);
  EXPECT_TRUE(enabled(1451));
  choose(1451, 1);
  EXPECT_EQ(pic->outputType, 1);
  EXPECT_EQ(text(1086), " 4 mA");
  EXPECT_EQ(text(1085), "20 mA");
}

TEST_F(IoTypeHelpers, AoTypeOutsideTheListSelectsNoEntry) {
  useDevice(20);
  auto* ao = addIo<AOFncBlkDef>("AO1");
  auto* other = addIo<AOFncBlkDef>("AO2");
  other->outputType = 1;
  open(other);  // leaves entry 1 chosen in the shared editor
  mgr->CloseEditor();
  // Only 0 and 1 have entries, so 7 must clear the selection left by the other block and blank
  // both labels.
  ao->outputType = 7;
  open(ao);
  EXPECT_EQ(comboOf(1451)->currentIndex(), -1);
  EXPECT_EQ(text(1086), "");
  EXPECT_EQ(text(1085), "");
  mgr->CloseEditor();
  EXPECT_EQ(ao->outputType, 7);
  EXPECT_TRUE(comm.changes.empty());
  open(ao);
  choose(1451, 0);
  EXPECT_EQ(ao->outputType, 0);
  EXPECT_EQ(text(1085), "10 V");
}

// AV, DV, CTR, CI, FI, PIR, FX

TEST_F(IoTypeHelpers, AvInitialValue) {
  // The value field is visible only while the check box is on. Reopening checks that both states
  // are set up from the block and not only by the click.
  auto* av = addAs<AVFncBlkDef>(BT_AV, "AV1");
  open(av);
  EXPECT_FALSE(checked(1015));
  EXPECT_FALSE(shown(1016));
  click(1015);
  EXPECT_TRUE(av->useInitial);
  EXPECT_TRUE(shown(1016));
  EXPECT_TRUE(value(1016, "21.5"));
  EXPECT_FLOAT_EQ(av->initialValue, 21.5f);
  mgr->CloseEditor();
  open(av);
  EXPECT_TRUE(shown(1016));
  EXPECT_DOUBLE_EQ(number(1016), 21.5);
  click(1015);
  EXPECT_FALSE(av->useInitial);
  EXPECT_FALSE(shown(1016));
}

TEST_F(IoTypeHelpers, DvInitialState) {
  auto* dv = addAs<DVFncBlkDef>(BT_DV, "DV1");
  open(dv);
  EXPECT_FALSE(shown(1075));
  EXPECT_FALSE(shown(1074));
  click(1061);
  EXPECT_TRUE(dv->useInitial);
  EXPECT_TRUE(shown(1075));
  // A new block's initial state is off, so the OFF button is already checked when the pair first
  // appears.
  EXPECT_TRUE(checked(1074));
  click(1075);
  EXPECT_TRUE(dv->initialState);
  mgr->CloseEditor();
  open(dv);
  EXPECT_TRUE(checked(1075));
  EXPECT_FALSE(checked(1074));
  click(1074);
  EXPECT_FALSE(dv->initialState);
}

// Blocks of different types are opened one after another without closing in between, so an opening
// must also replace the editor before it.
TEST_F(IoTypeHelpers, SingleFields) {
  auto* ctr = addAs<CTRFncBlkDef>(BT_CTR, "CTR1");
  open(ctr);
  click(1087);
  EXPECT_TRUE(ctr->nonVolatile);
  auto* ci = addIo<CIFncBlkDef>("CI1");
  open(ci);
  EXPECT_DOUBLE_EQ(number(1063), 1.0);
  EXPECT_TRUE(value(1063, "0.25"));
  EXPECT_FLOAT_EQ(ci->unitsPerPulse, 0.25f);
  // CI and FI use the same edit id, 1063, in separate dialogs. Each helper must store it in its
  // own block's field.
  auto* fi = addIo<FIFncBlkDef>("FI1");
  open(fi);
  EXPECT_TRUE(value(1063, "2.5"));
  EXPECT_FLOAT_EQ(fi->unitsPerHz, 2.5f);
  auto* pir = addAs<PIRFncBlkDef>(BT_PIR, "PIR1");
  open(pir);
  EXPECT_DOUBLE_EQ(number(1213), 5.0);
  EXPECT_TRUE(value(1213, "7.5"));
  EXPECT_TRUE(value(1214, "0.3"));
  EXPECT_DOUBLE_EQ(pir->movementThreshold, 7.5);
  EXPECT_DOUBLE_EQ(pir->nonMovementThreshold, 0.3);
  mgr->CloseEditor();
  // Going back to the counter after the other types shows that its flag was kept in the block.
  open(ctr);
  EXPECT_TRUE(checked(1087));
}

TEST_F(IoTypeHelpers, FormulaOfBothExpressionTypes) {
  auto* fx = addAs<FXFncBlkDef>(BT_FX, "FX1");
  auto* fxd = addAs<FXDFncBlkDef>(BT_FXD, "FXD1");
  open(fx);
  EXPECT_TRUE(value(1068, "AI1 * 2"));
  EXPECT_STREQ(fx->expression, "AI1 * 2");
  EXPECT_EQ(host.edits, 1);
  click(1085);
  EXPECT_TRUE(fx->nonVolatile);
  open(fxd);
  EXPECT_EQ(text(1068), "");
  EXPECT_FALSE(checked(1085));
  // Text that is too long is cut to 1023 characters, which leaves the stored expression properly
  // ended by its zero.
  EXPECT_TRUE(value(1068, std::string(1500, 'x').c_str()));
  EXPECT_EQ(std::strlen(fxd->expression), 1023u);
  click(1085);
  EXPECT_TRUE(fxd->nonVolatile);
  // The formula shown must come from the block being opened. The other block's long text may not
  // be left in the field.
  open(fx);
  EXPECT_EQ(text(1068), "AI1 * 2");
}

// PID

TEST_F(IoTypeHelpers, PidRampTimeInMinutesOrSeconds) {
  // Changing the unit converts the number and keeps the time: 120 seconds become 2 minutes and
  // then 120 seconds again. A click on the unit already in force must not convert, or 2 would be
  // divided by 60 once more.
  auto* pid = addAs<PIDFncBlkDef>(BT_PID, "PID1");
  pid->rampTime = 120;
  pid->rampTimeInMinutes = false;
  open(pid);
  EXPECT_TRUE(checked(1310));
  EXPECT_FALSE(checked(1309));
  EXPECT_DOUBLE_EQ(number(1323), 120);
  click(1309);
  EXPECT_DOUBLE_EQ(number(1323), 2);
  EXPECT_FLOAT_EQ(pid->rampTime, 2);
  EXPECT_TRUE(pid->rampTimeInMinutes);
  click(1309);  // already minutes
  EXPECT_FLOAT_EQ(pid->rampTime, 2);
  click(1310);
  EXPECT_DOUBLE_EQ(number(1323), 120);
  EXPECT_FALSE(pid->rampTimeInMinutes);
  // A typed number is stored unconverted, in the unit currently chosen.
  EXPECT_TRUE(value(1323, "90"));
  EXPECT_FLOAT_EQ(pid->rampTime, 90);
  mgr->CloseEditor();
  pid->rampTimeInMinutes = true;
  open(pid);
  EXPECT_TRUE(checked(1309));
  EXPECT_FALSE(checked(1310));
}

// RTC and SYS

TEST_F(IoTypeHelpers, RtcItemShowsItsUnitsAtOnce) {
  // Choosing a clock item also fills in the units and scale of the common controls. Position 3
  // gives hours from 0 to 23, and position 8 gives seconds up to 86400, which is 24 * 60 * 60.
  auto* rtc = addAs<RTCFncBlkDef>(BT_RTC, "RTC1");
  open(rtc);
  EXPECT_EQ(entries(1452), std::vector<std::string>(rtcItems, rtcItems + kRtcItemCount));
  EXPECT_EQ(comboOf(1452)->currentIndex(), 0);
  EXPECT_EQ(text(kCtlUnits), "Yr");
  choose(1452, 3);
  EXPECT_EQ(rtc->item, 3);
  EXPECT_EQ(text(kCtlUnits), "Hr");
  EXPECT_DOUBLE_EQ(number(kCtlScaleLow), 0);
  EXPECT_DOUBLE_EQ(number(kCtlScaleHigh), 23);
  choose(1452, 8);
  EXPECT_EQ(text(kCtlUnits), "Sec");
  EXPECT_DOUBLE_EQ(number(kCtlScaleHigh), 86400);
  mgr->CloseEditor();
  open(rtc);
  EXPECT_EQ(comboOf(1452)->currentText().toStdString(), "Day's Elapse Seconds");
  // The item is changed behind the open editor. Closing must not write the old selection back over
  // it, and the next opening finds no entry for 40.
  rtc->item = 40;  // from a file
  mgr->CloseEditor();
  open(rtc);
  EXPECT_EQ(comboOf(1452)->currentIndex(), -1);
  EXPECT_EQ(rtc->item, 40);
}

TEST_F(IoTypeHelpers, SysItemsByDeviceType) {
  // fourthIx is the position of the entry to compare, which is 3 in the short lists but 9 in the
  // long ones, despite the name.
  struct Case {
    int32_t devType;
    size_t count;
    int fourthIx;
    const char* fourth;
    const char* last;
  };
  const Case cases[] = {
      {14, 8, 3, "RAM usage", "TPC usage"},
      {19, 19, 9, "PCL Delta", "AI8 Delta"},
      {20, 19, 9, "AI1 Delta", "AI10 Delta"},
      {22, 19, 9, "AI1 Delta", "AI10 Delta"},
      {21, 8, 3, "Last Comm Time", "Modbus CRC Err"},
  };
  for (const Case& c : cases) {
    useDevice(c.devType);
    auto* sys = addAs<SYSFncBlkDef>(BT_SYS, "SYS1");
    open(sys);
    std::vector<std::string> items = entries(1085);
    // An ASSERT, since the lines below index into the list and must not run on one that is too
    // short.
    ASSERT_EQ(items.size(), c.count) << c.devType;
    EXPECT_EQ(items[static_cast<size_t>(c.fourthIx)], c.fourth) << c.devType;
    EXPECT_EQ(items.back(), c.last) << c.devType;
    EXPECT_EQ(comboOf(1085)->currentIndex(), 0);
  }
}

TEST_F(IoTypeHelpers, SysItemShowsItsUnitsAtOnce) {
  useDevice(14);
  auto* sys = addAs<SYSFncBlkDef>(BT_SYS, "SYS1");
  open(sys);
  choose(1085, 3);
  EXPECT_EQ(sys->item, 3);
  EXPECT_EQ(text(kCtlUnits), "KB");
  EXPECT_DOUBLE_EQ(number(kCtlScaleHigh), 64000);
  EXPECT_EQ(comboOf(kCtlFormat)->currentIndex(), 2);
  EXPECT_EQ(comboOf(1085)->currentText().toStdString(), "RAM usage");
  mgr->CloseEditor();
  // One choice set the item, units, scale and format together, yet just one change has been
  // recorded once the editor is closed.
  EXPECT_EQ(comm.changes, std::vector<uint32_t>{8});
}

// These types have an empty control list, but their helpers are still installed beside the common
// one, and opening and closing must change nothing.
TEST_F(IoTypeHelpers, LevelDetectorAndScanHaveNoOwnControls) {
  for (int32_t type : {BT_LVD, BT_SCAN}) {
    FncBlkDef* b = add(type, type == BT_LVD ? "LVD1" : "SCAN1");
    FncBlkEditor* e = open(b);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->helperCount(), 2);
    EXPECT_EQ(text(kCtlName), b->blockName);
    mgr->CloseEditor();
  }
  EXPECT_TRUE(comm.changes.empty());
}

}  // namespace
