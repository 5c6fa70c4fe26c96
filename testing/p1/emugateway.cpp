/*
 * Turns an EmuDeviceSet into a gateway forwarder: a served request yields the reply PDU, an
 * unserved one nullopt.
 */
#include "testing/p1/emugateway.h"

ModbusGatewayPeer::Forwarder emuGatewayForwarder(EmuDeviceSet& devices) {
  return [&devices](uint8_t unit, const std::vector<uint8_t>& pdu) -> std::optional<std::vector<uint8_t>> {
    std::vector<uint8_t> reply;
    if (!devices.Serve(unit, pdu.data(), static_cast<int>(pdu.size()), reply)) return std::nullopt;
    return reply;
  };
}
