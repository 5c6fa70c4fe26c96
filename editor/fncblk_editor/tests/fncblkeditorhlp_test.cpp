// The common block fields: names checked and carried into every reference,
// registers checked against the other blocks, the change check at the close
// and the help topics.
#include <gtest/gtest.h>

#include <cstring>

#include "editor_fixture.h"
#include "forms_src/form_item.h"
#include "model/blk_pidfx.h"
#include "model/project_mgr_impl.h"
#include "qvtoolslib/pathparts.h"

namespace {

// A project that keeps the renames asked of its pages.
struct RecordingProject : ProjectMgrImpl {
  // Old and new block name of each request, in order.
  std::vector<std::pair<std::string, std::string>> renames;
  void renameCordInPages(DefCord oldCord, DefCord newCord) override {
    renames.emplace_back(oldCord.blockName, newCord.blockName);
    // The project's own handling still runs, so recording does not change what a rename does.
    ProjectMgrImpl::renameCordInPages(oldCord, newCord);
  }
};

class CommonFields : public EditorFixture {
 protected:
  // Ignores the type: any block opens in the common dialog with the common helper alone, so what
  // the tests see comes from that helper.
  FncBlkEditor* makeEditor(int32_t, Form* parent, BlkEditorMgrParent* h) override {
    EditorHelpers hs;
    hs.push_back(std::make_unique<FncBlkEditorHlp>());
    return new FncBlkEditor(kBlockTpl, nullptr, parent, h, std::move(hs));
  }
};

// A name is cut to 15 characters, then checked for being empty, reserved or used by another block,
// without regard to case. A refused name gives one warning, and both block and control keep the
// old name. The block's own name in another case, av1 for AV1, is accepted.
TEST_F(CommonFields, NameChecks) {
  struct Case {
    const char* typed;
    const char* message;  // empty: accepted
    const char* stored;
  } cases[] = {
      {"fan", "The name 'fan' is a reserved name and can not be used as a block name", "AV1"},
      {"KLOCK", "The name 'KLOCK' is a reserved name and can not be used as a block name", "AV1"},
      {"ai2", "The name 'ai2' is used by another block name", "AV1"},
      {"", "A block name can not be empty", "AV1"},
      {"  ", "A block name can not be empty", "AV1"},
      {"av1", "", "av1"},
      {"Supply_Air_Temperature", "", "Supply_Air_Temp"},
      // Cut to 15 characters before the checks: the cut name is taken.
      {"AI2_and_more_text", "The name 'AI2_and_more_te' is used by another block name", "AV1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // A new device for each case, so that a name accepted in one does not count as taken in the
    // next.
    device.reset(newDefaultDevice(21, "Dev", 7, 0));
    device->setParent(&comm);
    add(BT_AV, "AI2_and_more_te");
    add(BT_AV, "AI2");
    FncBlkDef* b = add(BT_AV, "AV1");
    open(b);
    MessageCatcher catcher;
    // True for refused names too: the event was handled either way, and the stored name tells the
    // difference.
    EXPECT_TRUE(value(kCtlName, c.typed));
    EXPECT_STREQ(b->blockName, c.stored);
    EXPECT_EQ(text(kCtlName), c.stored);
    if (*c.message == '\0') {
      EXPECT_TRUE(catcher.texts.empty());
    } else {
      // Stops the test unless there is exactly one box, as the lines below index the lists.
      ASSERT_EQ(catcher.texts.size(), 1u);
      EXPECT_EQ(catcher.texts[0], c.message);
      EXPECT_EQ(catcher.captions[0], "Warning ...");
    }
    mgr->CloseEditor();
  }
}

// The block is built with a reserved name, which is possible without the editor's check. The
// editor then does not let the user change it.
TEST_F(CommonFields, ReservedNameKeepsTheEditDisabled) {
  FncBlkDef* b = add(BT_AV, "Fan");
  FncBlkEditor* e = open(b);
  EXPECT_FALSE(e->Intl()->Window()->control(kCtlName)->widget->isEnabled());
}

TEST_F(CommonFields, RenameReachesLinksDisplayAndPages) {
  auto* project = new RecordingProject;
  // The project is global and owned by this pointer. The plain pointer beside it is valid until
  // the last line of the test empties the global, so that other tests do not find this project.
  theProject = CountedPtr<ProjectMgr>(project);
  FncBlkDef* av = add(BT_AV, "AV1");
  auto* pid = static_cast<PIDFncBlkDef*>(add(BT_PID, "PID1"));
  pid->pv = BlkParm::make("AV1", 0.0, true);
  device->getDispParms().ensureSize(0);
  // Written in lower case on purpose: the rename has to find the reference AV1 here without regard
  // to case.
  copyString(device->getDispParms().at(0)->blockName, "av1", DispParm::kTextSize);
  open(av);
  EXPECT_TRUE(value(kCtlName, "Supply"));
  EXPECT_STREQ(av->blockName, "Supply");
  EXPECT_STREQ(pid->pv.source, "Supply");
  EXPECT_STREQ(device->getDispParms().at(0)->blockName, "Supply");
  ASSERT_EQ(project->renames.size(), 1u);
  EXPECT_EQ(project->renames[0].first, "AV1");
  EXPECT_EQ(project->renames[0].second, "Supply");
  // One rename reaches several places but counts as a single edit.
  EXPECT_EQ(host.edits, 1);
  theProject = CountedPtr<ProjectMgr>();
}

TEST_F(CommonFields, RegisterChecks) {
  add(BT_AV, "AV2", 11);
  // The last argument selects the register format, here Float32, which takes two registers.
  // Register 10 would thus need 10 and 11, and 11 belongs to AV2.
  FncBlkDef* b = add(BT_AV, "AV1", 20, 1);
  open(b);
  {
    MessageCatcher catcher;
    EXPECT_TRUE(value(kCtlRegister, "20"));  // its own register again
    EXPECT_TRUE(catcher.texts.empty());
    EXPECT_TRUE(value(kCtlRegister, "10"));  // Float32: 10 and 11
    ASSERT_EQ(catcher.texts.size(), 1u);
    EXPECT_EQ(catcher.texts[0], "ModBus regester address:(10) already used\r\nby block:(AV2).");
    EXPECT_EQ(b->reg, 20);
    EXPECT_EQ(text(kCtlRegister), "20");
  }
  // An Int16 value takes one register, so 10 no longer touches 11 and the same entry is accepted.
  EXPECT_TRUE(mgr->CurrentEditor()->newselect(kCtlInt16, 0, 1));
  MessageCatcher catcher;
  EXPECT_TRUE(value(kCtlRegister, "10"));
  EXPECT_TRUE(catcher.texts.empty());
  EXPECT_EQ(b->reg, 10);
}

// The close compares the block with its state at the opening, not whether something was typed.
// Units set to degC and emptied again leave no difference, so nothing is reported.
TEST_F(CommonFields, CloseNotifiesOnlyRealChanges) {
  FncBlkDef* av = add(BT_AV, "AV1");
  FncBlkDef* snp = add(BT_SNP, "SNP1");
  open(av);
  mgr->CloseEditor();
  EXPECT_TRUE(comm.changes.empty());
  open(av);
  value(kCtlUnits, "degC");
  value(kCtlUnits, "");
  mgr->CurrentEditor()->Action(kCtlClose);
  EXPECT_TRUE(comm.changes.empty());
  open(av);
  value(kCtlScaleHigh, "250.5");
  mgr->CloseEditor();
  EXPECT_FLOAT_EQ(av->units.high, 250.5f);
  open(snp);
  value(kCtlDescription, "Trend of the boiler");
  mgr->CloseEditor();
  // One entry for each real change: 8 from the analog value and 2 from the snapshot block. The two
  // closes without a difference add none.
  EXPECT_EQ(comm.changes, (std::vector<uint32_t>{8, 2}));
}

// The new text equals the first 999 characters of the old one, so comparing just the shorter
// length would find no difference. The length has to count as well.
TEST_F(CommonFields, ShortenedRecordCountsAsChange) {
  FncBlkDef* av = add(BT_AV, "AV1");
  av->setDescription(std::string(1000, 'x').c_str());
  open(av);
  value(kCtlDescription, std::string(999, 'x').c_str());  // the new record is a prefix-length shorter
  mgr->CloseEditor();
  EXPECT_EQ(comm.changes, std::vector<uint32_t>{8});
}

TEST_F(CommonFields, HelpTopics) {
  // Types without a page give an empty string and not null, for negative numbers too.
  for (int32_t t : {0, 16, 24, 41, -1}) EXPECT_STREQ(blockHelpPage(t), "") << t;
  EXPECT_STREQ(blockHelpPage(BT_CLK), "dev_prog_func_clk.htm");
  EXPECT_STREQ(blockHelpPage(BT_WV), "NC_prog_func_WV.htm");
  EXPECT_STREQ(blockHelpPage(BT_LCDBRIGHTNESS), "dev_prog_func_Bright.htm");
  std::vector<std::string> shown;
  // The viewer refers to the local list, so the old one is put back before the check that can end
  // the test early.
  HelpViewer old = setHelpViewer([&](const std::string& topic) { shown.push_back(topic); });
  FncBlkDef* av = add(BT_AV, "AV1");
  open(av);
  EXPECT_FALSE(mgr->CurrentEditor()->Action(kCtlHelp));
  setHelpViewer(old);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], std::string(getModulePathPart(3)) + "config.chm::/dev_prog_func_av.htm");
}

}  // namespace
