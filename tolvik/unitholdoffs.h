// The units of one line that have stopped answering the relays of the
// server gateway, each left alone for a minute from its last time-out, as a
// comm leaves a silent device alone on a line of its own: however many
// programs ask a switched-off unit, it takes the line about once a minute,
// and the other requests for it are answered at once without the line.
//
// A unit is judged by the kind of request (its function code): it counts as
// stopped for a kind once two relays of that kind in a row went unanswered
// with no answer from the unit between. One lost reply, or a kind that the
// unit ignores while it answers the others, costs only the client that met
// it, never the other clients of a live unit. The relays of the same kind
// that were already waiting when one went unanswered are not sent after it
// (the next one, later, asks the unit again): their clients hear of a busy
// line, which counts against nobody.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

// As long as a comm's point managers leave a device that timed out.
constexpr int64_t kTolvikUnitHoldOffMs = 60000;
// Relays of a kind in a row that the unit left unanswered before it is
// held off for that kind.
constexpr int32_t kTolvikUnitSilentRelays = 2;

class UnitHoldOffs {
 public:
  // What a relay takes as it starts to wait for the line.
  uint64_t Mark();
  // The unit has stopped answering this kind and less than the hold-off
  // has passed on the program's clock since its last time-out.
  bool HeldOff(int32_t address, uint8_t function);
  // A relay of this kind went unanswered after the mark was taken, and the
  // unit has not answered since.
  bool MissedSince(int32_t address, uint8_t function, uint64_t mark);
  // The unit did not answer a relay of this kind just now.
  void TimedOut(int32_t address, uint8_t function);
  // The unit answered just now: it has not stopped, for any kind.
  void Answered(int32_t address);
  // Every unit may be asked again (the line's settings changed).
  void Clear();

 private:
  struct Kind {
    int32_t unanswered = 0;  // relays in a row without an answer
    int64_t lastTimeOutMs = 0;
    uint64_t lastMiss = 0;  // the table's count of misses at its last one
  };
  static int32_t key(int32_t address, uint8_t function) { return address * 256 + function; }
  static bool known(int32_t address) { return address >= 0 && address < 256; }

  std::mutex mutex_;
  std::map<int32_t, Kind> kinds_;  // at most 65,536: a unit address and a function code
  uint64_t misses_ = 0;            // relays that went unanswered, ever
};
