// The user, password-reset, site-password and new-site dialogs. Typed
// passwords are kept only in the forms' own buffers, which are wiped when
// the forms go.
#include "QVAPPS/webviewer/ui/childdlgs.h"

#include <cstring>

#include "QVAPPS/webviewer/ui/viewersite.h"
#include "QVAPPS/webviewer/ui/webviewerdlgs_ids.h"
#include "common_dlgs/commondlgs.h"
#include "model/project_mgr.h"
#include "qvtoolslib/textutil.h"

namespace {

const EditItemDef kUserName(IDC_WU_NAME, EditItemDef::kImmediate, 0);
const EditItemDef kUserPassword(IDC_WU_PASSWORD, EditItemDef::kImmediate, 0);
const EditItemDef kResetAdmin(IDC_RP_ADMIN, EditItemDef::kImmediate, 0);
const EditItemDef kResetNew(IDC_RP_NEW, EditItemDef::kImmediate, 0);
const EditItemDef kSitePassword(IDC_UW_PASSWORD, EditItemDef::kImmediate, 0);
const EditItemDef kNewPassword(IDC_CW_PASSWORD, EditItemDef::kImmediate, 0);
const EditItemDef kNewRetype(IDC_CW_RETYPE, EditItemDef::kImmediate, 0);
const EditItemDef kNewContact(IDC_CW_CONTACT, EditItemDef::kImmediate, 0);
const EditItemDef kNewEmail(IDC_CW_EMAIL, EditItemDef::kImmediate, 0);
// Each list ends in a null pointer, since the form is given no length.
const ItemDef* const kUserDefs[] = {&kUserName, &kUserPassword, nullptr};
const ItemDef* const kResetDefs[] = {&kResetAdmin, &kResetNew, nullptr};
const ItemDef* const kSiteDefs[] = {&kSitePassword, nullptr};
const ItemDef* const kNewSiteDefs[] = {&kNewPassword, &kNewRetype, &kNewContact, &kNewEmail, nullptr};

template <size_t N>
void take(char (&field)[N], FormValue& v) {
  // N is deduced from the array, so the limit is the field's real size and a plain pointer does
  // not compile here.
  copyString(field, v.Text(), static_cast<int>(N));
}

void fillPages(Form* f, int id, ProjectMgr& project) {
  // The list is emptied and refilled in page order, so a row number is also a page index.
  // newselect and the Select calls of the dialogs depend on that.
  f->Delete(id, -1);
  for (int32_t i = 0; i < project.pageCount(); ++i) f->SetText(id, project.getPage(i)->getName(), -2);
}

// "%s.htm" of page ix; empty for no page.
void homeOf(ProjectMgr& project, int32_t ix, char* out, int size) {
  // A page called Overview gives "Overview.htm". The null check lets callers pass index 0 without
  // first asking whether there is a page.
  PageDef* page = project.getPage(ix);
  if (page == nullptr) {
    out[0] = '\0';
    return;
  }
  formatToBuffer(out, size, "%s.htm", page->getName());
}

// Edits a copy of the caller's fields. newvalue and newselect keep the copy in step with the
// controls, so OK has nothing left to collect; runWebUserDlg reads accepted and fields_ once the
// form has closed.
class WebUserDlg : public Form {
 public:
  WebUserDlg(Form* parent, UpdateWebViewerDlgParent* owner, ProjectMgr& project, bool edit, WebUserFields& f)
      : Form(IDD_WEB_USER, kUserDefs, parent), fields_(f), owner_(owner), project_(project) {
    SetText(0, edit ? "Edit User" : "Add New User");
    SetText(IDC_WU_NAME, fields_.name);
    // The administrator is recognised by this exact name, here and in resetPassword, so the name
    // cannot be edited away.
    Enable(IDC_WU_NAME, std::strcmp(fields_.name, "Admin") != 0);
    // Adding shows the password box and editing shows the reset button, never both.
    ShowItem(IDC_WU_PASSWORD, !edit);
    ShowItem(IDC_WU_RESET, edit);
    SetText(IDC_WU_PASSWORD, fields_.password);
    fillPages(this, IDC_WU_HOME, project_);
    // -1 means no match yet; the loop ends at the first page that fits.
    int32_t shown = -1;
    for (int32_t i = 0; i < project_.pageCount() && shown < 0; ++i) {
      if (isHomePageOf(fields_.homePage, project_.getPage(i)->getName())) shown = i;
    }
    // A home page that names no page (one deleted since) becomes the first.
    if (shown < 0) {
      shown = 0;
      // The field is set together with the row shown, so pressing OK without touching the list
      // stores the page the user sees.
      homeOf(project_, 0, fields_.homePage, sizeof fields_.homePage);
    }
    Select(IDC_WU_HOME, shown);
  }
  ~WebUserDlg() override { clearSecret(fields_.password, sizeof fields_.password); }

