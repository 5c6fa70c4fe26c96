// The upload prechecks over a scripted runtime, and the result text of a
// multi-device upload.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Quorvel/xfer/uploadprechecks.h"
#include "model/blk_pidfx.h"
#include "model/blk_timing.h"
#include "model/blk_value.h"
#include "model/devicedef.h"
#include "testing/fakes/xfer/xferfakes.h"

namespace {

constexpr int32_t kPlainType = 14;
constexpr int32_t kPlainFormat = 14;

// What one precheck left behind, copied out so that a test can look at the verdict, the text and
// the image together.
struct PrecheckRun {
  bool ok = false;
  std::string error;
  CountedPtr<qvHwProg> image;
};

// Runs the prechecks once. The pre-configuration record they fill is dropped, as no test here
// looks at it.
PrecheckRun precheck(XferRuntime& rt, DeviceDef* device, const char* compare, const char* imagePassword) {
  PrecheckRun r;
  PreConfigRecord pre;
  // Starts out zeroed, so a run that writes no text yields an empty string, which the tests
  // compare with as "no error".
  char error[256] = {};
  r.ok = uploadPrechecks(&rt, device, compare, imagePassword, r.image, pre, error, sizeof error);
  r.error = error;
  return r;
}

// Scripts a device that answers with the given hardware type, format and password. The defaults
// describe one that passes, so a test changes only the answer it is about.
XferRuntime runtimeFor(int32_t hwType, int32_t format = kPlainFormat, const char* password = "") {
  XferRuntime rt;
  rt.preconfig.model = static_cast<uint8_t>(format);
  // Copies at most one byte less than the field holds, leaving the last byte as the record was
  // initialised.
  std::strncpy(rt.preconfig.password, password, sizeof rt.preconfig.password - 1);
  // The type is translated to the code the hardware reports, so tests can give both sides as type
  // numbers.
  rt.model = devModelCode(hwType);
  return rt;
}

CountedPtr<DeviceDef> deviceOf(int32_t type, const char* password = "") {
  CountedPtr<DeviceDef> d(newDefaultDevice(type, "Unit", 7, 0));
  d->setPassword(password);
  return d;
}

}  // namespace

// Also fixes the order of the runtime calls: status, pre-configuration, then identification. A new
// or moved call in the prechecks has to be reflected here.
TEST(UploadPrechecks, APlainDeviceCompilesAndTheImageCarriesThePassword) {
  XferRuntime rt = runtimeFor(kPlainType);
  CountedPtr<DeviceDef> d = deviceOf(kPlainType);
  PrecheckRun r = precheck(rt, d.get(), "", "pw12");
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_FALSE(r.image.isEmpty());
  // Parses the image's bytes again instead of asking the image object, so the password is proved
  // to be in the data itself.
  std::unique_ptr<HwProgBufImpl> sent(newHwProgBufImpl(r.image->data(), r.image->size()));
  EXPECT_STREQ(sent->password(), "pw12") << "the password field of the image's bytes";
  EXPECT_EQ(rt.calls, (std::vector<std::string>{"DevGetStatus", "DevGetPreconfig", "CommScanIdent"}));
}

// A stored password that is not blank must equal either the one given to compare or the
// definition's own. With "abc" stored, "x" and "abc" pass through the second, while "x" and "y"
// match neither and are refused.
TEST(UploadPrechecks, DevicePasswords) {
  struct Case {
    const char* stored;   // in the device
    const char* compare;  // given to compare
    const char* own;      // of the definition
    bool ok;
  } cases[] = {
      {"", "x", "y", true},        // a blank device password lets anything in
      {"   ", "x", "y", true},
      {"abc", "abc", "y", true},
      {"abc", "x", "abc", true},
      {"abc", "x", "y", false},
  };
  for (const Case& c : cases) {
    XferRuntime rt = runtimeFor(kPlainType, kPlainFormat, c.stored);
    CountedPtr<DeviceDef> d = deviceOf(kPlainType, c.own);
    PrecheckRun r = precheck(rt, d.get(), c.compare, "");
    EXPECT_EQ(r.ok, c.ok) << c.stored << "/" << c.compare << "/" << c.own << ": " << r.error;
    if (!c.ok) {
      EXPECT_EQ(r.error, "Device is password protected.");
    }
  }
}

// The pairs are not a plain comparison of numbers: definition type 12 goes with hardware type 8
// and is refused on 12, while type 14 goes with 14.
TEST(UploadPrechecks, HardwareModels) {
  struct Case {
    int32_t defType, hwType;
    bool match;
  } cases[] = {{12, 8, true}, {11, 6, true}, {12, 12, false}, {14, 8, false}, {kPlainType, kPlainType, true}};
  for (const Case& c : cases) {
    XferRuntime rt = runtimeFor(c.hwType);
    CountedPtr<DeviceDef> d = deviceOf(c.defType);
    PrecheckRun r = precheck(rt, d.get(), "", "");
    // Compares only this one text, not the verdict, so a matching pair that is stopped by some
    // other check does not fail the test.
    EXPECT_EQ(r.error == "Device HW model miss-match", !c.match) << c.defType << " on " << c.hwType << ": " << r.error;
  }
}

