// The device date and time: the computer's time or the one device's clock
// shown in the calendar and the time picker, written to every listed device.
// The runtime's clock read gives the full year, so nothing is added to it.
#include "Quorvel/devdlgs/devdlgs.h"
#include "Quorvel/devdlgs/devdlgs_ids.h"
#include "common_dlgs/commondlgs.h"
#include "mainform/mainsync.h"
#include "forms_src/form.h"
#include "forms_src/form_dates.h"
#include "model/controllerrt.h"
#include "platform/systime.h"
#include "qvtoolslib/clock.h"

namespace {

SYSTEMTIME computerTime() {
  SYSTEMTIME st;
  platform::fileTimeToSystemTime(theClock().LocalNow(), st);
  return st;
}

class DateTimeForm : public Form {
 public:
  DateTimeForm(Form* parent, ControllerRT* runtime, std::vector<DefCord> devices)
      : Form(IDD_DEVICE_DATETIME, nullptr, parent, true), runtime_(runtime), devices_(std::move(devices)),
        time_(computerTime()) {
    SetFont(IDC_DT_TIME, "arial", 200, 0);
    if (devices_.size() > 1) {
      Enable(IDC_DT_READ_DEVICE, false);
      SetText(IDC_DT_WRITE, "Write Device Clocks");
    }
    showTime();
  }

  bool newvalue(int id, FormValue& value, int ix) override {
    if (id == IDC_DT_CALENDAR) {
      takePickedDate(time_, value.Int64());
    } else if (id == IDC_DT_TIME) {
      takePickedTime(time_, value.Int64());
    } else {
      return Form::newvalue(id, value, ix);
    }
    return true;
  }

  bool Action(int id) override {
    switch (id) {
      case IDC_DT_READ_COMPUTER:
        time_ = computerTime();
        showTime();
        break;
      case IDC_DT_READ_DEVICE: readDeviceClock(); break;
      case IDC_DT_WRITE: writeClocks(); break;
      case kIdCancel: Close(); break;
      default: break;
    }
    return true;
  }

 private:
  void readDeviceClock() {
    if (devices_.size() != 1) {
      time_ = computerTime();
      showTime();
      return;
    }
    SYSTEMTIME read = time_;
    const DefCord cord = devices_.front();
    RTStatus s = callWithSync(cord, runtime_, [&] { return runtime_->DevReadRTC(cord, read); });
    if (!s.IsOk()) {
      showErrorDialog("Error.", s.text, this);
      return;
    }
    time_ = read;
    showTime();
  }

  // Every device is tried; each failure is shown and the next one follows.
  void writeClocks() {
    for (const DefCord& cord : devices_) {
      const SYSTEMTIME clock = time_;
      RTStatus s = callWithSync(cord, runtime_, [&] { return runtime_->DevWriteRTC(cord, clock); });
      if (!s.IsOk()) showErrorDialog("Error.", s.text, this);
    }
  }

  void showTime() { showSystemTime(*this, IDC_DT_CALENDAR, IDC_DT_TIME, time_); }

  ControllerRT* runtime_;
  std::vector<DefCord> devices_;
  SYSTEMTIME time_;
};

}  // namespace

void runDateTimeForm(Form* parent, ControllerRT* runtime, const std::vector<DefCord>& devices) {
  auto* form = new DateTimeForm(parent, runtime, devices);
  form->DoModal();
  delete form;
}
