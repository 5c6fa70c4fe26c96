// The project file: round trips, version rules, backups of old files, the
// derived "Admin" user and refusals. A cut write is tried in
// safe_replace_test.cpp.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "model/project_file.h"
#include "model/tests/project_helpers.h"
#include "platform/keystore.h"
#include "qvtoolslib/msgmgr.h"

namespace {

// A project of two controllers, pages, users and a start page.
void fillSample(ProjectMgr& p) {
  // Asking for the default controller creates it, which gives it index 0 and puts "Plant" at index
  // 1; the round trip test relies on that order.
  p.getDefaultController();
  CountedPtr<ControllerDef> plant(newControllerDef(CT_NETWORK, 0, "Plant"));
  CountedPtr<CommDef> line = comm("comm1");
  line->addDevice(device("Boiler", 3), -1);
  plant->addComm(line, -1);
  p.addController(plant);
  p.addPage("Main");
  p.addPage("Home Screen");
  p.addUser("Operator", "op-secret", "Main.htm");
  p.addUser("Guest", "", "Home Screen.htm");
  p.setStartPage("Main");
}

// saveMemory hands over an array that the caller must release with delete[], so the bytes are
// copied into a vector first.
std::vector<uint8_t> imageOf(ProjectMgr& p) {
  uint8_t* bytes = nullptr;
  int32_t n = 0;
  p.saveMemory(bytes, n);
  std::vector<uint8_t> out(bytes, bytes + n);
  delete[] bytes;
  return out;
}

// The parent lives only as long as this call while the controllers in data go on living, so each
// one is detached from its listener before returning.
bool readMemory(const std::vector<uint8_t>& bytes, ProjectData& data, const char** error) {
  NullParent parent;
  bool ok = projectFromMemory(bytes.data(), static_cast<int32_t>(bytes.size()), data, &parent, error);
  for (auto& c : data.controllers) c->setListener(nullptr);
  return ok;
}

// A failed ASSERT leaves only this helper, not the test that called it; the test goes on and fails
// later at its own checks.
void setKey(const std::string& name, const std::string& text) {
  platform::KeyStore store;
  store.SetText("HKEY_LOCAL_MACHINE\\SOFTWARE\\Brackwen\\Quorvel\\Project", name, text);
  ASSERT_TRUE(platform::saveKeyStore(platform::keyStorePath(), store, nullptr));
}

}  // namespace

TEST(ProjectFile, RoundTripKeepsEverythingAndWritesTheCurrentVersion) {
  ScratchFolder dir;
  CountedPtr<ProjectMgr> p(newProjectMgr());
  fillSample(*p);
  const std::string path = dir.file("plant.prj");
  const char* error = nullptr;
  ASSERT_TRUE(p->saveAs(path.c_str(), &error));
  EXPECT_FALSE(p->isDirty());

  auto bytes = fileBytes(path);
  ASSERT_GE(bytes.size(), 12u);
  EXPECT_EQ(le32(bytes, 0), kProjectTag);
  EXPECT_EQ(le32(bytes, 4), 5405);
  // The header is three 4-byte words: tag, version and length. The length counts what follows
  // those 12 bytes, so a 100-byte file would store 88.
  EXPECT_EQ(le32(bytes, 8), static_cast<int32_t>(bytes.size()) - 12);
  EXPECT_EQ(bytes, imageOf(*p));
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // A newly made project file can be read and written by its owner alone, since it holds user
  // passwords.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  CountedPtr<ProjectMgr> back(newProjectMgr());
  ASSERT_TRUE(back->loadFile(path.c_str(), 0, &error)) << error;
  EXPECT_STREQ(back->getPath(), path.c_str());
  EXPECT_FALSE(back->isDirty());
  ASSERT_EQ(back->controllerCount(), 2);
  EXPECT_EQ(back->findController("Plant"), 1);
  ASSERT_EQ(back->pageCount(), 2);
  EXPECT_STREQ(back->getPage(1)->getName(), "Home Screen");
  ASSERT_EQ(back->userCount(), 2);
  EXPECT_STREQ(back->getUser(0)->name, "Operator");
  EXPECT_STREQ(back->getUser(0)->password, "op-secret");
  EXPECT_STREQ(back->getUser(1)->homePage, "Home Screen.htm");
  EXPECT_STREQ(back->getStartPage(), "Main");
  // Saving the reloaded project must give the same bytes again, which also catches stored fields
  // that the checks above don't name.
  EXPECT_EQ(imageOf(*back), bytes);

  ProjectData data;
  ASSERT_TRUE(readMemory(bytes, data, &error));
  EXPECT_STREQ(data.versionText, "4.50");
}

