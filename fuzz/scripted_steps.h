// Fuzz input as the script of a FakeQvNet: a list of steps, each a state
// byte (below 0xC0 a complete reply, else the state byte % 6: 0 no result,
// 2 to 5 a failure), a length byte and that many reply bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "qvtoolslib/mbresult.h"
#include "testing/fakes/fakeqvnet.h"

namespace fuzzsteps {

struct Step {
  int32_t state;
  std::vector<uint8_t> pdu;
};

inline std::vector<Step> readSteps(const uint8_t* data, size_t size) {
  std::vector<Step> steps;
  size_t at = 0;
  while (at + 2 <= size) {
    const uint8_t s = data[at];
    const size_t n = data[at + 1];
    at += 2;
    const size_t take = n < size - at ? n : size - at;
    steps.push_back(Step{s < 0xC0 ? kMBComplete : s % 6, std::vector<uint8_t>(data + at, data + at + take)});
    at += take;
  }
  return steps;
}

// Queues the whole list, starting at step first and going round.
inline void queueFrom(FakeQvNet& net, const std::vector<Step>& steps, size_t first) {
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[(first + i) % steps.size()];
    if (s.state == kMBComplete)
      net.QueueReply(s.pdu);
    else if (s.state == 0)
      net.QueueNoResult();
    else
      net.QueueFailure(s.state, "fuzz");
  }
}

}  // namespace fuzzsteps
