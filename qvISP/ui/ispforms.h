// The firmware loader's windows: the main window with its settings, its
// sub-forms and its log; the scanning form; the flashing form over the
// flashing job; the HEX file error dialog; and the program's start.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "commDlgs/commportdlg.h"
#include "forms_src/form.h"
#include "qvISP/flashjob.h"
#include "qvISP/isplog.h"
#include "qvISP/ispmodels.h"
#include "qvISP/ispsettings.h"

class HexFileReader;
class qvNet;

constexpr const char* kIspVersion = "4.50";

// errormsgform: "qvISP Hex File Error" with the text, 50 units right of and
// below the parent's top-left corner; "Ok" closes it.
void showHexFileError(Form* parent, const char* text);
// The same dialog with a caption of the caller's.
void showIspError(Form* parent, const char* caption, const char* text);

// The scanning form ("Scanning Dialog"), run modally: one address a tick.
void runIspScanningForm(Form* parent, DlgParent* logger, qvNet* net, const char* addressText, const IspOem* oem);

// The flashing form ("Flashing Dialog") over dialog 174: the job's window.
class FlashingForm : public Form, public FlashJobHost {
 public:
  FlashingForm(Form* parent, FlashJobSetup setup);
  ~FlashingForm() override;
  void timer() override;
  void usermsg(intptr_t wparam, intptr_t lparam) override;
  bool Action(int id) override;

  void showStatus(const char* text) override;
  void showBar(int32_t percent) override;
  int32_t askMismatch(const char* text) override;
  void showFileRefusal(const char* text) override { showHexFileError(this, text); }
  void post(FlashReport report) override { PostUserMsg(static_cast<intptr_t>(report), 0); }
  void pause(int32_t ms) override;
  void finished() override { Close(); }

  FlashJob& job() { return *job_; }

 private:
  std::unique_ptr<FlashJob> job_;
};

class ISPMainForm : public Form, public COMMPortDefDlgParent, public DlgParent {
 public:
  ISPMainForm(IspOem oem, std::string settingsPath);
  ~ISPMainForm() override;

  bool Action(int id) override;
  bool newvalue(int id, FormValue& value, int ix) override;
  bool newselect(int id, int ix, int select) override;
  void portDefChanged() override {}
  std::string logText(int kind, const char* message) override { return log_.logText(kind, message); }

  const IspSettings& settings() const { return settings_; }
  const std::string& logText() const { return log_.text(); }
  // The job's pauses (tests shorten them).
  void setTiming(const FlashTiming& timing) { timing_ = timing; }

 private:
  void showSettings();
  qvNet* prepareNet();
  bool addressesValid();
  void scan();
  void flash();
  void browse();
  // Where the current kind reaches the devices: the serial port's name,
  // "host:port", or "Veynet(host)".
  std::string where() const;

  IspOem oem_;
  std::string settingsPath_;
  IspSettings settings_;
  IspLog log_;
  FlashTiming timing_;
  std::unique_ptr<COMMPortDefDlg> subForms_[4];
  COMMPortDefDlg* shown_ = nullptr;
  std::unique_ptr<qvNet> nets_[4];
  qvNet* current_ = nullptr;
};

// The program's start: the debug log line, the OEM text, the main window.
bool ispAppInit(const char* commandLine);
