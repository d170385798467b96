/*
 * Builds the dialog that enters a deposit as an anonymous CCP REPO order and keeps its lots,
 * deposit value and return value in step. Choosing a security requests its settle codes; the
 * first-leg date, return date and settle code found there are shared state that the labels, the
 * risk order and the limit check read. Recalculate is where lots and value are converted into each
 * other, and the handlers for security, quantity, rate, value and the retry timer lead to it. The
 * order it prices comes from the same BuildOrder that serves the maximum quantity, single limit
 * and commission calculations. Before sending, Validate compares the value with the firm's
 * residual deposit limit.
 */
#include "edition/ccp_deposit_order.h"

#include <QApplication>
#include <QFont>
#include <QGroupBox>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <algorithm>

#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "edition/ccp_deposit_limits.h"
#include "edition/ccp_repo_info.h"
#include "edition/ccp_repo_params.h"
#include "edition/market_helpers.h"
#include "edition/max_order_qty.h"
#include "edition/order_frames.h"
#include "edition/positions_module.h"
#include "edition/repo_baskets.h"
#include "edition/repo_iceberg.h"
#include "edition/repo_leg_prompts.h"
#include "elements/chooser_frames.h"
#include "elements/client_code_frame.h"
#include "elements/commission_frames.h"
#include "elements/frame_helpers.h"
#include "elements/instrument_frames.h"
#include "elements/option_frames.h"
#include "elements/order_option_frames.h"
#include "elements/time_frames.h"
#include "forms/application.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/text/message_catalogue.h"
#include "foundation/text/text_utils.h"
#include "marketdata/description/iface.h"
#include "marketdata/reference/accessors.h"
#include "risk/risk_consts.h"
#include "rtl/date_time.h"
#include "rtl/format.h"
#include "rtl/number_format.h"
#include "rtl/scope_guard.h"
#include "table/fixed/fixed_text.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "transactions/frame_routines.h"
#include "transactions/main_window.h"
#include "transactions/order_type_frames.h"

