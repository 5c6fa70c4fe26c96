// The comm pane's device scan list: the lines in list view 1187, the
// batches the scanning form steps one device at a time, and each
// operation's step.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <utility>

#include "Quorvel/commpane/commpane.h"
#include "Quorvel/commpane/commpane_ids.h"
#include "Quorvel/devdlgs/devdlgs.h"
#include "Quorvel/scanlist/scanrefresh.h"
#include "mainform/maindevices.h"
#include "mainform/mainsync.h"
#include "mainform/maintree.h"
#include "model/commdef.h"
#include "model/devicedef.h"
#include "model/devmodels.h"
#include "model/qvdef.h"
#include "common_dlgs/commondlgs.h"
#include "qvtoolslib/bytes.h"
#include "qvtoolslib/fieldcheck.h"
#include "qvtoolslib/logrecord.h"

namespace {

// Fills a step's message (or progress) text, cut to its buffer.
__attribute__((format(printf, 3, 4))) void stepText(char* out, int size, const char* format, ...) {
  // A null or empty buffer is left untouched. Otherwise vsnprintf ends the text inside size bytes,
  // so the scanning form's 256-byte message keeps at most 255 characters.
  if (out == nullptr || size <= 0) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(out, static_cast<size_t>(size), format, args);
  va_end(args);
}

// The picture flags of list view rows: only the image is written.
constexpr int kImageOnly = 1 << 24;

// The comm's stamp bytes 8 to 15 (its program half).
uint64_t commProgramStamp(CommDef* comm) {
  // Zeroed first, so that no byte is read uninitialised. The result is little-endian: with byte 8
  // at 1 and bytes 9 to 15 at 0 it is 1.
  uint8_t stamp[16] = {};
  comm->getStamp(stamp);
  return loadLE64(stamp + 8);
}

}  // namespace

// Looks the comm up by the cord that buildScanLines stored, not through comm_, so the steps stay
// with the comm the list was built for. Null without a list cord or an open project; callers must
// test it.
CommDef* COMMEditorImpl::listComm() const {
  return listCord_.isEmpty() || !theProject ? nullptr : theProject->commOfCord(listCord_);
}

// Found by the same cord as listComm. The reference is empty without a cord or project, so callers
// test it first and keep it in a local while they use the pointer from get().
RuntimeRef COMMEditorImpl::listRuntime() const {
  return listCord_.isEmpty() || !theProject ? RuntimeRef() : theProject->runtimeOfCord(listCord_);
}

// Scan Project Devices and Scan Range build the list anew; the other
// commands start their operation over the selected lines.
void COMMEditorImpl::scanCommand(int id) {
  if (id == IDC_CPANE_SCAN_PROJECT || id == IDC_CPANE_SCAN_RANGE) {
    // A refused range or a comm without lines opens no scanning form. In the second case the old
    // list has already been replaced by the empty one.
    if (!buildScanLines(id == IDC_CPANE_SCAN_RANGE) || lines_.empty()) return;
    current_ = 0;
    runBatch(kScanOpScan);
    return;
  }
  startBatch(scanOperationOfCommand(id));
}

// False means that nothing was rebuilt and the earlier list still stands. True says only that the
// list is new; it may be empty, which the caller checks for itself.
bool COMMEditorImpl::buildScanLines(bool fromRange) {
  if (noComm_ || comm_ == nullptr) return false;
  if (fromRange) {
    // A range that names an address past 247 (a byte would carry it to
    // another unit) is refused as a whole rather than scanned in part.
    std::vector<int32_t> addresses;
    std::string message;
    // The split serves only as a check: its addresses are dropped and rangeScanLines works from
    // the text again. It has to come before listCord_ and lines_ change, so that a refusal leaves
    // the present list usable.
    if (!splitAddressList(addresses, scanRange_, message)) {
      showErrorDialog("Error.", message.c_str(), this);
      return false;
    }
  }
  // Set before newLines, because the rows' texts and pictures are made by updateLine, which finds
  // the comm through this cord.
  listCord_ = commCord();
  newLines(fromRange ? rangeScanLines(comm_, scanRange_) : projectScanLines(comm_));
  return true;
}

