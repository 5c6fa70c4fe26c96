// Legacy block records. A legacy block record holds the same children as
// today's block record, less the definition record and with a few per-type
// differences; it is rebuilt as today's record in memory and read by the
// ordinary block reader, then the header's values are applied.
#include <algorithm>
#include <cstring>

#include "model/blk_clock.h"
#include "model/blk_io.h"
#include "model/project/legacy_reader.h"
#include "qvtoolslib/bstream.h"

namespace {

constexpr int32_t kLastLegacyType = BT_RTC;
constexpr int32_t kLegacyClockLineSize = 148;
constexpr int32_t kBlkParmImageSize = 32;

bool hasChannelChild(int32_t type) {
  return type == BT_AI || type == BT_AO || type == BT_DI || type == BT_DO;
}

// Copies a child record as it is, with its version cut to at most maxVersion.
void copyChild(pStreamW& w, pStreamR& child, int32_t maxVersion) {
  pStreamWChild c(w, child.Tag(), std::min(child.Version(), maxVersion));
  if (child.Length() > 0 && child.Cursor() != nullptr) c.Write(child.Cursor(), child.Length());
}

// The legacy clock image: 7 lines of 148 bytes, each rewritten as today's
// 7 day bytes and day slots.
void copyClockChild(pStreamW& w, pStreamR& child) {
  pStreamWChild c(w, child.Tag(), child.Version());
  for (int32_t line = 0; line < 7 && child.Remaining() >= kLegacyClockLineSize; ++line) {
    uint8_t days[7];
    uint8_t slots[DaySlots::kStored];
    uint8_t pad = 0, changed = 0;
    int32_t anchor = 0, end = 0;
    child.ReadBytes(days, 7);
    child.ReadChar(pad);
    child.ReadBytes(slots, DaySlots::kStored);
    child.ReadChar(changed);
    child.ReadChar(pad);
    child.ReadInt(anchor);
    child.ReadInt(end);
    c.Write(days, 7);
    c.Write(slots, DaySlots::kStored);
    c.PutByte(changed);
    c.PutInt(anchor);
    c.PutInt(end);
  }
}

struct AIFilterImage {
  bool present = false;
  BlkParm filter = BlkParm::none();
};

// The AI type child up to inputHigh; the filter follows as a raw image.
void copyAIChild(pStreamW& w, pStreamR& child, AIFilterImage& image) {
  // Cut below the version that reads a filter record; the mask rule of old
  // versions still applies through the kept version.
  pStreamWChild c(w, child.Tag(), std::min(child.Version(), 119));
  int32_t type = 0, mask = 0;
  double low = 0, high = 0;
  if (child.ReadInt(type) != 4 || child.ReadInt(mask) != 4 || child.ReadDouble(low) != 8 ||
      child.ReadDouble(high) != 8) {
    return;
  }
  c.PutInt(type);
  c.PutInt(mask);
  c.PutDouble(low);
  c.PutDouble(high);
  if (child.Remaining() < kBlkParmImageSize) return;
  char source[kBlockNameSize];
  child.ReadBytes(source, kBlockNameSize);
  source[kBlockNameSize - 1] = '\0';
  double constant = 0;
  uint8_t dynamic = 0, edge = 0;
  child.ReadDouble(constant);
  child.ReadChar(dynamic);
  child.ReadChar(edge);
  child.Skip(6);
  image.present = true;
  image.filter = BlkParm::make(source, constant, dynamic != 0);
  image.filter.edge = edge != 0;
}

int32_t outerVersion(int32_t type, int32_t deviceVersion) {
  if (type == BT_PIR && deviceVersion < 102) return 101;
  if (type == BT_SEL && deviceVersion < 103) return 102;
  return kBlockRecordVersion;
}

// The default channel of the types whose legacy record has no channel child.
int32_t defaultChannelOf(int32_t type) {
  CountedPtr<FncBlkDef> d(newBlockDef(type, "", 0));
  return d.isSet() ? blockChannelOf(d.get()) : -1;
}

int32_t adjustType10Channel(int32_t channel) {
  if (channel >= 113) return channel + 900;
  if (channel >= 13) return channel + 100;
  return channel;
}

struct LegacyHeader {
  char blockName[kBlockNameSize] = {};
  int32_t reg = 0;
  BlkUnits units;
  int32_t canvasX = 0;
  int32_t canvasY = 0;
  uint8_t reserved = 0;
};

void readHeader(pStreamR& h2, LegacyHeader& h) {
  loadNameRecord(h2, h.blockName);
  h2.ReadInt(h.reg);
  h.units.loadRecord(h2);
  h2.ReadInt(h.canvasX);
  h2.ReadInt(h.canvasY);
  const int32_t v = h2.Version();
  uint8_t unused = 0;
  if (v >= 101) h2.ReadChar(unused);
  if (v >= 105) h2.ReadChar(h.reserved);
}

void writeHeaderAsCommon(pStreamW& w, const LegacyHeader& h) {
  // Version 105: name, register, units, canvas, broadcasts, reserved; the
  // stamp is made new by the reader.
  pStreamWChild c(w, kCommonRecordTag, 105);
  saveNameRecord(c, h.blockName);
  c.PutInt(h.reg);
  h.units.saveRecord(c);
  c.PutInt(h.canvasX);
  c.PutInt(h.canvasY);
  c.PutByte(0);
  c.PutByte(h.reserved);
}

}  // namespace

