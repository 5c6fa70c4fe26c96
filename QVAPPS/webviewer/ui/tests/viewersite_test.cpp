// The site's addresses and the small text rules of the dialogs.
#include <gtest/gtest.h>

#include "QVAPPS/webviewer/ui/viewersite.h"

// Checks the text rules beneath the dialogs without opening one: building the base address,
// joining a site name to it, matching home pages to page names and remembering the password. Most
// checks are tables or lists of inputs beside the exact result expected.
TEST(ViewerSite, TheBaseAddressIsAnHttpAddressEndingInASlash) {
  struct Case {
    const char* domain;
    const char* base;
  } cases[] = {
      {"cloud.brackwen.example", "https://cloud.brackwen.example/"},
      {"https://web.example/viewers", "https://web.example/viewers/"},
      {"http://web.example/", "http://web.example/"},
      {"host.example  ", "https://host.example/"},
  };
  for (const Case& c : cases) EXPECT_EQ(viewerBaseAddressOf(c.domain), c.base) << c.domain;
}

// "Goto..." opens only the site under the base: the name is percent-encoded.
TEST(ViewerSite, TheSiteUrlKeepsTheNameUnderTheBase) {
  const std::string base = "https://web.example/v/";
  // url is compared only when opens is true. A name of ".." is encoded as %2E%2E so that it cannot
  // climb above the base, while the dot in "my.site" stays. Encoding goes byte by byte, so 0xE9
  // becomes %E9.
  struct Case {
    const char* site;
    bool opens;
    const char* url;
  } cases[] = {
      {"plant", true, "https://web.example/v/plant/"},
      {"my.site_1-x~", true, "https://web.example/v/my.site_1-x~/"},
      {"my site/../x", true, "https://web.example/v/my%20site%2F..%2Fx/"},
      {"..", true, "https://web.example/v/%2E%2E/"},
      {"a?b#c", true, "https://web.example/v/a%3Fb%23c/"},
      {"\xe9t\xe9", true, "https://web.example/v/%E9t%E9/"},
      {"", false, ""},
      {" ,\t", false, ""},
  };
  for (const Case& c : cases) {
    std::string url;
    EXPECT_EQ(viewerSiteUrl(base, c.site, url), c.opens) << c.site;
    if (c.opens) {
      EXPECT_EQ(url, c.url);
    }
  }
  std::string url;
  // A usable name does not help if the base has another scheme or lacks a host.
  EXPECT_FALSE(viewerSiteUrl("ftp://x/", "s", url));
  EXPECT_FALSE(viewerSiteUrl("https:///", "s", url));
  EXPECT_EQ(viewerSiteAddress(base, "my site"), "https://web.example/v/my site/");
}

// The part before ".htm" must equal the whole page name, so "Boil" does not match "Boiler.htm".
TEST(ViewerSite, AHomePageNamesThePageUpToItsFirstHtm) {
  EXPECT_TRUE(isHomePageOf("Boiler.htm", "Boiler"));
  EXPECT_TRUE(isHomePageOf("Boiler", "Boiler"));
  EXPECT_TRUE(isHomePageOf("Boiler.html", "Boiler"));
  EXPECT_FALSE(isHomePageOf("Boiler.htm", "Boil"));
  EXPECT_FALSE(isHomePageOf("Gone.htm", "Boiler"));
  EXPECT_FALSE(isHomePageOf("", "Boiler"));
}

TEST(ViewerSite, TheRememberedPasswordKeeps255Characters) {
  const std::string text(300, 'k');
  setWebViewerPassword(text.c_str());
  EXPECT_EQ(std::string(webViewerPassword()), text.substr(0, 255));
  // A null pointer clears the password, and reading it back gives an empty string, not null.
  setWebViewerPassword(nullptr);
  EXPECT_STREQ(webViewerPassword(), "");
}
