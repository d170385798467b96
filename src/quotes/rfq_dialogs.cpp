/*
 * Builds the entry dialogs for requests for quotes: three REPO variants, a CCP REPO, a CCP deposit
 * and a deposit withdrawal. A constructor makes the frames, stacks them and sizes the window from
 * their heights; FormCreate then calls CreateCommon, which makes the handler whose delegates
 * filter rows, adds its own filters and tab choice, and passes on to the inherited FormCreate.
 * Frame classes can be exchanged through one finder function shared by the program, with the
 * designed class as fallback. Later, SecurityChanged and FrameChanged keep settlement codes,
 * labels and accounts in step with the choice, and GatherParams adjusts what is sent.
 */
#include "quotes/rfq_dialogs.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPalette>
#include <QPushButton>
#include <QTabBar>

#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "elements/chooser_frames.h"
#include "elements/client_code_frame.h"
#include "elements/instrument_frames.h"
#include "elements/price_limit_frames.h"
#include "elements/repo_frames.h"
#include "forms/toolbar_classes.h"
#include "quotes/deposit_dialogs.h"
#include "quotes/deposit_frames.h"
#include "quotes/deposit_module.h"
#include "quotes/deposit_storage.h"
#include "quotes/rfq_params_frame.h"
#include "rtl/date_time.h"
#include "rtl/format.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/quantity_frames.h"
#include "transactions/repo_leg_frame.h"
#include "transactions/settle_code_frame.h"
#include "transactions/value_frames.h"

namespace quotes {

using rtl::Variant;
using table::TVyxRecord;

namespace {

const QString kTransQuoteRepo = QStringLiteral("aux:QUOTE_REPO");
const QString kTransQuoteRepoCcp = QStringLiteral("aux:QUOTE_REPO_CCP");

// The static lives inside the function, so it is built on first use and cannot be touched before
// it exists by start-up code in another file. Until SetFrameClassFinder fills it, no class counts
// as registered and the designed frames are used.
TFrameClassFinder& FrameClassFinder() {
  static TFrameClassFinder finder;
  return finder;
}

// Replaces ComponentClass by Replacement when that name is registered.
void Replace(QString& ComponentClass, const char* Stored, const char* Replacement) {
  const QString name = QString::fromLatin1(Replacement);
  if (ComponentClass == QLatin1String(Stored) && IsFrameClassRegistered(name)) ComponentClass = name;
}

// A frame of the registered class Name when it is a T, else nullptr.
template <class T>
T* MakeRegistered(const QString& Name, QWidget* Parent) {
  const TFrameClassFinder& finder = FrameClassFinder();
  const TFrameFactory make = finder ? finder(Name) : TFrameFactory();
  QObject* made = make ? make(Parent) : nullptr;
  if (T* frame = qobject_cast<T*>(made)) return frame;
  // An object of another class is of no use to the caller, who falls back on a designed frame;
  // left alone it could stay behind as a child of Parent. Deleting nullptr does nothing.
  delete made;
  return nullptr;
}

// Sets a published property only where the object's class has it.
void SetPublished(QObject* Object, const char* Name, const QVariant& Value) {
  // setProperty with an undeclared name would quietly add a dynamic property instead of failing,
  // so the class is asked first. This lets the same setup serve designed and replacement frames.
  if (Object && Object->metaObject()->indexOfProperty(Name) >= 0) Object->setProperty(Name, Value);
}

QWidget* NewGroup(QWidget* Parent, const char* Name, const QString& Title) {
  auto* box = new QGroupBox(Title, Parent);  // owned by Parent
  box->setObjectName(QString::fromLatin1(Name));
  return box;
}

// Stacks the frames under one another in Parent from Y on; returns the next free Y.
int Stack(std::initializer_list<QWidget*> Frames, int X, int Y) {
  for (QWidget* frame : Frames) {
    // A null entry takes no space, which the credit dialog relies on for its discount. Frames 20
    // and 30 high from Y 34 land at 34 and 58, and 92 is returned.
    if (!frame) continue;
    frame->move(X, Y);
    Y += frame->height() + 4;
  }
  return Y;
}

// Puts Frames into a group box that wraps them; returns the next free Y.
int Group(QWidget* Box, std::initializer_list<QWidget*> Frames, int Y) {
  // Leaves room for the title above the first frame. Entries must not be null here, unlike in
  // Stack. Frames 20 and 30 high land at 18 and 42, the box becomes 80 high and the result is Y +
  // 86.
  int inner = 18;
  int width = 0;
  for (QWidget* frame : Frames) {
    frame->setParent(Box);  // owned by the group
    frame->move(6, inner);
    // setParent hides a widget, so it has to be shown again.
    frame->show();
    inner += frame->height() + 4;
    width = std::max(width, frame->width());
  }
  Box->setGeometry(8, Y, std::max(width + 12, 417), inner + 4);
  return Y + Box->height() + 6;
}

void ColorInfoLabel(QLabel* Label) {
  QPalette palette = Label->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(transactions::InfoLabelColor()));
  Label->setPalette(palette);
}

bool IsDepositAccountRow(TVyxRecord* Row) {
  TmdlDeposit* module = TmdlDeposit::Instance();
  // Without a module no row is a deposit account: AcceptDepositAccount then refuses each row and
  // AcceptOtherAccount refuses none by itself.
  return module && module->IsDepositAccount(Row);
}

}  // namespace

