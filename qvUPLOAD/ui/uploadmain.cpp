// The field utility's main window: the communication method with its
// sub-form, the device addresses, the command frame, the window log, the
// settings file, and the program's start.
#include <sys/stat.h>

#include <QLineEdit>
#include <cstdio>

#include "forms_src/formintl.h"
#include "forms_src/itemdef.h"
#include "model/commportdef.h"
#include "platform/atomicfile.h"
#include "platform/datadir.h"
#include "platform/resources.h"
#include "platform/systime.h"
#include "platform/ui/uiwindow.h"
#include "qvUPLOAD/ui/uploadforms.h"
#include "qvUPLOAD/upload_ids.h"
#include "qvtoolslib/programresources.h"
#include "qvtoolslib/tcpaddress.h"
#include "qvtoolslib/textutil.h"
#include "qvtoolslib/timeutil.h"
#include "qvtoolslib/fieldcheck.h"
#include "qvtoolslib/tokens.h"
#include "runtime/portnet.h"

namespace {

// Runs the main window, where each command button goes through Action to command. That call opens
// a log section, parses the address text, brings the net for the chosen method up to date and runs
// the command's modal form, and a false result brings up the error dialog. Everything works on one
// settings_ object: the edits and radio buttons write it as the user acts, showMethod displays it,
// and closing the window saves it. uploadAppInit must read the OEM text before it builds the
// window, because that text supplies the settings file name, the caption and the model names for
// scanning.
constexpr int32_t kUploadSerialTimeoutMs = 500;

class ErrorDialogForm : public Form {
 public:
  ErrorDialogForm(Form* parent, const char* title, const char* message)
      : Form(IDD_UPLOAD_ERROR, nullptr, parent), parent_(parent) {
    SetText(0, title);
    SetText(IDC_UP_ERROR_TEXT, message);
  }
  // Over the parent's centre; called once shown, when the size is final.
  void placeOverParent() {
    if (parent_ == nullptr) return;
    const int w = ItemWidth(0), h = ItemHeight(0);
    MoveTo(parent_->ItemLeft(0) + errorDialogOffset(parent_->ItemWidth(0), w),
           parent_->ItemTop(0) + errorDialogOffset(parent_->ItemHeight(0), h));
  }

 private:
  Form* parent_;
};

// What each command says when no address is given and when it failed.
struct CommandTexts {
  int id;
  const char* noAddress;
  const char* failed;
};
// Action also uses this table to decide which ids are commands. A new row therefore needs a
// matching case in command's switch, or the button will do nothing and still count as successful.
// Upload and scan have no row because command handles them before it looks here.
constexpr CommandTexts kCommandTexts[] = {
    {IDC_UP_SETBAUD, "SetBaud failed - No valid device address specified.", "Set Baud Rate Completed With Error(s)."},
    {IDC_UP_SETCLOCK, "SetClock failed - No valid device address specified.",
     "Set Time and Date Completed With Error(s)."},
    {IDC_UP_RESET, "Reset Device failed - No valid device address specified.", "Reset Device Completed With Error(s)."},
    {IDC_UP_CLEARNV, "ClearNV failed - No valid device address specified.", "Clear NV Error Completed With Error(s)."},
    {IDC_UP_READNV, "ReadNV Device failed - No valid device address specified.",
     "ReadNV Device Completed With Error(s)."},
    {IDC_UP_WRITENV, "WriteNV Device failed - No valid device address specified.",
     "WriteNV Device Completed With Error(s)."},
};

const CommandTexts* commandTexts(int id) {
  for (const auto& c : kCommandTexts)
    if (c.id == id) return &c;
  return nullptr;
}

// How each control follows a resize: w widens, h grows, x and y move.
struct ResizeRule {
  int id;
  bool w, h, x, y;
};
// The order matters: the constructor fills places_ by walking this table, and sized pairs the two
// by index.
constexpr ResizeRule kResizeRules[] = {
    {IDC_UP_METHOD_GROUP, true, false, false, false}, {IDC_UP_DEVICES_GROUP, true, false, false, false},
    {IDC_UP_ADDRESSES, true, false, false, false},    {IDC_UP_SCAN, false, false, true, false},
    {IDC_UP_UPLOAD, false, false, true, false},       {IDC_UP_SETBAUD, false, false, true, false},
    {IDC_UP_SETCLOCK, false, false, true, false},     {IDC_UP_RESET, false, false, true, false},
    {IDC_UP_READNV, false, false, true, false},       {IDC_UP_WRITENV, false, false, true, false},
    {IDC_UP_CLEARNV, false, false, true, false},      {IDC_UP_LOG_GROUP, true, true, false, false},
    {IDC_UP_LOG, true, true, false, false},           {IDC_UP_COPY, false, false, true, true},
};

// The address text reaches the window with every keystroke, so closing the
// window with the edit still focused keeps what it shows.
const EditItemDef kAddressesDef(IDC_UP_ADDRESSES, EditItemDef::kImmediate, 0);
const ItemDef* const kMainDefs[] = {&kAddressesDef, nullptr};

// Stored method numbers have gaps, so they are mapped to array slots: 1 gives slot 1, 4 gives slot
// 2, and anything else falls back to the serial slot 0.
int methodSlot(int32_t method) { return method == 1 ? 1 : method == 4 ? 2 : 0; }
// The port kind of each slot.
constexpr int32_t kSlotKinds[3] = {PK_SERIAL, PK_MBGATEWAY, PK_SERVERGATEWAY};

// The address edit's hint, shown while the edit is empty.
void showAddressHint(Form& form) {
  platform::ui::UiWindow* window = form.Intl() != nullptr ? form.Intl()->Window() : nullptr;
  platform::ui::UiControl* control = window != nullptr ? window->control(IDC_UP_ADDRESSES) : nullptr;
  // qobject_cast yields null when the widget is not a line edit, so the hint is skipped when the
  // window, the control or the expected widget type is absent.
  if (auto* edit = control != nullptr ? qobject_cast<QLineEdit*>(control->widget) : nullptr)
    edit->setPlaceholderText("Enter Modbus device addresses. For example: 1,3,5-12");
}

}  // namespace

