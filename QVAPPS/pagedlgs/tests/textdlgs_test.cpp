// The link and text editors and the page-name dialogs: what they start
// with, what they hand back, and the names they refuse.
#include <QListWidget>
#include <cstring>

#include "QVAPPS/pagedlgs/pagedlgs.h"
#include "dlg_fixture.h"
#include "model/pageitemdef.h"
#include "testing/tempfolder.h"

namespace pdtest {
namespace {

using LinkDialogs = PageDialogs;
using PageNames = PageDialogs;

// Gives -2 when the control is missing or is no list, which keeps that case apart from the -1 Qt
// reports for a list without a current row.
int listBoxSelection(Form* f, int id) {
  auto* l = qobject_cast<QListWidget*>(widgetOf(f, id));
  return l != nullptr ? l->currentRow() : -2;
}

// Selects through the widget, so the list's own change signal is raised as for a user's choice. A
// failed assertion returns from this helper only; the calling handler runs on.
void chooseListEntry(Form* f, int id, int row) {
  auto* l = qobject_cast<QListWidget*>(widgetOf(f, id));
  ASSERT_NE(l, nullptr);
  l->setCurrentRow(row);
}

// "Cellar" is no page of the project, so the picker falls back to row 0 and puts that page's name
// in the label field. "Ok" then stores the page as both target and label, replacing "To the
// cellar".
TEST_F(LinkDialogs, LinkToADeletedPageOffersTheFirstPage) {
  LinkItemDef link(page, 0, 0, 60, 20, "To the cellar", "Cellar");
  whenShown(IDD_LINK_PICKER, [&](Form* f) {
    EXPECT_EQ(captionOf(f), "Link");
    EXPECT_EQ(listBoxSelection(f, IDC_PD_LINK_TO), 0);
    EXPECT_EQ(textOf(f, IDC_PD_NAME), plant::kPage1);
    press(f, IDC_PD_OK);
  });
  showLinkPicker(parent.get(), &link);
  EXPECT_STREQ(link.targetPage, plant::kPage1);
  EXPECT_STREQ(link.label, plant::kPage1);
}

// Label and target start out equal, so the label counts as the page's name: picking row 1 rewrites
// the field from kPage1 to kPage2 at once, before "Ok" is pressed.
TEST_F(LinkDialogs, ALabelNamingTheTargetFollowsTheChosenPage) {
  LinkItemDef link(page, 0, 0, 60, 20, plant::kPage1, plant::kPage1);
  whenShown(IDD_LINK_PICKER, [&](Form* f) {
    EXPECT_EQ(listBoxSelection(f, IDC_PD_LINK_TO), 0);
    chooseListEntry(f, IDC_PD_LINK_TO, 1);
    EXPECT_EQ(textOf(f, IDC_PD_NAME), plant::kPage2);
    renderPicture(f, "link_picker");
    press(f, IDC_PD_OK);
  });
  showLinkPicker(parent.get(), &link);
  EXPECT_STREQ(link.targetPage, plant::kPage2);
  EXPECT_STREQ(link.label, plant::kPage2);
}

// The label differs from the target's name, so it is the user's own: going from row 1 to row 0
// changes the target and leaves the field alone.
TEST_F(LinkDialogs, AnOwnLabelStaysWhileTheTargetChanges) {
  LinkItemDef link(page, 0, 0, 60, 20, "Boiler room", plant::kPage2);
  whenShown(IDD_LINK_PICKER, [&](Form* f) {
    EXPECT_EQ(listBoxSelection(f, IDC_PD_LINK_TO), 1);
    EXPECT_EQ(textOf(f, IDC_PD_NAME), "Boiler room");
    typeInto(f, IDC_PD_NAME, "Back");
    chooseListEntry(f, IDC_PD_LINK_TO, 0);
    EXPECT_EQ(textOf(f, IDC_PD_NAME), "Back");
    press(f, IDC_PD_OK);
  });
  showLinkPicker(parent.get(), &link);
  EXPECT_STREQ(link.targetPage, plant::kPage1);
  EXPECT_STREQ(link.label, "Back");
}

// The target is a missing page, for which the picker offers other values on opening; Cancel must
// write back neither those nor the typed label.
TEST_F(LinkDialogs, CancelLeavesTheLink) {
  LinkItemDef link(page, 0, 0, 60, 20, "Gone", "Cellar");
  whenShown(IDD_LINK_PICKER, [&](Form* f) {
    typeInto(f, IDC_PD_NAME, "Other");
    press(f, kCancel);
  });
  showLinkPicker(parent.get(), &link);
  EXPECT_STREQ(link.targetPage, "Cellar");
  EXPECT_STREQ(link.label, "Gone");
}

TEST_F(LinkDialogs, TextEditStoresTheTextOnOkOnly) {
  TextItemDef text(page, 0, 0, 60, 20, 0, "Boiler");
  whenShown(IDD_TEXT_EDIT, [&](Form* f) {
    EXPECT_EQ(captionOf(f), "Text Edit");
    EXPECT_EQ(textOf(f, IDC_PD_TEXT), "Boiler");
    typeInto(f, IDC_PD_TEXT, "Boiler house, level 2");
    renderPicture(f, "text_edit");
    press(f, IDC_PD_OK);
  });
  showTextEdit(parent.get(), &text);
  EXPECT_STREQ(text.text, "Boiler house, level 2");

  // Longer than the item holds: cut to 255 characters.
  const std::string longText(300, 'x');
  whenShown(IDD_TEXT_EDIT, [&](Form* f) {
    typeInto(f, IDC_PD_TEXT, longText.c_str());
    press(f, IDC_PD_OK);
  });
  showTextEdit(parent.get(), &text);
  EXPECT_EQ(std::string(text.text), longText.substr(0, 255));

  whenShown(IDD_TEXT_EDIT, [&](Form* f) {
    typeInto(f, IDC_PD_TEXT, "other");
    press(f, kCancel);
  });
  showTextEdit(parent.get(), &text);
  EXPECT_EQ(std::string(text.text), longText.substr(0, 255));
}

// An accepted change is a change of the project (a later close asks to
// save it); an unchanged "Ok" or a Cancel is none.
TEST_F(LinkDialogs, AnAcceptedChangeMarksTheProjectModified) {
  TempFolder dir("pagedlgs");
  const char* why = nullptr;
  // Saving gives the project a file and a clean state to measure from; saveFile below writes it
  // again without a path.
  ASSERT_TRUE(theProject->saveAs(dir.file("plant.prj").c_str(), &why)) << (why ? why : "");
  ASSERT_FALSE(theProject->isDirty());
  TextItemDef text(page, 0, 0, 60, 20, 0, "Boiler");
  LinkItemDef link(page, 0, 0, 60, 20, plant::kPage1, plant::kPage1);
  whenShown(IDD_TEXT_EDIT, [&](Form* f) { press(f, IDC_PD_OK); });
  showTextEdit(parent.get(), &text);
  // Another row is picked before Cancel, so the selection alone must not touch the project; the
  // one check below covers this and the unchanged "Ok" before it.
  whenShown(IDD_LINK_PICKER, [&](Form* f) {
    chooseListEntry(f, IDC_PD_LINK_TO, 1);
    press(f, kCancel);
  });
  showLinkPicker(parent.get(), &link);
  EXPECT_FALSE(theProject->isDirty());
  whenShown(IDD_LINK_PICKER, [&](Form* f) {
    chooseListEntry(f, IDC_PD_LINK_TO, 1);
    press(f, IDC_PD_OK);
  });
  showLinkPicker(parent.get(), &link);
  EXPECT_TRUE(theProject->isDirty());
  // Without this save the flag set by the link would still be up, and the last check would pass
  // whatever the text dialog did.
  ASSERT_TRUE(theProject->saveFile(&why));
  whenShown(IDD_TEXT_EDIT, [&](Form* f) {
    typeInto(f, IDC_PD_TEXT, "Boiler 2");
    press(f, IDC_PD_OK);
  });
  showTextEdit(parent.get(), &text);
  EXPECT_TRUE(theProject->isDirty());
}

// The free-name check looks at the name the caller will store: cut to the
// buffer, "Overview, east" is the taken "Overview".
TEST_F(PageNames, TheCheckSeesTheNameAsStored) {
  char name[9] = "Pg";
  bool asked = false;
  whenShown(IDD_NEW_PAGE, [&](Form* f) {
    // Set up before "Ok" is pressed, because the question opens while that press is still being
    // handled.
    whenShown(kQuestionDlg, [&](Form* q) {
      asked = true;
      press(q, kQuestionOk);
    });
    typeInto(f, IDC_PD_PAGE_NAME, "Overview, east");
    press(f, IDC_PD_OK);
    press(f, kCancel);
  });
  EXPECT_FALSE(showNewPageDlg(parent.get(), name, sizeof name, true));
  // The false result alone would not prove the refusal, since Cancel gives it too.
  EXPECT_TRUE(asked);
}

TEST_F(PageNames, ATakenPageNameKeepsTheDialogOpen) {
  char name[256] = {};
  std::strcpy(name, plant::kPage1);
  bool asked = false, stillOpen = false;
  whenShown(IDD_NEW_PAGE, [&](Form* f) {
    EXPECT_EQ(captionOf(f), "New Page");
    EXPECT_EQ(textOf(f, IDC_PD_PAGE_NAME), plant::kPage1);
    whenShown(kQuestionDlg, [&](Form* q) {
      asked = true;
      EXPECT_EQ(captionOf(q), "Page already exists");
      EXPECT_NE(textOf(q, 1135).find("That page name already exists in the project"), std::string::npos);
      press(q, kQuestionOk);
    });
    press(f, IDC_PD_OK);
    // Read between the two presses; after Cancel the dialog would be gone either way.
    stillOpen = isOpen(IDD_NEW_PAGE);
    press(f, kCancel);
  });
  // With true as the last argument the field showed the caller's name as it was, though it is
  // taken; with false, as in the next test, a free one is offered.
  EXPECT_FALSE(showNewPageDlg(parent.get(), name, sizeof name, true));
  EXPECT_TRUE(asked);
  EXPECT_TRUE(stillOpen);
  EXPECT_STREQ(name, plant::kPage1);
  EXPECT_EQ(theProject->pageCount(), 2);
}

// "Untitled" is added first and is therefore taken, so the field opens with "Untitled2"; "Ok"
// accepts the suggestion and copies it to the caller's buffer.
TEST_F(PageNames, ANewPageStartsFromAFreeName) {
  theProject->addPage("Untitled");
  char name[256] = "Untitled";
  whenShown(IDD_NEW_PAGE, [&](Form* f) {
    EXPECT_EQ(textOf(f, IDC_PD_PAGE_NAME), "Untitled2");
    renderPicture(f, "new_page");
    press(f, IDC_PD_OK);
  });
  EXPECT_TRUE(showNewPageDlg(parent.get(), name, sizeof name, false));
  EXPECT_STREQ(name, "Untitled2");
}

// A blank name would leave the caller's "Untitled" in place of a new name:
// "Ok" keeps the dialog open instead.
TEST_F(PageNames, ABlankNameKeepsTheDialogOpen) {
  char name[256] = "Untitled";
  bool stillOpen = false;
  whenShown(IDD_NEW_PAGE, [&](Form* f) {
    // Space, comma and tab together count as blank, so the first "Ok" is refused; the second, with
    // "Cellar", is what makes the call return true.
    typeInto(f, IDC_PD_PAGE_NAME, " ,\t");
    press(f, IDC_PD_OK);
    stillOpen = isOpen(IDD_NEW_PAGE);
    typeInto(f, IDC_PD_PAGE_NAME, "Cellar");
    press(f, IDC_PD_OK);
  });
  EXPECT_TRUE(showNewPageDlg(parent.get(), name, sizeof name, false));
  EXPECT_TRUE(stillOpen);
  EXPECT_STREQ(name, "Cellar");
}

// Eight bytes leave room for seven characters and the terminating null, so "Mezzanine level" comes
// back as "Mezzani".
TEST_F(PageNames, TheNameIsCutToTheCallersBuffer) {
  char name[8] = "Pg";
  whenShown(IDD_NEW_PAGE, [&](Form* f) {
    typeInto(f, IDC_PD_PAGE_NAME, "Mezzanine level");
    press(f, IDC_PD_OK);
  });
  EXPECT_TRUE(showNewPageDlg(parent.get(), name, sizeof name, true));
  EXPECT_STREQ(name, "Mezzani");
}

// Unlike the new-page dialog, this one closes on a blank entry and reports true, with the buffer
// untouched; of the three calls here, just the cancelled one gives false.
TEST_F(PageNames, ABlankTitleLeavesTheCallersText) {
  char title[256] = "Boiler house";
  whenShown(IDD_PAGE_TITLE, [&](Form* f) {
    EXPECT_EQ(captionOf(f), "New Page Title");
    EXPECT_EQ(textOf(f, IDC_PD_PAGE_NAME), "Boiler house");
    renderPicture(f, "page_title");
    typeInto(f, IDC_PD_PAGE_NAME, "  ");
    press(f, IDC_PD_OK);
  });
  EXPECT_TRUE(showRenameDlg(parent.get(), title, sizeof title));
  EXPECT_STREQ(title, "Boiler house");

  whenShown(IDD_PAGE_TITLE, [&](Form* f) {
    typeInto(f, IDC_PD_PAGE_NAME, "Boiler house, east");
    press(f, IDC_PD_OK);
  });
  EXPECT_TRUE(showRenameDlg(parent.get(), title, sizeof title));
  EXPECT_STREQ(title, "Boiler house, east");

  whenShown(IDD_PAGE_TITLE, [&](Form* f) { press(f, kCancel); });
  EXPECT_FALSE(showRenameDlg(parent.get(), title, sizeof title));
}

}  // namespace
}  // namespace pdtest
