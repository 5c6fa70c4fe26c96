// The workbench's init hook: logging, the history recorder, the custom
// controls, the OEM text, the main window and the block and item clipboards, in this
// order. The forms framework runs the message loop when it returns true.
#include "Quorvel/appinit.h"

#include "Graphics/devhistqv.h"
#include "Hist/histrecorder.h"
#include "QVAPPS/live/viewerqv.h"
#include "QVAPPS/pageedit/paste/itempastebuffer.h"
#include "QVAPPS/pageedit/viewdlgs.h"
#include "QVAPPS/pageedit/vieweditorqv.h"
#include "Quorvel/mainwnd/QVmainform.h"
#include "Quorvel/mainwnd/qvstudio_ids.h"
#include "Quorvel/panes.h"
#include "Quorvel/faceplate/ui/devtmplqv.h"
#include "common_dlgs/commondlgs.h"
#include "editor/blkpastebuffer.h"
#include "editor/timeline/timelinectrl.h"
#include "editor/viewmag.h"
#include "editor/ui/devprogqv.h"
#include "forms_src/formapp.h"
#include "model/oemconfig.h"
#include "model/project_mgr.h"
#include "qvtoolslib/logrecord.h"
#include "qvtoolslib/msgmgr.h"
#include "qvtoolslib/msgmgrtrans_udp.h"
#include "runtime/factory/localrtfactory.h"

CountedPtr<LEDManager> theLedManager;

namespace {

constexpr int kTimelineControlId = 1396;
constexpr int kProgramCanvasControlId = 2138;
constexpr int kHistoryControlId = 1928;

DebugMsgLogger& debugLogger() {
  static DebugMsgLogger logger;
  return logger;
}

// Registers the splitter, builds the main window over the workbench's panes
// with the command line (a project to open), shows it and installs it as
// theMainForm.
void createMainWindow(const char* commandLine) {
  registerCommonCctrl(IDC_SPLITTER);
  auto* main = new QVMainFormImpl(commandLine, defaultPaneFactories());
  main->SetSelfOwned();
  setMainForm(main);
  main->Show();
}

}  // namespace

bool AppInit(const char* cmdLine) {
  // Without the factory no controller of a project gets a runtime.
  installControllerRuntimeFactory();
  // Every local runtime starts without a network-controller password, so
  // there is nothing to empty here.
  theLedManager.reset(newLEDManager());
  setTheLogger(&debugLogger());
  theLogger().Log(kAppLogInfo, "QVmain", "Started.");
  // The OEM text is not read yet: the log goes out under the compiled name.
  theMsgMgr.SetTransport(CountedPtr<MsgMgrTransport>(
      newMsgMgrTransportUDP(oemApplicationName(), "localhost", logViewerPort(kWorkbenchLogPort))));
  // The manager drops records while it has no transport, so the start is
  // told to the log viewer once the channel is there.
  static MsgBase* mainLog = new MsgBase("QVmain", -1);
  mainLog->Log(kLogEnter, "Started.");

  createHistRecorder();

  registerTimelineControls({kTimelineControlId});
  registerDevTmplqvControl(kDevTmplqvControlId);
  registerDevProgqvControl(kProgramCanvasControlId);
  registerDevHistqvControl(kHistoryControlId);
  registerViewerqvControl(kWorkbenchViewerControlId);
  registerViewEditorqvControl(kPageEditorControlId);
  // The program pane's "Adjust View" opens the view dialog of the page subsystem.
  setViewMagDlg(runViewMagDlg);

  char error[256] = "";
  if (!loadOemConfig(error, sizeof error)) {
    showErrorDialog("OEM Initialization error", error, nullptr);
    return false;
  }
  createMainWindow(cmdLine);
  makeBlkPasteBuffer();
  makeItemPasteBuffer();
  return true;
}

void shutdownWorkbench() {
  theProject.release();
  g_histRecorder.release();
  g_blkPasteBuffer.release();
  g_itemPasteBuffer.release();
  theMsgMgr.Flush();
}
