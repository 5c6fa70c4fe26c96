// The baud-rate form: the device into its Modbus parameter mode, the rate
// written to the port's register, then a reset; each step only after the
// previous one succeeded.
#include <cstdint>
#include <memory>

#include "Quorvel/devdlgs/devdlgs.h"
#include "Quorvel/devdlgs/devdlgs_ids.h"
#include "common_dlgs/commondlgs.h"
#include "editor/mainform.h"
#include "forms_src/form.h"
#include "model/controllerrt.h"
#include "qvtoolslib/mbresult.h"

namespace {

const char* const kBaudRateNames[] = {"9600", "19200", "38400", "57600", "115000", nullptr};
constexpr int32_t kBaudRateCount = 5;
const ComboItemDef kBaudRateCombo(IDC_BAUD_RATE, kBaudRateNames, 0);
const ItemDef* const kBaudRateDefs[] = {&kBaudRateCombo, nullptr};

constexpr uint8_t kControllerFunction = 0x46;
constexpr uint8_t kSetModbusMode = 0x0E;
constexpr uint8_t kModbusParameterMode = 2;
constexpr uint8_t kWriteSingleRegister = 6;
constexpr uint16_t kCom1RateRegister = 12;
constexpr uint16_t kCom2RateRegister = 13;
constexpr int32_t kTransactionOk = 1;
// The success notice: the check-mark icon, gone by itself after 1.5 s.
constexpr int kSuccessIcon = 2063;
constexpr int kSuccessTicks = 30;

class SetBaudRate : public Form {
 public:
  SetBaudRate(Form* parent, ControllerRT* runtime, DefCord cord)
      : Form(IDD_SET_BAUDRATE, kBaudRateDefs, parent), runtime_(runtime), cord_(cord), rate_(baudRateIndex()) {
    status_.SetOk();
    SetNum(IDC_BAUD_COM1, 1);
    if (rate_ < 0 || rate_ >= kBaudRateCount) rate_ = 1;
    Select(IDC_BAUD_RATE, rate_);
  }

  bool newselect(int id, int ix, int select) override {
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
    if (ix >= 0 && ix < kBaudRateCount) rate_ = ix;
  }

  void set() {
    const uint8_t mode[] = {kControllerFunction, kSetModbusMode, kModbusParameterMode};
    const uint16_t reg = port_ == 1 ? kCom2RateRegister : kCom1RateRegister;
    const uint16_t value = static_cast<uint16_t>(rate_ + 1);
    const uint8_t write[] = {kWriteSingleRegister, static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg),
                             static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    const int32_t address = cord_.deviceAddress;
    const bool ok = transact(mode, sizeof mode) && transact(write, sizeof write) &&
                    (status_ = callWithSync(cord_, runtime_, [&] { return runtime_->CommSendReset(cord_, address); }),
                     status_.IsOk());
    if (!ok) {
      showErrorDialog("Error.", status_.text, this);
      return;
    }
    baudRateIndex() = rate_;
    showSplashSuccess("Baud Rate Set", kSuccessIcon, "Successfully set the baud rate", this, kSuccessTicks);
    Close();
  }

  // One raw request; a reply that is not complete fails with the
  // transport's text.
  bool transact(const uint8_t* pdu, int32_t length) {
    MBResult* raw = nullptr;
    status_ = callWithSync(cord_, runtime_, [&] {
      delete raw;
      raw = nullptr;
      return runtime_->CommMBTransaction(cord_, cord_.deviceAddress, pdu, length, raw, true);
    });
    std::unique_ptr<MBResult> result(raw);
    if (!status_.IsOk()) return false;
    if (result == nullptr || result->GetState() != kTransactionOk) {
      status_.Set(kRtDeviceComm, result != nullptr ? result->GetErrorText() : "");
      return false;
    }
    return true;
  }

  ControllerRT* runtime_;
  DefCord cord_;
  RTStatus status_;
  int port_ = 0;
  int32_t rate_;
};

}  // namespace

int32_t& baudRateIndex() {
  static int32_t index = 1;
  return index;
}

void runSetBaudRate(Form* parent, ControllerRT* runtime, DefCord cord) {
  auto* form = new SetBaudRate(parent, runtime, cord);
  form->DoModal();
  delete form;
}
