/*
 * Plays the administration side of a network controller's server. The NcServerScript object and
 * the scripts it hands out hold one State through shared pointers, and its mutex lets a test set
 * or read values while commands are being answered. For each command, answer() looks first for a
 * one-time failure set for the id, then strips the request's header, stores or fetches what the
 * command concerns and wraps the result in a reply record.
 */
#include "testing/remote/ncserverpeer.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace {

constexpr size_t kHeader = 12;

// A field that would run past the end reads as 0, so a short message gives zeros, not an error.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  if (at + 4 > b.size()) return 0;
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

void putLE32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A reply record {id, 112, body}.
std::vector<uint8_t> record(int32_t id, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> r;
  putLE32(r, static_cast<uint32_t>(id));
  putLE32(r, 112);
  putLE32(r, static_cast<uint32_t>(body.size()));
  r.insert(r.end(), body.begin(), body.end());
  return r;
}

std::vector<uint8_t> body(const std::vector<uint8_t>& request) {
  if (request.size() <= kHeader) return {};
  return {request.begin() + kHeader, request.end()};
}

}  // namespace

struct NcServerScript::State {
  std::mutex mutex;
  std::vector<uint8_t> config;
  std::vector<uint8_t> addresses;
  std::vector<uint8_t> status;
  std::map<int32_t, PeerReply> failNext;
  bool running = false;
  int32_t clears = 0;
  std::vector<uint16_t> clock;
  NcFirmware firmware;

  void firmwareChunk(const std::vector<uint8_t>& b) {
    const uint32_t total = le32(b, 0);
    const uint32_t length = le32(b, 4);
    const uint32_t index = le32(b, 8);
    const uint32_t count = le32(b, 12);
    const uint32_t load = le32(b, 16);
    // Both values mark the closing message: a chunk 999 that carries data is stored like the
    // others. closed turns true only when the fields agree with the last chunk's and the collected
    // bytes add up, as chunks of 400, 400 and 200 do for a total of 1000.
    if (length == 0 && index == 999) {
      firmware.closed = firmware.total == total && firmware.count == count && firmware.loadAddress == load &&
                        firmware.bytes.size() == total;
      return;
    }
    // Index 1 starts a new download and drops the earlier one, its closed flag included.
    if (index == 1) firmware = NcFirmware{};
    firmware.total = total;
    firmware.count = count;
    firmware.loadAddress = load;
    firmware.indexes.push_back(index);
    // A length beyond the bytes present is cut: 512 announced in a 120-byte body takes 100.
    const size_t n = std::min<size_t>(length, b.size() > 20 ? b.size() - 20 : 0);
    firmware.bytes.insert(firmware.bytes.end(), b.begin() + 20, b.begin() + 20 + static_cast<ptrdiff_t>(n));
  }

  PeerReply answer(const PeerCommand& c) {
    std::lock_guard<std::mutex> g(mutex);
    auto fail = failNext.find(c.id);
    if (fail != failNext.end()) {
      // The failure is used up here, and the command leaves the rest of the state as it was.
      PeerReply r = fail->second;
      failNext.erase(fail);
      return r;
    }
    const std::vector<uint8_t> b = body(c.request);
    std::vector<uint8_t> reply;
    switch (c.id) {
      case 14106: reply = config; break;
      case 14107: config = b; break;
      case 14113: reply = addresses; break;
      case 14114: addresses = b; break;
      case 14108: running = true; break;
      case 14109: running = false; break;
      case 14110: ++clears; break;
      case 14111:
        clock.clear();
        // Little-endian pairs, eight at most: bytes E8 07 give 2024, and an odd last byte is
        // dropped.
        for (size_t i = 0; i + 1 < b.size() && i < 16; i += 2) clock.push_back(uint16_t(b[i] | b[i + 1] << 8));
        break;
      case 14115: firmwareChunk(b); break;
      case 11127: reply = status; break;
      default: return PeerReply::status(101007, "Not Implemented Yet");
    }
    // Commands that only set something answer with an empty body, so their record is the bare 12
    // bytes.
    return PeerReply::data(record(c.id, reply));
  }
};

NcServerScript::NcServerScript() : state_(std::make_shared<State>()) {}

ShpServerPeer::Script NcServerScript::Script() {
  // The copied pointer keeps the state alive even if the script outlives this object.
  std::shared_ptr<State> s = state_;
  return [s](const PeerCommand& c) { return s->answer(c); };
}

void NcServerScript::SetConfigRecord(std::vector<uint8_t> record) {
  std::lock_guard<std::mutex> g(state_->mutex);
  state_->config = std::move(record);
}
std::vector<uint8_t> NcServerScript::ConfigRecord() {
  std::lock_guard<std::mutex> g(state_->mutex);
  return state_->config;
}
void NcServerScript::SetAddressRecord(std::vector<uint8_t> record) {
  std::lock_guard<std::mutex> g(state_->mutex);
  state_->addresses = std::move(record);
}
std::vector<uint8_t> NcServerScript::AddressRecord() {
  std::lock_guard<std::mutex> g(state_->mutex);
  return state_->addresses;
}
void NcServerScript::SetStatusRecord(std::vector<uint8_t> record) {
  std::lock_guard<std::mutex> g(state_->mutex);
  state_->status = std::move(record);
}
void NcServerScript::FailNext(int32_t id, PeerReply reply) {
  std::lock_guard<std::mutex> g(state_->mutex);
  // One failure is kept per id: a second call before the command comes replaces the first.
  state_->failNext[id] = std::move(reply);
}
bool NcServerScript::Running() {
  std::lock_guard<std::mutex> g(state_->mutex);
  return state_->running;
}
int32_t NcServerScript::Clears() {
  std::lock_guard<std::mutex> g(state_->mutex);
  return state_->clears;
}
std::vector<uint16_t> NcServerScript::Clock() {
  std::lock_guard<std::mutex> g(state_->mutex);
  return state_->clock;
}
NcFirmware NcServerScript::Firmware() {
  std::lock_guard<std::mutex> g(state_->mutex);
  return state_->firmware;
}
