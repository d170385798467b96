/*
 * Builds a packet of orders in answer to the open sell-side REPO deals addressed to one firm on a
 * chosen board. Choosing a board rebuilds a filtered view of NEGDEALS sorted by falling rate; the
 * cut-off rate and maximum value then decide which of its rows are taken and for how much. The
 * outcome is held in fSourceOrders by row ID, and AddRecord consults that map for each record of
 * the packet. FormCreate has to run before DisplayParams, because the board load and the recount
 * use the firm and the text template it stores. Teardown happens once, from the finalize
 * notification or else from the destructor.
 */
#include "edition/auction_packet.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "connection/session/facade.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "edition/market_helpers.h"
#include "edition/packet_frames_kv.h"
#include "elements/chooser_frames.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/settings/stored_params.h"
#include "foundation/tables/bit_masks.h"
#include "foundation/text/message_catalogue.h"
#include "rtl/format.h"
#include "rtl/number_format.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/fixed/fixed_variant.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "table/xml_filters.h"
#include "transactions/engine_dialog.h"

namespace edition {
namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

constexpr int kRecountDelayMs = 500;

// Equal within the floating-point tolerance a rate comparison allows.
int CompareRates(double Left, double Right) {
  // The tolerance is relative to the smaller magnitude but is at least 1e-12, so comparing with
  // zero still leaves some slack. For 7.5 against 7.5 plus rounding noise it is 7.5e-12; for 0
  // against 0.25 it is 1e-12.
  const double tolerance = std::max(std::min(std::fabs(Left), std::fabs(Right)) * 1e-12, 1e-12);
  if (std::fabs(Left - Right) <= tolerance) return 0;
  return Left < Right ? -1 : 1;
}

QLabel* Label(QWidget* Parent, const char* Name, const QString& Text) {
  auto* label = new QLabel(Text, Parent);  // owned by Parent
  label->setObjectName(QLatin1String(Name));
  return label;
}

controls::TZarelNumberEdit* FixedEdit(QWidget* Parent, const char* Name, int Precision, double Step, int MaxLength) {
  auto* edit = new controls::TZarelNumberEdit(Parent);  // owned by Parent
  edit->setObjectName(QLatin1String(Name));
  edit->SetFormat(controls::nefFixed);
  edit->SetPrecision(Precision);
  edit->SetIncrement(Step);
  edit->SetMaxLength(MaxLength);
  return edit;
}

bool IsBlank(const rtl::Variant& Value) { return Value.IsNull() || Value.IsEmpty(); }

}  // namespace

// Walks the deals in the order given, so the caller must pass them with the best rate first.
// Accepted runs parallel to Deals, with zero for a deal not taken. With a maximum of 100 and
// values 60, 50, 40, whole deals give 60, 0, 40, while partial acceptance gives 60, 40, 0. A
// maximum of zero selects nothing.
TAuctionSelection SelectAuctionDeals(const std::vector<TAuctionDeal>& Deals, double CutOffRate,
                                     const table::TFixed& MaxValue, bool Partial) {
  TAuctionSelection selection;
  selection.Accepted.assign(Deals.size(), table::TFixed::Zero());
  for (size_t i = 0; i < Deals.size(); ++i) {
    const TAuctionDeal& deal = Deals[i];
    // A deal without a rate is refused whatever the cut-off, and a rate equal to the cut-off
    // within the tolerance is accepted. The walk goes on instead of stopping here, so a deal with
    // no rate does not end it wherever the sort puts it.
    if (!deal.HasRate || CompareRates(deal.Rate, CutOffRate) < 0) continue;
    // Once the total reaches the maximum no later deal can add anything, in either mode.
    if (!(selection.Total < MaxValue)) break;
    table::TFixed accepted = deal.Value;
    if (Partial) {
      // Takes what is left of the maximum when the deal is larger: with 60 already taken out of
      // 100, a deal of 50 is accepted for 40.
      accepted = table::FixedMin(deal.Value, MaxValue - selection.Total);
    } else if (MaxValue < selection.Total + deal.Value) {
      continue;  // a smaller deal further down may still fit
    }
    selection.Total = selection.Total + accepted;
    selection.Accepted[i] = accepted;
    ++selection.Count;
  }
  return selection;
}

// ---- TdlgAuctionPacket::TOrdersTable ----

