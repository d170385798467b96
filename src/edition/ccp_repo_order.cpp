/*
 * Runs the entry dialog for a CCP REPO order, from laying out its frames to filling the parameters
 * that are sent. A change of board, security or pool asks the settlement-code service for a row;
 * that row sets the dates, code and term, and everything computed later reads them from the shared
 * fields. Edits in the frames only raise fCompleteRepoParams, and the next UpdateActions on a
 * visible dialog computes the value, quantity and return prompts in one go. The same CreateOrder
 * feeds those prompts and the risk calculator's limits, so both see the same input. FormCreate
 * must finish before the settlement labels are used, as it takes their format templates from the
 * designed texts.
 */
#include "edition/ccp_repo_order.h"

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <cmath>

#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "edition/ccp_repo_info.h"
#include "edition/edition_settings.h"
#include "edition/order_frames.h"
#include "edition/positions_module.h"
#include "edition/record_date.h"
#include "edition/repo_baskets.h"
#include "edition/repo_iceberg.h"
#include "edition/repo_leg_prompts.h"
#include "elements/chooser_frames.h"
#include "elements/client_code_frame.h"
#include "elements/commission_frames.h"
#include "elements/firm_frames.h"
#include "elements/instrument_frames.h"
#include "elements/member_frames.h"
#include "elements/option_frames.h"
#include "elements/order_option_frames.h"
#include "forms/task_dialog.h"
#include "foundation/settings/settings_manager.h"
#include "elements/frame_helpers.h"
#include "foundation/text/message_catalogue.h"
#include "foundation/text/translator.h"
#include "marketdata/description/iface.h"
#include "marketdata/reference/accessors.h"
#include "rtl/date_time.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/number_format.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "transactions/main_window.h"
#include "transactions/order_type_frames.h"

