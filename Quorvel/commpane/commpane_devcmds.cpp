// The comm pane's commands on the selected scan lines that run without the
// scanning form: program upload (with the device passwords), firmware
// update and the device clocks.
#include <array>
#include <string>

#include "Quorvel/commpane/comflash.h"
#include "Quorvel/commpane/commpane.h"
#include "Quorvel/commpane/commpane_ids.h"
#include "Quorvel/devdlgs/devdlgs.h"
#include "common_dlgs/commondlgs.h"
#include "model/commdef.h"
#include "model/devicedef.h"
#include "model/devmodels.h"
#include "model/oemconfig.h"
#include "qvtoolslib/textutil.h"

namespace {

// The question and error pictures of the firmware and clock commands.
constexpr int kFlashingQuestionIcon = 2063;
constexpr int kClockErrorIcon = 2080;
// The device types named by the clock error: the thermostat and the meter
// with a clock.
constexpr int32_t kClockTypeThermostat = 17;
constexpr int32_t kClockTypeMeter = 15;
// The upload form stands this far right of and below the pane.
constexpr int kUploadOffset = 50;

}  // namespace

// Sync Program uploads with the passwords as they stand; Clear Password
// writes none; Set Password asks for the new one, the old one taken from
// the first line of the list.
void COMMEditorImpl::uploadSelected(int id) {
  CommDef* comm = listComm();
  const RuntimeRef runtime = listRuntime();
  const std::vector<DeviceDef*> devices = selectedDevices(comm, lines_);
  if (devices.empty() || !runtime) return;
  if (id == IDC_CPANE_CLEAR_PASSWORD) clearSecret(newPassword_, sizeof newPassword_);
  if (id == IDC_CPANE_SET_PASSWORD) {
    DeviceDef* first = lines_.empty() ? nullptr : lineDevice(comm, lines_.front());
    if (first == nullptr) return;
    copyString(oldPassword_, first->getPassword(), sizeof oldPassword_);
    bool useDefined = false;
    if (!runSetPassword(this, oldPassword_, newPassword_, &useDefined, false)) return;
  }
  char result[256] = {};
  if (!runUploadMulti(this, this, ItemLeft(0) + kUploadOffset, ItemTop(0) + kUploadOffset, runtime.get(), devices,
                      oldPassword_, newPassword_, result)) {
    showErrorDialog("Upload Errors", result, this);
  }
}

void COMMEditorImpl::updateFirmware() {
  CommDef* comm = listComm();
  const RuntimeRef runtime = listRuntime();
  if (comm == nullptr || !runtime) return;
  const std::vector<FirmwareGroup> groups = firmwareGroups(comm, lines_);
  FlashState flashState;
  const RTStatus status = runtime->FlashStatus(listCord_, flashState);
  if (!status.IsOk()) {
    showErrorDialog("Error.", status.text, this);
    return;
  }
  if (flashState.running == 0) {
    openFirmwareFlashing(runtime.get(), listCord_, groups, nullptr);
    return;
  }
  const std::string question =
      std::string("There already is a flashing in progress on ") + comm->getName() + ", would you like to view flashing";
  if (askOkCancel("View Flashing in progress", kFlashingQuestionIcon, question.c_str(), this, 0, "OK")) {
    const std::string viewText = std::string("Viewing flashing in progress on ") + comm->getName();
    openFirmwareFlashing(runtime.get(), listCord_, groups, viewText.c_str());
  }
}

void COMMEditorImpl::openFirmwareFlashing(ControllerRT* runtime, DefCord commCord,
                                          const std::vector<FirmwareGroup>& groups, const char* viewText) {
  trace(__FILE__, __LINE__, "COMMEditorImpl flashing comm level=%d groups=%d view=%d.",
        static_cast<int>(commCord.level), static_cast<int>(groups.size()), viewText != nullptr ? 1 : 0);
  if (viewText != nullptr) {
    showViewFlashing(this, commCord, viewText);
    return;
  }
  FlashModelGroups byModel;
  for (const FirmwareGroup& g : groups) {
    auto& group = byModel[g.model];
    group.addresses.insert(group.addresses.end(), g.addresses.begin(), g.addresses.end());
  }
  runComFlashing(this, runtime, commCord, std::move(byModel));
}

void COMMEditorImpl::setClock() {
  if (firstSelectedLine(lines_) < 0) return;
  const RuntimeRef runtime = listRuntime();
  std::vector<DefCord> devices;
  for (int32_t address : clockLineAddresses(listComm(), lines_)) {
    DefCord cord = DefCord::withLevel(listCord_, kCordDevice);
    cord.deviceAddress = address;
    devices.push_back(cord);
  }
  if (!devices.empty() && runtime) {
    runDateTimeForm(this, runtime.get(), devices);
    return;
  }
  const std::string text = std::string("You must select a device with a Real-Time-Clock, ") +
                           deviceTypeName(kClockTypeThermostat, true) + " or " +
                           deviceTypeName(kClockTypeMeter, true) + ".";
  askOkCancel("Error can not set RTC", kClockErrorIcon, text.c_str(), this, 0, "OK");
}
