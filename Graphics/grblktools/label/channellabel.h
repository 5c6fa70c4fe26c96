// The channel label written under an input or output block: the channel
// number, or a terminal name of the expansion modules whose channels the
// program canvas encodes above 100 (see channelLabel). No drawing types
// here, so readers of channel codes from project files use it headless.
#pragma once

#include <cstdint>
#include <string>

constexpr int kChannelLabelMax = 19;  // characters at most

// Channel code n >= 0:
//   n < 100: n + 1;
//   100,100 < n < 1,000,000 is first taken down by 100,000; then
//   n >= 1,000,000: terminal table A at n - 1,000,000;
//   100,000 < n < 1,000,000: table B at n - 100,000;
//   1000 < n <= 100,000: table B at n - 1000;
//   113 <= n <= 1000: table B at n - 100;
//   100 <= n <= 112: n - 99.
// A negative code, and an entry beyond the end of either table (codes come
// from project files), give the empty label.
std::string channelLabel(int32_t code);