namespace edition {

using rtl::Variant;
using table::TVyxRecord;

namespace {

const QString kTransName = QStringLiteral("CCP_REPO_ORDER");
const QString kOprTransName = QStringLiteral("OPR_CCP_REPO_ORDER");
// Order methods: orders of either kind, CCP REPO orders.
constexpr int64_t kOrders = 0x3;
// With mmAnyBitSet one matching bit is enough: either of the two low bits satisfies kOrders, while
// this mask has a single bit. FormCreate adds the two masks as separate conditions.
constexpr int64_t kCcpRepoOrders = 0x100000;
// The deposit market, and the boards of the treasuries' own deposits on it.
const QString kDepositMarket = QStringLiteral("GCDP");
// Compared with the start of BOARDID only, so AcceptBoard turns away a board such as FKAB but not
// one that has these letters further on.
const QString kTreasuryBoardPrefix = QStringLiteral("FK");

QString Text(const char* Key) { return foundation::ConstText(QString::fromLatin1(Key)); }
// An empty and a null cell both become an empty string, so callers can compare or show the result
// without testing the cell first.
QString TextOf(const Variant& Value) { return Value.IsEmpty() || Value.IsNull() ? QString() : Value.ToString(); }
// Zero means "date unknown" throughout this dialog: ClearSecurityInfo sets it, CanCalculate
// refuses it, and here it shows as nothing instead of as a date.
QString DateText(rtl::TDateTime Date) { return Date == 0 ? QString() : rtl::DateToStr(Date); }
// Tells a blank or invalid edit from a typed zero. A rate of 0 is a number and lets the
// calculations run; a blank rate stops them in CanCalculate.
bool EditHoldsNumber(const controls::TZarelNumberEdit* Edit) {
  return Edit && Edit->Valid() && !Edit->text().trimmed().isEmpty();
}

// The default height holds one line of text; the return date label asks for 26 because a benchmark
// line may stand above the date.
QLabel* NewLabel(QWidget* Parent, const char* Name, const QString& Text, int X, int Y, int W, int H = 17) {
  return elements::AddFrameLabel(Parent, Name, Text, QRect(X, Y, W, H));
}

QGroupBox* NewGroup(QWidget* Parent, const char* Name, const QString& Title, int X, int Y, int W, int H) {
  auto* box = new QGroupBox(Title, Parent);  // owned by Parent
  box->setObjectName(QString::fromLatin1(Name));
  box->setGeometry(X, Y, W, H);
  return box;
}

// Both roles are set because a label draws its text with WindowText and an edit with Text. Working
// on a copy of the palette keeps the widget's other colours.
void SetTextColor(QWidget* Widget, QColor Color) {
  QPalette palette = Widget->palette();
  palette.setColor(QPalette::WindowText, Color);
  palette.setColor(QPalette::Text, Color);
  Widget->setPalette(palette);
}

}  // namespace

// ---- Construction ----

TdlgTransCcpDepositOrder::TdlgTransCcpDepositOrder(const transactions::TTransactionDialogArgs& Args)
    : TdlgBaseHBBuySell(Args) {
  // The constructor creates the widgets at their designed places and connects the events; filters,
  // prompts and the final layout follow in FormCreate. Parents own the widgets, so the raw
  // pointers stay valid as long as the dialog, except the activation group, which FormCreate may
  // delete.
  setObjectName(QStringLiteral("dlgTransCcpDepositOrder"));
  SetCaption(QStringLiteral("Enter Deposit in CCP Order"));
  QWidget* panel = BuySell;
  // The tab panel starts below the tab bar.
  constexpr int top = 26;

  frmSec = new elements::TfrmTransElemSecSettlA(panel);  // owned by the tab control
  frmSec->setObjectName(QStringLiteral("frmSec"));
  frmSec->setGeometry(12, top + 12, 289, 78);
  frmFullCovered = new TfrmTransElemFullCovered(panel);  // owned by the tab control
  frmFullCovered->setObjectName(QStringLiteral("frmFullCovered"));
  frmFullCovered->setGeometry(286, top + 72, 16, 16);

  // The first leg: the deposit in lots or as money, its settle code and date.
  Repo1 = NewGroup(panel, "Repo1", QStringLiteral(" Deposit/REPO in CCP trade first part "), 4, top + 92, 309, 157);
  frmQty = new TfrmTransElemQtyC(Repo1);  // owned by the group
  frmQty->setObjectName(QStringLiteral("frmQty"));
  frmQty->move(8, 28);
  DepositValue = NewLabel(Repo1, "DepositValue", QStringLiteral("Deposit value:"), 8, 92, 94);
  edValue = new controls::TZarelNumberEdit(Repo1);  // owned by the group
  edValue->setObjectName(QStringLiteral("edValue"));
  edValue->setGeometry(104, 88, 136, 21);
  edValue->SetFormat(controls::nefFixed);
  edValue->SetPrecision(2);
  edValue->SetMaxLength(16);
  edValue->SetOptions(controls::TNumberEditOptions{controls::neoNoSpin});
  // The filter gives this dialog two events of the edit: Enter, which turns the value into lots,
  // and the loss of focus, which restores the value of the lots.
  edValue->installEventFilter(this);
  ValueToQty = new QPushButton(QStringLiteral("-> qty"), Repo1);  // owned by the group
  ValueToQty->setObjectName(QStringLiteral("ValueToQty"));
  ValueToQty->setToolTip(QStringLiteral("Calculate quantity from value"));
  ValueToQty->setGeometry(247, 88, 54, 21);
  // No tab stop, and a click leaves the focus in the value edit.
  ValueToQty->setFocusPolicy(Qt::NoFocus);
  Currency = NewLabel(Repo1, "Currency", QStringLiteral("Currency:"), 8, 110, 290);
  SettleCode = NewLabel(Repo1, "SettleCode", QStringLiteral("Settlement code:"), 8, 136, 102);
  lbSettleCode = NewLabel(Repo1, "lbSettleCode", QString(), 112, 136, 36);
  lbSettleDate1 = NewLabel(Repo1, "lbSettleDate1", QStringLiteral("Settle date:"), 150, 136, 155);

  frmIceberg = new TfrmTransElemRepoIceberg(panel);  // owned by the tab control
  frmIceberg->setObjectName(QStringLiteral("frmIceberg"));
  frmIceberg->setGeometry(12, top + 256, 400, 82);

  // The second leg: the term, the rate, the return date and value.
  Repo2 = NewGroup(panel, "Repo2", QStringLiteral(" Deposit/REPO in CCP trade second part "), 320, top + 92, 293, 157);
  RepoTerm = NewLabel(Repo2, "RepoTerm", QStringLiteral("Deposit term, days:"), 8, 20, 120);
  lbRepoTerm = NewLabel(Repo2, "lbRepoTerm", QString(), 130, 20, 60);
  frmRate = new TfrmTransElemPriceC(Repo2);  // owned by the group
  frmRate->setObjectName(QStringLiteral("frmRate"));
  frmRate->move(8, 40);
  frmRate->Price->setText(QStringLiteral("Rate, %:"));
  // This text is a template: FormCreate splits it into two prompts and then clears the label. The
  // first two %s take the benchmark's value and its ID, the third the return date, so their order
  // must stay.
  lbSettleDate2 =
      NewLabel(Repo2, "lbSettleDate2", QStringLiteral("Benchmark: %s (%s)|Settle date: %s"), 8, 104, 278, 26);
  lbSettleDate2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ReturnValue = NewLabel(Repo2, "ReturnValue", QStringLiteral("Return value:"), 8, 136, 278);

  // Below the tabs: the account, then the commission.
  frmTrdAcc = new elements::TfrmTransElemTrdAccGroup(this);  // owned by the dialog
  frmTrdAcc->setObjectName(QStringLiteral("frmTrdAcc"));
  // 8 + 376 + 4 = 388: the top and height given to the tab control further down, and a gap of 4.
  // PlaceLegs moves the frame on by as much as the tabs grow.
  frmTrdAcc->move(8, 8 + 376 + 4);

  // The right column.
  constexpr int right = 8 + 629 + 8;
  // yr runs down the right column: a frame is placed at yr, then yr grows by its height and 4. A
  // frame 40 high at 8 puts the next one at 52. The groups hidden here still keep their room.
  int yr = 8;
  frmMktLimit = new transactions::TfrmTransElemMktLimit(this);  // owned by the dialog
  frmMktLimit->setObjectName(QStringLiteral("frmMktLimit"));
  frmMktLimit->move(right, yr);
  yr += frmMktLimit->height() + 4;
  frmImmCancel = new elements::TfrmTransElemImmCancel(this);  // owned by the dialog
  frmImmCancel->setObjectName(QStringLiteral("frmImmCancel"));
  frmImmCancel->move(right, yr);
  yr += frmImmCancel->height() + 4;
  frmSplitFlag = new elements::TfrmTransElemSplitFlag(this);  // owned by the dialog
  frmSplitFlag->setObjectName(QStringLiteral("frmSplitFlag"));
  frmSplitFlag->move(right, yr);
  yr += frmSplitFlag->height() + 4;
  // Created without a parent because the group around it takes its height from this frame; the
  // group becomes its owner right after.
  frmActivationTime = new elements::TfrmTransElemActivationTime(nullptr);
  ActivationType = NewGroup(this, "ActivationType", QStringLiteral(" Activation method "), right, yr, 206,
                            frmActivationTime->height() + 26);
  frmActivationTime->setParent(ActivationType);  // owned by the group
  frmActivationTime->setObjectName(QStringLiteral("frmActivationTime"));
  frmActivationTime->move(6, 18);
  ActivationType->hide();
  yr += ActivationType->height() + 4;
  frmCcpRepoInfo = new TfrmTransElemCcpRepoInfo(nullptr);
  // The group is as wide as the frame with 6 on either side, but at least 206: a frame of 220
  // gives 232, one of 180 still gives 206.
  RiskParams = NewGroup(this, "RiskParams", QStringLiteral(" Risk parameters "), right, yr,
                        std::max(206, frmCcpRepoInfo->width() + 12), frmCcpRepoInfo->height() + 26);
  frmCcpRepoInfo->setParent(RiskParams);  // owned by the group
  frmCcpRepoInfo->setObjectName(QStringLiteral("frmCcpRepoInfo"));
  frmCcpRepoInfo->move(6, 18);
  RiskParams->hide();

  frmCommission = new elements::TfrmTransElemCommission(this);  // owned by the dialog
  frmCommission->setObjectName(QStringLiteral("frmCommission"));
  // Beside the account, clear of the buttons.
  frmCommission->move(frmTrdAcc->x() + frmTrdAcc->width() + 8, frmTrdAcc->y());

  // The timer is not started here. Recalculate starts it when an order lacks data and also hands
  // it to the conversion. It is a repeating timer, so once started it ticks until something stops
  // it.
  DepositValueTimer = new QTimer(this);  // owned by the dialog: it stops with it
  DepositValueTimer->setObjectName(QStringLiteral("DepositValueTimer"));
  DepositValueTimer->setInterval(kDepositValueRetryMs);
  connect(DepositValueTimer, &QTimer::timeout, this, [this] { forms::Reported([this] { DepositValueTimerTimer(); }); });
  connect(ValueToQty, &QPushButton::clicked, this, [this] { forms::Reported([this] { ValueToQtyClick(); }); });
  edValue->OnChange = [this](QObject*) { edValueChange(); };

  BuySell->setGeometry(8, 8, 629, 376);
  BuySellTabs->setGeometry(0, 0, 629, top);
  BuySellPanel->setGeometry(0, top, 629, 376 - top);
  // Sent to the bottom of its parent's stacking order, so that it does not cover the frames placed
  // over the same area.
  BuySellPanel->lower();
  resize(864, 580);
  // The buttons stand 12 above the lower edge: with a height of 25 their top is 580 - 25 - 12 =
  // 543. PlaceLegs works this out again when the dialog grows.
  const int buttons = 580 - Ok()->height() - 12;
  Ok()->move(8, buttons);
  Again->move(864 / 2 - Again->width() / 2, buttons);
  Cancel()->move(864 - 8 - Cancel()->width(), buttons);
  RepeatLink->move(8 + 629 - RepeatLink->width(), 10);
}

TdlgTransCcpDepositOrder::~TdlgTransCcpDepositOrder() {
  // Freeing the edits fires their change handlers after this part is gone.
  DepositValueTimer->stop();
  edValue->OnChange = nullptr;
  edValue->removeEventFilter(this);
}

QString TdlgTransCcpDepositOrder::DefaultTransName() { return IsAdministratorUser() ? kOprTransName : kTransName; }

// With no main window to ask, the user counts as an ordinary one and the dialog takes the ordinary
// transaction name.
bool TdlgTransCcpDepositOrder::IsAdministratorUser() const {
  transactions::ITransactionMainWindow* main = transactions::TransactionMainWindow();
  return main && main->IsAdministrator();
}

void TdlgTransCcpDepositOrder::FormCreate() {
  // 1. The transaction; a treasury firm's restrictions are lifted.
  SetTransactionName(DefaultTransName());
  // Read once here, the flag then leaves out both the board restriction of step 3 and the account
  // restriction of step 6.
  fDepositsAndRepo = IsKazna();
  // 2. Boards of orders and of CCP REPO orders; no primary distribution, no
  // government securities, and a basket board's securities only as the basket.
  frmSec->OrderMethods().Add(kOrders, foundation::mmAnyBitSet);
  frmSec->OrderMethods().Add(kCcpRepoOrders, foundation::mmAnyBitSet);
  frmSec->SecurityFilter()->Put(QStringLiteral("PRIMARYDIST"), Variant(QStringLiteral("N")));
  // prNE turns the entry into an exclusion: securities of type G are filtered out and the other
  // types stay.
  frmSec->SecurityFilter()->Put(QStringLiteral("SECTYPE"), Variant(QStringLiteral("G")))->SetRelation(table::prNE);
  frmSec->SecurityAccept =
      rtl::MakeDelegate<TdlgTransCcpDepositOrder>(this, &TdlgTransCcpDepositOrder::AcceptSecurity);
  frmSec->SetShowCurrencyID(true);
  // 3. Everyone else deposits on the deposit market, off the treasuries' boards.
  if (!fDepositsAndRepo) {
    frmSec->BoardsAccept = rtl::MakeDelegate<TdlgTransCcpDepositOrder>(this, &TdlgTransCcpDepositOrder::AcceptBoard);
    frmSec->BoardsFilter()->Put(QStringLiteral("MARKETID"), Variant(kDepositMarket));
  }
  // 4. The book-cancel choice; the rate is required and has no accrued interest.
  frmImmCancel->SetShowBOC(true);
  frmRate->SetRequireValue(transactions::rvNotNull);
  frmRate->SetShowAccrued(false);
  frmRate->SetNegativeAllowed(true);
  frmRate->SetValidationName(QStringLiteral("REPORATE"));
  // 5. The risk parameters are the federal treasury's.
  RiskParams->setVisible(IsRosKazna());
  // 6. Deposit accounts only, unless a treasury deposits.
  if (!fDepositsAndRepo)
    frmTrdAcc->TrdAccOnAccept =
        rtl::MakeDelegate<TdlgTransCcpDepositOrder>(this, &TdlgTransCcpDepositOrder::AcceptTrdAcc);
  // 7. The commission of an anonymous CCP REPO order.
  frmCommission->RepoMode = risk::TCommissionManager::rfCcpRepo;
  frmCommission->IsNegdeal = false;
  // 8. "Place" gives money (S), "Withdraw" takes it back (B); ordinary users
  // only place here.
  for (int i = 0; i < BuySellTabs->count(); ++i)
    if (const transactions::TBuySellTab* tab = GetBuySellTab(i); tab && tab->BuySellCode() == u'S')
      BuySellTabs->moveTab(i, 0);
  // The loop above has brought the S tab to the front, so the texts can be set by position.
  // Without that move "Place" could end up on the tab that sends B.
  BuySellTabs->setTabText(0, QStringLiteral("Place"));
  BuySellTabs->setTabText(1, QStringLiteral("Withdraw"));
  BuySellTabs->setCurrentIndex(0);
  // Withdraw stays when a deal is accepted or edited in the dmAccept and dmCpEdit modes, and for
  // the federal treasury. It has index 1 only because of the move above.
  if (Mode() != transactions::dmAccept && Mode() != transactions::dmCpEdit && !IsRosKazna())
    BuySellTabs->removeTab(1);
  // 9. No activation group where the transaction has no activation time.
  if (!HasTransactionField(frmActivationTime->ParamName())) {
    // Done before the base class initialises the frames, so the unused one never takes part. The
    // group owns the frame and deletes it too; both pointers are cleared because BoardChanged
    // tests them.
    delete ActivationType;
    ActivationType = nullptr;
    frmActivationTime = nullptr;
  }
  // 10. The frames initialise.
  TdlgBaseHBBuySell::FormCreate();
  // 11. The prompts from the designed texts.
  sSettleDatePrompt = lbSettleDate1->text();
  sCurrencyPrompt = Currency->text();
  SplitSecondLegPrompt(lbSettleDate2->text(), sBenchmarkPrompt, sReturnDatePrompt);
  sReturnValuePrompt = ReturnValue->text();
  lbSettleDate1->clear();
  lbSettleDate2->clear();
  // 12. The settle code is this dialog's own line.
  frmSec->SetShowSettleCode(false);
  PlaceLegs();
  ApplyColors();
  UpdateValueControls();
  UpdateActions();
}

// Measures the real heights of the frames, so it has to run after they are initialised. It works
// from the top down: the lines in each leg, the common height of the legs, the iceberg frame, the
// tabs, and at last what lies below the tabs.
void TdlgTransCcpDepositOrder::PlaceLegs() {
  // Our quantity and rate frames are taller than designed: the lines below
  // them move down, the two legs keep one height and the tabs grow to hold them.
  const int valueTop = std::max(edValue->y(), frmQty->y() + frmQty->height() + 2);
  DepositValue->move(DepositValue->x(), valueTop + 4);
  edValue->move(edValue->x(), valueTop);
  ValueToQty->move(ValueToQty->x(), valueTop);
  Currency->move(Currency->x(), valueTop + 22);
  SettleCode->move(SettleCode->x(), valueTop + 48);
  lbSettleCode->move(SettleCode->x() + SettleCode->fontMetrics().horizontalAdvance(SettleCode->text()) + 4, valueTop + 48);
  lbSettleDate1->setGeometry(lbSettleCode->x() + lbSettleCode->width() + 2, valueTop + 48,
                             Repo1->width() - lbSettleCode->x() - lbSettleCode->width() - 4, lbSettleDate1->height());
  const int dateTop = std::max(lbSettleDate2->y(), frmRate->y() + frmRate->height() + 2);
  lbSettleDate2->move(lbSettleDate2->x(), dateTop);
  ReturnValue->move(ReturnValue->x(), dateTop + 32);
  // Both groups take one height: the designed one, or more if the lowest line of either leg plus a
  // margin of 8 needs it.
  const int legs = std::max({Repo1->height(), lbSettleDate1->y() + lbSettleDate1->height() + 8,
                             ReturnValue->y() + ReturnValue->height() + 8});
  Repo1->resize(Repo1->width(), legs);
  Repo2->resize(std::max(Repo2->width(), frmRate->x() + frmRate->width() + 8), legs);
  frmIceberg->move(frmIceberg->x(), std::max(frmIceberg->y(), Repo1->y() + legs + 7));
  // What the tab control lacks to hold the iceberg frame and a margin of 8. As designed this is
  // 282 + 82 + 8 - 376 = -4 and nothing moves. With legs of 197 instead of 157 the frame starts at
  // 322, grow is 36, and the account, the commission, the buttons and the dialog's lower edge all
  // go down by 36.
  const int grow = frmIceberg->y() + frmIceberg->height() + 8 - BuySell->height();
  if (grow <= 0) return;
  BuySell->resize(BuySell->width(), BuySell->height() + grow);
  BuySellPanel->resize(BuySellPanel->width(), BuySellPanel->height() + grow);
  frmTrdAcc->move(frmTrdAcc->x(), frmTrdAcc->y() + grow);
  frmCommission->move(frmCommission->x(), frmTrdAcc->y());
  resize(width(), height() + grow);
  const int buttons = height() - Ok()->height() - 12;
  Ok()->move(Ok()->x(), buttons);
  Again->move(Again->x(), buttons);
  Cancel()->move(Cancel()->x(), buttons);
}

void TdlgTransCcpDepositOrder::SettingsChanged() {
  TdlgBaseHBBuySell::SettingsChanged();
  // Settings can change before the controls are ready; nothing is lost by waiting, as FormCreate
  // applies the colours itself.
  if (ControlsInitialized()) ApplyColors();
}

void TdlgTransCcpDepositOrder::ApplyColors() {
  const QColor info = QColor::fromRgba(transactions::InfoLabelColor());
  for (QLabel* label : {SettleCode, lbSettleCode, lbSettleDate1, lbSettleDate2, DepositValue, ReturnValue, Currency})
    SetTextColor(label, info);
  QFont bold = lbRepoTerm->font();
  bold.setBold(true);
  lbRepoTerm->setFont(bold);
  SetTextColor(edValue, QColor::fromRgba(kValueTextColor));
  foundation::THBSettingsManager* settings = foundation::HBSettings();
  // Without settings or a profile the value is shown without separators.
  edValue->SetThousands(settings && settings->Profile() && settings->Profile()->ThousandSeparators);
}

// ---- Filters ----

void TdlgTransCcpDepositOrder::AcceptBoard(table::TVyxView*, TVyxRecord* Row, bool& Accept) {
  Accept = Row && !table::AsString(Row, "BOARDID").startsWith(kTreasuryBoardPrefix);
}

void TdlgTransCcpDepositOrder::AcceptSecurity(table::TVyxView*, TVyxRecord* Row, bool& Accept) {
  Accept = Row && (TRepoBasketManager::IsBasketSec(Row) || !TRepoBasketManager::IsBasketBoard(Row));
}

void TdlgTransCcpDepositOrder::AcceptTrdAcc(table::TVyxView*, TVyxRecord* Row, bool& Accept) {
  TmdlPositions* positions = TmdlPositions::Instance();
  // Without the positions module an account's kind cannot be told, so no account is offered at
  // all.
  Accept = positions && Row && positions->IsDepositAccount(Row);
}

// ---- Security information ----

marketdata::ISecSettleCodes* TdlgTransCcpDepositOrder::Codes() const {
  // The pointer is borrowed and null when there is no market data; callers ask again each time and
  // test it.
  marketdata::TZarelIface* market = Market();
  return market ? market->SecSettleCodes().get() : nullptr;
}

void TdlgTransCcpDepositOrder::BoardChanged(TVyxRecord* BoardRow) {
  TdlgBaseHBBuySell::BoardChanged(BoardRow);
  // Looked at after the base class has dealt with the new board, so that the group follows the
  // frame's present state.
  if (ActivationType && frmActivationTime) ActivationType->setVisible(frmActivationTime->isEnabled());
}

void TdlgTransCcpDepositOrder::SecurityChanged(TVyxRecord* SecRow) {
  TdlgBaseHBBuySell::SecurityChanged(SecRow);
  // 1. The settle dates, now or when the service has them.
  marketdata::ISecSettleCodes* codes = Codes();
  // While the codes are loading, the labels and dates are cleared, so that those of the previous
  // security cannot get into an order; SettleCodesLoaded fills them in later. Any other answer is
  // shown at once.
  if (codes && SecRow && codes->RequestSettleCodes(SecRow, this) != marketdata::scLoading)
    ShowSecurityInfo();
  else
    ClearSecurityInfo();
  // 2 .. 5. A new security may compute again.
  fCalculationFailed = false;
  if (SecRow) {
    // The readable text is preferred and the plain code is the fallback. The result serves the
    // labels and the limit message; MaxOrderValue reads CURRENCYID from the row itself.
    fCurrency = table::AsString(SecRow, "CURRENCYID.TEXT");
    if (fCurrency.isEmpty()) fCurrency = table::AsString(SecRow, "CURRENCYID");
  } else {
    fCurrency.clear();
  }
  UpdateValueControls();
  // ShowSecurityInfo may have recalculated already, but then with the old currency text and
  // perhaps the old failure flag, so the calculation is done again now that both are up to date.
  Recalculate(false);
}

// The answer may come after the user has moved on, so it counts only if both the board and the
// security code match the current row. After a failed answer the labels keep the state
// SecurityChanged left them in.
void TdlgTransCcpDepositOrder::SettleCodesLoaded(bool Success, table::TVyxParams* Params) {
  if (!Success || !Params) return;
  TVyxRecord* row = CurrentSecRow();
  if (!row || TextOf(Params->Get(QStringLiteral("SECBOARD"))) != table::AsString(row, "SECBOARD") ||
      TextOf(Params->Get(QStringLiteral("SECCODE"))) != table::AsString(row, "SECCODE"))
    return;
  ShowSecurityInfo();
}

void TdlgTransCcpDepositOrder::ShowSecurityInfo() {
  marketdata::ISecSettleCodes* codes = Codes();
  TVyxRecord* sec = CurrentSecRow();
  // The row is looked up only with the service available and a security chosen; without it the
  // dates and code go back to unknown.
  TVyxRecord* ssc = codes && codes->Available() && sec ? codes->Find(sec->GetDataN(QStringLiteral("SECBOARD")),
                                                                     sec->GetDataN(QStringLiteral("SECCODE")))
                                                       : nullptr;
  if (!ssc) {
    ClearSecurityInfo();
    return;
  }
  marketdata::PSSCColumns c = codes->Columns();
  // A column the table does not have reads as an empty value, which becomes date 0 or an empty
  // text below.
  auto cell = [ssc](table::TVyxColumn* Column) { return Column ? ssc->GetDataC(Column) : Variant(); };
  auto date = [&cell](table::TVyxColumn* Column) {
    const Variant value = cell(Column);
    return value.IsNull() || value.IsEmpty() ? 0.0 : value.ToDouble();
  };
  fDate1 = date(c->cSettleDate);
  fDate2 = date(c->cSettleDate2);
  // Trimmed so that a code of blanks alone counts as empty, which CanCalculate takes as unknown.
  fSettleCode = TextOf(cell(c->cSettleCode)).trimmed();
  lbSettleCode->setText(fSettleCode);
  lbSettleDate1->setText(sSettleDatePrompt + u' ' + DateText(fDate1));
  lbRepoTerm->setText(TextOf(cell(c->cRepoTerm)));
  lbRepoTerm->move(RepoTerm->x() + RepoTerm->fontMetrics().horizontalAdvance(RepoTerm->text()) + 4, lbRepoTerm->y());

  QString text;
  marketdata::TSecuritiesTable::TFloatingRate floating;
  // The benchmark line appears only when the board has a benchmark value to show; otherwise the
  // label holds the return date alone. The lookup takes fDate1, so the dates must be set before
  // it.
  if (table::TFixed value; BoardBenchmarkValue(Market(), CurrentBoardRow(), fDate1, floating, value))
    text = rtl::Format(sBenchmarkPrompt, table::FixedToStr(value), floating.BenchmarkID) + u'\n';
  text += rtl::Format(sReturnDatePrompt, DateText(fDate2));
  lbSettleDate2->setText(foundation::TrimLines(text));
  lbSettleDate2->setToolTip(text);
  // The new dates and settle code go into the priced order. When the codes arrive late through
  // SettleCodesLoaded, this is the call that brings the value up to date.
  Recalculate(false);
  frmIceberg->UpdateParts();
}

// Sets the dates and the code back to unknown, which makes CanCalculate answer false for every
// kind until a row with settle codes is shown.
void TdlgTransCcpDepositOrder::ClearSecurityInfo() {
  fDate1 = fDate2 = 0;
  fSettleCode.clear();
  for (QLabel* label : {lbSettleCode, lbRepoTerm, lbSettleDate1, lbSettleDate2}) label->clear();
  lbSettleDate2->setToolTip(QString());
  frmIceberg->UpdateParts();
}

// ---- The deposit value ----

void TdlgTransCcpDepositOrder::UpdateValueControls() {
  const bool security = CurrentSecRow() != nullptr;
  edValue->setEnabled(security);
  // The button needs a number to convert as well as a security, so it is updated after typing,
  // after a new security and after each calculation.
  ValueToQty->setEnabled(security && EditHoldsNumber(edValue));
}

// Typing only updates the button. Recalculating here would write into the edit and replace a
// half-typed amount.
void TdlgTransCcpDepositOrder::edValueChange() { UpdateValueControls(); }

// An amount that was not turned into lots is dropped: the lots rule. If 10 lots are worth 10,000
// and the user types 25,000 and tabs away, 10,000 comes back; Enter or "-> qty" would have changed
// the lots instead.
void TdlgTransCcpDepositOrder::edValueExit() {
  // Leaving for "-> qty" keeps the typed value for the button's turn.
  QWidget* focus = QApplication::focusWidget();
  if (focus == ValueToQty || focus == edValue) return;
  Recalculate(false);
}

void TdlgTransCcpDepositOrder::ValueToQtyClick() { Recalculate(true); }

// While the flag is set, Recalculate builds no order, so each tick clears it for one more try. If
// data are still missing, the flag is set again.
void TdlgTransCcpDepositOrder::DepositValueTimerTimer() {
  fCalculationFailed = false;
  Recalculate(false);
}

// Enter in the value edit works as a click on "-> qty". True makes eventFilter keep the key from
// going further; with the button disabled or another key the answer is false and the key takes its
// usual way.
bool TdlgTransCcpDepositOrder::DispatchDialogKey(int Key, Qt::KeyboardModifiers) {
  if ((Key != Qt::Key_Return && Key != Qt::Key_Enter) || !edValue->hasFocus() || !ValueToQty->isEnabled())
    return false;
  ValueToQty->click();
  return true;
}

bool TdlgTransCcpDepositOrder::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == edValue) {
    if (Event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(Event);
      if (DispatchDialogKey(key->key(), key->modifiers())) return true;
    } else if (Event->type() == QEvent::FocusOut) {
      forms::Reported([this] { edValueExit(); });
    }
  }
  // A loss of focus is only observed and still passed on, because the edit has to handle it as
  // well.
  return TdlgBaseHBBuySell::eventFilter(Watched, Event);
}

