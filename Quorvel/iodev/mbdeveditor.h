// MBDEVEditor: the Modbus device pane (dialog 579) of a generic Modbus
// device: its name, its unit address and a status read (function 3,
// register 100) through the controller's runtime.
#pragma once

#include <cstdint>
#include <string>

#include "editor/qvdevpage.h"
#include "forms_src/form.h"
#include "model/project_mgr.h"

class CommDef;
class DeviceDef;

class MBDEVEditor : public Form, public QVDevPagePlus {
 public:
  explicit MBDEVEditor(Form* parent);

  void show() override;
  void place(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void hide() override { Hide(); }
  void setCord(DefCord cord) override;
  void defChanged(DefCord) override {}

  bool Action(int id) override;
  bool newvalue(int id, FormValue& value, int ix) override;

  void scanStatus();

  DeviceDef* Device() const { return notReady_ ? nullptr : device_; }
  bool NotReady() const { return notReady_; }
  int32_t OwnAddress() const { return ownAddress_; }
  // The icon last shown in 1113.
  int32_t StatusIcon() const { return statusIcon_; }

 private:
  void refresh();
  void applyName();
  void applyAddress();
  DefCord deviceCord() const;
  void showAddress();

  DefCord cord_;
  DeviceDef* device_ = nullptr;  // the project's
  CommDef* comm_ = nullptr;
  int32_t ownAddress_ = -1;
  std::string name_;
  std::string addressText_;
  bool notReady_ = true;
  bool filling_ = false;
  int32_t statusIcon_ = 0;
};

QVDevPagePlus* newMBDEVEditor(Form* parent);
