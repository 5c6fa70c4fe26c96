// The transaction envelope that carries every request to a network-
// controller server: record 3010 version 101 holding child 3011 {u32 n,
// n bytes of a scrambled container around the 84-byte header record} and
// child 3012 {u32 m, the m bytes of the request record}. The whole
// envelope is then AES-128-CBC encrypted with the tools cipher. The DJB2
// sum and the cipher keep the wire compatible with the servers; neither is
// a protection against anyone who knows the protocol.
#pragma once

#include <cstdint>

#include "qvtoolslib/blob.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/pstream.h"

constexpr int32_t kTxnEnvelopeTag = 3010;
constexpr int32_t kTxnHeaderTag = 3011;
constexpr int32_t kTxnPayloadTag = 3012;
constexpr int32_t kTxnRecordVersion = 101;
constexpr int32_t kTxnHeaderRecordSize = 84;
constexpr int32_t kTxnHeaderBufferSize = 128;
constexpr int32_t kTxnContainerMax = 512;
constexpr int32_t kTxnClientTextSize = 64;

// The checks' texts, answered in an error record 10 {121001, text}.
inline constexpr const char kTxnHeaderReadError[] = "Header Read Error";
inline constexpr const char kTxnInvalidId[] = "invalid transaction ID";
inline constexpr const char kTxnInvalidChecksum[] = "invalid checksum";

struct TransactionHeader {
  int32_t id = 0;
  int32_t checksum = 0;
  char clientText[kTxnClientTextSize] = {};  // at most 63 characters
};

// The request for the transaction id: an empty record 101 version 101.
void storeTxIdRequest(uint8_t (&out)[kRecordHeaderSize]);

// DJB2 over the request record's bytes: 5381, then h * 33 + b, wrapping.
uint32_t payloadChecksum(const uint8_t* bytes, int32_t n);

// The same sum over bytes that come in runs: after Add of runs in turn,
// Value is payloadChecksum of them all.
class PayloadSum {
 public:
  void Add(const uint8_t* bytes, int32_t n);
  uint32_t Value() const;

 private:
  static constexpr int kBlock = 256;  // bytes summed a step, in groups of four
  uint32_t h_ = 5381;
  uint32_t lanes_[kBlock / 4] = {};
  uint8_t carry_[kBlock] = {};  // the bytes of a block not yet whole
  int32_t carried_ = 0;
};

// Copies at most 63 characters of text into the header's client text.
void setHeaderClientText(TransactionHeader& header, const char* text);

// The header record 3011 into the buffer; returns its size (84).
int32_t writeTransactionHeader(const TransactionHeader& header, uint8_t (&buffer)[kTxnHeaderBufferSize]);

// Empties the stream and writes the envelope of a request into it; false
// when the container cannot be made.
bool writeTransactionEnvelope(bStreamPlus* stream, const TransactionHeader& header, const uint8_t* payload,
                              int32_t length);
// The same envelope with room for length payload bytes left unwritten, for
// the caller to fill: the payload's offset in the stream, -1 when the
// container or the room cannot be made.
int32_t writeTransactionEnvelopeRoom(bStreamPlus* stream, const TransactionHeader& header, int32_t length);

// The written envelope zero-filled to the cipher's blocks, still plain:
// the count of bytes the cipher is to run over, 0 on a failure.
int32_t padEnvelope(bStreamPlus* stream);

// The server's reading of a decrypted envelope, child by child from the
// envelope reader's position. False on any fault.
bool readTransactionHeader(pStreamR& envelope, TransactionHeader& out);
// With the counted blob that the envelope reads from, the payload is a view
// into it that keeps it alive; without, a copy.
bool readTransactionPayload(pStreamR& envelope, CountedPtr<Blob>& out, const CountedPtr<Blob>& holder = {});
// Null when the header holds the connection's id and the payload's sum;
// else the text to answer.
const char* checkTransactionHeader(const TransactionHeader& header, int32_t connectionId, Blob* payload);
// The same with the payload's sum already taken.
const char* checkTransactionHeader(const TransactionHeader& header, int32_t connectionId, uint32_t payloadSum);
// A request's payload summed while the request is decrypted as it comes:
// once the envelope's first bytes tell where the payload lies, what is
// decrypted of it is summed while the rest is on its way.
class ArrivingPayloadSum {
 public:
  // The frame's encrypted bytes (sealed, length) were told from `from` on
  // (0 starts a frame); plain and have: what is decrypted of it so far.
  // Bytes told out of turn, or of another frame, end the running sum.
  void Arrived(const uint8_t* sealed, int32_t from, int32_t length, const uint8_t* plain, int32_t have);
  // The sum of the payload that the envelope's readers found in plain, the
  // decryption of the frame (sealed, length): the running sum finished
  // when it is that frame's and the payload lies where it was summed, else
  // a sum over the payload now. Ends the frame.
  uint32_t Finish(const uint8_t* sealed, int32_t length, const uint8_t* plain, Blob* payload);
  // The frame was received; no sum of it is asked.
  void End() { plain_ = nullptr; }

 private:
  PayloadSum sum_;
  const uint8_t* sealed_ = nullptr;
  int32_t sealedLength_ = 0;
  const uint8_t* plain_ = nullptr;  // null outside a frame told from its start
  int32_t at_ = -1;                 // the payload's place, -1 before it is known
  int32_t length_ = 0;
  int32_t summed_ = 0;
};

// Where the payload lies in an envelope's first have plaintext bytes, as
// the readers above would find it: true, with its offset and length, once
// the bytes before it are there and their tags are the envelope's. A
// caller compares the place with what the readers found in the end.
bool locateTransactionPayload(const uint8_t* plain, int32_t have, int32_t& at, int32_t& length);
