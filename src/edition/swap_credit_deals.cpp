/*
 * Implements the entry dialogs for swap, credit and basket REPO deals on a shared buy/sell base.
 * Constructors create and place the frames; FormCreate sets filters and modes, runs the base's
 * FormCreate and places the frames again. A change in a frame arrives in FrameChanged, which
 * follows the firm and account and, for swaps and credits, requests new figures. CanCalculate
 * tells whether the input suffices for a figure, and CreateOrder turns that input into a risk
 * order. GatherParams adds hidden or dialog-specific values to the transaction. The credit
 * dialog's return value runs separately, on a flag and a retry timer.
 */
#include "edition/swap_credit_deals.h"

#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QToolButton>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <cmath>

#include "connection/session/facade.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "edition/buy_sell_layout.h"
#include "edition/complex_negdeal.h"
#include "edition/cp_firm_frame.h"
#include "edition/order_frames.h"
#include "edition/positions_module.h"
#include "edition/ext_repo_negdeal.h"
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
#include "elements/swap_frames.h"
#include "forms/task_dialog.h"
#include "foundation/rights/access_manager.h"
#include "foundation/tables/bit_masks.h"
#include "foundation/text/message_catalogue.h"
#include "risk/trading/order_handler.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/number_format.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "table/view_filter.h"
#include "transactions/main_window.h"
#include "transactions/repo_leg_frame.h"
#include "transactions/value_frames.h"

