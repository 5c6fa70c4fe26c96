// Program upload and firmware flashing jobs stepped against a scripted net
// that hands every request to an emulated controller (its program store and
// boot loader): the pages that go out, per cycle, the device's memory
// afterwards, and what the progress monitor hears.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "model/asyncprogress.h"
#include "model/hwprogbuf.h"
#include "runtime/jobs/deviceflash.h"
#include "runtime/jobs/deviceupload.h"
#include "runtime/hexfile.h"
#include "runtime/qvnet.h"
#include "runtime/tests/jobs_fixture.h"
#include "testing/fakes/runtime/fakejobs.h"
#include "testing/fakes/runtime/fakeqvnet.h"
#include "testing/p1/emudevice.h"
#include "testing/tempfolder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Base of both job fixtures. The test itself plays the comm's cycle: it calls Step on a job with
// net_, whose responder passes each request to an EmuDevice and returns that device's reply. A run
// can then be judged from three sides: the requests net_ recorded, the memory and log of the
// device, and what monitor_ was told.
class DevJobsTest : public ::testing::Test {
 protected:
  // The pause is a static setting of qvNet, not of net_, so TearDown has to put 20 ms back or
  // later tests in the same process would run without it.
  void SetUp() override { qvNet::SetRequestPauseMs(0); }
  void TearDown() override { qvNet::SetRequestPauseMs(20); }
  // Steps a job like the comm's cycle: until it pauses or ends. The steps
  // made in each cycle.
  template <class Job>
  std::vector<int> cycles(Job& job, int most = 100) {
    std::vector<int> out;
    // The bound of `most` cycles turns a job that pauses forever into a failed comparison instead
    // of a hang. It counts cycles, not the steps inside one.
    while (job.Running() && most-- > 0) {
      int n = 0;
      JobStep s;
      // The step that pauses or ends the cycle is counted too, so no entry is below 1.
      do {
        s = job.Step(&net_);
        ++n;
      } while (s == JobStep::kGoOn);
      out.push_back(n);
    }
    return out;
  }
  // The scripted net's requests go to the device.
  void answerFrom(EmuDevice& device) {
    // The device is captured by reference and must live as long as requests are sent. The address
    // is ignored here, so a wrong one would show only in the recorded requests.
    net_.SetResponder([&device](uint8_t, const Bytes& pdu) {
      Bytes reply;
      device.Serve(pdu.data(), static_cast<int>(pdu.size()), reply);
      return reply;
    });
  }
  FakeQvNet net_;
  RecordingMonitor monitor_;
};

// ---- upload

class UploadTest : public DevJobsTest {
 protected:
  void SetUp() override {
    DevJobsTest::SetUp();
    answerFrom(store_);
  }
  // The device gets the program's stamp before the job runs, so the closing identification
  // matches; a test that wants a mismatch must change the stamp after this call. The byte pattern
  // repeats after 256 bytes, that is four pages, so neighbouring pages differ and a swap of two
  // would show.
  void start(int size) {
    for (int i = 0; i < size; ++i) program_.bytes.push_back(static_cast<uint8_t>(i * 13 + 1));
    store_.SetUploadStamp(program_.stamp);
    int32_t pages = -1;
    ASSERT_TRUE(job_.Start(5, program_, &monitor_, pages).IsOk());
    // Rounded up to whole 64-byte pages: 130 bytes give 193 / 64 = 3, and 640 give exactly 10. The
    // -1 above proves that Start wrote the count.
    EXPECT_EQ(pages, (size + 63) / 64);
  }
  FakeProgram program_;
  EmuDevice store_{5};
  DeviceUploadMgr job_;
};

TEST_F(UploadTest, ShortImageGoesInThreePagesThenIdentifies) {
  start(130);
  // Three page steps and one for the identification, all within a single cycle.
  EXPECT_EQ(cycles(job_), std::vector<int>{4});
  EXPECT_EQ(store_.Program(), program_.bytes);
  const auto sent = net_.Requests();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].pdu.size(), 5u + 64u);
  // The last page is not padded: 130 - 128 leaves 2 bytes behind the five-byte header.
  EXPECT_EQ(sent[2].pdu.size(), 5u + 2u);
  EXPECT_EQ(sent[0].pdu[3], 3);  // page count
  EXPECT_EQ(sent[0].timeoutMs, 1500);
  EXPECT_EQ(sent[3].pdu, (Bytes{0x46, 0x03}));
  EXPECT_EQ(sent[3].timeoutMs, 3000);
  EXPECT_EQ(monitor_.Completes(), 1);
  EXPECT_TRUE(monitor_.Errors().empty());
  EXPECT_EQ(monitor_.Progressed().back(), std::make_pair(3, 3));
  EXPECT_TRUE(job_.Accepted());
}

