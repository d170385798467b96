#include "table/expression/expression_library.h"

#include <mutex>
#include <vector>

#include "table/expression/expression_builtin_libraries.h"

namespace table {

bool TExpressionLibrary::Contains(const QString& name, int32_t& index) {
  index = -1;
  const int32_t count = Get_Count();
  for (int32_t i = 0; i < count; ++i) {
    if (name.compare(Get_Items(i), Qt::CaseInsensitive) == 0) {
      index = i;
      return true;
    }
  }
  return false;
}

rtl::Variant TExpressionLibrary::Evaluate(int32_t index) { return Compute(index, nullptr); }

void TExpressionLibrary::Position(int64_t) {}

int32_t TExpressionLibrary::ArgumentCount(const TExpressionArguments* arguments) {
  return arguments ? arguments->Count() : 0;
}

rtl::Variant TExpressionLibrary::Argument(const TExpressionArguments* arguments, int32_t index) {
  VYX_ASSERT(arguments != nullptr, "TExpressionLibrary: no argument list");
  return arguments->Get_Items(index)->Get_Value();
}

namespace {

class Registry {
public:
  Registry() {
    // Built-ins first, so that on a clash of names a built-in function wins.
    fLibraries.emplace_back(rtl::MakeRef<TGeneralLibrary>());
    fLibraries.emplace_back(rtl::MakeRef<TMathLibrary>());
    fLibraries.emplace_back(rtl::MakeRef<TConstantLibrary>());
    fLibraries.emplace_back(rtl::MakeRef<TStringLibrary>());
    fLibraries.emplace_back(rtl::MakeRef<TDateTimeLibrary>());
  }

  void Add(const rtl::Ref<IExpressionLibrary>& library) {
    std::lock_guard lock(fMutex);
    fLibraries.push_back(library);
  }
  int32_t Count() {
    std::lock_guard lock(fMutex);
    return static_cast<int32_t>(fLibraries.size());
  }
  rtl::Ref<IExpressionLibrary> Get(int32_t index) {
    std::lock_guard lock(fMutex);
    if (index < 0 || static_cast<size_t>(index) >= fLibraries.size()) return nullptr;
    return fLibraries[static_cast<size_t>(index)];
  }

private:
  std::mutex fMutex;
  std::vector<rtl::Ref<IExpressionLibrary>> fLibraries;
};

Registry& TheRegistry() {
  // Made on first use (thread-safe); lives until the program ends.
  static Registry registry;
  return registry;
}

}  // namespace

void RegisterExpressionLibrary(const rtl::Ref<IExpressionLibrary>& library) {
  if (library) TheRegistry().Add(library);
}

int32_t ExpressionLibraryCount() { return TheRegistry().Count(); }

rtl::Ref<IExpressionLibrary> ExpressionLibrary(int32_t index) { return TheRegistry().Get(index); }

}  // namespace table
