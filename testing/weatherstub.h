// P7, the weather web service: answers
// "GET /api/<key>/conditions/forecast/q/<location>.json" with current
// conditions and a three-day forecast as JSON. On demand it answers that
// the location is unknown, sends data that is not what a client expects,
// or stays silent. Each request's path is recorded.
#pragma once

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "testing/httpserver.h"

// The server calls serve while a test changes what is served, so m_ guards the weather, the days
// and the paths, and mode_ is atomic. A new setting holds from the next answer built.
class WeatherStub {
 public:
  enum class Mode { kConditions, kUnknownLocation, kInvalid, kSilent };

  struct Current {
    std::string location = "Ottawa, ON";
    std::string weather = "Light Rain";
    double tempC = 4.5;
    int humidityPercent = 65;
    int windDegrees = 270;
    double windKph = 12.5;
    double dewpointC = -1.25;
  };
  struct Day {
    std::string conditions;
    int highC = 0;
    int lowC = 0;
  };

  // The handler captures this, which is why the stub must stay where it was constructed while the
  // server runs.
  WeatherStub() : server_([this](const HttpTestServer::Request& r) { return serve(r); }) {
    days_ = {{"Chance of Rain", 12, 3}, {"Sunny", 9, -2}, {"Cloudy", 7, -5}};
  }

  int port() const { return server_.port(); }
  void SetMode(Mode mode) { mode_.store(mode); }
  void SetCurrent(const Current& c) {
    std::lock_guard<std::mutex> l(m_);
    current_ = c;
  }
  void SetDays(const std::vector<Day>& days) {
    std::lock_guard<std::mutex> l(m_);
    days_ = days;
  }
  // Returns a copy, so requests that come later do not change what the caller holds.
  std::vector<std::string> Paths() {
    std::lock_guard<std::mutex> l(m_);
    return paths_;
  }

 private:
  // %g drops trailing zeros and keeps six significant digits: 4.5 gives "4.5" and 12.0 gives "12",
  // where std::to_string would give "4.500000".
  static std::string number(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
  }

  // Builds the whole body under the lock, so one answer never mixes old and new weather. Texts go
  // in unescaped: they must hold no quote or backslash. Temperatures now are JSON numbers, while
  // the humidity ("65%") and the forecast's highs and lows are strings.
  std::string conditionsJson() {
    std::lock_guard<std::mutex> l(m_);
    std::string out = "{\n \"response\": {\"version\": \"0.1\"},\n \"current_observation\": {\n";
    out += "  \"display_location\": {\"full\": \"" + current_.location + "\"},\n";
    out += "  \"weather\": \"" + current_.weather + "\", \"temp_c\": " + number(current_.tempC) +
           ", \"relative_humidity\": \"" + std::to_string(current_.humidityPercent) + "%\",\n";
    out += "  \"wind_degrees\": " + std::to_string(current_.windDegrees) + ", \"wind_kph\": " +
           number(current_.windKph) + ", \"dewpoint_c\": " + number(current_.dewpointC) + "\n },\n";
    out += " \"forecast\": {\"simpleforecast\": {\"forecastday\": [";
    for (size_t i = 0; i < days_.size(); ++i) {
      if (i > 0) out += ",";
      out += "\n  {\"conditions\": \"" + days_[i].conditions + "\", \"high\": {\"celsius\": \"" +
             std::to_string(days_[i].highC) + "\"}, \"low\": {\"celsius\": \"" + std::to_string(days_[i].lowC) +
             "\"}}";
    }
    out += "\n ]}}\n}";
    return out;
  }

  HttpTestServer::Reply serve(const HttpTestServer::Request& req) {
    {
      // Recorded before the path is judged, so a 404 and a silent request show in Paths() too.
      std::lock_guard<std::mutex> l(m_);
      paths_.push_back(req.path);
    }
    HttpTestServer::Reply reply;
    // The size test comes before size() - 5, which must not wrap below zero. The key and the
    // location are not checked; a path that fails here gets 404 in every mode.
    const bool known = req.method == "GET" && req.path.rfind("/api/", 0) == 0 &&
                       req.path.find("/conditions/forecast/q/") != std::string::npos &&
                       req.path.size() > 5 && req.path.compare(req.path.size() - 5, 5, ".json") == 0;
    if (!known) {
      reply.status = 404;
      reply.body = "Not Found";
      return reply;
    }
    switch (mode_.load()) {
      case Mode::kConditions: reply.body = conditionsJson(); break;
      case Mode::kUnknownLocation:
        reply.body = R"({"response": {"error": {"type": "querynotfound", "description": "No cities match your search query"}}})";
        break;
      // Wrong in two ways: the temperature is a string, and the text ends with two objects still
      // open.
      case Mode::kInvalid: reply.body = R"({"current_observation": {"display_location": {"full": "B"}, "temp_c": "x")"; break;
      case Mode::kSilent: reply.silent = true; break;
    }
    return reply;
  }

  std::atomic<Mode> mode_{Mode::kConditions};
  std::mutex m_;
  Current current_;
  std::vector<Day> days_;
  std::vector<std::string> paths_;
  HttpTestServer server_;  // last: it stops before the records go
};