TEST_F(UploadTest, TwentyPagesPerCycle) {
  start(2000);
  // 2000 bytes make 32 pages, plus the identification 33 steps: a full cycle of 20, then 13.
  EXPECT_EQ(cycles(job_), (std::vector<int>{20, 13}));
  EXPECT_EQ(store_.Program(), program_.bytes);
  EXPECT_EQ(monitor_.Completes(), 1);
}

TEST_F(UploadTest, FailedPageEndsTheJobOnce) {
  store_.RefuseUploadPage(3);
  start(640);
  cycles(job_);
  ASSERT_EQ(monitor_.Errors().size(), 1u);
  // The pair is the progress at the failure and the total, here 640 / 64 = 10 pages.
  EXPECT_EQ(monitor_.ErrorAt()[0], std::make_pair(3, 10));
  EXPECT_EQ(monitor_.Completes(), 0);
  EXPECT_FALSE(job_.Running());
  EXPECT_EQ(store_.Log().uploadPages, 3);
  // Stepping a job that has ended is allowed: it answers kEnded again and reports nothing more.
  EXPECT_EQ(job_.Step(&net_), JobStep::kEnded);
  EXPECT_EQ(monitor_.Errors().size(), 1u);
}

TEST_F(UploadTest, IdentificationOnTheSecondTry) {
  store_.IgnoreIdentifications(1);
  start(64);
  cycles(job_);
  EXPECT_EQ(monitor_.Completes(), 1);
  EXPECT_TRUE(monitor_.Errors().empty());
}

TEST_F(UploadTest, TwoSilentIdentificationsFail) {
  store_.IgnoreIdentifications(2);
  start(64);
  cycles(job_);
  EXPECT_EQ(monitor_.Completes(), 0);
  ASSERT_EQ(monitor_.Errors().size(), 1u);
  // All pages are out by then, so the error comes at full progress, 1 of 1.
  EXPECT_EQ(monitor_.ErrorAt()[0], std::make_pair(1, 1));
}

TEST_F(UploadTest, ADeviceReportingAnotherStampDidNotTakeTheProgram) {
  start(64);
  // Has to follow start(), which gives the device the matching stamp.
  store_.SetUploadStamp(42);
  cycles(job_);
  EXPECT_EQ(monitor_.Completes(), 0);
  ASSERT_EQ(monitor_.Errors().size(), 1u);
  EXPECT_EQ(monitor_.Errors()[0], "program not accepted");
  EXPECT_FALSE(job_.Accepted());
  // Not asked twice: the device answered.
  EXPECT_EQ(net_.Requests().size(), 2u);
}

// The monitor's form gave the upload up: the job ends before its next page.
TEST_F(UploadTest, AMonitorGivenUpEndsTheJobBeforeItsNextPage) {
  // The job asks the monitor itself through cancelled(); nobody calls job_.Cancel() in this test.
  struct GivenUp : RecordingMonitor {
    std::atomic<bool> gone{false};
    bool cancelled() override { return gone.load(); }
  } monitor;
  // Set up by hand because start() would give the job monitor_ instead of this monitor.
  for (int i = 0; i < 2000; ++i) program_.bytes.push_back(static_cast<uint8_t>(i * 13 + 1));
  store_.SetUploadStamp(program_.stamp);
  int32_t pages = 0;
  ASSERT_TRUE(job_.Start(5, program_, &monitor, pages).IsOk());
  EXPECT_EQ(job_.Step(&net_), JobStep::kGoOn);
  monitor.gone.store(true);
  EXPECT_EQ(job_.Step(&net_), JobStep::kEnded);
  EXPECT_EQ(monitor.Errors(), std::vector<std::string>{"Cancelled"});
  EXPECT_EQ(monitor.Completes(), 0);
}

