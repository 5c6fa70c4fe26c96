/*
 * Checks a controller reply once, in the constructor, and keeps the outcome for the getters. The
 * header bytes decide between a good reply, an exception and a wrong code; the data is not copied,
 * only pointed at. The texts are formatted into the object's own buffer, so they last as long as
 * it does.
 */
#include "runtime/commands/modbusrsp.h"

#include <new>

#include "qvtoolslib/mbmessage.h"
#include "qvtoolslib/textutil.h"
#include "runtime/commands/qvcommandframe.h"

namespace {

constexpr uint8_t kQvFunction = QVCommandFrame::kFunction;
constexpr uint8_t kQvException = kQvFunction | kMBExceptionBit;
// A gateway in front of the line answers code 11 when the device was silent.
constexpr uint8_t kGatewayReceiveTimeout = 0x0B;

class ModbusRspQVImpl : public ModbusRsp {
 public:
  ModbusRspQVImpl(const uint8_t* pdu, int32_t n) { check(pdu, pdu != nullptr && n > 0 ? n : 0); }
  bool IsOk() override { return ok_; }
  const char* GetErrorText() override { return text_; }
  uint8_t GetCode() override { return code_; }
  int32_t GetLength() override { return length_; }
  const uint8_t* GetData() override { return data_; }

 private:
  void check(const uint8_t* p, int32_t n) {
    // Here and on the gateway timeout the code stays 0 and the data null.
    if (n < 2) {
      formatToBuffer(text_, sizeof text_, "Rsp len(%d), too short.", n);
      return;
    }
    // Comes before the test of byte 0: whatever the first byte says.
    if (p[1] == kGatewayReceiveTimeout) {
      copyString(text_, "Gateway exception(0x0B), Receive timeout", sizeof text_);
      return;
    }
    if (p[0] == kQvException)
      formatToBuffer(text_, sizeof text_, "Exception Response(%02x)  len=%d", p[1], n);
    else if (p[0] == kQvFunction)
      ok_ = true;
    else
      formatToBuffer(text_, sizeof text_, "Wrong QV Rsp code(%02x%02x) len=%d", p[0], p[1], n);
    // Set for exceptions and wrong codes too, so only ok_ tells a good reply.
    code_ = p[1];
    data_ = p + 2;
    length_ = n - 2;
  }

  char text_[256] = {};
  bool ok_ = false;
  uint8_t code_ = 0;
  const uint8_t* data_ = nullptr;
  int32_t length_ = 0;
};

}  // namespace

// The caller owns the object; null means the allocation failed.
ModbusRsp* newModbusRsp(const uint8_t* pdu, int32_t length) {
  return new (std::nothrow) ModbusRspQVImpl(pdu, length);
}
