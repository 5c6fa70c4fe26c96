// The runtime of a network controller: every operation of the controller
// runtime interface goes as one SHP command to a network-controller server,
// straight at a host and port or through the cloud relay under the
// controller's cloud name. Nothing is sent before the first operation.
#pragma once

#include <cstdint>

#include "model/controllerrt.h"

// clientText is the controller's password text, carried in the header of
// every request; it is never logged.
ControllerRT* newControllerRTRemoteViaCloud(const char* cloudName, const char* clientText);
ControllerRT* newControllerRTRemoteDirect(const char* host, int32_t port, const char* clientText);
