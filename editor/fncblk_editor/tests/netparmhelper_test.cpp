// The network parameter helper over a project: the comm, device and block
// lists under the default and a network controller and on a network PC,
// the Modbus choice, the function defaults, the address text and the
// placement of the group's controls (saved as pictures).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <strings.h>

#include "editor/fncblk_editor/netparmhelper.h"
#include "editor_fixture.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/oemconfig.h"
#include "model/blk_io.h"
#include "model/project_mgr.h"

namespace {

// One template serves all the remote block types in these tests; makeEditor uses it whatever the
// type.
constexpr int kNetTpl = 5621;
// This id and the next go both into the template and into standardNetParmIds. If the two uses
// differed, the helper would look for a control that the dialog lacks.
constexpr int kRegisterEdit = 1063;
constexpr int kAddressEdit = 1380;

using Row = std::vector<std::string>;

// Builds the common dialog with the network group added below. The address edit and the device
// list start at the same place, as do the register edit and the block list, because the helper
// shows just one of each pair.
platform::DialogTemplate netTemplate() {
  using namespace platform::ui;
  constexpr uint32_t v = kWsChild | kWsVisible | kWsTabStop;
  platform::DialogTemplate t = blockTemplate();
  t.caption = "Remote Analog Value Editor";
  t.cx = 260;
  t.cy = 250;
  // The first radio has no caption, since the helper writes the application's base name into it.
  // Its kWsGroup starts a new radio group, which keeps this pair apart from the type radios.
  const std::vector<platform::DialogControl> group = {
      {"BUTTON", "Network Parameter", -1, kWsChild | kWsVisible | kBsGroupBox, 0, 4, 168, 252, 76},
      {"BUTTON", "", 1343, v | kBsAutoRadioButton | kWsGroup, 0, 10, 178, 60, 10},
      {"BUTTON", "Modbus", 1344, v | kBsAutoRadioButton, 0, 80, 178, 50, 10},
      {"STATIC", "Comm", 1062, v, 0, 10, 192, 40, 8},
      {"STATIC", "Device", 1060, v, 0, 60, 192, 40, 8},
      {"STATIC", "Block name", 1381, v, 0, 130, 192, 40, 8},
      {"STATIC", "Function", 1412, v, 0, 190, 192, 40, 8},
      {"COMBOBOX", "", 1154, v | kCbsDropDownList, 0, 10, 202, 40, 80},
      {"EDIT", "", kAddressEdit, v | kEsNumber, 0, 60, 202, 30, 12},
      {"COMBOBOX", "", 1152, v | kCbsDropDownList, 0, 60, 202, 66, 80},
      {"EDIT", "", kRegisterEdit, v | kEsNumber, 0, 130, 202, 30, 12},
      {"COMBOBOX", "", 1153, v | kCbsDropDownList, 0, 130, 202, 60, 80},
      {"COMBOBOX", "", 1155, v | kCbsDropDownList, 0, 195, 202, 46, 80},
      {"STATIC", "Time-out", -1, v, 0, 10, 224, 40, 8},
      {"EDIT", "", 1352, v, 0, 52, 222, 40, 12},
      {"STATIC", "Default Value", -1, v, 0, 100, 224, 50, 8},
      {"EDIT", "", 1351, v, 0, 152, 222, 40, 12},
  };
  for (const auto& c : group) t.controls.push_back(c);
  return t;
}

// The address appears in the device lists with two digits after the name, so "Boiler" at 3 is
// listed as "Boiler(03)".
CountedPtr<DeviceDef> makeDevice(int32_t type, const char* name, int32_t address) {
  return CountedPtr<DeviceDef>(newDefaultDevice(type, name, address, 0));
}

void addBlocks(DeviceDef* d, std::initializer_list<std::pair<int32_t, const char*>> blocks) {
  for (auto [type, name] : blocks) d->addBlock(CountedPtr<FncBlkDef>(newBlockDef(type, name, 0)));
}

class NetParm : public EditorFixture {
 protected:
  // Only the network dialog is registered; the base fixture's templates are not needed, as
  // makeEditor never asks for them.
  void registerTemplates() override { registerDialogTemplate(kNetTpl, netTemplate()); }

