// TolvikMainForm: start-up, the comm settings, the port lists, page
// placement and the one transaction of the program.
#include <QFont>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "forms_src/itemdef.h"
#include "qvtoolslib/commport.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/lognamemgr.h"
#include "qvtoolslib/programresources.h"
#include "qvtoolslib/symtable.h"
#include "qvtoolslib/tcpaddress.h"
#include "qvtoolslib/textutil.h"
#include "platform/resources.h"
#include "platform/serialline.h"
#include "tolvik/mbpagework.h"
#include "tolvik/tolvik_ids.h"
#include "tolvik/ui/tolvikforms.h"

namespace {

TolvikMainForm* g_main = nullptr;

constexpr intptr_t kMsgLines = 1;
enum PortListVariant { kStartUp, kAvailable, kAll };

const char* const kFixedPorts[] = {"COM1", "COM2",  "COM3",  "COM4",  "COM5",  "COM6",  "COM7", "COM8",
                                   "COM9", "COM10", "COM11", "COM12", "COM13", "COM14", "COM15"};
constexpr int kFixedPortCount = 15;
const char* const kBaudTexts[] = {"9600", "19.2K", "38.4K", "57.6K", "115K", nullptr};
const int32_t kBaudRates[] = {9600, 19200, 38400, 57600, 115200};
constexpr int kBaudCount = 5;
const char* const kUndefined = "Undefined";

const AnyItemDef kCommGroup(IDC_COMM_GROUP, kOptGrowWidth);
const AnyItemDef kCloseButton(IDC_CLOSE, kOptFollowRight);
const EditItemDef kOutLine(IDC_OUT_LINE, 0, kOptGrowWidth);
const AnyItemDef kOutLabel(IDC_OUT_LABEL, kOptFollowRight);
const EditItemDef kInLine(IDC_IN_LINE, 0, kOptGrowWidth);
const AnyItemDef kInLabel(IDC_IN_LABEL, kOptFollowRight);
const TabItemDef kTabs(IDC_TABS, " General \t Read Registers \t Write Register \t Server Gateway ", nullptr,
                       kOptGrowWidth | kOptGrowHeight);
const ComboItemDef kBaudList(IDC_BAUD_LIST, kBaudTexts, 0);
const EditItemDef kDeviceAddr(IDC_DEVICE_ADDR, EditItemDef::kImmediate, 0);
const EditItemDef kHost(IDC_HOST, EditItemDef::kImmediate, 0);
const EditItemDef kTcpPort(IDC_TCP_PORT, EditItemDef::kImmediate, 0);
const EditItemDef kUser(IDC_USER, EditItemDef::kImmediate, 0);
const EditItemDef kPassword(IDC_PASSWORD, EditItemDef::kImmediate, 0);
const EditItemDef kId(IDC_ID, EditItemDef::kImmediate, 0);
const FormItemDef kMainForm(IDD_TOLVIK_MAIN, IDI_TOLVIK, IDI_TOLVIK, 0);
const ItemDef* const kMainDefs[] = {&kCommGroup, &kCloseButton, &kOutLine, &kOutLabel, &kInLine, &kInLabel,
                                    &kTabs,      &kBaudList,    &kDeviceAddr, &kHost, &kTcpPort, &kUser,
                                    &kPassword,  &kId,          &kMainForm,   nullptr};

// Radio buttons whose ids interleave with another group's are checked one
// by one.
void checkOne(Form* f, int id, std::initializer_list<int> group) {
  for (int other : group) f->SetNum(other, other == id ? 1 : 0);
}

int32_t baudOf(int32_t index) { return index >= 0 && index < kBaudCount ? kBaudRates[index] : kBaudRates[1]; }
int fixedIndexOf(const std::string& name) {
  for (int i = 0; i < kFixedPortCount; ++i)
    if (name == kFixedPorts[i]) return i;
  return -1;
}

// Whether the port (a name or a device path) opens now; else why, when asked.
bool portOpens(const std::string& name, char* why, int whySize) {
  char device[256];
  if (!commPortDevicePath(name.c_str(), device, sizeof device)) {
    if (why != nullptr) copyString(why, "no such port", whySize);
    return false;
  }
  return platform::serialDeviceOpens(device, why, whySize);
}

}  // namespace

