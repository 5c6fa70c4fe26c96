// The parts of the field utility's forms that need no window: the OEM
// lists, where the error dialog goes, the device-by-device run with its
// abort rule, the baud-rate requests, the address change's check and the
// scan's line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/devrecords.h"
#include "runtime/devcommands.h"

class AppMsgLogger;
class qvNet;

// The OEM text's keys as the utility reads them. The two lists start as the
// suite's built-in model names and firmware search texts (models 0..23).
struct UploadOem {
  UploadOem();
  std::vector<std::string> shortHwCoreNames;
  std::vector<std::string> hexFileSearch;
  std::string applicationName = "DEBUGqvUPLOAD";
};
// Lists split at blanks, commas, tabs and line ends (readOemList of
// model/oemlists.h); a key whose value is only separators keeps its
// default.
void readUploadOem(const char* text, UploadOem& oem);

// The offset of a dialog of size own over a parent of size parent: centred,
// but never 10 or less and never past the parent's far edge.
int32_t errorDialogOffset(int32_t parent, int32_t own);

// The devices of an operation form, one a tick. abort() never clears a
// failure already recorded; an abort by itself reports no failure.
class DeviceRun {
 public:
  void start(std::vector<int32_t> selected);
  bool running() const { return running_; }
  bool failed() const { return failed_; }
  void fail() { failed_ = true; }
  // The device of this tick, or false (and running cleared) when done.
  bool next(int32_t& address);
  int32_t index() const { return index_; }
  int32_t count() const { return static_cast<int32_t>(selected_.size()); }
  void advance() { ++index_; }
  // True when a run was under way ("Operation Aborted" is due).
  bool abort();
  void finish() { running_ = false; }

 private:
  std::vector<int32_t> selected_;
  int32_t index_ = 0;
  bool running_ = false;
  bool failed_ = false;
};

// Baud rates of the device ports, index 0..4 (the table's value is index + 1).
extern const char* const kBaudRateTexts[kBaudRateCount];
// The three requests of a rate change (parameter mode, register 12 or 13,
// reset: cmdSetBaudRate); false with the failing result's text.
bool setDeviceBaudRate(qvNet* net, int32_t address, int32_t port, int32_t rateIndex, std::string& error);

// A Modbus unit address (1..247) to another one.
bool addressChangeValid(int32_t current, int32_t next);

// "Device(%d) \t%s-V%d \tProg:%s \tS/N:%u" for an answer.
std::string scanLineText(int32_t address, const DeviceIdentRecord& ident, const std::vector<std::string>& models);
