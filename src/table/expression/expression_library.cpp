/*
 * Finds functions by name within a library and keeps the process-wide list of libraries. Contains
 * turns a name into an index, and that index then selects the function in Validate and Compute.
 * The list is guarded by one mutex and only ever grows at its end, so a library's index stays the
 * same once given.
 */
#include "table/expression/expression_library.h"

#include <mutex>
#include <vector>

#include "table/expression/expression_builtin_libraries.h"

namespace table {

// Index is set to -1 before the search, so a miss never leaves the caller's old value in place.
bool TExpressionLibrary::Contains(const QString& Name, int32_t& Index) {
  Index = -1;
  const int32_t count = Get_Count();
  for (int32_t i = 0; i < count; ++i) {
    if (Name.compare(Get_Items(i), Qt::CaseInsensitive) == 0) {
      Index = i;
      return true;
    }
  }
  return false;
}

// Validate is not asked on this path: a function that reads an argument would hit the assertion in
// Argument.
rtl::Variant TExpressionLibrary::Evaluate(int32_t Index) { return Compute(Index, nullptr); }

void TExpressionLibrary::Position(int64_t) {}

int32_t TExpressionLibrary::ArgumentCount(const TExpressionArguments* Arguments) {
  return Arguments ? Arguments->Count() : 0;
}

rtl::Variant TExpressionLibrary::Argument(const TExpressionArguments* Arguments, int32_t Index) {
  VYX_ASSERT(Arguments != nullptr, "TExpressionLibrary: no argument list");
  // Get_Value evaluates the argument's expression, so an argument that is not asked for is not
  // computed. This is what lets IIF leave one branch alone.
  return Arguments->Get_Items(Index)->Get_Value();
}

namespace {

class Registry {
public:
  // Needs no lock, because the static in TheRegistry is constructed once, before any thread can
  // get a reference to it.
  Registry() {
    // Built-ins first, so that on a clash of names a built-in function wins.
    fLibraries.emplace_back(rtl::MakeRef<TGeneralLibrary>());
    fLibraries.emplace_back(rtl::MakeRef<TMathLibrary>());
    fLibraries.emplace_back(rtl::MakeRef<TConstantLibrary>());
    fLibraries.emplace_back(rtl::MakeRef<TStringLibrary>());
    fLibraries.emplace_back(rtl::MakeRef<TDateTimeLibrary>());
  }

  void Add(const rtl::Ref<IExpressionLibrary>& Library) {
    std::lock_guard lock(fMutex);
    fLibraries.push_back(Library);
  }
  int32_t Count() {
    std::lock_guard lock(fMutex);
    return static_cast<int32_t>(fLibraries.size());
  }
  // Hands out a counted reference copied under the lock, so it stays good when another thread's
  // Add makes the vector move its elements.
  rtl::Ref<IExpressionLibrary> Get(int32_t Index) {
    std::lock_guard lock(fMutex);
    if (Index < 0 || static_cast<size_t>(Index) >= fLibraries.size()) return nullptr;
    return fLibraries[static_cast<size_t>(Index)];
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

void RegisterExpressionLibrary(const rtl::Ref<IExpressionLibrary>& Library) {
  // A null reference is dropped silently, which leaves nullptr from Get with one meaning: the
  // index is out of range.
  if (Library) TheRegistry().Add(Library);
}

int32_t ExpressionLibraryCount() { return TheRegistry().Count(); }

rtl::Ref<IExpressionLibrary> ExpressionLibrary(int32_t Index) { return TheRegistry().Get(Index); }

}  // namespace table
