// Small devices of each program-image family and their whole images,
// worked out by hand byte by byte, for the image tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "model/dispparms.h"
#include "model/tests/prog_helpers.h"

// The display settings both example devices share: blank and rotate off,
// backlight 10 s, return 7 s; point 0 shows "Temp" labelled "T1",
// monitored, in its temperature unit; point 1 names no block.
inline DispParmList& exampleDisplay(DeviceDef& device) {
  DispParmList& d = device.getDispParms();
  d.blankEnabled = 0;
  d.backlightEnabled = 1;
  d.backlightSeconds = 10;
  d.rotateEnabled = 0;
  d.returnEnabled = 1;
  d.returnSeconds = 7;
  d.ensureSize(1);
  std::strcpy(d.at(0)->blockName, "Temp");
  std::strcpy(d.at(0)->code, "T1");
  d.at(0)->monitor = 1;
  d.at(0)->tempUnit = 1;
  std::strcpy(d.at(1)->blockName, "Nope");
  return d;
}

// ---- the 9-byte record image ----

// Device type 3 "Dev1", project "Proj", format 14, seven blocks (kept in
// type order) and one display point (plus one naming no block):
//   0 AI  "Temp" ch 0, reg 1, input type 0, units "degF" format 1,
//         -40..120, 0..100 input, filter 70
//   1 DI  "Sw"   ch 4, normally open
//   2 AV  "Set"  reg 10, broadcasts, format 3, initial 21.5
//   3 DV  "Mode" initial on
//   4 FX  "Calc" "Temp*2"
//   5 AND "Both" A = "sw" (other case), B = constant 1
//   6 DLY "Wait" input "Both", on 1.5 h, off from "Set" in minutes, edge 1
inline std::unique_ptr<DeviceDefImpl> nineByteDevice() {
  std::unique_ptr<DeviceDefImpl> device = newDevice(3, "Dev1");
  auto* ai = addTo(*device, new AIFncBlkDef("Temp", 0), 1);
  ai->inputType = 0;
  ai->units.setUnitsText("degF");
  ai->units.format = 1;
  ai->units.low = -40.0f;
  ai->units.high = 120.0f;
  ai->inputLow = 0.0;
  ai->inputHigh = 100.0;
  ai->filter = BlkParm::typed(70.0);
  auto* di = addTo(*device, new DIFncBlkDef("Sw", 4));
  di->normallyOpen = 1;
  auto* av = addTo(*device, new AVFncBlkDef("Set"), 10);
  av->acceptBroadcasts = true;
  av->units.format = 3;
  av->useInitial = true;
  av->initialValue = 21.5f;
  auto* dv = addTo(*device, new DVFncBlkDef("Mode"));
  dv->useInitial = true;
  dv->initialState = true;
  auto* fx = addTo(*device, new FXFncBlkDef("Calc"));
  fx->units.format = 0;
  fx->setExpression("Temp*2");
  auto* both = addTo(*device, new ANDFncBlkDef("Both"));
  both->inputA = BlkParm::make("sw", 0.0, true);
  both->inputB = BlkParm::typed(1.0);
  both->outputEdge = 0;
  auto* wait = addTo(*device, new DLYFncBlkDef("Wait"));
  wait->input = BlkParm::make("Both", 0.0, true);
  wait->onDelay = BlkParm::typed(1.5);
  wait->onDelayUnit = kUnitHours;
  wait->offDelay = BlkParm::make("Set", 0.0, true);
  wait->offDelayUnit = kUnitMinutes;
  wait->outputEdge = 1;

  DispParmList& d = exampleDisplay(*device);
  d.blankSeconds = 300;
  d.rotateSeconds = 5;
  std::strcpy(d.at(1)->code, "XX");
  return device;
}

