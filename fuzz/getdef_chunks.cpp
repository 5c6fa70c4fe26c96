// Any sequence of replies to GetDef: the input is a list of replies, each a
// byte that picks the reply id (a data reply, done, an error text or a
// status), a 16-bit length (least significant byte first) and that many
// reply bytes; the last reply repeats. GetDef may neither read nor store
// beyond a reply or its announced total, and a definition it returns is
// whole.
#include <cstdint>
#include <vector>

#include "RemoteQV/ctrlrtremote_impl.h"
#include "RemoteQV/txnclient.h"
#include "model/controllerdef.h"
#include "qvtoolslib/blob.h"
#include "qvtoolslib/countedptr.h"

namespace {

struct Reply {
  int32_t id = 0;
  std::vector<uint8_t> bytes;
};

class ScriptedClient : public QVTransactionClient {
 public:
  explicit ScriptedClient(const std::vector<Reply>& replies) : replies_(replies) {}
  void SetClientName(const char*) override {}
  int32_t Transact(int32_t commandId, Blob*, CountedPtr<Blob>& reply, int32_t) override {
    const Reply& r = replies_[next_ < replies_.size() ? next_++ : replies_.size() - 1];
    reply = CountedPtr<Blob>(newBlobImplCopy(r.bytes.data(), static_cast<int32_t>(r.bytes.size())));
    return r.id != 0 ? r.id : commandId;
  }

 private:
  const std::vector<Reply>& replies_;
  size_t next_ = 0;
};

QVTransactionClient* connect(void* context, char*, int32_t) {
  return new ScriptedClient(*static_cast<std::vector<Reply>*>(context));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  static constexpr int32_t kIds[] = {0, 0, 0, 22101, 1, 10};
  std::vector<Reply> replies;
  size_t at = 0;
  while (at + 3 <= size) {
    Reply r;
    r.id = kIds[data[at] % 6];
    size_t n = static_cast<size_t>(data[at + 1]) | static_cast<size_t>(data[at + 2]) << 8;
    at += 3;
    n = n < size - at ? n : size - at;
    r.bytes.assign(data + at, data + at + n);
    at += n;
    replies.push_back(std::move(r));
  }
  if (replies.empty()) return 0;
  ControllerRTRemoteScripted rt("fuzz", connect, &replies);
  ControllerDef* def = nullptr;
  if (rt.GetDef(def).IsOk() && def == nullptr) __builtin_trap();
  if (def != nullptr) def->commCount();
  return 0;
}
