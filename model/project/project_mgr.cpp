// The project manager: loading and saving, controllers and their runtimes,
// users, pages and unique names.
#include <cstring>
#include <new>
#include <utility>

#include "model/project_mgr_impl.h"
#include "qvtoolslib/textutil.h"

// Loads, saves and edits the open project, and gives each controller a runtime kept at the same
// index in a second table. A load reads into emptied lists while a saved copy keeps the old nodes
// alive; finishLoad then either rebuilds the runtimes or puts the copy back. Adding, removing and
// rebuilding controllers change the runtime table under runtimeLock_, but create and release
// runtimes outside it, so a lookup from another thread does not wait for that work. releaseUnder
// takes the same non-recursive mutex, so it must be called with the lock free.
CountedPtr<ProjectMgr> theProject;

namespace {

constexpr int32_t kRecordingInterval = 5;
constexpr uint64_t kAnyStamp = ~0ull;

// The sign is tested before the cast, since a negative index would become a huge size_t. A result
// of -1 from findController can therefore be passed on and is turned away here.
template <class T>
bool inRange(const std::vector<T>& list, int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < list.size();
}

}  // namespace

CountedPtr<ControllerRT> createControllerRuntime(ControllerDef* controller) {
  CountedPtr<ControllerRT> rt;
  ControllerRuntimeFactory* factory = controllerRuntimeFactory();
  if (factory == nullptr || controller == nullptr) return rt;
  NetSettings net;
  controller->getNetSettings(net);
  // A network controller gets a remote runtime and returns early: the history recorder and the
  // recording calls below are for local runtimes only.
  if (controller->getCtrlType() == CT_NETWORK) {
    if (net.viaCloud != 0)
      rt.reset(factory->newControllerRTRemoteViaCloud(controller->getCloudName(), net.clientName));
    else
      rt.reset(factory->newControllerRTRemoteDirect(net.host, net.port, net.clientName));
    return rt;
  }
  factory->startHistoryRecorder(kRecordingInterval, 1);
  rt.reset(factory->CreateControllerRTLocal(controller, 0));
  // The factory may hand back null; the empty pointer is then returned and the caller keeps an
  // entry without a runtime.
  if (rt.isSet()) {
    rt->SetRecordingRate(kRecordingInterval, kAnyStamp, kAnyStamp);
    rt->StartRecordNew();
  }
  return rt;
}

ProjectMgrImpl::ProjectMgrImpl() : runtimeLock_(std::make_shared<std::mutex>()) {}

// The table is emptied under the lock first, so the runtimes go before the definitions they were
// created from. Listeners are cleared because a controller is counted and may outlive this object,
// which it would otherwise still report to.
ProjectMgrImpl::~ProjectMgrImpl() {
  std::vector<RuntimeEntry> old;
  {
    std::lock_guard<std::mutex> hold(*runtimeLock_);
    old.swap(runtimes_);
  }
  for (auto& e : old) releaseUnder(*runtimeLock_, e.runtime);
  data_.users.clear();
  data_.pages.clear();
  for (auto& c : data_.controllers) c->setListener(nullptr);
  data_.controllers.clear();
}

bool ProjectMgrImpl::loadFile(const char* path, int32_t, const char** errorText) {
  // Copying the lists copies counted pointers, not nodes: the old controllers, pages and users
  // survive the clearing below. The lists must be empty because the reader appends to them.
  ProjectData saved = data_;
  data_.controllers.clear();
  data_.pages.clear();
  data_.users.clear();
  data_.startPage[0] = '\0';
  const char* readerText = "";
  bool ok = projectFromFile(path, data_, this, &readerText);
  // A null path becomes "" here, because finishLoad takes null as the mark of a load from memory.
  return finishLoad(ok, path != nullptr ? path : "", readerText, errorText, saved);
}

bool ProjectMgrImpl::loadMemory(const void* bytes, int32_t length, const char** errorText) {
  ProjectData saved = data_;
  data_.controllers.clear();
  data_.pages.clear();
  data_.users.clear();
  data_.startPage[0] = '\0';
  const char* readerText = "";
  bool ok = projectFromMemory(bytes, length, data_, this, &readerText);
  return finishLoad(ok, nullptr, readerText, errorText, saved);
}

