// The device forms: one device per timer tick, the progress form fed by
// posted messages, and the scanning form.
#include <cstring>

#include "forms_src/form_dates.h"
#include "platform/datadir.h"
#include "platform/systime.h"
#include "fieldcore/progfile.h"
#include "qvUPLOAD/ui/uploadforms.h"
#include "qvUPLOAD/upload_ids.h"
#include "qvtoolslib/clock.h"
#include "qvtoolslib/textutil.h"
#include "qvtoolslib/fieldcheck.h"
#include "qvtoolslib/tokens.h"
#include "runtime/devcommands.h"
#include "runtime/qvnet.h"

namespace {

// Runs an operation on the selected devices, one per timer tick, so the window can handle messages
// such as Stop between devices. Start hides the selection form, opens a ProgressForm and starts
// run_; each tick then takes the next address, calls the subclass's request, reports and advances.
// When the addresses run out, a posted completion makes the progress form call ownerStop, which
// closes the owner and ends its modal loop, and runModal returns whether the run stayed free of
// failures. The NV forms replace the timer with their own steps, and the scanning form keeps a
// separate loop that only logs.
enum ProgressMsg : intptr_t { kMsgProgress = 0, kMsgError = 1, kMsgComplete = 2 };

}  // namespace

// The progress form of a run; its reports arrive as posted messages.
class ProgressForm : public Form, public AsyncProgressMonitor {
 public:
  ProgressForm(UploadOpForm* owner, const char* title) : Form(IDD_UPLOAD_PROGRESS, nullptr, owner), owner_(owner) {
    SetText(0, title);
    SetReal(IDC_UP_BAR, 0);
    Show();
  }
  // The message carries only its kind, while the numbers wait in members. If several reports are
  // posted before one is handled, each of them shows the latest numbers.
  void progress(int32_t done, int32_t total) override {
    done_ = done;
    total_ = total;
    PostUserMsg(kMsgProgress, 0);
  }
  void error(const char* text, int32_t page, int32_t pages) override {
    formatToBuffer(error_, sizeof error_, "Error:%s, Uploading page %d of %d.", text, static_cast<int>(page),
                   static_cast<int>(pages));
    PostUserMsg(kMsgError, 0);
  }
  void complete() override { PostUserMsg(kMsgComplete, 0); }
  // The owner's destructor calls this before deleting the form, so nothing on the way out calls
  // back into a half-destroyed owner.
  void detach() { owner_ = nullptr; }

  void usermsg(intptr_t wparam, intptr_t) override {
    // Messages still queued after a stop or detach find no owner and are dropped.
    if (owner_ == nullptr) return;
    if (wparam == kMsgProgress) {
      char text[64];
      // The zero test also guards the division. With done 2 and total 5 the text is "Dev 2 of 5"
      // and the bar stands at 40; a done of 0 shows the neutral text instead.
      if (done_ != 0 && total_ != 0) {
        formatToBuffer(text, sizeof text, "Dev %d of %d", static_cast<int>(done_), static_cast<int>(total_));
        SetText(IDC_UP_STATUS, text);
        SetReal(IDC_UP_BAR, done_ * 100 / total_);
      } else {
        SetText(IDC_UP_STATUS, "Progressing...");
        SetReal(IDC_UP_BAR, 0);
      }
    } else if (wparam == kMsgError) {
      errorShown_ = true;
      ShowItem(IDC_UP_BAR, false);
      SetText(IDC_UP_STATUS, error_);
    } else if (wparam == kMsgComplete) {
      stop();
    }
  }
  // Cancel and the abort button end the run the same way as completion does, through stop.
  bool Action(int id) override {
    if (id == kIdCancel || id == IDC_UP_ABORT) stop();
    return true;
  }

 private:
  void stop() {
    UploadOpForm* owner = owner_;
    // Cleared before the call, so a second stop or a message arriving during ownerStop cannot
    // notify the owner twice.
    owner_ = nullptr;
    if (owner != nullptr) owner->ownerStop();
    Close();
  }

