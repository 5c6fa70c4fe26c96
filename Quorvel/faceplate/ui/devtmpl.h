// Faceplate templates: the drawing of one device model - its housing (a
// shell), its display or name area and its terminal strips. All pixel
// geometry is computed when a template is built from the device and the
// drawing tools; a new window size builds a new template.
#pragma once

#include "Quorvel/faceplate/facegeom.h"
#include "Quorvel/faceplate/facetables.h"
#include "platform/gdi/gdidc.h"
#include "qvtoolslib/countedptr.h"

class DeviceDef;
class SizedDrawingTools;

class TmplShell {
 public:
  virtual ~TmplShell() = default;
  virtual void draw(GdiDC* hdc) = 0;
};

class TmplDisplay {
 public:
  virtual ~TmplDisplay() = default;
  virtual void draw(GdiDC* hdc) = 0;
  // The rectangle that opens the display editor (empty when none).
  virtual void rect(PxRect& out) = 0;
};

class DevTmpl {
 public:
  virtual ~DevTmpl() = default;
  virtual void draw(GdiDC* hdc) = 0;
  virtual void displayRect(PxRect& out) = 0;
  virtual const TmplConnectorList& connectors() = 0;
};

class BlankDevTmpl final : public DevTmpl {
 public:
  void draw(GdiDC*) override {}
  void displayRect(PxRect& out) override { out = PxRect{}; }
  const TmplConnectorList& connectors() override;
};

class DevTmplImpl final : public DevTmpl {
 public:
  DevTmplImpl(CountedPtr<TmplShell> shell, CountedPtr<TmplDisplay> display, const TmplConnectorList& connectors)
      : shell_(std::move(shell)), display_(std::move(display)), connectors_(connectors) {}
  void draw(GdiDC* hdc) override;
  void displayRect(PxRect& out) override { display_->rect(out); }
  const TmplConnectorList& connectors() override { return connectors_; }

 private:
  CountedPtr<TmplShell> shell_;
  CountedPtr<TmplDisplay> display_;
  const TmplConnectorList& connectors_;
};

// The template of the device (a blank one without a device or for a type
// without a face), owned by the caller; types 20 and 21 follow the OEM's
// Tarvo6 switch setting.
DevTmpl* newDevTmpl(DeviceDef* device, SizedDrawingTools* tools);
// The same for a device type with the switch setting given.
DevTmpl* newDevTmplOfType(int32_t devType, SizedDrawingTools* tools, bool switches);
