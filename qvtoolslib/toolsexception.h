// The exception the tools library throws where memory cannot grow; callers
// that write large records catch it and report its text.
#pragma once

#include <string>

class ToolsException {
 public:
  explicit ToolsException(std::string text) : text_(std::move(text)) {}
  const char* Text() const { return text_.c_str(); }

 private:
  std::string text_;
};
