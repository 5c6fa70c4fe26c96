// The workbench's synchronisation service for the panes (mainform/mainsync.h):
// a runtime that answers out of sync is brought up to date after the user
// agreed, the device program check, and the non-volatile services of the
// device tabs.
#pragma once

#include <functional>

#include "mainform/mainsync.h"

class Form;

class SyncService : public MainFormSync {
 public:
  // The owner is the questions' and forms' parent; definitionChanged tells
  // the panes of a definition brought up to date.
  SyncService(Form& owner, std::function<void(DefCord)> definitionChanged)
      : owner_(owner), definitionChanged_(std::move(definitionChanged)) {}

  // Codes 101013 to 101016 go to syncDefinition, then the panes hear of
  // the change.
  bool checkSync(DefCord cord, ControllerRT* runtime, RTStatus status) override;
  bool syncDefinition(ControllerRT* runtime, DefCord cord, SyncKind kind) override;
  // Identification tried three times 100 ms apart while busy, the stamps
  // compared, a test read.
  bool syncDeviceProgram(ControllerRT* runtime, DeviceDef* device) override;

  // The device's non-volatile values: read, written back, cleared.
  bool readNonVolatiles(ControllerRT* runtime, DeviceDef* device, RTStatus& status);
  bool writeNonVolatiles(ControllerRT* runtime, DeviceDef* device, RTStatus& status);
  bool clearNonVolatiles(ControllerRT* runtime, DeviceDef* device, RTStatus& status);

 private:
  // SyncKind::kDeviceProgram of syncDefinition: the device's own program
  // uploaded.
  bool uploadDeviceProgram(ControllerRT* runtime, DeviceDef* device);

  Form& owner_;
  std::function<void(DefCord)> definitionChanged_;
};
