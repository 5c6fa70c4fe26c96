// The comm pane's scan list over a scripted runtime: the lines of a range
// and of the project, each state with its picture and columns, the batch
// steps with their texts and pauses, and the commands on the selected
// lines.
#include <QComboBox>
#include <QProgressBar>
#include <QLineEdit>
#include <QTest>

#include "Quorvel/commpane/comflash_ids.h"
#include "Quorvel/devdlgs/devdlgs.h"
#include "Quorvel/nodepane/scanctrldef.h"
#include "Quorvel/tests/scanpane_fixture.h"
#include "Quorvel/xfer/ui/xferdlgs_ids.h"
#include "common_dlgs/commondlgs_ids.h"
#include "model/oemconfig.h"
#include "qvtoolslib/bytes.h"
#include "testing/fakes/logcapture.h"
#include "testing/forms/dialogwatch.h"

using namespace scanpane;

namespace {

// Types the range into its edit and presses Scan Range, as a user does.
void scanRange(Form* pane, const char* text) {
  auto* edit = qobject_cast<QLineEdit*>(widgetOf(pane, IDC_CPANE_RANGE_TEXT));
  ASSERT_NE(edit, nullptr);
  edit->clear();
  edit->setFocus();
  QTest::keyClicks(edit, text);
  press(pane, IDC_CPANE_SCAN_RANGE);
  QApplication::processEvents();
}

}  // namespace

TEST_F(ScanPane, ScanRangeListsEachAddressOnceAndAnEmptyRangeOpensNoForm) {
  addDevices({{19, "Room", 5}});
  buildLines("1-3, 5, 7:8, 3");
  EXPECT_EQ(addresses(), (std::vector<int32_t>{1, 2, 3, 5, 7, 8}));
  ASSERT_EQ(list()->topLevelItemCount(), 6);
  EXPECT_EQ(cell(3, 0), " (005)");
  EXPECT_EQ(listWrapper()->ImageOf(3), 14) << "not scanned yet, a thermostat of the project";
  ASSERT_EQ(listWrapper()->IconCount(), kScanImageCount);
  for (int32_t id : kScanImageIcons) EXPECT_FALSE(loadIconResource(id).isNull()) << "icon " << id;
  std::vector<std::string> titles;
  for (int c = 0; c < kScanColumnCount; ++c) titles.push_back(list()->headerItem()->text(c).toStdString());
  EXPECT_EQ(titles, (std::vector<std::string>{"Address", "Model ", "Project ", "Device   ", "Status ", "Firmware",
                                              "Non-Volatiles"}));
  EXPECT_EQ(pane->scanLines()[3].inProject, true);

  int forms = 0;
  FormWatch any(IDD_SCANNING, [&](Form* f) {
    ++forms;
    press(f, 2);
  });
  // An address past 247 (300 would reach unit 44) refuses the range as a
  // whole: the dialog names the entry, the list stays as it was and no
  // scanning form appears.
  const std::vector<int32_t> before = addresses();
  {
    DialogWatch watch;
    scanRange(pane, "1-3, 300");
    ASSERT_EQ(watch.count(IDD_ERROR_DIALOG), 1);
    EXPECT_EQ(watch.seen()[0].text, "Invalid device address(es): 300 (addresses are 1 to 247).");
    EXPECT_EQ(addresses(), before);
    EXPECT_EQ(list()->topLevelItemCount(), 6);
    EXPECT_EQ(forms, 0);
  }
  // Letters and 0 name nothing; a range that runs backwards names nothing,
  // and a range of nothing opens no scanning form.
  DialogWatch quiet;
  scanRange(pane, "1-3, 5, 7:8, abc, 0");
  EXPECT_EQ(addresses(), (std::vector<int32_t>{1, 2, 3, 5, 7, 8}));
  EXPECT_EQ(forms, 1);
  scanRange(pane, "5-3");
  EXPECT_TRUE(addresses().empty());
  EXPECT_EQ(list()->topLevelItemCount(), 0);
  EXPECT_EQ(forms, 1) << "no scanning form for a range of nothing";
  EXPECT_EQ(quiet.count(IDD_ERROR_DIALOG), 0);
}

