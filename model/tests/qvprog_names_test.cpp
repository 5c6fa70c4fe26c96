// The names a block reads (its f(x) expression, a PWM's behind its input's
// field among them, inputs, selectors, resets, points, dynamic parameters):
// one that no block of the device has fails the build with a text naming
// it, the device and the reader; no source chosen and known names compile
// as they always did.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "model/tests/device_helpers.h"
#include "model/tests/prog_helpers.h"

namespace {

using Bytes = std::vector<uint8_t>;
using AddBlock = std::function<void(DeviceDef&)>;

// Device "Dev1" of the type with the AV "Tint" and the DV "Run", then the
// block the case adds.
std::unique_ptr<DeviceDefImpl> deviceWith(int32_t devType, const AddBlock& add) {
  std::unique_ptr<DeviceDefImpl> d = newDevice(devType);
  addTo(*d, new AVFncBlkDef("Tint"));
  addTo(*d, new DVFncBlkDef("Run"));
  add(*d);
  return d;
}

AddBlock fx(const char* text) {
  return [text](DeviceDef& d) { addTo(d, new FXFncBlkDef("FX1"))->setExpression(text); };
}

// The PWM "P" whose input field holds head in bytes 0-7 (zero-filled) and
// the expression from byte 8 on, as stored project files carry it.
AddBlock pwm(const char* head, const char* expression) {
  return [head, expression](DeviceDef& d) {
    auto* p = addTo(d, new PWMFncBlkDef("P"));
    p->input = BlkParm::make("", 0, true);
    std::memcpy(p->input.source, head, strnlen(head, 8));
    std::memcpy(p->input.source + 8, expression, strnlen(expression, kBlockNameSize - 8));
  };
}

// The PWM "P" whose input field holds a name of up to 16 characters, the
// rest zero-filled.
AddBlock pwmReading(const char* name) {
  return [name](DeviceDef& d) {
    auto* p = addTo(d, new PWMFncBlkDef("P"));
    p->input = BlkParm::make("", 0, true);
    std::memcpy(p->input.source, name, strnlen(name, kBlockNameSize));
  };
}

// An AV with a name of up to 15 characters, which the constructor would cut.
AddBlock avNamed(const char* name) {
  return [name](DeviceDef& d) {
    auto* v = addTo(d, new AVFncBlkDef("Av"));
    std::memset(v->blockName, 0, kBlockNameSize);
    std::memcpy(v->blockName, name, strnlen(name, kBlockNameSize));
  };
}

AddBlock both(const AddBlock& first, const AddBlock& second) {
  return [first, second](DeviceDef& d) {
    first(d);
    second(d);
  };
}

TEST(BlockNames, ANameNoBlockHasFailsTheBuild) {
  const struct {
    const char* what;
    int32_t devType, format;
    AddBlock add;
    const char* error;
  } cases[] = {
      {"f(x), 9-byte format 14", 3, 14, fx("Tint+NOSUCH*2"), "No block NOSUCH in device Dev1, read by block FX1"},
      {"f(x), 9-byte format 8", 3, 8, fx("Tint+NOSUCH*2"), "No block NOSUCH in device Dev1, read by block FX1"},
      {"f(x), PIC18 format 18", 20, 18, fx("Tint+NOSUCH*2"), "No block NOSUCH in device Dev1, read by block FX1"},
      {"f(x), PIC18 format 22", 22, 22, fx("Tint+NOSUCH*2"), "No block NOSUCH in device Dev1, read by block FX1"},
      {"f(x), name of 19 characters", 3, 14, fx("max(Tint, Abcdefghijklmnopqrs)"),
       "No block Abcdefghijklmnopqrs in device Dev1, read by block FX1"},
      {"PWM f(x) behind --none--", 3, 14, pwm("--none--", "Tnit*2"), "No block Tnit in device Dev1, read by block P"},
      {"PWM f(x) behind blanks, PIC18", 22, 22, pwm("        ", "Tnit*2"),
       "No block Tnit in device Dev1, read by block P"},
      {"PWM reading a misspelt long name", 3, 14, both(avNamed("SupplyAirTemp"), pwmReading("SupplyAirTmep")),
       "No block SupplyAirTmep in device Dev1, read by block P"},
      {"PWM reading a misspelt long name, PIC18", 22, 22,
       both(avNamed("OutsideAirTemp1"), pwmReading("OutsideAirTmep1")),
       "No block OutsideAirTmep1 in device Dev1, read by block P"},
      {"PWM f(x) behind an 8-character name, misspelt inside", 3, 14,
       both(avNamed("Setpoint"), pwm("Setpoint", "Tnit*2")), "No block Tnit in device Dev1, read by block P"},
      {"FXD", 22, 0,
       [](DeviceDef& d) { addTo(d, new FXDFncBlkDef("Alarm"))->setExpression("not run or tint > limit"); },
       "No block limit in device Dev1, read by block Alarm"},
      {"AO input", 3, 14, [](DeviceDef& d) { std::strcpy(addTo(d, new AOFncBlkDef("Out", 2))->input, "Gone"); },
       "No block Gone in device Dev1, read by block Out"},
      {"DO input", 3, 14, [](DeviceDef& d) { std::strcpy(addTo(d, new DOFncBlkDef("Relay", 8))->input, "Gone"); },
       "No block Gone in device Dev1, read by block Relay"},
      {"DSP input", 3, 14, [](DeviceDef& d) { std::strcpy(addTo(d, new DSPFncBlkDef())->input, "Gone"); },
       "No block Gone in device Dev1, read by block LCD"},
      {"TBL input", 3, 14, [](DeviceDef& d) { std::strcpy(addTo(d, new TBLFncBlkDef("Curve"))->input, "Gone"); },
       "No block Gone in device Dev1, read by block Curve"},
      {"SEL selector", 3, 14, [](DeviceDef& d) { std::strcpy(addTo(d, new SELFncBlkDef("Pick"))->selector, "Gone"); },
       "No block Gone in device Dev1, read by block Pick"},
      {"SELD selector", 22, 0,
       [](DeviceDef& d) { std::strcpy(addTo(d, new SELDFncBlkDef("PickD"))->selector, "Gone"); },
       "No block Gone in device Dev1, read by block PickD"},
      {"CTR count input", 3, 14,
       [](DeviceDef& d) { std::strcpy(addTo(d, new CTRFncBlkDef("Count"))->countInput, "Gone"); },
       "No block Gone in device Dev1, read by block Count"},
      {"CTR reset input", 3, 14,
       [](DeviceDef& d) {
         auto* c = addTo(d, new CTRFncBlkDef("Count"));
         std::strcpy(c->countInput, "run");
         std::strcpy(c->resetInput, "Gone");
       },
       "No block Gone in device Dev1, read by block Count"},
      {"CI reset", 22, 0, [](DeviceDef& d) { std::strcpy(addTo(d, new CIFncBlkDef("Meter", 3))->reset, "Gone"); },
       "No block Gone in device Dev1, read by block Meter"},
      {"SNP trigger", 3, 14, [](DeviceDef& d) { std::strcpy(addTo(d, new SNPFncBlkDef("Snap"))->trigger, "Gone"); },
       "No block Gone in device Dev1, read by block Snap"},
      {"SNP point", 22, 0,
       [](DeviceDef& d) {
         auto* s = addTo(d, new SNPFncBlkDef("Snap"));
         static_cast<MutableNameList*>(s->points.get())->Add("Tint");
         static_cast<MutableNameList*>(s->points.get())->Add("Gone");
       },
       "No block Gone in device Dev1, read by block Snap"},
      {"analog parameter", 3, 14,
       [](DeviceDef& d) { addTo(d, new LVDFncBlkDef("Level"))->threshold = BlkParm::make("Gone", 0.0, true); },
       "No block Gone in device Dev1, read by block Level"},
      {"timed parameter", 22, 0,
       [](DeviceDef& d) { addTo(d, new DLYFncBlkDef("Wait"))->offDelay = BlkParm::make("Gone", 0.0, true); },
       "No block Gone in device Dev1, read by block Wait"},
      {"digital parameter", 3, 14,
       [](DeviceDef& d) { addTo(d, new ANDFncBlkDef("Both"))->inputB = BlkParm::make("Gone", 0.0, true); },
       "No block Gone in device Dev1, read by block Both"},
  };
  for (const auto& c : cases) {
    std::unique_ptr<DeviceDefImpl> d = deviceWith(c.devType, c.add);
    std::string error;
    ImagePtr image = compile(*d, c.format, "Proj", &error);
    EXPECT_FALSE(image) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
}

// No source chosen is no fault: a blank name, "--none--", a constant
// parameter; and known names in any letter case are found, the PWM text's
// behind its input's name among them.
TEST(BlockNames, NoSourceAndKnownNamesCompile) {
  const struct {
    const char* what;
    int32_t devType;
    AddBlock add;
  } cases[] = {
      {"blank input", 3, [](DeviceDef& d) { addTo(d, new AOFncBlkDef("Out", 2)); }},
      {"blank selector", 22, [](DeviceDef& d) { std::strcpy(addTo(d, new SELFncBlkDef("Pick"))->selector, "  "); }},
      {"--none-- trigger", 3, [](DeviceDef& d) { addTo(d, new SNPFncBlkDef("Snap")); }},
      {"--none-- parameter", 22, [](DeviceDef& d) { addTo(d, new LVDFncBlkDef("Level"))->input = BlkParm::wired(); }},
      {"a constant keeps its name", 3,
       [](DeviceDef& d) { addTo(d, new LVDFncBlkDef("Level"))->input = BlkParm::make("Gone", 2.0, false); }},
      {"the PWM text", 3, pwm("Tint", "run")},
      {"other letter case", 22, [](DeviceDef& d) { std::strcpy(addTo(d, new DSPFncBlkDef())->input, "TINT"); }},
  };
  for (const auto& c : cases) {
    std::unique_ptr<DeviceDefImpl> d = deviceWith(c.devType, c.add);
    std::string error;
    EXPECT_TRUE(compile(*d, 0, "Proj", &error)) << c.what << ": " << error;
  }
}

// An expression of known names gives the code it always gave, in both
// families' layouts: Tint is block 0, tint*2 goes to temporary 1, the sum
// to temporary 2, which the result (temporary 0) takes.
TEST(BlockNames, AnExpressionOfKnownNamesKeepsItsCode) {
  const Bytes temp0 = {1, 0, 0, 0, 0}, temp1 = {1, 1, 0, 0, 0}, temp2 = {1, 2, 0, 0, 0};
  const Bytes tint = {2, 0, 0, 0, 0}, two = {0, 0, 0, 0, 0x40};
  Bytes code = {3, 3};
  for (const Bytes& part : {Bytes{3}, temp1, tint, two, Bytes{1}, temp2, tint, temp1, Bytes{0}, temp0, temp2, temp0}) {
    code.insert(code.end(), part.begin(), part.end());
  }
  std::unique_ptr<DeviceDefImpl> nine = deviceWith(3, fx("Tint+tint*2"));
  ImagePtr image = compile(*nine, 14);
  ASSERT_TRUE(image);
  EXPECT_EQ(span(codeOf(*image, 2), 2 + 16 * 3), code);

  std::unique_ptr<DeviceDefImpl> pic = deviceWith(22, fx("Tint+tint*2"));
  image = compile(*pic, 18);  // no work offset before format 19
  ASSERT_TRUE(image);
  const uint8_t* c18 = image->data() + u16At(*image, 7) + u16At(*image, 89 + 15 * 2 + 5);
  EXPECT_EQ(span(c18, 2 + 16 * 3), code);
}

// A PWM's input field that carries an expression from byte 8 on builds:
// the field as a whole is looked up as it stands, which finds no block
// unless a name shorter than 8 characters ends before the expression; the
// expression's code follows the 14 bytes: Tint*2 to temporary 1, which the
// result (temporary 0) takes.
TEST(BlockNames, APwmExpressionBehindItsInputBuildsWithItsCode) {
  const Bytes temp0 = {1, 0, 0, 0, 0}, temp1 = {1, 1, 0, 0, 0};
  const Bytes tint = {2, 0, 0, 0, 0}, two = {0, 0, 0, 0, 0x40};
  Bytes code = {2, 2};
  for (const Bytes& part : {Bytes{3}, temp1, tint, two, Bytes{0}, temp0, temp1, temp0}) {
    code.insert(code.end(), part.begin(), part.end());
  }
  const struct {
    const char* what;
    const char* head;
    uint8_t source;
  } cases[] = {
      {"--none--", "--none--", 0xFF},
      {"eight blanks", "        ", 0xFF},
      {"a block's name of 8 characters", "Setpoint", 0xFF},
      {"a shorter name", "Tint", 0},
  };
  for (const auto& c : cases) {
    std::unique_ptr<DeviceDefImpl> d = deviceWith(3, [&c](DeviceDef& dev) {
      addTo(dev, new AVFncBlkDef("Setpoint"));
      pwm(c.head, "Tint*2")(dev);
    });
    std::string error;
    ImagePtr image = compile(*d, 14, "Proj", &error);
    ASSERT_TRUE(image) << c.what << ": " << error;
    EXPECT_EQ(span(codeOf(*image, 3), 6), (Bytes{0, 0, 0, 0, 1, c.source})) << c.what;
    EXPECT_EQ(codeLength(*image, 3, 4), 14 + 2 + 16 * 2) << c.what;
    EXPECT_EQ(span(codeOf(*image, 3) + 14, 2 + 16 * 2), code) << c.what;
  }
}

// The code of block i in either family's image: the header gives the block
// table, its record length and the code area.
const uint8_t* blockCode(HwProgBuf& image, int32_t i) {
  const int32_t record = u16At(image, 4) + image.data()[6] * i;
  return image.data() + u16At(image, 7) + u16At(image, record + 5);
}

// A PWM reading a block whose name is longer than 8 characters reads that
// block; the name's characters from byte 8 are compiled into the code the
// device runs behind the 14 bytes, a name in them that no block has being
// 0xFF, and a piece that is no expression giving the empty code. Both
// families.
TEST(BlockNames, APwmReadingALongNameBuildsWithThatBlock) {
  const Bytes temp0 = {1, 0, 0, 0, 0}, two = {0, 0, 0, 0, 0x40}, noBlock = {2, 0xFF, 0, 0, 0};
  // The one instruction that sets the result (temporary 0) to a value.
  const auto setTo = [&](const Bytes& value) {
    Bytes code = {1, 1, 0};
    for (const Bytes& part : {temp0, value, temp0}) code.insert(code.end(), part.begin(), part.end());
    return code;
  };
  const struct {
    const char* what;
    int32_t devType, format;
    const char* name;
    Bytes code;  // the f(x) code without its work offset
  } cases[] = {
      {"9 characters, a number from byte 8", 3, 14, "Setpoint2", setTo(two)},
      {"13 characters", 3, 14, "SupplyAirTemp", setTo(noBlock)},
      {"15 characters, the most a block name holds", 3, 14, "OutsideAirTemp1", setTo(noBlock)},
      {"13 characters, PIC18", 22, 22, "SupplyAirTemp", setTo(noBlock)},
      {"15 characters, the most a block name holds, PIC18", 22, 22, "OutsideAirTemp1", setTo(noBlock)},
      {"no expression from byte 8", 3, 14, "Fan Speed %", Bytes{0, 0}},
  };
  for (const auto& c : cases) {
    std::unique_ptr<DeviceDefImpl> d = deviceWith(c.devType, both(avNamed(c.name), pwmReading(c.name)));
    const int32_t source = d->findBlock(c.name);
    ASSERT_GE(source, 0) << c.what;
    std::string error;
    ImagePtr image = compile(*d, c.format, "Proj", &error);
    ASSERT_TRUE(image) << c.what << ": " << error;
    const uint8_t* pwmCode = blockCode(*image, 3);
    EXPECT_EQ(span(pwmCode, 6), (Bytes{0, 0, 0, 0, 1, static_cast<uint8_t>(source)})) << c.what;
    // The PIC18 family's work offsets are 2 bytes wide, and its f(x) code
    // holds one of its own.
    const bool pic18 = c.devType == 22;
    const uint8_t* fx = pwmCode + (pic18 ? 15 : 14);
    Bytes code = span(fx, 2);
    const Bytes instructions = span(fx + (pic18 ? 4 : 2), static_cast<int32_t>(c.code.size()) - 2);
    code.insert(code.end(), instructions.begin(), instructions.end());
    EXPECT_EQ(code, c.code) << c.what;
  }
}

// Another device's image, built only for the references into it, keeps its
// layout when one of its own names is wrong: its own build reports it.
TEST(BlockNames, ReferencesIntoADeviceWithAWrongNameStayAsTheyWere) {
  FakeComm comm;
  std::unique_ptr<DeviceDefImpl> sibling = newDevice(3, "Sib", 7);
  std::unique_ptr<DeviceDefImpl> device = newDevice(3, "Dev", 1);
  addTo(*sibling, new AVFncBlkDef("V0"));
  addTo(*sibling, new FXFncBlkDef("Calc"))->setExpression("V0+NOSUCH");
  addTo(*sibling, new AVFncBlkDef("V1"));  // sorted before Calc, which is analog word 2
  device->addBlock(remoteRead("R", "comm1", 7, "Calc"));
  for (DeviceDef* d : {static_cast<DeviceDef*>(device.get()), static_cast<DeviceDef*>(sibling.get())}) {
    d->setParent(&comm);
    comm.devices.push_back(d);
  }
  std::string error;
  ImagePtr image = compile(*device, 14, "Proj", &error);
  ASSERT_TRUE(image) << error;
  EXPECT_EQ(span(codeOf(*image, 0), 5), (Bytes{5, 7, 4 * 2, 0, 0}));  // Calc: analog word 2
  EXPECT_FALSE(compile(*sibling, 14));
  for (DeviceDef* d : comm.devices) d->setParent(nullptr);
}

}  // namespace
