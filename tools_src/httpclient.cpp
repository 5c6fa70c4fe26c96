/*
 * Sends GET and POST requests to one host through a libcurl handle that is made on first use and
 * kept for later requests. Get and Post each set up a bounded sink for the body and call request,
 * which sets the options, runs the transfer and turns a failure into text. The callbacks fill the
 * sink, note that headers came and let a cancel flag end the transfer. Handle and error text
 * belong to the client and have no lock, so one client serves one thread at a time.
 */
#include "qvtoolslib/httpclient.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "qvtoolslib/textutil.h"
#include "qvtoolslib/toolsettings.h"

namespace {

constexpr int kHttpErrorSize = 1024;
constexpr size_t kPostLimit = 65536;
const char kTooSmall[] = "Buffer too small to read HTTP response";
constexpr long kDefaultDeadlineMs = 30000;

// The longest a whole request may take, from the setting RequestTimeoutMs of
// the key HTTP; anything but a positive number gives 30 s.
long requestDeadlineMs() {
  char text[32];
  readToolSetting("HTTP", "RequestTimeoutMs", "", text, sizeof text);
  char* end = nullptr;
  long ms = std::strtol(text, &end, 10);
  // The whole text must be a number, so "5000" counts while "5000ms" and an empty setting give the
  // default.
  return end != text && *end == 0 && ms > 0 ? ms : kDefaultDeadlineMs;
}

// Where a response body goes: a fixed buffer, never past its limit.
struct BodySink {
  char* data = nullptr;
  size_t limit = 0;  // bytes the body may have
  size_t used = 0;
  bool overflow = false;
  bool gotHeaders = false;
};

size_t onBody(char* ptr, size_t size, size_t n, void* user) {
  BodySink* sink = static_cast<BodySink*>(user);
  size_t bytes = size * n;
  // used never exceeds limit, so the subtraction cannot wrap, as a sum of used and bytes could.
  if (bytes > sink->limit - sink->used) {
    sink->overflow = true;
    return 0;  // ends the transfer
  }
  std::memcpy(sink->data + sink->used, ptr, bytes);
  sink->used += bytes;
  return bytes;
}

// Header text is not kept; the flag later tells a failure while reading the body from one before
// any response. libcurl takes a result other than the full size as an error.
size_t onHeader(char*, size_t size, size_t n, void* user) {
  static_cast<BodySink*>(user)->gotHeaders = true;
  return size * n;
}

// Non-zero aborts the transfer.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

void initCurlOnce() {
  static std::once_flag once;
  // The global set-up must come before the first handle and run once, even when several threads
  // create clients together.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

class HTTPClientImpl : public HTTPClient {
 public:
  HTTPClientImpl(const char* host, int port, const std::atomic<bool>* cancel)
      : port_(port), settingDeadlineMs_(requestDeadlineMs()), deadlineMs_(settingDeadlineMs_), cancel_(cancel) {
    const char* name = host != nullptr ? host : "";
    // The scheme in front of the host chooses TLS and is cut off, since urlOf puts it back; a host
    // without one gets plain HTTP.
    if (std::strncmp(name, "https://", 8) == 0) {
      tls_ = true;
      name += 8;
    } else if (std::strncmp(name, "http://", 7) == 0) {
      name += 7;
    }
    copyString(host_, name, sizeof host_);
  }
  ~HTTPClientImpl() override {
    if (curl_ != nullptr) curl_easy_cleanup(curl_);
  }
  HTTPClientImpl(const HTTPClientImpl&) = delete;
  HTTPClientImpl& operator=(const HTTPClientImpl&) = delete;

  bool Get(const char* path, char* buffer, int bufferSize, const char** errText) override {
    // Zeroing the buffer and keeping its last byte out of the sink's limit leaves the text
    // zero-terminated, even when a transfer breaks off halfway.
    if (buffer != nullptr && bufferSize > 0) std::memset(buffer, 0, static_cast<size_t>(bufferSize));
    BodySink sink{buffer, bufferSize > 1 ? static_cast<size_t>(bufferSize - 1) : 0};
    bool ok = connect() && request(path, nullptr, 0, &sink, "Error %s in WinHttpReadData.");
    // Points into this client, so the text lasts until the next failure or the client's end.
    if (!ok && errText != nullptr) *errText = error_;
    return ok;
  }

  // Returns a zero-terminated copy that the caller frees with delete[], or null on failure. The
  // second argument is not used. The body is collected in an area of the largest size allowed and
  // then copied into one that fits.
  char* Post(const char* path, const char*, const char* body, int bodyLength, const char** errText) override {
    char* area = new (std::nothrow) char[kPostLimit + 1];
    BodySink sink{area, kPostLimit};
    bool ok = area != nullptr && connect() &&
              request(path, body != nullptr ? body : "", bodyLength > 0 ? bodyLength : 0, &sink,
                      "WinHttpReadData Error %s");
    char* result = ok ? new (std::nothrow) char[sink.used + 1] : nullptr;
    if (result != nullptr) {
      std::memcpy(result, area, sink.used);
      result[sink.used] = 0;
    }
    delete[] area;
    if (result == nullptr && errText != nullptr) *errText = error_;
    return result;
  }

  // Takes effect with the next request, which reads deadlineMs_ when it sets its options; 0 or
  // less brings back the deadline from the settings.
  void SetRequestLimitMs(long ms) override { deadlineMs_ = ms > 0 ? ms : settingDeadlineMs_; }

 private:
  bool connect() {
    if (curl_ != nullptr) return true;
    initCurlOnce();
    curl_ = curl_easy_init();
    if (curl_ == nullptr) {
      formatToBuffer(error_, sizeof error_, "WinHttpOpen Error %s", "out of memory");
      return false;
    }
    return true;
  }

  // The URL of a path on this host; the path always starts the URL's path,
  // so it cannot name another host.
  std::string urlOf(const char* path) const {
    std::string url = tls_ ? "https://" : "http://";
    url += host_;
    url += ':';
    url += std::to_string(port_);
    if (path == nullptr || path[0] != '/') url += "/";
    if (path != nullptr) url += path;
    return url;
  }

  void setCommonOptions(const std::string& url, BodySink* sink) {
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is not followed; its own response is what the caller gets.
    curl_easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its time-outs, which would disturb a program with
    // several threads.
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_USERAGENT, "QV WinHTTP");
    // Name resolution 1000 ms plus connect 5000 ms; a peer silent for 5 s
    // while sending or receiving ends the request. The overall deadline
    // ends a peer that trickles a byte now and then, which the stall limit
    // alone would wait for without end.
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT_MS, 6000L);
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, 5L);
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, deadlineMs_);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, sink);
    curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl_, CURLOPT_HEADERDATA, sink);
    // libcurl writes here during the transfer, so the buffer is a member that lives as long as the
    // handle.
    curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, curlError_);
    if (cancel_ != nullptr) {
      curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, onProgress);
      curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, cancel_);
      // libcurl calls the progress function only when this is switched to 0. The flag belongs to
      // the caller and must outlive the requests.
      curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
    }
  }

  // One request; a null body is a GET.
  bool request(const char* path, const char* body, int bodyLength, BodySink* sink, const char* readFormat) {
    std::string url = urlOf(path);
    // Emptied first, because libcurl does not fill it for every error and a text from an earlier
    // request would be reported.
    curlError_[0] = 0;
    setCommonOptions(url, sink);
    curl_slist* headers = nullptr;
    if (body == nullptr) {
      // The handle remembers its last method, so a GET after a POST has to be set explicitly.
      curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
      curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, nullptr);
    } else {
      headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
      // A header without a value removes the one libcurl adds itself: with "Expect: 100-continue"
      // a larger body would wait for the server's go-ahead.
      headers = curl_slist_append(headers, "Expect:");
      curl_easy_setopt(curl_, CURLOPT_POST, 1L);
      // With the length given, libcurl does not look for an ending zero, so the body may contain
      // zero bytes.
      curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, static_cast<long>(bodyLength));
      // libcurl keeps only the pointer, so the body must stay in place until the transfer ends.
      curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body);
      curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers);
    }
    CURLcode rc = curl_easy_perform(curl_);
    // The handle outlives this call, so its pointers to the header list and the body are dropped
    // before the list is freed.
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, nullptr);
    curl_slist_free_all(headers);
    // This means the transfer completed, whatever the HTTP status: a 404 also returns true, with
    // its page as the body.
    if (rc == CURLE_OK) return true;
    reportFailure(rc, sink, readFormat);
    return false;
  }

  void reportFailure(CURLcode rc, const BodySink* sink, const char* readFormat) {
    // Tested first, since libcurl reports the refused bytes only as a general write error.
    if (sink->overflow) {
      copyString(error_, kTooSmall, sizeof error_);
      return;
    }
    char what[512];
    copyString(what, curlError_[0] != 0 ? curlError_ : curl_easy_strerror(rc), sizeof what);
    size_t n = std::strlen(what);
    while (n > 0 && (what[n - 1] == '\n' || what[n - 1] == ' ')) what[--n] = 0;
    // The message names the stage reached, tested from the latest back: headers seen means reading
    // the body failed, a connection without headers means no response came, and neither means the
    // request never got out.
    if (rc == CURLE_URL_MALFORMAT || rc == CURLE_UNSUPPORTED_PROTOCOL) {
      formatToBuffer(error_, sizeof error_, "Error %s Opening Http request.", what);
    } else if (sink->gotHeaders) {
      formatToBuffer(error_, sizeof error_, readFormat, what);
    } else if (connected()) {
      formatToBuffer(error_, sizeof error_, "WinHttpReceiveResponse Error %s", what);
    } else {
      formatToBuffer(error_, sizeof error_, "WinHttpSendRequest Error %s", what);
    }
  }

  bool connected() {
    curl_off_t connectTime = 0;
    // The time stays 0 as long as no connection was made.
    return curl_easy_getinfo(curl_, CURLINFO_CONNECT_TIME_T, &connectTime) == CURLE_OK && connectTime > 0;
  }

  char error_[kHttpErrorSize] = {};
  CURL* curl_ = nullptr;
  char host_[256] = {};
  int port_;
  const long settingDeadlineMs_;
  long deadlineMs_;
  bool tls_ = false;
  const std::atomic<bool>* cancel_;
  char curlError_[CURL_ERROR_SIZE] = {};
};

}  // namespace

HTTPClient* newHTTPClient(const char* host, int port, const std::atomic<bool>* cancel) {
  return new (std::nothrow) HTTPClientImpl(host, port, cancel);
}

static bool unreserved(unsigned char c) {
  // The ranges are written out, so the answer does not depend on the locale as isalnum would.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Encodes byte by byte, so a UTF-8 character of two bytes becomes two groups. The slash is encoded
// too, which suits a single value and not a whole path: "a b/c" gives "a%20b%2Fc". Null gives an
// empty string.
std::string percentEncode(const char* text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char* p = text; p != nullptr && *p != 0; ++p) {
    // Where char is signed, a byte from 0x80 up would be negative and the shift below would index
    // before the table.
    unsigned char c = static_cast<unsigned char>(*p);
    if (unreserved(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}
