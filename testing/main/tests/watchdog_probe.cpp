// The watchdog's own test: CTest runs the disabled test below, which never
// ends, with a limit of 1 s and expects the watchdog to name it and show the
// stack it waits in (hangUntilWatched), by gdb and without it.
#include <gtest/gtest.h>
#include <unistd.h>

// Kept out of line so that it stands in the stack under its own name.
[[gnu::noinline]] void hangUntilWatched() {
  for (;;) ::pause();
}

TEST(Watchdog, DISABLED_HangsUntilStopped) { hangUntilWatched(); }
