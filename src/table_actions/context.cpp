/*
 * Compares two contexts by code first and then by their comparable parameters.
 */
#include "table_actions/context.h"

#include "table/params.h"

namespace table {

bool SameContext(IVyxContext* A, IVyxContext* B) {
  if (!A || !B) return false;
  if (A->GetCode() != B->GetCode()) return false;
  const TVyxParams* a = A->GetParams();
  const TVyxParams* b = B->GetParams();
  // Two contexts without parameter sets match; one with and one without do not.
  if (!a || !b) return a == b;
  return a->Equal(b, cmComparable);
}

}  // namespace table
