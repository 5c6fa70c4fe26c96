// LarkMeshRadio: one operation on the Lark Mesh coordinator for one radio.
// The coordinator (Modbus address 240 on the comm) keeps 40 mapping slots,
// each a device address and the 16-bit MAC of the radio that serves it, in
// holding registers 99 + 2s and 100 + 2s; the radio of slot s reports its
// state in register 199 + 2s and answers on its own register 1012 + 1000s.
// Every request waits for its reply on the calling thread.
#pragma once

#include <cstdint>
#include <vector>

class qvNet;

struct LarkMeshSlot {
  uint16_t address = 0;
  uint16_t mac = 0;  // 0: a free slot
};

class LarkMeshRadio {
 public:
  static constexpr uint8_t kCoordinatorAddress = 240;
  static constexpr int32_t kSlotCount = 40;
  static constexpr int32_t kErrorSize = 1024;

  // net is not owned; the radio closes it when it ends. mac 0 serves
  // clearMappings.
  LarkMeshRadio(qvNet* net, uint16_t mac);
  ~LarkMeshRadio();
  LarkMeshRadio(const LarkMeshRadio&) = delete;
  LarkMeshRadio& operator=(const LarkMeshRadio&) = delete;

  // Reads the whole table (80 registers from 99) into mappings().
  bool readMappings();
  // Writes one slot's two registers.
  bool writeMapping(int32_t address, uint16_t mac, int32_t slot);
  // On a table already read: keeps a slot that maps the address to this
  // radio, moves a slot that maps it to another radio, else takes the first
  // free slot.
  bool mapDevice(int32_t address);
  // readMappings, then mapDevice for each address in order; the first
  // failure ends it.
  bool sendMapping(const std::vector<int32_t>& addresses);
  // Writes (0, 0) into every slot in order; the first failure ends it.
  bool clearMappings();
  // 0 table or state unreadable, 1 the radio has no slot, 3 state word 1,
  // 4 state word 2 and the radio answers, 2 otherwise.
  int32_t radioStatus();

  const char* errorText() const { return error_; }
  const std::vector<LarkMeshSlot>& mappings() const { return table_; }

 private:
  // One read of count registers from start; on a failure the error text
  // ends with what.
  bool readRegisters(int32_t start, int32_t count, std::vector<uint16_t>& out, const char* what);
  int32_t slotOfAddress(int32_t address) const;
  int32_t slotOfMac(uint16_t mac) const;
  int32_t freeSlot() const;

  qvNet* net_;
  uint16_t mac_;
  std::vector<LarkMeshSlot> table_;
  char error_[kErrorSize] = {};
};
