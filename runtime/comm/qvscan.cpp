// The live value scan: "DevScan" and its continuation pieces "DevScan2".
// A device answers as much of its value table as fits one reply; the
// scanner asks for the rest piece by piece, at most 11 pieces after the
// first. Each request tells the transport the reply it expects: the whole
// table first, then pieces as long as the first (a device's pieces are
// alike), the last one the rest; a reply of another length is taken all
// the same, only later.
#include <algorithm>
#include <cstring>

#include "runtime/commands/qvcommands.h"
#include "runtime/commands/qvcommands_impl.h"

using qvcmd::dataCommand;

namespace {

constexpr int32_t kLastPiece = 10;
// The first reply of a device scan may take a while on a busy device.
constexpr int32_t kDevScanTimeoutMs = 500;
// A device that sends a shorter piece has nothing more to send.
constexpr int32_t kFullPiece = 120;
constexpr int32_t kFloatSize = 4;
// 0x46 and the reply code before the data.
constexpr int32_t kReplyHead = 2;

int32_t replyPduFor(int32_t dataBytes) { return dataBytes > 0 ? kReplyHead + dataBytes : 0; }

RTStatus& tooLarge(RTStatus& status) {
  status.Set(kRtDeviceComm, "Cannot fill scan buffer of requested size");
  return status;
}

// Copies n bytes of a reply, or nothing.
void put(uint8_t* dest, const uint8_t* src, int32_t n) {
  if (n > 0) std::memcpy(dest, src, static_cast<size_t>(n));
}

int32_t wholeFloats(int32_t n) { return n / kFloatSize * kFloatSize; }

RTStatus& askPiece(RTStatus& status, qvNet* net, int32_t address, int32_t n, QVReply& reply, int32_t expected = 0) {
  return dataCommand(status, net, address, QVCommandFrame(devScan2Command(n)), 0, "DevScan2", devScan2ReplyCode(n), 0,
                     reply, replyPduFor(expected));
}

// The pieces from n on; piece: the data length of a piece before (0: not
// known, the rest expected).
RTStatus& scanPieces(RTStatus& status, qvNet* net, int32_t address, int32_t n, uint8_t* dest, int32_t size,
                     int32_t piece) {
  for (n = std::max(n, 0);; ++n) {
    if (n > kLastPiece) return tooLarge(status);
    QVReply reply;
    const int32_t expected = piece > 0 ? std::min(piece, size) : size;
    if (!askPiece(status, net, address, n, reply, expected).IsOk()) return status;
    const int32_t got = std::min(size, reply.length());
    put(dest, reply.data(), wholeFloats(got));
    if (got >= size) return status;
    dest += got;
    size -= got;
    piece = reply.length();
  }
}

}  // namespace

RTStatus& cmdDevScan(RTStatus& status, qvNet* net, int32_t address, uint8_t* dest, int32_t size,
                     int32_t bitAreaLength) {
  size = dest != nullptr ? std::max(size, 0) : 0;
  bitAreaLength = std::max(bitAreaLength, 0);
  QVReply reply;
  if (!dataCommand(status, net, address, QVCommandFrame(QVCommand::kDevScan), kDevScanTimeoutMs, "DevScan",
                   QVReplyCode::kDevScan, 0, reply, replyPduFor(size))
           .IsOk())
    return status;
  const int32_t got = std::min(size, reply.length());
  // The digital bits are bytes; behind them only whole floats count.
  const int32_t bits = std::min(got, bitAreaLength);
  put(dest, reply.data(), bits);
  if (got > bitAreaLength) put(dest + bits, reply.data() + bits, wholeFloats(got - bitAreaLength));
  if (got < size) return scanPieces(status, net, address, 0, dest + got, size - got, reply.length());
  return status;
}

RTStatus& cmdDevScan2(RTStatus& status, qvNet* net, int32_t address, int32_t n, uint8_t* dest, int32_t size) {
  size = dest != nullptr ? std::max(size, 0) : 0;
  return scanPieces(status, net, address, n, dest, size, 0);
}

RTStatus& cmdDevScanBytes(RTStatus& status, qvNet* net, int32_t address, uint8_t* dest, int32_t size,
                          int32_t& count) {
  size = dest != nullptr ? std::max(size, 0) : 0;
  count = 0;
  QVReply reply;
  if (!dataCommand(status, net, address, QVCommandFrame(QVCommand::kDevScan), kDevScanTimeoutMs, "DevScan",
                   QVReplyCode::kDevScan, 0, reply)
           .IsOk())
    return status;
  int32_t got = std::min(size, reply.length());
  put(dest, reply.data(), got);
  count = got;
  // A piece counts by what it added: a full buffer ends the read.
  for (int32_t n = 0; got >= kFullPiece; ++n) {
    if (n > kLastPiece) return tooLarge(status);
    QVReply piece;
    if (!askPiece(status, net, address, n, piece).IsOk()) return status;
    got = std::min(size - count, piece.length());
    put(dest + count, piece.data(), got);
    count += got;
  }
  return status;
}
