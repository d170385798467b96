// A method pointer bound to its object that can be compared and removed again:
// the form of every event handler that is registered and later withdrawn.
// A plain callback that is never compared is a std::function instead.
#pragma once

#include <cstring>
#include <utility>

namespace rtl {

template <class Signature>
class Delegate;

template <class R, class... A>
class Delegate<R(A...)> {
public:
  Delegate() = default;

  // Two delegates are equal when both the object and the member function are the same.
  template <class T>
  Delegate(T* object, R (T::*method)(A...)) : object_(object) {
    static_assert(sizeof(method) <= sizeof(method_));
    std::memcpy(method_, &method, sizeof(method));
    invoke_ = [](const Delegate& self, A... args) -> R {
      R (T::*fn)(A...);
      std::memcpy(&fn, self.method_, sizeof(fn));
      return (static_cast<T*>(self.object_)->*fn)(std::forward<A>(args)...);
    };
  }

  explicit operator bool() const { return invoke_ != nullptr; }
  void* Object() const { return object_; }

  R operator()(A... args) const { return invoke_(*this, std::forward<A>(args)...); }

  friend bool operator==(const Delegate& a, const Delegate& b) {
    return a.object_ == b.object_ && a.invoke_ == b.invoke_ &&
           std::memcmp(a.method_, b.method_, sizeof a.method_) == 0;
  }

private:
  void* object_ = nullptr;
  R (*invoke_)(const Delegate&, A...) = nullptr;
  alignas(void*) unsigned char method_[2 * sizeof(void*)] = {};
};

// Delegate<void(int)>(this, &Me::OnChange) reads as MakeDelegate(this, &Me::OnChange).
template <class T, class R, class... A>
Delegate<R(A...)> MakeDelegate(T* object, R (T::*method)(A...)) {
  return Delegate<R(A...)>(object, method);
}

}  // namespace rtl
