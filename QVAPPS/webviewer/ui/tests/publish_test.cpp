// The publication: new and existing sites, refusals, the password asked
// again, the mail and change of the administrator password.
#include <gtest/gtest.h>

#include "dialog_helpers.h"

namespace {

// Publishes sites through the users dialog and checks what reached the server, what the project
// kept and which notices appeared. Pressing publish leads to the create dialog for a site the
// server lacks and to the update dialog for one it has. Handlers are nested in the order the
// dialogs open, each queued before the press that needs it. A successful publication closes the
// users dialog, while a refused or cancelled one leaves it open, so those tests close it
// themselves with button 2. Expected command ids show how far a flow got.
TEST_F(WebViewerDialogs, CreatingASiteWithoutUsersAddsAdminAndPublishes) {
  std::string notice;
  // No real count is -1, so the later check for 1 also proves that the callback ran.
  int32_t publishedAtNotice = -1;
  run([&](Form* f) {
    whenShown(IDD_CREATE_WEB_VIEWER, [&](Form* c) {
      shot(c);
      EXPECT_EQ(textOf(c, IDC_WV_ADDRESS), std::string(kBase) + "plant/");
      EXPECT_EQ(comboText(c, IDC_CW_HOME), plant::kPage1);
      type(c, IDC_CW_PASSWORD, "s3cret");
      type(c, IDC_CW_RETYPE, "s3cret");
      // Index 1 is the second page, which is why the new user's home page is expected to be
      // "Boiler.htm" and not the first page the box started on.
      choose(c, IDC_CW_HOME, 1);
      type(c, IDC_CW_EMAIL, "ops@plant.example");
      type(c, IDC_CW_CONTACT, "Ann");
      // The count is read with the notice still on screen; 1 means the server had the publication
      // before the user was told.
      closeNotice(notice, [&] { publishedAtNotice = server.Site("plant").publications; });
      press(c, 1);
    });
    press(f, IDC_WV_PUBLISH);
    EXPECT_FALSE(isOpen(IDD_UPDATE_WEB_VIEWER));
  });
  ASSERT_EQ(theProject->userCount(), 1);
  EXPECT_STREQ(theProject->getUser(0)->name, "Admin");
  EXPECT_STREQ(theProject->getUser(0)->password, "s3cret");
  EXPECT_STREQ(theProject->getUser(0)->homePage, "Boiler.htm");
  const ViewerSite site = server.Site("plant");
  EXPECT_EQ(site.adminPassword, "s3cret");
  EXPECT_EQ(site.email, "ops@plant.example");
  EXPECT_EQ(site.contact, "Ann");
  EXPECT_EQ(site.users.at("Admin"), "s3cret");
  EXPECT_EQ(site.homePages.at("Admin"), "Boiler.htm");
  EXPECT_EQ(publishedAtNotice, 1);
  EXPECT_EQ(notice, std::string("Success|Successfully Update:\r\n ") + kBase + "plant/");
  EXPECT_STREQ(theProject->getStartPage(), "plant");
  // The order matters: 40003 goes out before the create dialog is answered, 40004 appears for a
  // new site, and the publication, 40008, comes last.
  EXPECT_EQ(commandIds(), (std::vector<int32_t>{40003, 40004, 40008}));
}

// Unequal passwords are reported and the create dialog stays for another try. Cancelling it then
// returns to the users dialog with no user added and no site made.
TEST_F(WebViewerDialogs, MismatchedPasswordsKeepTheFormOpenAndCancelChangesNothing) {
  std::vector<std::string> errors;
  bool openAfterMismatch = false;
  run([&](Form* f) {
    whenShown(IDD_CREATE_WEB_VIEWER, [&](Form* c) {
      type(c, IDC_CW_PASSWORD, "one");
      type(c, IDC_CW_RETYPE, "two");
      closeErrors(errors, 1);
      press(c, 1);
      // Read between the error and the cancel, the one moment that shows whether the mismatch
      // closed the form.
      openAfterMismatch = isOpen(IDD_CREATE_WEB_VIEWER);
      press(c, 2);
    });
    press(f, IDC_WV_PUBLISH);
    EXPECT_TRUE(isOpen(IDD_UPDATE_WEB_VIEWER));
    press(f, 2);
  });
  EXPECT_EQ(errors, std::vector<std::string>{"The passwords you entered do not match"});
  EXPECT_TRUE(openAfterMismatch);
  EXPECT_EQ(theProject->userCount(), 0);
  EXPECT_FALSE(server.HasSite("plant"));
  // The lone 40003 was sent before the create dialog was answered; neither creation nor
  // publication followed.
  EXPECT_EQ(commandIds(), std::vector<int32_t>{40003});
}

// A refused publication shows the server's text and leaves the project as
// it was; the notice comes only once the server has the publication.
TEST_F(WebViewerDialogs, TheNoticeComesOnlyAfterTheServerTookThePublication) {
  server.AddSite("north", "pw");
  // One refusal is scripted, so the second press of publish in this test goes through.
  server.FailNext(40008, ViewerServerScript::Refusal(40015, 7, "Disk full"));
  std::vector<std::string> errors;
  std::string notice;
  int32_t publishedAtNotice = -1;
  run([&](Form* f) {
    type(f, IDC_WV_SITE, "north");
    whenShown(IDD_UPDATE_VIEWER_WEBSITE, [&](Form* u) {
      shot(u);
      type(u, IDC_UW_PASSWORD, "pw");
      press(u, 1);
    });
    closeErrors(errors, 1);
    press(f, IDC_WV_PUBLISH);
    EXPECT_TRUE(isOpen(IDD_UPDATE_WEB_VIEWER));
    // The dialog already holds "north", but the project keeps "plant" until a publication
    // succeeds.
    EXPECT_STREQ(theProject->getStartPage(), "plant");
    EXPECT_EQ(notice, "");
    whenShown(IDD_UPDATE_VIEWER_WEBSITE, [&](Form* u) {
      EXPECT_EQ(textOf(u, IDC_UW_PASSWORD), "pw");  // remembered
      press(u, 1);
    });
    closeNotice(notice, [&] { publishedAtNotice = server.Site("north").publications; });
    press(f, IDC_WV_PUBLISH);
  });
  EXPECT_EQ(errors, std::vector<std::string>{"Disk full"});
  EXPECT_EQ(publishedAtNotice, 1);
  EXPECT_STREQ(theProject->getStartPage(), "north");
}

// The server asking for the password again (40016) is answered at most
// three times, for existing and for new sites.
TEST_F(WebViewerDialogs, AskedAgainThePublicationStopsAfterThreeRounds) {
  // The two passes use different site names and a rebuilt project, so the first leaves no site
  // that the second would find.
  for (bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "existing site" : "new site");
    buildPlantProject();
    theProject->setStartPage(existing ? "old" : "fresh");
    if (existing) server.AddSite("old", "pw");
    // Five refusals are more than the three rounds need, so the stop must come from the dialog and
    // not from the script running out.
    server.FailNext(40008, ViewerServerScript::Refusal(40015, 40016, "Invalid Password"), 5);
    std::vector<std::string> errors;
    int asked = 0;
    std::function<void(Form*)> answer = [&](Form* u) {
      ++asked;
      type(u, IDC_UW_PASSWORD, "pw");
      // Queues itself again before the press, since that press opens the next password dialog.
      // After the counter is raised, 1 and 2 queue another round and 3 does not, so asked ends at
      // 3.
      if (asked < 3) whenShown(IDD_UPDATE_VIEWER_WEBSITE, answer);
      press(u, 1);
    };
    // The peer keeps the commands of both passes, so this pass counts from here on.
    const size_t before = peer->Commands().size();
    run([&](Form* f) {
      if (existing) {
        whenShown(IDD_UPDATE_VIEWER_WEBSITE, answer);
      } else {
        whenShown(IDD_CREATE_WEB_VIEWER, [&](Form* c) {
          type(c, IDC_CW_PASSWORD, "pw");
          type(c, IDC_CW_RETYPE, "pw");
          press(c, 1);
        });
      }
      closeErrors(errors, 3);
      press(f, IDC_WV_PUBLISH);
      EXPECT_TRUE(isOpen(IDD_UPDATE_WEB_VIEWER));
      press(f, 2);
    });
    int publishes = 0;
    const auto commands = peer->Commands();
    // Each comparison adds 1 for a publication and 0 for another command.
    for (size_t i = before; i < commands.size(); ++i) publishes += commands[i].id == 40008;
    EXPECT_EQ(publishes, 3);
    // For a new site one create handler is queued, yet three publications go out: the repeats ask
    // the user for nothing more than closing the errors.
    EXPECT_EQ(asked, existing ? 3 : 0);
    EXPECT_EQ(errors, std::vector<std::string>(3, "Invalid Password"));
    // Three of the five refusals are spent; a count of 0 keeps the other two from reaching later
    // commands.
    server.FailNext(40008, PeerReply::done(), 0);
  }
}

