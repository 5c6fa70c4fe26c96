// The sub-forms' tests: a shown host form that records the sub-forms'
// reports, a comm of every port kind's settings, and helpers that work the
// sub-forms' Qt widgets as a user does.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <memory>
#include <string>

#include "commDlgs/comm_dlgs_impl.h"
#include "commDlgs/commdlgs_ids.h"
#include "commDlgs/commportdlg.h"
#include "forms_src/form.h"
#include "forms_src/formapp.h"
#include "forms_src/formintl.h"
#include "model/commdef.h"
#include "model/commportdef.h"
#include "platform/ui/uistyles.h"
#include "platform/ui/uiwindow.h"
#include "testing/forms/formdriver.h"

namespace cdtest {

constexpr int kHostTemplate = 9680;

// The host: counts portDefChanged.
struct RecordingHost : COMMPortDefDlgParent {
  int changes = 0;
  void portDefChanged() override { ++changes; }
};

inline void registerHostTemplate() {
  platform::ui::ensureApplication();
  platform::DialogTemplate t;
  t.cx = 300;
  t.cy = 120;
  t.style = platform::ui::kWsPopup | platform::ui::kWsCaption | platform::ui::kWsVisible;
  t.caption = "Comm";
  t.fontName = "MS Shell Dlg";
  t.pointSize = 8;
  registerDialogTemplate(kHostTemplate, t);
}

inline QWidget* widgetOfDlg(COMMPortDefDlg* dlg, int id) {
  auto* form = dynamic_cast<Form*>(dlg);
  return form != nullptr ? widgetOf(form, id) : nullptr;
}
inline QLineEdit* editOf(COMMPortDefDlg* dlg, int id) { return qobject_cast<QLineEdit*>(widgetOfDlg(dlg, id)); }
inline QComboBox* comboOf(COMMPortDefDlg* dlg, int id) { return qobject_cast<QComboBox*>(widgetOfDlg(dlg, id)); }
inline QAbstractButton* buttonOf(COMMPortDefDlg* dlg, int id) {
  return qobject_cast<QAbstractButton*>(widgetOfDlg(dlg, id));
}

// The user empties an edit and types the text key by key.
inline void typeInto(COMMPortDefDlg* dlg, int id, const char* text) {
  QLineEdit* e = editOf(dlg, id);
  ASSERT_NE(e, nullptr) << id;
  e->clear();
  QTest::keyClicks(e, QString::fromLatin1(text));
}

// The user picks the entry with this text.
inline void chooseEntry(COMMPortDefDlg* dlg, int id, const char* text) {
  QComboBox* cb = comboOf(dlg, id);
  ASSERT_NE(cb, nullptr) << id;
  const int ix = cb->findText(QString::fromLatin1(text));
  ASSERT_GE(ix, 0) << text;
  cb->setCurrentIndex(ix);
  Q_EMIT cb->activated(ix);
}

inline void clickOn(COMMPortDefDlg* dlg, int id) {
  QAbstractButton* b = buttonOf(dlg, id);
  ASSERT_NE(b, nullptr) << id;
  b->click();
}

// A shown host and its recorder; the sub-forms made on it go before it.
struct HostFixture : ::testing::Test {
  static void SetUpTestSuite() { registerHostTemplate(); }
  void SetUp() override {
    host = std::make_unique<Form>(kHostTemplate);
    host->Show();
  }
  void TearDown() override {
    dlg.reset();
    host.reset();
    QCoreApplication::processEvents();
    platform::ui::flushDeferredDeletes();
  }
  std::unique_ptr<Form> host;
  RecordingHost recorder;
  std::unique_ptr<COMMPortDefDlg> dlg;
};

}  // namespace cdtest
