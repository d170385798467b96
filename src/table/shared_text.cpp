#include "table/shared_text.h"

#include <cstdlib>
#include <new>

namespace table {

SharedText::SharedText(const char* data, int length) {
  if (length <= 0) return;
  void* block = std::malloc(sizeof(Rep) + static_cast<size_t>(length));
  if (!block) throw std::bad_alloc();
  fRep = static_cast<Rep*>(block);
  fRep->refs = 1;
  fRep->length = length;
  std::memcpy(fRep->data, data, static_cast<size_t>(length));
  fRep->data[length] = 0;
}

void SharedText::Release() noexcept {
  if (fRep && --fRep->refs == 0) std::free(fRep);
  fRep = nullptr;
}

SharedText SharedText::FromSlot(const void* slot) noexcept {
  SharedText t;
  t.fRep = static_cast<Rep*>(const_cast<void*>(slot));
  if (t.fRep) ++t.fRep->refs;
  return t;
}

SharedText SharedText::AdoptSlot(const void* slot) noexcept {
  SharedText t;
  t.fRep = static_cast<Rep*>(const_cast<void*>(slot));
  return t;
}

}  // namespace table