namespace edition {

using rtl::Variant;
using table::TVyxRecord;

namespace {

const QString kBuySell = QStringLiteral("BUYSELL");
const QString kAccount = QStringLiteral("ACCOUNT");
const QString kCollateralCode = QStringLiteral("LSECCODE");
const QString kSecType = QStringLiteral("SECTYPE");
const QString kSecBoard = QStringLiteral("SECBOARD");

// Board order methods of the deals.
constexpr uint32_t kNegdeals = 0x4;
// A bit that must be absent. Under the swap dialog's two masks a board with 0x4 passes, while one
// with 0x20000004 does not.
constexpr uint32_t kNotNegdealBoards = 0x20000000;
// Two bits in one mask, 0x2000000 and 0x400. The basket dialog asks for both, so a board with
// 0x400 alone is left out.
constexpr uint32_t kBasketRepo = 0x2000400;

QString Text(const char* Key) { return foundation::ConstText(QString::fromLatin1(Key)); }

// Without a main window the answer is no, and the dialogs then choose the transaction names
// without the OPR_ prefix.
bool IsAdministratorUser() {
  transactions::ITransactionMainWindow* main = transactions::TransactionMainWindow();
  return main && main->IsAdministrator();
}

// Blank text is ruled out separately from Valid(), and spaces alone count as blank. The
// calculations ask this before using AsFloat(), so that an untouched field is not taken for an
// entered number.
bool EditHoldsNumber(controls::TZarelNumberEdit* Edit) { return Edit->Valid() && !Edit->text().trimmed().isEmpty(); }

// Turns both empty and null values into an empty text, so callers need to test only isEmpty().
QString TextOf(const Variant& Value) { return Value.IsEmpty() || Value.IsNull() ? QString() : Value.ToString(); }

// The ordinal number of a dialog answering a quote (in dmEnter) or accepting
// a received deal (in dmAccept), sent along but not shown; Quote empty for a
// deal that answers no quote.
void PutOrdinalNumber(transactions::TdlgBaseHB& Dialog, table::TVyxParams* Params, const QString& Quote) {
  const Variant& number = Dialog.OrdinalNumber();
  if (number.IsEmpty() || number.IsNull()) return;
  QString name;
  // The mode picks the parameter. With Quote ACCEPTEDQUOTENO and number 15, dmEnter sends
  // ACCEPTEDQUOTENO=15 and dmAccept sends ACCEPTEDORDERNO=15. In another mode the name stays empty
  // and nothing is put.
  if (Dialog.Mode() == transactions::dmEnter) name = Quote;
  if (Dialog.Mode() == transactions::dmAccept) name = QStringLiteral("ACCEPTEDORDERNO");
  if (name.isEmpty()) return;
  Params->Put(name, number);
  if (table::TVyxParam* param = Params->Find(name)) param->SetVisible(false);
}

// Empty when the dialog has no manager, so callers can pass the result on without a test of their
// own.
QString UserFirm(const transactions::TdlgBaseHB& Dialog) {
  return Dialog.Manager() ? Dialog.Manager()->FirmID() : QString();
}

// The commission of a REPO deal is asked on its REPO value at its rate.
void RepoCommissionQuery(table::TVyxParams* Params) {
  if (!Params) return;
  // The query's general fields are overwritten with the REPO ones: REPOORDERVALUE 1000000 and
  // REPORATE 7.5 become VALUE 1000000 and PRICE 7.5.
  Params->Put(QStringLiteral("VALUE"), Params->Get(QStringLiteral("REPOORDERVALUE")));
  Params->Put(QStringLiteral("PRICE"), Params->Get(QStringLiteral("REPORATE")));
}

// The frames shown in the tab control, one below another; Right starts the
// second column at Top (0: none).
int PlaceColumns(std::initializer_list<QWidget*> Left, std::initializer_list<QWidget*> Right, int RightX, int Top) {
  // Each stack reports how far down it reaches, and the longer column decides. Columns ending at
  // 250 and 180 give 250; without a right column its 0 never wins.
  const int left = StackFrames(Left, 8, Top);
  const int right = Right.size() ? StackFrames(Right, RightX, Top) : 0;
  return std::max(left, right);
}

// The tab control round its frames, the controls below it from Y on, and the
// buttons under them; the dialog sized to its content.
void PlaceBelow(transactions::TdlgBaseHBBuySell& Dialog, int Width, int TabBottom,
                std::initializer_list<QWidget*> Below, QWidget* RmCheck) {
  // The order matters, as each step starts where the one before it ended. With TabBottom 300 the
  // first frame below the tabs stands at y 316, and the buttons come last, under everything else.
  PlaceBuySellTabs(&Dialog, Width, TabBottom);
  int y = StackFrames(Below, 16, TabBottom + 16);
  // The check box is placed apart from the stacked frames. Its height and the gap are added to y
  // without asking whether it is visible, so the buttons start below its row.
  if (RmCheck) {
    RmCheck->move(16, y);
    y += RmCheck->height() + kStackGap;
  }
  PlaceBuySellButtons(&Dialog, Width, y);
}

// The account's firm inside the account group, at the right of its controls.
void PutFirmBesideAccounts(QWidget* Accounts, QWidget* Firm) {
  const int left = Accounts->width() + 8;
  // The group is enlarged first, since a child outside its parent's area would be cut off. An
  // account group 400 wide and a firm frame 200 wide give a group of 608 with the firm at x 408.
  Accounts->resize(left + Firm->width(), std::max(Accounts->height(), Firm->height()));
  Firm->move(left, 0);
}

// Accepts a missing combo as well as one with nothing chosen; both give null, so callers have one
// case to test.
TVyxRecord* CurrentRowOf(controls::TVyxLookupCombo* Lookup) { return Lookup ? Lookup->CurrentRow() : nullptr; }

// A REPO deal's settlement: the code and first date of the chosen settlement
// row, the second date the term's days later; false unless both are chosen.
bool TermAndSettleDates(transactions::TfrmTransElemRepo2* Repo2, elements::TfrmTransElemSettleCodeA* Settle,
                        QString& SettleCode, rtl::TDateTime& Date1, rtl::TDateTime& Date2) {
  TVyxRecord* term = CurrentRowOf(Repo2->lcTerm);
  TVyxRecord* code = CurrentRowOf(Settle->lcSettleCode);
  if (!term || !code) return false;
  // The results are written only after both rows were found. On false the caller's variables keep
  // what they held, which is why the callers fill the order only on true.
  SettleCode = TextOf(code->GetDataN(QStringLiteral("SETTLECODE")));
  Date1 = code->GetDataN(QStringLiteral("SETTLEDATE")).ToDateTime();
  // Dates count in days, so the term is simply added: a first date of 45000 and a term of 7 give
  // 45007. No shift for days without trading is made here.
  Date2 = Date1 + term->GetDataN(QStringLiteral("REPOTERM")).ToInt64();
  return true;
}

}  // namespace

// ---- TdlgTransSwapNegdeal ----

TdlgTransSwapNegdeal::TdlgTransSwapNegdeal(const transactions::TTransactionDialogArgs& Args)
    : TdlgBaseHBBuySell(Args) {
  setObjectName(QStringLiteral("dlgTransSwapNegdeal"));
  SetCaption(QStringLiteral("Enter SWAP Negdeal"));
  // The parent decides the place as well as the ownership. Frames created on this panel lie inside
  // the tab control and are arranged by PlaceColumns; those created on the dialog go below it
  // through PlaceBelow.
  QWidget* panel = BuySell;
  frmMember = WithName(new elements::TfrmTransElemMember(panel), "frmMember");               // owned by the tab control
  frmSec = WithName(new elements::TfrmTransElemSecSettlA(panel), "frmSec");                  // owned by the tab control
  frmPrice = WithName(new TfrmTransElemPriceC(panel), "frmPrice");                           // owned by the tab control
  frmQty = WithName(new TfrmTransElemQtyC(panel), "frmQty");                                 // owned by the tab control
  frmCpFirm = WithName(new elements::TfrmTransElemCpFirm(panel), "frmCpFirm");               // owned by the tab control
  frmSettleCode = WithName(new elements::TfrmTransElemSettleCodeA(panel), "frmSettleCode");  // owned by the tab control
  frmFullCovered = WithName(new TfrmTransElemFullCovered(panel), "frmFullCovered");          // owned by the tab control

  frmTrdAccFirm = WithName(new elements::TfrmTransElemFirm(this), "frmTrdAccFirm");             // owned by the dialog
  frmCcpTradeType = WithName(new elements::TfrmTransElemCcpTradeType(this), "frmCcpTradeType");  // owned by the dialog
  frmTrdAcc = WithName(new elements::TfrmTransElemTrdAccGroup(this), "frmTrdAcc");               // owned by the dialog
  frmRef = WithName(new elements::TfrmTransElemMatchRef(this), "frmRef");                        // owned by the dialog
  frmPositionSWAP = WithName(new elements::TfrmTransElemPositionSWAP(this), "frmPositionSWAP");  // owned by the dialog
  frmCommission = WithName(new elements::TfrmTransElemCommission(this), "frmCommission");        // owned by the dialog
  frmRmCheck = WithName(new elements::TfrmTransElemRmCheck(this), "frmRmCheck");                 // owned by the dialog
  PlaceFrames();
}

// Frames that hid themselves (the member frame of a trader) leave no gap.
void TdlgTransSwapNegdeal::PlaceFrames() {
  // With a security frame 300 wide the right column starts at 336. The 28 between the columns
  // leaves room for frmFullCovered, which is put at 314, level with the security.
  const int rightX = 8 + frmSec->width() + 28;
  const int bottom = PlaceColumns({frmMember, frmSec, frmPrice, frmQty}, {frmCpFirm, frmSettleCode}, rightX, 34);
  frmFullCovered->move(8 + frmSec->width() + 6, frmSec->y());
  const int width = rightX + frmCpFirm->width() + 16;
  PlaceBelow(*this, width, bottom + 4, {frmTrdAccFirm, frmTrdAcc, frmRef, frmPositionSWAP, frmCommission}, frmRmCheck);
  // Shares the row of the account's firm, so it is not in the list above and can be moved only
  // once that row has its place. The pointer is null after FormCreate has removed an unsupported
  // frame.
  if (frmCcpTradeType) frmCcpTradeType->move(16 + frmTrdAccFirm->width() + 8, frmTrdAccFirm->y());
}

TdlgTransSwapNegdeal::~TdlgTransSwapNegdeal() = default;

QString TdlgTransSwapNegdeal::DefaultTransName() {
  // An administrator enters the deal under the operator's transaction, which differs from a
  // trader's only by the prefix.
  return IsAdministratorUser() ? QStringLiteral("OPR_NEGDEAL") : QStringLiteral("NEGDEAL");
}

void TdlgTransSwapNegdeal::FormCreate() {
  SetTransactionName(DefaultTransName());
  frmSec->OrderMethods().Add(kNegdeals, foundation::mmAnyBitSet);
  frmSec->OrderMethods().Add(kNotNegdealBoards, foundation::mmNoneBitSet);
  // The masks and this filter are set before the base's FormCreate runs, so its work on the
  // security frame already finds them.
  frmSec->SecurityFilter()->Put(QStringLiteral("INSTRTYPE"), Variant(QStringLiteral("W")));
  frmSec->SetShowCurrencyID(true);
  frmSettleCode->lcSettleCode->SetListFields(QStringLiteral("SettleCode;SettleDate;Description"));
  frmPrice->SetHidePriceInfo(true);
  frmPrice->SetRequireValue(transactions::rvNotNull);
  // A swap is quoted as the difference of two rates: below zero as well.
  frmPrice->SetNegativeAllowed(true);
  // Must agree with the RepoFlag that CreateOrder gives its order; both say rfNormal, because a
  // swap is not charged as a REPO deal.
  frmCommission->RepoMode = risk::TCommissionManager::rfNormal;
  frmCommission->IsNegdeal = true;
  SetupTrdAccFirm(frmTrdAccFirm, UserFirm(*this));
  if (!frmCcpTradeType->Supported()) {
    // Deleting the frame also takes it out of the dialog's children before the base's FormCreate.
    // The pointer has to be cleared, as PlaceFrames tests it.
    delete frmCcpTradeType;
    frmCcpTradeType = nullptr;
  }
  TdlgBaseHBBuySell::FormCreate();
  // The constructor has placed the frames once already. Since then some may have hidden themselves
  // or gone, so the rows are closed up and the dialog is sized anew.
  PlaceFrames();
  // The tabs keep their codes ("B" first) under the swap's captions.
  BuySellTabs->setTabText(0, QStringLiteral("Sell/Buy"));
  BuySellTabs->setTabText(1, QStringLiteral("Buy/Sell"));
}

void TdlgTransSwapNegdeal::GatherParams(table::TVyxParams* Params) {
  TdlgBaseHBBuySell::GatherParams(Params);
  PutOrdinalNumber(*this, Params, QStringLiteral("ACCEPTEDQUOTENO"));
}

void TdlgTransSwapNegdeal::FrameChanged(QObject* Frame, QObject* Control) {
  TdlgBaseHBBuySell::FrameChanged(Frame, Control);
  // While the dialog is still being set up, changes are passed to the base only; figures worked
  // out from half-filled frames would be of no use.
  if (!ControlsInitialized()) return;
  FollowFirmChain({frmMember, frmTrdAccFirm, frmTrdAcc}, Control, UserFirm(*this));
  // Account, price and settlement affect both the largest quantity and the commission. A change of
  // the quantity itself affects only the commission, so typing 10 does not start a new maximum
  // calculation.
  const bool inputs = Frame == frmTrdAcc || Frame == frmPrice || Frame == frmSettleCode;
  if (inputs) frmQty->UpdateMaxQty(true);
  if (inputs || Frame == frmQty) frmCommission->UpdateCommission(true);
}

void TdlgTransSwapNegdeal::BeforeExecute(table::TVyxParams* Params) {
  TdlgBaseHBBuySell::BeforeExecute(Params);
  transactions::TfrmTransElemRefund::BeforeExecute(Params);
}

QString TdlgTransSwapNegdeal::ConfirmPrompt() { return Text("ConfirmSwapNegdeal"); }

// On false both results are left untouched. A chosen row with an empty code still gives true;
// where the code itself is needed, HasSettleCode is the stricter test.
bool TdlgTransSwapNegdeal::GetSettleInfo(rtl::TDateTime& SettleDate, QString& SettleCode) const {
  TVyxRecord* row = CurrentRowOf(frmSettleCode->lcSettleCode);
  if (!row) return false;
  SettleDate = row->GetDataN(QStringLiteral("SETTLEDATE")).ToDateTime();
  SettleCode = TextOf(row->GetDataN(QStringLiteral("SETTLECODE")));
  return true;
}

bool TdlgTransSwapNegdeal::HasSettleCode() const {
  TVyxRecord* row = CurrentRowOf(frmSettleCode->lcSettleCode);
  return row && !TextOf(row->GetDataN(QStringLiteral("SETTLECODE"))).isEmpty();
}

bool TdlgTransSwapNegdeal::CanCalculate(risk::TRMCalculationType Kind) {
  // Only a typed price counts: a prompt in the empty edit is no price of the deal.
  TVyxRecord* account = CurrentRowOf(frmTrdAcc->lcTrdAcc);
  // Security, typed price and account are needed for each kind of figure, so their absence settles
  // the answer before the kind is looked at.
  if (!CurrentSecRow() || !EditHoldsNumber(frmPrice->edPrice) || !account) return false;
  TmdlPositions* positions = TmdlPositions::Instance();
  // Without the positions module this is false, which leaves the commission as the only figure
  // that can be calculated.
  const bool bankAcc = positions && positions->CanCalculateBankAcc(account, false);
  const bool positive = EditHoldsNumber(frmQty->edQty) && frmQty->edQty->AsFloat() > 0;
  const bool settleRow = CurrentRowOf(frmSettleCode->lcSettleCode) != nullptr;
  // The kinds differ in what else they need. With a settlement row whose code is empty and a
  // quantity of 10, the commission can be calculated but neither maximum can. The maxima do not
  // ask for a quantity, as that is what they are to find.
  switch (Kind) {
    case risk::rmMaxQty: return HasSettleCode() && bankAcc && frmQty->isEnabled();
    // Unlike the maximum quantity, this one does not depend on the quantity frame being enabled.
    case risk::rmMaxValue: return HasSettleCode() && bankAcc;
    case risk::rmSingleLimit: return settleRow && positive && bankAcc;
    case risk::rmCommission: return settleRow && positive;
  }
  return false;
}

std::unique_ptr<risk::TRMOrder> TdlgTransSwapNegdeal::CreateOrder(bool Flag) {
  rtl::TDateTime settleDate = 0;
  QString settleCode;
  // No settlement row means no order at all; callers have to expect null.
  if (!GetSettleInfo(settleDate, settleCode)) return nullptr;
  try {
    auto order = std::make_unique<risk::TRMOrder>(true, CurrentSecRow());
    order->RepoFlag = risk::TCommissionManager::rfNormal;
    if (TVyxRecord* account = CurrentRowOf(frmTrdAcc->lcTrdAcc)) order->SetAccount(account);
    order->BuySell = QChar(GetDirection());
    // Price and quantity are copied only when a number is typed. Otherwise the order keeps the
    // values it was constructed with, and for a maximum the quantity may well be missing.
    if (EditHoldsNumber(frmPrice->edPrice)) order->Price = frmPrice->edPrice->AsFloat();
    if (EditHoldsNumber(frmQty->edQty)) order->Qty = frmQty->edQty->AsInteger();
    order->SetSettleCode(settleCode);
    order->SetSettleDate1(settleDate);
    // The firm's key counts only while it belongs to a row of the list, so text that matches no
    // firm is not passed on.
    if (CurrentRowOf(frmCpFirm->lcCpFirm)) order->CpFirmID = TextOf(frmCpFirm->lcCpFirm->KeyValue());
    return order;
  } catch (const risk::ELackOfData& E) {
    // Missing data of the maximum quantity is told to the user; of the other
    // calculations, to the frame that asked.
    if (!ShownMaxQtyLackOfData(this, E, !Flag)) throw;
    return nullptr;
  }
}

bool TdlgTransSwapNegdeal::CalculateMaxQty(risk::TRMOrder* Order, int64_t& MaxQty, double& MaxValue) {
  return RunningMaxOrderQty(this, Order, MaxQty, MaxValue);
}

bool TdlgTransSwapNegdeal::CalculateSingleLimit(risk::TRMOrder* Order, double& Current, double& Planned,
                                                bool& CommissionAffects) {
  return RunningOrderSingleLimit(this, Order, Current, Planned, CommissionAffects);
}

// ---- TdlgTransCreditNegdeal ----

TdlgTransCreditNegdeal::TdlgTransCreditNegdeal(const transactions::TTransactionDialogArgs& Args)
    : TdlgBaseHBBuySell(Args) {
  setObjectName(QStringLiteral("dlgTransCreditNegdeal"));
  SetCaption(QStringLiteral("Enter Credit Negdeal"));
  QWidget* panel = BuySell;
  frmMember = WithName(new elements::TfrmTransElemMember(panel), "frmMember");  // owned by the tab control
  frmSec = WithName(new elements::TfrmTransElemSecSettlA(panel), "frmSec");     // owned by the tab control
  frmRepo2 = WithName(new TfrmTransElemRepo2Float(panel), "frmRepo2");          // owned by the tab control
  // The REPO frame is reused for the credit's term, rate and benchmark; its title goes and its
  // labels get the credit's wording.
  frmRepo2->Repo2->setTitle(QString());
  frmRepo2->RepoTerm->setText(QStringLiteral("Credit term:"));
  frmRepo2->SettleDate2->setText(QStringLiteral("Benchmark: %s (%s)|Return date: %s"));
  // The credit's value and what comes back at its end, with its second leg.
  frmRepoValue = WithName(new elements::TfrmTransElemRepoValue(frmRepo2), "frmRepoValue");  // owned by the frame
  frmRepoValue->Value->setText(QStringLiteral("Credit value:"));
  ReturnValue = elements::AddFrameLabel(frmRepo2, "ReturnValue", QStringLiteral("Return value:"), QRect(8, 0, 296, 17));
  frmCpFirm = WithName(new elements::TfrmTransElemCpFirm(panel), "frmCpFirm");                // owned by the tab control
  frmSettleCode = WithName(new elements::TfrmTransElemSettleCodeA(panel), "frmSettleCode");  // owned by the tab control

  frmTrdAcc = WithName(new elements::TfrmTransElemTrdAccGroup(this), "frmTrdAcc");        // owned by the dialog
  // A child of the account group, so its coordinates count from that group and it moves along when
  // the group is placed.
  frmTrdAccFirm = WithName(new elements::TfrmTransElemFirm(frmTrdAcc), "frmTrdAccFirm");  // owned by the account group
  frmRefund = WithName(new transactions::TfrmTransElemRefund(this), "frmRefund");         // owned by the dialog
  frmMatchRef = WithName(new elements::TfrmTransElemMatchRef(this), "frmMatchRef");       // owned by the dialog
  frmCommission = WithName(new elements::TfrmTransElemCommission(this), "frmCommission");  // owned by the dialog
  frmRmCheck = WithName(new elements::TfrmTransElemRmCheck(this), "frmRmCheck");           // owned by the dialog
  // The two additions go under what the REPO frame already holds, which is then enlarged to fit.
  // If it is 120 high and the value frame 25, the value stands at 120, the label at 147, and the
  // new height is 147 + 17 + 4 = 168.
  const int repo2 = frmRepo2->height();
  frmRepoValue->move(8, repo2);
  ReturnValue->move(8, repo2 + frmRepoValue->height() + 2);
  frmRepo2->resize(std::max(frmRepo2->width(), 8 + frmRepoValue->width()), ReturnValue->y() + ReturnValue->height() + 4);
  PlaceFrames();

  // Only prepared here, not started. UpdateReturnValue starts it when a calculation fails, and the
  // timeout lets the next UpdateActions try again.
  OrderValueTimer = new QTimer(this);  // owned by the dialog: it stops with it
  OrderValueTimer->setObjectName(QStringLiteral("OrderValueTimer"));
  OrderValueTimer->setInterval(kOrderValueRetryMs);
  connect(OrderValueTimer, &QTimer::timeout, this, [this] { OrderValueTimerTimer(); });
}

TdlgTransCreditNegdeal::~TdlgTransCreditNegdeal() = default;

// Frames that hid themselves (the member frame of a trader) leave no gap.
void TdlgTransCreditNegdeal::PlaceFrames() {
  // The wider of the two frames sets where the right column starts, since the REPO frame was
  // enlarged for the value fields.
  const int rightX = 8 + std::max(frmSec->width(), frmRepo2->width()) + 16;
  const int bottom = PlaceColumns({frmMember, frmSec, frmRepo2}, {frmCpFirm, frmSettleCode}, rightX, 34);
  const int width = rightX + frmCpFirm->width() + 16;
  PutFirmBesideAccounts(frmTrdAcc, frmTrdAccFirm);
  PlaceBelow(*this, width, bottom + 4, {frmTrdAcc, frmRefund, frmCommission}, frmRmCheck);
  // Stands on the refund's row and takes its y from there, so it must follow PlaceBelow, which
  // sets that row.
  frmMatchRef->move(16 + frmRefund->width() + 8, frmRefund->y());
}

QString TdlgTransCreditNegdeal::DefaultTransName() {
  // A trading system without credit deals takes them as external REPO deals.
  const bool credit = Manager() && Manager()->FindTransaction(QStringLiteral("CREDIT_NEGDEAL"));
  const QString name = credit ? QStringLiteral("CREDIT_NEGDEAL") : QStringLiteral("EXT_REPO_NEGDEAL");
  // The name without prefix is the one looked up, and the prefix is added to the result. For an
  // administrator on a system without CREDIT_NEGDEAL this gives OPR_EXT_REPO_NEGDEAL. Having no
  // manager counts as having no such transaction.
  return IsAdministratorUser() ? QStringLiteral("OPR_") + name : name;
}

// Narrows the security list to credit instruments; called before the base's FormCreate, like the
// other filters.
void TdlgTransCreditNegdeal::SetupCreditFilter() {
  SetupBoardFilter(frmSec, true);
  frmSec->SecurityFilter()->Put(QStringLiteral("INSTRTYPE"), Variant(QStringLiteral("Z")));
}

void TdlgTransCreditNegdeal::FormCreate() {
  // A TdlgTransRfqAcceptCredit that already has a transaction name keeps it. A plain credit
  // dialog, or an accepting one without a name, gets the default.
  if (!(dynamic_cast<TdlgTransRfqAcceptCredit*>(this) && !TransactionName().isEmpty()))
    SetTransactionName(DefaultTransName());
  SetupCreditFilter();
  frmSec->SetShowCurrencyID(true);
  frmRepo2->SetLimitRepoRate(false);
  frmRepo2->SetRepoMode(risk::TCommissionManager::rfExtRepo);
  // The REPO frame, the commission frame and the order made in CreateOrder all have to carry
  // rfExtRepo; change them together.
  frmCommission->RepoMode = risk::TCommissionManager::rfExtRepo;
  frmCommission->IsNegdeal = true;
  // Before the commission is asked, the query's value and price are replaced by the credit's value
  // and rate.
  frmCommission->OnCommissionQuery = [this](elements::TfrmTransElemCommission*, table::TVyxParams* Params) {
    CommissionQuery(Params);
  };
  SetupTrdAccFirm(frmTrdAccFirm, UserFirm(*this));
  // The borrower sells ("S"), the lender buys ("B").
  BuySellTabs->moveTab(1, 0);
  // The captions go by position and therefore come after the move, which has brought the "S" tab
  // to index 0. Set before it, "Borrow" would end up on the lender's tab.
  BuySellTabs->setTabText(0, QStringLiteral("Borrow"));
  BuySellTabs->setTabText(1, QStringLiteral("Loan"));
  BuySellTabs->setCurrentIndex(0);
  TdlgBaseHBBuySell::FormCreate();
  frmRepo2->PriceLimits->hide();
  PlaceFrames();
  // The label's text serves as the prompt in front of each result. It has to be saved before the
  // label is cleared, which keeps the line blank until there is a figure.
  sReturnValuePrompt = ReturnValue->text();
  ReturnValue->clear();
  ColorInfoLabel();
}

// The colour is copied into the label's palette, so it does not follow the settings by itself;
// SettingsChanged calls this again.
void TdlgTransCreditNegdeal::ColorInfoLabel() {
  QPalette palette = ReturnValue->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(transactions::InfoLabelColor()));
  ReturnValue->setPalette(palette);
}

