// Motorola S-record files for tests and benchmarks, made by objcopy
// (binutils) from binary images: the records of one image at an address,
// and files put together from the records of several images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Whether objcopy can be run.
bool haveObjcopy();
// The lines of the S-record file objcopy makes of bytes at address
// (header S0 first, the start record last); empty when it fails. folder
// holds the scratch files.
std::vector<std::string> objcopySRecords(const std::string& folder, const std::vector<uint8_t>& bytes,
                                         uint32_t address);
// One file of several images: the first image's header, every image's data
// records in the order given, the last image's start record.
std::string joinSRecordFiles(const std::vector<std::vector<std::string>>& files);
