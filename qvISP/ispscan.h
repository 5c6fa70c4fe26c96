// The firmware loader's device scan: register 7 (the hardware model code)
// and then the controller identification of one address, and the text the
// scanning form logs for it.
#pragma once

#include <cstdint>

struct IspOem;
class qvNet;

class DeviceIdent {
 public:
  virtual ~DeviceIdent() = default;
  virtual const char* text() = 0;
  virtual bool found() = 0;
};

class DevScanner {
 public:
  virtual ~DevScanner() = default;
  // A new identity owned by the caller (never null).
  virtual DeviceIdent* scan(int32_t address) = 0;
};

constexpr int32_t kIspModelReadTimeoutMs = 400;
constexpr int32_t kIspIdentTimeoutMs = 600;

// The net and the tables are not owned and must outlive the scanner.
DevScanner* newDevScanner(qvNet* net, const IspOem* oem);