// The walk reads the board, firm, status, side, rate and value of a deal;
// the other columns the table may lack (a trading system that does not send
// them is still served).
const table::TVyxHelperClass& TdlgAuctionPacket::TOrdersTable::Class() {
  using T = TOrdersTable;
  // A column marked optional may leave its member null, so code reading one has to test the
  // pointer first, as the board filter does for cSysVisible.
  const table::TVyxColumnAttributeOptions kOptional{table::caOptional};
  static const table::TVyxHelperClass c =
      table::TVyxHelperClass("TdlgAuctionPacket.TOrdersTable", &table::TNamedTableHelper::Class())
          .Table(S("NEGDEALS"))
          .Column<T>(&T::cFirmID, S("FIRMID"), kOptional)
          .Column<T>(&T::cCpFirmID, S("CPFIRMID"))
          .Column<T>(&T::cAccount, S("ACCOUNT"), kOptional)
          .Column<T>(&T::cClientCode, S("CLIENTCODE"), kOptional)
          .Column<T>(&T::cQuantity, S("QUANTITY"), kOptional)
          .Column<T>(&T::cValue, S("VALUE"), kOptional)
          .Column<T>(&T::cAccruedInt, S("ACCRUEDINT"), kOptional)
          .Column<T>(&T::cSecBoard, S("SECBOARD"))
          .Column<T>(&T::cSecCode, S("SECCODE"))
          .Column<T>(&T::cStatus, S("STATUS"))
          .Column<T>(&T::cBuySell, S("BUYSELL"))
          .Column<T>(&T::cBalance, S("BALANCE"), kOptional)
          .Column<T>(&T::cRepoRate, S("REPORATE"))
          .Column<T>(&T::cRepoValue, S("REPOVALUE"))
          .Column<T>(&T::cSysVisible, S("SYS_VISIBLE"), kOptional);
  return c;
}

// ---- TdlgAuctionPacket ----

TdlgAuctionPacket::TdlgAuctionPacket(const transactions::TTransactionDialogArgs& Args) : TdlgAcceptPacket(Args) {
  setObjectName(S("dlgAuctionPacket"));
  SetCaption(S("REPO Auction Order Packet"));

  frmBoard = new elements::TfrmTransElemBoard(this);  // owned by the dialog
  frmBoard->setObjectName(S("frmBoard"));
  frmBoard->setMinimumSize(frmBoard->size());

  MatchOrders = new QGroupBox(S(" Match orders "), this);
  MatchOrders->setObjectName(S("MatchOrders"));
  lbInfo = Label(MatchOrders, "lbInfo", QString());
  lbInfo->setFrameShape(QFrame::Box);
  SelectedQty = Label(MatchOrders, "SelectedQty", S("number of lots: %d"));
  SelectedQty->hide();
  // The text is a format template, not a caption to show as it stands: FormCreate copies it before
  // the first recount overwrites the label. Its two %s take the count and the total in that order,
  // and the bracketed group holds the singular and plural forms.
  CounterQty = Label(lbInfo, "CounterQty", S("%s %[order;orders] to create, total value: %s ${curr_sname}"));
  auto* info = new QVBoxLayout(lbInfo);  // owned by the area
  info->setContentsMargins(6, 4, 6, 4);
  info->addWidget(CounterQty);
  lbInfo->setMinimumHeight(CounterQty->sizeHint().height() + 12);
  RepoRate = Label(MatchOrders, "RepoRate", S("Cut-off repo rate, %:"));
  neRepoRate = FixedEdit(MatchOrders, "neRepoRate", 6, 0.0001, 10);
  RepoRate->setBuddy(neRepoRate);
  MaxValue = Label(MatchOrders, "MaxValue", S("Maximum value, ${curr_sname}:"));
  neMaxValue = FixedEdit(MatchOrders, "neMaxValue", 2, 1000, 16);
  MaxValue->setBuddy(neMaxValue);
  auto* grid = new QGridLayout(MatchOrders);  // owned by the group
  grid->addWidget(RepoRate, 0, 0);
  grid->addWidget(neRepoRate, 0, 1);
  grid->addWidget(MaxValue, 1, 0);
  grid->addWidget(neMaxValue, 1, 1);
  grid->addWidget(lbInfo, 2, 0, 1, 2);

  Timer = new QTimer(this);
  Timer->setObjectName(S("Timer"));
  Timer->setInterval(kRecountDelayMs);
  // A QTimer repeats by default; the stop at the head of CalcAuctionSelection is what makes each
  // start lead to a single recount.
  connect(Timer, &QTimer::timeout, this, [this] { TimerTimer(); });
  for (controls::TZarelNumberEdit* edit : {neRepoRate, neMaxValue})
    edit->OnChange = [this](controls::TCustomZarelNumberEdit*) { neRepoRateChange(); };

  // The board frame answers its own changes first; the dialog's follow.
  auto previous = frmBoard->lcBoard->OnChange;
  // The frame's handler is copied into the closure before this assignment replaces it; without the
  // copy the frame would no longer react to its own board.
  frmBoard->lcBoard->OnChange = [this, previous](controls::TCustomVyxLookupCombo* Sender) {
    if (previous) previous(Sender);
    frmBoardlcBoardChange();
  };

  ContentLayout()->insertWidget(0, frmBoard);
  ContentLayout()->addWidget(MatchOrders);
}

