/*
 * Carries non-volatile values between a device and a dump. Reading takes the device's identity
 * first and then its value bytes, and leaves saving the dump to the caller. Writing is split in
 * three: prepareNvWrite builds a plan from the two files, checkNvTarget compares that plan with
 * the device's own times, and writeNvEntry sends a single value. None of the three calls another,
 * so keeping that order falls to the caller.
 */
#include "qvUPLOAD/nvops.h"

#include <cstring>

#include "model/controllerrt.h"
#include "model/devrecords.h"
#include "fieldcore/progfile.h"
#include "qvtoolslib/clock.h"
#include "runtime/devcommands.h"

bool readDeviceNv(qvNet* net, int32_t address, NvDumpFile& dump, std::string& error) {
  dump = NvDumpFile();
  DeviceIdentRecord ident;
  RTStatus status;
  if (!cmdIdentScan(status, net, address, ident).IsOk()) {
    error = status.text;
    return false;
  }
  // The 64-bit stamp holds the program time in its low half and the configuration time in its high
  // half.
  dump.programTime = static_cast<uint32_t>(ident.stamp);
  dump.configTime = static_cast<uint32_t>(ident.stamp >> 32);
  dump.readTime = theClock().UtcNow();
  int32_t count = 0;
  if (!cmdDevScanBytes(status, net, address, dump.data, kNvDataMax, count).IsOk()) {
    error = status.text;
    return false;
  }
  dump.length = count;
  return true;
}

bool prepareNvWrite(const char* programPath, const std::string& dumpPath, NvWritePlan& plan, std::string& error) {
  plan = NvWritePlan();
  if (isSeparatorsOnly(programPath)) {
    error = "No valid hex file selected.";
    return false;
  }
  std::vector<uint8_t> image;
  const ProgFileStatus status = readProgramFile(programPath, image);
  // Only a file that can't be opened is reported at once. Other program file errors wait until the
  // dump has been read, so a blank program beside a missing dump reports the dump.
  if (status == ProgFileStatus::kCantOpen) {
    error = progFileErrorText(status, programPath, true);
    return false;
  }
  if (!readNvDumpFile(dumpPath, plan.dump)) {
    error = "rawNVbuf File Error";
    return false;
  }
  if (status != ProgFileStatus::kOk) {
    error = progFileErrorText(status, programPath, true);
    return false;
  }
  switch (buildNvEntries(image, plan.dump, plan.identity, plan.entries)) {
    case NvEntriesStatus::kOk:
      return true;
    case NvEntriesStatus::kBadImage:
      error = std::string("Can't read QV program file ") + programPath;
      return false;
    case NvEntriesStatus::kBadDump:
      break;
  }
  error = "rawNVbuf File Error";
  return false;
}

bool checkNvTarget(qvNet* net, int32_t address, const NvWritePlan& plan, const char* programPath,
                   std::string& error) {
  DeviceIdentRecord ident;
  RTStatus status;
  if (!cmdIdentScan(status, net, address, ident).IsOk()) {
    error = status.text;
    return false;
  }
  // The stamp is split as in readDeviceNv, so that both halves compare directly with the dump's
  // and the image's times.
  const auto programTime = static_cast<uint32_t>(ident.stamp);
  const auto configTime = static_cast<uint32_t>(ident.stamp >> 32);
  if (programTime == plan.dump.programTime && programTime == plan.identity.programTime &&
      configTime == plan.dump.configTime && configTime == plan.identity.configTime)
    return true;
  error = std::string("Write NV Error - Wrong Device ID in file(") + (programPath != nullptr ? programPath : "") + ")";
  return false;
}

bool writeNvEntry(qvNet* net, int32_t address, const NvEntry& entry, std::string& error) {
  RTStatus status;
  if (cmdSetValue(status, net, address, entry.block, entry.value).IsOk()) return true;
  error = status.text;
  return false;
}
