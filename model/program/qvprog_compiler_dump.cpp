// The text listing of a compiled image ("Program V3"): every header and table
// byte beside its device address.
#include <cstdio>

#include "model/devicedef.h"
#include "model/fncblkdef.h"
#include "model/program/qvprog_compiler.h"
#include "qvtoolslib/bytes.h"

namespace {

// Reads go through at(), so an offset taken from the image cannot lead outside the buffer. This
// relies on image being a buffer of the full kImageBufferSize, not just of the image's own size.
class Lister {
 public:
  Lister(FILE* out, const uint8_t* image) : out_(out), image_(image) {}

  // Bytes outside the buffer read as 0.
  uint8_t at(int32_t pos) const { return pos >= 0 && pos < kImageBufferSize ? image_[pos] : 0; }
  int32_t u16(int32_t pos) const { return at(pos) | (at(pos + 1) << 8); }

  void hex(int32_t pos, int32_t n) {
    const int32_t address = kImageLoadAddress + pos;
    // The address is printed in hex, then in decimal counted from 1: with the load address 0xE000,
    // position 0 shows as E000(57345).
    std::fprintf(out_, "%04X(%05d) [ ", address, address + 1);
    for (int32_t i = 0; i < n; ++i) std::fprintf(out_, "%02X ", at(pos + i));
    std::fputs("] ", out_);
  }

  void text(const char* caption, int32_t pos, int32_t n) {
    std::fputs(caption, out_);
    for (int32_t i = 0; i < n; ++i) {
      const uint8_t c = at(pos + i);
      // Control bytes and those from 0x80 up print as '~', so a NUL or 0xFF in a field stays
      // visible and the text keeps its length.
      std::fputc(c < 0x20 || c >= 0x80 ? '~' : c, out_);
    }
    std::fputs(" \n", out_);
  }

  void count(int32_t pos, const char* format) {
    hex(pos, 1);
    // The format is handed to fprintf as it is, so it must take exactly one int.
    std::fprintf(out_, format, static_cast<int8_t>(at(pos)));
  }

  FILE* out() { return out_; }

 private:
  FILE* out_;
  const uint8_t* image_;
};

}  // namespace

void dumpProgramImage(FILE* out, const uint8_t* image, DeviceDef* device, int32_t inputCountField) {
  if (out == nullptr || image == nullptr) return;
  Lister l(out, image);
  // The identification record, the tables and the record length are found through the image's own
  // header, which lets one listing serve both record sizes. Only the place of the input count has
  // to come from the caller.
  const int32_t id = l.u16(kHdrIdOffset);
  std::fputs("Program V3\n", out);
  l.hex(0, 2);
  std::fputs("Program stamp\n", out);
  l.hex(id, 8);
  std::fputs("Program ID\n", out);
  l.hex(id + kIdProject, 16);
  l.text("Project Name:", id + kIdProject, 16);
  l.hex(id + kIdDevice, 16);
  l.text("Dev Name:", id + kIdDevice, 16);
  l.hex(id + kIdVersion, 8);
  l.text("Software Version:", id + kIdVersion, 8);
  l.count(id + kIdBlocks, "Number of blocks:%d\n");
  l.count(id + kIdDigitalBytes, "Number of digital data bytes:%d\n");
  l.count(id + kIdAnalogWords, "Number of analog data words:%d\n");
  std::fputs("\nblk info table & defs\n", out);
  std::fputs("                                    fmt,type,dix,nvix,mbaddr,coffset,name,type\n", out);
  const int32_t blocks = static_cast<int8_t>(l.at(id + kIdBlocks));
  const int32_t table = l.u16(kHdrBlockTable);
  const int32_t length = l.at(kHdrBlockRecord);
  for (int32_t i = 0; i < blocks; ++i) {
    const int32_t e = table + length * i;
    l.hex(e, length);
    CountedPtr<FncBlkDef> b = device != nullptr ? device->getBlockAt(i) : CountedPtr<FncBlkDef>();
    // Bytes 0 to 8 mean the same in both families; what a 15-byte record holds beyond them shows
    // only in the hex dump. The name comes from the device, so it fits only if that is the device
    // the image was built from; without a device it stays empty.
    std::fprintf(out, "%02X,%d,%02d,%02d,%04d,%04d (%s):%s\n", l.at(e), l.at(e + 1), l.at(e + 2), l.u16(e + 7),
                 l.u16(e + 3), l.u16(e + 5), b.isSet() ? b->getName() : "", blockTypeCodeOf(l.at(e + 1)));
  }
  std::fputs("\nInput Def table\n", out);
  std::fputs("port, blk\n", out);
  const int32_t inputs = l.at(id + inputCountField);
  const int32_t inputTable = l.u16(kHdrInputTable);
  for (int32_t i = 0; i < inputs; ++i) {
    // Each entry is two bytes, the port and then the block index.
    std::fprintf(out, "%d, %d\n", l.at(inputTable + 2 * i), l.at(inputTable + 2 * i + 1));
  }
  std::fputs("\n", out);
}
