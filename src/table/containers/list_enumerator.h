// The enumerator of the library's lists and views: walks an order forwards or
// backwards while the order may change under the walk. The smart list, the
// unrolled skip list, the named lists and the tree storage each implement it.
#pragma once

#include "rtl/ref.h"

namespace table {

enum TListEnumeratorDirection { ledForward, ledReverse };

// Stands before the first item (forward) or after the last (reverse) until the
// first MoveNext; counted, and freed with its last reference.
class IListEnumerator : public virtual rtl::IInterface {
public:
  static constexpr const char* kGuid = "{C347D486-3F03-4CEE-9575-87A599A6295A}";

  // The item the enumerator stands on.
  virtual void* GetCurrent() = 0;
  // Steps in the enumerator's direction; false, without moving, when there is no next item.
  virtual bool MoveNext() = 0;

  void* Current() { return GetCurrent(); }
};

}  // namespace table
