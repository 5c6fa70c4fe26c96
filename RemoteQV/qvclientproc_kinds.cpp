// The two kinds of client processor: through the cloud relay and straight
// at a server. They differ only in the connection sequence.
#include <new>

#include "RemoteQV/ncconnect.h"
#include "RemoteQV/qvclientproc_impl.h"
#include "qvtoolslib/textutil.h"

namespace {

// Supplies the connection step that the shared Connect calls, one class for the relay and one for
// a direct address. Each keeps its own copy of the address texts, because a reconnection can come
// with any later command, when the caller's strings may be gone.
class QVClientProcessorCloud : public QVClientProcessorImpl {
 public:
  explicit QVClientProcessorCloud(const char* cloudName) { copyString(cloudName_, cloudName, sizeof cloudName_); }

 protected:
  // Any server version is taken here.
  bool Open(std::atomic<bool>& offline, CountedPtr<SHPSocket>& socket, int32_t& version, char* errorText,
            int32_t size) override {
    NCConnection c;
    const bool ok = connectNCViaCloud(cloudName_, false, offline, c, errorText, size);
    socket = c.socket;
    version = c.serverVersion;
    return ok;
  }

 private:
  char cloudName_[256] = {};
};

class QVClientProcessorDirect : public QVClientProcessorImpl {
 public:
  QVClientProcessorDirect(const char* host, int32_t port, const char* expectedName) : port_(port) {
    copyString(host_, host, sizeof host_);
    copyString(expectedName_, expectedName, sizeof expectedName_);
  }

 protected:
  bool Open(std::atomic<bool>& offline, CountedPtr<SHPSocket>& socket, int32_t& version, char* errorText,
            int32_t size) override {
    NCConnection c;
    // The factory stores a missing name as empty; here it becomes null again, the form in which no
    // particular name is asked of the ping.
    const char* expected = expectedName_[0] != '\0' ? expectedName_ : nullptr;
    const bool ok = connectNCDirect(host_, port_, expected, true, offline, c, errorText, size);
    // Copied after a failure as well: the socket is then empty, but a refused version such as 131
    // still gets through.
    socket = c.socket;
    version = c.serverVersion;
    return ok;
  }

 private:
  char host_[256] = {};
  int32_t port_;
  char expectedName_[256] = {};
};

}  // namespace

// The caller owns the result, null when memory runs out. No connection is made before the first
// command is sent.
QVClientProcessor* newQVClientProcessorCloud(const char* cloudName) {
  return new (std::nothrow) QVClientProcessorCloud(cloudName != nullptr ? cloudName : "");
}

QVClientProcessor* newQVClientProcessorDirect(const char* host, int32_t port, const char* expectedName) {
  return new (std::nothrow)
      QVClientProcessorDirect(host != nullptr ? host : "", port, expectedName != nullptr ? expectedName : "");
}
