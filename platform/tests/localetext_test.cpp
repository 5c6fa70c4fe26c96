/*
 * Checks that date and time pictures turn a SYSTEMTIME into text, that bad dates and short buffers
 * are refused, and that UTF-8 is converted to the 8-bit code page. The process is put into the C
 * locale before any test runs, because the user pictures and the English month and day names
 * expected here depend on it.
 */
#include "platform/localetext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/codepage.h"

namespace {

// The lambda runs while the file's globals are set up, ahead of the tests. LC_ALL outranks the
// other locale variables, so the machine's own settings cannot change the results.
const bool g_cLocale = [] {
  setenv("LC_ALL", "C", 1);
  return true;
}();

// The weekday is not filled in, yet 4 July 2009 is expected to print as Sat: the formatter has to
// work it out from the date.
SYSTEMTIME at(int y, int mo, int d, int h, int mi, int s) {
  SYSTEMTIME st;
  st.wYear = static_cast<uint16_t>(y);
  st.wMonth = static_cast<uint16_t>(mo);
  st.wDay = static_cast<uint16_t>(d);
  st.wHour = static_cast<uint16_t>(h);
  st.wMinute = static_cast<uint16_t>(mi);
  st.wSecond = static_cast<uint16_t>(s);
  return st;
}

}  // namespace

TEST(LocalePictures, DateFields) {
  EXPECT_TRUE(g_cLocale);
  const SYSTEMTIME st = at(2009, 7, 4, 0, 0, 0);
  struct Case { const char* picture; const char* text; };
  const Case cases[] = {
      {"d dd ddd dddd", "4 04 Sat Saturday"},
      {"M MM MMM MMMM", "7 07 Jul July"},
      {"y yy yyyy", "9 09 2009"},
      {"'It''s' d", "It's 4"},
      {"d/M-yy", "4/7-09"},
      {"'unclosed", "unclosed"},
      {"hh", "hh"},  // time letters are text in a date picture
  };
  char out[64];
  for (const auto& c : cases) {
    EXPECT_TRUE(platform::formatDatePicture(st, c.picture, out, sizeof out)) << c.picture;
    EXPECT_STREQ(out, c.text) << c.picture;
  }
}

TEST(LocalePictures, TimeFields) {
  struct Case { int h; const char* picture; const char* text; };
  // On the 12-hour clock hour 0 shows as 12 AM and hour 13 as 1 PM, while H keeps 0 to 23. Noon is
  // 12 PM.
  const Case cases[] = {
      {0, "h hh H HH t tt", "12 12 0 00 A AM"},
      {13, "h:mm:ss tt", "1:00:00 PM"},
      {23, "HH'h'mm", "23h00"},
      {12, "hh tt", "12 PM"},
  };
  char out[64];
  for (const auto& c : cases) {
    EXPECT_TRUE(platform::formatTimePicture(at(2009, 7, 4, c.h, 0, 0), c.picture, out, sizeof out));
    EXPECT_STREQ(out, c.text) << c.picture;
  }
}

TEST(LocalePictures, FailuresAndBounds) {
  char out[8];
  // 2009 is no leap year, so 29 February is refused, as are the year 1600 and hour 24.
  EXPECT_FALSE(platform::formatDatePicture(at(2009, 2, 29, 0, 0, 0), "d", out, sizeof out));
  EXPECT_FALSE(platform::formatDatePicture(at(1600, 1, 1, 0, 0, 0), "d", out, sizeof out));
  EXPECT_FALSE(platform::formatTimePicture(at(2009, 1, 1, 24, 0, 0), "H", out, sizeof out));
  // "September 2009" needs 15 bytes with its NUL and the buffer has 8. The call fails and leaves
  // an empty text, not a cut one.
  EXPECT_FALSE(platform::formatDatePicture(at(2009, 9, 1, 0, 0, 0), "MMMM yyyy", out, sizeof out));
  EXPECT_STREQ(out, "");
  char exact[10];  // "September" and its NUL
  EXPECT_TRUE(platform::formatDatePicture(at(2009, 9, 1, 0, 0, 0), "MMMM", exact, sizeof exact));
  EXPECT_STREQ(exact, "September");
}

TEST(LocalePictures, UserPicturesOfTheCLocale) {
  EXPECT_EQ(platform::userShortDatePicture(), "MM/dd/yy");
  EXPECT_EQ(platform::userTimePicture(), "HH:mm:ss");
}

TEST(CodePage, Utf8ToAnsi) {
  EXPECT_EQ(platform::utf8ToAnsi("M\xC3\xA4rz"), "M\xE4rz");
  EXPECT_EQ(platform::utf8ToAnsi("\xE2\x82\xAC"), "\x80");  // the euro sign
  EXPECT_EQ(platform::utf8ToAnsi("\xE2\x82\xB9"), "?");      // the rupee sign has no place
  // A lead byte with nothing after it is broken UTF-8 and gives a single '?'.
  EXPECT_EQ(platform::utf8ToAnsi("\xC3"), "?");
  EXPECT_EQ(platform::utf8ToAnsi(nullptr), "");
}
