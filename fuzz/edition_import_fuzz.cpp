// Legacy packet files come from anywhere: any bytes, under either list
// separator and either time separator, must pass both line conversions and
// the two converting importers into a packet table without a crash. A
// conversion adds at most the columns its rules add (four for the orders'
// flags, two for a primary-distribution line), and every row an import
// reports loaded is in the table.
#include <QDir>
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

#include "edition/importers.h"
#include "rtl/format_settings.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace {

using namespace edition;

struct PacketTable {
  table::TVyxStore* store = new table::TVyxStore(QStringLiteral("EditionImportFuzz"));
  table::TVyxTable* packet = nullptr;

  PacketTable() {
    packet = store->Tables()->Add(QStringLiteral("SYS_PKT_ORDER"));
    for (const char* name : {"SECCODE.TEXT", "SECBOARD.TEXT", "ACCOUNT", "BUYSELL", "MKTLIMIT", "SPLITFLAG",
                             "IMMCANCEL", "PRICEYIELDENTERTYPE", "MMORDER", "PRICE", "QUANTITY", "BROKERREF",
                             "ACTIVATIONTIME", "ORDERVALUE"})
      packet->Columns()->Add(QString::fromLatin1(name), table::dtAnsiString)->SetLength(64);
    // Numbers too, so that bad values fail their rows.
    packet->Columns()->Find(QStringLiteral("QUANTITY"))->SetLength(12);
  }
};

PacketTable& ThePacket() {
  static PacketTable* const table = new PacketTable;
  return *table;
}

qsizetype Fields(const QString& Line, QChar Delimiter) { return Line.count(Delimiter) + 1; }

template <class Importer>
void Load(const QString& Path) {
  table::TVyxTable* packet = ThePacket().packet;
  packet->Clear();
  Importer importer(packet, nullptr, nullptr);
  const marketdata::TVyxImportResult result =
      importer.LoadFromFile(Path, QStringLiteral("fuzz"), marketdata::imSilent, {}, nullptr);
  const int rows = packet->Records()->Count();
  if (importer.LoadCount() != rows) abort();
  if (result == marketdata::irSuccess && importer.ReadCount() != rows) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t control = data[0];
  rtl::TFormatSettings settings = rtl::FormatSettings();
  settings.ListSeparator = (control & 1) ? u',' : u';';
  settings.TimeSeparator = (control & 2) ? u'.' : u':';
  rtl::ScopedFormatSettings scoped(settings);
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

  const QChar delimiter = settings.ListSeparator;
  for (const QString& line : QString::fromLatin1(bytes).split(u'\n')) {
    const QString orders = ConvertQelOrdersLine(line, delimiter, settings.TimeSeparator);
    if (Fields(orders, delimiter) > Fields(line, delimiter) + 4) abort();
    const QString primary = ConvertQelPrimaryDistLine(line, delimiter);
    if (Fields(primary, delimiter) > Fields(line, delimiter) + 2) abort();
  }

  static const QString path = QDir::tempPath() + QStringLiteral("/edition_import_fuzz_%1.txt").arg(getpid());
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    file.write(bytes);
  }
  if (control & 4) Load<TVyxQelPrimaryDistOrdersImporter>(path);
  else Load<TVyxQelOrdersImporter>(path);
  QFile::remove(path);
  return 0;
}
