// Multi-device flashing from the comm pane's "Update Firmware": the
// network controller runs the flash jobs of its comm's devices itself and
// reports them through FlashStatus and GetFlashLog.
//
// ComFlashingForm (dialog 531) flashes the selected devices group by group,
// one group per hardware model, each from the HEX file whose name fits the
// model; ComViewFlashingForm (dialog 532) follows a job already running.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "forms_src/form.h"
#include "model/controllerrt.h"

class HexFileReader;

// One model's devices (Modbus addresses in selection order) and its HEX
// file name (empty until found).
struct FlashModelGroup {
  std::vector<int32_t> addresses;
  std::string hexFile;
};
// By hardware model code; the form always works on the first entry.
using FlashModelGroups = std::map<uint8_t, FlashModelGroup>;

// The form has ten file rows: more groups are refused.
constexpr int kFlashFileRows = 10;

// The HEX file of a model among the names given (listing order): the
// first name holding the model's search text (any case), replaced by a
// later one only when that one's last run of digits is greater.
std::string chooseHexFile(const std::vector<std::string>& names, const char* searchText);
// The search text of a hardware model code (the OEM's HexFileSearchStr of
// its device type).
const char* hexSearchTextOfModel(uint8_t model);

class ComFlashingForm : public Form {
 public:
  ComFlashingForm(Form* parent, ControllerRT* runtime, DefCord comm, FlashModelGroups groups);
  ~ComFlashingForm() override;
  ComFlashingForm(const ComFlashingForm&) = delete;
  ComFlashingForm& operator=(const ComFlashingForm&) = delete;

  bool Action(int id) override;
  void timer() override;

  // State, for the tests.
  bool running() const { return running_; }
  bool closeRequested() const { return closeRequested_; }
  const std::string& log() const { return log_; }
  size_t groupsLeft() const { return groups_.size(); }
  size_t readersLeft() const { return readers_.size(); }
  const char* currentFile() const;

 private:
  void findFiles();
  void layOut(int groups);
  void showRows();
  void startGroup();
  void poll();
  void dropFirstGroup();
  void appendFlashLog();
  void appendLog(const char* text);
  void browse(int row);
  bool hasMultipleDevices() const;

  ControllerRT* runtime_;
  DefCord comm_;
  FlashModelGroups groups_;
  std::vector<std::unique_ptr<HexFileReader>> readers_;
  size_t currentReader_ = 0;
  bool running_ = false;
  bool closeRequested_ = false;
  int pressCount_ = 0;
  int pollCounter_ = 0;
  int32_t lastDevice_ = -1;
  int32_t totalDevices_ = 0;
  int32_t doneDevices_ = 0;
  int32_t doneDevicesReported_ = 0;
  std::string log_;
  std::string folder_;
};

class ComViewFlashingForm : public Form {
 public:
  // The runtime is looked up through the project at every poll: the form
  // lives on unseen and must not hold one that a rebuild replaced.
  ComViewFlashingForm(Form* parent, DefCord comm, const char* text);
  bool Action(int id) override;
  void timer() override;
  bool polling() const { return polling_; }
  // Views another job (or the same one again) from its start.
  void restart(DefCord comm, const char* text);

 private:
  DefCord comm_;
  char header_[256] = {};
  bool polling_ = true;
  int pollCounter_ = 0;
};

// Runs ComFlashingForm modally, owned by the window the parent (a pane)
// sits in: that whole window is disabled beneath it.
void runComFlashing(Form* parent, ControllerRT* runtime, DefCord comm, FlashModelGroups groups);
// Shows a ComViewFlashingForm with the text as header and caption over the
// window the parent sits in; returns at once. The form is that window's
// child and goes with it; its form of an earlier view is shown again
// rather than a second one made.
ComViewFlashingForm* showViewFlashing(Form* parent, DefCord comm, const char* text);
