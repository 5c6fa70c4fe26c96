/*
 * Carries texts between the 8-bit code page and QString by way of UTF-16, leaving the character
 * mapping to the code page functions and only handing the 16-bit units over to or from Qt.
 */
#include "platform/ui/ansitext.h"

#include <cstring>

#include "platform/codepage.h"

namespace platform {

namespace {

QString fromU16(const std::u16string& u) {
  // QString copies the units here, so the converted string may be a temporary that ends with the
  // call.
  return QString(reinterpret_cast<const QChar*>(u.data()), static_cast<qsizetype>(u.size()));
}

}  // namespace

QString ansiToQString(const char* text) {
  // The length comes from strlen, so the text ends at its first NUL, while the overload below
  // passes the string's full size.
  return text != nullptr ? fromU16(ansiToU16(text, std::strlen(text))) : QString();
}

QString ansiToQString(const std::string& text) { return fromU16(ansiToU16(text.data(), text.size())); }

std::string qStringToAnsi(const QString& text) {
  return utf16ToAnsi(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

}  // namespace platform
