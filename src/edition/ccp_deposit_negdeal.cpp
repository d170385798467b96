/*
 * Runs the order-entry dialog for a CCP REPO deposit, plus a variant that answers a request for
 * quotes. The user gives lots or a money value; Recalculate converts between them through
 * ConvertDepositValue and refreshes the return value, started by frame changes, the value edit,
 * its button or a retry timer. The settle code and the term give both leg dates, which feed the
 * order, its maximum quantity and the residual from TCcpDepositValidator. FormCreate must run
 * before parameters are displayed or gathered, because it creates the list that keeps a received
 * deal's figures.
 */
#include "edition/ccp_deposit_negdeal.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <algorithm>

#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "edition/buy_sell_layout.h"
#include "edition/ccp_deposit_limits.h"
#include "edition/ccp_repo_info.h"
#include "edition/ccp_repo_params.h"
#include "edition/cp_firm_frame.h"
#include "edition/ext_repo_negdeal.h"
#include "edition/max_order_qty.h"
#include "edition/order_frames.h"
#include "edition/positions_module.h"
#include "edition/repo2_frames.h"
#include "elements/account_frames.h"
#include "elements/client_code_frame.h"
#include "elements/chooser_frames.h"
#include "elements/commission_frames.h"
#include "elements/frame_helpers.h"
#include "elements/instrument_frames.h"
#include "elements/reference_frames.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/tables/bit_masks.h"
#include "foundation/text/message_catalogue.h"
#include "marketdata/reference/settle_codes.h"
#include "risk/risk_consts.h"
#include "rtl/delegate.h"
#include "rtl/format.h"
#include "rtl/number_format.h"
#include "rtl/scope_guard.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "transactions/frame_routines.h"
#include "transactions/quantity_frames.h"
#include "transactions/repo_leg_frame.h"
#include "transactions/security_frame.h"
#include "transactions/settle_code_frame.h"

