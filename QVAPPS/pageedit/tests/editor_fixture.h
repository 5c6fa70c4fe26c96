// The page editor control in its own window over the page "Main", driven by
// QTest mouse and key scripts.
#pragma once

#include <QTest>
#include <string>

#include "QVAPPS/pageedit/tests/pageedit_fixture.h"
#include "QVAPPS/pageedit/vieweditorqv_impl.h"
#include "testing/tempfolder.h"

namespace pageedit {

class EditorHost : public ViewqvParent {
 public:
  void UpdateToolbar() override { ++toolbarUpdates; }
  void Close() override {}
  void RequestRefresh() override { ++refreshRequests; }
  int toolbarUpdates = 0;
  int refreshRequests = 0;
};

class EditorFixture : public PageFixture {
 public:
  EditorFixture() {
    clearCctrlFactories();
    registerViewEditorqvControl(kPageEditorControlId);
    window_ = std::make_unique<CctrlWindow>(kPageEditorControlId, nullptr);
    editor_ = dynamic_cast<ViewEditorqvImpl*>(window_->Control());
    api_ = static_cast<ViewEditorqv*>(editor_->Query(&host_));
    window_->resize(800, 640);
    window_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    editor_->Sized(800, 640);
    api_->SetPage(page_);
    api_->Refresh();
  }
  ~EditorFixture() override {
    window_.reset();
    clearCctrlFactories();
  }

  // A pixel of the hit map that names item i, or (-1, -1).
  QPoint PixelOf(int i) {
    DIBSect* map = editor_->HitMap();
    for (int y = 0; map != nullptr && y < map->Height(); y += 2)
      for (int x = 0; x < map->Width(); x += 2)
        if (static_cast<int>(map->GetPixel(x, y)) == i + 1) return {x, y};
    return {-1, -1};
  }
  // A point on no item.
  static QPoint Empty() { return {780, 620}; }
  QWidget* W() { return window_.get(); }
  void Click(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::mouseMove(W(), p);
    QTest::mouseClick(W(), Qt::LeftButton, mods, p);
  }
  void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::mouseMove(W(), from);
    QTest::mousePress(W(), Qt::LeftButton, mods, from);
    QTest::mouseMove(W(), (from + to) / 2);
    QTest::mouseMove(W(), to);
    QTest::mouseRelease(W(), Qt::LeftButton, mods, to);
  }
  // Draws a rubber band from a free point above and left of the item to
  // beyond its lower right corner: the item alone is selected.
  void BandAround(PageItemDef* def) {
    const GdiRect r = ItemOf(def)->GetRect();
    const QPoint from(r.left - 4, r.top - 4), to(r.right + 4, r.bottom + 4);
    ASSERT_EQ(static_cast<int>(editor_->HitMap()->GetPixel(from.x(), from.y())), 0) << "the band must start on no item";
    Drag(from, to);
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(W(), key, mods); }
  std::vector<int32_t> Selection() { return editor_->Contents()->GetSelection(); }
  PageGrItem* ItemOf(PageItemDef* def) {
    PageContents* c = editor_->Contents();
    for (int32_t i = 0; i < c->Count(); ++i)
      if (c->Item(i)->GetDef() == def) return c->Item(i);
    return nullptr;
  }
  // Saves the project so that a later change shows as dirty.
  void MarkClean() {
    const char* error = nullptr;
    ASSERT_TRUE(theProject->saveAs(scratch_.file("p.prj").c_str(), &error)) << (error ? error : "");
    ASSERT_FALSE(theProject->isDirty());
  }

  ScratchFolder scratch_;
  EditorHost host_;
  std::unique_ptr<CctrlWindow> window_;
  ViewEditorqvImpl* editor_ = nullptr;
  ViewEditorqv* api_ = nullptr;
};

}  // namespace pageedit