  // Builds the same pair of helpers for the two reading and the two writing types. What differs is
  // the kind of block to offer, analog or digital, and the member of the block that holds the
  // remote point.
  FncBlkEditor* makeEditor(int32_t type, Form* parent, BlkEditorMgrParent* h) override {
    EditorHelpers hs;
    hs.push_back(std::make_unique<FncBlkEditorHlp>());
    bool read = type == BT_RAV || type == BT_RDV;
    // Other block types have no remote point, so they get no editor.
    if (!read && type != BT_WAV && type != BT_WDV) return nullptr;
    int32_t mask = isDigitalType(type) ? kKindDigital : kKindAnalog;
    // Reading blocks keep their remote point in source and writing blocks in target. Passing the
    // member lets one helper class edit both.
    FieldOf<RemotePoint> field = read ? fieldOf(&RVFncBlkDef::source) : fieldOf(&WRVFncBlkDef::target);
    hs.push_back(std::make_unique<NetParmEditorHlp>(standardNetParmIds(mask, kRegisterEdit, kAddressEdit), field));
    return new FncBlkEditor(kNetTpl, nullptr, parent, h, std::move(hs));
  }

  // DefaultController: InternalComm; comm1 with Dev(07), Boiler(03), Pump(05)
  // and the network PC Gw(09); comm2 with Meter(09). Plant (network):
  // InternalComm; line1 with Dev2(05) and Fan(06).
  void SetUp() override {
    // The project has to be installed before the default controller can be fetched and filled.
    EditorFixture::SetUp();
    resetOemConfig();
    installProject();
    ControllerDef* home = theProject->getDefaultController();
    CountedPtr<CommDef> comm1(newCommDef(0, 0, "comm1"));
    dev = makeDevice(21, "Dev", 7);
    CountedPtr<DeviceDef> boiler = makeDevice(21, "Boiler", 3);
    // The names differ in case and the kinds are mixed, so the later tests can see both the
    // sorting and the filtering of the block list.
    addBlocks(boiler.get(), {{BT_AV, "AV2"}, {BT_AV, "av1"}, {BT_DV, "DV1"}, {BT_PID, "PID1"}});
    boiler->addBlock(CountedPtr<FncBlkDef>(new AOFncBlkDef("AO1", 0)));
    gw = makeDevice(kNetworkPCType, "Gw", 9);
    for (auto& d : {dev, boiler, makeDevice(21, "Pump", 5), gw}) comm1->addDevice(d, -1);
    home->addComm(comm1, -1);
    CountedPtr<CommDef> comm2(newCommDef(0, 0, "comm2"));
    // Meter has the same address as the network PC, but on another comm.
    // NetworkPCChoosesTheCommFirst relies on this.
    comm2->addDevice(makeDevice(21, "Meter", 9), -1);
    home->addComm(comm2, -1);

    CountedPtr<ControllerDef> plant(newControllerDef(CT_NETWORK, 0, "Plant"));
    CountedPtr<CommDef> line1(newCommDef(0, 0, "line1"));
    dev2 = makeDevice(21, "Dev2", 5);
    line1->addDevice(dev2, -1);
    line1->addDevice(makeDevice(21, "Fan", 6), -1);
    plant->addComm(line1, -1);
    plantDef = theProject->addController(plant);
    // The block goes into the device that the controller has inside itself, which the tests reach
    // through the entry named after the controller.
    addBlocks(plantDef->getInternalDevice(), {{BT_AV, "Inside"}});
  }
  // The base fixture is torn down before the project is released, the reverse of SetUp. Resetting
  // the OEM settings keeps one test's text from reaching the next.
  void TearDown() override {
    EditorFixture::TearDown();
    theProject.release();
    resetOemConfig();
  }

  template <class T>
  T* addTo(DeviceDef* d, int32_t type, const char* name) {
    // As in any static_cast, T must fit the type. The layout test passes the base class FncBlkDef,
    // which fits all of them.
    CountedPtr<FncBlkDef> b(newBlockDef(type, name, 0));
    d->addBlock(b);
    return static_cast<T*>(b.get());
  }
  RVFncBlkDef* remoteRead(DeviceDef* d, bool digital = false) {
    return addTo<RVFncBlkDef>(d, digital ? BT_RDV : BT_RAV, digital ? "RDV1" : "RAV1");
  }
  // The manager opens a block by its index in the device, so the block must already have been
  // added to d.
  FncBlkEditor* openOn(DeviceDef* d, FncBlkDef* b, bool readOnly = false) {
    mgr->OpenEditor(400, 300, d, d->indexOfBlockDef(b), readOnly);
    return mgr->CurrentEditor();
  }


