// Any reply record through each reader of the SHP command set: every
// reader starts afresh on the same bytes; the CtrlStatus record is read at
// whatever version the bytes carry, and the history reply's length and blob
// are opened as a history.
#include <array>
#include <cstdint>
#include <vector>

#include "Hist/histblob.h"
#include "RemoteNetworkControllerIntf/shpreplies.h"
#include "qvtoolslib/blob.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/pstream.h"

namespace {

// Runs the reply readers one after another over the same blob, each call of withReader giving its
// lambda a new pStreamR. Decoded values are mostly dropped and no result is checked, so a run
// fails only by crashing or by a sanitizer report. The history reply goes one step further and is
// opened and queried.
template <class F>
void withReader(Blob* blob, F read) {
  pStreamR r(blob);
  read(r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The shift binds before the comparison: inputs above 1048576 bytes are skipped, which also
  // keeps the casts to int32_t exact.
  if (size > 1 << 20) return 0;
  BlobRef blob(data, static_cast<int32_t>(size));
  withReader(&blob, [](pStreamR& r) {
    ShpChunkReply c;
    readGetDefReply(r, c);
  });
  withReader(&blob, [](pStreamR& r) {
    // These three share one reader, so the byte and integer reads carry on from wherever the read
    // before them left r.
    float f;
    uint8_t b;
    uint32_t u;
    readFloatReply(r, f);
    readByteReply(r, b);
    readUIntReply(r, u);
  });
  withReader(&blob, [](pStreamR& r) {
    CountedPtr<Blob> history;
    // The history is opened only when the reader reports success.
    if (readLengthBytesReply(r, history)) {
      CountedPtr<HistData> h(openHistDataBlob(history));
      if (h) {
        // Segment 0 is asked for its record count only if there is a segment; the volatile keeps
        // the result from being optimised away.
        volatile int32_t n = h->GetSegmentCount() > 0 ? h->GetRecordCount(0) : 0;
        (void)n;
      }
    }
  });
  withReader(&blob, [](pStreamR& r) {
    DeviceIdentRecord d;
    readIdentReply(r, d);
  });
  withReader(&blob, [](pStreamR& r) {
    FlashState v;
    readFlashStatusReply(r, v);
  });
  withReader(&blob, [](pStreamR& r) {
    char text[64];
    readTextReply(r, text, sizeof text);
  });
  withReader(&blob, [](pStreamR& r) {
    SYSTEMTIME t;
    readRTCReply(r, t);
  });
  withReader(&blob, [](pStreamR& r) {
    CtrlStatus s;
    readCtrlStatusReply(r, s);
  });
  withReader(&blob, [](pStreamR& r) {
    char text[32];
    WeatherCurrentRec c;
    readCurrentWeatherReply(r, text, sizeof text, c);
  });
  withReader(&blob, [](pStreamR& r) {
    char text[32];
    WeatherForecastRec f;
    readForecastWeatherReply(r, text, sizeof text, f);
  });
  withReader(&blob, [](pStreamR& r) {
    PreConfigRecord p;
    readPreconfigReply(r, p);
  });
  // The CountedPtr holds the returned result, so it is released when the lambda ends.
  withReader(&blob, [](pStreamR& r) { CountedPtr<MBResult> m(readMBResultReply(r)); });
  withReader(&blob, [](pStreamR& r) {
    std::vector<float> v;
    readValuesReply(r, 8, v);
  });
  withReader(&blob, [](pStreamR& r) {
    std::vector<float> v;
    int32_t n = 0;
    readCountedValuesReply(r, 64, n, v);
  });
  withReader(&blob, [](pStreamR& r) {
    std::vector<uint8_t> v;
    int32_t n = 0;
    readCountedBytesReply(r, 64, n, v);
  });
  withReader(&blob, [](pStreamR& r) {
    ShpUploadStatus u;
    readUploadStatusReply(r, u);
  });
  int32_t version = 0;
  // Unlike the others, this reader takes the raw bytes and their length, not a pStreamR.
  readControllerNameReply(1000, data, static_cast<int32_t>(size), version);
  return 0;
}
