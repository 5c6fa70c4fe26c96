// The device commands' dialogs.
#include "Quorvel/mainwnd/devicedlgs.h"

#include <algorithm>
#include <string>

#include "Quorvel/devexport/addresstext.h"
#include "Quorvel/mainwnd/qvstudio_ids.h"
#include "common_dlgs/commondlgs.h"
#include "forms_src/form.h"
#include "model/devicedef.h"
#include "model/oemconfig.h"
#include "qvtoolslib/textutil.h"

namespace {

// The type Add Device starts on when the OEM offers it; without it the first offered line is
// picked.
constexpr int32_t kPreferredDeviceType = 19;
// Types from the OEM table above this are dropped. devicePictureOf has a picture for every type 0
// to 22, so raising this bound without a case there shows picture 0 for the new type.
constexpr int32_t kLastDeviceType = 22;

// Fills the list and shows the first line's picture; picks a line later.
class AddChoiceForm : public Form {
 public:
  AddChoiceForm(int templateId, const ItemDef* const* defs, Form* owner) : Form(templateId, defs, owner, true) {}

  // Accept only sets a flag and closes. The chooser functions read the flag after DoModal returns,
  // so any other way out counts as a cancel.
  bool Action(int id) override {
    trace(__FILE__, __LINE__, "AddChoiceForm::Action id=%d", id);
    if (id == IDC_ADD_ACCEPT) {
      accepted_ = true;
      Close();
    } else if (id == IDC_ADD_CANCEL || id == kIdCancel) {
      Close();
    }
    return true;
  }

  // The index is checked against pictures_, which has one entry per line, because pick uses it
  // unchecked.
  bool newselect(int id, int ix, int) override {
    if (id == IDC_ADD_LIST && ix >= 0 && ix < static_cast<int>(pictures_.size())) pick(ix);
    return true;
  }

  bool accepted() const { return accepted_; }
  int chosen() const { return chosen_; }

 protected:
  // Adds text and picture together so that a line and its picture share one index. The derived
  // dialogs add lines in the order of their own vector, so the same index finds the kind or type
  // too.
  void addLine(const char* text, int32_t picture) {
    SetText(IDC_ADD_LIST, text, -2);
    pictures_.push_back(picture);
  }
  // The index must be valid for pictures_; callers check it or know the list is not empty.
  void pick(int ix) {
    chosen_ = ix;
    Select(IDC_ADD_LIST, ix);
    SetNum(IDC_ADD_PICTURE, pictures_[static_cast<size_t>(ix)]);
  }

 private:
  std::vector<int32_t> pictures_;
  // Stays -1 until a line is picked, which happens for an empty list; kind() and devType() test
  // for it.
  int chosen_ = -1;
  bool accepted_ = false;
};

// Keeps the offered lines because the OEM options shift the rows: with VeyNet off and Lark Mesh
// on, row 2 is Lark Mesh, kind 5, so the kind can't be computed from the row.
class AddCommDlg : public AddChoiceForm {
 public:
  AddCommDlg(Form* owner, bool allowNetworkController)
      : AddChoiceForm(IDD_ADD_COMM, nullptr, owner), lines_(addCommLines(allowNetworkController)) {
    for (const AddCommLine& l : lines_) addLine(l.text, l.bitmap);
    SetNum(IDC_ADD_PICTURE, IDB_COMM_RS485);
    if (!lines_.empty()) pick(0);
  }
  int32_t kind() const { return chosen() >= 0 ? lines_[static_cast<size_t>(chosen())].kind : kAddRS485; }

 private:
  std::vector<AddCommLine> lines_;
};

const EditItemDef kAddressDef(IDC_ADD_ADDRESSES, EditItemDef::kImmediate, 0);
const ItemDef* const kAddDeviceDefs[] = {&kAddressDef, nullptr};

class AddDeviceDlg : public AddChoiceForm {
 public:
  explicit AddDeviceDlg(Form* owner) : AddChoiceForm(IDD_ADD_DEVICE, kAddDeviceDefs, owner), types_(offeredDeviceTypes()) {
    int start = -1;
    for (size_t i = 0; i < types_.size(); ++i) {
      addLine(oemHwCoreName(types_[i]), devicePictureOf(types_[i]));
      if (types_[i] == kPreferredDeviceType && start < 0) start = static_cast<int>(i);
    }
    if (start < 0 && !types_.empty()) start = 0;
    if (start >= 0) pick(start);
  }

