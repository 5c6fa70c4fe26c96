// The project file: one tagged record (tag 0x42F69715) holding the
// controllers, pages, users and start page. The same bytes in memory are the
// project image the runtime viewer carries. Old files opened from disk are
// copied into "PrjBck" before they are upgraded; newer files are refused.
#pragma once

#include <cstdint>
#include <vector>

#include "model/controllerdef.h"
#include "model/pagedef.h"
#include "qvtoolslib/countedptr.h"

class bStream;

constexpr int32_t kProjectTag = 1123456789;  // 0x42F69715
constexpr int32_t kProjectVersion = 5405;
constexpr int32_t kProjectUserSize = 448;
constexpr int32_t kProjectTextSize = 256;
extern const char kProjectVersionText[];  // "4.50"

// One viewer user, saved as 448 raw bytes.
struct ProjectUser {
  char name[128] = {};
  char password[64] = {};
  char homePage[256] = {};
};

// The project manager as owner of what a project file holds.
class ProjectParent : public ControllerDefParent, public PageDefParent {};

// The owner of a project read without a manager, to be looked at or
// written again: it tells nobody of changes and makes no runtimes.
class DetachedProjectParent : public ProjectParent {
 public:
  void changed(uint32_t) override {}
  DefCord& getCord(DefCord& out, ControllerDef* c, const uint8_t stamp[16]) override {
    out = DefCord::forControllerId(c->getName(), stamp);
    return out;
  }
  void changed() override {}
  FncBlkDef* blockOfCord(DefCord) override { return nullptr; }
};

// The persistent content of a project, saved and loaded as one unit.
struct ProjectData {
  char versionText[kProjectTextSize] = {};
  std::vector<CountedPtr<ControllerDef>> controllers;
  std::vector<CountedPtr<PageDef>> pages;
  std::vector<CountedPtr<ProjectUser>> users;
  char startPage[kProjectTextSize] = {};
};

// Reads one project into data (appending to its lists). path names the file
// for a backup of an old version, null for none. On failure errorText points
// at a static message.
bool readProject(bStream* stream, ProjectData& data, ProjectParent* parent, const char* path,
                 const char** errorText);
void writeProject(bStream* stream, ProjectData& data);
bool projectFromFile(const char* path, ProjectData& data, ProjectParent* parent, const char** errorText);
bool projectFromMemory(const void* bytes, int32_t length, ProjectData& data, ProjectParent* parent,
                       const char** errorText);
// Writes through a temporary file beside the target (owner-only), renamed
// over it once complete: a failed save leaves the old file as it was.
bool projectToFile(const char* path, ProjectData& data, const char** errorText);
// A new[] array of the whole image; the caller frees it. Null on no memory.
void projectToMemory(uint8_t*& bytes, int32_t& length, ProjectData& data);

// The backup path of a project file of the given version text:
// "<program folder>PrjBck/<file name>_<version>.prjbck". The version text
// keeps only letters, digits and " ,._-" (others become '_'; empty is
// "unknown"), so a file cannot place its backup elsewhere.
void projectBackupPath(char* out, int32_t size, const char* projectPath, const char* versionText);

// The password of the "Admin" user derived for projects older than 5405:
// the key store value DefaultAdminPassword of
// SOFTWARE\Brackwen\Quorvel\Project, empty when not set.
void derivedAdminPassword(char* out, int32_t size);

