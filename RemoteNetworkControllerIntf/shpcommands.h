// The commands exchanged with a network-controller server over SHP: their
// ids (the SHP message type), the record versions of their requests, the
// reply ids and the names the trace prints.
#pragma once

#include <cstdint>

// Reply ids: the SHP message type of a reply.
enum ShpReplyId : int32_t {
  kShpReplyDone = 22101,    // the command succeeded and returns nothing
  kShpErrorCmdId = 1,       // a text: the server or the transport failed
  kShpFwdErrorId = 2,       // a text a server answers with 10 {121001, text}
  kQvErrorRspId = 10,       // record 10 version 101: an RTStatus
  kGetTxId = 101,           // record 101 version 101: the transaction id
  kControllerNameReply = 1000,  // raw reply to SendControllerName
};

enum ShpCommandId : int32_t {
  kShpSetDef = 11101,
  kShpSyncDef = 11102,
  kShpGetDef = 11103,
  kShpReset = 11104,
  kShpDevSetV = 11105,
  kShpDevChangeAddress = 11106,
  kShpDevGetV = 11107,
  kShpDevGetStatus = 11108,
  kShpDevRefreshNVs = 11109,
  kShpCommScanIdent = 11110,
  kShpDevGetNpoints = 11113,
  kShpStartRecord = 11117,
  kShpStopRecord = 11118,
  kShpValidatePassword = 11119,
  kShpDevInitFlash = 11120,
  kShpFlashStatus = 11121,
  kShpGetFlashLog = 11122,
  kShpCancelFlash = 11123,
  kShpDevReadRTC = 11124,
  kShpDevWriteRTC = 11125,
  kShpSetPassword = 11126,
  kShpCtrlGetStatus = 11127,
  kShpGetCurrentWeather = 11128,
  kShpGetForecastWeather = 11129,
  kShpSetScanMode = 11130,
  kShpCommSyncDef = 11131,
  kShpDevSyncDef = 11132,
  kShpCommSendReset = 11133,
  kShpDevInitUpload = 11134,
  kShpCommGetStatus = 11135,
  kShpDevGetPreconfig = 11136,
  kShpCommMBTransaction = 11137,
  kShpDevGetVs = 11138,
  kShpDevGetBulkV = 11139,
  kShpDevSetBulkV = 11140,
  kShpDevSetBlkAutoManV = 11141,
  kShpDevGetBlukAutoManV = 11142,
  kShpPing = 11145,
  kShpDevSaveNV = 11146,
  kShpDevClearNV = 11147,
  kShpDevGetHistData = 11149,
  kShpSetRecordingRate = 11150,
  kShpGetDevUploadStatus = 14101,
  kShpSendControllerName = 14102,
  kShpGetConfigFile = 14106,
  kShpSendConfigFile = 14107,
  kShpStartServer = 14108,
  kShpStopServer = 14109,
  kShpClearServerDef = 14110,
  kShpResetTime = 14111,
  kShpGetIPConfig = 14113,
  kShpSetIPConfig = 14114,
  kShpSetS19 = 14115,
};

constexpr int32_t kShpRequestVersion = 112;
// StartRecord, StopRecord, SetRecordingRate, SetScanMode and the chunks of
// SetDef and SyncDef.
constexpr int32_t kShpRequestVersionStamped = 113;
constexpr int32_t kShpRequestVersionS19 = 100;

// The version of a command's request record; chunks of SetDef and SyncDef
// are 113 too.
int32_t shpRequestVersion(int32_t commandId);

// The trace name of an id; "qvcUnknownCMD" for any id without one.
const char* shpCommandName(int32_t id);

// Whether the reply to a command travels encrypted: every reply but that
// of DevGetHistData.
bool shpReplyEncrypted(int32_t commandId);