namespace edition {

using rtl::Variant;
using table::TVyxRecord;

namespace {

const QString kTransName = QStringLiteral("CCP_REPO_ORDER");
const QString kOprTransName = QStringLiteral("OPR_CCP_REPO_ORDER");
// The settlement-code row that carries a board's standard REPO term.
const QString kStandardTermCode = QStringLiteral("DRUN");
// Order methods: orders of either kind, CCP REPO orders.
constexpr int64_t kOrders = 0x3;
constexpr int64_t kCcpRepoOrders = 0x100000;

QString Text(const char* Key) { return foundation::ConstText(QString::fromLatin1(Key)); }

// The edition's words (${ccp_repo} ...) filled in; the text as it is when the
// language resource does not know them.
QString Expanded(const QString& Text) {
  try {
    bool expanded = false;
    return foundation::Translator().ExpandVariables(Text, QStringLiteral("TdlgTransCcpRepoOrder"),
                                                    QStringLiteral("Caption"), expanded);
  } catch (const rtl::Exception&) {
    return Text;
  }
}

// The text of a value; empty for an empty or null one.
QString TextOf(const Variant& Value) { return Value.IsEmpty() || Value.IsNull() ? QString() : Value.ToString(); }

// A date of 0 means "not known" throughout this dialog and shows as empty text.
QString DateText(rtl::TDateTime Date) { return Date == 0 ? QString() : rtl::DateToStr(Date); }
// Grouped with commas and two decimals: 1234.5 becomes "1,234.50". PromptNumber reads this text
// back in GatherParams, so a change of format here has to be matched there.
QString Money(double Value) { return rtl::FormatFloat(QStringLiteral("#,##0.00"), (long double)Value); }
QString Lots(double Value) { return rtl::FormatFloat(QStringLiteral("#,##0"), (long double)Value); }

QLabel* NewLabel(QWidget* Parent, const char* Name, const QString& Text, int X, int Y, int W) {
  return elements::AddFrameLabel(Parent, Name, Text, QRect(X, Y, W, 17));
}

// The title takes the top 17 pixels of the box, which is why callers place the group's content
// from 20 downwards. H must already include that strip.
QWidget* NewGroup(QWidget* Parent, const char* Name, const QString& Title, int X, int Y, int W, int H) {
  auto* box = new QWidget(Parent);  // owned by Parent
  box->setObjectName(QString::fromLatin1(Name));
  box->setGeometry(X, Y, W, H);
  auto* caption = new QLabel(Title, box);  // owned by the group
  caption->setObjectName(QStringLiteral("Caption"));
  caption->setGeometry(0, 0, W, 17);
  QFont bold = caption->font();
  bold.setBold(true);
  caption->setFont(bold);
  return box;
}

// Changes only the text colour in a copy of the label's palette, so its other colours stay as they
// are.
void SetTextColor(QLabel* Label, QColor Color) {
  QPalette palette = Label->palette();
  palette.setColor(QPalette::WindowText, Color);
  Label->setPalette(palette);
}

QColor InfoColor() { return QColor::fromRgba(transactions::InfoLabelColor()); }

// The number an edit's prompt shows ("1,234.50"), thousands separators removed.
bool PromptNumber(const QString& Prompt, double& Value) {
  QString text = Prompt;
  text.remove(u',').remove(u' ').remove(QChar(0xA0));
  if (text.isEmpty()) return false;
  bool ok = false;
  Value = text.toDouble(&ok);
  return ok;
}

// Both tests are needed: an empty edit does not count here even if it calls itself valid. The text
// shown as an empty-field prompt is not counted as input either, which keeps computed values apart
// from typed ones.
bool EditHoldsNumber(controls::TZarelNumberEdit* Edit) { return Edit->Valid() && !Edit->text().trimmed().isEmpty(); }

// The stored integer is divided by ten to the power of its scale: Value 12345 with Scale 2 gives
// 123.45.
double FixedToDouble(const table::TFixed& Value) { return double(Value.Value) / std::pow(10.0, Value.Scale); }

// The lines of Text that fit Label's width, one after another.
QString CutToWidth(QLabel* Label, const QString& Text) {
  // Each line is shortened by itself, so a long benchmark name ends in an ellipsis without taking
  // the return date on the next line with it.
  const QFontMetrics metrics(Label->font());
  QStringList lines;
  for (const QString& line : Text.split(u'\n')) lines << metrics.elidedText(line, Qt::ElideRight, Label->width());
  return lines.join(u'\n');
}

}  // namespace

// ---- Construction ----

TdlgTransCcpRepoOrder::TdlgTransCcpRepoOrder(const transactions::TTransactionDialogArgs& Args)
    : TdlgBaseHBBuySell(Args) {
  setObjectName(QStringLiteral("dlgTransCcpRepoOrder"));
  SetCaption(Expanded(QStringLiteral("Enter ${ccp_repo} Order")));
  QWidget* panel = BuySell;
  // y is the running top of the next row in the left part; each row adds its own height and a gap
  // of 4. The positions are a first layout, and PlaceButtons later fits the dialog to what is
  // still shown.
  int y = 32;
  frmMember = new elements::TfrmTransElemMember(panel);  // owned by the tab control
  frmMember->move(8, y);
  y += frmMember->height() + 4;
  frmSec = new elements::TfrmTransElemSecSettlA(panel);  // owned by the tab control
  frmSec->move(8, y);
  frmRecordDate = new TfrmTransElemRecordDate(panel);  // owned by the tab control
  frmRecordDate->move(8 + frmSec->width() + 4, y);
  frmFullCovered = new TfrmTransElemFullCovered(panel);  // owned by the tab control
  frmFullCovered->move(8 + frmSec->width() + 24, y);
  y += frmSec->height() + 4;
  frmPoolAssets = new elements::TfrmTransElemPoolAssets(panel);  // owned by the tab control
  frmPoolAssets->move(8, y);
  y += frmPoolAssets->height() + 4;

  // The first part: the money or the lots, the settlement code and date.
  frmRepoValue = new TfrmTransElemOrderValueC(nullptr);
  // Both frames are made without a parent because the group's height is computed from theirs. They
  // get their parent right after the group exists, and from then on the group deletes them.
  frmQty = new TfrmTransElemQtyC(nullptr);
  const int groupHeight = 20 + frmRepoValue->height() + frmQty->height() + 48;
  Repo1 = NewGroup(panel, "Repo1", QStringLiteral(" REPO trade first part "), 8, y, 300, groupHeight);
  frmRepoValue->setParent(Repo1);  // owned by the group
  frmRepoValue->move(0, 20);
  frmRepoValue->OrderValue->setText(QStringLiteral("REPO value:"));
  frmQty->setParent(Repo1);  // owned by the group
  frmQty->move(0, 22 + frmRepoValue->height());
  int y1 = 24 + frmRepoValue->height() + frmQty->height();
  lbAccrued = NewLabel(Repo1, "lbAccrued", QString(), 0, y1, 296);
  SettleCode = NewLabel(Repo1, "SettleCode", QStringLiteral("Settlement code:"), 0, y1 + 16, 104);
  lbSettleCode = NewLabel(Repo1, "lbSettleCode", QString(), 106, y1 + 16, 36);
  lbSettleDate1 = NewLabel(Repo1, "lbSettleDate1", QStringLiteral("Settle date:"), 144, y1 + 16, 156);

  // The second part: the rate, the term, the return date and value.
  frmRate = new TfrmTransElemPriceC(nullptr);
  Repo2 = NewGroup(panel, "Repo2", QStringLiteral(" REPO trade second part "), 316, y, 300, groupHeight);
  RepoTerm = NewLabel(Repo2, "RepoTerm", QStringLiteral("REPO term, days:"), 0, 22, 110);
  lbRepoTerm = NewLabel(Repo2, "lbRepoTerm", QString(), 112, 22, 60);
  frmRate->setParent(Repo2);  // owned by the group
  frmRate->move(0, 42);
  frmRate->Price->setText(QStringLiteral("Rate, %:"));
  // The text is a template, not something to show: FormCreate splits it into the benchmark and the
  // date prompt and then clears the label. The split and the number of %s marks must survive a
  // change of wording, since UpdateRepoParams fills two values into the first part and one into
  // the second.
  lbSettleDate2 = NewLabel(Repo2, "lbSettleDate2", QStringLiteral("Benchmark: %s (%s)|Settle date: %s"), 0,
                           44 + frmRate->height(), 296);
  // Room for two lines, the benchmark above the return date.
  lbSettleDate2->setFixedHeight(32);
  lbSettleDate2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ReturnValue = NewLabel(Repo2, "ReturnValue", QStringLiteral("Return value:"), 0, 78 + frmRate->height(), 296);
  y += groupHeight + 4;

  frmIceberg = new TfrmTransElemRepoIceberg(panel);  // owned by the tab control
  frmIceberg->move(8, y);
  y += frmIceberg->height() + 4;
  frmTrdAcc = new elements::TfrmTransElemTrdAccGroup(panel);  // owned by the tab control
  frmTrdAcc->move(8, y);
  frmTrdAccFirm = new elements::TfrmTransElemFirm(panel);  // owned by the tab control
  frmTrdAccFirm->move(316, y);
  frmCcpTradeType = new elements::TfrmTransElemCcpTradeType(panel);  // owned by the tab control
  frmCcpTradeType->move(316, y + frmTrdAccFirm->height() + 2);
  // The row is as high as its taller side: the account frame, or the firm and trade type stacked
  // with a gap of 2. With heights of 60 against 24 and 22, the sides are 60 and 48, and y moves on
  // by 64.
  y += std::max(frmTrdAcc->height(), frmTrdAccFirm->height() + frmCcpTradeType->height() + 2) + 4;

  // The right column: the order options and the risk parameters.
  const int right = 624;
  // The right column counts its own rows from the same top as the left part. The two meet again
  // below, where y takes the larger of both so that the commission row starts under the longer
  // column.
  int yr = 32;
  frmMktLimit = new transactions::TfrmTransElemMktLimit(panel);  // owned by the tab control
  frmMktLimit->move(right, yr);
  yr += frmMktLimit->height() + 4;
  frmImmCancel = new elements::TfrmTransElemImmCancel(panel);  // owned by the tab control
  frmImmCancel->move(right, yr);
  yr += frmImmCancel->height() + 4;
  frmSplitFlag = new elements::TfrmTransElemSplitFlag(panel);  // owned by the tab control
  frmSplitFlag->move(right, yr);
  yr += frmSplitFlag->height() + 4;
  frmMMOrder = new elements::TfrmTransElemMMOrder(panel);  // owned by the tab control
  frmMMOrder->move(right, yr);
  yr += frmMMOrder->height() + 4;
  frmCcpRepoInfo = new TfrmTransElemCcpRepoInfo(nullptr);
  RiskParams = NewGroup(panel, "RiskParams", QStringLiteral(" Risk parameters "), right, yr,
                        std::max(200, frmCcpRepoInfo->width()), frmCcpRepoInfo->height() + 22);
  frmCcpRepoInfo->setParent(RiskParams);  // owned by the group
  frmCcpRepoInfo->move(0, 20);
  yr += RiskParams->height() + 4;
  y = std::max(y, yr);

  frmCommission = new elements::TfrmTransElemCommission(panel);  // owned by the tab control
  frmCommission->move(8, y);
  y += frmCommission->height() + 4;
  frmRmCheck = new elements::TfrmTransElemRmCheck(BuySellPanel);  // owned by the panel
  frmRmCheck->move(8, y);
  y += frmRmCheck->height() + 4;

  PlaceButtons();

  OrderValueTimer = new QTimer(this);  // owned by the dialog: it stops with it
  OrderValueTimer->setObjectName(QStringLiteral("OrderValueTimer"));
  OrderValueTimer->setInterval(kOrderValueRetryMs);
  // The timer would keep ticking, so OrderValueTimerTimer stops it by hand. It runs only after a
  // computation has failed.
  OrderValueTimer->setSingleShot(false);
  connect(OrderValueTimer, &QTimer::timeout, this, [this] { OrderValueTimerTimer(); });
}

TdlgTransCcpRepoOrder::~TdlgTransCcpRepoOrder() = default;

// Without a main window IsAdministratorUser answers false, so the ordinary transaction name is
// used.
QString TdlgTransCcpRepoOrder::DefaultTransName() { return IsAdministratorUser() ? kOprTransName : kTransName; }

void TdlgTransCcpRepoOrder::PlaceButtons() {
  // Frames that hide themselves close their gaps; the tab control then ends
  // below the lowest frame still shown and the buttons follow it.
  int bottom = 0, right = 0;
  // Only direct children count, as the content of a group lies within the group's own rectangle.
  // The panel and the tabs are skipped because they are sized from the result; counting them would
  // keep the dialog from ever shrinking. isHidden is asked instead of isVisible, since before the
  // dialog is first shown no child is visible, though most are not hidden.
  for (QWidget* child : BuySell->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child == BuySellPanel || child == BuySellTabs || child->isHidden()) continue;
    // Qt's bottom() and right() name the last pixel inside a rectangle, hence the 1 added: a frame
    // at y 100 with height 30 has bottom 129 and ends at 130. With 8 of margin the height becomes
    // 138 and the buttons go to 154.
    bottom = std::max(bottom, child->geometry().bottom() + 1);
    right = std::max(right, child->geometry().right() + 1);
  }
  const int width = right + 8, height = bottom + 8;
  BuySell->setGeometry(8, 8, width, height);
  BuySellTabs->setGeometry(0, 0, width, 26);
  BuySellPanel->setGeometry(0, 26, width, height - 26);
  BuySellPanel->lower();
  const int buttons = height + 16;
  Ok()->move(8, buttons);
  Again->move(width / 2 - Again->width() / 2, buttons);
  Cancel()->move(width + 8 - Cancel()->width(), buttons);
  RepeatLink->move(width + 8 - RepeatLink->width(), 10);
  resize(width + 16, buttons + Ok()->height() + 12);
}