  UploadOpForm* owner_;
  int32_t done_ = 0, total_ = 0;
  char error_[1024] = {};
  bool errorShown_ = false;
};

// List row i always stands for addresses_[i]; newvalue depends on this to turn rows back into
// addresses.
UploadOpForm::UploadOpForm(int templateId, const char* title, std::vector<int32_t> addresses, Form* parent,
                           AppMsgLogger* logger, qvNet* net, bool single, const ItemDef* const* defs)
    : Form(templateId, defs, parent),
      logger_(logger),
      net_(net),
      addresses_(std::move(addresses)),
      single_(single),
      title_(title) {
  Delete(IDC_UP_LIST, -1);
  char entry[32];
  for (int32_t a : addresses_) {
    formatToBuffer(entry, sizeof entry, "dev(%d)", static_cast<int>(a));
    SetText(IDC_UP_LIST, entry, -1);
  }
  // selected_ is set along with the visible selection, so pressing Start without touching the list
  // works. For devices 3, 5 and 7 a single-choice form starts with 3 alone, the others with all
  // three.
  if (single_) {
    if (!addresses_.empty()) Select(IDC_UP_LIST, 0);
    if (!addresses_.empty()) selected_.assign(1, addresses_[0]);
  } else {
    for (size_t i = 0; i < addresses_.size(); ++i) Select(IDC_UP_LIST, static_cast<int>(i));
    selected_ = addresses_;
  }
}

UploadOpForm::~UploadOpForm() {
  // The progress form belongs to this one and is deleted here, however the run ended.
  if (progress_ != nullptr) {
    progress_->detach();
    delete progress_;
  }
}

bool UploadOpForm::newvalue(int id, FormValue& value, int ix) {
  if (id != IDC_UP_LIST) return true;
  // The selection is rebuilt from nothing on each report, which keeps it in address order and free
  // of duplicates of a row.
  selected_.clear();
  if (single_) {
    // A one-choice list reports the chosen entry's text, its row in ix.
    if (ix >= 0 && ix < static_cast<int>(addresses_.size())) selected_.push_back(addresses_[static_cast<size_t>(ix)]);
    return true;
  }
  const FormSelectList* list = value.SelectList();
  for (size_t i = 0; i < addresses_.size(); ++i)
    if (list != nullptr && list->IsSelected(static_cast<int>(i))) selected_.push_back(addresses_[i]);
  return true;
}

void UploadOpForm::startRun() {
  Hide();
  progress_ = new ProgressForm(this, title_.c_str());
  // The run starts last, because timer ignores ticks until then and the progress form has to exist
  // when the first device reports.
  run_.start(selected_);
}

void UploadOpForm::report(int done, int total) {
  if (progress_ != nullptr) progress_->progress(done, total);
}

// The cancel branch serves the user's cancel, the progress form's Stop and the normal end of a run
// alike; abort's result decides whether an abort is logged.
bool UploadOpForm::Action(int id) {
  if (id == IDC_UP_START) {
    startRun();
    return true;
  }
  if (id == kIdCancel) {
    // An abort keeps a failure already recorded and adds none.
    if (run_.abort()) logger_->log(kAppLogInfo, "Operation Aborted");
    Close();
  }
  return true;
}

// Goes through the virtual Action, so a subclass that overrides the cancel handling gets its own
// version here too.
void UploadOpForm::ownerStop() { Action(kIdCancel); }

void UploadOpForm::timer() {
  // Ticks also arrive while the user is still choosing devices, before Start.
  if (!run_.running()) return;
  int32_t address = 0;
  if (!run_.next(address)) {
    // The form is not closed here: the completion is posted, and the progress form closes both
    // windows when it handles it.
    if (progress_ != nullptr) progress_->complete();
    return;
  }
  if (request(address)) {
    logger_->log(kAppLogInfo, successFormat(), static_cast<int>(address));
  } else {
    // A failure is only recorded. The run goes on to the remaining devices, and runModal reports
    // it at the end.
    run_.fail();
  }
  // Reported before advance moves the index on, so the first of five devices shows as 1 of 5.
  report(run_.index() + 1, run_.count());
  run_.advance();
}

