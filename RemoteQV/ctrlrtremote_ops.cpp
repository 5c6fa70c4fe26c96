// The operations of the remote runtime: one SHP command each, with the time
// the server is given for it; out-arguments are written only from a whole
// reply, and never beyond what the caller asked for.
#include <algorithm>

#include "RemoteNetworkControllerIntf/shpcommands.h"
#include "RemoteNetworkControllerIntf/shpreplies.h"
#include "RemoteNetworkControllerIntf/shprequests.h"
#include "RemoteQV/ctrlrtremote_impl.h"
#include "qvtoolslib/bytes.h"
#include "qvtoolslib/textutil.h"

namespace {

// A device scans at most this many blocks: the room of the auto/manual
// states when the caller gave less.
constexpr uint32_t kMostDeviceBlocks = 256;

// These complete the sentence that broken starts with "Reply to" and the command's name.
constexpr const char kBrokenReply[] = "is incomplete";
constexpr const char kTooManyValues[] = "holds more values than asked for";

// For commands whose request is the record header alone.
auto noBody = [](pStreamW&) {};

}  // namespace

// Runs one command from request to parsed reply. Both callables finish before it returns, which is
// why the operations below may capture their arguments and out-parameters by reference.
template <class Write, class Read>
RTStatus ControllerRTRemote::call(int32_t commandId, int32_t opTimeoutMs, Write write, Read read) {
  // Held until read is done, because the writer and the reply record are members that the next
  // operation reuses.
  std::lock_guard<std::mutex> hold(lock_);
  begin(commandId);
  write(static_cast<pStreamW&>(*writer_));
  RTStatus status;
  pStreamR* reply = exchange(commandId, opTimeoutMs, status);
  // Without a reply record the reader is not run, and the status goes back as it is, success or
  // failure. A reader that returns false turns a received reply into a kRtBadReply status.
  if (reply != nullptr && !read(*reply)) return broken(commandId, kBrokenReply);
  return status;
}

template <class Write>
RTStatus ControllerRTRemote::call(int32_t commandId, int32_t opTimeoutMs, Write write) {
  // Accepts any record the server may send along, so the status alone decides.
  return call(commandId, opTimeoutMs, write, [](pStreamR&) { return true; });
}

// The new password becomes the client text only once the server took it.
RTStatus ControllerRTRemote::SetPassword(const char* oldText, const char* newText) {
  // Written out instead of using call, so that the request and the change of clientText_ happen
  // under one hold of the lock and no other operation runs between them.
  std::lock_guard<std::mutex> hold(lock_);
  begin(kShpSetPassword);
  writeSetPassword(*writer_, oldText, newText);
  RTStatus status;
  exchange(kShpSetPassword, 3000, status);
  if (status.IsOk()) {
    copyString(clientText_, newText != nullptr ? newText : "", sizeof clientText_);
    // The copy in clientText_ serves later connections; the client in use has to be told
    // separately.
    if (client_) client_->SetClientName(clientText_);
  }
  return status;
}

// Tests a text without adopting it: clientText_ stays as it was, and the answer is the returned
// status.
RTStatus ControllerRTRemote::ValidatePassword(const char* text) {
  return call(kShpValidatePassword, 3000, [&](pStreamW& w) { writeTextRequest(w, text); });
}

// Given more time than the other short commands: 10000 ms, thus 13000 ms with the default
// ReplyTimeout.
RTStatus ControllerRTRemote::Reset() { return call(kShpReset, 10000, noBody); }

// Both stamps go out as given; nothing is compared on this side, so a refusal can come only as the
// server's status.
RTStatus ControllerRTRemote::StartRecord(uint64_t expectedStamp, uint64_t newStamp) {
  return call(kShpStartRecord, 3000, [&](pStreamW& w) { writeStampsRequest(w, expectedStamp, newStamp); });
}

RTStatus ControllerRTRemote::StopRecord(uint64_t expectedStamp, uint64_t newStamp) {
  return call(kShpStopRecord, 3000, [&](pStreamW& w) { writeStampsRequest(w, expectedStamp, newStamp); });
}