void SetFrameClassFinder(TFrameClassFinder Finder) { FrameClassFinder() = std::move(Finder); }

bool IsFrameClassRegistered(const QString& ClassName) {
  const TFrameClassFinder& finder = FrameClassFinder();
  return finder && finder(ClassName);
}

// ---- TRfqEnterDialogHandler ----

TRfqEnterDialogHandler::TRfqEnterDialogHandler(transactions::TdlgBaseHB* Owner) : QObject(Owner), fDialog(Owner) {
  VYX_ASSERT(Owner != nullptr, "TRfqEnterDialogHandler needs a trading-engine dialog");
  setObjectName(QStringLiteral("fHandler"));
}

TRfqEnterDialogHandler::~TRfqEnterDialogHandler() = default;

table::TVyxColumn* TRfqEnterDialogHandler::BoardIdColumn(TVyxRecord* Row) {
  // Looked up once, from the first row given, and then reused, so later rows must belong to a
  // table with the same column. A failed search leaves cBoardID null and is repeated at the next
  // row.
  if (!cBoardID && Row) cBoardID = Row->Table()->Columns()->Find(QStringLiteral("BOARDID"));
  return cBoardID;
}

void TRfqEnterDialogHandler::AcceptBoard(table::TVyxView*, TVyxRecord* Row, bool& Accept) {
  TDepositStorage* storage = TDepositStorage::Instance();
  table::TVyxColumn* board = BoardIdColumn(Row);
  // Accept can only be turned from true to false, which keeps a refusal made by an earlier filter.
  // A missing storage, quote list or column refuses the row.
  Accept = Accept && storage && storage->QuoteSecs() && board && storage->QuoteSecs()->ContainsBoard(Row, board);
}

void TRfqEnterDialogHandler::AcceptSecurity(table::TVyxView*, TVyxRecord* Row, bool& Accept) {
  TDepositStorage* storage = TDepositStorage::Instance();
  table::TVyxColumn* board = Row ? Row->Table()->Columns()->Find(QStringLiteral("SECBOARD")) : nullptr;
  table::TVyxColumn* code = Row ? Row->Table()->Columns()->Find(QStringLiteral("SECCODE")) : nullptr;
  Accept = Accept && storage && storage->QuoteSecs() && board && code &&
           storage->QuoteSecs()->ContainsSecurity(Row, board, code);
}

void TRfqEnterDialogHandler::AcceptDepositAccount(table::TVyxView*, TVyxRecord* Row, bool& Accept) {
  Accept = Accept && IsDepositAccountRow(Row);
}

void TRfqEnterDialogHandler::AcceptOtherAccount(table::TVyxView*, TVyxRecord* Row, bool& Accept) {
  Accept = Accept && !IsDepositAccountRow(Row);
}

void TRfqEnterDialogHandler::SetupSecFrame(transactions::TfrmTransElemSec* Frame) {
  Frame->BoardsAccept = rtl::MakeDelegate(this, &TRfqEnterDialogHandler::AcceptBoard);
  Frame->SecurityAccept = rtl::MakeDelegate(this, &TRfqEnterDialogHandler::AcceptSecurity);
}

// Splits the REPO boards between two dialogs: both ask for the external REPO method and rule out
// the CCP one, then Credit keeps only market CRED while the other dialog keeps everything but
// CRED.
void TRfqEnterDialogHandler::SetupRepoBoards(transactions::TfrmTransElemSec* Frame, bool Credit) {
  Frame->OrderMethods().Add(kExtRepoMethod, foundation::mmAnyBitSet);
  Frame->OrderMethods().Add(kCcpRepoMethod, foundation::mmNoneBitSet);
  Frame->BoardsFilter()->Put(QStringLiteral("MARKETID"), Variant(QStringLiteral("CRED")))
      ->SetRelation(Credit ? table::prEQ : table::prNE);
}

void TRfqEnterDialogHandler::SetupCcpBoards(transactions::TfrmTransElemSec* Frame, bool Deposit) {
  Frame->OrderMethods().Add(kCcpRepoMethod, foundation::mmAnyBitSet);
  // Without Deposit no market condition is added, so this call does not exclude GCDP boards from
  // the CCP REPO dialog.
  if (Deposit) Frame->BoardsFilter()->Put(QStringLiteral("MARKETID"), Variant(QStringLiteral("GCDP")));
}

