// Any reply to the upload-status poll: the first byte picks the reply id
// (the status record's, an error text, a status, done or another id), the
// rest is the reply. Two polls: the first sees a page, the second the
// fuzzed reply; neither may read beyond the reply.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "RemoteQV/pollprogramupload.h"
#include "RemoteQV/txnclient.h"
#include "model/asyncprogress.h"
#include "qvtoolslib/blob.h"
#include "qvtoolslib/countedptr.h"

namespace {

// Record 14101 {page 1, of 4, no error, empty text, not done}.
std::vector<uint8_t> firstPage() {
  std::vector<uint8_t> b = {0x15, 0x37, 0, 0, 100, 0, 0, 0, 10, 1, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 0};
  b.resize(b.size() + 256, 0);
  b.push_back(0);
  return b;
}

class ScriptedClient : public QVTransactionClient {
 public:
  ScriptedClient(int32_t id, std::vector<uint8_t> bytes) : id_(id), bytes_(std::move(bytes)) {}
  void SetClientName(const char*) override {}
  int32_t Transact(int32_t commandId, Blob*, CountedPtr<Blob>& reply, int32_t) override {
    const bool first = calls_++ == 0;
    const std::vector<uint8_t>& b = first ? page_ : bytes_;
    reply = CountedPtr<Blob>(newBlobImplCopy(b.data(), static_cast<int32_t>(b.size())));
    return first ? commandId : id_;
  }

 private:
  int32_t id_;
  std::vector<uint8_t> bytes_;
  std::vector<uint8_t> page_ = firstPage();
  int calls_ = 0;
};

class Quiet : public AsyncProgressMonitor {
 public:
  void progress(int32_t, int32_t) override {}
  void error(const char* text, int32_t, int32_t) override {
    for (const char* p = text; *p != 0; ++p) {
    }
  }
  void complete() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 16) return 0;
  static constexpr int32_t kIds[] = {14101, 1, 10, 22101, 11103};
  auto client = std::make_shared<ScriptedClient>(kIds[data[0] % 5], std::vector<uint8_t>(data + 1, data + size));
  DefCord cord;
  cord.clear();
  Quiet monitor;
  PollProgramUpload poller(&monitor, client, std::make_shared<std::mutex>(), cord);
  if (!poller.Poll()) __builtin_trap();
  poller.Poll();
  return 0;
}
