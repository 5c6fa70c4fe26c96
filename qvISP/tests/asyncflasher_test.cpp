// The page writer alone over the emulated boot loader: its notes while a
// page is retried, the abort flag, and a writer destroyed before its start.
#include <condition_variable>
#include <mutex>

#include "model/asyncprogress.h"
#include "qvISP/asyncflasher.h"
#include "qvISP/tests/isp_fixture.h"
#include "runtime/devisp.h"
#include "runtime/hexfile.h"

namespace {

// Keeps the writer's callbacks as text in order of arrival. They may come from another thread, so
// each one locks; error and complete are the two endings that release wait().
class RecordingMonitor : public AsyncProgressMonitor {
 public:
  void progress(int32_t done, int32_t total) override {
    std::lock_guard<std::mutex> l(m_);
    events.push_back("progress " + std::to_string(done) + "/" + std::to_string(total));
  }
  void error(const char* text, int32_t page, int32_t pages) override {
    end("error " + std::string(text) + " " + std::to_string(page) + "/" + std::to_string(pages));
  }
  void complete() override { end("complete"); }
  void note(const char* text, int32_t page, int32_t pages) override {
    std::lock_guard<std::mutex> l(m_);
    events.push_back("note " + std::string(text) + " " + std::to_string(page) + "/" + std::to_string(pages));
  }
  void wait() {
    std::unique_lock<std::mutex> l(m_);
    // The predicate lets wait() return at once when the writer ended before the test got here.
    cv_.wait(l, [this] { return ended_; });
  }
  // Read without the lock, so only after wait() has returned or when no writer was started.
  std::vector<std::string> events;

 private:
  void end(const std::string& e) {
    std::lock_guard<std::mutex> l(m_);
    events.push_back(e);
    ended_ = true;
    cv_.notify_all();
  }
  std::mutex m_;
  std::condition_variable cv_;
  bool ended_ = false;
};

class AsyncFlasherTest : public ispfix::LineTest {
 protected:
  // The device must be on the line before SetIspMode, which talks to address 3. The fixture owns
  // the reader and the interface, and the tests' writers only borrow them.
  void Prepare(int pages) {
    line_.Devices().Add(3);
    reader_.reset(CreateHexFileReader(hexFile("fw.hex", ispfix::firmware(pages)).c_str()));
    isp_.reset(CreateDevISPintf(kIspPlainRegisterMode, net_.get(), 3));
    const char* why = "";
    ASSERT_TRUE(isp_->SetIspMode(&why)) << why;
  }
  std::unique_ptr<HexFileReader> reader_;
  std::unique_ptr<DevISPintf> isp_;
};

TEST_F(AsyncFlasherTest, RetriedPageIsNotedThenWritten) {
  Prepare(2);
  // Pages are 128 bytes, so offset 128 is the second page. Two refusals with exception 4 give two
  // pairs of notes, and the third attempt writes the page.
  line_.Devices().Find(3)->FailFlashWrite(128, 4, 2);
  RecordingMonitor monitor;
  // Declared after the monitor, so it is destroyed first and cannot report to a monitor that is
  // gone.
  std::unique_ptr<AsyncFlasher> writer(newAsyncFlasher(isp_.get(), reader_.get(), 0));
  ASSERT_TRUE(writer->Start(&monitor));
  monitor.wait();
  const std::vector<std::string> expected = {
      "progress 1/2",
      "note Flash line failed with error:SendProgPage Error: ExceptionCode:4 2/2",
      "note Retrying(1) ... 2/2",
      "note Flash line failed with error:SendProgPage Error: ExceptionCode:4 2/2",
      "note Retrying(2) ... 2/2",
      "progress 2/2",
      "complete"};
  EXPECT_EQ(monitor.events, expected);
}

TEST_F(AsyncFlasherTest, AbortEndsBeforeTheNextPage) {
  Prepare(3);
  RecordingMonitor monitor;
  std::unique_ptr<AsyncFlasher> writer(newAsyncFlasher(isp_.get(), reader_.get(), 0));
  // Set before Start so that the result does not depend on timing: the flag survives Start, and
  // the error names page 1 of 3, the page that would have come next.
  writer->Abort();
  ASSERT_TRUE(writer->Start(&monitor));
  monitor.wait();
  EXPECT_EQ(monitor.events, std::vector<std::string>{"error Flashing Aborted 1/3"});
  EXPECT_EQ(line_.Devices().Find(3)->Log().flashWrites, 0);
}

TEST_F(AsyncFlasherTest, WriterThatNeverStartedGoesQuietly) {
  Prepare(1);
  RecordingMonitor monitor;
  std::unique_ptr<AsyncFlasher> writer(newAsyncFlasher(isp_.get(), reader_.get(), 0));
  // The monitor was never handed over; getting past this line shows that the destructor does not
  // wait for a run that never began.
  writer.reset();
  EXPECT_TRUE(monitor.events.empty());
}

}  // namespace
