/*
 * Turns a port definition into a working transport in two halves that are switched on the same
 * kind. portNetSettings fills the settings from the definition, and newPortNet makes the matching
 * transport. A new kind needs a case in both, or it ends as false in one and null in the other.
 */
#include "runtime/portnet.h"

#include "model/commportdef.h"
#include "runtime/commnet.h"
#include "runtime/gatewaynet.h"
#include "runtime/srvgwnet.h"
#include "runtime/veynet.h"

namespace {

// The host, port, login and id of a TCP transport.
void setLogin(qvNetSettings& s, const char* host, int32_t port, const char* user, const char* password, int32_t id,
              std::string& idText) {
  s.name = host;
  s.number = port;
  s.user = user;
  s.password = password;
  // The settings hold only a pointer to the id's text, so the caller supplies the string and must
  // keep it alive and unchanged while they are in use. Id 12 becomes "12", which the server
  // gateway transport parses back to a number.
  idText = std::to_string(id);
  s.id = idText.c_str();
}

}  // namespace

bool portNetSettings(COMMPortDef* port, int32_t kind, qvNetSettings& s, std::string& idText) {
  switch (kind) {
    case PK_SERIAL:
      // Each case sets only the fields its transport needs; the others keep what the caller put
      // there.
      s.name = port->serialPort()->getPortName();
      s.number = port->serialPort()->getBaudRate();
      s.timeoutMs = port->serialPort()->getTimeOut();
      return true;
    case PK_MBGATEWAY:
      s.name = port->mbGateway()->getHost();
      s.number = port->mbGateway()->getTcpPort();
      return true;
    case PK_VEYNET: {
      VeynetDef* v = port->veynet();
      setLogin(s, v->getHost(), v->getTcpPort(), v->getUserName(), v->getPassword(), v->getDriverId(), idText);
      s.deviceMode = v->getUseTcp();
      return true;
    }
    case PK_SERVERGATEWAY: {
      ServerGatewayDef* g = port->serverGateway();
      setLogin(s, g->getHost(), g->getTcpPort(), g->getUserName(), g->getPassword(), g->getNetworkId(), idText);
      return true;
    }
    default:
      return false;
  }
}

qvNet* newPortNet(int32_t kind) {
  switch (kind) {
    case PK_SERIAL: return newCommNet();
    case PK_MBGATEWAY: return newGatewayNet();
    case PK_VEYNET: return newVeyNet();
    case PK_SERVERGATEWAY: return newServerGatewayNet();
    default: return nullptr;
  }
}
