#include "qvtoolslib/commport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <termios.h>
#include <unistd.h>

#include "platform/serialline.h"
#include "qvtoolslib/symtable.h"
#include "testing/ptypair.h"
#include "testing/tempfolder.h"

namespace {

// Collects what the receive thread hands over.
class RecordingSink : public CommSink {
 public:
  struct Burst {
    std::vector<uint8_t> bytes;
    std::string error;
  };
  void RxStarted() override {
    std::lock_guard<std::mutex> l(m_);
    ++started_;
  }
  void RxData(const uint8_t* bytes, int count) override { push({std::vector<uint8_t>(bytes, bytes + count), ""}); }
  void RxError(int code, const char* text) override {
    EXPECT_EQ(code, 4);
    push({{}, text});
  }
  // Waits for the next delivery (data or error); false on time-out.
  bool Next(Burst* out, int ms = 5000) {
    std::unique_lock<std::mutex> l(m_);
    if (!cv_.wait_for(l, std::chrono::milliseconds(ms), [this] { return !bursts_.empty(); })) return false;
    *out = bursts_.front();
    bursts_.erase(bursts_.begin());
    return true;
  }
  int started() {
    std::lock_guard<std::mutex> l(m_);
    return started_;
  }
  size_t pending() {
    std::lock_guard<std::mutex> l(m_);
    return bursts_.size();
  }

 private:
  void push(Burst b) {
    {
      std::lock_guard<std::mutex> l(m_);
      bursts_.push_back(std::move(b));
    }
    cv_.notify_all();
  }
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<Burst> bursts_;
  int started_ = 0;
};

std::vector<uint8_t> pattern(int n, int seed = 1) {
  std::vector<uint8_t> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 31 + seed);
  return v;
}

TEST(CommCfgDef, SetRules) {
  struct Case {
    char parity;
    int data, stop;
    int wantParity, wantData, wantStop;
  } cases[] = {
      {'E', 8, 1, 2, 8, 0}, {'e', 7, 2, 2, 7, 2}, {'O', 6, 0, 1, 6, 0}, {'o', 5, 3, 1, 5, 0},
      {'M', 9, 2, 3, 8, 2}, {'m', 4, 1, 3, 5, 0}, {'S', 8, 2, 4, 8, 2}, {'s', 8, 0, 4, 8, 0},
      {'n', 8, 1, 0, 8, 0}, {'x', 8, 1, 0, 8, 0}, {' ', 8, 1, 0, 8, 0},
  };
  for (const Case& c : cases) {
    CommCfgDef cfg;
    cfg.Set("COM3", 19200, c.parity, c.data, c.stop, 25);
    EXPECT_EQ(cfg.parity, c.wantParity) << c.parity;
    EXPECT_EQ(cfg.dataBits, c.wantData) << c.data;
    EXPECT_EQ(cfg.stopBits, c.wantStop) << c.stop;
    EXPECT_EQ(cfg.baud, 19200);
    EXPECT_EQ(cfg.timeOut, 25);
  }
  CommCfgDef cfg;
  std::string longName(60, 'P');
  cfg.Set(longName.c_str(), 9600, 'N', 8, 1, 100);
  EXPECT_EQ(std::strlen(cfg.port), 39u);
}

// Each port keeps its own text: asking a second port does not change the
// text the first one handed out.
TEST(CommPort, ConfigTextIsKeptPerPort) {
  std::unique_ptr<CommPort> a(newCommPort()), b(newCommPort());
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  b->Configure("COM3", 19200, 'o', 7, 2, 25);
  const char* textA = a->GetConfigText();
  const char* textB = b->GetConfigText();
  EXPECT_STREQ(textA, "COM1  9600-N-8-1");
  EXPECT_STREQ(textB, "COM3  19200-O-7-2");
}

