/*
 * Holds deposit orders with the CCP to limits kept per settlement code and currency, and provides
 * the dialog that edits those limits. The dialog writes SYS_CCP_DEPOSIT_LIMITS; the transaction
 * validator works out an order's security, value and bank account, asks TCcpDepositValidator for
 * the largest value the limits still allow, and refuses an order above it. That computation leaves
 * the limit behind its result in one static state, from which the warning is worded, so a warning
 * has to follow its own computation with no other in between. A limit without a value restricts
 * nothing.
 */
#include "edition/ccp_deposit_limits.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <cmath>

#include "connection/session/facade.h"
#include "controls/edit/number_edit.h"
#include "edition/ccp_repo_params.h"
#include "edition/edition_startup.h"
#include "forms/application.h"
#include "forms/base_form.h"
#include "forms/task_dialog.h"
#include "foundation/rights/access_manager.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/text/message_catalogue.h"
#include "marketdata/description/iface.h"
#include "marketdata/library/facade_calls.h"
#include "marketdata/reference/accessors.h"
#include "rtl/format.h"
#include "rtl/format_settings.h"
#include "table/fixed/fixed_text.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/main_window.h"
#include "transactions/validation_manager.h"

namespace edition {

namespace {

using rtl::Variant;
using table::TFixed;
using table::TVyxRecord;
using table::TVyxStore;
using table::TVyxTable;

const QString kLimitsTable = QStringLiteral("SYS_CCP_DEPOSIT_LIMITS");
// A code's place here is also its index in SettleDates. The planned-limit walk follows this order,
// so from Y1 it can go on to Y2 but not back to Y0.
constexpr const char* kCodes[] = {"Y0", "Y1", "Y2"};

// The rows of the dialog and of the table: settle code, currency, caption.
struct TLimitRow {
  const char* SettleCode;
  const char* CurrCode;
  const char* Caption;
  const char* OrderEdit;
  const char* PlannedEdit;
};
// The constructor's members array lists its edits in this same row order: row 4 is Y1 with USD in
// both. Loading and storing pair this table with fEdits by row number, so changing the order here
// alone would leave the named members pointing at the edits of other rows. The key for roubles is
// SUR, though the caption shows RUB.
constexpr TLimitRow kLimitRows[TdlgCcpDepositLimits::kRows] = {
    {"Y0", "SUR", "Y0, RUB:", "neY0RubOrderLimit", "neY0RubPlannedLimit"},
    {"Y1", "SUR", "Y1, RUB:", "neY1RubOrderLimit", "neY1RubPlannedLimit"},
    {"Y2", "SUR", "Y2, RUB:", "neY2RubOrderLimit", "neY2RubPlannedLimit"},
    {"Y0", "USD", "Y0, USD:", "neY0UsdOrderLimit", "neY0UsdPlannedLimit"},
    {"Y1", "USD", "Y1, USD:", "neY1UsdOrderLimit", "neY1UsdPlannedLimit"},
    {"Y2", "USD", "Y2, USD:", "neY2UsdOrderLimit", "neY2UsdPlannedLimit"},
    {"Y0", "EUR", "Y0, EUR:", "neY0EurOrderLimit", "neY0EurPlannedLimit"},
    {"Y1", "EUR", "Y1, EUR:", "neY1EurOrderLimit", "neY1EurPlannedLimit"},
    {"Y2", "EUR", "Y2, EUR:", "neY2EurOrderLimit", "neY2EurPlannedLimit"},
    {"Y0", "CNY", "Y0, CNY:", "neY0CnyOrderLimit", "neY0CnyPlannedLimit"},
    {"Y1", "CNY", "Y1, CNY:", "neY1CnyOrderLimit", "neY1CnyPlannedLimit"},
    {"Y2", "CNY", "Y2, CNY:", "neY2CnyOrderLimit", "neY2CnyPlannedLimit"},
};

// The computation's state between calls.
struct TDepositState {
  // Indexed as kCodes; 0 stands for a date that is not known.
  rtl::TDateTime SettleDates[3] = {0, 0, 0};
  rtl::TDateTime TradeSessionDate = 0;
  // The limit that gave the latest residual. It is set whether or not the order fits, so a value
  // other than bkNone does not by itself mean a breach.
  TCcpDepositValidator::TBreachKind Breach = TCcpDepositValidator::bkNone;
  QString BreachCode;
};

// One instance for the whole program, created at the first call. Each computation of a maximum
// overwrites the breach left by the one before.
TDepositState& State() {
  static TDepositState state;
  return state;
}

bool Blank(const Variant& Value) { return Value.IsEmpty() || Value.IsNull(); }

TVyxTable* TableOf(TVyxStore* Store, const QString& Name) {
  return Store ? Store->Tables()->FindTable(Name) : nullptr;
}

TVyxStore* MainStore() {
  transactions::ITransactionMainWindow* main = transactions::TransactionMainWindow();
  return main ? main->MainStore() : nullptr;
}

// The value of a fixed column, or nothing for a missing column or a null.
bool FixedOf(TVyxRecord* Row, const char* Column, TFixed& Value) {
  // On false Value keeps what the caller put there; callers that ignore the result therefore start
  // it at zero.
  if (!Row) return false;
  table::TVyxColumn* column = Row->Table()->Columns()->Find(QLatin1String(Column));
  if (!column) return false;
  const Variant value = Row->GetDataC(column);
  if (Blank(value)) return false;
  Value = TFixed(value);
  return true;
}

// The key is the settlement code, then the currency. Gives null when the table or the row is
// absent, which FixedOf then reads as no limit.
TVyxRecord* LimitRow(TVyxStore* Store, const QString& SettleCode, const QString& CurrCode) {
  TVyxTable* limits = TableOf(Store, kLimitsTable);
  return limits ? limits->Records()->Find({Variant(SettleCode), Variant(CurrCode)}) : nullptr;
}

// The RM_POSN row of the account's currency on Date; the first one when the
// table keeps several kinds of rows for that day.
TVyxRecord* RmPosnRow(TVyxStore* Store, const Variant& FirmID, const Variant& BankAccID, const QString& CurrCode,
                      rtl::TDateTime Date) {
  TVyxTable* posn = TableOf(Store, QStringLiteral("RM_POSN"));
  if (!posn) return nullptr;
  table::TVyxView* view = posn->DefaultView();
  // The values must stand in the order of the column list. The date is floored because a TDateTime
  // carries the time of day in its fraction, and the search is for a whole day.
  const int found = view->Find({FirmID, BankAccID, Variant(CurrCode), Variant::FromDate(std::floor(Date))},
                               QStringLiteral("FIRMID,BANKACCID,ASSET,DATE"));
  return found >= 0 ? (*view->Records())[found] : nullptr;
}

// The position tag under which PlannedCovered looks up POSITIONS. SUR, like any currency not named
// here, gets UTSR.
QString DepositPositionTag(const QString& CurrCode) {
  if (CurrCode == QLatin1String("USD")) return QStringLiteral("UTSD");
  if (CurrCode == QLatin1String("EUR")) return QStringLiteral("UTSE");
  if (CurrCode == QLatin1String("CNY")) return QStringLiteral("UTSY");
  return QStringLiteral("UTSR");
}

QString LimitText(const TFixed& Value) {
  return table::FixedToStrF(Value, rtl::FormatSettings(), true, 2);
}

QString Text(const char* Key) { return foundation::ConstText(QLatin1String(Key)); }

void Warn(QWidget* Parent, const QString& Main, const QString& Details) {
  forms::TaskMessageDlgFor(Parent, Main, forms::mtWarning, {forms::mrClose}, 0, forms::mrClose, nullptr, Details);
}

}  // namespace

// ---- TCcpDepositValidator ----

TCcpDepositValidator::TBreachKind TCcpDepositValidator::BreachKind() { return State().Breach; }
// Empty when the latest computation met no limit; otherwise the settlement code whose limit was
// the tightest.
QString TCcpDepositValidator::BreachSettleCode() { return State().BreachCode; }

// Gives 0 both for a code outside kCodes and for a code whose date has not been read.
rtl::TDateTime TCcpDepositValidator::SettleDateOf(const QString& SettleCode) {
  for (int i = 0; i < 3; ++i)
    if (SettleCode == QLatin1String(kCodes[i])) return State().SettleDates[i];
  return 0;
}

// Drops the settlement dates, the session date and the breach together, so that nothing of the
// previous session is left for the next computation.
void TCcpDepositValidator::SessionOpened() { State() = TDepositState(); }

// Brings the dates and the limits table up to date before they are read; the computation and the
// dialog both start with it. It leaves the breach alone.
void TCcpDepositValidator::Refresh(TVyxStore* Store) {
  TDepositState& state = State();
  state.TradeSessionDate = marketdata::FacadeTradeSessionDate();
  if (TVyxTable* codes = TableOf(Store, QStringLiteral("SETTLECODES")))
    for (int i = 0; i < 3; ++i) {
      TVyxRecord* row = codes->Records()->Find({Variant(QString::fromLatin1(kCodes[i]))});
      const Variant date = row ? row->GetDataN(QStringLiteral("SETTLEDATE")) : Variant();
      // A row with a blank date resets the date to 0, while an absent row or table keeps the date
      // read earlier.
      if (row) state.SettleDates[i] = Blank(date) ? 0 : date.ToDateTime();
    }
  if (marketdata::IIvraFacade* facade = marketdata::IvraFacade())
    if (TVyxTable* limits = TableOf(Store, kLimitsTable)) facade->LoadTableFromCache(limits);
}

// The covered amount planned for Date. It looks for an RM_POSN row on that day, then one day
// earlier at a time down to the session date, and the first row found decides. With Date on the
// 10th and the session on the 8th it tries the 10th, 9th and 8th. If none has a row, the planned
// position in POSITIONS is used, and zero if that is absent too.
TFixed TCcpDepositValidator::PlannedCovered(TVyxStore* Store, const Variant& FirmID, const Variant& BankAccID,
                                            const QString& CurrCode, rtl::TDateTime Date) {
  const rtl::TDateTime sessionDate = std::floor(State().TradeSessionDate);
  for (rtl::TDateTime day = std::floor(Date);; day -= 1) {
    if (TVyxRecord* row = RmPosnRow(Store, FirmID, BankAccID, CurrCode, day)) {
      TFixed covered = TFixed::Zero();
      // PLANNEDCOVEREDSELLLIMIT is read only when PLANNEDCOVERED has no value. If both are blank
      // the answer is zero; the search does not go on to an earlier day, because the row itself
      // was found.
      if (!FixedOf(row, "PLANNEDCOVERED", covered)) FixedOf(row, "PLANNEDCOVEREDSELLLIMIT", covered);
      return covered;
    }
    // Without a session date there is no earlier day to stop at: the day
    // itself is all that is tried.
    if (sessionDate <= 0 || day - 1 < sessionDate) break;
  }
  TVyxTable* positions = TableOf(Store, QStringLiteral("POSITIONS"));
  // The key order is firm, currency, position tag, bank account; here the account comes last,
  // unlike in the RM_POSN search.
  TVyxRecord* row = positions ? positions->Records()->Find({FirmID, Variant(CurrCode),
                                                            Variant(DepositPositionTag(CurrCode)), BankAccID})
                              : nullptr;
  TFixed planned = TFixed::Zero();
  FixedOf(row, "PLANNEDPOS", planned);
  return planned;
}

// The same computation on the main window's store, for callers that have none of their own.
TFixed TCcpDepositValidator::GetMaxOrderValue(const Variant& FirmID, const Variant& BankAccID,
                                              rtl::TDateTime SettleDate, rtl::TDateTime ReturnDate,
                                              const QString& SettleCode, const QString& CurrCode) {
  return GetMaxOrderValue(MainStore(), FirmID, BankAccID, SettleDate, ReturnDate, SettleCode, CurrCode);
}

TFixed TCcpDepositValidator::GetMaxOrderValue(TVyxStore* Store, const Variant& FirmID, const Variant& BankAccID,
                                              rtl::TDateTime SettleDate, rtl::TDateTime ReturnDate,
                                              const QString& SettleCode, const QString& CurrCode) {
  // Refresh comes first because the walk below compares the settlement dates it reads.
  Refresh(Store);
  TDepositState& state = State();
  // Cleared before any limit is looked at, so that a result of kNoLimit goes with bkNone and not
  // with the limit of an earlier order.
  state.Breach = bkNone;
  state.BreachCode.clear();
  TFixed result = kNoLimit;
  TFixed orderLimit;
  if (FixedOf(LimitRow(Store, SettleCode, CurrCode), "ORDERLIMIT", orderLimit)) {
    TFixed used = TFixed::Zero();
    // Without a row for the settlement day nothing is added and the order limit stands as it is.
    // Blank columns count as zero.
    if (TVyxRecord* row = RmPosnRow(Store, FirmID, BankAccID, CurrCode, SettleDate))
      for (const char* column : {"BALANCE", "VALUEDEBIT", "VALUESELL"}) {
        TFixed term;
        if (FixedOf(row, column, term)) used = used + term;
      }
    // The three columns are added with their own signs. An order limit of 1000 with BALANCE 200,
    // VALUEDEBIT -300 and VALUESELL 0 leaves 900. The result may fall below zero, and then no
    // positive order value passes.
    result = orderLimit + used;
    state.Breach = bkOrderLimit;
    state.BreachCode = SettleCode;
  }
  // Planned limits are checked from the order's own settlement code up to the first later code
  // whose date is on or after ReturnDate. An order at Y0 that returns on the date of Y2 is checked
  // at Y0 and Y1. The order's own code is checked whatever its date, and a code outside kCodes
  // starts no walk at all.
  bool walking = false;
  for (int i = 0; i < 3; ++i) {
    const QString code = QString::fromLatin1(kCodes[i]);
    if (code == SettleCode)
      walking = true;
    else if (state.SettleDates[i] >= ReturnDate)
      walking = false;
    if (!walking) continue;
    TFixed plannedLimit;
    // A blank planned limit skips this code only; the later ones are still checked.
    if (!FixedOf(LimitRow(Store, code, CurrCode), "PLANNEDLIMIT", plannedLimit)) continue;
    // The covered amount has to stay at or above the planned limit. With 500 covered, a limit of
    // 200 leaves 300 for the order, and a limit of -200 leaves 700.
    const TFixed residual = PlannedCovered(Store, FirmID, BankAccID, CurrCode, state.SettleDates[i]) - plannedLimit;
    // Strictly less, so of two equal residuals the one found first keeps its name in the message:
    // the order limit before a planned one, an earlier code before a later one.
    if (residual < result) {
      result = residual;
      state.Breach = bkPlannedLimit;
      state.BreachCode = code;
    }
  }
  return result;
}

// Takes the limit's name and settlement code from the shared state, not from its arguments, so
// Limit must come from the latest GetMaxOrderValue.
QString TCcpDepositValidator::LimitBreachText(const TFixed& Limit, const QString& Currency) {
  const TDepositState& state = State();
  const QString name = state.Breach == bkOrderLimit     ? Text("CcpDepositLimitOrders")
                       : state.Breach == bkPlannedLimit ? Text("CcpDepositLimitPlanned")
                                                        : QString();
  return rtl::Format(Text("CcpDepositLimitValue"), name, state.BreachCode, LimitText(Limit), Currency);
}

void TCcpDepositValidator::ShowLimitBreachError(QWidget* APopupParent, const TFixed& Limit, const QString& Currency) {
  // No limit produced the residual: the value is beyond what any limit can
  // hold, and a message naming no limit would not tell the user why.
  if (State().Breach == bkNone) {
    Warn(APopupParent, Text("CcpDepositValueTooLarge"),
         rtl::Format(Text("CcpDepositValueTooLargeText"), LimitText(Limit), Currency));
    return;
  }
  Warn(APopupParent, Text("CcpDepositLimitBreached"), LimitBreachText(Limit, Currency));
}

// ---- TdlgCcpDepositLimits ----

TdlgCcpDepositLimits::TdlgCcpDepositLimits(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
  setObjectName(QStringLiteral("dlgCcpDepositLimits"));
  SetCaption(QStringLiteral("Deposit in CCP Operation Limits"));
  resize(404, 456);
  auto header = [this](const char* Name, const QString& Caption, QRect Bounds) {
    auto* label = new QLabel(Caption, this);  // owned by the dialog
    label->setObjectName(QLatin1String(Name));
    label->setGeometry(Bounds);
    label->setWordWrap(true);
    return label;
  };
  lbSettleCode = header("lbSettleCode", QStringLiteral("Settl. code, currency"), {12, 8, 120, 32});
  lbOrderLimit = header("lbOrderLimit", QStringLiteral("Order limit"), {136, 8, 124, 32});
  lbPlannedLimit = header("lbPlannedLimit", QStringLiteral("Planned T+ limit"), {268, 8, 124, 32});
  // Addresses of the named members, so that the loop can fill them by row and column. Column 0 is
  // the order limit and column 1 the planned limit, as in fEdits.
  controls::TZarelNumberEdit** members[kRows][2] = {
      {&neY0RubOrderLimit, &neY0RubPlannedLimit}, {&neY1RubOrderLimit, &neY1RubPlannedLimit},
      {&neY2RubOrderLimit, &neY2RubPlannedLimit}, {&neY0UsdOrderLimit, &neY0UsdPlannedLimit},
      {&neY1UsdOrderLimit, &neY1UsdPlannedLimit}, {&neY2UsdOrderLimit, &neY2UsdPlannedLimit},
      {&neY0EurOrderLimit, &neY0EurPlannedLimit}, {&neY1EurOrderLimit, &neY1EurPlannedLimit},
      {&neY2EurOrderLimit, &neY2EurPlannedLimit}, {&neY0CnyOrderLimit, &neY0CnyPlannedLimit},
      {&neY1CnyOrderLimit, &neY1CnyPlannedLimit}, {&neY2CnyOrderLimit, &neY2CnyPlannedLimit}};
  QWidget* previous = nullptr;
  for (int r = 0; r < kRows; ++r) {
    // Rows are 30 pixels apart. Row 11, the last one listed, starts at 374 and its edits end at
    // 397, clear of the buttons at 420; another row would need a taller dialog and lower buttons.
    const int y = 44 + r * 30;
    auto* caption = new QLabel(QString::fromLatin1(kLimitRows[r].Caption), this);  // owned by the dialog
    caption->setObjectName(QStringLiteral("lbRow%1").arg(r));
    caption->setGeometry(12, y + 3, 120, 17);
    for (int c = 0; c < 2; ++c) {
      auto* edit = new controls::TZarelNumberEdit(this);  // owned by the dialog
      edit->setObjectName(QLatin1String(c == 0 ? kLimitRows[r].OrderEdit : kLimitRows[r].PlannedEdit));
      edit->SetFormat(controls::nefFixed);
      edit->SetPrecision(2);
      edit->SetIncrement(1000);
      edit->SetMaxLength(16);
      // A planned limit may lie below zero: the covered amount must then
      // stay that far above it.
      if (c == 1) {
        controls::TNumberEditOptions options = edit->Options();
        options.Include(controls::neoNegativeAllowed);
        edit->SetOptions(options);
      }
      edit->setGeometry(c == 0 ? 136 : 268, y, 124, 23);
      // All the edits share this one handler, in spite of its name, because a change in any of
      // them has the same effect.
      edit->OnChange = [this](QObject*) { neY0RubOrderLimitChange(); };
      *members[r][c] = edit;
      fEdits[r][c] = edit;
      // Tab goes across a row, from order limit to planned limit, and then down to the next row.
      // After the loop previous holds the last edit, from which the order goes on to the buttons.
      if (previous) QWidget::setTabOrder(previous, edit);
      previous = edit;
    }
  }
  Apply = new QPushButton(QStringLiteral("Apply"), this);  // owned by the dialog
  Apply->setObjectName(QStringLiteral("Apply"));
  Ok()->setText(QStringLiteral("OK"));
  Cancel()->setText(QStringLiteral("Cancel"));
  Apply->setGeometry(154, 420, 75, 25);
  Ok()->setGeometry(236, 420, 75, 25);
  Cancel()->setGeometry(318, 420, 75, 25);
  QWidget::setTabOrder(previous, Apply);
  QWidget::setTabOrder(Apply, Ok());
  QWidget::setTabOrder(Ok(), Cancel());
  connect(Apply, &QPushButton::clicked, this, [this] { forms::Reported([this] { ApplyClick(); }); });
  // The dialog edits a local table: OK stores and closes, it submits nothing.
  Ok()->disconnect(this);
  // Connected after the disconnect, which would otherwise drop this connection too, as the dialog
  // is its context object.
  connect(Ok(), &QPushButton::clicked, this, [this] { forms::Reported([this] { OkClick(); }); });
}

TdlgCcpDepositLimits::~TdlgCcpDepositLimits() = default;

void TdlgCcpDepositLimits::FormCreate() {
  TdlgBaseHB::FormCreate();
  for (QLabel* label : {lbSettleCode, lbOrderLimit, lbPlannedLimit}) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
  }
  // Gives the new edits their thousands separators at once, without waiting for a change of
  // settings.
  SettingsChanged();
}

