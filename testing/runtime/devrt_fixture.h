// A device runtime under test: a device definition on the fake comm, a
// scripted net, a fake clock, a parent that records
// what the runtime asks of its comm, and a recorder that records what it
// is handed.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Hist/histrecorder.h"
#include "model/blk_value.h"
#include "model/devicedef.h"
#include "qvtoolslib/bytes.h"
#include "runtime/devrt.h"
#include "runtime/qvnet.h"
#include "testing/fakes/fakeclock.h"
#include "testing/fakes/runtime/fakecommparent.h"
#include "testing/fakes/runtime/fakeqvnet.h"

using Bytes = std::vector<uint8_t>;

// Turns each request into one line of text, so a test can compare what was asked and in which
// order. Address sets are written out, the source and block sets by their size alone. The const
// void* argument isn't recorded, so calls that differ only in it look alike.
class RecordingDevRTParent : public DevRTParent {
 public:
  void AddScanRequests(const void*, const DeviceAddressSet& a) override { note("AddScanRequests" + text(a)); }
  void RemoveScanRequests(const void*, const DeviceAddressSet& a) override { note("RemoveScanRequests" + text(a)); }
  void SubscribeMBScanSet(const void*, const MBSourceSet& p) override {
    note("SubscribeMBScanSet " + std::to_string(p.size()));
  }
  void UnsubscribeMBScanAll(const void*) override { note("UnsubscribeMBScanAll"); }
  void SubscribeBCScan(const void*, const DeviceBlockRefSet& s) override {
    note("SubscribeBCScan " + std::to_string(s.size()));
  }
  void UnsubscribeBCScan(const void*) override { note("UnsubscribeBCScan"); }
  void SuspendAllScans() override { note("SuspendAllScans"); }

  // Swapping under the lock empties the list and hands it over in one step: no call is lost or
  // seen twice, and each Take covers the calls since the one before.
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> hold(mutex_);
    std::vector<std::string> out;
    out.swap(calls_);
    return out;
  }

 private:
  // Puts a space before each address, so the result can follow a name directly: 7 and 9 give
  // "AddScanRequests 7 9", an empty set the bare name.
  static std::string text(const DeviceAddressSet& a) {
    std::string t;
    for (int32_t x : a) t += " " + std::to_string(x);
    return t;
  }
  void note(const std::string& s) {
    std::lock_guard<std::mutex> hold(mutex_);
    calls_.push_back(s);
  }
  std::mutex mutex_;
  std::vector<std::string> calls_;
};

// Holds what it is given as the real recorder does: a counted reference to
// each registered runtime.
class RecordingRecorder : public HistRecorderRT {
 public:
  // The number of names becomes pointCount_, which tells AddData how many floats to read, so a
  // device must be added before its data comes. The recorder has one such count, set by the last
  // device added. Adding a key again replaces the runtime held for it.
  void AddDevice(const CountedPtr<HistScanRequests>& runtime, const HistDeviceKey& key,
                 const NameList& names) override {
    std::string t = "AddDevice " + keyText(key);
    for (int32_t i = 0; i < names.Count(); ++i) t += " " + std::string(names.Get(i));
    std::lock_guard<std::mutex> hold(mutex_);
    runtimes_[keyText(key)] = runtime;
    pointCount_ = names.Count();
    calls_.push_back(t);
  }
  void RemoveDevice(const HistDeviceKey& key) override {
    // Declared before the lock and so destroyed after it is released. If this was the last
    // reference, the runtime is destroyed with mutex_ free and may call the recorder without a
    // deadlock.
    CountedPtr<HistScanRequests> gone;
    std::lock_guard<std::mutex> hold(mutex_);
    // For an unknown key this makes an empty entry, which the erase takes out again; the call is
    // noted either way.
    gone = runtimes_[keyText(key)];
    runtimes_.erase(keyText(key));
    calls_.push_back("RemoveDevice " + keyText(key));
  }
  // values must hold at least pointCount_ floats. Two points of 1.5 and 20 give "AddData 1.5 20";
  // before the first AddDevice the line is just "AddData".
  void AddData(const HistDeviceKey&, const float* values) override {
    std::lock_guard<std::mutex> hold(mutex_);
    std::string t = "AddData";
    for (int32_t i = 0; i < pointCount_; ++i) {
      char v[32];
      std::snprintf(v, sizeof v, " %g", static_cast<double>(values[i]));
      t += v;
    }
    calls_.push_back(t);
  }
  void CloseDevice(const HistDeviceKey&) override {
    std::lock_guard<std::mutex> hold(mutex_);
    calls_.push_back("CloseDevice");
  }
  void Start(int32_t, bool) override {}
  void Stop() override {}
  Blob* GetHistData(const HistDeviceKey&, const HistTimeSpan&, int32_t, const NameList&) override { return nullptr; }
  bool IsRecording() override { return true; }

  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> hold(mutex_);
    std::vector<std::string> out;
    out.swap(calls_);
    return out;
  }
  // key is the text that follows "AddDevice " in the calls. The result is a counted reference, so
  // it keeps the runtime alive even after RemoveDevice; an unknown key gives an empty one and adds
  // no entry.
  CountedPtr<HistScanRequests> Held(const std::string& key) {
    std::lock_guard<std::mutex> hold(mutex_);
    auto it = runtimes_.find(key);
    return it == runtimes_.end() ? CountedPtr<HistScanRequests>() : it->second;
  }

 private:
  static std::string keyText(const HistDeviceKey& key) {
    char t[256];
    return key.Text(t, sizeof t);
  }
  std::mutex mutex_;
  std::vector<std::string> calls_;
  std::map<std::string, CountedPtr<HistScanRequests>> runtimes_;
  int32_t pointCount_ = 0;
};

