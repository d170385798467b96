// The user profile's "Alerts" element: profiles are copied between machines
// and edited by hand, so any element must read into the alerts table without
// failing (a bad alert is skipped and reported), and what the module then
// writes must read back and write the same again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QByteArray>
#include <QString>

#include "rtl/exceptions.h"
#include "rtl/xml_document.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table_column_list.h"
#include "table/table.h"
#include "windows/alerts.h"

namespace {

// The tables the module binds, with the columns the configuration gives
// them, and two securities. Built by hand rather than from a market
// description, so that the run holds only what the alerts put in.
struct World {
  World() {
    windows::SetAlertsSupported(true);
    module.SetClock([] { return rtl::EncodeDate(2026, 12, 18) + rtl::EncodeTime(11, 0, 0, 0); });
    module.SetOnReadError([](const QString&) {});
    table::TVyxTable* secs = Table("SECURITIES", {{"SECBOARD", table::dtChar, 4}, {"SECCODE", table::dtChar, 12},
                                                  {"LAST", table::dtFixed, 0}});
    secs->SetPrimaryKey(QStringLiteral("SECBOARD,SECCODE"));
    for (const char* code : {"SIMA", "SIMB"}) secs->Insert({QStringLiteral("SMST"), QString::fromLatin1(code), 100.0});
    Table("SYS_ALERTLOG", {{"ALERT", table::dtInt64, 0}, {"TIME", table::dtTime, 0}, {"NAME", table::dtChar, 32},
                           {"SECBOARD", table::dtChar, 4}, {"SECCODE", table::dtChar, 12},
                           {"URGENCY", table::dtChar, 1}, {"TEXT", table::dtChar, 256}});
    table::TVyxTable* alerts =
        Table("SYS_ALERTS", {{"NAME", table::dtChar, 32},      {"SECBOARD", table::dtChar, 4},
                             {"SECCODE", table::dtChar, 12},   {"ENABLED", table::dtChar, 1},
                             {"STARTTIME", table::dtTime, 0},  {"STOPTIME", table::dtTime, 0},
                             {"FIREMODE", table::dtChar, 1},   {"URGENCY", table::dtChar, 1},
                             {"ISACTIVE", table::dtChar, 1},   {"FIREDATE", table::dtDate, 0},
                             {"FIRETIME", table::dtTime, 0},   {"FIELD", table::dtChar, 32},
                             {"RELATION", table::dtChar, 16},  {"VALUE", table::dtFixed, 0},
                             {"LIMIT", table::dtFixed, 0}});
    module.BindTables(secs, alerts);
  }
  struct Column {
    const char* Name;
    table::TVyxDataType Type;
    int Length;
  };
  table::TVyxTable* Table(const char* Name, std::initializer_list<Column> Columns) {
    table::TVyxTable* t = store->Tables()->Add(QString::fromLatin1(Name));
    for (const Column& c : Columns) {
      table::TVyxColumn* column = t->Columns()->Add(QString::fromLatin1(c.Name), c.Type);
      if (c.Length > 0) column->SetLength(c.Length);
    }
    return t;
  }
  table::VyxPtr<table::TVyxStore> store{new table::TVyxStore(QStringLiteral("HB"))};
  windows::TmdlAlerts module;
};

QByteArray Written(World& W) {
  // UTF-8 holds every name and text the input may bring.
  rtl::XmlDocument doc(QStringLiteral("Alerts"), QStringLiteral("UTF-8"));
  W.module.WriteAlerts(doc.DocumentElement());
  return doc.SaveToBytes();
}

void ReadAgain(World& W, const QByteArray& Bytes) {
  W.store->Tables()->FindTable(QStringLiteral("SYS_ALERTS"))->Records()->Clear();
  rtl::XmlDocument doc;
  doc.LoadFromBytes(Bytes);
  W.module.ReadAlerts(doc.DocumentElement());
}

// Made once, before the first input, and kept for the run: the store is the slow part.
World& TheWorld() {
  static World* const world = new World;
  return *world;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "alerts_profile_fuzz";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  TheWorld();
  (void)Argc;
  (void)Argv;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  World& world = TheWorld();
  rtl::XmlDocument doc;
  try {
    doc.LoadFromBytes(QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size)));
  } catch (const rtl::Exception&) {
    return 0;  // not a document: the profile's reader never gets this far
  }
  world.store->Tables()->FindTable(QStringLiteral("SYS_ALERTS"))->Records()->Clear();
  world.module.ReadAlerts(doc.DocumentElement());
  const QByteArray first = Written(world);
  ReadAgain(world, first);
  const QByteArray second = Written(world);
  if (first != second) {
    fprintf(stderr, "written alerts differ after reading them back:\n%s\n---\n%s\n", first.constData(),
            second.constData());
    abort();
  }
  return 0;
}
