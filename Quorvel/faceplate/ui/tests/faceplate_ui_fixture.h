// The faceplate control in a bare "formcctrl" window, and golden pictures.
#pragma once

#include <QImage>
#include <filesystem>
#include <memory>
#include <string>

#include "Quorvel/faceplate/ui/devtmplqv_impl.h"
#include "model/devicedef.h"
#include "model/oemconfig.h"
#include "platform/ui/uiwindow.h"

// Hosts the control in a window at a fixed size with a device set and updated, so a test can
// compare its composed picture with a golden one and send it mouse events. The mouse helpers take
// picture points and add the control's offsets. fpDifference then gives the share of pixels that
// differ between two pictures.
struct FaceRig {
  static constexpr int kWidth = 300;
  static constexpr int kHeight = 375;

  explicit FaceRig(DeviceDef* device) {
    platform::ui::ensureApplication();
    clearCctrlFactories();
    // Registered before the window is built, as the window makes its control from this id.
    registerDevTmplqvControl(kDevTmplqvControlId);
    window = std::make_unique<CctrlWindow>(kDevTmplqvControlId, nullptr);
    ctrl = dynamic_cast<DevTmplqvImpl*>(window->Control());
    api = static_cast<DevTmplqv*>(ctrl->Query(nullptr));
    ctrl->Sized(kWidth, kHeight);
    api->setDevice(device);
    api->update();
  }
  ~FaceRig() {
    // The window goes while its control's factory is still registered; ctrl and api must not be
    // used after this.
    window.reset();
    clearCctrlFactories();
  }
  // The picture as composed off screen.
  QImage picture() { return ctrl->tools()->GetMemDC()->Pixels()->copy(); }
  // Window pixels of a picture point.
  void move(int x, int y) { ctrl->Mouse(kMouseMove, 0, x + ctrl->tools()->GetOffsetX(), y + ctrl->tools()->GetOffsetY(), 0); }
  void click(int button) { ctrl->Mouse(button, kMouseDown, 0, 0, 0); }
  void clickAt(int x, int y, int button = kMouseLeft) {
    move(x, y);
    // The press repeats the moved-to position, whereas click sends 0, 0.
    ctrl->Mouse(button, kMouseDown, x + ctrl->tools()->GetOffsetX(), y + ctrl->tools()->GetOffsetY(), 0);
  }
  PxRect cellOfKey(int key) {
    const PinRef p = ctrl->states().pinOfKey(key);
    return pinCellOf(ctrl->tmpl()->connectors()[p.connector], p.pin, ctrl->scale());
  }

  std::unique_ptr<CctrlWindow> window;
  DevTmplqvImpl* ctrl = nullptr;
  DevTmplqv* api = nullptr;
};

// Pixels whose channels differ by more than 8, over all pixels.
inline double fpDifference(const QImage& a, const QImage& b) {
  // Unequal sizes count as wholly different, which also keeps the loops inside both images.
  if (a.size() != b.size()) return 1.0;
  const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
  long bad = 0;
  for (int r = 0; r < x.height(); ++r) {
    for (int c = 0; c < x.width(); ++c) {
      const QRgb p = x.pixel(c, r), q = y.pixel(c, r);
      // A channel difference of 8 still passes; 9 in one or more channels counts the pixel once.
      if (std::abs(qRed(p) - qRed(q)) > 8 || std::abs(qGreen(p) - qGreen(q)) > 8 ||
          std::abs(qBlue(p) - qBlue(q)) > 8) {
        ++bad;
      }
    }
  }
  return static_cast<double>(bad) / (x.width() * x.height());
}
