// The web viewer site peer: files, the session pages and the data requests.
#include "testing/webviewersite.h"

#include <openssl/evp.h>

#include <cstdio>

namespace {

// Goes by the end of the name, case included. The length is compared first, since name.size() -
// ext.size() would wrap for a name shorter than the extension.
const char* contentTypeOf(const std::string& name) {
  const struct {
    const char* ext;
    const char* type;
  } types[] = {{".htm", "text/html"},     {".js", "application/javascript"}, {".svg", "image/svg+xml"},
               {".css", "text/css"},      {".txt", "text/plain"}};
  for (const auto& t : types) {
    const std::string ext = t.ext;
    if (name.size() >= ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0) return t.type;
  }
  return "application/octet-stream";
}

// The value of `key` in "a=1&key=2" (empty when absent).
std::string queryValue(const std::string& query, const std::string& key) {
  size_t at = 0;
  while (at <= query.size()) {
    // Without a further '&' find gives npos, which min turns into the end of the query; `at` then
    // becomes size + 1 and ends the loop.
    const size_t end = std::min(query.find('&', at), query.size());
    const std::string part = query.substr(at, end - at);
    // Comparing with the '=' included keeps "hash" from matching "hashes=1". The first match wins,
    // and the value is returned as sent, without percent-decoding.
    if (part.compare(0, key.size() + 1, key + "=") == 0) return part.substr(key.size() + 1);
    at = end + 1;
  }
  return "";
}

// Escapes just the quote and the backslash, so the text must hold no line break.
std::string jsQuoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

// Every byte percent-encoded: the page stays ASCII and decodeURIComponent
// gives back the UTF-8 text.
std::string uriEncoded(const std::string& s) {
  std::string out;
  char three[4];
  // The bytes must be unsigned: 0xC3 prints as "%C3", while a negative char would widen to
  // FFFFFFC3 and be cut to "%FF" by the buffer.
  for (unsigned char c : s) {
    std::snprintf(three, sizeof three, "%%%02X", c);
    out += three;
  }
  return out;
}

// The chart library as far as the pages use it: the loader, data tables,
// number formats and line charts, which keep what they were asked to draw
// in window.stubCharts[division id] and write a line into the division.
const char kChartLoaderStub[] = R"JS(
window.stubCharts = {};
window.google = window.google || {};
google.charts = {
  loaded: null,
  load: function (version, options) { google.charts.loaded = {version: version, options: options}; },
  setOnLoadCallback: function (cb) { setTimeout(cb, 0); }
};
google.visualization = {
  DataTable: function () {
    this.columns = [];
    this.rows = [];
    this.formats = {};
    this.addColumn = function (type, label) { this.columns.push([type, label]); };
    this.addRow = function (row) {
      if (row.length != this.columns.length) throw new Error('row of ' + row.length + ' cells');
      this.rows.push(row);
    };
  },
  NumberFormat: function (options) {
    this.format = function (table, column) { table.formats[column] = options; };
  },
  LineChart: function (element) {
    this.draw = function (table, options) {
      window.stubCharts[element.id] = {columns: table.columns, rows: table.rows, formats: table.formats,
                                       options: options};
      element.textContent = 'chart ' + element.id + ': ' + table.rows.length + ' rows';
    };
  }
};
)JS";

}  // namespace

WebViewerSite::WebViewerSite(std::map<std::string, std::string> files, Session session)
    : files_(std::move(files)), session_(std::move(session)) {
  // Set before the server starts, since a request may come at once and calling an empty
  // std::function throws. Until a test scripts them, history requests get 200 and an empty body.
  hist_ = [](int) { return Canned{200, ""}; };
  server_ = std::make_unique<HttpTestServer>([this](const HttpTestServer::Request& r) { return answer(r); });
}

// The server goes first, while the members that answer uses still exist.
WebViewerSite::~WebViewerSite() { server_.reset(); }

void WebViewerSite::setPointReply(Canned reply) {
  std::lock_guard<std::mutex> l(m_);
  point_ = std::move(reply);
}

void WebViewerSite::setHistReply(std::function<Canned(int)> reply) {
  std::lock_guard<std::mutex> l(m_);
  hist_ = std::move(reply);
}

void WebViewerSite::setSetReply(Canned reply) {
  std::lock_guard<std::mutex> l(m_);
  set_ = std::move(reply);
}

// n comes back as 32 for SHA-256, and each byte gives two digits, leading zero kept, so the result
// compares directly with a hash in lowercase hex.
std::string WebViewerSite::sha256(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(text.data(), text.size(), digest, &n, EVP_sha256(), nullptr);
  std::string hex;
  char two[3];
  for (unsigned i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, "%02x", digest[i]);
    hex += two;
  }
  return hex;
}

// Wakes all waiters, as each may wait for another kind or count.
void WebViewerSite::record(Seen s) {
  std::lock_guard<std::mutex> l(m_);
  seen_.push_back(std::move(s));
  changed_.notify_all();
}

std::vector<WebViewerSite::Seen> WebViewerSite::seen() {
  std::lock_guard<std::mutex> l(m_);
  return seen_;
}

// Filters the copy that seen() returns, so m_ is not taken a second time here.
std::vector<WebViewerSite::Seen> WebViewerSite::seen(const std::string& kind) {
  std::vector<Seen> out;
  for (Seen& s : seen()) {
    if (s.kind == kind) out.push_back(s);
  }
  return out;
}

