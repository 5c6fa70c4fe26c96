/*
 * Builds the viewer's web addresses and keeps the administrator password for the running program.
 * viewerBaseAddressOf turns a configured domain into a base that always ends in "/".
 * viewerSiteAddress joins base and site name as they stand, for display, while viewerSiteUrl
 * checks both and percent-encodes the name. The password sits in one buffer shared by the whole
 * process, so every dialog sees the value stored last.
 */
#include "QVAPPS/webviewer/ui/viewersite.h"

#include <cstring>

#include "model/oemconfig.h"
#include "qvtoolslib/textutil.h"

namespace {

char g_password[256] = {};

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Letters, digits and "-._~" stay; every other byte is %XX, so a site name
// cannot leave the base's folder or start a query or fragment.
std::string percentEncoded(const char* text) {
  static const char kHex[] = "0123456789ABCDEF";
  const bool allDots = std::strspn(text, ".") == std::strlen(text);
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    // Through unsigned char a byte above 0x7F stays positive, so both kHex indices lie in 0..15:
    // byte 0xE9 becomes "%E9".
    const auto c = static_cast<unsigned char>(*p);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '~' || (c == '.' && !allDots);
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

std::string viewerBaseAddressOf(const char* domain) {
  std::string base = domain != nullptr ? domain : "";
  while (!base.empty() && (base.back() == ' ' || base.back() == '\t')) base.pop_back();
  if (!startsWith(base, "http://") && !startsWith(base, "https://")) base = "https://" + base;
  if (base.back() != '/') base += '/';
  return base;
}

std::string viewerBaseAddress() { return viewerBaseAddressOf(oemViewerDomainName()); }

std::string viewerSiteAddress(const std::string& base, const char* site) {
  return base + (site != nullptr ? site : "") + "/";
}

bool viewerSiteUrl(const std::string& base, const char* site, std::string& url) {
  if (site == nullptr || isBlankText(site)) return false;
  const size_t scheme = startsWith(base, "https://") ? 8 : startsWith(base, "http://") ? 7 : 0;
  // A base without a host would put the site name in the host's place.
  if (scheme == 0 || base.size() <= scheme + 1 || base[scheme] == '/') return false;
  url = base + percentEncoded(site) + "/";
  return true;
}

const char* webViewerPassword() { return g_password; }

void setWebViewerPassword(const char* text) { copyString(g_password, text != nullptr ? text : "", sizeof g_password); }

bool isHomePageOf(const char* homePage, const char* pageName) {
  if (homePage == nullptr || pageName == nullptr) return false;
  const char* htm = std::strstr(homePage, ".htm");
  const size_t n = htm != nullptr ? static_cast<size_t>(htm - homePage) : std::strlen(homePage);
  // Comparing the lengths first stops a mere prefix from matching: "Main.htm" belongs to page
  // "Main", not to "Mai" or "Main2".
  return std::strlen(pageName) == n && std::strncmp(homePage, pageName, n) == 0;
}

// The size n includes the terminator: n = 8 and max = 20 keep at most 7 characters. Null text
// empties the field, and n = 0 leaves it untouched. strnlen reads no more than max characters, so
// text needs no terminator within them.
void copyCut(char* field, size_t n, const char* text, size_t max) {
  if (n == 0) return;
  size_t k = text != nullptr ? strnlen(text, max) : 0;
  if (k > n - 1) k = n - 1;
  if (k > 0) std::memcpy(field, text, k);
  field[k] = '\0';
}
