// The flashing job driven tick by tick against the emulated controller
// line (peer P1 with its boot loader): retries, the summaries, the answers
// at the mismatch question, the revision rule, the register's top bit, a
// failed erase, an image the boot loader cannot reach, and closing while
// the page writer is busy.
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "qvISP/flashjob.h"
#include "qvISP/tests/isp_fixture.h"
#include "runtime/hexfile.h"

namespace {

using ispfix::LineLog;

// The window's side: answers from a list, pauses recorded but not taken,
// posted reports queued for the test's own thread.
class TestHost : public FlashJobHost {
 public:
  void showStatus(const char* text) override { statuses.push_back(text); }
  void showBar(int32_t percent) override { bars.push_back(percent); }
  int32_t askMismatch(const char* text) override {
    questions.push_back(text);
    if (answers.empty()) return 2;
    const int32_t a = answers.front();
    answers.pop_front();
    return a;
  }
  void showFileRefusal(const char* text) override {
    refusals.push_back(text);
    if (whileRefusing) whileRefusing();
  }
  void post(FlashReport message) override {
    std::lock_guard<std::mutex> l(mutex);
    posted.push_back(message);
    ++postCount;
  }
  void pause(int32_t ms) override { pauses.push_back(ms); }
  void finished() override { closed = true; }

  std::deque<FlashReport> take() {
    std::lock_guard<std::mutex> l(mutex);
    std::deque<FlashReport> out;
    out.swap(posted);
    return out;
  }
  int posts() {
    std::lock_guard<std::mutex> l(mutex);
    return postCount;
  }

  std::vector<std::string> statuses, questions, refusals;
  std::vector<int32_t> bars, pauses;
  std::deque<int32_t> answers;
  // Runs while a refusal is shown, as the window's timer may.
  std::function<void()> whileRefusing;
  bool closed = false;

 private:
  std::mutex mutex;
  std::deque<FlashReport> posted;
  int postCount = 0;
};

class FlashJobTest : public ispfix::LineTest {
 protected:
  EmuDevice& Device(uint8_t address, uint16_t model = 12) { return line_.Devices().Add(address, model); }

  // Makes the job over the file; the reader must load.
  std::unique_ptr<FlashJob> Job(const std::string& path, const char* addresses) {
    reader_.reset(CreateHexFileReader(path.c_str()));
    const char* why = nullptr;
    EXPECT_TRUE(reader_->IsLoaded(&why)) << why;
    FlashJobSetup s;
    s.net = net_.get();
    s.reader = reader_.get();
    s.oem = &oem_;
    s.logger = &log_;
    s.hexPath = path;
    s.addressText = addresses;
    s.timing.pageRetry = 0;
    return std::make_unique<FlashJob>(s, &host_);
  }

  // Ticks as the window's timer would, handing the reports back between
  // ticks, until the job has closed its window (or until stopAt says so).
  void Run(FlashJob& job, const std::function<bool()>& stopAt = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!host_.closed && std::chrono::steady_clock::now() < deadline) {
      for (FlashReport m : host_.take()) job.message(m);
      if (host_.closed || (stopAt && stopAt())) return;
      job.tick();
      if (job.step() == FlashStep::kPages) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(host_.closed) << log_.all();
  }

  std::vector<uint8_t> FlashHead(EmuDevice& d, size_t n) {
    const std::vector<uint8_t> f = d.Flash();
    return std::vector<uint8_t>(f.begin(), f.begin() + static_cast<long>(n));
  }

