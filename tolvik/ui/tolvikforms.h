// The forms of the Modbus test utility: the main window (`TolvikMainForm`,
// base `MbDlgParent`) and the four pages of its tab control, each a child
// form implementing `MbDlgChild`. The window owns the transport and hands
// it to each page; the pages' and the server's threads reach it directly,
// never through a window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "forms_src/form.h"
#include "tolvik/mbtransactor.h"
#include "tolvik/posted.h"
#include "tolvik/tolvikcomm.h"
#include "tolvik/tolvikfiles.h"

// The main window's base: a form that lets one page request run at a time.
class MbDlgParent : public Form {
 public:
  using Form::Form;
  // One page request at a time: false while another runs. The window
  // greys the pages' Send buttons meanwhile.
  bool BeginPageRequest();
  void EndPageRequest();
  bool PageRequestRunning() const { return pageRequest_; }

 protected:
  virtual void pageRequestChanged(bool) {}

 private:
  bool pageRequest_ = false;  // window thread only
};

// A page of the main window's tab control.
class MbDlgChild {
 public:
  virtual ~MbDlgChild() = default;
  // Moves the page to (x + 1, y + 8), sizes it to (width - 2, height - 10)
  // and shows it.
  virtual void Place(int x, int y, int width, int height) = 0;
  virtual void Hide() = 0;
  virtual void Refresh() {}
  virtual void SetActive(bool) {}
  // The page as a form.
  virtual Form* PageForm() = 0;
};

// Each page runs its requests (the server page its connections' requests)
// on the transport it is handed, which outlives it.
MbDlgChild* newMBDlgGeneral(MbDlgParent* parent, MbTransactor& transport);
MbDlgChild* newMBDlgReadRegs(MbDlgParent* parent, MbTransactor& transport);
MbDlgChild* newMBDlgWriteReg(MbDlgParent* parent, MbTransactor& transport);
MbDlgChild* newMBDlgServer(MbDlgParent* parent, MbTransactor& transport);

constexpr int kTolvikPageCount = 4;
constexpr const char* kTolvikVersion = "4.50";

class TolvikMainForm : public MbDlgParent {
 public:
  // appName: the application name of the OEM text.
  explicit TolvikMainForm(const std::string& appName);
  ~TolvikMainForm() override;

  bool Action(int id) override;
  bool newvalue(int id, FormValue& value, int ix) override;
  bool newselect(int id, int ix, int select) override;
  void usermsg(intptr_t wparam, intptr_t lparam) override;
  void sized() override;
  void pageRequestChanged(bool running) override;
  bool closing() override;

  // For the tests and the pages.
  TolvikComm& Comm() { return comm_; }
  const TolvikSettings& Settings() const { return settings_; }
  MbDlgChild* Page(int index) { return index >= 0 && index < kTolvikPageCount ? pages_[index].get() : nullptr; }
  int CurrentPage() const { return settings_.tabIndex; }
  std::string SettingsPath() const { return settingsPath_; }

 private:
  void applyCommKind();
  void showKindControls();
  void fillPortList(int variant);
  void openSerialFromIndexes();
  void keepPortName(const char* name);
  void tellPortPath();
  void giveVeyNet();
  void placePage(int index);
  void setFieldText(int id, const char* text);

  TolvikComm comm_;
  TolvikSettings settings_;
  std::string appName_;
  std::string settingsPath_;
  // The serial port when the fixed list does not name it (kept in the key
  // store beside the settings file); empty when the port index names it.
  std::string portPath_;
  std::unique_ptr<MbDlgChild> pages_[kTolvikPageCount];
  bool availableOnly_ = true;
  bool filling_ = false;
  // The OUT and IN lines as the transport's threads leave them.
  Posted<TolvikLines> lines_;
};

class MBServer;
// The server of the "Server Gateway" page, or null for another page.
MBServer* serverOfPage(MbDlgChild* page);

// The program's init: the OEM text, then the main window. False (with the
// reason on the standard output) when the program cannot start.
bool tolvikAppInit(const char* commandLine);
// The open main window, or null.
TolvikMainForm* tolvikMainForm();
