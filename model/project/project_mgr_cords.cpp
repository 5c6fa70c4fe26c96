// Finding and walking the project's nodes by DefCord, and the runtime
// references handed to other threads.
#include <cstring>

#include "model/project_mgr_impl.h"
#include "model/qvdef.h"
#include "qvtoolslib/textutil.h"

// Resolves a cord to its node one level at a time, each finder starting from the node above and
// returning null once a level is missing; walking, removing and printing build on these finders.
// It also keeps runtime counts correct across threads. releaseUnder drops a reference under the
// lock while others remain, but moves the last one out and releases it after the lock is freed, so
// the runtime's destruction does not block other users of the lock. Callers must not hold the
// mutex, which is not recursive.
void releaseUnder(std::mutex& lock, CountedPtr<ControllerRT>& runtime) {
  CountedPtr<ControllerRT> last;
  {
    std::lock_guard<std::mutex> hold(lock);
    if (runtime.useCount() > 1)
      runtime.release();
    else
      last = std::move(runtime);
  }
  // The last holder: nobody else can reach the runtime any more.
  last.release();
}

RuntimeRef::RuntimeRef(std::shared_ptr<std::mutex> lock, const CountedPtr<ControllerRT>& runtime)
    : lock_(std::move(lock)), runtime_(runtime) {
  // Keeps the rule that an empty reference has no lock, which lets copies and resets of empty
  // references skip locking.
  if (runtime_.isEmpty()) lock_.reset();
}

RuntimeRef::RuntimeRef(const RuntimeRef& other) : lock_(other.lock_) {
  if (lock_ == nullptr) return;
  std::lock_guard<std::mutex> hold(*lock_);
  // Assigned in the body, not in the initializer list, because copying the runtime raises its
  // count and must wait for the lock.
  runtime_ = other.runtime_;
}

RuntimeRef& RuntimeRef::operator=(const RuntimeRef& other) {
  if (this == &other) return *this;
  // The copy and the reset each take the lock and free it again, so the two never nest. The moves
  // then leave the temporary without a lock, and its destructor has nothing to release.
  RuntimeRef copy(other);
  reset();
  lock_ = std::move(copy.lock_);
  runtime_ = std::move(copy.runtime_);  // moves touch no count
  return *this;
}

void RuntimeRef::reset() {
  if (lock_ != nullptr) releaseUnder(*lock_, runtime_);
  runtime_.clear();
  // Dropped last: this may be the final owner of the mutex that releaseUnder has just used. A
  // second reset finds no lock and does nothing.
  lock_.reset();
}

// Reads the name and ignores cord.level, so the cord of a device or block also yields the
// controller above it. The comm and device finders work the same way.
ControllerDef* ProjectMgrImpl::controllerOfCord(const DefCord& cord) {
  int32_t i = findController(cord.controllerName);
  return i >= 0 ? data_.controllers[static_cast<size_t>(i)].get() : nullptr;
}

CommDef* ProjectMgrImpl::commOfCord(const DefCord& cord) {
  ControllerDef* c = controllerOfCord(cord);
  if (c == nullptr) return nullptr;
  int32_t i = c->findComm(cord.commName);
  return i >= 0 ? c->getCommAt(i) : nullptr;
}

DeviceDef* ProjectMgrImpl::deviceOfCord(const DefCord& cord) {
  CommDef* comm = commOfCord(cord);
  if (comm == nullptr) return nullptr;
  // Devices are matched by address, unlike the other levels, which go by name.
  int32_t i = comm->indexOfAddress(cord.deviceAddress);
  return i >= 0 ? comm->getDeviceAt(i) : nullptr;
}

FncBlkDef* ProjectMgrImpl::blockOfCord(DefCord cord) {
  DeviceDef* device = deviceOfCord(cord);
  if (device == nullptr) return nullptr;
  int32_t i = device->findBlock(cord.blockName);
  return i >= 0 ? device->getBlockAt(i).get() : nullptr;
}

// Here the level does count: it picks the finder, and a level outside these four gives null.
QVDef* ProjectMgrImpl::defOfCord(const DefCord& cord) {
  switch (cord.level) {
    case kCordController: return controllerOfCord(cord);
    case kCordComm: return commOfCord(cord);
    case kCordDevice: return deviceOfCord(cord);
    case kCordBlock: return blockOfCord(cord);
    default: return nullptr;
  }
}

uint8_t ProjectMgrImpl::kindOfCord(const DefCord& cord) {
  QVDef* def = defOfCord(cord);
  return def != nullptr ? def->getKind() : 0;
}

void ProjectMgrImpl::removeByCord(const DefCord& cord) {
  if (cord.level == kCordController) {
    // An unknown name gives -1, which removeController ignores. This branch also ends the
    // controller's runtime; the other two change only the definitions. Cords of other levels
    // remove nothing.
    removeController(findController(cord.controllerName));
  } else if (cord.level == kCordComm) {
    ControllerDef* c = controllerOfCord(cord);
    int32_t i = c != nullptr ? c->findComm(cord.commName) : -1;
    if (i >= 0) c->removeComm(i);
  } else if (cord.level == kCordDevice) {
    CommDef* comm = commOfCord(cord);
    int32_t i = comm != nullptr ? comm->indexOfAddress(cord.deviceAddress) : -1;
    if (i >= 0) comm->removeDeviceAt(i);
  }
}