// The whole scan through the scanning form: a device in sync, one the
// runtime scans, a generic device without ident scan, one that answers the
// read but not the ident scan, and one silent address.
TEST_F(ScanPane, ScanProjectDevicesShowsEachStateWithItsPictureAndColumns) {
  addDevices({{19, "Room", 3}, {17, "Office", 5}, {21, "Meter", 7}, {15, "Hall", 9}, {18, "Store", 10}});
  runtime->idents[3] = identOf(3, 0, "Room");
  runtime->idents[5] = identOf(5, 0, "Office");
  runtime->scanned.insert(5);
  runtime->identFailures[9] = statusOf(kRtDeviceComm, "no reply");
  runtime->silent.insert(10);
  LogCapture log;
  showComm();
  std::vector<std::string> messages;
  FormWatch watch(IDD_SCANNING, [&](Form* f) { EXPECT_EQ(captionOf(f), "Scanning devices ..."); });
  pane->Action(IDC_CPANE_SCAN_PROJECT);
  const ScanList& lines = pane->scanLines();
  ASSERT_EQ(lines.size(), 5u);
  std::vector<int32_t> states;
  for (const ScanListEntry& l : lines) states.push_back(l.status);
  EXPECT_EQ(states, (std::vector<int32_t>{kScanInSync, kScanOnScan, kScanOnLine, kScanNotConnected, kScanNotConnected}));
  EXPECT_EQ(cell(0, 0), " (003)");
  EXPECT_EQ(cell(0, 1), std::string(deviceTypeName(19, true)) + " ");
  EXPECT_EQ(cell(0, 2), "Plant ");
  EXPECT_EQ(cell(0, 3), "Room ");
  EXPECT_EQ(cell(0, 4), "In-Sync ");
  EXPECT_EQ(cell(0, 5), "4.07 ");
  EXPECT_EQ(cell(1, 4), "On-Scan ");
  EXPECT_EQ(cell(2, 4), "On-Line ");
  EXPECT_EQ(cell(3, 4), "N/C ");
  EXPECT_EQ(cell(3, 1), " ") << "no model for a device that does not answer";
  EXPECT_EQ(cell(3, 5), "   ");
  EXPECT_EQ(cell(4, 4), "N/C ");
  // Pictures: thermostats 17/19 in the project 14, generic 17, the meter
  // and type 18 not answering 12.
  std::vector<int> images;
  for (int r = 0; r < 5; ++r) images.push_back(listWrapper()->ImageOf(r));
  EXPECT_EQ(images, (std::vector<int>{14, 14, 17, 12, 12}));
  EXPECT_TRUE(log->WaitFor("Dev(9) Scan err(no reply)."));
  EXPECT_FALSE(log->Contains("Dev(7) Scan err")) << "a generic device has no ident scan";
  EXPECT_EQ(std::count(runtime->calls.begin(), runtime->calls.end(), "ident 10"), 0);
}

TEST_F(ScanPane, StepTextsPauseAroundTheDeviceAndACommOutOfSyncEndsWithoutMessage) {
  addDevices({{19, "Room", 3}, {15, "Hall", 9}});
  buildLines("3, 4, 9");
  runtime->idents[3] = identOf(3);
  runtime->silent.insert(4);
  runtime->identFailures[9] = statusOf(kRtCommNotSynced, "comm out of sync");
  EXPECT_EQ(steps(kScanOpScan),
            (std::vector<std::string>{"Found Address (3)", "Address (4) not responding.", ""}));
  EXPECT_EQ(dlg.texts, (std::vector<std::string>{"Scanning Address(3)   1 of 3 ...", "Scanning Address(4)   2 of 3 ...",
                                                 "Scanning Address(9)   3 of 3 ..."}));
  EXPECT_EQ(dlg.pauses, 3);
  EXPECT_EQ(pane->scanLines()[2].status, kScanNotScanned) << "the comm's failure leaves the line as it was";
}