// The 7 given to deviceOf's default device appears as two digits, "07", and the version is the
// format number the device reported.
TEST(UploadPrechecks, AnUnsupportedFormatNamesDeviceAndVersion) {
  XferRuntime rt = runtimeFor(kPlainType, 99);
  CountedPtr<DeviceDef> d = deviceOf(kPlainType);
  PrecheckRun r = precheck(rt, d.get(), "", "");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "HW Device Unit(07) version(99) not supported.");
}

// A program that does not build is refused with the compiler's text: the
// device's version is not at fault.
TEST(UploadPrechecks, AProgramThatDoesNotBuildShowsWhy) {
  XferRuntime rt = runtimeFor(kPlainType);
  CountedPtr<DeviceDef> d = deviceOf(kPlainType);
  d->addBlock(CountedPtr<FncBlkDef>(new AVFncBlkDef("Tint")));
  CountedPtr<FncBlkDef> fx(new FXFncBlkDef("FX1"));
  // Tint exists and NOSUCH does not, so the text must name the missing block and the block that
  // reads it, not merely report a failure.
  static_cast<FXFncBlkDef*>(fx.get())->setExpression("Tint+NOSUCH*2");
  d->addBlock(fx);
  PrecheckRun r = precheck(rt, d.get(), "", "");
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.image.isEmpty());
  EXPECT_EQ(r.error, "No block NOSUCH in device Unit, read by block FX1");
}

// A PWM whose input field carries an f(x) expression behind "--none--", as
// stored projects hold it, or names a block longer than 8 characters,
// builds and goes out; a misspelt name in that expression, or a misspelt
// long name, is refused with the compiler's text.
TEST(UploadPrechecks, APwmExpressionOrLongNameBuildsAndItsNamesAreChecked) {
  // An empty error marks a case that must build. Each good field is paired with one that has two
  // letters swapped, which shows that the name is really looked up and not just let through.
  const struct {
    const char* field;  // the input's 16 bytes, up to the first NUL
    const char* error;
  } cases[] = {
      {"--none--Tint*2", ""},
      {"--none--Tnit*2", "No block Tnit in device Unit, read by block P"},
      {"SupplyAirTemp", ""},
      {"SupplyAirTmep", "No block SupplyAirTmep in device Unit, read by block P"},
  };
  for (const auto& c : cases) {
    XferRuntime rt = runtimeFor(kPlainType);
    CountedPtr<DeviceDef> d = deviceOf(kPlainType);
    d->addBlock(CountedPtr<FncBlkDef>(new AVFncBlkDef("Tint")));
    d->addBlock(CountedPtr<FncBlkDef>(new AVFncBlkDef("SupplyAirTemp")));
    auto* pwm = new PWMFncBlkDef("P");
    // Starts from a blank parameter and then writes the raw bytes, so the field holds exactly the
    // text of the case, without any conversion by make.
    pwm->input = BlkParm::make("", 0.0, true);
    // The terminating NUL is not copied. The longest text here has 14 characters and so fits the
    // 16 bytes of the field.
    std::memcpy(pwm->input.source, c.field, std::strlen(c.field));
    d->addBlock(CountedPtr<FncBlkDef>(pwm));
    PrecheckRun r = precheck(rt, d.get(), "", "");
    EXPECT_EQ(r.ok, c.error[0] == '\0') << c.field;
    EXPECT_EQ(r.image.isEmpty(), !r.ok) << c.field;
    EXPECT_EQ(r.error, c.error) << c.field;
  }
}

// The limit is inclusive: 100.0 passes and 100.01 does not. With a count of 1 only the 10.0 is
// examined, so the excess behind it has no effect.
TEST(UploadPrechecks, CapacityIsFullAtExactlyOneHundredPercent) {
  const float full[] = {10.0f, 100.0f, 0.0f};
  const float over[] = {10.0f, 100.01f, 0.0f};
  EXPECT_TRUE(usageWithinCapacity(full, 3));
  EXPECT_FALSE(usageWithinCapacity(over, 3));
  EXPECT_TRUE(usageWithinCapacity(over, 1)) << "only the figures the image gave count";
}