  bool Action(int id) override {
    switch (id) {
      case kIdOk: accepted = true; Close(); break;
      case kIdCancel:
      case 5: Close(); break;
      case IDC_WU_RESET: resetPassword(); break;
      default: break;
    }
    return true;
  }
  bool newvalue(int id, FormValue& v, int) override {
    if (id == IDC_WU_NAME) take(fields_.name, v);
    if (id == IDC_WU_PASSWORD) take(fields_.password, v);
    return true;
  }
  bool newselect(int id, int ix, int) override {
    // A negative index is no row, and the last home page stays.
    if (id == IDC_WU_HOME && ix >= 0) homeOf(project_, ix, fields_.homePage, sizeof fields_.homePage);
    return true;
  }

  bool accepted = false;
  WebUserFields fields_;  // a copy: the caller's fields change only on acceptance

 private:
  // Two ways: for Admin the owner fetches a new password, for others a further dialog asks for
  // one. Without an owner there is no one to ask, and nothing happens.
  void resetPassword() {
    if (owner_ == nullptr) return;
    if (std::strcmp(fields_.name, "Admin") == 0) {
      char fresh[256] = {};
      // The copy is replaced only when the reset succeeded; after a failure the old password stays
      // in the field.
      if (owner_->resetAdminPassword(fresh, sizeof fresh)) copyString(fields_.password, fresh, sizeof fields_.password);
      clearSecret(fresh, sizeof fresh);
      return;
    }
    // The password handed over is the administrator's, which that dialog shows as its starting
    // value. The user's new password does not come back into fields_.
    runWebUserResetPassDlg(this, owner_, fields_.password, fields_.name);
  }

  UpdateWebViewerDlgParent* owner_;
  ProjectMgr& project_;
};

// Sends the reset itself through the owner. The administrator's password is filled in but can be
// typed over, and the user is fixed.
class WebUserResetPassDlg : public Form {
 public:
  WebUserResetPassDlg(Form* parent, UpdateWebViewerDlgParent* owner, const char* admin, const char* user)
      : Form(IDD_WEB_USER_RESET_PASS, kResetDefs, parent), owner_(owner) {
    copyString(admin_, admin, sizeof admin_);
    copyString(user_, user, sizeof user_);
    SetText(IDC_RP_ADMIN, admin_);
    SetText(IDC_RP_USER, user_);
  }
  ~WebUserResetPassDlg() override {
    clearSecret(admin_, sizeof admin_);
    clearSecret(fresh_, sizeof fresh_);
  }
  // OK closes the form only after resetUserPassword reports success, so accepted means that the
  // change has been made. With no owner, Cancel or id 5 is the way out.
  bool Action(int id) override {
    if (id == kIdOk) {
      // Stays open until the server takes the password.
      if (owner_ != nullptr && owner_->resetUserPassword(admin_, user_, fresh_)) {
        accepted = true;
        Close();
      }
    } else if (id == kIdCancel || id == 5) {
      Close();
    }
    return true;
  }
  bool newvalue(int id, FormValue& v, int) override {
    if (id == IDC_RP_ADMIN) take(admin_, v);
    if (id == IDC_RP_NEW) take(fresh_, v);
    return true;
  }
  bool accepted = false;

 private:
  UpdateWebViewerDlgParent* owner_;
  char admin_[256] = {};
  char user_[128] = {};
  char fresh_[256] = {};
};

// Asks for the password of an existing site, starting from the one remembered by
// webViewerPassword. The remembered one is not changed here; the caller does that after
// acceptance.
class UpdateViewerWebsiteForm : public Form {
 public:
  UpdateViewerWebsiteForm(Form* parent, UpdateWebViewerDlgParent* owner, const std::string& address)
      : Form(IDD_UPDATE_VIEWER_WEBSITE, kSiteDefs, parent), owner_(owner) {
    SetText(IDC_WV_ADDRESS, address.c_str());
    copyString(password, webViewerPassword(), sizeof password);
    SetText(IDC_UW_PASSWORD, password);
  }
  ~UpdateViewerWebsiteForm() override { clearSecret(password, sizeof password); }
  bool Action(int id) override {
    switch (id) {
      case kIdOk: accepted = true; Close(); break;
      case kIdCancel:
      case 5: Close(); break;
      case IDC_UW_FORGOT:
        if (owner_ != nullptr) owner_->mailPassword();
        break;
      case IDC_UW_CHANGE: {
        char fresh[256] = {};
        if (owner_ != nullptr && owner_->resetAdminPassword(fresh, sizeof fresh)) {
          copyString(password, fresh, sizeof password);
          // The new password goes into both the buffer and the box, so a following OK hands back
          // what is shown.
          SetText(IDC_UW_PASSWORD, password);
        }
        // Wiped whether or not the reset succeeded, since the buffer is passed out in either case.
        clearSecret(fresh, sizeof fresh);
        break;
      }
      default: break;
    }
    return true;
  }
  bool newvalue(int id, FormValue& v, int) override {
    if (id == IDC_UW_PASSWORD) take(password, v);
    return true;
  }
  bool accepted = false;
  char password[256] = {};

