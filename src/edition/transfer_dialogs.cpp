/*
 * Builds, fills and sends the transfer order dialogs. Two families share the static layout
 * helpers: the account-to-account transfers on TdlgBaseAccountTransfer, and the two transfers with
 * a counterparty firm, which stand directly on TdlgBaseHBBuySell. In the first family a
 * constructor makes the frames, then FormCreate sets the transaction name and filters, lets the
 * subclass prepare its frames, runs the inherited creation, frees the risk-check frames not wanted
 * and lays everything out again. After that DisplayParams supplies defaults, account changes pass
 * through hooks that fill the opposite account, and GatherParams adds the transfer type and the
 * counterparty firm. Freed frames are set to nullptr, and the layout and event code relies on
 * that.
 */
#include "edition/transfer_dialogs.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>

#include "connection/session/facade.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "edition/order_frames.h"
#include "edition/positions_module.h"
#include "elements/chooser_frames.h"
#include "elements/client_code_frame.h"
#include "elements/firm_frames.h"
#include "elements/instrument_frames.h"
#include "elements/member_frames.h"
#include "elements/option_frames.h"
#include "elements/order_option_frames.h"
#include "elements/reference_frames.h"
#include "foundation/tables/bit_masks.h"
#include "foundation/text/message_catalogue.h"
#include "foundation/text/translator.h"
#include "rtl/format.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "transactions/main_window.h"
#include "transactions/quantity_frames.h"
#include "transactions/security_frame.h"
#include "transactions/value_frames.h"

