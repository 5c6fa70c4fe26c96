// The local controller runtime: status, history recording, passwords,
// weather and history queries.
#include <openssl/crypto.h>

#include <cstring>
#include <memory>

#include "model/commdef.h"
#include "qvtoolslib/clock.h"
#include "qvtoolslib/textutil.h"
#include "qvtoolslib/weather.h"
#include "runtime/controller/ctrlrtlocal_impl.h"

namespace {

// Answers the controller-level calls from shared state: the comm set behind lock_, atomics for
// recording and interval, and a password under stateMutex_. Status, password check and weather
// take a reader slot, and a password change takes the writer lock. The recording calls work on
// atomics and pass the change to whichever recorder recorder() picks. Status and weather are
// refused while a reconfiguration runs.
constexpr uint32_t kFlagsRunning = 0x60;
constexpr uint32_t kFlagsRecording = 0xE0;
// 264 characters and the terminator. samePassword takes a reference to an array of exactly this
// size, so password_ in the class must change with it.
constexpr int kPasswordSize = 265;
const RTStatus kBadPassword{kRtBadPassword, "Invalid password for this Network Controller"};

// Equal texts of at most 264 characters, compared over the whole buffer
// whatever the texts hold.
bool samePassword(const char (&stored)[kPasswordSize], const char* text) {
  // Zero-filled because the comparison covers all 265 bytes, including those behind the
  // terminator.
  char given[kPasswordSize] = {};
  copyString(given, text != nullptr ? text : "", kPasswordSize);
  // A text of 265 characters or more does not fit the buffer; without this test its first 264
  // could match a stored password of that length.
  const bool fits = text == nullptr || std::strlen(text) < static_cast<size_t>(kPasswordSize);
  const bool same = CRYPTO_memcmp(stored, given, kPasswordSize) == 0;
  // OPENSSL_cleanse is used because a plain memset on a dying local may be optimized away.
  OPENSSL_cleanse(given, sizeof(given));
  return same && fits;
}

// The service's text for the place into the caller's buffer.
void copyPlace(WeatherClient& client, char* location, int32_t size) {
  const char* err = nullptr;
  const char* place = client.GetLocation(&err);
  // A null place becomes an empty text; a null buffer or a size of zero or less is left alone.
  if (location != nullptr && size > 0) copyString(location, place != nullptr ? place : "", size);
}

}  // namespace

CountedPtr<HistRecorderRT> ControllerRTLocalImpl::recorder() {
  // The recorder from the setup wins, even when the program's recorder is allowed. With neither,
  // the result is unset, so callers test isSet().
  if (setup_.recorder.isSet() || !setup_.useProgramRecorder) return setup_.recorder;
  return g_histRecorder;
}

RTStatus ControllerRTLocalImpl::CtrlGetStatus(CtrlStatus& out) {
  if (reconfiguring_.load()) return rtStatusReconfiguring;
  ReadSlotGuard slot(lock_.get());
  // Example: halves 10 and 5, internal comm 3, two comms 2 and 4 give 24. Replacing the first half
  // by 12 gives 26, which shows a poller that something changed.
  uint64_t sum = comms_.stamp[0].load() + comms_.stamp[1].load();
  std::vector<int32_t> cycles;
  if (comms_.internal.isSet()) {
    sum += comms_.internal->GetConfigStamp();
    // The internal comm's cycle time comes first when there is one; without it the list starts
    // with the first ordinary comm.
    cycles.push_back(comms_.internal->GetCycleTime());
  }
  for (const CountedPtr<CommRT>& c : comms_.comms) {
    sum += c->GetConfigStamp();
    cycles.push_back(c->GetCycleTime());
  }
  out.configSum = sum;
  out.flags = recording_.load() ? kFlagsRecording : kFlagsRunning;
  copyString(out.versionText, "4.50", sizeof(out.versionText));
  out.time = theClock().UtcNow();
  out.cycleTimes = std::move(cycles);
  DefCord internal;
  internal.clear();
  copyString(internal.commName, "InternalComm", sizeof(internal.commName));
  // The status of IsNVChanged is ignored: if no comm is found, changed stays false and nvChanged
  // is 0.
  bool changed = false;
  IsNVChanged(internal, changed);
  out.nvChanged = changed ? 1 : 0;
  out.recordingInterval = interval_.load();
  return rtStatusOk;
}

void ControllerRTLocalImpl::applyStampRule(uint64_t expected, uint64_t newStamp) {
  uint64_t present = expected;
  // With a stamp of 7, expected 7 and new 9 store 9, while expected 6 leaves 7. The caller is not
  // told of a mismatch, and its operation goes ahead anyway.
  if (expected != 0) comms_.stamp[0].compare_exchange_strong(present, newStamp);
}

RTStatus ControllerRTLocalImpl::StartRecordNew() {
  // Only the recorder is told: recording_ and the stamp keep their values, unlike in StartRecord.
  if (CountedPtr<HistRecorderRT> rec = recorder(); rec.isSet()) rec->Start(interval_.load(), true);
  return rtStatusOk;
}

