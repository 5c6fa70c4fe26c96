// The comm flashing form (dialog 531): the HEX file of each model group,
// the groups' jobs one after another, their polls and the flashing log.
#include "Quorvel/commpane/comflash.h"

#include <cstring>
#include <new>

#include "Quorvel/commpane/comflash_ids.h"
#include "common_dlgs/commondlgs.h"
#include "forms_src/itemdef.h"
#include "model/devicerules.h"
#include "model/devmodels.h"
#include "model/oemconfig.h"
#include "platform/datadir.h"
#include "qvtoolslib/dirfiles.h"
#include "qvtoolslib/textutil.h"
#include "runtime/hexfile.h"

namespace {

// The control ids of one file line. Row i belongs to the i-th group at the time the form opens.
struct FileRow {
  int edit, browse, label;
};
constexpr FileRow kRows[kFlashFileRows] = {
    {1407, 1406, 1416}, {1412, 1413, 1417}, {1414, 1415, 1418}, {1419, 1420, 1421}, {1422, 1423, 1424},
    {1425, 1426, 1427}, {1428, 1429, 1430}, {1431, 1432, 1433}, {1434, 1435, 1436}, {1437, 1438, 1439},
};

// The filter is a list of pairs, a label and a pattern, each ended by a null. The literal's own
// closing null supplies the empty entry that ends the list, so the explicit \0 after the pattern
// must stay.
constexpr const char kHexFilter[] = "HEX Files (*.HEX)\0*.hex\0";
// A poll on every 12th timer tick (600 ms).
constexpr int kPollTicks = 10;
constexpr size_t kLogSize = 4096;

// The -1 for an id that is no browse button lets Action go on to its test for the close button.
int rowOfBrowse(int id) {
  for (int i = 0; i < kFlashFileRows; ++i) {
    if (kRows[i].browse == id) return i;
  }
  return -1;
}

// The value starts at 0 in case no number is stored into it, and the comparison in chooseHexFile
// is made on unsigned values.
uint32_t numberSuffix(const std::string& name) {
  int32_t v = 0;
  findNumberSuffix(&v, name.c_str());
  return static_cast<uint32_t>(v);
}

}  // namespace

const char* hexSearchTextOfModel(uint8_t model) { return hexSearchNameOf(devTypeOfModel(model)); }

// Among the names that hold the search text, the highest number suffix wins: with suffixes 3, 12
// and 12 the first file with 12 is taken. No match gives an empty string.
std::string chooseHexFile(const std::vector<std::string>& names, const char* searchText) {
  std::string taken;
  bool found = false;
  for (const std::string& name : names) {
    if (!hexNameHoldsSearch(name.c_str(), searchText)) continue;
    // Ties keep the earlier file.
    if (!found || numberSuffix(name) > numberSuffix(taken)) taken = name;
    // The flag is needed because the first match must be taken even when its suffix is 0, which
    // would not beat the suffix of the empty string.
    found = true;
  }
  return taken;
}

ComFlashingForm::ComFlashingForm(Form* parent, ControllerRT* runtime, DefCord comm, FlashModelGroups groups)
    : Form(IDD_COM_FLASH, nullptr, topLevelFormOf(parent), true),
      runtime_(runtime),
      comm_(comm),
      groups_(std::move(groups)) {
  folder_ = platform::dataFolder();
  // The total is taken once, before any group or address is removed, so that poll has a fixed base
  // for the overall percentage.
  for (const auto& g : groups_) totalDevices_ += static_cast<int32_t>(g.second.addresses.size());
  findFiles();
  for (const FileRow& r : kRows) {
    ShowItem(r.edit, false);
    ShowItem(r.browse, false);
    ShowItem(r.label, false);
  }
  SetText(IDC_CF_FLASH, "Start Flashing");
  // kRows has ten entries, and layOut and showRows index it without a check, so both an empty
  // selection and an eleventh group must be turned away before them.
  if (groups_.empty() || groups_.size() > static_cast<size_t>(kFlashFileRows)) {
    Hide();
    MessageBox(groups_.empty() ? "Please select a list of devices to be flashed"
                               : "The devices of at most ten models can be flashed together: please select fewer",
               "Error");
    // The form is still under construction and DoModal has not been called, so closing is left to
    // the first timer tick.
    closeRequested_ = true;
    return;
  }
  layOut(static_cast<int>(groups_.size()));
  showRows();
}

ComFlashingForm::~ComFlashingForm() = default;

void ComFlashingForm::findFiles() {
  // If no listing is returned the loop is skipped, and every group gets an empty hexFile.
  std::unique_ptr<DirFilesImpl> files(newDirFiles(folder_.c_str(), 0));
  std::vector<std::string> names;
  for (int32_t i = 0; files && i < files->Count(); ++i) names.emplace_back(files->Get(i));
  for (auto& g : groups_) g.second.hexFile = chooseHexFile(names, hexSearchTextOfModel(g.first));
}

