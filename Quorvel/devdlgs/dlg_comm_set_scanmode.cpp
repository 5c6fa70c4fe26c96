// The scan-mode chooser of the comm pane's batch: AUTO, ON or OFF for every
// selected device, or cancelled.
#include "Quorvel/devdlgs/devdlgs.h"
#include "Quorvel/devdlgs/devdlgs_ids.h"
#include "forms_src/form.h"

namespace {

// The order must match ScanModeChoice, because the chosen index is stored as the answer: index 2,
// "OFF", is kScanModeOff. The null ends the list.
const char* const kScanModeNames[] = {"AUTO", "ON", "OFF", nullptr};
const ComboItemDef kScanModeCombo(IDC_SCANMODE_COMBO, kScanModeNames, 0);
const ItemDef* const kScanModeDefs[] = {&kScanModeCombo, nullptr};

class CommSetScanModeForm : public Form {
 public:
  CommSetScanModeForm(Form* parent, int* result) : Form(IDD_SET_SCANMODE, kScanModeDefs, parent, true), result_(result) {
    // Shown and stored together, so applying without touching the list answers AUTO.
    Select(IDC_SCANMODE_COMBO, 0);
    *result_ = kScanModeAuto;
  }

  // Deselections and indices outside 0 to 2 leave the last answer as it was.
  bool newselect(int id, int ix, int select) override {
    if (id == IDC_SCANMODE_COMBO && select != 0 && ix >= kScanModeAuto && ix <= kScanModeOff) *result_ = ix;
    return true;
  }

  bool Action(int id) override {
    if (id == IDC_SCANMODE_APPLY) {
      // Nothing is left to store: newselect has kept the answer current.
      Close();
    } else if (id == kIdCancel || id == 5) {
      *result_ = kScanModeCancelled;
      Close();
    }
    return true;
  }

 private:
  int* result_;
};

}  // namespace

int runSetScanMode(Form* parent) {
  int result = kScanModeCancelled;
  auto* form = new CommSetScanModeForm(parent, &result);
  form->DoModal();
  delete form;
  return result;
}
