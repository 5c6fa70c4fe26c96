// The model behind the device-program canvas: every function block of one
// device wrapped in a ProqvBlock, in drawing order, with the placement rules
// of the canvas (logic blocks anywhere, inputs and outputs in rows of their
// column), adding and deleting blocks, the connections derived from the
// blocks' input links, the live values and automatic/manual states that the
// pane's reader thread stores, and block copy and paste.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "editor/proqvblock.h"
#include "model/controllerrt.h"
#include "qvtoolslib/countedptr.h"

class ContentsMgrParent;
class DeviceDef;
class FncBlkDef;

// Side codes of a pin or wire end.
enum ProqvSide : int32_t { kSideLeft = 1, kSideRight = 2, kSideBottom = 4, kSideTop = 8 };

// The live-value table marks a value not read with kMissingValue (the
// runtime's mark).
// Live values and states are held for device block indices 0..511.
constexpr int32_t kLiveTableSize = 512;

struct ConnectionEnd {
  ProqvBlock* block = nullptr;  // null at the target end of a stub
  int32_t side = kSideRight;
  double fraction = 0.0;
};

// One wire: from the middle of the source's right side to an input pin, or
// a stub (target block null) for an output that feeds nothing.
struct Connection {
  ConnectionEnd source;
  ConnectionEnd target;
};

// Where a value monitor sits: on a connection, on its stub (kind 1), its
// first horizontal run (2) or its last (3), at a fraction of that run.
// Two records are the same monitor when connection and kind are equal.
struct MonitorRecord {
  Connection connection;
  uint32_t kind = 1;
  double fraction = 0.0;
  uint8_t small = 0;  // analog monitors: 1 the small bar graph
};

bool sameMonitor(const MonitorRecord& a, const MonitorRecord& b);

class ProqvContents {
 public:
  virtual ~ProqvContents() = default;

  // Page width (design units) and zoom, kept with the device.
  virtual void SetPageWidth(int32_t width) = 0;
  virtual int32_t GetPageWidth() = 0;
  virtual void SetZoom(int32_t zoom) = 0;
  virtual int32_t GetZoom() = 0;
  // Extents, never below 0.
  virtual int32_t GetMaxLogicY() = 0;
  virtual int32_t GetMaxLogicX() = 0;
  virtual int32_t GetMaxIoRow() = 0;

  virtual int32_t GetBlockCount() = 0;
  // index must lie in 0..count-1.
  virtual CountedPtr<ProqvBlock> GetBlock(int32_t index) = 0;
  virtual void SetBlockPosition(int32_t index, int32_t x, int32_t y) = 0;
  // The new block's contents index; -1 for a type the model does not make.
  virtual int32_t AddBlock(int32_t typeId, int32_t x, int32_t y) = 0;
  virtual int32_t BringToFront(int32_t index) = 0;
  virtual void BringListToFront(const std::vector<int32_t>& indices) = 0;
  virtual void Select(int32_t index) = 0;
  virtual void Deselect(int32_t index) = 0;
  virtual void DeselectAll() = 0;
  virtual void SetDragging(int32_t index) = 0;
  virtual void ClearDragging(int32_t index) = 0;
  // Ascending indices of the blocks whose kind meets kindMask and whose
  // flags (1 selected, 2 dragging) hold every bit of flagMask.
  virtual std::vector<int32_t> ListBlocks(int32_t kindMask, int32_t flagMask) = 0;
  virtual bool CutSelected() = 0;
  virtual void CopySelected() = 0;
  virtual bool DeleteSelected() = 0;
  virtual bool Paste() = 0;

  virtual int32_t GetConnectionCount() = 0;
  // index must lie in 0..count-1.
  virtual const Connection* GetConnection(int32_t index) = 0;
  virtual std::set<int32_t> ConnectionsFrom(ProqvBlock* block) = 0;

  // Live values and states by device block index.
  virtual void SetAutoManual(int32_t index, uint8_t state) = 0;
  virtual uint8_t GetAutoManual(int32_t index) = 0;
  virtual void SetValue(int32_t index, float value) = 0;
  virtual float GetValue(int32_t index) = 0;
  virtual void SetValues(int32_t count, const float* values, std::vector<int32_t> keys) = 0;
  virtual void SetAutoManualStates(int32_t count, const uint8_t* states) = 0;

  // Value monitors; every change is written to the device at once.
  virtual std::vector<MonitorRecord> GetMonitors() = 0;
  virtual void SaveMonitors() = 0;
  virtual void AddMonitor(const MonitorRecord& record) = 0;
  // Removes every record that is the same monitor.
  virtual void RemoveMonitor(const MonitorRecord& record) = 0;
  // Overwrites the first record that is the same monitor.
  virtual void UpdateMonitor(const MonitorRecord& record) = 0;
};

class ProqvContentsMgr : public ProqvContents {
 public:
  // Null for an index outside 0..count-1.
  virtual FncBlkDef* GetBlockDef(int32_t index) = 0;
  // Derives the connections again from the blocks' input links.
  virtual void Rebuild() = 0;
};

// The model of a device's program; parent carries value and state writes
// to the controller (null when printing: the writes then go nowhere).
ProqvContents* makeProqvContents(DeviceDef* device, ContentsMgrParent* parent);

// What the canvas shows when no device is: no blocks, page width 100000,
// zoom 100, every value missing.
class EmptyProqvContents : public ProqvContents {
 public:
  void SetPageWidth(int32_t) override {}
  int32_t GetPageWidth() override { return 100000; }
  void SetZoom(int32_t) override {}
  int32_t GetZoom() override { return 100; }
  int32_t GetMaxLogicY() override { return 0; }
  int32_t GetMaxLogicX() override { return 0; }
  int32_t GetMaxIoRow() override { return 0; }
  int32_t GetBlockCount() override { return 0; }
  CountedPtr<ProqvBlock> GetBlock(int32_t) override { return CountedPtr<ProqvBlock>(); }
  void SetBlockPosition(int32_t, int32_t, int32_t) override {}
  int32_t AddBlock(int32_t, int32_t, int32_t) override { return 0; }
  int32_t BringToFront(int32_t) override { return 0; }
  void BringListToFront(const std::vector<int32_t>&) override {}
  void Select(int32_t) override {}
  void Deselect(int32_t) override {}
  void DeselectAll() override {}
  void SetDragging(int32_t) override {}
  void ClearDragging(int32_t) override {}
  std::vector<int32_t> ListBlocks(int32_t, int32_t) override { return {}; }
  bool CutSelected() override { return false; }
  void CopySelected() override {}
  bool DeleteSelected() override { return false; }
  bool Paste() override { return false; }
  int32_t GetConnectionCount() override { return 0; }
  const Connection* GetConnection(int32_t) override { return nullptr; }
  std::set<int32_t> ConnectionsFrom(ProqvBlock*) override { return {}; }
  void SetAutoManual(int32_t, uint8_t) override {}
  uint8_t GetAutoManual(int32_t) override { return 0; }
  void SetValue(int32_t, float) override {}
  float GetValue(int32_t) override { return kMissingValue; }
  void SetValues(int32_t, const float*, std::vector<int32_t>) override {}
  void SetAutoManualStates(int32_t, const uint8_t*) override {}
  std::vector<MonitorRecord> GetMonitors() override { return {}; }
  void SaveMonitors() override {}
  void AddMonitor(const MonitorRecord&) override {}
  void RemoveMonitor(const MonitorRecord&) override {}
  void UpdateMonitor(const MonitorRecord&) override {}
};