namespace edition {

using rtl::Variant;
using table::TVyxRecord;

namespace {

// The default name; FormCreate leaves a name already set on the request-for-quotes variant alone.
const QString kTransName = QStringLiteral("CCP_REPO_NEGDEAL");
const QString kDepositMarket = QStringLiteral("GCDP");
// Deposits settle on "Y0" .. "Y2"; a same-day REPO code is no deposit.
const QString kNoDepositSettleCode = QStringLiteral("T0");
// DisplayParams spells the same parameter as a literal in its list of preserved names, so the two
// must change together.
const QString kRepoOrderValue = QStringLiteral("REPOORDERVALUE");
// The text colour of the deposit value edit.
constexpr QRgb kValueTextColor = 0xFFA9A9A9;

// A missing edit and an edit without a valid number count alike, so callers may read the number
// straight after this test.
bool Holds(const controls::TZarelNumberEdit* Edit) { return Edit && Edit->Valid(); }

// The return value as the deposit order shows it: two decimals, no separators.
QString Money(double Value) { return rtl::FormatFloat(QStringLiteral("0.00"), (long double)Value); }

// Without the positions module or a row the answer is no, so the account filter then refuses the
// row instead of letting an unchecked account through.
bool IsDeposit(TVyxRecord* Row) {
  TmdlPositions* positions = TmdlPositions::Instance();
  return positions && Row && positions->IsDepositAccount(Row);
}

// The term lookup's days, 0 for a term without a key.
int TermDays(const TfrmTransElemRepo2Float* Repo2) {
  const Variant term = Repo2->lcTerm->KeyValue();
  return term.IsNull() || term.IsEmpty() ? 0 : int(term.ToInt64());
}

}  // namespace

// ---- Construction ----

TdlgTransCcpDepositNegdeal::TdlgTransCcpDepositNegdeal(const transactions::TTransactionDialogArgs& Args)
    : TdlgBaseHBBuySell(Args) {
  setObjectName(QStringLiteral("dlgTransCcpDepositNegdeal"));
  // The trailing blank is the caption's own.
  SetCaption(QStringLiteral("Enter Deposit in CCP Negdeal "));
  QWidget* panel = BuySell;
  // Created in tab order: the security, the counterparty and the settle code
  // on top, the first leg left and the second right, the accounts below.
  frmSec = WithName(new elements::TfrmTransElemSecSettlA(panel), "frmSec");  // owned by the tab control, as below
  frmCpFirm = WithName(new TfrmTransElemKvFirm(panel), "frmCpFirm");
  frmSettleCode = WithName(new elements::TfrmTransElemSettleCodeA(panel), "frmSettleCode");
  Repo1 = NewGroup(panel, "Repo1", QStringLiteral(" REPO trade first part "));
  frmQty = WithName(new TfrmTransElemQtyC(Repo1), "frmQty");  // owned by the group, as below
  DepositValue = elements::AddFrameLabel(Repo1, "DepositValue", QStringLiteral("Deposit value:"), QRect(8, 96, 74, 17));
  edValue = WithName(new controls::TZarelNumberEdit(Repo1), "edValue");
  // A provisional place: PlaceFrames moves the edit once the real frame sizes are known, at the
  // end of the constructor and again after FormCreate.
  edValue->setGeometry(84, 92, 118, 23);
  edValue->SetFormat(controls::nefFixed);
  edValue->SetPrecision(2);
  edValue->SetMaxLength(16);
  edValue->SetOptions(controls::TNumberEditOptions{controls::neoNoSpin});
  ValueToQty = WithName(new QPushButton(QStringLiteral("-> qty"), Repo1), "ValueToQty");
  ValueToQty->setToolTip(QStringLiteral("Calculate quantity from value"));
  // The button takes no focus, so a click leaves the focus in the value edit and does not set off
  // the edit's exit recalculation ahead of the click's own.
  ValueToQty->setFocusPolicy(Qt::NoFocus);
  ValueToQty->setGeometry(212, 92, 56, 23);
  Currency = elements::AddFrameLabel(Repo1, "Currency", QStringLiteral("Currency:"), QRect(8, 119, 260, 17));
  frmRepo2 = WithName(new TfrmTransElemRepo2Float(panel), "frmRepo2");  // owned by the tab control, as below
  frmFullCovered = WithName(new TfrmTransElemFullCovered(panel), "frmFullCovered");
  ReturnValue = elements::AddFrameLabel(panel, "ReturnValue", QStringLiteral("Return value:"), QRect(303, 256, 260, 17));
  RiskParams = NewGroup(this, "RiskParams", QStringLiteral(" Risk parameters "));  // owned by the dialog, as below
  frmCcpRepoInfo = WithName(new TfrmTransElemCcpRepoInfo(RiskParams), "frmCcpRepoInfo");  // owned by the group
  RiskParams->hide();
  frmTrdAcc = WithName(new elements::TfrmTransElemTrdAccGroup(this), "frmTrdAcc");  // owned by the dialog, as below
  frmRef = WithName(new elements::TfrmTransElemMatchRef(this), "frmRef");
  frmCommission = WithName(new elements::TfrmTransElemCommission(this), "frmCommission");

  edValue->OnChange = [this](controls::TCustomZarelNumberEdit*) { edValueChange(); };
  // The filter catches Enter and the loss of focus, which the change callback above does not
  // report.
  edValue->installEventFilter(this);
  connect(ValueToQty, &QPushButton::clicked, this, [this] { ValueToQtyClick(); });
  DepositValueTimer = new QTimer(this);  // owned by the dialog: it stops with it
  DepositValueTimer->setObjectName(QStringLiteral("DepositValueTimer"));
  // The dialog sets the interval, handles the timeout and stops the timer on destruction; starting
  // it is left to ConvertDepositValue, which receives the timer.
  DepositValueTimer->setInterval(kDepositValueRetryMs);
  connect(DepositValueTimer, &QTimer::timeout, this, [this] { DepositValueTimerTimer(); });
  PlaceFrames();
}

TdlgTransCcpDepositNegdeal::~TdlgTransCcpDepositNegdeal() {
  // The edit's and the timer's last signals must not reach a half-destroyed
  // dialog.
  fClosing = true;
  DepositValueTimer->stop();
  edValue->OnChange = nullptr;
  edValue->removeEventFilter(this);
}

void TdlgTransCcpDepositNegdeal::PlaceFrames() {
  // The designed places, widened where our frames are wider than designed.
  frmSec->move(12, 12);
  // The right column starts at 303 or 14 pixels past the security frame, whichever is further: a
  // frame 300 wide at x 12 gives 12 + 300 + 14 = 326.
  const int right = std::max(303, frmSec->x() + frmSec->width() + 14);
  frmCpFirm->move(right, 12);
  frmSettleCode->move(right, 39);
  // The group starts 8 pixels under the lower of the two top columns and not above 96: bottoms at
  // 80 and 110 give 118, bottoms at 60 and 70 give 96.
  const int top = std::max(96, std::max(frmSec->y() + frmSec->height(), frmSettleCode->y() + frmSettleCode->height()) + 8);
  frmQty->move(8, 31);
  const int valueTop = frmQty->y() + frmQty->height() + 6;
  DepositValue->setGeometry(8, valueTop + 4, 90, 17);
  edValue->move(100, valueTop);
  ValueToQty->move(edValue->x() + edValue->width() + 8, valueTop);
  Currency->move(8, valueTop + 27);
  // The group has to hold the quantity frame as well as the value row with its button, so the
  // widest demand wins, with 277 as the floor.
  const int firstWidth = std::max({277, frmQty->width() + 16, ValueToQty->x() + ValueToQty->width() + 8});
  Repo1->setGeometry(8, top, firstWidth, std::max(189, Currency->y() + Currency->height() + 8));
  frmRepo2->move(Repo1->x() + firstWidth + 10, top - 1);
  frmFullCovered->move(frmSec->x() + frmSec->width() + 2, frmSec->y() + 2);
  ReturnValue->setGeometry(frmRepo2->x() + 8, frmRepo2->y() + frmRepo2->height() + 4, 260, 17);
  const int width = std::max(573, frmRepo2->x() + frmRepo2->width() + 12);
  // Measured from the taller of the two legs, since the return value line on the right can end
  // lower than the first group. PlaceBuySellTabs gets this height, and the account frames are
  // stacked from it.
  const int bottom = std::max(Repo1->y() + Repo1->height(), ReturnValue->y() + ReturnValue->height()) + 36;
  RiskParams->move(width - 120, bottom + 40);
  PlaceBuySellTabs(this, width, bottom);
  // StackFrames gives back the height at which the stack ends, and the buttons are placed from
  // there, so the frames have to be stacked first.
  const int below = StackFrames({frmTrdAcc, frmRef, frmCommission}, 8, bottom + 8);
  PlaceBuySellButtons(this, width, below);
}

QString TdlgTransCcpDepositNegdeal::DefaultTransName() { return kTransName; }

void TdlgTransCcpDepositNegdeal::FormCreate() {
  // 1. The request module may have named the transaction already.
  if (!dynamic_cast<TdlgTransRfqAcceptCcpDeposit*>(this) || TransactionName().isEmpty())
    SetTransactionName(kTransName);
  // 2. The deposit boards of CCP REPO deals, for every user.
  frmSec->OrderMethods().Add(kCcpRepoNegdealMethods, foundation::mmAnyBitSet);
  frmSec->SetShowCurrencyID(true);
  // Together with the method bits above this narrows the boards to the deposit market; both are
  // set before the base class's FormCreate runs.
  frmSec->BoardsFilter()->Put(QStringLiteral("MARKETID"), Variant(kDepositMarket));
  // 3.
  frmSettleCode->SetOnAccept(
      rtl::MakeDelegate<TdlgTransCcpDepositNegdeal>(this, &TdlgTransCcpDepositNegdeal::SettleCodeFilter));
  // 4. The second leg is needed; a packet line may leave the lots to the value.
  frmRepo2->SetRequireValue(transactions::rvNotNull);
  frmRepo2->SetRepoMode(risk::TCommissionManager::rfCcpRepo);
  if (Mode() == transactions::dmPacket) frmQty->SetRequireValue(transactions::rvAny);
  // 5. Money is placed from deposit accounts only.
  frmTrdAcc->TrdAccOnAccept =
      rtl::MakeDelegate<TdlgTransCcpDepositNegdeal>(this, &TdlgTransCcpDepositNegdeal::DepositAccountFilter);
  // 6. The commission of a negotiated CCP REPO deal on its rate and value.
  frmCommission->RepoMode = risk::TCommissionManager::rfCcpRepo;
  frmCommission->IsNegdeal = true;
  // The commission query looks at PRICE and VALUE, while this deal carries a rate and a REPO
  // value, so they are copied over: a rate of 15 and a value of 1000000 become PRICE 15 and VALUE
  // 1000000.
  frmCommission->OnCommissionQuery = [](elements::TfrmTransElemCommission*, table::TVyxParams* Params) {
    if (!Params) return;
    Params->Put(QStringLiteral("PRICE"), Params->Get(QStringLiteral("REPORATE")));
    Params->Put(QStringLiteral("VALUE"), Params->Get(kRepoOrderValue));
  };
  // 7. The first tab places ("S"), the second withdraws ("B"); a withdrawal
  // is entered only as the answer to a deal received.
  QTabBar* tabs = BuySellTabs;
  // The captions below are given by position, so the "S" tab has to stand first before they are
  // set; otherwise "Place" would label the withdrawing side.
  if (tabs->count() == 2 && GetBuySellTab(0) && GetBuySellTab(0)->BuySellCode() != u'S') tabs->moveTab(1, 0);
  tabs->setTabText(0, QStringLiteral("Place"));
  if (tabs->count() > 1) tabs->setTabText(1, QStringLiteral("Withdraw"));
  tabs->setCurrentIndex(0);
  // Runs from the last tab to the first, because removing a tab shifts the indexes after it. With
  // "S" at 0 and "B" at 1, tab 1 is removed and tab 0 is then checked and kept.
  if (Mode() != transactions::dmAccept && Mode() != transactions::dmCpEdit)
    for (int i = tabs->count() - 1; i >= 0; --i)
      if (const transactions::TBuySellTab* tab = GetBuySellTab(i); tab && tab->BuySellCode() == u'B')
        tabs->removeTab(i);
  // 8.
  fPreservedParams = std::make_unique<table::TVyxParams>();
  // The list of preserved parameters is created before this call because DisplayParams and
  // GatherParams use it without a null check.
  TdlgBaseHBBuySell::FormCreate();
  // Both prompts are copied once, and Recalculate builds its texts from the copies. Building on
  // the label's current text would append another currency or amount at each pass.
  fCurrencyPrompt = Currency->text();
  fReturnValuePrompt = ReturnValue->text();
  ApplyColors();
  UpdateValueEnabled();
  PlaceFrames();
}

void TdlgTransCcpDepositNegdeal::ApplyColors() {
  for (QLabel* label : {DepositValue, ReturnValue, Currency}) ColorInfo(label);
  QPalette palette = edValue->palette();
  palette.setColor(QPalette::Text, QColor::fromRgba(kValueTextColor));
  edValue->setPalette(palette);
  // Without settings or a profile the edit shows no thousands separators. SettingsChanged calls
  // this method again, so a changed option reaches an open dialog.
  foundation::THBProfile* profile = foundation::HBSettings() ? foundation::HBSettings()->Profile() : nullptr;
  edValue->SetThousands(profile && profile->ThousandSeparators);
}

void TdlgTransCcpDepositNegdeal::SettingsChanged() {
  TdlgBaseHBBuySell::SettingsChanged();
  ApplyColors();
}

void TdlgTransCcpDepositNegdeal::DepositAccountFilter(table::TVyxView*, TVyxRecord* Row, bool& Accept) {
  Accept = IsDeposit(Row);
}

void TdlgTransCcpDepositNegdeal::SettleCodeFilter(table::TVyxView*, TVyxRecord* Row, bool& Accept) {
  Accept = Row && table::AsString(Row, "SETTLECODE") != kNoDepositSettleCode;
}

// Null while the account lookup does not exist or has no current row; callers have to test for it.
TVyxRecord* TdlgTransCcpDepositNegdeal::AccountRow() const {
  return frmTrdAcc->lcTrdAcc ? frmTrdAcc->lcTrdAcc->CurrentRow() : nullptr;
}

// ---- Parameters ----

void TdlgTransCcpDepositNegdeal::DisplayParams(table::TVyxParams* Params) {
  TdlgBaseHBBuySell::DisplayParams(Params);
  if (!Params) return;
  // A received deal's own figures go back with the answer as they came.
  for (const char* name : {"REPOORDERVALUE", "STARTDISCOUNT", "MATCHREF"})
    if (const table::TVyxParam* given = Params->Find(QString::fromLatin1(name))) {
      // The copy belongs to the dialog's own list, so the figures outlive the caller's parameters
      // and GatherParams can still return them later.
      table::TVyxParam* copy = fPreservedParams->Add();
      copy->Assign(given);
      copy->SetVisible(false);
    }
}

void TdlgTransCcpDepositNegdeal::GatherParams(table::TVyxParams* Params) {
  const transactions::TDialogMode mode = Mode();
  const bool fromReceived =
      mode == transactions::dmAccept || mode == transactions::dmCpEdit || mode == transactions::dmPacket;
  // The kept figures go in before the base class gathers, so whatever the frames write under the
  // same names is written after them.
  if (fromReceived)
    for (int i = 0; i < fPreservedParams->Count(); ++i) {
      const table::TVyxParam* kept = fPreservedParams->GetItem(i);
      Params->Put(kept->Name(), kept->Value())->SetVisible(false);
    }
  TdlgBaseHBBuySell::GatherParams(Params);
  // The same number goes out under a name that depends on the mode: 77 becomes ACCEPTEDQUOTENO
  // when entering and ACCEPTEDORDERNO when accepting. The other modes do not send it.
  if (OrdinalNumberAssigned() && !OrdinalNumber().IsNull()) {
    if (mode == transactions::dmEnter)
      Params->Put(QStringLiteral("ACCEPTEDQUOTENO"), OrdinalNumber())->SetVisible(false);
    else if (mode == transactions::dmAccept)
      Params->Put(QStringLiteral("ACCEPTEDORDERNO"), OrdinalNumber())->SetVisible(false);
  }
  // The deal goes by its lots; the value is there for the checks only, and
  // the confirmation does not list it. A received deal's own value, kept
  // above, goes back unchanged instead.
  if (Holds(edValue) && !(fromReceived && fPreservedParams->Find(kRepoOrderValue))) {
    table::TVyxParam* value = Params->Put(kRepoOrderValue, Variant(edValue->AsFixed()));
    value->SetVisible(false);
    value->SetEnabled(false);
  }
}

// The checks go from the base class to the value's own rules to the deposit limit, and the first
// refusal ends them, so the user gets one message at a time. An edit without a valid number skips
// the value checks.
void TdlgTransCcpDepositNegdeal::Validate(table::TVyxParams* Params, bool& Ok) {
  TdlgBaseHBBuySell::Validate(Params, Ok);
  if (!Ok || !Holds(edValue)) return;
  const table::TFixed value = edValue->AsFixed();
  if (Mode() != transactions::dmPacket && !ValidateParameter(QStringLiteral("REPOVALUE"), Variant(value), Params)) {
    // Focus is moved only to an edit that can take it; it is disabled while no security is chosen.
    if (edValue->isEnabled() && edValue->isVisible()) edValue->setFocus();
    Ok = false;
    return;
  }
  // Comes back as kNoLimit while the settle code or the term is not chosen. The comparison is
  // strict: with a residual of 5000000.00 that same value passes and 5000000.01 is refused.
  const table::TFixed limit = MaxOrderValue();
  if (value > limit) {
    // The warning describes the limit recorded by the last GetMaxOrderValue call, so no other
    // residual may be asked for between the comparison and this line.
    TCcpDepositValidator::ShowLimitBreachError(this, limit, fCurrency);
    Ok = false;
  }
}

QString TdlgTransCcpDepositNegdeal::ConfirmPrompt() {
  return foundation::ConstText(QStringLiteral("ConfirmCcpDepositNegdeal"));
}

// ---- Frames ----

void TdlgTransCcpDepositNegdeal::SecurityChanged(TVyxRecord* SecRow) {
  TdlgBaseHBBuySell::SecurityChanged(SecRow);
  // A failure noted for the previous security says nothing about the new one, so the mark is
  // cleared before the recalculation below.
  fCalculationFailed = false;
  fCurrency.clear();
  if (TVyxRecord* sec = CurrentSecRow()) {
    // The display text serves the captions and the limit warning, with the plain code as a
    // fallback. MaxOrderValue reads the plain CURRENCYID itself, so this text must not be used as
    // a lookup key.
    fCurrency = table::AsString(sec, "CURRENCYID.TEXT");
    if (fCurrency.isEmpty()) fCurrency = table::AsString(sec, "CURRENCYID");
  }
  UpdateValueEnabled();
  Recalculate(false);
}

void TdlgTransCcpDepositNegdeal::FrameChanged(QObject* Frame, QObject* Control) {
  TdlgBaseHBBuySell::FrameChanged(Frame, Control);
  // Frames may report changes while the dialog is still being built or is already closing; the
  // members used below cannot be relied on then.
  if (!ControlsInitialized() || fClosing) return;
  const bool terms = Frame == frmRepo2 || Frame == frmSettleCode;
  // The term and the settle code affect the maximum, the value and the commission. The account
  // affects the maximum and the commission, and the lots affect the value and the commission but
  // not their own maximum.
  if (terms || Frame == frmTrdAcc) frmQty->UpdateMaxQty(true);
  if (terms || Frame == frmQty) Recalculate(false);
  if (terms || Frame == frmTrdAcc || Frame == frmQty) frmCommission->UpdateCommission(true);
}

void TdlgTransCcpDepositNegdeal::UpdateValueEnabled() {
  edValue->setEnabled(CurrentSecRow() != nullptr);
  // Reads the state set by the line above, so the order matters: the button needs a chosen
  // security and a valid number in the edit.
  ValueToQty->setEnabled(edValue->isEnabled() && Holds(edValue));
}

// ---- Events ----

void TdlgTransCcpDepositNegdeal::ValueToQtyClick() { Recalculate(true); }

// Typing only switches the button. The value is turned into lots by the button or Enter, so
// half-typed numbers do not change the quantity.
void TdlgTransCcpDepositNegdeal::edValueChange() { UpdateValueEnabled(); }

// Leaving the edit recalculates without taking the typed value as the source. That is skipped when
// the focus is on the button or still in the edit, so the typed number is there for the conversion
// to lots.
void TdlgTransCcpDepositNegdeal::edValueExit() {
  QWidget* focus = QApplication::focusWidget();
  if (focus == ValueToQty || focus == edValue) return;
  Recalculate(false);
}

void TdlgTransCcpDepositNegdeal::DepositValueTimerTimer() {
  // Cleared first so that the retry starts as a fresh attempt and not as one already marked
  // failed.
  fCalculationFailed = false;
  Recalculate(false);
}

bool TdlgTransCcpDepositNegdeal::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == edValue && !fClosing) {
    if (Event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(Event);
      // With the button disabled, Enter is not intercepted and goes on to the ordinary handling.
      if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && ValueToQty->isEnabled()) {
        ValueToQty->click();
        // The key is consumed here, so the Enter that converts the value does not also act as an
        // Enter for the rest of the dialog.
        return true;
      }
    } else if (Event->type() == QEvent::FocusOut) {
      // The event is not consumed: the edit still has to receive its own loss of focus.
      edValueExit();
    }
  }
  return TdlgBaseHBBuySell::eventFilter(Watched, Event);
}

