/*
 * Builds the order entry dialog and turns its state into transaction parameters and into a risk
 * order for the limit, maximum-quantity and commission calculations. FormCreate configures the
 * frames before the base class initialises them, and PlaceFrames then lays out those that remain
 * visible. Later changes arrive through FrameChanged, BoardChanged and SecurityChanged, which
 * update dependent frames and request new figures. On sending, GatherParams collects the fields
 * and BeforeExecute completes them. The price box's prompt is shared state: it holds the
 * indicative auction price of a market order, and the calculations read it back when no price is
 * typed.
 */
#include "edition/order_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <cmath>

#include "connection/session/facade.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "edition/edition_settings.h"
#include "edition/market_helpers.h"
#include "edition/positions_module.h"
#include "elements/client_code_frame.h"
#include "elements/commission_frames.h"
#include "elements/firm_frames.h"
#include "elements/instrument_frames.h"
#include "elements/member_frames.h"
#include "elements/option_frames.h"
#include "elements/order_option_frames.h"
#include "elements/price_limit_frames.h"
#include "elements/time_frames.h"
#include "foundation/text/message_catalogue.h"
#include "foundation/text/text_utils.h"
#include "risk/risk_consts.h"
#include "rtl/float_text.h"
#include "rtl/format_settings.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "transactions/main_window.h"
#include "transactions/quantity_frames.h"
#include "transactions/value_frames.h"
#include "transactions/yield_frames.h"

