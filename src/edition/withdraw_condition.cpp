/*
 * Builds the dialogs that withdraw orders, legacy quotes or negotiated deals by a condition
 * instead of by selected rows. The base class supplies the board and security frame, the box for
 * both directions and the layout; each derived dialog adds its frames, names its transaction and
 * supplies its confirmation text. DisplayParams loads the opening parameters, InputAccepted
 * decides whether the entries form a usable condition, and GatherParams turns them back into
 * parameters. A choice left empty is deleted from the parameters rather than sent empty, so each
 * missing parameter makes the withdrawal wider.
 */
#include "edition/withdraw_condition.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>

#include "controls/edit/lookup_combo.h"
#include "edition/buy_sell_layout.h"
#include "elements/chooser_frames.h"
#include "elements/client_code_frame.h"
#include "elements/firm_frames.h"
#include "elements/instrument_frames.h"
#include "foundation/tables/bit_masks.h"
#include "foundation/text/message_catalogue.h"
#include "table/params.h"
#include "transactions/confirmation.h"
#include "transactions/order_type_frames.h"
#include "transactions/price_frames.h"

namespace edition {

using rtl::Variant;

namespace {

const QString kBuySell = QStringLiteral("BUYSELL");
const QString kSecBoard = QStringLiteral("SECBOARD");
const QString kSecCode = QStringLiteral("SECCODE");
const QString kSentRecv = QStringLiteral("SENTRECV");
const QString kWdNegdeal = QStringLiteral("WD_NEGDEAL");
const QString kWithdrawOrders = QStringLiteral("Withdraw Orders");

constexpr int kWdDialogWidth = 444;

// Board order methods of each kind: orders, quotes of both kinds, and
// negotiated deals (plain, external REPO, CCP REPO) but not over the counter.
constexpr uint32_t kOrderBoards = 0x3;
constexpr uint32_t kQuoteBoards = 0x10010000;
constexpr uint32_t kNegdealBoards = 0x200404;
constexpr uint32_t kNoNegdealBoards = 0x20000000;

// Null, empty and blank keys all come back as an empty string, so callers need a single test for
// "nothing chosen". Lookup itself must not be null.
QString KeyText(const controls::TVyxLookupCombo* Lookup) {
  const Variant key = Lookup->KeyValue();
  return key.IsNull() || key.IsEmpty() ? QString() : key.ToString().trimmed();
}

}  // namespace

// ---- TdlgBaseWdCondition ----

TdlgBaseWdCondition::TdlgBaseWdCondition(const transactions::TTransactionDialogArgs& Args, const QString& Caption,
                                         const QString& OkCaption, const QString& BothCaption, uint32_t AnyBoardMethods,
                                         uint32_t NoBoardMethods)
    : TdlgBaseHBBuySell(Args) {
  SetCaption(Caption);
  Ok()->setText(OkCaption);
  frmSec = WithName(new elements::TfrmTransElemSecSettlA(BuySell), "frmSec");  // owned by the tab control
  // One bit in common with the first mask is enough, and no bit of the second may be set. For
  // negotiated deals a board with 0x400 passes, while one with 0x20000400 does not. A second mask
  // of 0 adds no rule.
  frmSec->OrderMethods().Add(AnyBoardMethods, foundation::mmAnyBitSet);
  if (NoBoardMethods) frmSec->OrderMethods().Add(NoBoardMethods, foundation::mmNoneBitSet);
  // An empty board or security widens the condition instead of asking for one.
  frmSec->SetEnableEmptyLookups(true);
  WdBuySell = WithName(new QCheckBox(BothCaption, this), "WdBuySell");  // owned by the dialog
  // Connected to clicked, which setChecked does not emit. DisplayParams can therefore set the box
  // without running this handler, and has to lock the tabs and refresh the colour itself.
  connect(WdBuySell, &QCheckBox::clicked, this, [this] { WdBuySellClick(); });
}

TdlgBaseWdCondition::~TdlgBaseWdCondition() = default;

void TdlgBaseWdCondition::AfterConstruction() {
  TdlgBaseHBBuySell::AfterConstruction();
  // A withdrawal repeats nothing.
  Again->hide();
  RepeatLink->hide();
}

// Each derived constructor calls this last, once its frames exist; they are stacked under frmSec
// in the order given. If the stack ends at 200, y is 204, the box runs from 212 to 229 and the
// buttons are placed from 229.
void TdlgBaseWdCondition::PlaceFrames(std::initializer_list<QWidget*> Frames) {
  int y = StackFrames({frmSec}, 8, 34);
  y = StackFrames(Frames, 8, y) + 4;
  PlaceBuySellTabs(this, kWdDialogWidth, y);
  WdBuySell->setGeometry(8, y + 8, kWdDialogWidth - 16, 17);
  PlaceBuySellButtons(this, kWdDialogWidth, WdBuySell->y() + WdBuySell->height());
}

QString TdlgBaseWdCondition::ChosenBoard() const { return KeyText(frmSec->lcBoard); }

QString TdlgBaseWdCondition::ChosenSecurity() const { return KeyText(frmSec->lcSec); }

// True when both are chosen or both are empty. A board without a security, or the reverse, is
// refused by the dialogs that use this rule.
bool TdlgBaseWdCondition::BoardAndSecurityAgree() const {
  return ChosenBoard().isEmpty() == ChosenSecurity().isEmpty();
}

void TdlgBaseWdCondition::DisplayParams(table::TVyxParams* Params) {
  TdlgBaseHBBuySell::DisplayParams(Params);
  const QString direction = Params && Params->Find(kBuySell) ? rtl::VarToStr(Params->Get(kBuySell)) : QString();
  // Anything but "B" or "S" means both directions: no parameters at all, no BUYSELL among them, or
  // the blank that GatherParams writes for a ticked box.
  const bool both = direction != QLatin1String("B") && direction != QLatin1String("S");
  // The tab the parameters chose stays; the box only locks it while ticked.
  if (both && !WdBuySell->isChecked()) fSavedBuySell = BuySellTabs->currentIndex();
  WdBuySell->setChecked(both);
  BuySellTabs->setEnabled(!both);
  // Needed after setChecked, because the colour depends on the box as well as on the tab.
  IndicateBuySell();
}

void TdlgBaseWdCondition::WdBuySellClick() {
  // The tab bar always has a tab selected, so "no tab" is the bar locked and
  // the dialog uncoloured; clearing the box brings the kept tab back.
  if (WdBuySell->isChecked()) {
    fSavedBuySell = BuySellTabs->currentIndex();
    BuySellTabs->setEnabled(false);
  } else {
    BuySellTabs->setEnabled(true);
    // The kept index is checked against the present number of tabs, so a value that fits no tab
    // leaves the selection as it is.
    if (fSavedBuySell >= 0 && fSavedBuySell < BuySellTabs->count()) BuySellTabs->setCurrentIndex(fSavedBuySell);
  }
  IndicateBuySell();
}

// The base class colours the panel by the selected tab, which stays selected while locked. The
// neutral tint must therefore come second, or the panel would show one direction. The box is
// tested for null because it is created late in the constructor.
void TdlgBaseWdCondition::IndicateBuySell() {
  TdlgBaseHBBuySell::IndicateBuySell();
  if (WdBuySell && WdBuySell->isChecked()) transactions::TintWithEntryColor(BuySellPanel, 0);
}

void TdlgBaseWdCondition::GatherParams(table::TVyxParams* Params) {
  TdlgBaseHBBuySell::GatherParams(Params);
  // Written after the base class has gathered, so that it replaces a direction taken from the
  // locked tab.
  if (WdBuySell->isChecked()) Params->Put(kBuySell, Variant(QStringLiteral(" ")));
}

// Only the prompt differs between the dialogs, through ConfirmPrompt; the answer is returned
// unchanged.
bool TdlgBaseWdCondition::Confirm(table::TVyxParams* Params) {
  // "withdraw orders", never "enter withdraw orders".
  return transactions::ConfirmTransactionOk(this, ConfirmPrompt(), TransactionName(), Params, ConfirmFlags());
}

// ---- TdlgTransWdOrdersA ----

TdlgTransWdOrdersA::TdlgTransWdOrdersA(const transactions::TTransactionDialogArgs& Args)
    : TdlgBaseWdCondition(Args, QStringLiteral("Withdraw Orders by Condition"), kWithdrawOrders,
                          QStringLiteral("Withdraw buy and sell orders"), kOrderBoards, 0) {
  setObjectName(QStringLiteral("dlgTransWdOrdersA"));
  frmCondPrice =
      WithName(new transactions::TfrmTransElemCondPrice(BuySell), "frmCondPrice");     // owned by the tab control
  frmTrdAcc = WithName(new elements::TfrmTransElemTrdAccGroup(BuySell), "frmTrdAcc");  // owned by the tab control
  // A withdrawal names no position code nor broker reference.
  for (QWidget* hidden : std::initializer_list<QWidget*>{frmTrdAcc->PosCode, frmTrdAcc->edPosCode, frmTrdAcc->lbPosCode,
                                                         frmTrdAcc->Ref, frmTrdAcc->lcBrokerRef})
    hidden->hide();
  frmTrader = WithName(new elements::TfrmTransElemTrader(BuySell), "frmTrader");  // owned by the tab control
  // The list gives the order from top to bottom, below the board and security frame.
  PlaceFrames({frmCondPrice, frmTrdAcc, frmTrader});
}

TdlgTransWdOrdersA::~TdlgTransWdOrdersA() = default;

QString TdlgTransWdOrdersA::DefaultTransName() { return QStringLiteral("WD_ORDERS"); }

QString TdlgTransWdOrdersA::ConfirmPrompt() { return foundation::ConstText(QStringLiteral("ConfirmWdOrders")); }

void TdlgTransWdOrdersA::FormCreate() {
  TdlgBaseWdCondition::FormCreate();
  // The name has to be set before HasTransactionField is asked below, since that question concerns
  // the dialog's current transaction.
  SetTransactionName(DefaultTransName());
  frmTrader->SetTraderIdName(QStringLiteral("TRADERID"));
  // An account filled in by default would narrow a condition the user meant to leave open.
  frmTrdAcc->SetNoDefaults(true);
  // Remembered for GatherParams: when the transaction has no such field, the client controls are
  // disabled here and CLIENTCODE is dropped there.
  fWdClientCode = HasTransactionField(QStringLiteral("CLIENTCODE"));
  frmTrdAcc->Client->setEnabled(fWdClientCode);
  frmTrdAcc->lcClient->setEnabled(fWdClientCode);
}

void TdlgTransWdOrdersA::GatherParams(table::TVyxParams* Params) {
  TdlgBaseWdCondition::GatherParams(Params);
  // Testing the board alone is enough, because InputAccepted lets the board and the security be
  // empty only together.
  if (ChosenBoard().isEmpty()) {
    Params->Delete(kSecBoard);
    Params->Delete(kSecCode);
  }
  if (KeyText(frmTrdAcc->lcTrdAcc).isEmpty()) Params->Delete(QStringLiteral("ACCOUNT"));
  // The client is judged by its text, not by a lookup key as the account is, so a typed code
  // counts even if it matches no entry of the list.
  if (!fWdClientCode || frmTrdAcc->lcClient->text().trimmed().isEmpty()) Params->Delete(QStringLiteral("CLIENTCODE"));
  // Dropped whatever the frame gathered, because its control is hidden and the user could neither
  // see nor clear the value.
  Params->Delete(QStringLiteral("BROKERREF"));
}

// Also false while a transaction is executing, so the same condition cannot be accepted a second
// time in the meantime.
bool TdlgTransWdOrdersA::InputAccepted() { return !Executing() && BoardAndSecurityAgree(); }

// ---- TdlgTransWdQuotesA ----

TdlgTransWdQuotesA::TdlgTransWdQuotesA(const transactions::TTransactionDialogArgs& Args)
    : TdlgBaseWdCondition(Args, QStringLiteral("Withdraw Quotes (legacy) by Condition"),
                          QStringLiteral("Withdraw Quotes"), QStringLiteral("Withdraw buy and sell quotes"),
                          kQuoteBoards, 0) {
  setObjectName(QStringLiteral("dlgTransWdQuotesA"));
  frmSettleCode =
      WithName(new elements::TfrmTransElemSettleCodeA(BuySell), "frmSettleCode");  // owned by the tab control
  frmTrader = WithName(new elements::TfrmTransElemTrader(BuySell), "frmTrader");   // owned by the tab control
  PlaceFrames({frmSettleCode, frmTrader});
}

TdlgTransWdQuotesA::~TdlgTransWdQuotesA() = default;

QString TdlgTransWdQuotesA::DefaultTransName() { return QStringLiteral("WD_QUOTE"); }

QString TdlgTransWdQuotesA::ConfirmPrompt() { return foundation::ConstText(QStringLiteral("ConfirmWdQuotes")); }

void TdlgTransWdQuotesA::FormCreate() {
  TdlgBaseWdCondition::FormCreate();
  SetTransactionName(DefaultTransName());
  frmTrader->SetTraderIdName(QStringLiteral("TRADERID"));
}

// Follows the pattern of the orders dialog: with no board both security parameters go, and an
// unchosen settlement code is removed so that quotes of every code match.
void TdlgTransWdQuotesA::GatherParams(table::TVyxParams* Params) {
  TdlgBaseWdCondition::GatherParams(Params);
  if (ChosenBoard().isEmpty()) {
    Params->Delete(kSecBoard);
    Params->Delete(kSecCode);
  }
  if (KeyText(frmSettleCode->lcSettleCode).isEmpty()) Params->Delete(QStringLiteral("SETTLECODE"));
}

bool TdlgTransWdQuotesA::InputAccepted() { return !Executing() && BoardAndSecurityAgree(); }

// ---- TdlgTransWdNegdealsA ----

TdlgTransWdNegdealsA::TdlgTransWdNegdealsA(const transactions::TTransactionDialogArgs& Args)
    : TdlgBaseWdCondition(Args, QStringLiteral("Withdraw Negdeals by Condition"), kWithdrawOrders,
                          QStringLiteral("Withdraw buy and sell orders"), kNegdealBoards, kNoNegdealBoards),
      fFirmCaption(QStringLiteral("Firm:")) {
  setObjectName(QStringLiteral("dlgTransWdNegdealsA"));
  frmTrader = WithName(new elements::TfrmTransElemTrader(BuySell), "frmTrader");  // owned by the tab control
  frmCpFirm = WithName(new elements::TfrmTransElemCpFirm(BuySell), "frmCpFirm");  // owned by the tab control
  PlaceFrames({frmTrader, frmCpFirm});
}

TdlgTransWdNegdealsA::~TdlgTransWdNegdealsA() = default;

QString TdlgTransWdNegdealsA::DefaultTransName() { return kWdNegdeal; }

QString TdlgTransWdNegdealsA::ConfirmPrompt() { return foundation::ConstText(QStringLiteral("ConfirmWdNegdeals")); }

void TdlgTransWdNegdealsA::FormCreate() {
  TdlgBaseWdCondition::FormCreate();
  SetTransactionName(kWdNegdeal);
  // GatherParams asks the frame for this name when it deletes the parameter, so the name is set in
  // this one place.
  frmCpFirm->SetCpFirmIdName(QStringLiteral("FIRMID"));
  frmCpFirm->SetRequireValue(transactions::rvAny);
}

void TdlgTransWdNegdealsA::DisplayParams(table::TVyxParams* Params) {
  // Kept as received, because no control of the dialog shows it and GatherParams has to send it
  // back. When it is absent the value is null, its text is empty and the last branch applies.
  fSentRecv = Params && Params->Find(kSentRecv) ? Params->Get(kSentRecv) : Variant();
  const QString side = rtl::VarToStr(fSentRecv);
  if (side == QLatin1String("S")) {
    // For side "S" the condition can name a trader but no counterparty firm; both other branches
    // do the opposite and disable the trader.
    frmCpFirm->SetFrameEnabled(false);
  } else if (side == QLatin1String("R")) {
    frmTrader->SetFrameEnabled(false);
    SetHelpContext(kReceivedDealsHelpContext);
  } else {
    frmTrader->SetFrameEnabled(false);
    frmCpFirm->CpFirm->setText(fFirmCaption);
  }
  // Called after the frames have been enabled or disabled, so the base class loads the values into
  // frames already in their final state.
  TdlgBaseWdCondition::DisplayParams(Params);
}

void TdlgTransWdNegdealsA::GatherParams(table::TVyxParams* Params) {
  TdlgBaseWdCondition::GatherParams(Params);
  // A choice the dialog disabled narrows nothing: a trader shown from the
  // opening parameters would otherwise keep every received deal, whose
  // users are the counterparty's.
  if (!frmTrader->FrameEnabled()) Params->Delete(frmTrader->TraderIdName());
  if (!frmCpFirm->FrameEnabled()) Params->Delete(frmCpFirm->CpFirmIdName());
  // Three outcomes: with board and security chosen, SECBOARD and SECCODE stay; with only board
  // "X", both go and BOARDID becomes "X"; with neither, no board or security narrows the
  // withdrawal.
  if (ChosenSecurity().isEmpty()) {
    Params->Delete(kSecBoard);
    Params->Delete(kSecCode);
    // Every deal of the board.
    if (const QString board = ChosenBoard(); !board.isEmpty()) Params->Put(QStringLiteral("BOARDID"), Variant(board));
  }
  // Sent even when null, and marked not visible because the user entered nothing for it here.
  Params->Put(kSentRecv, fSentRecv)->SetVisible(false);
}

// Looser than the rule of the orders and quotes dialogs: a board alone is allowed, since
// GatherParams turns it into BOARDID. Only a security without its board is refused.
bool TdlgTransWdNegdealsA::InputAccepted() {
  return !Executing() && (!ChosenBoard().isEmpty() || ChosenSecurity().isEmpty());
}

// ---- TdlgTransRejectNegdealsA ----

TdlgTransRejectNegdealsA::TdlgTransRejectNegdealsA(const transactions::TTransactionDialogArgs& Args)
    : TdlgTransWdNegdealsA(Args) {
  // Apart from its object name and its prompt this dialog behaves as its base class does, down to
  // the transaction name, which stays WD_NEGDEAL.
  setObjectName(QStringLiteral("dlgTransRejectNegdealsA"));
}

TdlgTransRejectNegdealsA::~TdlgTransRejectNegdealsA() = default;

QString TdlgTransRejectNegdealsA::ConfirmPrompt() {
  return foundation::ConstText(QStringLiteral("ConfirmNegdealsReject"));
}

// ---- Registration ----

void RegisterWdConditionDialogs() {
  // The dialogs are registered under strings that repeat the class names. Renaming a class does
  // not change its string, so both must be kept in step with whatever asks for a dialog by name.
  transactions::RegisterHBDialog<TdlgTransWdOrdersA>(QStringLiteral("TdlgTransWdOrdersA"));
  transactions::RegisterHBDialog<TdlgTransWdQuotesA>(QStringLiteral("TdlgTransWdQuotesA"));
  transactions::RegisterHBDialog<TdlgTransWdNegdealsA>(QStringLiteral("TdlgTransWdNegdealsA"));
  transactions::RegisterHBDialog<TdlgTransRejectNegdealsA>(QStringLiteral("TdlgTransRejectNegdealsA"));
}

}  // namespace edition
