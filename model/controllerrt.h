// The runtime of one controller as everything outside the runtime sees it:
// the status record that every operation answers, the path of a point, the
// controller status record, the controller runtime interface (local and
// remote runtimes alike), the narrow data interface of the local runtime,
// and the factory through which the project makes runtimes. The
// communication runtime and the remote access install the program's factory
// at start-up; until one is installed the project keeps no runtimes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "model/defcord.h"
#include "model/devrecords.h"
#include "platform/systime.h"
#include "qvtoolslib/countedptr.h"

class AsyncProgressMonitor;
class Blob;
class CommDef;
class ControllerDef;
class DeviceDef;
class HwProgBuf;
class MBResult;
class NameList;
class pStreamR;
struct MBPointKey;
struct WeatherCurrentRec;
struct WeatherForecastRec;

// The codes of RTStatus. 101001 is success; 0 is success only in the
// internal convention of the local runtime and RTdata.
enum RTStatusCode : int32_t {
  kRtSuccessInternal = 0,
  kRtOk = 101001,
  kRtLinkFailed = 101002,      // the link to a network controller failed
  kRtBadReply = 101003,        // a reply or acknowledgement was wrong
  kRtDeviceComm = 101004,      // device communication failed
  kRtNotFound = 101005,        // node or item not there, or not servable now
  kRtNoDevice = 101006,        // device or block not on the comm
  kRtNotImplemented = 101007,  // not offered by this runtime or comm
  kRtBusy = 101008,            // busy, no data yet, or a command that never went out
  kRtBrokenReply = 101009,     // a controller command got a broken reply
  kRtRepeatIdent = 101010,     // a network controller asks for the scan again
  kRtBadPassword = 101011,
  kRtJobRunning = 101012,
  kRtControllerNotSynced = 101013,
  kRtCommNotSynced = 101014,
  kRtDeviceNotSynced = 101015,
  kRtProgramNotSynced = 101016,
  // A line shared behind a server gateway had no turn for the command:
  // nothing went out, and nothing is known of the device.
  kRtLineBusy = 101017,
  kRtNotConnected = 102001,
  kRtTransactionFailed = 121001,
};

// The missing value (bits 0xFCF0BDC2); every value at or below the limit
// counts as missing.
constexpr float kMissingValue = -1e37f;
constexpr float kMissingValueLimit = -1e36f;
inline bool isMissingValue(float v) { return v <= kMissingValueLimit; }

// The 260-byte result of every runtime operation: a code and a text of at
// most 255 characters. Copied whole by value.
struct RTStatus {
  static constexpr int32_t kOk = kRtOk;
  static constexpr int kTextSize = 256;
  int32_t code = 0;
  char text[kTextSize] = {};

  // Code 0, empty text: not filled yet.
  void Clear();
  void SetOk();
  bool IsOk() const { return code == kRtOk; }
  bool IsError() const { return !IsOk(); }
  // The text is cut to 255 characters; null gives an empty text.
  void Set(int32_t newCode, const char* newText);
  // printf-style, cut to 255 characters; returns the code.
  __attribute__((format(printf, 3, 4))) int32_t Format(int32_t newCode, const char* format, ...);
  // The same, returning the record.
  __attribute__((format(printf, 3, 4))) RTStatus& Formatted(int32_t newCode, const char* format, ...);
  void Copy(const RTStatus& other);
  // The internal convention: 101001 becomes 0, other codes stay; the text
  // is copied.
  void toDataStatus(RTStatus& out) const;
  // The wire form: i32 code, then the text as a stream string (cut to 255).
  void Read(pStreamR& reader);
  static RTStatus FromStream(pStreamR& reader);
};
static_assert(sizeof(RTStatus) == 260, "RTStatus is a 260-byte record");

inline constexpr RTStatus rtStatusOk{kRtOk, ""};
inline constexpr RTStatus rtStatusNotImplemented{kRtNotImplemented, "Not Implemented Yet"};
inline constexpr RTStatus rtStatusNotSupported{kRtNotImplemented, "Not Supported"};
inline constexpr RTStatus rtStatusInternalNC{kRtNotImplemented, "Function not supported on Internal NC device"};
inline constexpr RTStatus statusSuccess{kRtSuccessInternal, "Success"};

// The four names of a point: controller, comm, device, point.
struct PointPath {
  static constexpr int kNameSize = 48;
  char controller[kNameSize] = {};
  char comm[kNameSize] = {};
  char device[kNameSize] = {};
  char point[kNameSize] = {};

  // Each name is cut to 47 characters.
  void Set(const char* controllerName, const char* commName, const char* deviceName, const char* pointName);
  // The device name is the number in decimal.
  void SetIndexed(const char* controllerName, const char* commName, int32_t number, const char* pointName);
};

