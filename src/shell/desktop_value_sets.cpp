// The session's value sets at session open and profile load: the sets read
// from the user's data sets storage and cut to the boards of this session,
// and the external-file sets reloaded once the tables they are checked
// against have arrived.
#include "connection/session/facade.h"
#include "foundation/settings/settings_manager.h"
#include "marketdata/valuesets/external_value_set.h"
#include "shell/desktop_document.h"
#include "shell/main_window.h"
#include "table/record.h"
#include "table/table.h"

namespace shell {

void DropUnknownBoardLists(marketdata::TValueSets& Sets, table::TVyxTable* Boards) {
  table::TVyxTableRecordList* records = Boards ? Boards->Records() : nullptr;
  for (int i = 0; i < Sets.Count(); ++i) {
    marketdata::TValueSet* set = Sets.GetByIndex(i);
    if (dynamic_cast<marketdata::TExternalValueSet*>(set) != nullptr) continue;
    const std::vector<marketdata::TValueList*> lists = set->Lists();
    for (size_t j = lists.size(); j-- > 0;) {
      const QString board = lists[j]->Board();
      if (records == nullptr || records->Find({rtl::Variant(board)}) == nullptr) set->SetList(board, nullptr);
    }
  }
}

void TfmBaseMain::LoadValueSets(bool ExternalOnly) {
  if (!fValueSets) return;
  if (!ExternalOnly) {
    auto* settings = dynamic_cast<foundation::TZarelSettingsManager*>(foundation::SettingsManager());
    fValueSets->SetStorage(settings ? settings->Datasets() : nullptr);
    fValueSets->LoadFromStorage();
    DropUnknownBoardLists(*fValueSets, fMainStore ? fMainStore->Tables()->FindTable(ActionTable("Boards", "BOARDS"))
                                                  : nullptr);
    return;
  }
  ResetExternalValueSetLoads();
  bool anyAutoLoaded = false;
  for (int i = 0; i < fValueSets->Count(); ++i) {
    auto* set = dynamic_cast<marketdata::TExternalValueSet*>(fValueSets->GetByIndex(i));
    if (set == nullptr || set->FileName().isEmpty() || !set->AutoLoad()) continue;
    anyAutoLoaded = true;
    if (!fIvraManager) continue;
    for (const QString& name : set->LinkedTables()) {
      // Counted before the request, so that a completion reported at once
      // still finds its count.
      ExternalValueSetTableQueued();
      fIvraManager->LoadTable(
          name, nullptr, false, [this](void*, marketdata::TZarelParamedJob*) { ExternalValueSetTableLoaded(); },
          marketdata::tltLoad, 0);
    }
  }
  if (anyAutoLoaded && PendingValueSetLoads() == 0) ReloadExternalValueSets();
}

}  // namespace shell
