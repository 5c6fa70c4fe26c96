/*
 * Edits the weather blocks and checks their location against the weather service. The shared base
 * handles the location, the Validate button and the closing question, while the two derived
 * helpers supply the block's fields and read the chosen item from the client. Typing a different
 * location clears the block's validated flag, and a successful check sets it again. Cancel and
 * Close look at that flag and ask the user before leaving an unvalidated location.
 */
#include "editor/fncblk_editor/weatherhelpers.h"

#include <cstdio>
#include <memory>

#include "common_dlgs/commondlgs.h"
#include "editor/fncblk_editor/blkeditors_ids.h"
#include "editor/fncblk_editor/fncblkeditor.h"
#include "forms_src/formvalue.h"
#include "model/blk_misc.h"
#include "model/blkparm.h"
#include "qvtoolslib/textutil.h"
#include "qvtoolslib/timeutil.h"

namespace {

constexpr int kCtlItem = 1348;
constexpr int kCtlLocation = 1349;
constexpr int kCtlValidate = 1350;
constexpr int kCtlWvValue = 1449;
constexpr int kCtlWfvValue = 1450;
constexpr int kCtlForecastDay = 1026;
constexpr int kCtlLastUpdated = 1063;
constexpr int kCtlValidIcon = 1448;
constexpr int kCtlLogo = 1361;

// These values are also list positions: newselect() stores the chosen position as the item and
// load() selects by it. The order here must therefore match the order of the entries in the list,
// and likewise for ForecastItem.
enum WeatherItem { kTemperature, kHumidity, kDewPoint, kCondition, kWindDirection, kWindSpeed };
enum ForecastItem { kHigh, kLow, kConditions };

std::string realText(float x) {
  // Large enough for any finite float: the biggest has 39 digits before the point, plus a sign,
  // the point and six decimals.
  char text[64];
  std::snprintf(text, sizeof text, "%f", static_cast<double>(x));
  return text;
}

// The cast drops the fraction and does not round: 71.9 gives "71" and -3.7 gives "-3".
std::string wholeText(float x) { return std::to_string(static_cast<int>(x)); }

}  // namespace

std::string weatherItemText(int32_t item, const WeatherCurrentRec& rec) {
  switch (item) {
    case kHumidity: return wholeText(rec.humidity);
    case kDewPoint: return realText(rec.dewPoint);
    case kCondition: return weatherConditionsText(rec.code);
    case kWindDirection: return wholeText(rec.windDirection);
    case kWindSpeed: return realText(rec.windSpeed);
    // Temperature also serves for an item number outside the list, so some text always comes back.
    default: return realText(rec.temperature);
  }
}

std::string forecastItemText(int32_t item, const WeatherForecastRec& rec) {
  switch (item) {
    case kLow: return wholeText(rec.low);
    case kConditions: return weatherForecastText(rec.code);
    default: return wholeText(rec.high);
  }
}

// Shared

void WeatherEditorHlpBase::loadCommon(bool resetIcon) {
  editor_->SetText(valueEdit_, "");
  editor_->SetText(kCtlLastUpdated, "");
  if (resetIcon) editor_->SetNum(kCtlValidIcon, IDI_WEATHER_UNCHECKED);
  editor_->SetText(kCtlLocation, location());
  editor_->SetNum(kCtlLogo, IDB_WEATHER_LOGO);
  // Covers the item list, the location edit and the Validate button, and relies on their ids
  // running on without a gap, 1348 to 1350.
  for (int id = kCtlItem; id <= kCtlValidate; ++id) editor_->Enable(id, !editor_->isReadOnly());
}

bool WeatherEditorHlpBase::newvalue(int32_t id, FormValue& value, int32_t) {
  if (id != kCtlLocation) return false;
  // The typed text goes through the same size limit as the stored field before the two are
  // compared, so like is compared with like.
  char typed[kLocationSize] = {};
  setFixedText(typed, value.Text(), kLocationSize);
  // Another place is not the one that was checked.
  if (std::string(typed) != location()) validated() = false;
  setFixedText(location(), typed, kLocationSize);
  return false;
}

bool WeatherEditorHlpBase::action(int32_t id) {
  if (id == kCtlValidate) {
    validate();
    return true;
  }
  if (id != kCtlCancel && id != kCtlClose) return false;
  // A validated location lets the close go on to the next helper; returning true instead holds the
  // close back.
  if (validated()) return false;
  char text[256];
  formatToBuffer(text, sizeof text,
                 "Specified location (%s) has not been validated, this will prevent the block from working.",
                 location());
  // Unless told to ignore it, the editor stays open.
  return !askOkIgnore("Warnning ", IDI_WEATHER_ERROR, text, editor_);
}

