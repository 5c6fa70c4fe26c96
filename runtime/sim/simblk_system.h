// Simulated system-value blocks (ordinary devices and network controllers)
// and the e-mail block, which posts a message to a mail web service when
// its trigger changes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/fncblkdef.h"
#include "qvtoolslib/httpclient.h"
#include "runtime/sim/simblk.h"
#include "runtime/sim/simmail.h"

// The device type of network controllers, whose system values differ.
constexpr int32_t kNetworkControllerDevType = 14;

// Step-interval statistics and fixed device properties.
class SYSSimBlkImpl : public SimBlkImpl {
 public:
  SYSSimBlkImpl(DeviceDef* device, int32_t index, FncBlkDef* def);
  bool Evaluate(SimRtScanBuffer& table) override;

 protected:
  // Measures the interval since the last step; returns it in milliseconds.
  double measure();
  // The value of a code; false when the value stays.
  virtual bool valueOf(int32_t code, double ms, float& out);

  int32_t code_;
  int32_t address_;
  double avgMs_;
  double maxMs_ = 0.0;
  SimWatch watch_;
};

// The network controller's list: memory use and zeros in place of the
// device counters; the average starts at 0.
class LinkarSYSSimBlkImpl : public SYSSimBlkImpl {
 public:
  LinkarSYSSimBlkImpl(DeviceDef* device, int32_t index, FncBlkDef* def);

 protected:
  bool valueOf(int32_t code, double ms, float& out) override;
};

// Counts the messages sent; each edge of the trigger sends one, at most one
// per interval of the mail settings.
class EMSimBlkImpl : public SimBlkImpl {
 public:
  EMSimBlkImpl(DeviceDef* device, int32_t index, FncBlkDef* def, const char* controllerName);
  bool Evaluate(SimRtScanBuffer& table) override;

 private:
  // False (and logged) when the last message went out too recently.
  bool mayStartSend();
  void send(SimRtScanBuffer& table);

  int32_t trigger_;
  int32_t triggerMode_;
  SimEdge edge_;
  std::string to_, subject_, message_, from_;
  std::vector<int32_t> blockIndexes_;  // in block order, for the expansion
  std::vector<MailBlockText> blocks_;
  MailConfig config_;
  std::unique_ptr<HTTPClient> client_;
  bool sentOnce_ = false;
  int64_t lastSendMs_ = 0;
};

// The block of one of the types above; null for any other type.
RtSimBlk* newSystemSimBlk(DeviceDef* device, int32_t index, FncBlkDef* def, const char* controllerName);