void TRfqEnterDialogHandler::SetupRepo2Frame(elements::TfrmTransElemRepo2PML* Frame) {
  Frame->SetRepoRateParamName(QStringLiteral("PRICE"));
  Frame->SetRequireValue(transactions::rvAny);
  // These go through SetPublished because the frame may be a replacement class or the designed
  // one, and not each of them has to have the properties.
  SetPublished(Frame, "BenchmarkParamName", QStringLiteral("BENCHMARKID"));
  SetPublished(Frame, "IsOpenRepoNotBlank", true);
}

void TRfqEnterDialogHandler::SetupCcpRepoInfoFrame(QWidget* Frame, bool DiscountEditable) {
  SetPublished(Frame, "DiscountName", QStringLiteral("DISCOUNT"));
  SetPublished(Frame, "DiscountEditable", DiscountEditable);
}

void TRfqEnterDialogHandler::FindComponentClassPercentPeriodRepo(QString& ComponentClass) {
  Replace(ComponentClass, "TfrmTransElemRepo2PML", "TfrmTransElemRepo2PercentPeriod");
}

void TRfqEnterDialogHandler::FindComponentClassOpenRepo(QString& ComponentClass) {
  Replace(ComponentClass, "TfrmTransElemRepo2PML", "TfrmTransElemRepo2Open");
}

void TRfqEnterDialogHandler::FindComponentClassFixedRepo(QString& ComponentClass) {
  Replace(ComponentClass, "TfrmTransElemRepo2PML", "TfrmTransElemRepo2Float");
}

void TRfqEnterDialogHandler::FindComponentClassDepositValue(QString& ComponentClass) {
  Replace(ComponentClass, "TfrmTransElemDepositValue", "TfrmTransElemDepositValueC");
}

elements::TfrmTransElemRepo2PML* TRfqEnterDialogHandler::CreateRepo2Frame(TComponentClassFinder Find,
                                                                          QWidget* Parent) {
  QString name = QStringLiteral("TfrmTransElemRepo2PML");
  // A null Find, as the withdrawal dialog passes, keeps the designed class. A Find that names a
  // replacement of the wrong type also ends in the designed frame, because MakeRegistered then
  // returns nullptr; the result is never null.
  if (Find) Find(name);
  if (name != QLatin1String("TfrmTransElemRepo2PML"))
    if (auto* frame = MakeRegistered<elements::TfrmTransElemRepo2PML>(name, Parent)) return frame;
  return new elements::TfrmTransElemRepo2PML(Parent);  // owned by Parent
}

// ---- TdlgTransRfqBase ----

TdlgTransRfqBase::TdlgTransRfqBase(const transactions::TTransactionDialogArgs& Args, const QString& TransName)
    : TdlgBaseHBBuySell(Args), fTransName(TransName) {
  // Only the frames common to the six dialogs are made here. The derived constructors add their
  // own, frmRepo2 among them, and then place the whole set.
  frmSec = new elements::TfrmTransElemSecSettlA(BuySell);  // owned by the tab control
  frmSettleCode = new elements::TfrmTransElemSettleCodeA(BuySell);  // owned by the tab control
  frmQty = new transactions::TfrmTransElemQtyA(BuySell);  // owned by the tab control
  frmTrdAcc = new elements::TfrmTransElemTrdAccGroup(BuySell);  // owned by the tab control
  frmRfqParams = new TfrmTransElemRfqParams(BuySell);  // owned by the tab control
}

TdlgTransRfqBase::~TdlgTransRfqBase() = default;

QString TdlgTransRfqBase::DefaultTransName() { return fTransName; }

void TdlgTransRfqBase::BeforeExecute(table::TVyxParams* Params) {
  TdlgBaseHBBuySell::BeforeExecute(Params);
  TfrmTransElemRfqParams::BeforeExecute(Params);
}

void TdlgTransRfqBase::CreateCommon() {
  // FormCreate of a derived dialog must call this first: the handler made here supplies the
  // filters it sets up next.
  fHandler = new TRfqEnterDialogHandler(this);  // owned by the dialog
  SetTransactionName(fTransName);
  frmSec->SetShowCurrencyID(true);
  fHandler->SetupSecFrame(frmSec);
  frmTrdAcc->SetTrdAccName(QStringLiteral("TRDACCID"));
  if (frmRepo2) fHandler->SetupRepo2Frame(frmRepo2);
  frmQty->SetRequireValue(transactions::rvAny);
}

void TdlgTransRfqBase::HideStoredControls() {
  for (QWidget* button : {static_cast<QWidget*>(frmQty->QtyButton), static_cast<QWidget*>(frmQty->QtyButton2),
                          static_cast<QWidget*>(frmQty->QtyButton3), static_cast<QWidget*>(frmQty->QtyButton4),
                          static_cast<QWidget*>(frmQty->QtyButton5), static_cast<QWidget*>(frmQty->QtyButton6)})
    if (button) button->setVisible(false);
  // The account frame shows the position code as a label instead.
  if (frmTrdAcc->edPosCode) frmTrdAcc->edPosCode->setVisible(false);
}

