// The web viewer dialogs: the site's users and publication (581), a user
// (171), a user's password reset (588), the administrator password of an
// existing site (584) and the creation of a new site (583). They talk to the
// viewer web server only through the users dialog's one client.
#pragma once

#include <cstdint>

#include "QVAPPS/webviewer/viewerserverclient.h"
#include "forms_src/form.h"

class ProjectMgr;

// What the users dialog offers the dialogs it opens.
class UpdateWebViewerDlgParent {
 public:
  virtual bool resetUserPassword(const char* adminPassword, const char* user, const char* newPassword) = 0;
  virtual bool resetAdminPassword(char* newPassword, int32_t size) = 0;
  virtual bool mailPassword() = 0;

 protected:
  ~UpdateWebViewerDlgParent() = default;
};

// The entry of the main window's command 40018 and of the tree's "Update
// Web Viewer" entries: the users dialog of the open project over the
// parent, run modally with a client of its own. The page name is not used.
void showUpdateWebViewerDlg(Form* parent, const char* pageName);

// The same over a given project and client (the dialog owns the client).
void runUpdateWebViewerDlg(Form* parent, ProjectMgr& project, ViewerServerClientIntf* client);

// The most rounds of the publication while the server asks for the
// password again (40016).
constexpr int kPublishRounds = 3;
