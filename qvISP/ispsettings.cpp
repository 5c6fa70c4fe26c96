#include "qvISP/ispsettings.h"

#include "model/commportdef.h"
#include "model/qvdef.h"
#include "qvUPLOAD/uploadsettings.h"

int32_t ispKnownKind(int32_t kind) {
  return kind == kIspKindGateway || kind == kIspKindVeynet || kind == kIspKindServer ? kind : kIspKindSerial;
}

CommDef* newIspCommDef() {
  CommDef* comm = newCommDef(PK_SERIAL, 0, "ispCommDef");
  if (comm == nullptr) return nullptr;
  COMMPortDef* port = comm->getPortDef();
  if (port != nullptr) {
    port->serialPort()->setPortName("COM1");
    port->mbGateway()->setTcpPort(502);
  }
  return comm;
}

bool readIspSettings(const std::string& path, IspSettings& settings) {
  return readFieldSettings(path, kIspSettingsVersion, settings.commKind, settings.comm, settings.address,
                           settings.hexPath);
}

bool writeIspSettings(const std::string& path, const IspSettings& settings) {
  return writeFieldSettings(path, kIspSettingsVersion, settings.commKind, settings.comm.get(), settings.address,
                            settings.hexPath);
}
