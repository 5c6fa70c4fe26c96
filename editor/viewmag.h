// The magnification dialog of the page subsystem as the program pane uses
// it: the pane hands its current zoom and page width and is told of every
// change at once. The dialog is installed by the program's start-up; until
// then the call does nothing.
#pragma once

#include <cstdint>

class Form;

class ViewMagParent {
 public:
  virtual ~ViewMagParent() = default;
  virtual void SetMagnification(int32_t zoom, int32_t pageWidth) = 0;
};

using ViewMagDlgFunction = void (*)(Form* parent, ViewMagParent* host, int32_t zoom, int32_t pageWidth);

// Opens the dialog through the installed function.
void showViewMagDlg(Form* parent, ViewMagParent* host, int32_t zoom, int32_t pageWidth);
// Installs the dialog (null: the call goes nowhere).
void setViewMagDlg(ViewMagDlgFunction function);
