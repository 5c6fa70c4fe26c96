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
  // A device-mode write to a device that does not answer is answered
  // "error" only once the time-out it asked for has passed, as the service
  // does for a device that is switched off (else at once).
  void AnswerSilentDevicesAfterTheirTime(bool on);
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
  std::string write(const std::string& path, bool deviceMode);

  EmuDeviceSet& devices_;
  const std::string user_, password_;
  std::mutex mutex_;
  std::vector<std::string> paths_;
  std::vector<std::string> sessions_;
  std::deque<std::string> scripted_;
  std::string failText_;
  int failCount_ = 0;
  bool silentTakeTheirTime_ = false;
  int logins_ = 0;
  std::unique_ptr<HttpTestServer> server_;  // last: stops before the rest goes
};
