// The table-window world of the filter tests: beside ORDERS and TRADES a
// DEALS table with a text, a 256-long and a 257-long note, a moment, a firm
// code (a foreign key into FIRMS) with the firm's name looked up, and an
// engine settings manager in a temporary folder for the named filters.
// Also the helper that acts on the next modal dialog once it is shown.
#pragma once

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "browse_test_world.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/settings/user_documents.h"

namespace windows::browse_testing {

struct FilterWorld : BrowseWorld {
  FilterWorld() : fSavedSettings(foundation::OnGetSettings), fSettings(false) {
    // The windows' template menus read the user's template file, written
    // from the program's resources when missing.
    fSavedResources = foundation::MainBplInstance;
    foundation::MainBplInstance = &foundation::FoundationResources();
    fSettings.SetFolder(fFolder.path());
    foundation::OnGetSettings = [this] { return &fSettings; };
    firms = store->Tables()->Add(S("FIRMS"));
    firms->Columns()->Add(S("FIRMID"), table::dtAnsiString)->SetLength(12);
    firms->Columns()->Add(S("NAME"), table::dtAnsiString)->SetLength(30);
    firms->SetPrimaryKey(S("FIRMID"));
    for (const char* id : {"MC01", "MC02", "MC03"}) firms->Insert({V(id), V(id) });
    deals = store->Tables()->Add(S("DEALS"));
    deals->Columns()->Add(S("DEALNO"), table::dtInteger);
    deals->Columns()->Add(S("SECCODE"), table::dtAnsiString)->SetLength(12);
    deals->Columns()->Add(S("NOTE"), table::dtAnsiString)->SetLength(256);
    deals->Columns()->Add(S("MEMO"), table::dtAnsiString)->SetLength(257);
    deals->Columns()->Add(S("DEALTIME"), table::dtDateTime);
    deals->Columns()->Add(S("FIRMID"), table::dtAnsiString)->SetLength(12);
    deals->Columns()->Add(S("FIRMNAME"), S("FIRMS"), S("FIRMID"), S("FIRMID"), S("NAME"));
    deals->Columns()->GetName(S("FIRMID"))->ForeignKey(S("FIRMS"), S("FIRMID"));
    deals->SetPrimaryKey(S("DEALNO"));
    const struct {
      int No;
      const char* Sec;
      const char* Firm;
    } rows[] = {{1, "SBER", "MC01"}, {2, "GAZP", "MC02"}, {3, "SBER", "MC03"}, {4, "LKOH", "MC01"}};
    for (const auto& r : rows)
      deals->Insert({rtl::Variant(r.No), V(r.Sec), V("n"), V("m"), rtl::Variant(46000.5), V(r.Firm)});
  }
  ~FilterWorld() {
    foundation::OnGetSettings = fSavedSettings;
    foundation::MainBplInstance = fSavedResources;
  }

  table::TVyxColumn* Deal(const char* Name) { return deals->Columns()->GetName(S(Name)); }
  // The grid cell index of the column shown for Field.
  static int CellOf(TfrBaseBrowse* Window, const char* Field) {
    return Window->Grid()->CellByColumn(Window->Grid()->Columns()->Find(S(Field)));
  }

  std::function<foundation::TZarelSettingsManager*()> fSavedSettings;
  const foundation::IResourceModule* fSavedResources = nullptr;
  QTemporaryDir fFolder;
  foundation::THBDefaultSettingsManager fSettings;
  table::TVyxTable* firms = nullptr;
  table::TVyxTable* deals = nullptr;
};

// Runs Act on the modal dialog of class T once it shows; the answer is
// given from the event loop, so the caller may then open it.
template <class T>
void OnNextModal(std::function<void(T*)> Act) {
  auto* poll = new QTimer(qApp);  // owned by the application until it stops
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, Act] {
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
      poll->stop();
      poll->deleteLater();
      Act(dialog);
    }
  });
  poll->start();
}

}  // namespace windows::browse_testing
