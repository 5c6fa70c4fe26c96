// The contract of a controller runtime: what every operation answers, code
// and text, on the controller of the local runtime fixture (emulated
// controllers on Line1, the simulated comm Sim1, the internal comm). The
// local runtime's tests run it on the runtime itself; the remote runtime's
// tests run it through a network-controller server in front of the same
// runtime and must get the same answers.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "qvtoolslib/mbresult.h"
#include "testing/runtime/localrt_fixture.h"

// Runs one table of controller-runtime calls against a runtime and its data interface and compares
// each returned code and text with the expected ones. SetUp starts the local runtime, scans the
// line and steps the simulated comms; a test then hands its runtime and RTdata to runContract,
// which gets the table from contractCases and runs it in order. The calls write their results into
// members of the fixture, so the cases share that state and a later one overwrites what an earlier
// one stored. The expected texts and the cords come from the definition the fixture was started
// with.
struct ContractCase {
  // Also the key into the answers of runContract: a case renamed here no longer matches a test's
  // entry, and the table's own answer applies to it again.
  const char* name;
  // Gets both interfaces, of which a case uses one and ignores the other.
  std::function<RTStatus(ControllerRT&, RTdata&)> call;
  // Code and text are compared exactly, on success too: a kRtOk case also demands an empty text.
  int32_t code;
  std::string text;
  // A definition, program or firmware transfer sent in chunks.
  bool chunked = false;
  // What the call handed back, checked after it (none: nothing to check).
  std::function<std::string()> out = nullptr;
  std::string outText = "";
};

class RTContractFixture : public LocalRTFixture {
 protected:
  // start must come first, because it makes the comms that scanLine and stepSim drive. Those two
  // give the devices their values before the cases that read them and expect success.
  void SetUp() override {
    start();
    scanLine();
    stepSim();
  }
  // raw_ starts null and is passed by the CommMBTransaction cases alone, so this does nothing
  // unless one of them has stored a result there.
  ~RTContractFixture() override { delete raw_; }

  // The XOR changes the first byte of the controller stamp whatever it holds (0x00 becomes 0x5A,
  // 0xF6 becomes 0xAC), so the cord can't match the definition it was taken from. comm must fit
  // commName with its terminating null.
  DefCord staleCord(const char* comm) {
    DefCord c = blockCord("Line1", 5, "A1");
    c.controllerStamp[0] ^= 0x5A;
    std::strcpy(c.commName, comm);
    return c;
  }
  // Works on a copy, so the caller's cord keeps its comm. The name alone changes: the stamps and
  // the device part still belong to the real comm.
  DefCord renamed(DefCord c, const char* comm) {
    std::strcpy(c.commName, comm);
    return c;
  }
  // The controller's own device under "internalcomm" in small letters.
  DefCord internalLower() {
    // The lookup uses the spelling that buildDef uses, and the finished cord then gets the small
    // letters. Its stamps are therefore current, and the spelling is the one difference a case
    // tests.
    DefCord c = blockCord("InternalComm", 247, "Own");
    std::strcpy(c.commName, "internalcomm");
    return c;
  }
  static std::string textOf(DefCord cord, int32_t level) { return cord.toText(level); }
  // Takes emuMutex_ because the line's responder serves the same devices under it, on a comm
  // thread if threads_ is set. An address without an emulated controller is ignored.
  void setEmuClock(uint8_t address, const std::array<uint8_t, 7>& bcd) {
    std::lock_guard<std::mutex> hold(emuMutex_);
    if (EmuDevice* d = devices_.Find(address)) d->SetClock(bcd);
  }
  // Month, day and time are padded to two digits, so July 9 gives "07-09". Weekday and
  // milliseconds are left out and so not compared. Even six fields of 65535 need 35 characters,
  // which fits the buffer.
  static std::string clockText(const SYSTEMTIME& t) {
    char b[48];
    std::snprintf(b, sizeof b, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond);
    return b;
  }

  // Every case on runtime, whose data interface is data; the chunked ones
  // only when withChunked. answers replaces the expected answer of the cases
  // it names (a runtime that answers them without asking its controller).
  void runContract(ControllerRT& runtime, RTdata& data, bool withChunked,
                   const std::map<std::string, RTStatus>& answers = {}) {
    // The table is new for each run, so the answers replaced below don't carry over to another
    // runtime. Disconnect is the second case, and the later ones must still give their answers
    // after it.
    for (ContractCase& c : contractCases()) {
      if (c.chunked && !withChunked) continue;
      auto own = answers.find(c.name);
      // Code and text are replaced, but out and outText stay: a runtime with its own answer for
      // "DevReadRTC P1" must still hand back the expected clock.
      if (own != answers.end()) {
        c.code = own->second.code;
        c.text = own->second.text;
      }
      RTStatus s = c.call(runtime, data);
      // EXPECT lets the remaining cases run after a wrong answer. The returned text is added
      // because it tells more than the code.
      EXPECT_EQ(s.code, c.code) << c.name << ": " << s.text;
      EXPECT_EQ(std::string(s.text), c.text) << c.name;
      if (c.out) {
        EXPECT_EQ(c.out(), c.outText) << c.name;
      }
    }
  }

