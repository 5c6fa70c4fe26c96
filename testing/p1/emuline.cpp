/*
 * Plays Modbus RTU devices on a pseudo-terminal from one thread. Bytes read from the master gather
 * in frame_ until enough silence has passed; the closed frame is recorded, answered through the
 * device set with any injected fault, and the reply queued in out_ with its start time, to be
 * written when due. mutex_ guards the queue, the frame, the records and the faults; the private
 * steps run with it already held and do not lock. Other threads wake the loop through an eventfd
 * after changing output or timing, and wait for progress on changed_.
 */
#include "testing/p1/emuline.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

int baudOf(speed_t speed) {
  static const struct {
    speed_t speed;
    int baud;
  } kSpeeds[] = {{B300, 300},       {B600, 600},       {B1200, 1200},     {B2400, 2400},
                 {B4800, 4800},     {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
                 {B57600, 57600},   {B115200, 115200}, {B230400, 230400}, {B460800, 460800}};
  for (const auto& s : kSpeeds) {
    if (s.speed == speed) return s.baud;
  }
  // A speed outside the table gives 0, which charTime() replaces with 9600.
  return 0;
}

// A request written in several pieces must not be cut by the scheduling
// delays of the host, whatever the emulated baud.
constexpr auto kMinFrameGap = milliseconds(2);
// Reply bytes go out this much ahead of their wire time unless set, so that
// a host too busy to wake the line on time does not open a gap inside a
// reply that a receiver would take for the frame's end (25 ms on the serial
// transport).
constexpr auto kSendLead = milliseconds(10);
// The noise of a kTrail fault.
constexpr size_t kTrailBytes = 4;

// A fixed pattern, so that each run sends the same noise: 11, 48, 85, 122 and so on, modulo 256.
std::vector<uint8_t> noise(size_t n) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
  return bytes;
}

}  // namespace

