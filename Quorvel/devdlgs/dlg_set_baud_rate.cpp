// The baud-rate form: the device into its Modbus parameter mode, the rate
// written to the port's register (cmdSetBaudRate through the runtime), then
// the runtime's reset; each step only after the previous one succeeded.
#include <cstdint>
#include <memory>

#include "Quorvel/devdlgs/devdlgs.h"
#include "Quorvel/devdlgs/devdlgs_ids.h"
#include "common_dlgs/commondlgs.h"
#include "mainform/mainsync.h"
#include "forms_src/form.h"
#include "model/controllerrt.h"
#include "runtime/devcommands.h"
#include "runtime/rtqvnetwrapper.h"

namespace {

// The position in this list is the rate index that is kept in baudRateIndex and passed to
// cmdSetBaudRate, so the order matters.
const char* const kBaudRateNames[] = {"9600", "19200", "38400", "57600", "115000", nullptr};
const ComboItemDef kBaudRateCombo(IDC_BAUD_RATE, kBaudRateNames, 0);
const ItemDef* const kBaudRateDefs[] = {&kBaudRateCombo, nullptr};

// The success notice: the check-mark icon, gone by itself after 1.5 s.
constexpr int kSuccessIcon = 2063;
// Counted in 50 ms ticks: 30 of them make the 1.5 s.
constexpr int kSuccessTicks = 30;

class SetBaudRate : public Form {
 public:
  SetBaudRate(Form* parent, ControllerRT* runtime, DefCord cord)
      : Form(IDD_SET_BAUDRATE, kBaudRateDefs, parent, true), runtime_(runtime), cord_(cord), rate_(baudRateIndex()) {
    status_.SetOk();
    SetNum(IDC_BAUD_COM1, 1);
    // A remembered index outside the list falls back to 1, "19200", before it is selected.
    if (rate_ < 0 || rate_ >= kBaudRateCount) rate_ = 1;
    Select(IDC_BAUD_RATE, rate_);
  }

  bool newselect(int id, int ix, int select) override {
    // COM1 is port 0 and COM2 is port 1. The deselected button's report is skipped, or it could
    // overwrite the new choice.
    if ((id == IDC_BAUD_COM1 || id == IDC_BAUD_COM2) && select != 0) port_ = id == IDC_BAUD_COM2 ? 1 : 0;
    if (id == IDC_BAUD_RATE && select != 0) takeRate(ix);
    return true;
  }

  bool newvalue(int id, FormValue& value, int ix) override {
    if ((id == IDC_BAUD_COM1 || id == IDC_BAUD_COM2) && value.Int() != 0) port_ = id == IDC_BAUD_COM2 ? 1 : 0;
    if (id == IDC_BAUD_RATE) takeRate(ix);
    return true;
  }

  bool Action(int id) override {
    if (id == IDC_BAUD_SET) {
      set();
    } else if (id == kIdCancel) {
      Close();
    }
    return true;
  }

 private:
  void takeRate(int ix) {
    // An index outside the list, such as -1, keeps the rate chosen before.
    if (ix >= 0 && ix < kBaudRateCount) rate_ = ix;
  }

  void set() {
    const int32_t address = cord_.deviceAddress;
    std::unique_ptr<RTqvNetWrapper> net(newRTqvNetWrapper(runtime_, cord_, callWithSync));
    // The chain stops at the first failure, so no reset is sent unless the rate was written. Both
    // steps leave their result in status_, which supplies the text of the error box. The form then
    // stays open for another try.
    const bool ok = net != nullptr &&
                    cmdSetBaudRate(status_, net.get(), address, port_, rate_, BaudRateReset::kByCaller).IsOk() &&
                    (status_ = callWithSync(cord_, runtime_, [&] { return runtime_->CommSendReset(cord_, address); }),
                     status_.IsOk());
    if (!ok) {
      showErrorDialog("Error.", status_.text, this);
      return;
    }
    // Remembered only after both steps succeeded; the next form opens with this rate.
    baudRateIndex() = rate_;
    showSplashSuccess("Baud Rate Set", kSuccessIcon, "Successfully set the baud rate", this, kSuccessTicks);
    Close();
  }

  ControllerRT* runtime_;
  DefCord cord_;
  RTStatus status_;
  int port_ = 0;
  int32_t rate_;
};

}  // namespace

// Returned by reference, so the form can store through it. The value lasts until the program ends.
int32_t& baudRateIndex() {
  static int32_t index = 1;
  return index;
}

void runSetBaudRate(Form* parent, ControllerRT* runtime, DefCord cord) {
  auto* form = new SetBaudRate(parent, runtime, cord);
  form->DoModal();
  delete form;
}
