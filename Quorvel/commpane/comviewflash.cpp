// The view of a flash job already running on the controller (dialog 532):
// polled on every 22nd timer tick, hidden when the job is over.
#include <new>

#include "Quorvel/commpane/comflash.h"
#include "Quorvel/commpane/comflash_ids.h"
#include "common_dlgs/commondlgs.h"
#include "forms_src/formapp.h"
#include "forms_src/formintl.h"
#include "model/project_mgr.h"
#include "platform/ui/uiwindow.h"
#include "qvtoolslib/textutil.h"

namespace {

// A poll on every 22nd timer tick (1.1 s).
constexpr int kViewPollTicks = 21;

}  // namespace

ComViewFlashingForm::ComViewFlashingForm(Form* parent, DefCord comm, const char* text)
    : Form(IDD_VIEW_FLASH, nullptr, topLevelFormOf(parent), true), comm_(comm) {
  copyString(header_, text != nullptr ? text : "", sizeof header_);
  Enable(IDC_CF_CLOSE, false);
  SetText(0, header_);
}

void ComViewFlashingForm::timer() {
  if (!polling_) return;
  if (pollCounter_++ < kViewPollTicks) return;
  pollCounter_ = 0;
  FlashState st;
  const RuntimeRef rt = theProject ? theProject->runtimeOfCord(comm_) : RuntimeRef();
  if (!rt || !rt->FlashStatus(comm_, st).IsOk()) st = FlashState{};
  if (st.running == 0 || st.deviceCount < 0) {
    Hide();
    polling_ = false;
    return;
  }
  const int32_t percent = st.percent;
  SetNum(IDC_CF_DEVICE_BAR, percent);
  if (percent >= 100) Enable(IDC_CF_CLOSE, true);
  char text[600];
  formatToBuffer(text, sizeof text, "%s\nNow Flashing %d of %d Device(%d):", header_, st.devicesDone + 1,
                 st.deviceCount, st.currentDevice);
  SetText(IDC_CF_STATUS, text);
}

bool ComViewFlashingForm::Action(int id) {
  if (id == IDC_CF_CLOSE) {
    polling_ = false;
    Hide();
  } else if (id == IDC_CF_STOP) {
    const RuntimeRef rt = theProject ? theProject->runtimeOfCord(comm_) : RuntimeRef();
    if (rt) rt->CancelFlash(comm_);
    Hide();
  }
  return true;
}

void ComViewFlashingForm::restart(DefCord comm, const char* text) {
  comm_ = comm;
  copyString(header_, text != nullptr ? text : "", sizeof header_);
  polling_ = true;
  pollCounter_ = 0;
  Enable(IDC_CF_CLOSE, false);
  SetText(IDC_CF_STATUS, "");
  SetText(0, header_);
}

namespace {

// Over the window that owns it, which keeps it above itself.
void showOverOwner(ComViewFlashingForm* f) {
  Formintl* owner = f->Intl()->Parent();
  platform::ui::UiWindow* w = f->Intl()->Window();
  if (w == nullptr) return;
  w->showOver(owner != nullptr ? owner->Window() : nullptr, false);
}

}  // namespace

ComViewFlashingForm* showViewFlashing(Form* parent, DefCord comm, const char* text) {
  // A window's viewing form only hides when its job ends: the next view
  // takes it up again instead of leaving one more behind.
  Form* owner = topLevelFormOf(parent);
  const Formintl* ownerIntl = owner != nullptr ? owner->Intl() : nullptr;
  for (int i = 0; i < theFormApp.Count(); ++i) {
    Formintl* w = theFormApp.At(i);
    auto* seen = w != nullptr && w->Parent() == ownerIntl ? dynamic_cast<ComViewFlashingForm*>(w->Owner()) : nullptr;
    if (seen == nullptr) continue;
    seen->restart(comm, text);
    showOverOwner(seen);
    return seen;
  }
  auto* f = new (std::nothrow) ComViewFlashingForm(owner, comm, text);
  if (f == nullptr) return nullptr;
  f->SetSelfOwned();
  showOverOwner(f);
  return f;
}