TEST_F(WebViewerDialogs, DecliningThePasswordAgainEndsTheFlow) {
  server.AddSite("plant", "pw");
  server.FailNext(40008, ViewerServerScript::Refusal(40015, 40016, "Invalid Password"));
  std::vector<std::string> errors;
  run([&](Form* f) {
    whenShown(IDD_UPDATE_VIEWER_WEBSITE, [&](Form* u) {
      // The second showing has the same template id, so its handler is queued from inside the
      // first one, before the press that brings it up.
      whenShown(IDD_UPDATE_VIEWER_WEBSITE, [&](Form* again) { press(again, 2); });
      press(u, 1);
    });
    closeErrors(errors, 1);
    press(f, IDC_WV_PUBLISH);
    press(f, 2);
  });
  // An existing site needs no 40004, and the single 40008 is the refused one: closing the second
  // password dialog sent nothing more.
  EXPECT_EQ(commandIds(), (std::vector<int32_t>{40003, 40008}));
  EXPECT_EQ(server.Site("plant").publications, 0);
}

TEST_F(WebViewerDialogs, AServerThatIsDownIsShownAndTheDialogCloses) {
  {
    // This peer serves only to obtain a port. It is destroyed at the end of the block, so the
    // dialog is pointed at a port where it no longer listens.
    ShpServerPeer gone(nullptr);
    pointAt(gone.Port());
  }
  std::vector<std::string> errors;
  run([&](Form* f) {
    closeErrors(errors, 1);
    press(f, IDC_WV_PUBLISH);
    // Unlike a refusal, a failed connection closes the users dialog, so no closing press follows.
    EXPECT_FALSE(isOpen(IDD_UPDATE_WEB_VIEWER));
  });
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("localhost"), std::string::npos) << errors[0];
  EXPECT_EQ(theProject->userCount(), 0);
}

