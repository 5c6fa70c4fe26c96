/*
 * Asks a server how an upload is getting on, one exchange per step, and passes the answer to a
 * progress monitor. Poll writes the request, makes the exchange under the shared lock and sorts
 * the reply into failure, finish or another page; false ends the polling. Both kinds of end go
 * through one atomic flag, so the monitor hears of a single end even when a cancel meets the
 * thread's own.
 */
#include "RemoteQV/pollprogramupload.h"

#include "RemoteNetworkControllerIntf/shpcommands.h"
#include "RemoteNetworkControllerIntf/shpreplies.h"
#include "RemoteNetworkControllerIntf/shprequests.h"
#include "RemoteQV/ncconnect.h"
#include "model/asyncprogress.h"
#include "model/controllerrt.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/pstream.h"

namespace {

// Stop waits out one whole status exchange.
constexpr int32_t kStopWaitMs = kUploadPollTimeoutMs + 3000;

}  // namespace

PollProgramUpload::PollProgramUpload(AsyncProgressMonitor* monitor, std::shared_ptr<QVTransactionClient> client,
                                     std::shared_ptr<std::mutex> transactLock, const DefCord& cord)
    : monitor_(monitor), client_(std::move(client)), transactLock_(std::move(transactLock)), cord_(cord) {
  SetStopTimeOut(kStopWaitMs);
}

// The thread must end here, while the members that Poll uses still exist; the base destructor runs
// after they are gone.
PollProgramUpload::~PollProgramUpload() { Stop(); }

void PollProgramUpload::Cancel(bool tell) {
  // Stopping comes first because the thread writes the page fields without a lock.
  Stop();
  if (tell)
    fail(kUploadDisconnected, lastPage_, lastCount_);
  else
    ended_.store(true);
}

bool PollProgramUpload::fail(const char* text, int32_t page, int32_t pages) {
  // The exchange gives back the old value, so the first caller sees false and reports, and a later
  // one stays silent.
  if (!ended_.exchange(true) && monitor_ != nullptr) monitor_->error(text, page, pages);
  return false;
}

bool PollProgramUpload::finish() {
  if (!ended_.exchange(true) && monitor_ != nullptr) monitor_->complete();
  return false;
}

bool PollProgramUpload::Poll() {
  if (ended_.load()) return false;
  if (!client_) return fail(kUploadDisconnected, lastPage_, lastCount_);
  std::unique_ptr<bStreamPlus> request(newbStreamPlusMem());
  {
    pStreamWriter w;
    beginShpRequest(w, request.get(), kShpGetDevUploadStatus);
    writeCordRequest(w, cord_);
  }
  CountedPtr<Blob> reply;
  int32_t replyId = 0;
  {
    // Held for the exchange alone, so the monitor's callbacks do not keep other users off the
    // client.
    std::lock_guard<std::mutex> one(*transactLock_);
    replyId = client_->Transact(kShpGetDevUploadStatus, request.get(), reply, kUploadPollTimeoutMs);
  }
  if (replyId == kShpErrorCmdId) {
    char text[256] = {};
    if (reply) copyWireText(reply->Data(), reply->Size(), text, sizeof text);
    return fail(text, lastPage_, lastCount_);
  }
  if (replyId == kQvErrorRspId) {
    pStreamR r(reply.get());
    const RTStatus s = RTStatus::FromStream(r);
    return fail(s.text, lastPage_, lastCount_);
  }
  return statusReply(reply.get());
}

// A status record: the end on its error or done flag, else a new page.
bool PollProgramUpload::statusReply(Blob* reply) {
  if (reply == nullptr) return fail(kUploadUnexpectedReply, 0, 0);
  pStreamR r(reply);
  ShpUploadStatus s;
  if (r.Tag() != kShpGetDevUploadStatus || !readUploadStatusReply(r, s)) return fail(kUploadUnexpectedReply, 0, 0);
  // Tested before the done flag: a record with both set ends as a failure.
  if (s.error != 0) return fail(s.text, s.page, s.pageCount);
  if (s.done != 0) return finish();
  // Pages 0, 0, 1 give two reports, since the last page starts at -1; a new page count alone gives
  // none.
  if (s.page != lastPage_ && monitor_ != nullptr) monitor_->progress(s.page, s.pageCount);
  lastPage_ = s.page;
  lastCount_ = s.pageCount;
  return true;
}
