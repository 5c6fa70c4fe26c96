// Remote data references of remote-read blocks and the scan block's table.
#include <gtest/gtest.h>

#include <string>

#include "model/tests/device_helpers.h"
#include "model/tests/prog_helpers.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Device 1 reads blocks of device 7 (30 analog values V0..V29 and one
// digital value Dg), a block of the controller's own device and a Modbus
// register of device 9.
struct RemoteComm {
  FakeComm comm;
  std::unique_ptr<DeviceDefImpl> own = newDevice(3, "Own", 0);
  std::unique_ptr<DeviceDefImpl> sibling = newDevice(3, "Sib", 7);
  std::unique_ptr<DeviceDefImpl> device = newDevice(3, "Dev", 1);

  RemoteComm() {
    addTo(*own, new AVFncBlkDef("X0"));
    addTo(*own, new AVFncBlkDef("X1"));
    for (int32_t i = 0; i < 30; ++i) addTo(*sibling, new AVFncBlkDef(("V" + std::to_string(i)).c_str()));
    addTo(*sibling, new DVFncBlkDef("Dg"));
    device->addBlock(remoteRead("R3", "comm1", 7, "V3"));
    device->addBlock(remoteRead("R29", "comm1", 7, "v29"));
    device->addBlock(remoteRead("RI", kInternalCommName, 0, "X1"));
    device->addBlock(modbusRead("RM", 9, 40, 0));
    device->addBlock(remoteRead("RD", "comm1", 7, "Dg", true));
    addTo(*device, new SCANFncBlkDef("S"));
    comm.internal = own.get();
    for (DeviceDef* d : {static_cast<DeviceDef*>(device.get()), static_cast<DeviceDef*>(sibling.get())}) {
      d->setParent(&comm);
      comm.devices.push_back(d);
    }
  }
  ~RemoteComm() {
    for (DeviceDef* d : comm.devices) d->setParent(nullptr);
  }
};

Bytes sourceOf(HwProgBuf& image, int32_t block) { return span(codeOf(image, block), 5); }

Bytes scanTable(HwProgBuf& image, int32_t block) {
  const uint8_t* c = codeOf(image, block);
  return span(c + 20, 4 * c[18]);
}

TEST(RemoteReferences, WideFormat) {
  RemoteComm c;
  ImagePtr image = compile(*c.device, 14);
  ASSERT_TRUE(image);
  EXPECT_EQ(sourceOf(*image, 0), (Bytes{5, 7, 16, 0, 0}));  // V3: analog word 3 behind 4 digital bytes
  EXPECT_EQ(sourceOf(*image, 1), (Bytes{70, 7, 4, 0, 0}));  // V29: second word of the first extra area
  EXPECT_EQ(sourceOf(*image, 2), (Bytes{6, 0, 1, 0, 0}));   // own device: block index 1
  EXPECT_EQ(sourceOf(*image, 3), (Bytes{3, 9, 39, 0, 0}));  // Modbus: function 3, register - 1
  EXPECT_EQ(sourceOf(*image, 4), (Bytes{5, 7, 0, 1, 0}));   // digital bit 0
  // Scan entries: device 7 once per distinct reference, in key order, then
  // the Modbus point.
  EXPECT_EQ(scanTable(*image, 5), (Bytes{7, 5, 0, 0, 7, 5, 0, 0, 7, 70, 0, 0, 9, 3, 39, 0}));
}

TEST(RemoteReferences, NarrowFormat) {
  RemoteComm c;
  ImagePtr image = compile(*c.device, 13);
  ASSERT_TRUE(image);
  EXPECT_EQ(sourceOf(*image, 0), (Bytes{7, 0, 0, 4, 3}));   // area offset 4, data index 3
  EXPECT_EQ(sourceOf(*image, 1), (Bytes{7, 0, 0, 4, 29}));
  EXPECT_EQ(sourceOf(*image, 2), (Bytes{0, 0, 0, 0, 1}));   // own device
  EXPECT_EQ(sourceOf(*image, 3), (Bytes{9, 40, 0, 0, 3}));
  EXPECT_EQ(sourceOf(*image, 4), (Bytes{7, 0, 0, 0, 0}));
  EXPECT_EQ(scanTable(*image, 5), (Bytes{7, 0, 0, 0, 9, 3, 39, 0}));
}

