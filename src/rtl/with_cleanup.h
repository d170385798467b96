// Runs a cleanup after a body on every way out. The cleanup may raise: after
// a normal body its error passes on, after a failed body the body's does.
#pragma once

#include "rtl/scope_guard.h"

#include <utility>

namespace rtl {

template <class BodyFn, class CleanupFn>
void WithCleanup(BodyFn Body, CleanupFn Cleanup) {
  const ScopeGuard cleanup(std::move(Cleanup));
  Body();
}

}  // namespace rtl
