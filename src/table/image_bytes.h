// Values read from and written to any byte offset of a row image or key
// buffer: their slots lie at even offsets only, so every access copies bytes.
#pragma once
#include <cstring>

namespace table {

template <class T>
inline T LoadAt(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class T>
inline void StoreAt(void* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

}  // namespace table
