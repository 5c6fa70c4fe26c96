// The transaction client and server over loopback with the P5 peer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "RemoteQV/txnclient.h"
#include "RemoteQV/txnserver.h"
#include "testing/fakes/logcapture.h"
#include "qvtoolslib/aesblob.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/scrambled.h"
#include "qvtoolslib/shpframe.h"
#include "qvtoolslib/shpsocket.h"
#include "testing/remote/shpserverpeer.h"
#include "testing/tcppeer.h"
#include "wirebytes.h"

namespace {

struct Parent : QVTransactionClientParent {
  void ReceiveError(const char*) override {}
  void ConnectionClosed() override { closed = true; }
  // The answer has to match how the peer sends the reply: 11149 is the id that the history test
  // sends with encryption switched off, and the other data replies in these tests arrive
  // encrypted.
  bool IsReplyEncrypted(int32_t id) override { return id != 11149; }
  // Atomic, so a test may read it even when the callback runs on another thread.
  std::atomic<bool> closed{false};
};

struct Client {
  explicit Client(int port, const char* name = "pw") {
    char text[256];
    socket.reset(connectSHPSocket("127.0.0.1", port, text, sizeof text));
    client.reset(newQVTransactionClient(socket, &parent));
    client->SetClientName(name);
  }
  // Returns the reply's id and leaves its bytes in reply. Failures on the client's side also come
  // back as an id, 1, with the reason as text in reply, so a test checks the id first and then
  // text() or bytes().
  int32_t transact(int32_t id, const std::vector<uint8_t>& request, int32_t timeoutMs = 5000) {
    BlobRef payload(request.data(), static_cast<int32_t>(request.size()));
    return client->Transact(id, &payload, reply, timeoutMs);
  }
  // Reads the data up to a zero byte, so it suits error texts and not binary records. Without a
  // reply it gives an empty string, whereas bytes() needs a reply to be there.
  std::string text() const { return reply ? std::string(reinterpret_cast<const char*>(reply->Data())) : ""; }
  std::vector<uint8_t> bytes() const { return std::vector<uint8_t>(reply->Data(), reply->Data() + reply->Size()); }
  // Declared before client because members are destroyed in reverse order: the client holds the
  // address of parent, which must outlive it.
  Parent parent;
  CountedPtr<SHPSocket> socket;
  std::unique_ptr<QVTransactionClient> client;
  CountedPtr<Blob> reply;
};

// A record with an empty body, thus just its 12-byte header. The tests use it wherever the content
// of the request does not matter.
std::vector<uint8_t> ping() { return Wire().record(11145, 112, Wire()).b; }

// What a record looks like after encryption and decryption: the cipher works on 16-byte blocks,
// and the zeros that fill the last one stay in the decrypted bytes. A size of 16 stays 16, 17
// becomes 32 and 0 stays 0.
std::vector<uint8_t> padded(std::vector<uint8_t> b) {
  b.resize((b.size() + 15) / 16 * 16, 0);
  return b;
}

TEST(TxnLoopback, TheIdIsFetchedOncePerConnection) {
  ShpServerPeer peer([](const PeerCommand&) { return PeerReply::done(); });
  {
    Client c(peer.Port());
    // The peer's done() answer reaches the client as id 22101, which the tests below use as the
    // sign of success.
    EXPECT_EQ(c.transact(11145, ping()), 22101);
    EXPECT_EQ(c.transact(11145, ping()), 22101);
  }
  Client again(peer.Port());
  EXPECT_EQ(again.transact(11145, ping()), 22101);
  // Two connections give two 101 frames, each ahead of its connection's first command, and the
  // second ping on the first connection adds none. Commands() leaves the id requests out, hence 3
  // and not 5.
  EXPECT_EQ(peer.FrameTypes(), (std::vector<int32_t>{101, 11145, 11145, 101, 11145}));
  ASSERT_EQ(peer.Commands().size(), 3u);
  EXPECT_EQ(peer.Commands()[0].request, ping());
}

TEST(TxnLoopback, ClientTextOf64CharactersGoesOutAs63) {
  ShpServerPeer peer([](const PeerCommand&) { return PeerReply::done(); });
  // The temporary string lives only until the constructor is done, while the text goes out with
  // the transact call after it.
  Client c(peer.Port(), std::string(64, 'x').c_str());
  ASSERT_EQ(c.transact(11145, ping()), 22101);
  EXPECT_EQ(peer.Commands()[0].clientText, std::string(63, 'x'));
}

TEST(TxnLoopback, DataRepliesAreDecryptedAndTheHistoryReplyArrivesPlain) {
  const std::vector<uint8_t> value = Wire().record(11107, 112, Wire().f32(3.5f)).b;
  // The body is 4 + 3 bytes, so the record has 19. Encrypted it would come back as 32, which is
  // why the comparison with the unpadded record below shows that it travelled plain.
  const std::vector<uint8_t> hist = Wire().record(11149, 112, Wire().u32(3).u8(1).u8(2).u8(3)).b;
  ShpServerPeer peer([&](const PeerCommand& c) {
    return c.id == 11149 ? PeerReply::data(hist, false) : PeerReply::data(value);
  });
  Client c(peer.Port());
  ASSERT_EQ(c.transact(11107, ping()), 11107);
  EXPECT_EQ(c.bytes(), padded(value));
  ASSERT_EQ(c.transact(11149, ping()), 11149);
  EXPECT_EQ(c.bytes(), hist);
}

TEST(TxnLoopback, StatusAndErrorTextReplies) {
  ShpServerPeer peer([](const PeerCommand& c) {
    return c.id == 11104 ? PeerReply::status(101011, "bad password") : PeerReply::errorText("server stopped");
  });
  Client c(peer.Port());
  ASSERT_EQ(c.transact(11104, ping()), 10);
  // A status arrives as a record with id 10 that holds the code and then the text, encrypted and
  // therefore padded.
  EXPECT_EQ(c.bytes(), padded(Wire().record(10, 101, Wire().i32(101011).text("bad password")).b));
  // Id 1 frames travel plain at both ends.
  ASSERT_EQ(c.transact(11145, ping()), 1);
  EXPECT_EQ(c.text(), "server stopped");
}

TEST(TxnLoopback, SilentServerTimesOutAndClosingServerIsReported) {
  ShpServerPeer peer([](const PeerCommand& c) { return c.id == 11104 ? PeerReply::silent() : PeerReply::close(); });
  Client c(peer.Port());
  // The short timeout keeps the test quick. The connection outlives it: the next call on the same
  // client still reaches the peer, which then closes.
  ASSERT_EQ(c.transact(11104, ping(), 200), 1);
  EXPECT_EQ(c.text(), "TCP Receive Timeout");
  ASSERT_EQ(c.transact(11145, ping()), 1);
  EXPECT_EQ(c.text(), "Server Connection Closed");
  EXPECT_TRUE(c.parent.closed);
}

TEST(TxnLoopback, WrongReplyToTheIdRequest) {
  ShpServerPeer peer([](const PeerCommand&) { return PeerReply::done(); });
  // Must be set before the first transact, since that call is the one that fetches the id.
  peer.SetTxIdReplyId(22101);
  Client c(peer.Port());
  ASSERT_EQ(c.transact(11145, ping()), 1);
  EXPECT_EQ(c.text(), "Unexpected Responce ID");
  // With no usable id the client gives up before the command itself goes out, so the peer has
  // nothing recorded.
  EXPECT_TRUE(peer.Commands().empty());
}

TEST(TxnLoopback, APeerThatWentAwayGivesOne) {
  // Held by pointer so that it can be destroyed in the middle of the test, after the client has
  // connected.
  auto peer = std::make_unique<ShpServerPeer>([](const PeerCommand&) { return PeerReply::done(); });
  Client c(peer->Port());
  peer.reset();
  EXPECT_EQ(c.transact(11145, ping(), 1000), 1);
  // The wording is left open and only some text is required, because the loss may show at
  // different steps of the call.
  EXPECT_FALSE(c.text().empty());
}

TEST(TxnLoopback, FastRepliesAreNeverLost) {
  ShpServerPeer peer([](const PeerCommand&) { return PeerReply::done(); });
  Client c(peer.Port());
  // Each round starts as soon as the one before has its reply. A lost reply would show as id 1
  // after the 5 second timeout, and the assertion stops the loop there with its round number.
  for (int i = 0; i < 200; ++i) ASSERT_EQ(c.transact(11145, ping()), 22101) << i;
}

TEST(TxnLoopback, TheClientTextNeverReachesTheLogAndTheServerLogsItsTiming) {
  LogCapture log;
  ShpServerPeer peer([](const PeerCommand&) { return PeerReply::silent(); });
  {
    Client c(peer.Port(), "Secret-Pw-81");
    c.transact(11145, ping(), 100);
  }
  // Waiting for these lines first gives the check for the client text its worth: a text missing
  // from a log that is still empty would prove nothing.
  ASSERT_TRUE(log->WaitFor(",Client(P5),SendResponseCmd(GetTxID)"));
  EXPECT_TRUE(log->WaitFor("TCP Receive Timeout"));
  EXPECT_FALSE(log->Contains("Secret-Pw-81"));
}

namespace {

// A server written from the wire description: it answers the id request,
// then the command with the reply record, encrypted, its frame written in
// pieces that end at the cuts, a little apart, so that the client reads
// them one by one.
void answerInPieces(int fd, const std::vector<uint8_t>& record, const std::vector<size_t>& cuts) {
  // The id goes out as four bytes, lowest first: 4711 is 0x1267, so 67 12 00 00 follow the 12-byte
  // record header.
  const std::vector<uint8_t> id = Wire().record(101, 101, Wire().u32(4711)).b;
  for (const std::vector<uint8_t>* reply : {&id, &record}) {
    uint8_t header[12];
    if (!TcpTestPeer::ReadExact(fd, header, sizeof header)) return;
    // The length is stored lowest byte first. The top byte is cast to unsigned before the shift,
    // as a value of 128 or more would not fit a signed int when moved up by 24 bits.
    const uint32_t length = header[8] | (header[9] << 8) | (header[10] << 16) | (static_cast<uint32_t>(header[11]) << 24);
    std::vector<uint8_t> request(length);
    if (length > 0 && !TcpTestPeer::ReadExact(fd, request.data(), length)) return;
    BlobRef plain(reply->data(), static_cast<int32_t>(reply->size()));
    std::unique_ptr<Blob> sealed(aesEncryptBlob(&plain));
    std::vector<uint8_t> frame(header, header + 8);  // the start word and the request's id
    frame.resize(12);
    // The header carries the size after encryption, which includes the fill of the last block, and
    // not the record's own size.
    const auto n = static_cast<uint32_t>(sealed->Size());
    for (int i = 0; i < 4; ++i) frame[8 + i] = static_cast<uint8_t>(n >> (8 * i));
    frame.insert(frame.end(), sealed->Data(), sealed->Data() + n);
    size_t from = 0;
    // The id reply goes out in one piece, so the cuts apply to the command's reply alone. They
    // must ascend and stay within the frame, because cut - from is unsigned and would wrap to a
    // huge length.
    for (size_t cut : reply == &id ? std::vector<size_t>{} : cuts) {
      TcpTestPeer::WriteAll(fd, frame.data() + from, cut - from);
      from = cut;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    TcpTestPeer::WriteAll(fd, frame.data() + from, frame.size() - from);
  }
  char c;
  // Blocks until the client closes its socket, which keeps this end of the connection in use while
  // the client still reads.
  TcpTestPeer::ReadExact(fd, &c, 1);  // until the client goes
}

}  // namespace

TEST(TxnLoopback, RepliesThatComeInPiecesDecryptToTheSameBytes) {
  std::vector<uint8_t> values(5000);
  // Neighbouring bytes differ and the pattern repeats only after 256 bytes, so a piece that is
  // dropped, doubled or swapped with one nearby changes the result.
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<uint8_t>(i * 13 + 1);
  const std::vector<uint8_t> record = Wire().record(11107, 112, Wire().raw(values)).b;
  // Frame offsets: inside the header, the header's end, inside and at the
  // ends of the first blocks, one byte apart, and the last byte alone.
  const size_t last = 12 + (record.size() + 15) / 16 * 16 - 1;
  // The frame header takes bytes 0 to 11, so a cut at 12 parts it from the data, and 28 and 44 are
  // the ends of the first two blocks. The 5012-byte record is padded to 5024, which puts last at
  // 5035 in a frame of 5036 bytes.
  const std::vector<std::vector<size_t>> cutsTable = {
      {5}, {12}, {13}, {27}, {28}, {29}, {12, 28, 44}, {13, 14, 15, 16}, {40, 2000, 2001, 4107}, {last}, {6, last},
  };
  for (const std::vector<size_t>& cuts : cutsTable) {
    TcpTestPeer peer([&](int fd) { answerInPieces(fd, record, cuts); });
    // Declared after the peer and so destroyed before it, which ends the read that answerInPieces
    // waits in.
    Client c(peer.Port());
    ASSERT_EQ(c.transact(11107, ping()), 11107) << cuts.front();
    EXPECT_EQ(c.bytes(), padded(record)) << cuts.front() << " of " << cuts.size();
  }
}

// The chunks of a transfer: each next request is sealed while the reply
// before it is awaited. Another caller's request between them, and a next
// request whose size changed before it went, still go out as they stand.
TEST(TxnLoopback, RequestsSealedAheadGoOutAsTheyStandAmongOthers) {
  ShpServerPeer peer([](const PeerCommand&) { return PeerReply::done(); });
  Client c(peer.Port());
  auto chunk = [](size_t n, uint8_t seed) {
    std::vector<uint8_t> body(n);
    for (size_t i = 0; i < n; ++i) body[i] = static_cast<uint8_t>(seed + i * 7);
    return Wire().record(11101, 113, Wire().raw(body)).b;
  };
  const std::vector<uint8_t> a = chunk(70000, 1), b = chunk(333, 2), later = chunk(1000, 3), changed = chunk(17, 4);
  BlobRef first(a.data(), static_cast<int32_t>(a.size()));
  BlobRef second(b.data(), static_cast<int32_t>(b.size()));
  CountedPtr<bStreamPlus> third(newbStreamPlus(later.data(), static_cast<int32_t>(later.size())));
  // Sends first and seals second while the reply is awaited. Sealing puts nothing on the wire:
  // second goes out with its own call below, after the ping.
  ASSERT_EQ(c.client->TransactAhead(11101, &first, &second, c.reply, 5000), 22101);
  ASSERT_EQ(c.transact(11145, ping()), 22101);
  ASSERT_EQ(c.client->TransactAhead(11101, &second, third.get(), c.reply, 5000), 22101);
  // third was sealed ahead as a record of 1012 bytes and now becomes one of 29. The next call
  // passes the same object, so sending what was sealed before would deliver the old bytes and fail
  // the last check.
  third->Reset();
  third->Write(changed.data(), static_cast<int32_t>(changed.size()));
  ASSERT_EQ(c.client->TransactAhead(11101, third.get(), nullptr, c.reply, 5000), 22101);
  EXPECT_EQ(peer.FrameTypes(), (std::vector<int32_t>{101, 11101, 11145, 11101, 11101}));
  const std::vector<PeerCommand> got = peer.Commands();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_TRUE(got[0].request == a);
  EXPECT_EQ(got[1].request, ping());
  EXPECT_TRUE(got[2].request == b);
  EXPECT_TRUE(got[3].request == changed);
}

// The cipher reads a request's whole blocks where the caller keeps it and
// the rest from the envelope: every place the payload can start and end in
// a block, short requests and long ones that go in pieces, and the same
// requests sealed ahead, reach the peer as they stand.
TEST(TxnLoopback, RequestsOfEveryLengthReachThePeerAsTheyStand) {
  ShpServerPeer peer([](const PeerCommand&) { return PeerReply::done(); });
  Client c(peer.Port());
  std::vector<size_t> lengths;
  // The run from 0 to 40 takes the payload's end through each of the 16 positions in a block at
  // least twice; at 0 the request is a bare record header.
  for (size_t n = 0; n <= 40; ++n) lengths.push_back(n);
  for (size_t n : {4090u, 16371u, 16372u, 16380u, 65531u, 65536u, 65541u}) lengths.push_back(n);
  std::vector<std::vector<uint8_t>> requests;
  for (size_t n : lengths) {
    std::vector<uint8_t> body(n);
    // The pattern starts from the length, so requests of nearby lengths differ from their first
    // body byte and one cannot pass for another.
    for (size_t i = 0; i < n; ++i) body[i] = static_cast<uint8_t>(n + i * 5);
    requests.push_back(Wire().record(11101, 113, Wire().raw(body)).b);
  }
  for (const std::vector<uint8_t>& r : requests) ASSERT_EQ(c.transact(11101, r), 22101) << r.size();
  // Each request is sealed ahead as next in one round and sent as now in the following one. The
  // last request is only ever sealed here, not sent, so the loop stops one short.
  for (size_t i = 0; i + 1 < requests.size(); ++i) {
    BlobRef now(requests[i].data(), static_cast<int32_t>(requests[i].size()));
    BlobRef next(requests[i + 1].data(), static_cast<int32_t>(requests[i + 1].size()));
    ASSERT_EQ(c.client->TransactAhead(11101, &now, &next, c.reply, 5000), 22101) << requests[i].size();
  }
  const std::vector<PeerCommand> got = peer.Commands();
  // 41 short and 7 long lengths make 48 requests: 48 from the first loop and 47 from the second
  // give 95. Entry 48 is therefore request 0 again, which the modulo below maps back.
  ASSERT_EQ(got.size(), 2 * requests.size() - 1);
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_TRUE(got[i].request == requests[i % requests.size()]) << i;
  }
}

TEST(TxnLoopback, TransactionIdsArePositiveAndVary) {
  int32_t first = newTransactionId();
  bool varied = false;
  for (int i = 0; i < 1000; ++i) {
    const int32_t id = newTransactionId();
    // Zero is ruled out as well as negative values, and fetchId below relies on that when it
    // returns 0 for a failure.
    ASSERT_GT(id, 0);
    // Repeats among the ids are allowed; one that differs from the first is enough.
    varied |= id != first;
  }
  EXPECT_TRUE(varied);
}

// A raw client that writes envelopes by hand from the wire description and
// reads the server's replies.
class RawClient {
 public:
  explicit RawClient(int port) {
    char text[256];
    socket_.reset(connectSHPSocket("127.0.0.1", port, text, sizeof text));
  }
  // Sends the frame and returns the reply's id and decrypted record bytes;
  // split, the frame goes in two parts, the second a while after the first.
  int32_t exchange(uint32_t type, const std::vector<uint8_t>& payload, std::vector<uint8_t>& reply, bool seal = true,
                   bool split = false) {
    BlobRef plain(payload.data(), static_cast<int32_t>(payload.size()));
    // With seal off the payload goes out as it is, which the forwarded error frame needs.
    CountedPtr<Blob> sealed(seal ? aesEncryptBlob(&plain) : newBlobImplCopy(&plain));
    char text[256];
    if (split ? !sendSplit(type, sealed.get()) : !socket_->Send(type, sealed->Data(), sealed->Size(), text, sizeof text))
      return -1;
    // A send that fails, or no complete reply within 5 seconds, gives -1 and leaves the caller's
    // reply as it was.
    CountedPtr<SHPResult> r(socket_->Result(5000));
    if (r->GetState() != kSHPComplete) return -1;
    BlobRef got(r->Data(), r->GetLength());
    // The reply is decrypted whatever its id, so this suits encrypted replies. The fill of the
    // last block stays in, which is why callers compare with padded().
    CountedPtr<Blob> open(aesDecryptBlob(&got));
    reply.assign(open->Data(), open->Data() + open->Size());
    return static_cast<int32_t>(r->GetType());
  }
  int32_t fetchId() {
    std::vector<uint8_t> reply;
    // The id follows the 12-byte record header, so at least 16 bytes are needed. A failure gives
    // 0, which callers catch by asserting that the id is above zero.
    if (exchange(101, Wire().record(101, 101, Wire()).b, reply) != 101 || reply.size() < 16) return 0;
    return static_cast<int32_t>(reply[12] | (reply[13] << 8) | (reply[14] << 16) | (reply[15] << 24));
  }

