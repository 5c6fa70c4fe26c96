// ProjectMgr: the open project - its path and unsaved-changes flag, its
// controllers, pages, users and start page, and one runtime per controller.
// It loads and saves the project file, finds any node from a DefCord, keeps
// names unique and is the owner to which controllers and pages report.
//
// Everything runs on the user-interface thread except runtimeOfCord, which
// worker threads call: the runtime table is guarded by a lock and a lookup
// hands out a RuntimeRef, a counted reference copied and released under it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "model/controllerrt.h"
#include "model/project_file.h"
#include "qvtoolslib/countedptr.h"

// A counted reference to a runtime that may cross threads: CountedPtr's
// count is a plain integer, so copies and releases take the project's
// runtime lock. The last release deletes the runtime outside the lock.
class RuntimeRef {
 public:
  RuntimeRef() = default;
  RuntimeRef(std::shared_ptr<std::mutex> lock, const CountedPtr<ControllerRT>& runtime);  // lock held by caller
  RuntimeRef(const RuntimeRef& other);
  RuntimeRef& operator=(const RuntimeRef& other);
  ~RuntimeRef() { reset(); }

  void reset();
  ControllerRT* get() const { return runtime_.get(); }
  ControllerRT* operator->() const { return runtime_.get(); }
  bool isEmpty() const { return runtime_.isEmpty(); }
  explicit operator bool() const { return runtime_.isSet(); }

 private:
  std::shared_ptr<std::mutex> lock_;
  CountedPtr<ControllerRT> runtime_;
};

// Releases a holder under lock; the last holder is released after it.
void releaseUnder(std::mutex& lock, CountedPtr<ControllerRT>& runtime);

class ProjectMgr {
 public:
  virtual ~ProjectMgr() = default;
  virtual bool loadFile(const char* path, int32_t reserved, const char** errorText) = 0;
  virtual bool loadMemory(const void* data, int32_t length, const char** errorText) = 0;
  // A new[] block of the project image; the caller frees it.
  virtual void saveMemory(uint8_t*& data, int32_t& length) = 0;
  virtual bool saveFile(const char** errorText) = 0;
  virtual bool saveAs(const char* path, const char** errorText) = 0;
  virtual const char* getPath() = 0;
  virtual bool isDirty() = 0;
  virtual ControllerDef* getDefaultController() = 0;
  virtual QVDef* defOfCord(const DefCord& cord) = 0;
  // The dotted display names from startLevel down to the cord's node.
  virtual char* cordText(char* buffer, int32_t size, const DefCord& cord, int32_t startLevel) = 0;
  virtual int32_t controllerCount() = 0;
  virtual int32_t findController(const char* name) = 0;
  virtual void removeController(int32_t index) = 0;
  virtual void removeByCord(const DefCord& cord) = 0;
  virtual ControllerDef* controllerOfCord(const DefCord& cord) = 0;
  virtual CommDef* commOfCord(const DefCord& cord) = 0;
  virtual DeviceDef* deviceOfCord(const DefCord& cord) = 0;
  // Safe to call from any thread.
  virtual RuntimeRef runtimeOfCord(const DefCord& cord) = 0;
  virtual FncBlkDef* blockOfCord(DefCord cord) = 0;
  virtual DefCord firstChildCord(const DefCord& cord) = 0;
  virtual DefCord nextSiblingCord(const DefCord& cord) = 0;
  virtual uint8_t kindOfCord(const DefCord& cord) = 0;
  virtual bool isControllerNameFree(const char* name) = 0;
  virtual const char* uniqueControllerName() = 0;
  // Valid until the next call.
  virtual const char* uniqueName(const char* base) = 0;
  virtual ControllerDef* addController(CountedPtr<ControllerDef> controller) = 0;
  virtual void setStartPage(const char* name) = 0;
  virtual const char* getStartPage() = 0;
  virtual int32_t userCount() = 0;
  virtual ProjectUser* getUser(int32_t index) = 0;
  virtual void addUser(const char* name, const char* password, const char* homePage) = 0;
  virtual void removeUser(int32_t index) = 0;
  virtual int32_t pageCount() = 0;
  virtual int32_t findPage(const char* name) = 0;
  virtual PageDef* getPage(int32_t index) = 0;
  virtual PageDef* addPage(const char* name) = 0;
  virtual void removePage(int32_t index) = 0;
  virtual PageDef* copyPage(int32_t index, const char* name) = 0;
  // base is a writable text: a trailing number is cut from it. Valid until
  // the next call.
  virtual const char* uniquePageName(char* base) = 0;
  virtual bool isPageNameFree(const char* name) = 0;
  virtual void rebuildRuntime(const DefCord& cord) = 0;
  virtual void renameCordInPages(DefCord oldCord, DefCord newCord) = 0;
};

ProjectMgr* newProjectMgr();
// A new empty project in theProject, releasing the one held before.
void installProject();

// The program's open project; empty until one is made.
extern CountedPtr<ProjectMgr> theProject;
