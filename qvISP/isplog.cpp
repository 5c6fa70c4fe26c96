/*
 * Formats a message into a bounded buffer and returns the line logText makes of it.
 */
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