bool MbDlgParent::BeginPageRequest() {
  if (pageRequest_) return false;
  pageRequest_ = true;
  pageRequestChanged(true);
  return true;
}

void MbDlgParent::EndPageRequest() {
  if (!pageRequest_) return;
  pageRequest_ = false;
  pageRequestChanged(false);
}

TolvikMainForm::TolvikMainForm(const std::string& appName)
    : MbDlgParent(IDD_TOLVIK_MAIN, kMainDefs), appName_(appName) {
  g_main = this;
  filling_ = true;
  settingsPath_ = tolvikFilePath((appName_ + ".dat").c_str());
  readTolvikSettings(settingsPath_, settings_);
  portPath_ = readTolvikPortPath(appName_);
  char title[600];
  std::snprintf(title, sizeof title, "%s, Version %s", appName_.c_str(), kTolvikVersion);
  SetText(0, title);
  SetNum(0, IDI_TOLVIK);
  SetNum(IDC_AVAILABLE_ONLY, 1);
  SetText(IDC_ID_LABEL, settings_.deviceFlag ? "Device ID" : "Driver ID");
  comm_.SetDeviceAddress(settings_.deviceAddress);
  comm_.SetBase(settings_.base);
  // The transport's threads only leave the lines and post: the window
  // shows them on its own thread.
  lines_.SetWake([this]() { PostUserMsg(kMsgLines, 0); });
  comm_.SetLinesObserver([lines = &lines_](const std::string& out, const std::string& in) {
    lines->Change([&](TolvikLines& l) { l = {out, in}; });
  });
  comm_.SetSendingObserver([lines = &lines_](const std::string& out) {
    lines->Change([&](TolvikLines& l) { l = {out, ""}; });
  });
  applyCommKind();
  SetNum(IDC_DEVICE_ADDR, settings_.deviceAddress);
  SetNum(IDC_BAUD_LIST, settings_.baudIndex >= 0 && settings_.baudIndex < kBaudCount ? settings_.baudIndex : 1);
  setFieldText(IDC_USER, settings_.veyNetUser);
  setFieldText(IDC_PASSWORD, settings_.veyNetPassword);
  checkOne(this, settings_.base == 1 ? IDC_BASE1 : IDC_BASE0, {IDC_BASE0, IDC_BASE1});
  SetNum(IDC_DEVICE_FLAG, settings_.deviceFlag ? 1 : 0);
  showKindControls();
  pages_[0].reset(newMBDlgGeneral(this, comm_));
  pages_[1].reset(newMBDlgReadRegs(this, comm_));
  pages_[2].reset(newMBDlgWriteReg(this, comm_));
  pages_[3].reset(newMBDlgServer(this, comm_));
  for (auto& p : pages_)
    if (p) p->SetActive(false);
  if (settings_.tabIndex < 0 || settings_.tabIndex >= kTolvikPageCount) settings_.tabIndex = 1;
  filling_ = false;
  if (settings_.tabIndex != 0) {
    const int shown = settings_.tabIndex;
    settings_.tabIndex = 0;
    Select(IDC_TABS, shown);  // raises the same change as a click
  } else {
    placePage(0);
  }
  filling_ = true;
  fillPortList(kStartUp);
  filling_ = false;
  // The first request opens the current transport again.
  comm_.CloseAll();
}

TolvikMainForm::~TolvikMainForm() {
  // The pages first: the pages' requests and the server page's
  // connections run on the transport, and their threads end with them.
  for (auto& p : pages_) p.reset();
  comm_.SetLinesObserver(nullptr);
  comm_.SetSendingObserver(nullptr);
  if (g_main == this) g_main = nullptr;
  wsaCleanup();
}

void TolvikMainForm::setFieldText(int id, const char* text) { SetText(id, text); }