bool TdlgTransCcpRepoOrder::IsAdministratorUser() const {
  transactions::ITransactionMainWindow* main = transactions::TransactionMainWindow();
  return main && main->IsAdministrator();
}

void TdlgTransCcpRepoOrder::FormCreate() {
  // 1. The administrator's form of the transaction.
  SetTransactionName(DefaultTransName());
  // 2. Boards of orders and of CCP REPO orders; no primary distribution, no
  // list securities, and a basket board's securities only as the basket.
  frmSec->OrderMethods().Add(kOrders, foundation::mmAnyBitSet);
  frmSec->OrderMethods().Add(kCcpRepoOrders, foundation::mmAnyBitSet);
  frmSec->SecurityFilter()->Put(QStringLiteral("PRIMARYDIST"), Variant(QStringLiteral("N")));
  frmSec->SecurityAccept = rtl::MakeDelegate<TdlgTransCcpRepoOrder>(this, &TdlgTransCcpRepoOrder::AcceptSecurity);
  frmSec->SetShowCurrencyID(true);
  // 3. The book-cancel option; the market maker's box follows the profile.
  frmImmCancel->SetShowBOC(true);
  if (auto* settings = dynamic_cast<TKVSettingsManager*>(foundation::SettingsManager()))
    frmMMOrder->SetAutoSetup(settings->TypedProfile()->MarketMakerFlag);
  // 4. The REPO value goes with the rate, not with the lots.
  frmRepoValue->SetCompatibleWithQty(false);
  frmRepoValue->SetCompatibleWithPrice(true);
  frmRepoValue->SetValidationName(QStringLiteral("REPOVALUE"));
  frmRate->SetRequireValue(transactions::rvNotNull);
  // The rate frame does not work out accrued interest itself here; UpdateRepoParams and
  // ClearRepoParams hand it over through SetAccruedValue.
  frmRate->SetExternalAccruedSource(true);
  frmRate->SetValidationName(QStringLiteral("REPORATE"));
  // 5. Deposit accounts are the administrator's, or a packet's.
  frmTrdAcc->TrdAccOnAccept = rtl::MakeDelegate<TdlgTransCcpRepoOrder>(this, &TdlgTransCcpRepoOrder::AcceptTrdAcc);
  // 6. The commission of a CCP REPO order on its REPO value.
  frmCommission->RepoMode = risk::TCommissionManager::rfCcpRepo;
  frmCommission->IsNegdeal = false;
  frmCommission->OnCommissionQuery = [](elements::TfrmTransElemCommission*, table::TVyxParams* Params) {
    if (Params) Params->Put(QStringLiteral("VALUE"), Params->Get(QStringLiteral("ORDERVALUE")));
  };
  // 7. The account's firm, cleared by the user's firm.
  frmTrdAccFirm->SetFirmIDName(QStringLiteral("TRDACCFIRMID"));
  if (Manager()) frmTrdAccFirm->SetClearingFirmID(Manager()->FirmID());
  // 8. Frames the transaction cannot carry go.
  if (!HasTransactionField(frmPoolAssets->ParamName())) {
    // The frame is asked to close its gap while it still exists, then it is deleted. The pointer
    // must become null, because the other methods take null to mean that the order has no pool and
    // use the security's own row.
    frmPoolAssets->HideAndAdjustRest();
    delete frmPoolAssets;
    frmPoolAssets = nullptr;
  }
  // As with the pool frame, the pointer is cleared after the delete so that nothing reaches the
  // freed frame through it.
  if (!frmCcpTradeType->Supported()) {
    delete frmCcpTradeType;
    frmCcpTradeType = nullptr;
  }
  // 9. The first tab lends securities ("S"), the second money ("B").
  BuySellTabs->moveTab(1, 0);
  BuySellTabs->setTabText(0, Text("BuySellRepoSHint"));
  BuySellTabs->setTabText(1, Text("BuySellRepoBHint"));
  BuySellTabs->setCurrentIndex(0);
  // 10. The frames initialise.
  TdlgBaseHBBuySell::FormCreate();
  // 11. The prompts from the designed texts.
  sSettleDatePrompt = lbSettleDate1->text();
  // The templates are read before the labels are cleared below. In the other order they would be
  // empty, and UpdateRepoParams would have nothing to format the dates into.
  SplitSecondLegPrompt(lbSettleDate2->text(), sBenchmarkPrompt, sReturnDatePrompt);
  sReturnValuePrompt = ReturnValue->text();
  lbSettleDate1->clear();
  lbSettleDate2->clear();
  frmSec->SetShowSettleCode(false);
  ApplyColors();
  PlaceButtons();
  UpdateActions();
}