 private:
  bool sendSplit(uint32_t type, Blob* sealed) {
    std::vector<uint8_t> wire(12);
    // The header states the full sealed size although half the frame follows at first, so the
    // receiver has to wait for the rest.
    shpWriteHeader(wire.data(), type, sealed->Size());
    wire.insert(wire.end(), sealed->Data(), sealed->Data() + sealed->Size());
    const size_t first = wire.size() / 2;
    char text[256];
    if (!socket_->SendRaw(wire.data(), static_cast<int32_t>(first), text, sizeof text)) return false;
    // The pause gives the server time to take in the first half by itself; without it both halves
    // could arrive in one read.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return socket_->SendRaw(wire.data() + first, static_cast<int32_t>(wire.size() - first), text, sizeof text);
  }

  CountedPtr<SHPSocket> socket_;
};

// Builds the envelope from the inside out: the header record with id, sum and client text is
// scrambled into a container, then container and request each go into a record behind their size,
// and record 3010 encloses both. Id and sum are taken as given, so a test can pass wrong ones.
std::vector<uint8_t> handEnvelope(int32_t id, uint32_t sum, const std::vector<uint8_t>& request, bool damage = false) {
  const std::vector<uint8_t> h = Wire().record(3011, 101, Wire().i32(id).u32(sum).fixed("raw", 64)).b;
  int32_t size = 0;
  std::unique_ptr<uint8_t[]> c(ScrambledContainer::Encode(h.data(), static_cast<int32_t>(h.size()), &size));
  std::vector<uint8_t> container(c.get(), c.get() + size);
  // Flips all eight bits of one byte, so the container surely differs from what was encoded, while
  // its size stays right.
  if (damage) container[30] ^= 0xFF;
  return Wire()
      .record(3010, 101,
              Wire()
                  .record(3011, 101, Wire().u32(static_cast<uint32_t>(size)).raw(container))
                  .record(3012, 101, Wire().u32(static_cast<uint32_t>(request.size())).raw(request)))
      .b;
}

// Covers the request record alone, without envelope or padding, and wraps modulo 2^32. An empty
// request gives 5381, and a single byte 1 gives 5381 * 33 + 1 = 177574.
uint32_t djb2(const std::vector<uint8_t>& b) {
  uint32_t h = 5381;
  for (uint8_t x : b) h = h * 33 + x;
  return h;
}

// The reply to a refused envelope: a record with id 10, the fixed code 121001 and the reason,
// padded as it comes out of decryption.
std::vector<uint8_t> txnError(const char* text) {
  return padded(Wire().record(10, 101, Wire().i32(121001).text(text)).b);
}

TEST(TxnServer, ChecksEveryEnvelopeBeforeTheHandler) {
  ShpServerPeer peer([](const PeerCommand&) { return PeerReply::done(); });
  RawClient raw(peer.Port());
  std::vector<uint8_t> reply;
  const std::vector<uint8_t> request = ping();
  // Before any id was handed out no id is valid.
  ASSERT_EQ(raw.exchange(11145, handEnvelope(0, djb2(request), request), reply), 10);
  EXPECT_EQ(reply, txnError("invalid transaction ID"));
  const int32_t id = raw.fetchId();
  ASSERT_GT(id, 0);
  ASSERT_EQ(raw.exchange(11145, handEnvelope(id + 1, djb2(request), request), reply), 10);
  EXPECT_EQ(reply, txnError("invalid transaction ID"));
  // The id is right here and the sum is off by one, so the refusal can come only from the
  // checksum.
  ASSERT_EQ(raw.exchange(11145, handEnvelope(id, djb2(request) + 1, request), reply), 10);
  EXPECT_EQ(reply, txnError("invalid checksum"));
  ASSERT_EQ(raw.exchange(11145, handEnvelope(id, djb2(request), request, true), reply), 10);
  EXPECT_EQ(reply, txnError("Header Read Error"));
  // Three bytes cannot hold even the 12-byte header of the outer record.
  ASSERT_EQ(raw.exchange(11145, {1, 2, 3}, reply), 10);
  EXPECT_EQ(reply, txnError("Header Read Error"));
  EXPECT_TRUE(peer.Commands().empty());
  // The same id on the same connection still works after the refusals, so a refused envelope uses
  // up neither of them.
  ASSERT_EQ(raw.exchange(11145, handEnvelope(id, djb2(request), request), reply), 22101);
  ASSERT_EQ(peer.Commands().size(), 1u);
  EXPECT_EQ(peer.Commands()[0].clientText, "raw");
}

// Requests and replies long enough to travel in pieces, each encrypted as
// it goes: the server decrypts and checks a request sealed whole by hand,
// a hand decryption of the whole reply gives its record, and our client's
// requests and replies cross as they stand.
TEST(TxnServer, LongRequestsAndRepliesCrossWhole) {
  auto body = [](size_t n, uint8_t seed) {
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 11);
    return b;
  };
  ShpServerPeer peer([](const PeerCommand& c) {
    // The reply: the request's record, its bytes turned.
    std::vector<uint8_t> reply = c.request;
    // Inverting changes every byte, the record's header included, so a reply that merely echoed
    // the request could not pass. The length stays the same.
    for (uint8_t& b : reply) b = static_cast<uint8_t>(~b);
    return PeerReply::data(reply);
  });
  RawClient raw(peer.Port());
  const int32_t id = raw.fetchId();
  ASSERT_GT(id, 0);
  // A second connection with its own id. Both clients wait for each reply before the next request,
  // so the peer records the commands in the order of the calls.
  Client ours(peer.Port());
  size_t asked = 0;
  for (size_t n : {16000u, 16371u, 70000u, 65536u, 1000000u}) {
    const std::vector<uint8_t> request = Wire().record(11101, 113, Wire().raw(body(n, static_cast<uint8_t>(n)))).b;
    std::vector<uint8_t> turned = request;
    for (uint8_t& b : turned) b = static_cast<uint8_t>(~b);
    std::vector<uint8_t> reply;
    ASSERT_EQ(raw.exchange(11101, handEnvelope(id, djb2(request), request), reply), 11101) << n;
    EXPECT_TRUE(reply == padded(turned)) << n;
    // Summed as it comes in parts: a wrong sum is still found, a right one
    // still passes.
    ASSERT_EQ(raw.exchange(11101, handEnvelope(id, djb2(request) + 1, request), reply, true, true), 10) << n;
    EXPECT_EQ(reply, txnError("invalid checksum")) << n;
    ASSERT_EQ(raw.exchange(11101, handEnvelope(id, djb2(request), request), reply, true, true), 11101) << n;
    asked += 1;
    ASSERT_EQ(ours.transact(11101, request), 11101) << n;
    EXPECT_TRUE(ours.bytes() == padded(turned)) << n;
    asked += 2;
    // Three commands a round reach the handler: the whole one by hand, the split one with the
    // right sum, and our client's. The one with the wrong sum must not count, or the total would
    // run ahead of asked.
    ASSERT_EQ(peer.Commands().size(), asked);
    EXPECT_TRUE(peer.Commands()[asked - 3].request == request) << n;
    EXPECT_TRUE(peer.Commands()[asked - 2].request == request) << n;
    EXPECT_TRUE(peer.Commands()[asked - 1].request == request) << n;
  }
}

TEST(TxnServer, ForwardedErrorIsAnsweredAsATransactionError) {
  ShpServerPeer peer([](const PeerCommand&) { return PeerReply::done(); });
  RawClient raw(peer.Port());
  std::vector<uint8_t> reply;
  const std::string text = "relay lost the controller";
  std::vector<uint8_t> frame(text.begin(), text.end());
  // The text travels with its terminating zero and, through the false below, without encryption.
  // The answer to it is encrypted like any other transaction error.
  frame.push_back(0);
  ASSERT_EQ(raw.exchange(2, frame, reply, false), 10);
  EXPECT_EQ(reply, txnError("relay lost the controller"));
}

}  // namespace