void TdlgCcpDepositLimits::UpdateActions() {
  TdlgBaseHB::UpdateActions();
  // Enabled only while the edits hold a change that has not been stored.
  Apply->setEnabled(fModified);
}

void TdlgCcpDepositLimits::SettingsChanged() {
  TdlgBaseHB::SettingsChanged();
  foundation::THBSettingsManager* settings = foundation::HBSettings();
  // Without settings or a profile the edits show no separators.
  const bool thousands = settings && settings->Profile() && settings->Profile()->ThousandSeparators;
  for (controls::TZarelNumberEdit* edit : findChildren<controls::TZarelNumberEdit*>()) edit->SetThousands(thousands);
}

// The dialog's own store has precedence; the main window's is used only when the dialog has none.
// Loading and storing both go through here, so they work on the same table.
TVyxStore* TdlgCcpDepositLimits::LimitsStore() const {
  TVyxStore* store = Store();
  return store ? store : MainStore();
}

void TdlgCcpDepositLimits::DisplayParams(table::TVyxParams* Params) {
  TdlgBaseHB::DisplayParams(Params);
  TVyxStore* store = LimitsStore();
  TCcpDepositValidator::Refresh(store);
  // Filling the edits can raise their change handler; the flag keeps that from counting as a
  // change by the user.
  fLoading = true;
  for (int r = 0; r < kRows; ++r) {
    TVyxRecord* row = LimitRow(store, QLatin1String(kLimitRows[r].SettleCode), QLatin1String(kLimitRows[r].CurrCode));
    const char* columns[2] = {"ORDERLIMIT", "PLANNEDLIMIT"};
    for (int c = 0; c < 2; ++c) {
      TFixed value;
      // A limit without a value is shown as an empty edit, not as 0, because a limit of 0 does
      // restrict.
      if (FixedOf(row, columns[c], value))
        fEdits[r][c]->SetAsFixed(value);
      else
        fEdits[r][c]->clear();
    }
  }
  fLoading = false;
  fModified = false;
}

