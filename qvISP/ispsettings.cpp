/*
 * Hands the loader's settings to the shared field-settings reader and writer; both calls pass the
 * same version and the same order of fields, which must stay matched for a written file to read
 * back.
 */
#include "qvISP/ispsettings.h"

#include "fieldcore/uploadsettings.h"

int32_t ispKnownKind(int32_t kind) {
  return kind == kIspKindGateway || kind == kIspKindVeynet || kind == kIspKindServer ? kind : kIspKindSerial;
}

CommDef* newIspCommDef() { return newFieldCommDef("ispCommDef"); }

bool readIspSettings(const std::string& path, IspSettings& settings) {
  return readFieldSettings(path, kIspSettingsVersion, settings.commKind, settings.comm, settings.address,
                           settings.hexPath);
}

bool writeIspSettings(const std::string& path, const IspSettings& settings) {
  return writeFieldSettings(path, kIspSettingsVersion, settings.commKind, settings.comm.get(), settings.address,
                            settings.hexPath);
}
