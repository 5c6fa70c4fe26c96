/*
 * Saves and restores connection settings as one versioned binary record. Reader and writer must
 * keep the same order: kind, comm definition, two texts of fixed size. The reader gathers the
 * values in locals and hands them over at the end, and the writer builds the record in memory
 * before it replaces the file. The upload functions tie this shared layout to the fields of
 * UploadSettings and its version.
 */
#include "fieldcore/uploadsettings.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "model/commportdef.h"
#include "model/qvdef.h"
#include "platform/atomicfile.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/pstream.h"

CommDef* newUploadCommDef() { return newFieldCommDef("CommDef"); }

CommDef* newFieldCommDef(const char* name) {
  CommDef* comm = newCommDef(PK_SERIAL, 0, name);
  if (comm == nullptr) return nullptr;
  COMMPortDef* port = comm->getPortDef();
  if (port != nullptr) {
    port->serialPort()->setPortName("COM1");
    // One port definition serves several nets, so the gateway's port is preset although the
    // definition is a serial one.
    port->mbGateway()->setTcpPort(502);
  }
  return comm;
}

bool readFieldSettings(const std::string& path, int32_t version, int32_t& kind, CountedPtr<CommDef>& comm,
                       char (&first)[kUploadTextSize], char (&second)[kUploadTextSize]) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) return false;
  CountedPtr<bStreamPlus> stream(newbStreamPlus(bytes.data(), static_cast<int32_t>(bytes.size())));
  if (stream.isEmpty()) return false;
  stream->Seek(0);
  pStreamR top(static_cast<bStream*>(stream.get()));
  // The version must match exactly; an older or a newer layout is refused, not converted.
  if (top.IsEmpty() || top.Tag() != kUploadSettingsTag || top.Version() != version) return false;
  int32_t readKind = 0;
  if (top.ReadInt(readKind) != 4) return false;
  // Reads its own record from the current position, so it has to come after the kind and before
  // the texts.
  CountedPtr<CommDef> readComm(newCommDefFromStream(top));
  char a[kUploadTextSize] = {}, b[kUploadTextSize] = {};
  if (readComm.isEmpty() || top.ReadBytes(a, kUploadTextSize) != kUploadTextSize ||
      top.ReadBytes(b, kUploadTextSize) != kUploadTextSize)
    return false;
  // The file's bytes need not contain a null; setting the last one limits each text to 255
  // characters.
  a[kUploadTextSize - 1] = '\0';
  b[kUploadTextSize - 1] = '\0';
  // Nothing can fail from here on, so the caller gets either all four values or none.
  kind = readKind;
  comm = readComm;
  std::copy(std::begin(a), std::end(a), first);
  std::copy(std::begin(b), std::end(b), second);
  return true;
}

bool writeFieldSettings(const std::string& path, int32_t version, int32_t kind, CommDef* comm, const char* first,
                        const char* second) {
  if (comm == nullptr) return false;
  CountedPtr<bStreamPlus> stream(newbStreamPlusMem());
  if (stream.isEmpty()) return false;
  {
    // The inner block destroys the writer before Data() and StreamSize() are asked for, so the
    // record is finished when it goes to the file.
    pStreamWriter w(stream.get(), kUploadSettingsTag, version);
    w.PutInt(kind);
    comm->save(w);
    // Takes kUploadTextSize bytes whatever the text's length, so first and second must point to
    // full buffers of that size, not to shorter strings.
    w.Write(first, kUploadTextSize);
    w.Write(second, kUploadTextSize);
  }
  return platform::replaceFile(path, stream->Data(), static_cast<size_t>(stream->StreamSize()), nullptr, true);
}

bool readUploadSettings(const std::string& path, UploadSettings& settings) {
  return readFieldSettings(path, kUploadSettingsVersion, settings.commMethod, settings.comm, settings.address,
                           settings.programPath);
}

bool writeUploadSettings(const std::string& path, const UploadSettings& settings) {
  return writeFieldSettings(path, kUploadSettingsVersion, settings.commMethod, settings.comm.get(), settings.address,
                            settings.programPath);
}
