// The controller's place in the tree: notifications, cords, comms and names.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "model/blk_value.h"
#include "model/blkparm.h"
#include "model/defs/controllerdef_impl.h"
#include "model/textfield.h"
#include "qvtoolslib/namelist.h"
#include "qvtoolslib/textutil.h"
#include "qvtoolslib/timeutil.h"

namespace {

constexpr size_t kSearchNameLength = 264;
constexpr int32_t kUniqueNameTries = 100;
const char* const kCommBaseNames[5] = {"comm", "Gatway", "VeyNet", "Larkmesh", "ServerGateway"};

// Exact, case-sensitive match; a null name matches nothing. Comparing lengths first keeps a prefix
// from matching: "comm" has 4 characters and "comm1" has 5. The scan of the given text stops after
// 264 characters.
bool sameControllerName(const char* stored, const char* given) {
  if (given == nullptr) return false;
  return std::strlen(stored) == strnlen(given, kSearchNameLength) &&
         std::strncmp(stored, given, kSearchNameLength) == 0;
}

}  // namespace

ControllerDefImpl::ControllerDefImpl(int32_t ctrlType, uint8_t kind, const char* name)
    : ControllerDef(kind), structureTime_(getUtcFileTime()), ctrlType_(ctrlType) {
  name_.assign(name);
}

// The device goes in before the comm is attached. On an empty list the comm lands at index 0,
// which is where getInternalDevice() looks, by position and not by name.
void ControllerDefImpl::addInternalComm() {
  CountedPtr<CommDef> comm(newCommDef(PK_SERIAL, 1, kInternalCommName));
  if (comm.isEmpty()) return;
  comm->addDevice(CountedPtr<DeviceDef>(newDefaultDevice(14, "IO", 247, 1)), -1);
  addComm(comm, -1);
}

// The listener runs before the stamps move, so getStamp() called from inside its callback returns
// the old times. Comm list changes renew the structure time and setting changes the configuration
// time; flags of 0 renew neither.
void ControllerDefImpl::changed(uint32_t flags) {
  if (listener_ != nullptr) listener_->changed(flags);
  if ((flags & CF_COMM_LIST) != 0) structureTime_ = getUtcFileTime();
  if ((flags & CF_CONTROLLER_SETTINGS) != 0) configTime_ = getUtcFileTime();
}

void ControllerDefImpl::touch() { configTime_ = getUtcFileTime(); }

uint8_t* ControllerDefImpl::getStamp(uint8_t out[16]) {
  putStampHalves(out, configTime_, structureTime_);
  return out;
}

// Compare-and-set on the configuration time: the new value is taken if the caller's expected time
// is still current. UINT64_MAX skips the comparison. On a mismatch nothing changes and the result
// is false.
bool ControllerDefImpl::checkAndSetStamp(uint64_t expected, uint64_t value) {
  if (expected != UINT64_MAX && expected != configTime_) return false;
  configTime_ = value;
  return true;
}

void ControllerDefImpl::getCord(DefCord& cord) {
  uint8_t stamp[16];
  getStamp(stamp);
  if (listener_ != nullptr)
    listener_->getCord(cord, this, stamp);
  else
    cord = DefCord::forControllerId(getName(), stamp);
}

// Starts from the controller's own cord, then overwrites the level, names and controller stamp, so
// these are right whatever a listener filled in. With a null stamp, commStamp stays as getCord()
// left it.
DefCord& ControllerDefImpl::getCommCord(DefCord& out, CommDef* comm, const uint8_t stamp[16]) {
  getCord(out);
  out.level = kCordComm;
  copyString(out.commName, comm != nullptr ? comm->getName() : "", DefCord::kNameSize);
  copyString(out.controllerName, getName(), DefCord::kNameSize);
  getStamp(out.controllerStamp);
  if (stamp != nullptr) std::memcpy(out.commStamp, stamp, sizeof out.commStamp);
  return out;
}

MutableNameList* ControllerDefImpl::getCommNames(CommDef*) {
  MutableNameList* list = newMutableNameList();
  if (list == nullptr) return nullptr;
  for (auto& c : comms_) list->Add(c->getName());
  return list;
}

DeviceDef* ControllerDefImpl::getInternalDevice() {
  CommDef* first = getCommAt(0);
  return first != nullptr ? first->getDeviceAt(0) : nullptr;
}

void ControllerDefImpl::setName(const char* text) {
  name_.assign(text);
  changed(CF_NAME);
}

// Returns a buffer inside the object, which the next call overwrites. A comm name that is not
// found gives the controller name alone.
const char* ControllerDefImpl::getDisplayName(DefCord cord) {
  copyString(displayBuffer_, getName(), sizeof displayBuffer_);
  CommDef* comm = nullptr;
  if (cord.level >= kCordComm) {
    cord.commName[DefCord::kNameSize - 1] = '\0';
    comm = getCommByName(cord.commName);
  }
  if (comm != nullptr) {
    const char* below = comm->getDisplayName(cord);
    size_t n = std::strlen(displayBuffer_);
    // With the controller name "Plant", n is 5: the dot and the comm's text start at offset 5,
    // with 251 of the 256 bytes left.
    formatToBuffer(displayBuffer_ + n, static_cast<int>(sizeof displayBuffer_ - n), ".%s", below);
  }
  return displayBuffer_;
}

