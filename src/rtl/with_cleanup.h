// Runs a cleanup after a body on every way out. The cleanup may raise: after
// a normal body its error passes on, after a failed body the body's does.
#pragma once

namespace rtl {

template <class BodyFn, class CleanupFn>
void WithCleanup(BodyFn Body, CleanupFn Cleanup) {
  try {
    Body();
  } catch (...) {
    try {
      Cleanup();
    } catch (...) {
    }
    throw;
  }
  Cleanup();
}

}  // namespace rtl