  IspOem oem_;
  LineLog log_;
  TestHost host_;
  std::unique_ptr<HexFileReader> reader_;
};

TEST_F(FlashJobTest, SilentSecondDeviceFailsAfterFiveAttempts) {
  EmuDevice& first = Device(1);
  EmuDevice& silent = Device(2);
  EmuDevice& third = Device(3);
  silent.SetSilent(true);
  const std::vector<uint8_t> image = ispfix::firmware(3, {1});
  auto job = Job(hexFile("fw_ABCD.hex", image), "1,2,3");
  Run(*job);
  EXPECT_EQ(log_.count("\tRetrying..."), 5) << log_.all();
  EXPECT_EQ(log_.count("Device(2): Failed to get hw model: Read Model error: "), 1) << log_.all();
  EXPECT_TRUE(log_.has("0 Device(2) Flashing FAILED")) << log_.all();
  EXPECT_TRUE(log_.has("5 Flashing completed: 2 successful, 1 failed")) << log_.all();
  for (EmuDevice* d : {&first, &third}) {
    EXPECT_EQ(FlashHead(*d, image.size()), image);
    // The blank page is counted but never sent.
    EXPECT_EQ(d->Log().flashWrites, 2);
    EXPECT_EQ(d->Log().flashEnds, 1);
    EXPECT_EQ(d->Log().bankSelects, 0);  // model 7 takes the plain register variant
  }
  EXPECT_TRUE(std::count(host_.pauses.begin(), host_.pauses.end(), 800) >= 4);
  EXPECT_EQ(std::count(host_.pauses.begin(), host_.pauses.end(), 3000), 2);
  bool allPages = false;
  for (const auto& s : host_.statuses) allPages |= s.find("Hex File: fw_ABCD\n 3 of 3") != std::string::npos;
  EXPECT_TRUE(allPages);
}

struct MismatchCase {
  const char* what;
  std::vector<uint16_t> models;  // 21 does not fit the file's "ABCD"
  std::deque<int32_t> answers;
  const char* summary;
  const char* line;
};

class MismatchTest : public FlashJobTest, public ::testing::WithParamInterface<MismatchCase> {};

TEST_P(MismatchTest, AnswerDecides) {
  const MismatchCase& c = GetParam();
  std::string list;
  for (size_t i = 0; i < c.models.size(); ++i) {
    Device(static_cast<uint8_t>(i + 1), c.models[i]);
    list += (i ? "," : "") + std::to_string(i + 1);
  }
  host_.answers = c.answers;
  auto job = Job(hexFile("fw_ABCD.hex", ispfix::firmware(2)), list.c_str());
  Run(*job);
  EXPECT_TRUE(log_.has(c.summary)) << log_.all();
  EXPECT_TRUE(log_.has(c.line)) << log_.all();
  ASSERT_FALSE(host_.questions.empty());
  EXPECT_NE(host_.questions[0].find("The HEX file does not correspond to the device model\r\nHEX File:"),
            std::string::npos);
  EXPECT_NE(host_.questions[0].find("\r\nDevice("), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, MismatchTest,
    ::testing::Values(
        MismatchCase{"skip first of three", {21, 12, 12}, {1}, "Flashing completed: 2 successful, 1 skipped",
                     "5 Device(1): User skipped device"},
        MismatchCase{"stop at second of four", {12, 21, 12, 12}, {2},
                     "Flashing completed: 1 successful, 2 skipped, 1 failed",
                     "5 Device(2): Flashing stopped by user"},
        MismatchCase{"continue", {21}, {0}, "Flashing completed: 1 successful",
                     "5 Device(1): User continued flashing anyway"}),
    [](const auto& info) {
      std::string n = info.param.what;
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

// An image whose top page a register boot loader cannot reach is refused
// for each such device once its model is known: the device fails without
// entering its boot loader, its log line names the loader's reach, and the
// job goes on. The text is shown as a file that does not load is, once for
// the run, not once a device. Ticks while the text is shown do nothing.
TEST_F(FlashJobTest, AnImageTheLoaderCannotReachIsRefusedForEachDeviceAndShownOnce) {
  EmuDevice& first = Device(1);
  EmuDevice& second = Device(2);
  const std::string file = intelHexRecord(0, 0, {1, 2, 3}) + intelHexBase(4, 1) + intelHexRecord(0, 0x0080, {4}) +
                     ":00000001FF\n";
  folder_.write("fw_ABCD.hex", file);
  auto job = Job(folder_.file("fw_ABCD.hex"), "1,2");
  host_.whileRefusing = [&] {
    if (host_.refusals.size() > 2) return;  // a tick that ran a step came back here
    for (int i = 0; i < 3; ++i) job->tick();
  };
  Run(*job);
  const std::string text =
      "The device's boot loader reaches only the first 64 KB and cannot reach page 513 (at 0x10080) of this HEX file";
  EXPECT_EQ(host_.refusals, std::vector<std::string>(1, text));
  for (int a : {1, 2}) {
    EXPECT_EQ(log_.count("Device(" + std::to_string(a) + "): Create Flasher failed: " + text), 1) << log_.all();
    EXPECT_EQ(log_.count("Device(" + std::to_string(a) + ") Flashing FAILED"), 1) << log_.all();
  }
  EXPECT_TRUE(log_.has("Flashing completed: 2 failed")) << log_.all();
  for (EmuDevice* d : {&first, &second}) EXPECT_EQ(d->Log().ispEntries, 0);
}

TEST_F(FlashJobTest, MismatchLineShowsTheModelName) {
  Device(4, 21);
  host_.answers = {1};
  auto job = Job(hexFile("fw_ABCD.hex", ispfix::firmware(1)), "4");
  Run(*job);
  EXPECT_TRUE(log_.has("1 Device(4): Hex Device miss-match: R3-8OZI")) << log_.all();
  EXPECT_EQ(line_.Devices().Find(4)->Log().ispEntries, 0);
}

// Model 20 in command mode: revision 3 wants "rev2" in the name.
TEST_F(FlashJobTest, RevisionThreeOfModelTwentyTakesARev2File) {
  EmuDevice& d = Device(6, 61);
  d.SetStamp(3u << 8);
  const std::vector<uint8_t> image = ispfix::firmware(2);
  auto job = Job(hexFile("Tarvo6_REV2.hex", image), "6");
  Run(*job);
  EXPECT_TRUE(host_.questions.empty()) << log_.all();
  EXPECT_TRUE(log_.has("Flashing completed: 1 successful")) << log_.all();
  EXPECT_EQ(FlashHead(d, image.size()), image);
  EXPECT_EQ(d.Log().bankSelects, 0);
}

TEST_F(FlashJobTest, RevisionNineOfModelTwentyRefusesARev2File) {
  Device(6, 61).SetStamp(9u << 8);
  host_.answers = {1};
  auto job = Job(hexFile("TARVO6rev2.hex", ispfix::firmware(1)), "6");
  Run(*job);
  EXPECT_EQ(host_.questions.size(), 1u);
  EXPECT_TRUE(log_.has("Device(6): Hex Device miss-match: Tarvo6")) << log_.all();
}

// The revision belongs to its device: an unidentified model-20 device
// after a revision-3 one has revision 0 and needs no "rev2".
TEST_F(FlashJobTest, RevisionIsNotBorrowedFromTheDeviceBefore) {
  Device(1, 61).SetStamp(3u << 8);
  EmuDevice& second = Device(2, 61);
  second.IgnoreIdentifications(100);
  host_.answers = {1};
  auto job = Job(hexFile("TARVO6.hex", ispfix::firmware(1)), "1,2");
  Run(*job);
  EXPECT_EQ(host_.questions.size(), 1u) << log_.all();
  EXPECT_TRUE(log_.has("Flashing completed: 1 successful, 1 skipped")) << log_.all();
  EXPECT_EQ(second.Log().flashEnds, 1);
}

// The loader words a refused model read itself, with the exception's name,
// and retries it.
TEST_F(FlashJobTest, ARefusedModelReadIsToldInTheLoadersWords) {
  EmuDevice& d = Device(2);
  d.FailNext(2, 1);
  auto job = Job(hexFile("fw_ABCD.hex", ispfix::firmware(3, {1})), "2");
  Run(*job);
  EXPECT_EQ(log_.count("Device(2): Failed to get hw model: Read Model error: bad response, Modbus "
                       "ExceptionCode:2( ILLEGAL DATA ADDRESS )"),
            1)
      << log_.all();
  EXPECT_EQ(d.Log().flashEnds, 1) << log_.all();
}

// Without an identification the register decides, its top bit cleared:
// 0x82 is model code 2 (searched by "ABCD").
TEST_F(FlashJobTest, RegisterTopBitIsClearedWithoutIdentification) {
  EmuDevice& d = Device(5, 0x82);
  d.IgnoreIdentifications(100);
  auto job = Job(hexFile("fw_abcd.hex", ispfix::firmware(1)), "5");
  Run(*job);
  EXPECT_TRUE(host_.questions.empty()) << log_.all();
  EXPECT_EQ(d.Log().flashEnds, 1);
}

// A refused erase goes to the retry handler: five refusals fail the
// device before any page is written, two are overcome.
TEST_F(FlashJobTest, RefusedEraseIsRetried) {
  const struct {
    uint8_t address;
    int refusals;
    const char* line;
    const char* summary;
    int writes;
  } cases[] = {{3, 5, "0 Device(3) Flashing FAILED", "Flashing completed: 1 failed", 0},
               {4, 2, "5 Device(4): Erase flash successful", "Flashing completed: 1 successful", 1}};
  for (const auto& c : cases) {
    EmuDevice& d = Device(c.address);
    d.FailCommandRegister(0x3F, 4, c.refusals);
    log_.lines.clear();
    host_.closed = false;
    const std::string address = std::to_string(c.address);
    auto job = Job(hexFile("fw_ABCD.hex", ispfix::firmware(1)), address.c_str());
    Run(*job);
    EXPECT_EQ(log_.count("0 Device(" + address + "): Error while erasing flash: EraseFlash Exception code:4"), 1)
        << log_.all();
    EXPECT_TRUE(log_.has(c.line)) << log_.all();
    EXPECT_TRUE(log_.has(c.summary)) << log_.all();
    EXPECT_EQ(d.Log().flashWrites, c.writes);
  }
}

TEST_F(FlashJobTest, PageFailingEveryTimeEndsAfterTwentySixAttempts) {
  EmuDevice& d = Device(3);
  d.FailFlashWrite(0, 4, 1000);
  auto job = Job(hexFile("fw_ABCD.hex", ispfix::firmware(2)), "3");
  Run(*job);
  EXPECT_TRUE(log_.has("0 Device(3): Flashing Failed on line:(1)")) << log_.all();
  EXPECT_TRUE(log_.has("Flashing completed: 1 failed"));
  const auto requests = line_.Requests();
  EXPECT_EQ(std::count_if(requests.begin(), requests.end(), [](const auto& f) { return f.size() > 2 && f[1] == 0x10; }),
            26);
}

TEST_F(FlashJobTest, EmptyListClosesAtTheFirstTick) {
  auto job = Job(hexFile("fw_ABCD.hex", ispfix::firmware(1)), "");
  job->tick();
  EXPECT_TRUE(host_.closed);
  EXPECT_TRUE(log_.lines.empty());
}

TEST_F(FlashJobTest, StopButtonFailsTheCurrentDeviceAndSkipsTheRest) {
  Device(1);
  Device(2);
  Device(3);
  auto job = Job(hexFile("fw_ABCD.hex", ispfix::firmware(1)), "1,2,3");
  job->stop();
  EXPECT_TRUE(host_.closed);
  EXPECT_TRUE(log_.has("5 Device(1): Flashing stopped by user"));
  EXPECT_TRUE(log_.has("5 Flashing completed: 2 skipped, 1 failed")) << log_.all();
}

// Closing while pages are written: the writer reports "Flash Job Closed"
// before it is joined, the job logs it, and nothing is posted afterwards.
TEST_F(FlashJobTest, ClosingWhilePagesAreWrittenLogsFlashJobClosed) {
  EmuDevice& d = Device(3);
  auto job = Job(hexFile("fw_ABCD.hex", ispfix::firmware(400)), "3");
  int shown = 0;
  Run(*job, [&] { return job->step() == FlashStep::kPages && ++shown > 0 && d.Log().flashWrites >= 3; });
  job->close();
  EXPECT_TRUE(log_.has("0 Device(3): Flash Job Closed on line:(")) << log_.all();
  const int posts = host_.posts();
  const int writes = d.Log().flashWrites;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(host_.posts(), posts);
  EXPECT_EQ(d.Log().flashWrites, writes);
  EXPECT_LT(writes, 400);
  for (FlashReport m : host_.take()) job->message(m);  // late reports change nothing
  EXPECT_EQ(log_.count("Flash Job Closed"), 1);
}

}  // namespace
