// Feeds arbitrary datagrams to the log viewer command reader and the log
// record reader: neither may read outside the datagram.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "qvtoolslib/logrecord.h"
#include "qvtoolslib/msgmgrtrans_udp.h"

namespace {

class NameChecker : public MsgMgrTransportParent {
 public:
  void EnableType(int t) override { sink_ += t; }
  void DisableType(int t) override { sink_ -= t; }
  void RemoveName(const char* n) override { sink_ += static_cast<int>(std::strlen(n)); }
  void AddName(const char* n) override { sink_ -= static_cast<int>(std::strlen(n)); }

 private:
  int sink_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  // An exact-size copy, so that any read past the end is caught.
  std::vector<uint8_t> bytes(data, data + size);
  NameChecker parent;
  dispatchLogViewerCommand(bytes.data(), static_cast<int>(bytes.size()), &parent);
  LogRecord record;
  if (logRecordDecode(bytes.data(), static_cast<int>(bytes.size()), &record)) {
    char line[600];
    logRecordFormatLine(&record, line, sizeof line);
  }
  return 0;
}