inline std::vector<uint8_t> nineByteImage(const uint8_t stamp[8]) {
  std::vector<uint8_t> e = {
      // offset 0: header
      0x00, 0x00,  // 0-1   0
      0x18, 0x00,  // 2-3   identification record at 24
      0x55, 0x00,  // 4-5   block table at 85
      0x09,        // 6     block record length
      0x94, 0x00,  // 7-8   code area at 85 + 7 x 9 = 148
      0xDF, 0x00,  // 9-10  code end 148 + 75 = 223
      0xE8, 0x00,  // 11-12 display table at 223 + 9 = 232
      0x16,        // 13    display record length 22
      0xFF,        // 14
      0xFE, 0x00,  // 15-16 input table at 232 + 22 = 254
      0x02,        // 17    input record length
      0x80, 0x01,  // 18-19 image length 258 rounded up to 384
      0x00, 0x00,  // 20-21 no snapshot storage
      0x03,        // 22    device type
      0x0E,        // 23    format 14
  };
  // offset 24: identification record; 24-31 stamp bytes 8..15 of the device
  e.insert(e.end(), stamp, stamp + 8);
  const uint8_t id[] = {
      'P', 'r', 'o', 'j', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 32-47 project name
      'D', 'e', 'v', '1', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 48-63 device name
      '4', '.', '5', '0', 0, 0, 0, 0,                          // 64-71 version
      7,     // 72 blocks
      4,     // 73 digital bytes: 4 x ((4 + 31) / 32)
      3,     // 74 analog words (AI, AV, FX)
      22,    // 75 work bytes: AI 10 + DI 8 + DLY 4
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // 76-83 password not set
      2,     // 84 input entries
  };
  e.insert(e.end(), id, id + sizeof id);
  const uint8_t table[] = {
      // fmt   type  dix  register    code offset  NV index
      0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF,  //  85 AI: format 1, reg 1 -> 0
      0x80, 0x03, 0x00, 0xFF, 0xFF, 0x0C, 0x00, 0xFF, 0xFF,  //  94 DI: digital
      0x21, 0x05, 0x01, 0x09, 0x00, 0x0F, 0x00, 0x00, 0x00,  // 103 AV: broadcasts, format 3 -> 2; NV 0
      0x80, 0x06, 0x01, 0xFF, 0xFF, 0x13, 0x00, 0x04, 0x00,  // 112 DV: NV 4
      0x00, 0x07, 0x02, 0xFF, 0xFF, 0x14, 0x00, 0x05, 0x00,  // 121 FX: NV 5
      0x80, 0x14, 0x02, 0xFF, 0xFF, 0x36, 0x00, 0xFF, 0xFF,  // 130 AND
      0x80, 0x16, 0x03, 0xFF, 0xFF, 0x3B, 0x00, 0xFF, 0xFF,  // 139 DLY
  };
  e.insert(e.end(), table, table + sizeof table);
  const uint8_t code[] = {
      // 148 AI: type 0 | "F" bit, port 3, 0.0, 100.0, filter 70 & 63, work offset 0
      0x80, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC8, 0x42, 0x06, 0x00,
      // 160 DI: port 11 (type 3, channel 4), work offset 10, normally open
      0x0B, 0x0A, 0x01,
      // 163 AV: 21.5
      0x00, 0x00, 0xAC, 0x41,
      // 167 DV: on
      0x01,
      // 168 FX: 2 instructions, 2 temporaries
      0x02, 0x02,
      // 170 t1 = Temp * 2: MUL, temp 1, variable block 0, constant 2.0
      0x03, 0x01, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40,
      // 186 t0 = t1: ASSIGN, temp 0, temp 1, unused source (operand 0 = temp 0)
      0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
      // 202 AND: source A = block 1, B constant, edge 0, A dynamic, B = 1
      0x01, 0xFF, 0x00, 0xFF, 0x01,
      // 207 DLY: source 5; on 5400.0 s; off from block 2 in minutes (flag 2);
      //      work offset 18; input dynamic; edge 1
      0x05, 0x00, 0xC0, 0xA8, 0x45, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x02, 0x02, 0x12, 0xFF, 0x01,
      // 223 settings: blank off, 1 display point, backlight 10, rotate off, return 7
      0x00, 0x00, 0x01, 0x0A, 0x00, 0x00, 0x00, 0x07, 0x00,
      // 232 display point: block 0, "T1" as segments, monitor + temperature in F,
      //     units "degF", -40.0, 120.0
      0x00, 0xF8, 0xF9, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0A, 'd', 'e', 'g', 'F',
      0x00, 0x00, 0x20, 0xC2, 0x00, 0x00, 0xF0, 0x42,
      // 254 input table: {port 3, block 0}, {port 11, block 1}
      0x03, 0x00, 0x0B, 0x01,
  };
  e.insert(e.end(), code, code + sizeof code);
  return e;
}

