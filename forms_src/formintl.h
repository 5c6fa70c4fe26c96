// The window side of a form: creates the dialog from its template, binds a
// wrapper to every control, routes the layer's events to the wrappers and
// the form's callbacks, lays the controls out again on resize, and closes.
#pragma once

#include <QIcon>
#include <QPointer>
#include <atomic>
#include <memory>
#include <vector>

#include "forms_src/appsetitem.h"
#include "forms_src/formindex.h"
#include "forms_src/itemdef.h"
#include "platform/resources.h"
#include "platform/ui/uiwindow.h"

class Form;
class FrmItemType;
class FrmMenuType;
class FrmDlgScrlType;

class Formintl : public NullSetItem, public platform::ui::UiWindowHandler {
 public:
  static constexpr int kDefaultOption = 10;
  Formintl(Form* owner, int templateId, const ItemDef* const* defs, Formintl* parent, bool ownerFlag,
           bool minimised);
  ~Formintl() override;

  // The AppSetItem of an id, or null.
  AppSetItem* Item(int id);
  // The wrapper of an id in constant time; the first bound of equal ids.
  FrmItemType* Wrapper(int id);
  void Close();

  Form* Owner() const { return owner_; }
  Formintl* Parent() const { return parent_; }
  platform::ui::UiWindow* Window() const { return window_.data(); }
  int TemplateId() const { return templateId_; }
  // The form's number in the order forms were made, from 1; a form made
  // later never has the number of one freed before it, as its address may.
  uint64_t Serial() const { return serial_; }
  int Option() const { return option_; }
  bool HasMenu() const { return menu_ != nullptr; }
  uint8_t* OpenFlag() { return &open_; }
  // The window user messages go to; safe to read from any thread.
  platform::ui::UiWindow* PostTarget() const { return postTarget_.load(); }
  std::shared_ptr<bool> AliveToken() const { return alive_; }
  std::vector<FrmItemType*> Wrappers() const;
  // Binds a control made after the dialog was initialised (a scroll
  // section's cells), or drops the wrapper of one that stops being used.
  FrmItemType* Bind(platform::ui::UiControl* c);
  void Unbind(FrmItemType* w);
  // A wrapper's id changed (a section cell moved to another row).
  void Rekey(FrmItemType* w, int oldId);
  // Enter, Escape and accelerators as the message loop offers them.
  bool TranslateAccelerator(const platform::ui::UiKeyPress& key);
  bool HandleDialogKey(platform::ui::DialogKey key);
  // Escape: the Cancel (id 2) of the window the form belongs to, the form
  // itself or the top-level form a sub-form sits in, a dialog or a main
  // window. True when Escape was taken as Cancel.
  bool EscapeKey();
  // Escape that a hosted control has no use for: the Cancel of the form it
  // sits in when that form is a window of its own; in a pane it goes no
  // further. True when it was taken.
  bool HostedEscapeKey();
  // A command as the dialog manager sends it: from a control when one has the
  // id, else as a menu command.
  void Command(int id, platform::ui::UiControl* from, bool fromEnter);
  // The form's own window as an AppSetItem.
  void SetNum(int iconId, int ix) override;
  void SetText(const char* text, int ix) override;
  void Resize(int cx, int cy) override;
  int GetWidth() override;
  int GetHeight() override;
  int GetLeft() override;
  int GetTop() override;
  // A dialog made from a template as a child window of this form's window
  // (a tab page or a frame's content); its controls get no wrappers.
  platform::ui::UiWindow* ShowChildDialog(int templateId);
  // A control starts a drag between controls of this form at a client point
  // with its two drag values; the form captures the mouse until the drop.
  void BeginDrag(int x, int y, int value1, int value2);
  bool DragActive() const { return dragActive_; }
  // The program moved the window itself (Form::MoveTo): a modal run keeps
  // it there rather than centring it over its owner.
  void MarkPlaced() { placed_ = true; }
  bool Placed() const { return placed_; }
  int SmallIcon() const { return smallIcon_; }
  int BigIcon() const { return bigIcon_; }

  // Layer events.
  void uiInitDialog(platform::ui::UiWindow& window) override;
  void uiCommand(platform::ui::UiControl& from, platform::ui::Notice notice) override;
  void uiMenuCommand(int commandId) override;
  void uiScroll(platform::ui::UiControl& from, platform::ui::ScrollRequest request, int position) override;
  void uiFocus(platform::ui::UiControl& control, bool gained) override;
  void uiTimer() override;
  void uiUserMessage(intptr_t wparam, intptr_t lparam) override;
  void uiResized(int clientWidth, int clientHeight) override;
  bool uiDialogKey(platform::ui::DialogKey key, platform::ui::UiControl* focused) override;
  void uiCloseRequest() override;
  void uiDestroyed() override;
  void uiMouse(platform::ui::MouseKind kind, int x, int y) override;
  void uiDialogScroll(bool vertical, platform::ui::ScrollRequest request, int position) override;

 private:
  void bindControls(platform::ui::UiWindow& window);
  void dropWrappers();
  void relayout(int dx, int dy);
  void menuCommand(int id);
  bool commitFocusedEdit();

  int templateId_;
  uint64_t serial_;
  uint8_t open_ = 1;
  FrmMenuType* menu_ = nullptr;
  FrmDlgScrlType* vscroll_ = nullptr;
  FrmDlgScrlType* hscroll_ = nullptr;
  std::vector<platform::AccelEntry> accel_;
  const ItemDef* const* defs_;
  Form* owner_;
  QPointer<platform::ui::UiWindow> window_;
  Formintl* parent_;
  int clientWidth_ = 0, clientHeight_ = 0;
  int windowWidth_ = 0, windowHeight_ = 0;
  int originX_ = 0, originY_ = 0;
  int option_ = kDefaultOption;
  int smallIcon_ = 0, bigIcon_ = 0;
  std::vector<FrmItemType*> wrappers_;
  FormIndex byId_;
  uint64_t bindSeq_ = 0;
  std::atomic<platform::ui::UiWindow*> postTarget_{nullptr};
  bool dragActive_ = false;
  bool placed_ = false;
  FrmItemType* dropTarget_ = nullptr;
  int dragValue1_ = 0, dragValue2_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Templates of the program: the compiled resources, plus templates that a
// program or test registers in code under an id.
void registerDialogTemplate(int id, const platform::DialogTemplate& tpl);
void registerMenuTemplate(int id, const platform::MenuTemplate& menu);
void registerAccelerators(const std::vector<platform::AccelEntry>& table);
bool loadDialogTemplate(int id, platform::DialogTemplate& out);
bool loadMenuTemplate(int id, platform::MenuTemplate& out);
// An icon resource of the program; a null icon when there is none.
QIcon loadIconResource(int id);
// The program's first accelerator table, when it has one.
bool loadFirstAccelerators(std::vector<platform::AccelEntry>& out);
