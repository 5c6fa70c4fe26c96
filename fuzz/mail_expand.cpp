// Any message, block names and units texts through the e-mail block's
// expansion, its form encoding and its POST body: the expansion ends, stays
// within the message's length + 255 and every encoding within three times
// its input. Input: lines; the first is the message, then name and units
// lines in turn (at most 16 blocks); each block's value comes from its
// name's length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/sim/simmail.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\n') lines.emplace_back();
    else if (c != '\0') lines.back() += c;
  }
  std::vector<MailBlockText> blocks;
  for (size_t i = 1; i + 1 < lines.size() && blocks.size() < 16; i += 2) {
    const float value = lines[i].size() % 3 == 0 ? -1e37f : static_cast<float>(lines[i].size()) * 1.5f;
    blocks.push_back({lines[i], value, lines[i + 1]});
  }
  const std::string& message = lines[0];
  const std::string text = expandMailMessage(message.c_str(), blocks);
  if (text.size() > message.size() + 255) std::abort();
  const std::string encoded = urlEncode(text.c_str());
  if (encoded.size() > 3 * text.size()) std::abort();
  const std::string body = mailBody(text.c_str(), message.c_str(), "to@example.test", "from@example.test");
  if (body.compare(0, 4 + encoded.size(), "msg=" + encoded) != 0) std::abort();
  return 0;
}
