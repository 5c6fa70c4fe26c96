// The web viewer definition: what the viewer web server needs to show a
// project's pages in a browser - the pages with their items and points, the
// addresses of the network controllers that serve the points, and the web
// users. Every text and number is copied out of the project, so a
// definition stays valid when the project changes afterwards.
//
// Stored as tagged records: 8000 the definition (8001 pages, 8002 items with
// their kind records 8003..8009, 9001 server addresses), version 100; 8010
// the users with one 8011 each, version 101.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "model/controllerrt.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/namelist.h"
#include "qvtoolslib/pstream.h"

class ProjectMgr;
class FncBlkDef;
class PageDef;
class PageItemDef;

constexpr int32_t kViewerDefTag = 8000;
constexpr int32_t kViewerPageTag = 8001;
constexpr int32_t kViewerItemTag = 8002;
constexpr int32_t kViewerGraphTag = 8003;
constexpr int32_t kViewerTextTag = 8004;
constexpr int32_t kViewerPointTag = 8005;
constexpr int32_t kViewerLinkTag = 8006;
constexpr int32_t kViewerBarTag = 8007;
constexpr int32_t kViewerNumericTag = 8008;
constexpr int32_t kViewerLedTag = 8009;
constexpr int32_t kViewerUsersTag = 8010;
constexpr int32_t kViewerUserTag = 8011;
constexpr int32_t kViewerServerTag = 9001;
constexpr int32_t kViewerDefVersion = 100;
constexpr int32_t kViewerUsersVersion = 101;

// The port of a network controller's server.
constexpr int32_t kViewerServerDefaultPort = 8150;

// One point of a page item as the web page needs it. The default is the
// point of an item without a block.
struct vPointInfo {
  static constexpr int kUnitsSize = 48;
  static constexpr int kDescriptionSize = 1024;
  PointPath path;  // controller, comm, device address as decimal text, block
  char units[kUnitsSize] = {};
  int32_t decimals = 1;  // the block's display format number
  float low = 0.0f;
  float high = 100.0f;
  uint8_t readOnly = 1;
  char description[kDescriptionSize] = {};
};

enum vItemKind : int32_t {
  kVItemBar = 1,
  kVItemLed = 2,
  kVItemText0 = 4,
  kVItemText1 = 5,
  kVItemText2 = 6,
  kVItemLink = 7,
  kVItemNumeric = 8,
  kVItemGraph = 9,
};

class vPageItemDef {
 public:
  virtual ~vPageItemDef() = default;
  int32_t x = 0;  // page coordinates times 1000
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t kind = 0;
};

class vBarGraphItemDef : public vPageItemDef {
 public:
  vPointInfo point;
};
class vDigitalItemDef : public vPageItemDef {
 public:
  vPointInfo point;
};
class vNumercItemDef : public vPageItemDef {
 public:
  vPointInfo point;
};

class vTextItemDef : public vPageItemDef {
 public:
  char text[256] = {};
  int32_t style = 0;  // 0, 1 or 2; kind = 4 + style
};

class vLinkItemDef : public vPageItemDef {
 public:
  char label[256] = {};
  char target[256] = {};  // the page the link opens
};

class vHistGraphItemDef : public vPageItemDef {
 public:
  virtual int32_t PointCount() const = 0;
  // The default point outside 0..count-1.
  virtual vPointInfo PointAt(int32_t index) const = 0;
  virtual double SpanSeconds() const = 0;
};

class vHistGraphItemDefImpl : public vHistGraphItemDef {
 public:
  int32_t PointCount() const override { return static_cast<int32_t>(points.size()); }
  vPointInfo PointAt(int32_t index) const override;
  double SpanSeconds() const override { return spanSeconds; }
  double spanSeconds = 0.0;
  std::vector<vPointInfo> points;
};

// The same, filled from a record 8003.
class vHistGraphItemDefREADERImpl : public vHistGraphItemDefImpl {};

class vPageDef {
 public:
  virtual ~vPageDef() = default;
  virtual int32_t ItemCount() const = 0;
  // Null outside 0..count-1.
  virtual vPageItemDef* ItemAt(int32_t index) const = 0;
  virtual const char* Name() const = 0;
  virtual const char* Title() const = 0;
  virtual double Scale() const = 0;
};