void TdlgTransCcpDepositOrder::hideEvent(QHideEvent* Event) {
  // A closed dialog is freed only when the event loop gets to it: no retry
  // may price an order in between.
  DepositValueTimer->stop();
  TdlgBaseHBBuySell::hideEvent(Event);
}

// FromValue names the side the user fixed; the other is worked out. Writing to the edits below can
// bring change events back to this method, so the lock makes a nested call return at once. The
// guard opens the lock on every way out, an exception included.
void TdlgTransCcpDepositOrder::Recalculate(bool FromValue) {
  if (fCalculationLocked) return;
  fCalculationLocked = true;
  rtl::ScopeGuard unlock([this] { fCalculationLocked = false; });
  std::unique_ptr<risk::TRMOrder> order;
  if (!fCalculationFailed) {
    try {
      order = CreateOrder(OrderFlag(risk::rmMaxValue));
    } catch (const risk::ELackOfData&) {
      // The order's benchmark is still on its way: as a conversion that
      // lacked data, retried by the timer.
      fCalculationFailed = true;
      DepositValueTimer->start();
    }
  }
  if (order) {
    // The order carries both numbers from the edits. The one to be worked out is set to zero, so
    // that the conversion starts from the other.
    if (FromValue)
      order->Qty = 0;
    else
      order->Value = 0;
  }
  double amount = 0, value1 = 0, value2 = 0;
  QString returnText;
  // The order may be null here: no security is chosen, or an earlier failure is still waiting for
  // the timer. In the other cases amount receives the units, value1 the deposit value and value2
  // the return value.
  if (CalculateCcpRepoBenchmark(order.get(), amount, value1, value2, DepositValueTimer, fCalculationFailed)) {
    edValue->SetAsFloat(value1);
    if (FromValue) {
      // The conversion yields units while the edit holds lots, so the lot size comes in: 25,000
      // units with a lot size of 1,000 are 25 lots.
      frmQty->edQty->SetAsInteger(LotsOfUnits(amount, order->LotSize()));
      edValue->selectAll();
    }
    // A return value makes sense only with a rate entered and a deposit value within MAX_VALUE;
    // otherwise the label keeps its bare prompt.
    if (EditHoldsNumber(frmRate->edPrice) && value1 <= risk::MAX_VALUE)
      returnText = rtl::FormatFloat(QStringLiteral("0.00"), (long double)value2);
  } else if (FromValue) {
    // After a failure only the side being worked out is cleared, so the number the user entered
    // stays for the next try.
    frmQty->edQty->Clear();
  } else {
    edValue->Clear();
  }
  order.reset();
  if (!returnText.isEmpty()) {
    ReturnValue->setText(rtl::Format(QStringLiteral("%s %s %s"), sReturnValuePrompt, returnText, fCurrency));
    ReturnValue->setToolTip(rtl::Format(QStringLiteral("%s %s"), returnText, fCurrency));
  } else {
    ReturnValue->setText(sReturnValuePrompt);
    ReturnValue->setToolTip(QString());
  }
  Currency->setText(rtl::Format(QStringLiteral("%s %s"), sCurrencyPrompt, fCurrency));
  UpdateValueControls();
}