void TdlgTransRfqBase::ShapeTabs(const QString& SellText, const QString& BuyText, char16_t RemovedCode) {
  // The tabs are "Buy" (B) then "Sell" (S); these dialogs show the sell side first.
  BuySellTabs->moveTab(1, 0);
  // From here on index 0 is the sell tab and index 1 the buy tab, so the texts must be set after
  // the move.
  BuySellTabs->setTabText(0, SellText);
  BuySellTabs->setTabText(1, BuyText);
  BuySellTabs->setCurrentIndex(0);
  // A zero code keeps both tabs. Accepting or editing a counterparty's order keeps them too,
  // whatever code was passed.
  if (!RemovedCode || Mode() == transactions::dmAccept || Mode() == transactions::dmCpEdit) return;
  for (int i = BuySellTabs->count(); i-- > 0;)
    if (GetBuySellTab(i) && GetBuySellTab(i)->BuySellCode() == RemovedCode) {
      // The tab to stay is made current before the other goes. With code B after the move: i is 1,
      // tab 0 is selected, tab 1 is removed, and the sell tab remains.
      BuySellTabs->setCurrentIndex(i == 0 ? 1 : 0);
      BuySellTabs->removeTab(i);
    }
}

void TdlgTransRfqBase::KeepSingleTab(char16_t Code) {
  // Unlike ShapeTabs this ignores the mode. Counting down keeps the indexes of unchecked tabs
  // valid: for code B with tabs B, S, index 1 is removed first and index 0 then matches and stays.
  for (int i = BuySellTabs->count(); i-- > 0;)
    if (GetBuySellTab(i) && GetBuySellTab(i)->BuySellCode() != Code) {
      BuySellTabs->setCurrentIndex(i == 0 ? 1 : 0);
      BuySellTabs->removeTab(i);
    }
}

// Derives the window size from the height of the contents. With Bottom 300 the tab area ends at
// 308, the buttons sit at 316 and the window becomes 457 by 352.
void TdlgTransRfqBase::PlaceButtons(int Bottom) {
  const int width = 441;
  BuySell->setGeometry(8, 8, width, Bottom);
  BuySellTabs->setGeometry(0, 0, width, 26);
  BuySellPanel->setGeometry(0, 26, width, Bottom - 26);
  const int buttons = Bottom + 16;
  Ok()->move(8, buttons);
  Again->move(196, buttons);
  Cancel()->move(width - 67, buttons);
  resize(width + 16, buttons + 36);
}

// ---- The REPO family ----

TdlgTransRfqRepoBase::TdlgTransRfqRepoBase(const transactions::TTransactionDialogArgs& Args, TKind Kind)
    : TdlgTransRfqBase(Args, kTransQuoteRepo), fKind(Kind) {
  // Both tables are indexed by Kind, so their entries must keep the order of the TKind values.
  static const char* const kCaptions[] = {"Enter RFQ", "Enter RFQ for REPO", "Enter RFQ for Credit"};
  static const TRfqEnterDialogHandler::TComponentClassFinder kRepo2[] = {
      &TRfqEnterDialogHandler::FindComponentClassPercentPeriodRepo, &TRfqEnterDialogHandler::FindComponentClassOpenRepo,
      &TRfqEnterDialogHandler::FindComponentClassFixedRepo};
  SetCaption(QString::fromLatin1(kCaptions[Kind]));
  // Made without a parent; Group hands it to Repo1, which then owns it.
  frmRepoValue = new transactions::TfrmTransElemOrderValue(nullptr);
  frmRepo2 = TRfqEnterDialogHandler::CreateRepo2Frame(kRepo2[Kind], BuySell);
  if (Kind != rkCredit) frmDiscount = new elements::TfrmTransElemDiscount(BuySell);  // owned by the tab control
  frmRefund = new transactions::TfrmTransElemRefund(BuySell);  // owned by the tab control
  // 34 is 8 below the 26-high tab bar set in PlaceButtons. The returned Y is passed from block to
  // block, so the call order is the order on screen.
  int y = Stack({frmSec, frmSettleCode}, 8, 34);
  Repo1 = NewGroup(BuySell, "Repo1", QStringLiteral(" REPO trade first part "));
  y = Group(Repo1, {frmRepoValue, frmQty}, y);
  y = Stack({frmTrdAcc, frmRepo2, frmDiscount, frmRefund, frmRfqParams}, 8, y);
  PlaceButtons(y + 4);
  HideStoredControls();
}

TdlgTransRfqRepoBase::~TdlgTransRfqRepoBase() = default;

