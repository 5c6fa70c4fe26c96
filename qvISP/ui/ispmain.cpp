// The firmware loader's main window: the HEX file, the comm kind with its
// sub-form, the device addresses, "Scan..." and "Flash...", the log, the
// settings file, and the program's start.
#include <cstdio>
#include <string>
#include <vector>

#include "forms_src/itemdef.h"
#include "model/commportdef.h"
#include "platform/datadir.h"
#include "platform/resources.h"
#include "qvISP/isp_ids.h"
#include "qvISP/ui/ispforms.h"
#include "qvtoolslib/appmsg.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/fieldcheck.h"
#include "qvtoolslib/pathparts.h"
#include "qvtoolslib/programresources.h"
#include "qvtoolslib/tcpaddress.h"
#include "qvtoolslib/textutil.h"
#include "runtime/hexfile.h"
#include "runtime/portnet.h"

namespace {

// Replaces the timeout from portNetSettings() for the serial port; the other kinds keep theirs.
constexpr int32_t kIspSerialTimeoutMs = 500;

const AnyItemDef kHexGroup(IDC_ISP_HEX_GROUP, kOptGrowWidth);
const EditItemDef kHexPath(IDC_ISP_HEX_PATH, EditItemDef::kImmediate, kOptGrowWidth);
const AnyItemDef kBrowse(IDC_ISP_BROWSE, kOptFollowRight);
const AnyItemDef kMethodGroup(IDC_ISP_METHOD_GROUP, kOptGrowWidth);
const AnyItemDef kDevicesGroup(IDC_ISP_DEVICES_GROUP, kOptGrowWidth);
const EditItemDef kAddresses(IDC_ISP_ADDRESSES, EditItemDef::kImmediate, kOptGrowWidth);
const AnyItemDef kScan(IDC_ISP_SCAN, kOptFollowRight);
const AnyItemDef kFlash(IDC_ISP_FLASH, kOptFollowRight);
const AnyItemDef kLogGroup(IDC_ISP_LOG_GROUP, kOptGrowWidth | kOptGrowHeight);
const EditItemDef kLog(IDC_ISP_LOG, 0, kOptGrowWidth | kOptGrowHeight);
// The form gets this array without a count, so the nullptr must stay last and new definitions go
// before it.
const ItemDef* const kDefs[] = {&kHexGroup, &kHexPath, &kBrowse, &kMethodGroup, &kDevicesGroup, &kAddresses,
                                &kScan,     &kFlash,   &kLogGroup, &kLog,      nullptr};

// Sub-form and transport slots: serial, gateway, VeyNet, server gateway.
int kindSlot(int32_t kind) {
  // Kinds are stored values, slots are array indexes. A kind that matches no case lands in slot 0,
  // the serial port, so the result is a valid index into the four-element arrays.
  switch (ispKnownKind(kind)) {
    case kIspKindGateway: return 1;
    case kIspKindVeynet: return 2;
    case kIspKindServer: return 3;
    default: return 0;
  }
}
// Indexed by slot, not by kind: the order must match kindSlot() and the sub-forms made in the
// constructor.
constexpr int kKindRadios[4] = {IDC_ISP_LOCAL, IDC_ISP_GATEWAY, IDC_ISP_VEYNET, IDC_ISP_SERVER};

}  // namespace

// log_ shows its text through a callback into the log field. The sub-forms and the comm definition
// must exist before showSettings(), which uses both.
ISPMainForm::ISPMainForm(IspOem oem, std::string settingsPath)
    : Form(IDD_ISP_MAIN, kDefs), oem_(std::move(oem)), settingsPath_(std::move(settingsPath)),
      log_([this](const std::string& text) { SetText(IDC_ISP_LOG, text.c_str()); }) {
  subForms_[0].reset(newCommDlgSerialPort(this, this));
  subForms_[1].reset(newCommDlgMBGateway(this, this));
  subForms_[2].reset(newCommDlgVeynet(this, this));
  subForms_[3].reset(newCommDlgServerGateway(this, this));
  // Made before reading, so that the window has a definition to show even if the settings file
  // cannot be read; the result of the read is not checked.
  settings_.comm = CountedPtr<CommDef>(newIspCommDef());
  readIspSettings(settingsPath_, settings_);
  showSettings();
}

