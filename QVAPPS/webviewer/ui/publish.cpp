// The publication: check the site, create it or prove its password, hand
// the project's definition and users to the server, and tell the user only
// once the server has taken them.
#include <QApplication>
#include <QCursor>

#include "QVAPPS/webviewer/ui/childdlgs.h"
#include "QVAPPS/webviewer/ui/updatewebviewerdlg.h"
#include "QVAPPS/webviewer/ui/viewersite.h"
#include "QVAPPS/webviewer/ui/webviewerdlgs_ids.h"
#include "common_dlgs/commondlgs.h"
#include "model/project_mgr.h"
#include "qvtoolslib/textutil.h"

namespace {

// The wait cursor while the server works.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

constexpr size_t kUserFieldMax = 63;

}  // namespace

void UpdateWebViewerDlg::publish() {
  // A site without a name is no site: nothing goes to the server.
  if (isBlankText(site_)) {
    showErrorDialog("Error", "Enter the URL name of the web viewer site first", this);
    return;
  }
  uint8_t exists = 0;
  uint8_t second = 0;
  RTStatus s = client_->CheckSite(site_, &exists, &second);
  if (!isVsSuccess(s)) {
    showError(s);
    Close();
    return;
  }
  const std::string address = viewerSiteAddress(base_, site_);
  if (exists == 0) {
    NewSiteFields f;
    if (!runCreateWebViewerDlg(this, project_, address, f)) return;
    if (project_.userCount() > 0) {
      ProjectUser* admin = project_.getUser(0);
      copyCut(admin->homePage, sizeof admin->homePage, f.homePage, 255);
      copyCut(admin->password, sizeof admin->password, f.password, kUserFieldMax);
      if (auto* owner = dynamic_cast<PageDefParent*>(&project_)) owner->changed();
    } else {
      project_.addUser("Admin", f.password, f.homePage);
    }
    setWebViewerPassword(f.password);
    clearSecret(f.password, sizeof f.password);
    fillUsers();
    SetText(IDC_WV_SITE, site_);
    showSite();
    // The new site's administrator password is the one the request carries.
    client_->SetPassword(webViewerPassword());
    s = client_->CreateSite(site_, f.email, f.contact);
    if (!isVsSuccess(s)) {
      showError(s);
      Close();
      return;
    }
  } else {
    char typed[256] = {};
    if (!runUpdateViewerWebsiteForm(this, this, address, typed, sizeof typed)) return;
    setWebViewerPassword(typed);
    clearSecret(typed, sizeof typed);
  }
  publishDefinitions(exists != 0);
}

void UpdateWebViewerDlg::publishDefinitions(bool existed) {
  RTStatus s;
  for (int round = 1;; ++round) {
    client_->SetPassword(webViewerPassword());
    {
      WaitCursor wait;
      vViewerDefImpl def(project_);
      vViewerUsersImpl users(project_);
      s = client_->PublishViewer(site_, "", def, users);
    }
    // The server asks for the password again; a few rounds, then it is
    // a failure like any other.
    if (s.code != kVsAskAgain || round >= kPublishRounds) break;
    showError(s);
    if (existed) {
      char typed[256] = {};
      const bool again = runUpdateViewerWebsiteForm(this, this, viewerSiteAddress(base_, site_), typed, sizeof typed);
      if (again) setWebViewerPassword(typed);
      clearSecret(typed, sizeof typed);
      if (!again) return;
    }
  }
  if (!isVsSuccess(s)) {
    showError(s);
    return;
  }
  project_.setStartPage(site_);
  char text[600];
  formatToBuffer(text, sizeof text, "Successfully Update:\r\n %s%s/", base_.c_str(), site_);
  showSplashSuccess("Success", IDB_WV_SUCCESS, text, this, 11);
  Close();
}
