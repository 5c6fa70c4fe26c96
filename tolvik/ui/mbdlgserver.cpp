// MBDlgServerImpl: the page "Server Gateway": its settings, the server's
// switch and the view of the log. The server runs its connections on the
// transport the page is handed and writes to the log (`ServerGatewayLog`)
// from their threads; the page shows the log on the window thread.
#include <string>

#include "forms_src/itemdef.h"
#include "qvtoolslib/textutil.h"
#include "tolvik/mbpagework.h"
#include "tolvik/mbserver.h"
#include "tolvik/serverlog.h"
#include "tolvik/tolvik_ids.h"
#include "tolvik/tolvikfiles.h"
#include "tolvik/ui/mbpage.h"
#include "tolvik/ui/tolvikforms.h"

namespace {

constexpr intptr_t kMsgLog = 101;

const AnyItemDef kGroup(IDC_SRV_GROUP, kOptGrowWidth);
const AnyItemDef kLogGroup(IDC_SRV_LOG_GROUP, kOptGrowWidth | kOptGrowHeight);
const EditItemDef kLog(IDC_SRV_LOG, 0, kOptGrowWidth | kOptGrowHeight);
const EditItemDef kPort(IDC_SRV_PORT, EditItemDef::kImmediate, 0);
const EditItemDef kSrvUser(IDC_SRV_USER, EditItemDef::kImmediate, 0);
const EditItemDef kSrvPassword(IDC_SRV_PASSWORD, EditItemDef::kImmediate, 0);
const ItemDef* const kServerDefs[] = {&kGroup, &kLogGroup, &kLog, &kPort, &kSrvUser, &kSrvPassword, nullptr};

class MBDlgServerImpl : public MbPageForm {
 public:
  MBDlgServerImpl(MbDlgParent* parent, MbTransactor& transport)
      : MbPageForm(IDD_MB_SERVER, kServerDefs, parent, transport) {
    // The server's threads only leave lines in the log and post.
    log_.SetWake([this]() { PostUserMsg(kMsgLog, 0); });
    server_.reset(newMBServer(transport_, &log_, readServerGatewayLimits()));
    path_ = tolvikFilePath("MBServer.dat");
    readServerGatewaySettings(path_, s_);
    Filling f(this);
    SetNum(IDC_SRV_PORT, s_.port);
    SetText(IDC_SRV_USER, s_.user);
    SetText(IDC_SRV_PASSWORD, s_.password);
  }
  ~MBDlgServerImpl() override {
    // Connections end before the page they log to goes.
    if (server_) server_->Stop();
    server_.reset();
  }

  bool newvalue(int id, FormValue& v, int) override {
    if (filling_) return true;
    if (id == IDC_SRV_PORT) s_.port = typedNumber(v.Text());
    if (id == IDC_SRV_USER) copyString(s_.user, v.Text(), kTolvikTextSize);
    if (id == IDC_SRV_PASSWORD) copyString(s_.password, v.Text(), kTolvikTextSize);
    return true;
  }
  bool newselect(int id, int, int select) override {
    if (filling_ || id != IDC_SRV_RUN) return true;
    if (select != 0) {
      start();
    } else {
      stop();
    }
    return true;
  }
  void Place(int x, int y, int width, int height) override {
    clearLog();
    MbPageForm::Place(x, y, width, height);
  }
  // Leaving the page turns the server off.
  void Hide() override {
    if (running_) {
      Filling f(this);
      SetNum(IDC_SRV_RUN, 0);
      stop();
    }
    MbPageForm::Hide();
  }
  void usermsg(intptr_t wparam, intptr_t) override {
    if (wparam == kMsgLog) SetText(IDC_SRV_LOG, log_.Take().c_str());
  }

  MBServer* Server() { return server_.get(); }

 private:
  void clearLog() {
    log_.Clear();
    SetText(IDC_SRV_LOG, "");
  }
  void start() {
    writeServerGatewaySettings(path_, s_);
    clearLog();
    // A port out of range would listen on another port (0 lets the system
    // choose one, which the log shows).
    std::string refusal;
    const bool portOk = checkTyped(s_.port, "TCP Port", 0, 65535, refusal);
    if (!portOk) log_.Log(refusal.c_str());
    if (portOk && server_ && server_->Start(s_)) {
      running_ = true;
      log_.Log("Server On");
      for (int id : {IDC_SRV_PORT, IDC_SRV_USER, IDC_SRV_PASSWORD}) Enable(id, false);
    } else {
      Filling f(this);
      SetNum(IDC_SRV_RUN, 0);
    }
  }
  void stop() {
    if (server_) server_->Stop();
    running_ = false;
    log_.Log("Server Off");
    for (int id : {IDC_SRV_PORT, IDC_SRV_USER, IDC_SRV_PASSWORD}) Enable(id, true);
  }

  // Declared before the server, which writes to it until it is gone.
  ServerGatewayLog log_;
  std::unique_ptr<MBServer> server_;
  std::string path_;
  ServerGatewaySettings s_;
  bool running_ = false;
};

}  // namespace

MbDlgChild* newMBDlgServer(MbDlgParent* parent, MbTransactor& transport) {
  return new MBDlgServerImpl(parent, transport);
}
MBServer* serverOfPage(MbDlgChild* page) {
  auto* p = dynamic_cast<MBDlgServerImpl*>(page);
  return p != nullptr ? p->Server() : nullptr;
}
