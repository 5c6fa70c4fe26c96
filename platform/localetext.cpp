/*
 * Writes a SYSTEMTIME as text by walking a picture string, and turns the locale's strftime formats
 * into such pictures. Both formatters clear the output and check the value, then give walkPicture
 * a callback that writes each field through a bounded Out. Text that does not fit is an error, and
 * the output is then emptied, not left cut short. Names, markers and formats come from one table
 * that is filled on first use and only read afterwards.
 */
#include "platform/localetext.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/codepage.h"

namespace platform {
namespace {

// Indexes follow langinfo: day[0] is Sunday and mon[0] is January, so a month number is lowered by
// 1 before the lookup.
struct TimeNames {
  std::string day[7], abday[7], mon[12], abmon[12], am, pm;
  std::string dateFmt, timeFmt;
};

const nl_item kDay[7] = {DAY_1, DAY_2, DAY_3, DAY_4, DAY_5, DAY_6, DAY_7};
const nl_item kAbDay[7] = {ABDAY_1, ABDAY_2, ABDAY_3, ABDAY_4, ABDAY_5, ABDAY_6, ABDAY_7};
const nl_item kMon[12] = {MON_1, MON_2, MON_3, MON_4, MON_5, MON_6, MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
const nl_item kAbMon[12] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                            ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};

// Read once: the locale does not change while a program runs.
const TimeNames& names() {
  static TimeNames n;
  static std::once_flag once;
  // call_once makes other threads wait until the table is full; after that it is read without a
  // lock.
  std::call_once(once, [] {
    // A locale object of our own leaves the program's global locale untouched. LC_CTYPE is in the
    // mask because CODESET belongs to that category.
    locale_t loc = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    // The environment may name a locale that is not installed; "C" takes its place then.
    if (loc == static_cast<locale_t>(nullptr)) loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const bool utf8 = strcmp(nl_langinfo_l(CODESET, loc), "UTF-8") == 0;
    auto get = [&](nl_item item) {
      // The text belongs to the locale object, so a string is made of it before freelocale runs.
      const char* s = nl_langinfo_l(item, loc);
      return utf8 ? utf8ToAnsi(s) : std::string(s ? s : "");
    };
    for (int i = 0; i < 7; ++i) {
      n.day[i] = get(kDay[i]);
      n.abday[i] = get(kAbDay[i]);
    }
    for (int i = 0; i < 12; ++i) {
      n.mon[i] = get(kMon[i]);
      n.abmon[i] = get(kAbMon[i]);
    }
    n.am = get(AM_STR);
    n.pm = get(PM_STR);
    n.dateFmt = get(D_FMT);
    n.timeFmt = get(T_FMT);
    freelocale(loc);
  });
  return n;
}

// Appends to a bounded output; remembers when something did not fit.
class Out {
 public:
  Out(char* buf, int size) : buf_(buf), size_(size) {
    if (size_ > 0) buf_[0] = '\0';
  }
  void put(const std::string& s) {
    for (char c : s) putc(c);
  }
  void putc(char c) {
    // One byte stays reserved for the terminator: with size 4 the first three characters go in and
    // the fourth sets overflow_.
    if (len_ + 1 >= size_) {
      overflow_ = true;
      return;
    }
    buf_[len_++] = c;
    buf_[len_] = '\0';
  }
  void num(int v, int width) {
    char tmp[16];
    // The width is a minimum filled with zeros: 7 with width 2 gives "07", and 2024 with width 1
    // is written whole.
    snprintf(tmp, sizeof tmp, "%0*d", width, v);
    put(tmp);
  }
  bool ok() const { return size_ > 0 && !overflow_; }

