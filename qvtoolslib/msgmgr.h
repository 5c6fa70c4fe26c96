// Log objects and the message manager: every traceable object derives from
// MsgBase and posts typed records to the process's one MsgMgr, which filters
// them by type and object name, queues them and hands them to a transport
// on its worker thread.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <mutex>

#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/logrecord.h"

// Through it a transport passes the log viewer's commands to the manager.
class MsgMgrTransportParent {
 public:
  virtual void EnableType(int type);
  virtual void DisableType(int type);
  virtual void RemoveName(const char* name);
  virtual void AddName(const char* name);

 protected:
  ~MsgMgrTransportParent() = default;
};

class MsgMgrTransport {
 public:
  virtual ~MsgMgrTransport() = default;
  virtual void SetParent(MsgMgrTransportParent* parent) = 0;
  virtual bool Init() = 0;
  virtual void Close() = 0;
  virtual bool Send(const LogRecord& record) = 0;
};

class MsgMgr {
 public:
  virtual ~MsgMgr() = default;
  virtual bool IsEnabled(int type, const char* objectName) = 0;
  virtual bool SetTransport(const CountedPtr<MsgMgrTransport>& transport) = 0;
  virtual bool Post(const LogRecord& record) = 0;
  // Waits (at most 5 s) until the posted records went out; false when some
  // did not: the time ran out or the transport failed.
  virtual bool Flush() = 0;
};

// The manager of this process; null only while the process is ending.
MsgMgr* msgMgrInstance();
// The same manager, for code that runs after static start-up.
extern MsgMgr& theMsgMgr;

class MsgBase {
 public:
  // The object name is name followed by the instance number unless that is
  // -1 ("CommRTDev", 2 gives CommRTDev2); announces the creation.
  MsgBase(const char* name, int instance);
  // Announces the destruction.
  virtual ~MsgBase();
  MsgBase(const MsgBase&) = delete;
  MsgBase& operator=(const MsgBase&) = delete;

  __attribute__((format(printf, 3, 4))) int Log(int type, const char* format, ...);
  __attribute__((format(printf, 2, 3))) int LogMsg(const char* format, ...);
  void vLog(int type, const char* format, va_list args);
  // Posts the last record again with a new time stamp.
  void Repost();
  const char* ObjectName() const { return record_.objectName; }

 private:
  void announce(uint32_t type);
  // One object may log from several threads.
  std::mutex recordMutex_;
  LogRecord record_;
};

// "(%s) " with the tag, then the message; at most 511 characters.
__attribute__((format(printf, 3, 4))) char* formatTaggedText(char* out512, const char* tag,
                                                              const char* format, ...);
