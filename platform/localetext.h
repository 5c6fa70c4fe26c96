// Dates and times as texts in the user's locale.
//
// Pictures use the suite's notation: date letters d dd ddd dddd, M MM MMM
// MMMM, y yy yyyy, g; time letters h hh H HH m mm s ss t tt; text in single
// quotes is literal ('' is one quote); any other character is copied. Day
// and month names and the AM/PM markers come from the LC_TIME category of
// the user's locale (LC_ALL, LC_TIME, LANG), in the suite's 8-bit code page.
#pragma once

#include <string>

#include "platform/systime.h"

namespace platform {

// Formats the date of st with a date picture into out (size bytes, always
// terminated). False when the date is not a real one or out is too small.
bool formatDatePicture(const SYSTEMTIME& st, const char* picture, char* out, int size);
// The same for the time of day with a time picture.
bool formatTimePicture(const SYSTEMTIME& st, const char* picture, char* out, int size);

// The user's short date, long date and time pictures. The short date and
// time come from the locale's date and time formats; the locale has no long
// date of its own, so it is day name, month name, day and year.
std::string userShortDatePicture();
std::string userLongDatePicture();
std::string userTimePicture();

}  // namespace platform