  // The text is copied out as it arrives, since chooseDevices reads it only after the dialog has
  // closed.
  bool newvalue(int id, FormValue& value, int) override {
    if (id == IDC_ADD_ADDRESSES) copyString(addresses_, value.Text(), sizeof addresses_);
    return true;
  }

  // With nothing picked this is -1, which makes chooseDevices answer false even after Accept.
  int32_t devType() const { return chosen() >= 0 ? types_[static_cast<size_t>(chosen())] : -1; }
  const char* addresses() const { return addresses_; }

 private:
  std::vector<int32_t> types_;
  // One more than the limit for the terminator; zeroed so that it is a valid string when no text
  // ever arrived.
  char addresses_[kAddressTextLimit + 1] = {};
};

// Keeps the marks of the list in selected_ while the dialog runs and turns them into line numbers
// only on Apply, so a cancelled run leaves chosen_ empty.
class ApplyMultiForm : public Form {
 public:
  ApplyMultiForm(Form* owner, const std::vector<DeviceDef*>& candidates, const char* title, const char* optionText)
      : Form(IDD_APPLY_MULTI, nullptr, owner, true), selected_(candidates.size(), false) {
    SetText(IDC_MULTI_TITLE, title != nullptr ? title : "");
    const bool hasOption = optionText != nullptr && optionText[0] != '\0';
    SetText(IDC_MULTI_OPTION, hasOption ? optionText : "");
    ShowItem(IDC_MULTI_OPTION, hasOption);
    // One line per candidate in the caller's order, so line i, selected_[i] and candidates[i] mean
    // the same device. Candidates must not be null.
    for (DeviceDef* d : candidates) {
      DefCord cord;
      d->getCord(cord);
      SetText(IDC_MULTI_LIST, d->getDisplayName(cord), -2);
    }
  }

  bool Action(int id) override {
    trace(__FILE__, __LINE__, "ApplyMultiForm::Action id=%d", id);
    if (id == IDC_MULTI_APPLY) {
      accepted_ = true;
      for (size_t i = 0; i < selected_.size(); ++i) {
        if (selected_[i]) chosen_.push_back(static_cast<int32_t>(i));
      }
      Close();
    } else if (id == kIdCancel) {
      Close();
    }
    return true;
  }

  bool newvalue(int id, FormValue& value, int) override {
    const FormSelectList* list = value.SelectList();
    if (id != IDC_MULTI_LIST || list == nullptr) return true;
    // Every mark is read again, so lines that lost their selection are cleared as well.
    for (size_t i = 0; i < selected_.size(); ++i) selected_[i] = list->IsSelected(static_cast<int>(i));
    return true;
  }

  bool newselect(int id, int, int select) override {
    if (id == IDC_MULTI_OPTION) option_ = select != 0;
    return true;
  }

  bool accepted() const { return accepted_; }
  bool option() const { return option_; }
  const std::vector<int32_t>& chosen() const { return chosen_; }

 private:
  std::vector<bool> selected_;
  std::vector<int32_t> chosen_;
  bool option_ = false;
  bool accepted_ = false;
};

}  // namespace

std::vector<AddCommLine> addCommLines(bool allowNetworkController) {
  // RS485 and the Modbus gateway need no OEM option, so the result is never empty and RS485 is the
  // line Add Comm starts on.
  std::vector<AddCommLine> lines = {{"RS485", kAddRS485, IDB_COMM_RS485},
                                    {"TCP/IP Modbus Gateway", kAddModbusGateway, IDB_COMM_GATEWAY}};
  if (oemVeyNetCommOption()) lines.push_back({oemVeyNetName(), kAddVeyNet, IDB_COMM_VEYNET});
  if (oemLarkMeshWirelessCommOption()) lines.push_back({"Lark Mesh Wireless", kAddLarkMesh, IDB_COMM_LARK});
  if (oemTCPIPServerGatewayCommOption()) {
    lines.push_back({"TCP/IP Server Gateway", kAddServerGateway, IDB_COMM_SERVER_GATEWAY});
  }
  if (allowNetworkController) lines.push_back({"Network Controller", kAddNetworkController, IDB_COMM_NODE});
  return lines;
}

