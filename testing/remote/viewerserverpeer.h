// The viewer web server as a P5 script: it keeps sites (administrator
// password, e-mail, contact, users, publications) and answers commands
// 40003 to 40009 as the server does, each success as a record under the
// command's own id. The administrator password comes as the request's
// client text; a wrong one is refused with 40015 {40016, text}. Any command
// can be answered otherwise once (a status under 10, 40015 or another id,
// an error text, silence, a closed connection).
//
// The requests are read from their wire form: {text site}, {site, e-mail,
// contact}, {site, new password}, {site}, {byte, text, i32, text, text},
// {text, text, record 8000, record 8010}, {site, user, password}.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "testing/remote/shpserverpeer.h"

struct ViewerSite {
  std::string adminPassword;
  std::string email;
  std::string contact;
  std::map<std::string, std::string> users;  // name -> password
  std::map<std::string, std::string> homePages;
  int32_t publications = 0;
  std::vector<uint8_t> lastDefinition;  // record 8000 of the last publication
  std::vector<uint8_t> lastUsers;       // record 8010
};

class ViewerServerScript {
 public:
  ViewerServerScript();
  ShpServerPeer::Script Script();

  void AddSite(const std::string& name, const std::string& adminPassword, const std::string& email = "");
  bool HasSite(const std::string& name);
  ViewerSite Site(const std::string& name);
  // The next `count` commands of this id are answered with reply instead.
  void FailNext(int32_t id, PeerReply reply, int count = 1);
  // A status record {code, text} under replyId (10, 40015, or any id).
  static PeerReply Refusal(int32_t replyId, int32_t code, const std::string& text);
  // The temporary password that 40006 sets.
  static constexpr const char* kMailedPassword = "tmp-8155";

  struct State;

 private:
  std::shared_ptr<State> state_;
};
