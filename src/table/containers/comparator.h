// TComparator, the comparison that every sort and sorted search of the table
// library takes: a borrowed reference to a function or a bound method.
#pragma once

#include <type_traits>

namespace table {

// A comparison of two items: negative when Item1 sorts first, zero when equal,
// positive when after; only the sign counts. It is a borrowed reference to a
// function or a bound method, two words wide and called through one pointer, so
// a sort never allocates per comparison. In a sort on several threads it is
// called from all of them at once and must not change shared state.
class TComparator {
public:
  TComparator() = default;

  // A plain function, called directly.
  TComparator(int (*function)(void* Item1, void* Item2)) { fTarget.function = function; }

  // Any callable object (a lambda, a functor); the caller keeps it alive while
  // the comparator is in use, which is why temporaries are refused.
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, TComparator> &&
             std::is_invocable_r_v<int, F&, void*, void*>)
  TComparator(F& Callable) : fThunk(&CallObject<F>) {
    fTarget.object = const_cast<void*>(static_cast<const void*>(&Callable));
  }
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, TComparator> && !std::is_lvalue_reference_v<F> &&
             !std::is_convertible_v<F, int (*)(void*, void*)>)
  TComparator(F&& Callable) = delete;

  // A method bound to its object: TComparator::Method<&TRowView::CompareRows>(this).
  template <auto M, class T>
  static TComparator Method(T* Object) {
    TComparator c;
    c.fTarget.object = const_cast<void*>(static_cast<const void*>(Object));
    c.fThunk = [](const Target& t, void* a, void* b) -> int {
      return (static_cast<T*>(t.object)->*M)(a, b);
    };
    return c;
  }

  // A plain function needs no thunk: one indirect call per comparison either way.
  int operator()(void* Item1, void* Item2) const {
    return fThunk ? fThunk(fTarget, Item1, Item2) : fTarget.function(Item1, Item2);
  }
  explicit operator bool() const { return fThunk != nullptr || fTarget.function != nullptr; }

private:
  union Target {
    void* object;
    int (*function)(void*, void*);
  };
  using Thunk = int (*)(const Target&, void*, void*);

  template <class F>
  static int CallObject(const Target& T, void* A, void* B) { return (*static_cast<F*>(T.object))(A, B); }

  Target fTarget{nullptr};
  Thunk fThunk = nullptr;
};

}  // namespace table
