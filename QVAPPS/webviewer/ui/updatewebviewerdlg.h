// UpdateWebViewerDlg (581): the project's web users, the site name and the
// publication; the parent of the dialogs it opens.
#pragma once

#include <string>

#include "QVAPPS/webviewer/ui/webviewerdlgs.h"

class UpdateWebViewerDlg : public Form, public UpdateWebViewerDlgParent {
 public:
  UpdateWebViewerDlg(Form* parent, ProjectMgr& project, ViewerServerClientIntf* client);
  ~UpdateWebViewerDlg() override;

  bool Action(int id) override;
  bool newvalue(int id, FormValue& value, int ix) override;
  bool newselect(int id, int ix, int select) override;

  bool resetUserPassword(const char* adminPassword, const char* user, const char* newPassword) override;
  bool resetAdminPassword(char* newPassword, int32_t size) override;
  bool mailPassword() override;

 private:
  void fillUsers();
  void showSite();
  void addUser();
  void editUser();
  void deleteUser();
  void gotoSite();
  void publish();
  // Step 4 and 5: the definitions to the server, repeated while it asks
  // for the password again.
  void publishDefinitions(bool existed);
  void showError(const RTStatus& s);

  ProjectMgr& project_;
  CountedPtr<ViewerServerClientIntf> client_;
  std::string base_;
  char site_[256] = {};
  int selected_ = -1;
};
