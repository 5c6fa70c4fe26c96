// The main window's exports of the selected device (block list, Modbus
// addresses, program text) and the printout of its program.
#include <memory>
#include <string>

#include "Quorvel/mainwnd/QVmainform.h"
#include "fieldcore/exporttext.h"
#include "Quorvel/mainwnd/programprinter.h"
#include "common_dlgs/commondlgs.h"
#include "editor/proqvcontents.h"
#include "editor/ui/programprint.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/deviceimage.h"
#include "model/qvhwprog.h"
#include "model/project_mgr.h"
#include "platform/datadir.h"
#include "qvtoolslib/textutil.h"

namespace {

// The device an export or printout is for: the selected device, or for a
// network node the first device of its first comm (its own device).
struct ExportSubject {
  // Both pointers are set or both are null, so callers test only device before they use comm.
  DeviceDef* device = nullptr;
  CommDef* comm = nullptr;
};

// With nodeToo a network node stands for its first device, as the Modbus export and the printout
// want; the block list and program export pass false and accept only a device.
ExportSubject subjectOf(const TreeCord& key, bool nodeToo) {
  ExportSubject s;
  if (!theProject) return s;
  if (key.level == kTreeDevice) {
    s.device = theProject->deviceOfCord(key.cord);
    s.comm = theProject->commOfCord(key.cord);
  } else if (nodeToo && key.level == kTreeController) {
    ControllerDef* node = theProject->controllerOfCord(key.cord);
    s.comm = node != nullptr ? node->getFirstComm() : nullptr;
    s.device = s.comm != nullptr ? s.comm->getDeviceAt(0) : nullptr;
  }
  // A half-found pair, such as a node whose first comm has no device, is returned as empty.
  if (s.device == nullptr || s.comm == nullptr) return ExportSubject();
  return s;
}

// Label and pattern each end in a null character and an empty string ends the list, so this must
// stay a char array: string functions would stop after the label.
constexpr char kTextFilter[] = "Text Files (*.TXT)\0*.TXT\0\0";

}  // namespace

// The dialog works on the buffer in place, starting from the proposed name in the data folder. On
// cancel path is left untouched.
bool QVMainFormImpl::chooseExportFile(const std::string& proposed, std::string& path) {
  char file[kFileBufferSize];
  copyString(file, proposed.c_str(), sizeof file);
  if (!ChooseSaveFile(file, kTextFilter, platform::dataFolder().c_str())) return false;
  path = withTextExtension(file);
  return true;
}

void QVMainFormImpl::exportBlockList() {
  const ExportSubject s = subjectOf(commandKey(), false);
  if (s.device == nullptr) return;
  char project[256];
  getProjectName(project, sizeof project);
  std::string path;
  // Cancelling the dialog ends the export silently; only a failed write shows an error.
  if (!chooseExportFile(proposedBlockListName(project, s.device), path)) return;
  char error[kExportErrorSize] = {};
  if (!writeBlockList(path.c_str(), s.device, s.comm->getName(), error)) showErrorDialog("Error.", error, this);
}

void QVMainFormImpl::exportModbusAddresses() {
  const ExportSubject s = subjectOf(commandKey(), true);
  if (s.device == nullptr) return;
  std::string path;
  // The proposed name is built from the comm and the device, so unlike the block list this export
  // needs no project name.
  if (!chooseExportFile(proposedModbusListName(s.comm->getName(), s.device), path)) return;
  char error[kExportErrorSize] = {};
  if (!writeModbusAddresses(path.c_str(), s.device, s.comm->getName(), error)) {
    showErrorDialog("Error.", error, this);
  }
}

// Returns false only with a reason copied to errorText, for the caller to show.
bool QVMainFormImpl::exportProgram(char* errorText, int size) {
  const ExportSubject s = subjectOf(commandKey(), false);
  if (s.device == nullptr) {
    copyString(errorText, "Device Not Selected", size);
    return false;
  }
  char project[256];
  getProjectName(project, sizeof project);
  char buildError[kCompileErrorSize] = {};
  // Compiled before the file is asked for, so a program that doesn't build never gets as far as
  // the dialog.
  std::unique_ptr<HwProgBuf> image(compileDeviceImage(project, s.device, 0, s.device->getPassword(), buildError));
  if (image == nullptr) {
    // Format 0 is built for every device: the program itself failed.
    copyString(errorText, buildError, size);
    return false;
  }
  std::string path;
  // A cancelled dialog counts as success, which keeps runExportProgram from showing an error box.
  if (!chooseExportFile(proposedProgramName(project, s.device), path)) return true;
  char error[kExportErrorSize] = {};
  if (!writeProgramText(path.c_str(), image->data(), image->size(), error)) {
    copyString(errorText, error, size);
    return false;
  }
  return true;
}

void QVMainFormImpl::runExportProgram() {
  char error[kExportErrorSize] = {};
  if (!exportProgram(error, sizeof error)) MessageBox(error, "Export Program error");
}

void QVMainFormImpl::printProgram() {
  const ExportSubject s = subjectOf(commandKey(), true);
  if (s.device == nullptr) return;
  // The printout works on a copy: drawing prepares the program's contents,
  // which must not touch the project's device.
  CountedPtr<DeviceDef> copy(cloneDeviceDef(s.device));
  if (copy.isEmpty()) return;
  // The copy is put under the original's comm before getCord is asked for the cord that the title
  // is made from.
  copy->setParent(s.comm);
  std::string error;
  const PrinterTarget target = defaultPrinterTarget();
  // Stays false when no printer is found, so that case and a failed print both end in the one
  // message box below.
  bool printed = false;
  if (!target.found) {
    error = target.error;
  } else {
    DefCord cord;
    copy->getCord(cord);
    const std::string title = copy->getDisplayName(cord);
    printed = printOnePage(target, "prog_print", [&](GdiDC* dc, int width, int height) {
      // The contents are built on the copy and freed when the drawing returns, while the copy is
      // still alive. A null result reports the page as failed.
      std::unique_ptr<ProqvContents> contents(makeProqvContents(copy.get(), nullptr));
      if (contents == nullptr) return false;
      const PrintRect r = programPrintRect(width, height);
      return printProgramPage(dc, r.left, r.top, r.right, r.bottom, title.c_str(), contents.get());
    }, error);
  }
  if (!printed) MessageBox(error.c_str(), "Print Error ... ");
}
