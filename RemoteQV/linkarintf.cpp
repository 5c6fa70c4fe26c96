/*
 * Carries out server administration as single request and reply exchanges over one client
 * processor. An operation opens its request with BeginCommand, writes any body into the stream
 * that call returns, and then calls send, which waits for the reply. A null reply becomes false
 * with the reason copied out; otherwise the reply is decoded where the operation returns data.
 * Because the processor holds the request between the two calls, operations must not interleave.
 * The functions at the end build the object over a direct or a cloud connection.
 */
#include <new>

#include "RemoteNetworkControllerIntf/shpcommands.h"
#include "RemoteNetworkControllerIntf/shpreplies.h"
#include "RemoteNetworkControllerIntf/shprequests.h"
#include "RemoteQV/linkarintf_impl.h"
#include "model/controllerrt.h"
#include "platform/systime.h"
#include "qvtoolslib/clock.h"
#include "qvtoolslib/textutil.h"

namespace {


// A null buffer or a size of zero is accepted, so a caller may do without the reason.
void setError(char* errorText, int32_t size, const char* text) {
  if (errorText != nullptr && size > 0) copyString(errorText, text, size);
}

}  // namespace

pStreamR* LinkarIntfImpl::send(char* errorText, int32_t size, int32_t timeoutMs) {
  // A local buffer gives SendCommand somewhere to write even when the caller passed none; it is
  // copied out only on failure.
  char text[256] = {};
  pStreamR* reply = processor_->SendCommand(text, sizeof text, timeoutMs);
  if (reply == nullptr) setError(errorText, size, text);
  return reply;
}

bool LinkarIntfImpl::emptyCommand(int32_t id, char* errorText, int32_t size) {
  processor_->BeginCommand(id, kShpRequestVersion);
  // The reply's content is not read: that one came at all counts as success.
  return send(errorText, size, kLinkarTimeoutMs) != nullptr;
}

// The reply's nested record read into out; true once the reply came.
template <typename Record>
bool LinkarIntfImpl::getRecord(int32_t id, Record& out, char* errorText, int32_t size) {
  processor_->BeginCommand(id, kShpRequestVersion);
  pStreamR* reply = send(errorText, size, kLinkarTimeoutMs);
  // Returning here leaves out as the caller passed it.
  if (reply == nullptr) return false;
  pStreamR nested(*reply);
  out.load(nested);
  return true;
}

// The record as the request's nested record.
template <typename Record>
bool LinkarIntfImpl::sendRecord(int32_t id, const Record& record, char* errorText, int32_t size) {
  // The record has to be written between BeginCommand and send, as it forms the body of the
  // request just opened.
  record.save(*processor_->BeginCommand(id, kShpRequestVersion));
  return send(errorText, size, kLinkarTimeoutMs) != nullptr;
}

bool LinkarIntfImpl::SetClientName(const char* text) {
  // Nothing is sent here, so there is no failure to report and the result is always true.
  processor_->SetClientName(text);
  return true;
}

bool LinkarIntfImpl::PingStatus(uint64_t& value, char* errorText, int32_t size) {
  // Fetches the whole status and keeps a single field; value is unchanged on failure.
  CtrlStatus status;
  if (!CtrlGetStatus(status, errorText, size)) return false;
  value = status.ncTimeValue;
  return true;
}

bool LinkarIntfImpl::StartServer(char* errorText, int32_t size) {
  return emptyCommand(kShpStartServer, errorText, size);
}

bool LinkarIntfImpl::GetConfigFile(ServerConfig& out, char* errorText, int32_t size) {
  return getRecord(kShpGetConfigFile, out, errorText, size);
}

bool LinkarIntfImpl::SendConfigFile(const ServerConfig& config, char* errorText, int32_t size) {
  return sendRecord(kShpSendConfigFile, config, errorText, size);
}

bool LinkarIntfImpl::qvssidGetIPCongif(ServerAddressConfig& out, char* errorText, int32_t size) {
  return getRecord(kShpGetIPConfig, out, errorText, size);
}

bool LinkarIntfImpl::qvssidSetIPCongif(const ServerAddressConfig& config, char* errorText, int32_t size) {
  return sendRecord(kShpSetIPConfig, config, errorText, size);
}

bool LinkarIntfImpl::CtrlGetStatus(CtrlStatus& out, char* errorText, int32_t size) {
  processor_->BeginCommand(kShpCtrlGetStatus, kShpRequestVersion);
  pStreamR* reply = send(errorText, size, kLinkarTimeoutMs);
  if (reply == nullptr) return false;
  // Read straight from the reply, without the nested reader that getRecord uses.
  readCtrlStatusReply(*reply, out);
  return true;
}

bool LinkarIntfImpl::ClearServerDef(char* errorText, int32_t size) {
  return emptyCommand(kShpClearServerDef, errorText, size);
}

bool LinkarIntfImpl::qvssidResetTime(char* errorText, int32_t size) {
  SYSTEMTIME utc;
  // The time comes from this program's clock and is split into calendar fields, the form
  // writeResetTime takes.
  platform::fileTimeToSystemTime(theClock().UtcNow(), utc);
  writeResetTime(*processor_->BeginCommand(kShpResetTime, kShpRequestVersion), utc);
  return send(errorText, size, kLinkarTimeoutMs) != nullptr;
}

bool LinkarIntfImpl::StopServer(char* errorText, int32_t size) {
  return emptyCommand(kShpStopServer, errorText, size);
}

namespace {

LinkarIntf* wrap(QVClientProcessor* processor) {
  if (processor == nullptr) return nullptr;
  auto* intf = new (std::nothrow) LinkarIntfImpl(processor);
  // The processor was handed over to this function, so it must be freed when there is no object to
  // hold it.
  if (intf == nullptr) delete processor;
  return intf;
}

}  // namespace

LinkarIntf* newLinkarIntfDirect(const char* host, int32_t port) {
  return wrap(newQVClientProcessorDirect(host, port, kLinkarServerName));
}

LinkarIntf* newLinkarIntfCloud(const char* cloudName) { return wrap(newQVClientProcessorCloud(cloudName)); }
