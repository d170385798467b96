/*
 * Finds one holding row by firm, account and security, shows it in a limit frame, and narrows an
 * asset chooser by type. ShowHoldingLimit rests on FindHolding and takes its null result as
 * nothing to show.
 */
#include "admin/holdings_manager.h"

#include "admin/dialog_helpers.h"

#include "connection/session/facade.h"
#include "elements/chooser_frames.h"
#include "elements/time_frames.h"
#include "risk/trading/risk_tables.h"
#include "table/params.h"
#include "table/table.h"
#include "table/table_helpers.h"

namespace admin {

table::TVyxRecord* THoldingsManager::FindHolding(const QString& FirmID, const QString& Account, const QString& SecCode,
                                                 connection::TIvraManager* Manager) {
  if (!Manager) Manager = connection::TIvraManager::Instance();
  if (!Manager || !Manager->MainStore()) return nullptr;
  const std::unique_ptr<risk::THoldingsTable> holdings = table::CreateHelper<risk::THoldingsTable>(Manager);
  if (!holdings->Exists()) return nullptr;
  // The table takes the security before the account, the reverse of this method's own parameters.
  // All three are QString, so a swapped pair would still compile and look up another key.
  return holdings->Find(FirmID, SecCode, Account);
}

void THoldingsManager::ShowHoldingLimit(const QString& FirmID, const QString& Account, const QString& SecCode,
                                        elements::TfrmTransElemSetLimit* Limit, connection::TIvraManager* Manager) {
  if (table::TVyxRecord* row = FindHolding(FirmID, Account, SecCode, Manager)) Limit->DisplayRow(row);
}

void THoldingsManager::SetHoldingAssetFilter(elements::TfrmTransElemAsset* Frame) {
  SetAssetTypes(Frame, table::prNE, {"C", "P", "G", "H", "K", "L"});
}

}  // namespace admin
