/*
 * Performs each server operation as one request and turns the outcome into an RTStatus. The public
 * methods supply a command id, a function that writes the body and, where the answer has content,
 * one that reads it; command() does the rest, from connecting to sorting the reply by its id. A
 * failed command is not repeated here: connected_ is cleared when the connection is lost, and the
 * next command opens a new one. The password is kept in the object and handed to each new
 * transaction client.
 */
#include "QVAPPS/webviewer/viewerserverclient_impl.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "RemoteQV/cloudsettings.h"
#include "model/textfield.h"
#include "qvtoolslib/registry.h"
#include "qvtoolslib/shpsocket.h"
#include "qvtoolslib/textutil.h"

namespace {

constexpr int32_t kErrorReply = 1;

// The volatile pointer keeps the compiler from dropping writes to a buffer that nobody reads
// afterwards.
void wipe(char* buffer, size_t size) {
  volatile char* p = buffer;
  for (size_t i = 0; i < size; ++i) p[i] = 0;
}

RTStatus status(int32_t code, const char* text) {
  RTStatus s;
  s.Set(code, text);
  return s;
}

// The text of an error reply (id 1): its bytes up to the first NUL.
RTStatus errorReply(const CountedPtr<Blob>& reply) {
  RTStatus s;
  s.code = kErrorReply;
  if (reply && reply->Size() > 0) {
    const auto n = static_cast<size_t>(reply->Size());
    // The search ends at the reply's size, so a text that arrives without a terminator is not read
    // past its end.
    const size_t k = strnlen(reinterpret_cast<const char*>(reply->Data()), n);
    copyFieldN(s.text, reinterpret_cast<const char*>(reply->Data()), k, RTStatus::kTextSize);
  }
  return s;
}

// A status record that does not even hold its code is no answer: taken as
// code 0 it would read as success.
RTStatus statusReply(int32_t id, const CountedPtr<Blob>& reply) {
  pStreamR r(reply.get());
  int32_t code = 0;
  if (r.ReadInt(code) != 4) return RTStatus{}.Formatted(kRtTransactionFailed, "Broken status reply %d", id);
  RTStatus s;
  s.code = code;
  // Only the code is required: the result of reading the text is not checked, so a record that
  // ends after the code still counts as a status.
  r.ReadString(s.text, RTStatus::kTextSize);
  return s;
}

}  // namespace

// Falls back to the default port whenever the stored value is missing or unusable: "8155x", "0"
// and "70000" all give 8155. A const char* thrown during the registry access is caught and has the
// same effect.
int32_t viewerServerPort() {
  int32_t port = kVsDefaultPort;
  try {
    RegistryKey key;
    key.Open(2, kCloudKey);
    char* text = nullptr;
    if (key.ReadString("ViewerServerPort", text) != 1) return port;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    // Anything but a whole port number would send the commands nowhere.
    if (end != text && *end == '\0' && errno == 0 && v >= 1 && v <= 65535) port = static_cast<int32_t>(v);
    delete[] text;
  } catch (const char*) {
  }
  return port;
}

// The request buffer is created once and reused by every command, also across reconnects.
ViewerServerClientIntfImpl::ViewerServerClientIntfImpl() : request_(newbStreamPlusMem()) {}

ViewerServerClientIntfImpl::~ViewerServerClientIntfImpl() {
  client_.reset();  // its receive thread calls back into this object
  wipe(password_, sizeof password_);
}

// A live client gets the new text at once, so the next command carries it without a reconnect;
// without a client, connect() hands it over later. Null counts as an empty password.
void ViewerServerClientIntfImpl::SetPassword(const char* text) {
  copyString(password_, text != nullptr ? text : "", sizeof password_);
  if (client_) client_->SetClientName(password_);
}

bool ViewerServerClientIntfImpl::connect(RTStatus& result) {
  // The old connection goes first, so its closing cannot clear the new flag.
  client_.reset();
  char error[RTStatus::kTextSize] = {};
  CountedPtr<SHPSocket> socket(connectSHPSocket(cloudHost(), viewerServerPort(), error, sizeof error));
  if (!socket) {
    // The connect error text goes into the result, so the caller can show why no connection came
    // about.
    result.Set(kRtNotConnected, error);
    return false;
  }
  client_.reset(newQVTransactionClient(socket, this));
  if (!client_) {
    result.Set(kRtNotConnected, "out of memory");
    return false;
  }
  // A new transaction client knows no password yet, so it is set before the flag lets command()
  // send anything.
  client_->SetClientName(password_);
  connected_ = true;
  return true;
}

