// Value blocks (AV, DV), remote-read (RAV, RDV) and remote-write (WAV, WDV)
// blocks and the SCAN block that paces remote reads.
#pragma once

#include "model/fncblkdef.h"
#include "model/remoteref.h"

class AVFncBlkDef : public FncBlkDef {
 public:
  // The flag is kept apart from the value, so an initial value of 0.0 can be told from having
  // none.
  bool useInitial = false;
  float initialValue = 0.0f;

  explicit AVFncBlkDef(const char* name, uint8_t kind = 0);
  explicit AVFncBlkDef(pStreamR& record);
  int32_t blockType() override { return BT_AV; }
  void save(pStreamW& w) override;
};

class DVFncBlkDef : public FncBlkDef {
 public:
  bool useInitial = false;
  bool initialState = false;

  explicit DVFncBlkDef(const char* name, uint8_t kind = 0);
  explicit DVFncBlkDef(pStreamR& record);
  int32_t blockType() override { return BT_DV; }
  void save(pStreamW& w) override;
};

constexpr int32_t kRemotePointTag = 1004;
extern const char kInternalCommName[];  // "InternalComm"

// The address of a value on another device.
struct RemotePoint {
  static constexpr int kCommSize = 32;
  int32_t function = 0;  // Modbus function code; 0: 2 digital, 3 analog
  char comm[kCommSize] = {};
  int32_t deviceAddress = 0;
  char block[kBlockNameSize] = {};
  int32_t kind = 0;  // 0 a block of a device of this system, else a Modbus register
  // Counts from 1, so the default 0 names no register.
  int32_t reg = 0;   // Modbus register from 1

  // Both setters zero the rest of the field: "InternalComm" set over a longer name leaves bytes 12
  // to 31 zero, so nothing of the old name reaches a file.
  void setComm(const char* name) { setFixedText(comm, name, kCommSize); }
  void setBlock(const char* name) { setFixedText(block, name, kBlockNameSize); }
  void load(pStreamR& parent);
  void save(pStreamW& parent) const;
  // The Modbus reference of a point of kind not 0.
  RemoteRef modbusRef(bool digital, int32_t format) const;
};

// Holds what the analog and digital remote reads have in common. The constructors are protected,
// so a block is made through RAV or RDV, which pass their type number up and add no data of their
// own.
class RVFncBlkDef : public FncBlkDef {
 public:
  RemotePoint source;
  BlkParm timeout = BlkParm::typed(10.0);
  int32_t timeoutUnit = kUnitSeconds;
  // Has the same source and constant as BlkParm::wired() but is not dynamic: the constant 0.0
  // applies, and addParmLink gives no link for it although the source text is not empty.
  BlkParm defaultValue = BlkParm::make(kNoSource, 0.0, false);

  void renameCordRef(DefCord oldCord, DefCord newCord) override;
  BlkInputLinks getInputLinks() override;
  void save(pStreamW& w) override;
  void renameLink(const char* oldName, const char* newName) override;
  RemoteRef sourceRef();

 protected:
  RVFncBlkDef(int32_t typeId, const char* name, uint8_t kind);
  explicit RVFncBlkDef(pStreamR& record);
};

class RAVFncBlkDef : public RVFncBlkDef {
 public:
  explicit RAVFncBlkDef(const char* name, uint8_t kind = 0) : RVFncBlkDef(BT_RAV, name, kind) {}
  explicit RAVFncBlkDef(pStreamR& record) : RVFncBlkDef(record) {}
  int32_t blockType() override { return BT_RAV; }
};

class RDVFncBlkDef : public RVFncBlkDef {
 public:
  explicit RDVFncBlkDef(const char* name, uint8_t kind = 0) : RVFncBlkDef(BT_RDV, name, kind) {}
  explicit RDVFncBlkDef(pStreamR& record) : RVFncBlkDef(record) {}
  int32_t blockType() override { return BT_RDV; }
};

// The writing counterpart of RVFncBlkDef, shared by WAV and WDV: here the remote point is the
// destination and the value comes from the input parameter. The protected constructors again leave
// creation to the two derived classes.
class WRVFncBlkDef : public FncBlkDef {
 public:
  RemotePoint target;
  BlkParm input = BlkParm::wired();
  BlkParm scanOn = BlkParm::wired();
  // Starts as a constant, while input and scanOn start dynamic, so those two are the parameters a
  // fresh block expects to be wired.
  BlkParm threshold = BlkParm::make(kNoSource, 0.0, false);
  BlkParm rate = BlkParm::typed(10.0);
  int32_t rateUnit = kUnitSeconds;

  BlkInputLinks getInputLinks() override;
  void save(pStreamW& w) override;
  void renameLink(const char* oldName, const char* newName) override;
  RemoteRef targetRef();

 protected:
  WRVFncBlkDef(int32_t typeId, const char* name, uint8_t kind);
  explicit WRVFncBlkDef(pStreamR& record);
};

class WAVFncBlkDef : public WRVFncBlkDef {
 public:
  explicit WAVFncBlkDef(const char* name, uint8_t kind = 0) : WRVFncBlkDef(BT_WAV, name, kind) {}
  explicit WAVFncBlkDef(pStreamR& record) : WRVFncBlkDef(record) {}
  int32_t blockType() override { return BT_WAV; }
};

class WDVFncBlkDef : public WRVFncBlkDef {
 public:
  explicit WDVFncBlkDef(const char* name, uint8_t kind = 0) : WRVFncBlkDef(BT_WDV, name, kind) {}
  explicit WDVFncBlkDef(pStreamR& record) : WRVFncBlkDef(record) {}
  int32_t blockType() override { return BT_WDV; }
};

class SCANFncBlkDef : public FncBlkDef {
 public:
  BlkParm input = BlkParm::wired();
  // Neither scan time has a unit field beside it, unlike the timeout of RVFncBlkDef and the rate
  // of WRVFncBlkDef.
  BlkParm scanRate = BlkParm::make(kNoSource, 1.0, false);
  BlkParm scanPause = BlkParm::make(kNoSource, 2.0, false);

  explicit SCANFncBlkDef(const char* name, uint8_t kind = 0);
  explicit SCANFncBlkDef(pStreamR& record);
  int32_t blockType() override { return BT_SCAN; }
  BlkInputLinks getInputLinks() override;
  void save(pStreamW& w) override;
  void renameLink(const char* oldName, const char* newName) override;
};
