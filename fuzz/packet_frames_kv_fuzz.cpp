// Packet files come from anywhere: any bytes, as a comma- or tab-separated
// file of the order or the CCP REPO order kind, pass the edition's check of
// every loaded row without a crash, and what loads keeps the rules: every
// row has its flags' defaults, and no row carries a user the file chose (the
// loading user is no administrator, so the file cannot name the user).
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

#include "edition/packet_frames_kv.h"
#include "foundation/settings/engine_settings.h"
#include "marketdata/import/trading_system_import.h"
#include "rtl/variant.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "transactions/packet_kinds.h"

namespace {

struct SilentDialogs : marketdata::IImportDialogs {
  bool AskContinue(const QString&, const QString&, bool&) override { return true; }
  void ShowError(const QString&, const QString&) override {}
  void ShowInformation(const QString&, const QString&) override {}
};

struct Packets {
  int argc = 1;
  char name[16] = "fuzz";
  char* argv[2] = {name, nullptr};
  QApplication* app;
  QTemporaryDir* folder;
  foundation::THBDefaultSettingsManager* settings;
  table::TVyxStore* store = new table::TVyxStore(QStringLiteral("PacketFramesFuzz"));
  table::TVyxTable* tables[2];
  edition::TfrmOrderPacketKV* pages[2];

  Packets() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = new QApplication(argc, argv);
    // The page reads the user's profile.
    folder = new QTemporaryDir;
    settings = new foundation::THBDefaultSettingsManager(false);
    settings->SetFolder(folder->path());
    foundation::OnGetSettings = [this] { return settings; };
    const char* kinds[] = {"ORDER", "CCP_REPO_ORDER"};
    for (int i = 0; i < 2; ++i) {
      table::TVyxTable* packet = store->Tables()->Add(QStringLiteral("SYS_PKT_") + QLatin1String(kinds[i]));
      for (const char* column : {"USERFIRMID", "SECBOARD", "SECCODE", "TRDACCFIRMID", "ACCOUNT", "BUYSELL", "LSECCODE",
                                 "CLIENTCODE", "BROKERREF", "LIQUIDITYTYPE", "WITHDRAWFLAG", "TRANSFERTYPE"})
        packet->Columns()->Add(QLatin1String(column), table::dtAnsiString)->SetLength(20);
      packet->Columns()->Add(QStringLiteral("PRICE"), table::dtDouble);
      packet->Columns()->Add(QStringLiteral("QUANTITY"), table::dtInt64);
      packet->Columns()->Add(QStringLiteral("SYS_ENTRYSTATUS"), table::dtChar)->SetLength(1);
      tables[i] = packet;
      pages[i] = new edition::TfrmOrderPacketKV(nullptr, nullptr, QLatin1String(kinds[i]),
                                                transactions::TIvraImporterClass());
      pages[i]->SetupGrid(packet);
      pages[i]->SetupColumns({QStringLiteral("SECBOARD"), QStringLiteral("SECCODE"), QStringLiteral("BUYSELL"),
                              QStringLiteral("PRICE"), QStringLiteral("QUANTITY"), QStringLiteral("LSECCODE")});
    }
  }
};

Packets& ThePackets() {
  static Packets* const packets = [] {
    auto* made = new Packets;
    // The pages let go of their tables' views before the tables are torn
    // down at exit, while the application still exists.
    std::atexit([] {
      for (edition::TfrmOrderPacketKV*& page : ThePackets().pages) {
        delete page;
        page = nullptr;
      }
    });
    return made;
  }();
  return *packets;
}

bool Blank(table::TVyxRecord* Row, const char* Column) {
  const rtl::Variant value = Row->GetDataN(QLatin1String(Column));
  return value.IsNull() || value.IsEmpty() || value.ToString().isEmpty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Packets& packets = ThePackets();
  const int kind = data[0] & 1;
  const int filter = (data[0] & 2) ? transactions::pffTab : transactions::pffCsv;
  static const QString path = QDir::tempPath() + QStringLiteral("/packet_frames_kv_fuzz_%1.txt").arg(getpid());
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    file.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
  }
  table::TVyxTable* packet = packets.tables[kind];
  packet->Records()->Clear();
  SilentDialogs dialogs;
  packets.pages[kind]->LoadPacket(path, filter, &dialogs);
  for (int i = 0; i < packet->Records()->Count(); ++i) {
    table::TVyxRecord* row = packet->Records()->GetRecord(i);
    if (!Blank(row, "USERFIRMID")) abort();
    if (Blank(row, "WITHDRAWFLAG") || Blank(row, "LIQUIDITYTYPE")) abort();
  }
  return 0;
}
