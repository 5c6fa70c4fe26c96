// Test helpers for the project manager: a fake runtime factory standing in
// for the runtime and remote libraries and writers of project records of
// older versions. ScratchFolder (testing/tempfolder.h) is the data folder.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model/controllerrt.h"
#include "model/project_file.h"
#include "model/project_mgr.h"
#include "model/tests/ctrl_helpers.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/pstream.h"
#include "testing/fakes/model/fakecontrollerrt.h"
#include "testing/tempfolder.h"

// The names of the entries of a folder.
inline std::vector<std::string> namesIn(const std::string& folder) {
  // The order is whatever the file system gives, so a caller comparing a whole list has to sort it
  // first. Subfolders are named but not entered, and a folder that does not exist throws.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  return names;
}

// The owner of a project read without its manager: counts changes.
struct NullParent : ProjectParent {
  // Both changed() overloads add to this one count, so it tells how many reports came, not of
  // which sort.
  int changes = 0;
  void changed(uint32_t) override { ++changes; }
  DefCord& getCord(DefCord& out, ControllerDef* c, const uint8_t stamp[16]) override {
    out = DefCord::forControllerId(c->getName(), stamp);
    return out;
  }
  void changed() override { ++changes; }
  FncBlkDef* blockOfCord(DefCord) override { return nullptr; }
};

// A runtime that records what the project asked of it.
struct FakeRuntime : FakeControllerRT {
  // Counts the runtimes alive in the whole process, not per factory, so tests compare it with a
  // value read beforehand. It is atomic because a worker thread may drop the last reference and
  // run the destructor.
  static inline std::atomic<int> live{0};
  std::string label;
  std::vector<std::string> calls;
  explicit FakeRuntime(std::string l) : label(std::move(l)) { ++live; }
  ~FakeRuntime() override { --live; }
  RTStatus SetRecordingRate(int32_t interval, uint64_t expected, uint64_t newStamp) override {
    // Both stamps must be all ones for "all"; with an interval of 5 that is recorded as "rate 5
    // all".
    calls.push_back("rate " + std::to_string(interval) + (expected == ~0ull && newStamp == ~0ull ? " all" : " other"));
    return RTStatus{RTStatus::kOk, {}};
  }
  RTStatus StartRecordNew() override {
    calls.push_back("record");
    return RTStatus{RTStatus::kOk, {}};
  }
};

// Installs itself as the program's factory while it lives.
struct FakeRuntimeFactory : ControllerRuntimeFactory {
  std::vector<std::string> calls;
  // One counter serves the three kinds of runtime, so the labels give the order of creation: a
  // direct one followed by a cloud one are "direct #1" and "cloud #2". A rebuilt runtime shows by
  // its higher number.
  int made = 0;
  FakeRuntimeFactory() { setControllerRuntimeFactory(this); }
  // Clears the registration instead of restoring an earlier one, so two factories cannot be
  // nested.
  ~FakeRuntimeFactory() override { setControllerRuntimeFactory(nullptr); }
  // The registered pointer is this object's address; a copy's destructor would clear it while the
  // original still lived.
  FakeRuntimeFactory(const FakeRuntimeFactory&) = delete;
  FakeRuntimeFactory& operator=(const FakeRuntimeFactory&) = delete;

  ControllerRT* CreateControllerRTLocal(ControllerDef* c, int32_t flag) override {
    calls.push_back("local " + std::string(c->getName()) + " " + std::to_string(flag));
    return new FakeRuntime("local " + std::string(c->getName()) + " #" + std::to_string(++made));
  }
  ControllerRT* newControllerRTRemoteViaCloud(const char* cloud, const char* client) override {
    calls.push_back(std::string("cloud ") + cloud + " " + client);
    return new FakeRuntime("cloud #" + std::to_string(++made));
  }
  ControllerRT* newControllerRTRemoteDirect(const char* host, int32_t port, const char* client) override {
    calls.push_back(std::string("direct ") + host + ":" + std::to_string(port) + " " + client);
    return new FakeRuntime("direct #" + std::to_string(++made));
  }
  void startHistoryRecorder(int32_t interval, int32_t passive) override {
    calls.push_back("history " + std::to_string(interval) + " " + std::to_string(passive));
  }
};

inline std::string labelOf(const RuntimeRef& ref) {
  // The cast is unchecked, so the reference must hold a runtime made by FakeRuntimeFactory.
  return ref.isEmpty() ? std::string("none") : static_cast<FakeRuntime*>(ref.get())->label;
}

inline std::vector<uint8_t> fileBytes(const std::string& path) {
  // A file that cannot be opened gives an empty vector, just as an empty file does.
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// What an older project record holds; the writer lays it out by version.
struct OldProject {
  int32_t version = 5405;
  int32_t tag = kProjectTag;
  std::string versionText = "4.10";
  std::vector<std::string> controllers = {"DefaultController"};
  std::vector<std::string> pages;
  std::vector<ProjectUser> users;
  std::string startPage;
};

inline std::vector<uint8_t> oldProjectBytes(const OldProject& p) {
  CountedPtr<bStreamPlus> s(newbStreamPlusMem());
  {
    // The inner braces end the writer's life before the bytes are read, so nothing it might still
    // do at its end is missed.
    pStreamWriter w(s.get(), p.tag, p.version);
    // Each version test adds a section: 5001 holds only the controllers, 5002 adds pages, 5303
    // puts the version text in front, and 5405 appends users and the start page. A higher number
    // such as 5505 gets the 5405 layout.
    if (p.version >= 5303) w.PutString(p.versionText.c_str());
    w.PutInt(static_cast<int32_t>(p.controllers.size()));
    for (const auto& name : p.controllers) {
      CountedPtr<ControllerDef> c(newControllerDef(CT_LOCAL, 0, name.c_str()));
      c->save(w);
    }
    if (p.version >= 5002) {
      w.PutInt(static_cast<int32_t>(p.pages.size()));
      RecordingPageOwner owner;
      for (const auto& name : p.pages) PageDef(&owner, name.c_str()).save(w);
    }
    if (p.version >= 5405) {
      w.PutInt(static_cast<int32_t>(p.users.size()));
      for (const auto& u : p.users) {
        // The three arrays go out at full size, whatever the length of their text, so each user
        // takes the same number of bytes.
        w.Write(u.name, sizeof(u.name));
        w.Write(u.password, sizeof(u.password));
        w.Write(u.homePage, sizeof(u.homePage));
      }
      w.PutString(p.startPage.c_str());
    }
  }
  const uint8_t* d = s->Data();
  return std::vector<uint8_t>(d, d + s->StreamSize());
}

inline ProjectUser user(const char* name, const char* password, const char* home) {
  ProjectUser u;
  // Copies at most the size less one and pads with zeros; the last byte is not touched and has to
  // be zero from ProjectUser's own initialisation.
  std::strncpy(u.name, name, sizeof(u.name) - 1);
  std::strncpy(u.password, password, sizeof(u.password) - 1);
  std::strncpy(u.homePage, home, sizeof(u.homePage) - 1);
  return u;
}
