/*
 * Shows the faceplate of the current device in a pane and ties the control's drawing resources to
 * the pane's visibility. setCord resolves a cord to a device and hands it to the control, null
 * included, whether or not the pane is shown. show and place update the control, hide releases it,
 * and visible_ keeps layoutChanged from updating a hidden one.
 */
#include "Quorvel/iodev/iodevhwconfig.h"

#include "Quorvel/iodev/iodev_ids.h"
#include "model/defcopy.h"
#include "model/devicedef.h"
#include "model/project_mgr.h"
#include "qvtoolslib/textutil.h"

namespace {

const CctrlItemDef kFaceplate(IDC_HW_FACEPLATE, 0, kOptGrowHeight | kOptGrowWidth);
const ItemDef* const kHwDefs[] = {&kFaceplate, nullptr};

}  // namespace

IODEVHWConfig::IODEVHWConfig(Form* parent) : Form(IDD_IODEV_HWCONFIG, kHwDefs, parent, true) {
  Hide();
  // The form has several bases, so the cast picks the address of its DevTmplqvParent part for the
  // control. Later uses test faceplate_ for null.
  faceplate_ = static_cast<DevTmplqv*>(Query(IDC_HW_FACEPLATE, static_cast<DevTmplqvParent*>(this)));
}

void IODEVHWConfig::show() {
  if (faceplate_ != nullptr) faceplate_->update();
  visible_ = true;
  Show();
}

void IODEVHWConfig::place(int32_t x, int32_t y, int32_t width, int32_t height) {
  MoveTo(x, y);
  ResizeItem(0, width, height);
  show();
}

void IODEVHWConfig::hide() {
  visible_ = false;
  if (faceplate_ != nullptr) faceplate_->release();
  Hide();
}

void IODEVHWConfig::setCord(DefCord cord) {
  if (cord.isEmpty() || !theProject) {
    noDevice_ = true;
    device_ = nullptr;
  } else {
    noDevice_ = false;
    device_ = asDeviceDef(theProject->defOfCord(cord));
  }
  if (faceplate_ != nullptr) faceplate_->setDevice(device_);
}

void IODEVHWConfig::layoutChanged() {
  if (visible_ && faceplate_ != nullptr) faceplate_->update();
}

bool IODEVHWConfig::Action(int id) {
  trace(__FILE__, __LINE__, "IODEVHWConfig::Action id=%d", id);
  return false;
}

bool IODEVHWConfig::newvalue(int id, FormValue&, int) {
  trace(__FILE__, __LINE__, "IODEVHWConfig::newvalue id=%d", id);
  return true;
}

bool IODEVHWConfig::newselect(int id, int ix, int select) {
  trace(__FILE__, __LINE__, "IODEVHWConfig newselect id=%d ix=%d select=%d.", id, ix, select);
  return true;
}