TdlgAuctionPacket::~TdlgAuctionPacket() {
  // Covers a dialog destroyed without the finalize notification; the flag keeps the board from
  // being saved and the source from being freed a second time.
  if (!fDestroyed) FormDestroy();
}

bool TdlgAuctionPacket::Available() { return IsRepoAuctionFirm(); }

void TdlgAuctionPacket::FormCreate() {
  TdlgAcceptPacket::FormCreate();
  // Taken once, while the label still holds the template; after a recount the label holds finished
  // text that could not be formatted again.
  fCounterHint = CounterQty->text();
  const QString filtered = MainFirmFilterFirm();
  // The firm of the main filter wins over the manager's own. The board filter compares CPFIRMID
  // with this value, so it must be set before a board is loaded.
  fCpFirmID = !filtered.isEmpty() ? filtered : Manager() ? Manager()->FirmID() : QString();
  fSourceOrders.clear();
  frmBoard->OrderMethods()->Add(kAuctionBoardMethods, foundation::mmAllBitsSet);
  frmBoard->SetParamName(S("SECBOARD"));
  foundation::THBSettingsManager* settings = foundation::HBSettings();
  neMaxValue->SetThousands(settings && settings->Profile() && settings->Profile()->ThousandSeparators);
}

// Gives an empty string for a null, empty or blank key; frmBoardlcBoardChange takes that as no
// board and loads an empty packet.
QString TdlgAuctionPacket::ChosenBoard() const {
  const rtl::Variant key = frmBoard->lcBoard->KeyValue();
  return IsBlank(key) ? QString() : key.ToString().trimmed();
}

void TdlgAuctionPacket::DisplayParams(table::TVyxParams* Params) {
  // While the flag is set, edits do not start the timer and a board change loads its deals without
  // recounting, so the set-up ends in one recount instead of several. The guard clears the flag if
  // anything below throws.
  fInitializing = true;
  rtl::ScopeGuard initialized([this] { fInitializing = false; });
  TdlgAcceptPacket::DisplayParams(Params);
  // The board comes from the first source that has one: the value stored when the dialog was last
  // closed, then the caller's SECBOARD, then the default. A stored board therefore overrides the
  // one the caller passes, and a blank stored one falls through.
  QString board;
  if (foundation::TZarelStorage* storage = foundation::SettingsManager() ? foundation::SettingsManager()->Storage() : nullptr)
    if (const foundation::TSettingsParams* stored = storage->Find(DialogKey())->Params(); stored && stored->Count() > 0) {
      table::TVyxParams remembered;
      table::XmlReadParams(stored->Params(), QString(), &remembered, true);
      board = rtl::VarToStr(remembered.Get(S("SECBOARD"))).trimmed();
    }
  if (board.isEmpty() && Params) board = rtl::VarToStr(Params->Get(S("SECBOARD"))).trimmed();
  if (board.isEmpty()) board = S(kDefaultAuctionBoard);
  frmBoard->lcBoard->SetKeyValue(board);
  // Called directly so that the deals are loaded whether or not setting the key raised the combo's
  // change event.
  frmBoardlcBoardChange();
  // The guard is cancelled because the flag is cleared by hand here, ahead of the recount, rather
  // than at the end of the scope.
  initialized.Cancel();
  fInitializing = false;
  CalcAuctionSelection();
}