// "Forgot Password" mails a temporary password; "Change Password" proves it
// and sets a new one on the server, which the publication then carries.
TEST_F(WebViewerDialogs, MailedPasswordThenChangedThenPublished) {
  server.AddSite("plant", "old", "ops@plant.example");
  setWebViewerPassword("old");
  std::string mailed, changed, published;
  run([&](Form* f) {
    whenShown(IDD_UPDATE_VIEWER_WEBSITE, [&](Form* u) {
      closeNotice(mailed);
      press(u, IDC_UW_FORGOT);
      whenShown(IDD_PASSWORD_RESET, [&](Form* r) {
        EXPECT_EQ(captionOf(r), "Password Reset for Admin");
        // The mailed password goes into the current-password field in place of the remembered
        // "old".
        type(r, IDC_DLG_EDIT, ViewerServerScript::kMailedPassword);
        type(r, IDC_DLG_EDIT_NEW, "fresh");
        type(r, IDC_DLG_EDIT_AGAIN, "fresh");
        closeNotice(changed);
        press(r, 1);
      });
      press(u, IDC_UW_CHANGE);
      // The change hands the new password back to the update dialog, so the publication that
      // follows is sent with "fresh" and not with the replaced one.
      EXPECT_EQ(textOf(u, IDC_UW_PASSWORD), "fresh");
      closeNotice(published);
      press(u, 1);
    });
    press(f, IDC_WV_PUBLISH);
  });
  EXPECT_EQ(mailed, "Email Sent|An email has been sent to (ops@plant.example) which contains a temporary password");
  EXPECT_EQ(changed, "Password Changed|The password has been changed");
  // Searching backwards from position 0 can match only at the start, so this checks the caption
  // and leaves the message open.
  EXPECT_EQ(published.rfind("Success|", 0), 0u) << published;
  const ViewerSite site = server.Site("plant");
  EXPECT_EQ(site.adminPassword, "fresh");
  EXPECT_EQ(site.publications, 1);
  EXPECT_STREQ(webViewerPassword(), "fresh");
}

}  // namespace

namespace {

// A name of one space counts as blank and is refused before a single command goes to the peer.
TEST_F(WebViewerDialogs, ASiteWithoutANameIsNotSentToTheServer) {
  std::vector<std::string> errors;
  run([&](Form* f) {
    type(f, IDC_WV_SITE, " ");
    closeErrors(errors, 1);
    press(f, IDC_WV_PUBLISH);
    EXPECT_TRUE(isOpen(IDD_UPDATE_WEB_VIEWER));
    press(f, 2);
  });
  EXPECT_EQ(errors, std::vector<std::string>{"Enter the URL name of the web viewer site first"});
  EXPECT_TRUE(peer->Commands().empty());
}

// Without a start page the site is named after the project file.
TEST_F(WebViewerDialogs, TheSiteNameStartsAsTheProjectFilesName) {
  // With an empty start page the dialog falls back to the project's path.
  theProject->setStartPage("");
  const char* why = nullptr;
  // Saving gives the project a path; the folder and ".prj" are dropped, which leaves "North Wing".
  ASSERT_TRUE(theProject->saveAs(scratch.file("North Wing.prj").c_str(), &why));
  run([&](Form* f) {
    EXPECT_EQ(textOf(f, IDC_WV_SITE), "North Wing");
    EXPECT_EQ(textOf(f, IDC_WV_ADDRESS), std::string(kBase) + "North Wing/");
    press(f, 2);
  });
}

}  // namespace