void TdlgTransCreditNegdeal::SettingsChanged() {
  TdlgBaseHBBuySell::SettingsChanged();
  ColorInfoLabel();
}

void TdlgTransCreditNegdeal::UpdateActions() {
  TdlgBaseHBBuySell::UpdateActions();
  // Runs here and not in FrameChanged, so several changes in a row lead to one calculation. While
  // the dialog is hidden the flag stays up and the work waits.
  if (fCalculateReturnValue && isVisible()) UpdateReturnValue();
}

void TdlgTransCreditNegdeal::OrderValueTimerTimer() {
  // Stopped at the first timeout, which makes it a single delay. It only raises the flag; the
  // calculation itself is again left to UpdateActions.
  OrderValueTimer->stop();
  fCalculateReturnValue = true;
}

QString TdlgTransCreditNegdeal::CurrencyText() const {
  TVyxRecord* sec = CurrentSecRow();
  if (!sec) return QString();
  // The display text is preferred, and the plain code stands in when there is none. Without a
  // security the currency is blank.
  const QString shown = table::AsString(sec, "CURRENCYID.TEXT");
  return shown.isEmpty() ? table::AsString(sec, "CURRENCYID") : shown;
}

void TdlgTransCreditNegdeal::UpdateReturnValue() {
  // Cleared before the attempt. If it stayed up after a failure, every UpdateActions would repeat
  // the calculation at once instead of waiting for the timer.
  fCalculateReturnValue = false;
  try {
    std::unique_ptr<risk::TRMOrder> order = CreateOrder(OrderFlag(risk::rmMaxValue));
    if (!order) {
      ReturnValue->clear();
      return;
    }
    TmdlPositions* positions = TmdlPositions::Instance();
    // Caught by the handler below, so a missing module is treated like missing data: no message,
    // and another attempt after the timer's interval.
    if (!positions) throw rtl::Exception(QStringLiteral("The positions module is not loaded"));
    double amount = 0, value1 = 0, value2 = 0;
    // The call fills three results, but only value2, what is paid back at the end, is shown. A
    // value2 of 1234.5 in USD gives the saved prompt followed by "1,234.50 USD".
    positions->GetAmountAndValue(order.get(), amount, value1, value2);
    ReturnValue->setText(rtl::Format(QStringLiteral("%s %s %s"), sReturnValuePrompt,
                                     rtl::FormatFloat(QStringLiteral("#,##0.00"), (long double)value2), CurrencyText()));
  } catch (const rtl::Exception&) {
    // The figures need data still on their way: try again later, quietly.
    OrderValueTimer->start();
  }
}

