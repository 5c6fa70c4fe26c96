// The traits that set the two program-image families apart, so that one
// generator and one block-encoder table serve both: the 9-byte record image
// and the PIC18 family's. Each family has its port tables, its work-offset
// width, its record sizes and its rule for the analog input filter.
#pragma once

#include <cstdint>

// Capacities of an image format on a device type; nv is 0 where the
// family counts no non-volatile bytes.
struct ImageCapacity {
  int32_t analog;
  int32_t digital;
  int32_t code;
  int32_t work;
  int32_t nv = 0;
};

// How an analog input writes its filter: the 9-byte image keeps the low six
// bits of the constant and claims 10 work bytes; the PIC18 image writes 2
// for a dynamic filter, else twice the constant, claims 19 work bytes and
// appends the filter's analog operand.
enum class FilterRule { kMasked, kDoubled };

// Which family a block-encoder row serves (bits).
constexpr uint8_t kRunsNineByte = 1;
constexpr uint8_t kRunsPic18 = 2;
constexpr uint8_t kRunsBoth = kRunsNineByte | kRunsPic18;

using PortCode = int32_t (*)(int32_t devType, int32_t channel);

struct ProgFamily {
  uint8_t runs;             // kRunsNineByte or kRunsPic18
  int32_t workWidth;        // bytes of a work offset in block code
  int32_t blockTable;       // offset of the block table
  int32_t blockRecord;      // bytes of a block record
  int32_t settingsSize;     // bytes of the settings behind the code
  int32_t passwordField;    // in the identification record
  int32_t inputsField;      // input count, in the identification record
  int32_t largestShown;     // the size an over-long image's failure names
  int32_t fxWorkFrom;       // first format whose f(x) code has a work offset; 0: none
  FilterRule filter;
  // Whether the settings' last byte is the automatic bar graph.
  bool autoBargraph;
  // Whether a remote read of the own device's block finds that device by
  // its address and names the block by its stamp fold (else: address 0, by
  // its index).
  bool ownPointsByStamp;
  PortCode aiPort;  // also the counter and frequency inputs
  PortCode aoPort;
  PortCode diPort;
  PortCode doPort;
  bool (*asciiLabels)(int32_t devType);  // text labels as 8 ASCII characters
  ImageCapacity (*capacity)(int32_t format, int32_t devType);
};

extern const ProgFamily kNineByteFamily;
extern const ProgFamily kPic18Family;

// Capacities of the 9-byte record image.
ImageCapacity imageCapacity(int32_t format, int32_t devType);

// Hardware port codes of a block's channel on a device type.
int32_t aiPortCode(int32_t devType, int32_t channel);
int32_t aoPortCode(int32_t devType, int32_t channel);
int32_t diPortCode(int32_t devType, int32_t channel);
int32_t doPortCode(int32_t devType, int32_t channel);
// Hardware port codes of the PIC18 family's channels.
int32_t pic18AiPortCode(int32_t devType, int32_t channel);  // AI, CI and FI
int32_t pic18AoPortCode(int32_t devType, int32_t channel);
int32_t pic18DiPortCode(int32_t devType, int32_t channel);
int32_t pic18DoPortCode(int32_t devType, int32_t channel);

// Device types whose displays show 8 ASCII characters.
bool hasAsciiDisplay(int32_t devType);
