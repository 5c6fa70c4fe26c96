// The transport of a comm port definition: the one reading of a port's
// settings that the runtime's comms and the field programs share.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/qvnet.h"

class COMMPortDef;

// The settings the port holds for a transport of kind (PK_SERIAL,
// PK_MBGATEWAY, PK_VEYNET or PK_SERVERGATEWAY); the id's text is kept in
// idText, which must outlive the settings. False, the settings untouched,
// for any other kind.
bool portNetSettings(COMMPortDef* port, int32_t kind, qvNetSettings& s, std::string& idText);

// A new transport of one of those kinds; none for any other.
qvNet* newPortNet(int32_t kind);