void TdlgTransCreditNegdeal::GatherParams(table::TVyxParams* Params) {
  TdlgBaseHBBuySell::GatherParams(Params);
  PutOrdinalNumber(*this, Params, QStringLiteral("ACCEPTEDQUOTENO"));
}

void TdlgTransCreditNegdeal::FrameChanged(QObject* Frame, QObject* Control) {
  TdlgBaseHBBuySell::FrameChanged(Frame, Control);
  if (!ControlsInitialized()) return;
  FollowFirmChain({frmMember, frmTrdAccFirm, frmTrdAcc}, Control, UserFirm(*this));
  // The commission depends on account, rate and term, settlement and value. A change of any other
  // frame leaves it alone.
  if (Frame == frmTrdAcc || Frame == frmRepo2 || Frame == frmSettleCode || Frame == frmRepoValue)
    frmCommission->UpdateCommission(true);
  // Raised for a change in any frame, without sorting out which of them matter; an extra
  // calculation only writes the same figure again.
  fCalculateReturnValue = true;
}

void TdlgTransCreditNegdeal::BeforeExecute(table::TVyxParams* Params) {
  TdlgBaseHBBuySell::BeforeExecute(Params);
  // Put returns the parameter, which is hidden at once: the value goes with the transaction but is
  // no choice of the user.
  Params->Put(QStringLiteral("BLOCKSECURITIES"), Variant(QStringLiteral("N")))->SetVisible(false);
  transactions::TfrmTransElemRefund::BeforeExecute(Params);
}