// ---- the PIC18 family's image ----

// Device "Dev1", project "Proj", four blocks and one display point (plus
// one naming no block):
//   0 AI "Temp" reg 1, input type 2, units " F" format 1, -40..120, input
//        0..100, filter 3; channel 6 on type 19, 3 on types 20 and 22
//   1 DI "Sw" normally open, manual override; channel 7 on type 19, 14 else
//   2 AV "Set" reg 10, broadcasts, display format 9, 32-bit float register,
//        initial 21.5, manual override
//   3 FX "Calc" "Temp*2"
inline std::unique_ptr<DeviceDefImpl> pic18Device(int32_t devType) {
  std::unique_ptr<DeviceDefImpl> device = newDevice(devType, "Dev1");
  const bool t19 = devType == 19;
  auto* ai = addTo(*device, new AIFncBlkDef("Temp", t19 ? 6 : 3), 1);
  ai->inputType = 2;
  ai->units.setUnitsText(" F");
  ai->units.format = 1;
  ai->units.low = -40.0f;
  ai->units.high = 120.0f;
  ai->inputLow = 0.0;
  ai->inputHigh = 100.0;
  ai->filter = BlkParm::typed(3.0);
  ai->stamp = 0x11223344;
  auto* di = addTo(*device, new DIFncBlkDef("Sw", t19 ? 7 : 14));
  di->normallyOpen = 1;
  di->manualOverride = true;
  di->stamp = 0x00010002;
  auto* av = addTo(*device, new AVFncBlkDef("Set"), 10);
  av->acceptBroadcasts = true;
  av->units.format = 9;
  av->registerFormat = 1;
  av->useInitial = true;
  av->initialValue = 21.5f;
  av->manualOverride = true;
  av->stamp = 0xA0B0C0D0;
  auto* fx = addTo(*device, new FXFncBlkDef("Calc"));
  fx->setExpression("Temp*2");
  fx->stamp = 0;

  DispParmList& d = exampleDisplay(*device);
  d.autoBargraph = 1;
  d.at(0)->user = 1;
  return device;
}

// What differs between the three images.
struct Variant {
  int32_t devType, format;
  uint8_t diPort;      // DI channel 7 on type 19 -> 12; channel 14 on 20, 22 -> 51
  uint8_t fmtDi, fmtAv;  // format flags: format 17 keeps bit 7 / min(format, 2)
  uint8_t fxNv;        // FX non-volatile only up to format 20
  uint8_t codeEnd;     // FX code is 2 bytes longer from format 19 on
  uint8_t workBytes;   // id 51: AI 19 + DI 8 (+ FX 2 from format 19)
  uint8_t inputTable;  // code end + 10 settings + 22 or 26 display bytes
};

inline const Variant kVariants[] = {
    // type fmt  DI    fmtDI fmtAV FX NV code end work inputs
    {19, 17, 0x0C, 0x80, 0x21, 0x08, 210, 27, 242},
    {20, 19, 0x33, 0xF0, 0x93, 0x08, 212, 29, 244},
    {22, 22, 0x33, 0xF0, 0x93, 0xFF, 212, 29, 248},
};

inline void addBytes(std::vector<uint8_t>& e, std::initializer_list<uint8_t> bytes) { e.insert(e.end(), bytes); }