// ---- Frames ----

void TdlgTransCcpDepositOrder::FrameChanged(QObject* Frame, QObject* Control) {
  TdlgBaseHBBuySell::FrameChanged(Frame, Control);
  // Until the controls are initialised only the base class hears of changes; the calculations
  // below would read half-prepared frames.
  if (!ControlsInitialized()) return;
  // The account and the rate both affect the largest quantity, so it is refreshed first. The
  // deposit value depends on the quantity and the rate but not on the account, which therefore
  // causes no recalculation.
  const bool account = Frame == frmTrdAcc, rate = Frame == frmRate;
  if (account || rate) frmQty->UpdateMaxQty(true);
  if (Frame == frmQty || rate) Recalculate(false);
  if (account || rate || Frame == frmQty || Frame == frmMktLimit || Frame == frmImmCancel || Frame == frmSplitFlag)
    frmCommission->UpdateCommission(true);
  if (Frame == frmIceberg) {
    // An iceberg rests in the book: no market order, no immediate end.
    const bool plain = !frmIceberg->IsIcebergOrder();
    // The three switches follow the frame both ways: when the order stops being an iceberg, the
    // choices are enabled again.
    frmMktLimit->SetMarketEnabled(plain);
    frmImmCancel->SetWithdrawRemainderEnabled(plain);
    frmImmCancel->SetFillOrKillEnabled(plain);
  }
}

