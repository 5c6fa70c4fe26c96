// Firmware for the flashing tests: an image as Intel HEX text (written here
// record by record, or by objcopy from binutils) and the flashing blob a
// caller hands to a comm (a record whose body begins with the reader's).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "qvtoolslib/bstream.h"
#include "qvtoolslib/pstream.h"
#include "runtime/hexfile.h"
#include "testing/hextext.h"
#include "testing/tempfolder.h"

// Data records of 16 bytes from address 0, then the end-of-file record.
inline std::string hexFor(const std::vector<uint8_t>& image) { return intelHexText(image, false); }

// objcopy's HEX file of the image in the folder; empty when objcopy is not
// installed.
inline std::string objcopyHex(TempFolder& folder, const std::vector<uint8_t>& image) {
  folder.write("fw.bin", std::string(image.begin(), image.end()));
  const std::string hex = folder.file("fw.hex");
  const std::string cmd = "objcopy -I binary -O ihex " + folder.file("fw.bin") + " " + hex + " 2>/dev/null";
  return std::system(cmd.c_str()) == 0 ? hex : std::string();
}

// The reader of the file, saved as the child of a record of tag 9.
inline std::vector<uint8_t> flashBlobOfFile(const std::string& path) {
  std::unique_ptr<HexFileReader> r(CreateHexFileReader(path.c_str()));
  CountedPtr<bStreamPlus> stream(newbStreamPlusMem());
  {
    pStreamWriter w(stream.get(), 9, 1);
    r->Save(w);
  }
  return std::vector<uint8_t>(stream->Data(), stream->Data() + static_cast<Blob*>(stream.get())->Size());
}

inline std::vector<uint8_t> flashBlobOf(TempFolder& folder, const std::string& hexText) {
  folder.write("fw.hex", hexText);
  return flashBlobOfFile(folder.file("fw.hex"));
}
