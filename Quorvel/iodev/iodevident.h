// IODEVIdent: the "Identification" tab (dialog 138). It edits the device's
// name, project address and password, shows its picture, scan mode, the
// program's share of the device's memory and its status, and runs the
// device operations: identity and status scan, reset, program upload,
// non-volatile read, write and clear, firmware, clock, baud rate, a change
// of the address on the line, and the password copied to other devices.
// Every runtime call goes through the main window's synchronisation loop.
#pragma once

#include <cstdint>
#include <string>

#include "editor/qvdevpage.h"
#include "forms_src/form.h"
#include "model/controllerrt.h"
#include "model/devrecords.h"
#include "model/project_mgr.h"
#include "qvtoolslib/msgmgr.h"

class CommDef;
class DeviceDef;

class IODEVIdent : public Form, public QVDevPagePlus, public MsgBase {
 public:
  explicit IODEVIdent(Form* parent);

  void show() override;
  void place(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void hide() override;
  void setCord(DefCord cord) override;
  void defChanged(DefCord cord) override;

  bool Action(int id) override;
  bool newvalue(int id, FormValue& value, int ix) override;
  bool newselect(int id, int ix, int select) override;
  void timer() override { statusPoll(); }

  // One tick of the status poll: every 21st refreshes the connection icon.
  void statusPoll();
  void scanStatus();

  // State, for the tests.
  bool Active() const { return active_; }
  bool NoDevice() const { return noDevice_; }
  DeviceDef* Device() const { return noDevice_ ? nullptr : device_; }
  int32_t PreviousAddress() const { return prevAddress_; }
  int32_t OwnAddress() const { return ownAddress_; }
  // The icons last shown in 1040 (connection), 1113 (on line) and 1170 (in sync).
  int32_t ConnectionIcon() const { return connectionIcon_; }
  int32_t OnlineIcon() const { return onlineIcon_; }
  int32_t SyncIcon() const { return syncIcon_; }

 private:
  void refresh();
  void clearForm();
  void loadForm();
  void updateConnectionIcon();
  void showUsage(int32_t format);
  void showNVSummary();
  void showIdent(const DeviceIdentRecord& ident);
  bool deviceInSync(const DeviceIdentRecord& ident);

  void applyName();
  void applyAddress();
  void applyAll();
  void applyChange();
  void setScanMode(int32_t mode);
  void resetDevice();
  void sendProgram(const std::string& oldPassword, const std::string& newPassword);
  void setPassword();
  void readNV();
  void writeNV();
  void clearNV();
  void updateFirmware();
  void setClock();
  void setBaudRate();
  void distributePassword();

  DefCord deviceCord() const;
  DefCord commCord() const;
  // The device's runtime as the project runs it at this moment: a rebuild
  // replaces it, so the pane never keeps one.
  RuntimeRef runtime() const;
  void showError(const RTStatus& status);
  void setAddressTexts();
  void setIcon(int id, int32_t icon);

  DeviceDef* device_ = nullptr;  // the project's
  CommDef* comm_ = nullptr;
  int32_t ownAddress_ = -1;
  int32_t ticks_ = 0;
  std::string name_;
  std::string addressText_;
  int32_t prevAddress_ = 1;
  // The project address changed since the device was shown or moved.
  bool addressMoved_ = false;
  bool active_ = false;
  bool noDevice_ = true;
  bool shown_ = false;
  bool filling_ = false;
  int32_t connectionIcon_ = 0, onlineIcon_ = 0, syncIcon_ = 0;
};
