// Follows an upload or a flash that runs on a network-controller server
// after its transfer: a thread "PollProgramUpload" that asks for the upload
// status every 200 ms and tells the caller's progress monitor. It shares
// the runtime's transaction client and the lock that keeps one exchange at
// a time on it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "RemoteQV/txnclient.h"
#include "model/defcord.h"
#include "qvtoolslib/msgmgr.h"
#include "qvtoolslib/threads.h"

class AsyncProgressMonitor;

inline constexpr int32_t kUploadPollPeriodMs = 200;
inline constexpr int32_t kUploadPollTimeoutMs = 5000;
inline constexpr const char kUploadUnexpectedReply[] = "Unexpected response type";
inline constexpr const char kUploadDisconnected[] = "Disconnected";

class PollProgramUpload : public CThread {
 public:
  // monitor may be null: nothing is reported then.
  PollProgramUpload(AsyncProgressMonitor* monitor, std::shared_ptr<QVTransactionClient> client,
                    std::shared_ptr<std::mutex> transactLock, const DefCord& cord);
  ~PollProgramUpload() override;

  bool Start() { return CThread::Start("PollProgramUpload", kUploadPollPeriodMs); }
  // One status exchange; whether polling goes on.
  bool Poll();
  bool Step() override { return Poll(); }
  // Stops the thread; a poller that had not ended tells its monitor
  // error("Disconnected", last page, last page count) when tell is set.
  void Cancel(bool tell = true);

  int32_t LastPage() const { return lastPage_; }
  int32_t LastPageCount() const { return lastCount_; }

 private:
  // Reports the end once (the poller's own or a cancel); false.
  bool fail(const char* text, int32_t page, int32_t pages);
  bool finish();
  bool statusReply(Blob* reply);

  AsyncProgressMonitor* monitor_;
  std::shared_ptr<QVTransactionClient> client_;
  std::shared_ptr<std::mutex> transactLock_;
  DefCord cord_;
  int32_t lastPage_ = -1;
  int32_t lastCount_ = -1;
  std::atomic<bool> ended_{false};
  MsgBase log_{"PollProgramUpload", -1};
};
