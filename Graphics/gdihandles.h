// Owners of drawing objects and memory contexts that delete what they hold
// when replaced or destroyed, and a guard that saves and restores the state
// of a context around drawing that changes it.
#pragma once

#include "platform/gdi/gdidc.h"
#include "platform/gdi/gdiobjects.h"

class GdiHandle {
 public:
  GdiHandle() = default;
  explicit GdiHandle(GdiObject* obj) : obj_(obj) {}
  ~GdiHandle() { gdiDeleteObject(obj_); }
  GdiHandle(const GdiHandle&) = delete;
  GdiHandle& operator=(const GdiHandle&) = delete;
  void reset(GdiObject* obj = nullptr) {
    if (obj_ != obj) gdiDeleteObject(obj_);
    obj_ = obj;
  }
  GdiObject* get() const { return obj_; }
  template <class T>
  T* as() const {
    return static_cast<T*>(obj_);
  }
  bool isEmpty() const { return obj_ == nullptr; }

 private:
  GdiObject* obj_ = nullptr;
};

class MemDCHandle {
 public:
  MemDCHandle() = default;
  explicit MemDCHandle(GdiDC* dc) : dc_(dc) {}
  ~MemDCHandle() { gdiDeleteDC(dc_); }
  MemDCHandle(const MemDCHandle&) = delete;
  MemDCHandle& operator=(const MemDCHandle&) = delete;
  void reset(GdiDC* dc = nullptr) {
    if (dc_ != dc) gdiDeleteDC(dc_);
    dc_ = dc;
  }
  GdiDC* get() const { return dc_; }
  bool isEmpty() const { return dc_ == nullptr; }

 private:
  GdiDC* dc_ = nullptr;
};

class DCStateGuard {
 public:
  explicit DCStateGuard(GdiDC* dc) : dc_(dc) {
    if (dc_) dc_->Save();
  }
  ~DCStateGuard() {
    if (dc_) dc_->Restore(-1);
  }
  DCStateGuard(const DCStateGuard&) = delete;
  DCStateGuard& operator=(const DCStateGuard&) = delete;

 private:
  GdiDC* dc_;
};
