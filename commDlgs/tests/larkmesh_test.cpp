// The Lark Mesh coordinator through a real Lark Mesh comm of a controller
// run inside the program: the comm's own transport on one end of a socat
// pseudo-terminal pair, a libmodbus RTU server playing the coordinator at
// unit 240 on the other. The radio code and the sub-form reach it only
// through the runtime's raw transaction.
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "commDlgs/larkmeshradio.h"
#include "runtime/rtqvnetwrapper.h"
#include "commdlg_fixture.h"
#include "common_dlgs/commondlgs_ids.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "runtime/commrtdev.h"
#include "runtime/ctrlrtlocal.h"
#include "qvtoolslib/mbresult.h"
#include "testing/fakes/model/fakecontrollerrt.h"
#include "testing/fakes/model/fakeproject.h"
#include "testing/fakes/runtime/fakeqvnet.h"
#include "testing/modbusrtuserver.h"
#include "testing/ptypair.h"
#include "testing/runtime/localrt_fixture.h"

namespace {

using namespace cdtest;

constexpr uint16_t kRadioMac = 0xBEEF;
constexpr uint16_t kOtherMac = 0x1111;
// Up to the own register of the radio in slot 39 (1012 + 39000).
constexpr int kCoordinatorRegisters = 40100;

// Wires the whole path for each test: the coordinator server on end b, the comm's transport on end
// a, the runtime above it, and lookup_ and net_ as the two ways in. Tests of the radio code use
// net_; tests of the sub-form give it lookup_. The server's request log then shows what really
// went over the line.
class LarkMeshPeer : public LocalRTFixture {
 protected:
  static void SetUpTestSuite() { registerHostTemplate(); }

  void SetUp() override {
    ASSERT_TRUE(pty_.ready());
    server_ =
        std::make_unique<ModbusRtuTestServer>(pty_.b(), LarkMeshRadio::kCoordinatorAddress, kCoordinatorRegisters);
    ASSERT_TRUE(server_->running());
    def_.reset(newControllerDef(CT_LOCAL, 0, "Ctrl"));
    CountedPtr<CommDef> mesh(newCommDef(PK_LARKMESH, 0, "Mesh"));
    mesh->getPortDef()->larkmesh()->setCommPort(pty_.a().c_str());
    mesh->getPortDef()->larkmesh()->setMacAddress(kRadioMac);
    // The sub-form's Send button maps these two devices, so the tests that click it expect
    // addresses 5 and 6, in this order.
    for (int32_t a : {5, 6}) {
      mesh->addDevice(CountedPtr<DeviceDef>(newDefaultDevice(14, ("Unit" + std::to_string(a)).c_str(), a, 0)), -1);
    }
    def_->addComm(mesh, -1);
    def_->checkAndSetStamp(~0ull, 0x01D7A1B2C3D4E5F6ull);
    // A plain pointer for the tests; the comm lives on in def_, to which it was just added.
    mesh_ = mesh.get();
    // The comm's own transport (the Lark Mesh line), with no scanner thread.
    LocalRTSetup s = setup();
    s.makeComm = [](CommDef* d, RTdata* data, double interval) -> CommRT* {
      CommRTDevSetup dev;
      // A scanner would send requests of its own, and the tests compare the server's log exactly.
      dev.startThread = false;
      return newCommRTDevWith(d, data, interval, dev);
    };
    runtime_ = CountedPtr<ControllerRT>(CreateControllerRTLocalWith(def_.get(), s));
    // The cord is ignored: whichever comm is asked for, this one runtime is the answer. An unknown
    // comm is therefore noticed only by the runtime itself.
    lookup_ = [this](const DefCord&) {
      std::lock_guard<std::mutex> hold(*lock_);
      return RuntimeRef(lock_, runtime_);
    };
    net_.reset(newRTqvNetWrapper(lookup_, mesh_));
    host_ = std::make_unique<Form>(kHostTemplate);
    host_->Show();
  }
  void TearDown() override {
    // The sub-form is a child of the host's window and goes before it. Qt's deferred deletions are
    // then run here, so that none is left for the next test.
    dlg_.reset();
    host_.reset();
    QCoreApplication::processEvents();
    platform::ui::flushDeferredDeletes();
  }