void TdlgTransCcpRepoOrder::Localize() {
  // Both templates take %s although they show numbers, because UpdateLotSizeHint passes text
  // already grouped by Lots.
  sLotSizePrompt = QStringLiteral("Lot size: %s");
  sAmountPrompt = QStringLiteral("Secs: %s");
  TdlgBaseHBBuySell::Localize();
}

void TdlgTransCcpRepoOrder::SettingsChanged() {
  TdlgBaseHBBuySell::SettingsChanged();
  if (frmMMOrder)
    if (auto* settings = dynamic_cast<TKVSettingsManager*>(foundation::SettingsManager()))
      frmMMOrder->SetAutoSetup(settings->TypedProfile()->MarketMakerFlag);
  // The label colour is read afresh so that a changed setting shows at once. Before FormCreate has
  // coloured the labels for the first time there is nothing to refresh.
  if (fColorsApplied) ApplyColors();
}

// May be called any number of times; it derives every colour from the current settings and
// fRepoTermMismatch. A mismatch turns the term, its caption and the second-leg text red. Without
// one, the second-leg text returns to the information colour and the term to black.
void TdlgTransCcpRepoOrder::ApplyColors() {
  fColorsApplied = true;
  for (QLabel* label : {lbAccrued, SettleCode, lbSettleCode, lbSettleDate1, ReturnValue}) SetTextColor(label, InfoColor());
  SetTextColor(lbSettleDate2, fRepoTermMismatch ? QColor(Qt::red) : InfoColor());
  SetTextColor(RepoTerm, fRepoTermMismatch ? QColor(Qt::red) : QColor(Qt::black));
  SetTextColor(lbRepoTerm, fRepoTermMismatch ? QColor(Qt::red) : QColor(Qt::black));
  QFont bold = lbRepoTerm->font();
  bold.setBold(true);
  lbRepoTerm->setFont(bold);
}

// ---- Filters ----

void TdlgTransCcpRepoOrder::AcceptSecurity(table::TVyxView*, TVyxRecord* Row, bool& Accept) {
  // A missing row and type "L" are refused. On a basket board only a basket passes, while on other
  // boards the basket test does not matter.
  Accept = Row && table::AsString(Row, "SECTYPE") != QLatin1String("L") &&
           (TRepoBasketManager::IsBasketSec(Row) || !TRepoBasketManager::IsBasketBoard(Row));
}

void TdlgTransCcpRepoOrder::AcceptTrdAcc(table::TVyxView*, TVyxRecord* Row, bool& Accept) {
  if (Mode() == transactions::dmPacket || IsAdministratorUser()) {
    Accept = true;
    return;
  }
  TmdlPositions* positions = TmdlPositions::Instance();
  // Without the positions module or a row there is nothing to test, and the account is accepted.
  Accept = !(positions && Row && positions->IsDepositAccount(Row));
}

// ---- Settlement data ----

marketdata::ISecSettleCodes* TdlgTransCcpRepoOrder::Codes() const {
  // The pointer is null without a market, so callers test it before each use. It is only borrowed
  // and must not be deleted.
  marketdata::TZarelIface* market = Market();
  return market ? market->SecSettleCodes().get() : nullptr;
}

