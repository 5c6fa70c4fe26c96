// DevISPintf: in-system programming of one device over its Modbus line -
// into the boot loader, erase, 128-byte pages, end of programming - each
// step one transaction through a qvNet. The variant is fixed at creation:
// the plain register variant (0) drives the boot loader's command register
// and writes pages at their byte address; the banked register variant (1)
// does the same and selects memory bank 1 before the end of programming;
// command mode (2) enters the loader with controller command 12 and numbers
// pages. Any other variant refuses every operation with a text naming it.
#pragma once

#include <cstdint>

class qvNet;

constexpr int32_t kIspPlainRegisterMode = 0;
constexpr int32_t kIspRegisterMode = 1;
constexpr int32_t kIspCommandMode = 2;

class DevISPintf {
 public:
  virtual ~DevISPintf() = default;
  // Each answers false on failure and then points errorText (when given)
  // to the object's text of it.
  virtual bool SetIspMode(const char** errorText) = 0;
  virtual bool EraseFlash(const char** errorText) = 0;
  virtual bool EraseFlashAlt(const char** errorText) = 0;
  // A page of no bytes or only 0xFF is not sent and answers true.
  virtual bool SendProgPage(const uint8_t* page, int32_t address, int32_t length, const char** errorText) = 0;
  virtual bool SetIspEOF(const char** errorText) = 0;
};

// The net is not owned and must outlive the object.
DevISPintf* CreateDevISPintf(int32_t mode, qvNet* net, int32_t address);

// How many bytes of flash from address 0 the variant's page write can
// name: the register variants send the byte address, command mode the page
// number, each in a 16-bit field (64 KB and 8 MB). An unknown variant
// names none (0).
int64_t ispReachBytes(int32_t mode);
// Whether the variant's page write can name the page at this byte address.
bool ispPageAddressable(int32_t mode, int32_t address);
