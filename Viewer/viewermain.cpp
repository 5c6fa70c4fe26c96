// The stand-alone viewer: a project from the command line or from the
// program's own resources, its home page shown live, links followed.
#include "Viewer/viewermain.h"

#include <cstdio>
#include <memory>
#include <string>

#include "Hist/histrecorder.h"
#include "Viewer/viewer_ids.h"
#include "model/pagedef.h"
#include "model/project_mgr.h"
#include "platform/resources.h"
#include "qvtoolslib/appmsg.h"
#include "qvtoolslib/lognamemgr.h"
#include "qvtoolslib/logrecord.h"
#include "qvtoolslib/msgmgrtrans_udp.h"
#include "qvtoolslib/programresources.h"
#include "qvtoolslib/textutil.h"
#include "qvtoolslib/tokens.h"
#include "runtime/factory/localrtfactory.h"

namespace {

// The project's binary image; the settings resource below is text that names the home page, the
// application and the OEM. The viewer needs both when it starts without a file.
constexpr int kProjectResource = 104;
constexpr int kSettingsResource = 106;

const CctrlItemDef kViewerPageDef(IDC_VIEWER_PAGE, 0, kOptGrowWidth | kOptGrowHeight);
const ItemDef* const kViewerDefs[] = {&kViewerPageDef, nullptr};

// Set to 1 by viewerAppInit when the form reports a failure and returned by shutdownViewer as the
// program's exit status.
int g_exitStatus = 0;

// Built at the first call and kept until the program ends, so the pointer given to setTheLogger
// stays valid.
DebugMsgLogger& debugLogger() {
  static DebugMsgLogger logger;
  return logger;
}

}  // namespace

// A constructor cannot return a failure, so it leaves a text in failure_ instead; whoever creates
// the form has to look at Failure() before using it.
ViewerMainForm::ViewerMainForm(const char* cmdLine)
    : Form(IDD_VIEWER_MAIN, kViewerDefs), MsgBase("ViewerMainForm", -1) {
  viewer_ = static_cast<Viewerqv*>(Query(IDC_VIEWER_PAGE, static_cast<ViewerqvParent*>(this)));
  Show();
  sTokens tokens(cmdLine);
  // A single token is not enough for a file and its page, so it is ignored and the resources are
  // used.
  const bool loaded = tokens.Count() >= 2 ? loadFromFile(tokens.Item(0), tokens.Item(1)) : loadFromResources();
  if (!loaded) return;
  if (homePage_ < 0) {
    fail("the home page \"%s\" is not a page of the project", pendingPage_);
    return;
  }
  GoToPage(theProject->getPage(homePage_)->getName());
  SetNum(0, IDI_VIEWER);
}

bool ViewerMainForm::loadFromResources() {
  const uint8_t* image = nullptr;
  uint32_t imageSize = 0;
  std::string text;
  const char* why = nullptr;
  if (!loadResourceData(kProjectResource, platform::kResRCData, &image, &imageSize, &why) ||
      !loadResourceText(kSettingsResource, &text, &why)) {
    fail("this program carries no project: start it with a project file and a page name (%s)",
         why != nullptr ? why : "");
    return false;
  }
  const char* error = nullptr;
  if (!theProject->loadMemory(image, static_cast<int32_t>(imageSize), &error)) {
    fail("the project it carries does not load: %s", error != nullptr ? error : "");
    return false;
  }
  std::unique_ptr<LogNameMgr> lines(newLogNameMgr(text.c_str()));
  // Copied before the search, so that the constructor can name the page when findPage returns a
  // negative index.
  copyString(pendingPage_, lines->Lookup("HomePage"), sizeof pendingPage_);
  homePage_ = theProject->findPage(pendingPage_);
  copyString(appName_, lines->Lookup("AppName"), sizeof appName_);
  copyString(oemName_, lines->Lookup("OEMName"), sizeof oemName_);
  return true;
}

bool ViewerMainForm::loadFromFile(const char* path, const char* homePage) {
  const char* error = nullptr;
  if (!theProject->loadFile(path, 0, &error)) {
    // Without an error text from the loader, the path itself serves as the message.
    fail("%s", error != nullptr ? error : path);
    return false;
  }
  copyString(pendingPage_, homePage, sizeof pendingPage_);
  homePage_ = theProject->findPage(homePage);
  copyString(appName_, "Viewer", sizeof appName_);
  copyString(oemName_, "QV", sizeof oemName_);
  return true;
}

