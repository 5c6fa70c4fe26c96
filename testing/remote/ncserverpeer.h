// P5 as the server of a network controller: the P5 script that keeps what
// the administration commands set and answers each with a record under the
// command's id. Configuration (14107) and address (14114) records are kept
// as they came and given back by 14106 and 14113; start (14108), stop
// (14109), clear (14110) and the clock (14111, eight u16) are recorded;
// firmware chunks (14115 {u32 total, u32 length, u32 index, u32 count, u32
// load address, bytes}) are put together until the closing message
// {total, 0, 999, count, load address}; the status (11127) carries a nested
// record of the test's choosing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "testing/remote/shpserverpeer.h"

struct NcFirmware {
  uint32_t total = 0;
  uint32_t count = 0;
  uint32_t loadAddress = 0;
  std::vector<uint32_t> indexes;  // of the chunks, in order
  std::vector<uint8_t> bytes;     // the chunks' bytes, in order
  bool closed = false;            // the closing message came
};

class NcServerScript {
 public:
  NcServerScript();
  // The script to hand to a P5 peer; it shares this object's state.
  ShpServerPeer::Script Script();

  // The nested record that 14106 answers (none at first).
  void SetConfigRecord(std::vector<uint8_t> record);
  std::vector<uint8_t> ConfigRecord();
  void SetAddressRecord(std::vector<uint8_t> record);
  std::vector<uint8_t> AddressRecord();
  // The nested record that 11127 answers.
  void SetStatusRecord(std::vector<uint8_t> record);
  // The next command with this id is answered so instead.
  void FailNext(int32_t id, PeerReply reply);

  bool Running();
  int32_t Clears();
  std::vector<uint16_t> Clock();  // the last clock set
  NcFirmware Firmware();

  struct State;

 private:
  std::shared_ptr<State> state_;
};
