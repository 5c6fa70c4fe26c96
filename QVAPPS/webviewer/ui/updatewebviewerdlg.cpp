// The users dialog: the project's web users, the site name and address,
// and the password operations its child dialogs ask for.
#include "QVAPPS/webviewer/ui/updatewebviewerdlg.h"

#include <cstring>

#include "QVAPPS/webviewer/ui/childdlgs.h"
#include "QVAPPS/webviewer/ui/viewersite.h"
#include "QVAPPS/webviewer/ui/webviewerdlgs_ids.h"
#include "common_dlgs/commondlgs.h"
#include "model/project_mgr.h"
#include "platform/ui/urlopener.h"
#include "qvtoolslib/pathparts.h"
#include "qvtoolslib/textutil.h"

namespace {

// Runs the dialog that lists a project's web users and names the site they belong to. The typed
// name is kept in site_, which feeds the shown address, the browser and the server calls, while
// selected_ holds the chosen row and doubles as the user's index in the project. Changes to users
// go to the project and the list is then refilled. The child dialogs call back here for password
// changes, which go to the server first and touch local copies after it agrees.
const EditItemDef kSiteName(IDC_WV_SITE, EditItemDef::kImmediate, 0);
// The null pointer ends the list.
const ItemDef* const kDefs[] = {&kSiteName, nullptr};

constexpr size_t kUserFieldMax = 63;
// A home page names a page file; page names run to 255 characters.
constexpr size_t kHomePageMax = 255;

// Edits of users in place are changes of the project like any other.
void markChanged(ProjectMgr& project) {
  // changed() belongs to PageDefParent, so a project that is not one is left unmarked.
  if (auto* owner = dynamic_cast<PageDefParent*>(&project)) owner->changed();
}

}  // namespace

// The site name comes from the start page, or from the project's file name when the start page is
// null or blank. site_ must be filled before showSite, which builds the address from it.
UpdateWebViewerDlg::UpdateWebViewerDlg(Form* parent, ProjectMgr& project, ViewerServerClientIntf* client)
    : Form(IDD_UPDATE_WEB_VIEWER, kDefs, parent), project_(project), client_(client), base_(viewerBaseAddress()) {
  const char* start = project_.getStartPage();
  if (start != nullptr && !isBlankText(start)) {
    copyString(site_, start, sizeof site_);
  } else {
    copyString(site_, PathParts(project_.getPath()).name, sizeof site_);
  }
  fillUsers();
  SetText(IDC_WV_SITE, site_);
  showSite();
}

UpdateWebViewerDlg::~UpdateWebViewerDlg() = default;

// Row i shows user i, which lets selected_ serve as an index for getUser. Code that adds or
// removes users must therefore refill the list.
void UpdateWebViewerDlg::fillUsers() {
  Delete(IDC_WV_USERS, -1);
  for (int32_t i = 0; i < project_.userCount(); ++i) {
    const ProjectUser* u = project_.getUser(i);
    char line[512];
    formatToBuffer(line, sizeof line, "%s ,  %s", u->name, u->homePage);
    SetText(IDC_WV_USERS, line, -2);
  }
  // With -1 getUser finds no user, so edit and delete do nothing until a row is selected again.
  selected_ = -1;
}

void UpdateWebViewerDlg::showSite() { SetText(IDC_WV_ADDRESS, viewerSiteAddress(base_, site_).c_str()); }

// The name is taken over while it is being typed, so the address follows at once and the buttons
// find the current name in site_.
bool UpdateWebViewerDlg::newvalue(int id, FormValue& value, int) {
  if (id == IDC_WV_SITE) {
    copyString(site_, value.Text(), sizeof site_);
    showSite();
  }
  return true;
}

bool UpdateWebViewerDlg::newselect(int id, int ix, int) {
  if (id == IDC_WV_USERS) selected_ = ix;
  return true;
}

bool UpdateWebViewerDlg::Action(int id) {
  switch (id) {
    case IDC_WV_ADD: addUser(); break;
    case IDC_WV_DELETE: deleteUser(); break;
    case IDC_WV_EDIT: editUser(); break;
    case IDC_WV_GOTO: gotoSite(); break;
    case IDC_WV_PUBLISH: publish(); break;
    case kIdCancel:
    case 5: Close(); break;
    default: break;
  }
  return true;
}

// A user with a blank name or home page is dropped without a message; a name such as " , " counts
// as blank. The password buffer is cleared whether or not the user was added.
void UpdateWebViewerDlg::addUser() {
  WebUserFields f;
  const bool ok = runWebUserDlg(this, this, project_, false, f);
  if (ok && !isBlankText(f.name) && !isBlankText(f.homePage)) project_.addUser(f.name, f.password, f.homePage);
  clearSecret(f.password, sizeof f.password);
  fillUsers();
}