TEST_F(ScanPane, NonVolatileBatchesResetAndTheirFailures) {
  addDevices({{19, "Room", 3}, {17, "Office", 5}, {15, "Hall", 9}});
  buildLines();
  LogCapture log;
  pane->Action(IDC_CPANE_SELECT_ALL);
  mainForm.nvFailures[5] = statusOf(kRtDeviceComm, "no answer");
  EXPECT_EQ(steps(kScanOpReadNV), (std::vector<std::string>{"Dev(3) Non-Volatiles read.", "Dev(5) Error:no answer",
                                                            "Dev(9) Non-Volatiles read."}));
  EXPECT_EQ(dlg.pauses, 3);
  EXPECT_FALSE(dlg.paused);
  EXPECT_EQ(dlg.texts.front(), "Reading Non-Volatiles from Device Address(3)   1 of 3 ...");
  const std::string title = nvListTitle(device(3));
  ASSERT_FALSE(title.empty());
  EXPECT_EQ(cell(0, 6), title) << "the Non-Volatiles column";
  EXPECT_EQ(cell(1, 4), "N/C ");
  EXPECT_TRUE(log->WaitFor("Dev(5) Read Non-Volatiles Error:no answer"));

  dlg = RecordingScanDlg();
  EXPECT_EQ(steps(kScanOpWriteNV), (std::vector<std::string>{"Dev(3) Non-Volatiles written.", "Dev(5) Error:no answer",
                                                             "Dev(9) Non-Volatiles written."}));
  EXPECT_EQ(dlg.pauses, 0);
  EXPECT_EQ(dlg.texts[1], "Writing Non-Volatiles to Device Address(5)   2 of 3 ...");
  EXPECT_TRUE(log->WaitFor("Dev(5) Writing Non-Volatiles Error:no answer"));
  EXPECT_EQ(steps(kScanOpClearNV), (std::vector<std::string>{"Dev(3) Non-Volatiles Cleared.", "Dev(5) Error:no answer",
                                                             "Dev(9) Non-Volatiles Cleared."}));
  EXPECT_EQ(dlg.texts.back(), "Clearing Non-Volatiles to Device Address(9)   3 of 3 ...");
  EXPECT_TRUE(log->WaitFor("Dev(5) Clearing Non-Volatiles Error:no answer"));

  runtime->resetAnswers[9] = statusOf(kRtDeviceComm, "timeout");
  EXPECT_EQ(steps(kScanOpReset), (std::vector<std::string>{"Dev(3) reset.", "Dev(5) reset.", "Dev(9) Error:timeout"}));
  EXPECT_EQ(dlg.texts.back(), "resetting Device Address(9)   3 of 3 ...");
  EXPECT_EQ(cell(2, 4), "N/C ");
  EXPECT_TRUE(log->WaitFor("Dev(9) Reset Error:timeout"));

  // A busy device ends the read batch at once.
  mainForm.nvFailures[3] = statusOf(kRtBusy, "busy");
  EXPECT_EQ(steps(kScanOpReadNV), (std::vector<std::string>{"Dev(3) Error:busy"}));
}

TEST_F(ScanPane, BatchesOverLinesWithoutProjectDevice) {
  addDevices({{19, "Room", 3}, {17, "Office", 5}});
  buildLines("4, 3, 6, 5");
  pane->Action(IDC_CPANE_SELECT_ALL);
  // A read whose first line has no project device ends at once.
  EXPECT_EQ(steps(kScanOpReadNV), (std::vector<std::string>{""}));
  EXPECT_TRUE(mainForm.calls.empty());
  // Setting the scan mode reports such lines and goes on.
  pane->setBatchScanMode(1);
  EXPECT_EQ(steps(kScanOpScanMode),
            (std::vector<std::string>{"Dev(4) Error:DeviceDef not found", "Dev(3) scan mode set.",
                                      "Dev(6) Error:DeviceDef not found", "Dev(5) scan mode set."}));
  EXPECT_EQ(dlg.texts[1], "Setting Scan Mode to ON for Device Address(3)   2 of 4 ...");
  EXPECT_EQ(device(3)->getScanMode(), 1);
  EXPECT_EQ(dlg.pauses, 2);
  // The runtime hears the comm's stamp before and after the change.
  uint8_t stamp[16] = {};
  comm->getStamp(stamp);
  ASSERT_EQ(runtime->modeStamps.size(), 2u);
  EXPECT_EQ(runtime->modeStamps[1][1], loadLE64(stamp + 8));
  EXPECT_NE(runtime->modeStamps[0][0], runtime->modeStamps[0][1]);
}

