// The client of the viewer web server, which keeps the web viewer sites and
// their users. Each operation is one request and one reply over the
// encrypted transaction layer, on a connection to the cloud relay host that
// opens before the first command and again after a lost one. The
// administrator password travels as the transaction layer's client text:
// it is never logged.
#pragma once

#include <cstdint>

#include "QVAPPS/webviewer/vviewerdef.h"
#include "model/controllerrt.h"

// Commands of the viewer web server.
enum ViewerServerCommand : int32_t {
  kVsCheckSite = 40003,
  kVsCreateSite = 40004,
  kVsChangePassword = 40005,
  kVsMailPassword = 40006,
  kVsSiteCmd = 40007,
  kVsPublish = 40008,
  kVsSetUserPassword = 40009,
};
// Replies that carry a status record instead of the answer.
constexpr int32_t kVsStatusReply = 10;
constexpr int32_t kVsRefusalReply = 40015;
// The status code by which the server asks for the password again.
constexpr int32_t kVsAskAgain = 40016;
constexpr int32_t kVsRequestVersion = 101;
constexpr int32_t kVsTimeoutMs = 3000;
constexpr int32_t kVsDefaultPort = 8155;
// Code 0 with this text is success; any other code a failure to show.
constexpr int32_t kVsSuccess = 0;
inline constexpr const char kVsSuccessText[] = "Success";

class ViewerServerClientIntf {
 public:
  virtual ~ViewerServerClientIntf() = default;
  // Keeps up to 255 characters; they go into the header of later requests.
  virtual void SetPassword(const char* text) = 0;
  virtual RTStatus SetUserPassword(const char* site, const char* user, const char* password) = 0;
  virtual RTStatus PublishViewer(const char* text1, const char* text2, const vViewerDef& def,
                                 const vViewerUsers& users) = 0;
  // The out flags change only on success.
  virtual RTStatus CheckSite(const char* site, uint8_t* exists, uint8_t* secondFlag) = 0;
  virtual RTStatus CreateSite(const char* site, const char* email, const char* contact) = 0;
  virtual RTStatus ChangePassword(const char* site, const char* newPassword) = 0;
  // The e-mail address the new password went to; unchanged on failure.
  virtual RTStatus ResetPasswordByEmail(const char* site, char* email, int32_t size) = 0;
  virtual RTStatus SendSiteCmd(const char* text1, int32_t value, const char* text2, uint8_t flag,
                               const char* text3) = 0;
};

ViewerServerClientIntf* newViewerServerClient();

// The server's TCP port: key store `SOFTWARE\Brackwen\Quorvel\CloudName`
// value `ViewerServerPort`, else 8155. Read at every connection.
int32_t viewerServerPort();
inline bool isVsSuccess(const RTStatus& s) { return s.code == kVsSuccess; }