  // Slot 3, for example, is registers 105 (address) and 106 (MAC). A slot left alone stays at zero
  // and counts as free.
  void setSlot(int slot, uint16_t address, uint16_t mac) {
    server_->SetHoldingRegister(99 + 2 * slot, address);
    server_->SetHoldingRegister(100 + 2 * slot, mac);
  }
  // Start registers of the requests of one function code, in order.
  std::vector<int> requestsOf(int function) {
    std::vector<int> out;
    for (const ModbusRtuTestServer::Request& r : server_->Requests())
      if (r.function == function) out.push_back(r.start);
    return out;
  }
  // Fills the sub-form before showing it, and returns it as its own class so that tests can call
  // timer(), monitoring() and stateIcon().
  CommDlgLarkmesh* showSubForm() {
    dlg_.reset(newCommDlgLarkmesh(host_.get(), &recorder_, lookup_));
    dlg_->showDef(mesh_);
    dlg_->place(0, 0, 440, 150);
    return dynamic_cast<CommDlgLarkmesh*>(dlg_.get());
  }

  // Members are destroyed from last to first: the runtime goes before the server, and the server
  // before the terminal pair that both use.
  PtyPair pty_;
  std::unique_ptr<ModbusRtuTestServer> server_;
  CommDef* mesh_ = nullptr;
  std::shared_ptr<std::mutex> lock_ = std::make_shared<std::mutex>();
  CountedPtr<ControllerRT> runtime_;
  RuntimeLookup lookup_;
  std::unique_ptr<RTqvNetWrapper> net_;
  std::unique_ptr<Form> host_;
  RecordingHost recorder_;
  std::unique_ptr<COMMPortDefDlg> dlg_;
};

// Both addresses are already mapped to this radio, in slots that need not be adjacent, so
// mapDevice returns without writing. The table is read once for the two devices, not once for
// each.
TEST_F(LarkMeshPeer, AFullyMappedCommWritesNothing) {
  setSlot(0, 5, kRadioMac);
  setSlot(7, 6, kRadioMac);
  LarkMeshRadio radio(net_.get(), kRadioMac);
  ASSERT_TRUE(radio.sendMapping({5, 6})) << radio.errorText();
  EXPECT_EQ(requestsOf(3), std::vector<int>{99});
  EXPECT_TRUE(requestsOf(16).empty());
}

// Address 5 is in no slot and takes slot 0, at register 99; address 6 is found in slot 3, at 99 +
// 6 = 105, and only its MAC changes. The last check shows that a newly taken slot is entered in
// the radio's own table too.
TEST_F(LarkMeshPeer, ADeviceOfAnotherRadioMovesInItsOldSlot) {
  setSlot(3, 6, kOtherMac);
  LarkMeshRadio radio(net_.get(), kRadioMac);
  ASSERT_TRUE(radio.sendMapping({5, 6})) << radio.errorText();
  EXPECT_EQ(requestsOf(16), (std::vector<int>{99, 105}));  // 5 into the first free slot, 6 where it was
  EXPECT_EQ(server_->HoldingRegister(99), 5);
  EXPECT_EQ(server_->HoldingRegister(100), kRadioMac);
  EXPECT_EQ(server_->HoldingRegister(105), 6);
  EXPECT_EQ(server_->HoldingRegister(106), kRadioMac);
  EXPECT_EQ(radio.mappings()[0].address, 5);
}

// The slots hold addresses 100 to 139 with a MAC other than 0, so address 5 is neither found nor
// given a free slot. The operation ends there: 6 is not tried and nothing is written.
TEST_F(LarkMeshPeer, FortyForeignSlotsLeaveNoFreeSlot) {
  for (int s = 0; s < LarkMeshRadio::kSlotCount; ++s) setSlot(s, static_cast<uint16_t>(100 + s), kOtherMac);
  LarkMeshRadio radio(net_.get(), kRadioMac);
  EXPECT_FALSE(radio.sendMapping({5, 6}));
  EXPECT_STREQ(radio.errorText(),
               "Can't find a free Coordinator Mapping Slot for \ndev(05) mac(BEEF). Try clearing it first.");
  EXPECT_TRUE(requestsOf(16).empty());
}

// The two texts differ in form: a write gives a colon before the code and ends with the slot, a
// read ends with what was being read. The refused read also has to leave the table empty.
TEST_F(LarkMeshPeer, RefusalsNameTheReadOrTheSlot) {
  LarkMeshRadio radio(net_.get(), kRadioMac);
  server_->SetException(16, 99, 4);
  EXPECT_FALSE(radio.writeMapping(5, kRadioMac, 0));
  EXPECT_STREQ(radio.errorText(), "ExceptionCode:4 Writing Lark Mesh Wireless Mapping 0");
  server_->SetException(3, 99, 2);
  EXPECT_FALSE(radio.readMappings());
  EXPECT_STREQ(radio.errorText(), "ExceptionCode 2 Reading Lark Mesh Wireless Coord Mappings");
  EXPECT_TRUE(radio.mappings().empty());
}

// Two failures above the line: a lookup that finds no runtime, and a runtime that doesn't know the
// comm's name. Both texts have to come through to errorText(), and neither request may reach the
// coordinator.
TEST_F(LarkMeshPeer, ARuntimeFailureCarriesItsText) {
  std::unique_ptr<RTqvNetWrapper> noRuntime(newRTqvNetWrapper([](const DefCord&) { return RuntimeRef(); }, mesh_));
  LarkMeshRadio none(noRuntime.get(), kRadioMac);
  EXPECT_FALSE(none.readMappings());
  EXPECT_STREQ(none.errorText(), "No runtime for the comm's controller Reading Lark Mesh Wireless Coord Mappings");
  // A comm the runtime does not know (renamed and not applied yet).
  mesh_->setName("Renamed");
  LarkMeshRadio radio(net_.get(), kRadioMac);
  EXPECT_FALSE(radio.readMappings());
  // Only the name is looked for, because the rest of the text is the runtime's own wording.
  EXPECT_NE(std::string(radio.errorText()).find("Renamed"), std::string::npos) << radio.errorText();
  EXPECT_TRUE(server_->Requests().empty());
}

// One state of the coordinator and the status that radioStatus has to make of it.
struct StatusCase {
  const char* name;
  int slotOfRadio;  // -1: the radio has no slot
  uint16_t stateWord;
  bool radioAnswers;
  bool tableRefused;
  int32_t status;
};

class LarkMeshStatus : public LarkMeshPeer, public ::testing::WithParamInterface<StatusCase> {};

// Slot 0 belongs to another radio, so the search has to go by the MAC and can't simply take the
// first used slot.
TEST_P(LarkMeshStatus, ReadsTheRadiosState) {
  const StatusCase& c = GetParam();
  setSlot(0, 9, kOtherMac);
  if (c.slotOfRadio >= 0) {
    setSlot(c.slotOfRadio, 5, kRadioMac);
    server_->SetHoldingRegister(199 + 2 * c.slotOfRadio, c.stateWord);
    // Exception 11 is Modbus's code for a gateway whose target device did not respond: the
    // coordinator answers, the radio behind it does not.
    if (!c.radioAnswers) server_->SetException(3, 1012 + 1000 * c.slotOfRadio, 11);
  }
  // The case that uses this has state word 2 and an answering radio, which would give 4; the
  // refused table has to win and give 0.
  if (c.tableRefused) server_->SetException(3, 99, 2);
  LarkMeshRadio radio(net_.get(), kRadioMac);
  EXPECT_EQ(radio.radioStatus(), c.status) << c.name;
}

// Slot 39 tries the far end of the register ranges: its state is in 199 + 78 = 277 and the radio's
// own register is 1012 + 39000 = 40012, still below the server's 40100.
INSTANTIATE_TEST_SUITE_P(Table, LarkMeshStatus,
                         ::testing::Values(StatusCase{"table refused", 2, 2, true, true, 0},
                                           StatusCase{"no slot", -1, 0, true, false, 1},
                                           StatusCase{"state 1", 2, 1, true, false, 3},
                                           StatusCase{"state 2 answering", 39, 2, true, false, 4},
                                           StatusCase{"state 2 silent radio", 2, 2, false, false, 2},
                                           StatusCase{"state 5", 2, 5, true, false, 2}),
                         [](const ::testing::TestParamInfo<StatusCase>& info) {
                           std::string n = info.param.name;
                           // GoogleTest takes only letters, digits and underscores in the name of
                           // a parameterized test.
                           for (char& ch : n)
                             if (ch == ' ') ch = '_';
                           return n;
                         });

// The slots are filled first, so that a clear that skips one shows up in the registers. After No
// or Cancel the log must be empty, which rules out reads as well as writes.
TEST_F(LarkMeshPeer, ClearWritesFortyEmptyPairsOnYesOnly) {
  for (int s = 0; s < LarkMeshRadio::kSlotCount; ++s) setSlot(s, static_cast<uint16_t>(100 + s), kOtherMac);
  showSubForm();
  std::string caption;
  for (int answer : {IDC_DLG_SKIP_DEVICE, IDC_DLG_CANCEL}) {  // No, Cancel
    // Set up before the click, because the dialog has to be answered while the click is still
    // being handled.
    whenShown(IDD_YES_NO_CANCEL, [&caption, answer](Form* f) {
      caption = captionOf(f);
      press(f, answer);
    });
    clickOn(dlg_.get(), IDC_COMM_CLEAR_MAPPING);
    EXPECT_EQ(caption, "Clear Coordinator");
    EXPECT_TRUE(server_->Requests().empty());
  }
  pressWhenShown(IDD_YES_NO_CANCEL, IDC_DLG_CONTINUE);
  clickOn(dlg_.get(), IDC_COMM_CLEAR_MAPPING);
  std::vector<int> expected;
  // Runs from 99 for slot 0 to 177 for slot 39; the order counts, as the slots are cleared one
  // after the other.
  for (int s = 0; s < LarkMeshRadio::kSlotCount; ++s) expected.push_back(99 + 2 * s);
  EXPECT_EQ(requestsOf(16), expected);
  for (int r = 99; r < 179; ++r) EXPECT_EQ(server_->HoldingRegister(r), 0) << r;
}

// The first click meets a full table and has to show the radio's error text in a dialog. The
// second finds slots 4 and 5 free, which are registers 107 and 108, and 109 and 110.
TEST_F(LarkMeshPeer, SendMappingShowsItsErrorAndMapsOtherwise) {
  for (int s = 0; s < LarkMeshRadio::kSlotCount; ++s) setSlot(s, static_cast<uint16_t>(100 + s), kOtherMac);
  showSubForm();
  std::string caption, text;
  whenShown(IDD_ERROR_DIALOG, [&](Form* f) {
    caption = captionOf(f);
    text = textOf(f, IDC_DLG_ERROR_TEXT);
    press(f, 2);
  });
  clickOn(dlg_.get(), IDC_COMM_SEND_MAPPING);
  EXPECT_EQ(caption, "Mapping Error");
  EXPECT_EQ(text, "Can't find a free Coordinator Mapping Slot for \ndev(05) mac(BEEF). Try clearing it first.");

  setSlot(4, 0, 0);  // two free slots: the comm's devices take them in order
  setSlot(5, 0, 0);
  // Emptied so that the text of the first click can't be taken for an error of the second.
  text.clear();
  clickOn(dlg_.get(), IDC_COMM_SEND_MAPPING);
  EXPECT_TRUE(text.empty()) << text;
  EXPECT_EQ(server_->HoldingRegister(107), 5);
  EXPECT_EQ(server_->HoldingRegister(109), 6);
  EXPECT_EQ(server_->HoldingRegister(110), kRadioMac);
}

TEST_F(LarkMeshPeer, MonitorReadsOneTickAfterTheTickThenEveryTwentyFirst) {
  setSlot(2, 5, kRadioMac);
  server_->SetHoldingRegister(199 + 4, 2);
  CommDlgLarkmesh* form = showSubForm();
  clickOn(dlg_.get(), IDC_COMM_MONITOR);
  ASSERT_TRUE(form->monitoring());
  // Before the first reading the picture already shows "not joined".
  EXPECT_EQ(form->stateIcon(), IDI_RADIO_NOT_JOINED);
  EXPECT_FALSE(widgetOfDlg(dlg_.get(), IDC_COMM_RADIO_STATE)->isHidden());
  // Switching on set the count to 20, so this tick takes it to 21 and reads. Slot 2 gives the
  // reads at 99, 199 + 4 = 203 and 1012 + 2000 = 3012; state word 2 and an answer make status 4,
  // the joined picture.
  form->timer();
  EXPECT_EQ(form->stateIcon(), IDI_RADIO_JOINED);
  EXPECT_EQ(requestsOf(3), (std::vector<int>{99, 203, 3012}));
  server_->ClearRequests();
  server_->SetException(3, 99, 2);  // the coordinator refuses the table now
  // The reading set the count back to 0, and these ticks take it to 20 but not past it; the next
  // one reads.
  for (int t = 0; t < 20; ++t) form->timer();
  EXPECT_TRUE(server_->Requests().empty());
  dlg_->hide();  // it goes on while hidden
  form->timer();
  EXPECT_EQ(form->stateIcon(), IDI_RADIO_NOT_JOINED);
  // The refused table ends radioStatus with 0 after a single request, and 0 is shown as not
  // joined.
  EXPECT_EQ(requestsOf(3), std::vector<int>{99});
  clickOn(dlg_.get(), IDC_COMM_MONITOR);
  EXPECT_FALSE(form->monitoring());
  EXPECT_TRUE(widgetOfDlg(dlg_.get(), IDC_COMM_RADIO_STATE)->isHidden());
  server_->ClearRequests();
  // More than the 21 ticks between two readings, so a monitor still running would have sent a
  // request.
  for (int t = 0; t < 30; ++t) form->timer();
  EXPECT_TRUE(server_->Requests().empty());
}

// The comm passed is the same one again: the call to showDef itself ends the monitor and releases
// the button, whether or not the comm differs.
TEST_F(LarkMeshPeer, ShowingAnotherCommSwitchesTheMonitorOff) {
  CommDlgLarkmesh* form = showSubForm();
  clickOn(dlg_.get(), IDC_COMM_MONITOR);
  ASSERT_TRUE(form->monitoring());
  dlg_->showDef(mesh_);
  EXPECT_FALSE(form->monitoring());
  EXPECT_FALSE(buttonOf(dlg_.get(), IDC_COMM_MONITOR)->isChecked());
}

}  // namespace

