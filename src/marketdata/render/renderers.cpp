/*
 * Keeps two process-wide tables: ready renderers shared by name, and factories that make an object
 * for a given column. Both ignore case, the first through TIfaceList's halving search, the second
 * through upper-case keys. The renderer registry exists from the first RegisterRenderer until
 * FreeRendererRegistry, and lookups outside that span find nothing. Nothing here locks, so calls
 * belong on one thread.
 */
#include "marketdata/render/renderers.h"

#include <map>
#include <memory>

namespace marketdata {
namespace {

std::unique_ptr<TIfaceList>& Registry() {
  static std::unique_ptr<TIfaceList> registry;
  return registry;
}

}  // namespace

QString TBaseFormatter::Format(table::TVyxColumn* Column, table::TVyxRecord* Row, const rtl::Variant& Value) {
  return Column->FormatValue(Value, Row);
}

void TIfaceList::Clear() {
  // Released before the entries go, so a renderer's destructor never sees a
  // half-emptied list.
  for (auto& item : fItems) item.second.reset();
  fItems.clear();
}

bool TIfaceList::Find(const QString& Name, int& Index) const {
  size_t lo = 0, hi = fItems.size();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    // The same comparison has to order and match the entries: Put inserts where this search ends,
    // so a different order there would make names unfindable.
    const int c = fItems[mid].first.compare(Name, Qt::CaseInsensitive);
    if (c == 0) {
      Index = static_cast<int>(mid);
      return true;
    }
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  Index = static_cast<int>(lo);
  return false;
}

void TIfaceList::Put(const QString& Name, const rtl::Ref<rtl::IInterface>& Iface) {
  // Find sets it on both outcomes: the entry to replace, or the position that keeps the names
  // sorted. With "A" and "C" held, "b" gives 1.
  int index;
  if (Find(Name, index))
    fItems[static_cast<size_t>(index)].second = Iface;
  else
    fItems.insert(fItems.begin() + index, {Name, Iface});
}

void RegisterRenderer(const QString& Name, const rtl::Ref<rtl::IInterface>& Renderer) {
  auto& registry = Registry();
  if (!registry) registry = std::make_unique<TIfaceList>();
  registry->Put(Name, Renderer);
}

rtl::Ref<rtl::IInterface> FindRenderer(const QString& Name) {
  const auto& registry = Registry();
  int index;
  if (registry && registry->Find(Name, index)) return registry->Objects(index);
  return nullptr;
}

const TIfaceList* RendererRegistry() { return Registry().get(); }

void FreeRendererRegistry() { Registry().reset(); }

namespace {

// Keyed by the upper-case name: the names are ASCII.
std::map<QString, TColumnObjectClass>& ColumnObjectClasses() {
  static std::map<QString, TColumnObjectClass> classes;
  return classes;
}

}  // namespace

void RegisterColumnObjectClass(const QString& QualifiedName, TColumnObjectClass Create) {
  ColumnObjectClasses()[QualifiedName.toUpper()] = std::move(Create);
}

rtl::Ref<rtl::IInterface> CreateColumnObject(const QString& QualifiedName, table::TVyxColumn* Column) {
  const auto& classes = ColumnObjectClasses();
  const auto it = classes.find(QualifiedName.toUpper());
  return it == classes.end() ? nullptr : it->second(Column);
}

}  // namespace marketdata