// ---- Settle dates, the residual and the value ----

bool TdlgTransCcpDepositNegdeal::GetSettleDates(rtl::TDateTime& Date1, rtl::TDateTime& Date2,
                                                QString& SettleCode) const {
  // The result is true only when both a settle code and a term are chosen. The dates and the code
  // are filled in either case, but callers here drop them when the result is false.
  bool known = true;
  if (TVyxRecord* code = frmSettleCode->lcSettleCode->CurrentRow()) {
    const Variant date = code->GetDataN(QStringLiteral("SETTLEDATE"));
    Date1 = date.IsNull() || date.IsEmpty() ? 0 : date.ToDateTime();
    SettleCode = table::AsString(code, "SETTLECODE");
  } else {
    marketdata::IIvraFacade* facade = elements::FacadeOf(const_cast<TdlgTransCcpDepositNegdeal*>(this));
    // The trade session date stands in for the first date, or 0 without a facade, and the
    // security's own settle code stands in for the chosen one.
    Date1 = facade ? facade->TradeSessionDate() : 0;
    SettleCode = CurrentSecRow() ? table::AsString(CurrentSecRow(), "SETTLECODE") : QString();
    known = false;
  }
  if (frmRepo2->lcTerm->CurrentRow()) {
    // Dates count in days, so the term is simply added: a first date of 45000 and a term of 7 give
    // 45007.
    Date2 = Date1 + TermDays(frmRepo2);
  } else {
    Date2 = Date1;
    known = false;
  }
  return known;
}

