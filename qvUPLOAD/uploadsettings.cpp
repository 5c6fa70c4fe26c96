/*
 * Supplies default communication settings and converts the utility's settings to and from one
 * tagged, versioned record. Reader and writer must keep the same field order: method, comm
 * definition, address, program path. Both build their result in memory first, so the caller's
 * settings or the file on disk are touched only after the earlier steps succeeded.
 */
#include "qvUPLOAD/uploadsettings.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "model/commportdef.h"
#include "model/qvdef.h"
#include "platform/atomicfile.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/pstream.h"

CommDef* newUploadCommDef() {
  CommDef* comm = newCommDef(PK_SERIAL, 0, "CommDef");
  if (comm == nullptr) return nullptr;
  COMMPortDef* port = comm->getPortDef();
  if (port != nullptr) {
    port->serialPort()->setPortName("COM1");
    port->mbGateway()->setTcpPort(502);
  }
  return comm;
}

bool readUploadSettings(const std::string& path, UploadSettings& settings) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) return false;
  CountedPtr<bStreamPlus> stream(newbStreamPlus(bytes.data(), static_cast<int32_t>(bytes.size())));
  if (stream.isEmpty()) return false;
  stream->Seek(0);
  pStreamR top(static_cast<bStream*>(stream.get()));
  // Tag and version must match exactly; a record of version 100 or 102 is refused, not converted.
  if (top.IsEmpty() || top.Tag() != kUploadSettingsTag || top.Version() != kUploadSettingsVersion) return false;
  int32_t method = 0;
  if (top.ReadInt(method) != 4) return false;
  CountedPtr<CommDef> comm(newCommDefFromStream(top));
  // The texts are read into a local object, so a record cut short at the program path still leaves
  // the caller's settings unchanged.
  UploadSettings read;
  if (comm.isEmpty() || top.ReadBytes(read.address, kUploadTextSize) != kUploadTextSize ||
      top.ReadBytes(read.programPath, kUploadTextSize) != kUploadTextSize)
    return false;
  // Stored texts may fill all 256 bytes, so the last byte is forced to zero, leaving at most 255
  // characters.
  read.address[kUploadTextSize - 1] = '\0';
  read.programPath[kUploadTextSize - 1] = '\0';
  settings.commMethod = method;
  settings.comm = comm;
  std::copy(std::begin(read.address), std::end(read.address), settings.address);
  std::copy(std::begin(read.programPath), std::end(read.programPath), settings.programPath);
  return true;
}

bool writeUploadSettings(const std::string& path, const UploadSettings& settings) {
  if (settings.comm.isEmpty()) return false;
  CountedPtr<bStreamPlus> stream(newbStreamPlusMem());
  if (stream.isEmpty()) return false;
  {
    // The inner scope destroys the writer before the stream's data and size are taken for the
    // file.
    pStreamWriter w(stream.get(), kUploadSettingsTag, kUploadSettingsVersion);
    w.PutInt(settings.commMethod);
    settings.comm->save(w);
    w.Write(settings.address, kUploadTextSize);
    w.Write(settings.programPath, kUploadTextSize);
  }
  return platform::replaceFile(path, stream->Data(), static_cast<size_t>(stream->StreamSize()), nullptr, true);
}