class vPageDefImpl : public vPageDef {
 public:
  int32_t ItemCount() const override { return static_cast<int32_t>(items.size()); }
  vPageItemDef* ItemAt(int32_t index) const override;
  const char* Name() const override { return name; }
  const char* Title() const override { return title; }
  double Scale() const override { return scale; }

  char name[256] = {};
  char title[256] = {};
  double scale = 0.0;
  std::vector<CountedPtr<vPageItemDef>> items;
};

// Where a network controller that serves points is reached.
struct ViewerServerAddress {
  char name[64] = {};
  char host[64] = {};
  char text2[32] = {};
  int32_t port = kViewerServerDefaultPort;
  char text3[64] = {};
  uint8_t flag = 0;
};

// The record with the defaults for a controller name and a second text.
ViewerServerAddress makeViewerServerAddress(const char* name, const char* text2);

class vViewerDef {
 public:
  virtual ~vViewerDef() = default;
  // The definition's 8 opaque header bytes as two words, first word first.
  virtual const uint32_t* GetHeader() const = 0;
  virtual CountedPtr<NameList> GetPageNames() const = 0;
  // Null when there is no page of that name.
  virtual const vPageDef* GetPage(const char* name) const = 0;
  virtual CountedPtr<NameList> GetServerNames() const = 0;
  // Null when there is no address of that name.
  virtual const ViewerServerAddress* GetServer(const char* name) const = 0;
};

// Both forms: built from a project (pages in project order) or read from a
// record 8000 (pages in byte-wise name order, a later page of one name
// replacing the earlier). Server addresses are kept by name in byte-wise
// order in both.
class vViewerDefImpl : public vViewerDef {
 public:
  // The definition of the project's pages.
  explicit vViewerDefImpl(ProjectMgr& project);
  // The next child record of the parent, whatever its tag.
  explicit vViewerDefImpl(pStreamR& parent);

  const uint32_t* GetHeader() const override { return header_; }
  CountedPtr<NameList> GetPageNames() const override;
  const vPageDef* GetPage(const char* name) const override;
  CountedPtr<NameList> GetServerNames() const override;
  const ViewerServerAddress* GetServer(const char* name) const override;

  int32_t PageCount() const { return static_cast<int32_t>(pages_.size()); }
  // Null outside 0..count-1.
  const vPageDef* PageAt(int32_t index) const;
  // A controller name for the address list; a name already there stays.
  void offerServer(const char* controllerName);

 private:
  void readBody(pStreamR& record);

  uint32_t header_[2] = {0, 0};
  std::vector<CountedPtr<vPageDef>> pages_;  // in list order
  std::map<std::string, ViewerServerAddress> servers_;
};

struct vViewerUser {
  char name[128] = {};
  char password[64] = {};
  char homePage[128] = {};
};

class vViewerUsers {
 public:
  virtual ~vViewerUsers() = default;
  virtual CountedPtr<NameList> GetUserNames() const = 0;
  // Null when no user has that name.
  virtual const vViewerUser* GetUser(const char* name) const = 0;
};

// The project's users, in project order; of two users of one name the
// later one answers.
class vViewerUsersImpl : public vViewerUsers {
 public:
  explicit vViewerUsersImpl(ProjectMgr& project);
  CountedPtr<NameList> GetUserNames() const override;
  const vViewerUser* GetUser(const char* name) const override;

 private:
  std::vector<vViewerUser> users_;
};

// The users of a record 8010, by name in byte-wise order; the later of two
// users of one name wins.
class vViewerUsersREADImpl : public vViewerUsers {
 public:
  explicit vViewerUsersREADImpl(pStreamR& parent);
  CountedPtr<NameList> GetUserNames() const override;
  const vViewerUser* GetUser(const char* name) const override;

 private:
  std::map<std::string, vViewerUser> users_;
};

// Builders from the open project.
vPointInfo buildPointInfo(FncBlkDef* block, uint8_t readOnly);
// Null for items without a web form (pictures, unknown kinds).
vPageItemDef* buildPageItem(ProjectMgr& project, PageItemDef* item);
vPageDefImpl* buildPageDef(ProjectMgr& project, PageDef& page);

// Writers: each a child record of the parent.
void writeViewerDef(pStreamW& parent, const vViewerDef& def);
void writeViewerUsers(pStreamW& parent, const vViewerUsers& users);
// Readers of one record each (the parent's next child, whatever its tag).
vPageDefImpl* readPageDef(pStreamR& parent);
