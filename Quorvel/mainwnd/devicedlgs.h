// The dialogs of the device commands: what comm kind to add (Add Comm,
// 523), which device type at which addresses (Add Device, 105), onto which
// devices a definition is copied (Apply Multi-Device, 122), and whether a
// taken address is overwritten (the common question 155).
#pragma once

#include <cstdint>
#include <vector>

class DeviceDef;
class Form;

// Result kinds of Add Comm: 1 a network controller, 2 to 6 a comm of port
// kind (kind - 2).
enum AddCommKind : int32_t {
  kAddNetworkController = 1,
  kAddRS485 = 2,
  kAddModbusGateway = 3,
  kAddVeyNet = 4,
  kAddLarkMesh = 5,
  kAddServerGateway = 6,
};

// One line of Add Comm: its text, result kind and picture.
struct AddCommLine {
  const char* text;
  int32_t kind;
  int32_t bitmap;
};
// The lines Add Comm offers under the OEM's comm options, in order.
std::vector<AddCommLine> addCommLines(bool allowNetworkController);
// The device types Add Device offers: the OEM's supported models, at most
// its 17 entries, each a device type 0 to 22.
std::vector<int32_t> offeredDeviceTypes();
// The picture of a device type (0 for none).
int32_t devicePictureOf(int32_t devType);

// Runs Add Comm; true with the chosen kind when accepted.
bool chooseComm(Form* owner, int32_t& kind, bool allowNetworkController);
// Runs Add Device; true with the type and the addresses (1 to 247, each
// once) when accepted.
bool chooseDevices(Form* owner, int32_t& devType, std::vector<int32_t>& addresses);
// Asks whether the device at a taken address is replaced; the two flags
// remember "Yes (To All)" and "Skip (All)" over one run.
bool askOverwrite(Form* owner, int32_t address, bool& skipAll, bool& overwriteAll);
// Runs Apply Multi-Device over the candidates' display names: the chosen
// lines in list order, empty when cancelled; option (may be null) takes the
// check box only when accepted. No option text hides the check box.
std::vector<int32_t> runApplyMulti(const std::vector<DeviceDef*>& candidates, const char* title,
                                   const char* optionText, bool* option, Form* owner);
// Chooses the devices a named definition is copied to ("Copy \"%s\" to ...").
std::vector<DeviceDef*> chooseTargetDevices(const char* name, const std::vector<DeviceDef*>& candidates,
                                            Form* owner);