TEST(CommPort, ConfigTextAndPortNames) {
  std::unique_ptr<CommPort> port(newCommPort());
  ASSERT_NE(port, nullptr);
  EXPECT_STREQ(port->GetConfigText(), "COM1  9600-N-8-1");
  port->Configure("COM2", 19200, 'e', 7, 2, 25);
  EXPECT_STREQ(port->GetConfigText(), "COM2  19200-E-7-2");
  port->Configure("COM4", 4800, 's', 8, 1, 25);
  EXPECT_STREQ(port->GetConfigText(), "COM4  4800-S-8-1");

  char path[64];
  struct {
    const char* name;
    const char* path;
  } names[] = {{"COM1", "/dev/ttyS0"}, {"COM12", "/dev/ttyS11"}, {"/dev/ttyUSB0", "/dev/ttyUSB0"}};
  for (const auto& n : names) {
    ASSERT_TRUE(commPortDevicePath(n.name, path, sizeof path)) << n.name;
    EXPECT_STREQ(path, n.path);
  }
  for (const char* bad : {"COM0", "COMx", "COM1x", "LPT1", "", "ttyUSB0"}) {
    EXPECT_FALSE(commPortDevicePath(bad, path, sizeof path)) << bad;
  }
}

TEST(CommPort, MissingPortGivesCommunicationError) {
  std::unique_ptr<CommPort> port(newCommPort());
  port->Configure("/dev/qv-no-such-port", 9600, 'N', 8, 1, 50);
  const char* err = nullptr;
  uint8_t frame[] = {1, 3, 0, 0, 0, 1};
  EXPECT_FALSE(port->Write(frame, sizeof frame, &err));
  EXPECT_STREQ(err, "Communication error:(No such file or directory).");
  EXPECT_FALSE(port->Purge());
  RecordingSink sink;
  port->StartReceive(&sink, 0, 0);
  RecordingSink::Burst b;
  ASSERT_TRUE(sink.Next(&b, 0));
  EXPECT_EQ(b.error, "Communication error:(No such file or directory).");
  port->Configure("COM0", 9600, 'N', 8, 1, 50);
  EXPECT_FALSE(port->Write(frame, sizeof frame, &err));
  port->Configure("/dev/null", 0, 'N', 8, 1, 50);  // baud 0 never divides
  EXPECT_FALSE(port->Write(frame, sizeof frame, &err));
  EXPECT_STREQ(err, "Communication error:(Invalid argument).");
}

class CommPortPty : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.ready()) << "socat pseudo-terminal pair";
    tx.reset(newCommPort());
    rx.reset(newCommPort());
    tx->Configure(pty.a().c_str(), 19200, 'N', 8, 1, 50);
    rx->Configure(pty.b().c_str(), 19200, 'N', 8, 1, 50);
    ASSERT_TRUE(rx->Purge());
  }
  void send(const std::vector<uint8_t>& bytes) {
    const char* err = nullptr;
    ASSERT_TRUE(tx->Write(bytes.data(), static_cast<int>(bytes.size()), &err)) << err;
  }
  // The sink outlives the ports and their receive threads.
  RecordingSink sink;
  PtyPair pty;
  std::unique_ptr<CommPort> tx, rx;
};

TEST_F(CommPortPty, FrameArrivesAsOneReception) {
  rx->StartReceive(&sink, 0, 0);
  std::vector<uint8_t> frame = pattern(8);
  send(frame);
  RecordingSink::Burst b;
  ASSERT_TRUE(sink.Next(&b));
  EXPECT_EQ(b.bytes, frame);
  EXPECT_EQ(sink.started(), 1);
}

