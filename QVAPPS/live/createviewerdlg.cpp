// Dialog 566: the home page and application name of a new viewer, and the
// command that writes it from the program's RCDATA 162.
#include <cstring>
#include <string>

#include "QVAPPS/live/createviewer.h"
#include "QVAPPS/live/qvapps_ids.h"
#include "QVAPPS/live/viewerexe.h"
#include "common_dlgs/commondlgs.h"
#include "forms_src/form.h"
#include "model/oemconfig.h"
#include "model/pagedef.h"
#include "model/project_mgr.h"
#include "platform/resources.h"
#include "qvtoolslib/programresources.h"
#include "qvtoolslib/textutil.h"

namespace {

char g_appName[256] = {};

// The application name is the one control described by an item definition; the null entry ends the
// list.
const EditItemDef kAppNameEdit(IDC_CV_APP_NAME, EditItemDef::kImmediate, 0);
const ItemDef* const kCreateViewerDefs[] = {&kAppNameEdit, nullptr};

// The file name of a path without folder and extension.
std::string projectStem(const char* path) {
  // Only the last extension goes, and a dot in first place is kept: "/a/plant.v2.prj" gives
  // "plant.v2", while "/a/.prj" gives ".prj".
  std::string p = path != nullptr ? path : "";
  const size_t slash = p.find_last_of('/');
  if (slash != std::string::npos) p = p.substr(slash + 1);
  const size_t dot = p.find_last_of('.');
  if (dot != std::string::npos && dot > 0) p = p.substr(0, dot);
  return p;
}

std::string projectFolder(const char* path) {
  std::string p = path != nullptr ? path : "";
  const size_t slash = p.find_last_of('/');
  // Keeps the closing slash; a path without any slash gives an empty folder.
  return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

// Keeps the choices up to date as the user makes them: the home page in the dialog, the
// application name in the program-wide buffer. The create command then reads those two and not the
// controls.
class CreateViewerDlg : public Form {
 public:
  CreateViewerDlg(Form* parent, ProjectMgr& project, const char* initialPage)
      : Form(IDD_CREATE_VIEWER, kCreateViewerDefs, parent), project_(project) {
    // The project's file name is only a default. A name that is already set stays, even when
    // another project is open.
    if (isBlankText(g_appName)) copyString(g_appName, projectStem(project_.getPath()).c_str(), sizeof g_appName);
    copyString(home_, initialPage != nullptr ? initialPage : "", sizeof home_);
    Delete(IDC_CV_HOME, -1);
    int32_t shown = -1;
    // The list is filled in page order, so a list index is also a page index; newselect relies on
    // this. Of several pages with the same name the first is preselected.
    for (int32_t i = 0; i < project_.pageCount(); ++i) {
      const char* name = project_.getPage(i)->getName();
      SetText(IDC_CV_HOME, name, -2);
      if (shown < 0 && !isBlankText(home_) && std::strcmp(name, home_) == 0) shown = i;
    }
    if (shown < 0) {
      // A page the project does not have gives way to the first page.
      shown = 0;
      copyString(home_, project_.pageCount() > 0 ? project_.getPage(0)->getName() : "", sizeof home_);
    }
    // With no pages, index 0 would name no entry, so nothing is selected.
    if (project_.pageCount() > 0) Select(IDC_CV_HOME, shown);
    SetText(IDC_CV_APP_NAME, g_appName);
    // Without pages there is no home page to write.
    Enable(IDC_CV_CREATE, project_.pageCount() > 0);
  }

  bool Action(int id) override {
    if (id == kIdCancel) Close();
    if (id == IDC_CV_CREATE) create();
    return true;
  }
  bool newvalue(int id, FormValue& v, int) override {
    if (id == IDC_CV_APP_NAME) copyString(g_appName, v.Text(), sizeof g_appName);
    return true;
  }
  bool newselect(int id, int ix, int) override {
    // An index outside the pages, such as a negative one, leaves the last home page in force.
    if (id == IDC_CV_HOME && ix >= 0 && ix < project_.pageCount())
      copyString(home_, project_.getPage(ix)->getName(), sizeof home_);
    return true;
  }

 private:
  // Collects the program, the project image and the settings before anything is written. Each
  // failure shows its reason and returns without closing, so the user can try again with the same
  // choices.
  void create() {
    char file[kFileBufferSize] = {};
    formatToBuffer(file, sizeof file, "%s.exe", g_appName);
    const std::string folder = projectFolder(project_.getPath());
    // The filter is a list of null-separated strings, a label and its pattern, ended by an empty
    // string. Leaving the file dialog without a choice returns to this one.
    if (!ChooseSaveFile(file, "Viewers\0*.EXE\0\0", folder.empty() ? nullptr : folder.c_str())) return;
    const std::string path = viewerExeName(file);
    const uint8_t* program = nullptr;
    uint32_t size = 0;
    const char* why = nullptr;
    if (!loadResourceData(kViewerProgramResource, platform::kResRCData, &program, &size, &why)) {
      showErrorDialog("ReadResource Error", why != nullptr ? why : "", this);
      return;
    }
    std::vector<uint8_t> image;
    std::string reason;
    // The image is built from the project as it is in memory at this moment.
    if (!viewerProjectImage(project_, image, reason)) {
      showErrorDialog("ResourceUpdate Error", reason.c_str(), this);
      return;
    }
    const std::vector<uint8_t> settings = viewerSettingsText(home_, g_appName, oemApplicationBaseName());
    ViewerExeError error;
    if (!writeViewerExe(path, program, size, image, settings, error)) {
      showErrorDialog(error.caption.c_str(), error.detail.c_str(), this);
      return;
    }
    Close();
  }

  // Held by reference, so the project must stay open as long as the dialog does.
  ProjectMgr& project_;
  char home_[256] = {};
};

}  // namespace

const char* viewerAppName() { return g_appName; }

// Null clears the name, so the next dialog again offers the project's file name. Longer names are
// limited to the buffer's size.
void setViewerAppName(const char* name) { copyString(g_appName, name != nullptr ? name : "", sizeof g_appName); }

void showCreateViewerDlg(Form* parent, const char* initialPage) {
  if (!theProject) return;
  auto* f = new CreateViewerDlg(parent, *theProject, initialPage);
  if (parent != nullptr) centerFormOver(parent, f, 0);
  // The call lasts until the dialog closes, so the form can be deleted right after it.
  f->DoModal();
  delete f;
}
