// Form: the base of every window and dialog. A program's form names a dialog
// template and a table of control definitions and overrides the callbacks it
// needs; it addresses its controls by id (scroll-section row in the high 16
// bits, control id in the low 16; 0 or the template id the form itself, -1
// its menu, -2 and -3 its scroll bars).
#pragma once

#include <cstdint>
#include <string>

#include "forms_src/appsetitem.h"
#include "forms_src/formvalue.h"
#include "forms_src/itemdef.h"

class Formintl;
class ScrollSection;

// The ids of a dialog's OK and Cancel: Enter presses OK where no other
// button is the default; Escape and the close box press Cancel.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kFormMenuId = -1;
constexpr int kFormVScrollId = -2;
constexpr int kFormHScrollId = -3;

inline int formItemId(int row, int controlId) { return static_cast<int>((static_cast<uint32_t>(row) << 16) | (static_cast<uint32_t>(controlId) & 0xFFFF)); }

class Form {
 public:
  // owner: the parent form's window owns (or, for a child template, holds)
  // the new window. minimised: the window starts minimised.
  Form(int templateId, const ItemDef* const* defs = nullptr, Form* parent = nullptr, bool owner = false,
       bool minimised = false);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  // Callbacks, all on the main thread.
  virtual bool Action(int id);
  virtual bool newvalue(int id, FormValue& value, int ix);
  virtual bool newselect(int id, int ix, int select);
  virtual void sized() {}
  virtual void timer() {}
  virtual bool closing() { return true; }
  virtual void ScrollEvent(int sectionId, ScrollSection* section);
  virtual void newscrollselect(int sectionId, int row);
  virtual void focus(int id, bool gained);
  virtual void usermsg(intptr_t wparam, intptr_t lparam);

  // Control operations; nothing happens for an id no control has.
  void SetData(int id, void* data, int ix = -1);
  void SetColors(int id, const FormColors& colors, int ix = -1);
  void SetInt64(int id, uint32_t low, int32_t high, int ix = -1);
  void SetNum(int id, int value, int ix = -1);
  void SetReal(int id, double value, int ix = -1);
  void SetText(int id, const char* text, int ix = -1);
  void SetTextW(int id, const char16_t* text, int ix = -1);
  void SetColorIx(int id, int colorSet, int ix = -1);
  void SetFont(int id, const char* face, int height, int style, int ix = -1);
  void Enable(int id, bool on, int ix = -1);
  void ShowItem(int id, bool on, int ix = -1);
  void MoveItem(int id, int x, int y);
  void ResizeItem(int id, int cx, int cy);
  void Delete(int id, int ix = -1);
  void Select(int id, int ix);
  ScrollInfo* GetScrollInfo(int id);
  int ItemWidth(int id);
  int ItemHeight(int id);
  int ItemLeft(int id);
  int ItemTop(int id);
  void* Query(int id, void* x);

  // Window operations.
  void Show();
  void Hide();
  void Maximize();
  void Minimize();
  void Activate();
  void MoveTo(int x, int y);
  void DoModal();
  void Close();
  void RefreshItems();
  // The one entry for other threads: posts a user message to the form.
  bool PostUserMsg(intptr_t wparam, intptr_t lparam);
  int MessageBox(const char* text, const char* caption);

  bool ChooseOpenFile(char* file, const char* filter, const char* initialDir, bool multiple);
  bool ChooseSaveFile(char* file, const char* filter, const char* initialDir);
  bool ChooseFolder(char* path, const char* initialDir);

  // A heap form left to run on its own: its close deletes it.
  void SetSelfOwned() { selfOwned_ = true; }
  bool SelfOwned() const { return selfOwned_; }
  Formintl* Intl() const { return intl_; }

  static constexpr size_t kFileBufferSize = 256;

 private:
  Formintl* intl_;
  bool selfOwned_ = false;
};

// A pane in the area its owner hands out, below the area's group title: one
// unit in from the left ((x + 1, y + 8), (width - 2, height - 10)), and shown.
void placePane(Form& form, int32_t x, int32_t y, int32_t width, int32_t height);
