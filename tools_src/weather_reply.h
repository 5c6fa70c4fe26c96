// Reading the weather service's JSON reply into the records.
#pragma once

#include <cstddef>

#include "qvtoolslib/jsoninterp.h"
#include "qvtoolslib/weather.h"

// Reads, in order, the location's display name (into location, 256
// characters), the current conditions and the three forecasts. False at the
// first failure, with the error text set; the values read so far stay.
bool readWeatherReply(JsonInterpreter& json, char* location, WeatherCurrentRec& current,
                      WeatherForecastRec (&days)[3], char* error, size_t errorSize);
