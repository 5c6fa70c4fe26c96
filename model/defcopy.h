// The project tree's nodes as the copy, paste and drag commands hold them:
// a QVDef and the level it sits on (1 controller, 2 comm, 3 device).
#pragma once

#include <cstdint>

#include "model/qvdef.h"
#include "qvtoolslib/countedptr.h"

class CommDef;
class ControllerDef;
class DeviceDef;

// The node as its own class; null for null or a node of another class.
ControllerDef* asControllerDef(QVDef* def);
CommDef* asCommDef(QVDef* def);
DeviceDef* asDeviceDef(QVDef* def);

// A deep copy of the controller, comm or device at a level (a CordLevel);
// empty for null, a node of another class than the level's, or a level
// below the device's.
CountedPtr<QVDef> cloneDefOfLevel(QVDef* def, int32_t level);