TEST_F(CommPortPty, PiecesWithinTheGapJoinPiecesAfterItSplit) {
  // Two pieces a few ms apart, gap 300 ms: one reception.
  rx->StartReceive(&sink, 0, 300);
  send(pattern(5, 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  send(pattern(5, 2));
  RecordingSink::Burst b;
  ASSERT_TRUE(sink.Next(&b));
  std::vector<uint8_t> both = pattern(5, 1);
  std::vector<uint8_t> second = pattern(5, 2);
  both.insert(both.end(), second.begin(), second.end());
  EXPECT_EQ(b.bytes, both);

  // Two frames well over the gap (20 ms) apart: two receptions, one per arming.
  rx->StartReceive(&sink, 0, 20);
  send(pattern(6, 3));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  send(pattern(6, 4));
  ASSERT_TRUE(sink.Next(&b));
  EXPECT_EQ(b.bytes, pattern(6, 3));
  EXPECT_EQ(sink.pending(), 0u);  // one burst per arming
  rx->StartReceive(&sink, 0, 20);
  ASSERT_TRUE(sink.Next(&b));
  EXPECT_EQ(b.bytes, pattern(6, 4));
}

// A sink that knows its frames are five bytes long.
class FiveByteFrameSink : public RecordingSink {
 public:
  bool RxFrameWhole(const uint8_t*, int count) override { return count == 5; }
};

TEST_F(CommPortPty, WholeFrameEndsAtShortSilenceAndBytesRightBehindItJoin) {
  FiveByteFrameSink framed;
  // The port and its receive thread go before their sink, on every path.
  struct PortGoesFirst {
    std::unique_ptr<CommPort>& port;
    ~PortGoesFirst() { port.reset(); }
  } portGoesFirst{rx};
  // A whole frame, then silence far below the 2 s gap but far above 3.5
  // characters: the frame ends without waiting for the gap.
  rx->StartReceive(&framed, 0, 2000);
  send(pattern(5, 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  send(pattern(3, 2));
  RecordingSink::Burst b;
  ASSERT_TRUE(framed.Next(&b, 1000));
  EXPECT_EQ(b.bytes, pattern(5, 1));
  rx->StartReceive(&framed, 0, 50);
  ASSERT_TRUE(framed.Next(&b));
  EXPECT_EQ(b.bytes, pattern(3, 2));

  // Bytes that follow the whole frame without a pause are part of it.
  rx->StartReceive(&framed, 0, 50);
  std::vector<uint8_t> longer = pattern(8, 4);
  send(longer);
  ASSERT_TRUE(framed.Next(&b));
  EXPECT_EQ(b.bytes, longer);
}

TEST_F(CommPortPty, ReadSizeDefaultsAndClamp) {
  struct Case {
    int readSize, sent, first;
  } cases[] = {{0, 2100, 2000}, {5000, 3000, 2048}, {10, 15, 10}};
  for (const Case& c : cases) {
    rx->StartReceive(&sink, c.readSize, 300);
    std::vector<uint8_t> data = pattern(c.sent);
    send(data);
    RecordingSink::Burst b;
    ASSERT_TRUE(sink.Next(&b));
    ASSERT_EQ(static_cast<int>(b.bytes.size()), c.first) << c.readSize;
    rx->StartReceive(&sink, 0, 100);
    RecordingSink::Burst rest;
    ASSERT_TRUE(sink.Next(&rest));
    b.bytes.insert(b.bytes.end(), rest.bytes.begin(), rest.bytes.end());
    EXPECT_EQ(b.bytes, data);
  }
}

TEST_F(CommPortPty, StopReceiveDisarms) {
  rx->StartReceive(&sink, 0, 0);
  rx->StopReceive();
  send(pattern(4));
  RecordingSink::Burst b;
  EXPECT_FALSE(sink.Next(&b, 100));
  rx->StartReceive(&sink, 0, 0);  // the bytes wait in the line until armed
  ASSERT_TRUE(sink.Next(&b));
  EXPECT_EQ(b.bytes, pattern(4));
}

// Bytes that nobody has read yet are waiting input until they are read or
// purged; the receive thread tells its sink of a burst while its bytes
// still wait, so a sink that asks under its own lock misses none.
TEST_F(CommPortPty, UnreadBytesAreWaitingInputUntilReadOrPurged) {
  auto waiting = [this] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!rx->InputWaiting() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return rx->InputWaiting();
  };
  EXPECT_FALSE(rx->InputWaiting());
  send(pattern(4));
  ASSERT_TRUE(waiting());
  EXPECT_TRUE(rx->Purge());
  EXPECT_FALSE(rx->InputWaiting());

  class AskingSink : public RecordingSink {
   public:
    explicit AskingSink(CommPort* port) : port_(port) {}
    void RxStarted() override {
      waitingAtStart = port_->InputWaiting();
      RecordingSink::RxStarted();
    }
    std::atomic<bool> waitingAtStart{false};

   private:
    CommPort* port_;
  } asking(rx.get());
  send(pattern(6));
  ASSERT_TRUE(waiting());
  rx->StartReceive(&asking, 0, 0);
  RecordingSink::Burst b;
  ASSERT_TRUE(asking.Next(&b));
  EXPECT_EQ(b.bytes, pattern(6));
  EXPECT_TRUE(asking.waitingAtStart);
  EXPECT_FALSE(rx->InputWaiting());
  rx->StopReceive();
}

TEST_F(CommPortPty, ExclusiveOpenCloseAndReopen) {
  std::unique_ptr<CommPort> other(newCommPort());
  other->Configure(pty.b().c_str(), 19200, 'N', 8, 1, 50);
  EXPECT_FALSE(other->Purge());
  EXPECT_STREQ(other->GetErrorText(), "Communication error:(Device or resource busy).");
  rx->ClosePort();
  EXPECT_TRUE(other->Purge());
  other->ClosePort();
  // Configure on an open port closes it; the next use opens with the new settings.
  EXPECT_TRUE(rx->Purge());
  rx->Configure(pty.b().c_str(), 9600, 'E', 7, 1, 40);
  EXPECT_TRUE(other->Purge());
  other->ClosePort();
  rx->StartReceive(&sink, 0, 0);
  send(pattern(3));
  RecordingSink::Burst b;
  ASSERT_TRUE(sink.Next(&b));
  EXPECT_EQ(b.bytes, pattern(3));
}

// Closing right after arming, before the receive thread has taken the
// arming up, must free the line at once: it is opened exclusively.
TEST_F(CommPortPty, CloseRightAfterArmingFreesTheLine) {
  for (int i = 0; i < 50; ++i) {
    rx->StartReceive(&sink, 0, 0);
    rx->ClosePort();
    ASSERT_TRUE(rx->Purge()) << rx->GetErrorText();
  }
}

TEST_F(CommPortPty, PeerThatDisappearsEndsTheBurst) {
  rx->StartReceive(&sink, 0, 0);
  pty.Kill();
  RecordingSink::Burst b;
  ASSERT_TRUE(sink.Next(&b));
  EXPECT_FALSE(b.error.empty());
  EXPECT_TRUE(b.bytes.empty());
  // Arming again reports again instead of hanging; writes fail or succeed
  // without blocking.
  rx->StartReceive(&sink, 0, 0);
  ASSERT_TRUE(sink.Next(&b));
  EXPECT_FALSE(b.error.empty());
}

TEST_F(CommPortPty, ModemLinesOnALineWithoutThem) {
  // A pseudo-terminal has no modem lines: the failure is an error text.
  if (!rx->SetDTR(true)) {
    EXPECT_EQ(std::string(rx->GetErrorText()).rfind("Communication error:(", 0), 0u);
  }
  rx->SetRTS(false);
}

}  // namespace

namespace {

TEST(SerialLine, WriteThatCannotFinishTimesOut) {
  PtyPair pty;
  ASSERT_TRUE(pty.ready());
  char err[256] = {};
  platform::SerialSettings s;
  int fd = platform::openSerialLine(pty.a().c_str(), s, err, sizeof err);
  ASSERT_GE(fd, 0) << err;
  // Nobody reads the other end: the queues fill and the write stops part-way.
  std::vector<uint8_t> big(8 << 20, 0x55);
  EXPECT_FALSE(platform::writeSerialLine(fd, big.data(), static_cast<int>(big.size()), 100, err, sizeof err));
  EXPECT_EQ(std::string(err).rfind("write timed out, ", 0), 0u) << err;
  platform::closeSerialLine(fd);
}

}  // namespace

namespace {

TEST(SerialLine, LineSettings) {
  struct Case {
    platform::SerialSettings s;
    tcflag_t size;
    bool parity, odd, stick, twoStops;
    speed_t speed;
  } cases[] = {
      {{9600, 0, 8, 0}, CS8, false, false, false, false, B9600},
      {{19200, 2, 7, 2}, CS7, true, false, false, true, B19200},
      {{115200, 1, 8, 0}, CS8, true, true, false, false, B115200},
      {{4800, 3, 6, 0}, CS6, true, true, true, false, B4800},
      {{38400, 4, 5, 0}, CS5, true, false, true, false, B38400},
  };
  for (const Case& c : cases) {
    termios tio{};
    ASSERT_TRUE(platform::serialTermios(c.s, &tio));
    EXPECT_EQ(tio.c_cflag & CSIZE, c.size);
    EXPECT_EQ((tio.c_cflag & PARENB) != 0, c.parity);
    EXPECT_EQ((tio.c_cflag & PARODD) != 0, c.odd);
    EXPECT_EQ((tio.c_cflag & CMSPAR) != 0, c.stick);
    EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.twoStops);
    EXPECT_EQ((tio.c_iflag & INPCK) != 0, c.parity);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), 0u);
    EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(cfgetospeed(&tio), c.speed);
  }
  termios tio{};
  EXPECT_FALSE(platform::serialTermios(platform::SerialSettings{12345, 0, 8, 0}, &tio));

  // The speed and stop bits reach a real terminal (a pseudo-terminal keeps
  // its own character size and parity).
  PtyPair pty;
  ASSERT_TRUE(pty.ready());
  char err[256] = {};
  int fd = platform::openSerialLine(pty.a().c_str(), platform::SerialSettings{19200, 0, 8, 2}, err, sizeof err);
  ASSERT_GE(fd, 0) << err;
  ASSERT_EQ(tcgetattr(fd, &tio), 0);
  EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B19200));
  EXPECT_NE(tio.c_cflag & CSTOPB, 0u);
  platform::closeSerialLine(fd);
  EXPECT_LT(platform::openSerialLine(pty.a().c_str(), platform::SerialSettings{12345, 0, 8, 0}, err, sizeof err), 0);
  EXPECT_STREQ(err, "Invalid argument");
  EXPECT_LT(platform::openSerialLine("/dev/null", platform::SerialSettings(), err, sizeof err), 0);
  EXPECT_STREQ(err, "Inappropriate ioctl for device");
}

}  // namespace