namespace edition {

using rtl::Variant;
using table::TVyxRecord;

namespace {

// Put in front of the plain name by FormCreate, so an administrator's money transfer goes out as
// "OPR_COMPLEX_CASHTRANSFER".
const QString kAdministratorPrefix = QStringLiteral("OPR_");
const QString kCashTransfer = QStringLiteral("COMPLEX_CASHTRANSFER");
const QString kComplexTransfer = QStringLiteral("COMPLEX_TRANSFER");
const QString kSecTransfer = QStringLiteral("SECTRANSFER");
// The translation section in which PositionPrompt looks up its texts.
const QString kChpoSection = QStringLiteral("TdlgTransSecTransferChpoA");

// The designed texts, which the translation may replace.
const QString sMoneyBuyPrompt = QStringLiteral(" Assign to");
const QString sMoneySellPrompt = QStringLiteral(" Withdraw from ");
const QString sChpoBuyPrompt = QStringLiteral(" Assign to ");
const QString sChpoSellPrompt = QStringLiteral(" Withdraw from ");

// The gap between stacked frames, and the height the complex variants'
// trading member takes at the top of the counterparty account box.
constexpr int kGap = 4;
constexpr int kTradingMemberHeight = 28;

QString Text(const char* Key) { return foundation::ConstText(QString::fromLatin1(Key)); }

// Without a main window the answer is false, so the dialog takes the ordinary user's form.
bool IsAdministratorNow() {
  transactions::ITransactionMainWindow* main = transactions::TransactionMainWindow();
  return main && main->IsAdministrator();
}

// Hidden on purpose, not merely not shown yet.
bool ExplicitlyHidden(const QWidget* Widget) {
  // Qt reports a new widget as hidden until it is shown, so isHidden() alone can't tell a frame
  // that is merely waiting for its dialog. Without the first test, Stack could skip frames when it
  // runs from a constructor.
  return Widget->testAttribute(Qt::WA_WState_ExplicitShowHide) && Widget->isHidden();
}

// Callers read an empty result as "no account chosen".
QString AccountOf(const elements::TfrmTransElemTrdAcc* Frame) {
  return rtl::VarToStr(Frame->lcTrdAcc->KeyValue());
}

// Frees Frame, moving what lies below it in its parent up by its height.
void RemoveFrame(QWidget* Frame) {
  // The caller must set its own pointer to nullptr afterwards, because Stack and the event methods
  // test for that.
  Frame->hide();
  if (QWidget* parent = Frame->parentWidget()) {
    const int bottom = Frame->y() + Frame->height();
    // Only siblings that start at or below the frame's lower edge move. With the frame at y 100
    // and 30 high, a sibling at 134 goes to 104, while one at 110 beside it stays. The frame
    // itself is deleted after the loop, since deleting it changes the child list being walked.
    for (QObject* child : parent->children()) {
      auto* widget = qobject_cast<QWidget*>(child);
      if (widget && widget != Frame && widget->y() >= bottom) widget->move(widget->x(), widget->y() - Frame->height());
    }
  }
  delete Frame;
}

// Tab 0 stands for buying and tab 1 for selling; the texts must be passed in that order.
void SetTabs(QTabBar* Tabs, const QString& Buy, const QString& Sell) {
  Tabs->setTabText(0, Buy);
  Tabs->setTabText(1, Sell);
}

// The tab control ends at Bottom, the buttons go below Below.
void PlaceButtons(transactions::TdlgBaseHBBuySell* Dialog, int Below, int Width) {
  // Ok and Again run from the left edge, Cancel is set 8 from the right one. With Below 300 the
  // buttons stand at y 312, and the dialog ends 12 under them.
  const int buttons = Below + 12;
  Dialog->Ok()->move(8, buttons);
  Dialog->Again->move(8 + Dialog->Ok()->width() + 8, buttons);
  Dialog->Cancel()->move(Width - 8 - Dialog->Cancel()->width(), buttons);
  Dialog->resize(Width, buttons + Dialog->Ok()->height() + 12);
}

// Bottom is in dialog coordinates. The control starts at y 8 and its tab bar takes 26, so with
// Bottom 200 the control is 192 high and the panel under the bar 166.
void PlaceTabs(transactions::TdlgBaseHBBuySell* Dialog, int Width, int Bottom) {
  Dialog->BuySell->setGeometry(8, 8, Width - 16, Bottom - 8);
  Dialog->BuySellTabs->setGeometry(0, 0, Width - 16, 26);
  Dialog->BuySellPanel->setGeometry(0, 26, Width - 16, Bottom - 34);
}

// Frames stacked inside the tab control from y 34 on, skipping the freed and
// the hidden ones; the bottom of the last.
int Stack(std::initializer_list<QWidget*> Frames, int Y = 34) {
  // A freed frame is recognised by its null pointer. Two frames 30 and 20 high land at y 34 and
  // 68, and the result is 92: it includes the gap after the last frame. With nothing to place, the
  // starting Y comes back.
  for (QWidget* frame : Frames) {
    if (!frame || ExplicitlyHidden(frame)) continue;
    frame->move(8, Y);
    Y += frame->height() + kGap;
  }
  return Y;
}

}  // namespace

// Changes one character at most, and a "+" goes before any "-": "A+1" becomes "A-1" and "A-1"
// becomes "A+1". With both signs a second call does not restore the text: "A-B+" gives "A-B-",
// which gives "A+B-".
QString SwappedAccountSign(const QString& Account) {
  QString result = Account;
  if (const qsizetype plus = result.indexOf(u'+'); plus >= 0)
    result[plus] = u'-';
  else if (const qsizetype minus = result.indexOf(u'-'); minus >= 0)
    result[minus] = u'+';
  return result;
}

// ---- TdlgBaseAccountTransfer ----

TdlgBaseAccountTransfer::TdlgBaseAccountTransfer(const transactions::TTransactionDialogArgs& Args, bool Securities,
                                                 bool Complex)
    : TdlgBaseHBBuySell(Args), fSecurities(Securities), fComplex(Complex) {
  // Makes only the shared frames and places none. A virtual call from here would reach this
  // class's empty Arrange, so each subclass constructor adds its own frames and then does the
  // first layout.
  SetTabs(BuySellTabs, QStringLiteral("Assign"), QStringLiteral("Withdraw"));
  frmMember = new elements::TfrmTransElemMember(BuySell);  // owned by the tab control
  frmSec = new elements::TfrmTransElemSecSettlA(BuySell);  // owned by the tab control
  frmSec->SetShowSettleCode(Securities);
  frmAssetCollateralType = new TfrmTransElemAssetCollateralType(BuySell);  // owned by the tab control
  TransferType = new QCheckBox(QStringLiteral("Transfer available amount, but no more than the specified one"),
                               BuySell);  // owned by the tab control
  TransferType->setObjectName(QStringLiteral("TransferType"));
  TransferType->resize(420, 17);
  frmRmCheckUser = new elements::TfrmTransElemRmCheckTransfer(BuySell);  // owned by the tab control
  frmTrdAcc = new elements::TfrmTransElemTrdAccGroup(this);              // owned by the dialog
  frmTrdAcc->setObjectName(QStringLiteral("frmTrdAcc"));
  ArrowLabel = new QLabel(QStringLiteral("->"), this);  // owned by the dialog
  ArrowLabel->setObjectName(QStringLiteral("ArrowLabel"));
  frmCpTrdAcc = new elements::TfrmTransElemTrdAccGroup(this);  // owned by the dialog
  frmCpTrdAcc->setObjectName(QStringLiteral("frmCpTrdAcc"));
  // In the other variants the pointer stays nullptr, which PlaceAccounts tests before moving the
  // frame.
  if (Complex) {
    frmTrdAccFirm = new elements::TfrmTransElemFirm(this);  // owned by the dialog
    frmTrdAccFirm->setObjectName(QStringLiteral("frmTrdAccFirm"));
    frmTrdAccFirm->Firm->setText(QStringLiteral("Trading member:"));
  }
  // Both risk-check frames are made here, before the kind of user is known; ArrangeRiskChecks
  // later leaves one at most.
  frmRmCheckAdmin = new elements::TfrmTransElemRmCheck(this);  // owned by the dialog
  // Needs both account groups to exist, and wraps whatever change handlers they already carry.
  HookAccountChanges();
}

TdlgBaseAccountTransfer::~TdlgBaseAccountTransfer() = default;

// TabBottom is in dialog coordinates. ExtraCpHeight lowers both account groups, so they stay level
// while the trading member takes the freed strip on the right. With TabBottom 300 and 28 extra,
// the trading member stands at y 308 and the accounts at 336. The dialog is at least 546 wide.
void TdlgBaseAccountTransfer::PlaceAccounts(int TabBottom, int ExtraCpHeight) {
  const int width = 16 + frmTrdAcc->width() + 32 + frmCpTrdAcc->width();
  PlaceTabs(this, std::max(width, 546), TabBottom);
  const int y = TabBottom + 8;
  frmTrdAcc->move(8, y + ExtraCpHeight);
  // The 32 between the groups hold the arrow: 8 free, 16 for the label, 8 free.
  ArrowLabel->setGeometry(8 + frmTrdAcc->width() + 8, y + ExtraCpHeight + 24, 16, 17);
  const int cpX = 8 + frmTrdAcc->width() + 32;
  if (frmTrdAccFirm) frmTrdAccFirm->move(cpX, y);
  frmCpTrdAcc->move(cpX, y + ExtraCpHeight);
  const int below = y + ExtraCpHeight + std::max(frmTrdAcc->height(), frmCpTrdAcc->height());
  PlaceButtons(this, below, std::max(width, 546));
  // Has to follow PlaceButtons, as it takes its place from the final positions of Cancel and Ok.
  if (frmRmCheckAdmin) frmRmCheckAdmin->move(Cancel()->x() - frmRmCheckAdmin->width() - 8, Ok()->y());
}

void TdlgBaseAccountTransfer::HookAccountChanges() {
  // After the frame's own handling (client code, broker reference, account
  // type), an empty other frame gets the matching account.
  auto hook = [this](elements::TfrmTransElemTrdAcc* From, elements::TfrmTransElemTrdAcc* To) {
    // The earlier handler is copied before it is replaced and runs first; dropping it would lose
    // the frame's own handling. Both directions are hooked, yet they don't chase each other: when
    // filling To raises its change event, the way back finds an account in From and stops.
    auto own = From->lcTrdAcc->OnChange;
    From->lcTrdAcc->OnChange = [this, own, From, To](controls::TCustomVyxLookupCombo* Sender) {
      if (own) own(Sender);
      DeriveAccount(From, To);
    };
  };
  hook(frmTrdAcc, frmCpTrdAcc);
  hook(frmCpTrdAcc, frmTrdAcc);
}

void TdlgBaseAccountTransfer::FormCreate() {
  // Asked once and kept, so the transaction name, the trading-member list and the choice of
  // risk-check frame all follow the same answer.
  fAdministrator = IsAdministratorNow();
  SetTransactionName(fAdministrator ? kAdministratorPrefix + PlainTransName() : PlainTransName());
  frmSec->OrderMethods().Add(kTransferOrderMethods, foundation::mmAnyBitSet);
  // Money moves in a currency, securities in anything else.
  table::TVyxParam* currency = frmSec->SecurityFilter()->Put(QStringLiteral("INSTRTYPE"), Variant(QStringLiteral("C")));
  currency->SetRelation(fSecurities ? table::prNE : table::prEQ);
  CreateFrames();
  FindFrame(fTrdAccFirmFrame);
  // When there is a trading-member frame, it supplies CPFIRMID. Otherwise GatherParams puts that
  // field in itself.
  if (fTrdAccFirmFrame) {
    fTrdAccFirmFrame->SetFirmIDName(QStringLiteral("CPFIRMID"));
    fTrdAccFirmFrame->SetClearingFirmID(Manager() ? Manager()->FirmID() : QString());
  }
  // In packet mode neither restriction is set. Otherwise an ordinary user can't pick the clearing
  // firm as trading member, while an administrator still can. frmTrdAccFirm exists here because
  // the constructor makes it whenever fComplex is set.
  if (fComplex && Mode() != transactions::dmPacket) {
    if (!fAdministrator) frmTrdAccFirm->SetExcludeClearingFirm(true);
    frmCpTrdAcc->SetTrdAccLevel(elements::taclSecondAndThird);
  }
  // The money transfer reads this enabled state in TransferTypeSent, so it has to be settled
  // before parameters are shown or gathered.
  TransferType->setEnabled(HasTransactionField(QStringLiteral("TRANSFERTYPE")));
  TdlgBaseHBBuySell::FormCreate();
  // Both groups are of the same class; the names of its own keep the counterparty's account,
  // broker reference and client code apart from those of the first group.
  frmCpTrdAcc->SetTrdAccName(QStringLiteral("CPACCOUNT"));
  frmCpTrdAcc->SetBrokerRefName(QStringLiteral("CPBROKERREF"));
  frmCpTrdAcc->SetClientCodeName(QStringLiteral("CPCLIENTCODE"));
  // Comes before Arrange, which closes the gaps left by the frames freed here.
  ArrangeRiskChecks();
  AccountsCreated();
  // The frames know their sizes once created.
  Arrange();
}

void TdlgBaseAccountTransfer::ArrangeRiskChecks() {
  // The administrator's frame survives only for an administrator and only if it was not hidden on
  // purpose. It stands in the button row, so nothing has to move up when it goes.
  if (!fAdministrator || ExplicitlyHidden(frmRmCheckAdmin)) {
    delete frmRmCheckAdmin;
    frmRmCheckAdmin = nullptr;
  }
  // The administrator's frame displaces the user's one. An administrator whose own frame was
  // hidden falls through to the user's frame, which then stays unless it was hidden too.
  if (frmRmCheckAdmin) {
    RemoveFrame(frmRmCheckUser);
    frmRmCheckUser = nullptr;
  } else if (ExplicitlyHidden(frmRmCheckUser)) {
    RemoveFrame(frmRmCheckUser);
    frmRmCheckUser = nullptr;
  } else {
    // Only the transfer board takes the user's risk-check choice.
    frmRmCheckUser->setEnabled(CurrentBoard() == QLatin1String(kTransferBoard));
  }
}

// By default the tick alone decides; the money transfer overrides this with a further condition.
bool TdlgBaseAccountTransfer::TransferTypeSent() const { return true; }

// The name without the administrator's prefix, which FormCreate adds when it sets the name in use.
QString TdlgBaseAccountTransfer::DefaultTransName() { return PlainTransName(); }

// Defaults go into the caller's Params, and only for names not there yet, before the inherited
// step shows them. With no Params nothing is added and the transfer-type box ends up clear.
void TdlgBaseAccountTransfer::DisplayParams(table::TVyxParams* Params) {
  if (Params) {
    if (!Params->Find(QStringLiteral("SECBOARD")))
      Params->Put(QStringLiteral("SECBOARD"), Variant(QString::fromLatin1(kTransferBoard)));
    // The variants to a trading member set no direction of their own.
    if (!fComplex && !Params->Find(QStringLiteral("BUYSELL")))
      Params->Put(QStringLiteral("BUYSELL"), Variant(QStringLiteral("S")));
  }
  TdlgBaseHBBuySell::DisplayParams(Params);
  // Only "F" ticks the box, and not when the dialog would refuse to send it; a blank or missing
  // value clears it.
  const bool full = Params && rtl::VarToStr(Params->Get(QStringLiteral("TRANSFERTYPE"))) == QLatin1String("F");
  TransferType->setChecked(full && TransferTypeSent());
}

void TdlgBaseAccountTransfer::GatherParams(table::TVyxParams* Params) {
  TdlgBaseHBBuySell::GatherParams(Params);
  // An unticked box is sent as one blank, not left out. Ticked but not to be sent also gives the
  // blank.
  const bool full = TransferType->isChecked() && TransferTypeSent();
  // The user's risk-check frame hides the field; the dialog's choice is shown.
  Params->Put(QStringLiteral("TRANSFERTYPE"), Variant(full ? QStringLiteral("F") : QStringLiteral(" ")))->SetVisible(true);
  // Without a trading member the transfer stays within one firm: the counterparty is the
  // USERFIRMID among the parameters, else the session's own firm, else empty. The inherited call
  // has to come first, since it may be what puts USERFIRMID there.
  if (!fTrdAccFirmFrame) {
    const Variant firm = Params->Find(QStringLiteral("USERFIRMID"))
                             ? Params->Get(QStringLiteral("USERFIRMID"))
                             : Variant(Manager() ? Manager()->FirmID() : QString());
    Params->Put(QStringLiteral("CPFIRMID"), firm)->SetVisible(false);
  }
}

void TdlgBaseAccountTransfer::FrameChanged(QObject* Frame, QObject* Control) {
  TdlgBaseHBBuySell::FrameChanged(Frame, Control);
  // A cleared member falls back to the session's firm. In the plain variants both account groups
  // get the firm at once. With a trading-member frame, that frame gets it as clearing firm and as
  // its choice, and the counterparty accounts are set in the branch below, when the trading member
  // changes.
  if (Control == frmMember->lcFirm) {
    QString firm = rtl::VarToStr(frmMember->lcFirm->KeyValue());
    if (firm.isEmpty() && Manager()) firm = Manager()->FirmID();
    frmTrdAcc->SetFirmID(firm);
    if (fTrdAccFirmFrame) {
      fTrdAccFirmFrame->SetClearingFirmID(firm);
      fTrdAccFirmFrame->SetFirmID(firm);
    } else {
      frmCpTrdAcc->SetFirmID(firm);
    }
  } else if (fTrdAccFirmFrame && Control == fTrdAccFirmFrame->lcFirm) {
    frmCpTrdAcc->SetFirmID(fTrdAccFirmFrame->FirmID());
  }
}

void TdlgBaseAccountTransfer::BoardChanged(TVyxRecord* BoardRow) {
  TdlgBaseHBBuySell::BoardChanged(BoardRow);
  // ArrangeRiskChecks may have freed the frame, hence the test.
  if (frmRmCheckUser) frmRmCheckUser->setEnabled(CurrentBoard() == QLatin1String(kTransferBoard));
}

// The two titles are always opposites: when the first account is assigned to, the counterparty's
// is withdrawn from. Any direction other than 'B' counts as selling.
void TdlgBaseAccountTransfer::IndicateBuySell() {
  TdlgBaseHBBuySell::IndicateBuySell();
  const bool buy = GetDirection() == u'B';
  frmTrdAcc->TrdAccBox->setTitle(buy ? fBuyPrompt : fSellPrompt);
  frmCpTrdAcc->TrdAccBox->setTitle(buy ? fSellPrompt : fBuyPrompt);
}

Variant TdlgBaseAccountTransfer::CounterpartAccount(controls::TVyxLookupCombo* Lookup,
                                                    elements::TfrmTransElemTrdAcc* Other) {
  // No account is proposed while parameters are being shown, nor when the lookup has no current
  // row.
  if (ShowingParams()) return Variant();
  TVyxRecord* row = Lookup->CurrentRow();
  if (!row) return Variant();
  const QString account = table::AsString(row, "TRDACCID");
  // With this column the signs in the code play no part. A sub-account "S1" whose main account is
  // "M1" gives "M1", and an empty main account gives nothing. An account that is its own main
  // account is passed to the positions module for its collateral account.
  if (row->Table()->Columns()->Find(QStringLiteral("MAINTRDACCID"))) {
    const QString main = table::AsString(row, "MAINTRDACCID");
    if (account != main) return main.isEmpty() ? Variant() : Variant(main);
    TmdlPositions* positions = TmdlPositions::Instance();
    if (!positions) return Variant();
    // The firm of the frame to be filled counts, not that of the frame the account was chosen in;
    // the session's firm stands in when it has none.
    QString firm = Other->FirmID();
    if (firm.isEmpty() && Manager()) firm = Manager()->FirmID();
    return positions->GetCpCollateralAccount(Variant(firm), Variant(account));
  }
  // Only tables without MAINTRDACCID come here. An account without either sign comes back
  // unchanged.
  return Variant(SwappedAccountSign(account));
}

void TdlgBaseAccountTransfer::DeriveAccount(elements::TfrmTransElemTrdAcc* From, elements::TfrmTransElemTrdAcc* To) {
  // An account the user has chosen is never replaced.
  if (!AccountOf(To).isEmpty()) return;
  // An empty result leaves To as it is, so the user can still choose there.
  const QString derived = rtl::VarToStr(CounterpartAccount(From->lcTrdAcc, To));
  if (!derived.isEmpty() && derived != AccountOf(To)) To->lcTrdAcc->SetKeyValue(Variant(derived));
}

// ---- TdlgTransMoneyTransferA ----

TdlgTransMoneyTransferA::TdlgTransMoneyTransferA(const transactions::TTransactionDialogArgs& Args, bool Complex)
    : TdlgBaseAccountTransfer(Args, false, Complex) {
  // Build is not virtual and tells the variants apart by fComplex, so the complex subclass needs
  // no layout code of its own.
  Build();
}

TdlgTransMoneyTransferA::~TdlgTransMoneyTransferA() = default;

void TdlgTransMoneyTransferA::Build() {
  SetCaption(fComplex ? QStringLiteral("Enter Money Transfer Order to Trading Member")
                      : QStringLiteral("Enter Money Transfer Order"));
  frmValue = new transactions::TfrmTransElemOrderValue(BuySell);  // owned by the tab control
  frmValue->setObjectName(QStringLiteral("frmValue"));
  frmValue->edOrderValue->SetFormat(controls::nefFixed);
  frmValue->edOrderValue->SetPrecision(2);
  // A first layout with the constructor's sizes; FormCreate calls Arrange again when the inherited
  // creation is done and frames may be gone.
  Arrange();
  fBuyPrompt = sMoneyBuyPrompt;
  fSellPrompt = sMoneySellPrompt;
}

// Stack counts from the top of the tab control, which itself stands at y 8 of the dialog; the
// added 8 turns its result into the dialog coordinates PlaceAccounts expects.
void TdlgTransMoneyTransferA::Arrange() {
  const int bottom = Stack({frmMember, frmSec, frmValue, frmAssetCollateralType, TransferType, frmRmCheckUser});
  PlaceAccounts(bottom + 8, fComplex ? kTradingMemberHeight : 0);
}

QString TdlgTransMoneyTransferA::PlainTransName() const { return kCashTransfer; }

QString TdlgTransMoneyTransferA::ConfirmPrompt() { return Text("ConfirmMoneyTransfer"); }

// The designed prompts are put back first, so the inherited step starts from them and not from the
// texts of an earlier translation.
void TdlgTransMoneyTransferA::Localize() {
  fBuyPrompt = sMoneyBuyPrompt;
  fSellPrompt = sMoneySellPrompt;
  TdlgBaseAccountTransfer::Localize();
}

// Called by FormCreate before the inherited creation. The collateral type is tied to the dialog's
// own account group, not to the counterparty's.
void TdlgTransMoneyTransferA::CreateFrames() {
  frmValue->SetParamName(QStringLiteral("VALUE"));
  frmAssetCollateralType->SetPoolTrdAccs(frmTrdAcc);
}

// FormCreate disables the box when the transaction has no TRANSFERTYPE field; "F" is then neither
// shown nor gathered, whatever the box was.
bool TdlgTransMoneyTransferA::TransferTypeSent() const { return TransferType->isEnabled(); }

// Uses the same transaction as the plain money transfer. The true adds the trading-member frame
// and the strip above the accounts, and leaves the direction without a default.
TdlgTransMoneyTransferComplex::TdlgTransMoneyTransferComplex(const transactions::TTransactionDialogArgs& Args)
    : TdlgTransMoneyTransferA(Args, true) {}

TdlgTransMoneyTransferComplex::~TdlgTransMoneyTransferComplex() = default;

// ---- TdlgTransSecTransferChpoA ----

TdlgTransSecTransferChpoA::TdlgTransSecTransferChpoA(const transactions::TTransactionDialogArgs& Args, bool Complex)
    : TdlgBaseAccountTransfer(Args, true, Complex) {
  Build();
}

TdlgTransSecTransferChpoA::~TdlgTransSecTransferChpoA() = default;

void TdlgTransSecTransferChpoA::Build() {
  SetCaption(fComplex ? QStringLiteral("Enter Security Transfer Order to Trading Member")
                      : QStringLiteral("Enter Security Transfer Order"));
  frmQty = new transactions::TfrmTransElemQtyA(BuySell);  // owned by the tab control
  frmQty->setObjectName(QStringLiteral("frmQty"));
  frmSettleCode = new elements::TfrmTransElemSettleCodeA(BuySell);  // owned by the tab control
  frmSettleCode->setObjectName(QStringLiteral("frmSettleCode"));
  OnlyChpoAccounts = new QCheckBox(QStringLiteral("Show only collateral accounts"), this);  // owned by the dialog
  OnlyChpoAccounts->setObjectName(QStringLiteral("OnlyChpoAccounts"));
  OnlyChpoAccounts->setChecked(false);
  OnlyChpoAccounts->hide();
  // Qt emits clicked for a click, not for setChecked, so code that sets the box has to call
  // OnlyChpoAccountsClick itself to bring the filters along.
  connect(OnlyChpoAccounts, &QCheckBox::clicked, this, [this] { OnlyChpoAccountsClick(); });
  Arrange();
  fBuyPrompt = sChpoBuyPrompt;
  fSellPrompt = sChpoSellPrompt;
}

QString TdlgTransSecTransferChpoA::PositionPrompt(char16_t Side) {
  // The translated side is set into the translated pattern. With the designed texts 'B' gives
  // "Account to assign to" and 'S' gives "Account to withdraw".
  const char* key = Side == u'B' ? "Assignment" : Side == u'S' ? "Withdrawal" : nullptr;
  if (!key) return QString();
  const QString side = foundation::Translator().Translate(kChpoSection, QString::fromLatin1(key),
                                                          Side == u'B' ? QStringLiteral("assign to")
                                                                       : QStringLiteral("withdraw"));
  const QString pattern =
      foundation::Translator().Translate(kChpoSection, QStringLiteral("Position"), QStringLiteral("Account to %s"));
  return rtl::Format(pattern, side);
}

void TdlgTransSecTransferChpoA::Arrange() {
  const int bottom = Stack({frmMember, frmSec, frmQty, frmAssetCollateralType, TransferType, frmRmCheckUser});
  // The settlement code shares the quantity's row and is left out of the stack; it can be placed
  // only after Stack has moved frmQty.
  frmSettleCode->move(frmQty->x() + frmQty->width() + 8, frmQty->y());
  PlaceAccounts(bottom + 8, fComplex ? kTradingMemberHeight : 0);
  OnlyChpoAccounts->setGeometry(8, bottom + 8, 300, 17);
}

QString TdlgTransSecTransferChpoA::PlainTransName() const { return kComplexTransfer; }

QString TdlgTransSecTransferChpoA::ConfirmPrompt() { return Text("ConfirmSecTransferChpo"); }

void TdlgTransSecTransferChpoA::Localize() {
  fBuyPrompt = sChpoBuyPrompt;
  fSellPrompt = sChpoSellPrompt;
  TdlgBaseAccountTransfer::Localize();
}

// Takes over the box's state before AccountsCreated applies the filters for the first time.
void TdlgTransSecTransferChpoA::CreateFrames() {
  frmSettleCode->SetTransfersOnly(true);
  fOnlyChpoAccounts = OnlyChpoAccounts->isChecked();
  frmAssetCollateralType->SetPoolTrdAccs(frmTrdAcc);
}

// Each filter text names a column of TRDACC, so it is kept only if that column is there. If the
// store, the table or the column is missing, the filter stays empty and ticking the box does not
// narrow that list.
void TdlgTransSecTransferChpoA::AccountsCreated() {
  table::TVyxTable* accounts = Store() ? Store()->Tables()->FindTable(QStringLiteral("TRDACC")) : nullptr;
  table::TVyxColumnList* columns = accounts ? accounts->Columns() : nullptr;
  fTrdAccFilter = columns && columns->Find(QStringLiteral("FIRMUSE")) ? QString::fromLatin1(kCollateralUseFilter)
                                                                       : QString();
  fCpTrdAccFilter = columns && columns->Find(QStringLiteral("MAINTRDACCID"))
                        ? QString::fromLatin1(kMainAccountFilter)
                        : QString();
  ApplyChpoFilter();
}

void TdlgTransSecTransferChpoA::OnlyChpoAccountsClick() {
  fOnlyChpoAccounts = OnlyChpoAccounts->isChecked();
  ApplyChpoFilter();
}

// With the box off both groups get an empty filter, which takes back an earlier one. The two
// differ: the own side is held to accounts by FIRMUSE, the counterparty side to accounts that are
// their own main account.
void TdlgTransSecTransferChpoA::ApplyChpoFilter() {
  frmTrdAcc->SetTrdAccFilter(fOnlyChpoAccounts ? fTrdAccFilter : QString());
  frmCpTrdAcc->SetTrdAccFilter(fOnlyChpoAccounts ? fCpTrdAccFilter : QString());
}

void TdlgTransSecTransferChpoA::DisplayParams(table::TVyxParams* Params) {
  // The default has to be in place before the inherited call shows the parameters; a settlement
  // code already given is kept.
  if (Params && !Params->Find(QStringLiteral("SETTLECODE")))
    Params->Put(QStringLiteral("SETTLECODE"), Variant(QStringLiteral("T0")));
  TdlgBaseAccountTransfer::DisplayParams(Params);
}

// Parameters may name only the dialog's own account; the counterparty's is then derived here. A
// counterparty account they did name is kept.
void TdlgTransSecTransferChpoA::AfterDisplayParams() {
  TdlgBaseAccountTransfer::AfterDisplayParams();
  DeriveAccount(frmTrdAcc, frmCpTrdAcc);
}

// Tries again for a counterparty account that is still empty; one already filled stays the same
// when the security changes.
void TdlgTransSecTransferChpoA::SecurityChanged(TVyxRecord* SecRow) {
  TdlgBaseAccountTransfer::SecurityChanged(SecRow);
  DeriveAccount(frmTrdAcc, frmCpTrdAcc);
}

// Differs from the plain securities transfer only by the true it passes on, which adds the trading
// member and leaves the direction unset.
TdlgTransSecTransferChpoComplex::TdlgTransSecTransferChpoComplex(const transactions::TTransactionDialogArgs& Args)
    : TdlgTransSecTransferChpoA(Args, true) {}

TdlgTransSecTransferChpoComplex::~TdlgTransSecTransferChpoComplex() = default;

// ---- TdlgTransSecTransferA ----

TdlgTransSecTransferA::TdlgTransSecTransferA(const transactions::TTransactionDialogArgs& Args)
    : TdlgBaseHBBuySell(Args) {
  SetCaption(QStringLiteral("Enter Transfer Order"));
  frmSec = new transactions::TfrmTransElemSec(BuySell);      // owned by the tab control
  frmCpFirm = new elements::TfrmTransElemCpFirm(BuySell);    // owned by the tab control
  frmQty = new transactions::TfrmTransElemQtyA(BuySell);     // owned by the tab control
  // The layout is done once, here. Each frame below the tab control is placed by the height of the
  // one before it, so the order of these lines matters. Three frames 30 high would end the control
  // at 144 and put the trading account at y 152.
  const int bottom = Stack({frmSec, frmCpFirm, frmQty}) + 8;
  PlaceTabs(this, 528, bottom);
  frmTrdAcc = new elements::TfrmTransElemTrdAcc(this);  // owned by the dialog
  frmTrdAcc->TrdAcc->setText(QStringLiteral("Trd. account:"));
  frmTrdAcc->move(8, bottom + 8);
  frmBrokerRef = new elements::TfrmTransElemBrokerRef(this);  // owned by the dialog
  frmBrokerRef->move(8, frmTrdAcc->y() + frmTrdAcc->height() + kGap);
  frmMatchRef = new elements::TfrmTransElemMatchRef(this);  // owned by the dialog
  frmMatchRef->move(8, frmBrokerRef->y() + frmBrokerRef->height() + kGap);
  PlaceButtons(this, frmMatchRef->y() + frmMatchRef->height(), 528);
}

TdlgTransSecTransferA::~TdlgTransSecTransferA() = default;

QString TdlgTransSecTransferA::DefaultTransName() { return kSecTransfer; }

QString TdlgTransSecTransferA::ConfirmPrompt() { return Text("ConfirmSecTransfer"); }

// Both conditions have to hold: the 0x8 bit set and the 0x40000000 bit clear. A mask of 0x40000008
// passes the first and fails the second. They are added before the inherited creation.
void TdlgTransSecTransferA::FormCreate() {
  SetTransactionName(kSecTransfer);
  frmSec->OrderMethods().Add(kTransferOrderMethods, foundation::mmAnyBitSet);
  frmSec->OrderMethods().Add(kNoTransferOrderMethods, foundation::mmNoneBitSet);
  TdlgBaseHBBuySell::FormCreate();
}

// ---- TdlgTransSecTransferComplexA ----

TdlgTransSecTransferComplexA::TdlgTransSecTransferComplexA(const transactions::TTransactionDialogArgs& Args)
    : TdlgBaseHBBuySell(Args) {
  SetCaption(QStringLiteral("Enter Complex Transfer Order"));
  SetTabs(BuySellTabs, QStringLiteral("Credit"), QStringLiteral("Debit"));
  frmSec = new transactions::TfrmTransElemSec(BuySell);    // owned by the tab control
  frmCpFirm = new elements::TfrmTransElemCpFirm(BuySell);  // owned by the tab control
  frmQty = new transactions::TfrmTransElemQtyA(BuySell);   // owned by the tab control
  const int bottom = Stack({frmSec, frmCpFirm, frmQty}) + 8;
  PlaceTabs(this, 528, bottom);
  frmTrdAcc = new elements::TfrmTransElemTrdAcc(this);  // owned by the dialog
  frmTrdAcc->move(8, bottom + 8);
  CpAccBox = new QGroupBox(this);  // owned by the dialog
  CpAccBox->setObjectName(QStringLiteral("CpAccBox"));
  // Positions inside the box count from its own corner. The 18 above the frame leave room for the
  // box title, and with 6 below they make up the 24 added to the box height.
  frmCpTrdAcc = new elements::TfrmTransElemCpTrdAcc(CpAccBox);  // owned by the box
  frmCpTrdAcc->move(4, 18);
  CpAccBox->setGeometry(8, frmTrdAcc->y() + frmTrdAcc->height() + kGap, 512, frmCpTrdAcc->height() + 24);
  frmBrokerRef = new elements::TfrmTransElemBrokerRef(this);  // owned by the dialog
  frmBrokerRef->move(8, CpAccBox->y() + CpAccBox->height() + kGap);
  PlaceButtons(this, frmBrokerRef->y() + frmBrokerRef->height(), 528);
}

TdlgTransSecTransferComplexA::~TdlgTransSecTransferComplexA() = default;

// The same transaction as the securities transfer between accounts, but here an administrator gets
// no prefix.
QString TdlgTransSecTransferComplexA::DefaultTransName() { return kComplexTransfer; }

QString TdlgTransSecTransferComplexA::ConfirmPrompt() { return Text("ConfirmSecTransferComplex"); }

// Sets the four titles back to the designed texts before the inherited step; IndicateBuySell later
// puts them on the boxes.
void TdlgTransSecTransferComplexA::Localize() {
  BuyPrompt = QStringLiteral(" Deposit to account ");
  SellPrompt = QStringLiteral(" Withdraw from account ");
  CpBuyPrompt = QStringLiteral(" Withdraw from counterparty account ");
  CpSellPrompt = QStringLiteral(" Deposit to counterparty account ");
  TdlgBaseHBBuySell::Localize();
}

void TdlgTransSecTransferComplexA::FormCreate() {
  SetTransactionName(kComplexTransfer);
  frmSec->OrderMethods().Add(kTransferOrderMethods, foundation::mmAnyBitSet);
  frmSec->OrderMethods().Add(kNoTransferOrderMethods, foundation::mmNoneBitSet);
  TdlgBaseHBBuySell::FormCreate();
}

// The counterparty prompts are named after the direction of the order, not after what happens to
// the counterparty. On a buy the titles are therefore " Deposit to account " and " Withdraw from
// counterparty account ".
void TdlgTransSecTransferComplexA::IndicateBuySell() {
  TdlgBaseHBBuySell::IndicateBuySell();
  const bool buy = GetDirection() == u'B';
  frmTrdAcc->TrdAccBox->setTitle(buy ? BuyPrompt : SellPrompt);
  CpAccBox->setTitle(buy ? CpBuyPrompt : CpSellPrompt);
}

// On top of the inherited checks the counterparty account must not be blank. It is judged by the
// text in the field, not by a row picked from the list, and only once the inherited checks have
// passed.
bool TdlgTransSecTransferComplexA::InputAccepted() {
  return TdlgBaseHBBuySell::InputAccepted() && !frmCpTrdAcc->lcCpTrdAcc->text().isEmpty();
}

// ---- Registration ----

void RegisterTransferDialogs() {
  // The keys have to match those the ConfirmPrompt methods pass to Text, letter for letter.
  foundation::TConsts& consts = foundation::TConsts::Instance();
  consts.SetValue(QStringLiteral("ConfirmMoneyTransfer"), QStringLiteral("money transfer order"));
  consts.SetValue(QStringLiteral("ConfirmSecTransferChpo"), QStringLiteral("security transfer order"));
  consts.SetValue(QStringLiteral("ConfirmSecTransfer"), QStringLiteral("transfer order"));
  consts.SetValue(QStringLiteral("ConfirmSecTransferComplex"), QStringLiteral("complex transfer order"));
  // The dialogs are registered under their class names, so renaming a class means changing its
  // text here too. The plain variants rely on the default Complex = false of their constructors;
  // the complex ones are classes of their own so that they can be made from the same single
  // argument.
  transactions::RegisterHBDialog<TdlgTransMoneyTransferA>(QStringLiteral("TdlgTransMoneyTransferA"));
  transactions::RegisterHBDialog<TdlgTransMoneyTransferComplex>(QStringLiteral("TdlgTransMoneyTransferComplex"));
  transactions::RegisterHBDialog<TdlgTransSecTransferChpoA>(QStringLiteral("TdlgTransSecTransferChpoA"));
  transactions::RegisterHBDialog<TdlgTransSecTransferChpoComplex>(QStringLiteral("TdlgTransSecTransferChpoComplex"));
  transactions::RegisterHBDialog<TdlgTransSecTransferA>(QStringLiteral("TdlgTransSecTransferA"));
  transactions::RegisterHBDialog<TdlgTransSecTransferComplexA>(QStringLiteral("TdlgTransSecTransferComplexA"));
}

}  // namespace edition