// Together with nextSiblingCord this walks the tree: start from a cord of level kCordEmpty to get
// the first controller, go down with this method and across with the other. A missing node and a
// childless one both give emptyDefCord.
DefCord ProjectMgrImpl::firstChildCord(const DefCord& cord) {
  switch (cord.level) {
    case kCordEmpty:
      return data_.controllers.empty() ? emptyDefCord : cordOf(data_.controllers.front().get());
    case kCordController: {
      ControllerDef* c = controllerOfCord(cord);
      return c != nullptr && c->commCount() > 0 ? cordOf(c->getCommAt(0)) : emptyDefCord;
    }
    case kCordComm: {
      CommDef* comm = commOfCord(cord);
      return comm != nullptr && comm->deviceCount() > 0 ? cordOf(comm->getDeviceAt(0)) : emptyDefCord;
    }
    case kCordDevice: {
      DeviceDef* device = deviceOfCord(cord);
      // The counted pointer holds the block while cordOf reads it.
      CountedPtr<FncBlkDef> block = device != nullptr ? device->getBlockAt(0) : CountedPtr<FncBlkDef>();
      return cordOf(block.get());
    }
    default:
      return emptyDefCord;
  }
}

// A cord names its node by name (controllers, comms) or address (devices), so
// a file holding two siblings of one name or address can address only the
// first of them: the walk steps over the others, or it would return to the
// first one for ever.
DefCord ProjectMgrImpl::nextSiblingCord(const DefCord& cord) {
  switch (cord.level) {
    case kCordController: {
      int32_t i = findController(cord.controllerName);
      if (i < 0) return emptyDefCord;
      size_t next = static_cast<size_t>(i) + 1;
      // For controllers A, B, A, C and a cord of B, next starts at 2; findController("A") gives 0,
      // not 2, so the walk goes on to C at 3.
      while (next < data_.controllers.size() && findController(data_.controllers[next]->getName()) != static_cast<int32_t>(next))
        ++next;
      return next < data_.controllers.size() ? cordOf(data_.controllers[next].get()) : emptyDefCord;
    }
    case kCordComm: {
      ControllerDef* c = controllerOfCord(cord);
      int32_t i = c != nullptr ? c->findComm(cord.commName) : -1;
      if (i < 0) return emptyDefCord;
      int32_t next = i + 1;
      while (next < c->commCount() && c->findComm(c->getCommAt(next)->getName()) != next) ++next;
      return next < c->commCount() ? cordOf(c->getCommAt(next)) : emptyDefCord;
    }
    case kCordDevice: {
      CommDef* comm = commOfCord(cord);
      int32_t i = comm != nullptr ? comm->indexOfAddress(cord.deviceAddress) : -1;
      if (i < 0) return emptyDefCord;
      int32_t next = i + 1;
      // With addresses 5, 5, 7 and a cord of 5, index 1 is skipped because address 5 resolves to
      // 0, and the device at 2 comes next.
      while (next < comm->deviceCount() && comm->indexOfAddress(comm->getDeviceAt(next)->getAddress()) != next)
        ++next;
      return next < comm->deviceCount() ? cordOf(comm->getDeviceAt(next)) : emptyDefCord;
    }
    default:
      return emptyDefCord;
  }
}

char* ProjectMgrImpl::cordText(char* buffer, int32_t size, const DefCord& cord, int32_t startLevel) {
  if (buffer == nullptr || size < 1) return buffer;
  buffer[0] = '\0';
  // Raising the start level to kCordController stops the recursion at the controller, before it
  // reaches the empty level above.
  appendCordText(buffer, size, cord, startLevel < kCordController ? kCordController : startLevel);
  return buffer;
}

// Goes up to the start level first and appends on the way back, so names come out from the top
// down: a device cord started at kCordComm gives the comm name, a dot and the device name. A start
// level below the node gives the node's name alone. A missing node adds no name, but the dots
// stay: a controller "Ctrl" with an unknown comm and device gives "Ctrl..".
void ProjectMgrImpl::appendCordText(char* buffer, int32_t size, const DefCord& cord, int32_t startLevel) {
  if (startLevel < cord.level) {
    appendCordText(buffer, size, cord.parentCord(), startLevel);
    appendString(buffer, ".", size);
  }
  if (cord.level == kCordDevice) {
    DeviceDef* device = deviceOfCord(cord);
    if (device != nullptr) appendString(buffer, device->getDisplayName(cord), size);
    return;
  }
  QVDef* def = defOfCord(cord);
  if (def != nullptr) appendString(buffer, def->getName(), size);
}
