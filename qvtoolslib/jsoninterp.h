// Reads numbers and strings out of one parsed JSON text by dotted paths:
// "current_observation.temp_c", "forecast.simpleforecast.forecastday.[1].high".
// A token "[n]" (three characters or more) is an array index, any other
// token a member name, matched without regard to letter case.
#pragma once

#include <cstdint>

class JsonInterpreter {
 public:
  virtual ~JsonInterpreter() = default;
  // The string at the path with its terminating zero; fails when the buffer
  // cannot hold it all.
  virtual bool GetString(const char* path, char* buffer, int bufferSize, const char** errText) = 0;
  // The integer form of the number at the path.
  virtual bool GetInteger(const char* path, int32_t* value, const char** errText) = 0;
  // The number at the path, narrowed to float.
  virtual bool GetNumber(const char* path, float* value, const char** errText) = 0;
};

// Parses the text at once; a text that does not parse still gives an object
// whose every query fails. Null only when memory runs out.
JsonInterpreter* newJsonInterpreter(const char* text);