FncBlkDef* readLegacyBlockOfDevice(pStreamR& reader, bool deviceIsType10, int32_t deviceVersion) {
  pStreamR k(reader);
  const int32_t type = k.Tag();
  if (type < 1 || type > kLastLegacyType || type == BT_SNP) return nullptr;
  LegacyHeader header;
  {
    pStreamR h2(k);
    readHeader(h2, header);
  }
  CountedPtr<bStreamPlus> stream(newbStreamPlusMem());
  if (stream.isEmpty()) return nullptr;
  AIFilterImage aiFilter;
  {
    pStreamWriter top(stream.get(), 1, 1);
    pStreamWChild rec(top, kBlockRecordTagBase + type, outerVersion(type, deviceVersion));
    {
      pStreamWChild def(rec, kQVDefTag, 100);
      uint8_t name[QVDef::kNameSize] = {};
      def.Write(name, QVDef::kNameSize);
      def.PutByte(0);
    }
    writeHeaderAsCommon(rec, header);
    if (hasChannelChild(type)) {
      pStreamR channel(k);
      copyChild(rec, channel, channel.Version());
    } else if (type == BT_PIR || type == BT_DSP) {
      pStreamWChild channel(rec, kChannelRecordTag, kBlockRecordVersion);
      channel.PutInt(defaultChannelOf(type));
    }
    // The type part: every remaining child, with the per-type differences.
    bool first = true;
    while (k.Remaining() >= kRecordHeaderSize) {
      pStreamR child(k);
      int32_t maxVersion = child.Version();
      if (first && type == BT_AI) {
        copyAIChild(rec, child, aiFilter);
      } else if (first && type == BT_CLK) {
        copyClockChild(rec, child);
      } else {
        if (first && type == BT_AO) maxVersion = std::min(maxVersion, 112);
        if (first && (type == BT_FX || type == BT_FXD)) maxVersion = std::min(maxVersion, 110);
        if (first && type == BT_CTR) maxVersion = std::min(maxVersion, 117);
        copyChild(rec, child, maxVersion);
      }
      first = false;
    }
  }
  stream->Seek(0);
  pStreamR outer(static_cast<bStream*>(stream.get()));
  FncBlkDef* block = loadBlockDef(outer);
  if (block == nullptr) return nullptr;
  // acceptBroadcasts keeps the default of a new block of the type.
  {
    CountedPtr<FncBlkDef> fresh(newBlockDef(type, "", 0));
    block->acceptBroadcasts = fresh.isSet() ? fresh->acceptBroadcasts : false;
  }
  // A text table block rebuilds its units from its own table after reading,
  // as it does on every later reading; the others keep the header's units.
  if (type != BT_TXT) {
    block->units.setUnitsText(header.units.unitsText);
    block->units.format = header.units.format;
    block->units.low = header.units.low;
    block->units.high = header.units.high;
  }
  if (type == BT_DSP) block->setBlockName("LCD");
  if (type == BT_AI && aiFilter.present) static_cast<AIFncBlkDef*>(block)->filter = aiFilter.filter;
  if (type == BT_DI && deviceIsType10) {
    auto* di = static_cast<DIFncBlkDef*>(block);
    di->channel = adjustType10Channel(di->channel);
  }
  return block;
}

FncBlkDef* readLegacyBlock(pStreamR& reader, bool deviceIsType10) {
  return readLegacyBlockOfDevice(reader, deviceIsType10, kBlockRecordVersion);
}
