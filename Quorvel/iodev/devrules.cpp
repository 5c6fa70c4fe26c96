/*
 * Maps device types to picture numbers and converts notes and history choices to and from the
 * bytes a device stores. Each reader accepts missing data: notes come back as an empty string, a
 * history choice as null.
 */
#include "Quorvel/iodev/devrules.h"

#include <cstring>

#include "model/devicedef.h"
#include "qvtoolslib/blob.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/namelist.h"
#include "qvtoolslib/pstream.h"

int32_t devicePictureOfType(int32_t devType) {
  switch (devType) {
    case 8:
      return 108;
    case 9:
      return 112;
    case 10:
      return 111;
    case 13:
      return 113;
    case 14:
      return 114;
    case 15:
    case 18:
      return 116;
    case 16:
      return 110;
    case 17:
      return 117;
    case 19:
      return 118;
    case 20:
      return 1460;
    case 21:
      return 1462;
    case 22:
      return 1464;
    default:
      return 107;  // types 0 to 7, 11 and 12
  }
}

void storeDeviceNotes(DeviceDef& device, const char* text) {
  // At most 8191 characters are kept, so a text of 9000 makes a block of 8192 with its NUL. A null
  // text stores a single NUL.
  const size_t n = text != nullptr ? strnlen(text, kNotesBufferSize - 1) : 0;
  std::vector<char> block(n + 1, '\0');
  if (n > 0) std::memcpy(block.data(), text, n);
  device.setAux(kNotesAuxName, block.data(), static_cast<int32_t>(block.size()), 0);
}

std::string loadDeviceNotes(DeviceDef& device) {
  int32_t size = 0;
  const uint8_t* data = device.getAux(kNotesAuxName, size);
  if (data == nullptr || size <= 0) return std::string();
  // Bounds the search for a NUL by the block itself: 5 bytes without one give 5 characters, and a
  // block of 8192 or more gives at most 8191.
  const size_t limit = static_cast<size_t>(size < kNotesBufferSize ? size : kNotesBufferSize - 1);
  const char* text = reinterpret_cast<const char*>(data);
  return std::string(text, strnlen(text, limit));
}

std::vector<uint8_t> writeHistSelection(const NameList& names) {
  CountedPtr<bStreamPlus> stream(newbStreamPlusMem());
  if (stream.isEmpty()) return {};
  {
    // The inner scope ends the writer before the size and the bytes are taken from the stream.
    pStreamWriter w(stream.get(), kHistSelTag, kHistSelVersion);
    names.Save(w);
  }
  const int32_t n = stream->BlobSize();
  if (n <= 0) return {};
  return std::vector<uint8_t>(stream->Data(), stream->Data() + n);
}

std::unique_ptr<NameList> readHistSelection(const uint8_t* bytes, int32_t size) {
  if (bytes == nullptr || size <= 0) return nullptr;
  BlobRef blob(bytes, size);
  pStreamR r(static_cast<Blob*>(&blob));
  // Only the tag is compared here; the version is not.
  if (r.IsEmpty() || r.Tag() != kHistSelTag) return nullptr;
  // The list reads its own texts into itself: it outlives the stored bytes.
  std::unique_ptr<MutableNameList> names(newMutableNameList());
  names->Load(r);
  return names;
}
