// Counterparty-list files come from anywhere: any bytes read by the list
// editor's import either replace the chosen firms with codes that fit a firm
// code (not blank, at most 12 characters) or leave the choice as it was, and
// the import's temporary table never stays behind in the store.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <unistd.h>

#include "foundation/settings/engine_settings.h"
#include "quotes/cplist_editor.h"
#include "rtl/variant.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "transactions/engine_dialog.h"

namespace {

struct Editor {
  int argc = 1;
  char name[16] = "fuzz";
  char* argv[2] = {name, nullptr};
  QApplication* app;
  QTemporaryDir* folder;
  foundation::THBDefaultSettingsManager* settings;
  table::TVyxStore* store = new table::TVyxStore(QStringLiteral("CpListFileFuzz"));
  quotes::TdlgTransQuoteCpList* dialog = nullptr;

  Editor() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = new QApplication(argc, argv);
    // The dialog reads the user's profile.
    folder = new QTemporaryDir;
    settings = new foundation::THBDefaultSettingsManager(false);
    settings->SetFolder(folder->path());
    foundation::OnGetSettings = [this] { return settings; };
    table::TVyxTable* firms = store->Tables()->Add(QStringLiteral("FIRMS"));
    firms->Columns()->Add(QStringLiteral("FIRMID"), table::dtAnsiString)->SetLength(12);
    firms->Columns()->Add(QStringLiteral("FIRMNAME"), table::dtAnsiString)->SetLength(60);
    firms->Columns()->Add(QStringLiteral("TYPE"), table::dtInteger);
    firms->SetPrimaryKey(QStringLiteral("FIRMID"));
    for (const char* firm : {"MC0001000000", "MC0002000000", "MC0003000000"})
      firms->Insert({rtl::Variant(QLatin1String(firm)), rtl::Variant(QLatin1String(firm)), rtl::Variant(1)});
    quotes::RegisterCpListEditor();
    dialog = static_cast<quotes::TdlgTransQuoteCpList*>(transactions::CreateHBDialog(
        QLatin1String(quotes::kCpListEditorClass), nullptr, nullptr, store, nullptr, transactions::dmEnter));
  }
};

Editor& TheEditor() {
  static Editor* const editor = [] {
    auto* made = new Editor;
    // The dialog lets go of its views before the store is torn down at exit.
    std::atexit([] {
      delete TheEditor().dialog;
      TheEditor().dialog = nullptr;
    });
    return made;
  }();
  return *editor;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Editor& editor = TheEditor();
  static const QString path = QDir::tempPath() + QStringLiteral("/cplist_file_fuzz_%1.txt").arg(getpid());
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    file.write(reinterpret_cast<const char*>(data), qint64(size));
  }
  const std::map<QString, bool> before = editor.dialog->Current();
  const int tables = editor.store->Tables()->Count();
  const bool read = editor.dialog->ImportFromFile(path);
  if (editor.store->Tables()->Count() != tables) abort();
  if (!read) {
    if (editor.dialog->Current() != before) abort();
    return 0;
  }
  for (const auto& [firm, chosen] : editor.dialog->Current())
    if (!chosen || firm.isEmpty() || firm.trimmed() != firm || firm.size() > 12) abort();
  return 0;
}
