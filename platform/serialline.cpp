/*
 * Opens, configures and drives serial lines through termios, and finds the devices that could be
 * opened. Opening takes a lock, then turns the settings into a raw termios state and applies it;
 * the descriptor it returns is what the purge, poll, modem-line and write functions work on, and
 * it should end in closeSerialLine. Descriptors are non-blocking, so waiting is done with poll.
 * Apart from the descriptor no state is kept between calls. Functions that take an error buffer
 * report failure by their result and put a readable text in that buffer.
 */
#include "platform/serialline.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace platform {
namespace {

void putError(char* err, int errSize, const char* text) {
  // A null buffer or a size of 0 or less means the caller wants no text. Longer texts are cut to
  // fit and still end in a NUL.
  if (err != nullptr && errSize > 0) std::snprintf(err, static_cast<size_t>(errSize), "%s", text);
}

void putErrno(char* err, int errSize, int code) { putError(err, errSize, std::strerror(code)); }

speed_t speedOf(int32_t baud) {
  static const struct {
    int32_t baud;
    speed_t speed;
  } kSpeeds[] = {{300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},
                 {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
                 {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800},
                 {921600, B921600}};
  for (const auto& s : kSpeeds) {
    if (s.baud == baud) return s.speed;
  }
  // B0 serves as "no such rate", for example for 14400. On a terminal B0 means hang up, so
  // serialTermios must refuse it and not pass it on.
  return B0;
}

void setCharacterFormat(termios& tio, const SerialSettings& s) {
  static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  int bits = std::clamp(s.dataBits, 5, 8);
  // All format bits are cleared first, since leftovers would combine with the new ones. The size
  // table starts at 5 bits: 7 data bits select index 2, CS7, and a value of 9 is clamped to 8.
  tio.c_cflag = (tio.c_cflag & ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS)) | kSizes[bits - 5];
  // CLOCAL ignores the carrier line, so a device that does not drive it still works; CREAD turns
  // the receiver on.
  tio.c_cflag |= CLOCAL | CREAD;
  // 1 is odd, 2 even, 3 mark and 4 space parity. CMSPAR makes the parity bit constant, and PARODD
  // then selects 1 (mark) instead of 0 (space).
  switch (s.parity) {
    case 1: tio.c_cflag |= PARENB | PARODD; break;
    case 2: tio.c_cflag |= PARENB; break;
    case 3: tio.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case 4: tio.c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  if (s.stopBits != 0) tio.c_cflag |= CSTOPB;
  // Parity is checked exactly when there is parity; no flow control.
  tio.c_iflag &= ~(INPCK | IXON | IXOFF | IXANY);
  if (s.parity != 0) tio.c_iflag |= INPCK;
}

// Starts from the driver's current state, so the fields that serialTermios does not set keep their
// values. TCSANOW applies the result at once, without waiting for pending output.
bool configure(int fd, const SerialSettings& s, char* err, int errSize) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) {
    putErrno(err, errSize, errno);
    return false;
  }
  if (!serialTermios(s, &tio)) {
    putErrno(err, errSize, EINVAL);
    return false;
  }
  if (tcsetattr(fd, TCSANOW, &tio) != 0) {
    putErrno(err, errSize, errno);
    return false;
  }
  return true;
}

}  // namespace

bool serialTermios(const SerialSettings& s, termios* tio) {
  speed_t speed = speedOf(s.baud);
  if (speed == B0) return false;
  // Has to come before setCharacterFormat: cfmakeraw itself selects 8 data bits without parity and
  // would overwrite the requested format.
  cfmakeraw(tio);
  setCharacterFormat(*tio, s);
  // With both values 0 a read returns immediately with whatever has arrived, possibly nothing.
  tio->c_cc[VMIN] = 0;
  tio->c_cc[VTIME] = 0;
  return cfsetispeed(tio, speed) == 0 && cfsetospeed(tio, speed) == 0;
}

int openSerialLine(const char* path, const SerialSettings& settings, char* err, int errSize) {
  // O_NOCTTY keeps the line from becoming the controlling terminal, and O_NONBLOCK keeps open from
  // waiting for a carrier.
  int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    putErrno(err, errSize, errno);
    return -1;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // A lock held elsewhere gives EWOULDBLOCK, whose text speaks of a temporarily unavailable
    // resource; EBUSY tells the user that the device is in use.
    putErrno(err, errSize, errno == EWOULDBLOCK ? EBUSY : errno);
    ::close(fd);
    return -1;
  }
  if (!isatty(fd) || !configure(fd, settings, err, errSize)) {
    // configure has already stored its own text, so a message is added only when the device is not
    // a terminal.
    if (!isatty(fd)) putErrno(err, errSize, ENOTTY);
    ::close(fd);
    return -1;
  }
  // The flock stops only programs that also use flock. TIOCEXCL makes later opens by unprivileged
  // processes fail with EBUSY.
  ioctl(fd, TIOCEXCL);
  // Modem lines are off as on the original driver; lines without them
  // (pseudo-terminals) refuse, which is not an error.
  int lines = TIOCM_DTR | TIOCM_RTS;
  ioctl(fd, TIOCMBIC, &lines);
  return fd;
}

