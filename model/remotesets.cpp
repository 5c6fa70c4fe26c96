/*
 * Builds the records of the remote-point sets and defines the orderings by which std::set sorts
 * them and recognises duplicates.
 */
#include "model/remotesets.h"

#include <cstring>

#include "qvtoolslib/textutil.h"

DeviceBlockRef::DeviceBlockRef(int32_t address_, const char* commName_, const char* blockName_)
    : address(address_) {
  copyString(commName, commName_, kTextSize);
  copyString(blockName, blockName_, kTextSize);
}

// strcmp compares as unsigned bytes up to the first NUL.
bool DeviceBlockRef::operator<(const DeviceBlockRef& o) const {
  if (address != o.address) return address < o.address;
  // Both names need a NUL inside their arrays, or strcmp would read past the end. Equal comm names
  // give 0 and leave the decision to the block name.
  const int c = std::strcmp(commName, o.commName);
  if (c != 0) return c < 0;
  return std::strcmp(blockName, o.blockName) < 0;
}

InternalSourceRef::InternalSourceRef(int32_t address_, const char* commName_, const char* blockName_,
                                     uint16_t blockId_)
    : DeviceBlockRef(address_, commName_, blockName_), blockId(blockId_) {}

MBSourceRec::MBSourceRec(int32_t address_, int32_t function_, int32_t reg_, int32_t format_,
                         const char* commName_)
    : address(address_), function(function_), reg(reg_), format(format_) {
  copyString(commName, commName_, kTextSize);
}

bool MBSourceRec::operator<(const MBSourceRec& o) const {
  if (address != o.address) return address < o.address;
  // Function decides before register: function 3, register 40 sorts before function 4, register 0.
  if (function != o.function) return function < o.function;
  return reg < o.reg;
}
