// The sub-forms worked as a user works them: every control writes its field
// at once and tells the host; showing a comm writes nothing; names and baud
// rates outside the lists leave their combos unselected and the stored
// values as they were; the passwords are password-style edits.
#include <QLineEdit>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

#include "commdlg_fixture.h"

namespace {

using namespace cdtest;

// A comm whose every sub-definition holds a known value.
CountedPtr<CommDef> knownComm() {
  // Each value differs from what the control cases below enter, so a control that writes nothing
  // cannot pass by luck. The serial port is 3 and the timeout 500, for example, while the cases
  // enter COM17 and 750. The serial port and rate are also entries of their lists, so showing this
  // comm selects both.
  CountedPtr<CommDef> comm(newCommDef(PK_SERIAL, 0, "Line1"));
  COMMPortDef* p = comm->getPortDef();
  p->serialPort()->setPortName("COM3");
  p->serialPort()->setBaudRate(9600);
  p->serialPort()->setTimeOut(500);
  p->mbGateway()->setHost("gw.local");
  p->mbGateway()->setTcpPort(502);
  p->veynet()->setHost("veynet.local");
  p->veynet()->setTcpPort(80);
  p->veynet()->setUserName("operator");
  p->veynet()->setPassword("s3cret");
  p->veynet()->setDriverId(4);
  p->veynet()->setUseTcp(1);
  p->larkmesh()->setCommPort("COM4");
  // Hex digits make the display format visible: the edit must later read 12AB, not a decimal
  // number.
  p->larkmesh()->setMacAddress(0x12AB);
  p->serverGateway()->setHost("srv.local");
  p->serverGateway()->setTcpPort(1001);
  p->serverGateway()->setUserName("field");
  p->serverGateway()->setPassword("pa55");
  p->serverGateway()->setNetworkId(7);
  return comm;
}

using Maker = std::function<COMMPortDefDlg*(Form*, COMMPortDefDlgParent*)>;

// The Lark Mesh factory needs a third argument, a callback from a cord to a runtime, so it does
// not fit Maker by itself. This wrapper supplies one that answers every cord with a
// default-constructed RuntimeRef.
COMMPortDefDlg* makeLarkmesh(Form* parent, COMMPortDefDlgParent* host) {
  return newCommDlgLarkmesh(parent, host, [](const DefCord&) { return RuntimeRef(); });
}

// One row of the table: which sub-form to make, which control to work and how, and a predicate
// that reads the definition back. The input is used for typing and choosing only; a click ignores
// it, so click rows pass an empty string.
struct ControlCase {
  const char* name;
  Maker make;
  int control;
  enum { kType, kChoose, kClick } how;
  const char* input;
  // Checks the definition rather than the control, so a value that appears on screen but was not
  // written through still fails.
  std::function<bool(COMMPortDef*)> stored;
};

class SubFormControls : public HostFixture, public ::testing::WithParamInterface<ControlCase> {};

// Each case builds a fresh comm and a fresh sub-form, shows, places, works one control and then
// reads the field. Nothing is pressed to confirm the entry, so the value must have arrived through
// the control's own change handling.
TEST_P(SubFormControls, WritesItsFieldAndTellsTheHost) {
  const ControlCase& c = GetParam();
  CountedPtr<CommDef> comm = knownComm();
  dlg.reset(c.make(host.get(), &recorder));
  dlg->showDef(comm.get());
  dlg->place(0, 0, 400, 150);
  // This has to stop the test: if filling the controls had already counted as a change, the check
  // for at least one change at the end would prove nothing.
  ASSERT_EQ(recorder.changes, 0) << "showing a comm is no edit";
  // Exactly one of these three branches runs, since a row holds a single kind of action.
  if (c.how == ControlCase::kType) typeInto(dlg.get(), c.control, c.input);
  if (c.how == ControlCase::kChoose) chooseEntry(dlg.get(), c.control, c.input);
  if (c.how == ControlCase::kClick) clickOn(dlg.get(), c.control);
  EXPECT_TRUE(c.stored(comm->getPortDef())) << c.name;
  // At least one rather than exactly one, because typing may report more than once for a single
  // entry.
  EXPECT_GE(recorder.changes, 1) << c.name;
}

// Some rows pin down conversions. The baud entry labelled 115000 stores 115200, so label and value
// must not be assumed equal. Text without a number stores a timeout of 0. The MAC keeps the low 16
// bits, so 1A2B3 becomes 0xA2B3; lower-case beef is accepted as 0xBEEF, and GZ, having no hex
// digit, gives 0.
INSTANTIATE_TEST_SUITE_P(
    EveryControl, SubFormControls,
    ::testing::Values(
        ControlCase{"serial port", newCommDlgSerialPort, IDC_COMM_PORT, ControlCase::kChoose, "COM17",
                    [](COMMPortDef* p) { return std::strcmp(p->serialPort()->getPortName(), "COM17") == 0; }},
        ControlCase{"serial baud 115000", newCommDlgSerialPort, IDC_COMM_BAUD, ControlCase::kChoose, "115000",
                    [](COMMPortDef* p) { return p->serialPort()->getBaudRate() == 115200; }},
        ControlCase{"serial baud 38400", newCommDlgSerialPort, IDC_COMM_BAUD, ControlCase::kChoose, "38400",
                    [](COMMPortDef* p) { return p->serialPort()->getBaudRate() == 38400; }},
        ControlCase{"serial timeout", newCommDlgSerialPort, IDC_COMM_TIMEOUT, ControlCase::kType, "750",
                    [](COMMPortDef* p) { return p->serialPort()->getTimeOut() == 750; }},
        ControlCase{"serial timeout no number", newCommDlgSerialPort, IDC_COMM_TIMEOUT, ControlCase::kType, "ms",
                    [](COMMPortDef* p) { return p->serialPort()->getTimeOut() == 0; }},
        ControlCase{"gateway host", newCommDlgMBGateway, IDC_COMM_HOST, ControlCase::kType, "10.0.0.9",
                    [](COMMPortDef* p) { return std::strcmp(p->mbGateway()->getHost(), "10.0.0.9") == 0; }},
        ControlCase{"gateway port", newCommDlgMBGateway, IDC_COMM_TCP_PORT, ControlCase::kType, "5020",
                    [](COMMPortDef* p) { return p->mbGateway()->getTcpPort() == 5020; }},
        ControlCase{"veynet host", newCommDlgVeynet, IDC_COMM_HOST, ControlCase::kType, "vn2",
                    [](COMMPortDef* p) { return std::strcmp(p->veynet()->getHost(), "vn2") == 0; }},
        ControlCase{"veynet port", newCommDlgVeynet, IDC_COMM_TCP_PORT, ControlCase::kType, "8080",
                    [](COMMPortDef* p) { return p->veynet()->getTcpPort() == 8080; }},
        ControlCase{"veynet user", newCommDlgVeynet, IDC_COMM_USER, ControlCase::kType, "admin",
                    [](COMMPortDef* p) { return std::strcmp(p->veynet()->getUserName(), "admin") == 0; }},
        ControlCase{"veynet password", newCommDlgVeynet, IDC_COMM_PASSWORD, ControlCase::kType, "n3w",
                    [](COMMPortDef* p) { return std::strcmp(p->veynet()->getPassword(), "n3w") == 0; }},
        ControlCase{"veynet driver", newCommDlgVeynet, IDC_COMM_DRIVER_ID, ControlCase::kType, "12",
                    [](COMMPortDef* p) { return p->veynet()->getDriverId() == 12; }},
        ControlCase{"veynet TCP unticked", newCommDlgVeynet, IDC_COMM_USE_TCP, ControlCase::kClick, "",
                    [](COMMPortDef* p) { return p->veynet()->getUseTcp() == 0; }},
        ControlCase{"server host", newCommDlgServerGateway, IDC_COMM_HOST, ControlCase::kType, "relay",
                    [](COMMPortDef* p) { return std::strcmp(p->serverGateway()->getHost(), "relay") == 0; }},
        ControlCase{"server port", newCommDlgServerGateway, IDC_COMM_TCP_PORT, ControlCase::kType, "1002",
                    [](COMMPortDef* p) { return p->serverGateway()->getTcpPort() == 1002; }},
        ControlCase{"server user", newCommDlgServerGateway, IDC_COMM_USER, ControlCase::kType, "ops",
                    [](COMMPortDef* p) { return std::strcmp(p->serverGateway()->getUserName(), "ops") == 0; }},
        ControlCase{"server password", newCommDlgServerGateway, IDC_COMM_PASSWORD, ControlCase::kType, "x9",
                    [](COMMPortDef* p) { return std::strcmp(p->serverGateway()->getPassword(), "x9") == 0; }},
        ControlCase{"server network id", newCommDlgServerGateway, IDC_COMM_NETWORK_ID, ControlCase::kType, "31",
                    [](COMMPortDef* p) { return p->serverGateway()->getNetworkId() == 31; }},
        ControlCase{"mesh port", makeLarkmesh, IDC_COMM_PORT, ControlCase::kChoose, "COM255",
                    [](COMMPortDef* p) { return std::strcmp(p->larkmesh()->getCommPort(), "COM255") == 0; }},
        ControlCase{"mesh mac of five digits", makeLarkmesh, IDC_COMM_MAC, ControlCase::kType, "1A2B3",
                    [](COMMPortDef* p) { return p->larkmesh()->getMacAddress() == 0xA2B3; }},
        ControlCase{"mesh mac lower case", makeLarkmesh, IDC_COMM_MAC, ControlCase::kType, "beef",
                    [](COMMPortDef* p) { return p->larkmesh()->getMacAddress() == 0xBEEF; }},
        ControlCase{"mesh mac no hex digit", makeLarkmesh, IDC_COMM_MAC, ControlCase::kType, "GZ",
                    [](COMMPortDef* p) { return p->larkmesh()->getMacAddress() == 0; }}),
    [](const ::testing::TestParamInfo<ControlCase>& info) {
      // GoogleTest accepts only letters, digits and underscores in a parameter name and requires
      // the names to be unique. "serial baud 38400" becomes serial_baud_38400; a new row must
      // still differ from the others after this replacement.
      std::string n = info.param.name;
      // The cast below matters because isalnum is undefined for negative values, which a plain
      // char can hold.
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

using SubForms = HostFixture;

// The sub-form is never placed here, so the controls must be filled by showDef itself and not by
// becoming visible.
TEST_F(SubForms, ShowingFillsTheControlsFromTheComm) {
  CountedPtr<CommDef> comm = knownComm();
  dlg.reset(newCommDlgSerialPort(host.get(), &recorder));
  dlg->showDef(comm.get());
  QComboBox* ports = comboOf(dlg.get(), IDC_COMM_PORT);
  // COM1 to COM255, then the serial devices the machine has.
  ASSERT_GE(ports->count(), 255);
  // The number of devices depends on the machine, so the total is remembered and compared with the
  // total after the second showing instead of with a fixed number.
  const int count = ports->count();
  EXPECT_EQ(ports->itemText(0).toStdString(), "COM1");
  EXPECT_EQ(ports->itemText(254).toStdString(), "COM255");
  // Indexes 0 to 254 are the COM names, so devices start at 255. Calling rfind with position 0
  // yields 0 only if the text begins with the prefix. On a machine without serial devices the loop
  // does not run.
  for (int i = 255; i < count; ++i) EXPECT_EQ(ports->itemText(i).toStdString().rfind("/dev/tty", 0), 0u);
  EXPECT_EQ(ports->currentText().toStdString(), "COM3");
  EXPECT_EQ(comboOf(dlg.get(), IDC_COMM_BAUD)->currentText().toStdString(), "9600");
  EXPECT_EQ(editOf(dlg.get(), IDC_COMM_TIMEOUT)->text().toStdString(), "500");
  // A second showing refills rather than appends.
  dlg->showDef(comm.get());
  EXPECT_EQ(ports->count(), count);
  // Five rates are offered; appending on the second showing would have made ten.
  EXPECT_EQ(comboOf(dlg.get(), IDC_COMM_BAUD)->count(), 5);

  // The combo pointer taken above belongs to the form replaced here, so it must not be used past
  // this point.
  dlg.reset(makeLarkmesh(host.get(), &recorder));
  dlg->showDef(comm.get());
  // 0x12AB is shown as bare upper-case hex digits, without a prefix.
  EXPECT_EQ(editOf(dlg.get(), IDC_COMM_MAC)->text().toStdString(), "12AB");
  EXPECT_EQ(comboOf(dlg.get(), IDC_COMM_PORT)->currentText().toStdString(), "COM4");
  EXPECT_FALSE(buttonOf(dlg.get(), IDC_COMM_MONITOR)->isChecked());
  // The recorder is shared by both sub-forms, so this covers all three showings at once.
  EXPECT_EQ(recorder.changes, 0);
}

// A device path that is not (or no longer) present still shows as the
// port; a rate outside the list selects nothing; both stay.
TEST_F(SubForms, NamesAndRatesOutsideTheListsShowAndStay) {
  CountedPtr<CommDef> comm = knownComm();
  // The odd values are set before any form exists, so the sub-form meets them as stored data and
  // not as user input.
  comm->getPortDef()->serialPort()->setPortName("/dev/ttyUSB0");
  comm->getPortDef()->serialPort()->setBaudRate(4800);
  comm->getPortDef()->larkmesh()->setCommPort("/dev/ttyACM1");
  dlg.reset(newCommDlgSerialPort(host.get(), &recorder));
  dlg->showDef(comm.get());
  EXPECT_EQ(comboOf(dlg.get(), IDC_COMM_PORT)->currentText().toStdString(), "/dev/ttyUSB0");
  // Qt reports -1 when no entry is selected. Selecting some default entry instead would show the
  // user a rate that the comm does not have.
  EXPECT_EQ(comboOf(dlg.get(), IDC_COMM_BAUD)->currentIndex(), -1);
  typeInto(dlg.get(), IDC_COMM_TIMEOUT, "900");  // another field changes; these stay
  // The timeout edit above must write its own field only. If a change made the sub-form store all
  // its controls, the unselected baud combo would overwrite 4800.
  EXPECT_STREQ(comm->getPortDef()->serialPort()->getPortName(), "/dev/ttyUSB0");
  EXPECT_EQ(comm->getPortDef()->serialPort()->getBaudRate(), 4800);

  // The mesh sub-form has a port combo of its own, so the same rule is checked there separately.
  dlg.reset(makeLarkmesh(host.get(), &recorder));
  dlg->showDef(comm.get());
  EXPECT_EQ(comboOf(dlg.get(), IDC_COMM_PORT)->currentText().toStdString(), "/dev/ttyACM1");
  EXPECT_STREQ(comm->getPortDef()->larkmesh()->getCommPort(), "/dev/ttyACM1");
}

// The port box takes a device path typed key by key.
TEST_F(SubForms, ADevicePathCanBeTyped) {
  CountedPtr<CommDef> comm = knownComm();
  dlg.reset(newCommDlgSerialPort(host.get(), &recorder));
  dlg->showDef(comm.get());
  QLineEdit* edit = comboOf(dlg.get(), IDC_COMM_PORT)->lineEdit();
  // Qt returns null here for a combo that is not editable, so this also proves that the box
  // accepts free text.
  ASSERT_NE(edit, nullptr);
  // Without clearing, the keys would be added to the COM3 that showing put there.
  edit->clear();
  // Every key passes through an incomplete path, such as /dev/tt, that matches no device. The
  // sub-form has to accept these steps, as only the finished path is checked.
  QTest::keyClicks(edit, "/dev/ttyXY7");
  EXPECT_STREQ(comm->getPortDef()->serialPort()->getPortName(), "/dev/ttyXY7");
  EXPECT_GT(recorder.changes, 0);
}

// The field programs' dialog 154 has no time-out edit and no label 1139:
// the serial sub-form neither shows nor sets the time-out there.
TEST_F(SubForms, SerialSubFormWorksWithoutTheTimeOutEdit) {
  // The unmodified template is kept so that it can be registered again; the registration would
  // otherwise reach the forms made after this one.
  platform::DialogTemplate original;
  ASSERT_TRUE(loadDialogTemplate(IDD_COMM_SERIAL, original));
  platform::DialogTemplate field = original;
  field.cx = 242;
  field.cy = 58;
  // Edit and label are removed together, leaving every other control as it was.
  std::erase_if(field.controls, [](const platform::DialogControl& c) {
    return c.id == IDC_COMM_TIMEOUT || c.id == IDC_COMM_TIMEOUT_LABEL;
  });
  // This must come before the form is made, because the form takes its controls from the template
  // registered at that moment.
  registerDialogTemplate(IDD_COMM_SERIAL, field);
  CountedPtr<CommDef> comm = knownComm();
  dlg.reset(newCommDlgSerialPort(host.get(), &recorder));
  registerDialogTemplate(IDD_COMM_SERIAL, original);  // the form is made; the next ones get the workbench's
  dlg->showDef(comm.get());
  // A null widget confirms that the reduced template was really used; otherwise the checks below
  // would pass on the full dialog too.
  EXPECT_EQ(widgetOfDlg(dlg.get(), IDC_COMM_TIMEOUT), nullptr);
  chooseEntry(dlg.get(), IDC_COMM_BAUD, "57600");
  EXPECT_EQ(comm->getPortDef()->serialPort()->getBaudRate(), 57600);
  // The 500 from knownComm must survive: a missing edit may not be read as empty text, which would
  // store 0.
  EXPECT_EQ(comm->getPortDef()->serialPort()->getTimeOut(), 500);
  // An exact count is possible here because choosing one entry is a single change.
  EXPECT_EQ(recorder.changes, 1);
}

// Both sub-forms with a password are tried in turn against the same comm. The user name edit
// serves as the contrast: it must stay readable, so a style applied to all edits would fail.
TEST_F(SubForms, PasswordsArePasswordStyleEdits) {
  CountedPtr<CommDef> comm = knownComm();
  for (auto make : {newCommDlgVeynet, newCommDlgServerGateway}) {
    dlg.reset(make(host.get(), &recorder));
    dlg->showDef(comm.get());
    QLineEdit* pw = editOf(dlg.get(), IDC_COMM_PASSWORD);
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(pw->echoMode(), QLineEdit::Password);
    EXPECT_EQ(editOf(dlg.get(), IDC_COMM_USER)->echoMode(), QLineEdit::Normal);
  }
}

TEST_F(SubForms, PlaceAndHideMoveShowAndHideTheWindow) {
  dlg.reset(newCommDlgSimulate(host.get(), &recorder));
  // The factory returns the COMMPortDefDlg interface; the shown state and the window are reached
  // through the CommDlgBase side of the same object.
  auto* form = dynamic_cast<CommDlgBase*>(dlg.get());
  QWidget* w = form->Intl()->Window();
  // A new sub-form stays hidden until its host places it.
  EXPECT_TRUE(w->isHidden());
  dlg->showDef(nullptr);  // the simulated kind has nothing to show
  dlg->place(12, 20, 263, 74);
  // The form's own shown flag and the Qt widget's state are checked side by side, here and after
  // hiding, so that they cannot drift apart.
  EXPECT_TRUE(form->isShown());
  EXPECT_FALSE(w->isHidden());
  EXPECT_EQ(w->geometry(), QRect(12, 20, 263, 74));
  dlg->hide();
  EXPECT_FALSE(form->isShown());
  EXPECT_TRUE(w->isHidden());
}

TEST_F(SubForms, EscapeLeavesTheSubFormToItsHost) {
  CountedPtr<CommDef> comm = knownComm();
  dlg.reset(newCommDlgMBGateway(host.get(), &recorder));
  dlg->showDef(comm.get());
  dlg->place(0, 0, 300, 80);
  auto* form = dynamic_cast<Form*>(dlg.get());
  // The action is called directly instead of through a key press. Processing events afterwards
  // gives any delayed closing a chance to happen before the window is looked at.
  form->Action(2);
  QCoreApplication::processEvents();
  EXPECT_FALSE(form->Intl()->Window() == nullptr);
  // A window that still exists is not enough: the edit must also still write through to the comm,
  // taking the port from 502 to 503.
  typeInto(dlg.get(), IDC_COMM_TCP_PORT, "503");
  EXPECT_EQ(comm->getPortDef()->mbGateway()->getTcpPort(), 503);
}

// The six sub-forms as the workbench shows them, in
// <build>/dialog_png/commdlgs/.
TEST_F(SubForms, Pictures) {
  // One comm serves all the shots, since it holds values for every kind that has some.
  CountedPtr<CommDef> comm = knownComm();
  struct Shot {
    const char* file;
    Maker make;
    bool monitor;  // the Lark Mesh sub-form with its state picture
  };
  const Shot shots[] = {
      {"comm_serial_154", newCommDlgSerialPort, false}, {"comm_mbgateway_559", newCommDlgMBGateway, false},
      {"comm_veynet_560", newCommDlgVeynet, false},     {"comm_simulate_561", newCommDlgSimulate, false},
      {"comm_larkmesh_562", makeLarkmesh, true},        {"comm_servergateway_563", newCommDlgServerGateway, false}};
  const std::filesystem::path dir = std::filesystem::path(QV_DIALOG_PNG_DIR) / "commdlgs";
  for (const Shot& s : shots) {
    dlg.reset(s.make(host.get(), &recorder));
    dlg->showDef(comm.get());
    auto* form = dynamic_cast<Form*>(dlg.get());
    // Item 0 is the form itself, so each sub-form is placed at its own template size and nothing
    // is cut off in the picture.
    const int w = form->ItemWidth(0), h = form->ItemHeight(0);
    dlg->place(0, 0, w, h);
    // The click comes after placing, and the events are processed before rendering, so that the
    // picture shows the state the click leads to.
    if (s.monitor) clickOn(dlg.get(), IDC_COMM_MONITOR);
    QCoreApplication::processEvents();
    const std::string path = (dir / (std::string(s.file) + ".png")).string();
    // The first picture that fails ends the test, and its path is printed with the failure.
    ASSERT_TRUE(renderForm(form, path)) << path;
    std::printf("picture: %s\n", path.c_str());
  }
}

}  // namespace
