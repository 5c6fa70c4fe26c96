// The transfer forms' tests: a parent form, helpers that act once a form
// shows what the test waits for, and runtimes that hold or script reports.
#pragma once

#include <gtest/gtest.h>

#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "testing/fakes/xfer/xferfakes.h"
#include "Quorvel/xfer/ui/xferdlgs_ids.h"
#include "Quorvel/xfer/ui/xferforms.h"
#include "common_dlgs/commondlgs_ids.h"
#include "forms_src/form.h"
#include "forms_src/form_customprogress.h"
#include "forms_src/formapp.h"
#include "forms_src/formintl.h"
#include "model/commdef.h"
#include "model/commportdef.h"
#include "platform/ui/uistyles.h"
#include "platform/ui/uiwindow.h"
#include "testing/forms/formdriver.h"
#include "testing/holdgate.h"

namespace xfertest {

constexpr int kParentTpl = 161;

// The serial comm "Line1" on a line of emulated controllers at PATH: 115200
// baud, 300 ms for a reply.
inline CountedPtr<CommDef> emulatedLineComm(const std::string& path) {
  CountedPtr<CommDef> comm(newCommDef(PK_SERIAL, 0, "Line1"));
  auto* port = comm->getPortDef()->serialPort();
  port->setPortName(path.c_str());
  port->setBaudRate(115200);
  port->setTimeOut(300);
  return comm;
}

inline bool shown(Form* f, int id) {
  QWidget* w = f != nullptr ? widgetOf(f, id) : nullptr;
  return w != nullptr && !w->isHidden();
}

// The bar's filled share in percent.
inline int barOf(Form* f, int id) {
  auto* bar = dynamic_cast<FrmCustomProgressType*>(f->Intl()->Wrapper(id));
  if (bar != nullptr) return static_cast<int>(bar->Fraction() * 100.0 + 0.5);
  return -1;
}

// The value of a plain progress bar (dialog 258's), -1 for none.
inline int plainBarOf(Form* f, int id) {
  auto* bar = qobject_cast<QProgressBar*>(widgetOf(f, id));
  return bar != nullptr ? bar->value() : -1;
}

// Once the form of the template shows text in control id.
inline void whenText(int tpl, int id, const std::string& text, std::function<void(Form*)> act) {
  once([=] { return openForm(tpl) != nullptr && textOf(openForm(tpl), id) == text; }, [=] { act(openForm(tpl)); });
}

inline void renderAs(Form* f, const std::string& name) {
  EXPECT_TRUE(renderForm(f, std::string(QV_DIALOG_PNG_DIR) + "/xfer/" + name + ".png"));
}

class XferForms : public ::testing::Test {
 protected:
  void SetUp() override { parent = openOwner(kParentTpl); }
  void TearDown() override {
    setMainForm(nullptr);
    parent.reset();
    closeAllForms();
  }
  std::unique_ptr<Form> parent;
};

}  // namespace xfertest
