// The type helpers whose fields are lists and texts: the snapshot block's
// point list, the table block's points, the e-mail block's texts and the schedule block's times with
// its register column (the schedule helper takes the register edit before
// the common helper).
#pragma once

#include <cstdint>
#include <string>

#include "editor/fncblk_editor/editorhelper.h"

class SNPFncBlkDef;
class EMFncBlkDef;
class SCHFncBlkDef;
class TBLFncBlkDef;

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

// The point list one name a line, each line ended by "\r\n", without a
// length limit (a cut list would be stored cut at the next edit).
std::string snapshotPointsText(SNPFncBlkDef* block);
// Lines split at "\r\n", words at blanks and commas: one entry per word.
void snapshotPointsParse(SNPFncBlkDef* block, const char* text);
