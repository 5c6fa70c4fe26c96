// The one crossing of 8-bit texts into Qt and back: the suite's code page
// (platform/codepage.h), never Latin-1 or UTF-8. File paths are not texts
// of the code page and do not go through here.
#pragma once

#include <QString>
#include <string>

namespace platform {

QString ansiToQString(const char* text);  // null gives an empty text
QString ansiToQString(const std::string& text);
// Characters outside the code page become '?'.
std::string qStringToAnsi(const QString& text);

}  // namespace platform