// Defaulted here because the header merely forward-declares qvNet, and the unique_ptr members need
// the complete type to delete it.
ISPMainForm::~ISPMainForm() = default;

void ISPMainForm::showSettings() {
  // All four radios lose their selection before the kind's is set.
  for (int id : kKindRadios) SetNum(id, 0);
  SetText(IDC_ISP_ADDRESSES, settings_.address);
  // The sub-forms share one place in the window, so the old one is hidden before the next is
  // shown. On the first call there is none yet.
  if (shown_ != nullptr) shown_->hide();
  // Replaces an unknown kind in the settings too, so it is not saved again: a stored 7 shows the
  // local radio.
  settings_.commKind = ispKnownKind(settings_.commKind);
  const int slot = kindSlot(settings_.commKind);
  SetNum(kKindRadios[slot], 1);
  shown_ = subForms_[slot].get();
  if (shown_ != nullptr) {
    // The IDC_ISP_SUBFORM item serves as the frame whose position and size the sub-form takes
    // over.
    shown_->place(ItemLeft(IDC_ISP_SUBFORM), ItemTop(IDC_ISP_SUBFORM), ItemWidth(IDC_ISP_SUBFORM),
                  ItemHeight(IDC_ISP_SUBFORM));
    // Each sub-form is handed the same definition, which holds the serial, gateway, VeyNet and
    // server settings side by side.
    shown_->showDef(settings_.comm.get());
  }
  SetText(IDC_ISP_HEX_PATH, settings_.hexPath);
}

bool ISPMainForm::newselect(int id, int, int select) {
  // Stays -1 for an item that is not one of the four radios, which is then left alone.
  int32_t kind = -1;
  if (id == IDC_ISP_LOCAL) kind = kIspKindSerial;
  if (id == IDC_ISP_GATEWAY) kind = kIspKindGateway;
  if (id == IDC_ISP_SERVER) kind = kIspKindServer;
  if (id == IDC_ISP_VEYNET) kind = kIspKindVeynet;
  if (kind < 0) return true;
  settings_.commKind = kind;
  if (select != 0) showSettings();
  return true;
}

// Scan, Flash and the settings file work from settings_, not from the fields, so typed text counts
// once it is copied here.
bool ISPMainForm::newvalue(int id, FormValue& value, int) {
  if (id == IDC_ISP_ADDRESSES) copyString(settings_.address, value.Text(), kIspTextSize);
  if (id == IDC_ISP_HEX_PATH) copyString(settings_.hexPath, value.Text(), kIspTextSize);
  return true;
}

// Sets current_ to the transport for the chosen kind. Each slot's transport is made on first use
// and kept for later runs, so the pointer stays valid as long as the window lives.
qvNet* ISPMainForm::prepareNet() {
  const int slot = kindSlot(settings_.commKind);
  const int32_t kind = ispKnownKind(settings_.commKind);
  qvNetSettings s;
  std::string id;
  portNetSettings(settings_.comm->getPortDef(), kind, s, id);
  if (kind == kIspKindSerial) s.timeoutMs = kIspSerialTimeoutMs;
  if (!nets_[slot]) nets_[slot].reset(newPortNet(kind));
  // Repeated on every run, since the user may have changed the port or host since the last one.
  nets_[slot]->SetServer(s);
  current_ = nets_[slot].get();
  return current_;
}

// For the log's opening line. It takes just names, hosts and TCP ports, so no password gets into
// the log. The returned string is a copy, as text is a local buffer.
std::string ISPMainForm::where() const {
  COMMPortDef* port = settings_.comm->getPortDef();
  char text[400];
  switch (kindSlot(settings_.commKind)) {
    case 0: return port->serialPort()->getPortName();
    case 1:
      formatToBuffer(text, sizeof text, "%s:%d", port->mbGateway()->getHost(),
                     static_cast<int>(port->mbGateway()->getTcpPort()));
      return text;
    case 2: formatToBuffer(text, sizeof text, "Veynet(%s)", port->veynet()->getHost()); return text;
    default:
      formatToBuffer(text, sizeof text, "%s:%d", port->serverGateway()->getHost(),
                     static_cast<int>(port->serverGateway()->getTcpPort()));
      return text;
  }
}

