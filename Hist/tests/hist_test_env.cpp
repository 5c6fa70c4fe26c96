// Times print in UTC with the C locale's names, whatever the machine's.
#include <cstdlib>
#include <ctime>

namespace {

const bool g_pinned = [] {
  setenv("TZ", "UTC", 1);
  setenv("LC_ALL", "C", 1);
  tzset();
  return true;
}();

}  // namespace
