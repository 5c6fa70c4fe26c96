// The upload through the server-gateway method: the field utility's
// uploader on a server-gateway transport, logged in to a server-gateway server
// that relays to the emulated controller line.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "qvUPLOAD/qvprogrammer.h"
#include "qvUPLOAD/tests/upload_fixture.h"
#include "testing/runtime/srvgwrelay.h"
#include "runtime/srvgwnet.h"
#include "testing/p1/emuline.h"
#include "testing/tempfolder.h"

namespace {

// Uploads a program through a gateway that asks for a login and relays to the emulated serial
// line, first with a wrong password, then with the right one. Both passes build their own net and
// programmer and load the same file. Pages go out only after checkPreConfig succeeds, and the
// device's program is compared once at the end.
TEST(UploadGateway, UploadsThroughTheServerGatewayAfterLogin) {
  ScratchFolder folder("qvupgw");
  EmuLine line;
  ASSERT_TRUE(line.ready());
  EmuDevice& dev = line.Devices().Add(3);
  dev.SetPreConfig({0, 0, 0, 0, 12}, "");
  ServerGatewayRelay relay(line.path(), "op", "s3cret");
  ASSERT_TRUE(relay.started());

  const std::vector<uint8_t> image = uploadfix::image(130, 12);
  const std::string path = folder.file("dev_PROG.txt");
  uploadfix::writeText(path, uploadfix::hexText(image));
  const char* passwords[] = {"wrong", "s3cret"};
  for (const char* password : passwords) {
    // The programmer below gets a raw pointer to this net, so the net is declared first and
    // destroyed last.
    std::unique_ptr<ServerGatewayNet> net(newServerGatewayNet());
    qvNetSettings s;
    s.name = "127.0.0.1";
    s.number = relay.port();
    s.user = "op";
    s.password = password;
    net->SetServer(s);
    std::unique_ptr<QVProgrammer> up(newQVProgrammer(net.get(), 3));
    const char* error = nullptr;
    ASSERT_TRUE(up->load(path.c_str(), error)) << error;
    const bool loggedIn = std::strcmp(password, "s3cret") == 0;
    // load must succeed even with the wrong password; the refused login has to show here.
    ASSERT_EQ(up->checkPreConfig(error), loggedIn) << error;
    if (!loggedIn) continue;
    for (int p = 0; p < up->pageCount(); ++p) ASSERT_TRUE(up->sendPage(p, error)) << error;
  }
  EXPECT_EQ(dev.Program(), image);
}

}  // namespace
