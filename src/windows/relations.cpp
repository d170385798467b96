#include "windows/relations.h"

#include "rtl/exceptions.h"
#include "table/view_filter.h"

namespace windows {

QStringList ParseFieldList(const QString& Text) {
  QStringList result;
  const int n = Text.size();
  int i = 0;
  auto isSeparator = [](QChar C) { return C == u',' || C.unicode() <= u' '; };
  while (i < n) {
    while (i < n && Text[i].unicode() <= u' ') ++i;
    if (i >= n) break;
    QString item;
    if (Text[i] == u'"') {
      ++i;
      while (i < n) {
        if (Text[i] == u'"') {
          if (i + 1 < n && Text[i + 1] == u'"') {
            item += u'"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += Text[i++];
      }
      while (i < n && !isSeparator(Text[i])) item += Text[i++];
    } else {
      while (i < n && !isSeparator(Text[i])) item += Text[i++];
    }
    result << item;
    while (i < n && Text[i].unicode() <= u' ') ++i;
    if (i < n && Text[i] == u',') {
      ++i;
      // A comma at the very end still closes an empty last item.
      int j = i;
      while (j < n && Text[j].unicode() <= u' ') ++j;
      if (j >= n) result << QString();
    }
  }
  return result;
}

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
