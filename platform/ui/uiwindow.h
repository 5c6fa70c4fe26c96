// Windows built from dialog templates over Qt Widgets: the layer the forms
// framework stands on. A UiWindow is one dialog (top-level or a child of
// another dialog); its controls keep the template's ids, and every event is
// reported to the window's UiWindowHandler in the layer's own terms.
#pragma once

#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/resources.h"

class QMenuBar;
class QTimer;
class QAction;
class QScrollBar;

namespace platform::ui {

// Notices a control sends to its dialog.
enum class Notice {
  Clicked,         // a button was pressed (also the dialog's default command)
  DefaultCommand,  // Enter routed to the focused control
  DblClick,
  EditChange,      // an edit's text changed (typed or set)
  EditKillFocus,   // an edit lost the keyboard focus
  SelChange,       // combo or list selection changed
  ComboEditChange, // the edit part of a combo box changed
  TabChange,       // a tab control's selection changed
};

// Scroll requests of scroll bars, sliders and up-down controls.
enum class ScrollRequest {
  LineUp = 0,
  LineDown = 1,
  PageUp = 2,
  PageDown = 3,
  ThumbPosition = 4,
  ThumbTrack = 5,
  Top = 6,
  Bottom = 7,
  EndScroll = 8,
};

// Mouse events of the client area while the dialog has captured the mouse.
enum class MouseKind { Move, LeftUp };

// Keys the dialog keyboard navigation acts on.
enum class DialogKey { Enter, Escape };

class UiWindow;

struct UiControl {
  int id = 0;
  std::string className;
  uint32_t style = 0;
  uint32_t exStyle = 0;
  QWidget* widget = nullptr;
  // Lies behind the controls it frames (a group box): hit last.
  bool framesOthers = false;
  UiWindow* window = nullptr;
  void* user = nullptr;  // the owner's per-control object
};

// Callbacks of a window; all arrive on the main thread.
class UiWindowHandler {
 public:
  virtual ~UiWindowHandler() = default;
  // The window and its controls exist and the window is not shown yet.
  virtual void uiInitDialog(UiWindow& window) = 0;
  virtual void uiCommand(UiControl& from, Notice notice) = 0;
  virtual void uiMenuCommand(int commandId) = 0;
  virtual void uiScroll(UiControl& from, ScrollRequest request, int position) = 0;
  virtual void uiFocus(UiControl& control, bool gained) = 0;
  virtual void uiTimer() = 0;
  virtual void uiUserMessage(intptr_t wparam, intptr_t lparam) = 0;
  virtual void uiResized(int clientWidth, int clientHeight) = 0;
  // Escape, Enter and the close box; returns true when taken.
  virtual bool uiDialogKey(DialogKey key, UiControl* focused) = 0;
  virtual void uiCloseRequest() = 0;
  // The window is going away (deleted by its owner window or by the layer).
  virtual void uiDestroyed() = 0;
  // A scroll request on the dialog's own vertical or horizontal scroll bar.
  virtual void uiDialogScroll(bool, ScrollRequest, int) {}
  // Mouse moves and left-button releases in client coordinates, while captured.
  virtual void uiMouse(MouseKind, int, int) {}
};

class UiWindow : public QWidget {
 public:
  // Builds the dialog: a top-level window (owner may be null) or, for a
  // template with the child style, a child of the parent dialog's client.
  // The menu is optional. The window is shown when the template says so.
  static UiWindow* create(const DialogTemplate& tpl, const MenuTemplate* menu, UiWindow* parent,
                          UiWindowHandler* handler);
  ~UiWindow() override;

  const DialogTemplate& dialogTemplate() const { return tpl_; }
  bool isChildDialog() const { return child_; }
  UiWindow* parentDialog() const { return parent_.data(); }
  QWidget* client() const { return client_; }
  QMenuBar* menuBar() const { return menuBar_; }
  bool hasMenu() const { return menuBar_ != nullptr; }
  void setHandler(UiWindowHandler* h) { handler_ = h; }
  UiWindowHandler* handler() const { return handler_; }

  // Controls in template order.
  std::vector<UiControl*> controls();
  UiControl* control(int id);
  UiControl* controlOf(QWidget* w);
  // A new control made like another one (class, style, extended style, font)
  // with its own id and text, placed at a client rectangle in pixels and
  // shown. Null when the template's class name is empty.
  UiControl* cloneControl(const UiControl& from, int id, const std::string& text, const QRect& place);
  // Removes a control made by cloneControl (or any other) and its widget.
  void destroyControl(UiControl* c);
  // Child dialogs placed in this dialog's client area.
  std::vector<UiWindow*> childDialogs() const;

  // Dialog units of this dialog's font to pixels.
  int unitsToPixelsX(int du) const;
  int unitsToPixelsY(int du) const;
  QRect unitsToPixels(int x, int y, int cx, int cy) const;

  // The control that holds the keyboard focus inside this dialog, or null.
  UiControl* focusedControl();
  // Takes the focus away from the focused control and gives it back, as a
  // menu command does before it runs: the control reports both changes.
  void bounceFocus();