void showUploadError(Form* parent, const char* title, const char* message) {
  auto* form = new ErrorDialogForm(parent, title, message);
  form->Show();
  form->placeOverParent();
  form->DoModal();
  delete form;
}

UPLOADMainForm::UPLOADMainForm(UploadOem oem, std::string settingsPath)
    : Form(IDD_UPLOAD_MAIN, kMainDefs), oem_(std::move(oem)), settingsPath_(std::move(settingsPath)),
      log_([this](const std::string& text) { SetText(IDC_UP_LOG, text.c_str()); }) {
  subForms_[0].reset(newCommDlgSerialPort(this, this));
  subForms_[1].reset(newCommDlgMBGateway(this, this));
  subForms_[2].reset(newCommDlgServerGateway(this, this));
  // The definition has to exist before the settings are read and before showMethod passes it to a
  // sub-form; prepareNet later dereferences it without a check.
  settings_.comm = CountedPtr<CommDef>(newUploadCommDef());
  showAddressHint(*this);
  refreshWriteNvText();
  readUploadSettings(settingsPath_, settings_);
  // These sizes are the fixed reference for sized, so they are taken once, here, before the user
  // can resize the window.
  baseWidth_ = ItemWidth(0);
  baseHeight_ = ItemHeight(0);
  for (const ResizeRule& r : kResizeRules)
    places_.push_back({r.id, ItemLeft(r.id), ItemTop(r.id), ItemWidth(r.id), ItemHeight(r.id)});
  showMethod();
}

UPLOADMainForm::~UPLOADMainForm() = default;

void UPLOADMainForm::showMethod() {
  SetNum(IDC_UP_LOCAL, 0);
  SetNum(IDC_UP_GATEWAY, 0);
  SetNum(IDC_UP_SERVER, 0);
  // No typed text is lost when the method changes, because newvalue has already copied each
  // keystroke into settings_.address.
  SetText(IDC_UP_ADDRESSES, settings_.address);
  if (shown_ != nullptr) shown_->hide();
  const int slot = methodSlot(settings_.commMethod);
  // An unknown stored method becomes 0 here, so the saved value and the direct comparisons in
  // command agree with the slot on display.
  if (slot == 0) settings_.commMethod = 0;
  SetNum(slot == 1 ? IDC_UP_GATEWAY : slot == 2 ? IDC_UP_SERVER : IDC_UP_LOCAL, 1);
  shown_ = subForms_[slot].get();
  if (shown_ != nullptr) {
    shown_->place(ItemLeft(IDC_UP_SUBFORM), ItemTop(IDC_UP_SUBFORM), ItemWidth(IDC_UP_SUBFORM),
                  ItemHeight(IDC_UP_SUBFORM));
    shown_->showDef(settings_.comm.get());
  }
}

