// FncBlkEditorHlp: the fields every block dialog shares - name, description,
// register and its format, broadcasts, manual override, units, scale and
// display format - with the "close" and "Help ?" commands. The close
// compares the block's record with the one taken when the editor was bound
// and tells the device when they differ.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor/fncblk_editor/editorhelper.h"

class DeviceDef;
class FncBlkDef;
class Form;

constexpr int32_t kReservedBlockNameCount = 21;
extern const char* const reservedBlockNames[kReservedBlockNameCount];

class FncBlkEditorHlp : public EditorHelper {
 public:
  void setBlock(FncBlkDef* block) override;
  void load() override;
  bool action(int32_t id) override;
  bool newvalue(int32_t id, FormValue& value, int32_t ix) override;
  bool newselect(int32_t id, int32_t ix, int32_t selected) override;

  // Checks a typed name and, when it is free, renames the block everywhere.
  void validateBlockName(const char* text);

 private:
  void closeWithCheck();
  std::vector<uint8_t> snapshot_;
};

// True (after telling the user) when another block of the device uses one
// of the registers the block would occupy at reg; the register edit then
// shows the stored register again.
bool checkRegisterInUse(int32_t reg, FncBlkDef* block, DeviceDef* device, Form* form);
bool isReservedBlockName(const char* name);
// The block record as the device would save it, in a growable buffer.
std::vector<uint8_t> serialiseBlock(FncBlkDef* block);
// The help page of a block type ("" for 0, 16, 24 and unknown ids), and the
// topic "<program folder>config.chm::/<page>" (cut to 255 characters).
const char* blockHelpPage(int32_t typeId);
std::string blockHelpTopic(int32_t typeId);
void openBlockHelpPage(int32_t typeId);
// Who shows a help topic; empty: the desktop. Returns the one before (tests).
using HelpViewer = std::function<void(const std::string& topic)>;
HelpViewer setHelpViewer(HelpViewer viewer);
