// Shared lifetime for interfaces: an intrusive reference count (RefCounted)
// held by the smart pointer Ref<T>. Interfaces derive virtually from IInterface
// so that one object offering several of them has one count.
#pragma once

#include <atomic>
#include <cstddef>
#include <utility>

namespace rtl {

class IInterface {
public:
  virtual void AddRef() const noexcept = 0;
  virtual void Release() const noexcept = 0;

protected:
  virtual ~IInterface() = default;
};

// The usual implementation of the count; the object deletes itself at zero.
class RefCounted : public virtual IInterface {
public:
  void AddRef() const noexcept override { count_.fetch_add(1, std::memory_order_relaxed); }
  void Release() const noexcept override {
    if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  int RefCount() const noexcept { return count_.load(std::memory_order_relaxed); }

protected:
  RefCounted() = default;
  RefCounted(const RefCounted&) : IInterface() {}
  RefCounted& operator=(const RefCounted&) { return *this; }
  ~RefCounted() override = default;

private:
  mutable std::atomic<int> count_{0};
};

template <class T>
class Ref {
public:
  Ref() noexcept = default;
  Ref(std::nullptr_t) noexcept {}
  Ref(T* p) noexcept : p_(p) { if (p_) p_->AddRef(); }
  Ref(const Ref& o) noexcept : p_(o.p_) { if (p_) p_->AddRef(); }
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U>
  Ref(const Ref<U>& o) noexcept : p_(o.get()) { if (p_) p_->AddRef(); }
  ~Ref() { if (p_) p_->Release(); }

  Ref& operator=(Ref o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }

  T* get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  T& operator*() const noexcept { return *p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  void reset() noexcept { Ref().swap(*this); }
  void swap(Ref& o) noexcept { std::swap(p_, o.p_); }

  // "Does it offer this interface": a counted reference of another type, or null.
  template <class U>
  Ref<U> As() const noexcept { return Ref<U>(dynamic_cast<U*>(p_)); }

  friend bool operator==(const Ref& a, const Ref& b) noexcept { return a.p_ == b.p_; }
  friend bool operator==(const Ref& a, std::nullptr_t) noexcept { return a.p_ == nullptr; }

private:
  T* p_ = nullptr;
};

template <class T, class... A>
Ref<T> MakeRef(A&&... args) {
  return Ref<T>(new T(std::forward<A>(args)...));
}

}  // namespace rtl