bool TdlgTransCcpDepositOrder::IsIceberg() {
  return TdlgBaseHBBuySell::IsIceberg() || frmIceberg->IsIcebergOrder();
}

// ---- Sending ----

void TdlgTransCcpDepositOrder::GatherParams(table::TVyxParams* Params) {
  TdlgBaseHBBuySell::GatherParams(Params);
  Params->Put(QStringLiteral("PRICEYIELDENTERTYPE"), Variant(QStringLiteral("P")));
  // A blank edit adds no parameter at all, so a missing value is not taken for zero.
  if (EditHoldsNumber(edValue)) {
    // The checks read the value; the trading system works it out from the lots.
    table::TVyxParam* param = Params->Put(QStringLiteral("REPOORDERVALUE"), transactions::FixedValue(edValue->AsFixed()));
    param->SetVisible(false);
    param->SetEnabled(false);
  }
}

void TdlgTransCcpDepositOrder::BeforeExecuteEx(QString& TransactionName, table::TVyxParams* Params,
                                               transactions::TDialogMode Mode) {
  TdlgBaseHBBuySell::BeforeExecuteEx(TransactionName, Params, Mode);
  // Outside a packet the transaction always carries a quantity: if no frame supplied one, a hidden
  // zero is added. A quantity already present is left as it is, and a packet keeps it missing.
  if (Mode != transactions::dmPacket && Params && !Params->Find(QStringLiteral("QUANTITY")))
    Params->Put(QStringLiteral("QUANTITY"), Variant(int64_t(0)))->SetVisible(false);
}

