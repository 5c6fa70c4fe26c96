// The site of a web viewer: its address under the viewer web server's base
// address, the address "Goto..." may open, the administrator password the
// dialogs remember for the rest of the program run, and the small text
// rules of the dialogs.
#pragma once

#include <cstddef>
#include <string>

// The base address made of the OEM text `ViewerDomainName`: an http(s)
// address as it stands, a bare host name as "https://<host>/"; always
// ending in "/".
std::string viewerBaseAddressOf(const char* domain);
std::string viewerBaseAddress();
// "%s%s/": base and site name, as shown.
std::string viewerSiteAddress(const std::string& base, const char* site);
// The address "Goto..." opens: the site name percent-encoded under the
// base. False when the site name is blank or the base is no http(s)
// address (nothing is to be opened then).
bool viewerSiteUrl(const std::string& base, const char* site, std::string& url);

// The administrator password as last entered or changed; empty at start,
// never saved. 255 characters at most.
const char* webViewerPassword();
void setWebViewerPassword(const char* text);

// A page is a user's home page when its name equals the home page up to the
// first ".htm".
bool isHomePageOf(const char* homePage, const char* pageName);
// Copies at most max characters of text into an n-byte field.
void copyCut(char* field, size_t n, const char* text, size_t max);
