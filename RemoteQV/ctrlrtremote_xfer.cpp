// The remote runtime's transfers of large objects: the controller
// definition packed and sent in chunks of 63,900 bytes or read back chunk
// by chunk, a comm's or a device's definition, a firmware image and a
// device program; uploads and flashes are then followed by the upload
// poller. Every transfer holds the runtime lock for its whole run.
#include <cstring>
#include <memory>

#include "RemoteNetworkControllerIntf/shpcommands.h"
#include "RemoteNetworkControllerIntf/shpreplies.h"
#include "RemoteNetworkControllerIntf/shprequests.h"
#include "RemoteQV/ctrlrtremote_impl.h"
#include "model/asyncprogress.h"
#include "model/commdef.h"
#include "model/devicedef.h"
#include "model/hwprogbuf.h"
#include "qvtoolslib/packeddef.h"

namespace {

constexpr int32_t kMostInternalBlocks = 256;
constexpr int64_t kXferMostUnpackedBytes = 10485760;
constexpr int64_t kXferMostPackedBytes = 6291456;
// The in-memory record that holds a definition.
constexpr int32_t kDefHolderTag = 1;
constexpr int32_t kDefHolderVersion = 1;
// The oldest server that takes definitions in chunks is newer than this.
constexpr int32_t kChunkedServerVersion = 100;

constexpr const char kTooManyBlocks[] = "error controller program has to many blocks";
constexpr const char kTooLarge[] = "error controller def. to large";
constexpr const char kZipFailed[] = "error zipping file";

void progress(AsyncProgressMonitor* m, int32_t done, int32_t total) {
  if (m != nullptr) m->progress(done, total);
}
void complete(AsyncProgressMonitor* m) {
  if (m != nullptr) m->complete();
}
void error(AsyncProgressMonitor* m, const char* text, int32_t page, int32_t pages) {
  if (m != nullptr) m->error(text, page, pages);
}

// The form that shows the transfer was closed: the chunks stop before the
// next one, and the monitor hears why.
constexpr const char kCancelled[] = "transfer cancelled";

bool stopAsked(AsyncProgressMonitor* m) { return m != nullptr && m->cancelled(); }

RTStatus stopped(AsyncProgressMonitor* m, int32_t page, int32_t pages) {
  error(m, kCancelled, page, pages);
  RTStatus s;
  s.Set(kRtTransactionFailed, kCancelled);
  return s;
}

// A refused transfer: the monitor hears it at page 0 of 0.
RTStatus refuse(AsyncProgressMonitor* m, const char* text) {
  error(m, text, 0, 0);
  RTStatus s;
  s.Set(kRtNotFound, text);
  return s;
}

// A definition written into a record 1 version 1 in memory (the caller's
// stream, or one of its own); the bytes are read where they were written.
class HeldRecord {
 public:
  template <class Save>
  HeldRecord(bStreamPlus* into, Save save) : stream_(into) {
    if (stream_ == nullptr) {
      own_.reset(newbStreamPlusMem());
      stream_ = own_.get();
    }
    stream_->Reset();
    pStreamWriter w(stream_, kDefHolderTag, kDefHolderVersion);
    save(static_cast<pStreamW&>(w));
  }
  template <class Save>
  explicit HeldRecord(Save save) : HeldRecord(nullptr, save) {}
  const uint8_t* data() { return stream_->Data(); }
  uint32_t size() { return static_cast<uint32_t>(stream_->StreamSize()); }

 private:
  std::unique_ptr<bStreamPlus> own_;
  bStreamPlus* stream_;
};

int32_t internalBlockCount(ControllerDef* def) {
  if (def->commCount() < 1) return 0;
  CommDef* comm = def->getCommAt(0);
  if (comm == nullptr || comm->deviceCount() < 1 || comm->getDeviceAt(0) == nullptr) return 0;
  return comm->getDeviceAt(0)->countBlocks(kAllBlocksMask);
}

}  // namespace

template <class Write>
RTStatus ControllerRTRemote::send(int32_t commandId, int32_t opTimeoutMs, Write write) {
  begin(commandId);
  write(static_cast<pStreamW&>(*writer_));
  RTStatus status;
  exchange(commandId, opTimeoutMs, status);
  return status;
}

RTStatus ControllerRTRemote::SyncDef(ControllerDef* def, AsyncProgressMonitor* monitor) {
  return SendProgram(kShpSyncDef, def, monitor);
}