void TdlgTransCcpDepositOrder::Validate(table::TVyxParams* Params, bool& Ok) {
  TdlgBaseHBBuySell::Validate(Params, Ok);
  // Both checks below need a number, so a blank value ends the method without changing the base
  // class's verdict.
  if (!Ok || !EditHoldsNumber(edValue)) return;
  const double value = edValue->AsFloat();
  // This check is skipped for a packet, while the limit check after it applies there too.
  if (Mode() != transactions::dmPacket && !ValidateParameter(QStringLiteral("REPOVALUE"), Variant(value), Params)) {
    if (edValue->isEnabled() && edValue->isVisible()) edValue->setFocus();
    Ok = false;
    return;
  }
  const double limit = MaxOrderValue();
  // A value equal to the limit still passes: with 3,000,000 left, 3,000,000.00 goes through and
  // 3,000,000.01 is stopped.
  if (value > limit) {
    TCcpDepositValidator::ShowLimitBreachError(this, table::TFixed(limit), fCurrency);
    Ok = false;
  }
}

QString TdlgTransCcpDepositOrder::ConfirmPrompt() { return Text("ConfirmCcpDepositOrder"); }

// ---- IRMOrderCalculator ----

TVyxRecord* TdlgTransCcpDepositOrder::AccountRow() const {
  return frmTrdAcc->lcTrdAcc ? frmTrdAcc->lcTrdAcc->CurrentRow() : nullptr;
}

