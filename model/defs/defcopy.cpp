/*
 * Casts a definition to the type its cord level calls for and has that type's clone function copy
 * it. A definition of another type becomes null in the dynamic_cast, and other levels give an
 * empty pointer.
 */
#include "model/defcopy.h"

#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"

ControllerDef* asControllerDef(QVDef* def) { return dynamic_cast<ControllerDef*>(def); }

CommDef* asCommDef(QVDef* def) { return dynamic_cast<CommDef*>(def); }

DeviceDef* asDeviceDef(QVDef* def) { return dynamic_cast<DeviceDef*>(def); }

CountedPtr<QVDef> cloneDefOfLevel(QVDef* def, int32_t level) {
  switch (level) {
    case kCordController:
      return CountedPtr<QVDef>(cloneControllerDef(asControllerDef(def)));
    case kCordComm:
      return CountedPtr<QVDef>(cloneCommDef(asCommDef(def)));
    case kCordDevice:
      return CountedPtr<QVDef>(cloneDeviceDef(asDeviceDef(def)));
    default:
      return CountedPtr<QVDef>();
  }
}
