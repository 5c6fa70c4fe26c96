// The catalogue table: one entry a block type, helpers in array order.
#include "editor/fncblk_editor/blkcatalogue.h"

#include <deque>
#include <initializer_list>
#include <memory>
#include <string>

#include "editor/fncblk_editor/blkeditors_ids.h"
#include "editor/fncblk_editor/clkeditorhlp.h"
#include "editor/fncblk_editor/iotypehelpers.h"
#include "editor/fncblk_editor/valuetypehelpers.h"
#include "forms_src/itemdef.h"
#include "model/blk_clock.h"
#include "model/blk_io.h"
#include "model/blk_logic.h"
#include "model/blk_misc.h"
#include "model/blk_pidfx.h"
#include "model/blk_timing.h"
#include "model/blk_value.h"
#include "model/blkunits.h"

namespace {

using K = HelperKind;

HelperSpec common() { return {K::Common}; }
// Carries neither ids nor a field, so a helper of such a kind has to know its controls and its
// part of the block by itself.
HelperSpec own(K kind) { return {kind}; }
// The mask stands between the two ids in the call but is stored apart: In(1009, 8, 1387, f) gives
// ids {1009, 1387, 0, 0, 0, 0} and mask 8. In this catalogue mask 8 goes with an analogPic check
// and mask 4 with a digitalPic one; change both together.
HelperSpec In(int32_t list, int32_t mask, int32_t check, FieldOf<char> f) { return {K::Input, {list, check}, mask, f}; }
// The any id lands in ids[3]. Entries that pass 0 for it define no picture for that helper in
// their control table.
HelperSpec P(int32_t edit, int32_t list, int32_t dyn, int32_t any, FieldOf<BlkParm> f) {
  return {K::Param, {edit, list, dyn, any}, 0, f};
}
// Two ids, on and off, take the place of the single edit id of P, so list, dyn and any each sit
// one slot later: any is ids[4] here but ids[3] there. Code reading ids has to look at the kind
// first.
HelperSpec PD(int32_t on, int32_t off, int32_t list, int32_t dyn, int32_t any, FieldOf<BlkParm> f) {
  return {K::ParamD, {on, off, list, dyn, any}, 0, f};
}
// Uses all six slots of ids; a kind with more controls would need a larger array in HelperSpec.
HelperSpec TP(int32_t pic, int32_t list, int32_t dyn, int32_t any, int32_t h1, int32_t h2, FieldOf<BlkParm> f) {
  return {K::ToggleParam, {pic, list, dyn, any, h1, h2}, 0, f};
}
HelperSpec T(int32_t check, FieldOf<int32_t> f) { return {K::Toggle, {check}, 0, f}; }
// Binds the same field type as T, so fieldAs<int32_t>() succeeds for both; only the kind tells a
// flag from a time unit.
HelperSpec U(int32_t hr, int32_t min, int32_t sec, FieldOf<int32_t> f) { return {K::HMS, {hr, min, sec}, 0, f}; }
HelperSpec Net(int32_t mask, int32_t reg, int32_t addr, FieldOf<RemotePoint> f) {
  return {K::Net, {reg, addr}, mask, f};
}

// Control definitions live as long as the program.
std::deque<std::unique_ptr<ItemDef>>& pool() {
  static std::deque<std::unique_ptr<ItemDef>> items;
  return items;
}
// The pool owns the new definition; callers get a plain pointer to store in a table and must not
// delete it.
template <class D, class... A>
const ItemDef* def(A... args) {
  pool().push_back(std::make_unique<D>(args...));
  return pool().back().get();
}
// The result carries no length, so the null pushed last is the only mark of the end. Each table is
// a vector of its own that is not touched after this call, which keeps the returned data() pointer
// valid when later tables are added.
const ItemDef* const* table(std::initializer_list<const ItemDef*> defs) {
  static std::deque<std::vector<const ItemDef*>> tables;
  tables.emplace_back(defs);
  tables.back().push_back(nullptr);
  return tables.back().data();
}
// A picture check box: first bitmap unchecked, second checked.
const ItemDef* pic(int32_t id, int32_t unchecked, int32_t checked) {
  return def<ButtonItemDef>(id, unchecked, checked, 0);
}
// Analog and digital checks differ only in the unchecked bitmap; the checked one is shared.
const ItemDef* analogPic(int32_t id) { return pic(id, IDB_ANALOG_OFF, IDB_CHECK_ON); }
const ItemDef* digitalPic(int32_t id) { return pic(id, IDB_DIGITAL_OFF, IDB_CHECK_ON); }
// The id is fixed here and repeated as T(1226, ...) in the entries that bind an output edge; a
// change has to reach both.
const ItemDef* outputPic() { return pic(1226, IDB_OUTPUT_OFF, IDB_OUTPUT_ON); }
// Same id as the first argument of the TP helpers in the PID and TST entries, so the picture and
// its helper meet on one control.
const ItemDef* actionPic() { return pic(1116, IDB_ACTION_REVERSE, IDB_ACTION_DIRECT); }
const ItemDef* edgePic(int32_t id) { return pic(id, IDB_EDGE_RISE, IDB_EDGE_FALL); }

// A null-terminated copy of a fixed list.
const char* const* nulled(const char* const* names, int32_t count) {
  static std::deque<std::vector<const char*>> lists;
  lists.emplace_back(names, names + count);
  lists.back().push_back(nullptr);
  return lists.back().data();
}
const ItemDef* combo(int32_t id, const char* const* names, int32_t count) {
  return def<ComboItemDef>(id, nulled(names, count), 0);
}
constexpr int32_t kFormatListId = 1080;
// Makes a new definition and a new name list at each call, so no two entries share one format list
// definition.
const ItemDef* formats() { return combo(kFormatListId, formatNames, kFormatChoiceCount); }

// The system items of an ordinary device; the helper refills the list by the
// device's type.
const char* const* sysItems() {
  static std::vector<const char*> names;
  static std::deque<std::string> texts;
  if (names.empty()) {
    for (int32_t i = 0; i < sysItemCount(0); ++i) names.push_back(texts.emplace_back(sysItemEntry(0, i).name).c_str());
    names.push_back(nullptr);
  }
  return names.data();
}


// The position of an entry is its key: editorSpecOf reads index type - 1 and does not look at the
// type field. Entries must therefore stay in the order of the type numbers without a gap; one
// inserted in the middle would give every later type its neighbour's editor. Control ids are
// reused between entries with other roles, so an id has a meaning only together with its dialog.
std::vector<EditorSpec> build() {
  std::vector<EditorSpec> c;
  c.push_back({BT_AI, IDD_AI_EDITOR, "Analog Input Editor", {common(), own(K::AI)},
               table({formats(), def<ComboItemDef>(1006, aiInputTypeNames, 0),
                      def<SliderItemDef>(1181, SliderItemDef::kLive, 0, 40, 1, 0)})});
  // The check id 1387 appears twice, in the helper and in the picture; the two must stay equal.
  c.push_back({BT_AO, IDD_AO_EDITOR, "Analog Output Editor",
               {common(), In(1009, 8, 1387, fieldOf(&AOFncBlkDef::input)), own(K::AO)},
               table({formats(), def<ComboItemDef>(1451, aoOutputTypeNames, 0), analogPic(1387)})});
  // The bitmaps come from the table and not from the helper: 1466 shows a contact here but an edge
  // in the pulse and counter entries, with the same T helper.
  c.push_back({BT_DI, IDD_DI_EDITOR, "Digital Input Editor", {common(), T(1466, fieldOf(&DIFncBlkDef::normallyOpen))},
               table({pic(1466, IDB_CONTACT_OPEN, IDB_CONTACT_CLOSED)})});
  c.push_back({BT_DO, IDD_DO_EDITOR, "Digital Output Editor",
               {common(), In(1053, 4, 1388, fieldOf(&DOFncBlkDef::input))}, table({outputPic(), digitalPic(1388)})});
  c.push_back({BT_AV, IDD_AV_EDITOR, "Analog Value Editor", {common(), own(K::AV)}, table({formats()})});
  // No control definitions at all, so defs is null and not an empty table; whoever walks defs has
  // to test for that first.
  c.push_back({BT_DV, IDD_DV_EDITOR, "Digital Value Editor", {common(), own(K::DV)}, nullptr});
  c.push_back({BT_FX, IDD_FX_EDITOR, "f(x) Editor", {common(), own(K::FX)}, table({formats()})});
  // Shows the pairing the other entries follow too: a non-zero any id of a P helper has an
  // analogPic, that of a PD or TP helper a digitalPic. Here eight P helpers match eight analog
  // pictures, while 1400 belongs to enable and 1401 to action. A new parameter needs both its
  // helper and its picture.
  c.push_back({BT_PID, IDD_PID_EDITOR, "Proportional-Integral-Derivative Editor",
               {common(), P(1133, 1127, 1128, 1393, fieldOf(&PIDFncBlkDef::pv)),
                P(1134, 1129, 1130, 1394, fieldOf(&PIDFncBlkDef::setPoint)),
                P(1132, 1125, 1126, 1395, fieldOf(&PIDFncBlkDef::proportional)),
                P(1131, 1123, 1124, 1396, fieldOf(&PIDFncBlkDef::integral)),
                P(1117, 1119, 1122, 1397, fieldOf(&PIDFncBlkDef::derivative)),
                P(1118, 1120, 1121, 1398, fieldOf(&PIDFncBlkDef::deadbandIncreasing)),
                P(1141, 1140, 1139, 1434, fieldOf(&PIDFncBlkDef::deadbandDecreasing)),
                TP(1116, 1143, 1142, 1401, 1435, 1436, fieldOf(&PIDFncBlkDef::action)),
                P(1137, 1136, 1135, 1399, fieldOf(&PIDFncBlkDef::rampRate)),
                PD(1266, 1265, 1234, 1138, 1400, fieldOf(&PIDFncBlkDef::enable)), own(K::PID)},
               table({actionPic(), analogPic(1393), analogPic(1394), analogPic(1395), analogPic(1396),
                      analogPic(1397), analogPic(1398), analogPic(1434), analogPic(1399), digitalPic(1400),
                      digitalPic(1401)})});
  // Cycle time is held in two fields, the value bound by P and its unit bound by U, so the two
  // helpers belong together.
  c.push_back({BT_PWM, IDD_PWM_EDITOR, "Pulse-Width Modulation Editor",
               {common(), P(1150, 1148, 1149, 1370, fieldOf(&PWMFncBlkDef::input)),
                P(1145, 1146, 1147, 1371, fieldOf(&PWMFncBlkDef::cycleTime)),
                T(1226, fieldOf(&PWMFncBlkDef::outputEdge)),
                U(1343, 1344, 1427, fieldOf(&PWMFncBlkDef::cycleTimeUnit))},
               table({outputPic(), analogPic(1370), analogPic(1371)})});
  c.push_back({BT_LVD, IDD_LVD_EDITOR, "Level Detector Editor",
               {common(), P(1097, 1093, 1094, 1391, fieldOf(&LVDFncBlkDef::input)),
                P(1098, 1095, 1096, 1392, fieldOf(&LVDFncBlkDef::threshold)),
                T(1226, fieldOf(&LVDFncBlkDef::outputEdge)), own(K::LVD)},
               table({outputPic(), analogPic(1391), analogPic(1392)})});
  // An example of reused ids: 1143 is the edit of the pulse width here, but a list of the action
  // parameter in the PID entry.
  c.push_back({BT_PUL, IDD_PUL_EDITOR, "Pulse Editor",
               {common(), PD(1290, 1289, 1142, 1288, 1368, fieldOf(&PULFncBlkDef::input)),
                T(1466, fieldOf(&PULFncBlkDef::slope)), T(1114, fieldOf(&PULFncBlkDef::shape)),
                P(1143, 1140, 1141, 1369, fieldOf(&PULFncBlkDef::pulseWidth)),
                U(1343, 1344, 1427, fieldOf(&PULFncBlkDef::pulseWidthUnit))},
               table({edgePic(1466), digitalPic(1368), analogPic(1369), pic(1114, IDB_SHAPE_ONE, IDB_SHAPE_TWO)})});
  // Each edge toggle follows the input it qualifies: 1466 goes with the count input, 1158 with the
  // reset input. The ids 1157, 1158 and 1390 return as the same trio in the CI and EM entries.
  c.push_back({BT_CTR, IDD_CTR_EDITOR, "Counter Editor",
               {common(), In(1076, 4, 1389, fieldOf(&CTRFncBlkDef::countInput)),
                T(1466, fieldOf(&CTRFncBlkDef::countEdge)), In(1157, 4, 1390, fieldOf(&CTRFncBlkDef::resetInput)),
                T(1158, fieldOf(&CTRFncBlkDef::resetEdge)), own(K::CTR)},
               table({formats(), edgePic(1466), edgePic(1158), digitalPic(1389), digitalPic(1390)})});
  // The list behind sysItems() is static, so the pointer kept in the definition stays valid.
  c.push_back({BT_SYS, IDD_SYS_EDITOR, "System Value Editor", {common(), own(K::SYS)},
               table({formats(), def<ComboItemDef>(1085, sysItems(), 0)})});
  // 1380 is the address edit here, while the TST entry uses that number for a check picture.
  c.push_back({BT_RAV, IDD_RAV_EDITOR, "Remote Analog Value Editor",
               {common(), P(1352, 1356, 1353, 0, fieldOf(&RAVFncBlkDef::timeout)),
                P(1351, 1222, 1354, 0, fieldOf(&RAVFncBlkDef::defaultValue)),
                Net(8, 1063, 1380, fieldOf(&RAVFncBlkDef::source)),
                U(1345, 1346, 1428, fieldOf(&RAVFncBlkDef::timeoutUnit))},
               table({formats()})});
  // The default is digital, hence PD with an on and off pair where the analog entry has P with an
  // edit. The register and address ids also differ from those of the analog entry.
  c.push_back({BT_RDV, IDD_RDV_EDITOR, "Remote Digital Value Editor",
               {common(), P(1352, 1356, 1357, 0, fieldOf(&RDVFncBlkDef::timeout)),
                PD(1359, 1360, 1222, 1358, 0, fieldOf(&RDVFncBlkDef::defaultValue)),
                Net(4, 1383, 1382, fieldOf(&RDVFncBlkDef::source)),
                U(1345, 1346, 1428, fieldOf(&RDVFncBlkDef::timeoutUnit))},
               nullptr});
  c.push_back({BT_PIR, IDD_PIR_EDITOR, "PIR Editor", {common(), own(K::PIR)}, table({formats()})});
  // The two inputs are full parameters, while the selector is a plain source name and so takes In
  // with the digital mask.
  c.push_back({BT_SEL, IDD_SEL_EDITOR, "Select Analog Editor ",
               {common(), P(1221, 1217, 1218, 1372, fieldOf(&SELFncBlkDef::inputA)),
                P(1224, 1223, 1222, 1373, fieldOf(&SELFncBlkDef::inputB)),
                In(1164, 4, 1374, fieldOf(&SELFncBlkDef::selector))},
               table({formats(), analogPic(1372), analogPic(1373), digitalPic(1374)})});
  c.push_back({BT_SELD, IDD_SELD_EDITOR, "Select Digital Editor",
               {common(), PD(1246, 1247, 1221, 1218, 1375, fieldOf(&SELDFncBlkDef::inputA)),
                PD(1076, 1465, 1224, 1222, 1376, fieldOf(&SELDFncBlkDef::inputB)),
                In(1164, 4, 1377, fieldOf(&SELDFncBlkDef::selector)), T(1226, fieldOf(&SELDFncBlkDef::outputEdge))},
               table({outputPic(), digitalPic(1375), digitalPic(1376), digitalPic(1377)})});
  // Table and helpers list the checks in different orders; what ties a picture to its helper is
  // the id, not the position.
  c.push_back({BT_TST, IDD_TST_EDITOR, "TST Editor",
               {common(), P(1133, 1127, 1128, 1378, fieldOf(&TSTFncBlkDef::input)),
                P(1134, 1129, 1130, 1379, fieldOf(&TSTFncBlkDef::setPoint)),
                P(1118, 1120, 1121, 1380, fieldOf(&TSTFncBlkDef::deadbandOn)),
                P(1126, 1125, 1124, 1382, fieldOf(&TSTFncBlkDef::deadbandOff)),
                P(1119, 1123, 1122, 1381, fieldOf(&TSTFncBlkDef::hysteresis)),
                TP(1116, 1143, 1142, 1401, 1435, 1436, fieldOf(&TSTFncBlkDef::action)),
                U(1343, 1344, 1427, fieldOf(&TSTFncBlkDef::hysteresisUnit)),
                T(1226, fieldOf(&TSTFncBlkDef::outputEdge))},
               table({outputPic(), actionPic(), analogPic(1380), analogPic(1382), analogPic(1381), analogPic(1378),
                      analogPic(1379), digitalPic(1401)})});
  c.push_back({BT_AND, IDD_AND_EDITOR, "AND Editor",
               {common(), PD(1246, 1247, 1221, 1218, 1382, fieldOf(&ANDFncBlkDef::inputA)),
                PD(1076, 1465, 1224, 1222, 1383, fieldOf(&ANDFncBlkDef::inputB)),
                T(1226, fieldOf(&ANDFncBlkDef::outputEdge))},
               table({outputPic(), digitalPic(1382), digitalPic(1383)})});
  // Same helpers as the AND entry but other ids, for example 1078 and not 1246 for the on control
  // of input A, so the two lines cannot be copied over each other.
  c.push_back({BT_OR, IDD_OR_EDITOR, "OR Editor",
               {common(), PD(1078, 1317, 1221, 1223, 1384, fieldOf(&ORFncBlkDef::inputA)),
                PD(1320, 1300, 1224, 1296, 1385, fieldOf(&ORFncBlkDef::inputB)),
                T(1226, fieldOf(&ORFncBlkDef::outputEdge))},
               table({outputPic(), digitalPic(1384), digitalPic(1385)})});
  // Two delays with a unit each need two separate id triples: 1343, 1344, 1427 for the on delay
  // and 1345, 1346, 1428 for the off delay.
  c.push_back({BT_DLY, IDD_DLY_EDITOR, "Delay Editor",
               {common(), PD(1293, 1292, 1221, 1291, 1401, fieldOf(&DLYFncBlkDef::input)),
                P(1120, 1125, 1124, 1403, fieldOf(&DLYFncBlkDef::onDelay)),
                P(1228, 1229, 1227, 1402, fieldOf(&DLYFncBlkDef::offDelay)),
                T(1226, fieldOf(&DLYFncBlkDef::outputEdge)),
                U(1345, 1346, 1428, fieldOf(&DLYFncBlkDef::offDelayUnit)),
                U(1343, 1344, 1427, fieldOf(&DLYFncBlkDef::onDelayUnit))},
               table({outputPic(), digitalPic(1401), analogPic(1403), analogPic(1402)})});
  c.push_back({BT_TBL, IDD_TBL_EDITOR, "Table Editor",
               {common(), In(1231, 8, 1386, fieldOf(&TBLFncBlkDef::input)), own(K::TBL)},
               table({formats(), analogPic(1386)})});
  c.push_back({BT_DSP, IDD_DSP_EDITOR, "Display Control Block Editor",
               {common(), In(1241, 8, 1384, fieldOf(&DSPFncBlkDef::input))}, table({analogPic(1384)})});
  // This table does not come from table(), so keeping it alive and ending it with a null is up to
  // clockEditorItemDefs().
  c.push_back({BT_CLK, IDD_CLK_EDITOR, "Clock Editor", {common(), own(K::CLK)},
               clockEditorItemDefs()});
  c.push_back({BT_SNP, IDD_SNP_EDITOR, "Snapshot Editor",
               {common(), T(1456, fieldOf(&SNPFncBlkDef::triggerSlope)),
                In(1458, 4, 1457, fieldOf(&SNPFncBlkDef::trigger)), own(K::SNP)},
               table({digitalPic(1457), edgePic(1456)})});
  // The block's own helper stands before the common one, as in the WFV and SCH entries; in the
  // entries other than these and SCAN the common one leads. Helpers are kept in array order, so do
  // not sort them.
  c.push_back({BT_WV, IDD_WV_EDITOR, "Weather Value Editor", {own(K::WV), common()},
               table({formats(), combo(1348, weatherItems, kWeatherItemCount)})});
  // 1348 holds the forecast items here but the weather items in the WV entry.
  c.push_back({BT_WFV, IDD_WFV_EDITOR, "Weather Forecast Value Editor", {own(K::WFV), common()},
               table({formats(), combo(1348, forecastItems, kForecastItemCount),
                      combo(1026, forecastDays, kForecastDayCount)})});
  c.push_back({BT_TXT, IDD_TXT_EDITOR, "Text Editor",
               {common(), P(1063, 1368, 1369, 1385, fieldOf(&TXTFncBlkDef::input)), own(K::TXT)},
               table({formats(), analogPic(1385)})});
  // The input parameter comes before the common helper, and the block's own helper comes last.
  c.push_back({BT_SCAN, IDD_SCAN_EDITOR, "SCAN Editor",
               {PD(1378, 1379, 1377, 1374, 1376, fieldOf(&SCANFncBlkDef::input)), common(),
                P(1399, 1381, 1375, 1380, fieldOf(&SCANFncBlkDef::scanRate)),
                P(1400, 1384, 1382, 1383, fieldOf(&SCANFncBlkDef::scanPause)), own(K::SCAN)},
               table({formats(), digitalPic(1376), analogPic(1380), analogPic(1383)})});
  // Shares the kind FX with the BT_FX entry, so that helper serves two block types and cannot tell
  // from its kind which one it edits.
  c.push_back({BT_FXD, IDD_FXD_EDITOR, "f(x) Editor", {common(), own(K::FX)}, table({formats()})});
  c.push_back({BT_RTC, IDD_RTC_EDITOR, "Real-Time Clock Editor", {common(), own(K::RTC)},
               table({formats(), combo(1452, rtcItems, kRtcItemCount)})});
  c.push_back({BT_SCH, IDD_SCH_EDITOR, "Schedule Editor", {own(K::SCH), common()}, nullptr});
  c.push_back({BT_CI, IDD_CI_EDITOR, "Pulse Count Input Editor",
               {common(), own(K::CI), In(1157, 4, 1390, fieldOf(&CIFncBlkDef::reset)),
                T(1158, fieldOf(&CIFncBlkDef::resetEdge))},
               table({formats(), edgePic(1158), digitalPic(1390)})});
  c.push_back({BT_FI, IDD_FI_EDITOR, "Frequency Input Editor", {common(), own(K::FI)}, table({formats()})});
  // The input is analog, so 1075 gets an analogPic; in the WDV entry the same id belongs to a PD
  // helper and gets a digitalPic.
  c.push_back({BT_WAV, IDD_WAV_EDITOR, "Write Analog Value Editor",
               {common(), P(1067, 1069, 1064, 1075, fieldOf(&WAVFncBlkDef::input)),
                P(1068, 1070, 1065, 0, fieldOf(&WAVFncBlkDef::threshold)),
                P(1355, 1223, 1357, 0, fieldOf(&WAVFncBlkDef::rate)),
                PD(1073, 1072, 1071, 1066, 1074, fieldOf(&WAVFncBlkDef::scanOn)),
                Net(8, 1063, 1380, fieldOf(&WAVFncBlkDef::target)),
                U(1345, 1346, 1427, fieldOf(&WAVFncBlkDef::rateUnit))},
               table({formats(), digitalPic(1074), analogPic(1075)})});
  c.push_back({BT_WDV, IDD_WDV_EDITOR, "Write Digital Value Editor",
               {common(), PD(1478, 1477, 1069, 1064, 1075, fieldOf(&WDVFncBlkDef::input)),
                P(1355, 1223, 1357, 0, fieldOf(&WDVFncBlkDef::rate)),
                PD(1073, 1072, 1071, 1066, 1074, fieldOf(&WDVFncBlkDef::scanOn)),
                Net(4, 1063, 1380, fieldOf(&WDVFncBlkDef::target)),
                U(1345, 1346, 1427, fieldOf(&WDVFncBlkDef::rateUnit))},
               table({formats(), digitalPic(1074), digitalPic(1075)})});
  c.push_back({BT_EM, IDD_EM_EDITOR, "Email Editor",
               {common(), own(K::EM), In(1157, 4, 1390, fieldOf(&EMFncBlkDef::trigger)),
                T(1158, fieldOf(&EMFncBlkDef::triggerEdge))},
               table({formats(), edgePic(1158), digitalPic(1390)})});
  // Uses the same five ids as input A of the SELD entry, though in a dialog of its own.
  c.push_back({BT_LCDADMIN, IDD_LCDADMIN_EDITOR, "Unlock Admin Display Block Editor",
               {common(), PD(1246, 1247, 1221, 1218, 1375, fieldOf(&LCDADMINFncBlkDef::unlock))},
               table({digitalPic(1375)})});
  c.push_back({BT_LCDBRIGHTNESS, IDD_LCDBRIGHTNESS_EDITOR, "Display Brightness Block Editor",
               {common(), P(1221, 1217, 1218, 1372, fieldOf(&LCDBRIGHTNESSFncBlkDef::brightness)),
                P(1224, 1223, 1222, 1373, fieldOf(&LCDBRIGHTNESSFncBlkDef::backlightMode))},
               table({analogPic(1372), analogPic(1373)})});
  return c;
}

}  // namespace

const EditorSpec* editorSpecOf(int32_t type) {
  // Built on the first call and not changed afterwards, so the returned pointers stay valid until
  // the program ends. Initialisation of a local static runs once even when several threads call.
  static const std::vector<EditorSpec> catalogue = build();
  // With 40 entries, type 1 reads index 0 and type 40 index 39; 0, negative numbers and 41 give
  // null.
  if (type < 1 || type > static_cast<int32_t>(catalogue.size())) return nullptr;
  return &catalogue[type - 1];
}
