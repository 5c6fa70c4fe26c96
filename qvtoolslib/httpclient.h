// Plain HTTP GET and POST against one host and port, synchronous on the
// caller's thread. The connection is kept between requests. A host given
// as "https://name" is reached over TLS (with the usual certificate
// checks); any other host text is a plain HTTP host name.
//
// A request ends when the peer stays silent for 5 s, and in any case when it
// has taken longer than the setting RequestTimeoutMs of the key HTTP
// (milliseconds, default 30000), read when the client is made.
#pragma once

#include <atomic>
#include <string>

class HTTPClient {
 public:
  virtual ~HTTPClient() = default;
  // GET of path; the buffer is cleared to zero and receives the body, which
  // must leave room for a terminating zero. The status code is not examined.
  virtual bool Get(const char* path, char* buffer, int bufferSize, const char** errText) = 0;
  // POST of a form-urlencoded body; returns the response body (at most
  // 65,536 bytes) as a new zero-terminated text the caller frees with
  // delete[], or null. `reserved` is not used.
  virtual char* Post(const char* path, const char* reserved, const char* body, int bodyLength,
                     const char** errText) = 0;
  // The longest the next requests may take, from their start to their last
  // byte, connect included (ms); 0 gives the setting's deadline back.
  virtual void SetRequestLimitMs(long ms) = 0;
};

// Nothing is opened until the first request. Null only when memory runs out.
// When cancel (owned by the caller) becomes true, a request in progress
// fails within about a second, so that its owner can end its thread.
HTTPClient* newHTTPClient(const char* host, int port, const std::atomic<bool>* cancel = nullptr);

// The text with every byte but letters, digits and "-._~" written as %XX,
// for a value inserted into a path or query.
std::string percentEncode(const char* text);
