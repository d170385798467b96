// Values read from and written to any byte offset of a row image or key
// buffer: their slots lie at even offsets only, so every access copies bytes.
#pragma once
#include <cstring>

namespace table {

template <class T>
inline T LoadAt(const void* P) {
  T v;
  std::memcpy(&v, P, sizeof v);
  return v;
}

template <class T>
inline void StoreAt(void* P, T V) {
  std::memcpy(P, &V, sizeof V);
}

}  // namespace table
