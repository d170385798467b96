// Clean-up on the way out of a scope, in place of a try/catch that cleans up
// and rethrows: ScopeGuard runs a clean-up when the scope ends (Cancel, once
// the work is done, keeps it from running), and UpdateBracket pairs a
// BeginUpdate with its EndUpdate on every way out.
// The clean-up may raise. Leaving normally, its error passes on; leaving by
// an error, that error is the one reported and the clean-up's is dropped, as
// two errors cannot unwind at once.
#pragma once

#include <exception>
#include <utility>

namespace rtl {

template <class Fn>
class ScopeGuard {
public:
  explicit ScopeGuard(Fn Cleanup) : fCleanup(std::move(Cleanup)), fErrors(std::uncaught_exceptions()) {}
  ScopeGuard(const ScopeGuard&) = delete;
  ScopeGuard& operator=(const ScopeGuard&) = delete;
  ~ScopeGuard() noexcept(false) {
    if (!fActive) return;
    if (std::uncaught_exceptions() <= fErrors) {
      fCleanup();
      return;
    }
    try {
      fCleanup();
    } catch (...) {
      // Dropped: the error unwinding this scope is the one to report.
    }
  }
  // The work succeeded: nothing to undo.
  void Cancel() { fActive = false; }

private:
  Fn fCleanup;
  int fErrors;
  bool fActive = true;
};

// BeginUpdate now, EndUpdate when the scope ends, for any class with the pair.
template <class T>
class UpdateBracket {
public:
  explicit UpdateBracket(T& Target) : fTarget(Target), fErrors(std::uncaught_exceptions()) { Target.BeginUpdate(); }
  explicit UpdateBracket(T* Target) : UpdateBracket(*Target) {}
  UpdateBracket(const UpdateBracket&) = delete;
  UpdateBracket& operator=(const UpdateBracket&) = delete;
  ~UpdateBracket() noexcept(false) {
    if (std::uncaught_exceptions() <= fErrors) {
      fTarget.EndUpdate();
      return;
    }
    try {
      fTarget.EndUpdate();
    } catch (...) {
      // Dropped: the error unwinding this scope is the one to report.
    }
  }

private:
  T& fTarget;
  int fErrors;
};

}  // namespace rtl
