/*
 * Decides whether a compiled program may go to a device and hands it over. uploadPrechecks first
 * brings the device definition into step, then compares the password and hardware model with what
 * the device reports, and finally builds an image in the format the device asks for and tests its
 * size. sendProgram passes such an image to the runtime, so it belongs after a successful
 * uploadPrechecks. Both report failure as false with the reason in the caller's buffer, while
 * uploadFailureText words the outcome for several devices.
 */
#include "Quorvel/xfer/uploadprechecks.h"

#include "mainform/mainproject.h"
#include "mainform/mainsync.h"
#include "model/devicedef.h"
#include "model/devmodels.h"
#include "model/qvdef.h"
#include "qvtoolslib/textutil.h"

namespace {

constexpr float kFullUsage = 100.0f;
constexpr int kListedAddresses = 12;

bool refuse(char* errorText, int errorSize, const char* text) {
  copyString(errorText, text, errorSize);
  return false;
}

// The device definition pushed when the runtime runs another one.
bool syncDeviceIfStale(ControllerRT* runtime, DeviceDef* device, const DefCord& cord, char* errorText, int size) {
  bool dataReady = false;
  // Asked directly rather than through callWithSync, because the not-synced code itself is the
  // answer wanted here.
  const RTStatus state = runtime->DevGetStatus(cord, dataReady);
  // Any other status passes, errors included; a device that cannot answer is then caught by the
  // preconfiguration read in uploadPrechecks.
  if (state.code != kRtDeviceNotSynced) return true;
  const RTStatus s = callWithSync(cord, runtime, [&] { return runtime->DevSyncDef(cord, device); });
  if (s.IsOk()) return true;
  formatToBuffer(errorText, size, "Error %s", s.text);
  return false;
}

bool passwordAccepted(const PreConfigRecord& pre, const char* compare, DeviceDef* device) {
  // One byte longer than the record's field, which leaves room for a terminator after a password
  // that fills it.
  char stored[sizeof pre.password + 1];
  copyString(stored, pre.password, sizeof stored);
  if (isBlankText(stored)) return true;
  if (compare != nullptr && std::string(stored) == compare) return true;
  // When the caller's password is absent or differs, the one held in the definition decides.
  return std::string(stored) == device->getPassword();
}

bool withinCapacity(qvHwProg* image) {
  float usage[kUsageCount] = {};
  const int32_t n = image->getUsage(usage);
  // The reported count is capped at the array length, so usageWithinCapacity cannot read past
  // usage.
  return usageWithinCapacity(usage, n < kUsageCount ? n : kUsageCount);
}

}  // namespace

bool usageWithinCapacity(const float* usage, int32_t count) {
  // Exactly 100 still fits and 100.5 does not; a count of zero or less passes because the loop
  // never runs.
  for (int32_t i = 0; i < count; ++i)
    if (usage[i] > kFullUsage) return false;
  return true;
}

bool uploadPrechecks(ControllerRT* runtime, DeviceDef* device, const char* comparePassword, const char* imagePassword,
                     CountedPtr<qvHwProg>& image, PreConfigRecord& preconfig, char* errorText, int errorSize) {
  // Cleared before the first check, so every failing return leaves the caller with an empty image
  // and not one from an earlier attempt.
  image.reset();
  if (runtime == nullptr || device == nullptr) return refuse(errorText, errorSize, "No device.");
  const DefCord cord = cordOf(device);
  if (!syncDeviceIfStale(runtime, device, cord, errorText, errorSize)) return false;

  preconfig = PreConfigRecord();
  RTStatus s = callWithSync(cord, runtime, [&] { return runtime->DevGetPreconfig(cord, preconfig); });
  if (!s.IsOk()) return refuse(errorText, errorSize, s.text);
  if (!passwordAccepted(preconfig, comparePassword, device))
    return refuse(errorText, errorSize, "Device is password protected.");

  DeviceIdentRecord ident;
  s = callWithSync(cord, runtime, [&] { return runtime->CommScanIdent(cord, device->getAddress(), ident); });
  if (!s.IsOk()) {
    formatToBuffer(errorText, errorSize, "Error %s", s.text);
    return false;
  }
  if (devTypeOfModel(ident.model) != expectedHwType(device->getDevType()))
    return refuse(errorText, errorSize, "Device HW model miss-match");

  char project[256] = {};
  if (mainFormProject() != nullptr) mainFormProject()->getProjectName(project, sizeof project);
  // The format comes from the preconfiguration record, whereas the hardware check above used the
  // model in the identification record.
  const int32_t format = preconfig.model;
  char buildError[kCompileErrorSize] = {};
  image.reset(compileDevice(project, device, format, buildError));
  if (image.isEmpty()) {
    // A program that does not build is the program's fault, not the device's.
    if (buildsProgramFormat(device, format)) return refuse(errorText, errorSize, buildError);
    formatToBuffer(errorText, errorSize, "HW Device %s version(%d) not supported.", device->getDisplayName(cord),
                   static_cast<int>(format));
    return false;
  }
  if (!withinCapacity(image.get())) {
    // The oversized image is dropped so that the caller has nothing left to send.
    image.reset();
    return refuse(errorText, errorSize, "Program exceeds device capacity.");
  }
  image->setPasswordChars(imagePassword != nullptr ? imagePassword : "");
  return true;
}

bool sendProgram(ControllerRT* runtime, DeviceDef* device, qvHwProg* image, AsyncProgressMonitor* monitor,
                 char* errorText, int errorSize) {
  if (runtime == nullptr || device == nullptr || image == nullptr) return refuse(errorText, errorSize, "No program.");
  const DefCord cord = cordOf(device);
  const RTStatus s = callWithSync(cord, runtime, [&] { return runtime->DevInitUpload(cord, monitor, image); });
  if (s.IsOk()) return true;
  return refuse(errorText, errorSize, s.text);
}

std::string uploadFailureText(const std::vector<int32_t>& failed, int32_t deviceCount) {
  std::string list;
  for (size_t i = 0; i < failed.size(); ++i) {
    list += (i == 0 ? "" : ", ") + std::to_string(failed[i]);
    // The list stops at the twelfth address; the last failed address
    // follows the dots only when it is not among those listed.
    if (static_cast<int>(i) + 1 == kListedAddresses) {
      // With 12 failures nothing is added; with 13 the dots and the thirteenth address follow.
      if (failed.size() > static_cast<size_t>(kListedAddresses)) list += " ... " + std::to_string(failed.back());
      break;
    }
  }
  // Thirteen addresses of at most 11 characters take 170 with their separators, and the wording
  // with both counts at most 71 more, so the text fits.
  char text[256];
  formatToBuffer(text, sizeof text, "%d/%d Failed\nDevice%s (%s) failed to complete uploading ",
                 static_cast<int>(failed.size()), static_cast<int>(deviceCount), failed.size() == 1 ? "" : "s",
                 list.c_str());
  return text;
}
