// The dialogs the users dialog opens. Each run function builds its form,
// runs it modally and deletes it; the fields go back only on acceptance.
#pragma once

#include <string>

#include "QVAPPS/webviewer/ui/webviewerdlgs.h"

class ProjectMgr;

struct WebUserFields {
  char name[128] = {};
  char password[256] = {};  // add mode: the user's; edit mode: the administrator's
  char homePage[256] = {};
};

// WebUserDlg (171), in add or edit mode.
bool runWebUserDlg(Form* parent, UpdateWebViewerDlgParent* owner, ProjectMgr& project, bool editMode,
                   WebUserFields& fields);
// WebUserResetPassDlg (588): true when the server took the new password.
bool runWebUserResetPassDlg(Form* parent, UpdateWebViewerDlgParent* owner, const char* adminPassword,
                            const char* user);
// UpdateViewerWebsiteForm (584): the typed password into password (size
// bytes) on acceptance.
bool runUpdateViewerWebsiteForm(Form* parent, UpdateWebViewerDlgParent* owner, const std::string& address,
                                char* password, int size);

struct NewSiteFields {
  char password[256] = {};
  char homePage[256] = {};
  char email[256] = {};
  char contact[256] = {};
};
// CreateWebViewerDlg (583).
bool runCreateWebViewerDlg(Form* parent, ProjectMgr& project, const std::string& address, NewSiteFields& fields);
