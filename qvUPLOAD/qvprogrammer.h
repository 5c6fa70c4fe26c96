// The uploader of the field utility: reads an exported program file once,
// then, device by device, checks the device's firmware version and password
// and sends the image in 64-byte pages. Each failing call leaves its text in
// the uploader (1024 characters); the out pointer names it.
#pragma once

#include <cstdint>

class qvNet;

class QVProgrammer {
 public:
  virtual ~QVProgrammer() = default;
  virtual bool load(const char* path, const char*& error) = 0;
  virtual void setAddress(int32_t address) = 0;
  virtual bool checkPreConfig(const char*& error) = 0;
  virtual int32_t pageCount() = 0;
  virtual bool sendPage(int32_t page, const char*& error) = 0;
  virtual bool clearNV(const char*& error) = 0;
};

// The net is the caller's and must outlive the uploader.
QVProgrammer* newQVProgrammer(qvNet* net, int32_t address);
