// IODEVHWConfig: the "HW Configuration" tab (dialog 136), the host of the
// faceplate control 1047. The control draws only while the tab is shown and
// gives its drawing resources back when it is hidden.
#pragma once

#include <cstdint>

#include "Quorvel/faceplate/ui/devtmplqv.h"
#include "editor/qvdevpage.h"
#include "forms_src/form.h"

class DeviceDef;

class IODEVHWConfig : public Form, public QVDevPage, public DevTmplqvParent {
 public:
  explicit IODEVHWConfig(Form* parent);

  void show() override;
  void place(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void hide() override;
  void setCord(DefCord cord) override;

  // DevTmplqvParent: the control was resized.
  void layoutChanged() override;

  bool Action(int id) override;
  bool newvalue(int id, FormValue& value, int ix) override;
  bool newselect(int id, int ix, int select) override;

  bool Visible() const { return visible_; }
  DeviceDef* Device() const { return device_; }
  DevTmplqv* Faceplate() const { return faceplate_; }

 private:
  DevTmplqv* faceplate_ = nullptr;
  DeviceDef* device_ = nullptr;
  bool noDevice_ = true;
  bool visible_ = false;
};
