// Driving the web viewer dialogs as a user would, against the viewer-server
// peer on loopback: typing, choosing, selecting, and capturing the notices.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "QVAPPS/webviewer/ui/viewersite.h"
#include "QVAPPS/webviewer/ui/webviewerdlgs.h"
#include "QVAPPS/webviewer/ui/webviewerdlgs_ids.h"
#include "common_dlgs/commondlgs.h"
#include "forms_src/formapp.h"
#include "forms_src/formintl.h"
#include "model/project_mgr.h"
#include "platform/ui/uistyles.h"
#include "platform/ui/uiwindow.h"
#include "testing/fixtures/fixtureprojects.h"
#include "testing/forms/formdriver.h"
#include "testing/remote/shpserverpeer.h"
#include "testing/remote/viewerserverpeer.h"
#include "testing/tempfolder.h"

// Plays the user in dialog tests by finding widgets through their ids, setting their values and
// reading them back. Dialogs are answered by callbacks queued with whenShown, and a callback must
// be queued before the press that opens its dialog, because that press runs the dialog to its end.
// The fixture joins a scripted server, a loopback peer that speaks for it, a parent form and the
// global project. Its run method opens the users dialog and returns once that dialog has closed,
// so checks after it see the final state.
inline void type(Form* f, int id, const std::string& text) {
  // Latin-1 turns each byte into one character. An id that is not a line edit is passed over
  // without a failure.
  if (auto* e = qobject_cast<QLineEdit*>(widgetOf(f, id))) e->setText(QString::fromLatin1(text.c_str()));
}
inline void selectRow(Form* f, int id, int row) {
  if (auto* l = qobject_cast<QListWidget*>(widgetOf(f, id))) l->setCurrentRow(row);
}
// A missing list and an empty list both give an empty vector.
inline std::vector<std::string> rows(Form* f, int id) {
  std::vector<std::string> out;
  if (auto* l = qobject_cast<QListWidget*>(widgetOf(f, id))) {
    for (int i = 0; i < l->count(); ++i) out.push_back(l->item(i)->text().toStdString());
  }
  return out;
}
inline std::string comboText(Form* f, int id) {
  auto* c = qobject_cast<QComboBox*>(widgetOf(f, id));
  return c != nullptr ? c->currentText().toStdString() : std::string();
}
// Looks through the open forms by template id, so a test can ask after a press whether a dialog
// stayed up.
inline bool isOpen(int tpl) {
  for (int i = 0; i < theFormApp.Count(); ++i) {
    if (theFormApp.At(i)->TemplateId() == tpl) return true;
  }
  return false;
}
inline int openForms() { return theFormApp.Count(); }

// Each of the next `count` error dialogs: its text kept, then closed.
inline void closeErrors(std::vector<std::string>& texts, int count) {
  // Ends the recursion. With a count of 3 the handlers are queued for 3, 2 and 1, and the call
  // with 0 queues nothing.
  if (count <= 0) return;
  // texts is held by reference and must outlive the dialogs; count is copied, so each round has
  // its own.
  whenShown(IDD_ERROR_DIALOG, [&texts, count](Form* e) {
    texts.push_back(textOf(e, IDC_DLG_ERROR_TEXT));
    press(e, 2);
    closeErrors(texts, count - 1);
  });
}
// The next notice: its caption and text kept, then closed.
inline void closeNotice(std::string& text, std::function<void()> atShow = nullptr) {
  whenShown(IDD_OK_CANCEL, [&text, atShow](Form* n) {
    text = captionOf(n) + "|" + textOf(n, IDC_DLG_MESSAGE);
    // Runs while the notice is still open, so a test can record what the server held at that
    // moment.
    if (atShow) atShow();
    press(n, IDC_DLG_OK);
  });
}
// The dialog as a picture for a person to look at.
inline void shot(Form* f) {
  renderForm(f, std::string(QV_DIALOG_PNG_DIR) + "/webviewer/dialog_" + std::to_string(f->Intl()->TemplateId()) +
                    ".png");
}

class WebViewerDialogs : public ::testing::Test {
 protected:
  static constexpr int kParentTpl = 160;
  static constexpr const char* kBase = "https://cloud.brackwen.example/";

  void SetUp() override {
    platform::ui::ensureApplication();
    platform::DialogTemplate t;
    t.cx = 150;
    t.cy = 100;
    t.style = platform::ui::kWsPopup | platform::ui::kWsCaption | platform::ui::kWsVisible;
    t.caption = "Parent";
    t.fontName = "MS Shell Dlg";
    registerDialogTemplate(kParentTpl, t);
    parent = std::make_unique<Form>(kParentTpl);
    peer = std::make_unique<ShpServerPeer>(server.Script());
    // The port is known only once the peer exists, so the key store is written after it.
    pointAt(peer->Port());
    buildPlantProject();
    // The dialog takes its first site name from the start page, hence "plant" in the tests.
    theProject->setStartPage("plant");
    // The remembered password is kept outside the fixture and would otherwise carry over from an
    // earlier test.
    setWebViewerPassword("");
  }
  void TearDown() override {
    parent.reset();
    while (theFormApp.Count() > 0) theFormApp.At(0)->Owner()->Close();
    platform::ui::flushDeferredDeletes();
  }
  void pointAt(int port) {
    scratch.write("keystore.ini", std::string("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brackwen\\Quorvel\\CloudName]\n") +
                                      "ViewerServerPort=sz:" + std::to_string(port) + "\n");
  }
  // Runs the users dialog with fn on it once it shows. A flow that goes
  // wrong ends after a while instead of waiting for ever.
  void run(std::function<void(Form*)> fn) {
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
      ADD_FAILURE() << "a dialog stayed open";
      // Counting down keeps the indexes still to be visited valid when a closed form leaves the
      // list.
      for (int i = theFormApp.Count() - 1; i >= 0; --i) {
        if (theFormApp.At(i)->TemplateId() != kParentTpl) theFormApp.At(i)->Owner()->Close();
      }
    });
    guard.start(30000);
    // Queued first, because the next call does not return until the dialog has closed.
    whenShown(IDD_UPDATE_WEB_VIEWER, fn);
    runUpdateWebViewerDlg(parent.get(), *theProject, newViewerServerClient());
  }
  // The ids stay in the order the peer recorded them, so a test can check the sequence as well as
  // the set.
  std::vector<int32_t> commandIds() {
    std::vector<int32_t> ids;
    for (const PeerCommand& c : peer->Commands()) ids.push_back(c.id);
    return ids;
  }

  ScratchFolder scratch;
  ViewerServerScript server;
  std::unique_ptr<ShpServerPeer> peer;
  std::unique_ptr<Form> parent;
};
