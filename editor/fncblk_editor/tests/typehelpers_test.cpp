// The snapshot, table, text, e-mail and schedule helpers over their own
// dialogs.
#include <gtest/gtest.h>

#include <QComboBox>
#include <cstring>

#include "editor/fncblk_editor/blkeditors_ids.h"
#include "editor/fncblk_editor/typehelpers.h"
#include "editor_fixture.h"
#include "forms_src/form_item.h"
#include "model/blk_clock.h"
#include "model/blk_misc.h"

namespace {

class TypeHelpers : public EditorFixture {
 protected:
  void registerTemplates() override {}
  FncBlkEditor* makeEditor(int32_t type, Form* parent, BlkEditorMgrParent* h) override {
    EditorHelpers hs;
    int tpl = 0;
    if (type == BT_SNP) {
      tpl = IDD_SNP_EDITOR;
      hs.push_back(std::make_unique<SNPFncBlkEditorHlp>());
    } else if (type == BT_SCH) {
      tpl = IDD_SCH_EDITOR;
      hs.push_back(std::make_unique<SCHFncBlkEditorHlp>());
    } else if (type == BT_TBL) {
      tpl = IDD_TBL_EDITOR;
      hs.push_back(std::make_unique<TBLFncBlkEditorHlp>());
    } else if (type == BT_TXT) {
      tpl = IDD_TXT_EDITOR;
      hs.push_back(std::make_unique<TXTFncBlkEditorHlp>());
    } else if (type == BT_EM) {
      tpl = IDD_EM_EDITOR;
      hs.push_back(std::make_unique<EMFncBlkEditorHlp>());
    } else {
      return nullptr;
    }
    // The schedule helper takes the register before the common helper.
    auto common = std::make_unique<FncBlkEditorHlp>();
    if (type == BT_SCH) hs.push_back(std::move(common));
    else hs.insert(hs.begin(), std::move(common));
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

TEST_F(TypeHelpers, SnapshotListReadBackWhole) {
  auto* snp = static_cast<SNPFncBlkDef*>(add(BT_SNP, "SNP1"));
  open(snp);
  std::string typed;
  for (int i = 0; i < 1500; ++i) typed += "Pt" + std::to_string(i) + "\n";  // past the reported text's limit
  mgr->CurrentEditor()->SetText(1459, typed.c_str());
  TextValue reported(text(1459));
  ASSERT_EQ(std::strlen(reported.Text()), TextValue::kMaxText);
  EXPECT_TRUE(mgr->CurrentEditor()->newvalue(1459, reported, -1));
  ASSERT_EQ(snp->points->Count(), 1500);
  EXPECT_STREQ(snp->points->Get(1499), "Pt1499");
}

TEST_F(TypeHelpers, TextListAndDefaults) {
  auto* txt = static_cast<TXTFncBlkDef*>(add(BT_TXT, "TXT1"));
  open(txt);
  FncBlkEditor* ed = mgr->CurrentEditor();
  auto* lists = qobject_cast<QComboBox*>(widget(ed, IDC_TXT_DEFAULT_LIST));
  ASSERT_NE(lists, nullptr);
  ASSERT_EQ(lists->count(), 2);
  EXPECT_EQ(lists->itemText(0).toStdString(), "Weather Value");
  EXPECT_EQ(lists->itemText(1).toStdString(), "High Low");
  // Typed lines: sorted, kept, and the display states follow.
  EXPECT_TRUE(value(IDC_TXT_LIST, "2,Warm\r\n1,Cold\r\nrubbish\r\n"));
  ASSERT_EQ(txt->labels.entries.size(), 2u);
  EXPECT_STREQ(txt->labels.entries[0].label, "Cold");
  EXPECT_EQ(text(IDC_TXT_LIST), "1.000000,  Cold\n2.000000,  Warm\n");
  ASSERT_EQ(txt->units.states.size(), 2u);
  EXPECT_STREQ(txt->units.states[1].name, "Warm");
  // "Use Default" with the first list, then with "High Low".
  EXPECT_TRUE(ed->Action(IDC_TXT_USE_DEFAULT));
  ASSERT_EQ(txt->labels.entries.size(), 17u);
  EXPECT_STREQ(txt->labels.entries[16].label, "Storm");
  EXPECT_TRUE(ed->newselect(IDC_TXT_DEFAULT_LIST, 1, 1));
  EXPECT_TRUE(ed->Action(IDC_TXT_USE_DEFAULT));
  ASSERT_EQ(txt->labels.entries.size(), 4u);
  EXPECT_STREQ(txt->labels.entries[0].label, "Lowest");
  EXPECT_STREQ(txt->labels.entries[3].label, "Highest");
  EXPECT_EQ(text(IDC_TXT_LIST), "1.000000,  Lowest\n2.000000,  Low\n3.000000,  High\n4.000000,  Highest\n");
  ASSERT_EQ(txt->units.states.size(), 4u);
  EXPECT_EQ(txt->units.low, 1.0f);
  EXPECT_EQ(txt->units.high, 4.0f);
  mgr->CloseEditor();
  EXPECT_EQ(comm.changes, std::vector<uint32_t>{8});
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
