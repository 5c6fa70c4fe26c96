// List views: rows made on demand, columns, pictures, selection reports and
// label edits that the form accepts or refuses.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>

#include "forms_src/form_listview.h"
#include "forms_src/tests/recording_form.h"
#include "forms_src/tests/wrappers/wrappers_ids.h"

using namespace formtest;

namespace {

constexpr int kListTpl = 177;
constexpr int kList = 7000;

platform::DialogTemplate listTemplate() {
  platform::DialogTemplate t;
  t.cx = 220;
  t.cy = 160;
  t.style = kWsPopup | kWsCaption | kWsVisible;
  t.caption = "List";
  t.fontName = "MS Shell Dlg";
  t.pointSize = 8;
  t.controls = {{"SysListView32", "", kList, kVis | FrmListType::kEditLabels, 0, 5, 5, 200, 140}};
  return t;
}

// Each picture list ends with 0, so there are three icons, one overlay and two states. The picture
// test below depends on these counts.
const int kIcons[] = {11, 12, 13, 0};
const int kOverlays[] = {21, 0};
const int kStates[] = {31, 32, 0};
const ListItemDef kLvListDef(kList, "Name\tValue\tUnit", 32, kIcons, kOverlays, kStates, 0);
const ItemDef* const kListDefs[] = {&kLvListDef, nullptr};

class ListViews : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureApplication();
    registerTemplates();
    registerDialogTemplate(kListTpl, listTemplate());
  }
  void TearDown() override { closeAll(); }
};

using Log = std::vector<std::string>;

}  // namespace

TEST_F(ListViews, RowsColumnsAndPictures) {
  RecordingForm f(kListTpl, kListDefs);
  auto* l = dynamic_cast<FrmListType*>(f.Intl()->Wrapper(kList));
  ASSERT_NE(l, nullptr);
  auto* w = static_cast<QTreeWidget*>(f.widget(kList));
  EXPECT_EQ(w->columnCount(), 3);
  EXPECT_EQ(w->columnWidth(1), 50);
  EXPECT_EQ(w->headerItem()->text(2), QStringLiteral("Unit"));
  // Row 7 does not exist yet, so the list adds empty rows 0 to 6 before it and ends up with 8. The
  // tabs divide the text among the columns.
  f.SetText(kList, "Seven\t7\tC", 7);
  ASSERT_EQ(w->topLevelItemCount(), 8);
  EXPECT_EQ(w->topLevelItem(7)->text(1), QStringLiteral("7"));
  EXPECT_TRUE(w->topLevelItem(3)->text(0).isEmpty());
  f.SetText(kList, "appended", -2);
  // -2 has appended row 8, and -1 then means the last row, so "last" replaces "appended" and no
  // ninth index appears.
  f.SetText(kList, "last", -1);
  EXPECT_EQ(w->topLevelItem(8)->text(0), QStringLiteral("last"));
  // Pictures: image modulo the icons, overlay and state modulo count + 1; only included parts.
  f.SetNum(kList, (1 << 24) | (1 << 26) | (1 << 27) | (3 << 20) | (5 << 16) | 4, 2);
  // Bits 24, 26 and 27 say that image, overlay and state are included. Image 4 modulo 3 icons is
  // 1; overlay 5, from bit 16, modulo 2 is 1; state 3, from bit 20, modulo 3 is 0, which means
  // none.
  EXPECT_EQ(l->ImageOf(2), 1);
  EXPECT_EQ(l->OverlayOf(2), 1);
  EXPECT_EQ(l->StateOf(2), 0);
  f.SetNum(kList, (1 << 24) | 2, 2);
  EXPECT_EQ(l->ImageOf(2), 2);
  // Bit 26 was not set this time, so the overlay keeps its value while the image changes to 2.
  EXPECT_EQ(l->OverlayOf(2), 1);
}

TEST_F(ListViews, SelectionAndDeletionReports) {
  RecordingForm f(kListTpl, kListDefs);
  for (int i = 0; i < 4; ++i) f.SetText(kList, ("row " + std::to_string(i)).c_str(), -2);
  f.Select(kList, 1);
  f.Select(kList, -1);
  // -1 selects the last row, 3. Row 1 gets no report of being deselected, as both rows are now
  // selected.
  EXPECT_EQ((Log{"newselect 7000 1 1", "newselect 7000 3 1"}), f.log);
  f.log.clear();
  f.Select(kList, 9);  // outside: nothing
  f.Delete(kList, 1);
  // Deleting a selected row reports it as no longer selected, under the index it had.
  EXPECT_EQ(f.log, Log{"newselect 7000 1 0"});
  f.log.clear();
  f.Delete(kList, -1);
  // -1 deletes all rows. The other selected row was 3 and moved to 2 when row 1 went, so it is
  // reported as 2.
  EXPECT_EQ(f.log, Log{"newselect 7000 2 0"});
  EXPECT_EQ(static_cast<QTreeWidget*>(f.widget(kList))->topLevelItemCount(), 0);
}