RTStatus ControllerRTRemote::SetRecordingRate(int32_t intervalSeconds, uint64_t expectedStamp, uint64_t newStamp) {
  return call(kShpSetRecordingRate, 3000,
              [&](pStreamW& w) { writeSetRecordingRate(w, intervalSeconds, expectedStamp, newStamp); });
}

RTStatus ControllerRTRemote::DevGetPreconfig(DefCord cord, PreConfigRecord& out) {
  return call(
      kShpDevGetPreconfig, 4000, [&](pStreamW& w) { writeCordRequest(w, cord); },
      [&](pStreamR& r) { return readPreconfigReply(r, out); });
}

RTStatus ControllerRTRemote::DevChangeAddress(DefCord cord, int32_t currentAddress) {
  return call(kShpDevChangeAddress, 4000, [&](pStreamW& w) { writeCordIntRequest(w, cord, currentAddress); });
}

// The announced length is refused when the reply holds less.
RTStatus ControllerRTRemote::DevRefreshNVs(DefCord cord, CountedPtr<Blob>& out) {
  return call(
      kShpDevRefreshNVs, 3000, [&](pStreamW& w) { writeCordRequest(w, cord); },
      [&](pStreamR& r) { return readLengthBytesReply(r, out); });
}

RTStatus ControllerRTRemote::SetScanMode(DefCord cord, int32_t mode, uint64_t expectedStamp, uint64_t newStamp) {
  return call(kShpSetScanMode, 3000,
              [&](pStreamW& w) { writeSetScanMode(w, cord, mode, expectedStamp, newStamp); });
}

RTStatus ControllerRTRemote::DevReadRTC(DefCord cord, SYSTEMTIME& out) {
  return call(
      kShpDevReadRTC, 4000, [&](pStreamW& w) { writeCordRequest(w, cord); },
      [&](pStreamR& r) { return readRTCReply(r, out); });
}

// The request takes the first seven 16-bit fields of the clock, so the milliseconds are not sent.
RTStatus ControllerRTRemote::DevWriteRTC(DefCord cord, SYSTEMTIME clock) {
  return call(kShpDevWriteRTC, 4000, [&](pStreamW& w) { writeDevWriteRTC(w, cord, clock); });
}

RTStatus ControllerRTRemote::DevGetNpoints(DefCord cord, uint32_t& count, int32_t kind, uint64_t first,
                                           uint64_t second) {
  return call(
      kShpDevGetNpoints, 3000, [&](pStreamW& w) { writeDevGetNpoints(w, cord, kind, first, second); },
      [&](pStreamR& r) { return readUIntReply(r, count); });
}

// points is read while the request is written and is not kept. The reply comes back as undecoded
// bytes, under the same length rule as in DevRefreshNVs.
RTStatus ControllerRTRemote::DevGetHistData(DefCord cord, uint64_t from, uint64_t to, int32_t stepSeconds,
                                            NameList* points, CountedPtr<Blob>& out) {
  return call(
      kShpDevGetHistData, 3000, [&](pStreamW& w) { writeDevGetHistData(w, cord, from, to, stepSeconds, points); },
      [&](pStreamR& r) { return readLengthBytesReply(r, out); });
}

RTStatus ControllerRTRemote::FlashStatus(DefCord cord, FlashState& out) {
  return call(
      kShpFlashStatus, 3000, [&](pStreamW& w) { writeCordRequest(w, cord); },
      [&](pStreamR& r) { return readFlashStatusReply(r, out); });
}

// size is the room in buffer and goes to the reader as the bound for the text; it is not part of
// the request.
RTStatus ControllerRTRemote::GetFlashLog(DefCord cord, char* buffer, int32_t size) {
  return call(
      kShpGetFlashLog, 3000, [&](pStreamW& w) { writeCordRequest(w, cord); },
      [&](pStreamR& r) { return readTextReply(r, buffer, size); });
}

RTStatus ControllerRTRemote::CancelFlash(DefCord cord) {
  return call(kShpCancelFlash, 3000, [&](pStreamW& w) { writeCordRequest(w, cord); });
}

