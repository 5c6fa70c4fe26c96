// Reading the VeyNet service's answer to a write, and masking the secrets
// (the login digests and the session id) out of every text that is logged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct VeyNetAnswer {
  enum Kind { kAccessDenied, kError, kReply, kUnknown };
  Kind kind = kUnknown;
  std::string error;           // kError: the service's text
  std::vector<uint8_t> frame;  // kReply: the decoded bytes, at most 1024
  std::vector<uint8_t> pdu;    // kReply: the reply PDU, at most 256 bytes
};

// "Access denied" anywhere in the text wins; then a string at "error", then
// a string at "responseData" (hexadecimal). The PDU follows the 7-byte
// header in device mode and lies between the address and the CRC in driver
// mode; a reply too short for that has an empty PDU.
VeyNetAnswer readVeyNetAnswer(const char* text, bool deviceMode);

// The text with the value of every "user=" parameter and every copy of the
// session id (plain or percent-encoded) replaced by "****".
std::string maskVeyNetSecrets(const char* text, const char* sessionId);