table::TFixed TdlgTransCcpDepositNegdeal::MaxOrderValue() const {
  rtl::TDateTime date1 = 0, date2 = 0;
  QString code;
  // An unfinished choice is not held against any limit, so the user is not warned about a residual
  // for dates that are not yet known.
  if (!GetSettleDates(date1, date2, code)) return TCcpDepositValidator::kNoLimit;
  TVyxRecord* account = AccountRow();
  TVyxRecord* sec = CurrentSecRow();
  return TCcpDepositValidator::GetMaxOrderValue(
      Variant(Manager() ? Manager()->FirmID() : QString()),
      account ? account->GetDataN(QStringLiteral("BANKACCID")) : Variant(), date1, date2, code,
      sec ? table::AsString(sec, "CURRENCYID") : QString());
}

void TdlgTransCcpDepositNegdeal::Recalculate(bool FromValue) {
  // ConvertDepositValue works on both edits, and a change it makes can come back through
  // FrameChanged. The lock turns that nested call into a no-op instead of a loop.
  if (fCalculationLocked || fClosing || !ControlsInitialized()) return;
  fCalculationLocked = true;
  // Releases the lock on every way out, an exception included; a lock left set would stop all
  // later recalculations.
  rtl::ScopeGuard unlock([this] { fCalculationLocked = false; });
  double value1 = 0, value2 = 0;
  QString returnText;
  ConvertDepositValue(this, FromValue, edValue, frmQty->edQty, DepositValueTimer, fCalculationFailed, value1, value2,
                      [&](bool Succeeded) {
                        // The return amount needs a valid rate and a first value within MAX_VALUE;
                        // otherwise the text stays empty and the label falls back to its prompt.
                        if (Succeeded && Holds(frmRepo2->edRate) && value1 <= risk::MAX_VALUE)
                          returnText = Money(value2);
                        // Called while the lock is still held, so a Recalculate started from an
                        // override returns at once.
                        AfterCalculation(Succeeded, FromValue);
                      });
  if (!returnText.isEmpty()) {
    // With the prompt "Return value:", an amount of 1002876.712 and the currency "RUB" the label
    // reads "Return value: 1002876.71 RUB".
    ReturnValue->setText(rtl::Format(QStringLiteral("%s %s %s"), fReturnValuePrompt, returnText, fCurrency));
    ReturnValue->setToolTip(rtl::Format(QStringLiteral("%s %s"), returnText, fCurrency));
  } else {
    // Removes the amount of an earlier calculation, which would no longer match the inputs.
    ReturnValue->setText(fReturnValuePrompt);
    ReturnValue->setToolTip(QString());
  }
  Currency->setText(rtl::Format(QStringLiteral("%s %s"), fCurrencyPrompt, fCurrency));
  UpdateValueEnabled();
  frmRepo2->update();
}

