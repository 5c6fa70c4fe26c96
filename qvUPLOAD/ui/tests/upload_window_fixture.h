// The field utility's main window on the emulated controller line (peer P1
// on a pseudo-terminal): a settings file that puts the window on the line,
// the window opened from it, program files and devices.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/commportdef.h"
#include "qvUPLOAD/tests/upload_fixture.h"
#include "qvUPLOAD/ui/uploadforms.h"
#include "qvUPLOAD/upload_ids.h"
#include "testing/forms/formdriver.h"
#include "testing/p1/emuline.h"
#include "testing/tempfolder.h"

inline void settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

class UploadFormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(line_.ready()) << "no pseudo-terminal";
    settingsPath_ = folder_.file("app.dat");
  }

  // A settings file on the line (or on the port named) with the addresses
  // and the program path.
  void WriteSettings(const char* addresses, const std::string& program, const std::string& port = "") {
    UploadSettings s;
    s.comm = CountedPtr<CommDef>(newUploadCommDef());
    s.comm->getPortDef()->serialPort()->setPortName(port.empty() ? line_.path().c_str() : port.c_str());
    s.comm->getPortDef()->serialPort()->setBaudRate(19200);
    std::strncpy(s.address, addresses, sizeof s.address - 1);
    std::strncpy(s.programPath, program.c_str(), sizeof s.programPath - 1);
    ASSERT_TRUE(writeUploadSettings(settingsPath_, s));
  }

  std::unique_ptr<UPLOADMainForm> Open() {
    auto form = std::make_unique<UPLOADMainForm>(UploadOem(), settingsPath_);
    form->Show();
    settle();
    return form;
  }

  // Runs COMMAND in a window opened on the address list TEXT, with the
  // line's requests cleared first; the text of the error dialog it shows
  // ("" when none), which is then closed.
  std::string Refusal(const char* text, int command, std::unique_ptr<UPLOADMainForm>& main) {
    WriteSettings(text, "");
    main = Open();
    line_.ClearRequests();
    std::string shown;
    whenShown(IDD_UPLOAD_ERROR, [&](Form* f) {
      shown = textOf(f, IDC_UP_ERROR_TEXT);
      press(f, 2);
    });
    main->Action(command);
    return shown;
  }

  std::string Program(const std::vector<uint8_t>& image) {
    const std::string path = folder_.file("dev_PROG.txt");
    uploadfix::writeText(path, uploadfix::hexText(image));
    return path;
  }

  EmuDevice& Device(uint8_t address, uint8_t firmware = 12, const std::string& password = "") {
    EmuDevice& d = line_.Devices().Add(address);
    d.SetPreConfig({0, 0, 0, 0, firmware}, password);
    return d;
  }

  ScratchFolder folder_{"qvupforms"};
  EmuLine line_;
  std::string settingsPath_;
};
