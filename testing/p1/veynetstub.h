// P3: a stand-in for the VeyNet HTTP service on loopback. It checks the
// login (the lower-case MD5 digests of user name and password, one after
// the other), issues session ids that need URL-encoding, and forwards each
// decoded write - a Modbus/TCP-style frame to a device id, or an RTU frame
// with its CRC to a driver id - to the emulated controllers, answering the
// reply frame as upper-case hexadecimal in JSON. A device-mode write may ask
// for any time-out up to a minute; a driver-mode write asks for 500 ms. A
// test can make it answer "Access denied", an "error" or any text of its
// choice.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "testing/httpserver.h"
#include "testing/p1/emudevice.h"

class VeyNetStub {
 public:
  // The set must outlive the stub.
  VeyNetStub(EmuDeviceSet& devices, std::string user, std::string password);
  ~VeyNetStub();
  VeyNetStub(const VeyNetStub&) = delete;
  VeyNetStub& operator=(const VeyNetStub&) = delete;

  int Port() const;
  // The sessions issued so far end: every write is answered "Access denied".
  void EndSessions();
  // The next writes (count of them) are answered {"error": text}.
  void FailNext(const std::string& text, int count = 1);
  // The next request of any kind is answered with this body as it is.
  void AnswerNext(const std::string& body);
  // How a device-mode write to a device that does not answer is answered.
  enum class SilentDevices {
    kErrorAtOnce,          // "error" at once (the start)
    kErrorAfterTheirTime,  // "error" once the time-out it asked for has passed,
                           // as the service does for a switched-off device
    kNoAnswer,             // never: the service keeps the request
    kByteByByte,           // the "error" goes out a byte each 200 ms
  };
  void AnswerSilentDevices(SilentDevices how);
  // Device-mode writes for a device that does not answer, so far.
  int SilentWrites();
  // Every request path and query as received, in order.
  std::vector<std::string> Paths();
  int Logins();

  // Helpers the tests share: the value of a query key (percent-decoded),
  // and the lower-case MD5 digest of a text.
  static std::string Query(const std::string& path, const std::string& key);
  static std::string Md5Hex(const std::string& text);

 private:
  HttpTestServer::Reply serve(const HttpTestServer::Request& request);
  std::string login(const std::string& path);
  // The answer's body; a write for a silent device may set how it goes out.
  std::string write(const std::string& path, bool deviceMode, HttpTestServer::Reply& reply);

  EmuDeviceSet& devices_;
  const std::string user_, password_;
  std::mutex mutex_;
  std::vector<std::string> paths_;
  std::vector<std::string> sessions_;
  std::deque<std::string> scripted_;
  std::string failText_;
  int failCount_ = 0;
  SilentDevices silent_ = SilentDevices::kErrorAtOnce;
  int silentWrites_ = 0;
  int logins_ = 0;
  std::unique_ptr<HttpTestServer> server_;  // last: stops before the rest goes
};