void TdlgTransCcpDepositNegdeal::AfterCalculation(bool, bool) {}

// ---- IRMOrderCalculator ----

bool TdlgTransCcpDepositNegdeal::CanCalculate(risk::TRMCalculationType Kind) {
  TVyxRecord* account = AccountRow();
  // The lookups and the rate are needed for whichever figure is asked, so a gap in them refuses
  // every kind before the kinds are told apart.
  if (!CurrentSecRow() || !Holds(frmRepo2->edRate) || !frmRepo2->lcTerm->CurrentRow() ||
      !frmSettleCode->lcSettleCode->CurrentRow() || !account)
    return false;
  TmdlPositions* positions = TmdlPositions::Instance();
  const bool bankAcc = positions && positions->CanCalculateBankAcc(account, false);
  const bool positive = Holds(frmQty->edQty) && frmQty->edQty->AsInteger() > 0;
  // The maximum quantity can be asked for with no lots entered, since it is what suggests them.
  // The single limit and the commission describe a concrete order, so 0 lots refuse both.
  switch (Kind) {
    case risk::rmMaxQty: return frmQty->isEnabled() && bankAcc;
    case risk::rmMaxValue: return false;
    case risk::rmSingleLimit: return positive && bankAcc;
    case risk::rmCommission: return positive;
    default: return true;
  }
}

