// storedump: loads an interface description, builds the store's tables from
// it, decodes table replies and refresh packets saved to files, and prints
// every table that holds rows as CSV. For looking at what the trading system
// sent, and at what the decoding made of it.
//
//   storedump [--version N] DESCRIPTION [--open TABLE[:PARAMS]]... [--reply TABLE[:PARAMS]=FILE]...
//             [--packets FILE...]
//
// DESCRIPTION holds a structure block (a uint32 byte count, then the
// description). --open opens a table without a reply (its reference is
// printed, for packets written by hand); --reply opens it and decodes the
// reply in FILE (an int32 length, then one block); every file after
// --packets holds one refresh packet, and all of them are decoded as one batch.
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "marketdata/decoding/reply_decoding.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/decoding/opened_tables.h"
#include "marketdata/library/zyn_error.h"
#include "marketdata/store/store_builder.h"
#include "rtl/exceptions.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace {

using namespace marketdata;

class Host : public rtl::RefCounted, public IZarelIfaceHost {
public:
  TZarelIface* Own = nullptr;
  TZarelMessage* FindTable(const QString& Name) override { return Own->Tables()->FindMessage(Name); }
};

bool ReadFile(const QString& Path, QByteArray& Bytes) {
  QFile file(Path);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "storedump: cannot read %s\n", qPrintable(Path));
    return false;
  }
  Bytes = file.readAll();
  return true;
}

QString CsvField(const QString& Text) {
  if (!Text.contains(QLatin1Char(',')) && !Text.contains(QLatin1Char('"')) && !Text.contains(QLatin1Char('\n')))
    return Text;
  QString quoted = Text;
  quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

void PrintTable(table::TVyxTable* Table) {
  table::TVyxTableColumnList* columns = Table->Columns();
  QStringList header;
  for (int c = 0; c < columns->Count(); ++c) header << CsvField(columns->GetItem(c)->Name());
  std::printf("%s\n%s\n", qPrintable(Table->Name()), header.join(QLatin1Char(',')).toUtf8().constData());
  for (int r = 0; r < Table->Records()->Count(); ++r) {
    table::TVyxRecord* row = Table->Records()->GetRecord(r);
    QStringList values;
    for (int c = 0; c < columns->Count(); ++c) {
      const rtl::Variant v = row->GetDataC(columns->GetItem(c));
      values << (v.IsNull() || v.IsEmpty() ? QString() : CsvField(v.ToString()));
    }
    std::printf("%s\n", values.join(QLatin1Char(',')).toUtf8().constData());
  }
  std::printf("\n");
}

int Usage() {
  std::fprintf(stderr,
               "usage: storedump [--version N] DESCRIPTION [--open TABLE[:PARAMS]]... "
               "[--reply TABLE[:PARAMS]=FILE]... [--packets FILE...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  int version = 3;
  if (args.size() >= 2 && args[0] == QLatin1String("--version")) {
    version = args[1].toInt();
    args = args.mid(2);
  }
  if (args.isEmpty()) return Usage();

  QByteArray description;
  if (!ReadFile(args.takeFirst(), description)) return 1;
  rtl::Ref<Host> host(new Host);
  auto iface = std::make_unique<TZarelIface>(rtl::Ref<IZarelIfaceHost>(host.get()), nullptr, nullptr, QStringList());
  host->Own = iface.get();
  table::VyxPtr<table::TVyxStore> store(new table::TVyxStore(QStringLiteral("storedump")));
  TTableList opened;
  int status = 0;
  try {
    iface->LoadStructureBlock(description.constData(), description.size(), version);
    for (TZarelMessage* m : iface->OrderTablesByLookups()) marketdata::TStoreBuilder::CreateVyxTable(*m, m->Name(), m->Output(), store.get());

    auto open = [&](const QString& Spec) {
      const QString name = Spec.section(QLatin1Char(':'), 0, 0);
      const QString params = Spec.section(QLatin1Char(':'), 1);
      TZarelMessage* message = iface->Tables()->FindMessage(name);
      if (message == nullptr || message->VyxTable() == nullptr)
        throw rtl::Exception(QStringLiteral("no table %1 in the description").arg(name));
      TOpenedTable* table = opened.Find(message->Name(), params);
      if (table == nullptr) table = opened.Add(message->Name(), params, QString(), message);
      std::fprintf(stderr, "storedump: %s opened as reference %d\n", qPrintable(Spec), table->ID());
      return table;
    };
    std::vector<QByteArray> packets;
    for (int i = 0; i < args.size(); ++i) {
      const QString arg = args[i];
      if (arg == QLatin1String("--open") && i + 1 < args.size()) {
        open(args[++i]);
      } else if (arg == QLatin1String("--reply") && i + 1 < args.size()) {
        const QString spec = args[++i];
        const int equals = spec.lastIndexOf(QLatin1Char('='));
        if (equals < 0) return Usage();
        TOpenedTable* table = open(spec.left(equals));
        QByteArray reply;
        if (!ReadFile(spec.mid(equals + 1), reply)) return 1;
        DecodeTableReply(table, 0, reply.constData(), reply.size(), 0);
      } else if (arg == QLatin1String("--packets")) {
        for (++i; i < args.size(); ++i) {
          QByteArray packet;
          if (!ReadFile(args[i], packet)) return 1;
          packets.push_back(packet);
        }
      } else {
        return Usage();
      }
    }
    std::vector<std::string_view> views;
    for (const QByteArray& p : packets) views.emplace_back(p.constData(), size_t(p.size()));
    if (!views.empty()) DecodeRefreshPackets(iface.get(), &opened, views);
  } catch (const EZynError& e) {
    std::fprintf(stderr, "storedump: %s (%s)\n", qPrintable(e.Message()), qPrintable(e.Source()));
    status = 1;
  } catch (const rtl::Exception& e) {
    std::fprintf(stderr, "storedump: %s\n", qPrintable(e.Message()));
    status = 1;
  }
  // What was decoded before an error is printed too.
  for (int i = 0; i < iface->Tables()->Count(); ++i) {
    table::TVyxTable* t = iface->Tables()->GetMessage(i)->VyxTable();
    if (t && t->Records()->Count() > 0) PrintTable(t);
  }
  for (int i = 0; i < iface->Tables()->Count(); ++i) iface->Tables()->GetMessage(i)->Reset();
  return status;
}