// The row whose settlement data and lot size apply: the pool's security when one is selected,
// otherwise the order's own. Requests, answers and look-ups all go through here, so they agree on
// the row; either way the result may be null.
TVyxRecord* TdlgTransCcpRepoOrder::PoolOrSecRow() const {
  if (frmPoolAssets)
    if (TVyxRecord* pool = frmPoolAssets->PoolSecRow()) return pool;
  return CurrentSecRow();
}

void TdlgTransCcpRepoOrder::BoardChanged(TVyxRecord* BoardRow) {
  TdlgBaseHBBuySell::BoardChanged(BoardRow);
  marketdata::ISecSettleCodes* codes = Codes();
  // Asks for the board's standard term, against which UpdateRepoParams compares the security's. A
  // later answer arrives in SettleCodesLoaded; a row already held is simply found by the next
  // UpdateRepoParams.
  if (codes && BoardRow)
    codes->RequestSettleCodes(BoardRow->GetDataN(QStringLiteral("BOARDID")), Variant(kStandardTermCode), this);
}

void TdlgTransCcpRepoOrder::SecurityChanged(TVyxRecord* SecRow) {
  TdlgBaseHBBuySell::SecurityChanged(SecRow);
  // Only type "O" has a pool: its GCPOOLID, or ASSET when that is empty. Any other security sets
  // an empty pool, which drops the one before. This has to precede RefreshRepoParams, which looks
  // through the pool frame to choose its row.
  if (frmPoolAssets) {
    QString pool;
    if (SecRow && table::AsString(SecRow, "SECTYPE") == QLatin1String("O")) {
      pool = table::AsString(SecRow, "GCPOOLID");
      if (pool.isEmpty()) pool = table::AsString(SecRow, "ASSET");
    }
    frmPoolAssets->SetPoolID(pool);
  }
  RefreshRepoParams();
  if (ControlsInitialized()) PlaceButtons();
}

// While the row is loading the old dates and code are cleared, so nothing is computed for the new
// security with the former one's data. SettleCodesLoaded fills them in when the answer comes.
void TdlgTransCcpRepoOrder::RefreshRepoParams() {
  marketdata::ISecSettleCodes* codes = Codes();
  TVyxRecord* row = PoolOrSecRow();
  // Rows already answered count as available even when the service will not
  // load them again: the dialog shows what the table holds.
  if (codes && row && codes->RequestSettleCodes(row, this) != marketdata::scLoading)
    UpdateRepoParams();
  else
    ClearRepoParams();
}

void TdlgTransCcpRepoOrder::SettleCodesLoaded(bool Success, table::TVyxParams* Params) {
  if (!Success || !Params) return;
  TVyxRecord* row = PoolOrSecRow();
  const QString board = TextOf(Params->Get(QStringLiteral("SECBOARD")));
  const QString code = TextOf(Params->Get(QStringLiteral("SECCODE")));
  // Answers can arrive after the user has moved on, so one for another security is ignored. The
  // standard-term row is let through although it is not the chosen security, because its arrival
  // can change the mismatch.
  const bool own = row && board == table::AsString(row, "SECBOARD") && code == table::AsString(row, "SECCODE");
  if (own || code == kStandardTermCode) UpdateRepoParams();
}

void TdlgTransCcpRepoOrder::UpdateRepoParams() {
  marketdata::ISecSettleCodes* codes = Codes();
  TVyxRecord* row = PoolOrSecRow();
  TVyxRecord* ssc = codes && codes->Available() && row
                        ? codes->Find(row->GetDataN(QStringLiteral("SECBOARD")), row->GetDataN(QStringLiteral("SECCODE")))
                        : nullptr;
  if (!ssc) {
    ClearRepoParams();
    return;
  }
  marketdata::PSSCColumns c = codes->Columns();
  // A column the table lacks yields an empty value, so a missing column leaves a blank label or a
  // zero date.
  auto cell = [ssc](table::TVyxColumn* Column) { return Column ? ssc->GetDataC(Column) : Variant(); };
  // The dates below feed the value prompts, so these are marked for another computation.
  fCompleteRepoParams = true;
  auto date = [&cell](table::TVyxColumn* Column) {
    const Variant value = cell(Column);
    return value.IsNull() || value.IsEmpty() ? 0.0 : value.ToDouble();
  };
  fDate1 = date(c->cSettleDate);
  fDate2 = date(c->cSettleDate2);
  fSettleCode = TextOf(cell(c->cSettleCode));
  lbSettleCode->setText(fSettleCode);
  lbSettleDate1->setText(rtl::Format(QStringLiteral("%s %s"), sSettleDatePrompt, DateText(fDate1)));
  const QString term = TextOf(cell(c->cRepoTerm));
  lbRepoTerm->setText(term);
  // The board's standard term; without its row the security's own counts.
  QString standard = term;
  // Terms are compared as text. If the board's row says "1" and the security's "7", the mismatch
  // is set, the term turns red and Validate asks before sending. With no standard row both sides
  // are equal and no warning appears.
  if (TVyxRecord* drun = CurrentBoardRow() ? codes->Find(Variant(CurrentBoard()), Variant(kStandardTermCode)) : nullptr)
    standard = TextOf(drun->GetDataC(c->cRepoTerm));
  SetRepoTermMismatch(standard != term);

  TVyxRecord* sec = CurrentSecRow();
  // Accrued interest is shown for this quote basis only: the first leg's on the label, the second
  // leg's in the rate frame. The other branch clears both, otherwise the previous security's
  // amounts would stay. With 2 decimals, 12.5 is shown as "12.50".
  if (sec && table::AsString(sec, "QUOTEBASIS") == QLatin1String("F")) {
    marketdata::TZarelIface* market = Market();
    const int decimals = market && market->Securities() ? market->Securities()->Decimals(sec) : 2;
    auto format = [decimals](const Variant& V) {
      return V.IsEmpty() || V.IsNull() ? QString() : QString::number(V.ToDouble(), 'f', decimals);
    };
    const QString accrued = format(cell(c->cAccruedInt));
    lbAccrued->setText(accrued.isEmpty() ? QString()
                                         : rtl::Format(QStringLiteral("%s: %s"), frmRate->AccruedPrompt(), accrued));
    frmRate->SetAccruedValue(format(cell(c->cAccruedInt2)));
  } else {
    lbAccrued->clear();
    frmRate->SetAccruedValue(QString());
  }

  QString text;
  marketdata::TSecuritiesTable::TFloatingRate floating;
  // The benchmark is looked up for the first leg's date, so fDate1 must be set by now. When no
  // value is found its line is left out and the label holds the return date alone.
  if (table::TFixed value; BoardBenchmarkValue(Market(), CurrentBoardRow(), fDate1, floating, value))
    text = rtl::Format(sBenchmarkPrompt, floating.BenchmarkName.isEmpty() ? floating.BenchmarkID : floating.BenchmarkName,
                       QString::number(FixedToDouble(value), 'f', 2)) +
           QStringLiteral("\n");
  text += rtl::Format(sReturnDatePrompt, DateText(fDate2));
  lbSettleDate2->setText(CutToWidth(lbSettleDate2, text));
  lbSettleDate2->setToolTip(text);
  frmIceberg->UpdateParts();
}

