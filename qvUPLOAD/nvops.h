// The device side of the non-volatile forms: reading a device's values into
// a dump, and the preparation and checks of writing a dump back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qvUPLOAD/nvdump.h"

class qvNet;

// "Ident Scan" for the identity, the UTC time, "DevScan" for the values;
// false with the request's status text.
bool readDeviceNv(qvNet* net, int32_t address, NvDumpFile& dump, std::string& error);

// What a write needs: the dump, the program's identity and the entries.
struct NvWritePlan {
  NvDumpFile dump;
  ProgIdentity identity;
  std::vector<NvEntry> entries;
};

// The checks and reads of a write, in order: a path, the program file, the
// dump file, the program's bytes, the tables. False with the error text.
bool prepareNvWrite(const char* programPath, const std::string& dumpPath, NvWritePlan& plan, std::string& error);

// "Ident Scan" of the device, whose times must be the dump's and the
// program's; false with the status text or "Write NV Error - Wrong Device
// ID in file(%s)".
bool checkNvTarget(qvNet* net, int32_t address, const NvWritePlan& plan, const char* programPath,
                   std::string& error);

// One "Set value"; false with the status text.
bool writeNvEntry(qvNet* net, int32_t address, const NvEntry& entry, std::string& error);