// An address list naming a unit past 247 is refused as a whole, before
// anything goes on the line.
bool ISPMainForm::addressesValid() {
  // The parsed list is dropped, as the forms get the address text itself. "1,300,abc" is refused
  // because of 300, while "abc, 0, 5, 9-7" passes and names unit 5 alone.
  std::vector<int32_t> addresses;
  std::string message;
  if (splitAddressList(addresses, settings_.address, message)) return true;
  showIspError(this, "Error", message.c_str());
  return false;
}

void ISPMainForm::scan() {
  if (!addressesValid()) return;
  prepareNet();
  // The run begins before the first log() call, so that line belongs to the new run.
  log_.beginRun(newAppFileLogger("scan"));
  log(kIspLogInfo, "Scanning Devices(%s) from %s", settings_.address, where().c_str());
  runIspScanningForm(this, this, current_, settings_.address, &oem_);
}

void ISPMainForm::flash() {
  if (!addressesValid()) return;
  prepareNet();
  std::unique_ptr<HexFileReader> reader(CreateHexFileReader(settings_.hexPath));
  const char* why = nullptr;
  // Checked before the run begins, so a file that does not load leaves the log as it was and opens
  // no flashing form.
  if (!reader->IsLoaded(&why)) {
    showHexFileError(this, why != nullptr ? why : "");
    return;
  }
  log_.beginRun(newAppFileLogger("flash"));
  log(kIspLogInfo, "Flashing Device List [%s] to %s Using Hex file:%s", settings_.address, where().c_str(),
      settings_.hexPath);
  FlashJobSetup setup;
  setup.net = current_;
  // The job borrows the reader, the transport and the OEM data, so all three must outlive the
  // form.
  setup.reader = reader.get();
  setup.oem = &oem_;
  setup.logger = this;
  setup.hexPath = settings_.hexPath;
  setup.addressText = settings_.address;
  setup.timing = timing_;
  auto* form = new FlashingForm(this, std::move(setup));
  form->SetText(0, "Flashing Dialog");
  form->Show();
  form->DoModal();
  // Deleting the form closes the job and joins its page writer, while reader is still alive.
  delete form;
}

void ISPMainForm::browse() {
  PathParts parts(settings_.hexPath);
  char folder[kIspTextSize] = {};
  parts.Compose(kPathDrive | kPathFolder, folder, sizeof folder);
  char file[kIspTextSize] = {};
  // file carries the suggested name in and the chosen path out; with no name so far, "*" is
  // suggested.
  copyString(file, parts.name[0] != '\0' ? parts.name : "*", sizeof file);
  // Label and pattern are separated by a null, and the literal's own closing null supplies the
  // double null that ends the list. Cancelling keeps the old path.
  if (!ChooseOpenFile(file, "HEX Files (*.HEX)\0*.hex\0", folder, false)) return;
  copyString(settings_.hexPath, file, kIspTextSize);
  SetText(IDC_ISP_HEX_PATH, settings_.hexPath);
}

bool ISPMainForm::Action(int id) {
  switch (id) {
    case kIdCancel:
      // The one place where the window saves its settings, so changes reach the file when it
      // closes and not before.
      writeIspSettings(settingsPath_, settings_);
      Close();
      break;
    case IDC_ISP_BROWSE: browse(); break;
    case IDC_ISP_SCAN: scan(); break;
    case IDC_ISP_FLASH: flash(); break;
    default: break;
  }
  return false;
}

bool ispAppInit(const char* commandLine) {
  static DebugMsgLogger debugLog;
  debugLog.Log(kIspLogInfo, "qvISP main", "%s", commandLine != nullptr ? commandLine : "");
  const char* why = nullptr;
  wsaStartup(&why);
  IspOem oem;
  std::string text;
  // Without the resource, oem keeps its default values and the program still starts.
  if (loadResourceText(IDR_ISP_OEM, &text, &why)) readIspOem(text.c_str(), oem);
  // The OEM text must be read first, as it names the settings file. No separator is added, so
  // dataFolder() has to end with one.
  const std::string settings = platform::dataFolder() + oem.applicationName + ".dat";
  // oem is copied, not moved, because the caption below still needs its name.
  auto* main = new ISPMainForm(oem, settings);
  char caption[300];
  formatToBuffer(caption, sizeof caption, "%s Version %s", oem.applicationName.c_str(), kIspVersion);
  main->SetText(0, caption);
  // The window outlives this function and nothing here keeps the pointer, so it is made its own
  // owner.
  main->SetSelfOwned();
  main->Show();
  return true;
}