// Counts all requests of the kind since the site started, not just those after the call: to wait
// for one more, pass the number already seen plus one.
bool WebViewerSite::waitFor(const std::string& kind, size_t count, std::chrono::milliseconds deadline) {
  std::unique_lock<std::mutex> l(m_);
  return changed_.wait_for(l, deadline, [&] {
    size_t n = 0;
    for (const Seen& s : seen_) n += s.kind == kind ? 1 : 0;
    return n >= count;
  });
}

// "/QVPointData?Main&hash=H&conix=7": the hash covers "QVPointData?Main"
// followed by the transaction number and the secret; "/Logout?conix=7&hash=H"
// covers the number and the secret only.
WebViewerSite::Seen WebViewerSite::signedRequest(const std::string& kind, const std::string& target) {
  Seen s;
  s.kind = kind;
  s.target = target;
  // The hash and the connection number are read by name, so their order in the query does not
  // matter, but the signed text is whatever stands before "&hash=".
  const size_t q = target.find('?');
  const std::string query = q == std::string::npos ? "" : target.substr(q + 1);
  s.hash = queryValue(query, "hash");
  s.conIx = queryValue(query, "conix");
  const size_t h = target.find("&hash=");
  // The leading slash is not signed: in "/QVPointData?Main&hash=H" "&hash=" stands at 17, and the
  // 16 characters from 1 are "QVPointData?Main". Logout is named here because its target holds
  // "&hash=" too, though its hash covers no request text.
  s.signedText = kind == "Logout" || h == std::string::npos ? "" : target.substr(1, h - 1);
  // The number is not sent in the request, so it is found by trying: from 41 the numbers 41 to
  // 1040 are hashed. When none fits, tx stays -1; the request is answered all the same, and a test
  // sees the mismatch in seen().
  for (long t = session_.txId; t < session_.txId + 1000; ++t) {
    if (sha256(s.signedText + std::to_string(t) + session_.secret) == s.hash) {
      s.tx = t;
      break;
    }
  }
  return s;
}

HttpTestServer::Reply WebViewerSite::answer(const HttpTestServer::Request& request) {
  const std::string& target = request.path;
  const size_t q = target.find('?');
  // The target must begin with a slash. "/Login?home=Main" has its '?' at 6, and the 5 characters
  // from 1 give "Login".
  const std::string path = target.substr(1, q == std::string::npos ? std::string::npos : q - 1);
  HttpTestServer::Reply reply;
  reply.contentType = "text/plain";
  if (path == "QVPointData" || path == "QVSetData" || path == "QVHistData" || path == "Logout") {
    Seen s = signedRequest(path, target);
    // Logout keeps this reply; the three data requests replace it with their scripted ones.
    Canned c{200, "OK"};
    {
      std::lock_guard<std::mutex> l(m_);
      if (path == "QVPointData") c = point_;
      if (path == "QVSetData") c = set_;
    }
    if (path == "QVHistData") {
      // The graph's number is what follows the last comma of the signed text: an ending of ",2"
      // asks for graph 2. Without a comma the script gets -1.
      const size_t comma = s.signedText.rfind(',');
      c = hist_(comma == std::string::npos ? -1 : std::atoi(s.signedText.c_str() + comma + 1));
    }
    // Recorded before the reply goes out, so a client that has its answer is already in seen(),
    // and waitFor also notices requests that are left silent.
    record(s);
    reply.status = c.status;
    reply.body = c.body;
    reply.silent = c.silent;
    return reply;
  }
  // Unsigned requests are kept under their path without the query, with tx -1.
  record(Seen{path, target, "", "", "", -1});
  reply.contentType = "text/html";
  if (path == "Login") {
    const std::string home = q == std::string::npos ? "" : queryValue(target.substr(q + 1), "home");
    reply.body = "<!DOCTYPE html><html><head><title>Login</title></head><body>Sign in";
    // Without a home the page just says "Sign in" and stores no session.
    if (!home.empty()) {
      // The session must be stored before the home page loads, as its scripts sign with it. The
      // secret may hold UTF-8, so it travels percent-encoded and is decoded in the browser.
      // location.replace keeps the login page out of the history, so going back does not sign in
      // again.
      reply.body += "<script>sessionStorage.setItem('tx_id', " + jsQuoted(std::to_string(session_.txId)) +
                    ");sessionStorage.setItem('userttt', decodeURIComponent(" +
                    jsQuoted(uriEncoded(session_.secret)) +
                    "));sessionStorage.setItem('con_ix', " + jsQuoted(session_.conIx) + ");location.replace('./" +
                    home + ".htm');</script>";
    }
    reply.body += "</body></html>";
    return reply;
  }
  if (path == "charts/loader.js") {
    reply.contentType = "application/javascript";
    reply.body = kChartLoaderStub;
    return reply;
  }
  // Files are found by path without slash or query, so "Main.htm?x=1" serves "Main.htm".
  auto f = files_.find(path);
  if (f == files_.end()) {
    reply.status = 404;
    reply.body = "not found";
    return reply;
  }
  reply.contentType = contentTypeOf(path);
  reply.body = f->second;
  return reply;
}
