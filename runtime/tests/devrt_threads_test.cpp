// Two device runtimes of one comm (the first reads a block of the second)
// used from several threads at once, as the program does: the scanner
// scanning both under the line lock, readers polling values and opening
// temporary scans, a writer, mode changes, and the real history recorder
// adding and removing its scan requests. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Hist/histrecorder_impl.h"
#include "testing/runtime/devrt_fixture.h"

namespace {

// The comm: requests go to its other device, suspension to both.
class TwoDeviceComm : public DevRTParent {
 public:
  void AddScanRequests(const void* owner, const DeviceAddressSet& a) override {
    if (a.count(7) != 0 && second != nullptr) second->AddScanRequest(owner, 0);
  }
  void RemoveScanRequests(const void* owner, const DeviceAddressSet& a) override {
    if (a.count(7) != 0 && second != nullptr) second->RemoveScanRequest(owner);
  }
  void SubscribeMBScanSet(const void*, const MBSourceSet&) override {}
  void UnsubscribeMBScanAll(const void*) override {}
  void SubscribeBCScan(const void*, const DeviceBlockRefSet&) override {}
  void UnsubscribeBCScan(const void*) override {}
  void SuspendAllScans() override {
    if (first != nullptr) first->SuspendScans();
    if (second != nullptr) second->SuspendScans();
  }
  DevRT* first = nullptr;
  DevRT* second = nullptr;
};

}  // namespace

TEST(DevRTThreads, ReadersScannerWriterAndRecorderTogether) {
  qvNet::SetRequestPauseMs(0);
  FakeClock clock;
  FakeCommParent commDef;
  CountedPtr<DeviceDef> defA = makeDevice({{BT_AV, "T", 1, 1, true}, {BT_DV, "P", 2, 0, false}}, SCAN_AUTO, true,
                                          &commDef);
  CountedPtr<DeviceDef> defB = makeDevice({{BT_AV, "X", 1, 0, false}}, SCAN_AUTO, false, &commDef);
  defB->setAddress(7);
  const uint64_t stampA = programStamp(defA.get());
  const uint64_t stampB = programStamp(defB.get());

  FakeQvNet net;
  net.KeepRequests(false);
  std::atomic<int> n{0};
  net.SetResponder([&](uint8_t address, const std::vector<uint8_t>& pdu) -> Bytes {
    switch (pdu[1]) {
      case 0x03: return identReply(address == 7 ? stampB : stampA);
      case 0x04:
        if (++n % 7 == 0) return {};  // now and then a time-out
        return scanReply(address == 7 ? defB.get() : defA.get(), {{"T", 1.5f}, {"X", 2.0f}});
      case 0x22: return overrideReply({1, 0, 0, 0});
      default: return {0x46, 'A'};
    }
  });

  CountedPtr<HistRecorderRTImpl> recorder(new HistRecorderRTImpl(false));
  TwoDeviceComm comm;
  {
    CountedPtr<DevRT> b(newDevRT(defB.get(), &comm, 5.0, recorder));
    comm.second = b.get();
    CountedPtr<DevRT> a(newDevRT(defA.get(), &comm, 5.0, recorder));
    comm.first = a.get();

    std::mutex line;
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {  // the scanner
      for (int i = 0; i < 400; ++i) {
        {
          std::lock_guard<std::mutex> hold(line);
          a->Scan(&net);
          b->Scan(&net);
        }
        clock.AdvanceMs(250);
      }
      stop = true;
    });
    for (int r = 0; r < 3; ++r) {
      threads.emplace_back([&, r] {  // readers
        DefCord cord = blockCordOf(defA.get(), "T");
        while (!stop) {
          float v = 0;
          uint64_t t = 0;
          int32_t count = 0;
          std::vector<uint8_t> states;
          bool ready = false;
          a->GetBlkValue(cord, v, t);
          a->GetAutoManStates(cord, count, states);
          int16_t reg = 0;
          b->ReadRegValue(1, reg);
          a->IsDataReady(ready);
          if (r == 0) a->CancelTempScan();
          b->GetScanStatus();
        }
      });
    }
    threads.emplace_back([&] {  // a writer on the line, and mode changes
      DefCord cord = blockCordOf(defA.get(), "T");
      for (int i = 0; !stop; ++i) {
        {
          std::lock_guard<std::mutex> hold(line);
          a->SetBlkValue(&net, cord, 3.0f);
          a->WriteManOverride(&net, cord, i % 2);
        }
        b->SetScanMode(i % 3 == 0 ? SCAN_ON : SCAN_AUTO);
        if (i % 5 == 0) a->MarkUnsynced();
      }
    });
    threads.emplace_back([&] {  // the recorder asks and withdraws
      for (int i = 0; !stop; ++i) {
        recorder->Start(1, i % 2 != 0);
        recorder->RecordStep();
        recorder->Stop();
      }
    });
    for (auto& t : threads) t.join();
    // The reader goes first: it withdraws its request from the other.
    a.reset();
    comm.first = nullptr;
    b.reset();
    comm.second = nullptr;
  }
  qvNet::SetRequestPauseMs(20);
}
