// The users dialog (581) and the user dialogs it opens (171, 588): the list
// and its rules, the site address and "Goto...", a user's password reset.
#include <gtest/gtest.h>

#include <QTest>

#include "dialog_helpers.h"
#include "platform/ui/urlopener.h"

namespace {

// Works the user list and the dialogs opened from it, checking the project, the server's records
// and the remembered administrator password. Tests select a row, queue the handler for the next
// dialog and press a button. A change made through the list refills it and drops the selection, so
// a row has to be selected again before the next edit or delete. User edits stay in the project,
// while password resets go to the server first and are copied into the project when it accepts
// them.
TEST_F(WebViewerDialogs, DeletingAdminIsRefusedAnyOtherUserGoesAtOnce) {
  theProject->addUser("Admin", "a", "Overview.htm");
  theProject->addUser("bob", "b", "Boiler.htm");
  std::vector<std::string> errors;
  run([&](Form* f) {
    shot(f);
    EXPECT_EQ(captionOf(f), "Create Viewer Website");
    // Rows follow the project's user order, so row 0 is user 0; the row numbers used below depend
    // on that.
    EXPECT_EQ(rows(f, IDC_WV_USERS), (std::vector<std::string>{"Admin ,  Overview.htm", "bob ,  Boiler.htm"}));
    selectRow(f, IDC_WV_USERS, 0);
    closeErrors(errors, 1);
    press(f, IDC_WV_DELETE);
    EXPECT_EQ(theProject->userCount(), 2);
    selectRow(f, IDC_WV_USERS, 1);
    press(f, IDC_WV_DELETE);
    EXPECT_EQ(theProject->userCount(), 1);
    EXPECT_EQ(rows(f, IDC_WV_USERS), std::vector<std::string>{"Admin ,  Overview.htm"});
    press(f, 2);
  });
  EXPECT_EQ(errors, std::vector<std::string>{"Deleting the Admin user is not permitted"});
  EXPECT_STREQ(theProject->getUser(0)->name, "Admin");
}

TEST_F(WebViewerDialogs, EditAndDeleteWithoutASelectedLineDoNothing) {
  theProject->addUser("Admin", "a", "Overview.htm");
  theProject->addUser("bob", "b", "Boiler.htm");
  theProject->addUser("carl", "c", "Boiler.htm");
  run([&](Form* f) {
    // The number of open forms is taken first, so an edit dialog opened by mistake would show up
    // as a difference.
    const int forms = openForms();
    press(f, IDC_WV_EDIT);
    press(f, IDC_WV_DELETE);
    EXPECT_EQ(openForms(), forms);
    EXPECT_EQ(theProject->userCount(), 3);
    // Refilling the list forgets the selected line.
    selectRow(f, IDC_WV_USERS, 2);
    press(f, IDC_WV_DELETE);
    // The first delete removed carl and cleared the selection, so this one finds no line: three
    // users become two, not one.
    press(f, IDC_WV_DELETE);
    EXPECT_EQ(theProject->userCount(), 2);
    press(f, 2);
  });
}

TEST_F(WebViewerDialogs, AddingAUserNeedsANameAndAHomePage) {
  // page is the index chosen in the home page box, button is 1 to accept or 2 to close, and users
  // is the count expected afterwards.
  struct Case {
    const char* name;
    std::string user;
    int page;
    int button;
    int users;
  } cases[] = {
      {"added", "carol", 1, 1, 1},
      {"blank name", " , ", 1, 1, 0},
      {"closed", "dave", 0, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh project for each case keeps carol from the first case out of the counts of the next
    // two.
    buildPlantProject();
    run([&](Form* f) {
      whenShown(IDD_WEB_USER, [&](Form* u) {
        shot(u);
        EXPECT_EQ(captionOf(u), "Add New User");
        // Adding shows the password field and hides the reset button; editing an existing user
        // does the reverse.
        EXPECT_TRUE(widgetOf(u, IDC_WU_PASSWORD)->isVisible());
        EXPECT_FALSE(widgetOf(u, IDC_WU_RESET)->isVisible());
        type(u, IDC_WU_NAME, c.user);
        type(u, IDC_WU_PASSWORD, "pw");
        choose(u, IDC_WU_HOME, c.page);
        press(u, c.button);
      });
      press(f, IDC_WV_ADD);
      press(f, 2);
    });
    ASSERT_EQ(theProject->userCount(), c.users);
    if (c.users == 1) {
      EXPECT_STREQ(theProject->getUser(0)->name, "carol");
      EXPECT_STREQ(theProject->getUser(0)->password, "pw");
      EXPECT_STREQ(theProject->getUser(0)->homePage, "Boiler.htm");
    }
  }
}

// "Gone.htm" matches no page of the project, so the box falls back to the first page, and
// accepting the dialog stores that page.
TEST_F(WebViewerDialogs, AUserWhoseHomePageWasDeletedOpensOnTheFirstPage) {
  theProject->addUser("bob", "b", "Gone.htm");
  theProject->addUser("Admin", "a", "Boiler.htm");
  run([&](Form* f) {
    selectRow(f, IDC_WV_USERS, 0);
    whenShown(IDD_WEB_USER, [&](Form* u) {
      EXPECT_EQ(captionOf(u), "Edit User");
      EXPECT_EQ(comboText(u, IDC_WU_HOME), plant::kPage1);
      EXPECT_FALSE(widgetOf(u, IDC_WU_PASSWORD)->isVisible());
      EXPECT_TRUE(widgetOf(u, IDC_WU_RESET)->isVisible());
      EXPECT_TRUE(widgetOf(u, IDC_WU_NAME)->isEnabled());
      // Accepting without touching the box still writes the shown page, so "Gone.htm" becomes
      // "Overview.htm".
      press(u, 1);
    });
    press(f, IDC_WV_EDIT);
    // The administrator's name cannot be changed; its page is found.
    selectRow(f, IDC_WV_USERS, 1);
    whenShown(IDD_WEB_USER, [&](Form* u) {
      EXPECT_FALSE(widgetOf(u, IDC_WU_NAME)->isEnabled());
      EXPECT_EQ(comboText(u, IDC_WU_HOME), plant::kPage2);
      press(u, 2);
    });
    press(f, IDC_WV_EDIT);
    press(f, 2);
  });
  EXPECT_STREQ(theProject->getUser(0)->homePage, "Overview.htm");
  EXPECT_STREQ(theProject->getUser(1)->homePage, "Boiler.htm");
  // Editing changes the user record in place, so the project has to be marked as changed
  // separately; this check covers that step.
  EXPECT_TRUE(theProject->isDirty());
}

// A home page is kept whole, as adding the user and publishing keep it; a
// name past 63 characters would make the user's page one nobody can reach.
TEST_F(WebViewerDialogs, EditingAUserKeepsALongHomePageWhole) {
  // At 90 characters, 94 with ".htm", the name is well past the 63 that limit a user's name, so a
  // shared limit would cut it.
  const std::string longName(90, 'p');
  theProject->addPage(longName.c_str());
  // The new page is the last one, and the home page box lists pages in the project's order, so the
  // same index selects it.
  const int32_t longPage = theProject->pageCount() - 1;
  theProject->addUser("bob", "b", "Boiler.htm");
  run([&](Form* f) {
    selectRow(f, IDC_WV_USERS, 0);
    whenShown(IDD_WEB_USER, [&](Form* u) {
      choose(u, IDC_WU_HOME, longPage);
      press(u, 1);
    });
    press(f, IDC_WV_EDIT);
    press(f, 2);
  });
  EXPECT_EQ(std::string(theProject->getUser(0)->homePage), longName + ".htm");
}

// A wrong administrator password is reported and the reset dialog stays for a second try. Until
// the server accepts, the project's copy of the user's password is unchanged.
TEST_F(WebViewerDialogs, TheResetDialogStaysOpenWhileTheServerRefuses) {
  server.AddSite("plant", "right");
  theProject->addUser("Admin", "a", "Overview.htm");
  theProject->addUser("bob", "b", "Boiler.htm");
  std::vector<std::string> errors;
  std::string notice;
  bool openAfterRefusal = false;
  std::string passwordAfterRefusal;
  run([&](Form* f) {
    selectRow(f, IDC_WV_USERS, 1);
    whenShown(IDD_WEB_USER, [&](Form* u) {
      whenShown(IDD_WEB_USER_RESET_PASS, [&](Form* r) {
        shot(r);
        EXPECT_EQ(textOf(r, IDC_RP_USER), "bob");
        type(r, IDC_RP_ADMIN, "wrong");
        type(r, IDC_RP_NEW, "newpw");
        closeErrors(errors, 1);
        press(r, 1);
        // Both values are saved between the refusal and the second try, because the successful try
        // overwrites them.
        openAfterRefusal = isOpen(IDD_WEB_USER_RESET_PASS);
        passwordAfterRefusal = theProject->getUser(1)->password;
        type(r, IDC_RP_ADMIN, "right");
        closeNotice(notice);
        press(r, 1);
      });
      press(u, IDC_WU_RESET);
      EXPECT_FALSE(isOpen(IDD_WEB_USER_RESET_PASS));
      // Closing the user dialog with 2 does not take the reset back: the server and the project
      // already have "newpw".
      press(u, 2);
    });
    press(f, IDC_WV_EDIT);
    press(f, 2);
  });
  EXPECT_EQ(errors, std::vector<std::string>{"Invalid Password"});
  EXPECT_TRUE(openAfterRefusal);
  EXPECT_EQ(passwordAfterRefusal, "b");
  EXPECT_EQ(notice, "Password Changed|The password has been changed");
  EXPECT_STREQ(theProject->getUser(1)->password, "newpw");
  EXPECT_EQ(server.Site("plant").users["bob"], "newpw");
  // The administrator password is remembered after the server has accepted it, so "wrong" is not
  // what remains here.
  EXPECT_STREQ(webViewerPassword(), "right");
}

TEST_F(WebViewerDialogs, GotoOpensTheEncodedSiteUnderTheBase) {
  // Records the addresses passed on for opening, so the test can compare them.
  platform::ui::UrlRecorder browser;
  std::vector<std::string> errors;
  run([&](Form* f) {
    EXPECT_EQ(textOf(f, IDC_WV_ADDRESS), std::string(kBase) + "plant/");
    type(f, IDC_WV_SITE, "my site/x");
    EXPECT_EQ(textOf(f, IDC_WV_ADDRESS), std::string(kBase) + "my site/x/");
    press(f, IDC_WV_GOTO);
    type(f, IDC_WV_SITE, "");
    closeErrors(errors, 1);
    press(f, IDC_WV_GOTO);
    press(f, 2);
  });
  // The shown address keeps the name as typed, while the opened one has the space as %20 and the
  // slash as %2F, so the name stays one path segment. The empty name added no entry.
  EXPECT_EQ(browser.urls, std::vector<std::string>{std::string(kBase) + "my%20site%2Fx/"});
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_TRUE(peer->Commands().empty());
}

}  // namespace

namespace {

// "Reset Password ..." on the administrator changes the site's password
// through the common password dialog.
TEST_F(WebViewerDialogs, ResettingTheAdministratorsPasswordFromTheUserDialog) {
  server.AddSite("plant", "pw");
  theProject->addUser("Admin", "pw", "Overview.htm");
  setWebViewerPassword("pw");
  std::string notice;
  std::string current;
  run([&](Form* f) {
    selectRow(f, IDC_WV_USERS, 0);
    whenShown(IDD_WEB_USER, [&](Form* u) {
      whenShown(IDD_PASSWORD_RESET, [&](Form* r) {
        current = textOf(r, IDC_DLG_EDIT);
        type(r, IDC_DLG_EDIT_NEW, "n2");
        type(r, IDC_DLG_EDIT_AGAIN, "n2");
        closeNotice(notice);
        press(r, 1);
      });
      press(u, IDC_WU_RESET);
      // Accepting the user dialog stores its password field as the remembered one. That field
      // began as "pw", so the final check for "n2" shows that the reset put the new password into
      // it.
      press(u, 1);
    });
    press(f, IDC_WV_EDIT);
    press(f, 2);
  });
  EXPECT_EQ(current, "pw");  // the remembered password
  EXPECT_EQ(notice, "Password Changed|The password has been changed");
  EXPECT_EQ(server.Site("plant").adminPassword, "n2");
  EXPECT_EQ(server.Site("plant").users["Admin"], "n2");
  EXPECT_STREQ(webViewerPassword(), "n2");
  // Two commands go out in this order: the password of the user Admin, then the password of the
  // site itself.
  EXPECT_EQ(commandIds(), (std::vector<int32_t>{40009, 40005}));
}

}  // namespace