RTStatus ControllerRTRemote::CtrlGetStatus(CtrlStatus& out) {
  return call(kShpCtrlGetStatus, 3000, noBody, [&](pStreamR& r) { return readCtrlStatusReply(r, out); });
}

namespace {

// One byte as a flag.
bool readFlag(pStreamR& r, bool& out) {
  // Read into a local first, so a reply without the byte leaves out as it was. Any value but 0
  // counts as true, 2 as well as 1.
  uint8_t b = 0;
  if (!readByteReply(r, b)) return false;
  out = b != 0;
  return true;
}

}  // namespace

RTStatus ControllerRTRemote::CommGetStatus(DefCord cord, bool& found) {
  return call(
      kShpCommGetStatus, 3000, [&](pStreamW& w) { writeCordRequest(w, cord); },
      [&](pStreamR& r) { return readFlag(r, found); });
}

RTStatus ControllerRTRemote::DevGetStatus(DefCord cord, bool& dataReady) {
  return call(
      kShpDevGetStatus, 3000, [&](pStreamW& w) { writeCordRequest(w, cord); },
      [&](pStreamR& r) { return readFlag(r, dataReady); });
}

// The reply is built as a new result object that is handed to the caller; the runtime keeps no
// pointer to it.
RTStatus ControllerRTRemote::CommMBTransaction(DefCord cord, int32_t address, const uint8_t* pdu, int32_t length,
                                               MBResult*& out, bool wait) {
  return call(
      kShpCommMBTransaction, 4000,
      [&](pStreamW& w) { writeCommMBTransaction(w, cord, address, pdu, length, wait); },
      [&](pStreamR& r) {
        MBResult* result = readMBResultReply(r);
        // A reply that cannot be read leaves the caller's pointer unchanged and is reported as
        // broken.
        if (result == nullptr) return false;
        out = result;
        return true;
      });
}

RTStatus ControllerRTRemote::CommScanIdent(DefCord cord, int32_t address, DeviceIdentRecord& out) {
  return call(
      kShpCommScanIdent, 4000, [&](pStreamW& w) { writeCordIntRequest(w, cord, address); },
      [&](pStreamR& r) { return readIdentReply(r, out); });
}

RTStatus ControllerRTRemote::CommSendReset(DefCord cord, int32_t address) {
  return call(kShpCommSendReset, 4000, [&](pStreamW& w) { writeCordIntRequest(w, cord, address); });
}

// location serves both ways: its text is written into the request first, and the same buffer then
// goes to the reply reader with size as its bound. It must hold a terminated text on entry.
RTStatus ControllerRTRemote::GetCurrentWeather(char* location, int32_t size, WeatherCurrentRec& out) {
  return call(
      kShpGetCurrentWeather, 3000, [&](pStreamW& w) { writeTextRequest(w, location); },
      [&](pStreamR& r) { return readCurrentWeatherReply(r, location, size, out); });
}

// Uses location both ways like GetCurrentWeather, with the day added to the request.
RTStatus ControllerRTRemote::GetForecastWeather(char* location, int32_t size, int32_t day, WeatherForecastRec& out) {
  return call(
      kShpGetForecastWeather, 3000, [&](pStreamW& w) { writeGetForecastWeather(w, location, day); },
      [&](pStreamR& r) { return readForecastWeatherReply(r, location, size, out); });
}

RTStatus ControllerRTRemote::DevGetV(DefCord cord, float& value) {
  return call(
      kShpDevGetV, 3000, [&](pStreamW& w) { writeCordRequest(w, cord); },
      [&](pStreamR& r) { return readFloatReply(r, value); });
}

RTStatus ControllerRTRemote::DevSetV(DefCord cord, float value) {
  return call(kShpDevSetV, 4000, [&](pStreamW& w) { writeDevSetV(w, cord, value); });
}

// The reader is told how many cords were asked for, so with three cords it works with a count of
// three.
RTStatus ControllerRTRemote::DevGetVs(const std::vector<DefCord>& cords, std::vector<float>& values) {
  return call(
      kShpDevGetVs, 3000, [&](pStreamW& w) { writeDevGetVs(w, cords); },
      [&](pStreamR& r) { return readValuesReply(r, static_cast<uint32_t>(cords.size()), values); });
}

