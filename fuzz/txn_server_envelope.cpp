// Any frame payload as the transaction server reads it: decrypted, then the
// envelope's header (scrambled container) and payload records, then the
// checks. The same bytes are also read as an already decrypted envelope, so
// the record readers see the fuzzer's bytes directly.
#include <cstdint>

#include "RemoteQV/txnenvelope.h"
#include "qvtoolslib/aesblob.h"
#include "qvtoolslib/blob.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/pstream.h"

namespace {

void readEnvelope(Blob* plain) {
  pStreamR envelope(plain);
  if (envelope.IsEmpty()) return;
  TransactionHeader header;
  if (!readTransactionHeader(envelope, header)) return;
  CountedPtr<Blob> payload;
  if (!readTransactionPayload(envelope, payload)) return;
  volatile const char* verdict = checkTransactionHeader(header, 1000, payload.get());
  (void)verdict;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  BlobRef bytes(data, static_cast<int32_t>(size));
  readEnvelope(&bytes);
  CountedPtr<Blob> plain(aesDecryptBlob(&bytes));
  if (plain) readEnvelope(plain.get());
  return 0;
}
