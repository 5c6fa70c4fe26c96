// The device date and time and the baud-rate form against P1: emulated
// controllers on a pseudo-terminal behind a serial comm of the local
// runtime, driven as a user works the forms.
#include <QAbstractButton>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <array>

#include "devdlgs_fixture.h"
#include "testing/fakes/fakeclock.h"

using namespace devdlgstest;

namespace {

using Bcd = std::array<uint8_t, 7>;  // second, minute, hour, day, weekday, month, year

// 2021-03-04 05:06:07 UTC, Thursday; local time one hour on.
constexpr uint64_t kNow = 132593079670000000ULL;

std::string shownDateTime(Form* f) {
  auto* cal = qobject_cast<QCalendarWidget*>(widgetOf(f, IDC_DT_CALENDAR));
  auto* time = qobject_cast<QDateTimeEdit*>(widgetOf(f, IDC_DT_TIME));
  if (cal == nullptr || time == nullptr) return "no controls";
  return cal->selectedDate().toString("yyyy-MM-dd").toStdString() + " " +
         time->time().toString("HH:mm:ss").toStdString();
}

class DeviceClock : public DevDialogs {
 protected:
  FakeClock clock_{kNow, 3600};
};

using BaudRate = DevDialogs;

}  // namespace

TEST_F(DeviceClock, TheOneDevicesClockReportingYear24Shows2024) {
  P1Line p1({5});
  ASSERT_TRUE(p1.ready()) << "no pseudo-terminal";
  p1.emu(5).SetClock({0x56, 0x34, 0x12, 0x09, 0x02, 0x07, 0x24});
  std::string atStart, read, computer;
  bool readEnabled = false, timeOnly = false;
  std::string writeText;
  whenShown(IDD_DEVICE_DATETIME, [&](Form* f) {
    atStart = shownDateTime(f);
    auto* picker = qobject_cast<QDateTimeEdit*>(widgetOf(f, IDC_DT_TIME));
    timeOnly = picker != nullptr && picker->displayedSections() ==
                                         (QDateTimeEdit::HourSection | QDateTimeEdit::MinuteSection |
                                          QDateTimeEdit::SecondSection);
    readEnabled = widgetOf(f, IDC_DT_READ_DEVICE)->isEnabled();
    writeText = textOf(f, IDC_DT_WRITE);
    press(f, IDC_DT_READ_DEVICE);
    read = shownDateTime(f);
    renderAs(f, "dialog_551");
    press(f, IDC_DT_READ_COMPUTER);
    computer = shownDateTime(f);
    press(f, 2);
  });
  runDateTimeForm(parent.get(), p1.runtime(), {p1.cord(5)});
  EXPECT_EQ(atStart, "2021-03-04 06:06:07");
  EXPECT_TRUE(timeOnly) << "the time picker shows the time of day";
  EXPECT_TRUE(readEnabled);
  EXPECT_EQ(writeText, "Write Device Clock ");
  EXPECT_EQ(read, "2024-07-09 12:34:56");
  EXPECT_EQ(computer, "2021-03-04 06:06:07");
}

// With two devices the clock cannot be read; the date and time picked are
// written to both, a failing device shown and the next one still written.
TEST_F(DeviceClock, TwoDevicesCannotBeReadAndBothAreWritten) {
  P1Line p1({5, 6});
  ASSERT_TRUE(p1.ready()) << "no pseudo-terminal";
  const Bcd blank{};
  for (bool failFirst : {false, true}) {
    p1.emu(5).SetClock(blank);
    p1.emu(6).SetClock(blank);
    p1.emu(5).SetSilent(failFirst);
    bool readEnabled = true;
    std::string writeText, error;
    whenShown(IDD_DEVICE_DATETIME, [&](Form* f) {
      readEnabled = widgetOf(f, IDC_DT_READ_DEVICE)->isEnabled();
      writeText = textOf(f, IDC_DT_WRITE);
      qobject_cast<QCalendarWidget*>(widgetOf(f, IDC_DT_CALENDAR))->setSelectedDate(QDate(2024, 2, 29));
      qobject_cast<QDateTimeEdit*>(widgetOf(f, IDC_DT_TIME))->setTime(QTime(13, 45, 30));
      press(f, IDC_DT_READ_DEVICE);  // greyed: nothing happens
      if (failFirst) {
        whenShown(IDD_ERROR_DIALOG, [&](Form* e) {
          error = captionOf(e) + " " + textOf(e, IDC_DLG_ERROR_TEXT);
          press(e, 2);
        });
      }
      press(f, IDC_DT_WRITE);
      press(f, 2);
    });
    runDateTimeForm(parent.get(), p1.runtime(), {p1.cord(5), p1.cord(6)});
    EXPECT_FALSE(readEnabled);
    EXPECT_EQ(writeText, "Write Device Clocks");
    const Bcd written{0x30, 0x45, 0x13, 0x29, 0x04, 0x02, 0x24};
    EXPECT_EQ(p1.emu(6).Clock(), written) << failFirst;
    if (failFirst) {
      EXPECT_EQ(p1.emu(5).Clock(), blank);
      EXPECT_EQ(error.rfind("Error. ", 0), 0u) << error;
      EXPECT_GT(error.size(), 7u) << "the status text is shown";
    } else {
      EXPECT_EQ(p1.emu(5).Clock(), written);
    }
  }
}

