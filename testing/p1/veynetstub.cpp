/*
 * Plays a web service that carries Modbus frames to an EmuDeviceSet. serve() records each path,
 * hands out a scripted body if one is waiting, and otherwise routes by path to login(), which
 * issues session ids, or to write(), which needs one. A write carries its frame as hexadecimal in
 * the query, in Modbus/TCP or RTU form, and gets the device's reply back the same way in JSON.
 * mutex_ guards sessions, scripted failures and counters, and is released before a device is
 * served, so a slow answer does not hold up other requests.
 */
#include "testing/p1/veynetstub.h"

#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "testing/p1/emuline.h"

namespace {

// Takes both cases, as percent escapes may use either; -1 marks any other character.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string upperHex(const std::vector<uint8_t>& bytes) {
  std::string out;
  char two[3];
  for (uint8_t b : bytes) {
    std::snprintf(two, sizeof two, "%02X", b);
    out += two;
  }
  return out;
}

// Upper-case hexadecimal only, as the transport sends it.
bool fromHex(const std::string& text, std::vector<uint8_t>& out) {
  // Bytes are appended as they are read, so out may be partly filled on false. Empty text succeeds
  // with no bytes, and write() then refuses the frame by its size.
  if (text.size() % 2 != 0) return false;
  for (size_t i = 0; i < text.size(); i += 2) {
    const int hi = hexDigit(text[i]), lo = hexDigit(text[i + 1]);
    if (hi < 0 || lo < 0 || (text[i] >= 'a' && text[i] <= 'f') || (text[i + 1] >= 'a' && text[i + 1] <= 'f')) {
      return false;
    }
    out.push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  return true;
}

// Nothing is escaped, so values must hold no quotes or backslashes.
std::string json(const std::string& key, const std::string& value) { return "{\"" + key + "\":\"" + value + "\"}"; }

}  // namespace

VeyNetStub::VeyNetStub(EmuDeviceSet& devices, std::string user, std::string password)
    : devices_(devices), user_(std::move(user)), password_(std::move(password)),
      server_(std::make_unique<HttpTestServer>([this](const HttpTestServer::Request& r) { return serve(r); })) {}

// The server goes first, because its handler uses the other members.
VeyNetStub::~VeyNetStub() { server_.reset(); }

int VeyNetStub::Port() const { return server_->port(); }

void VeyNetStub::EndSessions() {
  std::lock_guard<std::mutex> g(mutex_);
  // Writes with an old id now get "Access denied" until a new login.
  sessions_.clear();
}

void VeyNetStub::FailNext(const std::string& text, int count) {
  std::lock_guard<std::mutex> g(mutex_);
  failText_ = text;
  // Only writes with a known session use up the count; logins do not.
  failCount_ = count;
}

void VeyNetStub::AnswerSilentDevices(SilentDevices how) {
  std::lock_guard<std::mutex> g(mutex_);
  silent_ = how;
}

int VeyNetStub::SilentWrites() {
  std::lock_guard<std::mutex> g(mutex_);
  return silentWrites_;
}

void VeyNetStub::AnswerNext(const std::string& body) {
  std::lock_guard<std::mutex> g(mutex_);
  // Each body answers one request, whatever its path, without a login check or a device being
  // served.
  scripted_.push_back(body);
}

std::vector<std::string> VeyNetStub::Paths() {
  std::lock_guard<std::mutex> g(mutex_);
  return paths_;
}

int VeyNetStub::Logins() {
  std::lock_guard<std::mutex> g(mutex_);
  return logins_;
}

std::string VeyNetStub::Query(const std::string& path, const std::string& key) {
  const size_t q = path.find('?');
  if (q == std::string::npos) return {};
  // The leading & lets the first parameter match like the rest, and keeps a key from matching the
  // end of a longer name.
  std::string query = "&" + path.substr(q + 1);
  const size_t at = query.find("&" + key + "=");
  if (at == std::string::npos) return {};
  const size_t from = at + key.size() + 2;
  // For the last parameter find() gives npos; npos - from is still larger than the rest, so
  // substr() runs to the end.
  const std::string raw = query.substr(from, query.find('&', from) - from);
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    // %2B becomes 2 * 16 + 11 = 43, a plus sign. A malformed escape is kept as it stands.
    if (raw[i] == '%' && i + 2 < raw.size() && hexDigit(raw[i + 1]) >= 0 && hexDigit(raw[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hexDigit(raw[i + 1]) * 16 + hexDigit(raw[i + 2])));
      i += 2;
    } else {
      out.push_back(raw[i] == '+' ? ' ' : raw[i]);
    }
  }
  return out;
}

std::string VeyNetStub::Md5Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(text.data(), text.size(), digest, &n, EVP_md5(), nullptr);
  std::string out;
  char two[3];
  for (unsigned int i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, "%02x", digest[i]);
    out += two;
  }
  return out;
}