void closeSerialLine(int fd) {
  if (fd >= 0) ::close(fd);
}

bool purgeSerialLine(int fd, char* err, int errSize) {
  // Discards both received bytes not yet read and written bytes not yet sent.
  if (tcflush(fd, TCIOFLUSH) != 0) {
    putErrno(err, errSize, errno);
    return false;
  }
  return true;
}

// poll, unlike FIONREAD, first hands the line discipline what the kernel
// has received but not passed on yet (a loaded machine passes it late).
bool serialLineHasInput(int fd) {
  if (fd < 0) return false;
  pollfd p{fd, POLLIN, 0};
  // poll also returns for a hang-up or an error, so the POLLIN bit is tested separately.
  return poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

bool setSerialModemLine(int fd, bool dtr, bool on, char* err, int errSize) {
  int bit = dtr ? TIOCM_DTR : TIOCM_RTS;
  // TIOCMBIS and TIOCMBIC change only the given bit, so switching DTR leaves RTS as it is, and the
  // other way round.
  if (ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bit) != 0) {
    putErrno(err, errSize, errno);
    return false;
  }
  return true;
}

bool writeSerialLine(int fd, const uint8_t* data, int n, int timeoutMs, char* err, int errSize) {
  using Clock = std::chrono::steady_clock;
  // One deadline covers the whole buffer: with 500 ms allowed and 300 ms used, the next wait lasts
  // at most 200 ms. The steady clock is not affected when the system time is set.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  int done = 0;
  while (done < n) {
    ssize_t w = ::write(fd, data + done, static_cast<size_t>(n - done));
    if (w > 0) {
      done += static_cast<int>(w);
      continue;
    }
    // EAGAIN means the output buffer is full and EINTR that a signal arrived; both go on to the
    // wait below and then retry.
    if (w < 0 && errno != EAGAIN && errno != EINTR) {
      putErrno(err, errSize, errno);
      return false;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{fd, POLLOUT, 0};
    // The time is checked after a write attempt, so even a timeout of 0 sends what fits at once.
    // If poll is interrupted it returns -1, and the loop simply tries again with the time that is
    // left.
    if (left <= 0 || (poll(&p, 1, static_cast<int>(left)) == 0)) {
      char text[96];
      std::snprintf(text, sizeof text, "write timed out, %d of %d bytes written", done, n);
      putError(err, errSize, text);
      return false;
    }
  }
  return true;
}

namespace {

bool startsWith(const char* name, const char* prefix) { return std::strncmp(name, prefix, std::strlen(prefix)) == 0; }

// An on-board UART name exists whether or not a UART answers behind it: it
// counts when the driver knows a UART type there, or when the device is
// there but not ours to open (another user's, or in use).
bool uartPresent(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == EACCES || errno == EBUSY || errno == EPERM;
  bool present = false;
#ifdef TIOCGSERIAL
  // The kernel fills in a complete serial_struct, so the buffer needs room for all of it although
  // just the type is looked at.
  struct {
    int type;
    int pad[32];  // the rest of struct serial_struct, which the type leads
  } info{};
  present = ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != 0;
#endif
  ::close(fd);
  return present;
}

}  // namespace

// A null devDir means /dev, and a directory that cannot be opened gives an empty list. USB names
// are taken as they are, while ttyS names are probed by opening them.
std::vector<std::string> listSerialDevices(const char* devDir) {
  std::vector<std::string> found;
  const std::string dir = devDir != nullptr ? devDir : "/dev";
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string path = dir + "/" + e->d_name;
      if (startsWith(e->d_name, "ttyUSB") || startsWith(e->d_name, "ttyACM")) {
        found.push_back(path);
      } else if (startsWith(e->d_name, "ttyS") && uartPresent(path)) {
        found.push_back(path);
      }
    }
    closedir(d);
  }
  // ttyS2 before ttyS10: by the name's letters, then by its number.
  auto key = [](const std::string& path) {
    const std::string name = path.substr(path.rfind('/') + 1);
    // "ttyS10" splits into "ttyS" and 10. A name without digits keeps its full text and gets -1,
    // which sorts it before numbered ones. The full name comes last in the key to settle ties such
    // as ttyS1 and ttyS01.
    const size_t digits = name.find_first_of("0123456789");
    const long number = digits == std::string::npos ? -1 : std::atol(name.c_str() + digits);
    return std::make_tuple(name.substr(0, digits), number, name);
  };
  std::sort(found.begin(), found.end(), [&](const std::string& a, const std::string& b) { return key(a) < key(b); });
  return found;
}

bool serialDeviceOpens(const char* path, char* err, int errSize) {
  // A plain open and close: no line settings, no modem lines touched.
  const int fd = path != nullptr ? ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
  if (fd < 0) {
    // A null path never reaches open, so errno would be stale; ENOENT is reported instead.
    putErrno(err, errSize, path != nullptr ? errno : ENOENT);
    return false;
  }
  const bool tty = ::isatty(fd) == 1;
  if (!tty) putErrno(err, errSize, ENOTTY);
  ::close(fd);
  return tty;
}

}  // namespace platform
