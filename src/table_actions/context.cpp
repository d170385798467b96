#include "table_actions/context.h"

#include "table/params.h"

namespace table {

namespace {

constexpr const char* kMarketTypeNames[kMarketTypeCount] = {
    "mktAnything", "mktNone", "mktEquities", "mktCurrency", "mktFO",
    "mktCommodity", "mktGko", "mktDeposits", "mktAuction", "mktClearing",
};

}  // namespace

QString MarketTypeName(TVyxMarketType Market) {
  const int index = static_cast<int>(Market);
  return index < kMarketTypeCount ? QString::fromLatin1(kMarketTypeNames[index]) : QString();
}

bool MarketTypeFromName(const QString& Name, TVyxMarketType& Market) {
  for (int i = 0; i < kMarketTypeCount; ++i) {
    if (Name.compare(QLatin1String(kMarketTypeNames[i]), Qt::CaseInsensitive) == 0) {
      Market = static_cast<TVyxMarketType>(i);
      return true;
    }
  }
  return false;
}

bool SameContext(IVyxContext* A, IVyxContext* B) {
  if (!A || !B) return false;
  if (A->GetCode() != B->GetCode()) return false;
  const TVyxParams* a = A->GetParams();
  const TVyxParams* b = B->GetParams();
  if (!a || !b) return a == b;
  return a->Equal(b, cmComparable);
}

}  // namespace table
