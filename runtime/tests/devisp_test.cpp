// In-system programming against a scripted net: the exact request PDUs of
// both modes, pages that cost no transaction, and the texts of refusals.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/devisp.h"
#include "runtime/qvnet.h"
#include "testing/fakes/runtime/fakeqvnet.h"
#include "testing/p1/emudevice.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each test queues the replies in the order its steps will ask for them, runs the steps, and
// compares the requests that went out byte for byte.
class DevIspTest : public ::testing::Test {
 protected:
  // The pause between requests is a static setting shared by all nets, so it is dropped for speed
  // here and put back to 20 ms after each test.
  void SetUp() override { qvNet::SetRequestPauseMs(0); }
  void TearDown() override { qvNet::SetRequestPauseMs(20); }
  std::unique_ptr<DevISPintf> isp(int32_t mode) {
    return std::unique_ptr<DevISPintf>(CreateDevISPintf(mode, &net_, 9));
  }
  // Also checks on the way that each request went to address 9 and was sent as one that waits for
  // its reply.
  std::vector<Bytes> pdus() {
    std::vector<Bytes> out;
    for (const auto& s : net_.Requests()) {
      EXPECT_EQ(s.address, 9);
      EXPECT_TRUE(s.wait);
      out.push_back(s.pdu);
    }
    return out;
  }
  // The first byte must differ from 0xFF, or the page would count as erased and not be sent at
  // all.
  static Bytes page(uint8_t first) {
    Bytes p(128, 0xFF);
    p[0] = first;
    return p;
  }
  // The write request as the boot loader takes it. The quantity field holds the number of bytes,
  // not of registers as in standard Modbus: a page of 128 gives 00 80 and then the byte count 80.
  static Bytes pageWrite(int start, const Bytes& data) {
    Bytes pdu = {0x10, static_cast<uint8_t>(start >> 8), static_cast<uint8_t>(start), 0x00,
                 static_cast<uint8_t>(data.size()), static_cast<uint8_t>(data.size())};
    pdu.insert(pdu.end(), data.begin(), data.end());
    return pdu;
  }
  FakeQvNet net_;
  const char* text_ = nullptr;
};

// This mode enters programming with function 0x46, acknowledged by 'A'. Erase and end are writes
// to register 0x0010, of 0x3F and 0x01.
TEST_F(DevIspTest, CommandModeSession) {
  auto d = isp(kIspCommandMode);
  net_.QueueReply({0x46, 'A'});
  net_.QueueReply({0x06, 0x00, 0x10, 0x00, 0x3F});
  net_.QueueReply({0x10, 0x00, 0x03, 0x00, 0x80});
  net_.QueueReply({0x06, 0x00, 0x10, 0x00, 0x01});
  EXPECT_TRUE(d->SetIspMode(&text_));
  EXPECT_TRUE(d->EraseFlash(&text_));
  const Bytes p = page(0x12);
  // Command mode sends the page's number, not its address: 3 * 128 = 384 goes out as start 3.
  EXPECT_TRUE(d->SendProgPage(p.data(), 3 * 128, 128, &text_));
  EXPECT_TRUE(d->SetIspEOF(&text_));
  const std::vector<Bytes> expected = {{0x46, 0x0C}, {0x06, 0x00, 0x10, 0x00, 0x3F}, pageWrite(3, p),
                                       {0x06, 0x00, 0x10, 0x00, 0x01}};
  EXPECT_EQ(pdus(), expected);
  const auto sent = net_.Requests();
  // The mode request waits 100 ms for its answer, the page write 500 ms.
  EXPECT_EQ(sent[0].timeoutMs, 100);
  EXPECT_EQ(sent[2].timeoutMs, 500);
}