// The comm kind selects its radio button and gives its transport the
// stored settings.
void TolvikMainForm::applyCommKind() {
  comm_.SetKind(settings_.commKind);
  if (settings_.commKind == kTolvikGateway) {
    checkOne(this, IDC_KIND_GATEWAY, {IDC_KIND_SERIAL, IDC_KIND_GATEWAY, IDC_KIND_VEYNET});
    setFieldText(IDC_HOST, settings_.gatewayHost);
    SetNum(IDC_TCP_PORT, settings_.gatewayPort);
    comm_.SetGateway(settings_.gatewayHost, settings_.gatewayPort);
  } else if (settings_.commKind == kTolvikVeyNet) {
    checkOne(this, IDC_KIND_VEYNET, {IDC_KIND_SERIAL, IDC_KIND_GATEWAY, IDC_KIND_VEYNET});
    setFieldText(IDC_HOST, settings_.veyNetHost);
    SetNum(IDC_TCP_PORT, settings_.veyNetPort);
    SetNum(IDC_ID, settings_.veyNetId);
    giveVeyNet();
  } else {
    checkOne(this, IDC_KIND_SERIAL, {IDC_KIND_SERIAL, IDC_KIND_GATEWAY, IDC_KIND_VEYNET});
    openSerialFromIndexes();
  }
}

// A kept device path comes first: the port index cannot name it.
void TolvikMainForm::openSerialFromIndexes() {
  const int32_t i = settings_.portIndex >= 0 && settings_.portIndex < kFixedPortCount ? settings_.portIndex : 0;
  comm_.SetSerial(portPath_.empty() ? kFixedPorts[i] : portPath_.c_str(), baudOf(settings_.baudIndex));
}

// The port chosen or typed: the fixed list's names are kept as the port
// index, any other name as the path beside it.
void TolvikMainForm::keepPortName(const char* name) {
  const int fixed = fixedIndexOf(name);
  if (fixed >= 0) settings_.portIndex = fixed;
  portPath_ = fixed >= 0 ? "" : name;
}

// A kept path that does not open is said in the IN line; it stays the
// port, so that no request goes to another line.
void TolvikMainForm::tellPortPath() {
  char why[256] = "";
  if (portOpens(portPath_, why, sizeof why)) return;
  const std::string text = "len=0 Comm Error: Comm Port " + portPath_ + " does not open: " + why;
  SetText(IDC_IN_LINE, text.c_str());
}

void TolvikMainForm::giveVeyNet() {
  comm_.SetVeyNet(settings_.veyNetHost, settings_.veyNetPort, settings_.veyNetUser, settings_.veyNetPassword,
                  settings_.veyNetId, settings_.deviceFlag != 0);
}

void TolvikMainForm::showKindControls() {
  const int32_t kind = settings_.commKind;
  const bool serial = kind != kTolvikGateway && kind != kTolvikVeyNet;
  for (int id : {IDC_PORT_LIST, IDC_BAUD_LIST, IDC_BAUD_LABEL, IDC_AVAILABLE_ONLY}) ShowItem(id, serial);
  for (int id : {IDC_HOST, IDC_TCP_PORT, IDC_TCP_PORT_LABEL}) ShowItem(id, !serial);
  for (int id : {IDC_USER_LABEL, IDC_USER, IDC_PASSWORD_LABEL, IDC_PASSWORD, IDC_ID_LABEL, IDC_ID, IDC_DEVICE_FLAG})
    ShowItem(id, kind == kTolvikVeyNet);
  SetText(IDC_PORT_LABEL, serial ? "Comm Port" : "Gateway IP");
}

