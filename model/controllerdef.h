// ControllerDef: one network node of a project - the local controller that
// runs inside the workbench (type 1) or a network controller reached over
// TCP, directly or through the cloud relay (type 0). It owns the node's
// comms, keeps a 16-byte stamp that changes with its settings and its comm
// list, and passes every change of its subtree to its owner. Saved as
// records 3000 and 3003.
#pragma once

#include <cstdint>
#include <vector>

#include "model/commdef.h"
#include "model/qvdef.h"
#include "qvtoolslib/countedptr.h"

class ControllerDef;
class MutableNameList;

constexpr int32_t kControllerRecordTag = 3003;
constexpr int32_t kControllerRecordVersion = 5005;
constexpr int32_t kControllerReservedTextSize = 8192;
constexpr int32_t kControllerReservedFieldSize = 64;

// Change flags owned by the controller.
constexpr uint32_t CF_CONTROLLER_SETTINGS = 0x80;
constexpr uint32_t CF_COMM_LIST = 0x400;

enum ControllerType : int32_t { CT_NETWORK = 0, CT_LOCAL = 1 };

// How a network controller is reached.
struct NetSettings {
  char host[256] = "localhost";
  int32_t port = 8150;
  char clientName[256] = {};  // how the workbench presents itself
  uint8_t viaCloud = 0;       // nonzero: through the cloud relay under cloudName
  char cloudName[256] = {};
};

// The owner of a controller (the project manager).
class ControllerDefParent {
 public:
  virtual ~ControllerDefParent() = default;
  virtual void changed(uint32_t flags) = 0;
  // The level-1 cord of the controller; returns out.
  virtual DefCord& getCord(DefCord& out, ControllerDef* controller, const uint8_t stamp[16]) = 0;
};

class ControllerDef : public CommDefParent, public QVDef {
 public:
  explicit ControllerDef(uint8_t kind) : QVDef(kind) {}
  explicit ControllerDef(pStreamR& parent) : QVDef(parent) {}
  ~ControllerDef() override = default;

  // The CommDefParent operations come first.
  virtual uint8_t* getStamp(uint8_t out[16]) = 0;
  // The controller's name, then ".comm..." for a deeper cord; valid until the next call.
  virtual const char* getDisplayName(DefCord cord) = 0;
  // Records 3000 and 3003 into the parent record.
  virtual void save(pStreamW& parent) = 0;
  virtual void setListener(ControllerDefParent* listener) = 0;
  virtual int32_t getCtrlType() = 0;
  virtual void setCtrlType(int32_t type) = 0;
  virtual void setNetSettings(NetSettings settings) = 0;
  virtual NetSettings& getNetSettings(NetSettings& out) = 0;
  virtual int32_t commCount() = 0;
  virtual int32_t findComm(const char* name) = 0;
  virtual int32_t indexOfComm(CommDef* comm) = 0;
  virtual CommDef* getCommAt(int32_t index) = 0;
  virtual int32_t addComm(CountedPtr<CommDef> comm, int32_t index) = 0;
  virtual void removeComm(int32_t index) = 0;
  virtual void replaceComm(CountedPtr<CommDef> comm, int32_t index) = 0;
  virtual void pruneCommsFrom(std::vector<CountedPtr<CommDef>>& removed, ControllerDef* other) = 0;
  virtual CommDef* getFirstComm() = 0;
  virtual void sortComms() = 0;
  virtual void setSettingNotify(int32_t rate) = 0;
  virtual void setSetting(int32_t rate) = 0;
  virtual bool checkAndSetStamp(uint64_t expected, uint64_t value) = 0;
  virtual int32_t getSetting() = 0;
  virtual uint8_t getFlag() = 0;
  virtual void setFlagNotify(uint8_t on) = 0;
  virtual void setFlag(uint8_t on) = 0;
  virtual bool isCommNameFree(const char* name) = 0;
  virtual const char* uniqueCommNameOfKind(int32_t portKind) = 0;
  // The base name, else the next of its numbered series that no comm has;
  // "----" after 100 tries. Valid until the next call.
  virtual const char* uniqueCommName(const char* base) = 0;
  virtual const char* getCloudName() = 0;
  virtual void renameInComms(DefCord from, DefCord to) = 0;
};

// A new controller holding the comm "InternalComm" with the device "IO" at 247.
ControllerDef* newControllerDef(int32_t ctrlType, uint8_t kind, const char* name);
// A controller read from records 3000 and 3003 at the parent's position.
ControllerDef* newControllerDefFromStream(pStreamR& parent);
// A deep copy without a listener.
ControllerDef* cloneControllerDef(ControllerDef* controller);
