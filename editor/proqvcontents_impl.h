// The canvas model's implementation: structure and placement in
// proqvcontents.cpp, connections in proqvrebuild.cpp, live values in
// proqvvalues.cpp, copy and paste in proqvpaste.cpp.
#pragma once

#include <memory>
#include <string>

#include "editor/proqvcontents.h"
#include "qvtoolslib/locks.h"

class ProqvContentsImpl : public ProqvContentsMgr {
 public:
  ProqvContentsImpl(DeviceDef* device, ContentsMgrParent* parent);

  void SetPageWidth(int32_t width) override;
  int32_t GetPageWidth() override;
  void SetZoom(int32_t zoom) override;
  int32_t GetZoom() override;
  int32_t GetMaxLogicY() override;
  int32_t GetMaxLogicX() override;
  int32_t GetMaxIoRow() override;
  int32_t GetBlockCount() override { return static_cast<int32_t>(blocks_.size()); }
  CountedPtr<ProqvBlock> GetBlock(int32_t index) override;
  void SetBlockPosition(int32_t index, int32_t x, int32_t y) override;
  int32_t AddBlock(int32_t typeId, int32_t x, int32_t y) override;
  int32_t BringToFront(int32_t index) override;
  void BringListToFront(const std::vector<int32_t>& indices) override;
  void Select(int32_t index) override;
  void Deselect(int32_t index) override;
  void DeselectAll() override;
  void SetDragging(int32_t index) override;
  void ClearDragging(int32_t index) override;
  std::vector<int32_t> ListBlocks(int32_t kindMask, int32_t flagMask) override;
  bool CutSelected() override;
  void CopySelected() override;
  bool DeleteSelected() override;
  bool Paste() override;
  int32_t GetConnectionCount() override { return static_cast<int32_t>(connections_.size()); }
  const Connection* GetConnection(int32_t index) override;
  std::set<int32_t> ConnectionsFrom(ProqvBlock* block) override;
  void SetAutoManual(int32_t index, uint8_t state) override;
  uint8_t GetAutoManual(int32_t index) override;
  void SetValue(int32_t index, float value) override;
  float GetValue(int32_t index) override;
  void SetValues(int32_t count, const float* values, std::vector<int32_t> keys) override;
  void SetAutoManualStates(int32_t count, const uint8_t* states) override;

  std::vector<MonitorRecord> GetMonitors() override { return monitors_; }
  void SaveMonitors() override;
  void AddMonitor(const MonitorRecord& record) override;
  void RemoveMonitor(const MonitorRecord& record) override;
  void UpdateMonitor(const MonitorRecord& record) override;

  FncBlkDef* GetBlockDef(int32_t index) override;
  void Rebuild() override;

 private:
  bool validIndex(int32_t index) const { return index >= 0 && index < GetBlockCountConst(); }
  int32_t GetBlockCountConst() const { return static_cast<int32_t>(blocks_.size()); }
  void setFlag(int32_t index, int32_t flag, bool on);
  // Cut, Copy and Delete Blocks follow whether a logic block is selected.
  void refreshBlockCommands();
  void appendBlock(const CountedPtr<FncBlkDef>& def);
  // A network PC tells blocks apart by the 16-bit fold of their identifier.
  void makeIdentifierDistinct(FncBlkDef* def);
  void relinkPasted(const std::vector<CountedPtr<FncBlkDef>>& pasted, const std::vector<std::string>& names);
  // The block that does the write, for each block wrapping device index.
  std::vector<FncBlkDef*> defsAtDeviceIndex(int32_t index);
  // Places the stored monitors on the connections just derived.
  void loadMonitors();

  DeviceDef* device_;
  ContentsMgrParent* parent_;
  std::vector<CountedPtr<ProqvBlockImpl>> blocks_;
  std::vector<Connection> connections_;
  std::vector<MonitorRecord> monitors_;
  // Selected logic blocks: whether Cut, Copy and Delete apply, known
  // without a scan on every select and deselect.
  int32_t selectedLogic_ = 0;
  // Written by the pane's reader thread and the UI thread, read by the UI
  // thread: all under lock_.
  float values_[kLiveTableSize];
  uint8_t states_[kLiveTableSize] = {};
  std::vector<int32_t> keys_;
  int32_t keyCount_ = 0;
  std::unique_ptr<SmpLock> lock_;
};