// Fills the port list and opens the serial transport on the entry that
// matches its port. "Undefined" stands for no port: the transport is closed.
void TolvikMainForm::fillPortList(int variant) {
  Delete(IDC_PORT_LIST, -1);
  std::vector<std::string> names;
  if (variant == kAll) {
    for (const char* p : kFixedPorts) names.emplace_back(p);
  }
  // The ports that open now, or (all) every port the machine has beside
  // the fixed list. Our own port is given back first: it is opened
  // exclusively and would not open a second time.
  if (variant != kAll) comm_.ReleasePort();
  std::unique_ptr<SymTable> ports(newComPortList(variant != kAll));
  for (int32_t i = 0; ports && i < ports->Count(); ++i)
    if (variant != kAll || fixedIndexOf(ports->Get(i)) < 0) names.emplace_back(ports->Get(i));
  // A kept path is offered beside them: at start-up and in the whole list
  // always, among the available ones when it opens.
  if (!portPath_.empty() && std::find(names.begin(), names.end(), portPath_) == names.end() &&
      (variant != kAvailable || portOpens(portPath_, nullptr, 0)))
    names.push_back(portPath_);
  const std::string current = comm_.SerialPortName();
  int matched = -1;
  for (size_t i = 0; i < names.size(); ++i) {
    SetText(IDC_PORT_LIST, names[i].c_str(), -2);
    if (matched < 0 && names[i] == current && comm_.HasSerialPort()) matched = static_cast<int>(i);
  }
  if (variant == kStartUp && !portPath_.empty()) {
    // The kept path stays the port whether or not it opens now (then that
    // is told): it is never replaced by another line.
    matched = static_cast<int>(std::find(names.begin(), names.end(), portPath_) - names.begin());
    if (settings_.commKind == kTolvikSerial) tellPortPath();
  } else if (variant == kStartUp && matched < 0) {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == "COM1") matched = static_cast<int>(i);
    // The saved index then names the port that is open.
    if (matched >= 0) settings_.portIndex = 0;
  }
  if (variant == kStartUp && matched >= 0) comm_.SetSerial(names[matched].c_str(), baudOf(settings_.baudIndex));
  SetText(IDC_PORT_LIST, kUndefined, -2);
  if (matched >= 0) {
    Select(IDC_PORT_LIST, matched);
  } else {
    Select(IDC_PORT_LIST, static_cast<int>(names.size()));
    if (variant != kAll) comm_.ClearSerial();
  }
}

void TolvikMainForm::placePage(int index) {
  MbDlgChild* page = Page(index);
  if (page == nullptr) return;
  page->Place(ItemLeft(IDC_TABS), ItemTop(IDC_TABS) + 20, ItemWidth(IDC_TABS), ItemHeight(IDC_TABS) - 20);
}

void TolvikMainForm::sized() {
  if (!filling_) placePage(settings_.tabIndex);
}

bool TolvikMainForm::Action(int id) {
  if (id == IDC_CLOSE) {
    writeTolvikSettings(settingsPath_, settings_);
    writeTolvikPortPath(appName_, portPath_, nullptr);
    Close();
    return true;
  }
  if (id == kIdCancel) {
    Close();  // Escape and the close box leave the settings file alone
    return true;
  }
  return true;
}

// The window leaves the screen as it closes (Close, Escape, the close box):
// its end then waits, with nothing on the screen, for the relays the
// server let go and a page's request under way.
bool TolvikMainForm::closing() {
  Hide();
  return true;
}

bool TolvikMainForm::newselect(int id, int ix, int select) {
  if (filling_) return true;
  switch (id) {
    case IDC_KIND_SERIAL:
    case IDC_KIND_GATEWAY:
    case IDC_KIND_VEYNET:
      if (select == 0) return true;
      settings_.commKind = id == IDC_KIND_GATEWAY ? kTolvikGateway : id == IDC_KIND_VEYNET ? kTolvikVeyNet : kTolvikSerial;
      filling_ = true;
      applyCommKind();
      showKindControls();
      filling_ = false;
      return true;
    case IDC_BASE0:
    case IDC_BASE1:
      if (select == 0) return true;
      settings_.base = id == IDC_BASE1 ? 1 : 0;
      comm_.SetBase(settings_.base);
      return true;
    case IDC_PORT_LIST: {
      if (ix < 0) return true;
      return true;  // the entry's text comes with newvalue
    }
    case IDC_BAUD_LIST:
      if (ix < 0 || ix >= kBaudCount) return true;
      settings_.baudIndex = ix;
      if (comm_.HasSerialPort()) comm_.SetSerial(comm_.SerialPortName().c_str(), baudOf(ix));
      return true;
    case IDC_AVAILABLE_ONLY:
      availableOnly_ = select != 0;
      filling_ = true;
      fillPortList(availableOnly_ ? kAvailable : kAll);
      filling_ = false;
      return true;
    case IDC_DEVICE_FLAG:
      settings_.deviceFlag = select != 0 ? 1 : 0;
      SetText(IDC_ID_LABEL, settings_.deviceFlag ? "Device ID" : "Driver ID");
      giveVeyNet();
      return true;
    case IDC_TABS:
      if (select == 0 || ix < 0 || ix >= kTolvikPageCount || ix == settings_.tabIndex) return true;
      if (MbDlgChild* old = Page(settings_.tabIndex)) old->Hide();
      settings_.tabIndex = ix;
      placePage(ix);
      return true;
    default:
      return true;
  }
}

