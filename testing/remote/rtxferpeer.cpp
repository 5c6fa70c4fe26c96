/*
 * Answers transfer commands against a live runtime. Handle wraps a copy of the request in a stream
 * reader, takes the peer's lock and calls one function per command id. Those functions collect
 * pieces through takeChunk into buffers of the shared State; once an object bound for the runtime
 * is whole, they rebuild it, store it in the process-wide Kept and only then pass on its pointer.
 * GetDef runs the other way, from the runtime to a packed snapshot that is cut into pieces. The
 * accessors copy results out of State under the same lock.
 */
#include "testing/remote/rtxferpeer.h"

#include <algorithm>
#include <cstring>
#include <list>

#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "qvtoolslib/blob.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/packeddef.h"
#include "qvtoolslib/pstream.h"

namespace {

constexpr uint32_t kChunk = 63900;
constexpr uint32_t kClosing = 9999;

// What the runtime was handed lives as long as the process: the runtime
// keeps pointers to definitions and images.
struct Kept {
  // Guards the lists across peers, which a peer's own lock does not cover. It is taken while
  // State::m is held, so code holding it must not reach for a State::m.
  std::mutex m;
  std::list<std::unique_ptr<ControllerDef>> controllers;
  std::list<CountedPtr<CommDef>> comms;
  std::list<CountedPtr<DeviceDef>> devices;
  std::list<std::vector<uint8_t>> images;
};
Kept& kept() {
  static Kept k;
  return k;
}

// Copies the bytes out, since the callers' stream ends with their scope while the reply lives on.
std::vector<uint8_t> bytesOf(bStreamPlus* stream) {
  Blob* b = stream;
  return std::vector<uint8_t>(b->Data(), b->Data() + b->Size());
}

PeerReply statusOf(const RTStatus& s) { return s.IsOk() ? PeerReply::done() : PeerReply::status(s.code, s.text); }
PeerReply refused(const char* text) { return PeerReply::status(101005, text); }

uint32_t u32(pStreamR& r) {
  uint32_t v = 0;
  r.ReadUInt(v);
  return v;
}

}  // namespace

struct RtTransferPeer::State {
  ControllerRT* rt = nullptr;
  int32_t version = 0;
  std::mutex m;
  // The second buffer serves comm, device and flash transfers alike, and a chunk with index 1
  // empties it, so one of these must finish before the next begins.
  std::vector<uint8_t> assembling[2];  // controller definitions, other objects
  // Filled by a request for index 0 and left alone by higher ones, so one download reads a single
  // snapshot even if the runtime's definition changes meanwhile.
  std::vector<uint8_t> served;          // the packed definition GetDef gives
  std::vector<PeerUploadStep> steps;
  int32_t polls = 0;
  std::vector<PeerChunk> chunks;
  std::vector<uint8_t> program;
  std::vector<uint8_t> firmware;
};

RtTransferPeer::RtTransferPeer(ControllerRT& runtime, int32_t serverVersion) : state_(std::make_shared<State>()) {
  state_->rt = &runtime;
  state_->version = serverVersion;
}

// Leaves the poll count as it stands: after two polls, a new script of three steps starts at its
// third.
void RtTransferPeer::SetUploadSteps(std::vector<PeerUploadStep> steps) {
  std::lock_guard<std::mutex> hold(state_->m);
  state_->steps = std::move(steps);
}
int32_t RtTransferPeer::UploadPolls() {
  std::lock_guard<std::mutex> hold(state_->m);
  return state_->polls;
}
std::vector<PeerChunk> RtTransferPeer::Chunks() {
  std::lock_guard<std::mutex> hold(state_->m);
  return state_->chunks;
}
std::vector<uint8_t> RtTransferPeer::Program() {
  std::lock_guard<std::mutex> hold(state_->m);
  return state_->program;
}
std::vector<uint8_t> RtTransferPeer::Firmware() {
  std::lock_guard<std::mutex> hold(state_->m);
  return state_->firmware;
}

