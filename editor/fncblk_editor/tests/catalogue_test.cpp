// The editor catalogue: every type's dialog, caption and helpers in order,
// the control definitions with their pictures, and the editors the manager
// opens by default over the compiled templates (pictures of each dialog are
// written into the build folder).
#include <gtest/gtest.h>

#include <QDir>
#include <cstring>
#include <iostream>
#include <set>

#include "editor/fncblk_editor/blkcatalogue.h"
#include "editor/fncblk_editor/blkeditors.h"
#include "editor/fncblk_editor/clkeditorhlp.h"
#include "editor/fncblk_editor/iotypehelpers.h"
#include "editor/fncblk_editor/netparmhelper.h"
#include "editor/fncblk_editor/typehelpers.h"
#include "editor/fncblk_editor/valuetypehelpers.h"
#include "editor/fncblk_editor/weatherhelpers.h"
#include "editor_fixture.h"
#include "forms_src/itemdef.h"
#include "model/blk_io.h"
#include "model/blk_logic.h"
#include "model/blk_misc.h"
#include "model/blk_pidfx.h"
#include "model/blk_timing.h"
#include "model/blk_value.h"
#include "platform/resources.h"
#include "testing/fakes/model/anyblock.h"

namespace {

using K = HelperKind;

// Checks the block editor catalogue against a hand-written table with one row per block type from
// 1 to 40. The rows are compared at three stages: the specification found for the type, the
// helpers built from its entries, and the helpers inside the form that the default manager opens.
// Built helpers are mapped back to a kind by their class, so a wrong class behind a right kind is
// noticed. The order of the kinds is part of the comparison, because it is the order of the
// helpers in the form. Further tests cover control ids, field accessors and the bitmaps of picture
// buttons.
struct Expected {
  int32_t type;
  int32_t dialog;
  const char* caption;
  std::vector<K> kinds;
};

// Short names for the common helper and for the kinds that bind a field of the block; the kinds
// made for particular types are spelled out in the table.
const K C = K::Common, In = K::Input, P = K::Param, PD = K::ParamD, TP = K::ToggleParam, T = K::Toggle, U = K::HMS,
        N = K::Net;

// A kind that is repeated stands for separate helpers: type 22 has two U entries, one for each of
// its delay units. Captions are compared character by character, so the space at the end of type
// 17's caption counts.
const std::vector<Expected> kExpected = {
    {1, 119, "Analog Input Editor", {C, K::AI}},
    {2, 121, "Analog Output Editor", {C, In, K::AO}},
    {3, 130, "Digital Input Editor", {C, T}},
    {4, 133, "Digital Output Editor", {C, In}},
    {5, 554, "Analog Value Editor", {C, K::AV}},
    {6, 134, "Digital Value Editor", {C, K::DV}},
    {7, 135, "f(x) Editor", {C, K::FX}},
    {8, 145, "Proportional-Integral-Derivative Editor", {C, P, P, P, P, P, P, P, TP, P, PD, K::PID}},
    {9, 148, "Pulse-Width Modulation Editor", {C, P, P, T, U}},
    {10, 141, "Level Detector Editor", {C, P, P, T, K::LVD}},
    {11, 147, "Pulse Editor", {C, PD, T, T, P, U}},
    {12, 129, "Counter Editor", {C, In, T, In, T, K::CTR}},
    {13, 157, "System Value Editor", {C, K::SYS}},
    {14, 149, "Remote Analog Value Editor", {C, P, P, N, U}},
    {15, 150, "Remote Digital Value Editor", {C, P, PD, N, U}},
    {16, 175, "PIR Editor", {C, K::PIR}},
    {17, 179, "Select Analog Editor ", {C, P, P, In}},
    {18, 181, "Select Digital Editor", {C, PD, PD, In, T}},
    {19, 180, "TST Editor", {C, P, P, P, P, P, TP, U, T}},
    {20, 182, "AND Editor", {C, PD, PD, T}},
    {21, 183, "OR Editor", {C, PD, PD, T}},
    {22, 184, "Delay Editor", {C, PD, P, P, T, U, U}},
    {23, 185, "Table Editor", {C, In, K::TBL}},
    {24, 202, "Display Control Block Editor", {C, In}},
    {25, 123, "Clock Editor", {C, K::CLK}},
    {26, 539, "Snapshot Editor", {C, T, In, K::SNP}},
    {27, 217, "Weather Value Editor", {K::WV, C}},
    {28, 218, "Weather Forecast Value Editor", {K::WFV, C}},
    {29, 220, "Text Editor", {C, P, K::TXT}},
    {30, 221, "SCAN Editor", {PD, C, P, P, K::SCAN}},
    {31, 534, "f(x) Editor", {C, K::FX}},
    {32, 538, "Real-Time Clock Editor", {C, K::RTC}},
    {33, 569, "Schedule Editor", {K::SCH, C}},
    {34, 572, "Pulse Count Input Editor", {C, K::CI, In, T}},
    {35, 573, "Frequency Input Editor", {C, K::FI}},
    {36, 574, "Write Analog Value Editor", {C, P, P, P, PD, N, U}},
    {37, 575, "Write Digital Value Editor", {C, PD, P, PD, N, U}},
    {38, 576, "Email Editor", {C, K::EM, In, T}},
    {39, 586, "Unlock Admin Display Block Editor", {C, PD}},
    {40, 587, "Display Brightness Block Editor", {C, P, P}},
};

// Keeps order and repeats, so comparing the result with a row also checks the number of helpers.
std::vector<K> kindsOf(const EditorSpec& spec) {
  std::vector<K> out;
  for (const auto& h : spec.helpers) out.push_back(h.kind);
  return out;
}

// The kind of a built helper, from its class.
template <class H>
bool is(const EditorHelper* h) {
  // The cast also succeeds for a class derived from H, so a class that inherits from another one
  // listed must be placed before it in the list below.
  return dynamic_cast<const H*>(h) != nullptr;
}
K kindOfHelper(const EditorHelper* h) {
  // Pairs a class test with the kind it stands for; the first match wins. A new helper class needs
  // an entry here, or the tests that build it fail.
  const std::vector<std::pair<bool (*)(const EditorHelper*), K>> classes = {
      {is<FncBlkEditorHlp>, C},         {is<InputEditorHlp>, In},          {is<ParameterEditorHlp>, P},
      {is<ParameterEditorHlpD>, PD},    {is<ToggleParameterEditorHlp>, TP}, {is<ToggleEditorHlp>, T},
      {is<HMSEditorHlp>, U},            {is<NetParmEditorHlp>, N},         {is<AIFncBlkEditorHlp>, K::AI},
      {is<AOFncBlkEditorHlp>, K::AO},   {is<AVFncBlkEditorHlp>, K::AV},    {is<DVFncBlkEditorHlp>, K::DV},
      {is<FXFncBlkEditorHlp>, K::FX},   {is<PIDFncBlkEditorHlp>, K::PID},  {is<LVDFncBlkEditorHlp>, K::LVD},
      {is<CTRFncBlkEditorHlp>, K::CTR}, {is<SYSFncBlkEditorHlp>, K::SYS},  {is<PIRFncBlkEditorHlp>, K::PIR},
      {is<TBLFncBlkEditorHlp>, K::TBL}, {is<CLKFncBlkEditorHlp>, K::CLK},  {is<SNPFncBlkEditorHlp>, K::SNP},
      {is<WVFncBlkEditorHlp>, K::WV},   {is<WFVFncBlkEditorHlp>, K::WFV},  {is<TXTFncBlkEditorHlp>, K::TXT},
      {is<SCANFncBlkEditorHlp>, K::SCAN}, {is<RTCFncBlkEditorHlp>, K::RTC}, {is<SCHFncBlkEditorHlp>, K::SCH},
      {is<CIFncBlkEditorHlp>, K::CI},   {is<FIFncBlkEditorHlp>, K::FI},    {is<EMFncBlkEditorHlp>, K::EM},
  };
  for (const auto& [test, kind] : classes) {
    if (test(h)) return kind;
  }
  // Records a failure without leaving the function. The value returned after it just satisfies the
  // signature; even if it matches the expected kind, the test has already failed.
  ADD_FAILURE() << "a helper of no known class";
  return C;
}

TEST(BlockCatalogue, EveryTypeHasItsDialogCaptionAndHelpersInOrder) {
  ASSERT_EQ(kExpected.size(), 40u);
  for (const Expected& e : kExpected) {
    const EditorSpec* spec = editorSpecOf(e.type);
    // Must stop the test here, since the lines below read through the pointer.
    ASSERT_NE(spec, nullptr) << e.type;
    EXPECT_EQ(spec->type, e.type);
    EXPECT_EQ(spec->dialogId, e.dialog) << e.type;
    EXPECT_STREQ(spec->caption, e.caption) << e.type;
    EXPECT_EQ(kindsOf(*spec), e.kinds) << "type " << e.type;
  }
}

// Every entry builds a helper of its own class, in the table's order; the
// scan block's input parameter, and the weather and schedule blocks' own
// helpers, come before the common helper.
TEST(BlockCatalogue, EveryEntryBuildsItsHelper) {
  for (const Expected& e : kExpected) {
    std::vector<K> made;
    for (const HelperSpec& h : editorSpecOf(e.type)->helpers) {
      std::unique_ptr<EditorHelper> helper = makeEditorHelper(h);
      ASSERT_NE(helper, nullptr) << e.type;
      // Asks the built object for its class and not the entry for its kind, so a factory that maps
      // a kind to the wrong class shows up here.
      made.push_back(kindOfHelper(helper.get()));
    }
    EXPECT_EQ(made, e.kinds) << "type " << e.type;
  }
  auto firstKind = [](int32_t type) { return editorSpecOf(type)->helpers.front().kind; };
  EXPECT_EQ(firstKind(BT_SCAN), K::ParamD);
  EXPECT_EQ(firstKind(BT_WV), K::WV);
  EXPECT_EQ(firstKind(BT_WFV), K::WFV);
  EXPECT_EQ(firstKind(BT_SCH), K::SCH);
  // The temporary unique_ptr lives until the end of the full expression, so the raw pointer is
  // valid throughout the call.
  EXPECT_EQ(kindOfHelper(makeEditorHelper(editorSpecOf(BT_SCH)->helpers.front()).get()), K::SCH);
}

TEST(BlockCatalogue, OtherTypesHaveNoEditor) {
  // The values just outside the range 1 to 40, and a negative one. No form may be built for them,
  // which is why a null parent and a null manager can be passed.
  for (int32_t type : {0, 41, -1}) {
    EXPECT_EQ(editorSpecOf(type), nullptr) << type;
    EXPECT_EQ(makeBlockEditor(type, nullptr, nullptr), nullptr) << type;
  }
}

TEST(BlockCatalogue, HelpersGetTheirControlIdsAndMasks) {
  const HelperSpec& scanInput = editorSpecOf(BT_SCAN)->helpers[0];
  EXPECT_EQ(scanInput.ids, (std::array<int32_t, 6>{1378, 1379, 1377, 1374, 1376, 0}));
  const HelperSpec& aoInput = editorSpecOf(BT_AO)->helpers[1];
  // The array has six places and the ones left out are zero, so this also checks that the last
  // four ids of the entry are unset.
  EXPECT_EQ(aoInput.ids, (std::array<int32_t, 6>{1009, 1387}));
  EXPECT_EQ(aoInput.mask, 8);
  const HelperSpec& ctrReset = editorSpecOf(BT_CTR)->helpers[3];
  EXPECT_EQ(ctrReset.ids, (std::array<int32_t, 6>{1157, 1390}));
  EXPECT_EQ(ctrReset.mask, 4);
  const HelperSpec& pidAction = editorSpecOf(BT_PID)->helpers[8];
  EXPECT_EQ(pidAction.ids, (std::array<int32_t, 6>{1116, 1143, 1142, 1401, 1435, 1436}));
  const HelperSpec& rdvNet = editorSpecOf(BT_RDV)->helpers[3];
  // A net entry carries two ids and a mask, the values in which the remote block dialogs differ;
  // the mask 4 stands for digital blocks and the 8 below for analog ones.
  EXPECT_EQ(rdvNet.ids, (std::array<int32_t, 6>{1383, 1382}));
  EXPECT_EQ(rdvNet.mask, 4);
  EXPECT_EQ(editorSpecOf(BT_WAV)->helpers[5].mask, 8);
  EXPECT_EQ(editorSpecOf(BT_RAV)->helpers[1].ids[3], 0);  // time-out without any-kind check
}

TEST(BlockCatalogue, AccessorsReachTheFieldsOfTheBlock) {
  CountedPtr<FncBlkDef> dly(newBlockDef(BT_DLY, "DLY1", 0));
  auto* d = static_cast<DLYFncBlkDef*>(dly.get());
  const auto& h = editorSpecOf(BT_DLY)->helpers;
  // Comparing addresses proves that the accessor reaches this very member; comparing values could
  // pass with another member that holds the same default. The indexes follow the type's row in the
  // table, with the common helper at 0.
  EXPECT_EQ(h[1].fieldAs<BlkParm>()(d), &d->input);
  EXPECT_EQ(h[4].fieldAs<int32_t>()(d), &d->outputEdge);
  EXPECT_EQ(h[5].fieldAs<int32_t>()(d), &d->offDelayUnit);  // the OFF delay's unit comes first
  EXPECT_EQ(h[6].fieldAs<int32_t>()(d), &d->onDelayUnit);
  EXPECT_FALSE(h[1].fieldAs<char>());  // a parameter is not a link

  CountedPtr<FncBlkDef> rdv(newBlockDef(BT_RDV, "RDV1", 0));
  auto* r = static_cast<RDVFncBlkDef*>(rdv.get());
  EXPECT_EQ(editorSpecOf(BT_RDV)->helpers[3].fieldAs<RemotePoint>()(r), &r->source);
  EXPECT_EQ(editorSpecOf(BT_RDV)->helpers[4].fieldAs<int32_t>()(r), &r->timeoutUnit);

  CountedPtr<FncBlkDef> ctr(newBlockDef(BT_CTR, "CTR1", 0));
  auto* c = static_cast<CTRFncBlkDef*>(ctr.get());
  // The field is a character array, so the accessor yields a pointer to its first character and no
  // address operator is needed. Index 3 is the second input of the counter.
  EXPECT_EQ(editorSpecOf(BT_CTR)->helpers[3].fieldAs<char>()(c), c->resetInput);

  // Every helper that binds a field has an accessor of its kind.
  for (int32_t type = 1; type <= 40; ++type) {
    for (const HelperSpec& s : editorSpecOf(type)->helpers) {
      // The kinds that work on one field of the block; the others find their data without an
      // accessor in the table.
      bool wants = s.kind == K::Input || s.kind == K::Param || s.kind == K::ParamD || s.kind == K::ToggleParam ||
                   s.kind == K::Toggle || s.kind == K::HMS || s.kind == K::Net;
      // Tests both directions: a kind in the list without an accessor fails, and so does a kind
      // outside it that has one. The monostate alternative means that no field is set.
      EXPECT_EQ(wants, !std::holds_alternative<std::monostate>(s.field)) << type;
    }
  }
}

// The bitmap's size from its resource (a device-independent bitmap, with
// or without the file header).
std::pair<int32_t, int32_t> bitmapSize(int id) {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  // A bitmap info header takes 40 bytes, so anything shorter cannot hold the sizes. The result {0,
  // 0} matches no expected size, so a missing picture fails the comparison.
  if (!platform::findProgramResource(platform::kResBitmap, id, &data, &size) || size < 40) return {0, 0};
  // The file header that starts with BM is 14 bytes long; skipping it puts the info header at the
  // front in both cases.
  if (data[0] == 'B' && data[1] == 'M') data += 14;
  int32_t w, h;
  // Width and height are at offsets 4 and 8 of the info header. They are copied because the data
  // need not be aligned for an int32_t.
  std::memcpy(&w, data + 4, 4);
  std::memcpy(&h, data + 8, 4);
  // A negative height marks a bitmap stored from the top row down; -24 therefore counts as 24.
  return {w, h < 0 ? -h : h};
}

TEST(BlockCatalogue, SpecialControlDefinitions) {
  // A type without special controls has a null list and not an empty one, so code that walks the
  // definitions must test for it.
  EXPECT_EQ(editorSpecOf(BT_RDV)->defs, nullptr);
  EXPECT_EQ(editorSpecOf(BT_SCH)->defs, nullptr);

  const ItemDef* slider = findItemDef(1181, editorSpecOf(BT_AI)->defs);
  ASSERT_NE(slider, nullptr);
  // The static_cast below checks nothing itself, so the kind has to be confirmed first.
  ASSERT_TRUE(slider->IsKind(kSliderItemDef));
  auto* s = static_cast<const SliderItemDef*>(slider);
  EXPECT_EQ((std::array<int, 4>{s->flags, s->low, s->high, s->step}), (std::array<int, 4>{1, 0, 40, 1}));

  const ItemDef* ao = findItemDef(1387, editorSpecOf(BT_AO)->defs);
  ASSERT_NE(ao, nullptr);
  // The order of the two pictures matters: exchanging them would swap the images of the button's
  // two states.
  EXPECT_EQ(static_cast<const ButtonItemDef*>(ao)->picture1, 1406);
  EXPECT_EQ(static_cast<const ButtonItemDef*>(ao)->picture2, 1405);
  const ItemDef* pul = findItemDef(1466, editorSpecOf(BT_PUL)->defs);
  EXPECT_EQ(static_cast<const ButtonItemDef*>(pul)->picture1, 106);
  EXPECT_EQ(static_cast<const ButtonItemDef*>(pul)->picture2, 105);

  // Every picture check has two bitmaps of the size of its kind.
  const std::map<int, std::pair<int32_t, int32_t>> sizes = {
      {1404, {23, 23}}, {1405, {23, 23}}, {1406, {23, 23}}, {195, {48, 48}},  {196, {48, 48}},
      {1448, {48, 48}}, {1449, {48, 48}}, {208, {68, 53}},  {209, {68, 53}},  {105, {50, 24}},
      {106, {50, 24}},  {1446, {50, 24}}, {1447, {50, 24}}, {246, {224, 16}}};
  for (const auto& [id, wh] : sizes) EXPECT_EQ(bitmapSize(id), wh) << id;
  int pictures = 0;
  for (int32_t type = 1; type <= 40; ++type) {
    // The list ends with a null pointer, and the list itself may be null; the loop tests both
    // before it reads a definition.
    for (const ItemDef* const* d = editorSpecOf(type)->defs; d != nullptr && *d != nullptr; ++d) {
      if (!(*d)->IsKind(kButtonItemDef)) continue;
      auto* b = static_cast<const ButtonItemDef*>(*d);
      EXPECT_TRUE(sizes.count(b->picture1) && sizes.count(b->picture2)) << type << " " << b->Id();
      ++pictures;
    }
  }
  // Counts button definitions per type, so one shared by two types counts twice. Adding or
  // removing a picture button means changing this number, which also keeps the loop from passing
  // without having checked anything.
  EXPECT_EQ(pictures, 73);
}

// The editors the manager makes by default, over the compiled templates.
class CatalogueEditors : public EditorFixture {
 protected:
  // The fixture's own factory makes nothing here, because the manager set below builds its forms
  // from the catalogue.
  FncBlkEditor* makeEditor(int32_t, Form*, BlkEditorMgrParent*) override { return nullptr; }
  void SetUp() override {
    EditorFixture::SetUp();
    // Replaces the fixture's manager, so it has to follow the base SetUp, and it must come before
    // a test opens a block.
    mgr.reset(makeBlkEditorMgr(pane.get(), &host));
  }
};

// Renders an editor dialog once and prints where the picture is.
void render(FncBlkEditor* e) {
  // Lives as long as the program, so a template is drawn once even if several tests or types use
  // it. The insert reports false for a number already in the set.
  static std::set<int> done;
  int tpl = e->Intl()->TemplateId();
  if (!done.insert(tpl).second) return;
  QDir().mkpath("dialog_png");
  // The folder is relative to the working directory of the test run; the template number in the
  // name keeps the dialogs apart.
  QString path = QDir("dialog_png").absoluteFilePath(QString("blkeditor_%1.png").arg(tpl));
  e->Intl()->Window()->grab().save(path);
  std::cout << "block editor " << tpl << " rendered to " << path.toStdString() << std::endl;
}

// Every type opens its dialog with its caption and its helpers in the
// table's order.
TEST_F(CatalogueEditors, EveryTypeOpensItsDialog) {
  int opened = 0;
  for (const Expected& e : kExpected) {
    platform::DialogTemplate tpl;
    // Loads the template on its own first, so a dialog missing from the resources is reported with
    // its type and number and not as a form that failed to open.
    ASSERT_TRUE(loadDialogTemplate(e.dialog, tpl)) << "type " << e.type << " lacks dialog " << e.dialog;
    std::string name = "B" + std::to_string(e.type);
    CountedPtr<FncBlkDef> b(newAnyBlock(e.type, name.c_str()));
    ASSERT_FALSE(b.isEmpty()) << e.type;
    // A weather block whose location was checked closes without asking.
    if (auto* wv = dynamic_cast<WVFncBlkDef*>(b.get())) wv->validated = true;
    if (auto* wfv = dynamic_cast<WFVFncBlkDef*>(b.get())) wfv->validated = true;
    // The manager finds a block through its device and index, so the block has to be added before
    // it can be opened.
    device->addBlock(b);
    FncBlkEditor* editor = open(b.get());
    ASSERT_NE(editor, nullptr) << e.type;
    EXPECT_EQ(editor->Intl()->TemplateId(), e.dialog);
    EXPECT_EQ(editor->Intl()->Window()->windowTitle().toStdString(), e.caption);
    EXPECT_FALSE(editor->isClosed());
    // The name on the form shows that the common helper has loaded this block, also for the types
    // where it is not the first helper.
    EXPECT_EQ(text(editor, kCtlName), b->getName()) << e.type;
    std::vector<K> kinds;
    // Reads the helpers from the open form itself, which covers the step from the built helpers to
    // the editor that holds them.
    for (int32_t i = 0; i < editor->helperCount(); ++i) kinds.push_back(kindOfHelper(editor->helper(i)));
    EXPECT_EQ(kinds, e.kinds) << "type " << e.type;
    render(editor);
    mgr->CloseEditor();
    // Reading the form after the close relies on the manager keeping it in its cache.
    EXPECT_TRUE(editor->isClosed());
    ++opened;
  }
  EXPECT_EQ(opened, 40);
}

TEST_F(CatalogueEditors, TypeZeroOpensNothing) {
  FncBlkDef* av = add(BT_AV, "AV1");
  // An editor is opened and closed first, so the null checks below would also notice a current
  // editor left over from an earlier block.
  open(av);
  ASSERT_NE(mgr->CurrentEditor(), nullptr);
  mgr->CloseEditor();
  CountedPtr<FncBlkDef> none(newBlockDef(BT_NULL, "N0", 0));
  // newBlockDef may give no block for type 0; then there is nothing to open and the remaining
  // checks are skipped.
  if (!none.isEmpty()) {
    device->addBlock(none);
    open(none.get());
    EXPECT_EQ(mgr->CurrentEditor(), nullptr);
    EXPECT_EQ(mgr->CachedEditor(BT_NULL), nullptr);
  }
}

}  // namespace