HttpTestServer::Reply VeyNetStub::serve(const HttpTestServer::Request& request) {
  HttpTestServer::Reply reply;
  {
    // The block ends the lock before login() and write(), which take the same mutex; holding it
    // would deadlock.
    std::lock_guard<std::mutex> g(mutex_);
    paths_.push_back(request.path);
    if (!scripted_.empty()) {
      reply.body = scripted_.front();
      scripted_.pop_front();
      return reply;
    }
  }
  const std::string& p = request.path;
  // rfind() at position 0 tests the start of the path only. The ? belongs to the prefix, so a path
  // without a query gets 404, and writeRawData is not mistaken for the longer name.
  if (p.rfind("/services/user.ks/login?", 0) == 0) {
    reply.body = login(p);
  } else if (p.rfind("/services/file.ks/writeRawDataToDevice?", 0) == 0) {
    reply.body = write(p, true, reply);
  } else if (p.rfind("/services/file.ks/writeRawData?", 0) == 0) {
    reply.body = write(p, false, reply);
  } else {
    reply.status = 404;
    reply.body = "Not Found";
  }
  return reply;
}

std::string VeyNetStub::login(const std::string& path) {
  // The expected value is the two 32-character lower-case digests joined, user first.
  if (Query(path, "user") != Md5Hex(user_) + Md5Hex(password_)) return json("error", "Wrong user or password");
  std::lock_guard<std::mutex> g(mutex_);
  ++logins_;
  // Characters that change meaning in a query unless encoded.
  const std::string id = "s+" + std::to_string(logins_) + "/a&b=c";
  sessions_.push_back(id);
  return "{\"login\":{\"response\":{\"sessionID\":\"" + id + "\"}}}";
}

std::string VeyNetStub::write(const std::string& path, bool deviceMode, HttpTestServer::Reply& answer) {
  {
    std::lock_guard<std::mutex> g(mutex_);
    bool known = false;
    // Query() decodes the id, so a client that sends its plus sign unencoded delivers a space and
    // is not recognised.
    for (const std::string& s : sessions_) known = known || s == Query(path, "user");
    if (!known) return json("error", "Access denied");
    if (failCount_ > 0) {
      --failCount_;
      return json("error", failText_);
    }
  }
  std::vector<uint8_t> frame;
  if (!fromHex(Query(path, "data"), frame)) return json("error", "Bad data");
  std::vector<uint8_t> reply, out;
  if (deviceMode) {
    const std::string timeout = Query(path, "timeout");
    const long askedMs = std::strtol(timeout.c_str(), nullptr, 10);
    // At least the 7-byte Modbus/TCP header and a function code. Comparing the number printed back
    // refuses forms such as "0500" or "500ms".
    if (frame.size() < 8 || askedMs <= 0 || askedMs > 60000 || std::to_string(askedMs) != timeout) {
      return json("error", "Bad frame");
    }
    // The length field counts the unit id and the PDU, all after the first 6 bytes: a 12-byte
    // frame must say 6.
    if (static_cast<size_t>(frame[4] << 8 | frame[5]) != frame.size() - 6) return json("error", "Bad length");
    if (!devices_.Serve(frame[6], frame.data() + 7, static_cast<int>(frame.size() - 7), reply)) {
      SilentDevices how = SilentDevices::kErrorAtOnce;
      {
        std::lock_guard<std::mutex> g(mutex_);
        how = silent_;
        ++silentWrites_;
      }
      // Slept without the lock, so other requests go on meanwhile.
      if (how == SilentDevices::kErrorAfterTheirTime) std::this_thread::sleep_for(std::chrono::milliseconds(askedMs));
      answer.silent = how == SilentDevices::kNoAnswer;
      if (how == SilentDevices::kByteByByte) answer.trickleMs = 200;
      return json("error", "Device not responding");
    }
    const size_t n = reply.size() + 1;
    // The transaction id is echoed, the protocol id is 0, and the length counts the unit id too: a
    // 7-byte reply gives 8.
    out = {frame[0], frame[1], 0, 0, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n), frame[6]};
    out.insert(out.end(), reply.begin(), reply.end());
  } else {
    // This mode takes only the timeout "500", and at least address, function code and CRC.
    if (frame.size() < 4 || Query(path, "timeout") != "500") return json("error", "Bad frame");
    const uint16_t crc = emuCrc16(frame.data(), frame.size() - 2);
    if (frame[frame.size() - 2] != (crc & 0xFF) || frame[frame.size() - 1] != (crc >> 8)) {
      return json("error", "CRC error");
    }
    // The address and the two CRC bytes are not part of the PDU, hence size - 3.
    if (!devices_.Serve(frame[0], frame.data() + 1, static_cast<int>(frame.size() - 3), reply)) {
      return json("error", "Driver time-out");
    }
    out = emuRtuFrame(frame[0], reply);
  }
  return json("responseData", upperHex(out));
}
