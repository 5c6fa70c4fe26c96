// The upload through the server-gateway method: the field utility's
// uploader on a server-gateway transport, logged in to Tolvik's server,
// which relays to the emulated controller line.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "qvUPLOAD/qvprogrammer.h"
#include "qvUPLOAD/tests/upload_fixture.h"
#include "runtime/srvgwnet.h"
#include "testing/p1/emuline.h"
#include "testing/tempfolder.h"
#include "tolvik/mbserver.h"
#include "tolvik/tolvikcomm.h"

namespace {

class RelayHost : public MBServerParent {
 public:
  explicit RelayHost(TolvikComm& comm) : comm_(comm) {}
  MBResult* Transact(const uint8_t* pdu, int32_t length, int32_t address) override {
    return comm_.Transact(pdu, length, address);
  }
  void Log(const char*) override {}

 private:
  TolvikComm& comm_;
};

TEST(UploadGateway, UploadsThroughTolvikAfterLogin) {
  ScratchFolder folder("qvupgw");
  EmuLine line;
  ASSERT_TRUE(line.ready());
  EmuDevice& dev = line.Devices().Add(3);
  dev.SetPreConfig({0, 0, 0, 0, 12}, "");
  TolvikComm comm;
  comm.SetKind(kTolvikSerial);
  comm.SetSerial(line.path().c_str(), 19200);
  RelayHost host(comm);
  std::unique_ptr<MBServer> server(newMBServer(&host));
  ServerGatewaySettings account;
  account.port = 0;
  std::strcpy(account.user, "op");
  std::strcpy(account.password, "s3cret");
  ASSERT_TRUE(server->Start(account));

  const std::vector<uint8_t> image = uploadfix::image(130, 12);
  const std::string path = folder.file("dev_PROG.txt");
  uploadfix::writeText(path, uploadfix::hexText(image));
  const char* passwords[] = {"wrong", "s3cret"};
  for (const char* password : passwords) {
    std::unique_ptr<ServerGatewayNet> net(newServerGatewayNet());
    qvNetSettings s;
    s.name = "127.0.0.1";
    s.number = server->ListeningPort();
    s.user = "op";
    s.password = password;
    net->SetServer(s);
    std::unique_ptr<QVProgrammer> up(newQVProgrammer(net.get(), 3));
    const char* error = nullptr;
    ASSERT_TRUE(up->load(path.c_str(), error)) << error;
    const bool loggedIn = std::strcmp(password, "s3cret") == 0;
    ASSERT_EQ(up->checkPreConfig(error), loggedIn) << error;
    if (!loggedIn) continue;
    for (int p = 0; p < up->pageCount(); ++p) ASSERT_TRUE(up->sendPage(p, error)) << error;
  }
  EXPECT_EQ(dev.Program(), image);
  server->Stop();
  comm.CloseAll();
}

}  // namespace
