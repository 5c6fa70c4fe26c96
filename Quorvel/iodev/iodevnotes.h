// IODEVNotes: the "Sequence of operation" tab (dialog 207). The edit holds
// the device's notes; every change is stored at once under "Notes".
#pragma once

#include <cstdint>

#include "editor/qvdevpage.h"
#include "forms_src/form.h"

class QVDef;

class IODEVNotes : public Form, public QVDevPage {
 public:
  explicit IODEVNotes(Form* parent);

  void show() override;
  void place(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void hide() override { Hide(); }
  void setCord(DefCord cord) override;

  bool newvalue(int id, FormValue& value, int ix) override;

  bool NoDevice() const { return noDevice_; }

 private:
  void loadText();

  QVDef* def_ = nullptr;  // the project's
  bool noDevice_ = true;
  bool filling_ = false;
};