TEST_F(ScanPane, AScanModeFailureHoldsTheBatchPausedWithItsError) {
  addDevices({{19, "Room", 3}, {17, "Office", 5}});
  buildLines();
  pane->Action(IDC_CPANE_SELECT_ALL);
  LogCapture log;
  runtime->modeAnswers[3] = statusOf(kRtDeviceComm, "refused");
  // Through the forms: "OFF" chosen, the first device fails and the form
  // stays open on the error until Stop.
  std::string message;
  FormWatch chooser(IDD_SET_SCANMODE, [](Form* f) {
    auto* box = qobject_cast<QComboBox*>(widgetOf(f, IDC_SCANMODE_COMBO));
    box->setCurrentIndex(2);
    Q_EMIT box->activated(2);
    press(f, IDC_SCANMODE_APPLY);
  });
  FormWatch scanning(IDD_SCANNING, [&](Form* f) {
    QTimer::singleShot(0, [&, f] {
      // Wait until the step has run and the paused form has counted the
      // ticks of two more steps.
      for (int i = 0; i < 400 && textOf(f, IDC_SCAN_MESSAGE).empty(); ++i) QTest::qWait(5);
      for (int i = 0; i < 400 && scanningFormTicks() < 7; ++i) QTest::qWait(5);
      message = textOf(f, IDC_SCAN_MESSAGE);
      press(f, 2);
    });
  });
  pane->Action(IDC_CPANE_SET_SCAN_MODE);
  EXPECT_EQ(message, "Setting Scan Mode to OFF for Device Address(3)   1 of 2 ...\r\nDev(3) Error:refused");
  EXPECT_EQ(std::count(runtime->calls.begin(), runtime->calls.end(), "mode 5 2"), 0) << "the batch held";
  EXPECT_EQ(pane->scanLines()[0].status, kScanNotConnected);
  EXPECT_TRUE(log->WaitFor("Dev(3) Set Scan Mode Error:refused"));
}

TEST_F(ScanPane, AddStopsAtTheFirstLineAlreadyInTheProject) {
  addDevices({{19, "Room", 3}});
  buildLines("4, 6, 3, 8");
  runtime->idents[4] = identOf(4, 17, "Boiler");
  runtime->idents[6] = identOf(6, 15, " ,\t");
  runtime->idents[3] = identOf(3);
  runtime->idents[8] = identOf(8, 17, "Late");
  steps(kScanOpScan);
  pane->Action(IDC_CPANE_SELECT_ALL);
  dlg = RecordingScanDlg();
  EXPECT_EQ(steps(kScanOpAdd), (std::vector<std::string>{"Dev(4) added.", "Dev(6) added.", ""}));
  EXPECT_EQ(dlg.texts[0], "Adding Device Address(4) to project ...");
  ASSERT_NE(device(4), nullptr);
  EXPECT_STREQ(device(4)->getName(), "Boiler");
  EXPECT_EQ(device(4)->getDevType(), 17);
  EXPECT_STREQ(device(6)->getName(), "IO");
  EXPECT_EQ(device(8), nullptr);
  EXPECT_EQ(listWrapper()->ImageOf(0), 1);
  ASSERT_EQ(mainForm.treeItems.size(), 2u);
  EXPECT_EQ(mainForm.treeItems[1].deviceAddress, 6);
  EXPECT_NE(std::find(runtime->calls.begin(), runtime->calls.end(), "sync 4"), runtime->calls.end());
  // The lines stay without a device until the list is built again, yet a
  // second Add adds no second device at the address.
  EXPECT_FALSE(pane->scanLines()[0].inProject);
  EXPECT_EQ(steps(kScanOpAdd), (std::vector<std::string>{""}));
  EXPECT_EQ(comm->deviceCount(), 3);
}

TEST_F(ScanPane, SetClockNeedsADeviceWithAClock) {
  addDevices({{3, "Stat1", 3}, {3, "Stat2", 4}, {17, "Office", 5}, {15, "Hall", 9}});
  buildLines();
  runtime->idents[5] = identOf(5);
  runtime->idents[9] = identOf(9);
  steps(kScanOpScan);
  DialogWatch boxes;
  pane->Action(IDC_CPANE_SET_CLOCK);  // nothing selected: nothing
  selectRows({0, 1});
  pane->Action(IDC_CPANE_SET_CLOCK);
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(boxes.seen()[0].caption, "Error can not set RTC");
  EXPECT_EQ(boxes.seen()[0].text, std::string("You must select a device with a Real-Time-Clock, ") +
                                      deviceTypeName(17, true) + " or " + deviceTypeName(15, true) + ".");
  EXPECT_EQ(std::string(deviceTypeName(17, true)) + "/" + deviceTypeName(15, true), "Vured6/DE-5D");
  // With clocks among the selection the date-and-time form opens for them.
  pane->Action(IDC_CPANE_SELECT_ALL);
  std::string writeText;
  FormWatch clock(IDD_DEVICE_DATETIME, [&](Form* f) {
    writeText = textOf(f, IDC_DT_WRITE);
    press(f, 2);
  });
  pane->Action(IDC_CPANE_SET_CLOCK);
  EXPECT_EQ(clock.count, 1);
  EXPECT_EQ(writeText, "Write Device Clocks");
  EXPECT_EQ(boxes.seen().size(), 1u);
}

