/*
 * Carries out runtime commands on a ControllerRT and turns the outcome into peer replies. The
 * script offers a command to the transfer peer first; if that declines, it lays a stream over a
 * copy of the request and tries runStatusCommand, then runDataCommand, which refuses ids it does
 * not know. Both take their arguments through one Request whose calls consume the stream, so the
 * order of the reads is the wire order. A failed status goes out as its code and text; otherwise a
 * data command writes its results through a callback into a tagged record.
 */
#include "testing/remote/rtcommandpeer.h"

#include "testing/remote/rtxferpeer.h"
#include "testing/remote/shpreplywriters.h"

#include <array>
#include <cstring>
#include <functional>
#include <memory>

#include "qvtoolslib/blob.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/mbresult.h"
#include "qvtoolslib/namelist.h"
#include "qvtoolslib/pstream.h"
#include "qvtoolslib/weather.h"

namespace {

constexpr int32_t kReplyVersion = 100;
constexpr int32_t kStatusVersion = 103;

using Body = std::function<void(pStreamW&)>;

// A record {tag, version, length, body} as bytes.
std::vector<uint8_t> record(int32_t tag, const Body& body) {
  std::unique_ptr<bStreamPlus> stream(newbStreamPlusMem());
  {
    // The inner scope destroys the writer before the bytes are taken, so anything it writes on
    // closing is in the copy.
    pStreamWriter w(stream.get(), tag, kReplyVersion);
    body(w);
  }
  Blob* bytes = stream.get();
  return std::vector<uint8_t>(bytes->Data(), bytes->Data() + bytes->Size());
}

PeerReply failed(const RTStatus& s) { return PeerReply::status(s.code, s.text); }
PeerReply statusOnly(const RTStatus& s) { return s.IsOk() ? PeerReply::done() : failed(s); }
// The callback runs before data() returns and only when the status is OK, so the cases may let it
// capture their locals by reference and need not write anything for a failure.
PeerReply data(int32_t id, const RTStatus& s, const Body& body, bool encrypted = true) {
  return s.IsOk() ? PeerReply::data(record(id, body), encrypted) : failed(s);
}

void putFloatBits(pStreamW& w, float v) { w.PutFloat(v); }

// Each call takes the next field off the shared stream. C++ does not fix the order in which
// function arguments are evaluated, so a case with several fields stores the earlier ones in
// locals and leaves at most one read inside the runtime call.
struct Request {
  int32_t id;
  pStreamR& r;
  DefCord cord() { return DefCord::load(r); }
  int32_t i32() {
    int32_t v = 0;
    r.ReadInt(v);
    return v;
  }
  uint32_t u32() {
    uint32_t v = 0;
    r.ReadUInt(v);
    return v;
  }
  uint64_t u64() {
    uint64_t v = 0;
    r.ReadUInt64(v);
    return v;
  }
  float f32() {
    float v = 0;
    r.ReadFloat(v);
    return v;
  }
  uint8_t byte() {
    uint8_t v = 0;
    r.ReadChar(v);
    return v;
  }
  std::string text() {
    char b[1024] = {};
    r.ReadString(b, sizeof b);
    return b;
  }
  // Seven u16 fields, with the weekday between month and day; the milliseconds are not on the wire
  // and stay 0.
  SYSTEMTIME clock() {
    SYSTEMTIME t{};
    uint16_t* f[7] = {&t.wYear, &t.wMonth, &t.wDayOfWeek, &t.wDay, &t.wHour, &t.wMinute, &t.wSecond};
    for (uint16_t* x : f) r.ReadUShort(*x);
    return t;
  }
};

// Commands whose reply carries nothing but the status.
PeerReply runStatusCommand(ControllerRT& rt, Request& q, bool& handled) {
  // Set first and cleared only in the default case, whose reply is a filler that the caller drops.
  handled = true;
  switch (q.id) {
    case 11104: return statusOnly(rt.Reset());
    case 11105: { DefCord c = q.cord(); return statusOnly(rt.DevSetV(c, q.f32())); }
    case 11106: { DefCord c = q.cord(); return statusOnly(rt.DevChangeAddress(c, q.i32())); }
    case 11117: { uint64_t e = q.u64(); return statusOnly(rt.StartRecord(e, q.u64())); }
    case 11118: { uint64_t e = q.u64(); return statusOnly(rt.StopRecord(e, q.u64())); }
    case 11119: return statusOnly(rt.ValidatePassword(q.text().c_str()));
    case 11123: return statusOnly(rt.CancelFlash(q.cord()));
    case 11125: { DefCord c = q.cord(); return statusOnly(rt.DevWriteRTC(c, q.clock())); }
    case 11126: {
      std::string oldText = q.text();
      return statusOnly(rt.SetPassword(oldText.c_str(), q.text().c_str()));
    }
    case 11130: {
      DefCord c = q.cord();
      int32_t mode = q.i32();
      uint64_t e = q.u64();
      return statusOnly(rt.SetScanMode(c, mode, e, q.u64()));
    }
    case 11133: { DefCord c = q.cord(); return statusOnly(rt.CommSendReset(c, q.i32())); }
    case 11140: {
      DefCord c = q.cord();
      // Two counted lists follow the cord: a u32 count with that many i32 indexes, then a second
      // count with the float values. The runtime is told the second count.
      std::vector<int32_t> indexes(q.u32());
      for (int32_t& i : indexes) i = q.i32();
      std::vector<float> values(q.u32());
      for (float& v : values) v = q.f32();
      return statusOnly(rt.DevSetBulkV(c, indexes, static_cast<int32_t>(values.size()), values));
    }
    case 11141: { DefCord c = q.cord(); return statusOnly(rt.DevSetBlkAutoManV(c, q.byte())); }
    case 11145: return statusOnly(rt.Ping());
    case 11146: return statusOnly(rt.DevSaveNV(q.cord()));
    case 11147: return statusOnly(rt.DevClearNV(q.cord()));
    case 11150: {
      int32_t interval = q.i32();
      uint64_t e = q.u64();
      return statusOnly(rt.SetRecordingRate(interval, e, q.u64()));
    }
    default: handled = false; return PeerReply::done();
  }
}

// A null blob and an empty one look the same on the wire: a zero length and no bytes.
void putBytes(pStreamW& w, const CountedPtr<Blob>& b) {
  const int32_t n = b ? b->Size() : 0;
  w.PutUInt(static_cast<uint32_t>(n));
  if (n > 0) w.Write(b->Data(), n);
}

// Commands that answer with a data record.
PeerReply runDataCommand(ControllerRT& rt, Request& q) {
  const int32_t id = q.id;
  switch (id) {
    case 11107: {
      float v = 0;
      RTStatus s = rt.DevGetV(q.cord(), v);
      return data(id, s, [&](pStreamW& w) { putFloatBits(w, v); });
    }
    case 11108:
    case 11135: {
      bool flag = false;
      DefCord c = q.cord();
      RTStatus s = id == 11108 ? rt.DevGetStatus(c, flag) : rt.CommGetStatus(c, flag);
      return data(id, s, [&](pStreamW& w) { w.PutByte(flag ? 1 : 0); });
    }
    case 11109: {
      CountedPtr<Blob> b;
      RTStatus s = rt.DevRefreshNVs(q.cord(), b);
      return data(id, s, [&](pStreamW& w) { putBytes(w, b); });
    }
    case 11110: {
      DeviceIdentRecord ident;
      DefCord c = q.cord();
      RTStatus s = rt.CommScanIdent(c, q.i32(), ident);
      return data(id, s, [&](pStreamW& w) { writeIdentRecord(w, ident); });
    }
    case 11113: {
      DefCord c = q.cord();
      int32_t kind = q.i32();
      uint64_t first = q.u64();
      uint32_t n = 0;
      RTStatus s = rt.DevGetNpoints(c, n, kind, first, q.u64());
      return data(id, s, [&](pStreamW& w) { w.PutUInt(n); });
    }
    case 11121: {
      FlashState f;
      RTStatus s = rt.FlashStatus(q.cord(), f);
      return data(id, s, [&](pStreamW& w) {
        for (int32_t v : {f.deviceCount, f.devicesDone, f.currentDevice, f.percent, f.running}) {
          w.PutUInt(static_cast<uint32_t>(v));
        }
      });
    }
    case 11122: {
      char log[257] = {};
      RTStatus s = rt.GetFlashLog(q.cord(), log, sizeof log);
      return data(id, s, [&](pStreamW& w) { w.PutString(log); });
    }
    case 11124: {
      SYSTEMTIME t{};
      RTStatus s = rt.DevReadRTC(q.cord(), t);
      // A network controller's server passes its controller's two-digit
      // year on as the controller keeps it.
      const uint16_t year = static_cast<uint16_t>(t.wYear % 100);
      return data(id, s, [&](pStreamW& w) {
        for (uint16_t f : {year, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond}) w.PutUShort(f);
      });
    }
    case 11127: {
      CtrlStatus status;
      RTStatus s = rt.CtrlGetStatus(status);
      // This version goes to the nested status; the outer record made by data() carries
      // kReplyVersion.
      return data(id, s, [&](pStreamW& w) { writeCtrlStatus(w, status, kStatusVersion); });
    }
    case 11128: {
      char place[256] = {};
      // One byte less than the buffer is copied, so the zeroed last byte ends a name that is too
      // long. The reply sends the buffer as it stands after the call, with whatever the runtime
      // changed in it.
      std::strncpy(place, q.text().c_str(), sizeof place - 1);
      WeatherCurrentRec c;
      RTStatus s = rt.GetCurrentWeather(place, sizeof place, c);
      return data(id, s, [&](pStreamW& w) {
        w.PutString(place);
        w.PutByte(c.valid);
        w.PutUInt(static_cast<uint32_t>(c.code));
        for (float v : {c.temperature, c.humidity, c.windDirection, c.windSpeed, c.dewPoint}) putFloatBits(w, v);
        w.PutUInt64(c.time);
      });
    }
    case 11129: {
      char place[256] = {};
      std::strncpy(place, q.text().c_str(), sizeof place - 1);
      WeatherForecastRec f;
      RTStatus s = rt.GetForecastWeather(place, sizeof place, q.i32(), f);
      return data(id, s, [&](pStreamW& w) {
        w.PutString(place);
        w.PutByte(f.valid);
        putFloatBits(w, f.high);
        putFloatBits(w, f.low);
        w.PutUInt(static_cast<uint32_t>(f.code));
        w.PutUInt64(f.time);
      });
    }
    case 11136: {
      PreConfigRecord p;
      RTStatus s = rt.DevGetPreconfig(q.cord(), p);
      return data(id, s, [&](pStreamW& w) {
        w.PutByte(p.model);
        w.PutByte(p.key);
        w.PutByte(p.kind);
        w.Write(p.password, 9);
      });
    }
    case 11137: {
      DefCord c = q.cord();
      int32_t address = q.i32();
      // A negative length counts as 0; then no bytes are read and the next field is the wait flag.
      std::vector<uint8_t> pdu(static_cast<size_t>(std::max(q.i32(), 0)));
      if (!pdu.empty()) q.r.ReadBytes(pdu.data(), static_cast<int32_t>(pdu.size()));
      const bool wait = q.byte() != 0;
      MBResult* raw = nullptr;
      RTStatus s = rt.CommMBTransaction(c, address, pdu.data(), static_cast<int32_t>(pdu.size()), raw, wait);
      // Takes ownership at once, so a result is freed even when the status is a failure.
      std::unique_ptr<MBResult> result(raw);
      // An OK status without a result would hand saveMBResult a null pointer; the error set here
      // keeps data() from running the callback.
      if (s.IsOk() && !result) s.Set(101003, "no result");
      return data(id, s, [&](pStreamW& w) { saveMBResult(result.get(), w); });
    }
    case 11138: {
      std::vector<DefCord> cords(q.u32());
      for (DefCord& c : cords) c = q.cord();
      std::vector<float> values;
      RTStatus s = rt.DevGetVs(cords, values);
      // No count goes ahead of the values, unlike 11139: the client has to know how many cords it
      // asked for.
      return data(id, s, [&](pStreamW& w) { for (float v : values) putFloatBits(w, v); });
    }
    case 11139: {
      DefCord c = q.cord();
      std::vector<int32_t> indexes(q.u32());
      for (int32_t& i : indexes) i = static_cast<int32_t>(q.u32());
      int32_t count = 0;
      std::vector<float> values;
      RTStatus s = rt.DevGetBulkV(c, indexes, count, values);
      return data(id, s, [&](pStreamW& w) {
        w.PutUInt(static_cast<uint32_t>(count));
        for (int32_t i = 0; i < count; ++i) putFloatBits(w, values[static_cast<size_t>(i)]);
      });
    }
    case 11142: {
      int32_t count = 0;
      std::vector<uint8_t> states;
      RTStatus s = rt.DevGetBlukAutoManV(q.cord(), count, states);
      return data(id, s, [&](pStreamW& w) {
        w.PutUInt(static_cast<uint32_t>(count));
        if (count > 0) w.Write(states.data(), count);
      });
    }
    case 11149: {
      DefCord c = q.cord();
      uint64_t from = q.u64();
      uint64_t to = q.u64();
      int32_t step = q.i32();
      // Read last, after the fixed fields. The list is owned here and only lent to the runtime.
      std::unique_ptr<NameList> points(readNameList(q.r));
      CountedPtr<Blob> blob;
      RTStatus s = rt.DevGetHistData(c, from, to, step, points.get(), blob);
      // The false is data()'s encrypted argument; the other data records of this function keep its
      // default, true.
      return data(id, s, [&](pStreamW& w) { putBytes(w, blob); }, false);
    }
    default: return failed(rtStatusNotImplemented);
  }
}

}  // namespace

ShpServerPeer::Script runtimeCommandScript(ControllerRT& runtime) {
  // Each call makes its own transfer peer, which the copies of the returned script share.
  return runtimeCommandScript(runtime, std::make_shared<RtTransferPeer>(runtime));
}

ShpServerPeer::Script runtimeCommandScript(ControllerRT& runtime, std::shared_ptr<RtTransferPeer> transfers) {
  // Only a pointer to the runtime is held, so the runtime must outlive the script and its copies.
  // The captured shared pointer keeps the transfer peer alive; it may be null, and then the
  // transfer step is skipped.
  ControllerRT* rt = &runtime;
  return [rt, transfers](const PeerCommand& c) {
    PeerReply transferred;
    if (transfers && transfers->Handle(c, transferred)) return transferred;
    std::unique_ptr<Blob> bytes(newBlobImplCopy(c.request.data(), static_cast<int32_t>(c.request.size())));
    pStreamR r(bytes.get());
    Request q{c.id, r};
    bool handled = false;
    PeerReply reply = runStatusCommand(*rt, q, handled);
    // The Request reaches the second function unread, since the default case of runStatusCommand
    // takes nothing from the stream.
    return handled ? reply : runDataCommand(*rt, q);
  };
}
