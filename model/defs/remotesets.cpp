/*
 * Defines keys for references to remote blocks and Modbus registers, with the orderings that
 * sorted sets need.
 */
#include "model/remotesets.h"

#include <cstring>

#include "qvtoolslib/textutil.h"

DeviceBlockRef::DeviceBlockRef(int32_t addr, const char* comm, const char* block) : address(addr) {
  copyString(commName, comm, kTextSize);
  copyString(blockName, block, kTextSize);
}

// strcmp compares as unsigned bytes up to the first NUL.
bool DeviceBlockRef::operator<(const DeviceBlockRef& o) const {
  // The address decides first, then the comm name, then the block name.
  if (address != o.address) return address < o.address;
  const int c = std::strcmp(commName, o.commName);
  if (c != 0) return c < 0;
  return std::strcmp(blockName, o.blockName) < 0;
}

InternalSourceRef::InternalSourceRef(int32_t addr, const char* comm, const char* block, uint16_t id)
    : DeviceBlockRef(addr, comm, block), blockId(id) {}

MBSourceRec::MBSourceRec(int32_t addr, int32_t func, int32_t r, int32_t fmt, const char* comm)
    : address(addr), function(func), reg(r), format(fmt) {
  copyString(commName, comm, kTextSize);
}

// Format and comm name take no part: two records for address 5, function 3, register 100 count as
// the same key even if their formats differ.
bool MBSourceRec::operator<(const MBSourceRec& o) const {
  if (address != o.address) return address < o.address;
  if (function != o.function) return function < o.function;
  return reg < o.reg;
}
