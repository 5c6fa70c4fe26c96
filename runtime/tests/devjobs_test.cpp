// Program upload and firmware flashing jobs stepped against a scripted net
// and a small boot loader written from the wire description: the pages
// that go out, per cycle, the device's memory afterwards, and what the
// progress monitor hears.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/asyncprogress.h"
#include "model/hwprogbuf.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/pstream.h"
#include "runtime/deviceflash.h"
#include "runtime/deviceupload.h"
#include "runtime/hexfile.h"
#include "runtime/qvnet.h"
#include "runtime/tests/jobs_fixture.h"
#include "testing/fakes/fakejobs.h"
#include "testing/fakes/fakeqvnet.h"
#include "testing/tempfolder.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes identReply(uint64_t stamp) {
  Bytes r = {0x46, 67};
  Bytes data(49, 0);
  for (int i = 0; i < 8; ++i) data[8 + i] = static_cast<uint8_t>(stamp >> (8 * i));
  r.insert(r.end(), data.begin(), data.end());
  return r;
}

// A controller taking "Program Upload" pages (0x46 0x06 page count length
// data) into its program store and answering "Ident Scan" with a stamp.
struct ProgramStore {
  std::map<int, Bytes> pages;
  uint64_t stamp = 0;
  int identsToIgnore = 0;
  int failPage = -1;
  std::vector<int> order;
  Bytes answer(const Bytes& pdu) {
    if (pdu.size() >= 5 && pdu[0] == 0x46 && pdu[1] == 0x06) {
      if (pdu[2] == failPage) return {0x46, 'B'};
      order.push_back(pdu[2]);
      pages[pdu[2]] = Bytes(pdu.begin() + 5, pdu.begin() + 5 + pdu[4]);
      return {0x46, 'A'};
    }
    if (pdu.size() == 2 && pdu[0] == 0x46 && pdu[1] == 0x03) {
      if (identsToIgnore > 0) {
        --identsToIgnore;
        return {};
      }
      return identReply(stamp);
    }
    return {};
  }
  Bytes stored() {
    Bytes all;
    for (auto& [n, b] : pages) all.insert(all.end(), b.begin(), b.end());
    return all;
  }
};

// A boot loader: command register 0x0010 (0x7F ISP, 0x3F erase, 0x01 end),
// command 12 to enter ISP mode, FC16 pages numbered by start with quantity
// = byte count, a flash memory, failures of a page on demand.
struct BootLoader {
  Bytes flash = Bytes(0x20000, 0xFF);
  bool isp = false, ended = false;
  int erases = 0, refuseIsp = 0, refuseErase = 0, refuseEnd = 0;
  std::map<int, int> failPage;  // page -> failures left
  int pageWrites = 0;
  Bytes answer(const Bytes& pdu) {
    if (pdu == Bytes{0x46, 0x0C}) {
      if (refuseIsp > 0 && refuseIsp--) return {0x46, 'B'};
      isp = true;
      return {0x46, 'A'};
    }
    if (pdu.size() == 5 && pdu[0] == 0x06 && pdu[1] == 0x00 && pdu[2] == 0x10) {
      if (pdu[4] == 0x3F) {
        if (refuseErase > 0 && refuseErase--) return {0x86, 0x04};
        ++erases;
        flash.assign(flash.size(), 0xFF);
      }
      if (pdu[4] == 0x01) {
        if (refuseEnd > 0 && refuseEnd--) return {0x86, 0x04};
        ended = true;
      }
      return pdu;
    }
    if (pdu.size() >= 6 && pdu[0] == 0x10 && isp) {
      const int page = pdu[1] * 256 + pdu[2];
      const int n = pdu[5];
      auto f = failPage.find(page);
      if (f != failPage.end() && f->second > 0) {
        --f->second;
        return {0x90, 0x04};
      }
      ++pageWrites;
      std::memcpy(&flash[static_cast<size_t>(page) * 128], &pdu[6], static_cast<size_t>(n));
      return {0x10, pdu[1], pdu[2], 0x00, static_cast<uint8_t>(n)};
    }
    return {};
  }
};

class DevJobsTest : public ::testing::Test {
 protected:
  void SetUp() override { qvNet::SetRequestPauseMs(0); }
  void TearDown() override { qvNet::SetRequestPauseMs(20); }
  // Steps a job like the comm's cycle: until it pauses or ends. The steps
  // made in each cycle.
  template <class Job>
  std::vector<int> cycles(Job& job, int most = 100) {
    std::vector<int> out;
    while (job.Running() && most-- > 0) {
      int n = 0;
      JobStep s;
      do {
        s = job.Step(&net_);
        ++n;
      } while (s == JobStep::kGoOn);
      out.push_back(n);
    }
    return out;
  }
  FakeQvNet net_;
  RecordingMonitor monitor_;
};