// The format must hold exactly one %s, for detail. A non-empty failure_ is what marks the start as
// failed.
void ViewerMainForm::fail(const char* format, const char* detail) {
  char reason[400];
  formatToBuffer(reason, sizeof reason, format, detail);
  formatToBuffer(failure_, sizeof failure_, "Viewer: %s", reason);
  Log(kLogErr, "%s", failure_);
}

bool ViewerMainForm::Action(int id) {
  if (id != kIdCancel) return false;
  // The control and page_ let go of the page before the project is released, because the page
  // belongs to the project and the pointers would otherwise dangle.
  if (viewer_ != nullptr) viewer_->SetPage(nullptr);
  page_ = nullptr;
  theProject.release();
  Close();
  return true;
}

bool ViewerMainForm::newvalue(int id, FormValue& value, int) {
  if (id == IDC_VIEWER_PAGE_LIST) GoToPage(value.Text());
  return true;
}

void ViewerMainForm::sized() {
  // The control repaints at its new size.
  if (viewer_ != nullptr) viewer_->Refresh();
}

void ViewerMainForm::timer() {
  if (viewer_ != nullptr) viewer_->Tick();
}

// Keeps a copy of the name and posts a message, so the page changes after the caller has returned.
// There is one buffer: of two calls made before the message is handled, the later name wins.
void ViewerMainForm::GoToPage(const char* name) {
  copyString(pendingPage_, name != nullptr ? name : "", sizeof pendingPage_);
  PostUserMsg(kGoToPageMessage, 0);
}

void ViewerMainForm::usermsg(intptr_t wparam, intptr_t) {
  if (wparam == kGoToPageMessage) showPendingPage();
}

void ViewerMainForm::showPendingPage() {
  // The project may have been released between the post and this call. A blank or unknown name
  // leaves the present page and caption as they are.
  if (!theProject || isBlankText(pendingPage_)) return;
  const int32_t i = theProject->findPage(pendingPage_);
  if (i < 0) return;
  page_ = theProject->getPage(i);
  char caption[600];
  formatToBuffer(caption, sizeof caption, "%s - %s", appName_, page_->getName());
  SetText(0, caption);
  if (viewer_ == nullptr) return;
  viewer_->SetPage(page_);
  viewer_->Refresh();
}

// Writes the name of a block of the device, found through a copy of its cord moved to block level.
// The caller's text needs room for 256 characters; it is left empty when there is no project.
void ViewerMainForm::GetBlockText(DefCord device, int32_t block, char* text) {
  text[0] = '\0';
  if (!theProject) return;
  DefCord cord = device;
  cord.level = kCordBlock;
  cord.blockIndex = block;
  theProject->cordText(text, 256, cord, kCordController);
}

// The order matters: the logger is set before the first log line, and the control is registered
// and the project installed before the form, whose constructor uses both.
bool viewerAppInit(const char* cmdLine) {
  setTheLogger(&debugLogger());
  theLogger().Log(kAppLogInfo, "viewermain", cmdLine != nullptr ? cmdLine : "");
  theMsgMgr.SetTransport(CountedPtr<MsgMgrTransport>(newMsgMgrTransportUDP("Viewer", "localhost", logViewerPort(kViewerLogPort))));
  installControllerRuntimeFactory();
  createHistRecorder();
  registerViewerqvControl(kViewerProgramControlId);
  installProject();
  auto* form = new ViewerMainForm(cmdLine);
  if (form->Failure()[0] != '\0') {
    // Closing silently would leave a user of a written viewer without a clue.
    std::fprintf(stderr, "%s\n", form->Failure());
    g_exitStatus = 1;
    // The form is not yet self-owned here, so it is deleted by hand.
    delete form;
    return false;
  }
  form->SetSelfOwned();
  return true;
}

// Releases the project even if closing the window has already done so, which covers a failed start
// too. The flush comes last, so that messages logged during the releases are included.
int shutdownViewer() {
  theProject.release();
  g_histRecorder.release();
  theMsgMgr.Flush();
  return g_exitStatus;
}
