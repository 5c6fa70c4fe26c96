// The capturing log sinks that runtime tests read log-only behaviour from.
#include <gtest/gtest.h>

#include "qvtoolslib/appmsg.h"
#include "qvtoolslib/msgmgr.h"
#include "testing/fakes/logcapture.h"

// Logs through a named object, then looks for the formatted message and its prefix: name CommRTDev
// and number 2 give CommRTDev2: before the text.
TEST(LogCapture, KeepsTheRecordsOfLogObjects) {
  LogCapture capture;
  {
    MsgBase obj("CommRTDev", 2);
    obj.Log(kLogErr, "scan of device(%d) failed", 5);
  }
  ASSERT_TRUE(capture->WaitFor("scan of device(5) failed"));
  EXPECT_FALSE(capture->Contains("secret"));
  bool named = false;
  // Equality with the whole line pins the prefix, which the search for the message alone leaves
  // unchecked.
  for (const auto& line : capture->Lines()) named = named || line == "CommRTDev2:scan of device(5) failed";
  EXPECT_TRUE(named);
}

TEST(AppLogCapture, IsTheProgramsLogWhileItLives) {
  AppMsgLog* before = &theLogger();
  {
    // The inner scope ends the capture's life before the last check, which expects the earlier
    // logger back.
    AppLogCapture log;
    EXPECT_EQ(&theLogger(), &log);
    theLogger().Log(1, "~CommRTDev()", "Timed out waiting to stop scanner thread.");
    // Level 1 appears as W1, then the source and the message joined by a space.
    EXPECT_TRUE(log.Contains(":W1:~CommRTDev() Timed out waiting to stop scanner thread."));
  }
  EXPECT_EQ(&theLogger(), before);
}