// Writes all rows, changed or not, so that afterwards the table has a row for each pair in
// kLimitRows, even one with both limits blank. Throws when the limits table is absent, before
// anything is written.
void TdlgCcpDepositLimits::GatherParams(table::TVyxParams* Params) {
  TdlgBaseHB::GatherParams(Params);
  TVyxStore* store = LimitsStore();
  TCcpDepositValidator::Refresh(store);
  TVyxTable* limits = TableOf(store, kLimitsTable);
  if (!limits) throw rtl::Exception(rtl::Format(QStringLiteral("The table %s is missing"), kLimitsTable));
  // An edit that is empty or not valid gives Null, which the computation reads as no limit; a
  // typed 0 is stored as a real limit of zero.
  auto value = [](controls::TZarelNumberEdit* Edit) {
    return Edit->Valid() && !Edit->text().trimmed().isEmpty() ? Variant(Edit->AsFixed()) : Variant::Null();
  };
  for (int r = 0; r < kRows; ++r) {
    const QString code = QLatin1String(kLimitRows[r].SettleCode), curr = QLatin1String(kLimitRows[r].CurrCode);
    const Variant order = value(fEdits[r][0]), planned = value(fEdits[r][1]);
    if (TVyxRecord* row = LimitRow(store, code, curr)) {
      row->Edit();
      row->SetDataN(QStringLiteral("ORDERLIMIT"), order);
      row->SetDataN(QStringLiteral("PLANNEDLIMIT"), planned);
      row->Post();
      continue;
    }
    // The two key columns are filled before the row is added, since LimitRow finds rows by them.
    TVyxRecord* row = limits->NewRow(false);
    row->SetDataN(QStringLiteral("SETTLECODE"), Variant(code));
    row->SetDataN(QStringLiteral("CURRCODE"), Variant(curr));
    row->SetDataN(QStringLiteral("ORDERLIMIT"), order);
    row->SetDataN(QStringLiteral("PLANNEDLIMIT"), planned);
    limits->Records()->Add(row);
  }
  fModified = false;
}

