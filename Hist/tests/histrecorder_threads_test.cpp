// Scanner threads, a user-interface thread, the recording step and device
// runtimes that call back, all at once: the recorder never calls a device
// runtime with its lock held, so no lock order can close a cycle.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <thread>

#include "Hist/tests/recorder_fixture.h"

namespace {

constexpr int kDevices = 3;

TEST_F(RecorderTest, ScannersReadersAndStartStopRunTogetherWithoutDeadlock) {
  std::vector<CountedPtr<FakeDevRT>> runtimes;
  for (int d = 0; d < kDevices; ++d) {
    runtimes.emplace_back(new FakeDevRT(&recorder, keyOf(d)));
    add(d, {"a", "b"}, runtimes.back());
  }
  recorder.Start(1, false);
  std::atomic<int> running{0};
  std::vector<std::thread> threads;
  // Scanners: values under each runtime's value lock, now and then a lost device.
  for (int d = 0; d < kDevices; ++d) {
    threads.emplace_back([&, d] {
      const float v[2] = {1.0f * d, 2.0f};
      for (int i = 0; i < 400; ++i) {
        runtimes[static_cast<size_t>(d)]->Scan(v);
        if (i % 37 == 0) runtimes[static_cast<size_t>(d)]->Lost();
      }
      ++running;
    });
  }
  // The user interface: history queries, stops and active starts.
  threads.emplace_back([&] {
    CountedPtr<NameList> names(namesOf({"b", "a"}));
    for (int i = 0; i < 150; ++i) {
      CountedPtr<Blob> blob(recorder.GetHistData(keyOf(i % kDevices), everything(), 1, *names));
      if (i % 3 == 0) recorder.Stop();
      if (i % 3 == 1) recorder.Start(1, false);
    }
    ++running;
  });
  // The recorder's step, a second of the clock each time.
  threads.emplace_back([&] {
    for (int i = 0; i < 300; ++i) {
      clock.AdvanceMs(1000);
      recorder.RecordStep();
    }
    ++running;
  });
  const int total = static_cast<int>(threads.size());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (running.load() < total && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (running.load() < total) {
    ADD_FAILURE() << "deadlock: " << total - running.load() << " threads stuck";
    std::abort();  // stuck threads cannot be joined
  }
  for (auto& t : threads) t.join();
  recorder.Stop();
  // Every request the recorder made was withdrawn again.
  for (auto& rt : runtimes) EXPECT_TRUE(rt->Owners().empty());
}

TEST(HistRecorderThread, TheRecorderThreadRecordsAndStopsWhileDevicesCallIn) {
  LogCapture log;
  auto* recorder = new HistRecorderRTImpl(true);
  CountedPtr<HistRecorderRT> held(recorder);
  auto rt = CountedPtr<FakeDevRT>(new FakeDevRT(recorder, keyOf(1)));
  CountedPtr<NameList> names(namesOf({"a"}));
  recorder->AddDevice(rt, keyOf(1), *names);
  recorder->Start(1, false);
  const float v[1] = {5};
  for (int i = 0; i < 200; ++i) rt->Scan(v);
  held.reset();
  EXPECT_TRUE(rt->Owners().empty());
}

}  // namespace
