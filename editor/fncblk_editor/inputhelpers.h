// The input and parameter helpers: a block's input links, its parameters
// (a typed constant or the value of another block, "Dyn"), its one-byte
// flags and the time units of its time parameters. Each helper is given its
// control ids and an accessor of its field group in the block.
//
// Source lists hold "--none--", then the names of the device's blocks of
// the wanted kind sorted without regard to case; physical outputs are never
// offered and never taken from a drop. A dropped block goes to the helper
// whose source list has the keyboard focus.
#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>

#include "editor/fncblk_editor/editorhelper.h"
#include "model/blkparm.h"

class Form;

// The place of a helper's field group in the block it is bound to.
template <class T>
using FieldOf = std::function<T*(FncBlkDef*)>;

// The accessor of a member of a block class; a name field (char[16]) gives
// its first character.
template <class Block, class T>
auto fieldOf(T Block::*member) {
  using Field = std::remove_extent_t<T>;
  return FieldOf<Field>([member](FncBlkDef* block) -> Field* {
    if constexpr (std::is_array_v<T>) {
      return &(static_cast<Block*>(block)->*member)[0];
    } else {
      return &(static_cast<Block*>(block)->*member);
    }
  });
}

// Kind masks of the source lists.
constexpr int32_t kKindDigital = 4;
constexpr int32_t kKindAnalog = 8;
constexpr int32_t kKindAll = 63;

// Copies at most 15 characters of src into a 16-byte name field; the rest
// of the field is cleared, so the same name always gives the same bytes.
void copyText16(char* dst, const char* src);

// Fills a source list: "--none--", then the device's block names whose type
// flags meet mask (physical outputs left out) sorted without regard to
// case; selects source by its exact text, entry 0 when it is empty.
void fillSourceList(Form* form, int32_t listId, DeviceDef* device, int32_t mask, const char* source);

// An input link (a block name) chosen from a list of the blocks of one kind;
// the show-all check widens the list to every kind.
class InputEditorHlp : public EditorHelper {
 public:
  InputEditorHlp(int32_t listId, int32_t mask, int32_t showAllId, FieldOf<char> field);
  void setBlock(FncBlkDef* block) override;
  void load() override;
  bool dropBlock(int32_t index) override;
  bool newvalue(int32_t id, FormValue& value, int32_t ix) override;
  bool newselect(int32_t id, int32_t ix, int32_t selected) override;
  bool focus(int32_t id, bool gained) override;

 private:
  int32_t listId_, mask_, showAllId_;
  FieldOf<char> field_;
  char* link_ = nullptr;
  bool showAll_ = false;
  bool hasFocus_ = false;
};

// The common part of the parameter helpers: the source list, "Dyn", the
// any-kind check and the drop rule. wanted is the parameter's own kind.
class ParameterHlpBase : public EditorHelper {
 public:
  void setBlock(FncBlkDef* block) override;
  void load() override;
  bool dropBlock(int32_t index) override;
  bool newvalue(int32_t id, FormValue& value, int32_t ix) override;
  bool newselect(int32_t id, int32_t ix, int32_t selected) override;
  bool focus(int32_t id, bool gained) override;

 protected:
  ParameterHlpBase(int32_t wanted, int32_t listId, int32_t dynId, int32_t anyId, FieldOf<BlkParm> field);
  // The constant's controls: shown, enabled and set, and their choices.
  virtual void loadValue() = 0;
  virtual void enableValue(bool on) = 0;
  virtual void showValue(bool on) = 0;
  virtual bool valueSelect(int32_t, int32_t) { return false; }
  virtual bool valueChange(int32_t, FormValue&) { return false; }
  virtual void showHints(bool) {}
  void showMode();
  void show(int32_t id, bool on);
  void enable(int32_t id, bool on);

  BlkParm* parm_ = nullptr;

 private:
  int32_t wanted_, listId_, dynId_, anyId_;
  FieldOf<BlkParm> field_;
  bool hasFocus_ = false;
};

// An analog parameter: a number edit or an analog source.
class ParameterEditorHlp : public ParameterHlpBase {
 public:
  // anyId 0: the dialog has no any-kind check.
  ParameterEditorHlp(int32_t editId, int32_t listId, int32_t dynId, int32_t anyId, FieldOf<BlkParm> field);

 private:
  void loadValue() override;
  void enableValue(bool on) override;
  void showValue(bool on) override;
  bool valueChange(int32_t id, FormValue& value) override;
  int32_t editId_;
};

// A digital parameter: "ON"/"OFF" radio buttons or a digital source.
class ParameterEditorHlpD : public ParameterHlpBase {
 public:
  ParameterEditorHlpD(int32_t onId, int32_t offId, int32_t listId, int32_t dynId, int32_t anyId,
                      FieldOf<BlkParm> field);

 private:
  void loadValue() override;
  void enableValue(bool on) override;
  void showValue(bool on) override;
  bool valueSelect(int32_t id, int32_t selected) override;
  int32_t onId_, offId_;
};

// A digital parameter shown as one picture check, with two hint texts shown
// while it comes from a source.
class ToggleParameterEditorHlp : public ParameterHlpBase {
 public:
  ToggleParameterEditorHlp(int32_t checkId, int32_t listId, int32_t dynId, int32_t anyId, int32_t hint1Id,
                           int32_t hint2Id, FieldOf<BlkParm> field);

 private:
  void loadValue() override;
  void enableValue(bool on) override;
  void showValue(bool on) override;
  void showHints(bool on) override;
  bool valueSelect(int32_t id, int32_t selected) override;
  int32_t checkId_, hint1Id_, hint2Id_;
};

// One check box bound to a flag of the block.
class ToggleEditorHlp : public EditorHelper {
 public:
  ToggleEditorHlp(int32_t checkId, FieldOf<int32_t> field);
  void setBlock(FncBlkDef* block) override;
  void load() override;
  bool newselect(int32_t id, int32_t ix, int32_t selected) override;

 private:
  int32_t checkId_;
  FieldOf<int32_t> field_;
  int32_t* flag_ = nullptr;
};

// The unit of a time parameter (hours 0, minutes 1, seconds 2) as three
// radio buttons; field is the unit that follows the parameter.
class HMSEditorHlp : public EditorHelper {
 public:
  HMSEditorHlp(int32_t hrId, int32_t minId, int32_t secId, FieldOf<int32_t> field);
  void setBlock(FncBlkDef* block) override;
  void load() override;
  bool newselect(int32_t id, int32_t ix, int32_t selected) override;

 private:
  int32_t ids_[3];
  FieldOf<int32_t> field_;
  int32_t* unit_ = nullptr;
};
