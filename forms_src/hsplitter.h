// The horizontal splitter: a vertical bar between two panes that the user
// drags sideways; the form that owns it lays the panes out again.
#pragma once

#include <QBrush>
#include <QRect>

#include "forms_src/cctrl.h"

class HSplitterqvParent {
 public:
  virtual ~HSplitterqvParent() = default;
  // The drag ended: offset of the bar from where the drag started.
  virtual void splitterMoved(int) {}
  // Whether the bar may stand at this offset from the drag start.
  virtual bool splitterCanMove(int) { return true; }
};

class HSplitterqv {
 public:
  virtual ~HSplitterqv() = default;
};

class HSplitterqvImpl : public HSplitterqv, public Cctrl {
 public:
  explicit HSplitterqvImpl(QWidget* window);
  void Init(Form* form, const int* parameter) override;
  void OnDestroy() override;
  void Sized(int cx, int cy) override;
  void Paint(QPainter& dc) override;
  void Mouse(int button, int event, int x, int y, int keyState) override;
  // Attaches the parent callbacks and answers the splitter's interface.
  void* Query(void* parent) override;
  bool Dragging() const { return dragging_; }

 private:
  Form* form_ = nullptr;
  HSplitterqvParent* parent_ = nullptr;
  QBrush hatch_;
  int width_ = 0, height_ = 0;
  bool dragging_ = false;
  int pressX_ = 0;
  QRect pressRect_;
};

class HSplitterqvFactory : public CctrlFactory {
 public:
  Cctrl* Create(int controlId, QWidget* window, void* creationData) override;
  // The one factory a program registers under its splitter's control id.
  static HSplitterqvFactory& instance();
};

// Registers the splitter's factory under the control id of a program's
// splitter (the workbench passes 1069).
void registerCommonCctrl(int controlId);