// The controller status record. A local runtime fills flags, the
// configuration sum, the version text, the time, the NV flag, the cycle
// times and the recording interval; the other fields only a network
// controller fills.
struct CtrlStatus {
  uint32_t flags = 0;  // 0x60; 0xE0 while recording history
  uint32_t ncWord = 0;
  uint64_t configSum = 0;
  uint64_t ncValue = 0;
  uint32_t ncField1 = 0;
  uint32_t ncField2 = 0;
  char versionText[256] = {};
  char ncText1[256] = {};
  char ncText2[256] = {};
  uint64_t time = 0;  // FILETIME
  uint64_t ncTimeValue = 0;
  char ncName[64] = {};
  uint32_t ncField3 = 0;
  uint32_t ncField4 = 0;
  uint8_t nvChanged = 0;
  std::vector<int32_t> cycleTimes;  // ms: the internal comm first, then every comm
  int32_t recordingInterval = 0;    // seconds
};

// A network controller's firmware-flash job on one comm, as FlashStatus
// reports it: five 32-bit values on the wire, in this order.
struct FlashState {
  int32_t deviceCount = -1;  // negative: no job
  int32_t devicesDone = 0;
  int32_t currentDevice = 0;  // its Modbus address
  int32_t percent = 0;        // of the current device
  int32_t running = 0;        // non-zero while the job runs
  bool operator==(const FlashState&) const = default;
};

// The runtime interface of one controller. Operations answer an RTStatus
// (101001 success) and never throw; cords are passed by value; objects
// handed in stay the caller's.
class ControllerRT {
 public:
  // Stops the runtime's threads.
  virtual ~ControllerRT() = default;
  virtual bool IsOffline() = 0;
  virtual RTStatus SetPassword(const char* oldText, const char* newText) = 0;
  virtual RTStatus SyncDef(ControllerDef* def, AsyncProgressMonitor* monitor) = 0;
  virtual RTStatus SetDef(ControllerDef* def, AsyncProgressMonitor* monitor) = 0;
  // The definition the runtime runs (not a copy).
  virtual RTStatus GetDef(ControllerDef*& out) = 0;
  virtual RTStatus CommSyncDef(DefCord cord, CommDef* def, AsyncProgressMonitor* monitor) = 0;
  virtual RTStatus DevSyncDef(DefCord cord, DeviceDef* def) = 0;
  virtual RTStatus Disconnect() = 0;
  virtual RTStatus ValidatePassword(const char* text) = 0;
  virtual RTStatus Reset() = 0;
  // Starts the program-wide history recorder with the runtime's interval.
  virtual RTStatus StartRecordNew() = 0;
  // The stamp operations adopt newStamp only when the runtime's stamp
  // equals expectedStamp.
  virtual RTStatus StartRecord(uint64_t expectedStamp, uint64_t newStamp) = 0;
  virtual RTStatus StopRecord(uint64_t expectedStamp, uint64_t newStamp) = 0;
  virtual RTStatus SetRecordingRate(int32_t intervalSeconds, uint64_t expectedStamp, uint64_t newStamp) = 0;
  // Default: 101007 "Not Implemented Yet".
  virtual RTStatus DevGetPreconfig(DefCord cord, PreConfigRecord& out);
  virtual RTStatus DevInitUpload(DefCord cord, AsyncProgressMonitor* monitor, HwProgBuf* program) = 0;
  // The cord holds the new address.
  virtual RTStatus DevChangeAddress(DefCord cord, int32_t currentAddress) = 0;
  // A new buffer of the device's non-volatile bytes.
  virtual RTStatus DevRefreshNVs(DefCord cord, CountedPtr<Blob>& out) = 0;
  virtual RTStatus SetScanMode(DefCord cord, int32_t mode, uint64_t expectedStamp, uint64_t newStamp) = 0;
  virtual RTStatus DevReadRTC(DefCord cord, SYSTEMTIME& out) = 0;
  virtual RTStatus DevWriteRTC(DefCord cord, SYSTEMTIME clock) = 0;
  virtual RTStatus DevGetNpoints(DefCord cord, uint32_t& count, int32_t kind, uint64_t first, uint64_t second) = 0;
  // Default: 101007 "Not Implemented Yet". from and to are FILETIMEs.
  virtual RTStatus DevGetHistData(DefCord cord, uint64_t from, uint64_t to, int32_t stepSeconds, NameList* points,
                                  CountedPtr<Blob>& out);
  virtual RTStatus DevInitFlash(DefCord cord, AsyncProgressMonitor* monitor, const uint8_t* blob, int32_t length) = 0;
  virtual RTStatus FlashStatus(DefCord cord, FlashState& out) = 0;
  virtual RTStatus GetFlashLog(DefCord cord, char* buffer, int32_t size) = 0;
  virtual RTStatus CancelFlash(DefCord cord) = 0;
  virtual RTStatus CtrlGetStatus(CtrlStatus& out) = 0;
  // Sets found when the comm resolves; leaves it otherwise.
  virtual RTStatus CommGetStatus(DefCord cord, bool& found) = 0;
  virtual RTStatus DevGetStatus(DefCord cord, bool& dataReady) = 0;
  // The caller deletes the result.
  virtual RTStatus CommMBTransaction(DefCord cord, int32_t address, const uint8_t* pdu, int32_t length, MBResult*& out,
                                     bool wait) = 0;
  virtual RTStatus CommScanIdent(DefCord cord, int32_t address, DeviceIdentRecord& out) = 0;
  virtual RTStatus CommSendReset(DefCord cord, int32_t address) = 0;
  // location: the place in, its description out.
  virtual RTStatus GetCurrentWeather(char* location, int32_t size, WeatherCurrentRec& out) = 0;
  virtual RTStatus GetForecastWeather(char* location, int32_t size, int32_t day, WeatherForecastRec& out) = 0;
  virtual RTStatus RequestTempScan(DefCord cord) = 0;
  virtual RTStatus CancelTempScan(DefCord cord) = 0;
  virtual RTStatus DevGetV(DefCord cord, float& value) = 0;
  virtual RTStatus DevSetV(DefCord cord, float value) = 0;
  // values gets one entry per cord, -1e37 for a failed read.
  virtual RTStatus DevGetVs(const std::vector<DefCord>& cords, std::vector<float>& values) = 0;
  // values grows to at least one entry per index; entries after a failure
  // keep what they held.
  virtual RTStatus DevGetBulkV(DefCord cord, const std::vector<int32_t>& indexes, int32_t& count,
                               std::vector<float>& values) = 0;
  virtual RTStatus DevSetBulkV(DefCord cord, const std::vector<int32_t>& indexes, int32_t valueCount,
                               const std::vector<float>& values) = 0;
  virtual RTStatus DevSetBlkAutoManV(DefCord cord, uint8_t mode) = 0;
  virtual RTStatus DevGetBlukAutoManV(DefCord cord, int32_t& count, std::vector<uint8_t>& states) = 0;
  virtual RTStatus DevSaveNV(DefCord cord) = 0;
  virtual RTStatus DevClearNV(DefCord cord) = 0;
  virtual RTStatus IsNVChanged(DefCord cord, bool& changed) = 0;
  virtual RTStatus Ping() = 0;
};

