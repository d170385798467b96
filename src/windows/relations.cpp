#include "windows/relations.h"

#include "rtl/exceptions.h"
#include "rtl/quoted_list.h"
#include "table/view_filter.h"

namespace windows {

QStringList ParseFieldList(const QString& Text) { return rtl::ReadCommaList(Text); }

TPeer::TPeer(const QString& aCode, const QString& aFields) : fCode(aCode), fFields(ParseFieldList(aFields)) {}

TPeer::~TPeer() = default;

TMasterPeer::TMasterPeer(const QString& aCode, const QString& aFields)
    : TPeer(aCode, aFields), fFilter(std::make_unique<table::TVyxFilter>()) {}

TMasterPeer::~TMasterPeer() = default;

TRelationsManager::TRelationsManager() = default;

TRelationsManager::~TRelationsManager() = default;

TMasterPeer* TRelationsManager::RegisterMaster(const QString& aCode, const QString& aFields) {
  auto it = fMasters.find(aCode);
  if (it != fMasters.end()) {
    VYX_ASSERT(it->second->Fields() == ParseFieldList(aFields), "Hoops!");
    return it->second.get();
  }
  auto master = std::make_unique<TMasterPeer>(aCode, aFields);
  TMasterPeer* result = master.get();
  fMasters.emplace(aCode, std::move(master));
  return result;
}

TMasterPeer* TRelationsManager::FindMaster(const QString& aCode) const {
  auto it = fMasters.find(aCode);
  return it == fMasters.end() ? nullptr : it->second.get();
}

void TRelationsManager::ClearRelations() { fMasters.clear(); }

}  // namespace windows
