// The code of the blocks that reach other devices: remote reads (RAV, RDV),
// the PIC18 family's remote writes (WAV, WDV) and the scan block, whose
// tables name the devices and Modbus points the comm reads.
#include <set>
#include <tuple>
#include <vector>

#include "model/blk_misc.h"
#include "model/blk_value.h"
#include "model/devicedef.h"
#include "model/program/qvprog_compiler.h"
#include "model/program/qvprog_operands.h"
#include "model/program/qvprog_shared_encoders.h"
#include "qvtoolslib/textutil.h"

namespace {

using G = ZudavProgImpl;

// The device a block point names: the controller's own device (the one at
// that address when ownByAddress, else the one at address 0), else the
// device of the comm at the address.
DeviceDef* pointDevice(G& g, int32_t address, bool ownByAddress, bool& isOwn) {
  DeviceDef* own = g.device()->getInternalDevice();
  isOwn = ownByAddress ? own != nullptr && own->getAddress() == address : address == 0;
  return isOwn ? own : g.device()->getSiblingByAddress(address);
}

// The 16-bit fold of a block's stamp.
int32_t stampFold(uint32_t stamp) { return static_cast<int32_t>(((stamp & 0xFFFF) + (stamp >> 16)) & 0xFFFF); }

// Formats 13 and below: 0 address, 1-2 register, 4 function of a Modbus
// point; a block point of the own device gives 0 and its index, of another
// device its data index and area offset.
void narrowSourceRef(G& g, int32_t p, RVFncBlkDef& b, int32_t function) {
  const RemotePoint& s = b.source;
  g.put8(p, s.deviceAddress);
  g.put8(p + 3, 0);
  if (s.kind != 0) {
    g.put16(p + 1, s.reg);
    g.put8(p + 4, function);
    return;
  }
  g.put16(p + 1, 0);
  g.put8(p + 4, kNoBlock);
  if (g.omitRemoteTables()) return;
  bool isOwn = false;
  DeviceDef* from = pointDevice(g, s.deviceAddress, true, isOwn);
  if (from == nullptr) return;
  const int32_t k = g.remoteBlock(from, s.block, b.getName());
  if (g.failed()) return;
  if (isOwn) {
    g.put8(p, 0);
    g.put8(p + 4, k);
    return;
  }
  int32_t c = 0;
  int32_t a = 0;
  bool digital = false;
  g.remotePoint(from, k, c, a, digital);
  g.put8(p + 4, c);
  g.put8(p + 3, a);
}

// A block of the own device: 6 and its index, or in the families that say
// so 6 and its stamp fold (nothing when the block is not there).
void ownPointRef(G& g, int32_t p, DeviceDef* own, int32_t k) {
  if (!g.family().ownPointsByStamp) {
    g.put8(p, 6);
    g.put16(p + 2, k);
    return;
  }
  CountedPtr<FncBlkDef> source = k >= 0 ? own->getBlockAt(k) : CountedPtr<FncBlkDef>();
  if (source.isEmpty()) return;
  g.put8(p, 6);
  g.put16(p + 2, stampFold(source->stamp));
}

// Formats above 13: 0 function, 1 address, 2-3 register - 1 of a Modbus
// point; a block point of another device gives its remote data reference
// in bytes 0, 2 and 3.
void wideSourceRef(G& g, int32_t p, RVFncBlkDef& b, int32_t function) {
  const RemotePoint& s = b.source;
  g.put8(p + 1, s.deviceAddress);
  if (s.kind != 0) {
    g.put8(p, function);
    g.put16(p + 2, low32(static_cast<int64_t>(s.reg) - 1));
    return;
  }
  g.put8(p, 0);
  g.put16(p + 2, 0);
  if (g.omitRemoteTables()) return;
  bool isOwn = false;
  DeviceDef* from = pointDevice(g, s.deviceAddress, g.family().ownPointsByStamp, isOwn);
  if (from == nullptr) return;
  const int32_t k = g.remoteBlock(from, s.block, b.getName());
  if (g.failed()) return;
  if (isOwn) {
    ownPointRef(g, p, from, k);
    return;
  }
  uint8_t ref[3];
  g.remoteDataRef(from, k, ref);
  g.put8(p, ref[0]);
  g.put8(p + 2, ref[1]);
  g.put8(p + 3, ref[2]);
}

struct ScanEntry {
  int32_t address;
  int32_t second;
  int32_t reg;
};

// The devices the comm reads blocks from, then the Modbus points it reads.
void scanEntries(G& g, std::vector<ScanEntry>& out, const char* scanName) {
  if (g.omitRemoteTables()) return;
  std::set<std::tuple<int32_t, int32_t, int32_t, int32_t>> keys;
  for (const DeviceBlockRef& r : g.remoteSources()) {
    if (r.address == 0 || isBlankText(r.blockName)) continue;
    DeviceDef* from = g.device()->getSiblingByAddress(r.address);
    if (from == nullptr) continue;
    const int32_t k = g.remoteBlock(from, r.blockName, scanName);
    if (g.failed()) return;
    uint8_t ref[3] = {};
    if (g.format() > 13) g.remoteDataRef(from, k, ref);
    keys.insert({r.address, ref[0], ref[1], ref[2]});
  }
  for (const auto& k : keys) out.push_back({std::get<0>(k), std::get<1>(k), 0});
  for (const MBSourceRec& m : g.modbusSources()) {
    if (m.address == 0 || m.function == 0) continue;
    out.push_back({m.address, m.function, low32(static_cast<int64_t>(m.reg) - 1)});
  }
}

}  // namespace

