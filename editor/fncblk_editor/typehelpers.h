// The type helpers whose fields are lists and texts: the snapshot block's
// point list, the table block's points, the text block's value/label list,
// the e-mail block's texts and the schedule block's times with its register
// column (the schedule helper takes the register edit before
// the common helper).
#pragma once

#include <cstdint>
#include <string>

#include "editor/fncblk_editor/editorhelper.h"

class SNPFncBlkDef;
class EMFncBlkDef;
class SCHFncBlkDef;
class TBLFncBlkDef;
class TXTFncBlkDef;

class SNPFncBlkEditorHlp : public EditorHelper {
 public:
  void load() override;
  bool newvalue(int32_t id, FormValue& value, int32_t ix) override;

 private:
  SNPFncBlkDef* snp() const;
};

class EMFncBlkEditorHlp : public EditorHelper {
 public:
  void load() override;
  bool newvalue(int32_t id, FormValue& value, int32_t ix) override;

 private:
  EMFncBlkDef* em() const;
};

class SCHFncBlkEditorHlp : public EditorHelper {
 public:
  void load() override;
  bool newvalue(int32_t id, FormValue& value, int32_t ix) override;

 private:
  SCHFncBlkDef* sch() const;
  void showRegisters();
};

// The table block's points, one "x, y" pair a line; the typed text is
// parsed and shown again as kept.
class TBLFncBlkEditorHlp : public EditorHelper {
 public:
  void load() override;
  bool newvalue(int32_t id, FormValue& value, int32_t ix) override;

 private:
  TBLFncBlkDef* tbl() const;
};

// The text block's value/label list, one "value, label" pair a line; the
// list also gives the block its display states. Two default lists can
// replace it ("Use Default").
class TXTFncBlkEditorHlp : public EditorHelper {
 public:
  void setBlock(FncBlkDef* block) override;
  void load() override;
  bool newvalue(int32_t id, FormValue& value, int32_t ix) override;
  bool newselect(int32_t id, int32_t ix, int32_t select) override;
  bool action(int32_t id) override;

 private:
  TXTFncBlkDef* txt() const;
  void takeList(const char* text);
  int32_t chosenDefault_ = 0;
};

constexpr int32_t kTextDefaultListCount = 2;
// "Weather Value" and "High Low", and their lines.
extern const char* const textDefaultListNames[kTextDefaultListCount];
extern const char* const textDefaultLists[kTextDefaultListCount];

// The point list one name a line, each line ended by "\r\n", without a
// length limit (a cut list would be stored cut at the next edit).
std::string snapshotPointsText(SNPFncBlkDef* block);
// Lines split at "\r\n", words at blanks and commas: one entry per word.
void snapshotPointsParse(SNPFncBlkDef* block, const char* text);