// Puts the dump file's modification time on the Write NV button. With no dump file, or a time that
// cannot be converted, the button keeps the text it has.
void UPLOADMainForm::refreshWriteNvText() {
  const std::string path = platform::dataFolder() + kNvDumpName;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return;
  // Seconds since 1970 as a FILETIME, shown in local time.
  const uint64_t utc = static_cast<uint64_t>(st.st_mtime) * 10000000ull + 116444736000000000ull;
  // Starting from utc means a conversion that stores nothing leaves a usable time to show.
  uint64_t local = utc;
  platform::utcToLocalFileTime(utc, local);
  SYSTEMTIME when;
  if (!platform::fileTimeToSystemTime(local, when)) return;
  char text[128];
  formatToBuffer(text, sizeof text, "Write Non-Volatiles\n%s", formatDateTime(3, &when));
  SetText(IDC_UP_WRITENV, text);
}

bool UPLOADMainForm::newselect(int id, int, int select) {
  // -1 marks an id that is none of the three method buttons; such an event changes nothing.
  int32_t method = -1;
  if (id == IDC_UP_LOCAL) method = 0;
  if (id == IDC_UP_GATEWAY) method = 1;
  if (id == IDC_UP_SERVER) method = 4;
  if (method < 0) return true;
  settings_.commMethod = method;
  if (select != 0) showMethod();
  return true;
}

bool UPLOADMainForm::newvalue(int id, FormValue& value, int) {
  if (id == IDC_UP_ADDRESSES) copyString(settings_.address, value.Text(), kUploadTextSize);
  return true;
}

// Works from the sizes at construction, not from the previous resize, so repeated resizing cannot
// accumulate drift. With the window 100 wider, the log box is 100 wider than at the start and the
// Copy button sits 100 further right. Until places_ is filled the loop does nothing.
void UPLOADMainForm::sized() {
  const int dw = ItemWidth(0) - baseWidth_;
  const int dh = ItemHeight(0) - baseHeight_;
  for (size_t i = 0; i < places_.size(); ++i) {
    const ResizeRule& r = kResizeRules[i];
    const ItemPlace& p = places_[i];
    MoveItem(p.id, p.x + (r.x ? dw : 0), p.y + (r.y ? dh : 0));
    ResizeItem(p.id, p.cx + (r.w ? dw : 0), p.cy + (r.h ? dh : 0));
  }
  if (shown_ != nullptr)
    shown_->place(ItemLeft(IDC_UP_SUBFORM), ItemTop(IDC_UP_SUBFORM), ItemWidth(IDC_UP_SUBFORM),
                  ItemHeight(IDC_UP_SUBFORM));
}

void UPLOADMainForm::logText(int level, const char* message) { log_.logText(level, message); }

// Each slot's net is created on first use and then kept, but its settings are applied again for
// every command, so edits made in the sub-form take effect on the next one. The returned pointer
// stays owned by nets_.
qvNet* UPLOADMainForm::prepareNet() {
  const int slot = methodSlot(settings_.commMethod);
  const int32_t kind = kSlotKinds[slot];
  qvNetSettings s;
  std::string id;
  portNetSettings(settings_.comm->getPortDef(), kind, s, id);
  // Only the serial method has its timeout replaced; the gateways keep what portNetSettings
  // supplied.
  if (kind == PK_SERIAL) s.timeoutMs = kUploadSerialTimeoutMs;
  if (!nets_[slot]) nets_[slot].reset(newPortNet(kind));
  nets_[slot]->SetServer(s);
  active_ = nets_[slot].get();
  return active_;
}