void TdlgTransRfqRepoBase::FormCreate() {
  CreateCommon();
  if (fKind == rkRequest) {
    frmSec->OrderMethods().Add(kRfqRequestMethods, foundation::mmAnyBitSet);
    frmSec->SetShowExternalSecurities(true);
  } else {
    fHandler->SetupRepoBoards(frmSec, fKind == rkCredit);
  }
  frmRepoValue->SetParamName(QStringLiteral("QUOTEVAL"));
  frmRepoValue->SetCompatibleWithQty(true);
  if (frmDiscount) frmDiscount->StartDiscountParamName = QStringLiteral("DISCOUNT");
  if (fKind == rkCredit) {
    // The borrower sells, the lender buys.
    ShapeTabs(QStringLiteral("Borrow"), QStringLiteral("Loan"), 0);
  } else {
    KeepSingleTab(u'B');
  }
  TdlgBaseHBBuySell::FormCreate();
  if (fKind != rkRequest) frmRepo2->PriceLimits->hide();
}

TdlgTransRfqRequest::TdlgTransRfqRequest(const transactions::TTransactionDialogArgs& Args)
    : TdlgTransRfqRepoBase(Args, rkRequest) {}

TdlgTransRfqExtRepo::TdlgTransRfqExtRepo(const transactions::TTransactionDialogArgs& Args)
    : TdlgTransRfqRepoBase(Args, rkExtRepo) {}

TdlgTransRfqCredit::TdlgTransRfqCredit(const transactions::TTransactionDialogArgs& Args)
    : TdlgTransRfqRepoBase(Args, rkCredit) {}

// ---- The CCP family ----

TdlgTransRfqCcpBase::~TdlgTransRfqCcpBase() = default;

void TdlgTransRfqCcpBase::SecurityChanged(TVyxRecord* SecRow) {
  // Forget the row of the previous security first, or EffectiveSecRow would go on answering with
  // it when the new one is an ordinary security.
  fEffectiveSecRow = nullptr;
  bool showAll = false;
  if (SecRow && SecRow->Table()->Columns()->Find(QStringLiteral("SYS_EXTERNALSECURITY")) &&
      HasValue(SecRow->GetDataN(QStringLiteral("SYS_EXTERNALSECURITY")))) {
    // An RFQ security of the auxiliary list stands for the asset on the
    // principal board: its settlement codes are that security's.
    const QString board = table::AsString(SecRow, "SECBOARD");
    const QString asset = table::AsString(SecRow, "ASSET");
    auto* rows = SecRow->Table()->Records();
    // Stops at the first match. For a chosen row with SECBOARD X and ASSET Y, it looks for another
    // row with SECBOARD X and SECCODE Y, in the same table.
    for (int i = 0; i < rows->Count() && !fEffectiveSecRow; ++i) {
      TVyxRecord* row = rows->GetRecord(i);
      if (row != SecRow && table::AsString(row, "SECBOARD") == board && table::AsString(row, "SECCODE") == asset)
        fEffectiveSecRow = row;
    }
    showAll = fEffectiveSecRow == nullptr;
  }
  SetShowAllSettleCodes(showAll);
  // The inherited handling comes last, so that whatever it asks through EffectiveSecRow is
  // answered for the new security and the option is already set.
  TdlgTransRfqBase::SecurityChanged(SecRow);
}

TVyxRecord* TdlgTransRfqCcpBase::EffectiveSecRow() {
  return fEffectiveSecRow ? fEffectiveSecRow : TdlgTransRfqBase::EffectiveSecRow();
}

void TdlgTransRfqCcpBase::SetShowAllSettleCodes(bool Value) {
  // Stored before the handler is set again at the end, because AcceptSettleCode reads this flag.
  fShowAllSettleCodes = Value;
  transactions::TSettleCodeFrameOptions options = frmSettleCode->Options();
  if (Value)
    options |= transactions::scfoShowAllIfNotDefined;
  else
    options &= ~transactions::scfoShowAllIfNotDefined;
  frmSettleCode->SetOptions(options);
  frmSettleCode->QuerySecSettleCodes->setVisible(!Value);
  if (frmRepo2) frmRepo2->BadTermIcon->setVisible(!Value && frmRepo2->TermIsBad());
  // The list's own filter reads the option; the dialog's filter reads the flag.
  frmSettleCode->SetOnAccept(frmSettleCode->OnAccept());
}

