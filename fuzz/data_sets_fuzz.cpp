// A data sets file is whatever the user picks: any bytes must either be
// refused, leaving the sets exactly as they were, or be read; and what was
// read must write out and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "marketdata/valuesets/external_value_set.h"
#include "marketdata/valuesets/value_sets.h"
#include "rtl/xml_document.h"
#include "transactions/data_sets_file.h"

namespace {

// Securities with a list and a default, accounts keyed by two columns, and
// broker references from a file.
std::unique_ptr<marketdata::TValueSets> Filled() {
  auto sets = std::make_unique<marketdata::TValueSets>();
  sets->Add(std::make_unique<marketdata::TValueSet>(marketdata::vstSecs, QStringLiteral("Secs"),
                                                    QStringLiteral("SECURITIES"), QStringLiteral("SECCODE"), QString(),
                                                    QString(), QString(), true));
  sets->Add(std::make_unique<marketdata::TValueSet>(marketdata::vstTrdAccs, QStringLiteral("Accounts"),
                                                    QStringLiteral("TRDACC"), QStringLiteral("TRDACCID,FIRMID"),
                                                    QString(), QString(), QString(), false));
  sets->Add(std::make_unique<marketdata::TExternalValueSet>(
      marketdata::vstBrokerRefs, QStringLiteral("Refs"), QStringLiteral("SYS_BROKERREFS"), QStringLiteral("REFERENCE"),
      QString(), QString(), QString(), true));
  marketdata::TValueSet* secs = sets->GetSet(marketdata::vstSecs);
  secs->EnsureList(QStringLiteral("TQBR"))->Include(QStringLiteral("SBER"));
  secs->SetDefault(QStringLiteral("TQBR"), QStringLiteral("SBER"));
  static_cast<marketdata::TExternalValueSet*>(sets->GetSet(marketdata::vstBrokerRefs))
      ->SetFileName(QStringLiteral("/tmp/refs.txt"));
  sets->ClearModified();
  return sets;
}

QString Text(const marketdata::TValueSets& Sets) { return transactions::DataSetsDocument(Sets).Text(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto sets = Filled();
  const QString before = Text(*sets);
  if (!transactions::LoadDataSetsBytes(*sets, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)))) {
    if (sets->Modified() || Text(*sets) != before) abort();
    return 0;
  }
  // Read back from a UTF-8 copy of the document: what the bytes brought need
  // not fit the code page the file is written in.
  const QString written = Text(*sets);
  rtl::XmlDocument utf8(QString::fromLatin1(transactions::kDataSetsRoot), QStringLiteral("UTF-8"));
  auto copy = Filled();
  copy->CopyFrom(*sets);
  copy->Save(utf8.DocumentElement());
  auto again = Filled();
  if (!transactions::LoadDataSetsBytes(*again, utf8.SaveToBytes())) abort();
  if (Text(*again) != written) abort();
  return 0;
}
