/*
 * Allocates, shares and frees the counted text blocks; an empty text has no block, just a null
 * pointer.
 */
#include "table/shared_text.h"

#include <cstdlib>
#include <new>

namespace table {

SharedText::SharedText(const char* Data, int Length) {
  if (Length <= 0) return;
  // Rep's one-byte data array already provides the room for the ending zero.
  void* block = std::malloc(sizeof(Rep) + static_cast<size_t>(Length));
  if (!block) throw std::bad_alloc();
  fRep = static_cast<Rep*>(block);
  fRep->refs = 1;
  fRep->length = Length;
  std::memcpy(fRep->data, Data, static_cast<size_t>(Length));
  fRep->data[Length] = 0;
}

void SharedText::Release() noexcept {
  if (fRep && --fRep->refs == 0) std::free(fRep);
  fRep = nullptr;
}

SharedText SharedText::FromSlot(const void* Slot) noexcept {
  SharedText t;
  t.fRep = static_cast<Rep*>(const_cast<void*>(Slot));
  if (t.fRep) ++t.fRep->refs;
  return t;
}

SharedText SharedText::AdoptSlot(const void* Slot) noexcept {
  SharedText t;
  // No count is added: the slot's reference passes to the result, whose destructor drops it.
  t.fRep = static_cast<Rep*>(const_cast<void*>(Slot));
  return t;
}

}  // namespace table
