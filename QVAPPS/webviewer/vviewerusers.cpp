// The web users: built from the project's users, written as record 8010
// with one 8011 per user, and read back into a map by name.
#include <cstring>
#include <string>

#include "QVAPPS/webviewer/vviewerdef.h"
#include "model/project_mgr.h"
#include "qvtoolslib/textutil.h"

namespace {

CountedPtr<NameList> listOf(const std::vector<std::string>& names) {
  MutableNameList* list = newMutableNameList();
  for (const std::string& n : names) list->Add(n.c_str());
  return CountedPtr<NameList>(list);
}

vViewerUser readUser(pStreamR& parent) {
  vViewerUser u;
  pStreamR r(parent);
  r.ReadString(u.name, sizeof u.name);
  r.ReadString(u.password, sizeof u.password);
  r.ReadString(u.homePage, sizeof u.homePage);
  return u;
}

}  // namespace

vViewerUsersImpl::vViewerUsersImpl(ProjectMgr& project) {
  for (int32_t i = 0; i < project.userCount(); ++i) {
    const ProjectUser* p = project.getUser(i);
    if (p == nullptr) continue;
    vViewerUser u;
    copyString(u.name, p->name, sizeof u.name);
    copyString(u.password, p->password, sizeof u.password);
    copyString(u.homePage, p->homePage, sizeof u.homePage);  // the first 127 characters
    users_.push_back(u);
  }
}

CountedPtr<NameList> vViewerUsersImpl::GetUserNames() const {
  std::vector<std::string> names;
  for (const vViewerUser& u : users_) names.emplace_back(u.name);
  return listOf(names);
}

const vViewerUser* vViewerUsersImpl::GetUser(const char* name) const {
  if (name == nullptr) return nullptr;
  const vViewerUser* found = nullptr;
  for (const vViewerUser& u : users_) {
    if (std::strcmp(u.name, name) == 0) found = &u;
  }
  return found;
}

vViewerUsersREADImpl::vViewerUsersREADImpl(pStreamR& parent) {
  pStreamR r(parent);
  int32_t n = 0;
  r.ReadInt(n);
  // The count stops where the record's bytes do.
  for (int32_t i = 0; i < n && r.Remaining() > 0; ++i) {
    vViewerUser u = readUser(r);
    users_[u.name] = u;
  }
}

CountedPtr<NameList> vViewerUsersREADImpl::GetUserNames() const {
  std::vector<std::string> names;
  for (const auto& [name, u] : users_) names.push_back(name);
  return listOf(names);
}

// An absent name is "not found": an empty record made up here would pass
// an empty password.
const vViewerUser* vViewerUsersREADImpl::GetUser(const char* name) const {
  if (name == nullptr) return nullptr;
  auto it = users_.find(name);
  return it != users_.end() ? &it->second : nullptr;
}

void writeViewerUsers(pStreamW& parent, const vViewerUsers& users) {
  pStreamWChild w(parent, kViewerUsersTag, kViewerUsersVersion);
  CountedPtr<NameList> names = users.GetUserNames();
  w.PutInt(names->Count());
  for (int32_t i = 0; i < names->Count(); ++i) {
    const vViewerUser* u = users.GetUser(names->Get(i));
    const vViewerUser none;
    if (u == nullptr) u = &none;
    pStreamWChild r(w, kViewerUserTag, kViewerUsersVersion);
    r.PutString(u->name);
    r.PutString(u->password);
    r.PutString(u->homePage);
  }
}