RTStatus ViewerServerClientIntfImpl::command(int32_t id, const BodyWriter& body, const ReplyReader& read) {
  RTStatus result;
  // The receive thread may have cleared the flag since the last command, so it is tested each
  // time. When connecting fails, its status is returned and no request is built.
  if (!connected_ && !connect(result)) return result;
  // One buffer for every request, emptied first: no byte of the last
  // request stays behind.
  request_->Reset();
  {
    // The inner block ends the writer's life before Transact gets the buffer.
    pStreamWriter w(request_.get(), id, kVsRequestVersion);
    body(w);
  }
  CountedPtr<Blob> reply;
  const int32_t replyId = client_->Transact(id, request_.get(), reply, kVsTimeoutMs);
  if (replyId == kErrorReply) {
    // Clearing the flag makes the next command reconnect; this one ends with the error.
    connected_ = false;
    return errorReply(reply);
  }
  // These two replies carry a code and a text in place of the answer, and the connection stays in
  // use. A code such as kVsAskAgain reaches the caller this way.
  if (replyId == kVsStatusReply || replyId == kVsRefusalReply) return statusReply(replyId, reply);
  // The server answers a command under its own id; anything else is no
  // answer to this request.
  if (replyId != id) return result.Formatted(kRtTransactionFailed, "Unexpected reply %d to command %d", replyId, id);
  pStreamR r(reply.get());
  // Commands without an answer body pass nullptr as the reader; for them the matching reply id
  // alone means success.
  if (read && !read(r)) return result.Formatted(kRtTransactionFailed, "Broken reply to command %d", id);
  return status(kVsSuccess, kVsSuccessText);
}

RTStatus ViewerServerClientIntfImpl::SetUserPassword(const char* site, const char* user, const char* password) {
  return command(
      kVsSetUserPassword,
      [&](pStreamW& w) {
        w.PutString(site);
        w.PutString(user);
        w.PutString(password);
      },
      nullptr);
}

RTStatus ViewerServerClientIntfImpl::PublishViewer(const char* text1, const char* text2, const vViewerDef& def,
                                                   const vViewerUsers& users) {
  return command(
      kVsPublish,
      [&](pStreamW& w) {
        w.PutString(text1);
        w.PutString(text2);
        // Both records follow the two texts in the same request, so the server gets definition and
        // users together.
        writeViewerDef(w, def);
        writeViewerUsers(w, users);
      },
      nullptr);
}

RTStatus ViewerServerClientIntfImpl::CheckSite(const char* site, uint8_t* exists, uint8_t* secondFlag) {
  // The flags are read into locals first, so a reply that breaks off after one byte leaves the
  // caller's values unchanged.
  uint8_t flags[2] = {};
  RTStatus s = command(
      kVsCheckSite, [&](pStreamW& w) { w.PutString(site); },
      [&](pStreamR& r) { return r.ReadChar(flags[0]) == 1 && r.ReadChar(flags[1]) == 1; });
  if (!isVsSuccess(s)) return s;
  if (exists != nullptr) *exists = flags[0];
  if (secondFlag != nullptr) *secondFlag = flags[1];
  return s;
}

RTStatus ViewerServerClientIntfImpl::CreateSite(const char* site, const char* email, const char* contact) {
  return command(
      kVsCreateSite,
      [&](pStreamW& w) {
        w.PutString(site);
        w.PutString(email);
        w.PutString(contact);
      },
      nullptr);
}

// password_ is not touched: later requests carry the old password until the caller passes the new
// one to SetPassword.
RTStatus ViewerServerClientIntfImpl::ChangePassword(const char* site, const char* newPassword) {
  return command(
      kVsChangePassword,
      [&](pStreamW& w) {
        w.PutString(site);
        w.PutString(newPassword);
      },
      nullptr);
}

RTStatus ViewerServerClientIntfImpl::ResetPasswordByEmail(const char* site, char* email, int32_t size) {
  char address[256] = {};
  RTStatus s = command(
      kVsMailPassword, [&](pStreamW& w) { w.PutString(site); },
      [&](pStreamR& r) { return r.ReadString(address, sizeof address) > 0; });
  // A null email or a size of 0 only drops the address; the status is returned either way.
  if (isVsSuccess(s) && email != nullptr && size > 0) copyString(email, address, size);
  return s;
}

RTStatus ViewerServerClientIntfImpl::SendSiteCmd(const char* text1, int32_t value, const char* text2, uint8_t flag,
                                                 const char* text3) {
  return command(
      kVsSiteCmd,
      [&](pStreamW& w) {
        // The flag goes first in the body although it is the fourth parameter; this order is the
        // wire format and must not follow the signature.
        w.PutByte(flag);
        w.PutString(text1);
        w.PutInt(value);
        w.PutString(text2);
        w.PutString(text3);
      },
      nullptr);
}

// The caller takes ownership of the new object.
ViewerServerClientIntf* newViewerServerClient() { return new ViewerServerClientIntfImpl; }