bool UPLOADMainForm::command(int id) {
  log_.beginCommand([] { return newAppFileLogger("log"); });
  // An address list naming a unit past 247 is refused as a whole: no
  // command acts on what is left of it.
  std::vector<int32_t> addresses;
  std::string badList;
  // badList holds the refusal message and stays around, because the dialogs below show it as well
  // as the log.
  if (!splitAddressList(addresses, settings_.address, badList)) log(kAppLogError, "%s", badList.c_str());
  prepareNet();
  if (id == IDC_UP_UPLOAD) {
    uploadProgram();
    return false;
  }
  if (id == IDC_UP_SCAN) {
    // Scanning parses the address text again in its own form, so a bad list has to be stopped
    // here.
    if (!badList.empty()) {
      showUploadError(this, "Error", badList.c_str());
      return false;
    }
    COMMPortDef* port = settings_.comm->getPortDef();
    if (methodSlot(settings_.commMethod) == 0) {
      log(kAppLogInfo, "Scanning Devices(%s) from %s", settings_.address, port->serialPort()->getPortName());
    } else {
      const bool gateway = settings_.commMethod == 1;
      log(kAppLogInfo, "Scanning Devices(%s) from %s:%d", settings_.address,
          gateway ? port->mbGateway()->getHost() : port->serverGateway()->getHost(),
          static_cast<int>(gateway ? port->mbGateway()->getTcpPort() : port->serverGateway()->getTcpPort()));
    }
    runScanningForm(settings_.address, this, this, active_, oem_.shortHwCoreNames);
    return false;
  }
  // Cannot be null here: Action lets through upload, scan and the ids in the table, and the first
  // two have already returned.
  const CommandTexts* texts = commandTexts(id);
  if (addresses.empty()) {
    log(kAppLogError, "No valid device address specified.");
    const std::string text = badList.empty() ? std::string(texts->noAddress) : texts->noAddress + ("\n" + badList);
    showUploadError(this, "Error", text.c_str());
    return false;
  }
  bool ok = true;
  switch (id) {
    case IDC_UP_SETBAUD: ok = runSetBaudRateForm(addresses, this, this, active_); break;
    case IDC_UP_SETCLOCK: ok = runDateTimeForm(addresses, this, this, active_); break;
    case IDC_UP_RESET: ok = runDevResetForm(addresses, this, this, active_); break;
    case IDC_UP_CLEARNV: ok = runClearNVForm(addresses, this, this, active_); break;
    case IDC_UP_READNV:
      ok = runReadNVForm(addresses, this, this, active_);
      // The read may have replaced the dump file, so the time on the Write NV button is renewed
      // whatever the result.
      refreshWriteNvText();
      break;
    // programPath is passed by reference, so a path typed or browsed in the form ends up in the
    // settings that are saved on closing.
    case IDC_UP_WRITENV: ok = runWriteNVForm(addresses, settings_.programPath, this, this, active_); break;
    default: break;
  }
  if (!ok) showUploadError(this, "Error", texts->failed);
  return false;
}

void UPLOADMainForm::saveSettings() { writeUploadSettings(settingsPath_, settings_); }

void UPLOADMainForm::copyToFile() {
  char file[kUploadTextSize] = {};
  if (!ChooseSaveFile(file, "Text Files (*.TXT)\0*.txt\0", "")) return;
  std::string path = file;
  const size_t slash = path.find_last_of('/');
  // The dot is searched for from the last slash on, so one in a folder name does not count as an
  // extension: "/a.b/log" becomes "/a.b/log.txt", while "/a/log.csv" is left alone.
  if (path.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos) path += ".txt";
  std::string error;
  if (!platform::replaceFile(path, log_.text().data(), log_.text().size(), &error, false))
    showUploadError(this, "Error", error.c_str());
}

bool UPLOADMainForm::Action(int id) {
  if (id == kIdCancel) {
    // Saving comes first because the window owns itself and may not outlive Close.
    saveSettings();
    Close();
    return false;
  }
  if (id == IDC_UP_COPY) {
    copyToFile();
    return false;
  }
  if (id == IDC_UP_UPLOAD || id == IDC_UP_SCAN || commandTexts(id) != nullptr) return command(id);
  return false;
}

bool uploadAppInit(const char*) {
  const char* why = nullptr;
  wsaStartup(&why);
  UploadOem oem;
  std::string text;
  // A failed load is not fatal: the program reports it on stderr and goes on with a
  // default-constructed oem.
  if (loadResourceText(IDR_UPLOAD_OEM, &text, &why)) {
    readUploadOem(text.c_str(), oem);
  } else {
    std::fprintf(stderr, "%s\n", "Read OEM RCData Error:");
  }
  const std::string settings = platform::dataFolder() + oem.applicationName + ".dat";
  auto* main = new UPLOADMainForm(oem, settings);
  char caption[300];
  formatToBuffer(caption, sizeof caption, "%s V%s", oem.applicationName.c_str(), kUploadVersion);
  main->SetText(0, caption);
  // Nothing here keeps or deletes the pointer after this call; the window manages its own
  // lifetime.
  main->SetSelfOwned();
  main->Show();
  return true;
}
