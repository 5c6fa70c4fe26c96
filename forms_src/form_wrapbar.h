// A tool bar whose buttons wrap onto further rows when the bar is narrower
// than one row of them. Actions are added with QWidget::addAction; each gets
// a tool button showing its icon, and a press triggers the action.
#pragma once

#include <QWidget>
#include <vector>

class QAction;
class QToolButton;

class WrapToolBar : public QWidget {
 public:
  explicit WrapToolBar(QWidget* parent);

  // Every button's size; its picture is 7 pixels smaller each way, as on a
  // classic tool bar.
  void setButtonSize(QSize size);
  // The button showing action a, or null.
  QToolButton* buttonFor(const QAction* a) const;
  // How many rows the visible buttons take at the bar's width.
  int rowCount() const;

 protected:
  void actionEvent(QActionEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  // Places the visible buttons row by row; answers the rows used.
  int layoutButtons(bool place) const;

  std::vector<QToolButton*> buttons_;  // in action order
  QSize buttonSize_{23, 22};
};