// Four steps make six requests here: entering the mode writes 0x7F twice, and the end is preceded
// by a memory bank select on register 0x0021.
TEST_F(DevIspTest, RegisterModeSession) {
  auto d = isp(kIspRegisterMode);
  net_.QueueFailure(kMBTimeOut, "asleep");  // the first write is not looked at
  net_.QueueReply({0x06, 0x00, 0x10, 0x00, 0x7F});
  net_.QueueReply({0x06, 0x00, 0x10, 0x00, 0x1F});
  net_.QueueReply({0x10, 0x01, 0x80, 0x00, 0x80});
  net_.QueueReply({0x06, 0x00, 0x21, 0x00, 0x01});
  net_.QueueReply({0x06, 0x00, 0x10, 0x00, 0x01});
  EXPECT_TRUE(d->SetIspMode(&text_));
  // The alternative erase differs from EraseFlash in the value written, 0x1F instead of 0x3F.
  EXPECT_TRUE(d->EraseFlashAlt(&text_));
  const Bytes p = page(0x34);
  // Register mode sends the byte address as it is, so 0x180 goes out as 01 80. The same page would
  // be number 3 in command mode.
  EXPECT_TRUE(d->SendProgPage(p.data(), 0x180, 128, &text_));
  EXPECT_TRUE(d->SetIspEOF(&text_));
  const std::vector<Bytes> expected = {{0x06, 0x00, 0x10, 0x00, 0x7F}, {0x06, 0x00, 0x10, 0x00, 0x7F},
                                       {0x06, 0x00, 0x10, 0x00, 0x1F}, pageWrite(0x180, p),
                                       {0x06, 0x00, 0x21, 0x00, 0x01}, {0x06, 0x00, 0x10, 0x00, 0x01}};
  EXPECT_EQ(pdus(), expected);
}

// A page of nothing but 0xFF already equals erased flash, and a length of 0 has nothing to write.
// Both report success without a request.
TEST_F(DevIspTest, ErasedAndEmptyPagesCostNothing) {
  auto d = isp(kIspCommandMode);
  const Bytes erased(128, 0xFF);
  EXPECT_TRUE(d->SendProgPage(erased.data(), 0, 128, &text_));
  EXPECT_TRUE(d->SendProgPage(page(1).data(), 128, 0, &text_));
  EXPECT_TRUE(net_.Requests().empty());
}

// Each row scripts the net, runs a single step and names the exact text expected. The text's
// prefix tells which request failed, so the bank select has its own although the caller asked for
// the end.
TEST_F(DevIspTest, RefusalTexts) {
  struct Case {
    const char* what;
    int32_t mode;
    std::function<void(FakeQvNet&)> script;
    std::function<bool(DevISPintf&, const char**)> step;
    std::string text;
  };
  const Bytes p = page(7);
  auto send = [p](DevISPintf& d, const char** t) { return d.SendProgPage(p.data(), 128, 128, t); };
  auto mode = [](DevISPintf& d, const char** t) { return d.SetIspMode(t); };
  auto erase = [](DevISPintf& d, const char** t) { return d.EraseFlash(t); };
  auto eof = [](DevISPintf& d, const char** t) { return d.SetIspEOF(t); };
  // Rows with mode 2 take the command variant, those with mode 1 the banked register one. An
  // exception reply is the function code with its top bit set, so 0x10 comes back as 0x90. Half a
  // page means a confirmed count of 0x40, 64 bytes, where 0x80 was sent.
  const Case cases[] = {
      {"page exception", 2, [](FakeQvNet& n) { n.QueueReply({0x90, 0x04}); }, send,
       "SendProgPage Error: ExceptionCode:4"},
      {"half a page confirmed", 2, [](FakeQvNet& n) { n.QueueReply({0x10, 0x00, 0x01, 0x00, 0x40}); }, send,
       "SendProgPage Bad Response"},
      {"page time-out", 2, [](FakeQvNet& n) { n.QueueFailure(kMBTimeOut, "no answer"); }, send,
       "SendProgPage Error:no answer"},
      {"ISP refused", 2, [](FakeQvNet& n) { n.QueueReply({0x46, 'N'}); }, mode,
       "SetIspMode Not acknowledged, rsp code=(4E)"},
      {"ISP line down", 2, [](FakeQvNet& n) { n.QueueFailure(kMBNetError, "line down"); }, mode,
       "SetIspMode Error:line down"},
      {"erase exception", 2, [](FakeQvNet& n) { n.QueueReply({0x86, 0x02}); }, erase,
       "EraseFlash Exception code:2"},
      {"erase time-out", 2, [](FakeQvNet& n) { n.QueueFailure(kMBTimeOut, "gone"); }, erase,
       "EraseFlash Error:gone"},
      {"register ISP second write", 1,
       [](FakeQvNet& n) {
         // The first write's outcome is ignored, so the exception has to come with the second one
         // to be noticed.
         n.QueueReply({0x06, 0x00, 0x10, 0x00, 0x7F});
         n.QueueReply({0x86, 0x03});
       },
       mode, "SetIspMode Exception code:3"},
      {"bank select fails", 1, [](FakeQvNet& n) { n.QueueFailure(kMBTimeOut, "mute"); }, eof,
       "SetIspMemorybank1 Error:mute"},
      {"end refused", 2, [](FakeQvNet& n) { n.QueueReply({0x86, 0x01}); }, eof, "SetIspEOF Exception code:1"},
  };
  for (const Case& c : cases) {
    // A new net for each row keeps replies that one row left unused from answering the next.
    FakeQvNet net;
    c.script(net);
    std::unique_ptr<DevISPintf> d(CreateDevISPintf(c.mode, &net, 9));
    const char* text = nullptr;
    EXPECT_FALSE(c.step(*d, &text)) << c.what;
    // Stops here on null, since building a std::string from it is undefined.
    ASSERT_NE(text, nullptr) << c.what;
    EXPECT_EQ(std::string(text), c.text) << c.what;
  }
}