TEST_F(UploadTest, CancelEndsAtTheNextStepAndAStartClearsIt) {
  start(2000);
  EXPECT_EQ(job_.Step(&net_), JobStep::kGoOn);
  job_.Cancel();
  EXPECT_EQ(job_.Step(&net_), JobStep::kEnded);
  EXPECT_EQ(store_.Log().uploadPages, 1);
  ASSERT_EQ(monitor_.Errors(), std::vector<std::string>{"Cancelled"});
  // One page of 32 had gone out; the cancelled step sends none, as the device's page count above
  // shows.
  EXPECT_EQ(monitor_.ErrorAt()[0], std::make_pair(1, 32));
  job_.Cancel();  // nothing runs: the next job must not see it
  int32_t pages = 0;
  ASSERT_TRUE(job_.Start(5, program_, &monitor_, pages).IsOk());
  cycles(job_);
  EXPECT_EQ(monitor_.Completes(), 1);
}

TEST_F(UploadTest, ImagesBeyondOneBytePageNumbersAreRefused) {
  // One byte over the limit: 255 * 64 + 1 = 16321 bytes need a 256th page. Cut back to 16320
  // below, the same program is taken.
  program_.bytes.assign(255 * 64 + 1, 1);
  int32_t pages = -1;
  const RTStatus s = job_.Start(5, program_, &monitor_, pages);
  EXPECT_EQ(s.code, kRtNotFound);
  EXPECT_STREQ(s.text, "Program too large to upload (256 pages, at most 255)");
  EXPECT_FALSE(job_.Running());
  program_.bytes.resize(255 * 64);
  EXPECT_TRUE(job_.Start(5, program_, &monitor_, pages).IsOk());
  EXPECT_EQ(pages, 255);
}

// ---- flash

class FlashTest : public DevJobsTest {
 protected:
  void SetUp() override {
    DevJobsTest::SetUp();
    answerFrom(loader_);
    // 0x4000 bytes with every third page erased.
    for (int i = 0; i < 0x4000; ++i) image_.push_back((i / 128) % 3 == 1 ? 0xFF : static_cast<uint8_t>(i * 7 + 3));
  }
  Bytes blobOf(const std::string& hexText) { return flashBlobOf(folder_, hexText); }
  // Tests pass a temporary blob that is gone before the first step, so the job may not rely on
  // this pointer after Start returns.
  RTStatus start(const Bytes& blob, int32_t& pages) {
    return job_.Start(7, blob.data(), static_cast<int32_t>(blob.size()), &monitor_, pages);
  }
  TempFolder folder_;
  // 128 pages of 128 bytes. Pages 1, 4, 7 and so on up to 127 are all 0xFF, which makes 43 erased
  // ones.
  Bytes image_;
  EmuDevice loader_{7};
  // The device's flash over the image's length.
  Bytes flashed() {
    // Needs a device flash at least as long as the image; what lies beyond it is cut off and not
    // compared.
    const Bytes all = loader_.Flash();
    return Bytes(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(image_.size()));
  }
  // Declared before job_, whose callback writes to it. The callback records the wait instead of
  // sleeping, so the tests lose no real time.
  std::vector<int32_t> waits_;
  DeviceFlashMgr job_{[this](int32_t ms) { waits_.push_back(ms); }};
};

TEST_F(FlashTest, WholeImageInOneHundredTwentyNineSteps) {
  int32_t pages = 0;
  ASSERT_TRUE(start(blobOf(hexFor(image_)), pages).IsOk());
  EXPECT_EQ(pages, 128);
  const std::vector<int> c = cycles(job_);
  int steps = 0;
  for (int n : c) steps += n;
  // One step per page and one for the end. Entering the loader and erasing have no step of their
  // own; they share the first page's.
  EXPECT_EQ(steps, 129);
  EXPECT_EQ(c.front(), 20);
  EXPECT_EQ(flashed(), image_);
  EXPECT_EQ(loader_.Log().flashWrites, 128 - 43);  // erased pages cost nothing
  EXPECT_EQ(loader_.Log().flashEnds, 1);
  EXPECT_EQ(waits_, std::vector<int32_t>{3000});
  EXPECT_EQ(monitor_.Completes(), 1);
  // Progress is told for erased pages as well, though nothing is written for them.
  EXPECT_EQ(monitor_.Progressed().size(), 128u);
  EXPECT_EQ(monitor_.Progressed().back(), std::make_pair(128, 128));
}

