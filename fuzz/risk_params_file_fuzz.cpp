// A risk-parameters file comes from wherever the risk manager picks it: any
// bytes, under either list separator, must load through the trading-system
// importer with the discounts' check as its listener without a crash, and
// every row the import keeps has its three discounts present and from 0 to
// 100.
#include <QDir>
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

#include "edition/custom_risk_params.h"
#include "marketdata/import/trading_system_import.h"
#include "rtl/format_settings.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace {

using namespace edition;

// The local table as the configuration makes it: the asset and three
// discounts of six digits, three of them decimals.
struct RiskParamsStore {
  table::TVyxStore* store = new table::TVyxStore(QStringLiteral("RiskParamsFuzz"));
  std::unique_ptr<TCustomRiskParamsTable> helper;

  RiskParamsStore() {
    table::TVyxTable* params = store->Tables()->Add(QString::fromLatin1(kCustomRiskParamsTable));
    params->Columns()->Add(QStringLiteral("ASSET"), table::dtChar)->SetLength(12);
    for (const char* name : {"DISCOUNT1", "DISCOUNT2", "DISCOUNT3"}) {
      table::TVyxColumn* column = params->Columns()->Add(QString::fromLatin1(name), table::dtCurrency);
      column->SetLength(6);
      column->SetDecimals(3);
    }
    helper = table::CreateHelper<TCustomRiskParamsTable>(store);
  }
};

RiskParamsStore& TheStore() {
  static RiskParamsStore* const store = new RiskParamsStore;
  return *store;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  rtl::TFormatSettings settings = rtl::FormatSettings();
  settings.ListSeparator = (data[0] & 1) ? u',' : u';';
  rtl::ScopedFormatSettings scoped(settings);

  static const QString path = QDir::tempPath() + QStringLiteral("/risk_params_file_fuzz_%1.csv").arg(getpid());
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    file.write(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  }
  RiskParamsStore& store = TheStore();
  table::TVyxTable* params = store.helper->Table();
  params->Clear();
  marketdata::TVyxIvraImporter importer(params, nullptr, nullptr);
  const rtl::Ref<marketdata::IVyxTextImporter> check(
      new TRiskParamsImportCheck(store.helper.get(), QString::fromLatin1(kDiscountRangeHint)));
  importer.LoadFromFile(nullptr, path, QStringLiteral("risk-parameters"), table::mktAnything, marketdata::imNormal, {},
                        check);
  QFile::remove(path);
  if (importer.LoadCount() != params->Records()->Count()) abort();
  for (int i = 0; i < params->Records()->Count(); ++i) {
    table::TVyxRecord* row = params->Records()->GetRecord(i);
    for (table::TVyxColumn* column : {store.helper->cDiscount1, store.helper->cDiscount2, store.helper->cDiscount3}) {
      if (row->GetIsNullC(column)) abort();
      const double value = row->GetDataC(column).ToDouble();
      if (!(value >= 0 && value <= 100)) abort();
    }
  }
  return 0;
}