bool UploadOpForm::runModal() {
  Show();
  DoModal();
  return !run_.failed();
}

namespace {

// A request that returns an RTStatus; its text is logged on failure.
template <typename Call>
bool statusRequest(AppMsgLogger* logger, Call call) {
  // The lambda fills status by reference. The failure text is logged here because the base timer
  // logs successes only.
  RTStatus status;
  call(status);
  if (status.IsOk()) return true;
  logger->log(kAppLogError, "%s", status.text);
  return false;
}

class ClearNVForm : public UploadOpForm {
 public:
  using UploadOpForm::UploadOpForm;

 protected:
  bool request(int32_t a) override {
    return statusRequest(logger_, [&](RTStatus& s) { cmdClearNV(s, net_, a); });
  }
  const char* successFormat() const override { return "Successfully Reset NV on dev(%d)"; }
};

class DevResetForm : public UploadOpForm {
 public:
  using UploadOpForm::UploadOpForm;

 protected:
  bool request(int32_t a) override {
    return statusRequest(logger_, [&](RTStatus& s) { cmdDeviceReset(s, net_, a); });
  }
  const char* successFormat() const override { return "Successfully reset dev(%d)"; }
};

SYSTEMTIME localNow() {
  SYSTEMTIME st;
  platform::fileTimeToSystemTime(theClock().LocalNow(), st);
  return st;
}

// Writes one chosen time to the selected devices. time_ is the single source: the buttons and
// pickers change it, showTime displays it, and each request of a run sends the same value.
class DateTimeForm : public UploadOpForm {
 public:
  DateTimeForm(std::vector<int32_t> addresses, Form* parent, AppMsgLogger* logger, qvNet* net)
      : UploadOpForm(IDD_UPLOAD_CLOCK, "Set Device Clock", std::move(addresses), parent, logger, net),
        time_(localNow()) {
    // Reading a clock makes sense for one device only, since there is just one time to show.
    if (addresses_.size() > 1) {
      Enable(IDC_UP_READ_CLOCK, false);
      SetText(IDC_UP_APPLY_CLOCK, "Write Device Clocks");
    }
    // The picker holds the time of day only; the calendar holds the date.
    SetText(IDC_UP_TIME, "HH:mm:ss");
    SetFont(IDC_UP_TIME, "arial", 200, 0);
    showTime();
  }
  bool Action(int id) override {
    if (id == IDC_UP_MY_TIME) {
      time_ = localNow();
      showTime();
    } else if (id == IDC_UP_READ_CLOCK) {
      readClock();
    } else if (id == IDC_UP_APPLY_CLOCK) {
      startRun();
    } else {
      UploadOpForm::Action(id);
    }
    return true;
  }
  bool newvalue(int id, FormValue& value, int ix) override {
    // An edit the helper does not accept falls through to the base form, which ignores ids other
    // than the list's.
    if (id == IDC_UP_CALENDAR && takePickedDate(time_, value.Int64())) return true;
    if (id == IDC_UP_TIME && takePickedTime(time_, value.Int64())) return true;
    return UploadOpForm::newvalue(id, value, ix);
  }

 protected:
  bool request(int32_t a) override {
    return statusRequest(logger_, [&](RTStatus& s) { cmdWriteClock(s, net_, a, time_); });
  }
  const char* successFormat() const override { return "Successfully set the clock on dev(%d)"; }

 private:
  void readClock() {
    if (addresses_.size() != 1) {
      time_ = localNow();
      showTime();
      return;
    }
    // The read goes into a copy, so a failed read leaves time_ and the pickers as they were.
    SYSTEMTIME read = time_;
    // The runtime's clock read gives the full year already.
    if (statusRequest(logger_, [&](RTStatus& s) { cmdReadClock(s, net_, addresses_[0], read); })) {
      time_ = read;
      showTime();
    }
  }
  void showTime() { showSystemTime(*this, IDC_UP_CALENDAR, IDC_UP_TIME, time_); }

