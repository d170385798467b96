// Runs a cleanup after a body on every way out. The cleanup may raise: after
// a normal body its error passes on, after a failed body the body's does.
#pragma once

namespace rtl {

template <class Body, class Cleanup>
void WithCleanup(Body body, Cleanup cleanup) {
  try {
    body();
  } catch (...) {
    try {
      cleanup();
    } catch (...) {
    }
    throw;
  }
  cleanup();
}

}  // namespace rtl