// The view goes before the helper: its filter holds a raw pointer to the helper in fSourceTable,
// which would dangle if the helper were released first.
void TdlgAuctionPacket::FreeSource() {
  fSourceOrders.clear();
  fSortedDeals.reset();
  fSourceTable.reset();
}

void TdlgAuctionPacket::frmBoardlcBoardChange() {
  // A change arriving after FormDestroy would otherwise build a new view and helper during
  // teardown.
  if (fDestroyed) return;
  FreeSource();
  const QString board = ChosenBoard();
  table::TVyxParams load;
  elements::TDealArray deals;
  table::TVyxTable* source = nullptr;
  if (!board.isEmpty()) {
    // The manager's table is preferred and the store's is the fallback. With neither, or with no
    // board, the code below still passes on an empty deal list, which replaces that of the
    // previous board.
    source = Manager() ? Manager()->FindVyxTable(S("NEGDEALS")) : nullptr;
    if (!source && Store()) source = Store()->Tables()->FindTable(S("NEGDEALS"));
  }
  if (source) {
    fSourceTable = table::CreateHelper<TOrdersTable>(Store(), source, false);
    TOrdersTable* t = fSourceTable.get();
    const QString firm = fCpFirmID;
    // The descending rate order is what SelectAuctionDeals relies on to spend the maximum value on
    // the highest rates first. The view outlives this call, so the filter captures the board and
    // firm by value; the helper it points to is kept alive by fSourceTable.
    fSortedDeals.reset(source->SelectA(S("REPORATE desc"), QString(),
                                   [t, board, firm](table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
                                     auto text = [Row](table::TVyxColumn* Column) {
                                       return Column ? rtl::VarToStr(Row->GetDataC(Column)).trimmed() : QString();
                                     };
                                     // The deals accessor marks a hidden deal false and
                                     // leaves every other one null.
                                     Accept = text(t->cStatus) == u"O" && text(t->cBuySell) == u"S" &&
                                              text(t->cSecBoard) == board && text(t->cCpFirmID) == firm &&
                                              (!t->cSysVisible || Row->GetIsNullC(t->cSysVisible) ||
                                               Row->GetDataC(t->cSysVisible).ToBoolean());
                                   }));
    // Row IDs are collected in view order, so the packet receives the deals by falling rate too.
    for (int i = 0; i < fSortedDeals->Records()->Count(); ++i)
      deals.push_back(fSortedDeals->Records()->GetItem(i)->RowID());
    load.Put(S("$TableId"), source->Name());
    load.Put(S("$TableName"), source->Caption());
  }
  SetDeals(std::move(deals));
  LoadPacketTable(&load);
  if (!fInitializing) CalcAuctionSelection();
}

void TdlgAuctionPacket::neRepoRateChange() {
  if (fInitializing) return;
  // Starting a running QTimer restarts its interval, so a burst of keystrokes leads to one
  // recount, 500 ms after the last of them.
  Timer->start();
}

void TdlgAuctionPacket::TimerTimer() { CalcAuctionSelection(); }