struct TestBlock {
  int32_t type;
  const char* name;
  int32_t reg;
  int32_t format;
  bool manual;
};

// Device 5: the blocks given, plus a block reading device 7 of this comm
// and one reading a Modbus point, when sources is set.
inline CountedPtr<DeviceDef> makeDevice(const std::vector<TestBlock>& blocks, int32_t mode, bool sources,
                                        FakeCommParent* comm) {
  // The default device's own blocks are removed from the front until none is left, so the device
  // ends up with just the blocks asked for.
  CountedPtr<DeviceDef> d(newDefaultDevice(14, "Boiler", 5, 0));
  while (d->countBlocks(kAllBlocksMask) > 0) d->removeBlock(0);
  for (const TestBlock& t : blocks) {
    CountedPtr<FncBlkDef> b(newBlockDef(t.type, t.name, 0));
    b->reg = t.reg;
    b->units.format = t.format;
    b->manualOverride = t.manual;
    d->insertBlock(b);
  }
  if (sources) {
    CountedPtr<RAVFncBlkDef> fromDevice(new RAVFncBlkDef("FromDev7"));
    std::strcpy(fromDevice->source.comm, "Line1");
    fromDevice->source.deviceAddress = 7;
    std::strcpy(fromDevice->source.block, "X");
    d->insertBlock(CountedPtr<FncBlkDef>(fromDevice));
    CountedPtr<RAVFncBlkDef> fromPoint(new RAVFncBlkDef("FromMB"));
    std::strcpy(fromPoint->source.comm, "Line1");
    // The first source names a block and leaves kind at its default; kind 1 goes with function,
    // address and register instead.
    fromPoint->source.kind = 1;
    fromPoint->source.function = 3;
    fromPoint->source.deviceAddress = 9;
    fromPoint->source.reg = 10;
    d->insertBlock(CountedPtr<FncBlkDef>(fromPoint));
  }
  d->setScanMode(mode);
  d->setParent(comm);
  return d;
}

// The reply of a device running the program with the given stamp bytes
// 8-15.
inline Bytes identReply(uint64_t stamp) {
  // The reply has 51 bytes: two of header and 49 of data, zero except for the stamp. The stamp
  // lies little-endian in bytes 10 to 17, so stamp 1 sets byte 10 to 1.
  Bytes r = {0x46, 67};
  r.resize(2 + 49, 0);
  storeLE64(r.data() + 2 + 8, stamp);
  return r;
}

// Reads bytes 8 to 15 in the byte order identReply writes, so identReply(programStamp(d)) is the
// answer of a device that runs exactly d.
inline uint64_t programStamp(DeviceDef* d) {
  uint8_t s[16];
  d->getStamp(s);
  return loadLE64(s + 8);
}

// A "DevScan" reply carrying values by block name: the digital blocks' bits
// (positions in block order, 32 to a word), then the analog blocks' floats.
inline Bytes scanReply(DeviceDef* d, const std::map<std::string, float>& values) {
  // Bits and floats are gathered apart because the blocks may come in mixed order. A block missing
  // from values counts as 0. With an analog block at 1.5 and one digital block on, the data is 01
  // 00 00 00, then 00 00 C0 3F.
  std::vector<uint8_t> bits;
  Bytes floats;
  int32_t digital = 0;
  for (int32_t i = 0; i < d->countBlocks(kAllBlocksMask); ++i) {
    CountedPtr<FncBlkDef> b = d->getBlockAt(i);
    auto it = values.find(b->getName());
    const float v = it == values.end() ? 0.0f : it->second;
    if (b->isDigital()) {
      // A new word of four zero bytes starts at digital block 0, 32, 64 and so on, before its
      // first bit is set. Digital block 10 is bit 2 of byte 1; 33 digital blocks take 8 bytes,
      // none take no bytes.
      if (digital % 32 == 0) bits.resize(bits.size() + 4, 0);
      if (v != 0.0f) bits[static_cast<size_t>(digital / 8)] |= static_cast<uint8_t>(1u << (digital % 8));
      ++digital;
    } else {
      uint8_t f[4];
      storeLE32(f, floatBits(v));
      floats.insert(floats.end(), f, f + 4);
    }
  }
  Bytes r = {0x46, 68};
  r.insert(r.end(), bits.begin(), bits.end());
  r.insert(r.end(), floats.begin(), floats.end());
  return r;
}

// The bits are copied as they are, so the caller packs and pads them; without bits the reply is
// the two header bytes.
inline Bytes overrideReply(const Bytes& bits) {
  Bytes r = {0x46, 83};
  r.insert(r.end(), bits.begin(), bits.end());
  return r;
}

// The command byte of every request sent since the last call.
inline Bytes commandsSince(FakeQvNet& net, size_t& seen) {
  // seen is the caller's place in the list, 0 at first. With seen at 2 and five requests sent, the
  // result holds the last three and seen becomes 5. A request under two bytes counts as command 0,
  // so the number of commands still equals the number of requests.
  const auto sent = net.Requests();
  Bytes c;
  for (size_t i = seen; i < sent.size(); ++i) c.push_back(sent[i].pdu.size() > 1 ? sent[i].pdu[1] : 0);
  seen = sent.size();
  return c;
}

// Everything above the block comes from the device's own cord; level 4 then makes it a block's
// cord. name should be a block of d, as the index is whatever findBlock gives.
inline DefCord blockCordOf(DeviceDef* d, const char* name) {
  DefCord c;
  d->getCord(c);
  c.level = 4;
  std::strcpy(c.blockName, name);
  c.blockIndex = d->findBlock(name);
  return c;
}
