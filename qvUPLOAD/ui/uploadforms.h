// The field utility's windows: the main window with its command frame, the
// error dialog, the device forms (one device per timer tick) with their
// progress form, the scanning form, and the program upload's chooser and
// page-by-page progress form.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "commDlgs/commportdlg.h"
#include "forms_src/form.h"
#include "model/asyncprogress.h"
#include "fieldcore/fieldops.h"
#include "qvUPLOAD/nvops.h"
#include "fieldcore/uploadlog.h"
#include "fieldcore/uploadsettings.h"

class qvNet;
class QVProgrammer;

constexpr const char* kUploadVersion = "4.50";

// The error dialog (522): title, message, "Ok"; modal over parent's centre.
void showUploadError(Form* parent, const char* title, const char* message);

// The common shape of the six device forms.
class ProgressForm;
class UploadOpForm : public Form {
 public:
  UploadOpForm(int templateId, const char* title, std::vector<int32_t> addresses, Form* parent,
               AppMsgLogger* logger, qvNet* net, bool single = false, const ItemDef* const* defs = nullptr);
  ~UploadOpForm() override;
  bool Action(int id) override;
  bool newvalue(int id, FormValue& value, int ix) override;
  void timer() override;
  // Runs the form modally; true when no device failed.
  bool runModal();
  // Called by the progress form's completion and "Stop".
  void ownerStop();

 protected:
  // One device; false when it failed (the form logs and marks it).
  virtual bool request(int32_t address) = 0;
  virtual const char* successFormat() const = 0;
  void startRun();
  void report(int done, int total);

  AppMsgLogger* logger_;
  qvNet* net_;
  std::vector<int32_t> addresses_;
  std::vector<int32_t> selected_;
  DeviceRun run_;
  bool single_;
  std::string title_;
  ProgressForm* progress_ = nullptr;
};

bool runClearNVForm(const std::vector<int32_t>& addresses, Form* parent, AppMsgLogger* logger, qvNet* net);
bool runDevResetForm(const std::vector<int32_t>& addresses, Form* parent, AppMsgLogger* logger, qvNet* net);
bool runDateTimeForm(const std::vector<int32_t>& addresses, Form* parent, AppMsgLogger* logger, qvNet* net);
bool runSetBaudRateForm(const std::vector<int32_t>& addresses, Form* parent, AppMsgLogger* logger, qvNet* net);
bool runReadNVForm(const std::vector<int32_t>& addresses, Form* parent, AppMsgLogger* logger, qvNet* net);
bool runWriteNVForm(const std::vector<int32_t>& addresses, char (&programPath)[kUploadTextSize], Form* parent,
                    AppMsgLogger* logger, qvNet* net);
void runScanningForm(const char* addressText, Form* parent, AppMsgLogger* logger, qvNet* net,
                     const std::vector<std::string>& models);

// The open-file dialog for a program file, starting at the path's folder
// with its file name preset; a chosen file becomes the path and edit 1407.
void browseProgramFile(Form* form, char (&path)[kUploadTextSize]);

// The program upload.
bool runGetUploadsInfoForm(const std::vector<int32_t>& addresses, Form* parent, char (&path)[kUploadTextSize],
                           std::vector<int32_t>& selected);
bool runProgForm(Form* parent, int x, int y, QVProgrammer* uploader, std::string& error);

// The program-wide baud-rate index (1, "19200", at start).
int32_t& uploadRateIndex();

class UPLOADMainForm : public Form, public COMMPortDefDlgParent, public AppMsgLogger {
 public:
  UPLOADMainForm(UploadOem oem, std::string settingsPath);
  ~UPLOADMainForm() override;

  bool Action(int id) override;
  bool newvalue(int id, FormValue& value, int ix) override;
  bool newselect(int id, int ix, int select) override;
  void sized() override;
  void portDefChanged() override {}
  void logText(int level, const char* message) override;

  void uploadProgram();
  bool uploadToDevice(QVProgrammer* uploader);
  const UploadSettings& settings() const { return settings_; }
  const std::string& logText() const { return log_.text(); }

 private:
  void showMethod();
  qvNet* prepareNet();
  bool command(int id);
  void saveSettings();
  void refreshWriteNvText();
  void copyToFile();

  UploadOem oem_;
  std::string settingsPath_;
  UploadSettings settings_;
  UploadLog log_;
  std::unique_ptr<COMMPortDefDlg> subForms_[3];
  COMMPortDefDlg* shown_ = nullptr;
  std::unique_ptr<qvNet> nets_[3];
  qvNet* active_ = nullptr;
  // Where the resizing rules start from: the window's size and each moving
  // control's place at construction.
  struct ItemPlace {
    int id, x, y, cx, cy;
  };
  int baseWidth_ = 0, baseHeight_ = 0;
  std::vector<ItemPlace> places_;
};

// The program's start: the OEM text, then the main window.
bool uploadAppInit(const char* commandLine);
