/*
 * Runs the two dialogs that withdraw part of a deposit, one by order and one by negotiated deal.
 * The chosen deposit drives the rest: its security, currency and bank account pass into a hidden
 * security frame, the board or term choice and the account combo, and the info labels follow. The
 * shared base handles the refusal caused by an active negotiated deal: it offers to withdraw that
 * deal, waits out a minimum delay and submits the dialog's parameters again. fState tells it which
 * of these submissions a completion belongs to. RegisterDepositDialogs supplies the texts of the
 * prompts, so it has to run before a dialog shows one.
 */
#include "quotes/deposit_dialogs.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>

#include "connection/library/jobs.h"
#include "connection/session/facade.h"
#include "controls/edit/lookup_combo.h"
#include "elements/chooser_frames.h"
#include "elements/client_code_frame.h"
#include "elements/firm_frames.h"
#include "elements/instrument_frames.h"
#include "elements/order_option_frames.h"
#include "elements/price_limit_frames.h"
#include "elements/reference_frames.h"
#include "forms/task_dialog.h"
#include "foundation/text/message_catalogue.h"
#include "marketdata/description/iface.h"
#include "marketdata/reference/accessors.h"
#include "quotes/deposit_frames.h"
#include "quotes/deposit_storage.h"
#include "quotes/deposit_terms.h"
#include "rtl/date_time.h"
#include "rtl/format.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_filter.h"
#include "table/view_storage.h"
#include "transactions/order_type_frames.h"
#include "transactions/quantity_frames.h"
#include "transactions/security_frame.h"

namespace quotes {

using rtl::Variant;
using table::TVyxRecord;
using transactions::TDialogMode;

namespace {

const QString kTransOrder = QStringLiteral("aux:CCP_REPO_DEPOSIT_ORDER");
const QString kTransNegdeal = QStringLiteral("aux:CCP_REPO_DEPOSIT_NEGDEAL");
const QString kWdNegdeal = QStringLiteral("WD_NEGDEAL");
// The CCP REPO order and negotiated-deal methods of a board.
constexpr int64_t kOrderMethods = 3;
// Single bits, 1 << 20 here and 1 << 21 below, so they can be matched against a board's methods
// with mmAnyBitSet.
constexpr int64_t kCcpRepoOrders = 1048576;
constexpr int64_t kCcpRepoNegdeals = 2097152;

// Looks the text up at the call, not at start-up, so a value set later in the catalogue is still
// picked up.
QString Text(const char* Key) { return foundation::ConstText(QString::fromLatin1(Key)); }

// Date 0 means no date and gives an empty string, which makes ShowPrompt blank the whole label
// instead of leaving a prompt with nothing after it.
QString DateText(double Date) { return Date == 0 ? QString() : rtl::DateToStr(Date); }

// "%s %s" of a prompt and a value, nothing without the value.
void ShowPrompt(QLabel* Label, const QString& Prompt, const QString& Value) {
  // The two-argument arg fills both places in one pass, so a "%1" inside the prompt or the value
  // is not itself replaced.
  Label->setText(Value.isEmpty() ? QString() : QStringLiteral("%1 %2").arg(Prompt, Value));
}

// Info labels take the theme's colour of info texts.
void ColorInfoLabel(QLabel* Label) {
  QPalette palette = Label->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(transactions::InfoLabelColor()));
  Label->setPalette(palette);
}

// Milliseconds since the first call, which itself returns about 0. The value has no meaning as a
// time of day; callers may only subtract two readings.
int64_t DefaultTicks() {
  static QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return clock.elapsed();
}

QLabel* NewLabel(QWidget* Parent, const char* Name, const QString& Text, int X, int Y, int W) {
  auto* label = new QLabel(Text, Parent);  // owned by Parent
  label->setObjectName(QString::fromLatin1(Name));
  label->setGeometry(X, Y, W, 17);
  return label;
}

// A plain widget with a caption label 17 pixels high. Callers place their frames from y = 20 down
// and add the gaps to the height they pass in, since nothing here lays out the contents.
QWidget* NewGroup(QWidget* Parent, const char* Name, const QString& Title, int X, int Y, int W, int H) {
  auto* box = new QWidget(Parent);  // owned by Parent
  box->setObjectName(QString::fromLatin1(Name));
  box->setGeometry(X, Y, W, H);
  auto* caption = new QLabel(Title, box);  // owned by the group
  caption->setObjectName(QStringLiteral("Caption"));
  caption->setGeometry(0, 0, W, 17);
  return box;
}

// Tab 0 is "Withdraw" (a buy), tab 1 "Place" (a sell), shown Place first;
// a withdrawal offers only its own tab unless the dialog accepts or edits a
// counterparty's deal.
void ShapeTabs(QTabBar* Tabs, TDialogMode Mode) {
  Tabs->setTabText(0, QStringLiteral("Withdraw"));
  Tabs->setTabText(1, QStringLiteral("Place"));
  Tabs->moveTab(1, 0);
  if (Mode != transactions::dmAccept && Mode != transactions::dmCpEdit) {
    // After the move index 0 is Place and index 1 is Withdraw. Selecting 1 and then removing 0
    // leaves Withdraw as the one tab, back at index 0; the selection comes first so that the
    // removed tab is not the current one.
    Tabs->setCurrentIndex(1);
    Tabs->removeTab(0);
  }
}

// The tab control ends at Bottom: the buttons go below it and the dialog
// takes their height.
void PlaceButtons(transactions::TdlgBaseHBBuySell* Dialog, int Bottom) {
  // With Bottom = 300 the tab control covers y 8 to 308, the panel takes 274 pixels below the 26
  // of the tabs, the buttons stand at 316 and the dialog is 352 high.
  Dialog->BuySell->setGeometry(8, 8, 421, Bottom);
  Dialog->BuySellPanel->setGeometry(0, 26, 421, Bottom - 26);
  const int buttons = Bottom + 16;
  Dialog->Ok()->move(8, buttons);
  Dialog->Again->move(196, buttons);
  Dialog->Cancel()->move(364, buttons);
  Dialog->resize(444, buttons + 36);
}

// Without a manager, a market or its account types table the answer is false, so no account is
// accepted until the reference data is there.
bool IsDepositAccount(connection::TIvraManager* Manager, TVyxRecord* Row) {
  marketdata::TZarelIface* market = Manager ? Manager->Market() : nullptr;
  marketdata::TTrdAccTypesTable* types = market ? market->TrdAccTypes() : nullptr;
  table::TVyxColumn* type = Row ? Row->Table()->Columns()->Find(QStringLiteral("TRDACCTYPE")) : nullptr;
  return types && types->IsDepositAccount(Row, type);
}

}  // namespace

