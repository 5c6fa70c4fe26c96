// Any reply to every operation of the remote runtime: a scripted
// transaction client answers each command with the input's reply id (its
// first byte picks a data reply, done, an error text or a status) and the
// rest of the input as the reply bytes. No operation may read or store
// beyond its reply or the caller's room.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "RemoteQV/ctrlrtremote_impl.h"
#include "RemoteQV/txnclient.h"
#include "model/controllerrt.h"
#include "model/defcord.h"
#include "model/devrecords.h"
#include "qvtoolslib/blob.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/mbresult.h"
#include "qvtoolslib/weather.h"

namespace {

struct Script {
  int32_t replyId = 0;  // 0: the command's own id
  std::vector<uint8_t> bytes;
};

class ScriptedClient : public QVTransactionClient {
 public:
  explicit ScriptedClient(const Script& script) : script_(script) {}
  void SetClientName(const char*) override {}
  int32_t Transact(int32_t commandId, Blob*, CountedPtr<Blob>& reply, int32_t) override {
    reply = CountedPtr<Blob>(newBlobImplCopy(script_.bytes.data(), static_cast<int32_t>(script_.bytes.size())));
    return script_.replyId != 0 ? script_.replyId : commandId;
  }

 private:
  const Script& script_;
};

QVTransactionClient* connect(void* context, char*, int32_t) {
  return new ScriptedClient(*static_cast<Script*>(context));
}

void everyOperation(ControllerRT& rt) {
  DefCord cord;
  cord.clear();
  cord.level = kCordDevice;
  float v = 0;
  bool flag = false;
  uint32_t n = 0;
  int32_t count = 0;
  CountedPtr<Blob> blob;
  FlashState flash;
  char text[32] = "place";
  SYSTEMTIME clock{};
  CtrlStatus status;
  DeviceIdentRecord ident;
  PreConfigRecord pre;
  WeatherCurrentRec current;
  WeatherForecastRec forecast;
  std::vector<float> values(2);
  std::vector<uint8_t> states;
  MBResult* raw = nullptr;
  const uint8_t pdu[] = {3, 0, 0, 0, 1};
  rt.SetPassword("a", "b");
  rt.ValidatePassword("a");
  rt.Reset();
  rt.StartRecord(1, 2);
  rt.StopRecord(1, 2);
  rt.SetRecordingRate(5, 1, 2);
  rt.DevGetPreconfig(cord, pre);
  rt.DevChangeAddress(cord, 5);
  rt.DevRefreshNVs(cord, blob);
  rt.SetScanMode(cord, 1, 1, 2);
  rt.DevReadRTC(cord, clock);
  rt.DevWriteRTC(cord, clock);
  rt.DevGetNpoints(cord, n, 0, 0, 0);
  rt.DevGetHistData(cord, 0, 0, 5, nullptr, blob);
  rt.FlashStatus(cord, flash);
  rt.GetFlashLog(cord, text, 8);
  rt.CancelFlash(cord);
  rt.CtrlGetStatus(status);
  rt.CommGetStatus(cord, flag);
  rt.DevGetStatus(cord, flag);
  rt.CommMBTransaction(cord, 5, pdu, 5, raw, true);
  delete raw;
  rt.CommScanIdent(cord, 5, ident);
  rt.CommSendReset(cord, 5);
  rt.GetCurrentWeather(text, sizeof text, current);
  rt.GetForecastWeather(text, 4, 1, forecast);
  rt.DevGetV(cord, v);
  rt.DevSetV(cord, v);
  rt.DevGetVs({cord, cord}, values);
  rt.DevGetBulkV(cord, {1, 2}, count, values);
  rt.DevSetBulkV(cord, {1}, 1, {1.0f});
  rt.DevSetBlkAutoManV(cord, 1);
  rt.DevGetBlukAutoManV(cord, count, states);
  rt.DevSaveNV(cord);
  rt.DevClearNV(cord);
  rt.Ping();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 20) return 0;
  static constexpr int32_t kIds[] = {0, 22101, 1, 10};
  Script script;
  script.replyId = kIds[data[0] % 4];
  script.bytes.assign(data + 1, data + size);
  ControllerRTRemoteScripted rt("fuzz", connect, &script);
  everyOperation(rt);
  return 0;
}