// With a single device the overall progress would equal the device's own, so layOut shows the job
// row only when this is true.
bool ComFlashingForm::hasMultipleDevices() const {
  return groups_.size() > 1 || (groups_.size() == 1 && groups_.begin()->second.addresses.size() > 1);
}

// Works from top to bottom: each block is placed from the bottom edge of the one above it, read
// after that one was moved or resized. Changing the order would place controls from stale
// positions.
void ComFlashingForm::layOut(int n) {
  const int rowHeight = ItemHeight(kRows[0].edit);
  const int boxLeft = ItemLeft(IDC_CF_HEX_GROUP), boxTop = ItemTop(IDC_CF_HEX_GROUP);
  // The template's box holds the first row.
  ResizeItem(IDC_CF_HEX_GROUP, ItemWidth(IDC_CF_HEX_GROUP), ItemHeight(IDC_CF_HEX_GROUP) + (n - 1) * rowHeight);
  const int boxBottom = boxTop + ItemHeight(IDC_CF_HEX_GROUP);
  MoveItem(IDC_CF_FLASH, ItemLeft(IDC_CF_FLASH), boxBottom + 10);
  const int buttonBottom = ItemTop(IDC_CF_FLASH) + ItemHeight(IDC_CF_FLASH);
  MoveItem(IDC_CF_STATUS_GROUP, boxLeft, buttonBottom);
  MoveItem(IDC_CF_STATUS, ItemLeft(IDC_CF_STATUS), buttonBottom + 16);
  int statusBottom = ItemTop(IDC_CF_STATUS_GROUP) + ItemHeight(IDC_CF_STATUS_GROUP);
  const int barHeight = ItemHeight(IDC_CF_DEVICE_BAR);
  MoveItem(IDC_CF_DEVICE_BAR, ItemLeft(IDC_CF_DEVICE_BAR), statusBottom - barHeight - 10);
  MoveItem(IDC_CF_DEVICE_LABEL, ItemLeft(IDC_CF_DEVICE_LABEL), statusBottom - barHeight - 5);
  MoveItem(IDC_CF_DEVICE_PERCENT, ItemLeft(IDC_CF_DEVICE_PERCENT), statusBottom - barHeight - 5);
  const bool jobRow = hasMultipleDevices();
  for (int id : {IDC_CF_JOB_BAR, IDC_CF_JOB_LABEL, IDC_CF_JOB_PERCENT}) ShowItem(id, jobRow);
  // The job bar goes just below the device bar and the frame grows by one bar height. With
  // statusBottom 200 and bars 15 high, the device bar spans 175 to 190, the job bar 193 to 208,
  // and the frame then ends at 215.
  if (jobRow) {
    MoveItem(IDC_CF_JOB_BAR, ItemLeft(IDC_CF_JOB_BAR), statusBottom - 7);
    MoveItem(IDC_CF_JOB_LABEL, ItemLeft(IDC_CF_JOB_LABEL), statusBottom - 2);
    MoveItem(IDC_CF_JOB_PERCENT, ItemLeft(IDC_CF_JOB_PERCENT), statusBottom - 2);
    ResizeItem(IDC_CF_STATUS_GROUP, ItemWidth(IDC_CF_STATUS_GROUP), ItemHeight(IDC_CF_STATUS_GROUP) + barHeight);
    statusBottom += barHeight;
  }
  MoveItem(IDC_CF_LOG_GROUP, ItemLeft(IDC_CF_LOG_GROUP), statusBottom + 10);
  MoveItem(IDC_CF_LOG, ItemLeft(IDC_CF_LOG), ItemTop(IDC_CF_LOG_GROUP) + 18);
  const int logBottom = ItemTop(IDC_CF_LOG_GROUP) + ItemHeight(IDC_CF_LOG_GROUP);
  MoveItem(IDC_CF_CLOSE, ItemLeft(IDC_CF_CLOSE), logBottom + 8);
  // Item 0 is the form itself, which is resized last because its height depends on where the close
  // button ended up.
  ResizeItem(0, ItemWidth(0), ItemTop(IDC_CF_CLOSE) + 3 * ItemHeight(IDC_CF_CLOSE));
}

// Readers are added in the order of the groups, one for each, so at this point reader i, row i and
// group i belong together.
void ComFlashingForm::showRows() {
  int i = 0;
  for (const auto& g : groups_) {
    // No separator is added, so folder_ has to end in one. A group without a match shows the
    // folder alone.
    const std::string path = folder_ + g.second.hexFile;
    SetText(kRows[i].edit, path.c_str());
    readers_.emplace_back(CreateHexFileReader(path.c_str()));
    char label[300];
    formatToBuffer(label, sizeof label, "%s HEX file:", hexSearchTextOfModel(g.first));
    SetText(kRows[i].label, label);
    for (int id : {kRows[i].edit, kRows[i].browse, kRows[i].label}) ShowItem(id, true);
    ++i;
  }
}

