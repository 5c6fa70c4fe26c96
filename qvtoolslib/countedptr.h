// CountedPtr: the suite's own shared-ownership pointer.
//
// A holder points at a count block {count, owns, object}. The count is
// atomic: runtimes, results and sockets are shared between the scanner, the
// recorder and the window threads, each copying and releasing its own holder
// of one block. (A single holder is still not to be written by two threads at
// once.) The disposal rule is
// chosen by the Disposer: delete (polymorphic objects and plain records) or
// array delete (CountedArray).
//
// Besides the block, a holder keeps its own typed view of the object, so that
// a holder of a derived interface converts to a holder of a base interface
// sharing the same block (a second block for one object would dispose of it
// twice).
#pragma once

#include <atomic>
#include <cstdint>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>

struct CountedPtrBlock {
  std::atomic<int32_t> count{0};
  std::atomic<bool> owns{false};
  void* object = nullptr;
  void (*dispose)(void*) = nullptr;

  void init(void* p, void (*d)(void*)) {
    count.store(1, std::memory_order_relaxed);
    owns.store(true, std::memory_order_relaxed);
    object = p;
    dispose = d;
  }
  // A new holder is made from an existing one, so the block is alive: the
  // increment needs no ordering.
  void addRef() { count.fetch_add(1, std::memory_order_relaxed); }
  // Returns the remaining count; at 0 the object (when owned) is disposed of
  // first, then the block itself is freed. The decrement releases this
  // holder's writes to the object and the last one acquires all of them, so
  // the disposal sees every other thread's last use.
  int32_t release() {
    int32_t old = count.fetch_sub(1, std::memory_order_acq_rel);
    if (old != 1) return old - 1;
    if (owns.load(std::memory_order_relaxed) && object != nullptr) dispose(object);
    delete this;
    return 0;
  }
};

template <class T>
struct CountedDelete {
  static void dispose(void* p) { delete static_cast<T*>(p); }
};

template <class T>
struct CountedArrayDelete {
  static void dispose(void* p) { delete[] static_cast<T*>(p); }
};

template <class T, class Disposer = CountedDelete<T>>
class CountedPtr {
 public:
  CountedPtr() = default;
  explicit CountedPtr(T* p) { adopt(p); }
  CountedPtr(const CountedPtr& o) : block_(o.block_), ptr_(o.ptr_) {
    if (block_) block_->addRef();
  }
  CountedPtr(CountedPtr&& o) noexcept : block_(o.block_), ptr_(o.ptr_) {
    o.block_ = nullptr;
    o.ptr_ = nullptr;
  }
  // A holder of a derived type shares its block with the base-type holder.
  template <class U, class D2,
            class = std::enable_if_t<std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>>>
  CountedPtr(const CountedPtr<U, D2>& o) : block_(o.block()), ptr_(o.getOrNull()) {
    if (block_) block_->addRef();
  }
  ~CountedPtr() { release(); }

  CountedPtr& operator=(const CountedPtr& o) {
    assign(o);
    return *this;
  }
  CountedPtr& operator=(CountedPtr&& o) noexcept {
    if (this != &o) {
      release();
      block_ = o.block_;
      ptr_ = o.ptr_;
      o.block_ = nullptr;
      o.ptr_ = nullptr;
    }
    return *this;
  }

  void assign(const CountedPtr& o) {
    if (block_ == o.block_) return;
    release();
    block_ = o.block_;
    ptr_ = o.ptr_;
    if (block_) block_->addRef();
  }
  // Releases the held block (which may dispose of the old object) before
  // adopting the new pointer; the two are never compared.
  void reset(T* p = nullptr) {
    release();
    adopt(p);
  }
  // Forgets the block without touching it.
  void clear() {
    block_ = nullptr;
    ptr_ = nullptr;
  }
  void release() {
    if (block_) block_->release();
    clear();
  }
  // The object outlives the block: no later release disposes of it.
  T* detach() {
    if (block_) block_->owns.store(false, std::memory_order_relaxed);
    return ptr_;
  }

  T* get() const { return ptr_; }
  T* getOrNull() const { return ptr_; }
  bool isEmpty() const { return block_ == nullptr; }
  bool isSet() const { return block_ != nullptr; }
  T* operator->() const { return ptr_; }
  T& operator*() const { return *ptr_; }
  explicit operator bool() const { return isSet(); }
  bool operator==(const CountedPtr& o) const { return block_ == o.block_; }

  CountedPtrBlock* block() const { return block_; }
  int32_t useCount() const { return block_ ? block_->count.load(std::memory_order_relaxed) : 0; }

  // The destruction of a range of holders.
  template <class It>
  static void releaseRange(It first, It last) {
    for (; first != last; ++first) first->release();
  }
  // Assigns each holder of a range, in order, to the destination holders.
  template <class It, class Out>
  static Out assignRange(It first, It last, Out dest) {
    for (; first != last; ++first, ++dest) dest->assign(*first);
    return dest;
  }

 private:
  void adopt(T* p) {
    if (p == nullptr) return;
    auto* b = new (std::nothrow) CountedPtrBlock;
    if (b == nullptr) return;  // the object stays the caller's
    b->init(const_cast<std::remove_cv_t<T>*>(p), &Disposer::dispose);
    block_ = b;
    ptr_ = p;
  }

  CountedPtrBlock* block_ = nullptr;
  T* ptr_ = nullptr;
};

template <class T>
using CountedArray = CountedPtr<T, CountedArrayDelete<T>>;