namespace {

// The workbench's lookup: the open project's runtime of the comm's
// controller, asked for each request; a runtime that refuses the raw
// transaction gives its text with state 3.
struct RefusingRuntime : FakeControllerRT {
  int calls = 0;
  DefCord lastCord;
  // Refuses only when asked to wait, so the text expected below also shows that the wrapper passes
  // true for wait.
  RTStatus CommMBTransaction(DefCord cord, int32_t, const uint8_t*, int32_t, MBResult*&, bool wait) override {
    ++calls;
    lastCord = cord;
    return wait ? RTStatus{kRtDeviceComm, "Comm not running"} : RTStatus{};
  }
};

TEST(RTqvNetWrapper, FindsTheProjectsRuntimeForEachRequest) {
  FakeProject project;
  auto* runtime = new RefusingRuntime;
  project.addController("Home", runtime);
  ControllerDef* home = theProject->controllerOfCord(DefCord::forController("Home"));
  ASSERT_NE(home, nullptr);
  CountedPtr<CommDef> comm(newCommDef(PK_LARKMESH, 0, "Radio"));
  // Puts the comm under "Home", so that its cord leads the project's lookup to the runtime above.
  home->addComm(comm, -1);
  std::unique_ptr<RTqvNetWrapper> net(newRTqvNetWrapper(projectRuntimeLookup(), comm.get()));
  const uint8_t pdu[] = {3, 0, 99, 0, 80};
  std::unique_ptr<MBResult> r(net->Transaction(240, pdu, 5, false, 0));
  ASSERT_NE(r, nullptr);
  // The wrapper replaces the runtime's own code with kMBNetError and keeps only the text.
  EXPECT_EQ(r->GetState(), kMBNetError);
  EXPECT_STREQ(r->GetErrorText(), "Comm not running");
  EXPECT_EQ(runtime->calls, 1);
  EXPECT_STREQ(runtime->lastCord.commName, "Radio");
}

// Replies no coordinator sends: the read of the table is refused with its
// text, and nothing is written. Registers past the reply's byte count are
// no part of the answer.
TEST(LarkMeshRadioReplies, BrokenTableReadsAreRefused) {
  struct Case {
    const char* what;
    std::vector<uint8_t> reply;
    const char* text;
  };
  // The byte count says 4, that is two registers, although 160 bytes follow. The reply is long
  // enough for 80 registers, so only a check of the byte count can refuse it.
  std::vector<uint8_t> shortCount = {0x03, 0x04};
  shortCount.resize(2 + 160, 0);
  // The second reply is the opposite: its byte count of 0xA0 promises 80 registers, but only two
  // follow.
  const Case cases[] = {
      {"an exception", {0x83, 0x02}, "ExceptionCode 2 Reading Lark Mesh Wireless Coord Mappings"},
      {"fewer registers than asked", {0x03, 0xA0, 0x00, 0x01, 0x00, 0x02},
       "Short reply (6 bytes) Reading Lark Mesh Wireless Coord Mappings"},
      {"a byte count short of the registers", shortCount,
       "Short reply (162 bytes) Reading Lark Mesh Wireless Coord Mappings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeQvNet net;
    net.QueueReply(c.reply);
    LarkMeshRadio radio(&net, kRadioMac);
    EXPECT_FALSE(radio.sendMapping({5}));
    EXPECT_STREQ(radio.errorText(), c.text);
    const auto sent = net.Requests();
    ASSERT_EQ(sent.size(), 1u);
    // Function 3 from register 0x63 = 99 for 0x50 = 80 registers, two for each of the 40 slots. As
    // the only request sent, it also shows that no write followed the broken read.
    EXPECT_EQ(sent[0].pdu, (std::vector<uint8_t>{0x03, 0x00, 0x63, 0x00, 0x50}));
  }
}

}  // namespace