// If GatherParams throws, the modal result is not set, so the dialog stays open with its edits and
// still counts as modified.
void TdlgCcpDepositLimits::OkClick() {
  table::TVyxParams none;
  GatherParams(&none);
  SetModalResult(forms::mrOk);
}

// Stores as OK does but sets no modal result, so the user can go on editing; Apply is then
// disabled until the next change.
void TdlgCcpDepositLimits::ApplyClick() {
  table::TVyxParams none;
  GatherParams(&none);
}

void TdlgCcpDepositLimits::neY0RubOrderLimitChange() {
  if (!fLoading) fModified = true;
}

void RegisterCcpDepositLimitsDialog() {
  // The static's initializer runs at the first call only, so the function may be called as often
  // as needed.
  static const bool registered = [] {
    transactions::RegisterHBDialog<TdlgCcpDepositLimits>(QLatin1String(TdlgCcpDepositLimits::kClassName));
    return true;
  }();
  (void)registered;
}

int ShowCcpDepositLimits(QObject* Owner, TVyxStore* Store) {
  // The dialog is created by its class name, so the class has to be registered before that.
  RegisterCcpDepositLimitsDialog();
  if (!Store) Store = MainStore();
  transactions::TdlgBaseHB* dialog = transactions::CreateHBDialog(QLatin1String(TdlgCcpDepositLimits::kClassName),
                                                                  Owner, nullptr, Store, nullptr, transactions::dmEnter);
  table::TVyxParams none;
  dialog->RestoreParams(&none);
  return dialog->ShowModal();
}