inline std::vector<uint8_t> pic18Image(const Variant& v, const uint8_t stamp[8]) {
  const uint8_t code = v.codeEnd;
  const int32_t size = v.inputTable + 4;
  std::vector<uint8_t> e;
  addBytes(e, {
             0x00, 0x00,            // 0-1   0
             0x18, 0x00,            // 2-3   identification record at 24
             0x59, 0x00,            // 4-5   block table at 89
             0x0F,                  // 6     block record length 15
             0x95, 0x00,            // 7-8   code area at 89 + 4 x 15 = 149
             code, 0x00,            // 9-10  code end
             uint8_t(code + 10), 0x00,  // 11-12 display table behind 10 settings bytes
             uint8_t(v.devType == 22 ? 26 : 22),  // 13 display record length
             0xFF,                  // 14
             v.inputTable, 0x00,    // 15-16 input table
             0x02,                  // 17    input record length
             0x00, 0x01,            // 18-19 image length rounded up to 256
             0x00, 0x00,            // 20-21 no snapshot storage
             uint8_t(v.devType), uint8_t(v.format),
         });
  // 24: identification record, 24-31 stamp bytes 8..15 of the device
  e.insert(e.end(), stamp, stamp + 8);
  addBytes(e, {'P', 'r', 'o', 'j', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 32-47 project
          'D', 'e', 'v', '1', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 48-63 device
          '4', '.', '5', '0', 0, 0, 0, 0,                          // 64-71 version
          4,                                                       // 72 blocks
          4,                                                       // 73 digital bytes
          3,                                                       // 74 analog words
          v.workBytes, 0x00,                                       // 75-76 blocks' work bytes
          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,          // 77-84 password not set
          2,                                                       // 85 input entries
          uint8_t(v.workBytes + 8), 0x00,  // 86-87 manual bits behind 2 FX temporaries
          4});                             // 88 one word of manual bits
  // 89: block table
  // fmt type dix  register   code off  NV index  manual    stamp
  addBytes(e, {0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x44, 0x33, 0x22, 0x11});
  addBytes(e, {v.fmtDi, 0x03, 0x00, 0xFF, 0xFF, 0x13, 0x00, 0xFF, 0xFF, 0x00, 0x01, 0x02, 0x00, 0x01, 0x00});
  addBytes(e, {v.fmtAv, 0x05, 0x01, 0x09, 0x00, 0x17, 0x00, 0x00, 0x00, 0x00, 0x02, 0xD0, 0xC0, 0xB0, 0xA0});
  addBytes(e, {0x00, 0x07, 0x02, 0xFF, 0xFF, 0x1B, 0x00, v.fxNv, uint8_t(v.fxNv == 0xFF ? 0xFF : 0x00), 0xFF, 0x00,
          0x00, 0x00, 0x00, 0x00});
  // 149 AI: type 2, port 11, 0.0, 100.0, filter 2 x 3, work 0 (19 bytes),
  //     filter operand 3.0 constant
  addBytes(e, {0x02, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC8, 0x42, 0x06, 0x00, 0x00, 0x00, 0x00, 0x40, 0x40,
          0x00, 0xFF});
  // 168 DI: port, work 19 (8 bytes), normally open
  addBytes(e, {v.diPort, 0x13, 0x00, 0x01});
  // 172 AV: 21.5
  addBytes(e, {0x00, 0x00, 0xAC, 0x41});
  // 176 FX: 2 instructions, 2 temporaries, from format 19 a work offset 27
  addBytes(e, {0x02, 0x02});
  if (v.format >= 19) addBytes(e, {0x1B, 0x00});
  addBytes(e, {0x03, 0x01, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40,    // MUL
          0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00});  // =
  // settings: blank off, 1 display point, backlight 10, rotate off, return 7,
  // automatic bar graph
  addBytes(e, {0x00, 0x00, 0x01, 0x0A, 0x00, 0x00, 0x00, 0x07, 0x00, 0x01});
  // display point: block 0, label, flags monitor + user + F, units, -40.0, 120.0
  if (v.devType == 22) {
    addBytes(e, {0x00, 'T', '1', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 0x1A, ' ', 'F', ' ', ' ', ' ', ' '});
  } else {
    addBytes(e, {0x00, 'T', '1', ' ', ' ', ' ', ' ', ' ', ' ', 0x1A, ' ', ' ', ' ', 'F'});
  }
  addBytes(e, {0x00, 0x00, 0x20, 0xC2, 0x00, 0x00, 0xF0, 0x42});
  // input table: {port 11, block 0}, {DI port, block 1}
  addBytes(e, {0x0B, 0x00, v.diPort, 0x01});
  EXPECT_EQ(static_cast<int32_t>(e.size()), size);
  return e;
}