// Zero dates and an empty code are the state "no settlement data": CompleteRepoParams then leaves
// its prompts empty and CanCalculate refuses every calculation. The flag is raised as well, so
// that prompts computed earlier are removed at the next UpdateActions.
void TdlgTransCcpRepoOrder::ClearRepoParams() {
  fDate1 = fDate2 = 0;
  fSettleCode.clear();
  for (QLabel* label : {lbSettleCode, lbSettleDate1, lbRepoTerm, lbAccrued, lbSettleDate2}) label->clear();
  lbSettleDate2->setToolTip(QString());
  frmRate->SetAccruedValue(QString());
  SetRepoTermMismatch(false);
  fCompleteRepoParams = true;
  frmIceberg->UpdateParts();
}

// Repaints only on a real change; fRepoTermMismatch is also what Validate goes by.
void TdlgTransCcpRepoOrder::SetRepoTermMismatch(bool Value) {
  if (fRepoTermMismatch == Value) return;
  fRepoTermMismatch = Value;
  ApplyColors();
}

// ---- The value prompts ----

void TdlgTransCcpRepoOrder::UpdateActions() {
  TdlgBaseHBBuySell::UpdateActions();
  // Several changes in a row cost one computation, as they only raise the flag. While the dialog
  // is hidden the flag stays up, and the work is done once it is visible.
  if (fCompleteRepoParams && isVisible()) CompleteRepoParams();
}

void TdlgTransCcpRepoOrder::OrderValueTimerTimer() {
  // Stops the repeating timer and merely asks for a new attempt; UpdateActions makes it. If data
  // are still missing, that attempt starts the timer again.
  OrderValueTimer->stop();
  fCompleteRepoParams = true;
}

void TdlgTransCcpRepoOrder::CompleteRepoParams() {
  // Lowered first, so that a change reported during the computation, such as the FrameChanged call
  // below, raises it again and is not lost.
  fCompleteRepoParams = false;
  QString qtyText, valueText, returnText = sReturnValuePrompt;
  double amountLots = 0;
  TVyxRecord* sec = CurrentSecRow();
  TmdlPositions* positions = TmdlPositions::Instance();
  const bool qtyValid = EditHoldsNumber(frmQty->edQty), valueValid = EditHoldsNumber(frmRepoValue->edOrderValue);
  if (sec && positions && fDate1 != 0 && fDate2 != 0) {
    try {
      std::unique_ptr<risk::TRMOrder> order = CreateOrder(OrderFlag(risk::rmMaxValue));
      double amount = 0, value1 = 0, value2 = 0;
      positions->GetAmountAndValue(order.get(), amount, value1, value2);
      const double lotSize = FixedToDouble(order->LotSize());
      // Two lot counts are kept apart: this one, from the order's own lot size, is the quantity
      // prompt, and amountLots counts lots of the pool or security row for the hint. A lot size of
      // zero gives 0 instead of a division by zero.
      const double lots = lotSize > 0 ? order->OriginAmount() / lotSize : 0;
      TVyxRecord* target = PoolOrSecRow();
      const double targetLot = target ? table::AsDouble(target, "LOTSIZE") : 0;
      amountLots = targetLot > 0 ? amount / targetLot : 0;
      qtyText = Lots(lots);
      valueText = Money(value1);
      // The return value needs a rate and a typed quantity or value; until then the bare prompt
      // stays. The currency's display text is preferred, its code being the fallback.
      if (EditHoldsNumber(frmRate->edPrice) && (qtyValid || valueValid)) {
        QString currency = table::AsString(sec, "CURRENCYID.TEXT");
        if (currency.isEmpty()) currency = table::AsString(sec, "CURRENCYID");
        returnText = rtl::Format(QStringLiteral("%s %s %s"), sReturnValuePrompt, Money(value2), currency);
      }
    } catch (const rtl::Exception&) {
      // Data the computation needs are still on their way: try again later.
      OrderValueTimer->start();
      qtyText.clear();
      valueText.clear();
    }
  }
  // Each field's prompt is derived from the other: a typed quantity shows the computed value, a
  // typed value the computed lots. With neither typed both prompts are empty.
  frmRepoValue->edOrderValue->SetEmptyText(qtyValid ? valueText : QString());
  const QString qtyPrompt = valueValid ? qtyText : QString();
  // The comparison ends a loop: FrameChanged raises fCompleteRepoParams, so the next pass computes
  // again, finds the same prompt and stops. Reporting without it would recompute for ever.
  if (frmQty->edQty->EmptyText() != qtyPrompt) {
    frmQty->edQty->SetEmptyText(qtyPrompt);
    FrameChanged(frmQty, frmQty->edQty);
  }
  ReturnValue->setText(returnText);
  UpdateLotSizeHint(amountLots);
}

