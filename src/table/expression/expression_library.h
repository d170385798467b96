// Function libraries: the base class every library derives from (a provider
// whose names are functions), and the process-wide registry that the parser
// searches in registration order. The five built-in libraries are registered
// before anything else the first time the registry is touched.
#pragma once

#include <QString>

#include "rtl/ref.h"
#include "rtl/variant.h"
#include "table/expression/expression.h"

namespace table {

class TExpressionLibrary : public rtl::RefCounted, public IExpressionLibrary {
public:
  // The first function whose name equals name, ignoring case; index -1 when none.
  bool Contains(const QString& Name, int32_t& Index) override;
  // The function computed without an argument list (the constants).
  rtl::Variant Evaluate(int32_t Index) override;
  void Position(int64_t Value) override;

  // Descriptive only: nothing searches them.
  const QString& Name() const { return fName; }
  void SetName(const QString& Value) { fName = Value; }
  const QString& Description() const { return fDescription; }
  void SetDescription(const QString& Value) { fDescription = Value; }
  const QString& Vendor() const { return fVendor; }
  void SetVendor(const QString& Value) { fVendor = Value; }

  int32_t Count() { return Get_Count(); }
  QString Items(int32_t Index) { return Get_Items(Index); }

protected:
  // Helpers for Validate and Compute: a missing list counts as no arguments.
  static int32_t ArgumentCount(const TExpressionArguments* Arguments);
  // The value of argument index, read anew on every call.
  static rtl::Variant Argument(const TExpressionArguments* Arguments, int32_t Index);

private:
  QString fName;
  QString fDescription;
  QString fVendor;
};

// Appends to the registry; nothing is checked, so a library registered twice
// is asked twice and on a clash of names the earlier one wins.
void RegisterExpressionLibrary(const rtl::Ref<IExpressionLibrary>& Library);
int32_t ExpressionLibraryCount();
// nullptr for an index outside the registry.
rtl::Ref<IExpressionLibrary> ExpressionLibrary(int32_t Index);

}  // namespace table