void WeatherEditorHlpBase::showError(const char* text) {
  editor_->SetNum(kCtlValidIcon, IDI_WEATHER_ERROR);
  editor_->SetText(valueEdit_, text != nullptr ? text : "");
}

// The request is made and awaited here: the client gives up within its
// own time-outs.
void WeatherEditorHlpBase::validate() {
  std::unique_ptr<WeatherClient> client(newWeatherClient(location()));
  // Stands as the message when no client could be made; the later calls get its address to put
  // their own text in.
  const char* error = "Error:(WeatherClient Uninitialized)";
  if (!client) {
    showError(error);
    return;
  }
  if (!client->WaitReady(&error)) {
    showError(error);
    return;
  }
  // The service's own name for the place, which replaces the typed text once a value has been read
  // too. The failure paths return before the block's location or flag is touched.
  const char* name = client->GetLocation(&error);
  if (name == nullptr) {
    showError(error);
    return;
  }
  std::string shown;
  uint64_t time = 0;
  if (!readValue(*client, shown, time, error)) {
    showError(error);
    return;
  }
  editor_->SetText(valueEdit_, shown.c_str());
  editor_->SetNum(kCtlValidIcon, IDI_WEATHER_VALID);
  setFixedText(location(), name, kLocationSize);
  editor_->SetText(kCtlLocation, location());
  validated() = true;
  std::string date = fileTimeToLocalDateText(time);
  std::string clock = fileTimeToLocalTimeText(time);
  editor_->SetText(kCtlLastUpdated, (date + " - " + clock).c_str());
}

// WV

WVFncBlkEditorHlp::WVFncBlkEditorHlp() : WeatherEditorHlpBase(kCtlWvValue) {}

WVFncBlkDef* WVFncBlkEditorHlp::wv() const { return static_cast<WVFncBlkDef*>(block_); }
char* WVFncBlkEditorHlp::location() const { return wv()->location; }
bool& WVFncBlkEditorHlp::validated() const { return wv()->validated; }

void WVFncBlkEditorHlp::load() {
  loadCommon(true);
  editor_->Select(kCtlItem, wv()->item);
}

bool WVFncBlkEditorHlp::newselect(int32_t id, int32_t ix, int32_t) {
  if (id != kCtlItem) return false;
  wv()->item = ix;
  return true;
}

bool WVFncBlkEditorHlp::readValue(WeatherClient& client, std::string& value, uint64_t& time, const char*& error) {
  WeatherCurrentRec rec;
  client.GetCurrent(&rec, &error);
  // Success is judged by the record's valid field; on failure value and time stay unset, and
  // validate() shows the error text instead.
  if (rec.valid == 0) return false;
  value = weatherItemText(wv()->item, rec);
  time = rec.time;
  return true;
}

// WFV

WFVFncBlkEditorHlp::WFVFncBlkEditorHlp() : WeatherEditorHlpBase(kCtlWfvValue) {}

WFVFncBlkDef* WFVFncBlkEditorHlp::wfv() const { return static_cast<WFVFncBlkDef*>(block_); }
char* WFVFncBlkEditorHlp::location() const { return wfv()->location; }
bool& WFVFncBlkEditorHlp::validated() const { return wfv()->validated; }

void WFVFncBlkEditorHlp::load() {
  // Unlike the current-conditions helper, this one leaves the validation icon as it stands on a
  // load.
  loadCommon(false);
  editor_->Select(kCtlItem, wfv()->item);
  editor_->Select(kCtlForecastDay, wfv()->day);
}

bool WFVFncBlkEditorHlp::newselect(int32_t id, int32_t ix, int32_t) {
  if (id == kCtlItem) {
    wfv()->item = ix;
    return true;
  }
  if (id == kCtlForecastDay) {
    wfv()->day = ix;
    return true;
  }
  return false;
}

bool WFVFncBlkEditorHlp::readValue(WeatherClient& client, std::string& value, uint64_t& time, const char*& error) {
  WeatherForecastRec rec;
  // The day is the position in the day list, passed to the client just as newselect() stored it.
  client.GetForecast(&rec, wfv()->day, &error);
  if (rec.valid == 0) return false;
  value = forecastItemText(wfv()->item, rec);
  time = rec.time;
  return true;
}