namespace edition {

using rtl::Variant;
using table::TVyxParams;
using table::TVyxRecord;

namespace {

const QString kPriceYieldEnterType = QStringLiteral("PRICEYIELDENTERTYPE");
const QString kActivationType = QStringLiteral("ACTIVATIONTYPE");
const QString kLiquidityType = QStringLiteral("LIQUIDITYTYPE");

// The bound is inclusive and works on the magnitude, so small negative values count as zero too.
bool IsZero(double Value, double Tolerance) { return std::fabs(Value) <= Tolerance; }

// A prompt shown with thousands separators, read back as a number; 0 when
// it is none.
double PromptNumber(const QString& Prompt) {
  double value = 0;
  return rtl::TryStrToFloat(foundation::StripNonNumeric(Prompt), value) ? value : 0;
}

// Removes the current format's separator and nothing else, so the text stays in the user's decimal
// format: with a comma as separator, 1,234.50 becomes 1234.50.
QString WithoutThousands(QString Text) {
  return Text.remove(rtl::FormatSettings().ThousandSeparator);
}

}  // namespace

TdlgTransOrderA::TdlgTransOrderA(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHBBuySell(Args) {
  setObjectName(QStringLiteral("dlgTransOrderA"));
  SetCaption(QStringLiteral("Enter Order"));
  // Created in tab order: the left column, then the options on the right.
  frmMember = new elements::TfrmTransElemMember(BuySell);  // owned by the tab control, as the frames below
  frmMember->setObjectName(QStringLiteral("frmMember"));
  frmSec = new elements::TfrmTransElemSecSettlA(BuySell);
  frmSec->setObjectName(QStringLiteral("frmSec"));
  frmPrice = new TfrmTransElemPriceC(BuySell);
  frmPrice->setObjectName(QStringLiteral("frmPrice"));
  frmYield = new transactions::TfrmTransElemYield(BuySell);
  frmYield->setObjectName(QStringLiteral("frmYield"));
  frmQty = new TfrmTransElemQtyC(BuySell);
  frmQty->setObjectName(QStringLiteral("frmQty"));
  frmHidden = new transactions::TfrmTransElemHidden(BuySell);
  frmHidden->setObjectName(QStringLiteral("frmHidden"));
  frmValue = new transactions::TfrmTransElemValue(BuySell);
  frmValue->setObjectName(QStringLiteral("frmValue"));
  frmOrderValue = new transactions::TfrmTransElemOrderValue(BuySell);
  frmOrderValue->setObjectName(QStringLiteral("frmOrderValue"));
  frmFullCovered = new TfrmTransElemFullCovered(BuySell);
  frmFullCovered->setObjectName(QStringLiteral("frmFullCovered"));
  frmMktLimit = new elements::TfrmTransElemMktLimitWLIM(BuySell);
  frmMktLimit->setObjectName(QStringLiteral("frmMktLimit"));
  frmImmCancel = new elements::TfrmTransElemImmCancel(BuySell);
  frmImmCancel->setObjectName(QStringLiteral("frmImmCancel"));
  frmSplitFlag = new elements::TfrmTransElemSplitFlag(BuySell);
  frmSplitFlag->setObjectName(QStringLiteral("frmSplitFlag"));
  frmWaPrice = new transactions::TfrmTransElemWaPrice(BuySell);
  frmWaPrice->setObjectName(QStringLiteral("frmWaPrice"));
  frmMMOrder = new elements::TfrmTransElemMMOrder(BuySell);
  frmMMOrder->setObjectName(QStringLiteral("frmMMOrder"));
  ActivationType = new QGroupBox(QStringLiteral(" Activation method "), BuySell);
  ActivationType->setObjectName(QStringLiteral("ActivationType"));
  frmActivationTime = new elements::TfrmTransElemActivationTime(ActivationType);  // owned by the group
  frmActivationTime->setObjectName(QStringLiteral("frmActivationTime"));
  ToCloseAuction = new QCheckBox(QStringLiteral("To Close Auction"), ActivationType);
  ToCloseAuction->setObjectName(QStringLiteral("ToCloseAuction"));
  InternalLiquidity = new QCheckBox(QStringLiteral("Internal liquidity only"), BuySell);
  InternalLiquidity->setObjectName(QStringLiteral("InternalLiquidity"));
  // Stays disabled until BoardChanged finds a board and a dialog mode that permit it.
  InternalLiquidity->setEnabled(false);
  // Below the tabs: the account group with its firm and trade type in the
  // title row, the commission, and the risk-check box in the button row.
  frmTrdAcc = new elements::TfrmTransElemTrdAccGroup(this);  // owned by the dialog, as the frames below
  frmTrdAcc->setObjectName(QStringLiteral("frmTrdAcc"));
  frmTrdAccFirm = new elements::TfrmTransElemFirm(this);
  frmTrdAccFirm->setObjectName(QStringLiteral("frmTrdAccFirm"));
  frmCcpTradeType = new elements::TfrmTransElemCcpTradeType(this);
  frmCcpTradeType->setObjectName(QStringLiteral("frmCcpTradeType"));
  frmCommission = new elements::TfrmTransElemCommission(this);
  frmCommission->setObjectName(QStringLiteral("frmCommission"));
  frmRmCheck = new elements::TfrmTransElemRmCheck(this);
  frmRmCheck->setObjectName(QStringLiteral("frmRmCheck"));

  connect(ToCloseAuction, &QCheckBox::clicked, this, [this] { ToCloseAuctionClick(); });
  // The two activations exclude each other.
  connect(frmActivationTime->Check, &QCheckBox::toggled, this, [this](bool Checked) {
    // The toggled signal also fires when code sets the box, so a time activation filled in by the
    // program clears the auction box as well. Unticking is ignored, which keeps the two handlers
    // from calling each other in a loop.
    if (Checked) frmActivationTimeCheckClick();
  });
}

TdlgTransOrderA::~TdlgTransOrderA() = default;

// Stacks each column from the top, then hangs the account, commission and button rows below the
// taller one. It reads the frames' current sizes and visibility, so it has to run after they have
// initialised.
void TdlgTransOrderA::PlaceFrames() {
  // The left column on the tabs' panel, the options in a right column.
  constexpr int kLeft = 8, kRight = 384, kTop = 34, kGap = 4;
  int y = kTop;
  for (QWidget* frame : std::initializer_list<QWidget*>{frmMember, frmSec, frmPrice, frmYield, frmQty, frmHidden,
                                                         frmValue}) {
    // The test is isHidden and not isVisible because Qt reports every child as not visible until
    // the dialog itself is shown; isHidden is true just for frames that were explicitly hidden.
    if (frame->isHidden()) continue;
    frame->move(kLeft, y);
    y += frame->height() + kGap;
  }
  // The two value frames share one place, since they are alternatives and take up a single row.
  frmOrderValue->move(frmValue->pos());
  frmFullCovered->move(frmSec->x() + frmSec->width() + 2, frmSec->y() + 2);
  int right = kTop - 4;
  for (QWidget* frame : std::initializer_list<QWidget*>{frmMktLimit, frmImmCancel, frmSplitFlag, frmWaPrice,
                                                         frmMMOrder}) {
    if (frame->isHidden()) continue;
    frame->move(kRight, right);
    right += frame->height() + kGap;
  }
  ActivationType->setGeometry(kRight, right, 206, 26 + frmActivationTime->height() + 22);
  frmActivationTime->move(6, 18);
  ToCloseAuction->setGeometry(8, 20 + frmActivationTime->height(), 190, 20);
  right += ActivationType->height() + kGap;
  InternalLiquidity->setGeometry(kRight + 2, right, 200, 20);
  right += 24;
  // The tab control takes the height of the longer column: a left column ending at 300 and a right
  // one at 340 give 344.
  const int tabs = std::max(y, right) + 4;
  BuySell->setGeometry(8, 8, 622, tabs);
  BuySellPanel->setGeometry(0, 26, 622, tabs - 26);
  int below = 8 + tabs + 6;
  frmTrdAcc->move(8, below);
  // The firm frame sits 8 pixels right of the account group unless that would carry it past x =
  // 630; then it is pulled left to end there. A group 300 wide and a firm frame 250 wide give
  // min(316, 380) = 316.
  const int titleRow = std::min(8 + frmTrdAcc->width() + 8, 630 - frmTrdAccFirm->width());
  frmTrdAccFirm->move(titleRow, below);
  // The pointer is null once FormCreate has removed the frame for a system without the field.
  if (frmCcpTradeType) frmCcpTradeType->move(titleRow, below + frmTrdAccFirm->height() + 4);
  below += frmTrdAcc->height() + 6;
  frmCommission->move(8, below);
  below += frmCommission->height() + 10;
  Ok()->move(8, below);
  frmRmCheck->move(200, below);
  Again->move(420, below);
  Cancel()->move(548, below);
  resize(638, below + 36);
  // Qt's right() is the last pixel inside the rectangle, hence the + 1 to align the link's edge
  // with the tab control's. The link overlaps that control, so it must be raised to stay in view.
  RepeatLink->move(BuySell->geometry().right() + 1 - RepeatLink->width(), 10);
  RepeatLink->raise();
}

// Without a main window the ordinary transaction is chosen.
QString TdlgTransOrderA::DefaultTransName() {
  transactions::ITransactionMainWindow* main = transactions::TransactionMainWindow();
  return main && main->IsAdministrator() ? QStringLiteral("OPR_ORDER") : QStringLiteral("ORDER");
}

QString TdlgTransOrderA::ConfirmPrompt() { return foundation::ConstText(QStringLiteral("ConfirmOrder")); }

// The settings in steps 2 to 10 come before the base class's FormCreate because the frames
// initialise there and should find their filters, modes and handlers in place.
void TdlgTransOrderA::FormCreate() {
  // 1. The administrators' transaction for an administrator.
  SetTransactionName(DefaultTransName());
  // 2. Boards of ordinary orders that are no CCP REPO order boards; no
  // primary-distribution securities.
  frmSec->OrderMethods().Add(kOrdinaryOrderMethods, foundation::mmAnyBitSet);
  // The two conditions apply together: a board needs at least one of the ordinary methods and must
  // lack the CCP REPO one, so a board having both is left out.
  frmSec->OrderMethods().Add(kCcpRepoOrderMethod, foundation::mmNoneBitSet);
  frmSec->SecurityFilter()->Put(QStringLiteral("PRIMARYDIST"), Variant(QStringLiteral("N")));
  frmSec->SetShowCurrencyID(true);
  // 3, 4. The book-cancel choice; the market-maker box by the profile, with
  // the stabilisation box where orders carry it.
  frmImmCancel->SetShowBOC(true);
  TKVProfile* profile = EditionProfile();
  frmMMOrder->SetAutoSetup(profile && profile->MarketMakerFlag);
  transactions::ITransactionMainWindow* main = transactions::TransactionMainWindow();
  table::TVyxStore* store = main && main->MainStore() ? main->MainStore() : Store();
  table::TVyxTable* orders = store ? store->Tables()->FindTable(QStringLiteral("ORDERS")) : nullptr;
  // The presence of the STABORDER column in the ORDERS table decides this; without a store or the
  // table the box stays in its simple mode.
  frmMMOrder->SetExtendedMode(orders && orders->Columns()->Find(QStringLiteral("STABORDER")));
  // 5, 6. The price frame's auction hint; an ordinary order's commission.
  frmPrice->SetShowCAPriceInfo(true);
  frmCommission->RepoMode = risk::TCommissionManager::rfNormal;
  frmCommission->IsNegdeal = false;
  frmCommission->OnCommissionQuery = [this](elements::TfrmTransElemCommission* Sender, TVyxParams* Params) {
    CommissionQuery(Sender, Params);
  };
  // 7. The firm of the trading account, cleared by the user's firm.
  const QString userFirm = Manager() ? Manager()->FirmID() : QString();
  frmTrdAccFirm->SetFirmIDName(QStringLiteral("TRDACCFIRMID"));
  frmTrdAccFirm->SetClearingFirmID(userFirm);
  // 8. The indicative auction price of the chosen security.
  fAuctPrcProvider = std::make_unique<windows::TAuctionPriceProvider>(this, Manager(), store);
  // 9. No trade-type frame where the trading system does not describe the field.
  if (!frmCcpTradeType->Supported()) {
    // Deleting a child widget also takes it out of its Qt parent. The pointer is cleared at once
    // because PlaceFrames tests it.
    delete frmCcpTradeType;
    frmCcpTradeType = nullptr;
  }
  // 10. A federal-treasury firm sells only, unless it answers a counterparty.
  if (Mode() != transactions::dmAccept && Mode() != transactions::dmCpEdit && IsRosKazna()) {
    // Runs from the last tab to the first, since removing a tab shifts the indexes of those after
    // it and a forward loop would skip one.
    for (int i = BuySellTabs->count() - 1; i >= 0; --i) {
      const transactions::TBuySellTab* tab = GetBuySellTab(i);
      if (tab && tab->BuySellCode() == u'B') BuySellTabs->removeTab(i);
    }
  }
  // 11. The frames initialise.
  TdlgBaseHBBuySell::FormCreate();
  // 12. No order value in this dialog.
  frmOrderValue->setVisible(false);
  // The frames that hid themselves while they initialised leave no gaps.
  PlaceFrames();
  UpdateActions();
}

void TdlgTransOrderA::SettingsChanged() {
  TdlgBaseHBBuySell::SettingsChanged();
  // Settings may change before the frames are ready; FormCreate reads the same profile flag
  // itself, so nothing is missed by returning here.
  if (!ControlsInitialized()) return;
  TKVProfile* profile = EditionProfile();
  frmMMOrder->SetAutoSetup(profile && profile->MarketMakerFlag);
}

void TdlgTransOrderA::DisplayParams(TVyxParams* Params) {
  TdlgBaseHBBuySell::DisplayParams(Params);
  const Variant activation = Params ? Params->Get(kActivationType) : Variant();
  // Null parameters or a missing field untick the box. Setting it from code does not emit clicked,
  // so ToCloseAuctionClick does not run while parameters are being displayed.
  ToCloseAuction->setChecked(rtl::VarToStr(activation) == QLatin1String("C"));
  const QString liquidity = Params ? rtl::VarToStr(Params->Get(kLiquidityType)) : QString();
  // The tick needs the board's method bit as well as the stored value, so parameters copied from
  // another order cannot turn it on for a board that does not offer it.
  InternalLiquidity->setChecked((CurrentOrderMethods() & kInternalLiquidityMethod) != 0 &&
                                liquidity.startsWith(u'I'));
}

void TdlgTransOrderA::GatherParams(TVyxParams* Params) {
  TdlgBaseHBBuySell::GatherParams(Params);
  // A type already gathered by the base class wins; the weighted-average box supplies it
  // otherwise.
  if (!Params->Find(kPriceYieldEnterType))
    Params->Put(kPriceYieldEnterType, QString::fromLatin1(frmWaPrice->WaPrice->isChecked() ? "W" : "P"));
  // Put comes after the base class has gathered its fields, so the auction choice takes precedence
  // over an activation type already there. Unticked, the box leaves that field alone.
  if (ToCloseAuction->isChecked()) Params->Put(kActivationType, QStringLiteral("C"));
  // Always sent; listed in the confirmation only when the user ticked it.
  table::TVyxParam* liquidity =
      Params->Put(kLiquidityType, QString::fromLatin1(InternalLiquidity->isChecked() ? "I" : " "));
  liquidity->SetVisible(InternalLiquidity->isChecked());
}

void TdlgTransOrderA::BeforeExecute(TVyxParams* Params) {
  TdlgBaseHBBuySell::BeforeExecute(Params);
  // A weighted-average order names no price of its own.
  if (rtl::VarToStr(Params->Get(kPriceYieldEnterType)) == QLatin1String("W")) Params->Delete(QStringLiteral("PRICE"));
  // This loop must follow the deletion above: a weighted-average order loses its price there and
  // gets a zero here. The added zeros are hidden, so the confirmation does not list figures the
  // user never entered.
  for (const char* name : {"PRICE", "QUANTITY", "HIDDEN"}) {
    const QString field = QString::fromLatin1(name);
    if (Params->Find(field)) continue;
    Params->Add(field, Variant(int32_t(0)))->SetVisible(false);
  }
}

// Routes a change to whatever depends on it. Control identifies the firm lookups, where one
// particular field matters, while Frame covers a change anywhere in a frame. Until initialisation
// is complete nothing is passed on.
void TdlgTransOrderA::FrameChanged(QObject* Frame, QObject* Control) {
  TdlgBaseHBBuySell::FrameChanged(Frame, Control);
  if (!ControlsInitialized()) return;
  if (Control && Control == frmMember->lcFirm) {
    const Variant key = frmMember->lcFirm->KeyValue();
    QString firm = rtl::VarToStr(key);
    // Clearing the member's firm falls back to the user's own firm, so the trading-account firm
    // does not lose its filter.
    if (firm.isEmpty() && Manager()) firm = Manager()->FirmID();
    frmTrdAccFirm->SetClearingFirmID(firm);
    frmTrdAccFirm->SetFirmID(firm);
  }
  if (Control && Control == frmTrdAccFirm->lcFirm) {
    const QString firm = frmTrdAccFirm->FirmID();
    // Accounts and market-maker settings both belong to a firm, so they follow the firm now
    // chosen.
    frmTrdAcc->SetFirmID(firm);
    frmMMOrder->SetFirmID(firm);
  }
  if (Frame == frmMktLimit) {
    frmValue->setVisible(true);
    frmOrderValue->setVisible(false);
    UpdateQtyFramesEnabled();
    // Forced, because a switch from market to limit has to remove the auction price left as a
    // prompt; an unforced call would leave it there.
    UpdateAuctionPricePrompt(true);
  }
  // The largest quantity depends on the account's funds and on the price, so either change makes
  // the shown maximum out of date.
  if (Frame == frmTrdAcc || Frame == frmPrice) frmQty->UpdateMaxQty(true);
  const QObject* recalculating[] = {frmTrdAcc,    frmPrice,     frmQty,     frmHidden, frmMktLimit,
                                    frmImmCancel, frmSplitFlag, frmMMOrder, frmWaPrice};
  for (const QObject* frame : recalculating)
    if (Frame == frame) {
      frmCommission->UpdateCommission(true);
      break;
    }
}

// Puts the frames in one fixed state: quantity and hidden quantity open, order value closed.
// CreateOrder tests that enabled state, so a closed order value does not reach the risk order.
void TdlgTransOrderA::UpdateQtyFramesEnabled() {
  frmQty->SetEnabled(true);
  frmHidden->SetEnabled(true);
  if (frmOrderValue) frmOrderValue->SetEnabled(false);
  frmCommission->UpdateCommission(true);
}

void TdlgTransOrderA::IndicateBuySell() {
  TdlgBaseHBBuySell::IndicateBuySell();
  if (ControlsInitialized()) UpdateQtyFramesEnabled();
}

void TdlgTransOrderA::BoardChanged(TVyxRecord* BoardRow) {
  TdlgBaseHBBuySell::BoardChanged(BoardRow);
  // Internal liquidity can be chosen for a new or packet order on a board whose methods include
  // it; in other modes the box is locked.
  const bool allowed = (Mode() == transactions::dmEnter || Mode() == transactions::dmPacket) &&
                       (CurrentOrderMethods() & kInternalLiquidityMethod) != 0;
  InternalLiquidity->setEnabled(allowed);
  // A disabled box keeps its tick, and GatherParams would still send it as I, so it is cleared
  // along with being locked.
  if (!allowed) InternalLiquidity->setChecked(false);
}

void TdlgTransOrderA::SecurityChanged(TVyxRecord* SecRow) {
  TdlgBaseHBBuySell::SecurityChanged(SecRow);
  // A chosen security goes to the price provider, and the prompt is not touched here. With no
  // security or no provider the prompt is updated directly, which clears it for a market order.
  if (SecRow && fAuctPrcProvider)
    fAuctPrcProvider->SetSecRow(SecRow, true);
  else
    UpdateAuctionPricePrompt(false);
}

bool TdlgTransOrderA::IsMarketOrder() const { return frmMktLimit->OptionMarket->isChecked(); }

// Force matters for an order that is not a market order: unforced, the prompt is left as it is;
// forced, it is emptied. A market order is refreshed either way.
void TdlgTransOrderA::UpdateAuctionPricePrompt(bool Force) {
  const bool market = IsMarketOrder();
  if (!market && !Force) return;
  TVyxRecord* sec = CurrentSecRow();
  if (market && sec && fAuctPrcProvider) {
    double price = 0;
    table::TFixed buy, sell;
    fAuctPrcProvider->GetAuctionPrice(price, buy, sell);
    // A price this close to zero counts as no auction price, and the prompt is cleared below.
    if (!IsZero(price, std::max(1e-12, std::fabs(price) * 1e-12))) {
      double step = 0;
      int decimals = 0;
      // A negative answer means no price format was obtained, so 2 decimals are used in its place.
      if (frmPrice->GetPriceFormat(sec, step, decimals) < 0) decimals = 2;
      // The price is set as the empty text and not as the value, so the field still counts as
      // unfilled and typing replaces it. OrderPrice, CanCalculate and CommissionQuery parse this
      // text again.
      frmPrice->edPrice->SetEmptyText(rtl::FloatToStrF(price, rtl::ffNumber, 18, decimals));
      // The yield is derived from the price at the same number of decimals as shown, so the two
      // agree on screen.
      frmYield->PriceToYield(table::DoubleToFixedScale(int16_t(decimals), price));
      return;
    }
  }
  frmPrice->edPrice->SetEmptyText(QString());
}

void TdlgTransOrderA::ToCloseAuctionClick() {
  // Unticking the time box fires its toggled signal with false, which the handler ignores, so this
  // box keeps its tick.
  if (ToCloseAuction->isChecked() && frmActivationTime->Check->isChecked()) frmActivationTime->Check->setChecked(false);
  UpdateQtyFramesEnabled();
}

void TdlgTransOrderA::frmActivationTimeCheckClick() {
  if (ToCloseAuction->isChecked()) ToCloseAuction->setChecked(false);
}

void TdlgTransOrderA::CommissionQuery(elements::TfrmTransElemCommission*, TVyxParams* Params) {
  Params->Put(QStringLiteral("VALUE"), Params->Get(QStringLiteral("ORDERVALUE")));
  // When nothing valid is typed, the commission is worked out at the prompted auction price. The
  // separators go first because the prompt is formatted for display.
  controls::TZarelNumberEdit* edit = frmPrice->edPrice;
  if (!edit->Valid() && !edit->EmptyText().isEmpty())
    Params->Put(QStringLiteral("PRICE"), WithoutThousands(edit->EmptyText()));
}

// A typed price wins over the prompt; with neither the result is 0, the case CanCalculate refuses
// beforehand.
double TdlgTransOrderA::OrderPrice() const {
  controls::TZarelNumberEdit* edit = frmPrice->edPrice;
  if (edit->Valid()) return edit->AsFloat();
  return PromptNumber(edit->EmptyText());
}

// Tells whether the form holds enough for a calculation of this kind. A settlement code and date,
// a usable price and a trading account are needed for every kind; the switch then adds what the
// particular kind requires.
bool TdlgTransOrderA::CanCalculate(risk::TRMCalculationType Kind) {
  if (!ControlsInitialized() || frmSec->CurrentSettleCode().isEmpty() || frmSec->CurrentSettleDate1() == 0)
    return false;
  controls::TZarelNumberEdit* price = frmPrice->edPrice;
  // A prompt will do in place of a typed price if it reads as a nonzero number; an empty or
  // unreadable one reads as 0 and stops the calculation.
  if (!price->Valid() && IsZero(PromptNumber(price->EmptyText()), 1e-16)) return false;
  TVyxRecord* account = frmTrdAcc->lcTrdAcc->CurrentRow();
  if (!account) return false;
  TmdlPositions* positions = TmdlPositions::Instance();
  const bool quantity = frmQty->edQty->Valid() && frmQty->edQty->AsInteger() > 0;
  switch (Kind) {
    // The maximum is what is being sought, so no quantity is asked for here, unlike the limit and
    // commission cases.
    case risk::rmMaxQty: return frmQty->isEnabled() && positions && positions->CanCalculateBankAcc(account, false);
    case risk::rmMaxValue: return false;
    case risk::rmSingleLimit: return quantity && positions && positions->CanCalculateBankAcc(account, false);
    case risk::rmCommission: return quantity;
  }
  return false;
}

std::unique_ptr<risk::TRMOrder> TdlgTransOrderA::CreateOrder(bool Flag) {
  TVyxRecord* sec = CurrentSecRow();
  // No security means no order; callers must be ready for null.
  if (!sec) return nullptr;
  try {
    auto order = std::make_unique<risk::TRMOrder>(false, sec);
    order->RepoFlag = risk::TCommissionManager::rfNormal;
    if (TVyxRecord* account = frmTrdAcc->lcTrdAcc->CurrentRow()) order->SetAccount(account);
    order->BuySell = QChar(GetDirection());
    order->Price = OrderPrice();
    if (frmQty->edQty->Valid()) order->Qty = frmQty->edQty->AsInteger();
    // Qty becomes the sum of both fields, so the risk figures cover the whole order: 100 open and
    // 50 hidden are valued as 150.
    if (frmHidden->edHidden->Valid()) order->Qty += frmHidden->edHidden->AsInteger();
    if (frmOrderValue->isVisible() && frmOrderValue->isEnabled() && frmOrderValue->edOrderValue->Valid())
      order->Value = frmOrderValue->edOrderValue->AsFloat();
    order->SetSettleCode(frmSec->CurrentSettleCode());
    order->SetSettleDate1(frmSec->CurrentSettleDate1());
    order->MktLimit = QChar(frmMktLimit->OrderType());
    order->SplitFlag = QChar(frmSplitFlag->OrderType());
    order->ImmCancel = QChar(frmImmCancel->OrderType());
    order->MMOrder = QChar(frmMMOrder->OrderType());
    order->PriceEnterType = QChar(frmWaPrice->WaPrice->isChecked() ? u'W' : u'P');
    if (ToCloseAuction->isChecked()) order->ActivationType = QChar(u'C');
    return order;
  } catch (const risk::ELackOfData& E) {
    // Missing data while the order is being built is first offered to ShownMaxQtyLackOfData, told
    // whether a maximum quantity was asked for. If it returns true, the caller gets null as for a
    // missing security; otherwise the exception travels on.
    if (!ShownMaxQtyLackOfData(this, E, Flag == OrderFlag(risk::rmMaxQty))) throw;
    return nullptr;
  }
}

// The shared routine gets this dialog along with the order and fills both results; the return
// value is passed through unchanged.
bool TdlgTransOrderA::CalculateMaxQty(risk::TRMOrder* Order, int64_t& MaxQty, double& MaxValue) {
  return RunningMaxOrderQty(this, Order, MaxQty, MaxValue);
}

bool TdlgTransOrderA::CalculateSingleLimit(risk::TRMOrder* Order, double& Current, double& Planned,
                                           bool& CommissionAffects) {
  return RunningOrderSingleLimit(this, Order, Current, Planned, CommissionAffects);
}

// Ties the dialog's class key to its type, so it has to run before the dialog is requested by that
// key.
void RegisterOrderDialog() { transactions::RegisterHBDialog<TdlgTransOrderA>(kOrderDialogClass); }

}  // namespace edition