  SYSTEMTIME time_;
};

// The current address as typed; anything but a whole number reads as -1,
// which the address change refuses.
int32_t typedAddress(const char* text) {
  constexpr FieldRange kAny{"Device address", -1, 999999};
  int64_t v = -1;
  std::string message;
  // The range is wide on purpose of the check that follows: 5000 comes back as typed, and
  // addressChangeValid decides on it when the change is applied.
  return readFieldNumber(text, kAny, v, message) ? static_cast<int32_t>(v) : -1;
}

// The current address reaches the form with every keystroke: Apply Address
// pressed by key or Enter, the edit still focused, acts on what it shows.
const EditItemDef kCurrentAddressDef(IDC_UP_ADDR_CURRENT, EditItemDef::kImmediate, 0);
const ItemDef* const kBaudDefs[] = {&kCurrentAddressDef, nullptr};

// Combines two operations: the baud rate is set through the usual run over the selected devices,
// while an address change is one direct command with no run or progress form.
class SetBaudRateForm : public UploadOpForm {
 public:
  SetBaudRateForm(std::vector<int32_t> addresses, Form* parent, AppMsgLogger* logger, qvNet* net)
      : UploadOpForm(IDD_UPLOAD_BAUD, "Set Device Baud Rate", std::move(addresses), parent, logger, net, false,
                     kBaudDefs),
        rate_(uploadRateIndex()) {
    Delete(IDC_UP_BAUD_PORT, -1);
    SetText(IDC_UP_BAUD_PORT, "COM1", -2);
    SetText(IDC_UP_BAUD_PORT, "COM2", -2);
    Select(IDC_UP_BAUD_PORT, 0);
    Delete(IDC_UP_BAUD_RATE, -1);
    for (const char* r : kBaudRateTexts) SetText(IDC_UP_BAUD_RATE, r, -2);
    Select(IDC_UP_BAUD_RATE, rate_);
    char entry[32];
    Delete(IDC_UP_ADDR_NEW, -1);
    // Rows follow addresses_ here too, so newvalue can turn the chosen row into next_.
    for (int32_t a : addresses_) {
      formatToBuffer(entry, sizeof entry, "dev(%d)", static_cast<int>(a));
      SetText(IDC_UP_ADDR_NEW, entry, -2);
    }
    if (!addresses_.empty()) {
      Select(IDC_UP_ADDR_NEW, 0);
      // Matches the row selected above, so applying without touching the drop-down uses the
      // address on display.
      next_ = addresses_[0];
    }
  }
  bool Action(int id) override {
    if (id == IDC_UP_BAUD_APPLY) {
      startRun();
    } else if (id == IDC_UP_ADDR_APPLY) {
      changeAddress();
    } else {
      UploadOpForm::Action(id);
    }
    return true;
  }
  // A rate row outside the list keeps the earlier rate_, and any port row other than 1 means the
  // first port.
  bool newvalue(int id, FormValue& value, int ix) override {
    // The drop-downs report the chosen entry's text with its row in ix.
    if (id == IDC_UP_BAUD_RATE) rate_ = ix >= 0 && ix < kBaudRateCount ? ix : rate_;
    else if (id == IDC_UP_BAUD_PORT) port_ = ix == 1 ? 1 : 0;
    else if (id == IDC_UP_ADDR_CURRENT) current_ = typedAddress(value.Text());
    else if (id == IDC_UP_ADDR_NEW && ix >= 0 && ix < static_cast<int>(addresses_.size()))
      next_ = addresses_[static_cast<size_t>(ix)];
    else return UploadOpForm::newvalue(id, value, ix);
    return true;
  }