 private:
  UpdateWebViewerDlgParent* owner_;
};

// Collects what a new site needs. Nothing is sent from here: the caller gets the fields and
// creates the site.
class CreateWebViewerDlg : public Form {
 public:
  CreateWebViewerDlg(Form* parent, ProjectMgr& project, const std::string& address)
      : Form(IDD_CREATE_WEB_VIEWER, kNewSiteDefs, parent), project_(project) {
    SetText(IDC_WV_ADDRESS, address.c_str());
    fillPages(this, IDC_CW_HOME, project_);
    Select(IDC_CW_HOME, 0);
    // The first page is selected above, and the field is set to match it for a user who never
    // touches the list.
    homeOf(project_, 0, fields.homePage, sizeof fields.homePage);
  }
  ~CreateWebViewerDlg() override {
    clearSecret(fields.password, sizeof fields.password);
    clearSecret(retyped_, sizeof retyped_);
  }
  bool Action(int id) override {
    if (id == kIdOk) {
      // Both buffers are filled by newvalue as the user types. On a mismatch accepted stays false
      // and the entries are kept for correction.
      if (std::strcmp(fields.password, retyped_) != 0) {
        showErrorDialog("Error", "The passwords you entered do not match", this);
        return true;  // stays open
      }
      accepted = true;
      Close();
    } else if (id == kIdCancel || id == 5) {
      Close();
    }
    return true;
  }
  bool newvalue(int id, FormValue& v, int) override {
    switch (id) {
      case IDC_CW_PASSWORD: take(fields.password, v); break;
      case IDC_CW_RETYPE: take(retyped_, v); break;
      case IDC_CW_CONTACT: take(fields.contact, v); break;
      case IDC_CW_EMAIL: take(fields.email, v); break;
      default: break;
    }
    return true;
  }
  bool newselect(int id, int ix, int) override {
    if (id == IDC_CW_HOME && ix >= 0) homeOf(project_, ix, fields.homePage, sizeof fields.homePage);
    return true;
  }
  bool accepted = false;
  NewSiteFields fields;

 private:
  ProjectMgr& project_;
  char retyped_[256] = {};
};

// Returns when the form has closed. The object is still alive then, so the run functions can read
// its results before deleting it. Without a parent there is nothing to centre over.
template <class T>
void centreAndRun(Form* parent, T* f) {
  if (parent != nullptr) centerFormOver(parent, f, 0);
  f->DoModal();
}

}  // namespace

bool runWebUserDlg(Form* parent, UpdateWebViewerDlgParent* owner, ProjectMgr& project, bool editMode,
                   WebUserFields& fields) {
  auto* f = new WebUserDlg(parent, owner, project, editMode, fields);
  centreAndRun(parent, f);
  const bool ok = f->accepted;
  // Must come before the delete, because the destructor wipes the password. The caller then holds
  // its own copy.
  if (ok) fields = f->fields_;
  delete f;
  return ok;
}

bool runWebUserResetPassDlg(Form* parent, UpdateWebViewerDlgParent* owner, const char* adminPassword,
                            const char* user) {
  auto* f = new WebUserResetPassDlg(parent, owner, adminPassword, user);
  centreAndRun(parent, f);
  const bool ok = f->accepted;
  delete f;
  return ok;
}

bool runUpdateViewerWebsiteForm(Form* parent, UpdateWebViewerDlgParent* owner, const std::string& address,
                                char* password, int size) {
  auto* f = new UpdateViewerWebsiteForm(parent, owner, address);
  centreAndRun(parent, f);
  const bool ok = f->accepted;
  // The copy is made before the form wipes its buffer, and is cut to size. After a cancel the
  // caller's buffer is left as it was.
  if (ok && password != nullptr) copyString(password, f->password, size);
  delete f;
  return ok;
}

bool runCreateWebViewerDlg(Form* parent, ProjectMgr& project, const std::string& address, NewSiteFields& fields) {
  auto* f = new CreateWebViewerDlg(parent, project, address);
  centreAndRun(parent, f);
  const bool ok = f->accepted;
  // The copied fields include the password in clear. The form wipes its own copy on deletion, and
  // wiping this one is left to the caller.
  if (ok) fields = f->fields;
  delete f;
  return ok;
}