QString TdlgTransCreditNegdeal::ConfirmPrompt() { return Text("ConfirmCreditNegdeal"); }

void TdlgTransCreditNegdeal::CommissionQuery(table::TVyxParams* Params) { RepoCommissionQuery(Params); }

bool TdlgTransCreditNegdeal::GetRepoSettle(QString& SettleCode, rtl::TDateTime& Date1, rtl::TDateTime& Date2) const {
  return TermAndSettleDates(frmRepo2, frmSettleCode, SettleCode, Date1, Date2);
}

bool TdlgTransCreditNegdeal::CanCalculate(risk::TRMCalculationType Kind) {
  // A credit has no quantity of securities to maximise, so neither maximum is offered, whatever
  // the input.
  if (Kind == risk::rmMaxQty || Kind == risk::rmMaxValue) return false;
  TVyxRecord* account = CurrentRowOf(frmTrdAcc->lcTrdAcc);
  // The value must be typed and above zero: an empty field and a typed 0 are both refused.
  if (!CurrentSecRow() || !EditHoldsNumber(frmRepo2->edRate) || !CurrentRowOf(frmRepo2->lcTerm) ||
      !CurrentRowOf(frmSettleCode->lcSettleCode) || !account || !EditHoldsNumber(frmRepoValue->edValue) ||
      frmRepoValue->edValue->AsFloat() <= 0)
    return false;
  // The commission needs no look at the bank account, so it can be had without the positions
  // module. The check below applies to the single limit.
  if (Kind == risk::rmCommission) return true;
  TmdlPositions* positions = TmdlPositions::Instance();
  return positions && positions->CanCalculateBankAcc(account, false);
}