uint16_t emuCrc16(const uint8_t* bytes, size_t n) {
  uint16_t crc = 0xFFFF;
  for (size_t i = 0; i < n; ++i) {
    crc ^= bytes[i];
    // The polynomial is reflected, so bits leave from the low end: a 1 shifted out folds 0xA001
    // in.
    for (int b = 0; b < 8; ++b) crc = (crc & 1) != 0 ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

std::vector<uint8_t> emuRtuFrame(uint8_t address, const std::vector<uint8_t>& pdu) {
  // The CRC covers address and PDU: a 5-byte PDU gives n = 6, with the CRC at indexes 6 and 7 of
  // an 8-byte frame.
  const size_t n = 1 + pdu.size();
  std::vector<uint8_t> frame(n + 2);
  frame[0] = address;
  std::copy(pdu.begin(), pdu.end(), frame.begin() + 1);
  const uint16_t crc = emuCrc16(frame.data(), n);
  frame[n] = static_cast<uint8_t>(crc & 0xFF);
  frame[n + 1] = static_cast<uint8_t>(crc >> 8);
  return frame;
}

// On any failure master_ stays -1 and no thread starts, so ready() is false and the destructor has
// nothing to join.
EmuLine::EmuLine() : sendLead_(kSendLead), minFrameGap_(kMinFrameGap) {
  int fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  char name[128];
  if (fd < 0 || grantpt(fd) != 0 || unlockpt(fd) != 0 || ptsname_r(fd, name, sizeof name) != 0) {
    if (fd >= 0) close(fd);
    return;
  }
  // Non-blocking, because readInput() reads until nothing is left and sendDue() writes while
  // holding mutex_; a blocking call would stall every caller waiting for the lock.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd_ < 0) {
    close(fd);
    return;
  }
  // The thread uses master_ without the lock, so it must be set before the thread starts.
  master_ = fd;
  path_ = name;
  thread_ = std::thread([this] { run(); });
}

EmuLine::~EmuLine() {
  // quit_ is set before the wake, so the woken loop sees it; the descriptors are closed only after
  // the join, since the thread polls them until then.
  quit_ = true;
  wake();
  if (thread_.joinable()) thread_.join();
  if (master_ >= 0) close(master_);
  if (wakeFd_ >= 0) close(wakeFd_);
}

// The far end's settings: the master reads the terminal's own.
EmuLineSettings EmuLine::Settings() const {
  EmuLineSettings s;
  termios tio{};
  // Without a terminal the defaults are returned, with baud 0.
  if (master_ < 0 || tcgetattr(master_, &tio) != 0) return s;
  s.baud = baudOf(cfgetospeed(&tio));
  switch (tio.c_cflag & CSIZE) {
    case CS5: s.dataBits = 5; break;
    case CS6: s.dataBits = 6; break;
    case CS7: s.dataBits = 7; break;
    default: s.dataBits = 8; break;
  }
  // CMSPAR turns the parity bit into a constant one: mark with PARODD, space without it.
  if ((tio.c_cflag & PARENB) == 0) s.parity = 'N';
  else if ((tio.c_cflag & CMSPAR) != 0) s.parity = (tio.c_cflag & PARODD) != 0 ? 'M' : 'S';
  else s.parity = (tio.c_cflag & PARODD) != 0 ? 'O' : 'E';
  s.stopBits = (tio.c_cflag & CSTOPB) != 0 ? 2 : 1;
  // Start bit, data, parity if any, stop bits: 8E1 is 1 + 8 + 1 + 1 = 11.
  s.bitsPerChar = 1 + s.dataBits + (s.parity == 'N' ? 0 : 1) + s.stopBits;
  return s;
}

EmuLine::Clock::duration EmuLine::charTime() const {
  EmuLineSettings s = Settings();
  const int baud = s.baud > 0 ? s.baud : 9600;
  // Cut to whole microseconds: 10 bits at 9600 baud take 1041. The shortest case, 7 bits at
  // 460800, is still 15, so callers may divide by it. The settings are read anew on each call, so
  // a change of baud also re-times output already queued.
  return microseconds(1000000LL * s.bitsPerChar / baud);
}

void EmuLine::Inject(uint8_t address, EmuFault fault, int count, int param) {
  std::lock_guard<std::mutex> l(mutex_);
  // Faults of one address are used up in the order they were injected.
  faults_[address].push_back({fault, count, param});
}

void EmuLine::SetExactTiming(bool exact) {
  {
    std::lock_guard<std::mutex> l(mutex_);
    sendLead_ = exact ? Clock::duration::zero() : Clock::duration(kSendLead);
    minFrameGap_ = exact ? Clock::duration::zero() : Clock::duration(kMinFrameGap);
  }
  // The thread may be asleep on a deadline worked out from the old values.
  wake();
}

void EmuLine::Send(const std::vector<uint8_t>& bytes) {
  {
    std::lock_guard<std::mutex> l(mutex_);
    // Queued as no reply, so it is paced byte by byte even on a lenient line.
    queue(bytes, Clock::now());
  }
  wake();
}

void EmuLine::Chatter(int ms) {
  const auto ct = charTime();
  // At 1041 microseconds a character, 100 ms gives 96 + 1 = 97 bytes to send, and the 30 ms below
  // 28 + 1 = 29 to wait for.
  const size_t n = static_cast<size_t>(std::chrono::duration_cast<microseconds>(milliseconds(ms)) / ct) + 1;
  const uint64_t heard = static_cast<uint64_t>(std::chrono::duration_cast<microseconds>(milliseconds(30)) / ct) + 1;
  std::unique_lock<std::mutex> l(mutex_);
  // Read under the same lock as the queueing, so no byte of the noise can go out before the count
  // starts.
  const uint64_t before = bytesOut_;
  queue(noise(n), Clock::now());
  l.unlock();
  wake();
  l.lock();
  // The empty queue ends the wait when the noise is shorter than the 30 ms or is dropped because
  // nobody has the far end open.
  changed_.wait_for(l, std::chrono::seconds(10), [&] { return bytesOut_ >= before + heard || out_.empty(); });
}

std::vector<std::vector<uint8_t>> EmuLine::Requests() {
  std::lock_guard<std::mutex> l(mutex_);
  return requests_;
}

std::vector<size_t> EmuLine::ReplyLengths() {
  std::lock_guard<std::mutex> l(mutex_);
  return replyLengths_;
}

void EmuLine::ClearRequests() {
  std::lock_guard<std::mutex> l(mutex_);
  // Both lists are cleared together, as entry i of one belongs to entry i of the other.
  requests_.clear();
  replyLengths_.clear();
}

bool EmuLine::WaitRequests(size_t count, int ms) {
  std::unique_lock<std::mutex> l(mutex_);
  return changed_.wait_for(l, milliseconds(ms), [&] { return requests_.size() >= count; });
}

bool EmuLine::WaitIdle(int ms) {
  std::unique_lock<std::mutex> l(mutex_);
  // A request still being read counts as activity, since its reply is not queued yet.
  return changed_.wait_for(l, milliseconds(ms), [this] { return out_.empty() && frame_.empty(); });
}

bool EmuLine::WaitQuiet(int quietMs, int ms) {
  const auto until = Clock::now() + milliseconds(ms);
  for (;;) {
    // Each round gets only what is left of ms, so the repeated waits share one deadline.
    const int left = static_cast<int>(std::chrono::duration_cast<milliseconds>(until - Clock::now()).count());
    if (left <= 0 || !WaitIdle(left)) return false;
    Clock::time_point quietAt;
    {
      std::lock_guard<std::mutex> l(mutex_);
      quietAt = lastOut_ + milliseconds(quietMs);
    }
    if (Clock::now() >= quietAt) return true;
    // New traffic may start during the sleep, so the loop checks for idleness and the last write
    // again.
    std::this_thread::sleep_until(quietAt);
  }
}

void EmuLine::wake() {
  uint64_t one = 1;
  // The eventfd adds up writes until it is read, so several wakes merge into one. A write fails
  // when the counter is full, and then the descriptor is readable anyway.
  if (wakeFd_ >= 0 && write(wakeFd_, &one, sizeof one) < 0) {
    // Already signalled.
  }
}

// Each pass sends what is due, closes a finished request, then sleeps until the next deadline,
// input or a wake. The lock is not held during the sleep.
void EmuLine::run() {
  while (!quit_) {
    Clock::time_point until;
    {
      std::lock_guard<std::mutex> l(mutex_);
      const auto now = Clock::now();
      sendDue(now);
      endFrame(now);
      until = nextWake(Clock::now());
    }
    const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(until - Clock::now());
    // A deadline already reached leaves the timeout at zero, so ppoll() only looks and returns.
    timespec ts{0, 0};
    if (wait.count() > 0) {
      ts.tv_sec = static_cast<time_t>(wait.count() / 1000000000);
      ts.tv_nsec = static_cast<long>(wait.count() % 1000000000);
    }
    pollfd p[2] = {{master_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    if (ppoll(p, 2, &ts, nullptr) < 0) continue;
    if (p[1].revents != 0) {
      uint64_t count = 0;
      // Reading resets the counter; left set, it would end each later ppoll() at once.
      while (read(wakeFd_, &count, sizeof count) > 0) {
      }
    }
    // Input is tested before the hang-up, so bytes still readable are taken even if both are
    // reported.
    if ((p[0].revents & POLLIN) != 0) {
      std::lock_guard<std::mutex> l(mutex_);
      readInput(Clock::now());
    } else if ((p[0].revents & POLLHUP) != 0) {
      // The transport has its end closed: nothing to read until it opens again.
      std::this_thread::sleep_for(milliseconds(1));
    }
  }
}

void EmuLine::readInput(Clock::time_point now) {
  uint8_t buffer[4096];
  for (;;) {
    ssize_t r = read(master_, buffer, sizeof buffer);
    if (r <= 0) break;
    // The terminal hands over a whole write at once, so this is the time of arrival; frameEnd()
    // adds the time the bytes would have taken on a wire.
    if (frame_.empty()) frameStart_ = now;
    frameLast_ = now;
    frame_.insert(frame_.end(), buffer, buffer + r);
  }
}

// A request ends 3.5 characters after its last character left the wire
// (and never sooner than the least frame gap after its last bytes came).
EmuLine::Clock::time_point EmuLine::frameEnd() const {
  const auto ct = charTime();
  const auto gap = ct * 7 / 2;
  // For 8 bytes at 9600 8N1: 8 * 1041 + 3643 = 11971 microseconds after the first byte came.
  auto end = frameStart_ + ct * static_cast<int64_t>(frame_.size()) + gap;
  // At 115200 baud 3.5 characters are only 301 microseconds, so the lenient 2 ms decides; in exact
  // timing the minimum is zero.
  const auto lastGap = gap > minFrameGap_ ? gap : minFrameGap_;
  if (frameLast_ + lastGap > end) end = frameLast_ + lastGap;
  return end;
}

// A request ends 3.5 characters after its last character left the wire.
void EmuLine::endFrame(Clock::time_point now) {
  if (frame_.empty()) return;
  const auto end = frameEnd();
  if (now < end) return;
  std::vector<uint8_t> frame;
  // Empties frame_, so the next bytes read begin a new request.
  frame.swap(frame_);
  requests_.push_back(frame);
  // The reply is timed from the computed end, not from now, so a thread that wakes late does not
  // shift it.
  replyLengths_.push_back(answer(frame, end));
  changed_.notify_all();
}

size_t EmuLine::answer(const std::vector<uint8_t>& frame, Clock::time_point at) {
  const size_t n = frame.size();
  // The shortest frame is address, function code and two CRC bytes.
  if (n < 4) return 0;
  const uint16_t crc = emuCrc16(frame.data(), n - 2);
  if (frame[n - 2] != (crc & 0xFF) || frame[n - 1] != (crc >> 8)) return 0;
  const uint8_t address = frame[0];
  Pending fault{EmuFault::kSilence, 0, 0};
  // Taken before the device is asked: a kSilence request is never carried out, and a fault is used
  // up even if no device answers. Frames with a bad CRC leave faults untouched.
  const bool faulty = takeFault(address, &fault);
  if (faulty && fault.fault == EmuFault::kSilence) return 0;
  std::vector<uint8_t> reply;
  // n - 3 leaves out the address and the two CRC bytes.
  if (!devices_.Serve(address, frame.data() + 1, static_cast<int>(n - 3), reply)) return 0;
  const uint8_t from = faulty && fault.fault == EmuFault::kForeign ? static_cast<uint8_t>(fault.param) : address;
  std::vector<uint8_t> bytes = emuRtuFrame(from, reply);
  if (faulty && fault.fault == EmuFault::kBadCrc) bytes[bytes.size() - 2] ^= 0xFF;
  if (faulty && fault.fault == EmuFault::kExtra && fault.param > 0) {
    const std::vector<uint8_t> extra = noise(static_cast<size_t>(fault.param));
    bytes.insert(bytes.end(), extra.begin(), extra.end());
  }
  // A param of 0 leaves no bytes, so nothing is sent; one at or beyond the frame's length changes
  // nothing.
  if (faulty && fault.fault == EmuFault::kShort && fault.param >= 0 &&
      static_cast<size_t>(fault.param) < bytes.size()) {
    bytes.resize(static_cast<size_t>(fault.param));
  }
  if (faulty && fault.fault == EmuFault::kLate) at += milliseconds(fault.param);
  const size_t length = bytes.size();
  if (length == 0) return 0;
  const auto end = at + charTime() * static_cast<int64_t>(length);
  queue(std::move(bytes), at, true);
  // The noise is an output of its own, so the gap before it is kept; the returned length does not
  // include it, unlike the noise of kExtra.
  if (faulty && fault.fault == EmuFault::kTrail) queue(noise(kTrailBytes), end + milliseconds(fault.param), true);
  return length;
}

bool EmuLine::takeFault(uint8_t address, Pending* fault) {
  auto it = faults_.find(address);
  if (it == faults_.end() || it->second.empty()) return false;
  *fault = it->second.front();
  // The entry goes once its count is used up, and the next fault injected for the address takes
  // over. A count of 0 still serves one reply.
  if (--it->second.front().count <= 0) it->second.pop_front();
  return true;
}

// Output on one line never overlaps: a reply waits for the one before.
void EmuLine::queue(std::vector<uint8_t> bytes, Clock::time_point at, bool reply) {
  // Eight bytes still queued from time 0 at 1041 microseconds each hold the next output back until
  // 8328.
  if (!out_.empty()) {
    const Output& last = out_.back();
    const auto lastEnd = last.start + charTime() * static_cast<int64_t>(last.bytes.size());
    if (lastEnd > at) at = lastEnd;
  }
  out_.push_back({at, std::move(bytes), 0, reply});
}

// A zero lead is also the mark of exact timing, where replies are paced byte by byte.
bool EmuLine::whole(const Output& o) const { return o.reply && sendLead_ != Clock::duration::zero(); }

// When the output's next write is due: its next byte's wire time, or for a
// reply that goes whole, its last byte's.
EmuLine::Clock::time_point EmuLine::nextDue(const Output& o) const {
  // A 7-byte reply at 9600 8N1 is due whole at 7 * 1041 = 7287 microseconds; paced, its first byte
  // is due at 1041.
  const size_t n = whole(o) ? o.bytes.size() : o.sent + 1;
  return o.start + charTime() * static_cast<int64_t>(n);
}

void EmuLine::sendDue(Clock::time_point now) {
  const auto ct = charTime();
  while (!out_.empty()) {
    Output& o = out_.front();
    if (now + sendLead_ < nextDue(o)) return;
    // Byte i is on the wire once its last bit is: at start + (i + 1) characters.
    size_t due = static_cast<size_t>((now + sendLead_ - o.start) / ct);
    if (due > o.bytes.size() || whole(o)) due = o.bytes.size();
    while (o.sent < due) {
      ssize_t w = write(master_, o.bytes.data() + o.sent, due - o.sent);
      // o.sent keeps the position, so a later pass goes on from there.
      if (w < 0 && errno == EAGAIN) return;  // the terminal is full: later
      if (w <= 0) {
        o.sent = o.bytes.size();  // nobody at the far end: the bytes are lost
        break;
      }
      o.sent += static_cast<size_t>(w);
      bytesOut_ += static_cast<uint64_t>(w);
      lastOut_ = Clock::now();
      changed_.notify_all();
    }
    // A paced output with bytes not yet due stays at the front and holds back those behind it.
    if (o.sent < o.bytes.size()) return;
    out_.pop_front();
    // Needed besides the notice after each write, because WaitIdle() and Chatter() test for an
    // empty queue, which is true only after the pop.
    changed_.notify_all();
  }
}

EmuLine::Clock::time_point EmuLine::nextWake(Clock::time_point now) {
  // With no deadline the loop still comes round every 100 ms.
  auto until = now + milliseconds(100);
  if (!out_.empty()) {
    const auto next = nextDue(out_.front()) - sendLead_;
    if (next < until) until = next;
  }
  if (!frame_.empty()) {
    const auto end = frameEnd();
    if (end < until) until = end;
  }
  // Never in the past, so overdue work gives a wait of about zero.
  return until < now ? now : until;
}