// ---- TdlgBaseDeposit ----

std::function<int64_t()> TdlgBaseDeposit::TickCount = [] { return DefaultTicks(); };

TdlgBaseDeposit::TdlgBaseDeposit(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHBBuySell(Args) {}

TdlgBaseDeposit::~TdlgBaseDeposit() = default;

bool TdlgBaseDeposit::RepeatPending() const { return fRepeatTimer && fRepeatTimer->isActive(); }

// Can be called with no timer set, as deleting a null pointer does nothing. The pointer must be
// cleared here because RepeatPending and the next call read it.
void TdlgBaseDeposit::CancelRepeat() {
  delete fRepeatTimer;
  fRepeatTimer = nullptr;
}

// A repeat still waiting for its delay is dropped before the inherited close, so a closed dialog
// does not submit the deal again.
void TdlgBaseDeposit::closeEvent(QCloseEvent* Event) {
  CancelRepeat();
  TdlgBaseHBBuySell::closeEvent(Event);
}

// True for a deal found in NEGDEALS by number, entered by the user's firm and with status "O". A
// missing store, table or deal gives false, and so does an empty user firm, which would otherwise
// match a deal whose FIRMID is empty too.
bool TdlgBaseDeposit::IsOwnActiveDeal(int64_t DealNo) const {
  table::TVyxTable* deals = Store() ? Store()->Tables()->FindTable(QStringLiteral("NEGDEALS")) : nullptr;
  TVyxRecord* deal = deals ? deals->Records()->Find({Variant(DealNo)}) : nullptr;
  const QString firm = UserFirmID();
  return deal && !firm.isEmpty() && table::AsString(deal, "FIRMID") == firm &&
         table::AsString(deal, "STATUS") == QLatin1String("O");
}

QString TdlgBaseDeposit::UserFirmID() const { return Manager() ? Manager()->FirmID() : QString(); }

// Returns the number of the deal that caused the refusal, or 0 when the job is not an execute job,
// succeeded, has no reply or was refused with another code. FromText tells the caller that the
// number did not come from a numeric ON parameter.
int64_t TdlgBaseDeposit::BlockingDeal(connection::TZarelJob* Job, bool& FromText) const {
  FromText = false;
  auto* execute = dynamic_cast<connection::TZarelExecuteJob*>(Job);
  if (!execute || Job->Success() || !execute->HasReply() || execute->Reply()->MsgCode() != kActiveNegdealCode) return 0;
  const QString on = execute->Reply()->GetParam(QStringLiteral("ON"));
  bool whole = false;
  on.toLongLong(&whole);
  // An ON of "4711" parses and leaves FromText false; an empty or mixed ON sets it, which brings
  // in the ownership check below and the extra line with the number in the question.
  FromText = !whole;
  const int64_t deal = RefusalDealNumber(on, connection::TrimErrorPrefix(Job->ErrorMsg()));
  // Besides values below 1, a number equal to the refusal code is dropped: the message text can
  // contain the code itself, which is not a deal.
  if (deal < 1 || deal == kActiveNegdealCode) return 0;
  // A number read from free text is taken only for a deal the user's own
  // firm has open: the text must not make us withdraw someone else's deal.
  if (FromText && !IsOwnActiveDeal(deal)) return 0;
  return deal;
}

// Steps through dosFirstAttempt, dosWdNegdeal and dosSecondAttempt. The question is asked for a
// first attempt only, so a repeat refused for the same reason goes to the inherited handler
// instead of starting another round.
void TdlgBaseDeposit::TransactionCompleted(QObject* Sender, connection::TZarelJob* Job) {
  if (fState == dosFirstAttempt) {
    bool fromText = false;
    if (const int64_t deal = BlockingDeal(Job, fromText)) {
      QString question = Text("DepConfirmWdNegdeal");
      if (fromText) question += QStringLiteral("\n") + rtl::Format(Text("DepWdNegdealNumber"), QString::number(deal));
      const int answer =
          forms::TaskMessageDlgFor(this, connection::TrimErrorPrefix(Job->ErrorMsg()), forms::mtWarning,
                                   {forms::mrYes, forms::mrNo}, 0, forms::mrNo, nullptr, question);
      // The refusal was already shown as the message of the question, so No ends the transaction
      // without passing the job to the inherited handler.
      if (answer != forms::mrYes) {
        TransactionDone(false);
        return;
      }
      if (auto* paramed = dynamic_cast<connection::TZarelParamedJob*>(Job); paramed && paramed->Params())
        paramed->Params()->Put(QStringLiteral("FORCE"), Variant(QStringLiteral("Y")));
      // Both are set before the withdrawal is submitted, so its completion finds the right state
      // and the measured delay includes the time the withdrawal takes.
      fState = dosWdNegdeal;
      fFirstAttemptTime = TickCount();
      table::TVyxParams params;
      params.Add(QStringLiteral("DEALNO"), Variant(deal));
      try {
        SubmitTransaction(kWdNegdeal, &params, false);
      } catch (...) {
        // If the withdrawal cannot be submitted no completion will follow, so the state goes back
        // and the transaction is ended here before the exception passes on; otherwise the dialog
        // would stay in the middle of the sequence.
        fState = dosFirstAttempt;
        TransactionDone(false);
        throw;
      }
      return;
    }
  } else if (fState == dosWdNegdeal && Job->Success()) {
    fState = dosSecondAttempt;
    const int64_t waited = TickCount() - fFirstAttemptTime;
    // The delay counts from the user's Yes, not from the end of the withdrawal. A withdrawal that
    // took 300 ms leaves kRepeatDelayMs - 300 on the timer, and one that took the full delay or
    // longer is followed by the repeat at once.
    if (waited >= kRepeatDelayMs) {
      Repeat();
      return;
    }
    CancelRepeat();
    fRepeatTimer = new QTimer(this);  // owned by the dialog; closing cancels it
    fRepeatTimer->setObjectName(QStringLiteral("RepeatTimer"));
    fRepeatTimer->setSingleShot(true);
    connect(fRepeatTimer, &QTimer::timeout, this, [this] { Repeat(); });
    fRepeatTimer->start(int(kRepeatDelayMs - waited));
    return;
  }
  // Reached by a first attempt with no blocking deal, by a failed withdrawal and by the result of
  // the repeat. The state is reset before the inherited handler runs, so the next submission
  // counts as a first attempt again.
  fState = dosFirstAttempt;
  TdlgBaseHBBuySell::TransactionCompleted(Sender, Job);
}

// Runs in state dosSecondAttempt, directly or from the timer. The parameters are gathered anew, so
// what the user changed in the frames during the wait is sent as well.
void TdlgBaseDeposit::Repeat() {
  CancelRepeat();
  // The repeat is what the frames show now, without FORCE.
  table::TVyxParams params;
  GatherParams(&params);
  try {
    SubmitTransaction(TransactionName().isEmpty() ? DefaultTransName() : TransactionName(), &params, false);
  } catch (...) {
    fState = dosFirstAttempt;
    TransactionDone(false);
    throw;
  }
}

// Selects the first account in the list that has the given bank account, in enter mode only. With
// rows B1, B2, B2 and B2 wanted, the second row is taken; if the third was already current it
// stays, so a choice among accounts of the same bank account is kept. No match leaves the combo as
// it is.
void TdlgBaseDeposit::DisplayTrdAcc(TDialogMode Mode, controls::TVyxLookupCombo* TrdAccLookup,
                                    const Variant& BankAccID) {
  if (Mode != transactions::dmEnter || !TrdAccLookup || !HasValue(BankAccID)) return;
  TVyxRecord* current = TrdAccLookup->CurrentRow();
  if (current && table::AsString(current, "BANKACCID") == BankAccID.ToString()) return;
  table::TVyxView* list = TrdAccLookup->ListSource();
  if (!list) return;
  for (int i = 0; i < list->Records()->Count(); ++i) {
    TVyxRecord* row = list->Records()->GetItem(i);
    if (table::AsString(row, "BANKACCID") != BankAccID.ToString()) continue;
    TrdAccLookup->SetKeyValue(row->GetDataN(TrdAccLookup->KeyField()));
    return;
  }
}

// Can only narrow the choice: a row already refused stays refused even when it is a deposit
// account. Both dialogs bind this one method to their account frames.
void TdlgBaseDeposit::AcceptDepositAccount(table::TVyxView*, TVyxRecord* Row, bool& Accept) {
  Accept = Accept && IsDepositAccount(Manager(), Row);
}

// A null result, for no deposit or a table without BANKACCID, makes DisplayTrdAcc return without
// touching the selected account.
Variant TdlgBaseDeposit::GetDepositTrdAcc(TVyxRecord* DepositRow) {
  if (!DepositRow || !DepositRow->Table()->Columns()->Find(QStringLiteral("BANKACCID"))) return Variant();
  return DepositRow->GetDataN(QStringLiteral("BANKACCID"));
}

// ---- TdlgTransDepositOrder ----

TdlgTransDepositOrder::TdlgTransDepositOrder(const transactions::TTransactionDialogArgs& Args)
    : TdlgBaseDeposit(Args) {
  SetCaption(QStringLiteral("Enter Order for Deposit Withdrawal"));
  frmSec = new transactions::TfrmTransElemSec(BuySell);  // owned by the tab control
  // The user does not pick a security here. The hidden frame is filled from the deposit and the
  // term, and its current row supplies the settlement dates.
  frmSec->setVisible(false);
  int y = 34;
  frmDepositNo = new TfrmTransElemDepositNo(BuySell);  // owned by the tab control
  frmDepositNo->move(8, y);
  y += frmDepositNo->height() + 6;
  Term = NewLabel(BuySell, "Term", QStringLiteral("Withdr.term:"), 8, y + 4, 80);
  lcTerm = new controls::TVyxLookupCombo(BuySell);  // owned by the tab control
  lcTerm->setObjectName(QStringLiteral("lcTerm"));
  lcTerm->setGeometry(92, y, 140, 23);
  lcTerm->SetKeyField(QStringLiteral("SECBOARD"));
  lcTerm->SetListFields(QStringLiteral("REPOTERMNAME;SETTLEDATE2"));
  lcTerm->SetStyle(controls::lcsDropDownList);
  lcTerm->OnChange = [this](controls::TCustomVyxLookupCombo*) { lcTermChange(); };
  lbSecBoard = NewLabel(BuySell, "lbSecBoard", QStringLiteral("Board:"), 240, y + 4, 180);
  y += 30;
  frmTrdAcc = new elements::TfrmTransElemTrdAccGroup(BuySell);  // owned by the tab control
  frmTrdAcc->move(8, y);
  y += frmTrdAcc->height() + 6;
  // Created without a parent because the group's height is computed from the frame's; the frame is
  // handed to the group right after that. The second group below is built the same way.
  frmQty = new transactions::TfrmTransElemQtyA(nullptr);
  Repo1 = NewGroup(BuySell, "Repo1", QStringLiteral(" Deposit withdrawal trade first part "), 8, y, 405,
                   frmQty->height() + 22);
  frmQty->setParent(Repo1);  // owned by the group
  frmQty->move(0, 20);
  lbSettleDate1 = NewLabel(Repo1, "lbSettleDate1", QStringLiteral("Withdrawal date:"), 240, 0, 165);
  y += Repo1->height() + 6;
  frmRate = new TfrmTransElemDepositRate(nullptr);
  frmValue = CreateDepositValueFrame(nullptr);
  Repo2 = NewGroup(BuySell, "Repo2", QStringLiteral(" Deposit withdrawal trade second part "), 8, y, 405,
                   frmRate->height() + frmValue->height() + 26);
  frmRate->setParent(Repo2);  // owned by the group
  frmRate->move(0, 20);
  frmRate->Price->setText(QStringLiteral("Rate, %:"));
  frmValue->setParent(Repo2);  // owned by the group
  frmValue->move(0, 24 + frmRate->height());
  frmValue->DepositValue->setText(QStringLiteral("Withdr. value:"));
  lbSettleDate2 = NewLabel(Repo2, "lbSettleDate2", QStringLiteral("Return date:"), 240, 0, 165);
  y += Repo2->height() + 6;
  frmImmCancel = new elements::TfrmTransElemImmCancel(BuySellPanel);  // owned by the panel
  frmImmCancel->setVisible(false);
  frmMktLimit = new transactions::TfrmTransElemMktLimit(BuySellPanel);  // owned by the panel
  frmMktLimit->setVisible(false);
  frmSplitFlag = new elements::TfrmTransElemSplitFlag(BuySellPanel);  // owned by the panel
  frmSplitFlag->setVisible(false);
  PlaceButtons(this, y);
  // The designed texts, kept before any prompt fills its label.
  fSettleDate1Prompt = lbSettleDate1->text();
  fSettleDate2Prompt = lbSettleDate2->text();
  fSecBoardPrompt = lbSecBoard->text();
}

TdlgTransDepositOrder::~TdlgTransDepositOrder() {
  // The combo is a child widget and outlives this body, so it must let go of the terms view before
  // the view is freed. The filter, a member, is destroyed only after that.
  lcTerm->SetListSource(nullptr);
  if (fTerms) table::TVyxItem::Free(fTerms);
}

QString TdlgTransDepositOrder::DefaultTransName() { return kTransOrder; }

QString TdlgTransDepositOrder::ConfirmPrompt() { return Text("DepConfirmOrder"); }

void TdlgTransDepositOrder::FormCreate() {
  SetTransactionName(kTransOrder);
  frmSec->OrderMethods().Add(kOrderMethods, foundation::mmAnyBitSet);
  frmSec->OrderMethods().Add(kCcpRepoOrders, foundation::mmAnyBitSet);
  frmSec->SecurityFilter()->Put(QStringLiteral("MARKETID"), Variant(QStringLiteral("GCDP")));
  frmQty->SetRequireValue(transactions::rvAny);
  frmValue->SetParamName(QStringLiteral("VALUE"));
  frmValue->SetRequireValue(transactions::rvNotNullOrZero);
  frmRate->SetRequireValue(transactions::rvNotNull);
  frmRate->SetValueParamName(QStringLiteral("REPORATE"));
  frmRate->SetHideLast(true);
  frmTrdAcc->SetTrdAccName(QStringLiteral("TRDACCID"));
  frmTrdAcc->TrdAccOnAccept = rtl::MakeDelegate<TdlgBaseDeposit>(this, &TdlgBaseDeposit::AcceptDepositAccount);
  ShapeTabs(BuySellTabs, Mode());
  frmImmCancel->SetKeepRemainderEnabled(false);
  // Loads the terms before the inherited FormCreate. fTerms is still null here, so this call
  // builds the list even when there is no deposit or security yet and both keys are empty.
  CheckTerms();
  TdlgBaseDeposit::FormCreate();
  SettingsChanged();
  UpdatePrompts();
}

void TdlgTransDepositOrder::SettingsChanged() {
  TdlgBaseDeposit::SettingsChanged();
  for (QLabel* label : {lbSettleDate1, lbSettleDate2, lbSecBoard}) ColorInfoLabel(label);
}

// Takes security code and currency from the deposit, else from the current security, else leaves
// both null. The list is rebuilt only when one of them differs as text or there is no list, so an
// unchanged deposit keeps the chosen term.
void TdlgTransDepositOrder::CheckTerms() {
  TVyxRecord* deposit = frmDepositNo->Deposit();
  Variant code, currency;
  if (deposit) {
    code = deposit->GetDataN(QStringLiteral("SECCODE"));
    currency = deposit->GetDataN(QStringLiteral("CURRENCYID"));
  } else if (TVyxRecord* sec = CurrentSecRow()) {
    code = sec->GetDataN(QStringLiteral("SECCODE"));
    currency = sec->GetDataN(QStringLiteral("CURRENCYID"));
  }
  if (code.ToString() != fSecCode.ToString() || currency.ToString() != fCurrencyID.ToString() || !fTerms)
    UpdateTerms(code, currency);
}

void TdlgTransDepositOrder::UpdateTerms(const Variant& SecCode, const Variant& CurrencyID) {
  fSecCode = SecCode;
  fCurrencyID = CurrencyID;
  // The order matters: detach the combo, free the view, then drop the filter that came with it.
  // Without a storage instance fTerms stays null, and the next CheckTerms tries again.
  lcTerm->SetListSource(nullptr);
  if (fTerms) table::TVyxItem::Free(fTerms);
  fTerms = nullptr;
  fTermsFilter.reset();
  if (TDepositStorage* storage = TDepositStorage::Instance()) fTerms = storage->SuitableBoards(SecCode, CurrencyID, fTermsFilter);
  lcTerm->SetListSource(fTerms);
  SelectBoard();
}

// Keeps the chosen term, or takes the first one when none is chosen, and copies its board to the
// hidden security frame. With no key and terms for boards A and B, both combos end on A; with no
// terms the frame's board is cleared.
void TdlgTransDepositOrder::SelectBoard() {
  Variant board = lcTerm->KeyValue();
  if (!HasValue(board) && fTerms && fTerms->Records()->Count() > 0)
    board = fTerms->Records()->GetItem(0)->GetDataN(QStringLiteral("SECBOARD"));
  // Setting the key can come back here through lcTermChange. The second pass finds the key equal
  // to the board and does not set it again, which ends the recursion.
  if (HasValue(board) && lcTerm->KeyValue().ToString() != board.ToString()) lcTerm->SetKeyValue(board);
  if (frmSec->lcBoard) frmSec->lcBoard->SetKeyValue(HasValue(board) ? board : Variant());
}

void TdlgTransDepositOrder::UpdatePrompts() {
  TVyxRecord* sec = CurrentSecRow();
  TVyxRecord* term = HasValue(lcTerm->KeyValue()) ? lcTerm->CurrentRow() : nullptr;
  fSettleDate1 = sec ? table::AsDate(sec, "SETTLEDATE1") : 0;
  // The return date depends on the term as well as the security, while the withdrawal date needs
  // just the security. A missing row gives 0 and so an empty label.
  fSettleDate2 = sec && term ? table::AsDate(sec, "SETTLEDATE2") : 0;
  ShowPrompt(lbSettleDate1, fSettleDate1Prompt, DateText(fSettleDate1));
  ShowPrompt(lbSettleDate2, fSettleDate2Prompt, DateText(fSettleDate2));
  ShowPrompt(lbSecBoard, fSecBoardPrompt, term ? table::AsString(term, "SECBOARD.TEXT") : QString());
}

void TdlgTransDepositOrder::lcTermChange() {
  SelectBoard();
  UpdatePrompts();
}

void TdlgTransDepositOrder::SecurityChanged(TVyxRecord* SecRow) {
  TdlgBaseDeposit::SecurityChanged(SecRow);
  // The security can change while the dialog is still being set up; FormCreate calls UpdatePrompts
  // itself at its end.
  if (ControlsInitialized()) UpdatePrompts();
}

void TdlgTransDepositOrder::DisplayParams(table::TVyxParams* Params) {
  TdlgBaseDeposit::DisplayParams(Params);
  // The inherited display has set the deposit by now, and the term list has to match it before the
  // board from the parameters is selected in it.
  CheckTerms();
  // Without a board in the parameters the term is cleared too: its change
  // selects the first term again and gives the hidden security frame, which
  // the inherited display left without a board, the term's board.
  lcTerm->SetKeyValue(Params ? Params->Get(QStringLiteral("SECBOARD")) : Variant());
  TVyxRecord* deposit = frmDepositNo->Deposit();
  if (frmSec->lcSec) frmSec->lcSec->SetKeyValue(deposit ? deposit->GetDataN(QStringLiteral("SECCODE")) : Variant());
  DisplayTrdAcc(Mode(), frmTrdAcc->lcTrdAcc, Params ? Params->Get(QStringLiteral("BANKACCID")) : Variant());
}

void TdlgTransDepositOrder::FrameChanged(QObject* Frame, QObject* Control) {
  TdlgBaseDeposit::FrameChanged(Frame, Control);
  // During initialization the deposit's changes are left to DisplayParams, which does the same
  // steps once the parameters are shown.
  if (Frame != frmDepositNo || Initializing()) return;
  CheckTerms();
  TVyxRecord* deposit = frmDepositNo->Deposit();
  if (frmSec->lcSec) frmSec->lcSec->SetKeyValue(deposit ? deposit->GetDataN(QStringLiteral("SECCODE")) : Variant());
  DisplayTrdAcc(Mode(), frmTrdAcc->lcTrdAcc, GetDepositTrdAcc(deposit));
}

void TdlgTransDepositOrder::GatherParams(table::TVyxParams* Params) {
  // Put first so that DEPOSITNO exists even if no frame supplies it. After the inherited gathering
  // this null would overwrite the deposit number.
  Params->Put(QStringLiteral("DEPOSITNO"), Variant());
  TdlgBaseDeposit::GatherParams(Params);
  // Written after the inherited gathering, so the board of the visible term replaces one taken
  // from the hidden frame.
  if (HasValue(lcTerm->KeyValue())) Params->Put(QStringLiteral("SECBOARD"), lcTerm->KeyValue());
}

bool TdlgTransDepositOrder::InputAccepted() {
  return TdlgBaseDeposit::InputAccepted() && HasValue(lcTerm->KeyValue());
}

// ---- TdlgTransDepositNegdeal ----

TdlgTransDepositNegdeal::TdlgTransDepositNegdeal(const transactions::TTransactionDialogArgs& Args)
    : TdlgBaseDeposit(Args) {
  SetCaption(QStringLiteral("Enter Negdeal for Deposit Withdrawal"));
  frmSec = new elements::TfrmTransElemSecSettlA(BuySell);  // owned by the tab control
  frmSec->setVisible(false);
  int y = 34;
  frmDepositNo = new TfrmTransElemDepositNo(BuySell);  // owned by the tab control
  frmDepositNo->move(8, y);
  y += frmDepositNo->height() + 6;
  frmCpFirm = new elements::TfrmTransElemCpFirm(BuySell);  // owned by the tab control
  frmCpFirm->move(8, y);
  lbSecBoard = NewLabel(BuySell, "lbSecBoard", QStringLiteral("Board:"), 240, y + 4, 180);
  y += frmCpFirm->height() + 6;
  frmTrdAcc = new elements::TfrmTransElemTrdAccGroup(BuySell);  // owned by the tab control
  frmTrdAcc->move(8, y);
  y += frmTrdAcc->height() + 6;
  frmMatchRef = new elements::TfrmTransElemMatchRef(BuySell);  // owned by the tab control
  frmMatchRef->move(8, y);
  y += frmMatchRef->height() + 6;
  frmSettleCode = new elements::TfrmTransElemSettleCodeA(nullptr);
  frmSettleCode->SettleDate->setText(QStringLiteral("Withdrawal date:"));
  frmQty = new transactions::TfrmTransElemQtyA(nullptr);
  Repo1 = NewGroup(BuySell, "Repo1", QStringLiteral(" Deposit withdrawal trade first part "), 8, y, 405,
                   frmSettleCode->height() + frmQty->height() + 26);
  frmSettleCode->setParent(Repo1);  // owned by the group
  frmSettleCode->move(0, 20);
  frmQty->setParent(Repo1);  // owned by the group
  frmQty->move(0, 24 + frmSettleCode->height());
  lbSettleDate1 = NewLabel(Repo1, "lbSettleDate1", QStringLiteral("Withdrawal date:"), 240, 0, 165);
  y += Repo1->height() + 6;
  frmRepo2 = new elements::TfrmTransElemRepo2PML(BuySell);  // owned by the tab control
  frmRepo2->move(8, y);
  frmRepo2->Repo2->setTitle(QStringLiteral(" Deposit withdrawal trade second part "));
  frmRepo2->RepoTerm->setText(QStringLiteral("Withdr. term, days:"));
  y += frmRepo2->height() + 6;
  frmValue = CreateDepositValueFrame(BuySell);
  frmValue->move(8, y);
  y += frmValue->height() + 6;
  PlaceButtons(this, y);
  fSettleDate1Prompt = lbSettleDate1->text();
  fSecBoardPrompt = lbSecBoard->text();
}

TdlgTransDepositNegdeal::~TdlgTransDepositNegdeal() = default;

QString TdlgTransDepositNegdeal::DefaultTransName() { return kTransNegdeal; }

QString TdlgTransDepositNegdeal::ConfirmPrompt() { return Text("DepConfirmNegdeal"); }

// The %s takes the deal's number in DisplayParams: number 4711 gives "Accept Negdeal # 4711 for
// Deposit Withdrawal".
void TdlgTransDepositNegdeal::Localize() {
  sAcceptCaption = QStringLiteral("Accept Negdeal # %s for Deposit Withdrawal");
  TdlgBaseDeposit::Localize();
}

void TdlgTransDepositNegdeal::FormCreate() {
  SetTransactionName(kTransNegdeal);
  frmSec->OrderMethods().Add(kCcpRepoNegdeals, foundation::mmAnyBitSet);
  frmSec->SecurityFilter()->Put(QStringLiteral("MARKETID"), Variant(QStringLiteral("GCDP")));
  frmSettleCode->SetOnAccept(table::TVyxAcceptRecordEvent());
  frmQty->SetRequireValue(transactions::rvAny);
  frmValue->SetParamName(QStringLiteral("VALUE"));
  frmValue->SetRequireValue(transactions::rvNotNullOrZero);
  frmRepo2->SetRequireValue(transactions::rvNotNull);
  frmTrdAcc->SetTrdAccName(QStringLiteral("TRDACCID"));
  frmTrdAcc->TrdAccOnAccept = rtl::MakeDelegate<TdlgBaseDeposit>(this, &TdlgBaseDeposit::AcceptDepositAccount);
  ShapeTabs(BuySellTabs, Mode());
  TdlgBaseDeposit::FormCreate();
  for (QLabel* label : {lbSettleDate1, lbSecBoard}) ColorInfoLabel(label);
  UpdateSettlementInfo();
}

// The withdrawal date comes from the selected settlement code. The board is shown only when a repo
// term is chosen and there is a current security; otherwise its label is blank.
void TdlgTransDepositNegdeal::UpdateSettlementInfo() {
  TVyxRecord* settle = frmSettleCode->lcSettleCode ? frmSettleCode->lcSettleCode->CurrentRow() : nullptr;
  fSettleDate1 = settle ? table::AsDate(settle, "SETTLEDATE") : 0;
  ShowPrompt(lbSettleDate1, fSettleDate1Prompt, DateText(fSettleDate1));
  const bool term = frmRepo2->lcTerm && HasValue(frmRepo2->lcTerm->KeyValue());
  TVyxRecord* sec = CurrentSecRow();
  ShowPrompt(lbSecBoard, fSecBoardPrompt, term && sec ? table::AsString(sec, "SECBOARD.TEXT") : QString());
}

void TdlgTransDepositNegdeal::DisplayParams(table::TVyxParams* Params) {
  TdlgBaseDeposit::DisplayParams(Params);
  if (Mode() == transactions::dmAccept) SetCaption(rtl::Format(sAcceptCaption, OrdinalNumber().ToString()));
  TVyxRecord* deposit = frmDepositNo->Deposit();
  // When accepting a deal whose deposit is not found, the security that came with the deal is
  // kept. In the other modes a missing deposit clears it.
  if (frmSec->lcSec && (deposit || Mode() != transactions::dmAccept))
    frmSec->lcSec->SetKeyValue(deposit ? deposit->GetDataN(QStringLiteral("SECCODE")) : Variant());
  DisplayTrdAcc(Mode(), frmTrdAcc->lcTrdAcc, Params ? Params->Get(QStringLiteral("BANKACCID")) : Variant());
}

// Unlike in the order dialog, a new deposit sets the security, board and currency filter even
// during initialization; just the account waits, as DisplayParams selects it.
void TdlgTransDepositNegdeal::FrameChanged(QObject* Frame, QObject* Control) {
  TdlgBaseDeposit::FrameChanged(Frame, Control);
  if (Frame == frmDepositNo) {
    TVyxRecord* deposit = frmDepositNo->Deposit();
    frmSec->SecurityFilter()->Put(QStringLiteral("CURRCODE"),
                                  deposit ? deposit->GetDataN(QStringLiteral("CURRENCYID")) : Variant());
    // The board is chosen after the currency filter has changed and the security key is set last,
    // so the deposit's own security is what remains selected.
    SelectFirstBoard(frmSec);
    if (frmSec->lcSec) frmSec->lcSec->SetKeyValue(deposit ? deposit->GetDataN(QStringLiteral("SECCODE")) : Variant());
    if (!Initializing()) DisplayTrdAcc(Mode(), frmTrdAcc->lcTrdAcc, GetDepositTrdAcc(deposit));
  }
  if (Frame == frmSettleCode || Frame == frmRepo2) UpdateSettlementInfo();
}

void TdlgTransDepositNegdeal::GatherParams(table::TVyxParams* Params) {
  Params->Put(QStringLiteral("DEPOSITNO"), Variant());
  TdlgBaseDeposit::GatherParams(Params);
  if (Mode() == transactions::dmAccept) {
    Params->Put(QStringLiteral("ACCEPTEDORDERNO"), OrdinalNumber());
    // ACCEPTEDORDERNO is sent but marked as not visible, and it exists only when a deal is being
    // accepted.
    if (table::TVyxParam* accepted = Params->Find(QStringLiteral("ACCEPTEDORDERNO")))
      accepted->SetVisible(false);
  }
}

bool TdlgTransDepositNegdeal::InputAccepted() {
  // A deposit record must have been found, not merely a number typed, since the security and
  // currency are read from that record.
  return TdlgBaseDeposit::InputAccepted() && frmDepositNo->Deposit() != nullptr;
}

// Selects by BOARDID, not by SECBOARD as the term list does. An absent or empty board list sets a
// null key, so a board from an earlier filter does not stay selected.
void SelectFirstBoard(transactions::TfrmTransElemSec* Frame) {
  if (!Frame->lcBoard) return;
  table::TVyxView* boards = Frame->lcBoard->ListSource();
  Frame->lcBoard->SetKeyValue(boards && boards->Records()->Count() > 0
                                  ? boards->Records()->GetItem(0)->GetDataN(QStringLiteral("BOARDID"))
                                  : Variant());
}

// ---- registration ----

void RegisterDepositDialogs() {
  // The keys must match the ones passed to Text above. The %s in DepWdNegdealNumber is filled by
  // rtl::Format with the deal number, so a changed text has to keep it.
  foundation::TConsts& consts = foundation::TConsts::Instance();
  consts.SetValue(QStringLiteral("DepConfirmOrder"), QStringLiteral("order for partial deposit refund"));
  consts.SetValue(QStringLiteral("DepConfirmNegdeal"), QStringLiteral("negdeal for partial deposit refund"));
  consts.SetValue(QStringLiteral("DepConfirmWdNegdeal"),
                  QStringLiteral("Would you like to withdraw the previous negdeal and repeat the operation?"));
  consts.SetValue(QStringLiteral("DepWdNegdealNumber"), QStringLiteral("Negotiated deal to withdraw: %s"));
  transactions::RegisterHBDialog<TdlgTransDepositOrder>(kDepositOrderDialog);
  transactions::RegisterHBDialog<TdlgTransDepositNegdeal>(kDepositNegdealDialog);
}

}  // namespace quotes
