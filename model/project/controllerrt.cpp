/*
 * Holds what controller runtimes share: the process-wide factory pointer, the status and point
 * path values, default replies for optional device calls and a check on bulk writes. Status texts
 * and path names live in fixed buffers, so each write passes the buffer's size, and null names or
 * texts become empty strings. A status can be filled directly, by formatting or from a stream.
 */
#include "model/controllerrt.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "qvtoolslib/pstream.h"
#include "qvtoolslib/textutil.h"

namespace {
// Atomic so that threads can set and read the pointer without a lock. It does not own the factory:
// replacing it deletes nothing, and it is null until set.
std::atomic<ControllerRuntimeFactory*> theFactory{nullptr};
}

void setControllerRuntimeFactory(ControllerRuntimeFactory* factory) { theFactory.store(factory); }

ControllerRuntimeFactory* controllerRuntimeFactory() { return theFactory.load(); }

void RTStatus::Clear() {
  code = 0;
  text[0] = '\0';
}

void RTStatus::SetOk() {
  code = kRtOk;
  text[0] = '\0';
}

void RTStatus::Set(int32_t newCode, const char* newText) {
  code = newCode;
  copyString(text, newText != nullptr ? newText : "", kTextSize);
}

int32_t RTStatus::Format(int32_t newCode, const char* format, ...) {
  code = newCode;
  va_list args;
  va_start(args, format);
  vformatToBuffer(text, kTextSize, format, args);
  va_end(args);
  return code;
}

// Differs from Format in returning the status itself, so a caller can fill and return it in one
// statement.
RTStatus& RTStatus::Formatted(int32_t newCode, const char* format, ...) {
  code = newCode;
  va_list args;
  va_start(args, format);
  vformatToBuffer(text, kTextSize, format, args);
  va_end(args);
  return *this;
}

void RTStatus::Copy(const RTStatus& other) { Set(other.code, other.text); }

// Only kRtOk is translated, to kRtSuccessInternal; other codes and the text pass unchanged.
void RTStatus::toDataStatus(RTStatus& out) const { out.Set(code == kRtOk ? kRtSuccessInternal : code, text); }

void RTStatus::Read(pStreamR& reader) {
  // Clearing first makes the reads start from an empty status, not an earlier result.
  Clear();
  reader.ReadInt(code);
  // A longer text on the wire keeps its first 255 characters.
  reader.ReadString(text, kTextSize);
}

RTStatus RTStatus::FromStream(pStreamR& reader) {
  RTStatus s;
  s.Read(reader);
  return s;
}

void PointPath::Set(const char* controllerName, const char* commName, const char* deviceName,
                    const char* pointName) {
  copyString(controller, controllerName != nullptr ? controllerName : "", kNameSize);
  copyString(comm, commName != nullptr ? commName : "", kNameSize);
  copyString(device, deviceName != nullptr ? deviceName : "", kNameSize);
  copyString(point, pointName != nullptr ? pointName : "", kNameSize);
}

void PointPath::SetIndexed(const char* controllerName, const char* commName, int32_t number,
                           const char* pointName) {
  // Sixteen characters hold any int32_t, whose longest form is 11 characters and a terminator.
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", static_cast<int>(number));
  Set(controllerName, commName, digits, pointName);
}

RTStatus ControllerRT::DevGetPreconfig(DefCord, PreConfigRecord&) { return rtStatusNotImplemented; }

RTStatus ControllerRT::DevGetHistData(DefCord, uint64_t, uint64_t, int32_t, NameList*, CountedPtr<Blob>&) {
  return rtStatusNotImplemented;
}

RTStatus checkBulkValueCount(const std::vector<int32_t>& indexes, int32_t valueCount,
                             const std::vector<float>& values, size_t& given) {
  // A negative count becomes 0 before the cast, which would otherwise make it huge. With 5 values,
  // a count of 3 and 4 indexes, given is 3 and the check fails; surplus values pass. given is set
  // on failure too.
  given = std::min(values.size(), static_cast<size_t>(std::max(valueCount, 0)));
  RTStatus s;
  if (given < indexes.size()) {
    return s.Formatted(kRtNotFound, "Value count (%d) below block count (%d)", static_cast<int32_t>(given),
                       static_cast<int32_t>(indexes.size()));
  }
  return rtStatusOk;
}
