/*
 * Builds the entry dialogs for external REPO negotiated deals, a plain one and a complex one with
 * a source and a target account, plus a validator that questions rates above 100 in absolute
 * value. In the plain dialog a change of security or frame raises fCompleteRepoParams, and
 * UpdateActions later turns that flag into first-leg hints by building a risk order from the edits
 * and asking the positions module for its figures. When the figures fail, a timer raises the flag
 * again. Published discounts take their own path: a lookup in key-value storage, then a load and a
 * second lookup on a miss. Constructors create and place the frames; FormCreate sets filters and
 * modes, runs the base and places the frames again.
 */
#include "edition/ext_repo_negdeal.h"

#include <QCheckBox>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <cmath>

#include "connection/session/facade.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "edition/buy_sell_layout.h"
#include "edition/cp_firm_frame.h"
#include "edition/edition_startup.h"
#include "edition/kv_storage.h"
#include "edition/market_helpers.h"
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
#include "elements/order_option_frames.h"
#include "elements/price_limit_frames.h"
#include "elements/reference_frames.h"
#include "elements/repo_frames.h"
#include "forms/task_dialog.h"
#include "foundation/rights/access_manager.h"
#include "foundation/tables/bit_masks.h"
#include "foundation/text/message_catalogue.h"
#include "foundation/text/translator.h"
#include "marketdata/description/iface.h"
#include "marketdata/library/facade_calls.h"
#include "marketdata/reference/accessors.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/format_settings.h"
#include "rtl/number_format.h"
#include "table/fixed/fixed_text.h"
#include "table/fixed/fixed_variant.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "transactions/main_window.h"
#include "transactions/price_frames.h"
#include "transactions/quantity_frames.h"
#include "transactions/security_frame.h"
#include "transactions/settle_code_frame.h"
#include "transactions/validation_manager.h"
#include "transactions/value_frames.h"

