// The one implementation of COMMPortDef and its five sub-definitions, which
// are parts of it and share its parent pointer.
#pragma once

#include "model/commportdef.h"

class pStreamR;
class pStreamW;

// What every sub-definition shares: the parent told before each change.
class PortPart {
 public:
  // Binds to the owner's pointer variable, not to a copy of its value, so a part sees whichever
  // parent the owner holds at the time. The owner must live as long as the part, which holds here
  // because the parts are its members.
  explicit PortPart(COMMPortDefParent*& parent) : parent_(parent) {}

 protected:
  // A null parent is allowed: the change then goes ahead with nobody told.
  void notify() {
    if (parent_ != nullptr) parent_->portChanged();
  }
  COMMPortDefParent*& parent_;
};

// PortPart is a private base here and in the classes below, so notify() and the parent pointer
// stay out of reach of their users.
class SerialPortImpl : public SerialPortDef, PortPart {
 public:
  static constexpr int32_t kTag = 5002;
  // Raise this when the record's layout or meaning changes, since load() tells old records apart
  // by the stored number.
  static constexpr int32_t kVersion = 103;
  // Part of the record layout: save() and load() both move exactly this many bytes, so another
  // size would misread existing records.
  static constexpr int32_t kPortNameSize = 32;
  explicit SerialPortImpl(COMMPortDefParent*& parent);

  int32_t getTimeOut() override { return timeOut_; }
  const char* getPortName() override { return portName_; }
  int32_t getBaudRate() override { return baudRate_; }
  void setTimeOut(int32_t ms) override;
  void setPortName(const char* name) override;
  void setBaudRate(int32_t rate) override;
  void load(pStreamR& r);
  void save(pStreamW& parent);

 private:
  char portName_[kPortNameSize] = {};
  int32_t baudRate_ = 19200;
  // The constructor takes localCommTimeOut() in place of this 500, while load() sets 500 for
  // records up to version 102.
  int32_t timeOut_ = 500;
};

class MBGatewayImpl : public MBGatewayDef, PortPart {
 public:
  static constexpr int32_t kTag = 5003;
  static constexpr int32_t kVersion = 101;
  explicit MBGatewayImpl(COMMPortDefParent*& parent) : PortPart(parent) {}

  const char* getHost() override { return host_; }
  int32_t getTcpPort() override { return tcpPort_; }
  void setHost(const char* host) override;
  void setTcpPort(int32_t port) override;
  void load(pStreamR& r);
  void save(pStreamW& parent);

 private:
  // getHost() returns this array itself, so the text behind the pointer changes with the next
  // setHost() or load().
  char host_[256] = {};
  // 502 is the standard port for Modbus over TCP.
  int32_t tcpPort_ = 502;
};

class VeynetImpl : public VeynetDef, PortPart {
 public:
  static constexpr int32_t kTag = 5004;
  static constexpr int32_t kVersion = 101;
  explicit VeynetImpl(COMMPortDefParent*& parent) : PortPart(parent) {}

  const char* getUserName() override { return userName_; }
  const char* getPassword() override { return password_; }
  int32_t getDriverId() override { return driverId_; }
  int32_t getTcpPort() override { return tcpPort_; }
  const char* getHost() override { return host_; }
  uint8_t getUseTcp() override { return useTcp_; }
  void setUserName(const char* name) override;
  void setPassword(const char* password) override;
  void setDriverId(int32_t id) override;
  void setTcpPort(int32_t port) override;
  void setHost(const char* host) override;
  void setUseTcp(uint8_t flag) override;
  void load(pStreamR& r);
  void save(pStreamW& parent);

 private:
  char userName_[256] = {};
  char password_[256] = {};
  char host_[256] = {};
  int32_t tcpPort_ = 0;
  int32_t driverId_ = 0;
  // Kept as the byte it was given; nonzero values are not reduced to 1.
  uint8_t useTcp_ = 0;
};

class LarkmeshImpl : public LarkmeshDef, PortPart {
 public:
  static constexpr int32_t kTag = 5005;
  static constexpr int32_t kVersion = 101;
  explicit LarkmeshImpl(COMMPortDefParent*& parent) : PortPart(parent) {}

  const char* getCommPort() override { return commPort_; }
  int32_t getMacAddress() override { return macAddress_; }
  void setCommPort(const char* port) override;
  void setMacAddress(int32_t address) override;
  void load(pStreamR& r);
  void save(pStreamW& parent);

 private:
  char commPort_[256] = {};
  int32_t macAddress_ = 0;
};

// Close to VeynetImpl in its fields, but with another record order: the port comes straight after
// the host, before the user name and password.
class ServerGatewayImpl : public ServerGatewayDef, PortPart {
 public:
  static constexpr int32_t kTag = 5006;
  static constexpr int32_t kVersion = 101;
  explicit ServerGatewayImpl(COMMPortDefParent*& parent) : PortPart(parent) {}

  const char* getHost() override { return host_; }
  int32_t getTcpPort() override { return tcpPort_; }
  const char* getUserName() override { return userName_; }
  const char* getPassword() override { return password_; }
  int32_t getNetworkId() override { return networkId_; }
  void setHost(const char* host) override;
  void setTcpPort(int32_t port) override;
  void setUserName(const char* name) override;
  void setPassword(const char* password) override;
  void setNetworkId(int32_t id) override;
  void load(pStreamR& r);
  void save(pStreamW& parent);

 private:
  char host_[256] = {};
  int32_t tcpPort_ = 0;
  char userName_[256] = {};
  char password_[256] = {};
  int32_t networkId_ = 0;
};

class CommPortDefImpl : public COMMPortDef {
 public:
  CommPortDefImpl(int32_t kind, COMMPortDefParent* parent);
  // A memberwise copy would leave the new object's parts bound to the source's portParent_, which
  // dangles once the source is gone. newCOMMPortCopy() goes through a stream instead.
  CommPortDefImpl(const CommPortDefImpl&) = delete;
  CommPortDefImpl& operator=(const CommPortDefImpl&) = delete;

  void save(pStreamW& parent) override;
  int32_t getPortKind() override { return portKind_; }
  void setPortKind(int32_t kind) override;
  // These accessors return pointers to members, valid as long as this object. The parts exist
  // whatever the port kind is, so the result is not null.
  SerialPortDef* serialPort() override { return &serial_; }
  MBGatewayDef* mbGateway() override { return &gateway_; }
  VeynetDef* veynet() override { return &veynet_; }
  LarkmeshDef* larkmesh() override { return &larkmesh_; }
  ServerGatewayDef* serverGateway() override { return &serverGateway_; }
  // Record 5000 at the reader's position.
  void load(pStreamR& reader);

 private:
  int32_t portKind_ = 0;
  // Not owned. The parts below refer to this member itself, so a new value here would reach all
  // five at once.
  COMMPortDefParent* portParent_ = nullptr;
  SerialPortImpl serial_{portParent_};
  MBGatewayImpl gateway_{portParent_};
  VeynetImpl veynet_{portParent_};
  LarkmeshImpl larkmesh_{portParent_};
  ServerGatewayImpl serverGateway_{portParent_};
};