RTStatus ControllerRTRemote::SetDef(ControllerDef* def, AsyncProgressMonitor* monitor) {
  return SendProgram(kShpSetDef, def, monitor);
}

// The limits are checked before anything is sent: the internal device's
// blocks, the written size, the packing and the packed size.
RTStatus ControllerRTRemote::SendProgram(int32_t commandId, ControllerDef* def, AsyncProgressMonitor* monitor) {
  if (def == nullptr) return refuse(monitor, "No controller definition");
  if (internalBlockCount(def) >= kMostInternalBlocks) return refuse(monitor, kTooManyBlocks);
  std::lock_guard<std::mutex> hold(lock_);
  if (!defScratch_) defScratch_.reset(newbStreamPlusMem());
  HeldRecord written(defScratch_.get(), [&](pStreamW& w) { def->save(w); });
  if (static_cast<int64_t>(written.size()) > kXferMostUnpackedBytes) return refuse(monitor, kTooLarge);
  const auto length = static_cast<int32_t>(written.size());
  // Incompressible bytes grow: the buffer holds the packer's worst case.
  const int32_t capacity = packedDefCapacity(length);
  if (packScratch_.size() < static_cast<size_t>(capacity)) packScratch_.resize(static_cast<size_t>(capacity));
  int32_t packedLength = 0;
  if (!packControllerDefBlob(written.data(), length, packScratch_.data(), capacity, packedLength))
    return refuse(monitor, kZipFailed);
  if (packedLength > kXferMostPackedBytes) return refuse(monitor, kTooLarge);
  return sendChunksLocked(commandId, packScratch_.data(), static_cast<uint32_t>(packedLength), monitor);
}

RTStatus ControllerRTRemote::SendPackedChunks(int32_t commandId, const uint8_t* bytes, uint32_t total,
                                              AsyncProgressMonitor* monitor) {
  std::lock_guard<std::mutex> hold(lock_);
  return sendChunksLocked(commandId, bytes, total, monitor);
}

RTStatus ControllerRTRemote::sendChunksLocked(int32_t commandId, const uint8_t* bytes, uint32_t total,
                                              AsyncProgressMonitor* monitor) {
  const uint32_t count = shpChunkCount(total);
  const auto n = static_cast<int32_t>(count);
  progress(monitor, 0, n);
  // Chunk i's request is in chunkRequests_[(i - 1) % 2].
  auto request = [&](uint32_t i) -> Blob* {
    std::unique_ptr<bStreamPlus>& stream = chunkRequests_[(i - 1) % 2];
    if (!stream) stream.reset(newbStreamPlusMem());
    {
      pStreamWriter w;
      beginShpRequest(w, stream.get(), commandId);
      writeShpChunk(w, bytes, total, i);
    }
    return stream.get();
  };
  Blob* current = request(1);
  for (uint32_t i = 1; i <= count; ++i) {
    if (stopAsked(monitor)) return stopped(monitor, static_cast<int32_t>(i), n);
    progress(monitor, static_cast<int32_t>(i), n);
    Blob* next = i < count ? request(i + 1) : nullptr;
    RTStatus s;
    transact(commandId, 12000, current, next, s);
    current = next;
    if (!s.IsOk()) {
      error(monitor, s.text, static_cast<int32_t>(i), n);
      return s;
    }
  }
  complete(monitor);
  return rtStatusOk;
}

// The server's version is known once connected. A server above version 100
// takes the definition in chunks and applies it
// on the closing message, whose status is the result.
RTStatus ControllerRTRemote::CommSyncDef(DefCord cord, CommDef* def, AsyncProgressMonitor* monitor) {
  if (def == nullptr) return refuse(monitor, "No comm definition");
  std::lock_guard<std::mutex> hold(lock_);
  RTStatus connected;
  if (!ensureConnected(kShpCommSyncDef, connected)) return connected;
  if (ServerVersion() <= kChunkedServerVersion) {
    progress(monitor, 1, 1);
    RTStatus s = send(kShpCommSyncDef, 8000, [&](pStreamW& w) {
      cord.save(w);
      def->save(w);
    });
    complete(monitor);
    return s;
  }
  HeldRecord written([&](pStreamW& w) { def->save(w); });
  const uint32_t total = written.size();
  const uint32_t count = shpChunkCount(total);
  const auto n = static_cast<int32_t>(count);
  progress(monitor, 0, n);
  for (uint32_t i = 1; i <= count; ++i) {
    if (stopAsked(monitor)) return stopped(monitor, static_cast<int32_t>(i), n);
    RTStatus s = send(kShpCommSyncDef, 5000, [&](pStreamW& w) {
      cord.save(w);
      writeShpChunk(w, written.data(), total, i);
    });
    if (!s.IsOk()) {
      error(monitor, s.text, static_cast<int32_t>(i), n);
      return s;
    }
    progress(monitor, static_cast<int32_t>(i), n);
  }
  progress(monitor, n, n);
  RTStatus s = send(kShpCommSyncDef, 15000, [&](pStreamW& w) { writeCommSyncClosing(w, cord, total, count); });
  if (s.IsOk())
    complete(monitor);
  else
    error(monitor, s.text, n, n);
  return s;
}