TdlgTransRfqCcpRepo::TdlgTransRfqCcpRepo(const transactions::TTransactionDialogArgs& Args)
    : TdlgTransRfqCcpBase(Args, kTransQuoteRepoCcp) {
  SetCaption(QStringLiteral("Enter RFQ for REPO in CCP"));
  frmRepoValue = new transactions::TfrmTransElemOrderValue(nullptr);
  frmRepo2 = TRfqEnterDialogHandler::CreateRepo2Frame(&TRfqEnterDialogHandler::FindComponentClassPercentPeriodRepo,
                                                      BuySell);
  RiskParams = NewGroup(BuySell, "RiskParams", QStringLiteral(" Risk parameters "));
  frmCcpRepoInfo = MakeRegistered<transactions::TfrmBaseTransElem>(QStringLiteral("TfrmTransElemCcpRepoInfoWide"),
                                                                   nullptr);
  // An empty frame stands in when the wide class is not registered. Group needs a non-null frame,
  // and SetPublished skips the properties its class does not have.
  if (!frmCcpRepoInfo) frmCcpRepoInfo = new transactions::TfrmBaseTransElem(nullptr);
  frmCcpRepoInfo->setObjectName(QStringLiteral("frmCcpRepoInfo"));
  int y = Stack({frmSec, frmSettleCode}, 8, 34);
  Repo1 = NewGroup(BuySell, "Repo1", QStringLiteral(" REPO trade first part "));
  y = Group(Repo1, {frmRepoValue, frmQty}, y);
  y = Stack({frmTrdAcc, frmRepo2, frmRfqParams}, 8, y);
  y = Group(RiskParams, {frmCcpRepoInfo}, y);
  PlaceButtons(y);
  HideStoredControls();
}

TdlgTransRfqCcpRepo::~TdlgTransRfqCcpRepo() = default;

void TdlgTransRfqCcpRepo::AcceptSettleCode(table::TVyxView*, TVyxRecord* Row, bool& Accept) {
  // The clearing type counts only while the full list is shown; otherwise this filter refuses
  // nothing.
  Accept = Accept && (!fShowAllSettleCodes || table::AsString(Row, "CLEARINGTYPE") == QLatin1String("C"));
}

void TdlgTransRfqCcpRepo::FormCreate() {
  CreateCommon();
  fHandler->SetupCcpBoards(frmSec, false);
  frmSec->SetShowExternalSecurities(true);
  frmTrdAcc->TrdAccOnAccept = rtl::MakeDelegate(fHandler, &TRfqEnterDialogHandler::AcceptOtherAccount);
  frmRepoValue->SetParamName(QStringLiteral("QUOTEVAL"));
  // A transaction that carries the discount takes the value instead of the
  // quantity.
  const bool discount = HasTransactionField(QStringLiteral("DISCOUNT"));
  frmRepoValue->SetCompatibleWithQty(discount);
  if (discount) frmQty->SetRequireValue(transactions::rvAny);
  TRfqEnterDialogHandler::SetupCcpRepoInfoFrame(frmCcpRepoInfo, discount);
  frmSettleCode->SetOnAccept(rtl::MakeDelegate(this, &TdlgTransRfqCcpRepo::AcceptSettleCode));
  ShapeTabs(QStringLiteral("Buy/Sell"), QStringLiteral("Sell/Buy"), 0);
  TdlgTransRfqCcpBase::FormCreate();
}

TdlgTransRfqCcpDeposit::TdlgTransRfqCcpDeposit(const transactions::TTransactionDialogArgs& Args)
    : TdlgTransRfqCcpBase(Args, kTransQuoteRepoCcp) {
  SetCaption(QStringLiteral("Enter RFQ for Deposit in CCP"));
  frmValue = CreateDepositValueFrame(nullptr);
  frmRepo2 = TRfqEnterDialogHandler::CreateRepo2Frame(&TRfqEnterDialogHandler::FindComponentClassFixedRepo, BuySell);
  int y = Stack({frmSec, frmSettleCode}, 8, 34);
  Repo1 = NewGroup(BuySell, "Repo1", QStringLiteral(" REPO trade first part "));
  y = Group(Repo1, {frmValue, frmQty}, y);
  y = Stack({frmTrdAcc, frmRepo2, frmRfqParams}, 8, y);
  PlaceButtons(y);
  HideStoredControls();
}

TdlgTransRfqCcpDeposit::~TdlgTransRfqCcpDeposit() = default;

void TdlgTransRfqCcpDeposit::AcceptSettleCode(table::TVyxView*, TVyxRecord* Row, bool& Accept) {
  Accept = Accept && table::AsString(Row, "SETTLECODE") != QLatin1String("T0");
}

void TdlgTransRfqCcpDeposit::FormCreate() {
  CreateCommon();
  fHandler->SetupCcpBoards(frmSec, true);
  // Limits the choice to the RFQ securities; SecurityChanged then looks up the asset row of the
  // chosen one.
  frmSec->SecurityFilter()->Put(QStringLiteral("SYS_EXTERNALSECURITY"), Variant(QStringLiteral("RFQ")));
  frmSec->SetShowExternalSecurities(true);
  frmTrdAcc->TrdAccOnAccept = rtl::MakeDelegate(fHandler, &TRfqEnterDialogHandler::AcceptDepositAccount);
  frmValue->SetParamName(QStringLiteral("QUOTEVAL"));
  frmValue->SetRequireValue(transactions::rvNotNullOrZero);
  frmSettleCode->SetOnAccept(rtl::MakeDelegate(this, &TdlgTransRfqCcpDeposit::AcceptSettleCode));
  // A new deposit is entered on the sell side, so the buy tab goes; ShapeTabs keeps it when
  // accepting or editing a counterparty's.
  ShapeTabs(QStringLiteral("Buy/Sell"), QStringLiteral("Sell/Buy"), u'B');
  TdlgTransRfqCcpBase::FormCreate();
}

