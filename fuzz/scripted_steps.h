// Fuzz input as the script of a scripted net (FakeQvNet, which the target
// includes): a list of steps, each a state byte (below 0xC0 a complete
// reply, else the state byte % 6: 0 no result, 1 a complete reply, 2 to 5
// a failure), a length byte and that many reply bytes. Written without the
// suite's headers, as every fuzz target sees this folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzzsteps {

struct Step {
  bool complete;
  int32_t state;  // 0 no result, 2 to 5 a failure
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
    const bool complete = s < 0xC0 || s % 6 == 1;
    steps.push_back(Step{complete, s % 6, std::vector<uint8_t>(data + at, data + at + take)});
    at += take;
  }
  return steps;
}

// Queues the whole list, starting at step first and going round.
template <class Net>
void queueFrom(Net& net, const std::vector<Step>& steps, size_t first) {
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[(first + i) % steps.size()];
    if (s.complete)
      net.QueueReply(s.pdu);
    else if (s.state == 0)
      net.QueueNoResult();
    else
      net.QueueFailure(s.state, "fuzz");
  }
}

}  // namespace fuzzsteps
