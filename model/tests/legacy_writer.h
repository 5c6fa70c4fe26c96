// A small writer of legacy project records for the tests: every record is
// written field by field in the old layout.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "model/blkunits.h"
#include "model/fncblkdef.h"
#include "model/project/legacy_reader.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/pstream.h"

namespace legacy_test {

// Writes exactly size bytes whatever the length of the text. Shorter text is filled up with NULs,
// and longer text is cut, in which case the field holds no closing NUL. "degC" in a field of 16
// gives four letters and twelve zeros.
inline void putText(pStreamW& w, const std::string& text, int32_t size) {
  std::vector<char> field(static_cast<size_t>(size), '\0');
  std::memcpy(field.data(), text.data(), std::min<size_t>(text.size(), static_cast<size_t>(size)));
  w.Write(field.data(), size);
}

inline void putZeros(pStreamW& w, int32_t n) {
  std::vector<uint8_t> z(static_cast<size_t>(n), 0);
  w.Write(z.data(), n);
}

// The version picks which fields writePort puts out. With the default of 105 it writes them all.
struct LegacyPort {
  int32_t version = 105;
  int32_t kind = 0;
  int32_t index = 0;
  std::string gatewayHost = "gw.example";
  int32_t gatewayPort = 1502;
  std::string portName = "/dev/ttyUSB0";
  std::string vHost = "vey.example";
  int32_t vPort = 9000;
  std::string vPassword = "pw";
  std::string vUser = "user";
  int32_t driverId = 7;
  uint8_t useTcp = 1;
};

// Each version check adds fields behind those of the versions before it, so the order of the calls
// is the layout. A record of version 100 ends after the gateway host, and one of version 102 ends
// after the port name.
inline void writePort(pStreamW& parent, const LegacyPort& p) {
  pStreamWChild r(parent, 5, p.version);
  r.PutInt(p.kind);
  r.PutInt(p.index);
  // A slot with no member in LegacyPort. Without it the host text would start too early.
  r.PutInt(0);
  putText(r, p.gatewayHost, 256);
  if (p.version >= 101) r.PutInt(p.gatewayPort);
  if (p.version >= 102) putText(r, p.portName, 32);
  if (p.version >= 103) {
    putText(r, p.vHost, 256);
    r.PutInt(p.vPort);
    putText(r, p.vPassword, 256);
    putText(r, p.vUser, 256);
  }
  if (p.version >= 104) r.PutInt(p.driverId);
  if (p.version >= 105) r.PutByte(p.useTcp);
}

struct LegacyHeader {
  int32_t version = 106;
  std::string name;
  int32_t reg = 5;
  std::string units = "degC";
  int32_t format = 2;
  float low = -10.0f;
  float high = 50.0f;
  int32_t x = 30;
  int32_t y = 40;
  uint8_t broadcasts = 1;
  uint8_t reserved = 9;
};

// The name and the units are child records between the header's own fields. The braces end each
// child before the header writes on.
inline void writeHeader(pStreamW& k, const LegacyHeader& h) {
  pStreamWChild c(k, 1, h.version);
  {
    pStreamWChild n(c, 1, 100);
    putText(n, h.name, 16);
  }
  c.PutInt(h.reg);
  {
    pStreamWChild u(c, 2, 100);
    putText(u, h.units, 16);
    u.PutInt(h.format);
    u.PutFloat(h.low);
    u.PutFloat(h.high);
  }
  c.PutInt(h.x);
  c.PutInt(h.y);
  // Versions 101 to 104 end with the broadcasts byte, 105 adds the reserved byte, and 106 adds one
  // more zero byte.
  if (h.version >= 101) c.PutByte(h.broadcasts);
  if (h.version >= 105) c.PutByte(h.reserved);
  if (h.version >= 106) c.PutByte(0);
}

// A writer of one block's type part, called inside the block record.
using TypePart = void (*)(pStreamW& k);

struct LegacyBlock {
  int32_t type = BT_AV;
  LegacyHeader header;
  int32_t channel = -100;  // below -99: no channel child
  std::vector<uint8_t> typePart;  // raw children after the header and channel
};

// The block type serves as the record's tag. The header and the channel child both use tag 1, so
// the header has to come first.
inline void writeBlock(pStreamW& body, const LegacyBlock& b) {
  pStreamWChild k(body, b.type, 100);
  writeHeader(k, b.header);
  // The test is for the default, not for the sign: -99 is still written as a channel, while -100
  // leaves the child out.
  if (b.channel > -100) {
    pStreamWChild c(k, 1, 100);
    c.PutInt(b.channel);
  }
  // Copied as it stands, with no record around it, so typePart must already hold complete child
  // records.
  if (!b.typePart.empty()) k.Write(b.typePart.data(), static_cast<int32_t>(b.typePart.size()));
}

struct LegacyDevice {
  int32_t recordVersion = 203;  // the parent's version: header from 202
  int32_t bodyVersion = 106;
  int32_t devType = 3;
  int32_t address = 12;
  std::string name = "Room";
  std::vector<LegacyBlock> blocks;
  std::string notes = "device notes";
  int32_t claimedBlocks = -1;  // below 0: the real count
};

// Writes one or two sibling records into the parent: the header, if there is one, and then the
// body. recordVersion is not stored here, so it has to agree with the version the caller gave the
// parent record.
inline void writeDevice(pStreamW& parent, const LegacyDevice& d) {
  if (d.recordVersion >= 202) {
    pStreamWChild h(parent, 1, 203);
    putZeros(h, 9);
    // A fixed text instead of d.name, so a loaded name equal to d.name can only come from the
    // body.
    putText(h, "header name", 265);
  }
  pStreamWChild b(parent, d.devType, d.bodyVersion);
  // Bodies before 105 start with eight extra bytes and hold a name of 40 bytes. From 105 on the
  // extra bytes are gone and the name takes 265.
  if (d.bodyVersion < 105) putZeros(b, 8);
  b.PutInt(d.address);
  putText(b, d.name, d.bodyVersion < 105 ? 40 : 265);
  // Lets the stored count disagree with the blocks that follow. A claim of 5 with two blocks
  // writes 5 and then two records, and a claim of 0 counts as a claim too.
  b.PutInt(d.claimedBlocks >= 0 ? d.claimedBlocks : static_cast<int32_t>(d.blocks.size()));
  for (const auto& blk : d.blocks) writeBlock(b, blk);
  b.PutInt(1);
  {
    pStreamWChild dropped(b, 77, 100);
    putZeros(dropped, 256);
  }
  b.PutInt(0);
  {
    pStreamWChild list(b, 2003, 100);  // an empty display list
    list.PutInt(0);
  }
  // The tail grows with the body version. A body of 104 has this child, the 80 zeros and the
  // notes, but not the last 16 bytes.
  if (d.bodyVersion >= 102) {
    pStreamWChild dropped(b, 78, 100);
    dropped.PutInt(1);
  }
  if (d.bodyVersion >= 103) putZeros(b, 80);
  if (d.bodyVersion >= 104) putText(b, d.notes, 8192);
  if (d.bodyVersion >= 106) putZeros(b, 16);
}

struct LegacyComm {
  int32_t recordVersion = 203;
  std::string name = "line";
  std::vector<LegacyDevice> devices;
  LegacyPort port;
};

// Only the header depends on recordVersion. The body is always stamped 203, so the devices given
// here need a recordVersion of at least 202.
inline void writeComm(pStreamW& parent, const LegacyComm& c) {
  if (c.recordVersion >= 202) {
    pStreamWChild h(parent, 1, 203);
    putZeros(h, 9);
    putText(h, c.name, 256);
  }
  pStreamWChild b(parent, 2, 203);  // devices below carry headers
  b.PutInt(0);
  b.PutInt(static_cast<int32_t>(c.devices.size()));
  for (const auto& d : c.devices) writeDevice(b, d);
  writePort(b, c.port);
}

struct LegacyController {
  std::string name = "Net1";
  LegacyDevice own;
  std::vector<LegacyComm> comms;
};

inline void writeController(pStreamW& parent, const LegacyController& c) {
  {
    pStreamWChild h(parent, 1, 203);
    putZeros(h, 9);
    putText(h, c.name, 64);
  }
  pStreamWChild b(parent, 3, 203);  // its device and comms carry headers
  putZeros(b, 8 + 64 + 4 + 8192 + 64 + 64);
  // The controller's own device is counted with the comms, so two comms give a count of 3. That
  // device comes first and has no zero in front of it, unlike each comm.
  b.PutInt(static_cast<int32_t>(c.comms.size()) + 1);
  writeDevice(b, c.own);
  for (const auto& comm : c.comms) {
    b.PutInt(0);
    writeComm(b, comm);
  }
  b.PutByte(0);
  putZeros(b, 4 + 4 + 64 + 4);
}

// An entry of the node list: a controller or a comm.
struct LegacyEntry {
  // Chooses which of the two members below is written. The other one is ignored.
  bool isController = false;
  LegacyController controller;
  LegacyComm comm;
};

// Returns a copy, so the bytes stay valid after the stream is gone.
inline std::vector<uint8_t> bytesOf(bStreamPlus* s) {
  return std::vector<uint8_t>(s->Data(), s->Data() + s->StreamSize());
}

inline std::vector<uint8_t> writeNewProject(int32_t version, const std::vector<LegacyEntry>& entries) {
  CountedPtr<bStreamPlus> s(newbStreamPlusMem());
  {
    // The writer and its children live only in this block. They are destroyed, children first,
    // before bytesOf takes the bytes.
    pStreamWriter t(s.get(), kLegacyProjectTag, version);
    {
      pStreamWChild h(t, 1, 203);
      putZeros(h, 8 + 1 + 256);
    }
    pStreamWChild l(t, 2, 205);
    l.PutInt(static_cast<int32_t>(entries.size()));
    for (const auto& e : entries) {
      // The number in front of each entry tells its kind: 1 for a controller, 2 for a comm.
      l.PutInt(e.isController ? 1 : 2);
      if (e.isController) writeController(l, e.controller);
      else writeComm(l, e.comm);
    }
    l.PutInt(0);
    l.PutInt(0);
    l.PutInt(1);
    {
      pStreamWChild dropped(l, 9, 100);
      putZeros(dropped, 256);
    }
    putZeros(l, 16);
  }
  return bytesOf(s.get());
}

// The older layout has no project header and no entry list: the port and the devices stand
// directly in the top record. That makes version the parent version of each device, which its
// recordVersion has to match.
inline std::vector<uint8_t> writeOldProject(int32_t version, const LegacyPort& port,
                                            const std::vector<LegacyDevice>& devices) {
  CountedPtr<bStreamPlus> s(newbStreamPlusMem());
  {
    pStreamWriter t(s.get(), 0, version);
    writePort(t, port);
    {
      pStreamWChild dropped(t, 9, 101);
      putZeros(dropped, 256 + 4 + 4 + 32);
    }
    t.PutInt(0);
    t.PutInt(static_cast<int32_t>(devices.size()));
    for (const auto& d : devices) writeDevice(t, d);
    t.PutInt(0);
    t.PutInt(0);
  }
  return bytesOf(s.get());
}

}  // namespace legacy_test
