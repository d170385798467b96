/*
 * Adds an account lookup to the firm frame in two variants and finds a firm's default trading
 * account. A change of firm arrives in NotifyFirmChanged, which starts the loads needed and renews
 * what the lookup may list. The trading-account frame refilters one lasting view at once, while
 * the bank-account frame drops its view and builds a new one from InitiateAction when the
 * positions are ready. Both lookups read views that the frames own, so a lookup must be detached
 * before its view is destroyed. TDefaultAccount searches the table first and asks for a load just
 * when it finds nothing there.
 */
#include "elements/firm_account_frames.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPalette>
#include <QPointer>

#include "connection/session/facade.h"
#include "controls/edit/lookup_combo.h"
#include "elements/account_rules.h"
#include "elements/frame_helpers.h"
#include "risk/trading/risk_tables.h"
#include "risk/trading/session_host.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_filter.h"
#include "transactions/main_window.h"
#include "transactions/transaction_dialog.h"

namespace elements {

namespace firm_accounts_detail {

const QString kFirmTrdAcc = QStringLiteral("TRDACC");
const QString kFirmTrdAccId = QStringLiteral("TRDACCID");
const QString kAccBankAccId = QStringLiteral("BANKACCID");
const QString kAccFirmId = QStringLiteral("FIRMID");
// A currency market's default account is the firm's account of this type.
const QString kDefaultAccountType = QStringLiteral("D");

// The firm of the logged-on user.
QString UserFirmID() { return risk::RMSessionHost().FirmID(); }

// Without a main window the user counts as an ordinary one, which keeps the bank-account frame on
// the user's own firm.
bool IsAdministrator() {
  transactions::ITransactionMainWindow* main = transactions::TransactionMainWindow();
  return main && main->IsAdministrator();
}

// A view of Table in Order listing the rows Accept keeps.
table::TVyxView* FilteredView(table::TVyxTable* Table, const QString& Order, table::TVyxAcceptRecordProc Accept) {
  // The caller owns the returned view. Whatever Accept captures must live as long as the view can
  // still call it.
  return Table->SelectA(Order, QString(), std::move(Accept));
}

// A row filter over Table that keeps the rows of Firm.
void SetupFirmFilter(std::unique_ptr<table::TParamsFilter>& Filter, table::TVyxTable* Table, const QString& Firm) {
  // The filter object is made once and given a new firm later, so a view whose callback reads it
  // picks up the new firm at its next refresh. Refreshing is left to the caller.
  if (!Filter) Filter = std::make_unique<table::TParamsFilter>(Table);
  table::TVyxParams params;
  params.Put(kAccFirmId, Firm);
  Filter->Setup(&params);
}

// Text, colour and focus behaviour are set together, so a later call with an empty prompt undoes
// all that a loading prompt has changed.
void SetPrompt(controls::TVyxLookupCombo* Lookup, const QString& Prompt, uint32_t Color, bool WhileFocused) {
  Lookup->setPlaceholderText(Prompt);
  QPalette palette = Lookup->palette();
  palette.setColor(QPalette::PlaceholderText, QColor::fromRgba(Color));
  Lookup->setPalette(palette);
  Lookup->SetAlwaysShowTextHint(WhileFocused);
}

}  // namespace firm_accounts_detail

using namespace firm_accounts_detail;

// ---- TfrmTransElemFirmTrdAcc ----

TfrmTransElemFirmTrdAcc::TfrmTransElemFirmTrdAcc(QWidget* Parent)
    : TfrmTransElemFirm(Parent), fTrdAccName(kFirmTrdAccId) {
  setObjectName(QStringLiteral("frmTransElemFirmTrdAcc"));
  resize(320, 51);
  TrdAcc = AddFrameLabel(this, "TrdAcc", QStringLiteral("Trading account:"), {0, 30, 110, 16});
  lcTrdAcc = AddFrameLookup(this, "lcTrdAcc", kFirmTrdAccId, QStringLiteral("TRDACCID;DESCRIPTION"),
                            controls::lcsDropDownList, 12, {114, 27, 206, 21});
  TrdAcc->setBuddy(lcTrdAcc);
  lcTrdAcc->SetAutoDropDownCount(true);
  lcTrdAcc->SetSortable(true);
  // The dialog is looked up at the time of the change, since the frame can be built without one; a
  // change with no dialog is simply not reported.
  lcTrdAcc->OnChange = [this](controls::TCustomVyxLookupCombo*) {
    if (transactions::TdlgBaseTransaction* dialog = FindDialog()) dialog->FrameChanged(this, lcTrdAcc);
  };
}

// The view member is destroyed right after this body, while the lookup still exists, so the lookup
// must let go of it here.
TfrmTransElemFirmTrdAcc::~TfrmTransElemFirmTrdAcc() { lcTrdAcc->SetListSource(nullptr); }

void TfrmTransElemFirmTrdAcc::InitializeControls() {
  TfrmTransElemFirm::InitializeControls();
  transactions::TdlgBaseHB* dialog = Dialog();
  fTrdAccTable = DialogTable(dialog, "TRDACC");
  fTrdAccTable->Columns()->GetName(kFirmTrdAccId);
  // This request names no firm. Accounts of a firm other than the user's are requested in
  // NotifyFirmChanged when that firm is chosen.
  if (marketdata::IIvraFacade* facade = FrameFacade(dialog)) {
    const table::TVyxParams none;
    facade->LoadTable(kFirmTrdAcc, &none, true, {}, marketdata::tltLoad, 0);
  }
  // No firm, no filter: nothing is listed before the first firm is chosen.
  fAccounts.reset(FilteredView(fTrdAccTable, QStringLiteral("TRDACCID,FIRMID"),
                               [this](table::TVyxView* View, table::TVyxRecord* Row, bool& Accept) {
                                 Accept = fFilter && fFilter->Match(Row);
                                 // The extra condition is asked just about rows that already match
                                 // the firm, so it can narrow the list but cannot bring in another
                                 // firm's account.
                                 if (Accept && fAccountsCondition) fAccountsCondition(View, Row, Accept);
                               }));
  lcTrdAcc->SetListSource(fAccounts.get());
}

// The condition may be set before InitializeControls: RefreshAccounts does nothing without a view,
// and the view's callback reads the stored condition when it is called.
void TfrmTransElemFirmTrdAcc::SetAccountsCondition(const table::TVyxAcceptRecordProc& Value) {
  fAccountsCondition = Value;
  RefreshAccounts();
}

void TfrmTransElemFirmTrdAcc::RefreshAccounts() {
  if (!fAccounts) return;
  fAccounts->Refresh();
  lcTrdAcc->SetDropDownCount(DropDownCount(ViewCount(fAccounts.get())));
}

int TfrmTransElemFirmTrdAcc::ListedCount() const { return ViewCount(fAccounts.get()); }

void TfrmTransElemFirmTrdAcc::NotifyFirmChanged() {
  const QString firm = FirmID();
  // The user's own firm needs no request here, because the load in InitializeControls, made
  // without a FIRMID, serves it.
  if (!firm.isEmpty() && firm != UserFirmID())
    if (marketdata::IIvraFacade* facade = FrameFacade(Dialog())) {
      table::TVyxParams params;
      params.Put(kAccFirmId, firm);
      facade->LoadTable(kFirmTrdAcc, &params, true, {}, marketdata::tltLoad, 0);
    }
  // The list is renewed just when the firm really differs from the last one filtered. Before
  // InitializeControls there is no table and the firm is not recorded, so the next notification
  // still sets up the filter.
  if (fTrdAccTable && firm != fFilteredFirm) {
    fFilteredFirm = firm;
    SetupFirmFilter(fFilter, fTrdAccTable, firm);
    RefreshAccounts();
  }
  TfrmTransElemFirm::NotifyFirmChanged();
}

// The firm is displayed first because the account list depends on it. If the parameters hold no
// account, the lookup keeps its choice.
void TfrmTransElemFirmTrdAcc::DisplayParams(table::TVyxParams* Params) {
  TfrmTransElemFirm::DisplayParams(Params);
  if (Params && Params->Find(fTrdAccName)) lcTrdAcc->SetKeyValue(Params->Get(fTrdAccName));
}

void TfrmTransElemFirmTrdAcc::GatherParams(table::TVyxParams* Params) {
  TfrmTransElemFirm::GatherParams(Params);
  // isHidden() tells whether the lookup itself is hidden, so a hidden parent does not make the
  // parameter invisible.
  Params->Put(fTrdAccName, lcTrdAcc->Value())->SetVisible(!lcTrdAcc->isHidden());
}

bool TfrmTransElemFirmTrdAcc::InputAccepted() {
  return TfrmTransElemFirm::InputAccepted() && !IsBlank(lcTrdAcc->KeyValue());
}

void TfrmTransElemFirmTrdAcc::FinalizeControls() {
  TfrmTransElemFirm::FinalizeControls();
  // The order matters: the lookup reads the view and the view's callback reads the filter, so they
  // are released in that sequence.
  lcTrdAcc->SetListSource(nullptr);
  fAccounts.reset();
  fFilter.reset();
}

// ---- TDefaultAccount ----

TDefaultAccount::TDefaultAccount(transactions::TdlgBaseHB* Dialog)
    : QObject(Dialog), fDialog(Dialog), fFirmID(UserFirmID()) {
  table::TVyxStore* store = risk::RMSessionHost().MainStore();
  fTable = store ? store->Tables()->FindTable(kFirmTrdAcc) : nullptr;
  // Without the table there is no account to find: the library's error.
  if (!fTable) fTable = DialogTable(Dialog, "TRDACC");
  Lookup();
}

TDefaultAccount::~TDefaultAccount() = default;

// The search starts over just for a different firm, so repeated notifications of the same firm
// cause no new load.
void TDefaultAccount::SetFirmID(const QString& Value) {
  if (Value == fFirmID) return;
  fFirmID = Value.isEmpty() ? UserFirmID() : Value;
  Lookup();
}

QString TDefaultAccount::Account() const { return fRow ? RowText(fRow, kFirmTrdAccId) : QString(); }

// On a currency market the table is searched first, and a load is requested just if the account is
// not there yet. On another market fRow stays null and the object is ready at once.
void TDefaultAccount::Lookup() {
  if (fDialog->MarketType() != table::mktCurrency) {
    fIsReady = true;
    return;
  }
  fRow = nullptr;
  Search();
  if (fRow) return;
  // Search() has just set the flag to true, so it must be cleared after that call. It stays false
  // until the reply runs Search() again, and without a facade no reply will come.
  fIsReady = false;
  marketdata::IIvraFacade* facade = FrameFacade(fDialog);
  if (!facade) return;
  table::TVyxParams params;
  if (fFirmID != UserFirmID()) params.Put(kAccFirmId, fFirmID);
  // The dialog may delete this object before the load completes; the guarded pointer then turns
  // the reply into a no-op.
  QPointer<TDefaultAccount> self(this);
  facade->LoadTable(
      kFirmTrdAcc, &params, true,
      [self](void*, marketdata::TZarelParamedJob*) {
        if (self) self->Search();
      },
      marketdata::tltLoad, 0);
}

void TDefaultAccount::Search() {
  // Ready means that the search is over, not that it found something: after a reply without a
  // matching account the flag is true and fRow is null.
  fIsReady = true;
  // The firm code is bound as a value, never spliced into filter text, so a
  // quote in a code cannot change what is matched.
  table::TVyxParams params;
  params.Put(kAccFirmId, fFirmID);
  params.Put(QStringLiteral("TYPE"), kDefaultAccountType);
  // The view's callback holds a reference to this local filter. The view is declared after it and
  // is therefore destroyed first.
  table::TParamsFilter filter(fTable);
  filter.Setup(&params);
  table::VyxPtr<table::TVyxView> view(
      FilteredView(fTable, QString(), [&filter](table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
        Accept = filter.Match(Row);
      }));
  // If several rows match, the first one in the view is taken.
  fRow = view->Records()->Count() > 0 ? view->Records()->GetItem(0) : nullptr;
}

// ---- TfrmTransElemFirmBankAcc ----

namespace {
// The static inside a function is built at its first use, so it does not depend on the order in
// which files initialize their globals. An empty function means that nothing is installed.
TFramePositionsLoad& InstalledPositionsLoad() {
  static TFramePositionsLoad load;
  return load;
}
}  // namespace

// An installed load comes first, even with a null Loader. Otherwise a null Loader gives an empty
// reference, so callers must test the result before asking it for Ready().
rtl::Ref<risk::IPositionFutures> LoadFramePositions(risk::TPositionLoader* Loader, const QString& Firm) {
  if (const TFramePositionsLoad& load = InstalledPositionsLoad()) return load(Loader, Firm);
  // Refreshing on: the positions follow the session while the dialog is open.
  return Loader ? Loader->LoadPositions(Firm, true) : rtl::Ref<risk::IPositionFutures>();
}

void SetFramePositionsLoad(TFramePositionsLoad Load) { InstalledPositionsLoad() = std::move(Load); }

risk::IPositionsModule* FindPositionsModule() {
  if (QCoreApplication* app = QCoreApplication::instance())
    for (QObject* child : app->children())
      if (auto* module = dynamic_cast<risk::IPositionsModule*>(child)) return module;
  return nullptr;
}

// The positions module is looked up once, here. A frame built while the application has no such
// module never loads positions and never fills its list.
TfrmTransElemFirmBankAcc::TfrmTransElemFirmBankAcc(QWidget* Parent)
    : TfrmTransElemFirm(Parent), fLoadingPrompt(QStringLiteral("loading...")),
      fPositionsModule(FindPositionsModule()) {
  setObjectName(QStringLiteral("frmTransElemFirmBankAcc"));
  resize(320, 51);
  BankAcc = AddFrameLabel(this, "BankAcc", ExpandBankAcc(QStringLiteral("${Bankacc} account:")), {0, 30, 110, 16});
  lcBankAcc = AddFrameLookup(this, "lcBankAcc", kAccBankAccId, QStringLiteral("BANKACCID;DESCRIPTION"),
                             controls::lcsDropDownList, 0, {114, 27, 206, 21});
  BankAcc->setBuddy(lcBankAcc);
  lcBankAcc->SetAutoDropDownCount(true);
  lcBankAcc->SetChangeDelay(200);
  lcBankAcc->SetSortable(true);
}

TfrmTransElemFirmBankAcc::~TfrmTransElemFirmBankAcc() { lcBankAcc->SetListSource(nullptr); }

void TfrmTransElemFirmBankAcc::InitializeControls() {
  // For an ordinary user the firm row is hidden and the account row takes its place. If lcFirm
  // sits at y 0, d is 27, the account lookup moves from 27 to 0 and the frame's height falls from
  // 51 to 24.
  if (!isHidden() && !IsAdministrator()) {
    Firm->hide();
    lcFirm->hide();
    const int d = qRound(double(lcBankAcc->y() - lcFirm->y()));
    const int x = BankAcc->x();
    if (x != 0) {
      BankAcc->move(BankAcc->x() - x, BankAcc->y());
      lcBankAcc->move(lcBankAcc->x() - x, lcBankAcc->y());
    }
    BankAcc->move(BankAcc->x(), BankAcc->y() - d);
    lcBankAcc->move(lcBankAcc->x(), lcBankAcc->y() - d);
    if (d != 0) {
      resize(width(), height() - d);
      ResizeAndAdjustRest(d, nullptr);
    }
  }
  // This must exist before the first firm arrives, because NotifyFirmChanged uses fAccount without
  // a test. The dialog owns it, so the frame does not delete it.
  fAccount = new TDefaultAccount(Dialog());
  SetIsActionClient(true);
  TfrmTransElemFirm::InitializeControls();
}

void TfrmTransElemFirmBankAcc::DisplayParams(table::TVyxParams* Params) {
  // A FIRMID in the parameters counts just for an administrator. Other users, and an administrator
  // without one, start with their own firm.
  QString firm = IsAdministrator() ? ParamText(Params, kAccFirmId) : QString();
  if (firm.isEmpty()) firm = UserFirmID();
  if (IsBlank(lcFirm->KeyValue())) {
    transactions::TfrmBaseTransElem::DisplayParams(Params);
    // The account list cannot be built before the positions are in, so the wanted account is kept
    // here and chosen later by BuildBankAccList.
    fRememberedBankAcc = ParamText(Params, kAccBankAccId);
    SetFirmID(firm);
  } else if (IsAdministrator()) {
    TfrmTransElemFirm::DisplayParams(Params);
  } else {
    // Other users work on their own firm only: a FIRMID shown later must not
    // move the frame to another firm's accounts.
    transactions::TfrmBaseTransElem::DisplayParams(Params);
  }
}

void TfrmTransElemFirmBankAcc::NotifyFirmChanged() {
  // The old firm's view and key go at once, so its account cannot stay chosen beside the new firm
  // while the new positions load.
  lcBankAcc->SetListSource(nullptr);
  fBankAccs.reset();
  lcBankAcc->SetKeyValue(rtl::Variant());
  const QString firm = FirmID();
  lcBankAcc->setEnabled(!firm.isEmpty());
  if (!firm.isEmpty()) {
    fAccount->SetFirmID(firm);
    if (fPositionsModule) {
      fFutures = LoadFramePositions(fPositionsModule->GetPositionLoader(), firm);
      SetPrompt(lcBankAcc, fLoadingPrompt, kLoadingPromptColor, true);
      fListPending = true;
    }
  } else {
    // A list still marked as pending is not built now, since InitiateAction also requires
    // fFutures.
    fFutures = nullptr;
  }
  TfrmTransElemFirm::NotifyFirmChanged();
}

table::TVyxTable* TfrmTransElemFirmBankAcc::BankAccTable() const {
  table::TVyxStore* store = Dialog()->Store();
  if (table::TVyxTable* risk = store->Tables()->FindTable(QStringLiteral("RISK_BANKACC"))) return risk;
  return DialogTable(Dialog(), "BANKACC");
}

// The readiness is polled at each idle step. The pending mark limits the work to one build for
// each load that NotifyFirmChanged starts.
void TfrmTransElemFirmBankAcc::InitiateAction() {
  TfrmTransElemFirm::InitiateAction();
  if (fListPending && fFutures && fFutures->Ready()) BuildBankAccList();
}

void TfrmTransElemFirmBankAcc::BuildBankAccList() {
  fListPending = false;
  SetPrompt(lcBankAcc, QString(), kReadyPromptColor, false);
  table::TVyxTable* table = BankAccTable();
  table::TVyxColumn* bankAccId = table->Columns()->GetName(kAccBankAccId);
  SetupFirmFilter(fFilter, table, FirmID());
  lcBankAcc->SetListSource(nullptr);
  fBankAccs.reset(FilteredView(table, kAccBankAccId, [this, bankAccId](table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
    // fPositionsModule needs no test here: the list becomes pending just when the module exists.
    // An account that the module cannot calculate is left out even if it belongs to the firm.
    Accept = fFilter->Match(Row) && fPositionsModule->CanCalculateBankAcc(RowText(Row, bankAccId));
  }));
  lcBankAcc->SetListSource(fBankAccs.get());
  // With A1 and A2 listed, a remembered A2 is chosen, while a remembered A9 falls back to A1, the
  // first in BANKACCID order. With nothing listed the key stays blank.
  if (!fRememberedBankAcc.isEmpty() && ViewHoldsKey(fBankAccs.get(), bankAccId, fRememberedBankAcc))
    lcBankAcc->SetKeyValue(fRememberedBankAcc);
  else if (ViewCount(fBankAccs.get()) > 0)
    lcBankAcc->SetKeyValue(fBankAccs->Records()->GetItem(0)->GetDataC(bankAccId));
  // The remembered account serves one build; after a later change of firm the choice starts at the
  // first account.
  fRememberedBankAcc.clear();
}

int TfrmTransElemFirmBankAcc::ListedCount() const { return ViewCount(fBankAccs.get()); }

bool TfrmTransElemFirmBankAcc::IsReady(bool CheckFirmAndBankAcc) {
  if (CheckFirmAndBankAcc && (IsBlank(lcFirm->KeyValue()) || IsBlank(lcBankAcc->KeyValue()))) return false;
  table::TVyxRecord* firmRow = lcFirm->CurrentRow();
  table::TVyxRecord* bankAccRow = lcBankAcc->CurrentRow();
  // The rows are compared because each lookup has its own choice, and an account of one firm must
  // not be calculated with another's positions. If either row is missing, the comparison is
  // skipped.
  if (firmRow && bankAccRow && RowText(firmRow, kAccFirmId) != RowText(bankAccRow, kAccFirmId)) return false;
  return fAccount && fAccount->IsReady() && fFutures && fFutures->Ready();
}

void TfrmTransElemFirmBankAcc::FinalizeControls() {
  TfrmTransElemFirm::FinalizeControls();
  lcBankAcc->SetListSource(nullptr);
  // The view goes before the filter, because its callback uses fFilter without testing it.
  fBankAccs.reset();
  fFilter.reset();
}

}  // namespace elements
