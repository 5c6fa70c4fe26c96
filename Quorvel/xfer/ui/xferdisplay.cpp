/*
 * Carries a transfer's reports from the thread that makes them to the form that shows them. The
 * reporting side stores page numbers in atomics, or error text under a mutex, and then posts a
 * message. When the form handles that message, usermsg() reads the stored values and calls the
 * derived form's display methods. Only the latest values are kept, so several queued progress
 * messages may show the same page.
 */
#include "Quorvel/xfer/ui/xferdisplay.h"

#include "Quorvel/xfer/ui/xferdlgs_ids.h"
#include "Quorvel/xfer/ui/xferforms.h"

#include "forms_src/form.h"
#include "model/devicedef.h"
#include "qvtoolslib/textutil.h"

void showPages(Form* form, int textId, int barId, int32_t page, int32_t pages, const char* idleText) {
  if (page != 0 && pages != 0) {
    char text[64];
    formatToBuffer(text, sizeof text, "Page %d of %d", static_cast<int>(page), static_cast<int>(pages));
    form->SetText(textId, text);
    // The product is taken in 64 bits so that large page counts cannot overflow. Division rounds
    // down: page 3 of 8 gives 37.
    form->SetReal(barId, static_cast<double>(static_cast<int64_t>(page) * 100 / pages));
  } else {
    form->SetText(textId, idleText);
    form->SetReal(barId, 0);
  }
}

const char* deviceDisplayName(DeviceDef* device) {
  if (device == nullptr) return "";
  DefCord cord;
  device->getCord(cord);
  return device->getDisplayName(cord);
}

TransferForm::TransferForm(int templateId, Form* parent) : Form(templateId, nullptr, parent, true) {}

void TransferForm::progress(int32_t done, int32_t total) {
  page_.store(done);
  pages_.store(total);
  PostUserMsg(kXferProgress, 0);
}

void TransferForm::complete() { PostUserMsg(kXferComplete, 0); }

void TransferForm::postError(const char* text) {
  {
    // The lock keeps showError() from reading a half-written text.
    std::lock_guard<std::mutex> hold(textMutex_);
    copyString(errorText_, text, sizeof errorText_);
  }
  PostUserMsg(kXferError, 0);
}

void TransferForm::showError() {
  ShowItem(IDC_XFER_STATUS, false);
  ShowItem(IDC_XFER_PROGRESS, false);
  {
    std::lock_guard<std::mutex> hold(textMutex_);
    SetText(IDC_XFER_ERROR, errorText_);
  }
  ShowItem(IDC_XFER_ERROR, true);
  ShowItem(IDC_XFER_CLOSE, true);
}

void TransferForm::usermsg(intptr_t kind, intptr_t) {
  switch (kind) {
    case kXferProgress:
      showProgress();
      break;
    case kXferError:
      failed_ = true;
      showError();
      break;
    case kXferComplete:
      completed();
      break;
    default:
      otherMessage(kind);
      break;
  }
}
