#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/filetime.h"
#include "qvtoolslib/httpclient.h"
#include "qvtoolslib/jsoninterp.h"
#include "qvtoolslib/weather.h"
#include "tools_src/weather_folder.h"
#include "tools_src/weather_reply.h"

namespace {

constexpr int kReplySize = 262144;
constexpr int kRefreshMs = 1800000;
constexpr int kRetryMs = 300000;
constexpr int64_t kCacheMaxAgeSec = 1800;
enum Result { kFetched = 0, kRequestFailed = 1, kReplyRefused = 2 };

void cutFormat(char* out, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
void cutFormat(char* out, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(out, size, format, args);
  va_end(args);
}

class WeatherClientImpl : public WeatherClient {
 public:
  WeatherClientImpl(const char* location, const WeatherConfig& config)
      : http_(newHTTPClient(config.host.c_str(), config.port)) {
    cutFormat(location_, sizeof location_, "%s", location != nullptr ? location : "");
    // Built once from the configured location, never from the service's reply.
    cachePath_ = weatherCachePath(config.dataFolder, location_);
    requestPath_ = weatherRequestPath(config.apiKey, location_);
    cutFormat(error_, sizeof error_, "%s", "Error:(WeatherClient Uninitialized)");
  }

  ~WeatherClientImpl() override {
    {
      std::lock_guard<std::mutex> l(lock_);
      stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  WeatherClientImpl(const WeatherClientImpl&) = delete;
  WeatherClientImpl& operator=(const WeatherClientImpl&) = delete;

  void Start() { thread_ = std::thread([this] { run(); }); }

  WeatherCurrentRec* GetCurrent(WeatherCurrentRec* out, const char** errText) override {
    std::lock_guard<std::mutex> l(lock_);
    if (out != nullptr) *out = current_;
    handOutError(errText);
    return out;
  }

  WeatherForecastRec* GetForecast(WeatherForecastRec* out, int day, const char** errText) override {
    std::lock_guard<std::mutex> l(lock_);
    if (out != nullptr) *out = day >= 0 && day < 3 ? days_[day] : WeatherForecastRec();
    handOutError(errText);
    return out;
  }

  const char* GetLocation(const char** errText) override {
    std::lock_guard<std::mutex> l(lock_);
    handOutError(errText);
    if (!dataValid_) return nullptr;
    std::memcpy(readerLocation_, location_, sizeof readerLocation_);
    return readerLocation_;
  }

  bool WaitReady(const char** errText) override {
    std::unique_lock<std::mutex> l(lock_);
    if (changed_.wait_for(l, std::chrono::milliseconds(1500), [this] { return ready_; })) return true;
    cutFormat(readerError_, sizeof readerError_, "%s", "Error: Time out waiting for initialization.");
    if (errText != nullptr) *errText = readerError_;
    return false;
  }

 private:
  void handOutError(const char** errText) {
    std::memcpy(readerError_, error_, sizeof readerError_);
    if (errText != nullptr) *errText = readerError_;
  }

  void run() {
    int result = firstStep();
    for (;;) {
      std::unique_lock<std::mutex> l(lock_);
      int waitMs = result == kRequestFailed ? kRetryMs : kRefreshMs;
      if (changed_.wait_for(l, std::chrono::milliseconds(waitMs), [this] { return stop_; })) return;
      l.unlock();
      result = refresh();
    }
  }

  // Loads the cache, or fetches when it is missing or older than 30 minutes.
  int firstStep() {
    int result = kFetched;
    if (!loadCache() || ageSeconds() > kCacheMaxAgeSec) result = refresh();
    {
      std::lock_guard<std::mutex> l(lock_);
      ready_ = true;
    }
    changed_.notify_all();
    return result;
  }

  int64_t ageSeconds() {
    std::lock_guard<std::mutex> l(lock_);
    uint64_t now = platform::nowFileTime();
    return (static_cast<int64_t>(now) - static_cast<int64_t>(current_.time)) /
           static_cast<int64_t>(platform::kFileTimePerSecond);
  }

  // A cache file that is not exactly 112 bytes counts as missing.
  bool loadCache() {
    FILE* f = std::fopen(cachePath_.c_str(), "rb");
    if (f == nullptr) return false;
    uint8_t bytes[kWeatherCacheSize + 1];
    size_t n = std::fread(bytes, 1, sizeof bytes, f);
    std::fclose(f);
    std::lock_guard<std::mutex> l(lock_);
    if (!decodeWeatherCache(bytes, n, current_, days_)) return false;
    setValid(true);
    return true;
  }

  void setValid(bool valid) {
    current_.valid = valid ? 1 : 0;
    for (WeatherForecastRec& d : days_) d.valid = valid ? 1 : 0;
    dataValid_ = valid;
  }

  int refresh() {
    std::unique_ptr<char[]> reply(new (std::nothrow) char[kReplySize]);
    const char* httpError = "out of memory";
    if (reply == nullptr || http_ == nullptr || !http_->Get(requestPath_.c_str(), reply.get(), kReplySize, &httpError)) {
      std::lock_guard<std::mutex> l(lock_);
      setValid(false);
      cutFormat(error_, sizeof error_, "Error:(%s)", httpError);
      return kRequestFailed;
    }
    std::unique_ptr<JsonInterpreter> json(newJsonInterpreter(reply.get()));
    std::lock_guard<std::mutex> l(lock_);
    setValid(false);
    if (json == nullptr || !readWeatherReply(*json, location_, current_, days_, error_, sizeof error_)) {
      return kReplyRefused;
    }
    setValid(true);
    uint64_t now = platform::nowFileTime();
    current_.time = now;
    for (WeatherForecastRec& d : days_) d.time = now;
    writeCache();
    return kFetched;
  }

  // A cache that cannot be written is skipped without error.
  void writeCache() {
    uint8_t bytes[kWeatherCacheSize];
    encodeWeatherCache(current_, days_, bytes);
    if (makeFolderOf(cachePath_)) writeFileReplacing(cachePath_, bytes, sizeof bytes);
  }

  char error_[1024] = {};
  char location_[256] = {};
  std::string cachePath_;
  std::string requestPath_;
  bool ready_ = false;
  bool dataValid_ = false;
  bool stop_ = false;
  std::unique_ptr<HTTPClient> http_;
  WeatherCurrentRec current_;
  WeatherForecastRec days_[3];
  std::mutex lock_;  // guards the records, the flags and the texts
  std::condition_variable changed_;
  char readerError_[1024] = {};
  char readerLocation_[256] = {};
  std::thread thread_;
};

}  // namespace

WeatherClient* newWeatherClient(const char* location, const WeatherConfig& config) {
  WeatherClientImpl* client = new (std::nothrow) WeatherClientImpl(location, config);
  if (client != nullptr) client->Start();
  return client;
}

WeatherClient* newWeatherClient(const char* location) { return newWeatherClient(location, readWeatherConfig()); }