// ---- TCcpDepositLimitValidator ----

TCcpDepositLimitValidator::TCcpDepositLimitValidator()
    : TTransactionValidator(
          transactions::TTransactionValidatorModes{transactions::tvmInteractive, transactions::tvmBatch}) {}

// Gives mrYes to let the order pass and mrNo to stop it; each mrNo follows a warning. The checks
// run in the order security, value, account, limit, and the first one that fails ends the work.
int TCcpDepositLimitValidator::Validate(transactions::TValidationManager* Manager, const QString& Transaction,
                                        table::TVyxParams* Params, transactions::TTransactionValidatorMode Mode) {
  TTransactionValidator::Validate(Manager, Transaction, Params, Mode);
  // Only firms of the corporate kind are held to these limits; for others nothing is looked up and
  // nothing is shown.
  if (!Params || foundation::AccessManager().FirmKind() != foundation::fkCorporate) return forms::mrYes;
  QWidget* parent = Manager ? Manager->PopupParent() : nullptr;
  TVyxStore* store = Manager && Manager->Store() ? Manager->Store() : MainStore();
  auto param = [Params](const char* Name) { return Params->Get(QLatin1String(Name)); };
  // A corporate client's order whose security or account is unknown cannot be
  // held to the limit; letting it through would skip the check altogether.
  const QString board = param("SECBOARD").ToString().trimmed(), code = param("SECCODE").ToString().trimmed();
  // Without a manager no security can be found, so such an order is refused as one with an unknown
  // security.
  TVyxRecord* security = Manager ? Manager->FindSecurity(board, code) : nullptr;
  if (!security) {
    Warn(parent, Text("CcpDepositLimitUnchecked"), rtl::Format(Text("CcpDepositUnknownSecurity"), board, code));
    return forms::mrNo;
  }
  // The order's value: the one-click frame's hint, else the value the order
  // carries, else the value of its lots.
  TFixed value;
  bool known = false;
  // The first parameter that is not blank decides, and a value of 0 counts as given. With a hint
  // of 500 and an order value of 700 the check uses 500.
  for (const char* name : {"REPOORDERVALUEHINT", "REPOORDERVALUE"}) {
    const Variant given = param(name);
    if (Blank(given)) continue;
    value = TFixed(given);
    known = true;
    break;
  }
  if (!known) {
    const Variant lots = param("QUANTITY");
    if (Blank(lots)) return forms::mrYes;  // nothing is placed
    // The manager's table comes first, then the market's. CcpRepoLotsValue is called even if
    // neither is there, and when it reports failure the order is refused instead of being checked
    // with a value of 0.
    marketdata::TSecuritiesTable* securities = Manager ? Manager->Securities() : nullptr;
    if (!securities)
      if (marketdata::IIvraFacade* facade = marketdata::IvraFacade(); facade && facade->Market())
        securities = facade->Market()->Securities();
    double lotsValue = 0;
    if (!CcpRepoLotsValue(securities, security, lots.ToInt64(), lotsValue)) {
      Warn(parent, Text("CcpDepositLimitUnchecked"), Text("CcpDepositUnknownValue"));
      return forms::mrNo;
    }
    value = TFixed(lotsValue);
  }
  // The firm of the trading account has precedence over the order's FIRMID, and the connection's
  // own firm is the last resort. It is part of the key in TRDACC, so the choice decides which
  // account row, and through it which bank account, is checked.
  Variant firm = param("TRDACCFIRMID");
  if (Blank(firm)) firm = param("FIRMID");
  if (Blank(firm))
    if (auto* manager = dynamic_cast<connection::TIvraManager*>(marketdata::IvraFacade())) firm = manager->FirmID();
  const Variant account = param("ACCOUNT");
  TVyxTable* trdAcc = TableOf(store, QStringLiteral("TRDACC"));
  TVyxRecord* accountRow = trdAcc && !Blank(account) ? trdAcc->Records()->Find({account, firm}) : nullptr;
  if (!accountRow) {
    Warn(parent, Text("CcpDepositLimitUnchecked"),
         rtl::Format(Text("CcpDepositUnknownAccount"), Blank(account) ? QString() : account.ToString(),
                     Blank(firm) ? QString() : firm.ToString()));
    return forms::mrNo;
  }
  const Variant bankAcc = accountRow->GetDataN(QStringLiteral("BANKACCID"));
  // Gives 0 for an absent column or a blank date. A return date of 0 ends the planned-limit walk
  // right after the order's own settlement code, as any later code's date is then on or after it.
  auto date = [security](const char* Column) {
    table::TVyxColumn* column = security->Table()->Columns()->Find(QLatin1String(Column));
    const Variant v = column ? security->GetDataC(column) : Variant();
    return Blank(v) ? 0.0 : v.ToDateTime();
  };
  // Trimmed because the code is compared whole with kCodes and, like the currency, serves as a key
  // of the limits table.
  const QString settleCode = security->GetDataN(QStringLiteral("SETTLECODE")).ToString().trimmed();
  const QString currency = security->GetDataN(QStringLiteral("CURRENCYID")).ToString().trimmed();
  const TFixed residual = TCcpDepositValidator::GetMaxOrderValue(store, firm, bankAcc, date("SETTLEDATE1"),
                                                                 date("SETTLEDATE2"), settleCode, currency);
  // An order equal to the residual passes: with 300 left, 300 is accepted and 301 refused.
  if (!(value > residual)) return forms::mrYes;
  // The user sees the currency's text where the table has one, and its code where the column is
  // absent or empty. The limits themselves are looked up by the code.
  table::TVyxColumn* currencyText = security->Table()->Columns()->Find(QStringLiteral("CURRENCYID.TEXT"));
  const QString shown = currencyText ? security->GetDataC(currencyText).ToString() : QString();
  TCcpDepositValidator::ShowLimitBreachError(parent, residual, shown.isEmpty() ? currency : shown);
  return forms::mrNo;
}

// Registers a factory under the class name; each call of it makes a new validator, owned by the
// caller.
void RegisterCcpDepositLimitValidator() {
  SetValidatorClass(QStringLiteral("TCcpDepositLimitValidator"),
                    [] { return std::make_unique<TCcpDepositLimitValidator>(); });
}

}  // namespace edition
