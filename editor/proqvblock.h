// One function block on the program canvas: its canvas kind, its selection
// and dragging marks, the manual mark last shown, and read access to the
// fields of its definition that the canvas draws.
#pragma once

#include <cstdint>

#include "qvtoolslib/countedptr.h"

class FncBlkDef;
class GrItemFmt;

// Canvas kinds: logic blocks lie anywhere, inputs and outputs in rows of
// their column.
enum ProqvKind : int32_t { kProqvLogic = 1, kProqvInput = 2, kProqvOutput = 4 };

// 4 for a physical output or display, 2 for a physical input, else 1.
int32_t blockKindOf(FncBlkDef* def);

class ProqvBlock {
 public:
  virtual ~ProqvBlock() = default;

  virtual int32_t Kind() = 0;
  virtual int32_t TypeId() = 0;
  virtual bool IsAnalog() = 0;
  virtual bool IsDigital() = 0;
  virtual const char* GetName() = 0;
  virtual const char* GetDescription() = 0;
  virtual bool AllowsManualOverride() = 0;
  virtual int32_t RegisterNumber() = 0;
  // The I/O channel of a physical input or output, else 0.
  virtual int32_t GetChannel() = 0;
  virtual int32_t GetX() = 0;
  // y of a logic block, row of an input or output.
  virtual int32_t GetY() = 0;
  // A new formatter of the block's values.
  virtual CountedPtr<GrItemFmt> CreateItemFmt() = 0;
  virtual bool IsSelected() = 0;
  virtual bool IsDragging() = 0;
  // The block's index in its device (not its place in the drawing order).
  virtual int32_t BlockIndex() = 0;
  virtual bool IsManual() = 0;
  virtual void SetManual(bool manual) = 0;

  // Pixel position while the block is dragged, read and written directly
  // by the block mover and the canvas.
  int32_t dragX = 0;
  int32_t dragY = 0;
};

class ProqvBlockImpl : public ProqvBlock {
 public:
  explicit ProqvBlockImpl(const CountedPtr<FncBlkDef>& def);

  int32_t Kind() override { return kind_; }
  int32_t KindOf() const { return kind_; }
  int32_t TypeId() override;
  bool IsAnalog() override { return analog_; }
  bool IsDigital() override { return !analog_; }
  const char* GetName() override;
  const char* GetDescription() override;
  bool AllowsManualOverride() override;
  int32_t RegisterNumber() override;
  int32_t GetChannel() override;
  int32_t GetX() override;
  int32_t GetY() override;
  CountedPtr<GrItemFmt> CreateItemFmt() override;
  bool IsSelected() override { return (flags_ & kSelected) != 0; }
  bool IsDragging() override { return (flags_ & kDragging) != 0; }
  int32_t BlockIndex() override;
  bool IsManual() override { return manual_; }
  void SetManual(bool manual) override { manual_ = manual; }

  static constexpr int32_t kSelected = 1;
  static constexpr int32_t kDragging = 2;
  int32_t Flags() const { return flags_; }
  void SetFlag(int32_t flag, bool on) { flags_ = on ? (flags_ | flag) : (flags_ & ~flag); }
  FncBlkDef* Def() const { return def_.get(); }
  void SetPosition(int32_t x, int32_t y);

 private:
  // Held, so that a block the device drops stays readable while a view
  // still holds this wrapper.
  CountedPtr<FncBlkDef> def_;
  int32_t kind_;
  int32_t flags_ = 0;
  bool analog_;
  bool manual_ = false;
};
