// Primary distribution (placement) of securities: the underwriters of each
// security and the auction-order dialogs of the placement boards.
//
// TUnderWritersTable: the placement agents, from the trading system's table
// UNDERWRITERS read together with the AGENTID of SECURITIES. One shared
// instance serves the program; it is made by Load on the main window's store
// once a session is open, and every question answers false or Null while
// there is none (or the row is missing). The instance never outlives its
// store (Load replaces it, Unload drops it).
//
// TdlgTransPrimaryDistA and its competitive, non-competitive and agent forms
// enter AUCTION_ORDER (OPR_AUCTION_ORDER for an administrator): a
// competitive order at a price for lots, a non-competitive one for an amount
// of money that is never sent with a price or lots.
// User-interface thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "rtl/variant.h"
#include "table/table_helpers.h"

namespace marketdata {
class IIvraFacade;
}  // namespace marketdata

namespace table {
class TVyxRecord;
}  // namespace table

namespace edition {

class TUnderWritersTable : public table::TNamedTableHelper {
public:
  // Binds to UNDERWRITERS of aStore (optional: a trading system may not
  // describe it). When the table exists, Facade (may be null) is asked to
  // load it whole.
  explicit TUnderWritersTable(table::TVyxStore* aStore, marketdata::IIvraFacade* aFacade = nullptr);
  static const table::TVyxHelperClass& Class();
  const table::TVyxHelperClass& HelperClass() const override { return Class(); }
  void Bind() override;

  // Frees the shared instance and makes a new one on the main window's store
  // with the running facade; without a store there is none afterwards.
  static void Load();
  // The same on a given store and facade (may be null).
  static void Load(table::TVyxStore* Store, marketdata::IIvraFacade* Facade);
  static void Unload();
  static TUnderWritersTable* Instance();

  // Firm places the security: with IncludePrimaryDist its AGENTID names the
  // firm; otherwise an UNDERWRITERS row of its SECCODE and the firm whose
  // STATUS (when there is the column) is not "D".
  static bool IsAgent(table::TVyxRecord* SecRow, const QString& Firm, bool IncludePrimaryDist);
  // The security's AGENTID (with IncludePrimaryDist, when not empty), else
  // FIRMID of the first UNDERWRITERS row of its SECCODE; else Null.
  static rtl::Variant GetAgent(table::TVyxRecord* SecRow, bool IncludePrimaryDist);
  // Every underwriter firm (and with IncludePrimaryDist every AGENTID),
  // sorted case-sensitively, each once.
  static void GetAgentList(QStringList& List, bool IncludePrimaryDist);
  // The shared instance's table has ISDEFAULT.
  static bool HasDefaultAgent();
  // FIRMID of the UNDERWRITERS row of the security's SECCODE with ISDEFAULT "Y"; else Null.
  static rtl::Variant GetDefaultAgent(table::TVyxRecord* SecRow);

  table::TVyxTable* fSecTable = nullptr;
  table::TVyxColumn* cSecAgent = nullptr;
  table::TVyxColumn* cSecCode = nullptr;
  table::TVyxColumn* cFirmID = nullptr;
  table::TVyxColumn* cStatus = nullptr;
  table::TVyxColumn* cIsDefault = nullptr;

private:
  // AGENTID of the row's own table; empty when that table has none.
  QString SecurityAgent(table::TVyxRecord* SecRow) const;
  // The rows of UNDERWRITERS for the security's SECCODE, first to last, until Visit answers true.
  template <class F>
  bool ForEachRowOf(table::TVyxRecord* SecRow, F&& Visit) const;

  marketdata::IIvraFacade* fFacade;
};

}  // namespace edition