 protected:
  bool request(int32_t a) override {
    std::string error;
    if (!setDeviceBaudRate(net_, a, port_, rate_, error)) {
      logger_->log(kAppLogError, "%s", error.c_str());
      return false;
    }
    // Kept only after a device accepted the rate, so the next opening of the form preselects the
    // last rate that worked.
    uploadRateIndex() = rate_;
    return true;
  }
  const char* successFormat() const override { return "Successfully set the baud rate on dev(%d)"; }

 private:
  void changeAddress() {
    // Address 0 would readdress every device on the line.
    if (!addressChangeValid(current_, next_)) {
      showUploadError(this, "Error", "Invaid device address.");
      return;
    }
    if (statusRequest(logger_, [&](RTStatus& s) { cmdAddressChange(s, net_, current_, next_); })) {
      logger_->log(kAppLogInfo, "Successfully Changed device address (%d) set to (%d)", static_cast<int>(current_),
                   static_cast<int>(next_));
      Close();
      return;
    }
    // The form stays open for another attempt, and the recorded failure lets runModal return
    // false.
    run_.fail();
  }

  int32_t port_ = 0;
  int32_t rate_;
  int32_t current_ = 999;
  int32_t next_ = 0;
};

// One path shared by the read, which writes this file, and the write, which takes its data from
// it.
std::string nvDumpPath() { return platform::dataFolder() + kNvDumpName; }

// Reads one device into the dump file. The whole job fits in a single tick, so the timer finishes
// the run and closes the form itself instead of posting a completion.
class ReadNVForm : public UploadOpForm {
 public:
  ReadNVForm(std::vector<int32_t> addresses, Form* parent, AppMsgLogger* logger, qvNet* net)
      : UploadOpForm(IDD_UPLOAD_READNV, "Read Non-Volatiles", std::move(addresses), parent, logger, net, true) {}
  bool Action(int id) override {
    if (id == kIdCancel) {
      // Logged on every close, before a run too; a recorded failure stays.
      run_.abort();
      logger_->log(kAppLogInfo, "Operation Aborted");
      Close();
      return true;
    }
    return UploadOpForm::Action(id);
  }
  void timer() override {
    int32_t address = 0;
    if (!run_.running() || !run_.next(address)) return;
    NvDumpFile dump;
    std::string error;
    // The file is written only after a successful read, so a device that fails to answer leaves
    // the previous dump in place.
    if (!readDeviceNv(net_, address, dump, error)) {
      logger_->log(kAppLogError, "%s", error.c_str());
      run_.fail();
    } else if (!writeNvDumpFile(nvDumpPath(), dump)) {
      logger_->log(kAppLogError, "File Error");
      run_.fail();
    } else {
      logger_->log(kAppLogInfo, successFormat(), static_cast<int>(address));
    }
    // Ending the run before Close makes any further tick return at once. Closing directly also
    // bypasses Action, so no abort is logged.
    run_.finish();
    Close();
  }

 protected:
  // Needed only because the base declares it pure; the replaced timer does not call it.
  bool request(int32_t) override { return true; }
  const char* successFormat() const override { return "Successfully Read NV on dev(%d)"; }
};

// The path reaches the form with every keystroke, as an edit reports each
// change: Enter presses the default button without leaving the edit.
const EditItemDef kWritePathDef(IDC_UP_PATH, EditItemDef::kImmediate, 0);
const ItemDef* const kWriteNvDefs[] = {&kWritePathDef, nullptr};

class WriteNVForm : public UploadOpForm {
 public:
  WriteNVForm(std::vector<int32_t> addresses, const char* path, Form* parent, AppMsgLogger* logger, qvNet* net)
      : UploadOpForm(IDD_UPLOAD_WRITENV, "Write Non-Volatiles", std::move(addresses), parent, logger, net, false,
                     kWriteNvDefs) {
    copyString(path_, path, sizeof path_);
    SetText(IDC_UP_PATH, path_);
  }
  const char* path() const { return path_; }
  bool Action(int id) override {
    if (id == IDC_UP_BROWSE) {
      browseProgramFile(this, path_);
      return true;
    }
    return UploadOpForm::Action(id);
  }
  bool newvalue(int id, FormValue& value, int ix) override {
    if (id == IDC_UP_PATH) {
      copyString(path_, value.Text(), sizeof path_);
      return true;
    }
    return UploadOpForm::newvalue(id, value, ix);
  }
  void timer() override {
    int32_t address = 0;
    if (!run_.running()) return;
    if (!run_.next(address)) {
      if (progress_ != nullptr) progress_->complete();
      return;
    }
    std::string error;
    NvWritePlan plan;
    // The plan depends on the file and the dump, not on the device, so a failure here would repeat
    // for each address and ends the whole run. A failed target check below costs only the current
    // device.
    if (!prepareNvWrite(path_, nvDumpPath(), plan, error)) {
      logger_->log(kAppLogError, "%s", error.c_str());
      run_.fail();
      run_.finish();
      Close();
      return;
    }
    if (!checkNvTarget(net_, address, plan, path_, error)) {
      logger_->log(kAppLogError, "%s", error.c_str());
      run_.fail();
    } else {
      writeEntries(address, plan);
    }
    run_.advance();
  }