TEST_F(ScanPane, UpdateFirmwareGroupsByModelAndAsksToViewARunningFlashing) {
  addDevices({{19, "Room", 3}, {17, "Office", 5}, {19, "Room2", 7}, {15, "Hall", 9}});
  buildLines("3, 5, 7, 9, 11");
  for (int32_t a : {3, 5, 7, 9}) runtime->idents[a] = identOf(a);
  runtime->idents[11] = identOf(11, 19);
  steps(kScanOpScan);
  pane->Action(IDC_CPANE_SELECT_ALL);
  pane->Action(IDC_CPANE_UPDATE_FIRMWARE);
  ASSERT_EQ(pane->flashings.size(), 1u);
  const auto& groups = pane->flashings[0].groups;
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].model, devModelCode(19));
  EXPECT_EQ(groups[0].addresses, (std::vector<int32_t>{3, 7})) << "the line outside the project is left out";
  EXPECT_EQ(groups[1].addresses, std::vector<int32_t>{5});
  EXPECT_EQ(groups[2].addresses, std::vector<int32_t>{9});
  EXPECT_FALSE(pane->flashings[0].view);
  EXPECT_STREQ(pane->flashings[0].comm.commName, "line");

  DialogWatch boxes;
  runtime->flashDevices = 3;
  runtime->flashRunning = 1;
  boxes.answer(IDD_OK_CANCEL, IDC_DLG_OK);
  pane->Action(IDC_CPANE_UPDATE_FIRMWARE);
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(boxes.seen()[0].caption, "View Flashing in progress");
  EXPECT_EQ(boxes.seen()[0].text, "There already is a flashing in progress on line, would you like to view flashing");
  ASSERT_EQ(pane->flashings.size(), 2u);
  EXPECT_TRUE(pane->flashings[1].view);
  EXPECT_EQ(pane->flashings[1].viewText, "Viewing flashing in progress on line");
  pane->Action(IDC_CPANE_UPDATE_FIRMWARE);  // declined: nothing opens
  EXPECT_EQ(pane->flashings.size(), 2u);
  runtime->flashAnswer = statusOf(kRtNotImplemented, "Not Implemented Yet");
  pane->Action(IDC_CPANE_UPDATE_FIRMWARE);
  EXPECT_EQ(boxes.seen().back().tpl, IDD_ERROR_DIALOG);
  EXPECT_EQ(boxes.seen().back().text, "Not Implemented Yet");
}

// The running flag decides, not the device count: a job that has ended
// still counts its devices, a running one of any size asks first. Each
// view shows the pane's one viewing form again.
TEST_F(ScanPane, UpdateFirmwareReadsTheRunningFlagAndReusesTheViewingForm) {
  addDevices({{19, "Room", 3}});
  buildLines("3");
  runtime->idents[3] = identOf(3);
  steps(kScanOpScan);
  press(pane, IDC_CPANE_SELECT_ALL);
  DialogWatch boxes;
  runtime->flashDevices = 1;  // a job of one device, over
  runtime->flashRunning = 0;
  press(pane, IDC_CPANE_UPDATE_FIRMWARE);
  EXPECT_TRUE(boxes.seen().empty());
  ASSERT_EQ(pane->flashings.size(), 1u);
  EXPECT_FALSE(pane->flashings[0].view);

  runtime->flashDevices = 3;  // three devices, running
  runtime->flashRunning = 1;
  pane->openForms = true;
  auto viewForms = [] {
    std::vector<Form*> out;
    for (int i = 0; i < theFormApp.Count(); ++i) {
      if (theFormApp.At(i)->TemplateId() == IDD_VIEW_FLASH) out.push_back(theFormApp.At(i)->Owner());
    }
    return out;
  };
  for (const char* round : {"first", "second", "third"}) {
    SCOPED_TRACE(round);
    boxes.answer(IDD_OK_CANCEL, IDC_DLG_OK);
    press(pane, IDC_CPANE_UPDATE_FIRMWARE);
    QApplication::processEvents();
    const std::vector<Form*> views = viewForms();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_TRUE(views[0]->Intl()->Window()->isVisible());
    EXPECT_EQ(captionOf(views[0]), "Viewing flashing in progress on line");
    views[0]->Hide();  // as it hides when the job ends
  }
  EXPECT_EQ(boxes.seen().size(), 3u);
}