std::unique_ptr<risk::TRMOrder> TdlgTransCcpDepositNegdeal::CreateOrder(bool Flag) {
  rtl::TDateTime date1 = 0, date2 = 0;
  QString code;
  if (!GetSettleDates(date1, date2, code)) return nullptr;
  auto order = std::make_unique<risk::TRMOrder>(true, CurrentSecRow());
  try {
    order->RepoFlag = risk::TCommissionManager::rfCcpRepo;
    if (TVyxRecord* account = AccountRow()) order->SetAccount(account);
    order->BuySell = QChar(GetDirection());
    if (Holds(frmRepo2->edRate)) order->RepoRate = frmRepo2->edRate->AsFloat();
    if (Holds(frmQty->edQty)) order->Qty = frmQty->edQty->AsInteger();
    if (Holds(edValue)) order->Value = edValue->AsFloat();
    order->Discount = frmCcpRepoInfo->DiscountValue();
    order->SetSettleCode(code);
    order->SetSettleDate1(date1);
    order->SetSettleDate2(date2);
    const Variant cpFirm = frmCpFirm->lcCpFirm->KeyValue();
    if (!cpFirm.IsNull() && !cpFirm.IsEmpty()) order->CpFirmID = cpFirm.ToString();
    if (frmRepo2->lcBenchmark && frmRepo2->lcBenchmark->CurrentRow())
      order->Benchmark = rtl::VarToStr(frmRepo2->lcBenchmark->KeyValue());
    // Comes after the fields are filled, since it works on the order itself, and stays inside the
    // try so that missing data found here is reported the same way. The order is only lent; it
    // stays owned here.
    if (TmdlPositions* positions = TmdlPositions::Instance()) positions->PrepareBenchmark(order.get());
  } catch (const risk::ELackOfData& e) {
    // Only the maximum's calculation tells the user what is missing.
    if (Flag) throw;
    if (TmdlPositions* positions = TmdlPositions::Instance()) positions->ShowLackOfDataError(this, e);
    return nullptr;
  }
  return order;
}