void UpdateWebViewerDlg::editUser() {
  ProjectUser* u = project_.getUser(selected_);
  if (u == nullptr) return;
  WebUserFields f;
  copyString(f.name, u->name, sizeof f.name);
  copyString(f.homePage, u->homePage, sizeof f.homePage);
  // When editing, this field carries the remembered administrator password and not the user's own,
  // and it goes back to setWebViewerPassword after the dialog is accepted.
  copyString(f.password, webViewerPassword(), sizeof f.password);
  if (runWebUserDlg(this, this, project_, true, f)) {
    u = project_.getUser(selected_);  // the dialog may have changed the list
    if (u != nullptr) {
      // A blank name would leave a user nobody can log in as.
      if (!isBlankText(f.name)) copyCut(u->name, sizeof u->name, f.name, kUserFieldMax);
      copyCut(u->homePage, sizeof u->homePage, f.homePage, kHomePageMax);
      char remembered[256];
      copyCut(remembered, sizeof remembered, f.password, kUserFieldMax);
      setWebViewerPassword(remembered);
      clearSecret(remembered, sizeof remembered);
      markChanged(project_);
    }
  }
  clearSecret(f.password, sizeof f.password);
  fillUsers();
}

void UpdateWebViewerDlg::deleteUser() {
  const ProjectUser* u = project_.getUser(selected_);
  if (u == nullptr) return;
  // The comparison is exact, including upper and lower case.
  if (std::strcmp(u->name, "Admin") == 0) {
    showErrorDialog("Error", "Deleting the Admin user is not permitted", this);
    return;
  }
  project_.removeUser(selected_);
  fillUsers();
}

void UpdateWebViewerDlg::gotoSite() {
  std::string url;
  // Fails for a blank name or an unusable base, and the browser is then not started.
  if (!viewerSiteUrl(base_, site_, url)) {
    showErrorDialog("Error", "The site has no web address: enter its URL name first", this);
    return;
  }
  if (!platform::ui::openUrl(url)) showErrorDialog("Error", "The web browser could not be started", this);
}

void UpdateWebViewerDlg::showError(const RTStatus& s) { showErrorDialog("Error", s.text, this); }

// Sends the change under the administrator password just typed. The project's copy is updated
// after the server accepts, so a refusal leaves it as it was and returns false, which keeps the
// reset dialog open.
bool UpdateWebViewerDlg::resetUserPassword(const char* adminPassword, const char* user, const char* newPassword) {
  client_->SetPassword(adminPassword);
  const RTStatus s = client_->SetUserPassword(site_, user, newPassword);
  if (!isVsSuccess(s)) {
    // The typed password was refused, so the client goes back to the remembered one for later
    // calls.
    client_->SetPassword(webViewerPassword());
    showError(s);
    return false;
  }
  showSplashSuccess("Password Changed", IDB_WV_SUCCESS, "The password has been changed", this, 30);
  setWebViewerPassword(adminPassword);
  // The selected user, when it is the one; else the first of that name.
  ProjectUser* u = project_.getUser(selected_);
  // Runs only while u is missing or has another name. If nobody matches, u ends on the last user
  // looked at, so the name is compared once more before writing.
  for (int32_t i = 0; (u == nullptr || std::strcmp(u->name, user) != 0) && i < project_.userCount(); ++i) {
    u = project_.getUser(i);
  }
  if (u != nullptr && std::strcmp(u->name, user) == 0) {
    copyCut(u->password, sizeof u->password, newPassword, kUserFieldMax);
    markChanged(project_);
  }
  return true;
}

bool UpdateWebViewerDlg::resetAdminPassword(char* newPassword, int32_t size) {
  char current[kDlgTextSize] = {};
  char fresh[kDlgTextSize] = {};
  copyString(current, webViewerPassword(), sizeof current);
  if (!askPasswordReset(this, "Password Reset for Admin", current, fresh, 0)) return false;
  setWebViewerPassword(current);
  client_->SetPassword(current);
  RTStatus s = client_->SetUserPassword(site_, "Admin", fresh);
  // Sent only if the first call succeeded, and still under the current password; the client
  // switches to the new one further down, after both calls have been accepted.
  if (isVsSuccess(s)) s = client_->ChangePassword(site_, fresh);
  const bool ok = isVsSuccess(s);
  if (ok) {
    showSplashSuccess("Password Changed", IDB_WV_SUCCESS, "The password has been changed", this, 30);
    setWebViewerPassword(fresh);
    client_->SetPassword(fresh);
    // The caller may pass null or a size of 0 when it does not need the new password back.
    if (newPassword != nullptr && size > 0) copyString(newPassword, fresh, size);
  } else {
    showError(s);
  }
  clearSecret(current, sizeof current);
  clearSecret(fresh, sizeof fresh);
  return ok;
}

bool UpdateWebViewerDlg::mailPassword() {
  // The address is filled in by the call, so the notice can name it without asking the user.
  char email[256] = {};
  const RTStatus s = client_->ResetPasswordByEmail(site_, email, sizeof email);
  if (!isVsSuccess(s)) {
    showError(s);
    return true;
  }
  char text[512];
  formatToBuffer(text, sizeof text, "An email has been sent to (%s) which contains a temporary password", email);
  showSplashSuccess("Email Sent", IDB_WV_SUCCESS, text, this, 200);
  return true;
}

// DoModal returns when the dialog has closed, and the form is deleted right after it. A null
// parent only skips the centring.
void runUpdateWebViewerDlg(Form* parent, ProjectMgr& project, ViewerServerClientIntf* client) {
  auto* f = new UpdateWebViewerDlg(parent, project, client);
  if (parent != nullptr) centerOnParent(parent, f);
  f->DoModal();
  delete f;
}

void showUpdateWebViewerDlg(Form* parent, const char* /*pageName*/) {
  // With no project open there is nothing to edit, so the call returns without showing a dialog.
  if (!theProject) return;
  runUpdateWebViewerDlg(parent, *theProject, newViewerServerClient());
}
