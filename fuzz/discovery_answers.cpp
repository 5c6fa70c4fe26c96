// Any datagram as a LAN finder receives it: the first two bytes pick the
// sender's port, the rest is the datagram. Only a 264-byte identification
// reply counts for the NC-server finder, only a datagram from port 20034
// for the Linkar finder, and neither callback faults on any input.
#include <arpa/inet.h>

#include <cstddef>
#include <cstdint>

#include "RemoteQV/lanfinder.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/tcpaddress.h"

namespace {

struct Linkar : LinkarFinder {
  using LinkarFinder::IsAnswer;
};
struct NcServer : DIRarediFinder {
  using DIRarediFinder::IsAnswer;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 4096) return 0;
  static Linkar linkar;
  static NcServer nc;
  const int port = data[0] | (data[1] << 8);
  const uint8_t* datagram = data + 2;
  const int count = static_cast<int>(size - 2);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  from.sin_port = htons(static_cast<uint16_t>(port));
  from.sin_addr.s_addr = htonl(0x7F000002);
  CountedPtr<TCPAddress> sender(newTCPAddressFromSockaddr(from));
  if (!sender) return 0;
  if (linkar.IsAnswer(datagram, count, sender.get()) != (port == 20034)) __builtin_trap();
  const bool reply = count == 264 && datagram[0] == 0xE9 && datagram[1] == 0x03 && datagram[2] == 0 && datagram[3] == 0;
  if (nc.IsAnswer(datagram, count, sender.get()) != reply) __builtin_trap();
  linkar.Received(datagram, count, sender.get());
  nc.Received(datagram, count, sender.get());
  return 0;
}
