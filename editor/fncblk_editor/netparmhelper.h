// NetParmEditorHlp: the "Network Parameter" group of the remote read and
// write blocks - where the value lives on another device: a block of a
// device of this system (comm, device and block chosen from the project) or
// a Modbus register (comm, device address, function and register number).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "editor/fncblk_editor/inputhelpers.h"
#include "model/blk_value.h"

class CommDef;
class ControllerDef;

// The controls of the group, in the order the catalogue names them.
struct NetParmIds {
  int32_t functionLabel = 0;
  int32_t functionList = 0;
  int32_t commList = 0;
  int32_t deviceList = 0;
  int32_t blockList = 0;
  int32_t timeoutEdit = 0;
  int32_t defaultEdit = 0;
  int32_t kindMask = 0;  // 4 digital, 8 analog blocks
  int32_t modbusRadio = 0;
  int32_t controllerRadio = 0;
  int32_t registerEdit = 0;
  int32_t addressEdit = 0;
  int32_t commLabel = 0;
  int32_t addressLabel = 0;
  int32_t blockLabel = 0;
};

// The group as the four remote block dialogs have it, with the kind mask
// and the register and address edits that differ between them.
NetParmIds standardNetParmIds(int32_t kindMask, int32_t registerEdit, int32_t addressEdit);

constexpr int32_t kNetworkPCType = 14;
constexpr int32_t kModbusFunctionCount = 4;
extern const char* const modbusFunctionNames[kModbusFunctionCount];

// The function shown for a stored code: 0 stands for 2 on digital blocks
// and 3 on the others.
int32_t effectiveModbusFunction(int32_t code, int32_t kindMask);

class NetParmEditorHlp : public EditorHelper {
 public:
  NetParmEditorHlp(const NetParmIds& ids, FieldOf<RemotePoint> field);
  void attach(FncBlkEditor* editor) override;
  void setBlock(FncBlkDef* block) override;
  void load() override;
  bool newvalue(int32_t id, FormValue& value, int32_t ix) override;
  bool newselect(int32_t id, int32_t ix, int32_t selected) override;

 private:
  bool isNetworkPC() const;
  bool isDefaultController() const;
  void fillComms();
  void fillDevices();
  void fillBlocks();
  void showKind();
  void placeControls();
  void place(std::initializer_list<int32_t> ids, int32_t x);
  void show(std::initializer_list<int32_t> ids, bool on);

  NetParmIds ids_;
  FieldOf<RemotePoint> field_;
  RemotePoint* point_ = nullptr;
  bool write_ = false;
  ControllerDef* controller_ = nullptr;
  CommDef* ownComm_ = nullptr;
  int32_t internalAddress_ = -1;
  std::vector<int32_t> addresses_;  // one per entry of the device list
  bool controllerEntry_ = false;    // the first entry is the controller's own
  char addressText_[16] = {};
  char registerText_[16] = {};
};
