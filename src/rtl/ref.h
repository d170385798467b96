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
  void AddRef() const noexcept override { fCount.fetch_add(1, std::memory_order_relaxed); }
  void Release() const noexcept override {
    if (fCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  int RefCount() const noexcept { return fCount.load(std::memory_order_relaxed); }

protected:
  RefCounted() = default;
  RefCounted(const RefCounted&) : IInterface() {}
  RefCounted& operator=(const RefCounted&) { return *this; }
  ~RefCounted() override = default;

private:
  mutable std::atomic<int> fCount{0};
};

template <class T>
class Ref {
public:
  Ref() noexcept = default;
  Ref(std::nullptr_t) noexcept {}
  Ref(T* Object) noexcept : fObject(Object) { if (fObject) fObject->AddRef(); }
  Ref(const Ref& Other) noexcept : fObject(Other.fObject) { if (fObject) fObject->AddRef(); }
  Ref(Ref&& Other) noexcept : fObject(std::exchange(Other.fObject, nullptr)) {}
  template <class U>
  Ref(const Ref<U>& Other) noexcept : fObject(Other.get()) { if (fObject) fObject->AddRef(); }
  ~Ref() { if (fObject) fObject->Release(); }

  Ref& operator=(Ref Other) noexcept {
    std::swap(fObject, Other.fObject);
    return *this;
  }

  T* get() const noexcept { return fObject; }
  T* operator->() const noexcept { return fObject; }
  T& operator*() const noexcept { return *fObject; }
  explicit operator bool() const noexcept { return fObject != nullptr; }
  void reset() noexcept { Ref().swap(*this); }
  void swap(Ref& Other) noexcept { std::swap(fObject, Other.fObject); }

  // "Does it offer this interface": a counted reference of another type, or null.
  template <class U>
  Ref<U> As() const noexcept { return Ref<U>(dynamic_cast<U*>(fObject)); }

  friend bool operator==(const Ref& Left, const Ref& Right) noexcept { return Left.fObject == Right.fObject; }
  friend bool operator==(const Ref& Left, std::nullptr_t) noexcept { return Left.fObject == nullptr; }

private:
  T* fObject = nullptr;
};

template <class T, class... A>
Ref<T> MakeRef(A&&... Args) {
  return Ref<T>(new T(std::forward<A>(Args)...));
}

}  // namespace rtl
