// Where the cloud relay is: its host and port come from the key store
// (`SOFTWARE\Brackwen\Quorvel\CloudName`, values `CloudName` and
// `CloudPort`), each read once per process on first use and kept; a change
// takes effect at the next start. The relay has no built-in public host:
// without the value it is "localhost".
#pragma once

#include <cstdint>

inline constexpr const char kCloudKey[] = "SOFTWARE\\Brackwen\\Quorvel\\CloudName";
inline constexpr const char kCloudDefaultHost[] = "localhost";
inline constexpr int32_t kCloudDefaultPort = 8153;

// The relay's host text (at most 255 characters).
const char* cloudHost();
// The relay's TCP and UDP port.
int32_t cloudPort();
// A port setting's text: true with `port` set for a whole decimal number of
// 1 to 65535 (blanks may follow), else false with `port` unchanged.
bool parsePort(const char* text, int32_t& port);
// The UDP port of the NC-server discovery, and the port of a network
// controller that the server administration addresses.
int32_t diRarediUdpPort();
