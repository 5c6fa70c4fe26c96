#include "RemoteQV/cloudsettings.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "qvtoolslib/registry.h"
#include "qvtoolslib/textutil.h"

namespace {

constexpr int32_t kPortNotRead = -293847;
constexpr int32_t kDiRarediUdpPort = 8150;

char g_host[256] = {};
int32_t g_port = kPortNotRead;
std::once_flag g_hostOnce;
std::once_flag g_portOnce;

// The text of one value; false when it is absent. A missing key or store is
// a read error: the caller keeps its default and the reason is traced.
bool readCloudValue(const char* name, char* out, int size) {
  try {
    RegistryKey key;
    key.Open(2, kCloudKey);
    char* text = nullptr;
    if (key.ReadString(name, text) != 1) return false;
    copyString(out, text, size);
    delete[] text;
    return true;
  } catch (const char* reason) {
    trace(__FILE__, __LINE__, "error %s", reason);
    return false;
  }
}

}  // namespace

// Anything but a whole number of 1 to 65535 would send the ping and the
// connection nowhere, so the caller keeps its default.
bool parsePort(const char* text, int32_t& port) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  while (end != nullptr && (*end == ' ' || *end == '\t')) ++end;
  if (end == text || end == nullptr || *end != '\0' || errno != 0 || v < 1 || v > 65535) return false;
  port = static_cast<int32_t>(v);
  return true;
}

const char* cloudHost() {
  std::call_once(g_hostOnce, [] {
    copyString(g_host, kCloudDefaultHost, sizeof g_host);
    char text[256];
    if (readCloudValue("CloudName", text, sizeof text) && text[0] != '\0') copyString(g_host, text, sizeof g_host);
  });
  return g_host;
}

int32_t cloudPort() {
  std::call_once(g_portOnce, [] {
    int32_t port = kCloudDefaultPort;
    char text[64];
    if (readCloudValue("CloudPort", text, sizeof text) && !parsePort(text, port)) {
      trace(__FILE__, __LINE__, "error CloudPort \"%s\" is not a port", text);
      port = kCloudDefaultPort;
    }
    g_port = port;
  });
  return g_port;
}

int32_t diRarediUdpPort() { return kDiRarediUdpPort; }
