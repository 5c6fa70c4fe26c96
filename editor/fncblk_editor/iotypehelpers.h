// The type helpers of the physical I/O blocks: the analog input's type,
// range and filter, the analog output's type and range, the pulse and
// frequency inputs' units and the PIR sensitivities. Each binds the fields
// of its own block class.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/fncblk_editor/editorhelper.h"

class AIFncBlkDef;
class Form;
class AOFncBlkDef;
class CIFncBlkDef;
class FIFncBlkDef;
class PIRFncBlkDef;

constexpr int32_t kAiInputTypeCount = 10;
constexpr int32_t kAoOutputTypeCount = 2;
// The input and output types by index, each list ended by a null entry
// (the fixed contents of the dialogs' type lists).
extern const char* const aiInputTypeNames[kAiInputTypeCount + 1];
extern const char* const aoOutputTypeNames[kAoOutputTypeCount + 1];

// The input types an AI channel offers, in list order: the type II
// thermistor with the type III one right behind it, then types 1 to 8.
std::vector<int32_t> aiOfferedTypes(int32_t inputTypeMask);
// What the filter track bar means for a device of the PIC18 types or another.
std::string aiFilterText(double seconds, bool pic18);
// Selects entry ix of a list of count entries; any other index selects none
// (a stored value outside the list shows as no choice, never as another).
void selectListEntry(Form* form, int32_t id, int32_t ix, int32_t count);

class AIFncBlkEditorHlp : public EditorHelper {
 public:
  void load() override;
  bool newvalue(int32_t id, FormValue& value, int32_t ix) override;
  bool newselect(int32_t id, int32_t ix, int32_t selected) override;
  // The Lo and Hi edits and their labels for the chosen input type.
  void showRange();

 private:
  AIFncBlkDef* ai() const;
  void showTypes();
  void showFilterText();
  void showFilterSource();
  std::vector<int32_t> entryTypes_;  // the input type of each list entry
};

class AOFncBlkEditorHlp : public EditorHelper {
 public:
  void load() override;
  bool newvalue(int32_t id, FormValue& value, int32_t ix) override;
  bool newselect(int32_t id, int32_t ix, int32_t selected) override;

 private:
  AOFncBlkDef* ao() const;
  void showType();
};

class CIFncBlkEditorHlp : public EditorHelper {
 public:
  void load() override;
  bool newvalue(int32_t id, FormValue& value, int32_t ix) override;

 private:
  CIFncBlkDef* ci() const;
};

class FIFncBlkEditorHlp : public EditorHelper {
 public:
  void load() override;
  bool newvalue(int32_t id, FormValue& value, int32_t ix) override;

 private:
  FIFncBlkDef* fi() const;
};

class PIRFncBlkEditorHlp : public EditorHelper {
 public:
  void load() override;
  bool newvalue(int32_t id, FormValue& value, int32_t ix) override;

 private:
  PIRFncBlkDef* pir() const;
};