 protected:
  bool request(int32_t) override { return true; }
  const char* successFormat() const override { return "Successfully Wrote NV on dev(%d)"; }

 private:
  // Writes all of one device's entries within a single tick, so progress counts entries here, not
  // devices. It logs success itself because the base timer, which normally does so, is replaced.
  void writeEntries(int32_t address, const NvWritePlan& plan) {
    const int total = static_cast<int>(plan.entries.size());
    report(0, total);
    std::string error;
    for (int i = 0; i < total; ++i) {
      if (!writeNvEntry(net_, address, plan.entries[static_cast<size_t>(i)], error)) {
        logger_->log(kAppLogError, "%s", error.c_str());
        // The first failed entry ends this device, and entries written before it stay written. The
        // timer then moves on to the next address.
        run_.fail();
        return;
      }
      report(i + 1, total);
    }
    logger_->log(kAppLogInfo, successFormat(), static_cast<int>(address));
  }
  char path_[kUploadTextSize] = {};
};

template <typename F, typename... A>
bool runOpForm(A&&... args) {
  auto* form = new F(std::forward<A>(args)...);
  // The result must be taken before the delete, since the failure flag lives in the form.
  const bool ok = form->runModal();
  delete form;
  return ok;
}

// The scan: one address per tick, every line logged.
class ScanningForm : public Form {
 public:
  ScanningForm(const char* text, Form* parent, AppMsgLogger* logger, qvNet* net, std::vector<std::string> models)
      : Form(IDD_UPLOAD_SCAN, nullptr, parent), logger_(logger), net_(net), models_(std::move(models)) {
    char first[256];
    copyString(first, text != nullptr ? text : "", sizeof first);
    std::string bad;  // the main window refused a bad list before the scan
    splitAddressList(addresses_, first, bad);
    SetText(0, "Scanning Dialog");
  }
  ~ScanningForm() override {
    // The net belongs to the caller, so it is closed here but not deleted.
    if (net_ != nullptr) net_->Close();
  }
  void timer() override {
    // Also covers an empty address list, which closes the form on the first tick and keeps n below
    // from being zero.
    if (index_ >= addresses_.size()) {
      Close();
      return;
    }
    const int32_t a = addresses_[index_];
    const int n = static_cast<int>(addresses_.size());
    char text[256];
    formatToBuffer(text, sizeof text, "Scanning device(%d)   %d of %d ...", static_cast<int>(a),
                   static_cast<int>(index_) + 1, n);
    SetText(IDC_UP_STATUS, text);
    // The bar shows devices already finished: the first of four stands at 0 and the last at 75.
    SetReal(IDC_UP_BAR, static_cast<int>(index_) * 100 / n);
    DeviceIdentRecord ident;
    RTStatus status;
    std::string line;
    if (cmdIdentScan(status, net_, a, ident).IsOk()) {
      line = scanLineText(a, ident, models_);
    } else {
      // A device that does not answer gets a line with its status text, and the scan goes on; the
      // scan has no overall failure result.
      formatToBuffer(text, sizeof text, "Device(%d) %s", static_cast<int>(a), status.text);
      line = text;
    }
    SetText(IDC_UP_STATUS, line.c_str());
    logger_->log(kAppLogInfo, "%s", line.c_str());
    ++index_;
  }
  bool Action(int id) override {
    if (id == kIdCancel) Close();
    return true;
  }

