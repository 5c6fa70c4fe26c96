/*
 * Opens a connection to a network-controller server by one of two routes, each step running only
 * when the one before it passed. A UDP ping comes first, then the TCP socket. The cloud route goes
 * on to send the controller's name over that socket and judges the relay's answer, while the
 * direct route takes the server version from the ping. The socket is handed out last, so a failed
 * attempt leaves out.socket as it was, although the version may already be filled in.
 */
#include "RemoteQV/ncconnect.h"

#include <cstring>
#include <memory>

#include "RemoteNetworkControllerIntf/shpcommands.h"
#include "RemoteNetworkControllerIntf/shpreplies.h"
#include "RemoteQV/cloudsettings.h"
#include "model/oemconfig.h"
#include "qvtoolslib/textutil.h"
#include "qvtoolslib/threads.h"
#include "qvtoolslib/udpid.h"

namespace {

void tooNew(char* errorText, int32_t size) { formatToBuffer(errorText, size, kServerTooNew, oemApplicationName()); }

bool sendControllerName(SHPSocket& socket, const char* cloudName, bool limitVersion, int32_t& version,
                        char* errorText, int32_t size) {
  const char* name = cloudName != nullptr ? cloudName : "";
  char text[kTcpTextSize] = {};
  // The terminating NUL is sent with the name, so "abc" goes out as 4 bytes and a null name as 1.
  if (!socket.Send(kShpSendControllerName, name, static_cast<int32_t>(std::strlen(name)) + 1, text, sizeof text)) {
    formatToBuffer(errorText, size, kWaitingForServerName, text);
    return false;
  }
  std::unique_ptr<SHPResult> answer(socket.Result(kRelayAnswerWaitMs));
  if (!answer || answer->GetState() != kSHPComplete) {
    formatToBuffer(errorText, size, kWaitingForServerName, answer ? answer->GetErrorText() : "out of memory");
    return false;
  }
  return checkRelayAnswer(answer->GetType(), answer->Data(), answer->GetLength(), limitVersion, version, errorText,
                          size);
}

}  // namespace

void copyWireText(const uint8_t* bytes, int32_t length, char* out, int32_t size) {
  char text[256] = {};
  // The cap of 255 keeps the last byte of the zeroed buffer as the terminator: a payload of 300
  // bytes gives 255, and a null or empty one gives an empty text.
  const int32_t n = bytes == nullptr || length <= 0 ? 0 : (length < 255 ? length : 255);
  if (n > 0) std::memcpy(text, bytes, static_cast<size_t>(n));
  copyString(out, text, size);
}

bool checkRelayAnswer(uint32_t type, const uint8_t* payload, int32_t length, bool limitVersion, int32_t& version,
                      char* errorText, int32_t size) {
  if (type == static_cast<uint32_t>(kShpErrorCmdId)) {
    char text[256];
    copyWireText(payload, length, text, sizeof text);
    formatToBuffer(errorText, size, kRelayServerError, text);
    return false;
  }
  // A server answer too short to hold its version is no answer to go on with.
  int32_t v = 0;
  if (!readControllerNameReply(type, payload, length, v)) {
    copyString(errorText, kRelayUnknownError, size);
    return false;
  }
  // Stored before the limit is tested, so the caller learns of a refused version 131 too; the two
  // failures above leave version untouched.
  version = v;
  if (limitVersion && v > kNewestServerVersion) {
    tooNew(errorText, size);
    return false;
  }
  return true;
}

bool connectNCViaCloud(const char* cloudName, bool limitVersion, std::atomic<bool>& offline, NCConnection& out,
                       char* errorText, int32_t size) {
  offline = true;
  StopWatch watch;
  const char* host = cloudHost();
  const int32_t port = cloudPort();
  // This version is dropped: the one that counts comes from the relay's answer to the controller's
  // name.
  int32_t pingVersion = 0;
  if (!queryUdpId(host, port, pingVersion, nullptr)) {
    formatToBuffer(errorText, size, kCloudNotAvailable, host, port);
    return false;
  }
  trace(__FILE__, __LINE__, "cloud ping %d ms", watch.ElapsedMs());
  CountedPtr<SHPSocket> socket(connectSHPSocket(host, port, errorText, size));
  if (!socket) return false;
  trace(__FILE__, __LINE__, "cloud connect %d ms", watch.ElapsedMs());
  if (!sendControllerName(*socket, cloudName, limitVersion, out.serverVersion, errorText, size)) return false;
  trace(__FILE__, __LINE__, "cloud server version %d after %d ms", out.serverVersion, watch.ElapsedMs());
  out.socket = socket;
  return true;
}

bool connectNCDirect(const char* host, int32_t port, const char* expectedName, bool limitVersion,
                     std::atomic<bool>& offline, NCConnection& out, char* errorText, int32_t size) {
  const char* where = host != nullptr ? host : "";
  // The ping writes its version straight into out, where it stays when the server is refused
  // below.
  if (!queryUdpId(where, port, out.serverVersion, expectedName)) {
    formatToBuffer(errorText, size, kNcNotResponding, where, port);
    offline = true;
    return false;
  }
  // Refused before a TCP connection is opened. Version 130 passes and 131 does not; offline is
  // left alone because the server did answer.
  if (limitVersion && out.serverVersion > kNewestServerVersion) {
    tooNew(errorText, size);
    return false;
  }
  CountedPtr<SHPSocket> socket(connectSHPSocket(where, port, errorText, size));
  if (!socket) {
    offline = true;
    return false;
  }
  out.socket = socket;
  return true;
}
