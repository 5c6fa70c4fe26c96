// The faceplate control's body (read by its tests).
#pragma once

#include <memory>

#include "Graphics/grarrow.h"
#include "Graphics/sizedtools.h"
#include "Quorvel/faceplate/facegeom.h"
#include "Quorvel/faceplate/pinstates.h"
#include "Quorvel/faceplate/ui/devtmpl.h"
#include "Quorvel/faceplate/ui/devtmplqv.h"
#include "forms_src/cctrl.h"
#include "qvtoolslib/countedptr.h"

// What a click on the display does (the display editor; tests record it).
using DevTmplqvDisplayOpener = void (*)(Form* parent, DeviceDef* device);
// One opener serves all controls rather than one each, so a test that installs its own has to undo
// that before it ends.
void setDevTmplqvDisplayOpener(DevTmplqvDisplayOpener opener);

// Pending work, done by update in this order.
enum DevTmplqvPending { kFpRebuild = 0x10, kFpReload = 0x20, kFpRedraw = 0x08, kFpInvalidate = 0x02 };

// The owner works through the DevTmplqv side and the form through the Cctrl side of the same
// object. The setters only mark work in pending_, and update carries it out.
class DevTmplqvImpl final : public DevTmplqv, public Cctrl {
 public:
  explicit DevTmplqvImpl(QWidget* window) : Cctrl(window) {}
  ~DevTmplqvImpl() override;

  void setDevice(DeviceDef* device) override;
  void update() override;
  void release() override;

  void Init(Form* form, const int*) override { form_ = form; }
  void Sized(int width, int height) override;
  void Paint(QPainter& painter) override;
  void Mouse(int kind, int state, int x, int y, int keys) override;
  // The control deletes itself when the form destroys it, so the owner must neither delete its
  // DevTmplqv pointer nor use it after that.
  void OnDestroy() override { delete this; }
  // Takes the owner (a DevTmplqvParent*); answers the DevTmplqv.
  void* Query(void* owner) override;

  int pending() const { return pending_; }
  int redraws() const { return redraws_; }
  SizedDrawingTools* tools() const { return tools_.get(); }
  DevTmpl* tmpl() const { return tmpl_.get(); }
  PinStates& states() { return states_; }
  const FaceHover& hover() const { return hover_; }
  FaceScale scale() const;

 private:
  void rebuild();
  void redraw();
  void drawConnector(GdiDC* dc, const TmplConnector& c, int32_t ci);
  void drawHoverFrame(GdiDC* dc);
  GrArrow* arrowFor(int32_t set, int32_t direction, int32_t code);
  void dropFonts();

  Form* form_ = nullptr;
  DevTmplqvParent* owner_ = nullptr;
  // A plain pointer that keeps no count: the device must outlive its stay here, or be replaced
  // through setDevice first.
  DeviceDef* device_ = nullptr;
  std::unique_ptr<SizedDrawingTools> tools_;
  std::unique_ptr<DevTmpl> tmpl_;
  GdiFont* largeFont_ = nullptr;
  GdiFont* smallFont_ = nullptr;
  int pitchUnits_ = 0, pitch_ = 0, halfPitch_ = 0;
  // Indexed by set (0 or 1), direction (0 to 3) and function code (below kTermFunctionCount).
  std::unique_ptr<GrArrow> arrows_[2][4][kTermFunctionCount];
  PinStates states_;
  FaceHover hover_;
  // Starts with a rebuild pending, so the first update creates the tools even if no device was
  // set.
  int pending_ = kFpRebuild;
  int width_ = 0, height_ = 0;
  int redraws_ = 0;
};