bool ProjectMgrImpl::finishLoad(bool ok, const char* path, const char* readerText, const char** errorText,
                                ProjectData& saved) {
  if (ok) {
    // The replaced controllers are detached before the saved copy drops them, as another holder
    // could keep one alive and reporting.
    for (auto& c : saved.controllers) c->setListener(nullptr);
    // Set only on success, so a failed load keeps the old path. A load from memory leaves it
    // empty.
    copyString(path_, path != nullptr ? path : "", sizeof(path_));
    rebuildAllRuntimes();
    return true;
  }
  if (path != nullptr)
    formatToBuffer(errorText_, sizeof(errorText_), "Error: %s, Loading Project file %s.", readerText, path);
  else
    formatToBuffer(errorText_, sizeof(errorText_), "Error: %s, Project file", readerText);
  // The caller gets a pointer into this object; the next failed load overwrites the text.
  if (errorText != nullptr) *errorText = errorText_;
  // Only the partly read controllers are detached. The saved ones never were, so they go on
  // reporting here after the restore, and their runtimes were not touched.
  for (auto& c : data_.controllers) c->setListener(nullptr);
  data_ = saved;  // the partly read nodes go
  return false;
}

void ProjectMgrImpl::saveMemory(uint8_t*& bytes, int32_t& length) { projectToMemory(bytes, length, data_); }

bool ProjectMgrImpl::saveFile(const char** errorText) {
  const char* text = "";
  if (!projectToFile(path_, data_, &text)) {
    if (errorText != nullptr) *errorText = text;
    return false;
  }
  // Reached only after a complete write, so a failed save leaves the project marked as changed.
  dirty_ = 0;
  return true;
}

// A failed Save As keeps the old path: the project still belongs to the file
// it came from, and a later Save must not aim at a file that was never written.
bool ProjectMgrImpl::saveAs(const char* path, const char** errorText) {
  char old[sizeof(path_)];
  copyString(old, path_, sizeof(old));
  copyString(path_, path != nullptr ? path : "", sizeof(path_));
  if (saveFile(errorText)) return true;
  copyString(path_, old, sizeof(path_));
  return false;
}

// Stops all old runtimes before creating new ones. Between the two swaps the table is empty, and
// runtimeOfCord returns an empty reference.
void ProjectMgrImpl::rebuildAllRuntimes() {
  std::vector<RuntimeEntry> old;
  {
    std::lock_guard<std::mutex> hold(*runtimeLock_);
    old.swap(runtimes_);
  }
  for (auto& e : old) releaseUnder(*runtimeLock_, e.runtime);
  // Sized to the controllers up front, so a runtime that could not be made still holds its place
  // and later indexes stay aligned.
  std::vector<RuntimeEntry> fresh(data_.controllers.size());
  for (size_t i = 0; i < fresh.size(); ++i) fresh[i].runtime = createControllerRuntime(data_.controllers[i].get());
  std::lock_guard<std::mutex> hold(*runtimeLock_);
  runtimes_.swap(fresh);
  // The new entries have empty names until this call, so it must come before the lock is freed or
  // a lookup could miss them.
  refreshRuntimeNames();
}

void ProjectMgrImpl::refreshRuntimeNames() {
  // Bounded by both lists, as their lengths can differ for a while: with three controllers and two
  // runtimes, two names are copied.
  for (size_t i = 0; i < runtimes_.size() && i < data_.controllers.size(); ++i)
    copyString(runtimes_[i].name, data_.controllers[i]->getName(), sizeof(runtimes_[i].name));
}

ControllerDef* ProjectMgrImpl::addController(CountedPtr<ControllerDef> controller) {
  if (controller.isEmpty()) return nullptr;
  controller->setListener(this);
  RuntimeEntry entry;
  entry.runtime = createControllerRuntime(controller.get());
  copyString(entry.name, controller->getName(), sizeof(entry.name));
  std::lock_guard<std::mutex> hold(*runtimeLock_);
  runtimes_.push_back(std::move(entry));  // a copy would be released outside the lock
  data_.controllers.push_back(controller);
  return controller.get();
}

// Not a plain getter: when no controller has this name, it adds one and creates its runtime.
ControllerDef* ProjectMgrImpl::getDefaultController() {
  int32_t i = findController("DefaultController");
  if (i >= 0) return data_.controllers[static_cast<size_t>(i)].get();
  CountedPtr<ControllerDef> c(newControllerDef(CT_LOCAL, 1, "DefaultController"));
  return addController(c);
}