namespace edition {

using rtl::Variant;
using table::TVyxRecord;

namespace {

// An administrator's dialog sends the OPR_ transaction, any other user's the plain one;
// DefaultTransName chooses.
const QString kTransName = QStringLiteral("EXT_REPO_NEGDEAL");
const QString kOprTransName = QStringLiteral("OPR_EXT_REPO_NEGDEAL");
// The MARKETID that SetupBoardFilter either requires or excludes.
const QString kCreditMarket = QStringLiteral("CRED");

QString Text(const char* Key) { return foundation::ConstText(QString::fromLatin1(Key)); }

// The complex dialogs expand their texts through this as well, so the ${...} words of both resolve
// under the plain dialog's class name.
QString Expanded(const QString& Text) { return ExpandDealWords(Text, TdlgTransExtRepoNegdealA::kClassName); }

bool EditHoldsNumber(const controls::TZarelNumberEdit* Edit) { return transactions::HoldsNumber(Edit); }

// An unset variant and a null one both count as no value, so callers need a single test before
// they convert.
bool IsEmptyValue(const Variant& Value) { return Value.IsEmpty() || Value.IsNull(); }

// The chosen REPO term in days; 0 without one.
int TermDays(TExtRepo2Frame* Frame) {
  // A missing term and a term of 0 days look the same in the result, which is why
  // GetRepoLegsSettle tests the chosen row before it calls this.
  const Variant term = Frame->lcTerm->KeyValue();
  return IsEmptyValue(term) ? 0 : int(term.ToInt64());
}

// Groups thousands and keeps two decimals: 1234567.5 becomes 1,234,567.50 where comma and point
// are the separators.
QString Money(double Value) { return rtl::FormatFloat(QStringLiteral("#,##0.00"), (long double)Value); }


QLabel* NewInfoLabel(QWidget* Parent) {
  // The rectangle is provisional: the PlaceFrames of each dialog gives the label its final width
  // and place.
  QLabel* label = elements::AddFrameLabel(
      Parent, "InfoLabel",
      QStringLiteral("Specify any two of \"REPO value\", \"Quantity\" and \"Start discount\" parameters"),
      QRect(0, 0, 200, 34));
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

// The deal never blocks the seller's securities before settlement; a refund
// rate of 0 is not sent.
void AddExtRepoParams(table::TVyxParams* Params) {
  if (!Params) return;
  Params->Put(QStringLiteral("BLOCKSECURITIES"), Variant(QStringLiteral("N")))->SetVisible(false);
  // The refund rule works on the parameters alone, so this one call serves both dialogs without
  // touching their frmRefund.
  transactions::TfrmTransElemRefund::BeforeExecute(Params);
}

}  // namespace

// ---- The filters ----

void SetupBoardFilter(transactions::TfrmTransElemSec* Frame, bool Credit) {
  // A board needs at least one bit of the first mask and none of the second, so a board with bits
  // from both is dropped. Credit then picks the side of the market test: true keeps only
  // credit-market boards, false keeps only the others.
  Frame->OrderMethods().Add(kExtRepoNegdealMethods, foundation::mmAnyBitSet);
  Frame->OrderMethods().Add(kCcpRepoNegdealMethods, foundation::mmNoneBitSet);
  PrepareFilter(Frame->BoardsFilter(), QStringLiteral("MARKETID"), Credit ? table::prEQ : table::prNE)
      ->SetValue(Variant(kCreditMarket));
}

void SetupSecurityFilter(transactions::TfrmTransElemSec* Frame) {
  // The market side is fixed to non-credit here, so a dialog for the credit market has to call
  // SetupBoardFilter itself.
  SetupBoardFilter(Frame, false);
  // One not-equal parameter carries the three types as items, unlike MARKETID above, which
  // compares with a single value.
  table::TVyxParam* types = PrepareFilter(Frame->SecurityFilter(), QStringLiteral("SECTYPE"), table::prNE);
  for (const char* type : {"G", "H", "L"}) types->Items()->Add()->SetValue(Variant(QString::fromLatin1(type)));
}

// ---- What the REPO deal dialogs share ----

QString ExpandDealWords(const QString& Text, const char* DialogClass) {
  // A failed expansion must not stop a dialog from opening or asking its question, so the text
  // comes back as it was, with its ${...} words still in it.
  try {
    bool expanded = false;
    return foundation::Translator().ExpandVariables(Text, QString::fromLatin1(DialogClass), QStringLiteral("Caption"),
                                                    expanded);
  } catch (const rtl::Exception&) {
    return Text;
  }
}

// Makes a titled container without a layout: the PlaceFrames methods stack the child frames from y
// 20, which leaves the 17-pixel caption free above them.
QWidget* NewGroup(QWidget* Parent, const char* Name, const QString& Title) {
  auto* box = new QWidget(Parent);  // owned by Parent
  box->setObjectName(QString::fromLatin1(Name));
  auto* caption = new QLabel(Title, box);  // owned by the group
  // PlaceFrames finds the label by this name and uses the result at once, so a new name here must
  // be changed there too.
  caption->setObjectName(QStringLiteral("Caption"));
  QFont bold = caption->font();
  bold.setBold(true);
  caption->setFont(bold);
  return box;
}

void ColorInfo(QLabel* Label) {
  // Only WindowText changes, the role a label draws its text in. The colour is copied into the
  // palette, so the SettingsChanged methods repeat the call to bring a new setting into open
  // dialogs.
  QPalette palette = Label->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(transactions::InfoLabelColor()));
  Label->setPalette(palette);
}

// Derives both settlement dates from the chosen rows: the first is the SETTLEDATE of the
// settlement code, the second adds the term in days, so the 10th with a term of 7 gives the 17th.
// Without a term or a code it returns false and leaves the three results untouched.
bool GetRepoLegsSettle(TExtRepo2Frame* Repo2, elements::TfrmTransElemSettleCodeA* Code, QString& SettleCode,
                       rtl::TDateTime& SettleDate1, rtl::TDateTime& SettleDate2) {
  TVyxRecord* term = Repo2->lcTerm->CurrentRow();
  TVyxRecord* code = Code->lcSettleCode->CurrentRow();
  if (!term || !code) return false;
  const Variant date = code->GetDataN(QStringLiteral("SETTLEDATE"));
  // A code without a date counts as 0 and the call still succeeds: true promises a chosen term and
  // code, not a known date.
  SettleDate1 = IsEmptyValue(date) ? 0 : date.ToDateTime();
  SettleDate2 = SettleDate1 + TermDays(Repo2);
  SettleCode = table::AsString(code, "SETTLECODE");
  return true;
}

// Turns an order into the two first-leg hints and the value of the second leg. A missing positions
// module or order is reported by an exception, and UpdateRepoHints depends on that to empty its
// hints and try again.
TRepoLegFigures RepoLegFigures(marketdata::TZarelIface* Market, TVyxRecord* Sec, risk::TRMOrder* Order) {
  TmdlPositions* positions = TmdlPositions::Instance();
  if (!positions) throw rtl::Exception(QStringLiteral("The positions module is not loaded"));
  if (!Order) throw rtl::Exception(QStringLiteral("No REPO settlement"));
  double amount = 0, value1 = 0;
  TRepoLegFigures figures;
  positions->GetAmountAndValue(Order, amount, value1, figures.Value2);
  // Without a market, a securities table or a security the lot is taken as 1, and the quantity
  // hint then counts single securities.
  const table::TFixed lot =
      Market && Market->Securities() && Sec ? Market->Securities()->LotSize(Sec) : table::FixedFromInt64(1);
  const table::TFixed securities = table::DoubleToFixed(amount);
  // The positions module answers in securities while the hint shows lots: 2,500 securities in lots
  // of 100 give 25. A lot size of 0 gives 0 lots instead of a division by zero.
  const int64_t lots = lot.Value != 0 ? securities / lot : 0;
  figures.QtyHint = table::FixedToStrThousands(table::FixedFromInt64(lots), rtl::FormatSettings(), true);
  figures.ValueHint = Money(value1);
  return figures;
}

// Copies the REPO figures to the general names the commission query uses. PRICE therefore holds
// the REPO rate here, not a price; the original parameters stay in place beside the copies.
void PutRepoCommissionQuery(table::TVyxParams* Params) {
  if (!Params) return;
  Params->Put(QStringLiteral("VALUE"), Params->Get(QStringLiteral("REPOORDERVALUE")));
  Params->Put(QStringLiteral("DISCOUNT"), Params->Get(QStringLiteral("STARTDISCOUNT")));
  Params->Put(QStringLiteral("PRICE"), Params->Get(QStringLiteral("REPORATE")));
}

// Adds what the second-leg frame holds. IgnoreOpenRepo leaves out the open-date option and its
// evergreen term even when the box is checked; UpdateRepoHints asks for that through
// fIgnoreOpenRepo, so its figures rest on the chosen term.
void FillRepoOrderSecondLeg(risk::TRMOrder* Order, TExtRepo2Frame* Repo2, bool IgnoreOpenRepo) {
  if (!IgnoreOpenRepo && Repo2->cbOpenRepo->isChecked()) {
    Order->Options.Include(risk::TRMOrder::rmoOpenDateRepo);
    // An empty evergreen edit leaves the order's own default in place.
    if (EditHoldsNumber(Repo2->edOpenRepoEverGreenTerm))
      Order->OpenRepoEverGreenTerm = int(Repo2->edOpenRepoEverGreenTerm->AsInteger());
  }
  // Only a chosen row counts; without one the order's benchmark is not touched.
  if (Repo2->lcBenchmark && Repo2->lcBenchmark->CurrentRow())
    Order->Benchmark = rtl::VarToStr(Repo2->lcBenchmark->KeyValue());
  // Both calls take the order as filled so far, so the option, the evergreen term and the
  // benchmark have to be set before them. Without the positions module the order is returned
  // unprepared.
  if (TmdlPositions* positions = TmdlPositions::Instance()) {
    positions->PrepareBenchmark(Order);
    positions->PrepareOpenDateRepo(Order);
  }
}

// ---- Construction ----

TdlgTransExtRepoNegdealA::TdlgTransExtRepoNegdealA(const transactions::TTransactionDialogArgs& Args)
    : TdlgBaseHBBuySell(Args) {
  setObjectName(QStringLiteral("dlgTransExtRepoNegdealA"));
  SetCaption(Expanded(QStringLiteral("Enter ${ext_repo} Negdeal")));
  // BuySell is the tab control of the base class. Frames created on it lie inside the tabs and
  // those created on the dialog lie below, so the parent chosen here and the coordinates in
  // PlaceFrames belong together.
  QWidget* panel = BuySell;
  // Hands the widget back in its own type, so that creating, naming and storing it stay one
  // expression.
  auto named = [](auto* Widget, const char* Name) {
    Widget->setObjectName(QString::fromLatin1(Name));
    return Widget;
  };
  // Created in tab order. The tab's left column: who trades what, and the
  // first leg; its right column: the counterparty, the settlement and the
  // second leg.
  frmMember = named(new elements::TfrmTransElemMember(panel), "frmMember");  // owned by the tab control, as below
  frmSec = named(new elements::TfrmTransElemSecSettlA(panel), "frmSec");
  frmCpFirm = named(new TfrmTransElemKvFirm(panel), "frmCpFirm");
  frmSettleCode = named(new elements::TfrmTransElemSettleCodeA(panel), "frmSettleCode");
  Repo1 = NewGroup(panel, "Repo1", QStringLiteral(" REPO trade first part "));
  // As children of the group, value and quantity are placed relative to Repo1 and move and hide
  // with it.
  frmRepoValue = named(new elements::TfrmTransElemRepoValue(Repo1), "frmRepoValue");  // owned by the group, as below
  frmQty = named(new transactions::TfrmTransElemQtyBaseA(Repo1), "frmQty");
  frmRepo2 = named(new TExtRepo2Frame(panel), "frmRepo2");  // owned by the tab control, as below
  frmDiscount = named(new elements::TfrmTransElemDiscount(panel), "frmDiscount");
  frmMktPrice = named(new elements::TfrmTransElemMktPrice(panel), "frmMktPrice");
  frmRecordDate = named(new TfrmTransElemRecordDate(panel), "frmRecordDate");
  InfoLabel = NewInfoLabel(panel);
  // Below the tab control: the account, the references and the commission.
  frmTrdAccFirm = named(new elements::TfrmTransElemFirm(this), "frmTrdAccFirm");  // owned by the dialog, as below
  frmTrdAcc = named(new elements::TfrmTransElemTrdAccGroup(this), "frmTrdAcc");
  frmRefund = named(new transactions::TfrmTransElemRefund(this), "frmRefund");
  frmRefund->Refund->setAlignment(Qt::AlignCenter);
  frmMatchRef = named(new elements::TfrmTransElemMatchRef(this), "frmMatchRef");
  frmCommission = named(new elements::TfrmTransElemCommission(this), "frmCommission");
  frmRmCheck = named(new elements::TfrmTransElemRmCheck(this), "frmRmCheck");
  // Gives the dialog a first size and layout; FormCreate repeats the call once the frames have
  // decided which of them show.
  PlaceFrames();

  OrderValueTimer = new QTimer(this);  // owned by the dialog: it stops with it
  OrderValueTimer->setObjectName(QStringLiteral("OrderValueTimer"));
  // Only the delay is set here. UpdateRepoHints starts the timer after a failed calculation.
  OrderValueTimer->setInterval(kOrderValueRetryMs);
  connect(OrderValueTimer, &QTimer::timeout, this, [this] { OrderValueTimerTimer(); });
}

TdlgTransExtRepoNegdealA::~TdlgTransExtRepoNegdealA() = default;

// Without a main window the user counts as an ordinary one, and DefaultTransName falls back to the
// plain transaction.
bool TdlgTransExtRepoNegdealA::IsAdministratorUser() const {
  transactions::ITransactionMainWindow* main = transactions::TransactionMainWindow();
  return main && main->IsAdministrator();
}

QString TdlgTransExtRepoNegdealA::DefaultTransName() { return IsAdministratorUser() ? kOprTransName : kTransName; }

// Works from the inside out: the children of Repo1 first, because they decide its height, then the
// two columns, the tab control around them, and the rows and buttons below. Positions do not
// follow a frame that shows or hides later, so the method has to run again after such a change.
void TdlgTransExtRepoNegdealA::PlaceFrames() {
  // Frames that hide themselves (the member frame of a trader) close their gaps.
  const int inner = StackFrames({frmRepoValue, frmQty}, 0, 20);
  const int leftWidth = std::max({frmSec->width(), frmRepoValue->width(), frmQty->width(), frmDiscount->width()});
  Repo1->setGeometry(0, 0, leftWidth, inner);
  Repo1->findChild<QLabel*>(QStringLiteral("Caption"))->setGeometry(0, 0, leftWidth, 17);
  const int left = StackFrames({frmMember, frmSec, Repo1, frmDiscount}, 8, 34);
  // A margin of 8 and a gap of 12: a left column 200 wide puts the right one at 220.
  const int right = 8 + leftWidth + 12;
  const int rightWidth = std::max({frmCpFirm->width(), frmSettleCode->width(), frmRepo2->width()});
  // The label takes the width of the column, which is measured from the three frames above and not
  // from the label itself.
  InfoLabel->resize(rightWidth, 34);
  const int rightBottom = StackFrames({frmCpFirm, frmSettleCode, frmRepo2, frmMktPrice, InfoLabel}, right, 34);
  // The record date stays out of the stacks and takes no height: it lies over the top right corner
  // of frmRepo2, so it can be moved only after that frame has its place.
  frmRecordDate->move(right + frmRepo2->width() - frmRecordDate->width() - 2, frmRepo2->y() + 2);
  const int width = right + rightWidth + 24;
  // The taller column decides: columns that end at 300 and 340 put the bottom at 344.
  const int bottom = std::max(left, rightBottom) + 4;
  PlaceBuySellTabs(this, width, bottom);
  int y = bottom + 8;
  frmTrdAcc->move(8, y);
  frmTrdAccFirm->move(right + 8, y);
  // Each pair shares a row as high as its taller frame, so the next row never overlaps either of
  // them.
  y += std::max(frmTrdAcc->height(), frmTrdAccFirm->height()) + kStackGap;
  frmRefund->move(8, y);
  frmMatchRef->move(right + 8, y);
  y += std::max(frmRefund->height(), frmMatchRef->height()) + kStackGap;
  PlaceBuySellButtons(this, width, StackFrames({frmCommission, frmRmCheck}, 8, y));
}

// Filters, modes and handlers are set before the base call because the frames initialise inside it
// and would otherwise start with the defaults.
void TdlgTransExtRepoNegdealA::FormCreate() {
  // 1. A request-for-quote answer keeps the transaction its handler named.
  if (!(dynamic_cast<TdlgTransRfqAcceptExtRepo*>(this) && !TransactionName().isEmpty()))
    SetTransactionName(DefaultTransName());
  // 2, 3. External REPO boards outside the credit market, no baskets.
  SetupSecurityFilter(frmSec);
  frmSec->SetShowCurrencyID(true);
  // 4. Any two of value, quantity and start discount make the deal.
  frmQty->SetRequireValue(transactions::rvAny);
  // 5, 6. The second leg and the commission of an external REPO deal.
  frmRepo2->SetRepoMode(risk::TCommissionManager::rfExtRepo);
  frmCommission->RepoMode = risk::TCommissionManager::rfExtRepo;
  frmCommission->IsNegdeal = true;
  frmCommission->OnCommissionQuery = [this](elements::TfrmTransElemCommission* Sender, table::TVyxParams* Params) {
    CommissionQuery(Sender, Params);
  };
  // 7. The account's firm, cleared by the user's firm.
  SetupTrdAccFirm(frmTrdAccFirm, Manager() ? Manager()->FirmID() : QString());
  // 8.
  ColorInfoLabel();
  // 9. The frames initialise; the rate limits are not asked for here.
  TdlgBaseHBBuySell::FormCreate();
  // Hidden after the base call, so that the initialisation there cannot bring it back; the layout
  // that follows then closes the gaps of all frames hidden by now.
  frmRepo2->PriceLimits->hide();
  PlaceFrames();
}

void TdlgTransExtRepoNegdealA::ColorInfoLabel() { ColorInfo(InfoLabel); }

void TdlgTransExtRepoNegdealA::SettingsChanged() {
  TdlgBaseHBBuySell::SettingsChanged();
  ColorInfoLabel();
}

// ---- Board, security and frames ----

void TdlgTransExtRepoNegdealA::BoardChanged(TVyxRecord* BoardRow) {
  // The base takes over the new board first, since ForceBoardDirection reads the order methods of
  // the current one.
  TdlgBaseHBBuySell::BoardChanged(BoardRow);
  ForceBoardDirection();
}

void TdlgTransExtRepoNegdealA::DisplayParams(table::TVyxParams* Params) {
  TdlgBaseHBBuySell::DisplayParams(Params);
  // The tabs follow BUYSELL after the board is shown: the board's rule has
  // the last word.
  ForceBoardDirection();
}

void TdlgTransExtRepoNegdealA::ForceBoardDirection() {
  // The rule holds only on boards with published discounts, and only while a deal is entered or
  // put into a packet. In the other modes the direction stays as it was given.
  if (!(CurrentOrderMethods() & kPublishedDiscountMethods)) return;
  if (Mode() != transactions::dmEnter && Mode() != transactions::dmPacket) return;
  // On these boards the central bank only borrows securities and every
  // other firm only lends them.
  const char16_t wanted = foundation::AccessManager().FirmKind() == foundation::fkCentralBank ? u'B' : u'S';
  // A toggle flips between B and S, so it may run only when the direction differs; a repeated call
  // then changes nothing. Where toggling is not allowed the direction stays, without a message.
  if (GetDirection() != wanted && CanToggleBuySell()) ToggleBuySell();
}

void TdlgTransExtRepoNegdealA::SecurityChanged(TVyxRecord* SecRow) {
  TdlgBaseHBBuySell::SecurityChanged(SecRow);
  // The published discount is looked up by board, security and term, so a new security needs a new
  // lookup.
  RequestRepoDiscount();
  // The hints are only marked as outdated: however many changes arrive in a row, UpdateActions
  // calculates once for all of them.
  fCompleteRepoParams = true;
}

void TdlgTransExtRepoNegdealA::FrameChanged(QObject* Frame, QObject* Control) {
  TdlgBaseHBBuySell::FrameChanged(Frame, Control);
  // Changes reported while the controls are still being set up go to the base alone; the rules
  // below would act on half-filled frames.
  if (!ControlsInitialized()) return;
  FollowFirmChain({frmMember, frmTrdAccFirm, frmTrdAcc}, Control, Manager() ? Manager()->FirmID() : QString());
  // The rate or the benchmark of the same frame has no part in the discount's key, so only a new
  // term asks again.
  if (Frame == frmRepo2 && Control == frmRepo2->lcTerm) RequestRepoDiscount();
  // An edit in one of these frames recalculates the commission; typing in the references or the
  // refund frame does not.
  if (Frame == frmTrdAcc || Frame == frmRepo2 || Frame == frmSettleCode || Frame == frmRepoValue || Frame == frmQty ||
      Frame == frmDiscount)
    frmCommission->UpdateCommission(true);
  fCompleteRepoParams = true;
}

bool TdlgTransExtRepoNegdealA::GetRepoSettle(QString& SettleCode, rtl::TDateTime& SettleDate1,
                                             rtl::TDateTime& SettleDate2) const {
  return GetRepoLegsSettle(frmRepo2, frmSettleCode, SettleCode, SettleDate1, SettleDate2);
}

// ---- The first-leg hints ----

void TdlgTransExtRepoNegdealA::UpdateActions() {
  TdlgBaseHBBuySell::UpdateActions();
  // While the dialog is hidden the flag stays raised, so the first pass after it appears fills the
  // hints.
  if (fCompleteRepoParams && isVisible()) UpdateRepoHints();
}

void TdlgTransExtRepoNegdealA::OrderValueTimerTimer() {
  // Stopping turns the repeating timer into a single delay for each failure. The calculation is
  // left to UpdateActions, where the test for visibility applies.
  OrderValueTimer->stop();
  fCompleteRepoParams = true;
}

// Shows in the edit left empty what it would come to. With a start discount and a quantity typed,
// the value edit offers the calculated value, and the other way round. It needs a security, a
// start discount, a term and a settlement code; without them both hints are emptied.
void TdlgTransExtRepoNegdealA::UpdateRepoHints() {
  // Lowered before the work, so that a change or a timer tick that comes later raises it anew and
  // is not lost.
  fCompleteRepoParams = false;
  QString qtyHint, valueHint;
  // CreateOrder has no argument for this, so it is passed through a member. It is lowered again
  // below, and orders built for the commission or the limits keep the open-date option.
  fIgnoreOpenRepo = true;
  QString code;
  rtl::TDateTime date1 = 0, date2 = 0;
  TVyxRecord* sec = CurrentSecRow();
  TmdlPositions* positions = TmdlPositions::Instance();
  if (sec && EditHoldsNumber(frmDiscount->edStart) && GetRepoSettle(code, date1, date2)) {
    try {
      // Thrown to the handler below, so a missing module takes the same way as missing figures: no
      // hints now, another try later.
      if (!positions) throw rtl::Exception(QStringLiteral("The positions module is not loaded"));
      std::unique_ptr<risk::TRMOrder> order = CreateOrder(OrderFlag(risk::rmMaxValue));
      if (!order) throw rtl::Exception(QStringLiteral("No REPO settlement"));
      const TRepoLegFigures figures = RepoLegFigures(Market(), sec, order.get());
      qtyHint = figures.QtyHint;
      valueHint = figures.ValueHint;
    } catch (const rtl::Exception&) {
      // The figures need data still on their way: try again later.
      qtyHint.clear();
      valueHint.clear();
      // Every failed try starts the timer again, so the tries go on until the figures arrive or
      // one of the needed inputs is removed.
      OrderValueTimer->start();
    }
  }
  fIgnoreOpenRepo = false;
  // Each hint depends on the other edit holding a number: with only a quantity typed the value
  // gets its hint and the quantity none. With both empty neither shows, since the discount alone
  // does not determine the deal.
  frmRepoValue->edValue->SetEmptyText(EditHoldsNumber(frmQty->edQty) ? valueHint : QString());
  frmQty->edQty->SetEmptyText(EditHoldsNumber(frmRepoValue->edValue) ? qtyHint : QString());
}

// ---- Published discounts ----

void TdlgTransExtRepoNegdealA::RequestRepoDiscount() {
  // Without a security, a term and a board that publishes discounts nothing is asked, and the
  // edits keep what they hold.
  if (!CurrentSecRow() || !frmRepo2->lcTerm->CurrentRow() || !(CurrentOrderMethods() & kPublishedDiscountMethods))
    return;
  if (Mode() != transactions::dmEnter && Mode() != transactions::dmPacket) return;
  TKvStorage* storage = TKvStorage::Instance();
  TKvRepoDiscount* discounts = storage ? storage->RepoDiscount() : nullptr;
  // FillDiscounts does work inside this condition: it looks for the row and fills the edits, and a
  // hit ends the call. Only a miss goes on to the load, so discounts already in the table cost no
  // request.
  if (!discounts || !discounts->Table() || FillDiscounts() || !Manager()) return;
  std::unique_ptr<table::TVyxParams> request = discounts->RequestParams(CurrentBoard(), CurrentSec());
  Manager()->LoadTable(
      discounts->Table()->Name(), request.get(), true,
      [guard = QPointer<TdlgTransExtRepoNegdealA>(this)](void*, marketdata::TZarelParamedJob* Job) {
        // The answer can come after the dialog has been destroyed; the guard then reads as null
        // and the answer is dropped.
        if (guard) guard->DiscountLoaded(Job);
      },
      marketdata::tltLoad, 0);
}

// The lookup uses the board, security and term chosen when the answer arrives, not those that were
// asked for. If the user has moved on meanwhile, the figures of the earlier choice do not get into
// the edits.
void TdlgTransExtRepoNegdealA::DiscountLoaded(marketdata::TZarelParamedJob* Job) {
  // A table that could not be loaded leaves the edits as they are.
  if (Job && Job->Success()) FillDiscounts();
}

// The result tells whether a row was found, not whether an edit was filled: a row with 100 in all
// three columns clears the edits and still returns true, so no load follows.
bool TdlgTransExtRepoNegdealA::FillDiscounts() {
  TKvStorage* storage = TKvStorage::Instance();
  TKvRepoDiscount* discounts = storage ? storage->RepoDiscount() : nullptr;
  if (!discounts || !CurrentSecRow() || !frmRepo2->lcTerm->CurrentRow()) return false;
  TVyxRecord* row = discounts->Find(Variant(CurrentBoard()), Variant(CurrentSec()),
                                    TermDays(frmRepo2));
  if (!row) return false;
  SetDiscountEdit(frmDiscount->edStart, row->GetDataC(discounts->cDiscount));
  SetDiscountEdit(frmDiscount->edLower, row->GetDataC(discounts->cLowerDiscount));
  SetDiscountEdit(frmDiscount->edUpper, row->GetDataC(discounts->cUpperDiscount));
  return true;
}

// Clearing the edit also removes the discount of the security shown before. A value of 12.5 is
// entered as it is, while 100 and a null field both leave the edit empty.
void TdlgTransExtRepoNegdealA::SetDiscountEdit(controls::TZarelNumberEdit* Edit, const Variant& Value) {
  // The exchange publishes 100 for a discount it does not set.
  if (IsEmptyValue(Value) || table::VarToFixed(Value) == table::FixedFromInt64(100))
    Edit->Clear();
  else
    Edit->SetAsFixed(table::VarToFixed(Value));
}

// ---- Sending ----

void TdlgTransExtRepoNegdealA::GatherParams(table::TVyxParams* Params) {
  TdlgBaseHBBuySell::GatherParams(Params);
  if (IsEmptyValue(OrdinalNumber())) return;
  // The same number goes out under a name that depends on the mode: as an accepted quote when a
  // deal is entered, as an accepted order when one is accepted. In other modes the name stays
  // empty and the number is not sent.
  const QString name = Mode() == transactions::dmEnter    ? QStringLiteral("ACCEPTEDQUOTENO")
                       : Mode() == transactions::dmAccept ? QStringLiteral("ACCEPTEDORDERNO")
                                                          : QString();
  if (name.isEmpty()) return;
  Params->Put(name, OrdinalNumber())->SetVisible(false);
}

void TdlgTransExtRepoNegdealA::BeforeExecute(table::TVyxParams* Params) {
  TdlgBaseHBBuySell::BeforeExecute(Params);
  AddExtRepoParams(Params);
}

QString TdlgTransExtRepoNegdealA::ConfirmPrompt() { return Expanded(Text("ConfirmExtRepoNegdeal")); }

void TdlgTransExtRepoNegdealA::CommissionQuery(elements::TfrmTransElemCommission*, table::TVyxParams* Params) {
  PutRepoCommissionQuery(Params);
}

// ---- IRMOrderCalculator ----

bool TdlgTransExtRepoNegdealA::CanCalculate(risk::TRMCalculationType Kind) {
  // The dialog shows no maximum.
  if (Kind == risk::rmMaxQty || Kind == risk::rmMaxValue) return false;
  TVyxRecord* account = frmTrdAcc->lcTrdAcc ? frmTrdAcc->lcTrdAcc->CurrentRow() : nullptr;
  // A checked open-REPO box stands in for a chosen term.
  const bool term = frmRepo2->lcTerm->CurrentRow() != nullptr || frmRepo2->cbOpenRepo->isChecked();
  if (!CurrentSecRow() || !EditHoldsNumber(frmRepo2->edRate) || !term || !frmSettleCode->lcSettleCode->CurrentRow() ||
      !account)
    return false;
  // Quantity or value alone is enough, in line with the rule that any two of value, quantity and
  // start discount make the deal. A typed 0 counts as nothing.
  const bool positive = (EditHoldsNumber(frmQty->edQty) && frmQty->edQty->AsFloat() > 0) ||
                        (EditHoldsNumber(frmRepoValue->edValue) && frmRepoValue->edValue->AsFloat() > 0);
  if (!positive) return false;
  // The commission needs no more than the inputs tested so far; for the remaining kinds the
  // positions module must also be able to work with the account.
  if (Kind == risk::rmCommission) return true;
  TmdlPositions* positions = TmdlPositions::Instance();
  return positions && positions->CanCalculateBankAcc(account, false);
}

// Builds a risk order, owned by the caller, from the edits as they stand. Empty edits keep the
// order's defaults, so a half-filled dialog gives an order too, as UpdateRepoHints needs; only a
// missing term or settlement code gives null. The security is not tested here: UpdateRepoHints and
// CanCalculate do so before they rely on it.
std::unique_ptr<risk::TRMOrder> TdlgTransExtRepoNegdealA::CreateOrder(bool Flag) {
  (void)Flag;
  QString code;
  rtl::TDateTime date1 = 0, date2 = 0;
  if (!GetRepoSettle(code, date1, date2)) return nullptr;
  auto order = std::make_unique<risk::TRMOrder>(true, CurrentSecRow());
  order->RepoFlag = risk::TCommissionManager::rfExtRepo;
  if (TVyxRecord* account = frmTrdAcc->lcTrdAcc ? frmTrdAcc->lcTrdAcc->CurrentRow() : nullptr)
    order->SetAccount(account);
  order->BuySell = QChar(GetDirection());
  if (EditHoldsNumber(frmRepo2->edRate)) order->RepoRate = frmRepo2->edRate->AsFloat();
  if (EditHoldsNumber(frmQty->edQty)) order->Qty = frmQty->edQty->AsInteger();
  if (EditHoldsNumber(frmRepoValue->edValue)) order->Value = frmRepoValue->edValue->AsFloat();
  if (EditHoldsNumber(frmDiscount->edStart)) order->Discount = frmDiscount->edStart->AsFloat();
  order->SetSettleCode(code);
  order->SetSettleDate1(date1);
  order->SetSettleDate2(date2);
  order->CpFirmID = rtl::VarToStr(frmCpFirm->lcCpFirm->KeyValue());
  // Comes last because it hands the order to the positions module, which then finds the rate,
  // account and dates already set.
  FillRepoOrderSecondLeg(order.get(), frmRepo2, fIgnoreOpenRepo);
  return order;
}

// CanCalculate refuses both maximum kinds, so a caller that asks it first does not get here.
bool TdlgTransExtRepoNegdealA::CalculateMaxQty(risk::TRMOrder* Order, int64_t& MaxQty, double& MaxValue) {
  return RunningMaxOrderQty(this, Order, MaxQty, MaxValue);
}

bool TdlgTransExtRepoNegdealA::CalculateSingleLimit(risk::TRMOrder* Order, double& Current, double& Planned,
                                                    bool& CommissionAffects) {
  return RunningOrderSingleLimit(this, Order, Current, Planned, CommissionAffects);
}

// ---- The complex deal ----

namespace {

// Holds what this deal tells the shared complex dialog about itself. It is built anew for each
// dialog and not kept as a static, so the caption is expanded when the dialog opens and not at
// program start.
TComplexNegdealTraits ExtRepoComplexTraits() {
  TComplexNegdealTraits traits;
  traits.Caption = Expanded(QStringLiteral("Enter ${ext_repo} Complex Negdeal"));
  traits.TransactionName = QStringLiteral("EXT_REPO_COMPLEX_NEGDEAL");
  traits.ConfirmKey = QStringLiteral("ConfirmExtRepoNegdealComplex");
  traits.BuyPrompt = QStringLiteral(" Source account ");
  traits.SellPrompt = QStringLiteral(" Target account ");
  // A sell deal moves the securities out of the source account.
  traits.SourceShowsSellPromptOnSell = false;
  traits.TreasuryRuleWithChooser = false;
  return traits;
}

}  // namespace

TdlgTransExtRepoNegdealComplexA::TdlgTransExtRepoNegdealComplexA(const transactions::TTransactionDialogArgs& Args)
    : TdlgTransExtRepoNegdealComplexA(Args, false) {}

TdlgTransExtRepoNegdealComplexA::TdlgTransExtRepoNegdealComplexA(const transactions::TTransactionDialogArgs& Args,
                                                                 bool WithChooser)
    : TdlgBaseNegdealComplex(Args, ExtRepoComplexTraits()) {
  setObjectName(QStringLiteral("dlgTransExtRepoNegdealComplexA"));
  auto named = [](auto* Widget, const char* Name) {
    Widget->setObjectName(QString::fromLatin1(Name));
    return Widget;
  };
  // Created in tab order: the tab's frames, then the accounts below.
  InfoLabel = NewInfoLabel(BuySell);
  frmSec = named(new elements::TfrmTransElemSecSettlA(BuySell), "frmSec");  // owned by the tab control, as below
  frmSettleCode = named(new elements::TfrmTransElemSettleCodeA(BuySell), "frmSettleCode");
  Repo1 = NewGroup(BuySell, "Repo1", QStringLiteral(" REPO trade first part "));
  frmRepoValue = named(new elements::TfrmTransElemRepoValue(Repo1), "frmRepoValue");  // owned by the group, as below
  frmQty = named(new transactions::TfrmTransElemQtyBaseA(Repo1), "frmQty");
  frmRepo2 = named(new TExtRepo2Frame(BuySell), "frmRepo2");  // owned by the tab control, as below
  frmDiscount = named(new elements::TfrmTransElemDiscount(BuySell), "frmDiscount");
  frmMktPrice = named(new elements::TfrmTransElemMktPrice(BuySell), "frmMktPrice");
  frmRecordDate = named(new TfrmTransElemRecordDate(BuySell), "frmRecordDate");
  Source = named(new elements::TfrmTransElemTrdAccGroup(this), "Source");  // owned by the dialog, as below
  // Created between the two accounts and not afterwards, because the order of creation is the tab
  // order.
  if (WithChooser) frmTrdAccFirm = named(new elements::TfrmTransElemFirm(this), "frmTrdAccFirm");
  Target = named(new elements::TfrmTransElemTrdAccGroup(this), "Target");
  frmRefund = named(new transactions::TfrmTransElemRefund(this), "frmRefund");
  frmMatchRef = named(new elements::TfrmTransElemMatchRef(this), "frmMatchRef");
  PlaceFrames();
}

TdlgTransExtRepoNegdealComplexA::~TdlgTransExtRepoNegdealComplexA() = default;

void TdlgTransExtRepoNegdealComplexA::PlaceFrames() {
  // There is a single column here, as wide as its widest frame plus 32 for the margins: frames of
  // 400 give 432, and the label and the group get the 400 back.
  const int width = std::max({frmSec->width(), frmRepo2->width(), frmDiscount->width()}) + 32;
  InfoLabel->setGeometry(8, 34, width - 32, 34);
  int y = StackFrames({frmSec, frmSettleCode}, 8, 34 + InfoLabel->height() + kStackGap);
  // Sits beside the security frame, outside the stack, so it adds no height to the column.
  frmRecordDate->move(frmSec->x() + frmSec->width() + 2, frmSec->y() + 2);
  const int inner = StackFrames({frmRepoValue, frmQty}, 0, 20);
  // The group is placed by hand between two stacks: y is where the settlement code ended, and the
  // end of its own children is its height.
  Repo1->setGeometry(8, y, width - 32, inner);
  Repo1->findChild<QLabel*>(QStringLiteral("Caption"))->setGeometry(0, 0, width - 32, 17);
  y += Repo1->height() + kStackGap;
  const int bottom = StackFrames({frmRepo2, frmDiscount, frmMktPrice}, 8, y) + 4;
  PlaceBuySellTabs(this, width, bottom);
  // One call serves both variants. The firm chooser is created only for the one that asks for it,
  // so StackFrames has to cope without it.
  const int below = StackFrames({Source, frmTrdAccFirm, Target, frmRefund, frmMatchRef}, 8, bottom + 8);
  PlaceBuySellButtons(this, width, below);
}

// Follows the order of the plain dialog. It sets no transaction name, which comes with the traits,
// and no commission, since this dialog has no such frame.
void TdlgTransExtRepoNegdealComplexA::FormCreate() {
  SetupSecurityFilter(frmSec);
  frmSec->SetShowCurrencyID(true);
  // Any two of value, quantity and start discount make the deal.
  frmQty->SetRequireValue(transactions::rvAny);
  frmRepo2->SetRepoMode(risk::TCommissionManager::rfExtRepo);
  ColorInfo(InfoLabel);
  TdlgBaseNegdealComplex::FormCreate();
  frmRepo2->PriceLimits->hide();
  PlaceFrames();
}

QString TdlgTransExtRepoNegdealComplexA::ConfirmPrompt() { return Expanded(TdlgBaseNegdealComplex::ConfirmPrompt()); }

void TdlgTransExtRepoNegdealComplexA::SettingsChanged() {
  TdlgBaseNegdealComplex::SettingsChanged();
  ColorInfo(InfoLabel);
}

void TdlgTransExtRepoNegdealComplexA::BeforeExecute(table::TVyxParams* Params) {
  TdlgBaseNegdealComplex::BeforeExecute(Params);
  AddExtRepoParams(Params);
}

// Differs from its base class only in the firm chooser and the object name; it is a class of its
// own because dialogs are registered by class.
TdlgTransExtRepoNegdealComplexCP::TdlgTransExtRepoNegdealComplexCP(const transactions::TTransactionDialogArgs& Args)
    : TdlgTransExtRepoNegdealComplexA(Args, true) {
  setObjectName(QStringLiteral("dlgTransExtRepoNegdealComplexCP"));
}

TdlgTransExtRepoNegdealComplexCP::~TdlgTransExtRepoNegdealComplexCP() = default;

// ---- The rate check ----

TExtRepoNegdealRateValidator::TExtRepoNegdealRateValidator()
    : TTransactionValidator(
          transactions::TTransactionValidatorModes{transactions::tvmInteractive, transactions::tvmBatch}) {}

// Asks for confirmation when the effective rate lies outside -100 to 100, and returns mrYes to let
// the transaction go on or mrNo to stop it. Without parameters or a rate there is nothing to check
// and the answer is mrYes. Mode is not looked at after the base call, so the question is the same
// for interactive and batch use.
int TExtRepoNegdealRateValidator::Validate(transactions::TValidationManager* Manager, const QString& Transaction,
                                           table::TVyxParams* Params, transactions::TTransactionValidatorMode Mode) {
  TTransactionValidator::Validate(Manager, Transaction, Params, Mode);
  if (!Params) return forms::mrYes;
  const Variant rateParam = Params->Get(QStringLiteral("REPORATE"));
  if (IsEmptyValue(rateParam)) return forms::mrYes;
  table::TFixed rate = table::VarToFixed(rateParam);
  // A floating rate is a spread: the rate that counts includes the benchmark.
  const QString benchmark = rtl::VarToStr(Params->Get(QStringLiteral("BENCHMARK")));
  // A benchmark named in the parameters takes precedence, and the board's own floating rate is
  // read only without one, so the two are never added together. If the positions module is not
  // there, the spread is checked alone.
  if (!benchmark.isEmpty()) {
    if (TmdlPositions* positions = TmdlPositions::Instance())
      rate = rate + positions->GetBenchmarkValue(risk::TCommissionManager::rfExtRepo, benchmark,
                                                 marketdata::FacadeTradeSessionDate());
  } else if (marketdata::TZarelIface* market = Manager ? Manager->Market() : nullptr) {
    marketdata::TSecuritiesTable::TFloatingRate floating;
    if (market->Securities() &&
        market->Securities()->IsFloatingRateBoard(Params->Get(QStringLiteral("SECBOARD")), floating))
      rate = rate + floating.BenchmarkValue;
  }
  // Both bounds are included. A spread of 84 over a benchmark of 16 makes 100 and passes, 90 over
  // 16 makes 106 and is questioned, and so is -101.
  if (table::FixedAbs(rate) <= table::FixedFromInt64(100)) return forms::mrYes;
  const QString shown = table::FixedToStrThousands(rate, rtl::FormatSettings(), true);
  const int answer = forms::TaskMessageDlgFor(Manager ? Manager->PopupParent() : nullptr,
                                              rtl::Format(Text("ExtRepoNegdealRateMain"), shown), forms::mtWarning,
                                              {forms::mrYes, forms::mrNo}, 0, forms::mrNo, nullptr,
                                              Text("ExtRepoNegdealRateText"));
  // Only an explicit Yes lets the transaction through; any other way of leaving the box counts as
  // No.
  return answer == forms::mrYes ? forms::mrYes : forms::mrNo;
}

// ---- Registration ----

void RegisterExtRepoNegdealDialogs() {
  transactions::RegisterHBDialogOnce<TdlgTransExtRepoNegdealA>();
  transactions::RegisterHBDialogOnce<TdlgTransRfqAcceptExtRepo>();
  transactions::RegisterHBDialogOnce<TdlgTransExtRepoNegdealComplexA>();
  transactions::RegisterHBDialogOnce<TdlgTransExtRepoNegdealComplexCP>();
  // What is registered is a factory under the class name, so no validator exists until the factory
  // is called.
  SetValidatorClass(QStringLiteral("TExtRepoNegdealRateValidator"),
                    [] { return std::make_unique<TExtRepoNegdealRateValidator>(); });
}

}  // namespace edition