// ---- upload

class UploadTest : public DevJobsTest {
 protected:
  void SetUp() override {
    DevJobsTest::SetUp();
    net_.SetResponder([this](uint8_t, const Bytes& pdu) { return store_.answer(pdu); });
  }
  void start(int size) {
    for (int i = 0; i < size; ++i) program_.bytes.push_back(static_cast<uint8_t>(i * 13 + 1));
    store_.stamp = program_.stamp;
    int32_t pages = -1;
    ASSERT_TRUE(job_.Start(5, program_, &monitor_, pages).IsOk());
    EXPECT_EQ(pages, (size + 63) / 64);
  }
  FakeProgram program_;
  ProgramStore store_;
  DeviceUploadMgr job_;
};

TEST_F(UploadTest, ShortImageGoesInThreePagesThenIdentifies) {
  start(130);
  EXPECT_EQ(cycles(job_), std::vector<int>{4});
  EXPECT_EQ(store_.pages[0].size(), 64u);
  EXPECT_EQ(store_.pages[2].size(), 2u);
  EXPECT_EQ(store_.stored(), program_.bytes);
  const auto sent = net_.Requests();
  ASSERT_EQ(sent.size(), 4u);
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
  EXPECT_EQ(cycles(job_), (std::vector<int>{20, 13}));
  EXPECT_EQ(store_.stored(), program_.bytes);
  EXPECT_EQ(monitor_.Completes(), 1);
}

TEST_F(UploadTest, FailedPageEndsTheJobOnce) {
  store_.failPage = 3;
  start(640);
  cycles(job_);
  ASSERT_EQ(monitor_.Errors().size(), 1u);
  EXPECT_EQ(monitor_.ErrorAt()[0], std::make_pair(3, 10));
  EXPECT_EQ(monitor_.Completes(), 0);
  EXPECT_FALSE(job_.Running());
  EXPECT_EQ(store_.order, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(job_.Step(&net_), JobStep::kEnded);
  EXPECT_EQ(monitor_.Errors().size(), 1u);
}

TEST_F(UploadTest, IdentificationOnTheSecondTry) {
  store_.identsToIgnore = 1;
  start(64);
  cycles(job_);
  EXPECT_EQ(monitor_.Completes(), 1);
  EXPECT_TRUE(monitor_.Errors().empty());
}

TEST_F(UploadTest, TwoSilentIdentificationsFail) {
  store_.identsToIgnore = 2;
  start(64);
  cycles(job_);
  EXPECT_EQ(monitor_.Completes(), 0);
  ASSERT_EQ(monitor_.Errors().size(), 1u);
  EXPECT_EQ(monitor_.ErrorAt()[0], std::make_pair(1, 1));
}

TEST_F(UploadTest, ADeviceReportingAnotherStampDidNotTakeTheProgram) {
  start(64);
  store_.stamp = 42;
  cycles(job_);
  EXPECT_EQ(monitor_.Completes(), 0);
  ASSERT_EQ(monitor_.Errors().size(), 1u);
  EXPECT_EQ(monitor_.Errors()[0], "program not accepted");
  EXPECT_FALSE(job_.Accepted());
  // Not asked twice: the device answered.
  EXPECT_EQ(net_.Requests().size(), 2u);
}

TEST_F(UploadTest, CancelEndsAtTheNextStepAndAStartClearsIt) {
  start(2000);
  EXPECT_EQ(job_.Step(&net_), JobStep::kGoOn);
  job_.Cancel();
  EXPECT_EQ(job_.Step(&net_), JobStep::kEnded);
  EXPECT_EQ(store_.order.size(), 1u);
  ASSERT_EQ(monitor_.Errors(), std::vector<std::string>{"Cancelled"});
  EXPECT_EQ(monitor_.ErrorAt()[0], std::make_pair(1, 32));
  job_.Cancel();  // nothing runs: the next job must not see it
  int32_t pages = 0;
  ASSERT_TRUE(job_.Start(5, program_, &monitor_, pages).IsOk());
  cycles(job_);
  EXPECT_EQ(monitor_.Completes(), 1);
}

TEST_F(UploadTest, ImagesBeyondOneBytePageNumbersAreRefused) {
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
    net_.SetResponder([this](uint8_t, const Bytes& pdu) { return loader_.answer(pdu); });
    // 0x4000 bytes with every third page erased.
    for (int i = 0; i < 0x4000; ++i) image_.push_back((i / 128) % 3 == 1 ? 0xFF : static_cast<uint8_t>(i * 7 + 3));
  }
  Bytes blobOf(const std::string& hexText) { return flashBlobOf(folder_, hexText); }
  RTStatus start(const Bytes& blob, int32_t& pages) {
    return job_.Start(7, blob.data(), static_cast<int32_t>(blob.size()), &monitor_, pages);
  }
  TempFolder folder_;
  Bytes image_;
  BootLoader loader_;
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
  EXPECT_EQ(steps, 129);
  EXPECT_EQ(c.front(), 20);
  EXPECT_EQ(Bytes(loader_.flash.begin(), loader_.flash.begin() + 0x4000), image_);
  EXPECT_EQ(loader_.pageWrites, 128 - 43);  // erased pages cost nothing
  EXPECT_TRUE(loader_.ended);
  EXPECT_EQ(waits_, std::vector<int32_t>{3000});
  EXPECT_EQ(monitor_.Completes(), 1);
  EXPECT_EQ(monitor_.Progressed().size(), 128u);
  EXPECT_EQ(monitor_.Progressed().back(), std::make_pair(128, 128));
}