void COMMEditorImpl::newLines(ScanList lines) {
  {
    // The rows go with their lines: their deselection reports are no
    // selection changes.
    ScanList none;
    // Swapped out before the rows are deleted, so a report arriving during Delete finds lines_
    // empty. The old lines live on in the local until the block ends.
    std::swap(lines_, none);
    Delete(IDC_CPANE_SCAN_LIST, -1);
  }
  lines_ = std::move(lines);
  for (size_t i = 0; i < lines_.size(); ++i) updateLine(static_cast<int32_t>(i));
}

void COMMEditorImpl::startBatch(int32_t op) {
  // Codes outside the range from kScanOpRescan up to, but not including, kScanOpCount are ignored.
  if (op < kScanOpRescan || op >= kScanOpCount) return;
  current_ = firstSelectedLine(lines_);
  // With no line selected there is nothing to step, so neither the mode chooser nor the scanning
  // form appears.
  if (current_ < 0) return;
  if (op == kScanOpScanMode) {
    // Asked once for the whole batch; scanModeStep then uses scanMode_ for each line. Cancelling
    // starts no batch and keeps the earlier mode.
    const int32_t mode = runSetScanMode(this);
    if (mode == kScanModeCancelled) return;
    scanMode_ = mode;
  }
  runBatch(op);
}

void COMMEditorImpl::runBatch(int32_t op) {
  trace(__FILE__, __LINE__, "COMMEditorImpl batch op=%d lines=%d.", op, static_cast<int>(lines_.size()));
  // Modal: this returns when a step has ended the batch or the user has stopped it. The pane is
  // passed twice, as the window to hold and as the owner whose processDevice is called with op.
  runScanningForm(this, this, scanOperationTitle(op), op);
}

void COMMEditorImpl::updateLine(int32_t index) {
  // The index may have been kept across a device call, so one that no longer fits the list is
  // ignored.
  if (index < 0 || index >= static_cast<int32_t>(lines_.size())) return;
  CommDef* comm = listComm();
  ScanListEntry& line = lines_[static_cast<size_t>(index)];
  SetText(IDC_CPANE_SCAN_LIST, lineText(comm, line).c_str(), index);
  SetNum(IDC_CPANE_SCAN_LIST, kImageOnly | lineImage(comm, line), index);
}

// One tick's work: runs the operation on line current_, then chooses the line for the next call.
// True asks the form to call again; false closes it.
bool COMMEditorImpl::processDevice(ScanDlg* dlg, char* msg, int msgLen, int operation) {
  trace(__FILE__, __LINE__, "COMMEditorImpl processDevice op=%d line=%d.", operation, current_);
  // Emptied first, so a step that ends without a message leaves an empty text and not an older
  // one.
  if (msg != nullptr && msgLen > 0) msg[0] = 0;
  const auto count = static_cast<int32_t>(lines_.size());
  if (current_ < 0 || current_ >= count) return false;
  bool goOn = true;
  switch (operation) {
    case kScanOpScan:
    case kScanOpRescan:
      goOn = scanStep(dlg, msg, msgLen);
      break;
    case kScanOpReadNV:
      goOn = readStep(dlg, msg, msgLen);
      break;
    case kScanOpWriteNV:
      goOn = writeOrClearStep(dlg, msg, msgLen, false);
      break;
    case kScanOpClearNV:
      goOn = writeOrClearStep(dlg, msg, msgLen, true);
      break;
    case kScanOpReset:
      goOn = resetStep(dlg, msg, msgLen);
      break;
    case kScanOpAdd:
      goOn = addStep(dlg, msg, msgLen);
      break;
    case kScanOpScanMode:
      goOn = scanModeStep(dlg, msg, msgLen);
      break;
    default:
      break;
  }
  // A step that answers false ends the batch with current_ still on its line.
  if (!goOn) return false;
  // Set by addStep to keep its message on view. The flag counts for one call: current_ stays where
  // it is, and true keeps the form open even on the last line.
  if (batchHeld_) {
    batchHeld_ = false;
    return true;
  }
  // An index at or past the end means that no line is left. With three lines, 2 goes on and 3
  // closes the form.
  current_ = nextBatchLine(lines_, operation, current_);
  return current_ < static_cast<int32_t>(lines_.size());
}