RTStatus ControllerRTRemote::DevSyncDef(DefCord cord, DeviceDef* def) {
  if (def == nullptr) return refuse(nullptr, "No device definition");
  std::lock_guard<std::mutex> hold(lock_);
  RTStatus connected;
  if (!ensureConnected(kShpDevSyncDef, connected)) return connected;
  if (ServerVersion() <= kChunkedServerVersion) {
    return send(kShpDevSyncDef, 8000, [&](pStreamW& w) {
      cord.save(w);
      def->save(w);
    });
  }
  HeldRecord written([&](pStreamW& w) { def->save(w); });
  const uint32_t total = written.size();
  for (uint32_t i = 1; i <= shpChunkCount(total); ++i) {
    RTStatus s = send(kShpDevSyncDef, 6000, [&](pStreamW& w) {
      cord.save(w);
      writeShpChunk(w, written.data(), total, i);
    });
    if (!s.IsOk()) return s;
  }
  return rtStatusOk;
}

// An empty image sends nothing and goes straight to polling.
RTStatus ControllerRTRemote::DevInitFlash(DefCord cord, AsyncProgressMonitor* monitor, const uint8_t* blob,
                                          int32_t length) {
  if (length < 0 || (blob == nullptr && length > 0)) return refuse(monitor, "No firmware image");
  std::lock_guard<std::mutex> hold(lock_);
  progress(monitor, 0, 0);
  const auto total = static_cast<uint32_t>(length);
  const uint32_t count = total == 0 ? 0 : shpChunkCount(total);
  const auto n = static_cast<int32_t>(count);
  for (uint32_t i = 1; i <= count; ++i) {
    progress(monitor, static_cast<int32_t>(i), n);
    RTStatus s = send(kShpDevInitFlash, 6000, [&](pStreamW& w) { writeDevInitFlashChunk(w, blob, total, i, cord); });
    if (!s.IsOk()) return s;
  }
  progress(monitor, n, n);
  return startPoller(cord, monitor);
}

RTStatus ControllerRTRemote::DevInitUpload(DefCord cord, AsyncProgressMonitor* monitor, HwProgBuf* program) {
  if (program == nullptr) return refuse(monitor, "No device program");
  std::lock_guard<std::mutex> hold(lock_);
  RTStatus s = send(kShpDevInitUpload, 8000,
                    [&](pStreamW& w) { writeDevInitUpload(w, cord, program->data(), program->size()); });
  if (!s.IsOk()) return s;
  return startPoller(cord, monitor);
}

// The poller needs the connection: a failed one ends the transfer as it
// ends any operation.
RTStatus ControllerRTRemote::startPoller(const DefCord& cord, AsyncProgressMonitor* monitor) {
  RTStatus s;
  if (!ensureConnected(kShpGetDevUploadStatus, s)) {
    error(monitor, s.text, 0, 0);
    return s;
  }
  auto made = std::make_unique<PollProgramUpload>(monitor, client_, transactLock_, cord);
  std::unique_ptr<PollProgramUpload> old;
  {
    std::lock_guard<std::mutex> one(pollerLock_);
    old = std::move(poller_);
    poller_ = std::move(made);
  }
  if (old) old->Cancel();
  std::lock_guard<std::mutex> one(pollerLock_);
  if (poller_) poller_->Start();
  return rtStatusOk;
}

void ControllerRTRemote::stopPoller(bool tell) {
  std::unique_ptr<PollProgramUpload> old;
  {
    std::lock_guard<std::mutex> one(pollerLock_);
    old = std::move(poller_);
  }
  if (old) old->Cancel(tell);
}

// Stops the upload poller if one runs; the connection stays open.
RTStatus ControllerRTRemote::Disconnect() {
  stopPoller(true);
  return rtStatusOk;
}
