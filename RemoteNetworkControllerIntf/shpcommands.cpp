/*
 * Maps SHP ids to request versions, trace names and the encryption of replies. The names sit in
 * two tables indexed by distance from the first id of each range, so an entry's position is its
 * meaning and a gap needs a null to keep later names in place. shpCommandName tries the special
 * reply ids, then the controller table, then the server table, and ends with a fixed text, so it
 * never returns null.
 */
#include "RemoteNetworkControllerIntf/shpcommands.h"

#include <iterator>

namespace {

constexpr const char* kUnknown = "qvcUnknownCMD";

// Indexed by id minus 11101; null where the range has no command.
constexpr const char* kControllerNames[] = {
    "SetDef", "SyncDef", "GetDef", "Reset", "DevSetV", "DevChangeAddress", "DevGetV", "DevGetStatus",
    "DevRefreshNVs", "CommScanIdent", "DevGetNextBulk", "DevGetNext", "DevGetNpoints", "DevGetAt", "DevGetMin",
    "DevGetMax", "StartRecord", "StopRecord", "ValidatePassword", "DevInitFlash", "FlashStatus", "GetFlashLog",
    "CancelFlash", "DevReadRTC", "DevWriteRTC", "SetPassword", "CtrlGetStatus", "GetCurrentWeather",
    "GetForecastWeather", "SetScanMode", "CommSyncDef", "DevSyncDef", "CommSendReset", "DevInitUpload",
    "CommGetStatus", "DevGetPreconfig", "CommMBTransaction", "DevGetVs", "DevGetBulkV", "DevSetBulkV",
    "DevSetBlkAutoManV", "DevGetBlukAutoManV", nullptr, nullptr, "Ping", "DevSaveNV", "DevClearNV", "DirtyNV",
    "DevGetHistData", "SetRecordingRate"};

// Indexed by id minus 14101.
constexpr const char* kServerNames[] = {
    "GetDevUploadStatus", "SendControllerName", "GetHistFile",     "GetHistFileCordList", "KeepAlive",
    "GetConfigFile",      "SendConfigFile",     "StartServer",     "StopServer",          "ClearServerDef",
    "qvssidResetTime",    "qvssidGetMACID",     "qvssidGetIPCongif", "qvssidSetIPCongif", "qvssidSetS19"};

template <size_t N>
const char* lookup(const char* const (&table)[N], int32_t first, int32_t id) {
  // Testing the lower bound first keeps the index from going negative. Id 11145 gives index 44,
  // which is "Ping".
  if (id < first || id - first >= static_cast<int32_t>(N)) return nullptr;
  return table[id - first];
}

}  // namespace

int32_t shpRequestVersion(int32_t commandId) {
  switch (commandId) {
    case kShpStartRecord:
    case kShpStopRecord:
    case kShpSetRecordingRate:
    case kShpSetScanMode:
    case kShpSetDef:
    case kShpSyncDef: return kShpRequestVersionStamped;
    case kShpSetS19: return kShpRequestVersionS19;
    default: return kShpRequestVersion;
  }
}

const char* shpCommandName(int32_t id) {
  switch (id) {
    case kShpErrorCmdId: return "SHP_ERROR_CMDID";
    case kShpFwdErrorId: return "SHP_FWD_ERROR_ID";
    case kQvErrorRspId: return "QVERROR_RSP_ID";
    case kGetTxId: return "GetTxID";
    default: break;
  }
  const char* name = lookup(kControllerNames, kShpSetDef, id);
  // A null slot counts as a miss too: 11143 finds null at index 42, lies below the server range
  // and ends as kUnknown.
  if (name == nullptr) name = lookup(kServerNames, kShpGetDevUploadStatus, id);
  return name != nullptr ? name : kUnknown;
}

bool shpReplyEncrypted(int32_t commandId) { return commandId != kShpDevGetHistData; }