TEST(ProjectFile, OnlyOldFilesFromDiskLeaveABackup) {
  // The cases sit on both sides of the limits: 5305 is backed up and 5306 is not, and the same
  // 5305 bytes read from memory leave nothing. The backup's name takes the stored version text;
  // without one, 5302 gives "43x" and 5303 gives "unknown". Slashes in the text become
  // underscores, so "../../x/evil" stays a plain file name inside PrjBck.
  struct Case {
    int32_t version;
    const char* text;
    bool fromDisk;
    const char* backupName;  // null: no backup
  } cases[] = {
      {5305, "4.30", true, "site_4.30.prjbck"},
      {5306, "4.31", true, nullptr},
      {5305, "4.30", false, nullptr},
      {800, "", true, "site_43x.prjbck"},
      {5302, "", true, "site_43x.prjbck"},
      {5303, "", true, "site_unknown.prjbck"},
      {5304, "../../x/evil", true, "site_.._.._x_evil.prjbck"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    // Each case gets a folder of its own, so a backup made by an earlier case can't satisfy or
    // spoil a later one.
    ScratchFolder dir;
    OldProject old;
    old.version = c.version;
    old.versionText = c.text;
    auto bytes = oldProjectBytes(old);
    const std::string path = dir.file("site.prj");
    writeBytes(path, bytes);
    ProjectData data;
    NullParent parent;
    const char* error = nullptr;
    bool ok = c.fromDisk ? projectFromFile(path.c_str(), data, &parent, &error)
                         : projectFromMemory(bytes.data(), static_cast<int32_t>(bytes.size()), data, &parent, &error);
    ASSERT_TRUE(ok) << error;
    ASSERT_EQ(data.controllers.size(), 1u);
    // data is declared before parent and is therefore destroyed after it, so the controllers must
    // let go of the parent first.
    for (auto& ctl : data.controllers) ctl->setListener(nullptr);
    const std::string backups = dir.dataFolder() + "PrjBck/";
    if (c.backupName == nullptr) {
      // Not even the folder is made when there is nothing to back up.
      EXPECT_FALSE(exists(backups));
      continue;
    }
    const std::string backup = backups + c.backupName;
    ASSERT_TRUE(exists(backup)) << backup;
    EXPECT_EQ(fileBytes(backup), bytes);
    struct stat st {};
    ASSERT_EQ(stat(backup.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
}

// Both loads map to the same backup name. The second controller makes the file's bytes differ
// between them, so the final comparison passes only if the second load overwrote the first backup.
TEST(ProjectFile, BackupReplacesAnOlderOneOfTheSameName) {
  ScratchFolder dir;
  OldProject old;
  old.version = 5300;
  const std::string path = dir.file("site.prj");
  writeBytes(path, oldProjectBytes(old));
  CountedPtr<ProjectMgr> p(newProjectMgr());
  const char* error = nullptr;
  ASSERT_TRUE(p->loadFile(path.c_str(), 0, &error));
  old.controllers.push_back("Second");
  writeBytes(path, oldProjectBytes(old));
  ASSERT_TRUE(p->loadFile(path.c_str(), 0, &error));
  EXPECT_EQ(fileBytes(dir.dataFolder() + "PrjBck/site_43x.prjbck"), fileBytes(path));
}

TEST(ProjectFile, VersionVersionsAndRefusals) {
  const char* tooNew = "Cannot Open Project! This project was made by newer version, and cannot be opened";
  const char* foreign = "File is not a Quorvel Project file";
  // The reader accepts versions above the 5405 that it writes: 5504 is still read and 5505 is the
  // first one refused as too new. A wrong tag is refused even with a version that would otherwise
  // be read.
  struct Case {
    int32_t tag;
    int32_t version;
    const char* error;  // null: read
  } cases[] = {
      {kProjectTag, 5504, nullptr},    {kProjectTag, 5405, nullptr}, {kProjectTag, 5404, nullptr},
      {kProjectTag, 5002, nullptr},    {kProjectTag, 5001, nullptr}, {kProjectTag, 707, nullptr},
      {kProjectTag, 5505, tooNew},     {kProjectTag, 9000, tooNew},  {12345, 5405, foreign},
      {0, 5405, foreign},              {0, 707, foreign},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.tag) + "/" + std::to_string(c.version));
    OldProject old;
    old.tag = c.tag;
    old.version = c.version;
    old.pages = {"Main"};
    ProjectData data;
    const char* error = nullptr;
    bool ok = readMemory(oldProjectBytes(old), data, &error);
    if (c.error == nullptr) {
      EXPECT_TRUE(ok) << error;
      EXPECT_EQ(data.controllers.size(), 1u);
      // Every case asks for one page, but pages come back only from version 5002 on; 5001 and 707
      // yield none.
      EXPECT_EQ(data.pages.size(), c.version >= 5002 ? 1u : 0u);
    } else {
      EXPECT_FALSE(ok);
      ASSERT_NE(error, nullptr);
      EXPECT_STREQ(error, c.error);
      // A refused project must leave no controllers behind in the caller's data.
      EXPECT_TRUE(data.controllers.empty());
    }
  }
}

TEST(ProjectFile, UnreadableStreamsAreNoProject) {
  auto good = oldProjectBytes(OldProject{});
  std::vector<std::vector<uint8_t>> inputs = {
      {},
      {1, 2, 3},
      std::vector<uint8_t>(good.begin(), good.end() - 1),  // the length runs past the end
  };
  for (const auto& bytes : inputs) {
    ProjectData data;
    const char* error = nullptr;
    EXPECT_FALSE(readMemory(bytes, data, &error));
    EXPECT_STREQ(error, "File is not a Quorvel Project file");
  }
  ProjectData data;
  NullParent parent;
  const char* error = nullptr;
  // A null buffer is refused like a malformed one, whatever length is passed with it. A path that
  // can't be opened has a message of its own.
  EXPECT_FALSE(projectFromMemory(nullptr, 10, data, &parent, &error));
  EXPECT_STREQ(error, "File is not a Quorvel Project file");
  EXPECT_FALSE(projectFromFile("/nonexistent/folder/x.prj", data, &parent, &error));
  EXPECT_STREQ(error, "Can't open file");
}

TEST(ProjectFile, OlderProjectsGetAnAdminUserForTheirHomePage) {
  // A page with "home" in its name, in upper or lower case, becomes the user's home page with
  // ".htm" added. Of "home1" and "MyHOMEpage" the later one is expected. With no such page the
  // first page, "Main", is taken, and with no pages at all there is no user.
  struct Case {
    int32_t version;
    std::vector<std::string> pages;
    const char* home;  // null: no user
  } cases[] = {
      {5100, {"Main", "Home Screen"}, "Home Screen.htm"},
      {5100, {"Main", "Setup"}, "Main.htm"},
      {5404, {"home1", "Overview", "MyHOMEpage"}, "MyHOMEpage.htm"},
      {4900, {}, nullptr},
      {5100, {}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    ScratchFolder dir;
    OldProject old;
    old.version = c.version;
    old.pages = c.pages;
    ProjectData data;
    const char* error = nullptr;
    ASSERT_TRUE(readMemory(oldProjectBytes(old), data, &error));
    EXPECT_STREQ(data.startPage, "");
    if (c.home == nullptr) {
      EXPECT_TRUE(data.users.empty());
      continue;
    }
    ASSERT_EQ(data.users.size(), 1u);
    EXPECT_STREQ(data.users[0]->name, "Admin");
    // The password is empty because no DefaultAdminPassword is set here; the next test but one
    // type below sets it.
    EXPECT_STREQ(data.users[0]->password, "");
    EXPECT_STREQ(data.users[0]->homePage, c.home);
  }
}

namespace {

// Keeps each log record as "object:text" for a test to look at. Send may run on another thread
// than the test, so mutex_ guards texts_ and each new record wakes the waiter.
class CollectingTransport : public MsgMgrTransport {
 public:
  void SetParent(MsgMgrTransportParent*) override {}
  bool Init() override { return true; }
  void Close() override {}
  bool Send(const LogRecord& record) override {
    std::lock_guard<std::mutex> lock(mutex_);
    texts_.push_back(std::string(record.objectName) + ":" + record.text);
    cv_.notify_all();
    return true;
  }
  std::vector<std::string> waitFor(const std::string& text) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition is checked before sleeping, so a record that arrived earlier is found at once.
    // After ten seconds the wait gives up, and a missing message shows as a failed check instead
    // of a hanging test.
    cv_.wait_for(lock, std::chrono::seconds(10), [&] {
      for (const auto& t : texts_)
        if (t.find(text) != std::string::npos) return true;
      return false;
    });
    // The copy is made while the lock is held, so the caller can go through it while Send adds
    // more.
    return texts_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::string> texts_;
};

}  // namespace

TEST(ProjectFile, DerivedAdminPasswordIsASettingAndAnEmptyOneIsLogged) {
  ScratchFolder dir;
  OldProject old;
  old.version = 5100;
  old.pages = {"Main"};
  auto bytes = oldProjectBytes(old);

  auto* transport = new CollectingTransport;
  // This reference keeps the transport alive for the raw pointer used below, even after the
  // message manager has let go of it. It must be installed before the read that logs the warning.
  CountedPtr<MsgMgrTransport> hold(transport);
  ASSERT_TRUE(theMsgMgr.SetTransport(hold));
  ProjectData plain;
  const char* error = nullptr;
  ASSERT_TRUE(readMemory(bytes, plain, &error));
  auto texts = transport->waitFor("has no password");
  theMsgMgr.SetTransport(CountedPtr<MsgMgrTransport>());
  bool warned = false;
  // Position 0 is required, so the record must come from the ProjectFile object and begin with
  // these words.
  for (const auto& t : texts) warned = warned || t.find("ProjectFile:The user Admin") == 0;
  EXPECT_TRUE(warned);

  // The same bytes were read above without the setting, so the new password shows that it is
  // looked up at each read and not just once.
  setKey("DefaultAdminPassword", "Set-By-Site");
  ProjectData set;
  ASSERT_TRUE(readMemory(bytes, set, &error));
  ASSERT_EQ(set.users.size(), 1u);
  EXPECT_STREQ(set.users[0]->password, "Set-By-Site");
}

TEST(ProjectFile, CountsStopWhereTheRecordEnds) {
  // Counts far beyond the bytes stored: each list takes what is there.
  CountedPtr<bStreamPlus> s(newbStreamPlusMem());
  {
    // The writer has a scope of its own so that it is gone, with anything it still writes on
    // destruction, before the bytes are copied.
    pStreamWriter w(s.get(), kProjectTag, 5405);
    w.PutString("4.50");
    // The controller count claims 2147483647 entries while a single one follows; the reader must
    // keep that one and still succeed.
    w.PutInt(0x7fffffff);
    CountedPtr<ControllerDef>(newControllerDef(CT_LOCAL, 1, "DefaultController"))->save(w);
  }
  std::vector<uint8_t> bytes(s->Data(), s->Data() + s->StreamSize());
  ProjectData data;
  const char* error = nullptr;
  ASSERT_TRUE(readMemory(bytes, data, &error));
  EXPECT_EQ(data.controllers.size(), 1u);
  EXPECT_TRUE(data.users.empty());

  // A user count with 447 bytes behind it reads no user.
  CountedPtr<bStreamPlus> t(newbStreamPlusMem());
  {
    pStreamWriter w(t.get(), kProjectTag, 5405);
    w.PutString("4.50");
    // The counts come in the order controllers, pages, users, so the two zeros lead straight to
    // the user count.
    w.PutInt(0);
    w.PutInt(0);
    w.PutInt(1000000);
    // One byte short of a 448-byte user record, so not even the first user is complete.
    std::vector<uint8_t> partial(447, 'A');
    w.Write(partial.data(), static_cast<int32_t>(partial.size()));
  }
  std::vector<uint8_t> users(t->Data(), t->Data() + t->StreamSize());
  ProjectData none;
  ASSERT_TRUE(readMemory(users, none, &error));
  EXPECT_TRUE(none.users.empty());
}

TEST(ProjectFile, UserFieldsFromAFileAreAlwaysTerminated) {
  CountedPtr<bStreamPlus> s(newbStreamPlusMem());
  {
    pStreamWriter w(s.get(), kProjectTag, 5405);
    w.PutString("4.50");
    w.PutInt(0);
    w.PutInt(0);
    w.PutInt(1);
    // A user record is 128 bytes of name, 64 of password and 256 of home page. Filling all 448
    // with 'x' leaves no terminator in any field, so the reader has to put one in each last byte:
    // 127, 63 and 255 characters remain.
    std::vector<uint8_t> full(448, 'x');
    w.Write(full.data(), 448);
    w.PutString("Main");
  }
  std::vector<uint8_t> bytes(s->Data(), s->Data() + s->StreamSize());
  ProjectData data;
  const char* error = nullptr;
  ASSERT_TRUE(readMemory(bytes, data, &error));
  ASSERT_EQ(data.users.size(), 1u);
  EXPECT_EQ(std::strlen(data.users[0]->name), 127u);
  EXPECT_EQ(std::strlen(data.users[0]->password), 63u);
  EXPECT_EQ(std::strlen(data.users[0]->homePage), 255u);
  // The start page follows the users, so reading it correctly shows that exactly 448 bytes were
  // taken for the one user.
  EXPECT_STREQ(data.startPage, "Main");
}

TEST(ProjectFile, WritingWhereNoFileCanBeMadeFails) {
  ScratchFolder dir;
  CountedPtr<ProjectMgr> p(newProjectMgr());
  fillSample(*p);
  const char* error = nullptr;
  for (const char* path : {"", "   ", "/nonexistent-folder/x/plant.prj"}) {
    SCOPED_TRACE(path);
    // Cleared on each pass, so the text of an earlier failure can't pass for this one's.
    error = nullptr;
    EXPECT_FALSE(p->saveAs(path, &error));
    EXPECT_STREQ(error, "Can't open file");
    // A failed save must leave the project marked as changed, or the user's edits could be lost
    // unnoticed.
    EXPECT_TRUE(p->isDirty());
  }
  // This project was never loaded or saved, so saveFile has no path to write to.
  CountedPtr<ProjectMgr> fresh(newProjectMgr());
  fresh->addUser("a", "b", "c");
  EXPECT_FALSE(fresh->saveFile(&error));
  EXPECT_STREQ(error, "Can't open file");
  EXPECT_TRUE(fresh->isDirty());
}

// A shared project (mode 0640, a group of its own) keeps both through a
// save, so the group does not lose it. Root may give any group; another
// user needs a second group of its own.
TEST(ProjectFile, ASaveKeepsTheProjectsGroupAndMode) {
  // Root may give a file any group number, so one that differs from its own is enough and need not
  // exist on the machine.
  gid_t group = getegid() + 4242;
  if (geteuid() != 0) {
    gid_t groups[256];
    const int n = getgroups(256, groups);
    group = getegid();
    // Stops at the first group other than the effective one. If getgroups fails, n is -1, the loop
    // doesn't run and the test is skipped.
    for (int i = 0; i < n && group == getegid(); ++i) group = groups[i];
    if (group == getegid()) GTEST_SKIP() << "the test's user belongs to no second group to give the project";
  }
  ScratchFolder dir;
  const std::string path = dir.file("shared.prj");
  CountedPtr<ProjectMgr> p(newProjectMgr());
  fillSample(*p);
  const char* error = nullptr;
  ASSERT_TRUE(p->saveAs(path.c_str(), &error)) << error;
  // An owner of -1 tells chown to leave the owner as it is.
  ASSERT_EQ(chown(path.c_str(), static_cast<uid_t>(-1), group), 0);
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  // The added user changes the contents, so the last check shows that the file was really
  // rewritten and not merely left alone with its old group and mode.
  p->addUser("Second", "", "Main.htm");
  ASSERT_TRUE(p->saveFile(&error)) << error;
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_gid, group);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(fileBytes(path), imageOf(*p));
}

// Images above the 64 MiB that a growable memory stream holds are saved
// whole; a write cut part-way through such an image still leaves the old
// file byte for byte.
TEST(ProjectFile, ImagesAboveTheGrowableStreamLimitAreSaved) {
  ScratchFolder dir;
  const std::string path = dir.file("big.prj");
  CountedPtr<ProjectMgr> p(newProjectMgr());
  p->getDefaultController();
  const char* error = nullptr;
  ASSERT_TRUE(p->saveAs(path.c_str(), &error));
  const auto before = fileBytes(path);
  constexpr int32_t kUsers = 150000;  // 448 bytes each: 67,200,000 bytes
  for (int32_t i = 0; i < kUsers; ++i) p->addUser(("User" + std::to_string(i)).c_str(), "", "Main.htm");

  // The file size limit is set in a child process, so the parent can still save the full image
  // afterwards.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Without this, writing past the limit would kill the child by signal; ignored, the write
    // fails with an error that saveFile can report.
    signal(SIGXFSZ, SIG_IGN);
    // The limit is below the image's size, so the write starts normally and breaks off part-way.
    rlimit limit{static_cast<rlim_t>(kMaxGrowableBytes), static_cast<rlim_t>(kMaxGrowableBytes)};
    setrlimit(RLIMIT_FSIZE, &limit);
    const char* text = nullptr;
    bool saved = p->saveFile(&text);
    // The parent can't see checks made in the child, so the result travels as the exit status.
    // _exit also keeps the child from running the exit handlers and flushing the buffers it
    // inherited from the test program.
    _exit(!saved && text != nullptr && std::strcmp(text, "Can't write file") == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(fileBytes(path), before);

  // The parent's project still holds all the added users, as the child worked on its own copy.
  ASSERT_TRUE(p->saveFile(&error)) << error;
  const auto saved = fileBytes(path);
  EXPECT_GT(saved.size(), static_cast<size_t>(kMaxGrowableBytes));
  EXPECT_EQ(saved, imageOf(*p));
  CountedPtr<ProjectMgr> back(newProjectMgr());
  ASSERT_TRUE(back->loadFile(path.c_str(), 0, &error)) << error;
  ASSERT_EQ(back->userCount(), kUsers);
  // The last user is checked because a list cut short would lose its end first.
  EXPECT_STREQ(back->getUser(kUsers - 1)->name, "User149999");
  EXPECT_STREQ(back->getUser(kUsers - 1)->homePage, "Main.htm");
}