// The reply's reader judges it, not its length: an exception that comes
// with five bytes is still an exception, though its last two read as the
// page's length.
TEST_F(DevIspTest, AnExceptionOfFiveBytesIsRefused) {
  auto d = isp(kIspCommandMode);
  const Bytes p = page(7);
  // The last two bytes, 00 80, equal the count a good answer to this page would confirm.
  net_.QueueReply({0x90, 0x04, 0x00, 0x00, 0x80});
  EXPECT_FALSE(d->SendProgPage(p.data(), 128, 128, &text_));
  EXPECT_STREQ(text_, "SendProgPage Error: ExceptionCode:4");
  net_.QueueReply({0x86, 0x02, 0x00, 0x10, 0x00});
  EXPECT_FALSE(d->EraseFlash(&text_));
  EXPECT_STREQ(text_, "EraseFlash Exception code:2");
}

TEST_F(DevIspTest, InvalidControllerReplyToIspMode) {
  auto d = isp(kIspCommandMode);
  // 0xC6 is 0x46 with the exception bit set, which is not the same refusal as a 0x46 reply without
  // 'A'.
  net_.QueueReply({0xC6, 0x05});
  EXPECT_FALSE(d->SetIspMode(&text_));
  // Finding the text at position 0 tests the prefix only; the rest of the message is left open.
  EXPECT_EQ(std::string(text_).rfind("SetIspMode response error:", 0), 0u) << text_;
}

// The end must not go out once the bank select has failed, so a single request is expected.
TEST_F(DevIspTest, FailedBankSelectSendsNoEnd) {
  auto d = isp(kIspRegisterMode);
  net_.QueueFailure(kMBTimeOut, "mute");
  EXPECT_FALSE(d->SetIspEOF(&text_));
  const std::vector<Bytes> expected = {{0x06, 0x00, 0x21, 0x00, 0x01}};
  EXPECT_EQ(pdus(), expected);
}

// The plain register variant: the banked variant's requests without the
// memory bank select before the end of programming.
TEST_F(DevIspTest, PlainRegisterVariantEndsWithoutBankSelect) {
  auto d = isp(kIspPlainRegisterMode);
  net_.QueueReply({0x06, 0x00, 0x10, 0x00, 0x3F});
  net_.QueueReply({0x10, 0x01, 0x80, 0x00, 0x80});
  net_.QueueReply({0x06, 0x00, 0x10, 0x00, 0x01});
  // No SetIspMode comes first here: the object does not insist on the order of the steps, that is
  // up to its caller.
  EXPECT_TRUE(d->EraseFlash(&text_));
  const Bytes p = page(0x34);
  EXPECT_TRUE(d->SendProgPage(p.data(), 0x180, 128, &text_));
  EXPECT_TRUE(d->SetIspEOF(&text_));
  const std::vector<Bytes> expected = {{0x06, 0x00, 0x10, 0x00, 0x3F}, pageWrite(0x180, p),
                                       {0x06, 0x00, 0x10, 0x00, 0x01}};
  EXPECT_EQ(pdus(), expected);
}

