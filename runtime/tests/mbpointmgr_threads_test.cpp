// Subscriptions, values and reads come from other threads while the
// scanner thread steps the point managers (run under ThreadSanitizer too).
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "runtime/device/mbscanmgr.h"
#include "runtime/device/mbwritemgr.h"
#include "runtime/qvnet.h"
#include "testing/fakes/runtime/fakeqvnet.h"

namespace {

// Scope guard for the pause between requests, which is set through a static call and not on one
// net object. The constructor sets 0 ms; the destructor sets 20 ms again even if the test body
// leaves early.
struct PauseOff {
  PauseOff() { qvNet::SetRequestPauseMs(0); }
  ~PauseOff() { qvNet::SetRequestPauseMs(20); }
};

}  // namespace

TEST(MBPointManagers, OtherThreadsSubscribeAndReadWhileTheScannerSteps) {
  PauseOff pause;
  FakeQvNet net;
  // The low byte of i keeps the value in one byte: reply 300 carries 44.
  for (int i = 0; i < 4000; ++i) net.QueueReply({3, 2, 0, static_cast<uint8_t>(i & 0xFF)});
  std::unique_ptr<MBScanMgr> scan(newMBScanMgr());
  std::unique_ptr<MBWriteMgr> write(newMBWriteMgr());
  std::atomic<bool> stop{false};

  // Step runs on this thread alone. A false from Step ends a pass, and stop is looked at between
  // passes.
  std::thread scanner([&] {
    while (!stop) {
      while (scan->Step(&net)) {
      }
      while (write->Step(&net)) {
      }
    }
  });
  std::vector<std::thread> users;
  for (int owner = 1; owner <= 3; ++owner) {
    users.emplace_back([&, owner] {
      for (int round = 0; round < 200; ++round) {
        // The owner number is also the device, so no two user threads share a point; registers run
        // from 1 to 5.
        const MBPointKey read(owner, 3, round % 5 + 1, 0, "Line1");
        const MBPointKey out(owner, 6, round % 5 + 1, 0, "Line1");
        scan->Subscribe(owner, read);
        write->Subscribe(owner, out);
        write->SetValue(round, out);
        int32_t value = 0;
        uint64_t time = 0;
        // Must succeed wherever the scanner is, because this thread subscribed the point just
        // above and nobody else drops this owner.
        EXPECT_TRUE(scan->GetValue(read, value, time));
        bool written = false;
        EXPECT_TRUE(write->GetState(written, time, out));
        // Rounds 6, 13, 20 and so on drop the owner's points, so the next round creates them again
        // under the running scanner.
        if (round % 7 == 6) {
          scan->Unsubscribe(owner);
          write->Unsubscribe(owner);
        }
      }
    });
  }
  // The users end first, so the scanner steps for as long as they work; the net is read after its
  // thread has ended.
  for (auto& t : users) t.join();
  stop = true;
  scanner.join();
  EXPECT_FALSE(net.Requests().empty());
}