// Each case spoils one answer of an otherwise passing runtime. The texts differ by step: a failed
// definition sync or identification gets "Error " in front, while a failed pre-configuration shows
// the runtime's text alone.
TEST(UploadPrechecks, RuntimeFailuresAndTheirTexts) {
  struct Case {
    const char* name;
    void (*script)(XferRuntime&);
    const char* error;
  } cases[] = {
      {"stale definition refused",
       [](XferRuntime& rt) {
         // The stale status alone is not the failure: it leads to a definition sync, and it is the
         // text of that second answer that is expected.
         rt.status = statusOf(kRtDeviceNotSynced, "stale");
         rt.syncDef = statusOf(kRtDeviceComm, "no line");
       },
       "Error no line"},
      {"other status codes are not looked at", [](XferRuntime& rt) { rt.status = statusOf(kRtBusy, "busy"); }, ""},
      {"pre-configuration", [](XferRuntime& rt) { rt.preconfigAnswer = statusOf(kRtDeviceComm, "time-out"); },
       "time-out"},
      {"identification", [](XferRuntime& rt) { rt.identAnswer = statusOf(kRtDeviceComm, "no reply"); },
       "Error no reply"},
  };
  for (const Case& c : cases) {
    XferRuntime rt = runtimeFor(kPlainType);
    c.script(rt);
    CountedPtr<DeviceDef> d = deviceOf(kPlainType);
    PrecheckRun r = precheck(rt, d.get(), "", "");
    EXPECT_EQ(r.ok, c.error[0] == '\0') << c.name;
    EXPECT_EQ(r.error, c.error) << c.name;
  }
}

TEST(UploadPrechecks, AnOutOfSyncAnswerIsResynchronisedAndAsked) {
  ResyncingMainForm main;
  // Declared after the main form, so it is destroyed first and never outlasts the form it points
  // to.
  MainFormScope scope(&main);
  XferRuntime rt = runtimeFor(kPlainType);
  // This answer never changes, so each repeat fails the same way and only the limit on
  // re-synchronisations ends the loop.
  rt.preconfigAnswer = statusOf(kRtCommNotSynced, "comm out of sync");
  CountedPtr<DeviceDef> d = deviceOf(kPlainType);
  PrecheckRun r = precheck(rt, d.get(), "", "");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(main.resyncs, kMostResyncs) << "a runtime that stays out of sync ends the retries";
  EXPECT_EQ(r.error, "comm out of sync") << "the last status is shown";
}

// The prechecks run first because they produce the image to send. The same image is then sent
// twice, refused and accepted, so a refusal does not use it up.
TEST(SendProgram, TheRuntimesRefusalIsTheErrorText) {
  XferRuntime rt = runtimeFor(kPlainType);
  rt.uploadAnswer = statusOf(kRtJobRunning, "Upload already in progress.");
  CountedPtr<DeviceDef> d = deviceOf(kPlainType);
  PrecheckRun r = precheck(rt, d.get(), "", "");
  ASSERT_TRUE(r.ok);
  char error[256] = {};
  EXPECT_FALSE(sendProgram(&rt, d.get(), r.image.get(), nullptr, error, sizeof error));
  EXPECT_STREQ(error, "Upload already in progress.");
  rt.uploadAnswer = rtStatusOk;
  EXPECT_TRUE(sendProgram(&rt, d.get(), r.image.get(), nullptr, error, sizeof error));
}

// Up to twelve addresses are listed in full. Beyond that come the first twelve, an ellipsis and
// the last one, so with 30 failures the addresses 13 to 29 are left out.
TEST(UploadFailureText, CountsPluralAndTheTwelveAddressRule) {
  // Builds the addresses 1 to n, so the last address shown equals the number of failures.
  auto seq = [](int n) {
    std::vector<int32_t> v;
    for (int i = 1; i <= n; ++i) v.push_back(i);
    return v;
  };
  // The first figure is the number of addresses given and the second the total passed in; a single
  // address takes the singular "Device". The trailing space belongs to the expected text.
  EXPECT_EQ(uploadFailureText({5}, 3), "1/3 Failed\nDevice (5) failed to complete uploading ");
  EXPECT_EQ(uploadFailureText({5, 9}, 3), "2/3 Failed\nDevices (5, 9) failed to complete uploading ");
  EXPECT_EQ(uploadFailureText(seq(12), 12),
            "12/12 Failed\nDevices (1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12) failed to complete uploading ")
      << "the twelfth address is listed once";
  // With thirteen the ellipsis appears although no address is left out: the switch depends on the
  // count alone.
  EXPECT_EQ(uploadFailureText(seq(13), 13),
            "13/13 Failed\nDevices (1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 ... 13) failed to complete uploading ");
  EXPECT_EQ(uploadFailureText(seq(30), 30),
            "30/30 Failed\nDevices (1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 ... 30) failed to complete uploading ");
  // Eleven failures out of twenty show that the list's length decides the form, not the total.
  EXPECT_EQ(uploadFailureText(seq(11), 20),
            "11/20 Failed\nDevices (1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11) failed to complete uploading ");
}