namespace {

using State = RtTransferPeer::State;

// Reads a chunk header and appends its bytes; true when it was the last.
bool takeChunk(State& s, int32_t id, pStreamR& r, std::vector<uint8_t>& into) {
  // Braced initialisation evaluates left to right, which the four reads rely on to take total,
  // length, index and count in wire order.
  PeerChunk c{id, u32(r), u32(r), u32(r), u32(r)};
  s.chunks.push_back(c);
  if (c.index == 1) into.clear();
  const size_t at = into.size();
  // The buffer grows first and the bytes are read straight into its new end; a short read cuts it
  // back, so no zero padding stays in the object.
  into.resize(at + c.length);
  if (c.length > 0 && r.ReadBytes(into.data() + at, static_cast<int32_t>(c.length)) != static_cast<int32_t>(c.length))
    into.resize(at);
  return c.index == c.count;
}

// The definition's records inside a record 1 version 1.
template <class T, class Make>
T* readHeld(const std::vector<uint8_t>& bytes, Make make) {
  // blob and top are locals, so make has to finish reading before it returns.
  BlobRef blob(bytes.data(), static_cast<int32_t>(bytes.size()));
  pStreamR top(&blob);
  return make(top);
}

PeerReply controllerDef(State& s, const PeerCommand& c, pStreamR& r) {
  if (!takeChunk(s, c.id, r, s.assembling[0])) return PeerReply::done();
  uint8_t* raw = nullptr;
  int32_t n = 0;
  const std::vector<uint8_t>& packed = s.assembling[0];
  if (!unpackControllerDefBlob(packed.data(), static_cast<int32_t>(packed.size()), raw, n))
    return refused("error unzipping file");
  // The unpacked array is the caller's to release, so it is copied and deleted at once, ahead of
  // the early return below.
  std::vector<uint8_t> unpacked(raw, raw + n);
  delete[] raw;
  ControllerDef* def = readHeld<ControllerDef>(unpacked, [](pStreamR& t) { return newControllerDefFromStream(t); });
  if (def == nullptr) return refused("broken controller definition");
  {
    // Stored before the runtime sees the pointer; the entry stays even when SetDef or SyncDef
    // fails.
    std::lock_guard<std::mutex> hold(kept().m);
    kept().controllers.emplace_back(def);
  }
  return statusOf(c.id == 11101 ? s.rt->SetDef(def, nullptr) : s.rt->SyncDef(def, nullptr));
}

// Serves one piece by index, counted from 0 here although incoming chunks count from 1. Index 0
// has to be asked for first, because it builds the snapshot.
PeerReply getDef(State& s, pStreamR& r) {
  const uint32_t index = u32(r);
  if (index == 0) {
    ControllerDef* def = nullptr;
    RTStatus st = s.rt->GetDef(def);
    // An ok status with a null definition also becomes a failure, so save is not reached with
    // null.
    if (!st.IsOk() || def == nullptr) return statusOf(st.IsOk() ? RTStatus{101005, "no definition"} : st);
    std::unique_ptr<bStreamPlus> stream(newbStreamPlusMem());
    {
      pStreamWriter w(stream.get(), 1, 1);
      def->save(w);
    }
    const std::vector<uint8_t> written = bytesOf(stream.get());
    // Sized to the packer's capacity, then cut to n, the length it reports.
    s.served.assign(static_cast<size_t>(packedDefCapacity(static_cast<int32_t>(written.size()))), 0);
    int32_t n = 0;
    packControllerDefBlob(written.data(), static_cast<int32_t>(written.size()), s.served.data(),
                          static_cast<int32_t>(s.served.size()), n);
    s.served.resize(static_cast<size_t>(n));
  }
  const auto total = static_cast<uint32_t>(s.served.size());
  // Rounds up, with at least 1 for an empty snapshot. For a total of 130000 the count is 193899 /
  // 63900 = 3; index 2 starts at 127800 and has 2200 bytes, and index 3 gets length 0.
  const uint32_t count = std::max<uint32_t>(1, (total + kChunk - 1) / kChunk);
  const uint32_t from = std::min(total, index * kChunk);
  const uint32_t length = std::min(kChunk, total - from);
  std::unique_ptr<bStreamPlus> stream(newbStreamPlusMem());
  {
    pStreamWriter w(stream.get(), 11103, 100);
    for (uint32_t v : {count, index, length, total}) w.PutUInt(v);
    if (length > 0) w.Write(s.served.data() + from, static_cast<int32_t>(length));
  }
  return PeerReply::data(bytesOf(stream.get()));
}

PeerReply applyComm(State& s, const DefCord& cord, CommDef* comm) {
  if (comm == nullptr) return refused("broken comm definition");
  {
    std::lock_guard<std::mutex> hold(kept().m);
    kept().comms.emplace_back(comm);
  }
  return statusOf(s.rt->CommSyncDef(cord, comm, nullptr));
}

PeerReply applyDevice(State& s, const DefCord& cord, DeviceDef* device) {
  if (device == nullptr) return refused("broken device definition");
  {
    std::lock_guard<std::mutex> hold(kept().m);
    kept().devices.emplace_back(device);
  }
  return statusOf(s.rt->DevSyncDef(cord, device));
}

PeerReply commSyncDef(State& s, const PeerCommand& c, pStreamR& r) {
  const DefCord cord = DefCord::load(r);
  if (s.version <= 100) return applyComm(s, cord, newCommDefFromStream(r));
  if (r.Remaining() >= 16) {
    // Peeks without moving the reader. After the cord, offset 8 is the place of a chunk's index,
    // where the closing message has 9999; exactly 16 bytes left means that no data follows the
    // four words.
    const uint8_t* at = r.Cursor();
    uint32_t marker = 0;
    std::memcpy(&marker, at + 8, 4);
    if (marker == kClosing && r.Remaining() == 16) {
      s.chunks.push_back(PeerChunk{c.id, u32(r), u32(r), u32(r), u32(r)});
      return applyComm(s, cord, readHeld<CommDef>(s.assembling[1], [](pStreamR& t) { return newCommDefFromStream(t); }));
    }
  }
  // The result is ignored because the last chunk applies nothing here; the closing message does.
  takeChunk(s, c.id, r, s.assembling[1]);
  return PeerReply::done();
}

PeerReply devSyncDef(State& s, const PeerCommand& c, pStreamR& r) {
  const DefCord cord = DefCord::load(r);
  if (s.version <= 100) return applyDevice(s, cord, newDeviceDefFromStream(r));
  if (!takeChunk(s, c.id, r, s.assembling[1])) return PeerReply::done();
  return applyDevice(s, cord,
                     readHeld<DeviceDef>(s.assembling[1], [](pStreamR& t) { return newDeviceDefFromStream(t); }));
}

PeerReply devInitFlash(State& s, const PeerCommand& c, pStreamR& r) {
  if (!takeChunk(s, c.id, r, s.assembling[1])) return PeerReply::done();
  // Must come after takeChunk, which moves the reader past the image bytes to the cord.
  const DefCord cord = DefCord::load(r);
  s.firmware = s.assembling[1];
  const uint8_t* image = nullptr;
  {
    std::lock_guard<std::mutex> hold(kept().m);
    // A list does not move its elements, so this pointer holds when later images are added,
    // whereas s.firmware is overwritten by the next transfer.
    image = kept().images.emplace_back(s.firmware).data();
  }
  return statusOf(s.rt->DevInitFlash(cord, nullptr, image, static_cast<int32_t>(s.firmware.size())));
}

PeerReply devInitUpload(State& s, pStreamR& r) {
  // Only moves the reader past the cord to the nested record.
  DefCord::load(r);
  pStreamR image(r);
  int32_t size = 0;
  image.ReadInt(size);
  // Limits the declared size to what the record holds: 500 with 120 bytes left keeps 120, and a
  // negative size gives an empty program.
  s.program.assign(static_cast<size_t>(std::clamp(size, 0, image.Remaining())), 0);
  if (!s.program.empty()) image.ReadBytes(s.program.data(), static_cast<int32_t>(s.program.size()));
  return PeerReply::done();
}

PeerReply uploadStatus(State& s) {
  // The step follows the poll count and stops at the last: three steps give 0, 1, 2, 2. An empty
  // script is tested first, because size() - 1 would wrap, and is answered with a default step.
  const size_t at = std::min(static_cast<size_t>(s.polls), s.steps.empty() ? 0 : s.steps.size() - 1);
  ++s.polls;
  const PeerUploadStep step = s.steps.empty() ? PeerUploadStep{} : s.steps[at];
  std::unique_ptr<bStreamPlus> stream(newbStreamPlusMem());
  {
    pStreamWriter w(stream.get(), 14101, 100);
    w.PutInt(step.page);
    w.PutInt(step.pages);
    w.PutByte(step.error ? 1 : 0);
    // The array starts zeroed and strncpy writes at most 255 bytes, so the fixed field ends in a
    // zero and carries no stray memory.
    char text[256] = {};
    std::strncpy(text, step.text.c_str(), sizeof text - 1);
    w.Write(text, sizeof text);
    w.PutByte(step.done ? 1 : 0);
  }
  return PeerReply::data(bytesOf(stream.get()));
}

}  // namespace

bool RtTransferPeer::Handle(const PeerCommand& c, PeerReply& reply) {
  State& s = *state_;
  std::unique_ptr<Blob> bytes(newBlobImplCopy(c.request.data(), static_cast<int32_t>(c.request.size())));
  pStreamR r(bytes.get());
  // Held across the runtime call too, so commands of one peer run one at a time and the accessors
  // wait for them.
  std::lock_guard<std::mutex> hold(s.m);
  switch (c.id) {
    case 11101:
    case 11102: reply = controllerDef(s, c, r); return true;
    case 11103: reply = getDef(s, r); return true;
    case 11131: reply = commSyncDef(s, c, r); return true;
    case 11132: reply = devSyncDef(s, c, r); return true;
    case 11120: reply = devInitFlash(s, c, r); return true;
    case 11134: reply = devInitUpload(s, r); return true;
    case 14101: reply = uploadStatus(s); return true;
    default: return false;
  }
}