// An unknown variant still yields an object, never null. The refusal comes from each of its steps,
// and before anything is sent.
TEST_F(DevIspTest, UnknownVariantRefusesEveryStepAndSendsNothing) {
  for (int32_t variant : {-1, 3, 7}) {
    auto d = isp(variant);
    const Bytes p = page(1);
    const std::string expected = "Unknown ISP interface variant " + std::to_string(variant);
    EXPECT_FALSE(d->SetIspMode(&text_));
    EXPECT_EQ(std::string(text_), expected);
    // Cleared so that the check after EraseFlash proves this step set the text itself and did not
    // just leave the one from before.
    text_ = nullptr;
    EXPECT_FALSE(d->EraseFlash(&text_));
    ASSERT_NE(text_, nullptr);
    EXPECT_FALSE(d->EraseFlashAlt(&text_));
    EXPECT_FALSE(d->SendProgPage(p.data(), 0, 128, &text_));
    EXPECT_FALSE(d->SetIspEOF(&text_));
    EXPECT_EQ(std::string(text_), expected);
  }
  EXPECT_TRUE(net_.Requests().empty());
}

// The request has two bytes for the start, so 0x10000 would go out as 0 and overwrite the first
// page. It is refused before sending.
TEST_F(DevIspTest, RegisterModePagesAboveSixtyFourKAreRefused) {
  auto d = isp(kIspRegisterMode);
  const Bytes p = page(1);
  EXPECT_FALSE(d->SendProgPage(p.data(), 0x10000, 128, &text_));
  EXPECT_EQ(std::string(text_), "SendProgPage Error:page address 0x10000 out of range");
  EXPECT_TRUE(net_.Requests().empty());
  // Command mode numbers the same page 512.
  auto c = isp(kIspCommandMode);
  net_.QueueReply({0x10, 0x02, 0x00, 0x00, 0x80});
  EXPECT_TRUE(c->SendProgPage(p.data(), 0x10000, 128, &text_));
  // Page 512 is 0x0200, hence 0x02 in the high byte. Index 0 is this request because the refused
  // page left none behind.
  EXPECT_EQ(pdus()[0][1], 0x02);
}

}  // namespace

namespace {

// Register mode against the emulated controller's boot loader: pages land
// at their byte address, and the end selects the memory bank first.
TEST(DevIspEmulated, RegisterModeProgramsTheBootLoader) {
  qvNet::SetRequestPauseMs(0);
  EmuDevice device(9);
  FakeQvNet net;
  // Each request is served by the emulated controller and its answer returned, so no replies are
  // queued and the order of steps is judged by the boot loader itself.
  net.SetResponder([&device](uint8_t, const Bytes& pdu) {
    Bytes reply;
    device.Serve(pdu.data(), static_cast<int>(pdu.size()), reply);
    return reply;
  });
  std::unique_ptr<DevISPintf> isp(CreateDevISPintf(kIspRegisterMode, &net, 9));
  const char* text = nullptr;
  ASSERT_TRUE(isp->SetIspMode(&text)) << text;
  ASSERT_TRUE(isp->EraseFlash(&text)) << text;
  Bytes data(128);
  // The values 1 to 128 are all different and none is 0xFF, so a shifted or partly written page
  // would show.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i + 1);
  ASSERT_TRUE(isp->SendProgPage(data.data(), 0x1180, 128, &text)) << text;
  ASSERT_TRUE(isp->SetIspEOF(&text)) << text;
  const Bytes flash = device.Flash();
  // 0x1180 plus 128 bytes ends at 0x1200. The byte just before the page must still be erased, so
  // nothing was written too low.
  EXPECT_EQ(Bytes(flash.begin() + 0x1180, flash.begin() + 0x1200), data);
  EXPECT_EQ(flash[0x117F], 0xFF);
  const EmuDeviceLog log = device.Log();
  EXPECT_EQ(log.erases, 1);
  EXPECT_EQ(log.bankSelects, 1);
  EXPECT_EQ(log.flashEnds, 1);
  // The end of programming also has to bring the controller back out of its boot loader.
  EXPECT_FALSE(device.InBootLoader());
  qvNet::SetRequestPauseMs(20);
}

}  // namespace