RTStatus ControllerRTLocalImpl::StartRecord(uint64_t expectedStamp, uint64_t newStamp) {
  applyStampRule(expectedStamp, newStamp);
  // Set even when there is no recorder, since the status flags and SetRecordingRate go by this
  // atomic.
  recording_.store(true);
  if (CountedPtr<HistRecorderRT> rec = recorder(); rec.isSet()) rec->Start(interval_.load(), false);
  return rtStatusOk;
}

RTStatus ControllerRTLocalImpl::StopRecord(uint64_t expectedStamp, uint64_t newStamp) {
  applyStampRule(expectedStamp, newStamp);
  recording_.store(false);
  if (CountedPtr<HistRecorderRT> rec = recorder(); rec.isSet()) rec->Stop();
  return rtStatusOk;
}

RTStatus ControllerRTLocalImpl::SetRecordingRate(int32_t intervalSeconds, uint64_t expectedStamp,
                                                 uint64_t newStamp) {
  applyStampRule(expectedStamp, newStamp);
  // Stored even while not recording, so that the next start uses it.
  interval_.store(intervalSeconds);
  if (!recording_.load()) return rtStatusOk;
  if (CountedPtr<HistRecorderRT> rec = recorder(); rec.isSet()) {
    // The recorder receives its interval through Start, so a running one is stopped and started
    // again with the new rate.
    rec->Stop();
    rec->Start(intervalSeconds, false);
  }
  return rtStatusOk;
}

RTStatus ControllerRTLocalImpl::DevGetHistData(DefCord cord, uint64_t from, uint64_t to, int32_t stepSeconds,
                                               NameList* points, CountedPtr<Blob>& out) {
  HistDeviceKey key;
  makeHistDeviceKey(key, cord.controllerName, cord.commName, cord.deviceAddress);
  CountedPtr<HistRecorderRT> rec = recorder();
  // Without a recorder the call still succeeds and out keeps what it held.
  if (!rec.isSet()) return rtStatusOk;
  HistTimeSpan window;
  window.start = static_cast<HistTime>(from);
  window.end = static_cast<HistTime>(to);
  // Stands in for a null points list, as GetHistData is given a reference.
  EmptyNameList none;
  out.reset(rec->GetHistData(key, window, stepSeconds, points != nullptr ? *points : none));
  return rtStatusOk;
}

// The password is never logged.
RTStatus ControllerRTLocalImpl::SetPassword(const char* oldText, const char* newText) {
  // Writer lock first, then stateMutex_: ValidatePassword takes the two in the same order, which
  // keeps them from deadlocking.
  WriteLockGuard all(lock_.get());
  std::lock_guard<std::mutex> hold(stateMutex_);
  // While the stored password is blank, any old text is accepted.
  if (!isBlankText(password_) && !samePassword(password_, oldText)) return kBadPassword;
  // Wiping first leaves no tail of a longer old password, which samePassword would compare too.
  OPENSSL_cleanse(password_, sizeof(password_));
  copyString(password_, newText != nullptr ? newText : "", sizeof(password_));
  return rtStatusOk;
}

RTStatus ControllerRTLocalImpl::ValidatePassword(const char* text) {
  ReadSlotGuard slot(lock_.get());
  std::lock_guard<std::mutex> hold(stateMutex_);
  // A blank stored password means no protection, so any text passes, null included.
  if (isBlankText(password_)) return rtStatusOk;
  if (!isBlankText(text) && samePassword(password_, text)) return rtStatusOk;
  return kBadPassword;
}

// Both weather reads hold a reader slot: a forecast that waits for the
// service must not stop every scanner meanwhile. read fills the record and
// answers it.
template <class Read>
RTStatus ControllerRTLocalImpl::readWeather(char* location, int32_t size, Read read) {
  if (reconfiguring_.load()) return rtStatusReconfiguring;
  ReadSlotGuard slot(lock_.get());
  std::unique_ptr<WeatherClient> client(setup_.makeWeather ? setup_.makeWeather(location)
                                                           : newWeatherClient(location));
  RTStatus status;
  const char* err = "";
  // May wait for the service; the reader slot is held meanwhile.
  const bool ready = client->WaitReady(&err);
  // read runs only once the client is ready, and a record with valid at 0 counts as a failure too.
  // The "%s" keeps percent signs in the service's text from being taken as format directives.
  if (!ready || read(*client, &err).valid == 0)
    return status.Formatted(kRtNotFound, "%s", err != nullptr ? err : "");
  // location is both the place asked for and the answer, and is overwritten only after a
  // successful read.
  copyPlace(*client, location, size);
  return rtStatusOk;
}

RTStatus ControllerRTLocalImpl::GetCurrentWeather(char* location, int32_t size, WeatherCurrentRec& out) {
  // Returning out by reference lets readWeather test valid on the caller's own record, without a
  // copy.
  return readWeather(location, size, [&](WeatherClient& c, const char** err) -> WeatherCurrentRec& {
    c.GetCurrent(&out, err);
    return out;
  });
}

RTStatus ControllerRTLocalImpl::GetForecastWeather(char* location, int32_t size, int32_t day,
                                                   WeatherForecastRec& out) {
  return readWeather(location, size, [&](WeatherClient& c, const char** err) -> WeatherForecastRec& {
    c.GetForecast(&out, day, err);
    return out;
  });
}