TEST_F(FlashTest, FourFailuresInARowGoOnFiveEndTheJob) {
  int32_t pages = 0;
  loader_.failPage[2] = 4;
  ASSERT_TRUE(start(blobOf(hexFor(image_)), pages).IsOk());
  cycles(job_);
  EXPECT_EQ(monitor_.Completes(), 1);
  EXPECT_EQ(Bytes(loader_.flash.begin(), loader_.flash.begin() + 0x4000), image_);

  loader_ = BootLoader();
  loader_.failPage[2] = 5;
  ASSERT_TRUE(start(blobOf(hexFor(image_)), pages).IsOk());
  const std::vector<int> c = cycles(job_);
  EXPECT_EQ(c, (std::vector<int>{3, 1, 1, 1, 1}));
  ASSERT_EQ(monitor_.Errors(), std::vector<std::string>{"SendProgPage Error: ExceptionCode:4"});
  EXPECT_EQ(monitor_.ErrorAt()[0], std::make_pair(2, 128));
}

TEST_F(FlashTest, IspRefusalsRepeatTheWholeEntry) {
  loader_.refuseIsp = 5;
  int32_t pages = 0;
  ASSERT_TRUE(start(blobOf(hexFor(image_)), pages).IsOk());
  cycles(job_);
  ASSERT_EQ(monitor_.Errors(), std::vector<std::string>{"SetIspMode Not acknowledged, rsp code=(42)"});
  EXPECT_EQ(monitor_.ErrorAt()[0], std::make_pair(0, 128));
  EXPECT_TRUE(waits_.empty());
}

TEST_F(FlashTest, AFailedEraseIsAFailedStep) {
  loader_.refuseErase = 1;
  int32_t pages = 0;
  ASSERT_TRUE(start(blobOf(hexFor(image_)), pages).IsOk());
  EXPECT_EQ(job_.Step(&net_), JobStep::kPause);
  EXPECT_EQ(loader_.pageWrites, 0);
  cycles(job_);
  EXPECT_EQ(loader_.erases, 1);
  EXPECT_EQ(monitor_.Completes(), 1);
}

TEST_F(FlashTest, AFailedEndIsAnError) {
  loader_.refuseEnd = 1;
  int32_t pages = 0;
  ASSERT_TRUE(start(blobOf(hexFor(Bytes(256, 0x11))), pages).IsOk());
  cycles(job_);
  EXPECT_EQ(monitor_.Completes(), 0);
  ASSERT_EQ(monitor_.Errors(), std::vector<std::string>{"SetIspEOF Exception code:4"});
  EXPECT_EQ(monitor_.ErrorAt()[0], std::make_pair(2, 2));
}

TEST_F(FlashTest, ReadersThatAreNotLoadedAreRefused) {
  int32_t pages = -1;
  const RTStatus s = start(blobOf(hexFor(image_) + "\n"), pages);
  EXPECT_EQ(s.code, kRtNotFound);
  EXPECT_STREQ(s.text, "Hex file is corrupt, can't interpret line 1026");
  EXPECT_FALSE(job_.Running());
  const RTStatus none = start(Bytes{1, 2, 3}, pages);
  EXPECT_STREQ(none.text, "Invalid Hex File");
  EXPECT_TRUE(net_.Requests().empty());
}

TEST_F(FlashTest, CancelEndsWithAReport) {
  int32_t pages = 0;
  job_.Cancel();
  ASSERT_TRUE(start(blobOf(hexFor(image_)), pages).IsOk());
  EXPECT_EQ(job_.Step(&net_), JobStep::kGoOn);
  EXPECT_EQ(job_.Step(&net_), JobStep::kGoOn);
  job_.Cancel();
  const size_t before = net_.Requests().size();
  EXPECT_EQ(job_.Step(&net_), JobStep::kEnded);
  EXPECT_EQ(net_.Requests().size(), before);
  ASSERT_EQ(monitor_.Errors(), std::vector<std::string>{"Cancelled"});
  EXPECT_EQ(monitor_.ErrorAt()[0], std::make_pair(2, 128));
}

}  // namespace
