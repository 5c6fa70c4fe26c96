/*
 * Shares weather clients among the blocks that ask for the same place and turns their records into
 * single float readings. Each GetItem counts one user and needs one ReleaseItem; after the last,
 * the item pointer is dead. The scanner's lock_ guards the list and the user counts, an item's
 * readLock_ the fetching of records and location from its client. Where both are held, lock_ is
 * taken first.
 */
#include "runtime/sim/wvscanner.h"

#include <strings.h>

#include "model/controllerrt.h"
#include "qvtoolslib/appmsg.h"
#include "qvtoolslib/textutil.h"

namespace {

constexpr const char* kSource = "WVScanner";

// Null matches nothing, not even another null, so GetItem makes a new item for each null place.
bool samePlace(const char* a, const char* b) { return a != nullptr && b != nullptr && strcasecmp(a, b) == 0; }

}  // namespace

WeatherItem::WeatherItem(WeatherClient* client, const char* place) : client_(client) {
  copyString(place_, place != nullptr ? place : "", kPlaceSize);
}

bool WeatherItem::checkValid(bool valid, const char* format, const char* text) {
  if (valid) {
    ok_.store(true);
    return true;
  }
  // The exchange lets only the step from valid to invalid log: valid, invalid, invalid, valid,
  // invalid gives two lines.
  if (ok_.exchange(false)) theLogger().Log(kAppLogError, kSource, format, text != nullptr ? text : "");
  return false;
}

float WeatherItem::Current(int32_t parameter) {
  if (client_.isEmpty()) return kMissingValue;
  const char* text = nullptr;
  // Waits before taking readLock_: GetItem takes that lock while it holds lock_, so a wait under
  // it could hold up every block that asks for a place.
  if (!client_->WaitReady(&text)) return kMissingValue;
  std::lock_guard<std::mutex> hold(readLock_);
  WeatherCurrentRec r;
  client_->GetCurrent(&r, &text);
  if (!checkValid(r.valid != 0, "WetherItem Error: %s", text)) return kMissingValue;
  switch (parameter) {
    case 0: return r.temperature;
    case 1: return r.humidity;
    case 2: return r.dewPoint;
    case 3: return static_cast<float>(r.code);
    case 4: return r.windDirection;
    case 5: return r.windSpeed;
    default: return kMissingValue;
  }
}

float WeatherItem::Forecast(int32_t parameter, int32_t day) {
  if (client_.isEmpty()) return kMissingValue;
  const char* text = nullptr;
  if (!client_->WaitReady(&text)) return kMissingValue;
  std::lock_guard<std::mutex> hold(readLock_);
  WeatherForecastRec r;
  client_->GetForecast(&r, day, &text);
  if (!checkValid(r.valid != 0, "WetherForcastItem Error: %s", text)) return kMissingValue;
  switch (parameter) {
    case 0: return r.high;
    case 1: return r.low;
    case 2: return static_cast<float>(r.code);
    default: return 0.0f;
  }
}

WeatherItem* WVScanner::GetItem(const char* place) {
  std::lock_guard<std::mutex> hold(lock_);
  for (const std::unique_ptr<WeatherItem>& item : items_) {
    const char* resolved = nullptr;
    if (item->client_.isSet()) {
      std::lock_guard<std::mutex> reading(item->readLock_);
      const char* text = nullptr;
      resolved = item->client_->GetLocation(&text);
      // The service's name for the place is tried first, then the name the item was made with, so
      // either spelling finds the same item.
      if (samePlace(resolved, place)) {
        ++item->users_;
        return item.get();
      }
    }
    if (samePlace(item->place_, place)) {
      ++item->users_;
      return item.get();
    }
  }
  // Still under lock_, so two blocks asking at once for a new place cannot each make a client.
  WeatherClient* client = maker_ ? maker_(place) : newWeatherClient(place);
  // The new item starts with users_ at 1, which already counts this caller.
  items_.push_back(std::make_unique<WeatherItem>(client, place));
  return items_.back().get();
}

void WVScanner::ReleaseItem(WeatherItem* item) {
  if (item == nullptr) return;
  std::unique_ptr<WeatherItem> gone;  // its client stops outside the lock
  {
    std::lock_guard<std::mutex> hold(lock_);
    for (auto it = items_.begin(); it != items_.end(); ++it) {
      if (it->get() != item) continue;
      if (--item->users_ <= 0) {
        // Moved out before the erase, which would otherwise destroy the item while lock_ is held.
        gone = std::move(*it);
        items_.erase(it);
      }
      return;
    }
  }
}

int32_t WVScanner::ItemCount() {
  std::lock_guard<std::mutex> hold(lock_);
  return static_cast<int32_t>(items_.size());
}

void WVScanner::SetClientMaker(ClientMaker maker) {
  std::lock_guard<std::mutex> hold(lock_);
  maker_ = std::move(maker);
}

WVScanner& theWVScanner() {
  static WVScanner* scanner = new WVScanner;  // lives until the program ends
  return *scanner;
}
