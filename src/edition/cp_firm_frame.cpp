/*
 * Narrows and preselects the counterparty list of a deal dialog as its board, security and
 * direction change. Board and direction changes, and security changes within the same board, go
 * through UpdateUnderwriterState, which refreshes the firm list when the agent restriction starts,
 * stops or moves to another security. FilterRecord decides row by row which firms are listed, and
 * SelectDefaultFirm picks the value. GetDefaultCpFirm feeds the filter, the lock and the selection
 * alike, so the three agree on the prescribed firm. InitializeControls looks up the table and
 * column pointers, any of which may stay null.
 */
#include "edition/cp_firm_frame.h"

#include "controls/edit/lookup_combo.h"
#include "edition/edition_startup.h"
#include "edition/market_helpers.h"
#include "edition/primary_dist.h"
#include "edition/row_dialogs.h"
#include "elements/frame_helpers.h"
#include "rtl/scope_guard.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "transactions/main_window.h"

namespace edition {

namespace {

QString S(const char* Text) { return QString::fromLatin1(Text); }

// Primary-distribution boards: "AUCT" sells to the buyers, "AUBB" buys back.
constexpr uint32_t kUnderwritingMethod = 0x10000;

}  // namespace

TfrmTransElemKvFirm::TfrmTransElemKvFirm(QWidget* Parent) : TfrmTransElemCpFirm(Parent) {
  setObjectName(QStringLiteral("frmTransElemKvFirm"));
}

TfrmTransElemKvFirm::~TfrmTransElemKvFirm() = default;

// With no main window the user counts as a non-administrator, so the board's restrictions apply.
bool TfrmTransElemKvFirm::IsAdministrator() const {
  transactions::ITransactionMainWindow* main = transactions::TransactionMainWindow();
  return main && main->IsAdministrator();
}

// While BuySellChanged runs, the direction it was given takes precedence over the one the dialog
// announces, so the underwriting state is computed for the new side.
char16_t TfrmTransElemKvFirm::Direction() const {
  return fBuySellChanging ? fChangingTo : Dialog()->AnnouncedBuySell();
}

QString TfrmTransElemKvFirm::GetDefaultCpFirm(table::TVyxRecord* Row) const {
  if (!Row) return QString();
  if (!cDefaultCpFirm) return IsOtcRow(Row) ? kCpFirmClearing : QString();
  if (Row->Table() == fBoards) {
    const QString firm = table::AsString(Row, cDefaultCpFirm);
    return !firm.isEmpty() && firm != EditionMarket().UserFirmID() ? firm : QString();
  }
  // A row of another table is resolved through its SECBOARD to a row of BOARDS, so the recursion
  // goes one level deep and ends in the branch above.
  table::TVyxColumn* board = Row->Table()->Columns()->Find(S("SECBOARD"));
  table::TVyxRecord* boardRow = board && fBoards ? fBoards->Records()->Find({Row->GetDataC(board)}) : nullptr;
  return boardRow ? GetDefaultCpFirm(boardRow) : QString();
}

void TfrmTransElemKvFirm::InitializeControls() {
  SetCanBeEdited(true);
  transactions::TdlgBaseHB* dialog = Dialog();
  table::TVyxStore* store = dialog->Store();
  fBankAccs = store ? store->Tables()->FindTable(S("BANKACC")) : nullptr;
  fBoards = store ? store->Tables()->FindTable(S("BOARDS")) : nullptr;
  cDefaultCpFirm = fBoards ? fBoards->Columns()->Find(S("DEFAULTCPFIRMID")) : nullptr;
  cBoardType = fBoards ? fBoards->Columns()->Find(S("BOARDTYPE")) : nullptr;
  // The pointers are set before the shared initialisation, so any override it reaches already sees
  // them.
  TfrmTransElemCpFirm::InitializeControls();
}

void TfrmTransElemKvFirm::DisplayParams(table::TVyxParams* Params) {
  // The marker goes into the parameters first, so that the remembered value and the shared display
  // both work from the completed set.
  if (Params && Dialog()->Mode() == transactions::dmAccept) SetCpFirmToAll(Params, CpFirmIdName(), false);
  fShownValue = Params && Params->Find(CpFirmIdName()) ? Params->Get(CpFirmIdName()) : rtl::Variant();
  TfrmTransElemCpFirm::DisplayParams(Params);
}

void TfrmTransElemKvFirm::UpdateEnabledState(bool Enabled) {
  TfrmTransElemCpFirm::UpdateEnabledState(Enabled);
  // The lock follows the shared update so that it has the last word. With rvAny the frame stays as
  // the shared code left it, even on a board with a prescribed firm.
  if (RequireValue() != transactions::rvAny && !IsAdministrator() &&
      !GetDefaultCpFirm(Dialog()->CurrentBoardRow()).isEmpty())
    SetEnabled(false);
}

void TfrmTransElemKvFirm::FilterRecord(QObject* Sender, table::TVyxRecord* Row, bool& Accept) {
  Accept = true;
  table::TVyxColumn* firm = Row ? Row->Table()->Columns()->Find(S("FIRMID")) : nullptr;
  const QString code = firm ? table::AsString(Row, firm) : QString();
  // Without a BANKACC table this restriction is skipped; with one that lacks FIRMID no firm
  // passes.
  if (fShowOnlyClearingFirms && fBankAccs) {
    table::TVyxColumn* bankFirm = fBankAccs->Columns()->Find(S("FIRMID"));
    Accept = bankFirm && elements::TableHoldsKey(fBankAccs, bankFirm, code);
  }
  if (Accept && !IsAdministrator()) {
    const QString prescribed = GetDefaultCpFirm(Dialog()->CurrentBoardRow());
    if (!prescribed.isEmpty()) {
      // A prescribed firm replaces the outcome of the clearing check and skips both the agent
      // check and the shared filter, so the locked value stays in the list.
      Accept = code == prescribed;
      return;
    }
    if (fUnderwriterSec) Accept = TUnderWritersTable::IsAgent(Dialog()->CurrentSecRow(), code, true);
  }
  if (Accept) TfrmTransElemCpFirm::FilterRecord(Sender, Row, Accept);
}

void TfrmTransElemKvFirm::BoardChanged(table::TVyxRecord* BoardRow) {
  BeginUpdate();
  const rtl::ScopeGuard endUpdate([this] { EndUpdate(); });
  fPrevBoardRow = BoardRow;
  UpdateUnderwriterState();
  TfrmTransElemCpFirm::BoardChanged(BoardRow);
  UpdateEnabledState(FrameEnabled());
}

void TfrmTransElemKvFirm::SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) {
  // A board row other than the last one given to BoardChanged leaves the state for that method to
  // recompute.
  if (Dialog()->CurrentBoardRow() == fPrevBoardRow) UpdateUnderwriterState();
  TfrmTransElemCpFirm::SecurityChanged(SecRow, OrderMethods);
}