// The data interface of the local runtime, for its remote-value blocks.
// Answers in the internal convention: 0 "Success", else an RTStatus code.
class RTdata {
 public:
  virtual ~RTdata() = default;
  virtual RTStatus ReadRegValue(int32_t address, int32_t reg, int16_t& value) = 0;
  virtual RTStatus WriteRegValue(int32_t address, int32_t reg, int16_t value) = 0;
  virtual RTStatus GetBlkValue(float& value, uint64_t& time, DefCord cord) = 0;
  virtual RTStatus SetBlkValue(float value, DefCord cord) = 0;
  virtual RTStatus SubscribeMBScan(void* owner, const MBPointKey& key) = 0;
  virtual RTStatus UnsubscribeMBScan(void* owner, MBPointKey key) = 0;
  virtual RTStatus SubscribeMBWrite(void* owner, const MBPointKey& key) = 0;
  virtual RTStatus UnsubscribeMBWrite(void* owner, MBPointKey key) = 0;
  virtual RTStatus GetMBValue(float& value, uint64_t& time, const MBPointKey& key) = 0;
  virtual RTStatus SetMBValue(float value, const MBPointKey& key) = 0;
  virtual RTStatus GetMBWriteState(float& value, uint64_t& time, const MBPointKey& key) = 0;
  virtual RTStatus GetDevScanMode(int32_t address, int32_t& state) = 0;
  // The caller deletes the result.
  virtual MBResult* DoTransaction(int32_t address, const uint8_t* pdu, int32_t length) = 0;
  virtual int32_t FindBlock(const char* commName, int32_t address, const char* blockName) = 0;
};

// What the project needs of the runtime, history and remote subsystems.
class ControllerRuntimeFactory {
 public:
  virtual ~ControllerRuntimeFactory() = default;
  // The runtime of a controller run inside the program; flag is always 0.
  virtual ControllerRT* CreateControllerRTLocal(ControllerDef* controller, int32_t flag) = 0;
  // A network controller reached through the cloud relay; nothing is sent yet.
  virtual ControllerRT* newControllerRTRemoteViaCloud(const char* cloudName, const char* clientName) = 0;
  // A network controller reached directly; nothing is connected yet.
  virtual ControllerRT* newControllerRTRemoteDirect(const char* host, int32_t port, const char* clientName) = 0;
  // HistRecorderRT::Start on the program-wide history recorder.
  virtual void startHistoryRecorder(int32_t intervalSeconds, int32_t passive) = 0;
};

// The program-wide factory (not owned; null for none). Installed once at
// start-up, before any project is opened.
void setControllerRuntimeFactory(ControllerRuntimeFactory* factory);
ControllerRuntimeFactory* controllerRuntimeFactory();

// The values a bulk write uses: the fewer of the values given and
// valueCount. Fewer than indexes answers 101005 "Value count (%d) below block
// count (%d)" (a caller's short list is never read past); else success.
RTStatus checkBulkValueCount(const std::vector<int32_t>& indexes, int32_t valueCount,
                             const std::vector<float>& values, size_t& given);