  CountedPtr<DeviceDef> dev, dev2, gw;
  ControllerDef* plantDef = nullptr;
};

// On an ordinary device the comm is not a choice: its list is hidden and opening already writes
// "comm1" to the block. The device list leaves out the device being edited and the network PC on
// the same line.
TEST_F(NetParm, DefaultControllerOffersTheOwnCommAndItsOtherDevices) {
  RVFncBlkDef* rav = remoteRead(dev.get());
  openOn(dev.get(), rav);
  EXPECT_FALSE(shown(1154));
  EXPECT_FALSE(shown(1062));
  EXPECT_EQ(entries(1154), Row{"comm1"});
  EXPECT_STREQ(rav->source.comm, "comm1");
  EXPECT_EQ(entries(1152), (Row{"Boiler(03)", "Pump(05)"}));
  EXPECT_EQ(comboOf(1152)->currentIndex(), -1);
  EXPECT_TRUE(entries(1153).empty());
  // A controller block: chosen from the device and block lists.
  EXPECT_TRUE(checked(1343));
  EXPECT_EQ(text(1343), "Quorvel");
  EXPECT_EQ(text(1381), "Block name");
  for (int id : {1155, 1412, kRegisterEdit, kAddressEdit}) EXPECT_FALSE(shown(id)) << id;
  for (int id : {1152, 1153}) EXPECT_TRUE(shown(id)) << id;

  choose(1152, 0);
  EXPECT_EQ(rav->source.deviceAddress, 3);
  EXPECT_STREQ(rav->source.comm, "comm1");
  // Only the analog blocks that can be read are offered, sorted without regard to case. DV1 is
  // digital and AO1 is left out as well.
  EXPECT_EQ(entries(1153), (Row{"av1", "AV2", "PID1"}));
  choose(1153, 1);
  EXPECT_STREQ(rav->source.block, "AV2");
  mgr->CloseEditor();
  openOn(dev.get(), rav);
  EXPECT_EQ(current(1152), "Boiler(03)");
  EXPECT_EQ(current(1153), "AV2");
}

// Under a network controller the first entry, "Plant", stands for the controller's internal
// device. Choosing it stores "InternalComm", and choosing Fan must bring back "line1".
TEST_F(NetParm, NetworkControllerListsItsOwnEntryFirst) {
  RVFncBlkDef* rav = remoteRead(dev2.get());
  openOn(dev2.get(), rav);
  EXPECT_EQ(entries(1154), (Row{"InternalComm", "line1"}));
  EXPECT_EQ(entries(1152), (Row{"Plant", "Fan(06)"}));
  choose(1152, 0);
  EXPECT_EQ(rav->source.deviceAddress, plantDef->getInternalDevice()->getAddress());
  EXPECT_STREQ(rav->source.comm, "InternalComm");
  // The internal device may hold blocks besides the added one, so the name is searched for and the
  // whole list is not compared.
  Row inside = entries(1153);
  EXPECT_NE(std::find(inside.begin(), inside.end(), "Inside"), inside.end());
  choose(1152, 1);
  EXPECT_EQ(rav->source.deviceAddress, 6);
  EXPECT_STREQ(rav->source.comm, "line1");
  EXPECT_TRUE(entries(1153).empty());
}

// "Far" gets the same address as the internal device, so entries 0 and 2 differ only in their
// comm. The helper must take the comm from the chosen entry; a lookup by address could not tell
// them apart.
TEST_F(NetParm, LineDeviceAtTheInternalAddressKeepsItsComm) {
  CommDef* line1 = plantDef->getCommAt(plantDef->findComm("line1"));
  int32_t internal = plantDef->getInternalDevice()->getAddress();
  line1->addDevice(makeDevice(21, "Far", internal), -1);
  RVFncBlkDef* rav = remoteRead(dev2.get());
  openOn(dev2.get(), rav);
  ASSERT_EQ(entries(1152).size(), 3u);
  choose(1152, 2);
  EXPECT_EQ(rav->source.deviceAddress, internal);
  EXPECT_STREQ(rav->source.comm, "line1");
  choose(1152, 0);
  EXPECT_EQ(rav->source.deviceAddress, internal);
  EXPECT_STREQ(rav->source.comm, "InternalComm");
}

// On a network PC the comm is chosen by the user, so it starts empty and there are no devices to
// offer until then. A new choice of comm rebuilds the device list.
TEST_F(NetParm, NetworkPCChoosesTheCommFirst) {
  RVFncBlkDef* rav = remoteRead(gw.get());
  openOn(gw.get(), rav);
  EXPECT_TRUE(shown(1154));
  EXPECT_TRUE(shown(1062));
  EXPECT_EQ(entries(1154), (Row{"comm1", "comm2"}));
  EXPECT_STREQ(rav->source.comm, "");
  EXPECT_TRUE(entries(1152).empty());
  choose(1154, 0);
  EXPECT_STREQ(rav->source.comm, "comm1");
  EXPECT_EQ(entries(1152), (Row{"Dev(07)", "Boiler(03)", "Pump(05)"}));
  // On another line a device may have the network PC's address.
  choose(1154, 1);
  EXPECT_EQ(entries(1152), Row{"Meter(09)"});
  choose(1152, 0);
  EXPECT_EQ(rav->source.deviceAddress, 9);
  EXPECT_STREQ(rav->source.comm, "comm2");
}

TEST_F(NetParm, ModbusChoiceFollowsTheOemSetting) {
  RVFncBlkDef* onDev = remoteRead(dev.get());
  RVFncBlkDef* onGw = remoteRead(gw.get());
  // The setting is changed while no editor is open, and each opening afterwards shows its effect.
  // With it off, the ordinary device loses both radios but the network PC keeps them.
  applyOemText("ApplicationBaseName=Klimora\nModbusRAVDevices=false\n");
  openOn(dev.get(), onDev);
  for (int id : {1343, 1344}) {
    EXPECT_FALSE(shown(id)) << id;
    EXPECT_FALSE(enabled(id)) << id;
  }
  mgr->CloseEditor();
  openOn(gw.get(), onGw);
  for (int id : {1343, 1344}) EXPECT_TRUE(shown(id) && enabled(id)) << id;
  mgr->CloseEditor();
  resetOemConfig();
  openOn(dev.get(), onDev);
  for (int id : {1343, 1344}) EXPECT_TRUE(shown(id) && enabled(id)) << id;
}

// The label follows the OEM setting, so it has to be applied before the editor is opened.
TEST_F(NetParm, ApplicationBaseNameLabelsTheControllerChoice) {
  applyOemText("ApplicationBaseName=Klimora\n");
  RVFncBlkDef* rav = remoteRead(dev.get());
  openOn(dev.get(), rav);
  EXPECT_EQ(text(1343), "Klimora");
}

TEST_F(NetParm, TheSourceRadiosLeaveTheTypeRadiosAlone) {
  RVFncBlkDef* rav = remoteRead(dev.get());
  openOn(dev.get(), rav);
  click(kCtlInt16);
  ASSERT_TRUE(checked(kCtlInt16));
  // The order matters for the end of the test: the controller choice is clicked last, so 1343 must
  // still be checked after the type radios are used again.
  for (int id : {1344, 1343}) {
    click(id);
    EXPECT_TRUE(checked(id)) << id;
    EXPECT_TRUE(checked(kCtlInt16)) << id;
    EXPECT_FALSE(checked(kCtlFloat32)) << id;
  }
  click(kCtlFloat32);
  EXPECT_TRUE(checked(1343));
  EXPECT_FALSE(checked(1344));
  EXPECT_FALSE(checked(kCtlInt16));
}

// The function shown first depends on the block's kind: 0x03 for analog and 0x02 for digital. It
// is only displayed, and the stored function stays 0 until the user chooses one.
TEST_F(NetParm, SwitchingToModbusPreselectsTheKindsFunction) {
  RVFncBlkDef* rav = remoteRead(dev.get());
  RVFncBlkDef* rdv = remoteRead(dev.get(), true);
  struct Case {
    RVFncBlkDef* block;
    const char* function;
  };
  for (const Case& c : {Case{rav, "(0x03) Read Holding Registers"}, Case{rdv, "(0x02) Read Discrete Inputs"}}) {
    openOn(dev.get(), c.block);
    EXPECT_FALSE(shown(1155));
    click(1344);
    EXPECT_EQ(c.block->source.kind, 1);
    EXPECT_TRUE(shown(1155));
    EXPECT_TRUE(shown(1412));
    EXPECT_EQ(current(1155), c.function);
    EXPECT_EQ(c.block->source.function, 0);
    EXPECT_EQ(text(1381), "Reg No.");
    for (int id : {kRegisterEdit, kAddressEdit}) EXPECT_TRUE(shown(id)) << id;
    for (int id : {1152, 1153}) EXPECT_FALSE(shown(id)) << id;
    mgr->CloseEditor();
  }
  openOn(dev.get(), rav);
  EXPECT_EQ(entries(1155), (Row{"(0x01) Read Coils", "(0x02) Read Discrete Inputs", "(0x03) Read Holding Registers",
                                "(0x04) Read Input Registers"}));
  // The list starts with function 1, so position 3 stores function 4.
  choose(1155, 3);
  EXPECT_EQ(rav->source.function, 4);
  click(1343);
  EXPECT_EQ(rav->source.kind, 0);
  EXPECT_FALSE(shown(1155));
}

// The address is shown with at least two digits, so 5 appears as "05". Typed numbers are stored
// whole: 300 is not cut to the range of one byte.
TEST_F(NetParm, NumbersAreShownAndStoredAsTyped) {
  RVFncBlkDef* rav = remoteRead(dev.get());
  rav->source.kind = 1;
  rav->source.deviceAddress = 5;
  rav->source.reg = 40;
  openOn(dev.get(), rav);
  EXPECT_EQ(text(kAddressEdit), "05");
  EXPECT_EQ(text(kRegisterEdit), "40");
  EXPECT_TRUE(value(kAddressEdit, "300"));
  EXPECT_TRUE(value(kRegisterEdit, "1201"));
  EXPECT_EQ(rav->source.deviceAddress, 300);
  EXPECT_EQ(rav->source.reg, 1201);
}

// A writing block has no function to choose, so the list and its label stay hidden even for
// Modbus, while the register edit is still shown.
TEST_F(NetParm, WriteBlocksShowNoFunction) {
  auto* wav = addTo<WRVFncBlkDef>(dev.get(), BT_WAV, "WAV1");
  wav->target.kind = 1;
  openOn(dev.get(), wav);
  EXPECT_FALSE(shown(1155));
  EXPECT_FALSE(shown(1412));
  EXPECT_TRUE(shown(kRegisterEdit));
}

// The list takes in controls that are hidden in this state, such as the comm list and the register
// edit, because disabling must not depend on what is visible.
TEST_F(NetParm, ReadOnlyDisablesTheGroup) {
  RVFncBlkDef* rav = remoteRead(dev.get());
  openOn(dev.get(), rav, true);
  for (int id : {1155, 1154, 1152, 1153, 1352, 1351, 1343, 1344, kRegisterEdit, kAddressEdit})
    EXPECT_FALSE(enabled(id)) << id;
}

// x of the comm list and label, the address edit, the device list and
// address label, the register edit, the block-name label, the block list,
// the function list and label; -1: not checked (where the template has it).
struct LayoutCase {
  const char* name;
  // The name given to the block made for this case. The blocks stay on their devices from one case
  // to the next, so the names differ.
  const char* block;
  bool networkPC;
  int32_t type;
  int32_t kind;
  // The entries follow the order of groups in the test below, and the two must be kept in step.
  int x[7];
};

TEST_F(NetParm, LayoutsPlaceTheVisibleControlsSideBySide) {
  const LayoutCase cases[] = {
      {"networkpc_block", "L1", true, BT_RAV, 0, {68, 139, 139, 256, 256, 256, -1}},
      {"networkpc_modbus_read", "L2", true, BT_RAV, 1, {110, 182, 182, 256, 256, 256, -1}},
      {"networkpc_modbus_write", "L3", true, BT_WAV, 1, {90, 162, 162, 236, 236, 236, -1}},
      {"device_block", "L4", false, BT_RAV, 0, {-1, 110, 115, 184, 235, 235, -1}},
      {"device_modbus_read", "L5", false, BT_RAV, 1, {-1, 170, 170, 244, 244, 244, 90}},
      {"device_modbus_write", "L6", false, BT_WAV, 1, {-1, 110, 110, 184, 185, 235, -1}},
  };
  // Controls in one group share a left edge. Positions are compared for hidden controls too: in
  // "device_block" the address edit is not visible but is still expected at 110.
  const std::vector<int> groups[7] = {{1154, 1062}, {kAddressEdit}, {1152, 1060}, {kRegisterEdit},
                                      {1381},       {1153},         {1155, 1412}};
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceDef* d = c.networkPC ? gw.get() : dev.get();
    FncBlkDef* b = addTo<FncBlkDef>(d, c.type, c.block);
    // The kind is set before the editor is opened, so the layout under test is the one made on
    // opening and not the result of a click.
    if (c.type == BT_WAV) {
      static_cast<WRVFncBlkDef*>(b)->target.kind = c.kind;
    } else {
      static_cast<RVFncBlkDef*>(b)->source.kind = c.kind;
    }
    FncBlkEditor* e = openOn(d, b);
    for (int g = 0; g < 7; ++g) {
      if (c.x[g] < 0) continue;
      for (int id : groups[g]) EXPECT_EQ(e->ItemLeft(id), c.x[g]) << id;
    }
    // The whole window is saved as a picture in the current directory, for looking at by eye. The
    // test fails if the file cannot be written, but the picture itself is not compared with
    // anything.
    QImage shot = e->Intl()->Window()->grab().toImage();
    std::filesystem::path png = std::filesystem::current_path() / ("netparm_" + std::string(c.name) + ".png");
    EXPECT_TRUE(shot.save(QString::fromStdString(png.string())));
    std::printf("picture: %s\n", png.string().c_str());
    mgr->CloseEditor();
  }
}

}  // namespace
