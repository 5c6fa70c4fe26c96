#include "Quorvel/xfer/ui/xferdisplay.h"

#include "forms_src/form.h"
#include "model/devicedef.h"
#include "qvtoolslib/textutil.h"

void showPages(Form* form, int textId, int barId, int32_t page, int32_t pages, const char* idleText) {
  if (page != 0 && pages != 0) {
    char text[64];
    formatToBuffer(text, sizeof text, "Page %d of %d", static_cast<int>(page), static_cast<int>(pages));
    form->SetText(textId, text);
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
