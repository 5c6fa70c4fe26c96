// PageDef: one graphic page of a project - a name, a scale, a second text
// handed to the viewer, and its items in drawing order. It passes its items'
// change notices to its owner and finds the blocks their cords address.
// Saved as record 6500.
#pragma once

#include <cstdint>
#include <vector>

#include "model/pageitemdef.h"
#include "qvtoolslib/countedptr.h"

constexpr int32_t kPageRecordTag = 6500;
constexpr int32_t kPageRecordVersion = 100;
constexpr int32_t kPageTextSize = 256;

// The owner of the pages (the project manager).
class PageDefParent {
 public:
  virtual ~PageDefParent() = default;
  virtual void changed() = 0;
  virtual FncBlkDef* blockOfCord(DefCord cord) = 0;
};

class PageDef : public PageItemDefParent {
 public:
  static constexpr double kDefaultScale = 0.75;

  // A new page; its name is also its background text. Tells the owner.
  PageDef(PageDefParent* parent, const char* name);
  // A copy of another page with copies of its items. Tells the owner.
  PageDef(PageDefParent* parent, PageDef& other);
  // Record 6500 at the reader's position; tells nobody.
  PageDef(PageDefParent* parent, pStreamR& reader);
  PageDef(const PageDef&) = delete;
  PageDef& operator=(const PageDef&) = delete;

  // PageItemDefParent
  void itemChanged() override;
  FncBlkDef* blockOfCord(DefCord cord) override;

  void addItem(CountedPtr<PageItemDef> item);
  void removeItemAt(int32_t index);
  // Moves an item to the end of the drawing order (drawn on top); an index
  // outside the list is ignored.
  void moveItemToEnd(int32_t index);
  int32_t itemCount() const { return static_cast<int32_t>(items_.size()); }
  PageItemDef* getItemAt(int32_t index);
  int32_t indexOfItem(PageItemDef* item);
  const char* getName() const { return name_; }
  void setName(const char* text);
  double getScale() const { return scale_; }
  void setScale(double scale) { scale_ = scale; }
  const char* getBackground() const { return background_; }
  void setBackground(const char* text);
  void renameCord(DefCord from, DefCord to);
  void save(pStreamW& parent);
  // The page's error text; the page itself never sets it.
  const char* getErrorText() const { return errorText_; }

 private:
  char errorText_[1024] = {};
  PageDefParent* pageParent_ = nullptr;
  char name_[kPageTextSize] = {};
  char background_[kPageTextSize] = {};
  double scale_ = kDefaultScale;
  std::vector<CountedPtr<PageItemDef>> items_;
};