// Asks the validator anew at each call with the present account, dates, settle code and currency,
// so nothing has to be refreshed when they change. A missing manager, account or security is
// handed on as an empty value and not refused here.
double TdlgTransCcpDepositOrder::MaxOrderValue() const {
  TVyxRecord* account = AccountRow();
  TVyxRecord* sec = CurrentSecRow();
  const QString firm = Manager() ? Manager()->FirmID() : QString();
  const Variant bankAcc = account ? account->GetDataN(QStringLiteral("BANKACCID")) : Variant();
  const QString currency = sec ? table::AsString(sec, "CURRENCYID") : QString();
  return TCcpDepositValidator::GetMaxOrderValue(Variant(firm), bankAcc, fDate1, fDate2, fSettleCode, currency)
      .ToDouble();
}

bool TdlgTransCcpDepositOrder::CanCalculate(risk::TRMCalculationType Kind) {
  TVyxRecord* account = AccountRow();
  // These are needed for every kind of calculation. While the settle codes are loading the dates
  // are 0, so all calculations wait for them.
  if (!CurrentSecRow() || !EditHoldsNumber(frmRate->edPrice) || !account || fSettleCode.isEmpty() || fDate1 == 0 ||
      fDate2 == 0)
    return false;
  TmdlPositions* positions = TmdlPositions::Instance();
  const bool bankAcc = positions && positions->CanCalculateBankAcc(account, false);
  // Zero lots count as no quantity: the single limit and the commission are then not calculated,
  // while the maximum quantity does not depend on it.
  const bool positive = EditHoldsNumber(frmQty->edQty) && frmQty->edQty->AsFloat() > 0;
  switch (Kind) {
    case risk::rmMaxQty: return frmQty->isEnabled() && bankAcc;
    // The calculator never offers this kind; the dialog converts values in Recalculate, which uses
    // the constant just to get the flag for CreateOrder.
    case risk::rmMaxValue: return false;
    case risk::rmSingleLimit: return positive && bankAcc;
    case risk::rmCommission: return positive;
  }
  return true;
}

