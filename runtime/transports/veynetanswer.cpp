/*
 * Sorts a server's answer text into denied, error, reply or unknown, and masks session details in
 * text meant for the log. A reply's hex field becomes the whole frame and the PDU cut from it.
 */
#include "runtime/transports/veynetanswer.h"

#include <cstring>
#include <memory>

#include "qvtoolslib/httpclient.h"
#include "qvtoolslib/jsoninterp.h"
#include "qvtoolslib/textutil.h"

namespace {

constexpr int kFieldSize = 1024;
constexpr int kMaxPdu = 256;
constexpr char kMask[] = "****";

void replaceAll(std::string& text, const std::string& secret) {
  if (secret.empty()) return;
  // The search resumes behind the mask, so a secret that is itself part of the mask cannot loop
  // forever.
  for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + sizeof kMask - 1)) {
    text.replace(at, secret.size(), kMask);
  }
}

bool valueEnds(char c) { return c == '&' || c == '"' || c == '\'' || c == ' ' || c == '\0'; }

}  // namespace

VeyNetAnswer readVeyNetAnswer(const char* text, bool deviceMode) {
  VeyNetAnswer a;
  if (text == nullptr) return a;
  if (std::strstr(text, "Access denied") != nullptr) {
    a.kind = VeyNetAnswer::kAccessDenied;
    return a;
  }
  std::unique_ptr<JsonInterpreter> json(newJsonInterpreter(text));
  if (!json) return a;
  char field[kFieldSize] = "";
  const char* why = nullptr;
  if (json->GetString("error", field, sizeof field, &why)) {
    a.kind = VeyNetAnswer::kError;
    a.error = field;
    return a;
  }
  if (!json->GetString("responseData", field, sizeof field, &why)) return a;
  a.kind = VeyNetAnswer::kReply;
  uint8_t bytes[kFieldSize];
  const int n = hexToBytes(bytes, sizeof bytes, field, static_cast<int>(std::strlen(field)));
  a.frame.assign(bytes, bytes + n);
  const int offset = deviceMode ? 7 : 1;
  // Device mode drops the 7 header bytes; driver mode drops the address and 2 CRC bytes, so 8
  // bytes leave a PDU of 5. A shorter frame leaves the PDU empty.
  int length = deviceMode ? n - 7 : n - 3;
  if (length > kMaxPdu) length = kMaxPdu;
  if (length > 0) a.pdu.assign(bytes + offset, bytes + offset + length);
  return a;
}

std::string maskVeyNetSecrets(const char* text, const char* sessionId) {
  std::string out = text != nullptr ? text : "";
  for (size_t at = out.find("user="); at != std::string::npos; at = out.find("user=", at + 1)) {
    size_t end = at + 5;
    while (end < out.size() && !valueEnds(out[end])) ++end;
    out.replace(at + 5, end - at - 5, kMask);
  }
  if (sessionId != nullptr && sessionId[0] != '\0') {
    // The id is masked both as it stands and as paths carry it, percent-encoded.
    replaceAll(out, sessionId);
    replaceAll(out, percentEncode(sessionId));
  }
  return out;
}