namespace {

TEST(CommPort, PortListStartsWithTheSixComPorts) {
  std::unique_ptr<SymTable> list(newComPortList());
  ASSERT_NE(list, nullptr);
  ASSERT_GE(list->Count(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(std::string(list->Get(i)), "COM" + std::to_string(i + 1));
  for (int i = 6; i < list->Count(); ++i) EXPECT_EQ(std::string(list->Get(i)).rfind("/dev/tty", 0), 0u);
  EXPECT_EQ(list->Find("com3"), 2);
}

}  // namespace

namespace {

TEST(SerialDevices, UsbAndAcmAdaptersAndOnlyTheUartsThatAreThere) {
  TempFolder dev;
  for (const char* name : {"ttyUSB10", "ttyUSB2", "ttyACM0", "ttyS3", "tty1", "ttyUSBx"}) dev.write(name, "");
  PtyPair pty;
  ASSERT_TRUE(pty.ready());
  ASSERT_EQ(symlink(pty.a().c_str(), dev.file("ttyS0").c_str()), 0);
  const std::vector<std::string> found = platform::listSerialDevices(dev.path().c_str());
  // A UART name without a UART behind it (a plain file, a pseudo-terminal)
  // is not offered; adapters are, numbers in order.
  EXPECT_EQ(found, (std::vector<std::string>{dev.file("ttyACM0"), dev.file("ttyUSB2"), dev.file("ttyUSB10"),
                                             dev.file("ttyUSBx")}));
  char err[128] = "";
  EXPECT_TRUE(platform::serialDeviceOpens(pty.a().c_str(), err, sizeof err));
  EXPECT_FALSE(platform::serialDeviceOpens(dev.file("ttyS3").c_str(), err, sizeof err));
  EXPECT_STREQ(err, "Inappropriate ioctl for device");
  EXPECT_FALSE(platform::serialDeviceOpens(dev.file("missing").c_str(), err, sizeof err));
  EXPECT_STREQ(err, "No such file or directory");
}

// The COMn names of the settings join the list; "available" keeps only the
// names whose device opens.
TEST(CommPort, PortListTakesTheMappedNamesAndAvailableKeepsThoseThatOpen) {
  ScratchFolder folder;
  PtyPair pty;
  ASSERT_TRUE(pty.ready());
  folder.write("keystore.ini", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brackwen\\Quorvel\\SerialPorts]\nCOM12=sz:" +
                                   pty.a() + "\nCOM9=sz:" + folder.file("none") + "\nCOM2=sz:" + pty.a() + "\n");
  std::unique_ptr<SymTable> all(newComPortList());
  ASSERT_NE(all, nullptr);
  std::vector<std::string> names;
  for (int i = 0; i < all->Count(); ++i) names.emplace_back(all->Get(i));
  ASSERT_GE(names.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 8),
            (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM9", "COM12"}));
  std::unique_ptr<SymTable> open(newComPortList(true));
  ASSERT_NE(open, nullptr);
  EXPECT_GE(open->Find("COM2"), 0);
  EXPECT_GE(open->Find("COM12"), 0);
  EXPECT_LT(open->Find("COM9"), 0);
  for (int i = 0; i < open->Count(); ++i) {
    char path[256];
    ASSERT_TRUE(commPortDevicePath(open->Get(i), path, sizeof path)) << open->Get(i);
    EXPECT_TRUE(platform::serialDeviceOpens(path)) << open->Get(i);
  }
}

}  // namespace
