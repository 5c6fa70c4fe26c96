// A page of a headless Chromium for tests written without Qt: one browser
// per test program, started on first use and ended at exit, and one page at
// a time with its network log. Every wait has a deadline.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class BrowserPage {
 public:
  BrowserPage();
  ~BrowserPage();
  BrowserPage(const BrowserPage&) = delete;
  BrowserPage& operator=(const BrowserPage&) = delete;

  // Starts the browser when it is not running and opens a new page of
  // width x height pixels; false with `error`.
  bool open(int width, int height, std::string* error);
  bool go(const std::string& url, std::string* error);
  // Evaluates `condition` in the page until it is true; false at the deadline.
  bool waitUntil(const std::string& condition, int deadlineMs, std::string* error);
  // Runs the browser's messages until `done` holds; false at the deadline.
  bool spin(const std::function<bool()>& done, int deadlineMs);
  // The expression's value: a text as it is, anything else as JSON.
  bool eval(const std::string& expression, std::string* value, std::string* error);
  bool evalNumber(const std::string& expression, double* value, std::string* error);
  // A left click with the mouse at page coordinates.
  bool click(double x, double y, std::string* error);
  // Every dialog the page opens from now on is accepted with `promptText`;
  // the messages of the dialogs opened so far.
  void acceptDialogs(const std::string& promptText);
  std::vector<std::string> dialogs() const;
  // The page as a PNG file.
  bool screenshot(const std::string& path, std::string* error);
  // The address of every request the page made.
  std::vector<std::string> requests() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// How many pixels of a PNG file have the colour 0xRRGGBB; -1 when the file
// cannot be read.
int pixelsOfColour(const std::string& pngPath, uint32_t rgb);
