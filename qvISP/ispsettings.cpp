#include "qvISP/ispsettings.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "model/commportdef.h"
#include "model/qvdef.h"
#include "platform/atomicfile.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/pstream.h"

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
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) return false;
  CountedPtr<bStreamPlus> stream(newbStreamPlus(bytes.data(), static_cast<int32_t>(bytes.size())));
  if (stream.isEmpty()) return false;
  stream->Seek(0);
  pStreamR top(static_cast<bStream*>(stream.get()));
  if (top.IsEmpty() || top.Tag() != kIspSettingsTag || top.Version() != kIspSettingsVersion) return false;
  int32_t kind = 0;
  if (top.ReadInt(kind) != 4) return false;
  CountedPtr<CommDef> comm(newCommDefFromStream(top));
  IspSettings read;
  if (comm.isEmpty() || top.ReadBytes(read.address, kIspTextSize) != kIspTextSize ||
      top.ReadBytes(read.hexPath, kIspTextSize) != kIspTextSize)
    return false;
  read.address[kIspTextSize - 1] = '\0';
  read.hexPath[kIspTextSize - 1] = '\0';
  settings.commKind = kind;
  settings.comm = comm;
  std::copy(std::begin(read.address), std::end(read.address), settings.address);
  std::copy(std::begin(read.hexPath), std::end(read.hexPath), settings.hexPath);
  return true;
}

bool writeIspSettings(const std::string& path, const IspSettings& settings) {
  if (settings.comm.isEmpty()) return false;
  CountedPtr<bStreamPlus> stream(newbStreamPlusMem());
  if (stream.isEmpty()) return false;
  {
    pStreamWriter w(stream.get(), kIspSettingsTag, kIspSettingsVersion);
    w.PutInt(settings.commKind);
    settings.comm->save(w);
    w.Write(settings.address, kIspTextSize);
    w.Write(settings.hexPath, kIspTextSize);
  }
  return platform::replaceFile(path, stream->Data(), static_cast<size_t>(stream->StreamSize()), nullptr, true);
}