void TdlgTransRfqCcpDeposit::GatherParams(table::TVyxParams* Params) {
  // The inherited call comes first because it fills Params; a delete before it could not remove a
  // QUANTITY gathered afterwards.
  TdlgTransRfqCcpBase::GatherParams(Params);
  // The value is the request; a quantity derived from it is not sent.
  Params->Delete(QStringLiteral("QUANTITY"));
}

// ---- Deposit withdrawal ----

TdlgTransRfqCcpDepositWd::TdlgTransRfqCcpDepositWd(const transactions::TTransactionDialogArgs& Args)
    : TdlgTransRfqBase(Args, kTransQuoteRepoCcp) {
  SetCaption(QStringLiteral("Enter RFQ for Deposit Withdrawal"));
  // The security follows the chosen deposit: its frame is never shown.
  frmSec->setVisible(false);
  frmDepositNo = new TfrmTransElemDepositNo(BuySell);  // owned by the tab control
  frmValue = CreateDepositValueFrame(nullptr);
  frmValue->DepositValue->setText(QStringLiteral("Withdr. value:"));
  frmRepo2 = TRfqEnterDialogHandler::CreateRepo2Frame(nullptr, BuySell);
  frmRepo2->Repo2->setTitle(QStringLiteral(" Deposit withdrawal trade second part "));
  frmRepo2->RepoTerm->setText(QStringLiteral("Withdr. term, days:"));
  frmRepo2->Repo2Info->setVisible(false);
  frmRepo2->SettleDate2->setVisible(false);
  lbSecBoard = new QLabel(QStringLiteral("Board:"), BuySell);  // owned by the tab control
  lbSecBoard->setObjectName(QStringLiteral("lbSecBoard"));
  lbSecBoard->resize(405, 17);
  int y = Stack({frmDepositNo, lbSecBoard, frmSettleCode}, 8, 34);
  Repo1 = NewGroup(BuySell, "Repo1", QStringLiteral(" Deposit withdrawal trade first part "));
  lbSettleDate1 = new QLabel(QStringLiteral("Withdrawal date:"), nullptr);
  lbSettleDate1->setObjectName(QStringLiteral("lbSettleDate1"));
  lbSettleDate1->resize(405, 17);
  y = Group(Repo1, {lbSettleDate1, frmValue, frmQty}, y);
  y = Stack({frmTrdAcc, frmRepo2, frmRfqParams}, 8, y);
  PlaceButtons(y);
  HideStoredControls();
  // The designed texts, kept before any value fills their labels.
  sSettleDate1Prompt = lbSettleDate1->text();
  sSecBoardPrompt = lbSecBoard->text();
}

TdlgTransRfqCcpDepositWd::~TdlgTransRfqCcpDepositWd() = default;

void TdlgTransRfqCcpDepositWd::AcceptSettleCode(table::TVyxView*, TVyxRecord* Row, bool& Accept) {
  Accept = Accept && table::AsString(Row, "SETTLECODE") == QLatin1String("Y0");
}

void TdlgTransRfqCcpDepositWd::FormCreate() {
  CreateCommon();
  fHandler->SetupCcpBoards(frmSec, true);
  frmTrdAcc->TrdAccOnAccept = rtl::MakeDelegate(fHandler, &TRfqEnterDialogHandler::AcceptDepositAccount);
  frmValue->SetParamName(QStringLiteral("QUOTEVAL"));
  frmValue->SetRequireValue(transactions::rvNotNull);
  frmSettleCode->SetOnAccept(rtl::MakeDelegate(this, &TdlgTransRfqCcpDepositWd::AcceptSettleCode));
  // A withdrawal buys back: "Place" only when accepting or editing a counterparty's.
  BuySellTabs->setTabText(0, QStringLiteral("Withdraw"));
  BuySellTabs->setTabText(1, QStringLiteral("Place"));
  // The texts had to go on before this move, while index 0 was still buy. Now Place is at 0 and
  // Withdraw at 1, so index 1 is selected and removing tab 0 leaves Withdraw alone.
  BuySellTabs->moveTab(1, 0);
  BuySellTabs->setCurrentIndex(1);
  if (Mode() != transactions::dmAccept && Mode() != transactions::dmCpEdit) BuySellTabs->removeTab(0);
  TdlgTransRfqBase::FormCreate();
  SettingsChanged();
  UpdateLabels();
}

