// The emulated controllers behind a Modbus/TCP gateway: the forwarder that
// a ModbusGatewayPeer hands each request to, serving it from the devices of
// an EmuDeviceSet with the unit id as the device address. A unit id no
// device answers to (0 among them) stays silent, as on the line.
#pragma once

#include "testing/gatewaypeer.h"
#include "testing/p1/emudevice.h"

// The set must outlive the gateway peer; the set and its devices lock
// themselves, so the peer's connection threads may serve them while a test
// reads and changes them.
ModbusGatewayPeer::Forwarder emuGatewayForwarder(EmuDeviceSet& devices);
