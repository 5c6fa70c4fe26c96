// The e-mail block's message: tokens "%" + block name replaced by the
// block's value and units, form encoding of the fields, the POST body, and
// where the mail service is (settings of the key Mail).
#pragma once

#include <string>
#include <vector>

// What a message may name of one block of the device.
struct MailBlockText {
  std::string name;
  float value = 0.0f;
  std::string units;
};

// The service path that takes a message.
constexpr const char kMailPostPath[] = "/mail_itPOST.php";

// Replaces, block by block in block order, each occurrence of "%" + name by
// " <value as %f><units> ". The text holds at most the message's length +
// 255 characters (longer is cut). The search goes on after the inserted
// text, so a units text that holds a token is not expanded again.
std::string expandMailMessage(const char* message, const std::vector<MailBlockText>& blocks);

// Form encoding: letters, digits and "-._~" stay, a space becomes '+', any
// other byte "%xx" in lowercase hexadecimal.
std::string urlEncode(const char* text);

// "msg=..&subject=..&emailto=..&emailfrom=.." of the encoded fields.
std::string mailBody(const char* message, const char* subject, const char* to, const char* from);

struct MailConfig {
  std::string host = "localhost";  // "name" (plain HTTP) or "https://name"
  int port = 80;                   // 443 by default for an https host
  std::string senderDomain = "localhost";
  int intervalSec = 60;            // at most one message per block in this time
};

// The settings Host, Port, SenderDomain and IntervalSec of the key Mail
// over their defaults.
MailConfig readMailConfig();