// The old password comes from the first line of the list whatever is
// selected; the upload form stands 50 pixels right of and below the pane
// and its failure shows as "Upload Errors".
TEST_F(ScanPane, SetPasswordTakesTheFirstLinesPasswordAndUploadsWithTheNewOne) {
  addDevices({{19, "Room", 3}, {17, "Office", 5}});
  device(3)->setPassword("alpha");
  device(5)->setPassword("beta");
  buildLines();
  selectRows({1});
  DialogWatch boxes;
  int x = -1, y = -1;
  FormWatch upload(555, [&](Form* f) {
    x = f->ItemLeft(0);
    y = f->ItemTop(0);
  });
  std::string preset;
  {
    FormWatch password(IDD_SET_PASSWORD, [&](Form* f) {
      preset = textOf(f, IDC_PWD_PREVIOUS);
      auto* edit = qobject_cast<QLineEdit*>(widgetOf(f, IDC_PWD_NEW));
      edit->setFocus();
      QTest::keyClicks(edit, "gamma");
      press(f, 1);
    });
    pane->Action(IDC_CPANE_SET_PASSWORD);
  }
  EXPECT_EQ(preset, "alpha");
  EXPECT_EQ(upload.count, 1);
  EXPECT_EQ(x, pane->ItemLeft(0) + 50);
  EXPECT_EQ(y, pane->ItemTop(0) + 50);
  ASSERT_FALSE(boxes.seen().empty());
  EXPECT_EQ(boxes.seen().back().caption, "Upload Errors");
  // Cancelled: no upload.
  FormWatch cancel(IDD_SET_PASSWORD, [](Form* f) { press(f, 2); });
  pane->Action(IDC_CPANE_SET_PASSWORD);
  EXPECT_EQ(cancel.count, 1);
  EXPECT_EQ(upload.count, 1);
}

TEST_F(ScanPane, UploadCommandsNeedProjectDevices) {
  addDevices({{19, "Room", 3}});
  buildLines("4, 3");
  selectRows({0});
  FormWatch password(IDD_SET_PASSWORD, [](Form* f) { press(f, 2); });
  FormWatch upload(555, [](Form* f) { press(f, 2); });
  pane->Action(IDC_CPANE_SYNC_PROGRAM);
  pane->Action(IDC_CPANE_CLEAR_PASSWORD);
  selectRows({1});
  // The first line of the list has no device: Set Password does nothing.
  pane->Action(IDC_CPANE_SET_PASSWORD);
  QApplication::processEvents();
  EXPECT_EQ(password.count, 0);
  EXPECT_EQ(upload.count, 0);
}

// The project ident scan before a network controller is synchronised: the
// devices whose program is not the project's, generic devices left out,
// "scan again" answers tried up to three times.
TEST_F(ScanPane, ProjectIdentScanListsTheDevicesOutOfSync) {
  addDevices({{19, "Room", 3}, {17, "Office", 5}, {21, "Meter", 7}, {15, "Hall", 9}, {19, "Late", 11}});
  runtime->idents[3] = identOf(3);
  runtime->idents[5] = identOf(5);
  runtime->idents[5].stamp ^= 1;
  runtime->identFailures[9] = statusOf(kRtDeviceComm, "no reply");
  runtime->idents[11] = identOf(11);
  runtime->repeatIdents[11] = 2;
  std::string caption;
  bool closeShown = true;
  FormWatch form(IDD_STARTING_UPLOAD, [&](Form* f) {
    caption = captionOf(f);
    closeShown = !widgetOf(f, IDC_XFER_CLOSE)->isHidden();
  });
  std::vector<DeviceDef*> outOfSync;
  EXPECT_TRUE(runScanControllerDef(runtime, node, outOfSync, owner.get())) << "Hall did not answer";
  EXPECT_EQ(outOfSync, std::vector<DeviceDef*>{device(5)});
  EXPECT_EQ(caption, "Device Program Upload");
  EXPECT_FALSE(closeShown);
  EXPECT_EQ(std::count(runtime->calls.begin(), runtime->calls.end(), "ident 11"), 3);
  EXPECT_EQ(std::count(runtime->calls.begin(), runtime->calls.end(), "ident 7"), 0);
  EXPECT_EQ(std::count(runtime->calls.begin(), runtime->calls.end(), "ident 247"), 0) << "the internal comm";
  // Three "scan again" answers are a failure.
  runtime->calls.clear();
  runtime->identFailures.erase(9);
  runtime->idents[9] = identOf(9);
  runtime->repeatIdents[11] = 3;
  outOfSync.clear();
  EXPECT_TRUE(runScanControllerDef(runtime, node, outOfSync, owner.get()));
  EXPECT_EQ(std::count(runtime->calls.begin(), runtime->calls.end(), "ident 11"), 3);
}

