/*
 * Sorts radio buttons into QButtonGroups so that exclusivity follows the group bits of the
 * template. Every control gets a number, one QButtonGroup is made for each number that a radio
 * button has, and a control copied later joins its original's group.
 */
#include "platform/ui/uiradiogroups.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <map>

#include "platform/ui/uistyles.h"
#include "platform/ui/uiwindow.h"

namespace platform::ui {
namespace {

QAbstractButton* radioButton(const UiControl& c) {
  return isRadioControl(c) ? qobject_cast<QAbstractButton*>(c.widget) : nullptr;
}

// Only a is upper-cased, so b must be given in capitals.
bool sameClass(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) return false;
  }
  return i == a.size() && b[i] == '\0';
}

// The group number of every radio button: the count of group-style
// controls up to and including it, or 0 for all when no radio button
// carries the style.
std::vector<int> groupNumbers(const std::vector<UiControl*>& controls) {
  bool anyRadioGrouped = false;
  for (const UiControl* c : controls) {
    if (radioButton(*c) != nullptr && (c->style & kWsGroup) != 0) anyRadioGrouped = true;
  }
  std::vector<int> numbers;
  int group = 0;
  for (const UiControl* c : controls) {
    // Any control with the bit starts a group, not just a radio button: a radio with it, a radio,
    // a label with it and a radio give 1, 1, 2, 2.
    if (anyRadioGrouped && (c->style & kWsGroup) != 0) ++group;
    numbers.push_back(group);
  }
  return numbers;
}

}  // namespace

bool isRadioControl(const UiControl& c) {
  uint32_t kind = c.style & 0xF;
  return sameClass(c.className, "BUTTON") && (kind == kBsRadioButton || kind == kBsAutoRadioButton);
}

void groupRadioButtons(const std::vector<UiControl*>& controls, QWidget* owner) {
  std::vector<int> numbers = groupNumbers(controls);
  std::map<int, QButtonGroup*> groups;
  for (size_t i = 0; i < controls.size(); ++i) {
    QAbstractButton* b = radioButton(*controls[i]);
    if (b == nullptr) continue;
    QButtonGroup*& g = groups[numbers[i]];
    if (g == nullptr) g = new QButtonGroup(owner);
    // Auto-exclusivity spans all buttons of one parent and so would cross the template's groups;
    // the QButtonGroup takes its place.
    b->setAutoExclusive(false);
    g->addButton(b);
  }
}

void joinRadioGroup(const UiControl& from, const UiControl& copy) {
  QAbstractButton* original = radioButton(from);
  QAbstractButton* b = radioButton(copy);
  if (original == nullptr || b == nullptr || original->group() == nullptr) return;
  b->setAutoExclusive(false);
  original->group()->addButton(b);
}

void setButtonCheckedAlone(QAbstractButton* b, bool on) {
  if (b == nullptr) return;
  QButtonGroup* g = b->group();
  bool groupExclusive = g != nullptr && g->exclusive();
  bool autoExclusive = b->autoExclusive();
  // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted around
  // setChecked and put back afterwards.
  if (groupExclusive) g->setExclusive(false);
  b->setAutoExclusive(false);
  b->setChecked(on);
  b->setAutoExclusive(autoExclusive);
  if (groupExclusive) g->setExclusive(true);
}

}  // namespace platform::ui
