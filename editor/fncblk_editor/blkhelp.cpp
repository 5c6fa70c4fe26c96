// The help pages of the block types inside the program's help file.
#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include "editor/fncblk_editor/fncblkeditorhlp.h"
#include "model/fncblkdef.h"
#include "qvtoolslib/pathparts.h"
#include "qvtoolslib/textutil.h"

namespace {

// Indexed by block type id, so the order is fixed: entry 8 is the PID page and entry 25 the clock
// page. If kBlockTypeCount grows, a page must be added too, because the language fills missing
// entries with null pointers.
const char* const kHelpPages[kBlockTypeCount] = {
    "",
    "dev_prog_func_AnalogInput.htm",
    "dev_prog_func_AnalogOutput.htm",
    "dev_prog_func_DigitalInput.htm",
    "dev_prog_func_DigitalOutput.htm",
    "dev_prog_func_av.htm",
    "dev_prog_func_dv.htm",
    "dev_prog_func_fx.htm",
    "dev_prog_func_pid.htm",
    "dev_prog_func_pwm.htm",
    "dev_prog_func_lvd.htm",
    "dev_prog_func_pul.htm",
    "dev_prog_func_ctr.htm",
    "dev_prog_func_sys.htm",
    "dev_prog_func_rav.htm",
    "dev_prog_func_rdv.htm",
    "",
    "dev_prog_func_AVsel.htm",
    "dev_prog_func_DVsel.htm",
    "dev_prog_func_tst.htm",
    "dev_prog_func_AND.htm",
    "dev_prog_func_OR.htm",
    "dev_prog_func_dly.htm",
    "dev_prog_func_tbl.htm",
    "",
    "dev_prog_func_clk.htm",
    "dev_prog_func_snp.htm",
    "NC_prog_func_WV.htm",
    "NC_prog_func_WFV.htm",
    "dev_prog_func_txt.htm",
    "dev_prog_func_scan.htm",
    "dev_prog_func_fxDigital.htm",
    "dev_prog_func_rtc.htm",
    "dev_prog_func_sched.htm",
    "dev_prog_func_CounterInput.htm",
    "dev_prog_func_FrequencyInput.htm",
    "dev_prog_func_wav.htm",
    "dev_prog_func_wdv.htm",
    "dev_prog_func_em.htm",
    "dev_prog_func_Admin.htm",
    "dev_prog_func_Bright.htm",
};

constexpr int kTopicSize = 256;  // 255 characters and the terminator

// The one viewer that setHelpViewer replaces and openBlockHelpPage calls; it is constructed at
// first use.
HelpViewer& viewer() {
  static HelpViewer v;
  return v;
}

// The help file opens at the page's anchor in whatever the desktop uses for it.
void openWithDesktop(const std::string& topic) {
  // Without a "::/" the search gives npos and the whole topic is taken as the file.
  std::string file = topic.substr(0, topic.find("::/"));
  QUrl url = QUrl::fromLocalFile(QString::fromStdString(file));
  size_t at = topic.find("::/");
  // The 3 skips the "::/" itself, so "config.chm::/dev_prog_func_pid.htm" gives the fragment
  // "dev_prog_func_pid.htm".
  if (at != std::string::npos && at + 3 < topic.size()) url.setFragment(QString::fromStdString(topic.substr(at + 3)));
  QDesktopServices::openUrl(url);
}

}  // namespace

const char* blockHelpPage(int32_t typeId) {
  // Both ends are tested, so an id of -1 or kBlockTypeCount does not read outside the table.
  return typeId >= 0 && typeId < kBlockTypeCount ? kHelpPages[typeId] : "";
}

std::string blockHelpTopic(int32_t typeId) {
  char topic[kTopicSize];
  // No separator is put between folder and file name, so the path part has to end with its own.
  formatToBuffer(topic, sizeof topic, "%sconfig.chm::/%s", getModulePathPart(3), blockHelpPage(typeId));
  return topic;
}

// Hands back the previous viewer, so a caller can restore it later.
HelpViewer setHelpViewer(HelpViewer v) {
  HelpViewer old = std::move(viewer());
  viewer() = std::move(v);
  return old;
}

void openBlockHelpPage(int32_t typeId) {
  std::string topic = blockHelpTopic(typeId);
  if (viewer()) {
    // A viewer gets the topic unsplit; only the desktop route takes it apart.
    viewer()(topic);
  } else {
    openWithDesktop(topic);
  }
}
