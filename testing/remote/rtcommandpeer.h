// P5's controller-command handler: a network-controller server that runs
// every controller command (11104 to 11150) on a controller runtime of this
// process and answers as the server does: 22101 for a command that
// returns nothing, the command's data record, 10 {code, text} for a failed
// operation. Requests are read and replies written field by field from
// the command table of the protocol. The chunked transfers and the upload
// status are answered by the transfer part (rtxferpeer.h).
#pragma once

#include "model/controllerrt.h"
#include "testing/remote/shpserverpeer.h"

// The runtime outlives every peer that runs the script.
ShpServerPeer::Script runtimeCommandScript(ControllerRT& runtime);
