// The viewer page: a hosted control that shows one graphic page live. The
// workbench registers it as control 129 (its page pane in run mode), the
// stand-alone viewer as 1005. The host hands itself over through the
// control's Query (a ViewerqvParent*) and gets the Viewerqv back.
#pragma once

#include <cstdint>
#include <vector>

#include "Hist/pointitemdatamgr.h"
#include "model/defcord.h"

class PageDef;

constexpr int kWorkbenchViewerControlId = 129;
constexpr int kViewerProgramControlId = 1005;
// The user message a host posts itself to open the page a link named.
constexpr int kGoToPageMessage = 3211;

class Viewerqv {
 public:
  virtual ~Viewerqv() = default;
  // Shows the page, or none (null); the page is not owned.
  virtual void SetPage(PageDef* page) = 0;
  // Lays the page out again when its scale changed, then does the pending
  // update. Only while a page is shown.
  virtual void Refresh() = 0;
  // One step of the host's 50 ms timer.
  virtual void Tick() = 0;
};

class ViewerqvParent {
 public:
  virtual ~ViewerqvParent() = default;
  // Opens the named page (the host copies the name and posts itself 3211).
  virtual void GoToPage(const char* name) = 0;
  // The project's text of a block of a device (256 characters).
  virtual void GetBlockText(DefCord device, int32_t block, char* text) = 0;
  // The text that begins the page footer.
  virtual const char* GetTitle() = 0;
  // How the page's devices answered their last reads, on the tick after a
  // device was read (the reads run on a thread of their own). The host may
  // not change the viewer's page from here.
  virtual void DevicesRead(const std::vector<DeviceRead>& reads) { (void)reads; }
};

// Registers the control's factory under the id.
void registerViewerqvControl(int controlId);
