// Page items: the things placed on a graphic page - bar graphs, LEDs and
// numbers that show one point, history graphs of several points, texts,
// links to other pages and pictures. Point items and graphs name their
// points by DefCord so that the viewer finds the block behind each one
// through the page. Each item is saved as record 6000 and a record of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "model/defcord.h"
#include "model/histtimewindow.h"

class FncBlkDef;
class pStreamR;
class pStreamW;

constexpr int32_t kPageItemTag = 6000;
constexpr int32_t kPointItemTag = 6001;
constexpr int32_t kGraphItemTag = 6003;
constexpr int32_t kImageItemTag = 6005;
constexpr int32_t kTextItemTag = 6006;
constexpr int32_t kLinkItemTag = 6009;
constexpr int32_t kPageItemVersion = 102;
constexpr int32_t kPageItemTextSize = 256;

enum PageItemKind : int32_t {
  PIK_BARGRAPH = 1,
  PIK_LED = 2,
  PIK_IMAGE = 3,
  PIK_TEXT = 4,  // 4, 5 and 6: text styles 0, 1 and 2
  PIK_LINK = 7,
  PIK_NUMERIC = 8,
  PIK_GRAPH = 9,
};

// "BARGRAPH", "LED", "IMAGE", "TEXT", "LINK", "NUMERIC", "GRAPH"; "" for others.
const char* pageItemKindName(int32_t kind);

// What an item knows of its page.
class PageItemDefParent {
 public:
  virtual ~PageItemDefParent() = default;
  virtual void itemChanged() = 0;
  // The block the cord addresses in the project, or null.
  virtual FncBlkDef* blockOfCord(DefCord cord) = 0;
};

class PageItemDef {
 public:
  PageItemDefParent* page = nullptr;  // not owned
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;

  virtual ~PageItemDef() = default;
  // Record 6000, then the item's own record, into the page's record.
  virtual void save(pStreamW& parent) = 0;
  virtual void renameCord(DefCord from, DefCord to);
  virtual int32_t itemKind() = 0;

 protected:
  PageItemDef(PageItemDefParent* page, int32_t x, int32_t y, int32_t width, int32_t height);
  // Reads record 6000 at the reader's position.
  PageItemDef(PageItemDefParent* page, pStreamR& reader);
  PageItemDef(const PageItemDef&) = default;
  void saveBase(pStreamW& parent);
};

class PointItemDef : public PageItemDef {
 public:
  DefCord cord;
  uint8_t readOnly = 0;

  void save(pStreamW& parent) override;
  // A level-4 (block) cord equal to from becomes to; a cord below a
  // renamed controller, comm or device takes its new path.
  void renameCord(DefCord from, DefCord to) override;
  // The block's cord, or a cleared one for null; tells the page.
  void setCord(FncBlkDef* block);

 protected:
  PointItemDef(PageItemDefParent* page, int32_t x, int32_t y, int32_t width, int32_t height, FncBlkDef* block,
               uint8_t readOnly);
  PointItemDef(PageItemDefParent* page, pStreamR& reader);
  PointItemDef(const PointItemDef&) = default;
};

class BarGraphItemDef : public PointItemDef {
 public:
  BarGraphItemDef(PageItemDefParent* page, int32_t x, int32_t y, int32_t width, int32_t height, FncBlkDef* block,
                  uint8_t readOnly)
      : PointItemDef(page, x, y, width, height, block, readOnly) {}
  BarGraphItemDef(PageItemDefParent* page, pStreamR& reader) : PointItemDef(page, reader) {}
  BarGraphItemDef(const BarGraphItemDef&) = default;
  int32_t itemKind() override { return PIK_BARGRAPH; }
};

class LEDItemDef : public PointItemDef {
 public:
  LEDItemDef(PageItemDefParent* page, int32_t x, int32_t y, int32_t width, int32_t height, FncBlkDef* block,
             uint8_t readOnly)
      : PointItemDef(page, x, y, width, height, block, readOnly) {}
  LEDItemDef(PageItemDefParent* page, pStreamR& reader) : PointItemDef(page, reader) {}
  LEDItemDef(const LEDItemDef&) = default;
  int32_t itemKind() override { return PIK_LED; }
};

class NumericItemDef : public PointItemDef {
 public:
  NumericItemDef(PageItemDefParent* page, int32_t x, int32_t y, int32_t width, int32_t height, FncBlkDef* block,
                 uint8_t readOnly)
      : PointItemDef(page, x, y, width, height, block, readOnly) {}
  NumericItemDef(PageItemDefParent* page, pStreamR& reader) : PointItemDef(page, reader) {}
  NumericItemDef(const NumericItemDef&) = default;
  int32_t itemKind() override { return PIK_NUMERIC; }
};

class GraphItemDef : public PageItemDef {
 public:
  std::vector<DefCord> cords;
  HistTimeWindow timeWindow;

  // No points; a live window ending now, 600 seconds long.
  GraphItemDef(PageItemDefParent* page, int32_t x, int32_t y, int32_t width, int32_t height);
  GraphItemDef(PageItemDefParent* page, pStreamR& reader);
  GraphItemDef(const GraphItemDef&) = default;
  void save(pStreamW& parent) override;
  // Every entry equal to from becomes to, whatever the level; entries
  // below a renamed node take its new path.
  void renameCord(DefCord from, DefCord to) override;
  int32_t itemKind() override { return PIK_GRAPH; }
};

class TextItemDef : public PageItemDef {
 public:
  char text[kPageItemTextSize] = {};
  int32_t style = 0;  // 0, 1 or 2

  TextItemDef(PageItemDefParent* page, int32_t x, int32_t y, int32_t width, int32_t height, int32_t style,
              const char* text);
  TextItemDef(PageItemDefParent* page, pStreamR& reader);
  TextItemDef(const TextItemDef&) = default;
  void save(pStreamW& parent) override;
  int32_t itemKind() override { return PIK_TEXT + style; }
};

class LinkItemDef : public PageItemDef {
 public:
  char label[kPageItemTextSize] = {};
  char targetPage[kPageItemTextSize] = {};

  LinkItemDef(PageItemDefParent* page, int32_t x, int32_t y, int32_t width, int32_t height, const char* label,
              const char* targetPage);
  LinkItemDef(PageItemDefParent* page, pStreamR& reader);
  LinkItemDef(const LinkItemDef&) = default;
  void save(pStreamW& parent) override;
  int32_t itemKind() override { return PIK_LINK; }
};

class ImageItemDef : public PageItemDef {
 public:
  char imageName[kPageItemTextSize] = {};

  ImageItemDef(PageItemDefParent* page, int32_t x, int32_t y, int32_t width, int32_t height, const char* imageName);
  void save(pStreamW& parent) override;
  int32_t itemKind() override { return PIK_IMAGE; }
};

// The block a point item shows, asked of its page; null without one.
FncBlkDef* blockOfPointItem(PointItemDef* item);
// An independent copy (its page included); null for pictures and unknown kinds.
PageItemDef* copyPageItemDef(PageItemDef* item);
// The item of a kind read from the reader's next two child records; null
// for a kind that has no reader (the records are then left unread).
PageItemDef* loadPageItemDef(int32_t kind, PageItemDefParent* page, pStreamR& reader);