TEST_F(ListViews, LabelEditAcceptedOnlyWhenTheFormAgrees) {
  RecordingForm f(kListTpl, kListDefs);
  auto* w = static_cast<QTreeWidget*>(f.widget(kList));
  f.SetText(kList, "old", -2);
  f.SetText(kList, "other", -2);
  auto edit = [&](int row, const char* text) {
    w->editItem(w->topLevelItem(row), 0);
    auto* e = w->findChild<QLineEdit*>();
    ASSERT_NE(e, nullptr);
    e->setText(QString::fromLatin1(text));
    // What the delegate does on Enter: commit, then close the editor.
    Q_EMIT w->itemDelegate()->commitData(e);
    Q_EMIT w->itemDelegate()->closeEditor(e);
    // A closed editor is deleted later, through a posted event that this test's code would not
    // otherwise handle. Without this line the old editor could still be there, and the next
    // findChild might return it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };
  f.acceptValues = false;
  edit(0, "refused");
  // The form was asked and said no, so the old label is back; the log below shows that the refused
  // text was reported all the same.
  EXPECT_EQ(w->topLevelItem(0)->text(0), QStringLiteral("old"));
  f.acceptValues = true;
  edit(1, "accepted");
  EXPECT_EQ(w->topLevelItem(1)->text(0), QStringLiteral("accepted"));
  EXPECT_TRUE(f.has("newvalue 7000 'refused' 0"));
  EXPECT_TRUE(f.has("newvalue 7000 'accepted' 1"));
}

namespace {

constexpr int kDrawnTpl = 178;
constexpr int kReportStyle = 0x0001;

// A list of the given view with real pictures: a red and a probe icon, an
// overlay that covers only the lower left quarter, the probe as state.
platform::DialogTemplate drawnTemplate(int view) {
  platform::DialogTemplate t = listTemplate();
  // The style is replaced and not added to, so label editing is off in these lists and view alone
  // decides between report and icon view.
  t.controls[0].style = kVis | view;
  return t;
}
const int kDrawnIcons[] = {IDI_RED, IDI_PROBE, 0};
const int kDrawnOverlays[] = {IDI_CORNER, 0};
const int kDrawnStates[] = {IDI_PROBE, 0};
const ListItemDef kDrawnDef(kList, "Name", 48, kDrawnIcons, kDrawnOverlays, kDrawnStates, 0);
const ItemDef* const kDrawnDefs[] = {&kDrawnDef, nullptr};
// A size of 0 leaves the choice to the system's icon size, and without states the rows need no
// room for a state image.
const ListItemDef kPlainDef(kList, "Name", 0, kDrawnIcons, nullptr, nullptr, 0);
const ItemDef* const kPlainDefs[] = {&kPlainDef, nullptr};

QImage rowPicture(QTreeWidget* w, int row) {
  // The picture is taken at the view's icon size, so that pixel positions in the tests match what
  // the view draws.
  return w->topLevelItem(row)->icon(0).pixmap(w->iconSize()).toImage();
}

}  // namespace

// The view shows the small list in report view and the definition's size in
// icon view; a state image stands left of the image, an overlay is drawn
// over it where the overlay has pixels.
TEST_F(ListViews, StateAndOverlayImagesAreDrawnAtTheListsIconSize) {
  registerDialogTemplate(kDrawnTpl, drawnTemplate(kReportStyle));
  RecordingForm f(kDrawnTpl, kDrawnDefs);
  auto* l = dynamic_cast<FrmListType*>(f.Intl()->Wrapper(kList));
  ASSERT_NE(l, nullptr);
  auto* w = static_cast<QTreeWidget*>(f.widget(kList));
  EXPECT_EQ(l->NormalIconSize(), 48);
  EXPECT_EQ(l->SmallIconSize(), 16);
  EXPECT_EQ(l->ShownIconSize(), 16);
  // The definition has state images, so each picture is two squares wide: 16 pixels for the state
  // on the left, then 16 for the image.
  EXPECT_EQ(w->iconSize(), QSize(32, 16));
  const QColor red(0xC8, 0x28, 0x28), blue(0x1E, 0x50, 0xC8);
  f.SetNum(kList, (1 << 24) | (1 << 26) | (1 << 27) | (1 << 20) | (1 << 16) | 0, 0);
  f.SetNum(kList, (1 << 24) | 0, 1);
  QImage both = rowPicture(w, 0), plain = rowPicture(w, 1);
  ASSERT_EQ(both.size(), QSize(32, 16));
  // The image starts at x 16, so (20, 3) is (4, 3) within it. (20, 12) falls in its lower left
  // quarter, where the overlay has pixels, and (29, 12) in the lower right one, where it has none.
  EXPECT_EQ(both.pixelColor(20, 3), red) << "the image's upper part";
  EXPECT_EQ(both.pixelColor(20, 12), blue) << "the overlay's corner";
  EXPECT_EQ(both.pixelColor(29, 12), red) << "outside the overlay's pixels";
  EXPECT_NE(both.pixelColor(8, 8).alpha(), 0) << "the state image";
  EXPECT_EQ(plain.pixelColor(20, 12), red);
  // The row without a state still keeps the room on the left, transparent, so that the images of
  // all rows line up.
  EXPECT_EQ(plain.pixelColor(8, 8).alpha(), 0) << "no state image";
  // Taking the overlay off draws the image alone again.
  f.SetNum(kList, (1 << 26), 0);
  // An included overlay of 0 means none. The image is not included in that call and must stay, so
  // the red shows again where the overlay was.
  EXPECT_EQ(rowPicture(w, 0).pixelColor(20, 12), red);
}

TEST_F(ListViews, IconViewShowsTheDefinitionsSizeOrTheSystemSize) {
  registerDialogTemplate(kDrawnTpl, drawnTemplate(0));
  {
    RecordingForm f(kDrawnTpl, kDrawnDefs);
    auto* l = dynamic_cast<FrmListType*>(f.Intl()->Wrapper(kList));
    EXPECT_EQ(l->ShownIconSize(), 48);
    // 48 from the definition, doubled in width for the state image beside it.
    EXPECT_EQ(static_cast<QTreeWidget*>(f.widget(kList))->iconSize(), QSize(96, 48));
  }
  RecordingForm f(kDrawnTpl, kPlainDefs);
  auto* l = dynamic_cast<FrmListType*>(f.Intl()->Wrapper(kList));
  EXPECT_EQ(l->NormalIconSize(), 32);
  // Without state images the picture is a single square of the system size.
  EXPECT_EQ(static_cast<QTreeWidget*>(f.widget(kList))->iconSize(), QSize(32, 32));
  f.SetNum(kList, (1 << 24) | 0, 0);
  EXPECT_EQ(rowPicture(static_cast<QTreeWidget*>(f.widget(kList)), 0).pixelColor(16, 16),
            QColor(0xC8, 0x28, 0x28));
}

namespace {
const char* const kLvComboStrings[] = {"Red", "Green", nullptr};
const char* const kNoStrings[] = {nullptr};
const ComboItemDef kComboWith(1020, kLvComboStrings, 0);
const ListBoxItemDef kListBox(1021, kLvComboStrings, 0);
const ItemDef* const kComboDefs[] = {&kComboWith, &kListBox, nullptr};
const ComboItemDef kComboEmpty(1020, kNoStrings, 0);
const ItemDef* const kEmptyDefs[] = {&kComboEmpty, nullptr};
}  // namespace

TEST_F(ListViews, ComboAndListBoxEntries) {
  {
    RecordingForm empty(kMainTpl, kEmptyDefs);
    // An empty string table leaves nothing to select, so the index must be -1 and not 0.
    EXPECT_EQ(static_cast<QComboBox*>(empty.widget(1020))->currentIndex(), -1);
  }
  RecordingForm f(kMainTpl, kComboDefs);
  auto* cb = static_cast<QComboBox*>(f.widget(1020));
  auto* lb = static_cast<QListWidget*>(f.widget(1021));
  EXPECT_EQ(cb->currentIndex(), 0);
  EXPECT_EQ(f.log, Log{});  // entry 0 selected without a callback
  f.SetText(1020, "Blue", -1);  // no exact match: nothing selected
  EXPECT_EQ(cb->currentIndex(), -1);
  f.SetText(1020, "Green", -1);
  // For the combo box -1 looks for an entry with this text and selects it; it never adds one, as
  // the call with "Blue" shows.
  EXPECT_EQ(cb->currentIndex(), 1);
  f.SetText(1020, "First", 0);
  f.SetText(1020, "Tail", -2);
  EXPECT_EQ(cb->itemText(0), QStringLiteral("First"));
  // Position 0 inserts and does not replace: First, Red, Green, and then Tail appended by -2 at
  // index 3.
  EXPECT_EQ(cb->itemText(3), QStringLiteral("Tail"));
  f.Delete(1020, 99);  // out of range: empties the list
  EXPECT_EQ(cb->count(), 0);
  f.SetText(1021, "Blue", -1);  // the list box appends
  // The same -1 that searches in a combo box adds to a list box, so the two entries of the
  // definition become three.
  EXPECT_EQ(lb->count(), 3);
  EXPECT_EQ(lb->item(2)->text(), QStringLiteral("Blue"));
}