bool TdlgTransCcpDepositNegdeal::CalculateMaxQty(risk::TRMOrder* Order, int64_t& MaxQty, double& MaxValue) {
  rtl::TDateTime date1 = 0, date2 = 0;
  QString code;
  // The dates themselves are not used here; the call only confirms that a settle code and a term
  // are chosen.
  if (!Order || !GetSettleDates(date1, date2, code)) return false;
  if (!RunningMaxOrderQty(this, Order, MaxQty, MaxValue)) return false;
  // The deposit limit restricts placing money, so the maximum of a withdrawal stays as calculated.
  if (Order->BuySell == QChar(u'S')) CapByDepositLimit(Order, MaxQty, MaxValue);
  return true;
}

void TdlgTransCcpDepositNegdeal::CapByDepositLimit(risk::TRMOrder* Order, int64_t& MaxQty, double& MaxValue) const {
  const double limit = MaxOrderValue().ToDouble();
  // The maximum stands only if it is a real amount and the limit is not below it. A value above
  // MAX_VALUE is no usable amount, so the limit replaces it.
  if (MaxValue <= risk::MAX_VALUE && limit >= MaxValue) return;
  MaxValue = limit;
  // The lots are worked out from the order, so the limit is written into it first; the caller's
  // order keeps this value.
  Order->Value = limit;
  const int64_t lots = CcpRepoBenchmarkValue(Order);
  // The limit can only lower the lots. If 8000 lots were possible and the limited value gives
  // 5000, the result is 5000; if it gives 9000, 8000 stays.
  if (lots < MaxQty) MaxQty = lots;
}

