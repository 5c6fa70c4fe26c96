/*
 * Tests the faceplate control through a rig that hosts it, moves and clicks the mouse on it and
 * takes its picture. One group compares whole faces with stored pictures; the others click pins,
 * switches and the display, then look at the device's blocks, the pin states or the redraw count.
 * Positions come from the control's own geometry instead of fixed pixels. The OEM settings and the
 * display opener are shared by the whole process, so the tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

#include "Quorvel/faceplate/pinstates.h"
#include "model/blk_io.h"
#include "Quorvel/faceplate/ui/tests/faceplate_ui_fixture.h"

namespace {

// Answers the I/O block on a channel, or null if there is none. A click may replace the block, so
// the tests ask again after each click and do not keep the pointer.
FncBlkDef* fpIoBlockOn(DeviceDef* device, int32_t channel) {
  const int32_t i = findIoBlockOnChannel(device, channel);
  return i >= 0 ? device->getBlockAt(i).get() : nullptr;
}

// The goldens live in the source tree, while the shots of each run go to the output folder for
// dialog pictures.
const std::string kGoldenDir = std::string(QV_SOURCE_DIR) + "/Quorvel/faceplate/ui/tests/golden/";
const std::string kShotDir = std::string(QV_DIALOG_PNG_DIR) + "/faceplate/";

struct FaceCase {
  int type;
  bool switches;
  const char* name;
};

class FaceGolden : public ::testing::TestWithParam<FaceCase> {};

// Each face at a fixed size against its golden picture; QV_UPDATE_GOLDENS=1
// writes the goldens instead.
TEST_P(FaceGolden, MatchesItsGoldenPicture) {
  const FaceCase& fc = GetParam();
  resetOemConfig();
  // The setting has to be in place before the device and the rig are built, so that both see it.
  applyOemText(fc.switches ? "TARVO6_Switches=true\n" : "TARVO6_Switches=false\n");
  CountedPtr<DeviceDef> device(newDefaultDevice(fc.type, "Dev", 7, 0));
  FaceRig rig(device.get());
  ASSERT_NE(rig.ctrl->tools(), nullptr);
  const QImage shot = rig.picture();
  std::filesystem::create_directories(kShotDir);
  // Saved before the comparison, so that a face that fails can be looked at.
  shot.save(QString::fromStdString(kShotDir + fc.name + ".png"));
  const std::string golden = kGoldenDir + fc.name + ".png";
  // Only the presence of the variable counts, so a value of 0 also rewrites the goldens. The new
  // file is then read back and compared like any other.
  if (std::getenv("QV_UPDATE_GOLDENS") != nullptr) {
    std::filesystem::create_directories(kGoldenDir);
    ASSERT_TRUE(shot.save(QString::fromStdString(golden)));
  }
  QImage expected(QString::fromStdString(golden));
  ASSERT_FALSE(expected.isNull()) << golden;
  EXPECT_LT(fpDifference(shot, expected), 0.002) << fc.name;
  resetOemConfig();
}

// The names serve as test names and as file names, so each must be unique. Type 20 comes twice,
// with and without its switches.
INSTANTIATE_TEST_SUITE_P(
    Faces, FaceGolden,
    ::testing::Values(FaceCase{3, true, "face_03"}, FaceCase{6, true, "face_06"}, FaceCase{7, true, "face_07"},
                      FaceCase{8, true, "face_08"}, FaceCase{9, true, "face_09"}, FaceCase{10, true, "face_10"},
                      FaceCase{13, true, "face_13"}, FaceCase{15, true, "face_15"}, FaceCase{16, true, "face_16"},
                      FaceCase{17, true, "face_17"}, FaceCase{18, true, "face_18"}, FaceCase{19, true, "face_19"},
                      FaceCase{20, true, "face_20_switches"}, FaceCase{20, false, "face_20"},
                      FaceCase{22, true, "face_22"}, FaceCase{0, true, "face_00"}, FaceCase{1, true, "face_01"},
                      FaceCase{2, true, "face_02"}, FaceCase{14, true, "face_14"}),
    [](const ::testing::TestParamInfo<FaceCase>& info) { return std::string(info.param.name); });

TEST(DevTmplqv, BlankFacesHaveNothingToClick) {
  for (int type : {0, 1, 2, 14}) {
    CountedPtr<DeviceDef> device(newDefaultDevice(type, "Dev", 7, 0));
    FaceRig rig(device.get());
    PxRect display;
    rig.ctrl->tmpl()->displayRect(display);
    EXPECT_TRUE(display.empty());
    EXPECT_TRUE(rig.ctrl->tmpl()->connectors().empty());
  }
  FaceRig none(nullptr);  // no device: a blank face
  // Even without a device there is a template object; it just has no connectors.
  ASSERT_NE(none.ctrl->tmpl(), nullptr);
  EXPECT_TRUE(none.ctrl->tmpl()->connectors().empty());
}

// The pin of key 4 starts as an analog input. Left clicks take it to digital input, to no block
// and back to analog input; right clicks go the other way, first to no block and then to digital
// input.
TEST(DevTmplqv, ClicksStepAnInputPinAndItsArrow) {
  CountedPtr<DeviceDef> device(newDefaultDevice(3, "Vevoz", 7, 0));
  device->addBlock(CountedPtr<FncBlkDef>(new AIFncBlkDef("AI5", 4, 783)));
  FaceRig rig(device.get());
  const PinRef p5 = rig.ctrl->states().pinOfKey(4);
  EXPECT_EQ(rig.ctrl->states().currentCode(p5), 1);
  const PxRect cell = rig.cellOfKey(4);
  const int cx = (cell.left + cell.right) / 2, cy = (cell.top + cell.bottom) / 2;
  rig.clickAt(cx, cy);
  EXPECT_EQ(fpIoBlockOn(device.get(), 4)->blockType(), BT_DI);
  rig.clickAt(cx, cy);
  EXPECT_EQ(fpIoBlockOn(device.get(), 4), nullptr);
  rig.clickAt(cx, cy);
  EXPECT_EQ(fpIoBlockOn(device.get(), 4)->blockType(), BT_AI);
  rig.clickAt(cx, cy, kMouseRight);
  EXPECT_EQ(fpIoBlockOn(device.get(), 4), nullptr);
  rig.clickAt(cx, cy, kMouseRight);
  EXPECT_EQ(fpIoBlockOn(device.get(), 4)->blockType(), BT_DI);

  // Supply, ground and bus pins neither highlight nor react.
  const int32_t blocks = device->countBlocks(kAllBlocksMask);
  // The block count taken beforehand shows that none of these clicks added or removed a block.
  for (int key : {0, 1, 5, 6, 7}) {
    const PxRect c = rig.cellOfKey(key);
    rig.clickAt((c.left + c.right) / 2, (c.top + c.bottom) / 2);
    EXPECT_FALSE(rig.ctrl->hover().any()) << key;
  }
  EXPECT_EQ(device->countBlocks(kAllBlocksMask), blocks);
}

TEST(DevTmplqv, LosingTheDeviceEmptiesTheFace) {
  CountedPtr<DeviceDef> device(newDefaultDevice(3, "Vevoz", 7, 0));
  FaceRig rig(device.get());
  // Taken while the device is still set, because the empty face has no cells to ask for. The click
  // then lands where the pin used to be and must leave the old device alone.
  const PxRect c = rig.cellOfKey(4);
  rig.api->setDevice(nullptr);
  EXPECT_TRUE(rig.ctrl->tmpl()->connectors().empty());
  rig.clickAt((c.left + c.right) / 2, (c.top + c.bottom) / 2);
  EXPECT_EQ(fpIoBlockOn(device.get(), 4), nullptr);
  EXPECT_FALSE(rig.ctrl->hover().any());
}

TEST(DevTmplqv, HoverRedrawsOnlyOnAChangeOfCell) {
  CountedPtr<DeviceDef> device(newDefaultDevice(3, "Vevoz", 7, 0));
  FaceRig rig(device.get());
  const PxRect c3 = rig.cellOfKey(2), c4 = rig.cellOfKey(3);
  rig.move(c3.left + 2, c3.top + 2);
  // Counted after the pointer has entered the first cell, so drawing that highlight is not part of
  // the check. Two moves within the cell add nothing, and crossing into the next adds exactly one.
  const int after = rig.ctrl->redraws();
  rig.move(c3.left + 5, c3.top + 6);
  rig.move(c3.right - 2, c3.bottom - 2);
  EXPECT_EQ(rig.ctrl->redraws(), after);
  rig.move(c4.left + 2, c4.top + 2);
  EXPECT_EQ(rig.ctrl->redraws(), after + 1);
}

// One click on the switch box of key 17 creates blocks on channels 117 and 1017, that is 17 + 100
// and 17 + 1000. Setting the same device again must read the switch position back from those
// blocks and give the same picture.
TEST(DevTmplqv, Tarvo6SwitchSurvivesReselection) {
  resetOemConfig();
  applyOemText("TARVO6_Switches=true\n");
  CountedPtr<DeviceDef> device(newDefaultDevice(20, "Tarvo", 7, 0));
  FaceRig rig(device.get());
  const PinRef k1 = rig.ctrl->states().pinOfKey(17);
  const PxRect box = switchBoxOf(rig.ctrl->tmpl()->connectors()[k1.connector], k1.pin, rig.ctrl->scale());
  rig.clickAt((box.left + box.right) / 2, (box.top + box.bottom) / 2);
  EXPECT_NE(fpIoBlockOn(device.get(), 117), nullptr);
  EXPECT_NE(fpIoBlockOn(device.get(), 1017), nullptr);
  rig.move(1, 1);  // no hover frame in the pictures compared
  const QImage edited = rig.picture();
  rig.api->setDevice(device.get());
  EXPECT_EQ(rig.ctrl->states().at(k1).switchOn, 1);
  EXPECT_EQ(rig.ctrl->states().currentCode(k1), 0);
  EXPECT_LT(fpDifference(rig.picture(), edited), 0.0001);
  resetOemConfig();
}

// The opener is a plain function pointer and cannot capture anything, so the device it was called
// with is kept in a global.
DeviceDef* g_opened = nullptr;
void recordOpen(Form*, DeviceDef* device) { g_opened = device; }

TEST(DevTmplqv, DisplayClickOpensTheEditorOnlyWhereThereIsOne) {
  setDevTmplqvDisplayOpener(&recordOpen);
  CountedPtr<DeviceDef> dezar(newDefaultDevice(8, "Dezar", 7, 0));
  {
    FaceRig rig(dezar.get());
    PxRect d;
    rig.ctrl->tmpl()->displayRect(d);
    // Cleared before each click, so that an earlier call cannot pass for this one.
    g_opened = nullptr;
    rig.clickAt((d.left + d.right) / 2, (d.top + d.bottom) / 2);
    EXPECT_EQ(g_opened, dezar.get());
  }
  CountedPtr<DeviceDef> r3(newDefaultDevice(9, "R3", 8, 0));
  {
    FaceRig rig(r3.get());
    g_opened = nullptr;
    // Type 9 has no editor to open, so the click goes to a point worked out from the tools' scale,
    // halfway across the face.
    rig.clickAt(rig.ctrl->tools()->GetWidth() / 2, rig.ctrl->tools()->ToPixelsY(8000));
    EXPECT_EQ(g_opened, nullptr);
  }
  setDevTmplqvDisplayOpener(nullptr);
}

}  // namespace