// A reply never holds more values than indexes were asked for.
RTStatus ControllerRTRemote::DevGetBulkV(DefCord cord, const std::vector<int32_t>& indexes, int32_t& count,
                                         std::vector<float>& values) {
  // Set before the exchange, so a call that gets no reply leaves a count of 0 and not the caller's
  // old number.
  count = 0;
  bool tooMany = false;
  RTStatus s = call(
      kShpDevGetBulkV, 3000, [&](pStreamW& w) { writeDevGetBulkV(w, cord, indexes); },
      [&](pStreamR& r) {
        // Looks at the announced count without moving the cursor, so the reader below still finds
        // it. The check for four remaining bytes keeps the load inside the reply. With 5 indexes,
        // an announced 6 sets the flag.
        tooMany = r.Remaining() >= 4 && loadLE32(r.Cursor()) > indexes.size();
        return readCountedValuesReply(r, static_cast<uint32_t>(indexes.size()), count, values);
      });
  // The flag outranks the status of call, which can only say that the reply is incomplete. It
  // stays false when no reply record came.
  return tooMany ? broken(kShpDevGetBulkV, kTooManyValues) : s;
}

// Fewer values than indexes are refused before anything is sent.
RTStatus ControllerRTRemote::DevSetBulkV(DefCord cord, const std::vector<int32_t>& indexes, int32_t valueCount,
                                         const std::vector<float>& values) {
  size_t given = 0;
  // given receives the number of values to send, and the request is written with it instead of the
  // caller's valueCount.
  const RTStatus counted = checkBulkValueCount(indexes, valueCount, values, given);
  if (!counted.IsOk()) return counted;
  // The longest time among these operations: 12000 ms, thus 15000 ms with the default
  // ReplyTimeout.
  return call(kShpDevSetBulkV, 12000, [&](pStreamW& w) {
    writeDevSetBulkV(w, cord, indexes, static_cast<int32_t>(given), values);
  });
}

RTStatus ControllerRTRemote::DevSetBlkAutoManV(DefCord cord, uint8_t mode) {
  return call(kShpDevSetBlkAutoManV, 4000, [&](pStreamW& w) { writeDevSetBlkAutoManV(w, cord, mode); });
}

RTStatus ControllerRTRemote::DevGetBlukAutoManV(DefCord cord, int32_t& count, std::vector<uint8_t>& states) {
  count = 0;
  // The size of states on entry is the caller's limit, but never less than 256: an empty vector
  // gives room for 256 states, one of 300 gives 300.
  const uint32_t room = std::max(static_cast<uint32_t>(states.size()), kMostDeviceBlocks);
  bool tooMany = false;
  RTStatus s = call(
      kShpDevGetBlukAutoManV, 3000, [&](pStreamW& w) { writeCordRequest(w, cord); },
      [&](pStreamR& r) {
        // The same look ahead as in DevGetBulkV, here against room: with room for 256, an
        // announced 257 is refused and 256 is not.
        tooMany = r.Remaining() >= 4 && loadLE32(r.Cursor()) > room;
        return readCountedBytesReply(r, room, count, states);
      });
  // Names the excess as the reason, in place of the general message from call.
  return tooMany ? broken(kShpDevGetBlukAutoManV, kTooManyValues) : s;
}

RTStatus ControllerRTRemote::DevSaveNV(DefCord cord) {
  return call(kShpDevSaveNV, 3000, [&](pStreamW& w) { writeCordRequest(w, cord); });
}

RTStatus ControllerRTRemote::DevClearNV(DefCord cord) {
  return call(kShpDevClearNV, 3000, [&](pStreamW& w) { writeCordRequest(w, cord); });
}

// A full exchange with an empty body: it connects when there is no connection, and a failed link
// shows in the status as with other commands.
RTStatus ControllerRTRemote::Ping() { return call(kShpPing, 3000, noBody); }
