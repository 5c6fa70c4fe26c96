/*
 * Pins three lookups keyed by a command id: its name, the version its request is written at, and
 * whether its reply comes encrypted; each test calls one lookup on literal ids and shares no state
 * with the others.
 */
#include "RemoteNetworkControllerIntf/shpcommands.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameCase {
  int32_t id;
  const char* name;
};

TEST(ShpCommands, NamesByIdAndUnknownElsewhere) {
  // Unnamed ids next to named ones are listed too: 11142 has a name, 11143 and 11144 have none,
  // and 11148 has one again, so a lookup that works by range or offset fails here.
  const NameCase cases[] = {
      {11101, "SetDef"},           {14115, "qvssidSetS19"},       {0, "qvcUnknownCMD"},
      {12000, "qvcUnknownCMD"},    {1, "SHP_ERROR_CMDID"},        {2, "SHP_FWD_ERROR_ID"},
      {10, "QVERROR_RSP_ID"},      {101, "GetTxID"},              {11150, "SetRecordingRate"},
      {11149, "DevGetHistData"},   {11143, "qvcUnknownCMD"},      {11144, "qvcUnknownCMD"},
      {11142, "DevGetBlukAutoManV"}, {11148, "DirtyNV"},          {11111, "DevGetNextBulk"},
      {11100, "qvcUnknownCMD"},    {11151, "qvcUnknownCMD"},      {14100, "qvcUnknownCMD"},
      {14101, "GetDevUploadStatus"}, {14113, "qvssidGetIPCongif"}, {14116, "qvcUnknownCMD"},
      {22101, "qvcUnknownCMD"},    {-11101, "qvcUnknownCMD"},
  };
  for (const NameCase& c : cases) EXPECT_STREQ(shpCommandName(c.id), c.name) << c.id;
}

TEST(ShpCommands, RequestVersions) {
  const int32_t v113[] = {11117, 11118, 11150, 11130, 11101, 11102};
  for (int32_t id : v113) EXPECT_EQ(shpRequestVersion(id), 113) << id;
  EXPECT_EQ(shpRequestVersion(14115), 100);
  const int32_t v112[] = {11103, 11104, 11127, 11131, 11132, 11149, 14101, 14107};
  for (int32_t id : v112) EXPECT_EQ(shpRequestVersion(id), 112) << id;
}

TEST(ShpCommands, OnlyTheHistoryReplyIsPlain) {
  EXPECT_FALSE(shpReplyEncrypted(11149));
  EXPECT_TRUE(shpReplyEncrypted(11127));
  EXPECT_TRUE(shpReplyEncrypted(14101));
}

}  // namespace
