// The type helpers of the value, formula, loop and system blocks: initial
// values, the counter's and the formulas' non-volatile flag, the formula
// text, the PID ramp time in minutes or seconds, the clock and system
// items. The level detector and the scan block have no controls of their own.
#pragma once

#include <cstdint>

#include "editor/fncblk_editor/editorhelper.h"

class AVFncBlkDef;
class CTRFncBlkDef;
class DVFncBlkDef;
class PIDFncBlkDef;
class RTCFncBlkDef;
class SYSFncBlkDef;

class AVFncBlkEditorHlp : public EditorHelper {
 public:
  void load() override;
  bool newvalue(int32_t id, FormValue& value, int32_t ix) override;
  bool newselect(int32_t id, int32_t ix, int32_t selected) override;

 private:
  AVFncBlkDef* av() const;
};

class DVFncBlkEditorHlp : public EditorHelper {
 public:
  void load() override;
  bool newselect(int32_t id, int32_t ix, int32_t selected) override;

 private:
  DVFncBlkDef* dv() const;
};

class CTRFncBlkEditorHlp : public EditorHelper {
 public:
  void load() override;
  bool newselect(int32_t id, int32_t ix, int32_t selected) override;

 private:
  CTRFncBlkDef* ctr() const;
};

// FX and FXD: two block classes with the same two fields.
class FXFncBlkEditorHlp : public EditorHelper {
 public:
  void setBlock(FncBlkDef* block) override;
  void load() override;
  bool newvalue(int32_t id, FormValue& value, int32_t ix) override;
  bool newselect(int32_t id, int32_t ix, int32_t selected) override;

 private:
  char* formula_ = nullptr;  // of kExpressionSize characters
  bool* nonVolatile_ = nullptr;
};

class PIDFncBlkEditorHlp : public EditorHelper {
 public:
  void attach(FncBlkEditor* editor) override;
  void setBlock(FncBlkDef* block) override;
  void load() override;
  bool newvalue(int32_t id, FormValue& value, int32_t ix) override;
  bool newselect(int32_t id, int32_t ix, int32_t selected) override;

 private:
  PIDFncBlkDef* pid() const;
  void showUnit();
};

class RTCFncBlkEditorHlp : public EditorHelper {
 public:
  void setBlock(FncBlkDef* block) override;
  void load() override;
  bool newselect(int32_t id, int32_t ix, int32_t selected) override;

 private:
  RTCFncBlkDef* rtc() const;
};

class SYSFncBlkEditorHlp : public EditorHelper {
 public:
  void load() override;
  bool newselect(int32_t id, int32_t ix, int32_t selected) override;

 private:
  SYSFncBlkDef* sys() const;
};

class LVDFncBlkEditorHlp : public EditorHelper {};
class SCANFncBlkEditorHlp : public EditorHelper {};