TEST(RemoteReferences, OmittedTables) {
  RemoteComm c;
  std::unique_ptr<ZudavProgImpl_3> image(new ZudavProgImpl_3("", c.device.get(), 14, 0));
  std::unique_ptr<ZudavProgImpl_3> again(image->rebuildForm1(c.device.get()));
  ASSERT_FALSE(again->failed());
  EXPECT_EQ(again->formatNumber(), 14);
  EXPECT_EQ(sourceOf(*again, 0), (Bytes{0, 7, 0, 0, 0}));
  EXPECT_EQ(sourceOf(*again, 2), (Bytes{0, 0, 0, 0, 0}));
  EXPECT_EQ(sourceOf(*again, 3), (Bytes{3, 9, 39, 0, 0}));  // Modbus points need no table
  EXPECT_EQ(codeOf(*again, 5)[18], 0);
}

TEST(RemoteReferences, UnknownDeviceKeepsThePlainReference) {
  RemoteComm c;
  c.device->addBlock(remoteRead("Far", "comm1", 44, "V1"));
  ImagePtr image = compile(*c.device, 14);
  ASSERT_TRUE(image);
  const int32_t far = c.device->findBlock("Far");
  EXPECT_EQ(sourceOf(*image, far), (Bytes{0, 44, 0, 0, 0}));
}

// A remote read or a scan entry that names a block its device does not
// have fails the build with a text naming both (it would read whichever
// value sits first in that device).
TEST(RemoteReferences, MissingSourceBlockFailsTheBuild) {
  struct Case {
    int32_t format;
    const char* device;  // whose remote read names the missing block
    CountedPtr<FncBlkDef> reader;
    const char* error;
  } cases[] = {
      {14, "Dev", remoteRead("Bad", "comm1", 7, "V99"), "No block V99 in device Sib, read by block Bad"},
      {13, "Dev", remoteRead("Bad", "comm1", 7, "V99"), "No block V99 in device Sib, read by block Bad"},
      {14, "Dev", remoteRead("Bad", kInternalCommName, 0, "X9", true), "No block X9 in device Own, read by block Bad"},
      {13, "Dev", remoteRead("Bad", kInternalCommName, 0, "X9"), "No block X9 in device Own, read by block Bad"},
      // Another device of the comm reads this one: the scan table of this
      // device lists the entry.
      {14, "Sib", remoteRead("Bad", "comm1", 1, "Nope"), "No block Nope in device Dev, read by block S"},
      {12, "Sib", remoteRead("Bad", "comm1", 1, "Nope"), "No block Nope in device Dev, read by block S"},
  };
  for (Case& k : cases) {
    RemoteComm c;
    (std::string(k.device) == "Sib" ? c.sibling : c.device)->addBlock(k.reader);
    std::string error;
    ImagePtr image = compile(*c.device, k.format, "Proj", &error);
    EXPECT_FALSE(image) << k.error << " format " << k.format;
    EXPECT_EQ(error, k.error) << "format " << k.format;
  }
}

TEST(RemoteReferences, OldScanBlock) {
  RemoteComm c;
  auto* s = static_cast<SCANFncBlkDef*>(c.device->getBlockByName("S").get());
  s->input = BlkParm::make("RD", 0, true);
  ImagePtr image = compile(*c.device, 10);
  ASSERT_TRUE(image);
  EXPECT_EQ(span(codeOf(*image, 5), 3), (Bytes{4, 0, 35}));  // behind the 5 x 7 bytes of the remote reads
}

}  // namespace
