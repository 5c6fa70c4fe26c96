// Tool bars: sets of push, check and radio buttons; a button's command id is
// the tool bar's control id plus its index in the set.
#pragma once

#include <QIcon>
#include <memory>
#include <string>
#include <vector>

#include "forms_src/form_item.h"

class QAction;
class QActionGroup;
class QToolBar;

class FrmToolBarType : public FrmItemType {
 public:
  static constexpr int kMaxSets = 20;
  enum Kind { kPush = 1, kCheck = 2, kRadio = 3 };
  struct Button {
    int kind;
    int image;
    int selectId;
    int textIndex;
  };

  FrmToolBarType(Formintl* form, platform::ui::UiControl* control, const ItemDef* def);
  static QWidget* Make(platform::ui::UiControl& c, const platform::DialogControl& d, QWidget* parent);
  ~FrmToolBarType() override;

  void Command(platform::ui::Notice notice, int commandId) override;
  void SetNum(int value, int ix) override;
  void Enable(bool on, int ix) override;
  void Select(int ix) override;
  void SetText(const char* mask, int n) override;

  // The action of a command id, or null when that button is not loaded.
  QAction* ActionOf(int commandId) const;
  int CurrentSet() const { return current_; }
  int RememberedRadio() const { return radio_; }
  int ImageCount() const { return static_cast<int>(images_.size()); }

 private:
  QToolBar* bar() const;
  void load(const std::vector<bool>* keep);
  void press(int index);
  void makeImages(int bitmapId, int imageCount);

  std::vector<std::vector<Button>> sets_;
  std::vector<std::string> texts_;
  std::vector<QIcon> images_;
  std::vector<QAction*> actions_;  // by index in the current set; null when left out
  QActionGroup* group_ = nullptr;
  std::unique_ptr<QObject> wiring_;
  int current_ = 0;
  int radio_ = -1;  // index of the remembered radio button
};

// Our own pictures for the system's standard tool-bar bitmaps (ids 0..99).
std::vector<QIcon> standardToolBarImages(int bitmapId);
