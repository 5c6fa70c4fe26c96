// Serial lines over POSIX termios: the stand-in for the operating system's
// COM ports. A line is a non-blocking file descriptor in raw mode.
#pragma once

#include <termios.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct SerialSettings {
  int32_t baud = 9600;
  int32_t parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
  int32_t dataBits = 8;  // 5 to 8
  int32_t stopBits = 0;  // 0 one, 1 one and a half, 2 two
};

// The raw-mode terminal settings for a line: binary, no flow control,
// parity checked exactly when there is parity. False for a baud rate the
// system has no speed for.
bool serialTermios(const SerialSettings& settings, termios* tio);

// Opens the device exclusively (no other cooperating opener, TIOCEXCL) in raw
// mode with the settings, DTR and RTS lowered where the line has them.
// Returns the descriptor, or -1 with the system's text in err.
int openSerialLine(const char* path, const SerialSettings& settings, char* err, int errSize);
void closeSerialLine(int fd);
// Discards what is queued in both directions.
bool purgeSerialLine(int fd, char* err, int errSize);
// Whether bytes have come in that nobody has read yet, counting those the
// kernel has received and not yet handed on.
bool serialLineHasInput(int fd);
// Raises (on) or lowers a modem line: dtr true for DTR, false for RTS.
bool setSerialModemLine(int fd, bool dtr, bool on, char* err, int errSize);
// Writes all n bytes within timeoutMs; a partial write is a failure.
bool writeSerialLine(int fd, const uint8_t* data, int n, int timeoutMs, char* err, int errSize);

// The serial devices present under devDir (/dev): every ttyUSB* and
// ttyACM*, and the ttyS* that have a UART behind them; device paths,
// sorted by name and number.
std::vector<std::string> listSerialDevices(const char* devDir = "/dev");
// Whether the device opens as a terminal now (opened and closed at once,
// nothing set); false with the system's text in err.
bool serialDeviceOpens(const char* path, char* err = nullptr, int errSize = 0);

}  // namespace platform
