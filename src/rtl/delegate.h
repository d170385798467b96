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
  Delegate(T* Target, R (T::*Method)(A...)) : fObject(Target) {
    static_assert(sizeof(Method) <= sizeof(fMethod));
    std::memcpy(fMethod, &Method, sizeof(Method));
    fInvoke = [](const Delegate& self, A... args) -> R {
      R (T::*fn)(A...);
      std::memcpy(&fn, self.fMethod, sizeof(fn));
      return (static_cast<T*>(self.fObject)->*fn)(std::forward<A>(args)...);
    };
  }

  explicit operator bool() const { return fInvoke != nullptr; }
  void* Object() const { return fObject; }

  R operator()(A... Args) const { return fInvoke(*this, std::forward<A>(Args)...); }

  friend bool operator==(const Delegate& Left, const Delegate& Right) {
    return Left.fObject == Right.fObject && Left.fInvoke == Right.fInvoke &&
           std::memcmp(Left.fMethod, Right.fMethod, sizeof Left.fMethod) == 0;
  }

private:
  void* fObject = nullptr;
  R (*fInvoke)(const Delegate&, A...) = nullptr;
  alignas(void*) unsigned char fMethod[2 * sizeof(void*)] = {};
};

// Delegate<void(int)>(this, &Me::OnChange) reads as MakeDelegate(this, &Me::OnChange).
template <class T, class R, class... A>
Delegate<R(A...)> MakeDelegate(T* Target, R (T::*Method)(A...)) {
  return Delegate<R(A...)>(Target, Method);
}

}  // namespace rtl
