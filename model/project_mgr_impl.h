// The project manager's implementation, shared by its source files.
#pragma once

#include <vector>

#include "model/project_mgr.h"

// The error text that the load operations point their caller to.
class ErrorHandler {
 public:
  const char* GetErrorText() const { return errorText_; }

 protected:
  // Protected and not virtual: the object cannot be deleted through an ErrorHandler pointer, only
  // as the class built on it.
  ~ErrorHandler() = default;
  // Written by finishLoad when a load fails.
  char errorText_[1024] = {};
};

// One object plays three parts: the manager that callers use, the owner that controllers and pages
// report to, and the holder of the load error text. The loaders pass it to the reader as the
// parent of the nodes they create, and those nodes come back through the two changed overloads.
class ProjectMgrImpl : public ProjectMgr, public ProjectParent, public ErrorHandler {
 public:
  ProjectMgrImpl();
  ~ProjectMgrImpl() override;
  // Not copyable: the controllers hold a pointer to this object as their listener, and a copy
  // would share those nodes without being told of their changes.
  ProjectMgrImpl(const ProjectMgrImpl&) = delete;
  ProjectMgrImpl& operator=(const ProjectMgrImpl&) = delete;

  bool loadFile(const char* path, int32_t reserved, const char** errorText) override;
  bool loadMemory(const void* data, int32_t length, const char** errorText) override;
  void saveMemory(uint8_t*& data, int32_t& length) override;
  bool saveFile(const char** errorText) override;
  bool saveAs(const char* path, const char** errorText) override;
  // Points at the live buffer, so a kept pointer shows the new path after a load or a Save As.
  const char* getPath() override { return path_; }
  bool isDirty() override { return dirty_ != 0; }
  ControllerDef* getDefaultController() override;
  QVDef* defOfCord(const DefCord& cord) override;
  char* cordText(char* buffer, int32_t size, const DefCord& cord, int32_t startLevel) override;
  int32_t controllerCount() override { return static_cast<int32_t>(data_.controllers.size()); }
  int32_t findController(const char* name) override;
  void removeController(int32_t index) override;
  void removeByCord(const DefCord& cord) override;
  ControllerDef* controllerOfCord(const DefCord& cord) override;
  CommDef* commOfCord(const DefCord& cord) override;
  DeviceDef* deviceOfCord(const DefCord& cord) override;
  RuntimeRef runtimeOfCord(const DefCord& cord) override;
  FncBlkDef* blockOfCord(DefCord cord) override;
  DefCord firstChildCord(const DefCord& cord) override;
  DefCord nextSiblingCord(const DefCord& cord) override;
  uint8_t kindOfCord(const DefCord& cord) override;
  // A null name counts as free, because findController answers -1 for it.
  bool isControllerNameFree(const char* name) override { return findController(name) < 0; }
  // Shares its buffer with uniqueName, so a call of either replaces the other's result.
  const char* uniqueControllerName() override { return uniqueName("Controller"); }
  const char* uniqueName(const char* base) override;
  ControllerDef* addController(CountedPtr<ControllerDef> controller) override;
  void setStartPage(const char* name) override;
  const char* getStartPage() override { return data_.startPage; }
  int32_t userCount() override { return static_cast<int32_t>(data_.users.size()); }
  ProjectUser* getUser(int32_t index) override;
  void addUser(const char* name, const char* password, const char* homePage) override;
  void removeUser(int32_t index) override;
  int32_t pageCount() override { return static_cast<int32_t>(data_.pages.size()); }
  int32_t findPage(const char* name) override;
  PageDef* getPage(int32_t index) override;
  PageDef* addPage(const char* name) override;
  void removePage(int32_t index) override;
  PageDef* copyPage(int32_t index, const char* name) override;
  const char* uniquePageName(char* base) override;
  bool isPageNameFree(const char* name) override { return findPage(name) < 0; }
  void rebuildRuntime(const DefCord& cord) override;
  void renameCordInPages(DefCord oldCord, DefCord newCord) override;

  // ControllerDefParent
  void changed(uint32_t flags) override;
  DefCord& getCord(DefCord& out, ControllerDef* controller, const uint8_t stamp[16]) override;
  // PageDefParent
  void changed() override { dirty_ = 1; }

 private:
  // One runtime with the name of its controller, kept parallel to the
  // controllers so that other threads never read the definitions.
  struct RuntimeEntry {
    // As large as a definition's own name. It is refreshed when a controller reports CF_NAME, so
    // lookups follow a rename.
    char name[QVDef::kNameSize] = {};
    // Empty when no runtime could be made; the entry stays to keep the indexes in step.
    CountedPtr<ControllerRT> runtime;
  };

  // Shared end of both loads. saved is the content from before the load, put back when ok is
  // false; a null path means the project came from memory.
  bool finishLoad(bool ok, const char* path, const char* readerText, const char** errorText,
                  ProjectData& saved);
  void rebuildAllRuntimes();
  void refreshRuntimeNames();  // under the lock
  void appendCordText(char* buffer, int32_t size, const DefCord& cord, int32_t startLevel);

  char path_[256] = {};
  // Set by edits and by both changed overloads, cleared by a successful saveFile.
  uint8_t dirty_ = 0;
  ProjectData data_;
  // Shared with every non-empty RuntimeRef, so a reference that outlives the manager can still
  // lock the mutex when it lets go.
  std::shared_ptr<std::mutex> runtimeLock_;
  // Entry i belongs to data_.controllers[i]. Read and change it only under runtimeLock_.
  std::vector<RuntimeEntry> runtimes_;
  // Separate from the page text, so a controller name and a page name can be held at the same
  // time.
  char uniqueNameText_[256] = {};
  char uniquePageText_[256] = {};
};

// A new runtime for a controller through the program's factory; empty when
// no factory is installed.
CountedPtr<ControllerRT> createControllerRuntime(ControllerDef* controller);
