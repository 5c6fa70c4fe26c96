// The address text and free unit addresses.
#include "Quorvel/devexport/addresstext.h"

#include "model/commdef.h"
#include "model/devicerules.h"
#include "qvtoolslib/tokens.h"

std::vector<int32_t> parseAddressText(const char* text) {
  std::vector<int32_t> named;
  // Null text leaves the list empty and so gives an empty result.
  if (text != nullptr) splitToList(named, text);
  std::vector<int32_t> out;
  out.reserve(named.size());
  for (int32_t a : named) {
    if (isDeviceAddress(a)) out.push_back(a);
  }
  return out;
}

int32_t nextFreeUnitAddress(CommDef* comm, int32_t start) {
  if (comm == nullptr) return 0;
  // A start outside the unit addresses becomes 1, so the first loop covers the whole range and the
  // second has nothing to do.
  if (!isDeviceAddress(start)) start = kMinDeviceAddress;
  for (int32_t a = start; a <= kMaxDeviceAddress; ++a) {
    if (comm->isAddressFree(a)) return a;
  }
  // Wraps round to the addresses below start: from 200 with 200 to 247 taken, this tries 1 to 199.
  for (int32_t a = kMinDeviceAddress; a < start; ++a) {
    if (comm->isAddressFree(a)) return a;
  }
  return 0;
}
