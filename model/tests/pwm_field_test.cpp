// A PWM whose input field fills all 16 bytes with no NUL: a head of 8
// ("--none--", blanks or a block's name) and an f(x) text of 8 behind it,
// as older projects and edited files carry them. The field is loaded whole,
// saved byte for byte, and compiled from its whole text.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "model/fxcompiler.h"
#include "model/tests/block_helpers.h"
#include "model/tests/prog_helpers.h"

namespace {

struct FullPwmField {
  const char* bytes;  // all 16, no NUL
  const char* text;   // what runs from byte 8
  float constant;     // the constant the text adds to or divides by
};

const FullPwmField kFullPwmFields[] = {
    {"--none--Duty+100", "Duty+100", 100.0f},
    {"        Duty+100", "Duty+100", 100.0f},
    {"SetpointTint/2.5", "Tint/2.5", 2.5f},
};

// The stored block: a PWM "P" whose linked input's field holds the bytes.
std::vector<uint8_t> storedPwm(const FullPwmField& c) {
  PWMFncBlkDef pwm("P");
  pwm.input = BlkParm::make("", 0.0, true);
  std::memcpy(pwm.input.source, c.bytes, kBlockNameSize);
  return blockBytes(&pwm);
}

// The name record 1001 that carries the field, inside the stored block.
std::vector<uint8_t> fieldRecord(const char* bytes) {
  std::vector<uint8_t> r;
  appendLE32(r, 1001);
  appendLE32(r, 120);
  appendLE32(r, kBlockNameSize);
  r.insert(r.end(), bytes, bytes + kBlockNameSize);
  return r;
}

TEST(PwmFullField, LoadsWholeAndSavesTheSameBytes) {
  for (const FullPwmField& c : kFullPwmFields) {
    const std::vector<uint8_t> bytes = storedPwm(c);
    const std::vector<uint8_t> field = fieldRecord(c.bytes);
    ASSERT_NE(std::search(bytes.begin(), bytes.end(), field.begin(), field.end()), bytes.end()) << c.bytes;

    std::unique_ptr<FncBlkDef> back(readBlock(bytes));
    auto* pwm = dynamic_cast<PWMFncBlkDef*>(back.get());
    ASSERT_NE(pwm, nullptr) << c.bytes;
    EXPECT_EQ(std::string(pwm->input.source), c.bytes);
    PWMFncBlkDef::ExpressionText text = {};
    pwm->getExpressionText(text);
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(blockBytes(back.get()), bytes) << c.bytes << ": a save without change is byte for byte the load";
  }
}

// The PWM's f(x) code (behind its 14 bytes: the instruction count, the
// temporaries, then 16 bytes an instruction) holds the text's constant as
// an operand: 100 for "Duty+100", not 10.
TEST(PwmFullField, CompilesTheWholeText) {
  for (const FullPwmField& c : kFullPwmFields) {
    auto d = newDevice(3);
    for (const char* name : {"Duty", "Tint", "Setpoint"}) addTo(*d, new AVFncBlkDef(name));
    std::unique_ptr<FncBlkDef> loaded(readBlock(storedPwm(c)));
    ASSERT_NE(loaded, nullptr);
    addTo(*d, static_cast<PWMFncBlkDef*>(loaded.release()));
    std::string error;
    ImagePtr image = compile(*d, 14, "Proj", &error);
    ASSERT_TRUE(image) << c.bytes << ": " << error;
    const int32_t blocks = image->data()[24 + 48];
    const std::vector<uint8_t> code = span(codeOf(*image, 3), codeLength(*image, 3, blocks));
    ASSERT_GE(code.size(), 16u) << c.bytes;
    const int32_t instructions = code[14];
    ASSERT_GE(instructions, 1) << c.bytes;
    ASSERT_EQ(code.size(), 16u + 16u * static_cast<size_t>(instructions)) << c.bytes;
    std::vector<uint8_t> constant{FXO_CONSTANT};
    const std::vector<uint8_t> bits = f32Bytes(c.constant);
    constant.insert(constant.end(), bits.begin(), bits.end());
    bool found = false;
    for (int32_t i = 0; i < instructions; ++i) {
      for (int32_t at : {6, 11}) {
        const uint8_t* operand = code.data() + 16 + 16 * i + at;
        found = found || std::equal(constant.begin(), constant.end(), operand);
      }
    }
    EXPECT_TRUE(found) << c.bytes << ": no operand holds " << c.constant;
  }
}

}  // namespace
