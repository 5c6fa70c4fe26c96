// The runtime of one controller as the project holds it, and the factory
// through which the project makes one. The communication runtime and the
// remote access install the program's factory at start-up; until one is
// installed the project keeps no runtimes (an empty holder per controller).
#pragma once

#include <cstdint>

class ControllerDef;

// The 260-byte result of every runtime operation: a code and a text.
struct RTStatus {
  static constexpr int32_t kOk = 101001;
  int32_t code = 0;
  char text[256] = {};
};

class ControllerRT {
 public:
  // Stops the runtime's threads.
  virtual ~ControllerRT() = default;
  // Sets the recording interval; when the expected stamp is not 0 and equals
  // the runtime's configuration stamp, the stamp becomes newStamp.
  virtual RTStatus SetRecordingRate(int32_t intervalSeconds, uint64_t expectedStamp, uint64_t newStamp) = 0;
  // Starts the program-wide history recorder with the runtime's interval.
  virtual RTStatus StartRecordNew() = 0;
};

// What the project needs of the runtime, history and remote subsystems.
class ControllerRuntimeFactory {
 public:
  virtual ~ControllerRuntimeFactory() = default;
  // The runtime of a controller run inside the program; flag is always 0.
  virtual ControllerRT* CreateControllerRTLocal(ControllerDef* controller, int32_t flag) = 0;
  // A network controller reached through the cloud relay; nothing is sent yet.
  virtual ControllerRT* newControllerRTRemoteViaCloud(const char* cloudName, const char* clientName) = 0;
  // A network controller reached directly; nothing is connected yet.
  virtual ControllerRT* newControllerRTRemoteDirect(const char* host, int32_t port, const char* clientName) = 0;
  // HistRecorderRT::Start on the program-wide history recorder.
  virtual void startHistoryRecorder(int32_t intervalSeconds, int32_t passive) = 0;
};

// The program-wide factory (not owned; null for none). Installed once at
// start-up, before any project is opened.
void setControllerRuntimeFactory(ControllerRuntimeFactory* factory);
ControllerRuntimeFactory* controllerRuntimeFactory();