void TdlgTransCcpRepoOrder::UpdateLotSizeHint(double AmountLots) {
  TVyxRecord* pool = frmPoolAssets ? frmPoolAssets->PoolSecRow() : nullptr;
  if (!pool) {
    frmQty->edQty->setToolTip(QString());
    return;
  }
  // AmountLots was divided by this same lot size, so the product is the number of securities
  // again: 5000 securities at a lot size of 10 arrive as 500 lots and show as "5,000". The second
  // line appears only when a quantity or value has been typed.
  const double lotSize = table::AsDouble(pool, "LOTSIZE");
  QString hint = rtl::Format(sLotSizePrompt, Lots(lotSize));
  if (EditHoldsNumber(frmQty->edQty) || EditHoldsNumber(frmRepoValue->edOrderValue))
    hint += QStringLiteral("\n") + rtl::Format(sAmountPrompt, Lots(AmountLots * lotSize));
  frmQty->edQty->setToolTip(hint);
}

// ---- Frames ----

void TdlgTransCcpRepoOrder::FrameChanged(QObject* Frame, QObject* Control) {
  TdlgBaseHBBuySell::FrameChanged(Frame, Control);
  // While the frames are still being set up only the base class handles their reports; the
  // dependencies below start once all controls are ready.
  if (!ControlsInitialized()) return;
  const bool account = Frame == frmTrdAcc, rate = Frame == frmRate;
  // The maximum quantity follows the account, the rate and the typed value, and the maximum value
  // follows the account, the rate and the typed quantity. Editing a field therefore refreshes the
  // other field's maximum, not its own.
  if (account || rate || Frame == frmRepoValue) frmQty->UpdateMaxQty(true);
  if (account || rate || Frame == frmQty) frmRepoValue->UpdateMaxValue(true);
  if (account || rate || Frame == frmRepoValue || Frame == frmQty || Frame == frmMktLimit || Frame == frmImmCancel ||
      Frame == frmSplitFlag || Frame == frmMMOrder)
    frmCommission->UpdateCommission(true);
  if (Frame == frmMember && Control == frmMember->lcFirm) {
    // An emptied member field falls back to the user's own firm. The firm frame gets it both as
    // clearing firm and as chosen firm.
    QString firm = TextOf(frmMember->lcFirm->KeyValue());
    if (firm.isEmpty() && Manager()) firm = Manager()->FirmID();
    frmTrdAccFirm->SetClearingFirmID(firm);
    frmTrdAccFirm->SetFirmID(firm);
  }
  if (Frame == frmTrdAccFirm && Control == frmTrdAccFirm->lcFirm) {
    frmTrdAcc->SetFirmID(frmTrdAccFirm->FirmID());
    frmMMOrder->SetFirmID(frmTrdAccFirm->FirmID());
  }
  // A different pool means a different settlement row, hence the new request. The hint is rebuilt
  // with the new lot size and an amount of 0 for the moment; the computation flagged at the end of
  // this method supplies the real amount.
  if (frmPoolAssets && Frame == frmPoolAssets) {
    RefreshRepoParams();
    UpdateLotSizeHint(0);
  }
  if (Frame == frmIceberg) {
    // An iceberg rests in the book: no market order, no immediate end.
    const bool plain = !frmIceberg->IsIcebergOrder();
    frmMktLimit->SetMarketEnabled(plain);
    frmImmCancel->SetWithdrawRemainderEnabled(plain);
    frmImmCancel->SetFillOrKillEnabled(plain);
    frmMMOrder->SetMMOrderEnabled(plain);
  }
  fCompleteRepoParams = true;
}

bool TdlgTransCcpRepoOrder::IsIceberg() { return TdlgBaseHBBuySell::IsIceberg() || frmIceberg->IsIcebergOrder(); }

// ---- Sending ----

void TdlgTransCcpRepoOrder::GatherParams(table::TVyxParams* Params) {
  TdlgBaseHBBuySell::GatherParams(Params);
  // The rate is entered as "P"; CreateOrder sets the same letter, and the two must stay equal for
  // the risk figures to match the order sent.
  Params->Put(QStringLiteral("PRICEYIELDENTERTYPE"), Variant(QStringLiteral("P")));
  double prompted = 0;
  controls::TZarelNumberEdit* edit = frmRepoValue->edOrderValue;
  // A typed value wins; only without one is the computed prompt read back. "1,234.50" goes in as
  // 1234.5, and an empty prompt adds no parameter.
  if (!EditHoldsNumber(edit) && PromptNumber(edit->EmptyText(), prompted)) {
    // The computed REPO value is there for the checks (and the lot-size
    // warning) only: the trading system works it out itself.
    Params->Put(QStringLiteral("REPOORDERVALUE"), Variant(prompted));
    if (table::TVyxParam* param = Params->Find(QStringLiteral("REPOORDERVALUE"))) {
      param->SetVisible(false);
      param->SetEnabled(false);
    }
  }
}

void TdlgTransCcpRepoOrder::BeforeExecuteEx(QString& TransactionName, table::TVyxParams* Params,
                                            transactions::TDialogMode Mode) {
  TdlgBaseHBBuySell::BeforeExecuteEx(TransactionName, Params, Mode);
  // An order given by value alone has no quantity, so outside a packet a zero is added and hidden
  // from view. Unlike REPOORDERVALUE the parameter is not disabled. A quantity already present is
  // left alone.
  if (Mode != transactions::dmPacket && Params && !Params->Find(QStringLiteral("QUANTITY"))) {
    Params->Put(QStringLiteral("QUANTITY"), Variant(int64_t(0)));
    if (table::TVyxParam* param = Params->Find(QStringLiteral("QUANTITY"))) param->SetVisible(false);
  }
}

