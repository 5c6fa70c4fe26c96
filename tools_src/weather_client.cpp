/*
 * Keeps the current weather and a three-day forecast for one location up to date on a worker
 * thread. The first step uses the cache file if it is recent enough and otherwise sends an HTTP
 * request; later steps request again, and a good reply is written back to the cache. Readers get
 * copies of the records and of the latest error text under lock_. The factory starts the thread,
 * and WaitReady lets a caller wait until the first attempt is over.
 */
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/atomicfile.h"
#include "platform/datadir.h"
#include "platform/filetime.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/httpclient.h"
#include "qvtoolslib/jsoninterp.h"
#include "qvtoolslib/locks.h"
#include "qvtoolslib/textutil.h"
#include "qvtoolslib/threads.h"
#include "qvtoolslib/weather.h"
#include "tools_src/weather_reply.h"

namespace {

constexpr int kReplySize = 262144;
constexpr int kRefreshMs = 1800000;
constexpr int kRetryMs = 300000;
constexpr int64_t kCacheMaxAgeSec = 1800;
// Only kRequestFailed shortens the wait in Step; after a refused reply the worker waits the full
// 30 minutes.
enum Result { kFetched = 0, kRequestFailed = 1, kReplyRefused = 2 };

class WeatherClientImpl : public WeatherClient, public CThread {
 public:
  WeatherClientImpl(const char* location, const WeatherConfig& config)
      : http_(newHTTPClient(config.host.c_str(), config.port, &cancel_)),
        monitor_(newSyncMonitor()),
        lock_(newSmpLock()),
        ready_(newEventFlag(false, true)) {
    copyString(location_, location != nullptr ? location : "", sizeof location_);
    // Built once from the configured location, never from the service's reply.
    cachePath_ = weatherCachePath(config.dataFolder, location_);
    requestPath_ = weatherRequestPath(config.apiKey, location_);
    copyString(error_, "Error:(WeatherClient Uninitialized)", sizeof error_);
  }

  // The worker is cancelled and has ended before any member goes.
  ~WeatherClientImpl() override {
    // Set before the signal, because http_ was given this flag and the worker may be inside a
    // request.
    cancel_.store(true);
    // A client whose monitor could not be created is also deleted, so this may be null.
    if (monitor_) {
      // Wakes the wait in Step, which answers with SignalOther before it ends.
      monitor_->Signal();
      monitor_->Wait(1000);
    }
    SetStopTimeOut(-1);
    Stop();
  }
  WeatherClientImpl(const WeatherClientImpl&) = delete;
  WeatherClientImpl& operator=(const WeatherClientImpl&) = delete;

  // http_ is left out: refresh treats a missing HTTP client as a failed request.
  bool Usable() const { return monitor_ && lock_ && ready_; }

  WeatherCurrentRec* GetCurrent(WeatherCurrentRec* out, const char** errText) override {
    SyncLockGuard g(lock_.get());
    // Copied even when the data is not valid; callers must look at the record's valid flag.
    if (out != nullptr) *out = current_;
    handOutError(errText);
    return out;
  }

  WeatherForecastRec* GetForecast(WeatherForecastRec* out, int day, const char** errText) override {
    SyncLockGuard g(lock_.get());
    // Days run from 0 to 2; any other day gives a default record.
    if (out != nullptr) *out = day >= 0 && day < 3 ? days_[day] : WeatherForecastRec();
    handOutError(errText);
    return out;
  }

  const char* GetLocation(const char** errText) override {
    SyncLockGuard g(lock_.get());
    handOutError(errText);
    if (!dataValid_) return nullptr;
    std::memcpy(readerLocation_, location_, sizeof readerLocation_);
    return readerLocation_;
  }

  bool WaitReady(const char** errText) override {
    if (EventFlag::Wait(ready_, 1500) == 0) return true;
    SyncLockGuard g(lock_.get());
    // Goes to the readers' copy, so the worker's own error text is kept.
    copyString(readerError_, "Error: Time out waiting for initialization.", sizeof readerError_);
    if (errText != nullptr) *errText = readerError_;
    return false;
  }

 protected:
  // One load or fetch, then a wait of 30 minutes (5 after a failed request).
  bool Step() override {
    if (!initialised_) {
      result_ = firstStep();
      initialised_ = true;
      // Set after a failed first attempt too, so WaitReady returning true does not promise valid
      // data.
      ready_->Set();
    }
    if (monitor_->WaitOther(result_ == kRequestFailed ? kRetryMs : kRefreshMs)) {
      monitor_->SignalOther();
      return false;
    }
    result_ = refresh();
    return true;
  }

