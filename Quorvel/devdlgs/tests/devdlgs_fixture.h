// The device dialogs' tests: an owner form, helpers that work a shown form
// as a user does, its pictures, and the emulated controller line behind a
// local runtime.
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "Quorvel/devdlgs/devdlgs.h"
#include "Quorvel/devdlgs/devdlgs_ids.h"
#include "common_dlgs/commondlgs_ids.h"
#include "forms_src/form.h"
#include "forms_src/formintl.h"
#include "model/commdef.h"
#include "model/commportdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "runtime/ctrlrtlocal.h"
#include "runtime/qvnet.h"
#include "testing/forms/formdriver.h"
#include "testing/p1/emuline.h"

namespace devdlgstest {

constexpr int kParentTpl = 161;

inline void renderAs(Form* f, const std::string& name) {
  EXPECT_TRUE(renderForm(f, std::string(QV_DIALOG_PNG_DIR) + "/devdlgs/" + name + ".png"));
}

inline int chosen(Form* f, int id) {
  auto* cb = qobject_cast<QComboBox*>(widgetOf(f, id));
  return cb != nullptr ? cb->currentIndex() : -2;
}

// Types text into an edit as a user does, replacing what it held.
inline void typeInto(Form* f, int id, const char* text) {
  QWidget* w = widgetOf(f, id);
  ASSERT_NE(w, nullptr);
  w->setFocus();
  QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(w, Qt::Key_Delete);
  QTest::keyClicks(w, text);
}

class DevDialogs : public ::testing::Test {
 protected:
  void SetUp() override { parent = openOwner(kParentTpl); }
  void TearDown() override {
    parent.reset();
    closeAllForms();
  }
  std::unique_ptr<Form> parent;
};

// P1 on a pseudo-terminal behind a serial comm of the local runtime whose
// port name is the terminal's path; one emulated controller per address.
class P1Line {
 public:
  explicit P1Line(const std::vector<int32_t>& addresses) {
    qvNet::SetRequestPauseMs(0);
    ctrl_.reset(newControllerDef(CT_LOCAL, 0, "Ctrl"));
    CountedPtr<CommDef> comm(newCommDef(PK_SERIAL, 0, "Line1"));
    comm->getPortDef()->serialPort()->setPortName(line_.path().c_str());
    comm->getPortDef()->serialPort()->setBaudRate(115200);
    comm->getPortDef()->serialPort()->setTimeOut(300);
    for (int32_t a : addresses) {
      CountedPtr<DeviceDef> d(newDefaultDevice(17, ("Dev" + std::to_string(a)).c_str(), a, 0));
      d->setScanMode(SCAN_OFF);
      comm->addDevice(d, -1);
      line_.Devices().Add(static_cast<uint8_t>(a), 17);
    }
    ctrl_->addComm(comm, -1);
    comm_ = comm.get();
    LocalRTSetup setup;
    setup.useProgramRecorder = false;
    rt_.reset(CreateControllerRTLocalWith(ctrl_.get(), setup));
  }
  ~P1Line() {
    rt_.reset();
    qvNet::SetRequestPauseMs(20);
  }
  bool ready() const { return line_.ready(); }
  ControllerRT* runtime() { return rt_.get(); }
  EmuDevice& emu(int32_t address) { return *line_.Devices().Find(static_cast<uint8_t>(address)); }
  DefCord cord(int32_t address) {
    DefCord c;
    comm_->getDeviceAt(comm_->indexOfAddress(address))->getCord(c);
    return c;
  }

 private:
  EmuLine line_;
  CountedPtr<ControllerDef> ctrl_;
  CommDef* comm_ = nullptr;
  std::unique_ptr<ControllerRTLocal> rt_;
};

}  // namespace devdlgstest