// Paused around the device's answers, which may ask the user to
// re-synchronise in a nested loop.
bool COMMEditorImpl::scanStep(ScanDlg* dlg, char* msg, int msgLen) {
  const int32_t index = current_;
  // Worked on as a copy and stored back by index, so no reference into lines_ is held while
  // refreshLine may be running a nested loop.
  ScanListEntry line = lines_[static_cast<size_t>(index)];
  char progress[256];
  stepText(progress, sizeof progress, "Scanning Address(%d)   %d of %d ...", line.address, index + 1,
           static_cast<int>(lines_.size()));
  dlg->setText(progress);
  // While paused, the form's timer only counts its ticks. Without this, a tick in a nested loop
  // would call processDevice again for the same line.
  dlg->pause();
  const RuntimeRef runtime = listRuntime();
  if (!runtime) return false;
  // False ends the batch, and the stored line keeps its former contents because only the copy was
  // handed over.
  if (!refreshLine(runtime.get(), listCord_, listComm(), line, *this)) return false;
  lines_[static_cast<size_t>(index)] = line;
  // Tested before the plain case, which would otherwise also catch a port error and hide its
  // reason behind "not responding".
  if (line.status == kScanNotConnected && !line.portError.empty()) {
    stepText(msg, msgLen, "Address (%d) not reached: %s", line.address, line.portError.c_str());
  } else if (line.status == kScanNotConnected) {
    stepText(msg, msgLen, "Address (%d) not responding.", line.address);
  } else {
    stepText(msg, msgLen, "Found Address (%d)", line.address);
  }
  dlg->resume();
  updateLine(index);
  return true;
}

bool COMMEditorImpl::readStep(ScanDlg* dlg, char* msg, int msgLen) {
  const int32_t index = current_;
  // The device is looked up from the line at each step and may be null, for instance for an
  // address found by a range scan but not in the project; the batch then ends.
  DeviceDef* device = lineDevice(listComm(), lines_[static_cast<size_t>(index)]);
  const RuntimeRef runtime = listRuntime();
  if (device == nullptr || !runtime) return false;
  const int32_t address = device->getAddress();
  char progress[256];
  stepText(progress, sizeof progress, "Reading Non-Volatiles from Device Address(%d)   %d of %d ...", address,
           index + 1, static_cast<int>(lines_.size()));
  dlg->setText(progress);
  dlg->pause();
  RTStatus status;
  const bool ok = mainFormDevices() != nullptr && mainFormDevices()->readNonVolatiles(runtime.get(), device, status);
  dlg->resume();
  if (ok) {
    stepText(msg, msgLen, "Dev(%d) Non-Volatiles read.", address);
  } else {
    lines_[static_cast<size_t>(index)].status = kScanNotConnected;
    stepText(msg, msgLen, "Dev(%d) Error:%s", address, status.text);
    Log(kLogW1, "Dev(%d) Read Non-Volatiles Error:%s", address, status.text);
    // A busy runtime ends the batch here. After other errors the line is only marked and the next
    // device gets its turn.
    if (status.code == kRtBusy) return false;
  }
  updateLine(index);
  return true;
}

