// A serial transport on the emulated controller line: the transport opens
// the line's terminal; "COM1", where every new transport starts, points at
// a path that does not exist, so no test touches a real port.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/mbresult.h"
#include "runtime/commnet.h"
#include "testing/p1/emuline.h"
#include "testing/tempfolder.h"

class RtuLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(line_.ready()) << "no pseudo-terminal";
    ASSERT_LT(line_.path().size(), 32u);
    MapPorts({{"COM1", folder_.file("none")}});
  }

  // Settings of the key SerialPorts: port name to device path.
  void MapPorts(const std::vector<std::pair<std::string, std::string>>& ports) {
    std::ofstream out(folder_.file("keystore.ini"), std::ios::trunc);
    out << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brackwen\\Quorvel\\SerialPorts]\n";
    for (const auto& p : ports) out << p.first << "=sz:" << p.second << "\n";
  }

  // A transport on the line; a short port time-out unless a case needs more.
  CountedPtr<CommNet> Open(int32_t baud = 115200, int32_t timeoutMs = 400) {
    CountedPtr<CommNet> net(newCommNet());
    net->SetPort(line_.path().c_str(), baud, timeoutMs);
    return net;
  }

  static std::unique_ptr<MBResult> Send(qvNet* net, uint8_t address, const std::vector<uint8_t>& pdu,
                                        bool wait = true, int32_t timeoutMs = 0) {
    return std::unique_ptr<MBResult>(
        qvNet::Request(net, address, pdu.data(), static_cast<int32_t>(pdu.size()), wait, timeoutMs));
  }

  // The same telling the transport the reply PDU's length (0: nothing).
  static std::unique_ptr<MBResult> SendSized(qvNet* net, uint8_t address, const std::vector<uint8_t>& pdu,
                                             int32_t replyPduLength, int32_t timeoutMs = 0) {
    return std::unique_ptr<MBResult>(qvNet::Request(net, address, pdu.data(), static_cast<int32_t>(pdu.size()), true,
                                                    timeoutMs, replyPduLength));
  }

  // Once the line is quiet, the transaction. The transport's receiver closes
  // the line's last burst 25 ms after it read its last byte; on a busy
  // machine it may read late, and the transport refuses the request as
  // "RS485 line is busy" before writing anything: it is made again then.
  std::unique_ptr<MBResult> SendOnQuietLine(qvNet* net, uint8_t address, const std::vector<uint8_t>& pdu,
                                            int32_t replyPduLength = 0) {
    EXPECT_TRUE(line_.WaitQuiet());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      auto r = SendSized(net, address, pdu, replyPduLength);
      if (r->GetState() != kMBNetError || std::string(r->GetErrorText()) != "RS485 line is busy" ||
          std::chrono::steady_clock::now() >= until) {
        return r;
      }
    }
  }

  static std::vector<uint8_t> Pdu(MBResult* r) {
    if (r == nullptr || r->GetPdu() == nullptr) return {};
    return std::vector<uint8_t>(r->GetPdu(), r->GetPdu() + r->GetPduLength());
  }

  ScratchFolder folder_{"qvrtu"};
  EmuLine line_;
};