 private:
  char* buf_;
  int size_;
  int len_ = 0;
  bool overflow_ = false;
};

// Walks a picture: quoted text is copied, each run of one letter is handed
// to field(letter, run length, out), which returns false for a letter that
// is not a field (the run is then copied).
template <class Field>
bool walkPicture(const char* picture, char* buf, int size, Field field) {
  Out out(buf, size);
  const char* p = picture ? picture : "";
  while (*p) {
    // Quoted text ends at the next single quote or, if there is none, at the end of the picture.
    if (*p == '\'') {
      ++p;
      while (*p) {
        if (*p == '\'') {
          // A doubled quote inside quoted text stands for one quote. The picture '''' therefore
          // opens, writes one quote and closes.
          if (p[1] == '\'') {
            out.putc('\'');
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        out.putc(*p++);
      }
      continue;
    }
    const char c = *p;
    int run = 0;
    while (p[run] == c) ++run;
    // Punctuation and spaces come here as runs too, so "dd/MM" calls field three times and the
    // slash is copied after a false.
    if (!field(c, run, out)) {
      for (int i = 0; i < run; ++i) out.putc(c);
    }
    p += run;
  }
  return out.ok();
}

// strftime conversions of the locale's formats into picture notation.
std::string pictureFromStrftime(const std::string& fmt) {
  std::string pic;
  for (size_t i = 0; i < fmt.size(); ++i) {
    const char c = fmt[i];
    if (c != '%') {
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        pic += '\'';
        pic += c;
        pic += '\'';
      } else if (c == '\'') {
        pic += "''''";
      } else {
        pic += c;
      }
      continue;
    }
    // A single % at the very end has no conversion letter and is dropped.
    if (++i >= fmt.size()) break;
    char k = fmt[i];
    // The E and O modifiers ask for other eras or digits, which pictures cannot express, so %Ey is
    // treated as %y.
    if ((k == 'E' || k == 'O') && i + 1 < fmt.size()) k = fmt[++i];
    // For example, "%m/%d/%Y" becomes "MM/dd/yyyy".
    switch (k) {
      case 'a': pic += "ddd"; break;
      case 'A': pic += "dddd"; break;
      case 'b': case 'h': pic += "MMM"; break;
      case 'B': pic += "MMMM"; break;
      case 'd': pic += "dd"; break;
      case 'e': pic += "d"; break;
      case 'm': pic += "MM"; break;
      case 'y': pic += "yy"; break;
      case 'Y': pic += "yyyy"; break;
      case 'C': pic += "yy"; break;
      case 'D': pic += "MM/dd/yy"; break;
      case 'F': pic += "yyyy-MM-dd"; break;
      case 'H': pic += "HH"; break;
      case 'I': pic += "hh"; break;
      case 'l': pic += "h"; break;
      case 'M': pic += "mm"; break;
      case 'S': pic += "ss"; break;
      case 'p': case 'P': pic += "tt"; break;
      case 'T': pic += "HH:mm:ss"; break;
      case 'R': pic += "HH:mm"; break;
      case 'r': pic += "hh:mm:ss tt"; break;
      case 'n': case 't': pic += ' '; break;
      case '%': pic += '%'; break;
      default: break;  // time-zone and week fields have no picture form
    }
  }
  return pic;
}

}  // namespace

bool formatDatePicture(const SYSTEMTIME& st, const char* picture, char* out, int size) {
  if (out == nullptr || size <= 0) return false;
  out[0] = '\0';
  // This check must precede the name lookups: month 0 would read before the start of mon.
  if (!isValidDate(st)) return false;
  const TimeNames& n = names();
  // The weekday is worked out from the date, not taken from st. It has to count from 0 for Sunday
  // to match the name table.
  const int dow = dayOfWeek(st.wYear, st.wMonth, st.wDay);
  const bool ok = walkPicture(picture, out, size, [&](char c, int run, Out& o) {
    switch (c) {
      case 'd':
        if (run == 1) o.num(st.wDay, 1);
        else if (run == 2) o.num(st.wDay, 2);
        else if (run == 3) o.put(n.abday[dow]);
        else o.put(n.day[dow]);
        return true;
      case 'M':
        if (run == 1) o.num(st.wMonth, 1);
        else if (run == 2) o.num(st.wMonth, 2);
        else if (run == 3) o.put(n.abmon[st.wMonth - 1]);
        else o.put(n.mon[st.wMonth - 1]);
        return true;
      case 'y':
        // Year 2007 gives "7" for y, "07" for yy and "2007" for three or more letters.
        if (run == 1) o.num(st.wYear % 100, 1);
        else if (run == 2) o.num(st.wYear % 100, 2);
        else o.num(st.wYear, 1);
        return true;
      case 'g':
        o.put("A.D.");
        return true;
      default:
        return false;
    }
  });
  // Out has already written the part that fitted, so it is wiped here.
  if (!ok) out[0] = '\0';
  return ok;
}

bool formatTimePicture(const SYSTEMTIME& st, const char* picture, char* out, int size) {
  if (out == nullptr || size <= 0) return false;
  out[0] = '\0';
  if (!isValidTimeOfDay(st)) return false;
  const TimeNames& n = names();
  // Hours 0 and 12 both show as 12, and 13 shows as 1.
  const int h12 = st.wHour % 12 == 0 ? 12 : st.wHour % 12;
  const std::string& marker = st.wHour < 12 ? n.am : n.pm;
  const bool ok = walkPicture(picture, out, size, [&](char c, int run, Out& o) {
    // Runs longer than two letters count as two, so HHH still gives two digits.
    const int width = run >= 2 ? 2 : 1;
    switch (c) {
      case 'h': o.num(h12, width); return true;
      case 'H': o.num(st.wHour, width); return true;
      case 'm': o.num(st.wMinute, width); return true;
      case 's': o.num(st.wSecond, width); return true;
      case 't':
        if (run == 1) {
          // The marker can be empty in a locale with a 24-hour clock; t and tt then add nothing.
          if (!marker.empty()) o.putc(marker[0]);
        } else {
          o.put(marker);
        }
        return true;
      default:
        return false;
    }
  });
  if (!ok) out[0] = '\0';
  return ok;
}

std::string userShortDatePicture() {
  std::string pic = pictureFromStrftime(names().dateFmt);
  // The picture is empty when the format is, or when none of its conversions has a picture form.
  return pic.empty() ? "MM/dd/yy" : pic;
}

// With English names, 1 January 2024 gives "Monday, January 1, 2024".
std::string userLongDatePicture() { return "dddd',' MMMM d',' yyyy"; }

std::string userTimePicture() {
  std::string pic = pictureFromStrftime(names().timeFmt);
  return pic.empty() ? "HH:mm:ss" : pic;
}

}  // namespace platform
