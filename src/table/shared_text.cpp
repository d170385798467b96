#include "table/shared_text.h"

#include <cstdlib>
#include <new>

namespace table {

SharedText::SharedText(const char* data, int length) {
  if (length <= 0) return;
  void* block = std::malloc(sizeof(Rep) + static_cast<size_t>(length));
  if (!block) throw std::bad_alloc();
  rep_ = static_cast<Rep*>(block);
  rep_->refs = 1;
  rep_->length = length;
  std::memcpy(rep_->data, data, static_cast<size_t>(length));
  rep_->data[length] = 0;
}

void SharedText::Release() noexcept {
  if (rep_ && --rep_->refs == 0) std::free(rep_);
  rep_ = nullptr;
}

SharedText SharedText::FromSlot(const void* slot) noexcept {
  SharedText t;
  t.rep_ = static_cast<Rep*>(const_cast<void*>(slot));
  if (t.rep_) ++t.rep_->refs;
  return t;
}

SharedText SharedText::AdoptSlot(const void* slot) noexcept {
  SharedText t;
  t.rep_ = static_cast<Rep*>(const_cast<void*>(slot));
  return t;
}

}  // namespace table
