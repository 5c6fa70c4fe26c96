// IODEVHistory: the "History" tab of a device (dialog 235). The left list
// holds every block of the device as a chartable parameter; the chosen ones
// are kept with the device (record 2007 version 101 under
// "IODEV_HIST_SEL_LIST") and charted by the history control 1928. A live
// window follows the present; history is asked for only when the window
// moved or changed size by more than 1 % of its span, or went back.
//
// Any tab host may hold it: build it on the host's form, hand it the device
// (setCord) and place, show and hide it as a pane. The history control must
// be registered under 1928 (registerDevHistqvControl) before it is built.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Graphics/devhistqv.h"
#include "Hist/histparmmgr.h"
#include "QVAPPS/live/lists/histrequest.h"
#include "editor/qvdevpage.h"
#include "forms_src/form.h"
#include "model/histtimewindow.h"
#include "model/project_mgr.h"
#include "qvtoolslib/msgmgr.h"

class DeviceDef;
struct HistItemFetch;

// Makes the parameter manager over the blocks' addresses (the caller owns
// it); the default is createHistParmMgr.
using HistParmMgrMaker = std::function<HistParmMgr*(const std::vector<DefCord>& points)>;

class IODEVHistory : public QVDevPage, public Form, public DevHistqvParent, public MsgBase {
 public:
  explicit IODEVHistory(Form* parent, HistParmMgrMaker maker = {});
  ~IODEVHistory() override;

  // AppPage / QVDevPage
  void show() override;
  void place(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void hide() override;
  bool command(int32_t) override { return false; }
  void setCord(DefCord cord) override;

  // DevHistqvParent
  void Resized() override;
  void TimeWindowChanged(const HistTimeWindow* window) override;

  // Form
  bool Action(int id) override;
  bool newvalue(int id, FormValue& value, int ix) override;
  bool newselect(int id, int ix, int select) override;
  void timer() override { chartStep(); }

  // One step of the chart (the form's timer): the manager's poll, the live
  // window's advance, the arrival of asked-for data, a new request.
  void chartStep();
  void collapse();
  void expand();

  // State, for the tests and the host.
  bool Shown() const { return shown_; }
  bool Ready() const { return ready_; }
  bool Loading() const { return loading_; }
  bool Expanded() const { return expanded_; }
  DeviceDef* Device() const { return device_; }
  HistParmMgr* Manager() const;
  const HistTimeWindow& TimeWindow() const { return window_; }
  DevHistqv* Chart() const { return chart_; }

 private:
  void refresh();
  void fillList();
  void restoreSelection(HistParmMgr& manager);
  bool deviceReady();
  void passSelection();
  void saveSelection();
  void redrawChart();

  HistParmMgrMaker maker_;
  DeviceDef* device_ = nullptr;
  DefCord cord_;
  DevHistqv* chart_ = nullptr;
  // The manager with the flag its thread sets; a new one comes with every
  // refresh, so a late answer to the old one's request lands in the old flag.
  std::unique_ptr<HistItemFetch> fetch_;
  HistTimeWindow window_;
  bool shown_ = false;
  bool expanded_ = true;
  bool ready_ = false;
  bool loading_ = false;
  bool reload_ = true;
  bool filling_ = false;
  HistRequestSpan last_;
};

IODEVHistory* newIODEVHistory(Form* parent);