  // The out-arguments the cases write into.
  const uint8_t pdu_[5] = {0x03, 0x00, 0x00, 0x00, 0x01};
  MBResult* raw_ = nullptr;
  float v_ = 0;
  bool flag_ = false;
  DeviceIdentRecord ident_;
  PreConfigRecord pre_;
  SYSTEMTIME rtc_{};
  CountedPtr<Blob> blob_;
  uint32_t n_ = 0;
  FlashState flash_;
  char log_[64] = {};
  int16_t reg_ = 0;
  uint64_t t_ = 0;

  // Needs def_, so start must have run. The lambdas copy the cords but reach the out-arguments
  // through this, so the table may outlive the call but not the fixture.
  std::vector<ContractCase> contractCases() {
    const DefCord good = blockCord("Line1", 5, "A2");
    const DefCord sim = blockCord("Sim1", 3, "SP3");
    const DefCord unknown = renamed(good, "NoSuch");
    // Wrong in two ways, stamp and comm name. Its cases expect kRtControllerNotSynced, so the
    // stamp must be judged before the name; unknown, with the wrong name alone, gives
    // kRtCommNotSynced.
    const DefCord stale = staleCord("NoSuch");
    // Identifies the controller and no comm, which is what the kRtNotFound answer of
    // CommMBTransaction is about.
    DefCord level1 = DefCord::forControllerId("Ctrl", good.controllerStamp);
    DefCord oldComm = good;
    // Controller stamp and comm name still match, so the changed comm stamp is the one thing left
    // to refuse.
    oldComm.commStamp[3] ^= 0x11;
    const DefCord lower = internalLower();
    const std::string notFound = "Comm name (NoSuch) not found";
    const std::string notSynced = "Network Node is not in sync";
    const std::string commOld = "COMM node(" + textOf(oldComm, 2) + ") not synced";
    // Compared letter for letter, so the spelling here has to stay the one the runtime gives.
    const std::string noComm = "Cord(" + textOf(level1, 1) + ") doesn't specifiy a COMM node";

    // Only "DevReadRTC P1" also checks the value handed back; the other cases settle for code and
    // text.
    return {
        {"Ping", [=, this](ControllerRT& r, RTdata&) { return r.Ping(); }, kRtOk, ""},
        {"Disconnect", [=, this](ControllerRT& r, RTdata&) { return r.Disconnect(); }, kRtOk, ""},
        {"DevGetV P1", [=, this](ControllerRT& r, RTdata&) { return r.DevGetV(good, v_); }, kRtOk, ""},
        {"DevGetV simulated", [=, this](ControllerRT& r, RTdata&) { return r.DevGetV(sim, v_); }, kRtOk, ""},
        {"DevGetV internalcomm", [=, this](ControllerRT& r, RTdata&) { return r.DevGetV(lower, v_); }, kRtOk, ""},
        {"DevGetV unknown comm", [=, this](ControllerRT& r, RTdata&) { return r.DevGetV(unknown, v_); },
         kRtCommNotSynced, notFound},
        {"DevSetV unknown comm", [=, this](ControllerRT& r, RTdata&) { return r.DevSetV(unknown, 1); },
         kRtCommNotSynced, notFound},
        {"CommGetStatus", [=, this](ControllerRT& r, RTdata&) { return r.CommGetStatus(good, flag_); }, kRtOk, ""},
        {"CommGetStatus internalcomm", [=, this](ControllerRT& r, RTdata&) { return r.CommGetStatus(lower, flag_); },
         kRtOk, ""},
        {"CommGetStatus stale unknown comm",
         [=, this](ControllerRT& r, RTdata&) { return r.CommGetStatus(stale, flag_); }, kRtControllerNotSynced,
         notSynced},
        {"CommGetStatus unknown comm", [=, this](ControllerRT& r, RTdata&) { return r.CommGetStatus(unknown, flag_); },
         kRtCommNotSynced, notFound},
        {"CommGetStatus old comm", [=, this](ControllerRT& r, RTdata&) { return r.CommGetStatus(oldComm, flag_); },
         kRtCommNotSynced, commOld},
        {"CommScanIdent stale", [=, this](ControllerRT& r, RTdata&) { return r.CommScanIdent(stale, 5, ident_); },
         kRtControllerNotSynced, notSynced},
        {"DevGetPreconfig stale", [=, this](ControllerRT& r, RTdata&) { return r.DevGetPreconfig(stale, pre_); },
         kRtControllerNotSynced, notSynced},
        {"DevInitFlash stale", [=, this](ControllerRT& r, RTdata&) { return r.DevInitFlash(stale, nullptr, pdu_, 5); },
         kRtControllerNotSynced, notSynced, true},
        {"CancelFlash stale", [=, this](ControllerRT& r, RTdata&) { return r.CancelFlash(stale); },
         kRtControllerNotSynced, notSynced},
        {"CommSendReset stale", [=, this](ControllerRT& r, RTdata&) { return r.CommSendReset(stale, 5); },
         kRtControllerNotSynced, notSynced},
        {"CommMBTransaction level 1",
         [=, this](ControllerRT& r, RTdata&) { return r.CommMBTransaction(level1, 5, pdu_, 5, raw_, true); },
         kRtNotFound, noComm},
        {"CommMBTransaction internalcomm",
         [=, this](ControllerRT& r, RTdata&) { return r.CommMBTransaction(lower, 247, pdu_, 5, raw_, true); },
         kRtCommNotSynced, "Comm name (internalcomm) not found"},
        {"CommSendReset internalcomm", [=, this](ControllerRT& r, RTdata&) { return r.CommSendReset(lower, 247); },
         kRtCommNotSynced, "Comm name (internalcomm) not found"},
        {"DevChangeAddress unknown comm",
         [=, this](ControllerRT& r, RTdata&) { return r.DevChangeAddress(unknown, 5); }, kRtCommNotSynced, notFound},
        // The emulated controller keeps the two-digit year 24: every
        // runtime gives the full year.
        {"DevReadRTC P1",
         [=, this](ControllerRT& r, RTdata&) {
           // Set right before the read, so the case doesn't depend on an earlier one. The bytes
           // return in the expected text from last to first as 24, 07, 09, 12, 34, 56, with the
           // fifth byte not shown; 0x24 has to come back as 2024.
           setEmuClock(5, {0x56, 0x34, 0x12, 0x09, 0x01, 0x07, 0x24});
           return r.DevReadRTC(good, rtc_);
         },
         kRtOk, "", false, [this] { return clockText(rtc_); }, "2024-07-09 12:34:56"},
        {"DevReadRTC unknown comm", [=, this](ControllerRT& r, RTdata&) { return r.DevReadRTC(unknown, rtc_); },
         kRtCommNotSynced, notFound},
        {"SetScanMode unknown comm", [=, this](ControllerRT& r, RTdata&) { return r.SetScanMode(unknown, 1, 0, 0); },
         kRtCommNotSynced, notFound},
        {"DevGetStatus", [=, this](ControllerRT& r, RTdata&) { return r.DevGetStatus(good, flag_); }, kRtOk, ""},
        {"RequestTempScan unknown", [=, this](ControllerRT& r, RTdata&) { return r.RequestTempScan(unknown); },
         kRtCommNotSynced, notFound},
        {"DevRefreshNVs", [=, this](ControllerRT& r, RTdata&) { return r.DevRefreshNVs(good, blob_); },
         kRtNotImplemented, "Not Implemented Yet"},
        {"DevGetNpoints", [=, this](ControllerRT& r, RTdata&) { return r.DevGetNpoints(good, n_, 0, 0, 0); },
         kRtNotImplemented, "Not Implemented Yet"},
        {"FlashStatus", [=, this](ControllerRT& r, RTdata&) { return r.FlashStatus(good, flash_); }, kRtNotImplemented,
         "Not Implemented Yet"},
        {"GetFlashLog", [=, this](ControllerRT& r, RTdata&) { return r.GetFlashLog(good, log_, 64); },
         kRtNotImplemented, "Not Implemented Yet"},
        {"DevGetHistData",
         [=, this](ControllerRT& r, RTdata&) { return r.DevGetHistData(good, 0, 0, 5, nullptr, blob_); }, kRtOk, ""},
        // The controller's own device answers: no comm has address 0.
        {"RTdata ReadRegValue address 0", [=, this](ControllerRT&, RTdata& d) { return d.ReadRegValue(0, 1, reg_); },
         kRtNotFound, "No block with Reg No.(1) found"},
        {"RTdata ReadRegValue unknown address",
         [=, this](ControllerRT&, RTdata& d) { return d.ReadRegValue(99, 1, reg_); }, kRtNotFound,
         "Dev address (99) not found"},
        {"RTdata GetBlkValue", [=, this](ControllerRT&, RTdata& d) { return d.GetBlkValue(v_, t_, good); },
         kRtSuccessInternal, ""},
        {"RTdata GetBlkValue unknown comm",
         [=, this](ControllerRT&, RTdata& d) { return d.GetBlkValue(v_, t_, unknown); }, kRtCommNotSynced, notFound},
        {"DevSyncDef stale", [=, this](ControllerRT& r, RTdata&) { return r.DevSyncDef(stale, device("Line1", 5)); },
         kRtControllerNotSynced, notSynced, true},
        {"DevSyncDef unknown comm",
         [=, this](ControllerRT& r, RTdata&) { return r.DevSyncDef(unknown, device("Line1", 5)); }, kRtCommNotSynced,
         notFound, true},
        {"DevSyncDef P1", [=, this](ControllerRT& r, RTdata&) { return r.DevSyncDef(good, device("Line1", 5)); }, kRtOk,
         "", true},
        {"IsNVChanged internalcomm", [=, this](ControllerRT& r, RTdata&) { return r.IsNVChanged(lower, flag_); }, kRtOk,
         ""},
    };
  }
};