TEST_F(FlashTest, FourFailuresInARowGoOnFiveEndTheJob) {
  int32_t pages = 0;
  // Page 2 answers with exception 4, four times. The job survives that, and the failures do not
  // count against the second run below, which gets its own five.
  loader_.FailFlashWrite(2, 4, 4);
  ASSERT_TRUE(start(blobOf(hexFor(image_)), pages).IsOk());
  cycles(job_);
  EXPECT_EQ(monitor_.Completes(), 1);
  EXPECT_EQ(flashed(), image_);

  loader_.FailFlashWrite(2, 4, 5);
  ASSERT_TRUE(start(blobOf(hexFor(image_)), pages).IsOk());
  const std::vector<int> c = cycles(job_);
  // Page 0, the erased page 1 and the first failure on page 2 fill one cycle. A failed step
  // pauses, so each of the four repeats is a cycle of one step.
  EXPECT_EQ(c, (std::vector<int>{3, 1, 1, 1, 1}));
  ASSERT_EQ(monitor_.Errors(), std::vector<std::string>{"SendProgPage Error: ExceptionCode:4"});
  EXPECT_EQ(monitor_.ErrorAt()[0], std::make_pair(2, 128));
}

TEST_F(FlashTest, IspRefusalsRepeatTheWholeEntry) {
  loader_.RefuseBootLoader(5);
  int32_t pages = 0;
  ASSERT_TRUE(start(blobOf(hexFor(image_)), pages).IsOk());
  cycles(job_);
  ASSERT_EQ(monitor_.Errors(), std::vector<std::string>{"SetIspMode Not acknowledged, rsp code=(42)"});
  // Five refused entries use up the same allowance as five failed writes, before any page is done.
  EXPECT_EQ(monitor_.ErrorAt()[0], std::make_pair(0, 128));
  // The wait comes after the loader has been entered, which never happened here.
  EXPECT_TRUE(waits_.empty());
}

TEST_F(FlashTest, AFailedEraseIsAFailedStep) {
  loader_.FailCommandRegister(0x3F, 4);
  int32_t pages = 0;
  ASSERT_TRUE(start(blobOf(hexFor(image_)), pages).IsOk());
  // The failed erase pauses the job before any page is written; a later cycle repeats it, and the
  // log counts the one that worked.
  EXPECT_EQ(job_.Step(&net_), JobStep::kPause);
  EXPECT_EQ(loader_.Log().flashWrites, 0);
  cycles(job_);
  EXPECT_EQ(loader_.Log().erases, 1);
  EXPECT_EQ(monitor_.Completes(), 1);
}

TEST_F(FlashTest, AFailedEndIsAnError) {
  loader_.FailCommandRegister(0x01, 4);
  int32_t pages = 0;
  ASSERT_TRUE(start(blobOf(hexFor(Bytes(256, 0x11))), pages).IsOk());
  cycles(job_);
  EXPECT_EQ(monitor_.Completes(), 0);
  ASSERT_EQ(monitor_.Errors(), std::vector<std::string>{"SetIspEOF Exception code:4"});
  // 256 bytes are two pages, both written when the end command fails, yet the job must not count
  // as complete.
  EXPECT_EQ(monitor_.ErrorAt()[0], std::make_pair(2, 2));
}

TEST_F(FlashTest, ReadersThatAreNotLoadedAreRefused) {
  int32_t pages = -1;
  const RTStatus s = start(blobOf(hexFor(image_) + "x\n"), pages);
  EXPECT_EQ(s.code, kRtNotFound);
  EXPECT_STREQ(s.text, "Hex file is corrupt, can't interpret line 1026");
  EXPECT_FALSE(job_.Running());
  const RTStatus none = start(Bytes{1, 2, 3}, pages);
  EXPECT_STREQ(none.text, "Invalid Hex File");
  EXPECT_TRUE(net_.Requests().empty());
}

TEST_F(FlashTest, CancelEndsWithAReport) {
  int32_t pages = 0;
  // A cancel with no job running must not reach the job started next.
  job_.Cancel();
  ASSERT_TRUE(start(blobOf(hexFor(image_)), pages).IsOk());
  EXPECT_EQ(job_.Step(&net_), JobStep::kGoOn);
  EXPECT_EQ(job_.Step(&net_), JobStep::kGoOn);
  job_.Cancel();
  const size_t before = net_.Requests().size();
  EXPECT_EQ(job_.Step(&net_), JobStep::kEnded);
  EXPECT_EQ(net_.Requests().size(), before);
  ASSERT_EQ(monitor_.Errors(), std::vector<std::string>{"Cancelled"});
  // Two steps were made; the second was the erased page 1, which counts as done although it was
  // not written.
  EXPECT_EQ(monitor_.ErrorAt()[0], std::make_pair(2, 128));
}

}  // namespace