// Rebuilds the selection from scratch out of the current view and the two edits, then refreshes
// the summary text. It is reached from the timer, from a board change and from the end of
// DisplayParams, so it must not depend on what an earlier run left behind.
void TdlgAuctionPacket::CalcAuctionSelection() {
  Timer->stop();
  fSourceOrders.clear();
  // An invalid cut-off counts as 0, which still refuses negative rates; an invalid maximum counts
  // as the largest representable amount, in effect no limit.
  const double cutOff = neRepoRate->Valid() ? neRepoRate->AsFloat() : 0.0;
  const table::TFixed noLimit{std::numeric_limits<int64_t>::max(), 2};
  const table::TFixed maxValue = neMaxValue->Valid() ? neMaxValue->AsFixed() : noLimit;
  QApplication::setOverrideCursor(Qt::BusyCursor);
  // Override cursors stack in Qt, so each one set needs exactly one restore; the guard provides it
  // on an exception as well.
  rtl::ScopeGuard cursor([] { QApplication::restoreOverrideCursor(); });
  PacketLoaded();
  std::vector<TAuctionDeal> candidates;
  // Filled in step with candidates, so index i means the same deal in candidates, ids and
  // selection.Accepted.
  std::vector<uint32_t> ids;
  if (fSortedDeals && fSourceTable) {
    for (int i = 0; i < fSortedDeals->Records()->Count(); ++i) {
      table::TVyxRecord* row = fSortedDeals->Records()->GetItem(i);
      TAuctionDeal deal;
      const rtl::Variant rate = fSourceTable->cRepoRate ? row->GetDataC(fSourceTable->cRepoRate) : rtl::Variant::Null();
      // Keeps a missing rate apart from a rate of 0: with a cut-off of 0 the latter is accepted
      // and the former is not.
      deal.HasRate = !IsBlank(rate);
      if (deal.HasRate) deal.Rate = rate.ToDouble();
      const rtl::Variant value = fSourceTable->cRepoValue ? row->GetDataC(fSourceTable->cRepoValue) : rtl::Variant::Null();
      // A missing value becomes zero, and a zero amount is left out of fSourceOrders below, so
      // such a deal yields no order.
      deal.Value = IsBlank(value) ? table::TFixed::Zero() : table::TFixed(value);
      candidates.push_back(deal);
      ids.push_back(row->RowID());
    }
  }
  const TAuctionSelection selection =
      SelectAuctionDeals(candidates, cutOff, maxValue, (OrderMethods() & kAuctionPartialMethod) != 0);
  // Being in the map is what marks a deal as selected, so deals accepted for nothing must stay out
  // of it.
  for (size_t i = 0; i < ids.size(); ++i)
    if (!selection.Accepted[i].IsZero()) fSourceOrders[ids[i]].Value = selection.Accepted[i];
  // Counted from the map rather than taken from selection.Count, which also includes a deal whose
  // own value is zero.
  fSelectedCount = int(fSourceOrders.size());
  fSelectedTotal = selection.Total;
  // The plural form is chosen first, from the stored template, and only then are the two numbers
  // formatted in, as strings, because both placeholders are %s.
  CounterQty->setText(rtl::Format(foundation::Pluralize(fCounterHint, fSelectedCount),
                                  rtl::FormatFloat(S("#,##0"), static_cast<long double>(fSelectedCount)),
                                  rtl::FormatFloat(S("#,##0.00"), static_cast<long double>(fSelectedTotal.ToDouble()))));
}

// Returns 0 without calling the base for a null row or one outside the selection, so no parameters
// are written for it. For a selected row the accepted amount is put in before the base adds its
// part: a deal of 50 cut to 40 is sent with 40.
int TdlgAuctionPacket::AddRecord(table::TVyxParams* Params, table::TVyxRecord* Row) {
  const auto found = Row ? fSourceOrders.find(Row->RowID()) : fSourceOrders.end();
  if (found == fSourceOrders.end()) return 0;
  Params->Put(S("REPOORDERVALUE"), rtl::Variant(found->second.Value));
  return TdlgAcceptPacket::AddRecord(Params, Row);
}

bool TdlgAuctionPacket::NotifyFrames(QWidget* Parent, int Code, const transactions::TNotifyValue& Value) {
  // The view and the helper go with the frames' views, while the store they
  // read still exists.
  if (Code == transactions::fcFinalizeControls && Parent == this && !fDestroyed) FormDestroy();
  return TdlgAcceptPacket::NotifyFrames(Parent, Code, Value);
}

void TdlgAuctionPacket::FormDestroy() {
  // Set first, so that a board change raised during the rest of the teardown is ignored and
  // neither caller runs this again.
  fDestroyed = true;
  // A recount still pending from a recent edit must not fire once the view and helper are gone.
  Timer->stop();
  if (foundation::TZarelStorage* storage = foundation::SettingsManager() ? foundation::SettingsManager()->Storage() : nullptr) {
    table::TVyxParams kept;
    // The board is read from the combo, so this has to run while the frame still exists.
    // DisplayParams reads it back under the same dialog key and parameter name, and both must stay
    // in step.
    kept.Put(S("SECBOARD"), ChosenBoard());
    foundation::TSettingsParams stored;
    table::XmlWriteParams(stored.Params(), QString(), &kept);
    storage->Find(DialogKey())->SetParams(stored);
  }
  FreeSource();
}

void RegisterAuctionPacketDialog() {
  // The static initializer makes repeated calls harmless: the body runs on the first call, and the
  // accept packet dialogs, whose class this one extends, are registered before it.
  static const bool registered = [] {
    RegisterAcceptPacketDialogs();
    transactions::RegisterHBDialog<TdlgAuctionPacket>(QString::fromLatin1(TdlgAuctionPacket::kClassName));
    return true;
  }();
  (void)registered;
}

}  // namespace edition
