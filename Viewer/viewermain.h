// The stand-alone viewer: its start-up and its one window, which shows the
// pages of a project live through the viewer page control (1005).
#pragma once

#include "QVAPPS/live/viewerqv.h"
#include "forms_src/form.h"
#include "qvtoolslib/msgmgr.h"

constexpr int kViewerLogPort = 9903;

class PageDef;

class ViewerMainForm : public Form, public MsgBase, public ViewerqvParent {
 public:
  explicit ViewerMainForm(const char* cmdLine);

  // Form
  bool Action(int id) override;
  bool newvalue(int id, FormValue& value, int ix) override;
  void sized() override;
  void timer() override;
  void usermsg(intptr_t wparam, intptr_t lparam) override;
  // ViewerqvParent
  void GoToPage(const char* name) override;
  void GetBlockText(DefCord device, int32_t block, char* text) override;
  const char* GetTitle() override { return oemName_; }

  // Why the viewer could not start (empty when it did).
  const char* Failure() const { return failure_; }

 private:
  bool loadFromResources();
  bool loadFromFile(const char* path, const char* homePage);
  void fail(const char* format, const char* detail);
  void showPendingPage();

  Viewerqv* viewer_ = nullptr;
  PageDef* page_ = nullptr;
  int32_t homePage_ = -1;
  char pendingPage_[256] = {};
  char appName_[256] = {};
  char oemName_[256] = {};
  char failure_[512] = {};
};

// The viewer's init hook (the forms framework's WinMain calls it).
bool viewerAppInit(const char* cmdLine);
// After the message loop: releases the project, the recorder and the log,
// and gives the program's exit status (1 when the viewer could not start).
int shutdownViewer();