// Closing the form while a device does not answer returns at once: the
// scan ends on its worker once the answer comes, touching neither the
// caller's list (gone by then) nor another device.
TEST_F(ScanPane, ClosingTheProjectIdentScanDuringAHangingAnswerReturnsAtOnce) {
  addDevices({{19, "Room", 3}, {17, "Office", 5}});
  for (int32_t a : {3, 5}) runtime->idents[a] = identOf(a);
  runtime->gateAddress = 3;
  runtime->identGate.close();
  once([&] { return openForm(IDD_STARTING_UPLOAD) != nullptr; },
       [&] {
         runtime->identGate.waitInside();
         press(openForm(IDD_STARTING_UPLOAD), 2);
       });
  {
    GateValve valve(runtime->identGate);
    auto outOfSync = std::make_unique<std::vector<DeviceDef*>>();
    EXPECT_FALSE(runScanControllerDef(runtime, node, *outOfSync, owner.get()));
    EXPECT_FALSE(valve.fired.load()) << "the form waited for the hanging answer";
    EXPECT_TRUE(outOfSync->empty());
  }
  runtime->identGate.open();
  EXPECT_EQ(std::count(runtime->calls.begin(), runtime->calls.end(), "ident 5"), 0) << "stopped";
}

TEST_F(ScanPane, ProjectIdentScanOfGenericDevicesOnlyClosesWithoutScanning) {
  addDevices({{21, "Meter", 7}, {21, "Meter2", 8}});
  std::vector<DeviceDef*> outOfSync;
  EXPECT_FALSE(runScanControllerDef(runtime, node, outOfSync, owner.get()));
  EXPECT_TRUE(outOfSync.empty());
  EXPECT_TRUE(runtime->calls.empty());
}

// While the third device is asked, the form shows two of three done; a
// command closes the form and the scan stops before the next device.
TEST_F(ScanPane, ProjectIdentScanShowsItsProgressAndStopsOnAnyCommand) {
  addDevices({{19, "Room", 3}, {17, "Office", 5}, {15, "Hall", 9}, {19, "Late", 11}});
  for (int32_t a : {3, 5, 9, 11}) runtime->idents[a] = identOf(a);
  runtime->gateAddress = 9;
  runtime->identGate.close();
  std::string text;
  int bar = -1;
  bool closeShown = true;
  once([&] { return openForm(IDD_STARTING_UPLOAD) != nullptr &&
                    textOf(openForm(IDD_STARTING_UPLOAD), IDC_XFER_STATUS) == "Scanning Project Devices... (2 / 4)"; },
       [&] {
         Form* f = openForm(IDD_STARTING_UPLOAD);
         text = textOf(f, IDC_XFER_STATUS);
         bar = qobject_cast<QProgressBar*>(widgetOf(f, IDC_XFER_PROGRESS))->value();
         closeShown = !widgetOf(f, IDC_XFER_CLOSE)->isHidden();
         press(f, 2);
         runtime->identGate.open();
       });
  std::vector<DeviceDef*> outOfSync;
  EXPECT_FALSE(runScanControllerDef(runtime, node, outOfSync, owner.get()));
  EXPECT_EQ(text, "Scanning Project Devices... (2 / 4)");
  EXPECT_EQ(bar, 50);
  EXPECT_FALSE(closeShown);
  EXPECT_EQ(std::count(runtime->calls.begin(), runtime->calls.end(), "ident 11"), 0) << "stopped";
}
