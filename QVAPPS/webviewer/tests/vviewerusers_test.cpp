// The web users: built from the project, written as 8010/8011 and read back.
#include <gtest/gtest.h>

#include "vviewer_helpers.h"

namespace {

// User records carry version 101, where the records of the viewer definition carry 100. The order
// is name, password, home page.
Bytes user8011(const std::string& name, const std::string& password, const std::string& home) {
  Bytes b;
  text(b, name);
  text(b, password);
  text(b, home);
  return rec(8011, 101, b);
}

Bytes users8010(const std::vector<Bytes>& users) {
  Bytes b;
  i32(b, static_cast<int32_t>(users.size()));
  for (const Bytes& u : users) b.insert(b.end(), u.begin(), u.end());
  return rec(8010, 101, b);
}

// The home page of 200 characters is cut to 127, so its length field reads 128 with the NUL. The
// empty password is still written, as a text holding nothing but its NUL.
TEST(ViewerUsers, BuiltFromTheProjectWithHomePagesCutTo127) {
  buildEmptyProject();
  const std::string longHome(200, 'h');
  theProject->addUser("Admin", "secret", "Overview.htm");
  theProject->addUser("guest", "", longHome.c_str());
  vViewerUsersImpl users(*theProject);
  EXPECT_EQ(writtenUsers(users),
            users8010({user8011("Admin", "secret", "Overview.htm"), user8011("guest", "", longHome.substr(0, 127))}));
}

TEST(ViewerUsers, NoUsersIsACountOfZero) {
  buildEmptyProject();
  vViewerUsersImpl users(*theProject);
  EXPECT_EQ(writtenUsers(users), users8010({}));
}

// The two records of bob stand on either side of al. The second replaces password and home page
// together, and al comes first in the list although it was written second.
TEST(ViewerUsers, TheLaterOfTwoUsersOfOneNameIsRead) {
  ParentRecord parent(users8010({user8011("bob", "one", "a.htm"), user8011("al", "x", "b.htm"), user8011("bob", "two", "c.htm")}));
  vViewerUsersREADImpl users(parent.reader);
  CountedPtr<NameList> names = users.GetUserNames();
  ASSERT_EQ(names->Count(), 2);
  EXPECT_STREQ(names->Get(0), "al");
  EXPECT_STREQ(users.GetUser("bob")->password, "two");
  EXPECT_STREQ(users.GetUser("bob")->homePage, "c.htm");
  // Written back: in name order, one record each.
  EXPECT_EQ(writtenUsers(users), users8010({user8011("al", "x", "b.htm"), user8011("bob", "two", "c.htm")}));
}

// An absent name is not found and adds nothing: an empty record made up
// for it would hold an empty password.
TEST(ViewerUsers, AnAbsentNameIsNotFoundAndAddsNothing) {
  ParentRecord parent(users8010({user8011("bob", "pw", "a.htm")}));
  vViewerUsersREADImpl users(parent.reader);
  EXPECT_EQ(users.GetUser("eve"), nullptr);
  EXPECT_EQ(users.GetUser(nullptr), nullptr);
  // Counted after both lookups, so an entry added by either of them would show here.
  EXPECT_EQ(users.GetUserNames()->Count(), 1);
}

TEST(ViewerUsers, TheCountStopsWhenTheRecordIsUsedUp) {
  Bytes body;
  // About a thousand million users are announced and one is there; reading ends with the bytes and
  // keeps bob.
  i32(body, 1 << 30);
  Bytes one = user8011("bob", "pw", "a.htm");
  body.insert(body.end(), one.begin(), one.end());
  ParentRecord parent(rec(8010, 101, body));
  vViewerUsersREADImpl users(parent.reader);
  EXPECT_EQ(users.GetUserNames()->Count(), 1);
}

}  // namespace