std::unique_ptr<risk::TRMOrder> TdlgTransCreditNegdeal::CreateOrder(bool Flag) {
  (void)Flag;
  auto order = std::make_unique<risk::TRMOrder>(true, CurrentSecRow());
  // A credit moves money only: no securities amount to work out.
  order->Options.Include(risk::TRMOrder::rmoNoAmount);
  order->RepoFlag = risk::TCommissionManager::rfExtRepo;
  if (TVyxRecord* account = CurrentRowOf(frmTrdAcc->lcTrdAcc)) order->SetAccount(account);
  order->BuySell = QChar(GetDirection());
  // Rate and value are copied only when typed. UpdateReturnValue calls this without asking
  // CanCalculate, so the fields may still be blank.
  if (EditHoldsNumber(frmRepo2->edRate)) order->RepoRate = frmRepo2->edRate->AsFloat();
  if (EditHoldsNumber(frmRepoValue->edValue)) order->Value = frmRepoValue->edValue->AsFloat();
  QString settleCode;
  rtl::TDateTime date1 = 0, date2 = 0;
  // Code and both dates go in together or not at all; the second date needs the term as well as
  // the settlement row.
  if (GetRepoSettle(settleCode, date1, date2)) {
    order->SetSettleCode(settleCode);
    order->SetSettleDate1(date1);
    order->SetSettleDate2(date2);
  }
  if (CurrentRowOf(frmCpFirm->lcCpFirm)) order->CpFirmID = TextOf(frmCpFirm->lcCpFirm->KeyValue());
  if (CurrentRowOf(frmRepo2->lcBenchmark)) order->Benchmark = TextOf(frmRepo2->lcBenchmark->KeyValue());
  // Comes last, when the benchmark, the dates and the rate are already in the order it is given.
  // Without the positions module the order goes back without this step.
  if (TmdlPositions* positions = TmdlPositions::Instance()) positions->PrepareBenchmark(order.get());
  return order;
}

bool TdlgTransCreditNegdeal::CalculateMaxQty(risk::TRMOrder* Order, int64_t& MaxQty, double& MaxValue) {
  return RunningMaxOrderQty(this, Order, MaxQty, MaxValue);
}

bool TdlgTransCreditNegdeal::CalculateSingleLimit(risk::TRMOrder* Order, double& Current, double& Planned,
                                                  bool& CommissionAffects) {
  return RunningOrderSingleLimit(this, Order, Current, Planned, CommissionAffects);
}

// ---- TdlgTransBktRepoNegdeal ----

TdlgTransBktRepoNegdeal::TdlgTransBktRepoNegdeal(const transactions::TTransactionDialogArgs& Args)
    : TdlgBaseHBBuySell(Args) {
  setObjectName(QStringLiteral("dlgTransBktRepoNegdeal"));
  SetCaption(QStringLiteral("Enter REPO with Basket Negdeal"));
  QWidget* panel = BuySell;
  frmMember = WithName(new elements::TfrmTransElemMember(panel), "frmMember");  // owned by the tab control
  frmSec = WithName(new elements::TfrmTransElemSecSettlA(panel), "frmSec");     // owned by the tab control

  // The first part: the REPO value and the security standing as collateral.
  Repo1 = WithName(new QWidget(panel), "Repo1");  // owned by the tab control
  auto* title = WithName(new QLabel(QStringLiteral(" REPO trade first part "), Repo1), "Caption");  // owned by the group
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  title->setGeometry(0, 0, 300, 17);
  frmRepoValue = WithName(new elements::TfrmTransElemRepoValue(Repo1), "frmRepoValue");  // owned by the group
  frmRepoValue->move(0, 20);
  // Everything below hangs on the height of the value frame. If that is 25, y1 is 49, the label
  // stands at 52, beside the combo at 49, and the group is 74 high.
  const int y1 = 24 + frmRepoValue->height();
  Collateral = elements::AddFrameLabel(Repo1, "Collateral", QStringLiteral("Additional identifier:"),
                                       QRect(0, y1 + 3, 130, 16));
  lcCollateral = elements::AddFrameLookup(Repo1, "lcCollateral", QStringLiteral("SECCODE"),
                                          QStringLiteral("SHORTNAME;SECCODE;SYS_CHECKMARK.TEXT"),
                                          controls::lcsDropDownList, 0, QRect(134, y1, 166, 21));
  Collateral->setBuddy(lcCollateral);
  Repo1->resize(300, y1 + 25);

  frmCpFirm = WithName(new TfrmTransElemKvFirm(panel), "frmCpFirm");                          // owned by the tab control
  frmSettleCode = WithName(new elements::TfrmTransElemSettleCodeA(panel), "frmSettleCode");  // owned by the tab control
  frmRepo2 = WithName(new transactions::TfrmTransElemRepo2(panel), "frmRepo2");              // owned by the tab control

  frmTrdAcc = WithName(new elements::TfrmTransElemTrdAccGroup(this), "frmTrdAcc");      // owned by the dialog
  frmTrdAccFirm = WithName(new elements::TfrmTransElemFirm(frmTrdAcc), "frmTrdAccFirm");  // owned by the account group
  frmMatchRef = WithName(new elements::TfrmTransElemMatchRef(this), "frmMatchRef");      // owned by the dialog
  frmCommission = WithName(new elements::TfrmTransElemCommission(this), "frmCommission");  // owned by the dialog
  frmCommission->Commission->setText(QStringLiteral("Exchange commission, ${curr_sname}:"));
  frmRmCheck = WithName(new elements::TfrmTransElemRmCheck(this), "frmRmCheck");  // owned by the dialog
  // Has to come before PlaceFrames, which takes the width of the account group into account when
  // it sizes the dialog.
  PutFirmBesideAccounts(frmTrdAcc, frmTrdAccFirm);
  PlaceFrames();
  // Each call links one pair, so together they make the keyboard order Ok, frmRmCheck, Again,
  // Cancel.
  QWidget::setTabOrder(Ok(), frmRmCheck);
  QWidget::setTabOrder(frmRmCheck, Again);
  QWidget::setTabOrder(Again, Cancel());
}

