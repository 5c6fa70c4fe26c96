/*
 * Plays a viewer server in memory. The script returned by Script hands each command to
 * State::answer, which takes the mutex, gives out a queued failure if there is one and otherwise
 * reads the request through Fields and changes the site map. Replies are built with putWord,
 * putText and viewerRecord, the counterparts of that reader. Tests prepare sites and failures
 * through the public methods, which share the same state and mutex.
 */
#include "testing/remote/viewerserverpeer.h"

#include <deque>
#include <mutex>
#include <utility>

namespace {

constexpr int32_t kRefusal = 40015;
constexpr int32_t kAskAgain = 40016;

// Lowest byte first: 40008, hex 9C48, becomes 48 9C 00 00.
void putWord(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// The length counts the closing zero, so "abc" is written as 4, a, b, c, 0.
void putText(std::vector<uint8_t>& b, const std::string& t) {
  putWord(b, static_cast<uint32_t>(t.size() + 1));
  b.insert(b.end(), t.begin(), t.end());
  b.push_back(0);
}
// The header is 12 bytes, with the body's length at offset 8, so a body of 2 bytes makes a record
// of 14.
std::vector<uint8_t> viewerRecord(int32_t tag, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> r;
  putWord(r, static_cast<uint32_t>(tag));
  putWord(r, 101);
  putWord(r, static_cast<uint32_t>(body.size()));
  r.insert(r.end(), body.begin(), body.end());
  return r;
}

// A reader over a record's body; a field past the end reads as empty.
struct Fields {
  // Only a reference: the vector has to outlive the reader, which is why publish keeps each child
  // in a variable of its own.
  const std::vector<uint8_t>& b;
  size_t at;
  size_t end;

  static Fields body(const std::vector<uint8_t>& bytes) {
    Fields f{bytes, 0, 0};
    const uint32_t n = f.u32At(8);
    f.at = 12;
    // A length beyond the bytes present gives an empty body, not a shortened one: in a record of
    // 30 bytes, 18 sets end to 30 but 19 sets it to 12.
    f.end = bytes.size() >= 12 && n <= bytes.size() - 12 ? 12 + n : 12;
    return f;
  }
  uint32_t u32At(size_t i) const {
    if (i + 4 > b.size()) return 0;
    return uint32_t{b[i]} | uint32_t{b[i + 1]} << 8 | uint32_t{b[i + 2]} << 16 | uint32_t{b[i + 3]} << 24;
  }
  uint32_t u32() {
    if (at + 4 > end) {
      // Moving to the end makes the fields after a cut one read as empty too, instead of taking
      // leftover bytes for a value.
      at = end;
      return 0;
    }
    const uint32_t v = u32At(at);
    at += 4;
    return v;
  }
  uint8_t byte() { return at < end ? b[at++] : 0; }
  std::string text() {
    const uint32_t n = u32();
    if (n == 0 || n > end - at) {
      at = end;
      return {};
    }
    // Leaves out the counted closing zero, then cuts at the first zero inside: length 4 with a, b,
    // 0, 0 gives "ab".
    std::string t(reinterpret_cast<const char*>(&b[at]), n - 1);
    at += n;
    return t.substr(0, t.find('\0'));
  }
  // A whole child record, header included.
  std::vector<uint8_t> child() {
    // The header is kept so that Fields::body can open the result in turn; a child that does not
    // fit comes back empty.
    if (at + 12 > end) return {};
    const uint32_t n = u32At(at + 8);
    if (n > end - at - 12) return {};
    std::vector<uint8_t> r(b.begin() + static_cast<ptrdiff_t>(at), b.begin() + static_cast<ptrdiff_t>(at + 12 + n));
    at += 12 + n;
    return r;
  }
};

}  // namespace

struct ViewerServerScript::State {
  std::mutex mutex;
  std::map<std::string, ViewerSite> sites;
  // Replies waiting per command id, taken from the front.
  std::map<int32_t, std::deque<PeerReply>> failNext;

  static PeerReply ok(int32_t id, const std::vector<uint8_t>& body = {}) { return PeerReply::data(viewerRecord(id, body)); }
  static PeerReply wrongPassword() { return Refusal(kRefusal, kAskAgain, "Invalid Password"); }

  // The site of the request, with the client text as its password.
  ViewerSite* authorised(const std::string& name, const std::string& password, PeerReply& refusal) {
    auto it = sites.find(name);
    if (it == sites.end()) {
      refusal = Refusal(kRefusal, 40017, "Site not found");
      return nullptr;
    }
    if (it->second.adminPassword != password) {
      refusal = wrongPassword();
      return nullptr;
    }
    return &it->second;
  }