std::unique_ptr<risk::TRMOrder> TdlgTransCcpDepositOrder::BuildOrder() {
  // Copies the dialog's present state into a new order that the caller owns. A security must be
  // chosen, which CreateOrder checks. Edits without a number leave the order's own initial values
  // in place.
  auto order = std::make_unique<risk::TRMOrder>(false, CurrentSecRow());
  order->RepoFlag = risk::TCommissionManager::rfCcpRepo;
  if (TVyxRecord* account = AccountRow()) order->SetAccount(account);
  order->BuySell = QChar(GetDirection());
  if (EditHoldsNumber(frmRate->edPrice)) order->RepoRate = frmRate->edPrice->AsFloat();
  if (EditHoldsNumber(frmQty->edQty)) order->Qty = frmQty->edQty->AsInteger();
  if (EditHoldsNumber(edValue)) order->Value = edValue->AsFloat();
  // Read whether or not the risk parameters group is visible, since the frame exists for every
  // user.
  order->Discount = frmCcpRepoInfo->DiscountValue();
  order->SetSettleCode(fSettleCode);
  order->SetSettleDate1(fDate1);
  order->SetSettleDate2(fDate2);
  order->Benchmark = BoardBenchmarkID(Market(), CurrentBoardRow());
  // Comes last because the benchmark is prepared on an order that already has its dates, settle
  // code and benchmark ID. Missing data leave this method as an exception that CreateOrder
  // handles.
  if (TmdlPositions* positions = TmdlPositions::Instance()) positions->PrepareBenchmark(order.get());
  return order;
}

std::unique_ptr<risk::TRMOrder> TdlgTransCcpDepositOrder::CreateOrder(bool Flag) {
  // Null is an ordinary result that callers must expect: no security is chosen, or data are
  // missing and the user has been told.
  if (!CurrentSecRow()) return nullptr;
  try {
    return BuildOrder();
  } catch (const risk::ELackOfData& e) {
    // The maximum quantity says what is missing and goes without.
    if (ShownMaxQtyLackOfData(this, e, !Flag)) return nullptr;
    // When the call came from Recalculate, the exception is caught there, the failure flag is set
    // and the retry timer starts.
    throw;
  }
}

bool TdlgTransCcpDepositOrder::CalculateMaxQty(risk::TRMOrder* Order, int64_t& MaxQty, double& MaxValue) {
  if (!RunningMaxOrderQty(this, Order, MaxQty, MaxValue)) return false;
  // Withdrawing money does not use up the deposit limit, so the figures from the running
  // calculation stand as they are.
  if (Order->BuySell != u'S') return true;
  // A placement goes no further than the firm's residual deposit limit.
  const double limit = MaxOrderValue();
  // A MaxValue above MAX_VALUE stands for "unlimited" and is replaced by the limit too. If the
  // calculation gave 5,000,000 and 3,000,000 is left, MaxValue becomes 3,000,000; with 8,000,000
  // left nothing changes.
  if (MaxValue > risk::MAX_VALUE || limit < MaxValue) {
    MaxValue = limit;
    // The limit is put into the caller's order so that the conversion can tell how many lots it
    // buys; the order keeps this value afterwards.
    Order->Value = limit;
    const int64_t lots = CcpRepoBenchmarkValue(Order);
    // The smaller number of lots holds: if the calculation allowed 500 and the limit buys 300, the
    // result is 300; if the limit buys 700, it stays 500.
    if (lots < MaxQty) MaxQty = lots;
  }
  return true;
}

bool TdlgTransCcpDepositOrder::CalculateSingleLimit(risk::TRMOrder* Order, double& Current, double& Planned,
                                                    bool& CommissionAffects) {
  // Without an order the answer is false and the output values are left untouched.
  return Order && RunningOrderSingleLimit(this, Order, Current, Planned, CommissionAffects);
}

// ---- Registration ----

void RegisterCcpDepositOrderDialog() {
  // Asked again at every start-up: a stand-in registered under the name and
  // withdrawn later leaves the name free.
  const QString name = QLatin1String(TdlgTransCcpDepositOrder::kClassName);
  // A name already taken is left alone, so repeated calls do no harm and a class registered
  // earlier under this name is not replaced.
  if (!transactions::FindTransactionDialogClass(name)) transactions::RegisterHBDialog<TdlgTransCcpDepositOrder>(name);
}

}  // namespace edition