void ControllerDefImpl::setNetSettings(NetSettings settings) {
  netSettings_ = settings;
  // The caller's texts may fill their arrays completely, so a NUL is forced into the last byte of
  // each before they are used as strings.
  netSettings_.host[sizeof netSettings_.host - 1] = '\0';
  netSettings_.clientName[sizeof netSettings_.clientName - 1] = '\0';
  netSettings_.cloudName[sizeof netSettings_.cloudName - 1] = '\0';
  changed(0);
}

NetSettings& ControllerDefImpl::getNetSettings(NetSettings& out) {
  out = netSettings_;
  return out;
}

int32_t ControllerDefImpl::findComm(const char* name) {
  for (size_t i = 0; i < comms_.size(); ++i) {
    if (sameControllerName(comms_[i]->getName(), name)) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t ControllerDefImpl::indexOfComm(CommDef* comm) {
  for (size_t i = 0; i < comms_.size(); ++i) {
    if (comms_[i].get() == comm) return static_cast<int32_t>(i);
  }
  return -1;
}

CommDef* ControllerDefImpl::getCommAt(int32_t index) {
  return inRange(index) ? comms_[static_cast<size_t>(index)].get() : nullptr;
}

int32_t ControllerDefImpl::addComm(CountedPtr<CommDef> comm, int32_t index) {
  changed(CF_COMM_LIST);
  if (comm.isEmpty()) return -1;
  comm->setParent(this);
  // Counted after changed(), as the listener may have altered the list. An index below 0 or past
  // the end appends: with 3 comms, 3, 7 and -1 all give 3.
  const int32_t count = commCount();
  if (index < 0 || index > count) index = count;
  comms_.insert(comms_.begin() + index, comm);
  return index;
}

void ControllerDefImpl::removeComm(int32_t index) {
  if (!inRange(index)) return;
  // This copy keeps the comm alive through the callback. The search afterwards copes with a
  // listener that has shifted the list or already taken the comm out.
  CountedPtr<CommDef> leaving = comms_[static_cast<size_t>(index)];
  changed(CF_COMM_LIST);
  auto at = std::find(comms_.begin(), comms_.end(), leaving);
  if (at != comms_.end()) comms_.erase(at);
}

void ControllerDefImpl::replaceComm(CountedPtr<CommDef> comm, int32_t index) {
  if (!inRange(index) || comm.isEmpty()) return;
  comm->setParent(this);
  comms_[static_cast<size_t>(index)] = comm;
}

// Keeps the comms whose names other has too, in their order, and appends the rest to removed
// without emptying it first. Both stamps are then taken over from other, and changed() is not
// called.
void ControllerDefImpl::pruneCommsFrom(std::vector<CountedPtr<CommDef>>& removed, ControllerDef* other) {
  if (other == nullptr) return;
  std::vector<CountedPtr<CommDef>> kept;
  for (auto& c : comms_) {
    if (other->findComm(c->getName()) < 0)
      removed.push_back(c);
    else
      kept.push_back(c);
  }
  comms_.swap(kept);
  uint8_t stamp[16];
  other->getStamp(stamp);
  configTime_ = stampHalf(stamp, 0);
  structureTime_ = stampHalf(stamp, 1);
}

void ControllerDefImpl::sortComms() {
  // Case is ignored here, though findComm() respects it. Indices obtained before the sort may no
  // longer fit.
  std::sort(comms_.begin(), comms_.end(), [](const CountedPtr<CommDef>& a, const CountedPtr<CommDef>& b) {
    return strcasecmp(a->getName(), b->getName()) < 0;
  });
}

void ControllerDefImpl::setSettingNotify(int32_t rate) {
  recordingRate_ = rate;
  changed(CF_CONTROLLER_SETTINGS);
}

void ControllerDefImpl::setFlagNotify(uint8_t on) {
  recordingOn_ = on;
  changed(CF_CONTROLLER_SETTINGS);
}

const char* ControllerDefImpl::uniqueCommNameOfKind(int32_t portKind) {
  // A simulated line has no base name: its series starts from "".
  return uniqueCommName(portKind >= 0 && portKind < 5 ? kCommBaseNames[portKind] : "");
}

// Tries up to 100 candidates, each derived from the one before. The base is copied first, so it
// may be the pointer an earlier call returned. When no free name turns up, the result is "----".
const char* ControllerDefImpl::uniqueCommName(const char* base) {
  char candidate[256];
  copyString(candidate, base != nullptr ? base : "", sizeof candidate);
  for (int32_t i = 0; i < kUniqueNameTries; ++i) {
    if (isCommNameFree(candidate)) {
      copyString(commNameBuffer_, candidate, sizeof commNameBuffer_);
      return commNameBuffer_;
    }
    // The returned array belongs to this loop: its text is copied out before delete[] releases it.
    char* next = incrementName(candidate);
    if (next == nullptr) break;
    copyString(candidate, next, sizeof candidate);
    delete[] next;
  }
  return "----";
}

void ControllerDefImpl::renameInComms(DefCord from, DefCord to) {
  if (to.level < kCordComm) return;
  for (auto& c : comms_) c->renameInDevices(from, to);
}

ControllerDef* newControllerDef(int32_t ctrlType, uint8_t kind, const char* name) {
  auto* c = new (std::nothrow) ControllerDefImpl(ctrlType, kind, name);
  if (c != nullptr) c->addInternalComm();
  return c;
}