  void startTimer50();
  // The dialog's own scroll bars (templates with the scroll styles).
  QScrollBar* dialogScrollBar(bool vertical) const { return vertical ? vbar_ : hbar_; }
  void setDialogScrollPos(bool vertical, int pos);
  // Captures the mouse for the client area (a drag between controls).
  void captureMouse(bool on);
  bool mouseCaptured() const { return captured_; }
  // The control under a client point, skipping hidden, disabled and
  // transparent ones; null for none or the dialog itself.
  UiControl* controlAt(int x, int y);
  void clientRect(int& w, int& h) const;

  // Menu items by command id.
  bool menuEnable(int commandId, bool on);
  bool menuSetText(int commandId, const std::string& text);
  bool menuCheck(int commandId, bool on);
  bool menuDelete(int commandId);
  QAction* menuAction(int commandId) const;

  // Thread-safe: posts a user message unless the window is gone.
  static bool postUserMessage(UiWindow* w, intptr_t wparam, intptr_t lparam);

  // Hides the window, drops its handler and deletes it once control is back
  // in the event loop (it may be inside one of its own signals now).
  void destroyLater();

  // Finds the dialog a widget belongs to (the innermost).
  static UiWindow* dialogOf(QObject* o);

  // Shows a top-level dialog for a person to answer: restored, centred over
  // the owner (or the active window, else the screen) unless keepPlace, kept
  // whole on the screen, raised and given the focus. The owner stays below it.
  void showOver(QWidget* owner, bool keepPlace);
  // The owner keeps this window above itself where a window manager stacks
  // windows: the owner is its transient parent, which the window manager
  // learns when the window is shown.
  void keepAbove(QWidget* owner);
  // A window that waits for an answer over its owner (a top-level window):
  // the owner's dialog, which the window manager keeps above the owner (a
  // window not shown yet becomes one; a shown one keeps the owner it was
  // made with), then shown as showOver shows. The owner's holder is this
  // window until releaseHold.
  void holdOver(UiWindow* owner, bool keepPlace);
  void releaseHold();
  // The window a new dialog of w goes over: w's top-level window, or the
  // newest window that waits for an answer over that one.
  static UiWindow* answeringWindow(QWidget* w);
  // The window that holds this one (waits for an answer over it), or null.
  UiWindow* holder() const { return holder_.data(); }

  // Layer-internal: report to the handler (used by the control wiring).
  void report(UiControl& c, Notice n);
  void reportScroll(UiControl& c, ScrollRequest r, int pos);
  void reportFocus(QWidget* w, bool gained);

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  bool refusesCloseBox() const;
  // Raises and activates the newest window that waits over this one: a
  // held window activated (clicked) hands its activation on at once.
  void passActivationToHolder();
  UiWindow(const DialogTemplate& tpl, UiWindow* parent, UiWindowHandler* handler);
  void buildMenu(const MenuTemplate& menu);
  void buildControls();
  UiControl* makeControl(const DialogControl& def);
  void computeBaseUnits();
  void wireDialogBar(QScrollBar* bar, bool vertical);

  DialogTemplate tpl_;
  bool child_ = false;
  QPointer<UiWindow> parent_;
  UiWindowHandler* handler_ = nullptr;
  QWidget* client_ = nullptr;
  QMenuBar* menuBar_ = nullptr;
  QTimer* timer_ = nullptr;
  QScrollBar* vbar_ = nullptr;
  QScrollBar* hbar_ = nullptr;
  std::vector<UiControl*> controls_;
  int baseX_ = 4, baseY_ = 8;
  bool captured_ = false;
  // The native window whose close box is watched (a new one after the
  // window type changed).
  QPointer<QWindow> watchedHandle_;
  QPointer<UiWindow> holder_;
  QPointer<UiWindow> held_;
  bool closeRequested_ = false;
};

// Creates the one application object when none exists yet.
void ensureApplication(int argc = 0, char** argv = nullptr);
// Deletes the windows whose deletion was deferred.
void flushDeferredDeletes();

// The font of a dialog template (face, size at 96 dots per inch, weight).
QFont dialogFont(const DialogTemplate& tpl);
// Average character width and height of a font, as dialog units use them.
void dialogBaseUnits(const QFont& font, int& baseX, int& baseY);

// A key press as dialogs and accelerator tables see it: the virtual-key code
// of the resource scripts (letters and digits as their capitals, 0x0D Enter,
// 0x1B Escape, 0x2E Delete, 0x70.. F1..) and the modifiers held.
struct UiKeyPress {
  int virtualKey = 0;
  bool shift = false;
  bool control = false;
  bool alt = false;
};
constexpr int kVkReturn = 0x0D;
constexpr int kVkEscape = 0x1B;
int virtualKeyOf(int qtKey);

// Key hook: every key pressed in a dialog is offered here before the control
// sees it (the forms framework walks its list of open forms for accelerators
// and dialog keys). Returns true when taken.
using DialogKeyHook = bool (*)(UiWindow* window, const UiKeyPress& key);
void setDialogKeyHook(DialogKeyHook hook);

// Maker of the widgets of a dialog's controls. The forms framework installs
// one at start-up: it knows the control kinds, creates the widget in the
// parent, wires its notices to the window and may shrink the template place
// (a combo box's closed height). Without one each control is a plain widget.
using ControlMaker = QWidget* (*)(UiControl& control, const DialogControl& def, QWidget* parent, QRect& place);
void setControlMaker(ControlMaker maker);

}  // namespace platform::ui
