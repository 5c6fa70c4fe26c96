#include "qvISP/isplog.h"

#include <cstdarg>

#include "qvtoolslib/textutil.h"

std::string DlgParent::log(int kind, const char* format, ...) {
  char message[2048];
  va_list args;
  va_start(args, format);
  vformatToBuffer(message, sizeof message, format, args);
  va_end(args);
  return logText(kind, message);
}

std::string IspLog::logText(int kind, const char* message) {
  AppMsgLog& sink = file_ ? static_cast<AppMsgLog&>(*file_) : formatter_;
  const char* formatted = sink.Log(kind, "", "%s", message);
  const std::string line = formatted != nullptr ? formatted : message;
  appendWindowLog(text_, line, kIspWindowLogLimit);
  if (show_) show_(text_);
  return line;
}

void IspLog::beginRun(AppFileLogger* sink) {
  text_.clear();
  file_.reset(sink);
  if (show_) show_(text_);
}
