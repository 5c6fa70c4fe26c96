// The weather value and weather forecast blocks: the item (and day) chosen,
// the location typed and its check against the weather service ("Validate").
// They come before the common helper, so that closing an editor whose
// location was never validated can be refused when the user asks to stay.
#pragma once

#include <cstdint>
#include <string>

#include "editor/fncblk_editor/editorhelper.h"
#include "qvtoolslib/weather.h"

class WVFncBlkDef;
class WFVFncBlkDef;

// What the two weather helpers share: the location edit, the validation
// icon and the service's logo, the check of the location and the close veto.
class WeatherEditorHlpBase : public EditorHelper {
 public:
  bool newvalue(int32_t id, FormValue& value, int32_t ix) override;
  bool action(int32_t id) override;

 protected:
  explicit WeatherEditorHlpBase(int32_t valueEdit) : valueEdit_(valueEdit) {}
  virtual char* location() const = 0;
  virtual bool& validated() const = 0;
  // The chosen value from a ready client, or false with the error text.
  virtual bool readValue(WeatherClient& client, std::string& value, uint64_t& time, const char*& error) = 0;
  // The location, the pictures, the enabling of the shared controls.
  void loadCommon(bool resetIcon);

 private:
  void validate();
  void showError(const char* text);
  int32_t valueEdit_;
};

class WVFncBlkEditorHlp : public WeatherEditorHlpBase {
 public:
  WVFncBlkEditorHlp();
  void load() override;
  bool newselect(int32_t id, int32_t ix, int32_t select) override;

 protected:
  char* location() const override;
  bool& validated() const override;
  bool readValue(WeatherClient& client, std::string& value, uint64_t& time, const char*& error) override;

 private:
  WVFncBlkDef* wv() const;
};

class WFVFncBlkEditorHlp : public WeatherEditorHlpBase {
 public:
  WFVFncBlkEditorHlp();
  void load() override;
  bool newselect(int32_t id, int32_t ix, int32_t select) override;

 protected:
  char* location() const override;
  bool& validated() const override;
  bool readValue(WeatherClient& client, std::string& value, uint64_t& time, const char*& error) override;

 private:
  WFVFncBlkDef* wfv() const;
};

// The current-conditions item as shown: temperature, dew point and wind
// speed with six decimals, humidity and wind direction whole, the
// condition by its name.
std::string weatherItemText(int32_t item, const WeatherCurrentRec& rec);
// The forecast item as shown: high and low whole, the condition by name.
std::string forecastItemText(int32_t item, const WeatherForecastRec& rec);