void TdlgTransRfqCcpDepositWd::SettingsChanged() {
  TdlgTransRfqBase::SettingsChanged();
  if (lbSecBoard) ColorInfoLabel(lbSecBoard);
}

void TdlgTransRfqCcpDepositWd::FollowDeposit() {
  TVyxRecord* deposit = frmDepositNo->Deposit();
  // Without a deposit the security is cleared, except in accept mode, where the one already shown
  // has to stay.
  if (frmSec->lcSec && (deposit || Mode() != transactions::dmAccept))
    frmSec->lcSec->SetKeyValue(deposit ? deposit->GetDataN(QStringLiteral("SECCODE")) : Variant());
}

void TdlgTransRfqCcpDepositWd::DisplayParams(table::TVyxParams* Params) {
  TdlgTransRfqBase::DisplayParams(Params);
  // Needs the parameters already displayed by the inherited call above. The account comes last and
  // is taken from BANKACCID of the parameters, not from the deposit.
  FollowDeposit();
  TdlgBaseDeposit::DisplayTrdAcc(Mode(), frmTrdAcc->lcTrdAcc,
                                 Params ? Params->Get(QStringLiteral("BANKACCID")) : Variant());
}

void TdlgTransRfqCcpDepositWd::FrameChanged(QObject* Frame, QObject* Control) {
  TdlgTransRfqBase::FrameChanged(Frame, Control);
  if (Frame == frmDepositNo) {
    TVyxRecord* deposit = frmDepositNo->Deposit();
    // The order runs from the general to the particular: the currency limits the boards, a board
    // is picked from those left, and the deposit's security is set last, when the board is
    // settled.
    frmSec->BoardsFilter()->Put(QStringLiteral("CURRCODE"),
                                deposit ? deposit->GetDataN(QStringLiteral("CURRENCYID")) : Variant());
    SelectFirstBoard(frmSec);
    FollowDeposit();
    // While the dialog is still initializing, the account is left to DisplayParams, which shows
    // the one in the parameters.
    if (!Initializing())
      TdlgBaseDeposit::DisplayTrdAcc(Mode(), frmTrdAcc->lcTrdAcc, TdlgBaseDeposit::GetDepositTrdAcc(deposit));
  }
  // These three frames feed the labels: the deposit gives the security, the settlement code the
  // date and the REPO frame the term.
  if (Frame == frmDepositNo || Frame == frmSettleCode || Frame == frmRepo2) UpdateLabels();
}

void TdlgTransRfqCcpDepositWd::UpdateLabels() {
  TVyxRecord* settle = frmSettleCode->lcSettleCode ? frmSettleCode->lcSettleCode->CurrentRow() : nullptr;
  // 0 stands for no date and empties the label; otherwise it reads as the kept prompt, a space and
  // the date.
  fSettleDate1 = settle ? table::AsDate(settle, "SETTLEDATE") : 0;
  lbSettleDate1->setText(fSettleDate1 == 0 ? QString()
                                           : rtl::Format(QStringLiteral("%s %s"), sSettleDate1Prompt,
                                                         rtl::DateToStr(fSettleDate1)));
  const bool term = frmRepo2->lcTerm && HasValue(frmRepo2->lcTerm->KeyValue());
  TVyxRecord* sec = CurrentSecRow();
  lbSecBoard->setText(term && sec ? rtl::Format(QStringLiteral("%s %s"), sSecBoardPrompt,
                                                table::AsString(sec, "SECBOARD.TEXT"))
                                  : QString());
}

void TdlgTransRfqCcpDepositWd::GatherParams(table::TVyxParams* Params) {
  TdlgTransRfqBase::GatherParams(Params);
  // QUANTITY is removed after the inherited call has gathered the parameters. That call also has
  // to come before EXTREF is set, since DEPOSITNO is read back from Params.
  Params->Delete(QStringLiteral("QUANTITY"));
  // The withdrawn deposit travels in EXTREF.
  Params->Put(QStringLiteral("EXTREF"), Params->Get(QStringLiteral("DEPOSITNO")));
}

// ---- Registration ----

void RegisterRfqDialogs() {
  // A dialog is opened by its class name, so a new one needs a line here besides its choice in
  // RfqEntryDialogClass.
  transactions::RegisterHBDialog<TdlgTransRfqRequest>(kRfqRequestDialog);
  transactions::RegisterHBDialog<TdlgTransRfqExtRepo>(kRfqExtRepoDialog);
  transactions::RegisterHBDialog<TdlgTransRfqCredit>(kRfqCreditDialog);
  transactions::RegisterHBDialog<TdlgTransRfqCcpRepo>(kRfqCcpRepoDialog);
  transactions::RegisterHBDialog<TdlgTransRfqCcpDeposit>(kRfqCcpDepositDialog);
  transactions::RegisterHBDialog<TdlgTransRfqCcpDepositWd>(kRfqCcpDepositWdDialog);
}

}  // namespace quotes
