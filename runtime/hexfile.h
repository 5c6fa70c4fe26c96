// HexFileReader: an Intel HEX firmware file loaded into a fixed 128 KB image
// (every byte 0xFF until written) and served in 128-byte pages from address
// 0 to the flashing code. Data at 0x200000 and above (a PIC18 part's ID
// locations, configuration words and EEPROM data) are not part of it. A loaded reader travels to a runtime as child
// record 5001 version 100 and is rebuilt there from the stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qvtoolslib/pstream.h"

constexpr int32_t kHexImageSize = 0x20000;
constexpr int32_t kHexPageSize = 128;
constexpr int32_t kHexTextSize = 256;
constexpr int32_t kHexRecordTag = 5001;
constexpr int32_t kHexRecordVersion = 100;

class HexFileReader {
 public:
  virtual ~HexFileReader() = default;
  // The loaded flag; errorText (when given) points to the reader's text:
  // empty after a good load, else why it is not loaded.
  virtual bool IsLoaded(const char** errorText) = 0;
  // (highest address written + 128) / 128: pages 0 to highest / 128.
  virtual int32_t GetPageCount() = 0;
  // The 128 bytes of a page in the image; null outside the image.
  virtual const uint8_t* GetPage(int32_t index) = 0;
  virtual int32_t GetPageAddress(int32_t index) = 0;
  virtual int32_t GetPageSize(int32_t index) = 0;
  virtual const char* GetFileName() = 0;
  // Writes the image as child record 5001 version 100 of the parent.
  virtual void Save(pStreamW& parent) = 0;
};

// A reader that loads the file at once (see IsLoaded for the outcome).
HexFileReader* CreateHexFileReader(const char* path);
// A reader filled from the child record at the parent reader's position
// (its tag is not tested).
HexFileReader* CreateHexFileReaderFromStream(pStreamR& parent);

// Why a reader cannot be flashed through the boot loader variant ispMode
// (runtime/devisp.h): its own text when it is not loaded (a partly read
// image, or one with nothing for the device); a text naming the boot
// loader's reach and the highest page when that page lies beyond it (a
// sound file for another loader, not a corrupt one); empty when it can be
// flashed. Asked before the device is touched.
std::string hexFlashRefusal(HexFileReader& reader, int32_t ispMode);

// The flashing blob a controller's flash job takes (ControllerRT::
// DevInitFlash): one record, tag 5001 version 100, whose body is the
// reader's own record; empty when memory runs out.
std::vector<uint8_t> writeHexFlashBlob(HexFileReader& reader);
// The reader of such a blob: the child record at the start of the one
// record's body (neither tag is tested). A blob that holds no whole record
// gives a reader that is not loaded.
HexFileReader* CreateHexFileReaderFromBlob(const uint8_t* blob, int32_t length);
