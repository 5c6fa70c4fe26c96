// Hands arbitrary replies to every controller command, the value scans
// included (up to their twelve pieces), through the scripted net. The input
// is a list of steps: a state byte (below 0xC0 a complete reply, else the
// state byte % 6: 0 no result, 2 to 5 a failure), a length byte and that
// many reply bytes. Each command starts at another step and goes on through
// the list. The destination buffers are exactly as large as the command is
// told, so the sanitizer sees any write outside them.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "qvtoolslib/mbresult.h"
#include "runtime/commands/qvcommands.h"
#include "runtime/qvnet.h"
#include "scripted_steps.h"
#include "testing/fakes/runtime/fakeqvnet.h"

namespace {

using fuzzsteps::queueFrom;
using fuzzsteps::readSteps;
using fuzzsteps::Step;

void mustEndInside(const char* text, size_t size) {
  if (strnlen(text, size) >= size) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qvNet::SetRequestPauseMs(0);
  const std::vector<Step> steps = readSteps(data, size);
  if (steps.empty()) return 0;
  const int32_t a = data[0];
  const std::vector<std::function<void(FakeQvNet&, RTStatus&)>> commands = {
      [](FakeQvNet& n, RTStatus& st) {
        DeviceIdentRecord ident;
        cmdIdentScan(st, &n, 1, ident);
        mustEndInside(ident.text1, sizeof ident.text1);
        mustEndInside(ident.text2, sizeof ident.text2);
        mustEndInside(ident.text3, sizeof ident.text3);
      },
      [](FakeQvNet& n, RTStatus& st) { cmdIdentCheck(st, &n, 1); },
      [a](FakeQvNet& n, RTStatus& st) {
        std::vector<uint8_t> table(static_cast<size_t>(a * 4 + 1));
        cmdDevScan(st, &n, 1, table.data(), static_cast<int32_t>(table.size()), a % 17);
      },
      [a](FakeQvNet& n, RTStatus& st) {
        std::vector<uint8_t> table(static_cast<size_t>(a + 3));
        cmdDevScan2(st, &n, 1, a % 12, table.data(), static_cast<int32_t>(table.size()));
      },
      [a](FakeQvNet& n, RTStatus& st) {
        std::vector<uint8_t> image(static_cast<size_t>(a * 7 + 120));
        int32_t count = 0;
        cmdDevScanBytes(st, &n, 1, image.data(), static_cast<int32_t>(image.size()), count);
        if (count < 0 || count > static_cast<int32_t>(image.size())) std::abort();
      },
      [a](FakeQvNet& n, RTStatus& st) {
        std::vector<uint8_t> area(static_cast<size_t>(a % 40));
        int32_t count = 0;
        cmdScanManualOverride(st, &n, 1, area.data(), static_cast<int32_t>(area.size()), count);
      },
      [](FakeQvNet& n, RTStatus& st) {
        PreConfigRecord rec;
        cmdPreConfig(st, &n, 1, rec);
        mustEndInside(rec.password, sizeof rec.password);
      },
      [](FakeQvNet& n, RTStatus& st) {
        SYSTEMTIME t;
        cmdReadClock(st, &n, 1, t);
      },
      [](FakeQvNet& n, RTStatus& st) {
        int32_t model = 0;
        cmdReadModel(st, &n, 1, model);
      },
      [](FakeQvNet& n, RTStatus& st) { cmdSetValue(st, &n, 1, 3, 1.5f); },
      [](FakeQvNet& n, RTStatus& st) {
        const uint8_t page[64] = {};
        cmdProgramUpload(st, &n, 1, page, 64, 0, 1);
      },
      [](FakeQvNet& n, RTStatus& st) { cmdDeviceReset(st, &n, 1); },
      [](FakeQvNet& n, RTStatus& st) { cmdAddressChange(st, &n, 1, 2); },
      [](FakeQvNet& n, RTStatus& st) { cmdSetISPMode(st, &n, 1); },
      [](FakeQvNet& n, RTStatus& st) { cmdSetModbusMode(st, &n, 1, 1); },
      [](FakeQvNet& n, RTStatus& st) {
        SYSTEMTIME t;
        cmdWriteClock(st, &n, 1, t);
      },
      [](FakeQvNet& n, RTStatus& st) { cmdSetVDDMode(st, &n, 1, 1); },
      [](FakeQvNet& n, RTStatus& st) { cmdWriteManOverride(st, &n, 1, 1, 1); },
      [](FakeQvNet& n, RTStatus& st) { cmdClearNV(st, &n, 1); },
  };
  for (size_t i = 0; i < commands.size(); ++i) {
    FakeQvNet net;
    queueFrom(net, steps, i);
    RTStatus st;
    commands[i](net, st);
    mustEndInside(st.text, sizeof st.text);
    // A scan asks for at most twelve pieces.
    if (net.Requests().size() > 12) std::abort();
  }
  return 0;
}