// The collateral view's filter calls back into this dialog, so the view is released while the
// dialog's members and the combo still exist.
TdlgTransBktRepoNegdeal::~TdlgTransBktRepoNegdeal() { FormDestroy(); }

// Frames that hid themselves (the member frame of a trader) leave no gap.
void TdlgTransBktRepoNegdeal::PlaceFrames() {
  // 300 is the width given to Repo1 in the constructor, which shares the left column with the
  // security frame.
  const int rightX = 8 + std::max(frmSec->width(), 300) + 16;
  const int bottom = PlaceColumns({frmMember, frmSec, Repo1}, {frmCpFirm, frmSettleCode, frmRepo2}, rightX, 34);
  // The account group with the firm beside it can be wider than the two columns. With rightX 324
  // and a right column of 300 the columns need 640; an account group of 620 needs 652 and decides.
  const int width =
      std::max(rightX + std::max(frmCpFirm->width(), frmRepo2->width()) + 16, frmTrdAcc->width() + 32);
  PlaceBelow(*this, width, bottom + 4, {frmTrdAcc, frmMatchRef, frmCommission}, frmRmCheck);
}

QString TdlgTransBktRepoNegdeal::DefaultTransName() {
  return IsAdministratorUser() ? QStringLiteral("OPR_BKT_REPO_NEGDEAL") : QStringLiteral("BKT_REPO_NEGDEAL");
}

void TdlgTransBktRepoNegdeal::FormCreate() {
  SetTransactionName(DefaultTransName());
  // Boards of external REPO that trade baskets: both bits.
  frmSec->OrderMethods().Add(kBasketRepo, foundation::mmAllBitsSet);
  frmSec->SecurityFilter()->Put(kSecType, Variant(QStringLiteral("G")));
  frmSec->SetShowCurrencyID(true);
  // Neither an empty value nor zero is accepted, in line with CanCalculate, which asks for more
  // than zero.
  frmRepoValue->SetRequireValue(transactions::rvNotNullOrZero);
  frmCommission->RepoMode = risk::TCommissionManager::rfBktRepo;
  frmCommission->IsNegdeal = true;
  frmCommission->OnCommissionQuery = [this](elements::TfrmTransElemCommission*, table::TVyxParams* Params) {
    CommissionQuery(Params);
  };
  SetupTrdAccFirm(frmTrdAccFirm, UserFirm(*this));

  // The collateral: a security of the chosen board that is neither a basket
  // nor a list.
  table::TVyxTable* securities = Store() ? Store()->Tables()->FindTable(QStringLiteral("SECURITIES")) : nullptr;
  // Without a store or a SECURITIES table neither the filter nor the view is made. The combo then
  // has no list, and the later steps test for both pointers.
  if (securities) fCollateralFilter = std::make_unique<table::TParamsFilter>(securities);
  fCollateralParams = std::make_unique<table::TVyxParams>();
  table::TVyxParam* types = fCollateralParams->Add();
  types->SetName(kSecType);
  types->SetRelation(table::prNE);
  for (const char* type : {"G", "L"}) types->Items()->Add()->SetValue(Variant(QString::fromLatin1(type)));
  // Connected only after the excluded types are in, so adding them starts no refresh. The first
  // set-up is done by the direct call further down.
  fCollateralParams->SetOnUpdate(rtl::MakeDelegate(this, &TdlgTransBktRepoNegdeal::CollateralParamsChanged));
  if (securities) {
    // The filter object is created before the view, because CollateralFilter turns down every row
    // as long as there is none.
    fCollateralView.reset(securities->SelectA(QStringLiteral("SHORTNAME"), QString(),
                                              [this](table::TVyxView* Sender, TVyxRecord* Row, bool& Accept) {
                                                CollateralFilter(Sender, Row, Accept);
                                              }));
    lcCollateral->SetListSource(fCollateralView.get());
  }
  // Brings filter, list and drop-down length in line with the parameters for the first time; the
  // handler does not use its arguments, so null will do.
  CollateralParamsChanged(nullptr, nullptr);
  const bool accepting = Mode() == transactions::dmAccept;
  // When a received deal is accepted, its collateral is shown but cannot be changed.
  lcCollateral->setEnabled(!accepting);
  Collateral->setEnabled(!accepting);

  // The security frame's own board handling first, then the collateral's board.
  auto own = frmSec->lcBoard->OnChange;
  // The former handler was copied above and is called first, since replacing it outright would
  // lose the frame's own work. This is done before the base's FormCreate, so a board set there
  // reaches the collateral too.
  frmSec->lcBoard->OnChange = [this, own](controls::TCustomVyxLookupCombo* Sender) {
    if (own) own(Sender);
    frmSeclcBoardChange();
  };
  TdlgBaseHBBuySell::FormCreate();
  PlaceFrames();
}

void TdlgTransBktRepoNegdeal::FormDestroy() {
  // Taken down from the user towards the source: the combo lets go of the view, then the view
  // goes, whose rows are judged by the filter. The update handler is detached before the
  // parameters are deleted, so their removal calls nothing.
  lcCollateral->SetListSource(nullptr);
  fCollateralView.reset();
  if (fCollateralParams) fCollateralParams->SetOnUpdate({});
  fCollateralParams.reset();
  fCollateralFilter.reset();
}

void TdlgTransBktRepoNegdeal::CanShow(bool& Accept) {
  TdlgBaseHBBuySell::CanShow(Accept);
  if (!Accept) return;
  // The check comes after the base's, so a dialog already refused shows no second message. Having
  // no manager is treated like a trading system that lacks the transaction: the user is told and
  // the dialog does not open.
  if (Manager() && Manager()->FindTransaction(TransactionName())) return;
  forms::TaskMessageDlgFor(this, Text("BktRepoNegdealNotImpl"), forms::mtInformation, {forms::mrClose}, 0,
                           forms::mrClose, nullptr, QString());
  Accept = false;
}

void TdlgTransBktRepoNegdeal::DisplayParams(table::TVyxParams* Params) {
  // Works on a copy, so the defaults filled in below do not appear in the caller's parameters.
  // Null parameters are allowed and give a copy holding just the defaults.
  table::TVyxParams own;
  if (Params) own.Assign(Params);
  // The central bank lends money, everyone else its securities.
  if (!own.Find(kBuySell) || TextOf(own.Get(kBuySell)).isEmpty())
    own.Put(kBuySell, Variant(foundation::AccessManager().FirmKind() == foundation::fkCentralBank ? QStringLiteral("B")
                                                                                                  : QStringLiteral("S")));
  if (!own.Find(kAccount) || TextOf(own.Get(kAccount)).isEmpty())
    own.Put(kAccount, Variant(QString::fromLatin1(kDefaultBktRepoAccount)));
  TdlgBaseHBBuySell::DisplayParams(&own);
  // Set after the base has shown the rest, because a change of board refilters this combo's list.
  // Without a collateral code the choice is cleared.
  lcCollateral->SetKeyValue(own.Find(kCollateralCode) ? own.Get(kCollateralCode) : Variant());
}