// Writing and clearing differ only in their texts and in the call made, both chosen by clear.
bool COMMEditorImpl::writeOrClearStep(ScanDlg* dlg, char* msg, int msgLen, bool clear) {
  const int32_t index = current_;
  ScanListEntry& line = lines_[static_cast<size_t>(index)];
  DeviceDef* device = lineDevice(listComm(), line);
  const RuntimeRef runtime = listRuntime();
  if (device == nullptr || !runtime) return false;
  char progress[256];
  stepText(progress, sizeof progress,
           clear ? "Clearing Non-Volatiles to Device Address(%d)   %d of %d ..."
                 : "Writing Non-Volatiles to Device Address(%d)   %d of %d ...",
           line.address, index + 1, static_cast<int>(lines_.size()));
  dlg->setText(progress);
  RTStatus status;
  bool ok = false;
  if (mainFormDevices() != nullptr) {
    ok = clear ? mainFormDevices()->clearNonVolatiles(runtime.get(), device, status)
               : mainFormDevices()->writeNonVolatiles(runtime.get(), device, status);
  }
  if (ok) {
    stepText(msg, msgLen, clear ? "Dev(%d) Non-Volatiles Cleared." : "Dev(%d) Non-Volatiles written.", line.address);
    return true;
  }
  line.status = kScanNotConnected;
  stepText(msg, msgLen, "Dev(%d) Error:%s", line.address, status.text);
  Log(kLogW1, clear ? "Dev(%d) Clearing Non-Volatiles Error:%s" : "Dev(%d) Writing Non-Volatiles Error:%s",
      line.address, status.text);
  // True after a failure as well: one device's error is shown and logged, and the batch goes on
  // with the next line.
  return true;
}

bool COMMEditorImpl::resetStep(ScanDlg* dlg, char* msg, int msgLen) {
  const int32_t index = current_;
  ScanListEntry& line = lines_[static_cast<size_t>(index)];
  char progress[256];
  stepText(progress, sizeof progress, "resetting Device Address(%d)   %d of %d ...", line.address, index + 1,
           static_cast<int>(lines_.size()));
  dlg->setText(progress);
  DeviceDef* device = lineDevice(listComm(), line);
  const RuntimeRef runtime = listRuntime();
  if (device == nullptr || !runtime) return false;
  // Cord and address are taken into locals before the call: the lambda captures them by reference,
  // and the messages afterwards need the address without going back to the earlier line reference.
  const DefCord cord = cordOf(device);
  const int32_t address = line.address;
  const RTStatus status = callWithSync(cord, runtime.get(), [&] { return runtime->CommSendReset(cord, address); });
  ScanListEntry& after = lines_[static_cast<size_t>(index)];
  if (status.IsOk()) {
    stepText(msg, msgLen, "Dev(%d) reset.", address);
  } else {
    after.status = kScanNotConnected;
    stepText(msg, msgLen, "Dev(%d) Error:%s", address, status.text);
    Log(kLogW1, "Dev(%d) Reset Error:%s", address, status.text);
  }
  updateLine(index);
  return true;
}

// A line whose address the comm already has ends the batch: the line's
// device, or one added from it earlier, is in the project. So does a line
// of unknown type, and one whose device was not identified (its zeros would
// name a model it is not): that batch holds with the reason on view.
bool COMMEditorImpl::addStep(ScanDlg* dlg, char* msg, int msgLen) {
  const int32_t index = current_;
  const ScanListEntry line = lines_[static_cast<size_t>(index)];
  CommDef* comm = listComm();
  const RuntimeRef runtime = listRuntime();
  const int32_t devType = devTypeOfModel(line.ident.model);
  // Tested before the identification, so an unidentified line whose address is already taken ends
  // the batch instead of holding it.
  if (comm == nullptr || !runtime || lineDevice(comm, line) != nullptr || comm->indexOfAddress(line.address) >= 0) {
    return false;
  }
  if (!line.identified) {
    stepText(msg, msgLen, "Dev(%d) not added: the device has not been identified (Re-Scan it when it answers).",
             line.address);
    dlg->pause();
    // Both halves of the hold are needed: the pause stops further ticks from stepping, and the
    // flag makes processDevice answer true, since a false would close the form before the reason
    // could be read.
    batchHeld_ = true;
    return true;
  }
  // Comes after the identification test, so that a line without an identity gets its message and
  // does not end silently as an unknown type.
  if (devType == 0) return false;
  char progress[256];
  stepText(progress, sizeof progress, "Adding Device Address(%d) to project ...", line.address);
  dlg->setText(progress);
  CountedPtr<DeviceDef> device(newDefaultDevice(devType, addedDeviceName(line.ident).c_str(), line.address, 0));
  // A negative index from addDevice means the device was not taken. The batch ends before the
  // runtime, the row or the tree hears of it.
  if (device.isEmpty() || comm->addDevice(device, -1) < 0) return false;
  const DefCord cord = cordOf(device.get());
  runtime->DevSyncDef(cord, device.get());
  // Sets picture 1 directly and leaves the row's text alone: 16777216 for the flag plus 1 gives
  // 16777217.
  SetNum(IDC_CPANE_SCAN_LIST, kImageOnly | 1, index);
  if (mainFormTree() != nullptr) mainFormTree()->addTreeItem(cord);
  stepText(msg, msgLen, "Dev(%d) added.", line.address);
  return true;
}