int32_t encodeRV(ZudavProgImpl& g, int32_t p, RVFncBlkDef& b) {
  const int32_t function = b.source.function != 0 ? b.source.function : (b.isDigital() ? 2 : 3);
  if (g.format() > 13) wideSourceRef(g, p, b, function);
  else narrowSourceRef(g, p, b, function);
  timedOperand(g, p + 5, b.timeout, b.timeoutUnit);
  analogOperand(g, p + 11, b.defaultValue);
  return 17 + g.putWork(p + 17, 7, b.getName());
}

int32_t encodeWRV(ZudavProgImpl& g, int32_t p, WRVFncBlkDef& b) {
  analogOperand(g, p, b.input);
  analogOperand(g, p + 6, b.scanOn);
  analogOperand(g, p + 12, b.threshold);
  timedOperand(g, p + 18, b.rate, b.rateUnit);
  const RemotePoint& t = b.target;
  g.put8(p + 25, t.deviceAddress);
  if (t.kind != 0) {
    g.put8(p + 24, b.blockType() == BT_WDV ? 2 : 1);
    g.put16(p + 26, low32(static_cast<int64_t>(t.reg) - 1));
  } else {
    g.put8(p + 24, 0);
    int32_t index = kNoBlock;
    if (!g.omitRemoteTables()) {
      bool isOwn = false;
      DeviceDef* to = pointDevice(g, t.deviceAddress, false, isOwn);
      const int32_t k = to != nullptr ? g.remoteBlock(to, t.block, b.getName(), true) : -1;
      if (k >= 0) index = k;
    }
    if (g.failed()) return 0;
    g.put16(p + 26, index);
  }
  return 28 + g.putWork(p + 28, 8, b.getName());
}

int32_t encodeSCAN(ZudavProgImpl& g, int32_t p, SCANFncBlkDef& b) {
  if (g.format() < 11) {
    g.put8(p, sourceByte(g, b.input));
    g.put8(p + 1, 0);
    return 2 + g.putWork(p + 2, 7, b.getName());
  }
  std::vector<ScanEntry> entries;
  scanEntries(g, entries, b.getName());
  if (g.failed()) return 0;
  const int32_t e = static_cast<int32_t>(entries.size());
  if (e > 0xFF) {
    g.fail("More than 255 scan entries in block %s", b.getName());
    return 0;
  }
  analogOperand(g, p, b.input);
  analogOperand(g, p + 6, b.scanRate);
  analogOperand(g, p + 12, b.scanPause);
  g.put8(p + 18, e);
  const int32_t q = p + 19 + g.putWork(p + 19, 7, b.getName());
  for (int32_t i = 0; i < e; ++i) {
    const ScanEntry& s = entries[static_cast<size_t>(i)];
    g.put8(q + 4 * i, s.address);
    g.put8(q + 1 + 4 * i, s.second);
    g.put16(q + 2 + 4 * i, s.reg);
  }
  return q + 4 * e - p;
}
