// The operations by which a form sets and reads one of its controls (or its
// own window, menu and scroll bars), addressed through the control's id.
#pragma once

#include <cstdint>

// Colour indexes (into the forms colour table) of a control; 0 = none.
struct FormColors {
  int background = 0;
  int text = 0;
  int textBackground = 0;
};

// The rows and columns of a scroll section, or a single cell outside one.
class ScrollInfo {
 public:
  virtual ~ScrollInfo() = default;
  virtual int GetId() = 0;
  virtual int GetTopRow() = 0;
  virtual int GetRowCount() = 0;
  virtual int GetColumnCount() = 0;
  virtual int GetColumnId(int i) = 0;
  virtual bool KeyDown(int virtualKey, int itemId) = 0;
  virtual void Focus(int itemId) = 0;
  virtual void Release() = 0;
};

class DummyScrollInfo : public ScrollInfo {
 public:
  explicit DummyScrollInfo(int id) : id_(id) {}
  int GetId() override { return id_; }
  int GetTopRow() override { return 0; }
  int GetRowCount() override { return 1; }
  int GetColumnCount() override { return 1; }
  int GetColumnId(int) override { return id_; }
  bool KeyDown(int, int) override { return false; }
  void Focus(int) override {}
  void Release() override { delete this; }
  void SetId(int id) { id_ = id; }

 private:
  int id_;
};

class AppSetItem {
 public:
  virtual ~AppSetItem() = default;
  virtual void SetData(void* data) = 0;
  virtual void SetColors(const FormColors& colors) = 0;
  virtual void SetInt64(uint32_t low, int32_t high, int ix) = 0;
  virtual void SetNum(int value, int ix) = 0;
  virtual void SetReal(double value, int ix) = 0;
  virtual void SetText(const char* text, int ix) = 0;
  virtual void SetColorIx(int index) = 0;
  virtual void SetFont(const char* face, int height, int style) = 0;
  virtual void Enable(bool on, int ix) = 0;
  virtual void Show(bool on, int ix) = 0;
  virtual void Move(int x, int y) = 0;
  virtual void Resize(int cx, int cy) = 0;
  virtual void Delete(int ix) = 0;
  virtual void Select(int ix) = 0;
  virtual ScrollInfo* GetScrollInfo() = 0;
  virtual int GetWidth() = 0;
  virtual int GetHeight() = 0;
  virtual int GetLeft() = 0;
  virtual int GetTop() = 0;
  virtual void* Query(void* x) = 0;
};

// An AppSetItem whose operations all do nothing (the form's own window,
// menu and scroll bars override the few they serve).
class NullSetItem : public AppSetItem {
 public:
  void SetData(void*) override {}
  void SetColors(const FormColors&) override {}
  void SetInt64(uint32_t, int32_t, int) override {}
  void SetNum(int, int) override {}
  void SetReal(double, int) override {}
  void SetText(const char*, int) override {}
  void SetColorIx(int) override {}
  void SetFont(const char*, int, int) override {}
  void Enable(bool, int) override {}
  void Show(bool, int) override {}
  void Move(int, int) override {}
  void Resize(int, int) override {}
  void Delete(int) override {}
  void Select(int) override {}
  ScrollInfo* GetScrollInfo() override { return nullptr; }
  int GetWidth() override { return 0; }
  int GetHeight() override { return 0; }
  int GetLeft() override { return 0; }
  int GetTop() override { return 0; }
  void* Query(void*) override { return nullptr; }
};
