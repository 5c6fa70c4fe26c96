// Verdicts on replies: controller-command replies (function code 70) and
// the standard read and write functions 1 to 6.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qvtoolslib/mbresult.h"
#include "runtime/commands/mbresponse.h"
#include "runtime/commands/modbusrsp.h"
#include "testing/fakes/runtime/fakeqvnet.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One PDU for ModbusRsp with the verdict it must produce. `code` is the PDU's second byte and
// `dataLength` counts what follows it, even for exceptions and wrong function codes. Both stay 0
// when the PDU is too short or is a gateway exception.
struct RspCase {
  const char* what;
  Bytes pdu;
  bool ok;
  std::string text;
  uint8_t code;
  int32_t dataLength;
};

// State 1 is a transaction that completed, so the verdict depends on the PDU alone. The caller
// owns the result.
std::unique_ptr<MBResult> reply(const Bytes& pdu) { return std::unique_ptr<MBResult>(newScriptedResult(1, pdu, "")); }

// A transaction that ended in `state`, with an empty PDU, so only the state and the text can shape
// the verdict.
std::unique_ptr<MBResult> failure(int32_t state, const char* text) {
  return std::unique_ptr<MBResult>(newScriptedResult(state, {}, text));
}

}  // namespace

TEST(ModbusRsp, ControllerReplyVerdicts) {
  // 0xC6 is 0x46 (70) with the high bit 0x80 set, which marks an exception: {0xC6, 0x02, 0x00}
  // gives code 2 and one data byte. A second byte of 0x0B is judged ahead of the first byte, so
  // 0x83 in front of it still reads as a gateway time-out and not as a wrong function.
  const RspCase cases[] = {
      {"empty", {}, false, "Rsp len(0), too short.", 0, 0},
      {"one byte", {0x46}, false, "Rsp len(1), too short.", 0, 0},
      {"gateway time-out", {0x46, 0x0B, 0x01}, false, "Gateway exception(0x0B), Receive timeout", 0, 0},
      {"gateway time-out, any first byte", {0x83, 0x0B}, false, "Gateway exception(0x0B), Receive timeout", 0, 0},
      {"exception", {0xC6, 0x02, 0x00}, false, "Exception Response(02)  len=3", 2, 1},
      {"wrong function", {0x03, 0x02}, false, "Wrong QV Rsp code(0302) len=2", 2, 0},
      {"wrong function, hex lower case", {0xAB, 0xCD, 1, 2}, false, "Wrong QV Rsp code(abcd) len=4", 0xCD, 2},
      {"good", {0x46, 0x43, 9, 8, 7}, true, "", 0x43, 3},
      {"good, no data", {0x46, 0x01}, true, "", 0x01, 0},
  };
  for (const auto& c : cases) {
    std::unique_ptr<ModbusRsp> r(newModbusRsp(c.pdu.data(), static_cast<int32_t>(c.pdu.size())));
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->IsOk(), c.ok) << c.what;
    EXPECT_EQ(std::string(r->GetErrorText()), c.text) << c.what;
    EXPECT_EQ(r->GetCode(), c.code) << c.what;
    EXPECT_EQ(r->GetLength(), c.dataLength) << c.what;
    // GetData points into the caller's buffer, past the two header bytes, and is no copy: the PDU
    // must outlive the ModbusRsp.
    if (c.dataLength > 0) {
      EXPECT_EQ(r->GetData(), c.pdu.data() + 2) << c.what;
    }
  }
}

TEST(ModbusRsp, NullPduIsEmpty) {
  // The length of 5 is ignored when the pointer is null, so the text reports 0 bytes.
  std::unique_ptr<ModbusRsp> r(newModbusRsp(nullptr, 5));
  EXPECT_FALSE(r->IsOk());
  EXPECT_STREQ(r->GetErrorText(), "Rsp len(0), too short.");
}

TEST(MBResponse, ReadVerdicts) {
  struct Case {
    const char* what;
    int function;
    Bytes pdu;
    // 0 for an accepted reply, 101 for one that arrived but was rejected.
    int32_t status;
    std::string text;
    uint16_t value;
  };
  // Registers come high byte first: 0x12, 0x34 reads as 0x1234. A coil is one bit, so 0xFE, with
  // bit 0 clear, reads as 0 although the byte is not zero. Exception code 0x0B is the last with a
  // text of its own; 0x0C already falls to the unknown one.
  const Case cases[] = {
      {"holding word", 3, {0x03, 0x02, 0x12, 0x34}, 0, "", 0x1234},
      {"input word", 4, {0x04, 0x02, 0xFF, 0xFE}, 0, "", 0xFFFE},
      {"coil on", 1, {0x01, 0x01, 0x01}, 0, "", 1},
      {"coil bit 0 only", 2, {0x02, 0x01, 0xFE}, 0, "", 0},
      {"exception", 3, {0x83, 0x02}, 101, "MB READ_HOLDING_REG Exception:ILLEGAL DATA ADDRESS", 0},
      {"exception 11", 4, {0x84, 0x0B}, 101, "MB READ_INPUT_REG Exception:No Responce", 0},
      {"exception above 11", 1, {0x81, 0x0C}, 101, "MB READ_COIL Exception:Unknown Exception code", 0},
      {"exception code alone", 3, {0x83}, 101, "MB READ_HOLDING_REG Bad Response", 0},
      {"other function", 3, {0x04, 0x02, 0, 1}, 101, "MB READ_HOLDING_REG Wrong response function code=0x4", 0},
      {"empty", 2, {}, 101, "MB READ_DISCRETE_INPUT Zero length response", 0},
      {"function only", 3, {0x03}, 101, "MB READ_HOLDING_REG invalid response length", 0},
      // The byte count must be what one point needs, and be there.
      {"count 1 for a register", 3, {0x03, 0x01, 0x12}, 101, "MB READ_HOLDING_REG invalid response length", 0},
      {"count beyond the PDU", 4, {0x04, 0x02, 0x12}, 101, "MB READ_INPUT_REG invalid response length", 0},
      {"count 0 for a coil", 1, {0x01, 0x00}, 101, "MB READ_COIL invalid response length", 0},
      {"coil count 1 without the byte", 1, {0x01, 0x01}, 101, "MB READ_COIL invalid response length", 0},
      {"count 2 for a coil", 2, {0x02, 0x02, 0x01, 0x00}, 101, "MB READ_DISCRETE_INPUT invalid response length", 0},
  };
  for (const auto& c : cases) {
    // The response gets a raw pointer; `result` keeps ownership and, declared first, is destroyed
    // last.
    auto result = reply(c.pdu);
    std::unique_ptr<MBResponse> r;
    switch (c.function) {
      case 1: r.reset(new MBReadCoilRegResponse(result.get())); break;
      case 2: r.reset(new MBReadDiscreteRegResponse(result.get())); break;
      case 3: r.reset(new MBReadHoldingRegResponse(result.get())); break;
      default: r.reset(new MBReadInputRegResponse(result.get())); break;
    }
    EXPECT_EQ(r->GetStatus(), c.status) << c.what;
    EXPECT_EQ(std::string(r->GetErrorText()), c.text) << c.what;
    // A rejected reply yields 0 even where data bytes arrived, as with the lone 0x12 after a count
    // of 2.
    EXPECT_EQ(r->GetValue(0), c.value) << c.what;
  }
}

