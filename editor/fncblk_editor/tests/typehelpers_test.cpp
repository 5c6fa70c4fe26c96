// The snapshot, e-mail and schedule helpers over dialogs with their controls.
#include <gtest/gtest.h>

#include <cstring>

#include "editor/fncblk_editor/typehelpers.h"
#include "editor_fixture.h"
#include "forms_src/form_item.h"
#include "model/blk_clock.h"
#include "model/blk_misc.h"

namespace {

constexpr int kSnpTpl = 5603;
constexpr int kSchTpl = 5604;
constexpr int kEmTpl = 5605;
constexpr int kTblTpl = 5606;

platform::DialogTemplate withEdits(const char* caption, std::vector<std::pair<int, uint32_t>> edits) {
  using namespace platform::ui;
  platform::DialogTemplate t;
  t.cx = 260;
  t.cy = 200;
  t.style = kWsPopup | kWsCaption | kWsSysMenu;
  t.caption = caption;
  t.fontName = "MS Shell Dlg";
  int y = 4;
  for (auto [id, style] : edits) {
    t.controls.push_back({"EDIT", "", id, kWsChild | kWsVisible | style, 0, 8, y, 100, 10});
    y += 12;
  }
  t.controls.push_back({"BUTTON", "Cancel", kCtlCancel, kWsChild, 0, 0, 0, 10, 10});
  return t;
}

class TypeHelpers : public EditorFixture {
 protected:
  void registerTemplates() override {
    registerDialogTemplate(kSnpTpl, withEdits("Snapshot", {{1459, platform::ui::kEsMultiLine}, {1455, 0}}));
    std::vector<std::pair<int, uint32_t>> sch{{kCtlRegister, 0}, {1049, 0}};
    for (int id = 1063; id <= 1075; ++id) sch.push_back({id, 0});
    for (int id = 1092; id <= 1105; ++id) sch.push_back({id, 0});
    registerDialogTemplate(kSchTpl, withEdits("Schedule", sch));
    registerDialogTemplate(kTblTpl, withEdits("Table", {{1230, platform::ui::kEsMultiLine}}));
    registerDialogTemplate(kEmTpl, withEdits("E-mail", {{1077, 0}, {1065, 0}, {1064, platform::ui::kEsMultiLine}}));
  }
  FncBlkEditor* makeEditor(int32_t type, Form* parent, BlkEditorMgrParent* h) override {
    EditorHelpers hs;
    int tpl = 0;
    if (type == BT_SNP) {
      tpl = kSnpTpl;
      hs.push_back(std::make_unique<SNPFncBlkEditorHlp>());
    } else if (type == BT_SCH) {
      tpl = kSchTpl;
      hs.push_back(std::make_unique<SCHFncBlkEditorHlp>());
    } else if (type == BT_TBL) {
      tpl = kTblTpl;
      hs.push_back(std::make_unique<TBLFncBlkEditorHlp>());
    } else if (type == BT_EM) {
      tpl = kEmTpl;
      hs.push_back(std::make_unique<EMFncBlkEditorHlp>());
    } else {
      return nullptr;
    }
    hs.push_back(std::make_unique<FncBlkEditorHlp>());
    return new FncBlkEditor(tpl, nullptr, parent, h, std::move(hs));
  }
};

TEST_F(TypeHelpers, SnapshotNamesOnOneLineBecomeEntries) {
  auto* snp = static_cast<SNPFncBlkDef*>(add(BT_SNP, "SNP1"));
  open(snp);
  EXPECT_TRUE(value(1459, "AI1,AV2 DV3"));
  ASSERT_EQ(snp->points->Count(), 3);
  EXPECT_STREQ(snp->points->Get(0), "AI1");
  EXPECT_STREQ(snp->points->Get(1), "AV2");
  EXPECT_STREQ(snp->points->Get(2), "DV3");
  EXPECT_EQ(snapshotPointsText(snp), "AI1\r\nAV2\r\nDV3\r\n");
  EXPECT_EQ(host.edits, 1);
  mgr->CloseEditor();
  EXPECT_EQ(comm.changes, std::vector<uint32_t>{2});
}

TEST_F(TypeHelpers, SnapshotListHasNoLengthLimit) {
  auto* snp = static_cast<SNPFncBlkDef*>(add(BT_SNP, "SNP1"));
  std::string typed;
  for (int i = 0; i < 2000; ++i) typed += "Point" + std::to_string(i) + "\r\n";  // past 8192 bytes
  snapshotPointsParse(snp, typed.c_str());
  ASSERT_EQ(snp->points->Count(), 2000);
  EXPECT_EQ(snapshotPointsText(snp), typed);
  // The helper reads whatever text the control reports (the forms
  // framework's TextValue itself stops at 8191 characters).
  struct LongText : FormValue {
    std::string t;
    const char* Text() const override { return t.c_str(); }
  } v;
  v.t = typed;
  open(snp);
  EXPECT_TRUE(mgr->CurrentEditor()->newvalue(1459, v, -1));
  EXPECT_EQ(snp->points->Count(), 2000);
}

TEST_F(TypeHelpers, ScheduleRegisterColumn) {
  auto* sch = static_cast<SCHFncBlkDef*>(add(BT_SCH, "SCH1", 100));
  open(sch);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(text(1063 + 2 * i), std::to_string(101 + i));
    EXPECT_EQ(text(1093 + 2 * i), std::to_string(108 + i));
  }
  EXPECT_TRUE(value(kCtlRegister, "200"));
  EXPECT_EQ(sch->reg, 200);
  EXPECT_EQ(text(1063), "201");
  EXPECT_EQ(text(1105), "214");
  EXPECT_TRUE(value(1092, "480"));
  EXPECT_EQ(sch->endMinutes[0], 480);
  mgr->CloseEditor();
  auto* none = static_cast<SCHFncBlkDef*>(add(BT_SCH, "SCH2"));
  open(none);
  EXPECT_EQ(text(1063), "");
  EXPECT_EQ(text(1105), "");
}

TEST_F(TypeHelpers, MailTextsCutToTheirFields) {
  auto* em = static_cast<EMFncBlkDef*>(add(BT_EM, "EM1"));
  open(em);
  EXPECT_TRUE(value(1077, "ops@example.org"));
  EXPECT_TRUE(value(1065, std::string(300, 't').c_str()));
  EXPECT_TRUE(value(1064, "Boiler alarm"));
  EXPECT_STREQ(em->to, "ops@example.org");
  EXPECT_EQ(std::strlen(em->title), 255u);
  EXPECT_STREQ(em->message, "Boiler alarm");
  mgr->CloseEditor();
  open(em);
  EXPECT_EQ(text(1077), "ops@example.org");
  EXPECT_EQ(comm.changes, std::vector<uint32_t>{8});
}

TEST_F(TypeHelpers, TablePointsShowAsKept) {
  auto* tbl = static_cast<TBLFncBlkDef*>(add(BT_TBL, "TBL1"));
  open(tbl);
  EXPECT_TRUE(value(1230, "10, 1\r\n0, 0\r\n"));
  ASSERT_EQ(tbl->points.points.size(), 2u);
  EXPECT_FLOAT_EQ(tbl->points.points[0].x, 0.0f);  // sorted by x
  EXPECT_FLOAT_EQ(tbl->points.points[1].y, 1.0f);
  // The edit shows the sorted list as kept (the control keeps line feeds only).
  EXPECT_EQ(text(1230), "0.000000,  0.000000\n10.000000,  1.000000\n");
}

}  // namespace