// A failure leaves the form paused: the batch holds with the error on view
// until the user stops it.
bool COMMEditorImpl::scanModeStep(ScanDlg* dlg, char* msg, int msgLen) {
  const int32_t index = current_;
  const int32_t address = lines_[static_cast<size_t>(index)].address;
  char progress[256];
  stepText(progress, sizeof progress, "Setting Scan Mode to %s for Device Address(%d)   %d of %d ...",
           scanModeName(scanMode_), address, index + 1, static_cast<int>(lines_.size()));
  dlg->setText(progress);
  CommDef* comm = listComm();
  DeviceDef* device = lineDevice(comm, lines_[static_cast<size_t>(index)]);
  const RuntimeRef runtime = listRuntime();
  // Unlike the read, write and reset steps, this one reports a missing device or runtime and lets
  // the batch go on. The form has not been paused yet, so nothing needs resuming.
  if (device == nullptr || !runtime) {
    stepText(msg, msgLen, "Dev(%d) Error:DeviceDef not found", address);
    return true;
  }
  dlg->pause();
  // Must be read before setScanModeNotify and again after it: the runtime is given both values,
  // and two readings on the same side of the change could not show it.
  const uint64_t before = commProgramStamp(comm);
  device->setScanModeNotify(scanMode_);
  const uint64_t after = commProgramStamp(comm);
  const DefCord cord = cordOf(device);
  const int32_t mode = scanMode_;
  const RTStatus status =
      callWithSync(cord, runtime.get(), [&] { return runtime->SetScanMode(cord, mode, before, after); });
  if (status.IsOk()) {
    dlg->resume();
    stepText(msg, msgLen, "Dev(%d) scan mode set.", address);
    return true;
  }
  lines_[static_cast<size_t>(index)].status = kScanNotConnected;
  // The progress line is repeated above the error, so the message names the mode and the position
  // as well as the fault.
  stepText(msg, msgLen, "%s\r\nDev(%d) Error:%s", progress, address, status.text);
  Log(kLogW1, "Dev(%d) Set Scan Mode Error:%s", address, status.text);
  return true;
}

void COMMEditorImpl::rescanDevice(DeviceDef* device) {
  CommDef* comm = listComm();
  const RuntimeRef runtime = listRuntime();
  if (device == nullptr || comm == nullptr || !runtime) return;
  for (auto i = static_cast<int32_t>(lines_.size()) - 1; i >= 0; --i) {
    ScanListEntry& line = lines_[static_cast<size_t>(i)];
    if (lineDevice(comm, line) != device) continue;
    ScanListEntry copy = line;
    refreshLine(runtime.get(), listCord_, comm, copy, *this);
    // The list may have become shorter during the refresh, so the index is checked again before
    // the copy is stored.
    if (i < static_cast<int32_t>(lines_.size())) lines_[static_cast<size_t>(i)] = copy;
    updateLine(i);
    return;
  }
}
