// Integers carried as the containers' untyped items, and the text of what a
// call raises: the small helpers the container tests share.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "rtl/exceptions.h"

namespace pointer_items {

inline void* P(intptr_t v) { return reinterpret_cast<void*>(v); }
inline intptr_t V(void* p) { return reinterpret_cast<intptr_t>(p); }
inline int CompareInts(void* a, void* b) { return V(a) < V(b) ? -1 : V(a) > V(b) ? 1 : 0; }

// The message of the exception the call raises, or "(nothing raised)".
inline std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const rtl::Exception& e) {
    return e.Message().toStdString();
  }
  return "(nothing raised)";
}

}  // namespace pointer_items