void TfrmTransElemKvFirm::BuySellChanged(char16_t Direction) {
  fBuySellChanging = true;
  fChangingTo = Direction;
  // Clears the flag on every exit, exceptions included; left set, it would make Direction keep
  // returning this side after later changes.
  const rtl::ScopeGuard changed([this] { fBuySellChanging = false; });
  UpdateUnderwriterState();
  TfrmTransElemCpFirm::BuySellChanged(Direction);
}

void TfrmTransElemKvFirm::UpdateUnderwriterState() {
  transactions::TdlgBaseHB* dialog = Dialog();
  table::TVyxRecord* board = dialog->CurrentBoardRow();
  const QString type = board && cBoardType && board->Table() == fBoards ? table::AsString(board, cBoardType) : QString();
  fUnderwtiterBoard = (type == QLatin1String("AUCT") || type == QLatin1String("AUBB")) &&
                      (dialog->CurrentOrderMethods() & kUnderwritingMethod) != 0;
  fUnderwtiterDirection = type == QLatin1String("AUCT") ? u'B' : type == QLatin1String("AUBB") ? u'S' : char16_t(0);
  table::TVyxRecord* security = dialog->CurrentSecRow();
  // For example, an AUCT board with method bit 0x10000, a current security and direction B turns
  // the restriction on; switching to S turns it off.
  const bool applies = fUnderwtiterBoard && security && Direction() == fUnderwtiterDirection;
  // A new security matters only while the restriction applies, since agents are looked up per
  // security. The flag is stored before the refresh because FilterRecord reads it.
  if (applies != fUnderwriterSec || (applies && security != fPrevSecRow)) {
    fUnderwriterSec = applies;
    RefreshFirmList();
  }
  fPrevSecRow = security;
}

void TfrmTransElemKvFirm::LoadFirms() {
  if (IsAdministrator()) lcCpFirm->SetListIndex(-1);
  TfrmTransElemCpFirm::LoadFirms();
}

// Tries the shared default, then the board's prescribed firm, then the security's default agent,
// and stops at the first that applies. ClearIfNone affects the shared step alone.
bool TfrmTransElemKvFirm::SelectDefaultFirm(bool ClearIfNone) {
  if (TfrmTransElemCpFirm::SelectDefaultFirm(ClearIfNone)) return true;
  if (RequireValue() == transactions::rvAny) return false;
  const QString prescribed = IsAdministrator() ? QString() : GetDefaultCpFirm(Dialog()->CurrentBoardRow());
  if (!prescribed.isEmpty()) {
    lcCpFirm->SetKeyValue(prescribed);
    return true;
  }
  const bool chosen = !elements::IsBlank(lcCpFirm->KeyValue());
  // During a direction change a firm already chosen is kept rather than replaced by the default
  // agent.
  if (!fUnderwriterSec || !TUnderWritersTable::HasDefaultAgent() || (fBuySellChanging && chosen)) {
    // A disabled frame left blank gets back the counterparty of the shown parameters, as the user
    // cannot enter one there.
    if (!isEnabled() && !chosen && !elements::IsBlank(fShownValue)) {
      lcCpFirm->SetKeyValue(fShownValue);
      return true;
    }
    return false;
  }
  const rtl::Variant agent = TUnderWritersTable::GetDefaultAgent(Dialog()->CurrentSecRow());
  if (elements::IsBlank(agent)) return false;
  lcCpFirm->SetKeyValue(agent);
  return true;
}

void RegisterCpFirmFrame() {
  SetCreatableClass(QStringLiteral("TfrmTransElemKvFirm"), [](QObject* Owner) -> QObject* {
    // An Owner that is not a widget casts to null, and the frame then has no parent.
    return new TfrmTransElemKvFirm(qobject_cast<QWidget*>(Owner));  // owned by Owner
  });
}

}  // namespace edition
