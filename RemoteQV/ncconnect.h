// The two ways to a network-controller server, one body each, shared by the
// remote runtime and the client processors: through the cloud relay under
// the controller's cloud name, or straight at a host and port. Both end
// with a connected SHP socket on which the caller makes its transaction
// client; nothing is retried inside one attempt.
#pragma once

#include <atomic>
#include <cstdint>

#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/shpsocket.h"

// The newest server this client speaks to.
inline constexpr int32_t kNewestServerVersion = 130;
// How long the relay may take to answer the controller's name.
inline constexpr int32_t kRelayAnswerWaitMs = 5000;

inline constexpr const char kCloudNotAvailable[] = "(%s:%d) Cloud Server Not Available";
inline constexpr const char kNcNotResponding[] = "(%s:%d) NC Server Not Responding";
inline constexpr const char kWaitingForServerName[] = "%s waiting for server name.";
inline constexpr const char kRelayServerError[] = "Server Error:%s";
inline constexpr const char kServerTooNew[] = "New server version not support by this version of %s";
inline constexpr const char kRelayUnknownError[] = "Unknown Error Connecting to Cloud";

// The server's version is kept also when a server too new is refused.
struct NCConnection {
  CountedPtr<SHPSocket> socket;
  int32_t serverVersion = 0;
};

// Through the relay at cloudHost():cloudPort(). Sets offline first; on
// failure it stays set and errorText (size bytes) holds the reason. On
// success the caller makes its transaction client and clears offline.
// limitVersion refuses relays above kNewestServerVersion.
bool connectNCViaCloud(const char* cloudName, bool limitVersion, std::atomic<bool>& offline, NCConnection& out,
                       char* errorText, int32_t size);

// Straight at host:port (the ping goes to the same port number over UDP).
// expectedName (may be null) must be the name in the ping's reply. Sets
// offline when the server does not answer or the TCP connection fails; a
// server that is too new is refused without it.
bool connectNCDirect(const char* host, int32_t port, const char* expectedName, bool limitVersion,
                     std::atomic<bool>& offline, NCConnection& out, char* errorText, int32_t size);

// A text that came in a frame: its bytes up to the first NUL, at most 255
// characters, into out (size bytes, always terminated).
void copyWireText(const uint8_t* bytes, int32_t length, char* out, int32_t size);

// The verdict on the relay's answer frame to SendControllerName: true with
// the server's version when the connection may go on, else false with the
// text.
bool checkRelayAnswer(uint32_t type, const uint8_t* payload, int32_t length, bool limitVersion, int32_t& version,
                      char* errorText, int32_t size);
