// COMMPortDef: the port settings of one comm line. A definition carries the
// settings of all five real kinds at once (serial port, Modbus/TCP gateway,
// VeyNet web service, Larkmesh coordinator, TCP server gateway) so that
// switching the kind loses nothing; the simulated kind has none. Every
// setter tells the owning comm first. Saved as record 5000 with five
// sub-records.
#pragma once

#include <cstdint>

class pStreamR;
class pStreamW;

constexpr int32_t kCommPortTag = 5000;
constexpr int32_t kCommPortVersion = 105;

enum PortKind : int32_t {
  PK_SERIAL = 0,
  PK_MBGATEWAY = 1,
  PK_VEYNET = 2,
  PK_LARKMESH = 3,
  PK_SERVERGATEWAY = 4,
  PK_SIMULATED = 5,
};

// The name under which the workbench shows a port kind; "" outside 0..5.
const char* portKindName(int32_t kind);

// The owner of a port definition (the comm).
class COMMPortDefParent {
 public:
  virtual ~COMMPortDefParent() = default;
  virtual void portChanged() = 0;
};

class SerialPortDef {
 public:
  virtual ~SerialPortDef() = default;
  virtual int32_t getTimeOut() = 0;
  virtual const char* getPortName() = 0;
  virtual int32_t getBaudRate() = 0;
  virtual void setTimeOut(int32_t ms) = 0;
  virtual void setPortName(const char* name) = 0;
  virtual void setBaudRate(int32_t rate) = 0;
};

class MBGatewayDef {
 public:
  virtual ~MBGatewayDef() = default;
  virtual const char* getHost() = 0;
  virtual int32_t getTcpPort() = 0;
  virtual void setHost(const char* host) = 0;
  virtual void setTcpPort(int32_t port) = 0;
};

class VeynetDef {
 public:
  virtual ~VeynetDef() = default;
  virtual const char* getUserName() = 0;
  virtual const char* getPassword() = 0;
  virtual int32_t getDriverId() = 0;
  virtual int32_t getTcpPort() = 0;
  virtual const char* getHost() = 0;
  virtual uint8_t getUseTcp() = 0;
  virtual void setUserName(const char* name) = 0;
  virtual void setPassword(const char* password) = 0;
  virtual void setDriverId(int32_t id) = 0;
  virtual void setTcpPort(int32_t port) = 0;
  virtual void setHost(const char* host) = 0;
  virtual void setUseTcp(uint8_t flag) = 0;
};

class LarkmeshDef {
 public:
  virtual ~LarkmeshDef() = default;
  virtual const char* getCommPort() = 0;
  virtual int32_t getMacAddress() = 0;
  virtual void setCommPort(const char* port) = 0;
  virtual void setMacAddress(int32_t address) = 0;
};

class ServerGatewayDef {
 public:
  virtual ~ServerGatewayDef() = default;
  virtual const char* getHost() = 0;
  virtual int32_t getTcpPort() = 0;
  virtual const char* getUserName() = 0;
  virtual const char* getPassword() = 0;
  virtual int32_t getNetworkId() = 0;
  virtual void setHost(const char* host) = 0;
  virtual void setTcpPort(int32_t port) = 0;
  virtual void setUserName(const char* name) = 0;
  virtual void setPassword(const char* password) = 0;
  virtual void setNetworkId(int32_t id) = 0;
};

class COMMPortDef {
 public:
  virtual ~COMMPortDef() = default;
  // Record 5000 into the parent record.
  virtual void save(pStreamW& parent) = 0;
  virtual int32_t getPortKind() = 0;
  virtual void setPortKind(int32_t kind) = 0;
  virtual SerialPortDef* serialPort() = 0;
  virtual MBGatewayDef* mbGateway() = 0;
  virtual VeynetDef* veynet() = 0;
  virtual LarkmeshDef* larkmesh() = 0;
  virtual ServerGatewayDef* serverGateway() = 0;
};

// A new definition of a kind with every setting at its default.
COMMPortDef* newCOMMPort(int32_t kind, COMMPortDefParent* parent);
// The definition of record 5000 at the reader's position.
COMMPortDef* CreateCOMMPort(pStreamR& reader, COMMPortDefParent* parent);
// An independent copy with another parent.
COMMPortDef* newCOMMPortCopy(COMMPortDef* def, COMMPortDefParent* parent);

// The serial time-out a new definition takes: the key store's LocalComm
// "TimeOut" text, read once per process; 500 when absent.
int32_t localCommTimeOut();
// Reads a decimal integer as the C library's atoi does, without overflow:
// leading blanks and a sign, then digits up to the first other character.
int32_t parseTimeOutText(const char* text);