 private:
  // The error text for a reader, copied under the lock.
  void handOutError(const char** errText) {
    // Readers hold a pointer to this copy, so the worker can rewrite error_ without changing text
    // in their hands. The next reader call overwrites it.
    std::memcpy(readerError_, error_, sizeof readerError_);
    if (errText != nullptr) *errText = readerError_;
  }

  int firstStep() {
    // A cache that is too old still fills the records, so readers have old data until the request
    // ends.
    if (loadCache() && ageSeconds() <= kCacheMaxAgeSec) return kFetched;
    return refresh();
  }

  int64_t ageSeconds() {
    SyncLockGuard g(lock_.get());
    int64_t now = static_cast<int64_t>(platform::nowFileTime());
    return (now - static_cast<int64_t>(current_.time)) / static_cast<int64_t>(platform::kFileTimePerSecond);
  }

  // A cache file that is not exactly 112 bytes counts as missing.
  bool loadCache() {
    FILE* f = std::fopen(cachePath_.c_str(), "rb");
    if (f == nullptr) return false;
    // The extra byte exposes a longer file: it reads as 113 bytes and is refused.
    uint8_t bytes[kWeatherCacheSize + 1];
    size_t n = std::fread(bytes, 1, sizeof bytes, f);
    std::fclose(f);
    SyncLockGuard g(lock_.get());
    if (!decodeWeatherCache(bytes, n, current_, days_)) return false;
    setValid(true);
    return true;
  }

  void setValid(bool valid) {
    current_.valid = valid ? 1 : 0;
    for (WeatherForecastRec& d : days_) d.valid = valid ? 1 : 0;
    dataValid_ = valid;
  }

  // The request runs outside the lock; parsing and the records inside it.
  int refresh() {
    // 256 KiB is taken from the heap to spare the worker's stack.
    std::unique_ptr<char[]> reply(new (std::nothrow) char[kReplySize]);
    // Used as it stands when the buffer or the HTTP client is missing and Get is not called.
    const char* httpError = "out of memory";
    bool got = reply && http_ && http_->Get(requestPath_.c_str(), reply.get(), kReplySize, &httpError);
    SyncLockGuard g(lock_.get());
    // Cleared first, so a failed or refused refresh leaves no record marked valid.
    setValid(false);
    if (!got) {
      formatToBuffer(error_, sizeof error_, "Error:(%s)", httpError);
      return kRequestFailed;
    }
    std::unique_ptr<JsonInterpreter> json(newJsonInterpreter(reply.get()));
    if (!json || !readWeatherReply(*json, location_, current_, days_, error_, sizeof error_)) return kReplyRefused;
    setValid(true);
    uint64_t now = platform::nowFileTime();
    current_.time = now;
    for (WeatherForecastRec& d : days_) d.time = now;
    // Comes after the flags and times are set, since the file stores both.
    writeCache();
    return kFetched;
  }

  // A cache that cannot be written is skipped without error.
  void writeCache() {
    uint8_t bytes[kWeatherCacheSize];
    encodeWeatherCache(current_, days_, bytes);
    // Keeps the slash: "/d/WeatherData/Oslo_weather.dat" gives "/d/WeatherData/".
    std::string folder = cachePath_.substr(0, cachePath_.rfind('/') + 1);
    if (platform::makeFolders(folder)) platform::replaceFile(cachePath_, bytes, sizeof bytes, nullptr, true);
  }

  char error_[1024] = {};
  char location_[256] = {};
  std::string cachePath_;
  std::string requestPath_;
  bool initialised_ = false;
  bool dataValid_ = false;
  std::atomic<bool> cancel_{false};
  std::unique_ptr<HTTPClient> http_;
  WeatherCurrentRec current_;
  WeatherForecastRec days_[3];
  CountedPtr<SyncMonitor> monitor_;
  CountedPtr<SmpLock> lock_;  // guards the records, the flags and the texts
  CountedPtr<EventFlag> ready_;
  int result_ = kFetched;
  char readerError_[1024] = {};
  char readerLocation_[256] = {};
};

}  // namespace

WeatherClient* newWeatherClient(const char* location, const WeatherConfig& config) {
  WeatherClientImpl* client = new (std::nothrow) WeatherClientImpl(location, config);
  if (client == nullptr) return nullptr;
  // Started here and not in the constructor, because the thread calls the virtual Step and needs a
  // fully built object.
  if (!client->Usable() || !client->Start("WeatherClient", 0)) {
    delete client;
    return nullptr;
  }
  return client;
}

WeatherClient* newWeatherClient(const char* location) { return newWeatherClient(location, readWeatherConfig()); }