void TdlgTransBktRepoNegdeal::frmSeclcBoardChange() {
  // The board's handler outlives the parameters: FormDestroy drops them while the combo is still
  // there.
  if (!fCollateralParams) return;
  // Putting the board into the parameters is all that is needed; their update handler then sets up
  // the filter and refreshes the list.
  fCollateralParams->Put(kSecBoard, Variant(frmSec->lcBoard->KeyValue().IsNull() ? QString()
                                                                                 : TextOf(frmSec->lcBoard->KeyValue())));
}

void TdlgTransBktRepoNegdeal::CollateralParamsChanged(rtl::TCollection*, rtl::TCollectionItem*) {
  // The filter must take the new parameters before the view is refreshed, or the rows would be
  // judged by the former board.
  if (fCollateralFilter) fCollateralFilter->Setup(fCollateralParams.get());
  if (!fCollateralView) return;
  fCollateralView->Refresh();
  // Counted after the refresh. The drop-down has at least kCollateralRows rows and grows when the
  // list is longer.
  lcCollateral->SetDropDownCount(std::max(kCollateralRows, fCollateralView->Records()->Count()));
}

void TdlgTransBktRepoNegdeal::CollateralFilter(table::TVyxView*, TVyxRecord* Row, bool& Accept) {
  Accept = fCollateralFilter && fCollateralFilter->Match(Row);
}

void TdlgTransBktRepoNegdeal::GatherParams(table::TVyxParams* Params) {
  TdlgBaseHBBuySell::GatherParams(Params);
  // With no quote name the number is sent only in dmAccept, as ACCEPTEDORDERNO; in dmEnter nothing
  // is added.
  PutOrdinalNumber(*this, Params, QString());
  // Sent only when a row is chosen, so no collateral parameter is added here for an empty combo.
  if (CurrentRowOf(lcCollateral)) Params->Put(kCollateralCode, lcCollateral->KeyValue());
}

void TdlgTransBktRepoNegdeal::FrameChanged(QObject* Frame, QObject* Control) {
  TdlgBaseHBBuySell::FrameChanged(Frame, Control);
  if (!ControlsInitialized()) return;
  FollowFirmChain({frmMember, frmTrdAccFirm, frmTrdAcc}, Control, UserFirm(*this));
}

QString TdlgTransBktRepoNegdeal::ConfirmPrompt() { return Text("ConfirmBktRepoNegdeal"); }

void TdlgTransBktRepoNegdeal::CommissionQuery(table::TVyxParams* Params) { RepoCommissionQuery(Params); }

bool TdlgTransBktRepoNegdeal::GetRepoSettle(QString& SettleCode, rtl::TDateTime& Date1, rtl::TDateTime& Date2) const {
  return TermAndSettleDates(frmRepo2, frmSettleCode, SettleCode, Date1, Date2);
}

bool TdlgTransBktRepoNegdeal::CanCalculate(risk::TRMCalculationType Kind) {
  // Only the commission is worked out for a basket deal. Maxima and the single limit are refused
  // here, before the input is looked at.
  if (Kind != risk::rmCommission) return false;
  return CurrentSecRow() && EditHoldsNumber(frmRepo2->edRate) && CurrentRowOf(frmRepo2->lcTerm) &&
         CurrentRowOf(frmSettleCode->lcSettleCode) && CurrentRowOf(frmTrdAcc->lcTrdAcc) &&
         EditHoldsNumber(frmRepoValue->edValue) && frmRepoValue->edValue->AsFloat() > 0;
}

std::unique_ptr<risk::TRMOrder> TdlgTransBktRepoNegdeal::CreateOrder(bool Flag) {
  (void)Flag;
  auto order = std::make_unique<risk::TRMOrder>(true, CurrentSecRow());
  // The same mode as the commission frame got in FormCreate; the two must stay alike.
  order->RepoFlag = risk::TCommissionManager::rfBktRepo;
  if (TVyxRecord* account = CurrentRowOf(frmTrdAcc->lcTrdAcc)) order->SetAccount(account);
  order->BuySell = QChar(GetDirection());
  order->RepoRate = frmRepo2->edRate->AsFloat();
  if (EditHoldsNumber(frmRepoValue->edValue)) order->Value = frmRepoValue->edValue->AsFloat();
  QString settleCode;
  rtl::TDateTime date1 = 0, date2 = 0;
  // As in the credit dialog, the settlement is filled in as a whole or left out when the term or
  // the settlement row is missing.
  if (GetRepoSettle(settleCode, date1, date2)) {
    order->SetSettleCode(settleCode);
    order->SetSettleDate1(date1);
    order->SetSettleDate2(date2);
  }
  if (CurrentRowOf(frmCpFirm->lcCpFirm)) order->CpFirmID = TextOf(frmCpFirm->lcCpFirm->KeyValue());
  return order;
}

bool TdlgTransBktRepoNegdeal::CalculateMaxQty(risk::TRMOrder* Order, int64_t& MaxQty, double& MaxValue) {
  return RunningMaxOrderQty(this, Order, MaxQty, MaxValue);
}

bool TdlgTransBktRepoNegdeal::CalculateSingleLimit(risk::TRMOrder* Order, double& Current, double& Planned,
                                                   bool& CommissionAffects) {
  return RunningOrderSingleLimit(this, Order, Current, Planned, CommissionAffects);
}

// ---- Registration ----

void RegisterSwapCreditDeals() {
  // Asked again at every start-up: a stand-in registered under a name and
  // withdrawn later leaves the name free.
  const auto once = [](const char* Name, auto Register) {
    // A name already taken is left with its present class, so calling this repeatedly registers
    // nothing twice. Each name is checked by itself: if one of the four is taken, the other three
    // are still registered.
    if (!transactions::FindTransactionDialogClass(QLatin1String(Name))) Register(QLatin1String(Name));
  };
  once(TdlgTransSwapNegdeal::kClassName,
       [](const QString& Name) { transactions::RegisterHBDialog<TdlgTransSwapNegdeal>(Name); });
  once(TdlgTransCreditNegdeal::kClassName,
       [](const QString& Name) { transactions::RegisterHBDialog<TdlgTransCreditNegdeal>(Name); });
  once(TdlgTransRfqAcceptCredit::kClassName,
       [](const QString& Name) { transactions::RegisterHBDialog<TdlgTransRfqAcceptCredit>(Name); });
  once(TdlgTransBktRepoNegdeal::kClassName,
       [](const QString& Name) { transactions::RegisterHBDialog<TdlgTransBktRepoNegdeal>(Name); });
}

}  // namespace edition