TEST(MBResponse, ValuesOutsideTheReplyAreZero) {
  auto result = reply({0x03, 0x02, 0x12, 0x34});
  MBReadHoldingRegResponse r(result.get());
  EXPECT_EQ(r.GetValue(1), 0);
  EXPECT_EQ(r.GetValue(-1), 0);
  // For coils the index counts bits: 0x81 has bits 0 and 7 set, so index 7 is 1, and index 8 lies
  // past the single data byte.
  auto coils = reply({0x01, 0x01, 0x81});
  MBReadCoilRegResponse c(coils.get());
  EXPECT_EQ(c.GetValue(7), 1);
  EXPECT_EQ(c.GetValue(8), 0);
}

TEST(MBResponse, WriteVerdicts) {
  struct Case {
    const char* what;
    int function;
    Bytes pdu;
    // The register and value of the request, which the reply must echo in bytes 1-2 and 3-4.
    uint16_t reg;
    int16_t value;
    int32_t status;
    std::string text;
  };
  // Values are compared as 16 bits: -200 is 0xFF38 on the wire, and a coil switched on is 0xFF00,
  // hence the cast to a signed type. The two mismatch rows differ from the request in one field
  // each, so each text can be tied to its own check.
  const Case cases[] = {
      {"echo", 6, {0x06, 0x00, 0x10, 0xFF, 0x38}, 0x10, -200, 0, ""},
      {"coil echo", 5, {0x05, 0x00, 0x03, 0xFF, 0x00}, 3, static_cast<int16_t>(0xFF00), 0, ""},
      {"other register, same value", 6, {0x06, 0x00, 0x11, 0x00, 0x05}, 0x10, 5, 101,
       "MB WRITE_SINGLE_REG wrong register response"},
      {"other value", 6, {0x06, 0x00, 0x10, 0x00, 0x06}, 0x10, 5, 101, "MB WRITE_SINGLE_REG wrong value response"},
      {"short echo", 5, {0x05, 0x00, 0x03, 0xFF}, 3, 0, 101, "MB WRITE_SINGLE_COIL invalid response length"},
      {"exception", 6, {0x86, 0x04}, 1, 1, 101, "MB WRITE_SINGLE_REG Exception:SLAVE DEVICE FAILURE"},
  };
  for (const auto& c : cases) {
    auto result = reply(c.pdu);
    std::unique_ptr<MBResponse> r;
    if (c.function == 5)
      r.reset(new MBWriteCoilRegResponse(result.get(), c.reg, c.value));
    else
      r.reset(new MBWriteSingleRegResponse(result.get(), c.reg, c.value));
    EXPECT_EQ(r->GetStatus(), c.status) << c.what;
    EXPECT_EQ(std::string(r->GetErrorText()), c.text) << c.what;
    // A write has no value to read back, so even a good echo gives 0.
    EXPECT_EQ(r->GetValue(0), 0) << c.what;
  }
}

TEST(MBResponse, FailedTransactionsKeepTheirState) {
  struct Case {
    int32_t state;
    const char* text;
  };
  // The transaction's own state passes through as the status instead of becoming 101, so a caller
  // can still tell a time-out from a rejected reply.
  const Case cases[] = {{2, "TCPIP Network Time-out"}, {3, "Comm read error"}, {4, "Cannot open COM7"},
                        {5, "CRC error"}};
  for (const auto& c : cases) {
    auto result = failure(c.state, c.text);
    MBReadHoldingRegResponse r(result.get());
    EXPECT_EQ(r.GetStatus(), c.state);
    EXPECT_EQ(std::string(r.GetErrorText()), std::string("MB READ_HOLDING_REG Response Error: ") + c.text);
    EXPECT_EQ(r.GetValue(0), 0);
  }
  // A missing result counts as a request that was not sent, and the constructor must accept the
  // null pointer.
  MBWriteSingleRegResponse none(nullptr, 1, 1);
  EXPECT_EQ(none.GetStatus(), kMBNotSent);
  EXPECT_FALSE(none.IsOk());
}
