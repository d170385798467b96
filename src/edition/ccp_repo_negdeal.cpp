/*
 * Builds and runs the dialogs for negotiated CCP REPO deals: the plain deal, the answer to a
 * request for quote, and the complex deal between a source and a target account. Constructors
 * create the frames, FormCreate configures them before the base initialises them, and PlaceFrames
 * lays them out both times. In the plain dialog a change in a frame refreshes maxima and
 * commission at once but only marks the hints stale; UpdateActions later recalculates them through
 * CreateOrder, and a timer retries when data are late. CreateOrder turns the edits into the order
 * that the hints work on, and CanCalculate tells which calculations the current input allows.
 */
#include "edition/ccp_repo_negdeal.h"

#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QTabBar>
#include <QTimer>
#include <algorithm>

#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "edition/buy_sell_layout.h"
#include "edition/ccp_repo_info.h"
#include "edition/cp_firm_frame.h"
#include "edition/ext_repo_negdeal.h"
#include "edition/order_frames.h"
#include "edition/positions_module.h"
#include "edition/record_date.h"
#include "edition/repo2_frames.h"
#include "elements/chooser_frames.h"
#include "elements/client_code_frame.h"
#include "elements/commission_frames.h"
#include "elements/firm_frames.h"
#include "elements/frame_helpers.h"
#include "elements/instrument_frames.h"
#include "elements/member_frames.h"
#include "elements/option_frames.h"
#include "elements/order_option_frames.h"
#include "elements/reference_frames.h"
#include "elements/repo_frames.h"
#include "foundation/tables/bit_masks.h"
#include "foundation/text/message_catalogue.h"
#include "foundation/text/translator.h"
#include "forms/toolbar_classes.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/number_format.h"
#include "rtl/scope_guard.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "transactions/main_window.h"
#include "transactions/price_frames.h"
#include "transactions/quantity_frames.h"
#include "transactions/security_frame.h"
#include "transactions/settle_code_frame.h"
#include "transactions/value_frames.h"

