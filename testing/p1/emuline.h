// The emulated RS-485 line: a pseudo-terminal whose far end (path()) the
// transport under test opens as its serial port, and a thread that plays
// the devices of an EmuDeviceSet on it in Modbus RTU framing (address,
// PDU, CRC-16 low byte first).
//
// Timing follows the line settings the transport gave the terminal (read
// back from it): a character is 10 bits at 8N1, 11 with parity or two stop
// bits. A request counts as on the wire for its length in characters; it
// ends after 3.5 characters of silence; a reply goes out byte by byte at
// the same rate, each byte once its last bit would be on the wire. By
// default the line is lenient with a busy host: a reply frame goes to the
// terminal in one write when its last byte is due (no gap opens inside a
// reply, however late a loaded machine runs the line's thread), bytes go up
// to 10 ms early, and a request ends no sooner than 2 ms after its last bytes
// came (no request is cut). Benchmarks set exact
// timing: each byte at its wire time, each request answered 3.5
// characters after its end, as a device does. Replies never overlap: a
// busy line queues the next one.
//
// Every request frame is recorded as read, whatever its CRC; a frame with
// a bad CRC or for no device gets no reply.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/p1/emudevice.h"

// Faults the line puts on the next replies of one address.
enum class EmuFault {
  kSilence,  // no reply
  kBadCrc,   // the CRC's low byte inverted
  kLate,     // the reply starts param ms late
  kShort,    // only the first param bytes of the reply frame go out
  kExtra,    // param bytes of noise right behind the reply, in one burst
  kTrail,    // 4 bytes of noise param ms after the reply's end
  kForeign,  // the reply framed with address param (its CRC right)
};

// The line settings the transport set on its end.
struct EmuLineSettings {
  int baud = 0;
  char parity = 'N';
  int dataBits = 8;
  int stopBits = 1;
  int bitsPerChar = 10;
};

// CRC-16/Modbus (reflected 0xA001, start 0xFFFF) of a run of bytes.
uint16_t emuCrc16(const uint8_t* bytes, size_t n);
// address + PDU + CRC.
std::vector<uint8_t> emuRtuFrame(uint8_t address, const std::vector<uint8_t>& pdu);

class EmuLine {
 public:
  EmuLine();
  ~EmuLine();
  EmuLine(const EmuLine&) = delete;
  EmuLine& operator=(const EmuLine&) = delete;

  // False when no terminal could be made.
  bool ready() const { return master_ >= 0; }
  // The device path of the transport's end ("/dev/pts/N").
  const std::string& path() const { return path_; }
  EmuDeviceSet& Devices() { return devices_; }
  EmuLineSettings Settings() const;

  // The next count replies of address get the fault.
  void Inject(uint8_t address, EmuFault fault, int count = 1, int param = 0);
  // Exact timing (see above) or the lenient default.
  void SetExactTiming(bool exact);
  // Puts raw bytes on the line, paced, after whatever is being sent.
  void Send(const std::vector<uint8_t>& bytes);
  // Another station talks for about ms: returns once it has talked for
  // longer than a receiver's frame gap (30 ms), so a receiver has seen it.
  void Chatter(int ms);

  // Every request frame so far, as read, and the length of the reply the
  // line sent to each (0: none), faults included.
  std::vector<std::vector<uint8_t>> Requests();
  std::vector<size_t> ReplyLengths();
  void ClearRequests();
  // Waits until count request frames have been recorded.
  bool WaitRequests(size_t count, int ms = 10000);
  // Waits until no request is pending and nothing is queued or being sent.
  bool WaitIdle(int ms = 10000);
  // WaitIdle, then until the line has been silent for quietMs: longer than
  // a receiver's frame gap, so that it has closed the last frame.
  bool WaitQuiet(int quietMs = 30, int ms = 10000);

 private:
  using Clock = std::chrono::steady_clock;
  struct Output {
    Clock::time_point start;
    std::vector<uint8_t> bytes;
    size_t sent = 0;
    bool reply = false;  // a device's reply frame or its trailing noise, one burst
  };
  struct Pending {
    EmuFault fault;
    int count;
    int param;
  };

  void run();
  Clock::duration charTime() const;
  void readInput(Clock::time_point now);
  Clock::time_point frameEnd() const;
  void endFrame(Clock::time_point now);
  // The reply's length in bytes as queued (0: none).
  size_t answer(const std::vector<uint8_t>& frame, Clock::time_point at);
  bool takeFault(uint8_t address, Pending* fault);
  void queue(std::vector<uint8_t> bytes, Clock::time_point at, bool reply = false);
  // A reply on a lenient line goes to the terminal in one write.
  bool whole(const Output& o) const;
  Clock::time_point nextDue(const Output& o) const;
  void sendDue(Clock::time_point now);
  Clock::time_point nextWake(Clock::time_point now);
  void wake();

  int master_ = -1;
  int wakeFd_ = -1;
  std::string path_;
  EmuDeviceSet devices_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<uint8_t, std::deque<Pending>> faults_;
  std::deque<Output> out_;
  std::vector<std::vector<uint8_t>> requests_;
  std::vector<size_t> replyLengths_;  // one a request
  uint64_t bytesOut_ = 0;  // bytes written to the line so far
  Clock::time_point lastOut_{};  // when the last of them was written
  // The frame being read: its bytes, when its first byte came, when the last.
  std::vector<uint8_t> frame_;
  Clock::time_point frameStart_{}, frameLast_{};
  Clock::duration sendLead_;      // how early a reply byte may go
  Clock::duration minFrameGap_;   // the least silence that ends a request
  std::atomic<bool> quit_{false};
  std::thread thread_;
};
