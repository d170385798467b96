// The external value-set files (broker references, counterparty accounts)
// are text the user picks from anywhere: any bytes must load line by line
// without a crash, count every non-empty line, list at most ten errors and
// the ellipsis, and never put more rows in the table than lines were read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "marketdata/valuesets/external_value_set.h"
#include "table/column.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace {

table::TVyxTable* AddTable(table::TVyxStore* Store, const char* Name, std::initializer_list<const char*> Columns,
                           const char* Key, std::initializer_list<const char*> Rows) {
  table::TVyxTable* t = Store->Tables()->Add(QString::fromLatin1(Name));
  for (const char* c : Columns) t->Columns()->Add(QString::fromLatin1(c), table::dtAnsiString);
  if (Key) t->SetPrimaryKey(QString::fromLatin1(Key));
  for (const char* r : Rows) t->Insert({QString::fromLatin1(r)});
  return t;
}

table::TVyxStore* Market() {
  static table::TVyxStore* const store = [] {
    auto* s = new table::TVyxStore(QStringLiteral("Fuzz"));
    AddTable(s, "BOARDS", {"BOARDID"}, "BOARDID", {"TQBR", "EQOB"});
    AddTable(s, "TRDACC", {"TRDACCID"}, "TRDACCID", {"L01"});
    AddTable(s, "CLIENTCODES", {"CLIENTCODE"}, "CLIENTCODE", {"C1"});
    AddTable(s, "FIRMS", {"FIRMID"}, "FIRMID", {"MC01"});
    AddTable(s, "SYS_BROKERREFS", {"SECBOARD", "ACCOUNT", "CLIENTCODE", "REFERENCE"}, nullptr, {});
    AddTable(s, "SYS_CPTRDACC", {"SECBOARD", "FIRMID", "TRDACCID"}, nullptr, {});
    return s;
  }();
  return store;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the kind and scripts the answers to the question.
  const uint8_t control = data[0];
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  const bool brokerRefs = (control & 1) != 0;
  marketdata::TExternalValueSet set(brokerRefs ? marketdata::vstBrokerRefs : marketdata::vstCpTrdAccs,
                                    QStringLiteral("Fuzz"),
                                    brokerRefs ? QStringLiteral("SYS_BROKERREFS") : QStringLiteral("SYS_CPTRDACC"),
                                    QStringLiteral("REFERENCE"), QString(), QString(), QString(), false);
  int asked = 0;
  marketdata::TValueSetQuestion ask = [&](const QString&, const QString&, bool& DontAsk) {
    const int bit = asked++ % 6;
    DontAsk = (control >> (bit + 1)) & 1;
    return (control >> bit) & 2 ? marketdata::kValueSetYes : marketdata::kValueSetNo;
  };
  QString errors;
  const int count = set.LoadFromBytes(ask, bytes, QStringLiteral("fuzz.txt"), Market(), errors);
  int nonEmpty = 0;
  for (const QString& line : marketdata::TextFileLines(bytes))
    if (!line.isEmpty()) ++nonEmpty;
  if (count != nonEmpty) abort();
  const qsizetype listed = errors.count(QStringLiteral("\r\n"));
  if (listed > 11 || (listed == 11 && !errors.endsWith(QStringLiteral("...\r\n")))) abort();
  table::TVyxTable* target = Market()->Tables()->GetTable(set.TableName());
  if (target->Records()->Count() > count || target->Modified()) abort();
  return 0;
}