bool TolvikMainForm::newvalue(int id, FormValue& value, int ix) {
  if (filling_) return true;
  const char* text = value.Text();
  const bool gateway = settings_.commKind == kTolvikGateway;
  switch (id) {
    case IDC_PORT_LIST:
      if (ix < 0) {
        // A typed name or device path: opened by the next request, so that
        // the partial names met while typing are never opened.
        comm_.SetSerialDeferred(text, baudOf(settings_.baudIndex));
        keepPortName(text);
        return true;
      }
      if (std::strcmp(text, kUndefined) == 0) {
        comm_.ClearSerial();  // no port, rather than one past the list
        portPath_.clear();
        return true;
      }
      keepPortName(text);
      comm_.SetSerialPortName(text);
      comm_.SetSerial(text, baudOf(settings_.baudIndex));
      return true;
    case IDC_DEVICE_ADDR:
      settings_.deviceAddress = typedNumber(text);
      comm_.SetDeviceAddress(settings_.deviceAddress);
      return true;
    case IDC_HOST:
      copyString(gateway ? settings_.gatewayHost : settings_.veyNetHost, text, kTolvikTextSize);
      if (gateway) {
        comm_.SetGateway(settings_.gatewayHost, settings_.gatewayPort);
      } else {
        giveVeyNet();
      }
      return true;
    case IDC_TCP_PORT:
      (gateway ? settings_.gatewayPort : settings_.veyNetPort) = typedNumber(text);
      if (gateway) {
        comm_.SetGateway(settings_.gatewayHost, settings_.gatewayPort);
      } else {
        giveVeyNet();
      }
      return true;
    case IDC_USER:
      copyString(settings_.veyNetUser, text, kTolvikTextSize);
      giveVeyNet();
      return true;
    case IDC_PASSWORD:
      copyString(settings_.veyNetPassword, text, kTolvikTextSize);
      giveVeyNet();
      return true;
    case IDC_ID:
      settings_.veyNetId = value.Int();
      giveVeyNet();
      return true;
    default:
      return true;
  }
}

void TolvikMainForm::usermsg(intptr_t wparam, intptr_t) {
  if (wparam != kMsgLines) return;
  const TolvikLines lines = lines_.Take();
  SetText(IDC_OUT_LINE, lines.out.c_str());
  SetText(IDC_IN_LINE, lines.in.c_str());
}

void TolvikMainForm::pageRequestChanged(bool running) {
  // The three request pages; the server page has no Send.
  for (int i = 0; i < 3; ++i)
    if (MbDlgChild* p = Page(i)) p->PageForm()->Enable(IDC_SEND, !running);
}

bool tolvikAppInit(const char*) {
  const char* why = nullptr;
  if (!wsaStartup(&why)) {
    std::printf("wsInit error: %s\n", why != nullptr ? why : "");
    return false;
  }
  std::string text;
  if (!loadResourceText(IDR_TOLVIK_OEM, &text, &why)) {
    std::printf("oemInit error: %s\n", "Read OEM RCData Error:");
    return false;
  }
  std::string appName = "Tolvik";
  CountedPtr<LogNameMgr> oem(newLogNameMgr(text.c_str()));
  if (oem) {
    const char* name = oem->Lookup("ApplicationName");
    if (!isBlankText(name)) appName = std::string(name).substr(0, 255);
  }
  // The register lists line up in a fixed-pitch face.
  QFont::insertSubstitution(QStringLiteral("Lucida Console"), QStringLiteral("DejaVu Sans Mono"));
  auto* main = new TolvikMainForm(appName);
  main->SetSelfOwned();
  return true;
}

TolvikMainForm* tolvikMainForm() { return g_main; }
