// P5's transfers: the chunked commands of a network-controller server run
// on a controller runtime of this process. Chunks {u32 total, u32 length,
// u32 index from 1, u32 count, bytes} are put together per command; the
// whole object is applied when the last chunk (SetDef 11101, SyncDef
// 11102, DevSyncDef 11132, DevInitFlash 11120 whose last chunk carries the
// cord after its bytes) or the closing message {cord, total, 0, 9999,
// count} (CommSyncDef 11131) has come. Definitions travel as a record 1
// version 1 holding the definition's record; the controller definition
// packed {u32 size, LZO1X-1}. A server of version 100 or below takes a
// comm's or device's definition as cord + its record in one message.
// GetDef (11103 {u32 index}) answers {u32 count, u32 index, u32 length,
// u32 total, bytes} from the packed definition of the runtime. A device
// program (11134) is kept and answered with done; the upload status
// (14101) follows a script.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "model/controllerrt.h"
#include "testing/remote/shpserverpeer.h"

// One answer to the upload status: int32 page, int32 page count, byte
// error flag, 256-byte text, byte done flag.
struct PeerUploadStep {
  int32_t page = 0;
  int32_t pages = 0;
  bool error = false;
  std::string text;
  bool done = false;
};

struct PeerChunk {
  int32_t id = 0;
  uint32_t total = 0;
  uint32_t length = 0;
  uint32_t index = 0;
  uint32_t count = 0;
};

class RtTransferPeer {
 public:
  explicit RtTransferPeer(ControllerRT& runtime, int32_t serverVersion = 130);
  // Answers a transfer command; false for any other command.
  bool Handle(const PeerCommand& c, PeerReply& reply);

  // The upload status answers in order; the last one repeats.
  void SetUploadSteps(std::vector<PeerUploadStep> steps);
  int32_t UploadPolls();
  std::vector<PeerChunk> Chunks();
  // The program of the last 11134, and the last firmware image put together.
  std::vector<uint8_t> Program();
  std::vector<uint8_t> Firmware();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// The controller-command script with the transfers of peer in front.
ShpServerPeer::Script runtimeCommandScript(ControllerRT& runtime, std::shared_ptr<RtTransferPeer> peer);