  // {t1, t2, record 8000, record 8010 {u32 n, n x 8011 {name, password, home page}}}
  PeerReply publish(Fields& f, const std::string& password) {
    const std::string site = f.text();
    // Skips the second text, which has to be consumed to reach the two child records.
    f.text();
    PeerReply refusal;
    ViewerSite* s = authorised(site, password, refusal);
    if (s == nullptr) return refusal;
    s->lastDefinition = f.child();
    s->lastUsers = f.child();
    Fields users = Fields::body(s->lastUsers);
    const uint32_t n = users.u32();
    // A publication replaces the users instead of adding to them; if a name occurs twice, the
    // later entry wins.
    s->users.clear();
    s->homePages.clear();
    for (uint32_t i = 0; i < n && users.at < users.end; ++i) {
      std::vector<uint8_t> one = users.child();
      Fields u = Fields::body(one);
      const std::string name = u.text();
      s->users[name] = u.text();
      s->homePages[name] = u.text();
    }
    ++s->publications;
    return ok(40008);
  }

  PeerReply answer(const PeerCommand& c) {
    std::lock_guard<std::mutex> g(mutex);
    // Checked before the request is read, so a command failed this way leaves the sites unchanged.
    auto fail = failNext.find(c.id);
    if (fail != failNext.end() && !fail->second.empty()) {
      PeerReply r = fail->second.front();
      fail->second.pop_front();
      return r;
    }
    Fields f = Fields::body(c.request);
    PeerReply refusal;
    switch (c.id) {
      case 40003: {
        const bool exists = sites.count(f.text()) != 0;
        return ok(c.id, {static_cast<uint8_t>(exists ? 1 : 0), 0});
      }
      case 40004: {
        const std::string name = f.text();
        if (sites.count(name) != 0) return Refusal(kRefusal, 40018, "Site already exists");
        ViewerSite& s = sites[name];
        // The client text sent with the creation becomes the password that later commands must
        // match.
        s.adminPassword = c.clientText;
        s.email = f.text();
        s.contact = f.text();
        return ok(c.id);
      }
      case 40005: {
        ViewerSite* s = authorised(f.text(), c.clientText, refusal);
        if (s == nullptr) return refusal;
        // The client text has proved the old password; the second field is the new one.
        s->adminPassword = f.text();
        return ok(c.id);
      }
      case 40006: {
        auto it = sites.find(f.text());
        // No password is asked for here. An unknown site and one without an address get the same
        // refusal, and a success changes the password and returns the address.
        if (it == sites.end() || it->second.email.empty()) return Refusal(kRefusal, 40019, "No e-mail address");
        it->second.adminPassword = kMailedPassword;
        std::vector<uint8_t> body;
        putText(body, it->second.email);
        return ok(c.id, body);
      }
      case 40007: return ok(c.id);
      case 40008: return publish(f, c.clientText);
      case 40009: {
        ViewerSite* s = authorised(f.text(), c.clientText, refusal);
        if (s == nullptr) return refusal;
        const std::string user = f.text();
        // Adds the user or replaces the password, leaving the other users and the home pages as
        // they are.
        s->users[user] = f.text();
        return ok(c.id);
      }
      default: return PeerReply::status(121001, "Unknown command");
    }
  }
};

ViewerServerScript::ViewerServerScript() : state_(std::make_shared<State>()) {}

ShpServerPeer::Script ViewerServerScript::Script() {
  // The returned function shares the state, so it keeps working after the ViewerServerScript is
  // gone.
  std::shared_ptr<State> s = state_;
  return [s](const PeerCommand& c) { return s->answer(c); };
}

// For a name already present only the password and the address change; its users and publications
// stay.
void ViewerServerScript::AddSite(const std::string& name, const std::string& adminPassword, const std::string& email) {
  std::lock_guard<std::mutex> g(state_->mutex);
  ViewerSite& s = state_->sites[name];
  s.adminPassword = adminPassword;
  s.email = email;
}

bool ViewerServerScript::HasSite(const std::string& name) {
  std::lock_guard<std::mutex> g(state_->mutex);
  return state_->sites.count(name) != 0;
}

ViewerSite ViewerServerScript::Site(const std::string& name) {
  std::lock_guard<std::mutex> g(state_->mutex);
  auto it = state_->sites.find(name);
  return it != state_->sites.end() ? it->second : ViewerSite{};
}

// Appends to what is already queued. With a count of 2 the next two commands of that id get the
// reply, and the third is handled normally.
void ViewerServerScript::FailNext(int32_t id, PeerReply reply, int count) {
  std::lock_guard<std::mutex> g(state_->mutex);
  for (int i = 0; i < count; ++i) state_->failNext[id].push_back(reply);
}

// Under id 10 this is an ordinary status. Otherwise the same code and text go into a record with
// tag 10 that is sent under replyId: "Invalid Password" gives a body of 4 + 4 + 17 = 25 bytes and
// a record of 37.
PeerReply ViewerServerScript::Refusal(int32_t replyId, int32_t code, const std::string& text) {
  if (replyId == 10) return PeerReply::status(code, text);
  std::vector<uint8_t> body;
  putWord(body, static_cast<uint32_t>(code));
  putText(body, text);
  PeerReply r = PeerReply::data(viewerRecord(10, body));
  r.replyId = replyId;
  return r;
}