bool TdlgTransCcpDepositNegdeal::CalculateSingleLimit(risk::TRMOrder* Order, double& Current, double& Planned,
                                                      bool& CommissionAffects) {
  return Order && RunningOrderSingleLimit(this, Order, Current, Planned, CommissionAffects);
}

// ---- The request-for-quotes answer ----

void TdlgTransRfqAcceptCcpDeposit::PrepareShow() {
  TdlgTransCcpDepositNegdeal::PrepareShow();
  // The security comes first when the request did not name one; the list
  // drops down once the dialog is on the screen.
  if (CurrentSecRow() || !frmSec->lcSec) return;
  // The dialog is the context of this call, so it is dropped if the dialog is destroyed before the
  // event loop gets to it.
  QTimer::singleShot(0, this, [this] {
    if (frmSec->lcSec->isVisible()) frmSec->lcSec->DropDown();
  });
}

void TdlgTransRfqAcceptCcpDeposit::DisplayParams(table::TVyxParams* Params) {
  // The request's discount is the counterparty's business, not the answer's.
  if (Params) Params->Delete(QStringLiteral("DISCOUNT"));
  TdlgTransCcpDepositNegdeal::DisplayParams(Params);
  // ShowRepoOrderValue writes this value back into the edit until the user's own lots replace it.
  fRepoOrderValue = Params ? Params->Get(kRepoOrderValue) : Variant();
}

void TdlgTransRfqAcceptCcpDeposit::AfterDisplayParams() {
  TdlgTransCcpDepositNegdeal::AfterDisplayParams();
  // Waits until the parameters have been displayed, because this can start the first conversion of
  // the requested value into lots.
  ShowRepoOrderValue();
}

void TdlgTransRfqAcceptCcpDeposit::GatherParams(table::TVyxParams* Params) {
  TdlgTransCcpDepositNegdeal::GatherParams(Params);
  // The request is answered by value: the lots are the market's to work out,
  // so the value is sent and confirmed.
  Params->Delete(QStringLiteral("QUANTITY"));
  // The base class hid and disabled the value as a mere check figure; here it is the substance of
  // the answer, so both settings are reversed.
  table::TVyxParam* value = Params->Need(kRepoOrderValue);
  value->SetVisible(true);
  value->SetEnabled(true);
}

void TdlgTransRfqAcceptCcpDeposit::FrameChanged(QObject* Frame, QObject* Control) {
  // Lots typed after the automatic calculation are the user's: the requested
  // value no longer comes back over them.
  if (Frame == frmQty && fValueCalculated) fRepoOrderValue = Variant();
  // The requested value has to be dropped before this call, because the recalculation it starts
  // ends in AfterCalculation, which shows that value again. If 1000000 gave 1000 lots and the user
  // types 500, the edit must follow the 500.
  TdlgTransCcpDepositNegdeal::FrameChanged(Frame, Control);
  // A change of the lots is left out, so that it does not bring the requested value back into the
  // edit.
  if (Frame != frmQty) ShowRepoOrderValue();
}

void TdlgTransRfqAcceptCcpDeposit::AfterCalculation(bool Succeeded, bool FromValue) {
  TdlgTransCcpDepositNegdeal::AfterCalculation(Succeeded, FromValue);
  if (!Succeeded) return;
  // Set before the value is shown, so that ShowRepoOrderValue does not click the button again. A
  // failed calculation leaves it unset, and the next change of another frame tries once more.
  fValueCalculated = true;
  ShowRepoOrderValue();
}

void TdlgTransRfqAcceptCcpDeposit::ShowRepoOrderValue() {
  // An empty requested value leaves the edit as it is, which keeps a value worked out from the
  // user's lots.
  if (!fRepoOrderValue.IsNull() && !fRepoOrderValue.IsEmpty())
    transactions::DisplayNumberParam(edValue, fRepoOrderValue, false);
  // Converts the requested value into lots as if the user had pressed the button, until one
  // calculation has succeeded. A disabled button ignores the click, so nothing happens while the
  // edit has no valid number.
  if (CurrentSecRow() && !fValueCalculated) ValueToQty->click();
}

// ---- Registration ----

void RegisterCcpDepositNegdealDialogs() {
  transactions::RegisterHBDialogOnce<TdlgTransCcpDepositNegdeal>();
  transactions::RegisterHBDialogOnce<TdlgTransRfqAcceptCcpDeposit>();
}

}  // namespace edition
