// Texts crossing into Qt and back keep the code page's characters.
#include "platform/ui/ansitext.h"

#include <gtest/gtest.h>

namespace {

TEST(AnsiText, CodePageCharactersCrossIntoQtAndBack) {
  // The code page puts the euro at 0x80, and the five bytes it leaves unassigned become the
  // control characters of the same number, so they too survive the way back. "\xB0" is closed
  // before the C because C is a hex digit and would join the escape.
  struct Case {
    const char* ansi;
    const char16_t* shown;
  } cases[] = {
      {"Vorlauf \x96 80 \x80", u"Vorlauf \u2013 80 \u20ac"},
      {"\x84Pumpe\x93 \x97 \x99", u"\u201ePumpe\u201c \u2014 \u2122"},
      {"K\xFChler \xB0""C", u"K\u00fchler \u00b0C"},
      {"\x81\x8D\x8F\x90\x9D", u"\u0081\u008d\u008f\u0090\u009d"},
      {"", u""},
  };
  for (const Case& c : cases) {
    const QString shown = QString::fromUtf16(c.shown);
    EXPECT_EQ(platform::ansiToQString(c.ansi), shown) << c.ansi;
    EXPECT_EQ(platform::ansiToQString(std::string(c.ansi)), shown) << c.ansi;
    EXPECT_EQ(platform::qStringToAnsi(shown), c.ansi) << c.ansi;
  }
  EXPECT_TRUE(platform::ansiToQString(nullptr).isEmpty());
  // U+0080 has no byte of its own, since 0x80 is taken by the euro, so it becomes '?' like the
  // rupee sign.
  EXPECT_EQ(platform::qStringToAnsi(QString::fromUtf16(u"\u20b9 \u0080")), "? ?");
}

}  // namespace
