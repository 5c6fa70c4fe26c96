// Hosted custom controls: the programs' own drawn controls live in dialog
// templates as controls of the class "formcctrl". A factory registered under
// the control id makes the control object when the window is created; the
// window hands its events to the object, and the object reports to its form
// through the ordinary form callbacks.
#pragma once

#include <QCursor>
#include <QPointer>
#include <QWidget>
#include <cstdint>

#include "forms_src/dragparents.h"

class Form;
class QPainter;
class Cctrl;
class FrmCctrlType;

// Message numbers of a hosted control's window, as PreTranslate sees them.
enum CctrlMessage : int {
  kCmCreate = 0x0001,
  kCmDestroy = 0x0002,
  kCmSize = 0x0005,
  kCmSetFocus = 0x0007,
  kCmKillFocus = 0x0008,
  kCmSetText = 0x000C,
  kCmGetText = 0x000D,
  kCmPaint = 0x000F,
  kCmSetCursor = 0x0020,
  kCmGetDlgCode = 0x0087,
  kCmKeyDown = 0x0100,
  kCmChar = 0x0102,
  kCmCommand = 0x0111,
  kCmMouseMove = 0x0200,
  kCmLButtonDown = 0x0201,
  kCmLButtonUp = 0x0202,
  kCmLButtonDblClk = 0x0203,
  kCmRButtonDown = 0x0204,
  kCmRButtonUp = 0x0205,
  kCmRButtonDblClk = 0x0206,
  kCmMouseLeave = 0x02A3,
  kCmUser = 0x0400,
};

// Buttons and events of Cctrl::Mouse.
enum CctrlMouseButton { kMouseLeft = 0, kMouseRight = 1, kMouseEnter = 2, kMouseMove = 3, kMouseLeave = 4 };
enum CctrlMouseEvent { kMouseUp = 0, kMouseDown = 1, kMouseDblClick = 2 };
// Key-state bits of Cctrl::Mouse.
enum CctrlKeyState { kMkLButton = 0x1, kMkRButton = 0x2, kMkShift = 0x4, kMkControl = 0x8, kMkMButton = 0x10 };
// What a hosted control asks of the dialog manager: arrows, all keys, characters.
constexpr int kCctrlDlgCode = 0x85;

class Cctrl {
 public:
  explicit Cctrl(QWidget* window);
  virtual ~Cctrl();

  virtual void Init(Form* form, const int* parameter);
  virtual void OnDestroy() {}
  virtual void OnSetText(const char*) {}
  virtual int OnGetText(char* buffer, int size);
  virtual void Sized(int, int) {}
  virtual void Paint(QPainter&) {}
  virtual void KeyDown(int, int) {}
  virtual void Char(int) {}
  virtual void GotFocus() {}
  virtual void LostFocus() {}
  virtual void Mouse(int, int, int, int, int) {}
  virtual void Command(int, int) {}
  virtual void UserMessage(int, intptr_t, intptr_t) {}
  virtual bool PreTranslate(intptr_t&, int, intptr_t, intptr_t) { return false; }
  virtual void SetInt64(uint32_t, int32_t, int) {}
  virtual void SetNum(int, int) {}
  virtual void SetReal(double, int) {}
  virtual void SetText(const char*, int) {}
  virtual void Enable(bool, int) {}
  virtual void Show(bool on, int ix);
  virtual void Delete(int) {}
  virtual void Select(int) {}
  virtual int GetLeft();
  virtual void* Query(void*) { return nullptr; }

  // Reports to the form; each does nothing and returns false when unbound.
  bool NotifyAction(int id);
  // Escape the control has no use for: the Cancel of the window it sits in
  // when its form is that window; a control in a pane closes nothing.
  bool NotifyEscape();
  bool NotifySelect(int select, int ix);
  bool NotifyReal(double value, int ix);
  bool NotifyText(const char* text, int ix);
  bool NotifyUserValue(int userType, int ix, const char* text, int number);

  // Moves the control within its dialog through its wrapper (bound only).
  void MoveTo(int x, int y);
  void LoadCursor(int cursorResourceId);
  void LoadStdCursor(Qt::CursorShape shape);
  // Takes or gives back the mouse for the control's window (a drag keeps it
  // past the edge); nothing while the window is hidden.
  void CaptureMouse(bool on);
  bool Captured() const { return captured_; }

  FrmCctrlType* Wrapper() const { return wrapper_; }
  void SetWrapper(FrmCctrlType* w) { wrapper_ = w; }
  QWidget* Window() const { return window_; }
  const QCursor& Cursor() const { return cursor_; }
  bool Hover() const { return hover_; }
  void SetHover(bool on) { hover_ = on; }

 private:
  FrmCctrlType* wrapper_ = nullptr;
  QCursor cursor_{Qt::ArrowCursor};
  QPointer<QWidget> window_;
  bool hover_ = false;
  bool captured_ = false;
};

class CctrlFactory {
 public:
  virtual ~CctrlFactory() = default;
  // A new control for the window, or null to leave it to the next factory.
  virtual Cctrl* Create(int controlId, QWidget* window, void* creationData) = 0;
};

constexpr int kMaxCctrlFactories = 10;
// Appends to the process-wide table; a call past ten entries does nothing.
void registerCctrlFactory(CctrlFactory* factory, int controlId);
// Asks the factories of the id in registration order; the first object
// returned is taken; null when none gives one.
Cctrl* createCctrlFromFactories(int controlId, QWidget* window);
// Empties the table (tests).
void clearCctrlFactories();

// The "formcctrl" window: holds its Cctrl and routes its events to it.
class CctrlWindow : public QWidget {
 public:
  CctrlWindow(int controlId, QWidget* parent);
  ~CctrlWindow() override;
  Cctrl* Control() const { return ctrl_; }
  // A message sent to the window: PreTranslate first, then its handling.
  intptr_t SendMessage(int message, intptr_t wparam, intptr_t lparam);

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  bool focusNextPrevChild(bool) override { return false; }

 private:
  bool offer(intptr_t& result, int message, intptr_t wparam, intptr_t lparam);
  void mouseButton(QMouseEvent* e, int event);
  Cctrl* ctrl_ = nullptr;
  bool ownsCtrl_ = false;
};
