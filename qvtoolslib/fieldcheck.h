// Numbers a user types into a field that goes on the wire (a register, a
// value, a device address, a count), and lists of device addresses: checked
// against the field's range before anything is sent, with a message that
// names the field and its range, so that a typed value is never cut to fit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The Modbus unit addresses a device on a line may have.
constexpr int32_t kMinDeviceAddress = 1;
constexpr int32_t kMaxDeviceAddress = 247;

struct FieldRange {
  const char* name;  // "Register", "Value", "Device address"...
  int64_t low;
  int64_t high;
};

constexpr FieldRange kDeviceAddressRange{"Device address", kMinDeviceAddress, kMaxDeviceAddress};

// True when value lies in the range; otherwise false and message reads
// "Register 65539 is out of range (0 to 65535).".
bool checkFieldNumber(int64_t value, const FieldRange& range, std::string& message);
// A whole decimal number (blanks around it allowed, a sign allowed) within
// the range. Otherwise false and message: the range text above, or
// "Register \"12a\" is not a number (0 to 65535).".
bool readFieldNumber(const char* text, const FieldRange& range, int64_t& value, std::string& message);

// Reads an address list such as "1,3,5-12" (a range also as "5:12") as
// splitToList does: every address once, in the order first named; entries
// that read as 0 or as no number, and ranges that run backwards, name
// nothing. An entry that names an address outside [low, high] (300 would
// reach unit 44 in a one-byte address) refuses the whole list: nothing is
// listed, and false with message "Invalid device address(es): 300, 5-260
// (addresses are 1 to 247)." naming every such entry.
bool splitAddressList(std::vector<int32_t>& list, const char* text, std::string& message,
                      int32_t low = kMinDeviceAddress, int32_t high = kMaxDeviceAddress);
