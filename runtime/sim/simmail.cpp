/*
 * Fills block values into a mail's message, builds the form body that carries it, and reads from
 * the tool settings where the mail service is. Expansion has to come before encoding, since
 * urlEncode turns the '%' that starts a token into "%25". mailBody encodes its four fields itself
 * and expects them plain. No state is kept between calls.
 */
#include "runtime/sim/simmail.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qvtoolslib/toolsettings.h"

std::string expandMailMessage(const char* message, const std::vector<MailBlockText>& blocks) {
  std::string text = message != nullptr ? message : "";
  const size_t capacity = text.size() + 256;
  for (const MailBlockText& b : blocks) {
    const std::string token = "%" + b.name;
    char number[64];
    // A float of 21.5 with units "C" goes in as " 21.500000C ". The largest float takes 47
    // characters with its sign, so number holds any value.
    std::snprintf(number, sizeof number, "%f", static_cast<double>(b.value));
    std::string inserted = " ";
    inserted += number;
    inserted += b.units;
    inserted += ' ';
    size_t from = 0;
    for (size_t at = text.find(token, from); at != std::string::npos; at = text.find(token, from)) {
      text = text.substr(0, at) + inserted + text.substr(at + token.size());
      if (text.size() > capacity - 1) text.resize(capacity - 1);
      from = at + inserted.size();
      // A cut can leave from at or past the end, and then nothing is left to search for this
      // block.
      if (from >= text.size()) break;
    }
  }
  return text;
}

std::string urlEncode(const char* text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  if (text == nullptr) return out;
  for (const char* p = text; *p != '\0'; ++p) {
    // Unsigned, so that a byte such as 0xE9 gives "%e9"; a negative char would index before kHex.
    const unsigned char c = static_cast<unsigned char>(*p);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::string mailBody(const char* message, const char* subject, const char* to, const char* from) {
  // Sized from the encoded fields, so no escape is ever cut.
  return "msg=" + urlEncode(message) + "&subject=" + urlEncode(subject) + "&emailto=" + urlEncode(to) +
         "&emailfrom=" + urlEncode(from);
}

namespace {

// A whole number setting within [low, high], else def.
int readNumber(const char* name, int def, int low, int high) {
  char text[32];
  readToolSetting("Mail", name, "", text, sizeof text);
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // Empty text, trailing characters ("60s") and values out of range all give def; nothing is
  // clamped. A number too long for strtol comes back as the limit of long, which is out of range
  // too.
  if (text[0] == '\0' || end == text || *end != '\0' || v < low || v > high) return def;
  return static_cast<int>(v);
}

}  // namespace

MailConfig readMailConfig() {
  MailConfig config;
  char text[256];
  config.host = readToolSetting("Mail", "Host", "localhost", text, sizeof text);
  // The prefix only picks the default port here and stays in config.host.
  const bool tls = config.host.rfind("https://", 0) == 0;
  config.port = readNumber("Port", tls ? 443 : 80, 1, 65535);
  config.senderDomain = readToolSetting("Mail", "SenderDomain", "localhost", text, sizeof text);
  config.intervalSec = readNumber("IntervalSec", 60, 0, 7 * 86400);
  return config;
}
