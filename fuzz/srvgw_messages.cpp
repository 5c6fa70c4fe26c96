// The server-gateway messages over arbitrary bytes, as each end reads
// them: the first four bytes are the message type (little-endian), the rest
// the payload. The server end answers it (a 1001 after a login it makes
// itself) from a transport that echoes the request; the client end reads it
// as the reply to a transaction.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qvtoolslib/mbresult.h"
#include "qvtoolslib/md5hash.h"
#include "runtime/transports/netresult.h"
#include "runtime/qvnet.h"
#include "runtime/srvgwproto.h"

namespace {

class EchoNet : public qvNet {
 public:
  MBResult* Transaction(uint8_t, const uint8_t* pdu, int32_t length, bool, int32_t) override {
    if (length > 0 && (pdu[0] & 0x80) != 0) return newMBResultError("refused", kMBTimeOut);
    return newMBResultCopied(pdu, length, pdu, length, 0);
  }
  const uint8_t* GetLastRequest(int32_t& length) override {
    length = 0;
    return nullptr;
  }
  const uint8_t* GetLastResponse(int32_t& length) override {
    length = 0;
    return nullptr;
  }
  void Close() override {}
  void Lock() override {}
  void Unlock() override {}
  const char* GetName() override { return "echo"; }
  void SetServer(const qvNetSettings&) override {}
};

void logIn(ServerGatewaySession& session) {
  uint32_t type = 0;
  std::vector<uint8_t> out;
  session.Handle(kSrvGwSaltRequest, nullptr, 0, type, out);
  std::unique_ptr<Hash> digest(newMD5Hash((session.Salt() + "pw").c_str()));
  std::vector<uint8_t> login(digest->Data(), digest->Data() + 16);
  login.insert(login.end(), {'o', 'p', 0});
  session.Handle(kSrvGwAuthorise, login.data(), static_cast<int32_t>(login.size()), type, out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  qvNet::SetRequestPauseMs(0);
  const uint32_t type = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                        static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
  const uint8_t* payload = data + 4;
  const int32_t length = static_cast<int32_t>(size - 4);

  EchoNet net;
  ServerGatewaySession session(&net, "op", "pw");
  if (type == kSrvGwTransaction) logIn(session);
  uint32_t replyType = 0;
  std::vector<uint8_t> reply;
  session.Handle(type, payload, length, replyType, reply);
  if (reply.size() > 256 + 1024) __builtin_trap();

  char text[1024];
  std::unique_ptr<MBResult> result(readServerGatewayReply(type, payload, length, "127.0.0.1", 2020, text, sizeof text));
  if (result && result->GetPduLength() > 0 && result->GetPdu() == nullptr) __builtin_trap();
  return 0;
}
