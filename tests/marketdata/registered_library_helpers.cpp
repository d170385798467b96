/*
 * Makes one facade and one library on the first call and hands the same pair to later callers.
 */
#include "registered_library.h"

#include "marketdata/engine/zyn_library.h"
#include "rtl/ref.h"
#include "table/expression/expression_library.h"

namespace mdtest {

RegisteredLibrary TheRegisteredLibrary() {
  // Declared before the library, which is built with its address; both statics live on between
  // tests, so changes to the facade stay.
  static FakeFacade facade;
  static marketdata::TZynLibrary* library = [] {
    auto made = rtl::MakeRef<marketdata::TZynLibrary>(&facade);
    table::RegisterExpressionLibrary(made);
    return made.get();  // the registry keeps it
  }();
  return {facade, *library};
}

}  // namespace mdtest