const char* ComFlashingForm::currentFile() const {
  return currentReader_ < readers_.size() && readers_[currentReader_] ? readers_[currentReader_]->GetFileName() : "";
}

void ComFlashingForm::appendLog(const char* text) {
  log_ += text;
  // The log keeps its newest lines within its size.
  if (log_.size() > kLogSize - 1) log_.erase(0, log_.size() - (kLogSize - 1));
  SetText(IDC_CF_LOG, log_.c_str());
}

void ComFlashingForm::appendFlashLog() {
  char text[256] = {};
  if (runtime_ == nullptr || !runtime_->GetFlashLog(comm_, text, sizeof text).IsOk()) return;
  text[sizeof text - 1] = '\0';
  appendLog(text);
}

// Both lists lose their front entry together, and currentReader_ moves down with them so that it
// still points at the same reader.
void ComFlashingForm::dropFirstGroup() {
  if (!groups_.empty()) groups_.erase(groups_.begin());
  if (!readers_.empty()) readers_.erase(readers_.begin());
  if (currentReader_ > 0) --currentReader_;
}

// Finds the first group that has a matching HEX file, logs and drops the groups before it, and
// queues a flash job for each of its devices. The last remaining group is not dropped when it has
// no file; the method then returns without starting anything.
void ComFlashingForm::startGroup() {
  while (!groups_.empty()) {
    const uint8_t model = groups_.begin()->first;
    const FlashModelGroup& group = groups_.begin()->second;
    const char* search = hexSearchTextOfModel(model);
    bool found = false;
    for (size_t i = 0; i < readers_.size(); ++i) {
      // The scan does not stop at the first hit, so the last matching reader wins. This is how a
      // file added by browse takes precedence over the one found at the start.
      if (readers_[i] && hexNameHoldsSearch(readers_[i]->GetFileName(), search)) {
        currentReader_ = i;
        found = true;
      }
    }
    if (found) break;
    // Every device of the group is named in the log.
    for (int32_t address : group.addresses) {
      char line[300];
      formatToBuffer(line, sizeof line,
                     "Skipping Device: (%d) - Cound not find a corresponding HEX file for device type:%s\r\n", address,
                     deviceTypeName(devTypeOfModel(model)));
      appendLog(line);
    }
    if (groups_.size() == 1) return;
    running_ = false;
    dropFirstGroup();
  }
  if (groups_.empty()) return;
  const FlashModelGroup& group = groups_.begin()->second;
  // Starting from the first address keeps the first poll from taking that device for a change of
  // device.
  lastDevice_ = group.addresses.empty() ? -1 : group.addresses.front();
  appendFlashLog();
  // The controller queues one flash job per device of the group and runs
  // them in turn; the polls follow them through FlashStatus.
  const std::vector<uint8_t> image = writeHexFlashBlob(*readers_[currentReader_]);
  for (int32_t address : group.addresses) {
    DefCord device = DefCord::withLevel(comm_, kCordDevice);
    device.deviceAddress = address;
    const RTStatus s = runtime_ != nullptr ? runtime_->DevInitFlash(device, nullptr, image.data(),
                                                                   static_cast<int32_t>(image.size()))
                                           : RTStatus{kRtNotConnected, "No runtime"};
    // A refused device is logged and the loop goes on, so one failure does not hold back the rest
    // of the group.
    if (!s.IsOk()) {
      char line[400];
      formatToBuffer(line, sizeof line, "Device(%d) Error: %s\r\n", address, s.text);
      appendLog(line);
    }
  }
  // This is set even when devices were refused; the next poll asks the controller and ends the
  // group if nothing is running.
  running_ = true;
}

bool ComFlashingForm::Action(int id) {
  if (id == IDC_CF_FLASH) {
    ++pressCount_;
    if (pressCount_ == 1) {
      SetText(IDC_CF_FLASH, "Stop Flashing");
      startGroup();
    } else if (pressCount_ == 2) {
      if (runtime_ != nullptr && runtime_->CancelFlash(comm_).IsOk()) {
        SetText(IDC_CF_FLASH, "Start Flashing");
        // Resetting the count after a confirmed cancel makes the next press a first press again,
        // which starts the addresses still left in the group.
        pressCount_ = 0;
      }
      running_ = false;
    } else {
      startGroup();
    }
    return true;
  }
  const int row = rowOfBrowse(id);
  if (row >= 0) {
    browse(row);
    return true;
  }
  if (id == IDC_CF_CLOSE) Close();
  return true;
}

