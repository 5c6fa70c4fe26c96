/*
 * Runs the HTTP client against a local server whose replies are chosen by path, and checks buffer
 * limits, request headers, error texts and time limits. A request goes through the client to the
 * route function, and the server keeps the last request for the test to inspect. Failures are
 * recognised by the start of the error text, which names the step that failed.
 */
#include "qvtoolslib/httpclient.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tools_src/tests/httptestserver.h"
#include "tools_src/tests/tempfolder.h"

namespace {

// The path selects the behaviour: /size/N answers with N bytes, /echo returns the request body,
// /silent never answers, and an unknown path gives 404 with a text.
HttpTestServer::Reply route(const HttpTestServer::Request& req) {
  HttpTestServer::Reply r;
  if (req.path == "/hello") r.body = "{\"hello\":1}";
  else if (req.path.rfind("/size/", 0) == 0) r.body = std::string(std::stoul(req.path.substr(6)), 'x');
  else if (req.path == "/echo") r.body = "got:" + req.body;
  else if (req.path == "/silent") r.silent = true;
  else if (req.path == "/trickle") {
    r.body = std::string(40, 't');  // 4 s at one byte per 100 ms
    r.trickleMs = 100;
  }
  else {
    r.status = 404;
    r.body = "no such page";
  }
  return r;
}

class HttpClientTest : public ::testing::Test {
 protected:
  // Member order matters: the server must exist before the client asks for its port, and it is
  // destroyed after the client.
  HttpTestServer server{route};
  std::unique_ptr<HTTPClient> http{newHTTPClient("127.0.0.1", server.port())};
  const char* err = nullptr;
};

TEST_F(HttpClientTest, GetFillsBufferAndKeepsAgentAndPath) {
  char buf[64];
  // Filling with Z first makes the check of the last byte meaningful, since a zero there can only
  // come from the call.
  std::memset(buf, 'Z', sizeof buf);
  ASSERT_TRUE(http->Get("hello", buf, sizeof buf, &err)) << err;
  EXPECT_STREQ(buf, "{\"hello\":1}");
  EXPECT_EQ(buf[sizeof buf - 1], 0);  // the rest was cleared
  HttpTestServer::Request req = server.last();
  EXPECT_EQ(req.method, "GET");
  EXPECT_EQ(req.path, "/hello");
  EXPECT_NE(req.headers.find("User-Agent: QV WinHTTP"), std::string::npos);
  // A second request on the same client works as well.
  ASSERT_TRUE(http->Get("/hello", buf, sizeof buf, &err)) << err;
  EXPECT_EQ(server.requestCount(), 2);
}

TEST_F(HttpClientTest, NotFoundStillReturnsTheBody) {
  char buf[64];
  // A 404 counts as a completed request, so the call succeeds and the caller sees the page text
  // rather than an error.
  ASSERT_TRUE(http->Get("/missing", buf, sizeof buf, &err));
  EXPECT_STREQ(buf, "no such page");
}

TEST_F(HttpClientTest, GetBodyMustLeaveRoomForTheZero) {
  // The body needs one byte more for the closing zero: 99 fits in 100, 100 does not, and an empty
  // body fits in a buffer of 1.
  struct Case {
    int body, buffer;
    bool ok;
  } cases[] = {{99, 100, true}, {100, 100, false}, {300000, 262144, false}, {0, 1, true}};
  for (const Case& c : cases) {
    std::vector<char> buf(static_cast<size_t>(c.buffer));
    std::string path = "/size/" + std::to_string(c.body);
    EXPECT_EQ(http->Get(path.c_str(), buf.data(), c.buffer, &err), c.ok) << c.body;
    if (c.ok) {
      EXPECT_EQ(std::strlen(buf.data()), static_cast<size_t>(c.body));
    } else {
      EXPECT_STREQ(err, "Buffer too small to read HTTP response");
    }
  }
  // The client goes on after a refused body.
  char small[16];
  EXPECT_TRUE(http->Get("/hello", small, sizeof small, &err));
}

TEST_F(HttpClientTest, PostSendsFormBodyAndReturnsNewText) {
  const char body[] = "user=a%20b&pw=x";
  // The length leaves out the literal's closing zero, so only the form text is sent.
  char* reply = http->Post("/echo", nullptr, body, static_cast<int>(sizeof body - 1), &err);
  ASSERT_NE(reply, nullptr) << err;
  EXPECT_STREQ(reply, "got:user=a%20b&pw=x");
  // The reply is a new array owned by the caller and must be freed with delete[].
  delete[] reply;
  HttpTestServer::Request req = server.last();
  EXPECT_EQ(req.method, "POST");
  EXPECT_NE(req.headers.find("Content-Type: application/x-www-form-urlencoded"), std::string::npos);
  // A GET after a POST is a GET again.
  char buf[32];
  ASSERT_TRUE(http->Get("/hello", buf, sizeof buf, &err));
  EXPECT_EQ(server.last().method, "GET");
}

TEST_F(HttpClientTest, PostReplyLimit) {
  // 65536 bytes is the largest reply accepted, not counting the closing zero; one byte more gives
  // null and the same error text as a small GET buffer.
  char* ok = http->Post("/size/65536", nullptr, "", 0, &err);
  ASSERT_NE(ok, nullptr) << err;
  EXPECT_EQ(std::strlen(ok), 65536u);
  delete[] ok;
  EXPECT_EQ(http->Post("/size/65537", nullptr, "", 0, &err), nullptr);
  EXPECT_STREQ(err, "Buffer too small to read HTTP response");
}

TEST(HttpClient, NoServerAndSilentServer) {
  int freePort;
  {
    // The server lives just long enough to obtain a port number; once it is gone, nothing listens
    // there and the connection is refused.
    HttpTestServer gone(route);
    freePort = gone.port();
  }
  std::unique_ptr<HTTPClient> refused(newHTTPClient("127.0.0.1", freePort));
  char buf[64];
  const char* err = nullptr;
  EXPECT_FALSE(refused->Get("/hello", buf, sizeof buf, &err));
  EXPECT_EQ(std::string(err).rfind("WinHttpSendRequest Error ", 0), 0u) << err;

  HttpTestServer server(route);
  std::unique_ptr<HTTPClient> http(newHTTPClient("127.0.0.1", server.port()));
  EXPECT_FALSE(http->Get("/silent", buf, sizeof buf, &err));
  // Here the connection works and the request is sent, so the failure belongs to the receiving
  // step instead of the sending one.
  EXPECT_EQ(std::string(err).rfind("WinHttpReceiveResponse Error ", 0), 0u) << err;
}

// A peer that sends a byte now and then never trips the stall limit; the
// overall deadline (set small here through the settings store) ends the
// request anyway.
TEST(HttpClient, TricklingPeerMeetsTheDeadline) {
  TempFolder folder;
  // The limit of 400 ms is far below the 4 s the trickled body takes, while a byte every 100 ms
  // keeps arriving.
  std::ofstream(folder / "keystore.ini") << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brackwen\\Quorvel\\HTTP]\n"
                                            "RequestTimeoutMs=sz:400\n";
  // Set the variable before the client is created, so that the client can find the limit. The
  // folder is declared earlier and so outlives this setting.
  ScopedEnv store("QV_KEYSTORE", folder / "keystore.ini");
  HttpTestServer server(route);
  std::unique_ptr<HTTPClient> http(newHTTPClient("127.0.0.1", server.port()));
  char buf[64];
  const char* err = nullptr;
  EXPECT_FALSE(http->Get("/trickle", buf, sizeof buf, &err));
  EXPECT_EQ(std::string(err).rfind("Error ", 0), 0u) << err;
  // The headers have already arrived, so the deadline strikes while the body is being read.
  EXPECT_NE(std::string(err).find("in WinHttpReadData."), std::string::npos) << err;
  char* posted = http->Post("/trickle", nullptr, "", 0, &err);
  EXPECT_EQ(posted, nullptr);
  delete[] posted;
  // The client serves the next request.
  EXPECT_TRUE(http->Get("/hello", buf, sizeof buf, &err)) << err;
}

TEST(HttpClient, HttpsHostSpeaksTls) {
  HttpTestServer plain(route);
  // The scheme in the host text decides whether TLS is used; the port is the same for both
  // clients.
  std::unique_ptr<HTTPClient> http(newHTTPClient("https://127.0.0.1", plain.port()));
  char buf[64];
  const char* err = nullptr;
  // A plain server cannot complete the TLS handshake.
  EXPECT_FALSE(http->Get("/hello", buf, sizeof buf, &err));
  std::unique_ptr<HTTPClient> explicitHttp(newHTTPClient("http://127.0.0.1", plain.port()));
  EXPECT_TRUE(explicitHttp->Get("/hello", buf, sizeof buf, &err));
}

}  // namespace