TEST_F(DeviceClock, AFailedReadShowsTheErrorAndKeepsTheTime) {
  P1Line p1({5});
  ASSERT_TRUE(p1.ready()) << "no pseudo-terminal";
  p1.emu(5).SetSilent(true);
  std::string error, after;
  whenShown(IDD_DEVICE_DATETIME, [&](Form* f) {
    whenShown(IDD_ERROR_DIALOG, [&](Form* e) {
      error = captionOf(e);
      press(e, 2);
    });
    press(f, IDC_DT_READ_DEVICE);
    after = shownDateTime(f);
    press(f, 2);
  });
  runDateTimeForm(parent.get(), p1.runtime(), {p1.cord(5)});
  EXPECT_EQ(error, "Error.");
  EXPECT_EQ(after, "2021-03-04 06:06:07");
}

// COM2 with "57600": the parameter mode, 4 into register 13, a reset; the
// next form starts on "57600". A silent device shows the error and keeps
// the form and the rate.
TEST_F(BaudRate, Com2With57600Writes4ToRegister13AndTheNextFormStartsThere) {
  P1Line p1({7});
  ASSERT_TRUE(p1.ready()) << "no pseudo-terminal";
  baudRateIndex() = 1;
  int first = -2, next = -2;
  bool com1Checked = false;
  std::string notice;
  whenShown(IDD_SET_BAUDRATE, [&](Form* f) {
    first = chosen(f, IDC_BAUD_RATE);
    com1Checked = qobject_cast<QAbstractButton*>(widgetOf(f, IDC_BAUD_COM1))->isChecked();
    press(f, IDC_BAUD_COM2);
    choose(f, IDC_BAUD_RATE, 3);
    renderAs(f, "dialog_571");
    whenShown(IDD_OK_CANCEL, [&](Form* n) {
      notice = captionOf(n) + ": " + textOf(n, IDC_DLG_MESSAGE);
      press(n, IDC_DLG_OK);
    });
    press(f, IDC_BAUD_SET);
  });
  runSetBaudRate(parent.get(), p1.runtime(), p1.cord(7));
  EXPECT_EQ(first, 1);
  EXPECT_TRUE(com1Checked);
  EXPECT_EQ(notice, "Baud Rate Set: Successfully set the baud rate");
  EXPECT_EQ(p1.emu(7).Log().modbusMode, 2);
  EXPECT_EQ(p1.emu(7).Register(13), 4);
  EXPECT_EQ(p1.emu(7).Register(12), 0);
  EXPECT_EQ(p1.emu(7).Log().resets, 1);
  EXPECT_EQ(baudRateIndex(), 3);

  p1.emu(7).SetSilent(true);
  std::string error;
  bool stayed = false;
  whenShown(IDD_SET_BAUDRATE, [&](Form* f) {
    next = chosen(f, IDC_BAUD_RATE);
    choose(f, IDC_BAUD_RATE, 0);
    whenShown(IDD_ERROR_DIALOG, [&](Form* e) {
      error = captionOf(e);
      press(e, 2);
    });
    press(f, IDC_BAUD_SET);
    stayed = openForm(IDD_SET_BAUDRATE) == f;
    press(f, 2);
  });
  runSetBaudRate(parent.get(), p1.runtime(), p1.cord(7));
  EXPECT_EQ(next, 3);
  EXPECT_EQ(error, "Error.");
  EXPECT_TRUE(stayed);
  EXPECT_EQ(baudRateIndex(), 3) << "a failed Set keeps the rate";
  EXPECT_EQ(p1.emu(7).Register(12), 0);
}

// A device that answers the parameter-mode command with an exception has
// not taken the rate: the error shows its text, nothing more is sent to the
// device and the program-wide rate stays.
TEST_F(BaudRate, AnExceptionToTheParameterModeIsAnError) {
  P1Line p1({7});
  ASSERT_TRUE(p1.ready()) << "no pseudo-terminal";
  baudRateIndex() = 1;
  p1.emu(7).FailNext(0x01, 1);
  std::string error;
  bool stayed = false;
  whenShown(IDD_SET_BAUDRATE, [&](Form* f) {
    choose(f, IDC_BAUD_RATE, 3);
    whenShown(IDD_ERROR_DIALOG, [&](Form* e) {
      error = textOf(e, IDC_DLG_ERROR_TEXT);
      press(e, 2);
    });
    press(f, IDC_BAUD_SET);
    stayed = openForm(IDD_SET_BAUDRATE) == f;
    press(f, 2);
  });
  runSetBaudRate(parent.get(), p1.runtime(), p1.cord(7));
  EXPECT_EQ(error, "DoSetModbusMode error:Exception Response(01)  len=2");
  EXPECT_TRUE(stayed);
  EXPECT_EQ(baudRateIndex(), 1);
  EXPECT_EQ(p1.emu(7).Register(12), 0);
  EXPECT_EQ(p1.emu(7).Log().resets, 0);
}
