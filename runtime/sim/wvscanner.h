// WVScanner: the program's one keeper of weather clients for the weather
// blocks. One item per place that some block asks for, shared by every
// block of that place (the place compared without regard to case, also
// with the service's own name of it); an item's client goes with its last
// user, which stops the client's worker.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/weather.h"

class WeatherItem {
 public:
  static constexpr int kPlaceSize = 64;

  WeatherItem(WeatherClient* client, const char* place);
  const char* Place() const { return place_; }
  WeatherClient* Client() { return client_.get(); }

  // A reading of the current conditions (parameter 0..5) or of a day's
  // forecast (parameter 0..2, day 0..2); -1e37 while the client is not
  // ready or its data are invalid (logged once per episode).
  float Current(int32_t parameter);
  float Forecast(int32_t parameter, int32_t day);

 private:
  friend class WVScanner;
  // False (after logging, once per episode) when the record is invalid.
  bool checkValid(bool valid, const char* format, const char* text);

  CountedPtr<WeatherClient> client_;
  char place_[kPlaceSize] = {};
  int32_t users_ = 1;
  std::mutex readLock_;  // the client's error text is shared by its readers
  std::atomic<bool> ok_{true};
};

class WVScanner {
 public:
  using ClientMaker = std::function<WeatherClient*(const char* place)>;

  // The item of the place, shared (user count + 1) or new.
  WeatherItem* GetItem(const char* place);
  // User count - 1; the last user's release drops the item and its client.
  void ReleaseItem(WeatherItem* item);
  int32_t ItemCount();

  // Tests hand their own clients; null restores newWeatherClient.
  void SetClientMaker(ClientMaker maker);

 private:
  std::mutex lock_;
  std::vector<std::unique_ptr<WeatherItem>> items_;
  ClientMaker maker_;
};

// The program's scanner, made on first use and never ended.
WVScanner& theWVScanner();