 private:
  AppMsgLogger* logger_;
  qvNet* net_;
  std::vector<std::string> models_;
  std::vector<int32_t> addresses_;
  size_t index_ = 0;
};

}  // namespace

int32_t& uploadRateIndex() {
  // Lives as long as the program and starts again at 1 on each launch, as nothing here stores it.
  static int32_t rate = 1;
  return rate;
}

bool runClearNVForm(const std::vector<int32_t>& addresses, Form* parent, AppMsgLogger* logger, qvNet* net) {
  return runOpForm<ClearNVForm>(IDD_UPLOAD_CLEARNV, "Reset Non-Volatiles To Defaults", addresses, parent, logger,
                                net, false);
}
bool runDevResetForm(const std::vector<int32_t>& addresses, Form* parent, AppMsgLogger* logger, qvNet* net) {
  return runOpForm<DevResetForm>(IDD_UPLOAD_RESET, "Reset Device", addresses, parent, logger, net, false);
}
bool runDateTimeForm(const std::vector<int32_t>& addresses, Form* parent, AppMsgLogger* logger, qvNet* net) {
  return runOpForm<DateTimeForm>(addresses, parent, logger, net);
}
bool runSetBaudRateForm(const std::vector<int32_t>& addresses, Form* parent, AppMsgLogger* logger, qvNet* net) {
  return runOpForm<SetBaudRateForm>(addresses, parent, logger, net);
}
bool runReadNVForm(const std::vector<int32_t>& addresses, Form* parent, AppMsgLogger* logger, qvNet* net) {
  return runOpForm<ReadNVForm>(addresses, parent, logger, net);
}
bool runWriteNVForm(const std::vector<int32_t>& addresses, char (&programPath)[kUploadTextSize], Form* parent,
                    AppMsgLogger* logger, qvNet* net) {
  // Does not use runOpForm, because the path has to be fetched after the modal loop ends and
  // before the form is deleted.
  auto* form = new WriteNVForm(addresses, programPath, parent, logger, net);
  const bool ok = form->runModal();
  // Copied back even after a cancel or a failure, so the form opens with the same path next time.
  copyString(programPath, form->path(), kUploadTextSize);
  delete form;
  return ok;
}
void runScanningForm(const char* addressText, Form* parent, AppMsgLogger* logger, qvNet* net,
                     const std::vector<std::string>& models) {
  auto* form = new ScanningForm(addressText, parent, logger, net, models);
  form->Show();
  form->DoModal();
  delete form;
}

void browseProgramFile(Form* form, char (&path)[kUploadTextSize]) {
  char file[kUploadTextSize] = {};
  std::string folder = path;
  const size_t slash = folder.find_last_of('/');
  // "/a/b/prog.txt" splits into the name "prog.txt" and the folder "/a/b/"; a path without a slash
  // is all name, with an empty folder.
  const std::string name = slash == std::string::npos ? folder : folder.substr(slash + 1);
  folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
  if (!isSeparatorsOnly(name.c_str())) copyString(file, name.c_str(), sizeof file);
  // On cancel both the path and the edit stay as they were. The filter holds pairs of label and
  // pattern separated by NULs, so its embedded zeros must stay.
  if (form->ChooseOpenFile(file, "QV Program Files (*.TXT)\0*.txt\0", folder.c_str(), false)) {
    copyString(path, file, kUploadTextSize);
    form->SetText(IDC_UP_PATH, path);
  }
}