namespace edition {

using rtl::Variant;
using table::TVyxRecord;

namespace {

const QString kTransName = QStringLiteral("CCP_REPO_NEGDEAL");
const QString kOprTransName = QStringLiteral("OPR_CCP_REPO_NEGDEAL");

QString Text(const char* Key) { return foundation::ConstText(QString::fromLatin1(Key)); }

// The class name passed is that of the plain deal dialog even when the complex dialogs call this,
// so the deal words expand the same way in all of them.
QString Expanded(const QString& Text) { return ExpandDealWords(Text, TdlgTransCcpRepoNegdeal::kClassName); }

bool EditHoldsNumber(const controls::TZarelNumberEdit* Edit) { return transactions::HoldsNumber(Edit); }

// Two decimals are kept even for whole amounts: 1234.5 becomes 1,234.50 where comma and point are
// the separators.
QString Money(double Value) { return rtl::FormatFloat(QStringLiteral("#,##0.00"), (long double)Value); }

// Sizes a group around the frames stacked in it below its caption.
void FitGroup(QWidget* Group, std::initializer_list<QWidget*> Frames, int Width) {
  // The stack starts at 20, three pixels below the 17-pixel caption, and the bottom it returns
  // serves as the group's height.
  const int inner = StackFrames(Frames, 0, 20);
  Group->resize(Width, inner);
  // Needs a child label named Caption in the group; the groups passed in here come from NewGroup.
  Group->findChild<QLabel*>(QStringLiteral("Caption"))->setGeometry(0, 0, Width, 17);
}

// The first tab lends securities ("S"), the second borrows them ("B"): the
// base makes them the other way round.
void SellTabFirst(transactions::TdlgBaseHBBuySell* Dialog) {
  QTabBar* tabs = Dialog->BuySellTabs;
  // A dialog with a single tab keeps its order, its text and its selection.
  if (tabs->count() < 2) return;
  const transactions::TBuySellTab* first = Dialog->GetBuySellTab(0);
  // The move depends on the code of the first tab, so a dialog that already starts with "S" is not
  // swapped back.
  if (first && first->BuySellCode() != u'S') tabs->moveTab(1, 0);
  // Texts go by position, so they may be set only after the move; set earlier, they would travel
  // with the tabs and end up reversed.
  tabs->setTabText(0, Expanded(QStringLiteral("${ccp_repo_sell}")));
  tabs->setTabText(1, Expanded(QStringLiteral("${ccp_repo_buy}")));
  // QTabBar keeps the same tab current when tabs move, so after the swap the selection would sit
  // on index 1 without this.
  tabs->setCurrentIndex(0);
}

// A REPO value sent as REPOORDERVALUE and checked as REPOVALUE. Where the
// market takes the discount, lots and value go together and either may stay
// empty, and the user may type his own discount; elsewhere both are needed.
void SetupRepoFirstLeg(transactions::TdlgBaseHB* Dialog, transactions::TfrmTransElemOrderValue* Value,
                       transactions::TfrmBaseTransElem* Qty, TfrmTransElemCcpRepoInfo* Info) {
  // The presence of the discount field in the transaction settles the whole rule: it decides
  // whether value and lots may stand together, whether either may be empty, and whether the
  // discount can be typed.
  const bool discount = Dialog->HasTransactionField(Info->DiscountName());
  Value->SetParamName(QStringLiteral("REPOORDERVALUE"));
  Value->SetValidationName(QStringLiteral("REPOVALUE"));
  Value->SetCompatibleWithQty(discount);
  if (discount) {
    Value->SetRequireValue(transactions::rvAny);
    Qty->SetRequireValue(transactions::rvAny);
  }
  Info->SetDiscountEditable(discount);
}

// Shared by the plain and the complex dialog. The value is shown with two decimals and steps by
// the smallest of them: from 100.00 one step leads to 100.01.
void SetupRepoValueEdit(transactions::TfrmTransElemOrderValue* Value) {
  Value->OrderValue->setText(QStringLiteral("REPO value:"));
  Value->edOrderValue->SetFormat(controls::nefFixed);
  Value->edOrderValue->SetPrecision(2);
  Value->edOrderValue->SetIncrement(0.01);
}

bool IsAdministrator() {
  transactions::ITransactionMainWindow* main = transactions::TransactionMainWindow();
  // Without a main window the user counts as an ordinary one, so DefaultTransName then picks the
  // ordinary transaction.
  return main && main->IsAdministrator();
}

bool IsDeposit(TVyxRecord* Row) {
  TmdlPositions* positions = TmdlPositions::Instance();
  // False also when there is no positions module or no row. Both account filters negate this
  // result, so in those cases they accept the row.
  return positions && Row && positions->IsDepositAccount(Row);
}

}  // namespace

// ---- Construction ----

TdlgTransCcpRepoNegdeal::TdlgTransCcpRepoNegdeal(const transactions::TTransactionDialogArgs& Args)
    : TdlgBaseHBBuySell(Args) {
  setObjectName(QStringLiteral("dlgTransCcpRepoNegdeal"));
  // The trailing blank is the caption's own.
  SetCaption(Expanded(QStringLiteral("Enter ${ccp_repo} Negdeal ")));
  QWidget* panel = BuySell;
  // Created in tab order. The tab's left column: who trades what, the first
  // leg and the risk parameters; its right column: the counterparty, the
  // settlement and the second leg.
  frmMember = WithName(new elements::TfrmTransElemMember(panel), "frmMember");  // owned by the tab control, as below
  frmSec = WithName(new elements::TfrmTransElemSecSettlA(panel), "frmSec");
  frmCpFirm = WithName(new TfrmTransElemKvFirm(panel), "frmCpFirm");
  frmSettleCode = WithName(new elements::TfrmTransElemSettleCodeA(panel), "frmSettleCode");
  Repo1 = NewGroup(panel, "Repo1", QStringLiteral(" REPO trade first part "));
  frmRepoValue = WithName(new TfrmTransElemOrderValueC(Repo1), "frmRepoValue");  // owned by the group, as below
  frmQty = WithName(new TfrmTransElemQtyC(Repo1), "frmQty");
  frmRepo2 = WithName(new TfrmTransElemRepo2PercentPeriod(panel), "frmRepo2");  // owned by the tab control, as below
  RiskParams = NewGroup(panel, "RiskParams", QStringLiteral(" Risk parameters "));
  frmCcpRepoInfo = WithName(new TfrmTransElemCcpRepoInfo(RiskParams), "frmCcpRepoInfo");  // owned by the group
  frmFullCovered = WithName(new TfrmTransElemFullCovered(panel), "frmFullCovered");  // owned by the tab control, as below
  frmRecordDate = WithName(new TfrmTransElemRecordDate(panel), "frmRecordDate");
  // The text given here is more than a placeholder: FormCreate reads it back as the prompt that is
  // put in front of the calculated amount.
  ReturnValue = elements::AddFrameLabel(panel, "ReturnValue", QStringLiteral("Return value:"), QRect(0, 0, 300, 17));
  // Below the tab control.
  frmTrdAccFirm = WithName(new elements::TfrmTransElemFirm(this), "frmTrdAccFirm");  // owned by the dialog, as below
  // May be deleted again in FormCreate when the transaction has no trade type, so code that runs
  // later has to test the pointer.
  frmCcpTradeType = WithName(new elements::TfrmTransElemCcpTradeType(this), "frmCcpTradeType");
  frmTrdAcc = WithName(new elements::TfrmTransElemTrdAccGroup(this), "frmTrdAcc");
  frmRef = WithName(new elements::TfrmTransElemMatchRef(this), "frmRef");
  frmCommission = WithName(new elements::TfrmTransElemCommission(this), "frmCommission");
  frmRmCheck = WithName(new elements::TfrmTransElemRmCheck(this), "frmRmCheck");

  SetupRepoValueEdit(frmRepoValue);
  for (forms::TTBXButton* button : {frmQty->QtyButton, frmQty->QtyButton2, frmQty->QtyButton3, frmQty->QtyButton4,
                                    frmQty->QtyButton5, frmQty->QtyButton6})
    button->hide();
  // The edits' own change handling runs first, then the accept-mode clearing.
  frmRepoValue->edOrderValue->OnChangeTracking = [this](controls::TCustomZarelNumberEdit* Sender) {
    // The dialog's method occupies the edit's change handler, so it has to call the frame's own
    // edOrderValueChange itself.
    frmRepoValueedOrderValueChange(Sender);
  };
  frmQty->edQty->OnChangeTracking = [this](controls::TCustomZarelNumberEdit* Sender) { frmQtyedQtyChange(Sender); };
  // A click on a maximum fills its edit; the other figure then follows it.
  frmRepoValue->OnMaxValueClick = [this] { frmQty->edQty->Clear(); };
  frmQty->OnMaxQtyClick = [this] { frmRepoValue->edOrderValue->Clear(); };
  // A first layout from the frames as designed; FormCreate repeats it once frames have been
  // removed or have hidden themselves.
  PlaceFrames();

  // A QTimer repeats by default. OrderValueTimerTimer stops it on the first tick, so each failed
  // calculation leads to one retry.
  OrderValueTimer = new QTimer(this);  // owned by the dialog: it stops with it
  OrderValueTimer->setObjectName(QStringLiteral("OrderValueTimer"));
  OrderValueTimer->setInterval(kOrderValueRetryMs);
  connect(OrderValueTimer, &QTimer::timeout, this, [this] { OrderValueTimerTimer(); });
}

TdlgTransCcpRepoNegdeal::~TdlgTransCcpRepoNegdeal() = default;

bool TdlgTransCcpRepoNegdeal::IsAdministratorUser() const { return IsAdministrator(); }

QString TdlgTransCcpRepoNegdeal::DefaultTransName() { return IsAdministratorUser() ? kOprTransName : kTransName; }

// Two columns inside the tab control, then the account frames and buttons below it. With a left
// width of 300 and a right width of 280, the left column spans 8 to 308, frmFullCovered starts at
// 310, the right column starts at 330, and the tab control is 330 + 280 + 24 = 634 wide.
void TdlgTransCcpRepoNegdeal::PlaceFrames() {
  const int leftWidth = std::max({frmSec->width(), frmRepoValue->width(), frmQty->width(), frmCcpRepoInfo->width()});
  // The groups take their final size before the columns are stacked, because the stacking works
  // with their heights.
  FitGroup(Repo1, {frmRepoValue, frmQty}, leftWidth);
  FitGroup(RiskParams, {frmCcpRepoInfo}, leftWidth);
  // Frames that hide themselves (the member frame of a trader) close their gaps.
  const int left = StackFrames({frmMember, frmSec, Repo1, RiskParams}, 8, 34);
  frmFullCovered->move(8 + leftWidth + 2, frmSec->y() + 2);
  const int right = 8 + leftWidth + 22;
  const int rightWidth = std::max({frmCpFirm->width(), frmSettleCode->width(), frmRepo2->width()});
  ReturnValue->resize(rightWidth, 17);
  const int rightBottom = StackFrames({frmCpFirm, frmSettleCode, frmRepo2, ReturnValue}, right, 34);
  // Right-aligned over the second-leg frame, two pixels inside its right and top edges, so it is
  // placed after that frame has its position.
  frmRecordDate->move(right + frmRepo2->width() - frmRecordDate->width() - 2, frmRepo2->y() + 2);
  const int width = right + rightWidth + 24;
  // The taller column sets the height of the tab control.
  const int bottom = std::max(left, rightBottom) + 4;
  PlaceBuySellTabs(this, width, bottom);
  int y = bottom + 8;
  frmTrdAccFirm->move(8, y);
  if (frmCcpTradeType) frmCcpTradeType->move(right + 8, y);
  // The firm and the trade type share one row, so the higher of them moves the next row down; a
  // removed trade type counts as height 0.
  y += std::max(frmTrdAccFirm->height(), frmCcpTradeType ? frmCcpTradeType->height() : 0) + kStackGap;
  PlaceBuySellButtons(this, width, StackFrames({frmTrdAcc, frmRef, frmCommission, frmRmCheck}, 8, y));
}

// The order of the steps matters: transaction name, filters, modes and tab order are set first,
// because the base call in step 10 initialises the frames with them. Saving the prompt, colouring
// and the second layout come after that call.
void TdlgTransCcpRepoNegdeal::FormCreate() {
  // 1. A request-for-quote answer keeps the transaction its handler named.
  if (!(dynamic_cast<TdlgTransRfqAcceptCcpRepo*>(this) && !TransactionName().isEmpty()))
    SetTransactionName(DefaultTransName());
  // 2. CCP REPO deal boards.
  frmSec->OrderMethods().Add(kCcpRepoNegdealMethods, foundation::mmAnyBitSet);
  frmSec->SetShowCurrencyID(true);
  // 3. The discount rule.
  SetupRepoFirstLeg(this, frmRepoValue, frmQty, frmCcpRepoInfo);
  // 4, 5. The second leg of a CCP REPO; deposit accounts only where allowed.
  frmRepo2->SetRepoMode(risk::TCommissionManager::rfCcpRepo);
  frmTrdAcc->TrdAccOnAccept =
      rtl::MakeDelegate<TdlgTransCcpRepoNegdeal>(this, &TdlgTransCcpRepoNegdeal::TradingAccountFilter);
  // 6. The commission of a negotiated CCP REPO deal.
  frmCommission->RepoMode = risk::TCommissionManager::rfCcpRepo;
  frmCommission->IsNegdeal = true;
  frmCommission->OnCommissionQuery = [this](elements::TfrmTransElemCommission* Sender, table::TVyxParams* Params) {
    CommissionQuery(Sender, Params);
  };
  // 7. The account's firm, cleared by the user's firm.
  SetupTrdAccFirm(frmTrdAccFirm, Manager() ? Manager()->FirmID() : QString());
  // 8. A trade type only where the transaction carries one.
  if (!frmCcpTradeType->Supported()) {
    delete frmCcpTradeType;
    // Cleared because PlaceFrames runs again below and reads the pointer.
    frmCcpTradeType = nullptr;
  }
  // 9.
  SellTabFirst(this);
  // 10. The frames initialise; the prompt is the label as designed.
  TdlgBaseHBBuySell::FormCreate();
  // Taken before UpdateRepoHints first writes to the label; read later, the prompt could already
  // contain an amount.
  sReturnValuePrompt = ReturnValue->text();
  ColorInfoLabel();
  PlaceFrames();
  UpdateActions();
}

void TdlgTransCcpRepoNegdeal::ColorInfoLabel() { ColorInfo(ReturnValue); }

void TdlgTransCcpRepoNegdeal::SettingsChanged() {
  TdlgBaseHBBuySell::SettingsChanged();
  ColorInfoLabel();
}

void TdlgTransCcpRepoNegdeal::TradingAccountFilter(table::TVyxView*, TVyxRecord* Row, bool& Accept) {
  // Accepting a received deal or a packet line, and answering a request for
  // quote, the account is the one given; a new deal of an ordinary user
  // never comes from a deposit account.
  if (Mode() == transactions::dmAccept || Mode() == transactions::dmPacket ||
      dynamic_cast<TdlgTransRfqAcceptCcpRepo*>(this) || IsAdministratorUser()) {
    Accept = true;
    return;
  }
  // Reached only in the remaining modes and by users who are not administrators; other accounts
  // than deposit ones pass.
  Accept = !IsDeposit(Row);
}

// ---- Frames ----

void TdlgTransCcpRepoNegdeal::SecurityChanged(TVyxRecord* SecRow) {
  TdlgBaseHBBuySell::SecurityChanged(SecRow);
  // Only marks the figures as stale. The calculation waits for UpdateActions, so several changes
  // in a row cost one recalculation.
  fCompleteRepoParams = true;
}

// Lots and value limit each other, so a change in one refreshes the maximum of the other, not its
// own. Typing lots, for example, updates the maximum value and the commission but leaves the
// maximum lots alone. The account, the second leg, the settlement code and the risk parameters
// affect all three.
void TdlgTransCcpRepoNegdeal::FrameChanged(QObject* Frame, QObject* Control) {
  TdlgBaseHBBuySell::FrameChanged(Frame, Control);
  // Changes reported while the controls are still being set up are left to the base, as the frames
  // used below may not be ready.
  if (!ControlsInitialized()) return;
  const bool settlement = Frame == frmTrdAcc || Frame == frmRepo2 || Frame == frmSettleCode || Frame == frmCcpRepoInfo;
  if (settlement || Frame == frmRepoValue) frmQty->UpdateMaxQty(true);
  if (settlement || Frame == frmQty) frmRepoValue->UpdateMaxValue(true);
  if (settlement || Frame == frmRepoValue || Frame == frmQty) frmCommission->UpdateCommission(true);
  FollowFirmChain({frmMember, frmTrdAccFirm, frmTrdAcc}, Control, Manager() ? Manager()->FirmID() : QString());
  fCompleteRepoParams = true;
}

// The lots are emptied after the maximum is filled in, so the first leg is stated by value alone;
// the lots edit can then show the matching figure as its hint.
void TdlgTransCcpRepoNegdeal::frmRepoValueMaxValueClick() {
  frmRepoValue->MaxValueClick();
  frmQty->edQty->Clear();
}

void TdlgTransCcpRepoNegdeal::frmQtyMaxQtyClick() {
  frmQty->MaxQtyClick();
  frmRepoValue->edOrderValue->Clear();
}

void TdlgTransCcpRepoNegdeal::frmRepoValueedOrderValueChange(QObject* Sender) {
  frmRepoValue->edOrderValueChange(Sender);
  // A received deal names its first leg one way: the value or the lots.
  if (Mode() != transactions::dmAccept || Initializing() || fChangingQtyOrValue || !frmQty->isEnabled()) return;
  // Clearing the lots fires their own change handler, which would clear the value being typed.
  // With the flag set that handler returns early: in accept mode, typing 5 as the value empties
  // the lots and the 5 stays. The guard resets the flag on every way out.
  fChangingQtyOrValue = true;
  rtl::ScopeGuard done([this] { fChangingQtyOrValue = false; });
  frmQty->edQty->Clear();
}

void TdlgTransCcpRepoNegdeal::frmQtyedQtyChange(QObject* Sender) {
  frmQty->edQtyChange(Sender);
  // The mirror of the value's handler. A disabled value is left as it is, since the user could not
  // enter it again.
  if (Mode() != transactions::dmAccept || Initializing() || fChangingQtyOrValue || !frmRepoValue->isEnabled()) return;
  fChangingQtyOrValue = true;
  rtl::ScopeGuard done([this] { fChangingQtyOrValue = false; });
  frmRepoValue->edOrderValue->Clear();
}

// False means that the settlement is not complete; CreateOrder then gives no order and
// UpdateRepoHints shows no figures.
bool TdlgTransCcpRepoNegdeal::GetRepoSettle(QString& SettleCode, rtl::TDateTime& SettleDate1,
                                            rtl::TDateTime& SettleDate2) const {
  return GetRepoLegsSettle(frmRepo2, frmSettleCode, SettleCode, SettleDate1, SettleDate2);
}

// ---- The first-leg hints and the return value ----

void TdlgTransCcpRepoNegdeal::UpdateActions() {
  TdlgBaseHBBuySell::UpdateActions();
  // While the dialog is hidden the flag stays set, so the figures are calculated at the first
  // update after it appears.
  if (fCompleteRepoParams && isVisible()) UpdateRepoHints();
}

void TdlgTransCcpRepoNegdeal::OrderValueTimerTimer() {
  OrderValueTimer->stop();
  // Nothing is calculated here: the next UpdateActions does it, and if data are still missing the
  // failure starts the timer again.
  fCompleteRepoParams = true;
}

QString TdlgTransCcpRepoNegdeal::CurrencyText() const {
  TVyxRecord* sec = CurrentSecRow();
  if (!sec) return QString();
  const QString shown = table::AsString(sec, "CURRENCYID.TEXT");
  // The display text of the currency is preferred; its identifier stands in when that text is
  // empty.
  return shown.isEmpty() ? table::AsString(sec, "CURRENCYID") : shown;
}

void TdlgTransCcpRepoNegdeal::UpdateRepoHints() {
  // Cleared before the attempt and not set again on failure, so a calculation that fails is
  // repeated after the timer's interval and not at every UpdateActions.
  fCompleteRepoParams = false;
  QString qtyHint, valueHint, returnText;
  // CreateOrder hands this flag to FillRepoOrderSecondLeg. It is true just for the order built
  // here and goes back to false below, also after a caught rtl::Exception, so orders built for
  // limits and commission do not see it.
  fIgnoreOpenRepo = true;
  QString code;
  rtl::TDateTime date1 = 0, date2 = 0;
  TVyxRecord* sec = CurrentSecRow();
  // Without a security or a complete settlement the three texts stay empty and no timer starts;
  // the next change by the user brings the calculation back.
  if (sec && GetRepoSettle(code, date1, date2)) {
    try {
      // GetRepoSettle has just succeeded on the same frames, so CreateOrder does not stop at its
      // own check of it.
      std::unique_ptr<risk::TRMOrder> order = CreateOrder(OrderFlag(risk::rmMaxValue));
      const TRepoLegFigures figures = RepoLegFigures(Market(), sec, order.get());
      qtyHint = figures.QtyHint;
      valueHint = figures.ValueHint;
      // An amount needs the rate and at least one figure of the first leg; otherwise the bare
      // prompt is shown. With a second-leg value of 1000250 and the currency USD the label reads
      // "Return value: 1,000,250.00 USD".
      const bool firstLeg = EditHoldsNumber(frmQty->edQty) || EditHoldsNumber(frmRepoValue->edOrderValue);
      returnText = EditHoldsNumber(frmRepo2->edRate) && firstLeg
                       ? rtl::Format(QStringLiteral("%s %s %s"), sReturnValuePrompt, Money(figures.Value2),
                                     CurrencyText())
                       : sReturnValuePrompt;
    } catch (const rtl::Exception&) {
      // The figures need data still on their way: try again later.
      qtyHint.clear();
      valueHint.clear();
      returnText.clear();
      OrderValueTimer->start();
    }
  }
  fIgnoreOpenRepo = false;
  // Each edit shows its hint only while the other holds a number, because the hint is derived from
  // that number. With lots typed and the value empty, the value edit shows the corresponding value
  // without that text becoming input.
  frmRepoValue->edOrderValue->SetEmptyText(EditHoldsNumber(frmQty->edQty) ? valueHint : QString());
  frmQty->edQty->SetEmptyText(EditHoldsNumber(frmRepoValue->edOrderValue) ? qtyHint : QString());
  ReturnValue->setText(returnText);
  frmRepo2->update();
}

// ---- Sending ----

void TdlgTransCcpRepoNegdeal::GatherParams(table::TVyxParams* Params) {
  TdlgBaseHBBuySell::GatherParams(Params);
  if (OrdinalNumber().IsEmpty() || OrdinalNumber().IsNull()) return;
  // The number goes out under a name chosen by the mode: 123 becomes ACCEPTEDQUOTENO when entering
  // and ACCEPTEDORDERNO when accepting. In other modes the empty name ends the method and nothing
  // is added.
  const QString name = Mode() == transactions::dmEnter    ? QStringLiteral("ACCEPTEDQUOTENO")
                       : Mode() == transactions::dmAccept ? QStringLiteral("ACCEPTEDORDERNO")
                                                          : QString();
  if (name.isEmpty()) return;
  Params->Put(name, OrdinalNumber())->SetVisible(false);
}

QString TdlgTransCcpRepoNegdeal::ConfirmPrompt() { return Expanded(Text("ConfirmCcpRepoNegdeal")); }

void TdlgTransCcpRepoNegdeal::CommissionQuery(elements::TfrmTransElemCommission*, table::TVyxParams* Params) {
  PutRepoCommissionQuery(Params);
}

// ---- IRMOrderCalculator ----

bool TdlgTransCcpRepoNegdeal::CanCalculate(risk::TRMCalculationType Kind) {
  TVyxRecord* account = frmTrdAcc->lcTrdAcc ? frmTrdAcc->lcTrdAcc->CurrentRow() : nullptr;
  // The common ground of all calculations: a security, a typed rate, a term, a settlement code and
  // an account. One missing item rules out every kind.
  if (!CurrentSecRow() || !EditHoldsNumber(frmRepo2->edRate) || !frmRepo2->lcTerm->CurrentRow() ||
      !frmSettleCode->lcSettleCode->CurrentRow() || !account)
    return false;
  TmdlPositions* positions = TmdlPositions::Instance();
  // False as well when the positions module does not exist, which leaves the commission as the one
  // kind that can still be calculated.
  const bool bankAcc = positions && positions->CanCalculateBankAcc(account, false);
  // The two maxima are answered before the test for a positive figure, since lots or value are
  // what they have to find. They need an enabled edit instead, as a maximum is of no use where
  // nothing can be entered.
  switch (Kind) {
    case risk::rmMaxQty: return frmQty->isEnabled() && bankAcc;
    case risk::rmMaxValue: return frmRepoValue->isEnabled() && bankAcc;
    default: break;
  }
  // Either figure is enough, but it must be above zero: lots of 0 with an empty value allow
  // neither commission nor limits.
  const bool positive = (EditHoldsNumber(frmQty->edQty) && frmQty->edQty->AsFloat() > 0) ||
                        (EditHoldsNumber(frmRepoValue->edOrderValue) && frmRepoValue->edOrderValue->AsFloat() > 0);
  if (!positive) return false;
  return Kind == risk::rmCommission || bankAcc;
}

// Returns nullptr until the settlement is complete, so callers must test for it. Lots, value, rate
// and period are copied only from edits that hold a number; an empty edit leaves the order's own
// default and is not turned into a typed zero.
std::unique_ptr<risk::TRMOrder> TdlgTransCcpRepoNegdeal::CreateOrder(bool Flag) {
  (void)Flag;
  QString code;
  rtl::TDateTime date1 = 0, date2 = 0;
  if (!GetRepoSettle(code, date1, date2)) return nullptr;
  auto order = std::make_unique<risk::TRMOrder>(true, CurrentSecRow());
  order->RepoFlag = risk::TCommissionManager::rfCcpRepo;
  // The account is optional here, unlike in CanCalculate, so the hints can be worked out before
  // one is chosen.
  if (TVyxRecord* account = frmTrdAcc->lcTrdAcc ? frmTrdAcc->lcTrdAcc->CurrentRow() : nullptr)
    order->SetAccount(account);
  order->BuySell = QChar(GetDirection());
  if (EditHoldsNumber(frmRepo2->edRate)) order->RepoRate = frmRepo2->edRate->AsFloat();
  if (EditHoldsNumber(frmRepo2->edPercentPeriod)) order->PercentPeriod = int(frmRepo2->edPercentPeriod->AsInteger());
  if (EditHoldsNumber(frmQty->edQty)) order->Qty = frmQty->edQty->AsInteger();
  if (EditHoldsNumber(frmRepoValue->edOrderValue)) order->Value = frmRepoValue->edOrderValue->AsFloat();
  order->Discount = frmCcpRepoInfo->DiscountValue();
  order->SetSettleCode(code);
  order->SetSettleDate1(date1);
  order->SetSettleDate2(date2);
  order->CpFirmID = rtl::VarToStr(frmCpFirm->lcCpFirm->KeyValue());
  // The flag is true only while UpdateRepoHints builds its order.
  FillRepoOrderSecondLeg(order.get(), frmRepo2, fIgnoreOpenRepo);
  return order;
}

bool TdlgTransCcpRepoNegdeal::CalculateMaxQty(risk::TRMOrder* Order, int64_t& MaxQty, double& MaxValue) {
  return RunningMaxOrderQty(this, Order, MaxQty, MaxValue);
}

bool TdlgTransCcpRepoNegdeal::CalculateSingleLimit(risk::TRMOrder* Order, double& Current, double& Planned,
                                                   bool& CommissionAffects) {
  return RunningOrderSingleLimit(this, Order, Current, Planned, CommissionAffects);
}

// ---- The request-for-quote answer ----

void TdlgTransRfqAcceptCcpRepo::PrepareShow() {
  TdlgTransCcpRepoNegdeal::PrepareShow();
  // The security comes first when the request did not name one; the list
  // drops down once the dialog is on the screen.
  if (CurrentSecRow() || !frmSec->lcSec) return;
  // A zero timer fires once control is back in the event loop, after this method has returned.
  // Passing the dialog as context drops the call if the dialog is destroyed first.
  QTimer::singleShot(0, this, [this] {
    // Checked again at that moment, because the dialog may have been closed or the list hidden in
    // between.
    if (frmSec->lcSec->isVisible()) frmSec->lcSec->DropDown();
  });
}

// ---- The complex deal ----

namespace {

TComplexNegdealTraits CcpRepoComplexTraits() {
  TComplexNegdealTraits traits;
  traits.Caption = Expanded(QStringLiteral("Enter ${ccp_repo} Complex Negdeal"));
  // One fixed name, without the choice by administrator that DefaultTransName makes for the plain
  // deal.
  traits.TransactionName = QStringLiteral("CCP_REPO_COMPLEX_NEGDEAL");
  traits.ConfirmKey = QStringLiteral("ConfirmCcpRepoNegdealComplex");
  traits.BuyPrompt = QStringLiteral(" Source account ");
  traits.SellPrompt = QStringLiteral(" Target account ");
  // Lending securities, the source account receives the money back.
  traits.SourceShowsSellPromptOnSell = true;
  traits.TreasuryRuleWithChooser = false;
  return traits;
}

}  // namespace

TdlgTransCcpRepoNegdealComplex::TdlgTransCcpRepoNegdealComplex(const transactions::TTransactionDialogArgs& Args)
    : TdlgTransCcpRepoNegdealComplex(Args, false) {}

TdlgTransCcpRepoNegdealComplex::TdlgTransCcpRepoNegdealComplex(const transactions::TTransactionDialogArgs& Args,
                                                               bool WithChooser)
    : TdlgBaseNegdealComplex(Args, CcpRepoComplexTraits()) {
  setObjectName(QStringLiteral("dlgTransCcpRepoNegdealComplex"));
  // Created in tab order: the tab's frames, then the accounts below.
  frmSec = WithName(new elements::TfrmTransElemSecSettlA(BuySell), "frmSec");  // owned by the tab control, as below
  frmSettleCode = WithName(new elements::TfrmTransElemSettleCodeA(BuySell), "frmSettleCode");
  Repo1 = NewGroup(BuySell, "Repo1", QStringLiteral(" REPO trade first part "));
  frmRepoValue = WithName(new transactions::TfrmTransElemOrderValue(Repo1), "frmRepoValue");  // owned by the group
  frmQty = WithName(new transactions::TfrmTransElemQtyBaseA(Repo1), "frmQty");
  frmRepo2 = WithName(new TfrmTransElemRepo2PercentPeriod(BuySell), "frmRepo2");  // owned by the tab control
  RiskParams = NewGroup(BuySell, "RiskParams", QStringLiteral(" Risk parameters "));
  frmCcpRepoInfo = WithName(new TfrmTransElemCcpRepoInfo(RiskParams), "frmCcpRepoInfo");  // owned by the group
  frmFullCovered = WithName(new TfrmTransElemFullCovered(BuySell), "frmFullCovered");  // owned by the tab control
  frmRecordDate = WithName(new TfrmTransElemRecordDate(BuySell), "frmRecordDate");
  Source = WithName(new elements::TfrmTransElemTrdAccGroup(this), "Source");  // owned by the dialog, as below
  // Made between the two account frames, so that the tab order follows the layout: source, firm,
  // target.
  if (WithChooser) frmTrdAccFirm = WithName(new elements::TfrmTransElemFirm(this), "frmTrdAccFirm");
  Target = WithName(new elements::TfrmTransElemTrdAccGroup(this), "Target");
  frmRef = WithName(new elements::TfrmTransElemMatchRef(this), "frmRef");
  SetupRepoValueEdit(frmRepoValue);
  PlaceFrames();
}

TdlgTransCcpRepoNegdealComplex::~TdlgTransCcpRepoNegdealComplex() = default;

// A single column, unlike the plain dialog. With an inner width of 300 the frames span 8 to 308
// and the tab control is 332 wide; frmFullCovered begins in the 24 pixels left on the right, two
// pixels after the security frame.
void TdlgTransCcpRepoNegdealComplex::PlaceFrames() {
  const int inner = std::max({frmSec->width(), frmRepo2->width(), frmCcpRepoInfo->width(), frmRepoValue->width()});
  const int width = inner + 32;
  FitGroup(Repo1, {frmRepoValue, frmQty}, inner);
  FitGroup(RiskParams, {frmCcpRepoInfo}, inner);
  const int bottom = StackFrames({frmSec, frmSettleCode, Repo1, frmRepo2, RiskParams}, 8, 34) + 4;
  frmFullCovered->move(frmSec->x() + frmSec->width() + 2, frmSec->y() + 2);
  frmRecordDate->move(frmRepo2->x() + frmRepo2->width() - frmRecordDate->width() - 2, frmRepo2->y() + 2);
  PlaceBuySellTabs(this, width, bottom);
  const int below = StackFrames({Source, frmTrdAccFirm, Target, frmRef}, 8, bottom + 8);
  PlaceBuySellButtons(this, width, below);
}

void TdlgTransCcpRepoNegdealComplex::FormCreate() {
  frmSec->OrderMethods().Add(kCcpRepoNegdealMethods, foundation::mmAnyBitSet);
  frmSec->SetShowCurrencyID(true);
  SetupRepoFirstLeg(this, frmRepoValue, frmQty, frmCcpRepoInfo);
  frmRepo2->SetRepoMode(risk::TCommissionManager::rfCcpRepo);
  // Only the source account is filtered here; the target account gets no filter from this method.
  Source->TrdAccOnAccept = rtl::MakeDelegate<TdlgTransCcpRepoNegdealComplex>(
      this, &TdlgTransCcpRepoNegdealComplex::SourceAccountFilter);
  // Has to run before the base call: once the "B" tab is dropped fewer than two tabs remain, and
  // SellTabFirst would return without setting the lending text.
  SellTabFirst(this);
  // The base drops the "B" tab without the chooser and initialises the frames.
  TdlgBaseNegdealComplex::FormCreate();
  PlaceFrames();
}

// Applies in every mode and to administrators too, whereas the plain deal's filter makes
// exceptions for them.
void TdlgTransCcpRepoNegdealComplex::SourceAccountFilter(table::TVyxView*, TVyxRecord* Row, bool& Accept) {
  // Money placed with the central counterparty never moves by a complex deal.
  Accept = !IsDeposit(Row);
}

// Differs from its base in passing true, which creates the firm frame between the two accounts.
TdlgTransCcpRepoNegdealComplexCP::TdlgTransCcpRepoNegdealComplexCP(const transactions::TTransactionDialogArgs& Args)
    : TdlgTransCcpRepoNegdealComplex(Args, true) {
  setObjectName(QStringLiteral("dlgTransCcpRepoNegdealComplexCP"));
}

TdlgTransCcpRepoNegdealComplexCP::~TdlgTransCcpRepoNegdealComplexCP() = default;

// ---- Registration ----

void RegisterCcpRepoNegdealDialogs() {
  // Each dialog class is registered on its own, including the ones that inherit nearly all their
  // behaviour from another.
  transactions::RegisterHBDialogOnce<TdlgTransCcpRepoNegdeal>();
  transactions::RegisterHBDialogOnce<TdlgTransRfqAcceptCcpRepo>();
  transactions::RegisterHBDialogOnce<TdlgTransCcpRepoNegdealComplex>();
  transactions::RegisterHBDialogOnce<TdlgTransCcpRepoNegdealComplexCP>();
}

}  // namespace edition