void TdlgTransCcpRepoOrder::Validate(table::TVyxParams* Params, bool& Ok) {
  TdlgBaseHBBuySell::Validate(Params, Ok);
  // No question is asked when the base checks have already failed. Otherwise only an explicit Yes
  // lets a mismatched term through; No is the default, and any other answer stops the order too.
  if (!Ok || !fRepoTermMismatch) return;
  const int answer = forms::TaskMessageDlgFor(this, Text("RepoTermMismatchMain"), forms::mtWarning,
                                              {forms::mrYes, forms::mrNo}, 0, forms::mrNo, nullptr,
                                              rtl::Format(Text("RepoTermMismatchText"), lbRepoTerm->text()));
  Ok = answer == forms::mrYes;
}

QString TdlgTransCcpRepoOrder::ConfirmPrompt() { return Text("ConfirmCcpRepoOrder"); }

// ---- IRMOrderCalculator ----

bool TdlgTransCcpRepoOrder::CanCalculate(risk::TRMCalculationType Kind) {
  TVyxRecord* account = frmTrdAcc->lcTrdAcc ? frmTrdAcc->lcTrdAcc->CurrentRow() : nullptr;
  // What every kind of calculation needs: a security, a rate, an account, the settlement code with
  // both dates and, where there is a pool frame, an accepted pool. CreateOrder relies on the
  // security being there.
  if (!CurrentSecRow() || !EditHoldsNumber(frmRate->edPrice) || !account || fSettleCode.isEmpty() || fDate1 == 0 ||
      fDate2 == 0 || (frmPoolAssets && !frmPoolAssets->InputAccepted()))
    return false;
  TmdlPositions* positions = TmdlPositions::Instance();
  const bool bankAcc = positions && positions->CanCalculateBankAcc(account, false);
  // A size counts only when typed and above zero; a computed prompt does not.
  const bool positive = (EditHoldsNumber(frmQty->edQty) && frmQty->edQty->AsFloat() > 0) ||
                        (EditHoldsNumber(frmRepoValue->edOrderValue) && frmRepoValue->edOrderValue->AsFloat() > 0);
  // The two maxima need no size, since that is what they find, but their field must be enabled.
  // The single limit needs a size and an account the positions module can calculate, while the
  // commission needs only the size.
  switch (Kind) {
    case risk::rmMaxQty: return frmQty->isEnabled() && bankAcc;
    case risk::rmMaxValue: return frmRepoValue->isEnabled() && bankAcc;
    case risk::rmSingleLimit: return positive && bankAcc;
    case risk::rmCommission: return positive;
  }
  return false;
}

std::unique_ptr<risk::TRMOrder> TdlgTransCcpRepoOrder::CreateOrder(bool Flag) {
  (void)Flag;
  auto order = std::make_unique<risk::TRMOrder>(false, CurrentSecRow());
  order->RepoFlag = risk::TCommissionManager::rfCcpRepo;
  if (TVyxRecord* account = frmTrdAcc->lcTrdAcc ? frmTrdAcc->lcTrdAcc->CurrentRow() : nullptr)
    order->SetAccount(account);
  order->BuySell = QChar(GetDirection());
  // Only typed numbers are copied. A quantity or value that is merely prompted stays at the
  // order's initial value, so a computed figure is never fed back as input.
  if (EditHoldsNumber(frmRate->edPrice)) order->RepoRate = frmRate->edPrice->AsFloat();
  if (EditHoldsNumber(frmQty->edQty)) order->Qty = frmQty->edQty->AsInteger();
  if (EditHoldsNumber(frmRepoValue->edOrderValue)) order->Value = frmRepoValue->edOrderValue->AsFloat();
  order->Discount = frmCcpRepoInfo->DiscountValue();
  order->SetSettleCode(fSettleCode);
  order->SetSettleDate1(fDate1);
  order->SetSettleDate2(fDate2);
  // The option frames write into a scratch parameter set through the GatherParams they also use
  // for sending, which saves reading their controls a second way.
  table::TVyxParams options;
  for (transactions::TfrmBaseTransaction* frame : std::initializer_list<transactions::TfrmBaseTransaction*>{
           frmMktLimit, frmSplitFlag, frmImmCancel, frmMMOrder})
    if (frame) frame->GatherParams(&options);
  // Takes the first character of the option, so "N" becomes 'N'. An option its frame did not
  // write, or left empty, gives a null character.
  auto flag = [&options](const char* Name) {
    const QString text = TextOf(options.Get(QString::fromLatin1(Name)));
    return text.isEmpty() ? QChar() : text.at(0);
  };
  order->MktLimit = flag("MKTLIMIT");
  order->SplitFlag = flag("SPLITFLAG");
  order->ImmCancel = flag("IMMCANCEL");
  order->MMOrder = flag("MMORDER");
  order->PriceEnterType = u'P';
  if (frmPoolAssets) order->PoolSecRow = frmPoolAssets->PoolSecRow();
  // The board's benchmark is set before PrepareBenchmark, which receives the order with it;
  // without the positions module the order goes back with the identifier alone.
  order->Benchmark = BoardBenchmarkID(Market(), CurrentBoardRow());
  if (TmdlPositions* positions = TmdlPositions::Instance()) positions->PrepareBenchmark(order.get());
  return order;
}

bool TdlgTransCcpRepoOrder::CalculateMaxQty(risk::TRMOrder* Order, int64_t& MaxQty, double& MaxValue) {
  return RunningMaxOrderQty(this, Order, MaxQty, MaxValue);
}

bool TdlgTransCcpRepoOrder::CalculateSingleLimit(risk::TRMOrder* Order, double& Current, double& Planned,
                                                 bool& CommissionAffects) {
  return RunningOrderSingleLimit(this, Order, Current, Planned, CommissionAffects);
}

// ---- Registration ----

void RegisterCcpRepoOrderDialog() {
  // The check of iceberg order limits is registered together with the dialog, so one call at
  // start-up sets up both.
  transactions::RegisterHBDialogOnce<TdlgTransCcpRepoOrder>();
  RegisterIcebergOrderLimitValidator();
}

}  // namespace edition