void ComFlashingForm::browse(int row) {
  // A row whose group is gone has no reader to replace.
  if (static_cast<size_t>(row) >= readers_.size()) {
    MessageBox("The devices of this row have been flashed already", "Error");
    return;
  }
  char file[256];
  copyString(file, "*", sizeof file);
  // The buffer goes in as "*" and comes back with the chosen file. On a false result the row's
  // text and the readers stay as they were.
  if (!ChooseOpenFile(file, kHexFilter, folder_.c_str(), false)) return;
  SetText(kRows[row].edit, file);
  // Last in the list, it wins the name match of its model's group.
  readers_.emplace_back(CreateHexFileReader(file));
}

void ComFlashingForm::timer() {
  if (closeRequested_) {
    Close();
    return;
  }
  if (!running_) return;
  // The counter is compared before it is raised: the values 0 to 10 let eleven ticks pass, and the
  // twelfth finds 11 and polls.
  if (pollCounter_++ <= kPollTicks) return;
  pollCounter_ = 0;
  poll();
}

// Asks the controller for the state of the current job, then either moves on to the next group or
// refreshes the progress controls and the log.
void ComFlashingForm::poll() {
  doneDevices_ = doneDevicesReported_;
  FlashState st;
  const RTStatus s = runtime_ != nullptr ? runtime_->FlashStatus(comm_, st) : RTStatus{kRtNotConnected, ""};
  if (!s.IsOk()) {
    // No status: the job is taken as over, with the reason in the log.
    char line[300];
    formatToBuffer(line, sizeof line, "%s\r\n", s.text);
    appendLog(line);
    st = FlashState{};
  }
  doneDevicesReported_ = st.devicesDone;
  const int32_t current = st.currentDevice;
  const int32_t percent = st.percent;
  if (st.running == 0 || st.deviceCount < 0) {
    running_ = false;
    // running_ is cleared and the finished group dropped before startGroup is called, since that
    // method works on the front group and sets running_ again only if it starts one.
    dropFirstGroup();
    if (groups_.empty()) {
      SetText(IDC_CF_DEVICE_PERCENT, "100%");
      SetText(IDC_CF_JOB_PERCENT, "100%");
      SetNum(IDC_CF_JOB_BAR, 100);
    } else {
      startGroup();
    }
    appendFlashLog();
    Enable(IDC_CF_FLASH, false);
    return;
  }
  char text[600];
  formatToBuffer(text, sizeof text, "Device (%d):", current);
  SetText(IDC_CF_DEVICE_LABEL, text);
  SetNum(IDC_CF_DEVICE_BAR, percent);
  formatToBuffer(text, sizeof text, "%d%%", percent);
  SetText(IDC_CF_DEVICE_PERCENT, text);
  // The divisor is at least 1, so an empty total cannot divide by zero. It is a double to keep the
  // fractions: with 4 devices, 1 done and the current one at 50 percent, 25 + 12.5 gives 37.5,
  // shown as 37%.
  const double total = totalDevices_ > 0 ? totalDevices_ : 1;
  const double overall = doneDevices_ / total * 100 + percent / total;
  formatToBuffer(text, sizeof text, "%d%%", static_cast<int>(overall));
  SetText(IDC_CF_JOB_PERCENT, text);
  if (overall != 0) SetNum(IDC_CF_JOB_BAR, static_cast<int>(overall));
  const char* third = "";
  // A new current device means the one before it is over, so its address leaves the front of the
  // list. With 5, 6 and 7 queued, the change from 5 to 6 leaves 6 and 7, which is what a restart
  // after a cancel would queue.
  if (current != lastDevice_) {
    lastDevice_ = current;
    if (!groups_.empty() && !groups_.begin()->second.addresses.empty()) {
      auto& addresses = groups_.begin()->second.addresses;
      addresses.erase(addresses.begin());
    }
    third = "Flashing Complete!";
  }
  // The third line is filled only in the poll that sees the device change; the next poll writes
  // the status without it.
  formatToBuffer(text, sizeof text, "Flashing Device(%d): \nHex File: %s \n%s", current, currentFile(), third);
  SetText(IDC_CF_STATUS, text);
  appendFlashLog();
}

// DoModal returns only after the form has closed, so the form can be deleted right behind it. The
// runtime is not owned here and must outlive the dialog.
void runComFlashing(Form* parent, ControllerRT* runtime, DefCord comm, FlashModelGroups groups) {
  auto* f = new (std::nothrow) ComFlashingForm(parent, runtime, comm, std::move(groups));
  if (f == nullptr) return;
  f->SetText(0, "Com Flashing Dialog");
  f->DoModal();
  delete f;
}