// Returns the first exact, case-sensitive match, or -1 for a null or unknown name.
int32_t ProjectMgrImpl::findController(const char* name) {
  if (name == nullptr) return -1;
  for (size_t i = 0; i < data_.controllers.size(); ++i)
    if (std::strcmp(data_.controllers[i]->getName(), name) == 0) return static_cast<int32_t>(i);
  return -1;
}

void ProjectMgrImpl::removeController(int32_t index) {
  if (!inRange(data_.controllers, index)) return;
  dirty_ = 1;
  CountedPtr<ControllerRT> gone;
  {
    std::lock_guard<std::mutex> hold(*runtimeLock_);
    data_.controllers[static_cast<size_t>(index)]->setListener(nullptr);
    data_.controllers.erase(data_.controllers.begin() + index);
    if (inRange(runtimes_, index)) {
      // Moved out rather than released here, because releaseUnder locks the same mutex after this
      // block.
      gone = std::move(runtimes_[static_cast<size_t>(index)].runtime);
      runtimes_.erase(runtimes_.begin() + index);
    }
  }
  releaseUnder(*runtimeLock_, gone);
}

void ProjectMgrImpl::rebuildRuntime(const DefCord& cord) {
  int32_t i = findController(cord.controllerName);
  if (i < 0) return;
  CountedPtr<ControllerRT> gone;
  {
    std::lock_guard<std::mutex> hold(*runtimeLock_);
    if (inRange(runtimes_, i)) {
      gone = std::move(runtimes_[static_cast<size_t>(i)].runtime);
      runtimes_.erase(runtimes_.begin() + i);
    }
  }
  releaseUnder(*runtimeLock_, gone);  // the old runtime stops before the new one starts
  RuntimeEntry entry;
  entry.runtime = createControllerRuntime(data_.controllers[static_cast<size_t>(i)].get());
  std::lock_guard<std::mutex> hold(*runtimeLock_);
  // For controllers A, B, C and a rebuild of B, i is 1: the table shrinks to A, C and the new
  // entry goes back in at 1. The clamp keeps the position valid if the table is shorter than i.
  runtimes_.insert(runtimes_.begin() + std::min<size_t>(static_cast<size_t>(i), runtimes_.size()), std::move(entry));
  refreshRuntimeNames();
}

RuntimeRef ProjectMgrImpl::runtimeOfCord(const DefCord& cord) {
  char name[DefCord::kNameSize];
  copyString(name, cord.controllerName, sizeof(name));
  std::lock_guard<std::mutex> hold(*runtimeLock_);
  for (auto& e : runtimes_)
    if (std::strcmp(e.name, name) == 0) return RuntimeRef(runtimeLock_, e.runtime);
  return RuntimeRef();
}

void ProjectMgrImpl::changed(uint32_t flags) {
  dirty_ = 1;
  // Takes runtimeLock_, so a name change must not be raised while that lock is held.
  if ((flags & CF_NAME) != 0) {
    std::lock_guard<std::mutex> hold(*runtimeLock_);
    refreshRuntimeNames();
  }
}

DefCord& ProjectMgrImpl::getCord(DefCord& out, ControllerDef* controller, const uint8_t stamp[16]) {
  out = DefCord::forControllerId(controller != nullptr ? controller->getName() : "", stamp);
  return out;
}

const char* ProjectMgrImpl::uniqueName(const char* base) {
  char candidate[256];
  // Copied before the result buffer is written, so base may be the text returned by an earlier
  // call.
  copyString(candidate, base != nullptr ? base : "", sizeof(candidate));
  for (int tries = 0; tries < 100; ++tries) {
    if (isControllerNameFree(candidate)) {
      copyString(uniqueNameText_, candidate, sizeof(uniqueNameText_));
      return uniqueNameText_;
    }
    // Owns the new text until the end of this pass, so it is copied into candidate first. With no
    // next text, or after 100 taken names, the result is "----".
    CountedArray<char> next(incrementName(candidate));
    if (next.isEmpty()) break;
    copyString(candidate, next.get(), sizeof(candidate));
  }
  copyString(uniqueNameText_, "----", sizeof(uniqueNameText_));
  return uniqueNameText_;
}
