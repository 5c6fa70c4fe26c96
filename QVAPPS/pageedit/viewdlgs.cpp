// The page size dialog (102) and the view dialog (153).
#include "QVAPPS/pageedit/viewdlgs.h"

#include <algorithm>
#include <cstdlib>

#include "QVAPPS/pageedit/pageedit_ids.h"
#include "editor/viewmag.h"
#include "forms_src/form.h"
#include "forms_src/formvalue.h"
#include "forms_src/itemdef.h"

namespace {

// The index is the choice number, and the first five entries of kZoomRadios follow the same order:
// a change to one array needs the same change in the other.
constexpr int32_t kZoomTable[] = {200, 150, 100, 75, 50};
constexpr int kZoomRadios[] = {IDC_MAG_200, IDC_MAG_150, IDC_MAG_100, IDC_MAG_75,
                               IDC_MAG_50,  IDC_MAG_CUSTOM, IDC_MAG_FIT};
// Slider position 0 stands for 33000 and position 100 for 33000 + 167000 = 200000.
constexpr int32_t kMagSizeBase = 33000;
constexpr int32_t kMagSizeSpan = 167000;

const SliderItemDef kSizeSlider(IDC_SIZE_TRACK, SliderItemDef::kLive, 0, 100, 10, 0);
const ItemDef* const kSizeDefs[] = {&kSizeSlider, nullptr};
const RadioGrpDef kZoomRadioDef(IDC_MAG_200, IDC_MAG_FIT, 0);
const EditItemDef kCustomDef(IDC_MAG_CUSTOM_EDIT, EditItemDef::kImmediate, 0);
const ItemDef* const kMagDefs[] = {&kSizeSlider, &kZoomRadioDef, &kCustomDef, nullptr};

// Passes each slider move to the host while the dialog is open. OK and cancel both merely close
// it, so a scale already passed on stays in force.
class ViewPageSizeDlg final : public Form {
 public:
  ViewPageSizeDlg(Form* parent, ViewPageSizeParent* host, double scale)
      : Form(IDD_PAGE_SIZE, kSizeDefs, parent, true), host_(host) {
    SetNum(IDC_SIZE_TRACK, positionOfPageScale(scale));
  }
  bool Action(int id) override {
    if (id == kIdCancel || id == 5 || id == IDC_SIZE_OK) {
      Close();
      return true;
    }
    return Form::Action(id);
  }
  bool newvalue(int id, FormValue& value, int) override {
    if (id == IDC_SIZE_TRACK && host_ != nullptr) host_->SetPageSize(pageScaleOfPosition(value.Int()));
    return true;
  }

 private:
  ViewPageSizeParent* host_;
};

// Keeps the zoom choice, the custom zoom and the slider position, and sends the host the complete
// pair after a change to any of them, so the host never has to merge partial updates.
class ViewMagDlg final : public Form {
 public:
  ViewMagDlg(Form* parent, ViewMagParent* host, int32_t zoom, int32_t pageSize)
      : Form(IDD_VIEW_MAG, kMagDefs, parent, true), host_(host) {
    choice_ = zoomChoiceOf(zoom, custom_);
    position_ = magPositionOfPageSize(pageSize);
    // kZoomChoiceNone, given by a zoom of -1, has no radio button; without this test the index
    // would run past kZoomRadios.
    if (choice_ < kZoomChoiceNone) SetNum(kZoomRadios[choice_], 1);
    SetNum(IDC_MAG_CUSTOM_EDIT, custom_);
    Enable(IDC_MAG_CUSTOM_EDIT, choice_ == kZoomChoiceCustom);
    SetNum(IDC_SIZE_TRACK, position_);
  }
  bool Action(int id) override {
    if (id == kIdCancel || id == 5) {
      Close();
      return true;
    }
    if (id == IDC_MAG_APPLY) {
      apply();
      return true;
    }
    return Form::Action(id);
  }
  bool newselect(int id, int, int selected) override {
    const int* at = std::find(std::begin(kZoomRadios), std::end(kZoomRadios), id);
    // A radio button that loses its selection is ignored; acting on it would set choice_ back to
    // the old button.
    if (at == std::end(kZoomRadios) || selected == 0) return true;
    choice_ = static_cast<int>(at - std::begin(kZoomRadios));
    Enable(IDC_MAG_CUSTOM_EDIT, choice_ == kZoomChoiceCustom);
    apply();
    return true;
  }
  bool newvalue(int id, FormValue& value, int) override {
    if (id == IDC_SIZE_TRACK) {
      position_ = value.Int();
    } else if (id == IDC_MAG_CUSTOM_EDIT) {
      // Text that does not start with a number gives 0. The value is kept as typed and limited
      // only in zoomOfChoice, so a half typed 1 on the way to 150 is sent as 25.
      custom_ = static_cast<int32_t>(std::strtol(value.Text(), nullptr, 10));
    } else {
      return true;
    }
    apply();
    return true;
  }

 private:
  void apply() {
    if (host_ != nullptr) host_->SetMagnification(zoomOfChoice(choice_, custom_), magPageSizeOfPosition(position_));
  }

  ViewMagParent* host_;
  int choice_ = 2;
  int32_t custom_ = 100;
  int position_ = 0;
};

}  // namespace

double pageScaleOfPosition(int position) { return position / 100.0 + 0.5; }

// Scale 0.75 gives 25.5, cut to 25. Scales below 0.5 give 0; there is no upper limit here.
int positionOfPageScale(double scale) {
  // Rounded, so that a scale the slider gave comes back to its position.
  return static_cast<int>(100.0 * std::max(scale - 0.5, 0.0) + 0.5);
}

// The form lives only for the modal run, so the host must stay valid until this returns.
void showViewPageSizeDlg(Form* parent, ViewPageSizeParent* host, double scale) {
  auto* f = new ViewPageSizeDlg(parent, host, scale);
  f->DoModal();
  delete f;
}

// Writes custom only when the zoom has no other choice; otherwise the caller's value stands, which
// keeps the dialog's default of 100.
int zoomChoiceOf(int32_t zoom, int32_t& custom) {
  for (int i = 0; i < 5; ++i) {
    if (kZoomTable[i] == zoom) return i;
  }
  if (zoom == 0) return kZoomChoiceFit;
  if (zoom == -1) return kZoomChoiceNone;
  custom = zoom;
  return kZoomChoiceCustom;
}

// The limits apply to the custom zoom alone. Fit goes back to 0 and any other choice to -1, the
// values zoomChoiceOf reads.
int32_t zoomOfChoice(int choice, int32_t custom) {
  if (choice >= 0 && choice < 5) return kZoomTable[choice];
  if (choice == kZoomChoiceCustom) return std::clamp(custom, kCustomZoomLeast, kCustomZoomMost);
  return choice == kZoomChoiceFit ? 0 : -1;
}

int32_t magPageSizeOfPosition(int position) { return position * kMagSizeSpan / 100 + kMagSizeBase; }

// Widened to 64 bits because the product with 100 could overflow for a large page size. The
// division cuts off: 34000 gives position 0, while sizes that came from the slider, in steps of
// 1670, return to their exact position.
int magPositionOfPageSize(int32_t pageSize) {
  return static_cast<int>(static_cast<int64_t>(std::max(pageSize - kMagSizeBase, 0)) * 100 / kMagSizeSpan);
}

void runViewMagDlg(Form* parent, ViewMagParent* host, int32_t zoom, int32_t pageSize) {
  auto* f = new ViewMagDlg(parent, host, zoom, pageSize);
  f->DoModal();
  delete f;
}
