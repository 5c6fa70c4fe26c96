/*
 * Keeps one replaceable dialog function in a file-local pointer and passes requests through while
 * it is set.
 */
#include "editor/viewmag.h"

namespace {

ViewMagDlgFunction g_viewMagDlg = nullptr;

}  // namespace

void showViewMagDlg(Form* parent, ViewMagParent* host, int32_t zoom, int32_t pageWidth) {
  if (g_viewMagDlg != nullptr) g_viewMagDlg(parent, host, zoom, pageWidth);
}

void setViewMagDlg(ViewMagDlgFunction function) { g_viewMagDlg = function; }
