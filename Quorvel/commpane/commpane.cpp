#include "Quorvel/commpane/commpane.h"

#include <array>
#include <cstring>
#include <new>
#include <string>

#include "Quorvel/commpane/commpane_ids.h"
#include "Quorvel/scanlist/scanlist.h"
#include "Quorvel/xfer/ui/xferforms.h"
#include "common_dlgs/commondlgs.h"
#include "mainform/maintree.h"
#include "forms_src/formvalue.h"
#include "forms_src/itemdef.h"
#include "model/commdef.h"
#include "model/commportdef.h"
#include "model/controllerdef.h"
#include "model/oemconfig.h"
#include "model/project_mgr.h"
#include "model/qvdef.h"
#include "qvtoolslib/textutil.h"

namespace {

// The name edit reports every keystroke: a rename runs at each.
const EditItemDef kCommNameEdit(IDC_CPANE_NAME, EditItemDef::kImmediate, 0);
// The range text is kept as typed, so a Scan Range pressed at once uses it.
const EditItemDef kRangeEdit(IDC_CPANE_RANGE_TEXT, EditItemDef::kImmediate, 0);

// The scan list's columns as one tab-separated text, and its 19 pictures
// as a null-terminated list.
const std::string kScanColumns = [] {
  std::string text;
  for (int32_t i = 0; i < kScanColumnCount; ++i) {
    if (i > 0) text += '\t';
    text += kScanColumnTitles[i];
  }
  return text;
}();
const std::array<int, kScanImageCount + 1> kScanIcons = [] {
  std::array<int, kScanImageCount + 1> ids{};
  for (int32_t i = 0; i < kScanImageCount; ++i) ids[static_cast<size_t>(i)] = kScanImageIcons[i];
  return ids;
}();
const ListItemDef kScanListDef(IDC_CPANE_SCAN_LIST, kScanColumns.c_str(), 0, kScanIcons.data(), nullptr, nullptr, 0);
const ItemDef* const kDefs[] = {&kCommNameEdit, &kRangeEdit, &kScanListDef, nullptr};

// The commands on the scan list.
constexpr int kScanCommands[] = {IDC_CPANE_SCAN_PROJECT, IDC_CPANE_SCAN_RANGE,  IDC_CPANE_RESCAN,
                                 IDC_CPANE_ADD_TO_PROJECT, IDC_CPANE_READ_NV,   IDC_CPANE_WRITE_NV,
                                 IDC_CPANE_CLEAR_NV,     IDC_CPANE_SET_SCAN_MODE, IDC_CPANE_RESET_DEVICE};
bool isScanCommand(int id) {
  for (int c : kScanCommands) {
    if (c == id) return true;
  }
  return false;
}

constexpr const char* kNotUnique = "Node name must be Unique";

// The radio button of each port kind 0 to 4; any other kind is simulated.
constexpr int kKindRadios[] = {IDC_CPANE_SERIAL, IDC_CPANE_MBGATEWAY, IDC_CPANE_VEYNET, IDC_CPANE_LARKMESH,
                               IDC_CPANE_SERVERGATEWAY};
constexpr int kAllRadios[] = {IDC_CPANE_SERIAL,    IDC_CPANE_MBGATEWAY,     IDC_CPANE_VEYNET,
                              IDC_CPANE_SIMULATED, IDC_CPANE_LARKMESH, IDC_CPANE_SERVERGATEWAY};

int radioOfKind(int32_t kind) { return kind >= 0 && kind <= PK_SERVERGATEWAY ? kKindRadios[kind] : IDC_CPANE_SIMULATED; }

// The port kind of a radio button; -1 for another control.
int32_t kindOfRadio(int id) {
  for (int32_t k = 0; k <= PK_SERVERGATEWAY; ++k) {
    if (kKindRadios[k] == id) return k;
  }
  return id == IDC_CPANE_SIMULATED ? PK_SIMULATED : -1;
}

// fixed_'s slot of a kind; the Lark Mesh kind has its own member.
int fixedSlotOfKind(int32_t kind) {
  switch (kind) {
    case PK_SERIAL:
      return 0;
    case PK_MBGATEWAY:
      return 1;
    case PK_VEYNET:
      return 2;
    case PK_SERVERGATEWAY:
      return 3;
    default:
      return 4;
  }
}

class Filling {
 public:
  explicit Filling(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
  ~Filling() { flag_ = was_; }
  Filling(const Filling&) = delete;
  Filling& operator=(const Filling&) = delete;

 private:
  bool& flag_;
  bool was_;
};

}  // namespace

COMMEditorImpl::COMMEditorImpl(Form* owner) : Form(IDD_COMM_PANE, kDefs, owner, true), MsgBase("CommDlg", -1) {
  Hide();  // until the main window places it
  fixed_[0].reset(newCommDlgSerialPort(this, this));
  fixed_[1].reset(newCommDlgMBGateway(this, this));
  fixed_[2].reset(newCommDlgVeynet(this, this));
  fixed_[3].reset(newCommDlgServerGateway(this, this));
  fixed_[4].reset(newCommDlgSimulate(this, this));
}

// The sub-forms are child forms of this one: they go first. The device
// passwords of the upload commands leave no copy behind.
COMMEditorImpl::~COMMEditorImpl() {
  clearSecret(oldPassword_, sizeof oldPassword_);
  clearSecret(newPassword_, sizeof newPassword_);
  shown_ = nullptr;
  larkmesh_.reset();
  for (auto& f : fixed_) f.reset();
}

void COMMEditorImpl::place(int32_t x, int32_t y, int32_t width, int32_t height) {
  placePane(*this, x, y, width, height);
}

COMMPortDefDlg* COMMEditorImpl::subFormOfKind(int32_t kind) const {
  return kind == PK_LARKMESH ? larkmesh_.get() : fixed_[fixedSlotOfKind(kind)].get();
}

DefCord COMMEditorImpl::commCord() const { return cordOf(comm_); }

void COMMEditorImpl::setCord(DefCord cord) {
  trace(__FILE__, __LINE__, "COMMEditorImpl setCord level=%d.", static_cast<int>(cord.level));
  CommDef* comm = cord.isEmpty() || !theProject ? nullptr : theProject->commOfCord(cord);
  // The shown sub-form and the Lark Mesh monitor hold the old comm: neither
  // may outlive its choice.
  if (shown_ != nullptr) shown_->hide();
  shown_ = nullptr;
  larkmesh_.reset();
  if (comm == nullptr) {
    noComm_ = true;
    comm_ = nullptr;
    return;
  }
  noComm_ = false;
  comm_ = comm;
  larkmesh_.reset(newCommDlgLarkmesh(this, this, projectRuntimeLookup()));
  {
    Filling hold(filling_);
    SetText(IDC_CPANE_NAME, comm_->getName());
  }
  showPortKind();
}

void COMMEditorImpl::showPortKind() {
  Filling hold(filling_);
  SetText(IDC_CPANE_VEYNET, oemVeyNetName());
  const bool veyNet = oemVeyNetCommOption();
  ShowItem(IDC_CPANE_VEYNET, veyNet);
  ShowItem(IDC_CPANE_LARKMESH, oemLarkMeshWirelessCommOption());
  ShowItem(IDC_CPANE_SERVERGATEWAY, oemTCPIPServerGatewayCommOption());
  // No gap where VeyNet would be.
  if (!veyNet) MoveItem(IDC_CPANE_SIMULATED, ItemLeft(IDC_CPANE_VEYNET), ItemTop(IDC_CPANE_VEYNET));
  for (int id : kAllRadios) SetNum(id, 0);
  if (shown_ != nullptr) shown_->hide();
  shown_ = nullptr;
  if (comm_ == nullptr || comm_->getPortDef() == nullptr) return;
  const int32_t kind = comm_->getPortDef()->getPortKind();
  SetNum(radioOfKind(kind), 1);
  shown_ = subFormOfKind(kind);
  if (shown_ == nullptr) return;
  shown_->place(ItemLeft(IDC_CPANE_SUBFORM_AREA), ItemTop(IDC_CPANE_SUBFORM_AREA), ItemWidth(IDC_CPANE_SUBFORM_AREA),
                ItemHeight(IDC_CPANE_SUBFORM_AREA));
  shown_->showDef(comm_);
}

void COMMEditorImpl::defChanged(DefCord cord) {
  if (noComm_ || comm_ == nullptr) return;
  if (commCord().equals(cord)) Enable(IDC_CPANE_APPLY, false);
}

void COMMEditorImpl::portDefChanged() { Enable(IDC_CPANE_APPLY, true); }

bool COMMEditorImpl::Action(int id) {
  trace(__FILE__, __LINE__, "COMMEditorImpl::Action id=%d", id);
  if (isScanCommand(id)) {
    scanCommand(id);
    return true;
  }
  switch (id) {
    case IDC_CPANE_SELECT_ALL:
      Select(IDC_CPANE_SCAN_LIST, -3);
      return true;
    case IDC_CPANE_SYNC_PROGRAM:
    case IDC_CPANE_CLEAR_PASSWORD:
    case IDC_CPANE_SET_PASSWORD:
      uploadSelected(id);
      return true;
    case IDC_CPANE_UPDATE_FIRMWARE:
      updateFirmware();
      return true;
    case IDC_CPANE_SET_CLOCK:
      setClock();
      return true;
    default:
      break;
  }
  if (id != IDC_CPANE_APPLY || noComm_ || comm_ == nullptr || !theProject) return true;
  // The runtime is looked up for the job: one rebuilt since the comm was
  // chosen is the one that takes it.
  const RuntimeRef runtime = theProject->runtimeOfCord(commCord());
  if (runSetCommDef(runtime.get(), comm_, this)) Enable(IDC_CPANE_APPLY, false);
  return true;
}

bool COMMEditorImpl::newselect(int id, int ix, int select) {
  trace(__FILE__, __LINE__, "COMMEditorImpl newselect id=%d ix=%d select=%d.", id, ix, select);
  if (id == IDC_CPANE_SCAN_LIST) {
    if (ix >= 0 && ix < static_cast<int>(lines_.size())) lines_[static_cast<size_t>(ix)].selected = select != 0;
    return true;
  }
  if (filling_ || select == 0) return true;
  const int32_t kind = kindOfRadio(id);
  if (kind >= 0) chooseKind(kind);
  return true;
}

void COMMEditorImpl::chooseKind(int32_t kind) {
  if (noComm_ || comm_ == nullptr || comm_->getPortDef() == nullptr) return;
  COMMPortDef* port = comm_->getPortDef();
  if (port->getPortKind() != kind) portDefChanged();
  port->setPortKind(kind);
  showPortKind();
  if (mainFormTree() != nullptr) mainFormTree()->updateTreeItem(commCord());
}

bool COMMEditorImpl::newvalue(int id, FormValue& value, int) {
  if (id == IDC_CPANE_RANGE_TEXT) {
    copyString(scanRange_, value.Text() != nullptr ? value.Text() : "", sizeof scanRange_);
    return true;
  }
  if (filling_ || id != IDC_CPANE_NAME || noComm_ || comm_ == nullptr) return true;
  renameComm(value.Text() != nullptr ? value.Text() : "");
  return true;
}

void COMMEditorImpl::renameComm(const char* text) {
  ControllerDef* node = theProject ? theProject->controllerOfCord(commCord()) : nullptr;
  if (node == nullptr) return;
  // The edit came back to the name the comm kept while the text was no
  // usable name: nothing to rename.
  if (std::strcmp(comm_->getName(), text) == 0) return;
  for (int32_t i = 0; i < node->commCount(); ++i) {
    CommDef* other = node->getCommAt(i);
    if (other != nullptr && std::strcmp(other->getName(), text) == 0) {
      MessageBox(kNotUnique, kNotUnique);
      Filling hold(filling_);
      SetText(IDC_CPANE_NAME, comm_->getName());
      return;
    }
  }
  // The edit keeps an unusable text; the comm keeps its name until the
  // text can be a name.
  if (!isUsableNodeName(text)) return;
  const DefCord oldCord = commCord();
  DefCord newCord = oldCord;
  copyString(newCord.commName, text, sizeof newCord.commName);
  theProject->renameCordInPages(oldCord, newCord);
  comm_->setName(text);
  // A comm's own rename tells nobody: the project learns of it here, so that
  // the new name is not lost without the save question.
  node->changed(0);
  // The scan list follows its comm under the new name.
  if (listCord_.equals(oldCord)) listCord_ = commCord();
  if (mainFormTree() != nullptr) mainFormTree()->updateTreeItem(commCord());
  portDefChanged();
}

QVDevPagePlus* newCommPane(Form* owner) { return new (std::nothrow) COMMEditorImpl(owner); }