std::vector<int32_t> offeredDeviceTypes() {
  std::vector<int32_t> types;
  // The count is capped at the table's size so that a larger one can't read past it. Entries
  // outside 0 to 22 are skipped: 4, 30, 19 gives 4, 19.
  const int32_t n = std::min(oemNSupportedDevices(), kOemSupportedCount);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t t = oemSupportedDevice(i);
    if (t >= 0 && t <= kLastDeviceType) types.push_back(t);
  }
  return types;
}

int32_t devicePictureOf(int32_t devType) {
  switch (devType) {
    case 8: return IDB_DEV_TYPE8;
    case 9: return IDB_DEV_TYPE9;
    case 10: return IDB_DEV_TYPE10;
    case 13: return IDB_DEV_TYPE13;
    case 14: return IDB_COMM_GATEWAY;
    case 15:
    case 18: return IDB_DEV_THERMOSTAT;
    case 16: return IDB_DEV_TYPE16;
    case 17: return IDB_DEV_TYPE17;
    case 19: return IDB_DEV_TYPE19;
    case 20: return IDB_DEV_TYPE20;
    case 21: return IDB_DEV_TYPE21;
    case 22: return IDB_DEV_TYPE22;
    // Reached by 0 to 7, 11 and 12, since 8, 9 and 10 have their own cases above. Type 11 gives
    // the I/O picture; -1 and 23 give 0.
    default: return devType >= 0 && devType <= 12 ? IDB_DEV_IO : 0;
  }
}

// On a cancel kind keeps the caller's value. The form is deleted only after its results are read.
bool chooseComm(Form* owner, int32_t& kind, bool allowNetworkController) {
  auto* f = new AddCommDlg(owner, allowNetworkController);
  f->DoModal();
  const bool accepted = f->accepted();
  if (accepted) kind = f->kind();
  delete f;
  return accepted;
}

// On a cancel both outputs stay as they were. The parsed list is not tested, so true does not
// promise that it has entries.
bool chooseDevices(Form* owner, int32_t& devType, std::vector<int32_t>& addresses) {
  auto* f = new AddDeviceDlg(owner);
  f->DoModal();
  const bool accepted = f->accepted() && f->devType() >= 0;
  if (accepted) {
    devType = f->devType();
    addresses = parseAddressText(f->addresses());
  }
  delete f;
  return accepted;
}

// The caller owns both flags, starts them false and passes the same two for each address of a run;
// skipAll is tested first. After "Yes (To All)" for address 5, address 6 returns true without a
// question.
bool askOverwrite(Form* owner, int32_t address, bool& skipAll, bool& overwriteAll) {
  if (skipAll) return false;
  if (overwriteAll) return true;
  char text[kDlgTextSize];
  formatToBuffer(text, sizeof text, "A device with address (%d) already exist\nDo you want to overwirte", address);
  switch (askYesSkip("Overwrite?", text, owner)) {
    case 0:
      return true;
    case 1:
      overwriteAll = true;
      return true;
    case 2:
      return false;
    default:  // "Skip (All)", Esc or the close box
      skipAll = true;
      return false;
  }
}

std::vector<int32_t> runApplyMulti(const std::vector<DeviceDef*>& candidates, const char* title,
                                   const char* optionText, bool* option, Form* owner) {
  auto* f = new ApplyMultiForm(owner, candidates, title, optionText);
  f->DoModal();
  std::vector<int32_t> chosen;
  if (f->accepted()) {
    // Copied out before the form that holds the list is deleted.
    chosen = f->chosen();
    if (option != nullptr) *option = f->option();
  }
  delete f;
  return chosen;
}

std::vector<DeviceDef*> chooseTargetDevices(const char* name, const std::vector<DeviceDef*>& candidates,
                                            Form* owner) {
  char title[kDlgTextSize];
  formatToBuffer(title, sizeof title, "Copy \"%s\" to ...", name != nullptr ? name : "");
  std::vector<DeviceDef*> out;
  // The line numbers index candidates directly because the form made one line per candidate. The
  // result holds the caller's own pointers; nothing is copied or handed over.
  for (int32_t i : runApplyMulti(candidates, title, nullptr, nullptr, owner)) {
    out.push_back(candidates[static_cast<size_t>(i)]);
  }
  return out;
}
