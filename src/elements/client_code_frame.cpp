/*
 * Keeps a client code and a reference in step with the trading account chosen in the base frame,
 * and moves them to and from transaction parameters. InitializeControls finds the store tables and
 * builds the lists; RebuildClientList fixes the linking mode, on which most later decisions
 * depend. A client entry runs through lcClientChange and an account entry through lcTrdAccChange;
 * each may set the other side, then the lists refresh, clients before references. Because these
 * handlers can trigger one another, two flags mark quiet updates and client-led changes, and two
 * counters show whether a nested call has already refreshed a list. FinalizeControls detaches the
 * lists before their views are released.
 */
#include "elements/client_code_frame.h"

#include "elements/frame_helpers.h"

#include <QLabel>
#include <QLineEdit>

#include "connection/session/facade.h"
#include "controls/edit/lookup_combo.h"
#include "foundation/rights/access_manager.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/text/sorted_string_list.h"
#include "marketdata/description/iface.h"
#include "marketdata/library/facade_calls.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/main_window.h"

namespace elements {

namespace {

const QString kClientCode = QStringLiteral("CLIENTCODE");
const QString kAccount = QStringLiteral("ACCOUNT");
const QString kSecBoard = QStringLiteral("SECBOARD");
const QString kClientsFirmId = QStringLiteral("FIRMID");

// A table the store lacks counts as one without rows, so callers can pass the result of StoreTable
// unchecked.
bool HasRows(table::TVyxTable* Table) { return Table && Table->Records()->Count() > 0; }

foundation::THBProfile* Profile() { return foundation::HBSettings()->Profile(); }

// Counts a flag up for the duration of a bracket, so that nested brackets
// end it only at the outermost.
class TFlagGuard {
public:
  // The old value is kept rather than assumed false: a guard nested in another one restores true,
  // and the flag drops only when the outer guard ends.
  explicit TFlagGuard(bool& Flag) : fFlag(Flag), fOld(Flag) { fFlag = true; }
  ~TFlagGuard() { fFlag = fOld; }
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;

private:
  // Held by reference, so the flag must outlive the guard; here the flags are members of the
  // frame.
  bool& fFlag;
  bool fOld;
};

}  // namespace

TfrmTransElemTrdAccGroup::TfrmTransElemTrdAccGroup(QWidget* Parent)
    : TfrmTransElemTrdAcc(Parent), fBrokerRefName(QStringLiteral("BROKERREF")), fClientCodeName(kClientCode) {
  setObjectName(QStringLiteral("frmTransElemTrdAccGroup"));
  resize(329, 126);
  TrdAccBox->setGeometry(0, 0, 329, 126);
  Client = AddFrameLabel(TrdAccBox, "Client", QStringLiteral("Client:"), {8, 72, 100, 16});
  lcClient = AddFrameLookup(TrdAccBox, "lcClient", kClientCode, QStringLiteral("CLIENTCODE;DETAILS"),
                            controls::lcsDropDown, kClientCodeLength, {124, 69, 197, 21});
  lcClient->SetAutoDropDownCount(true);
  // Text set by the frame's own code can arrive here as well as user input, which is why
  // lcClientChange tests fClientCodeRefreshing.
  lcClient->OnChange = [this](controls::TCustomVyxLookupCombo*) { lcClientChange(); };
  Ref = AddFrameLabel(TrdAccBox, "Ref", QStringLiteral("Reference:"), {8, 100, 100, 16});
  lcBrokerRef = AddFrameLookup(TrdAccBox, "lcBrokerRef", QStringLiteral("REFERENCE"), QStringLiteral("REFERENCE"),
                               controls::lcsDropDown, 14, {124, 97, 197, 21});
  lcBrokerRef->SetColumnsHeader(false);
  lcBrokerRef->SetAutoDropDownCount(true);
  lbPosCode->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

TfrmTransElemTrdAccGroup::~TfrmTransElemTrdAccGroup() = default;

table::TVyxTable* TfrmTransElemTrdAccGroup::StoreTable(const char* Name) const {
  table::TVyxStore* store = Dialog()->Store();
  return store ? store->Tables()->FindTable(QString::fromLatin1(Name)) : nullptr;
}

QString TfrmTransElemTrdAccGroup::ClientText() const { return lcClient->text(); }

// Null and empty key values both become an empty string, so callers test for "no account" with
// isEmpty alone.
QString TfrmTransElemTrdAccGroup::AccountText() const {
  const rtl::Variant value = lcTrdAcc->KeyValue();
  return value.IsNull() || value.IsEmpty() ? QString() : value.ToString();
}

// Without a main window the user counts as no administrator.
bool TfrmTransElemTrdAccGroup::IsAdministrator() const {
  transactions::ITransactionMainWindow* main = transactions::TransactionMainWindow();
  return main && main->IsAdministrator();
}

void TfrmTransElemTrdAccGroup::Loaded() {
  TfrmTransElemTrdAcc::Loaded();
  // Resets both names to their defaults after the base has loaded, so names given through the
  // setters before this point are lost.
  fBrokerRefName = QStringLiteral("BROKERREF");
  fClientCodeName = kClientCode;
}

// Prefers the dialog's manager and falls back to the facade; with neither, nothing is loaded and
// the list shows what the store already holds.
void TfrmTransElemTrdAccGroup::LoadClientCodes(const table::TVyxParams& Params) {
  if (connection::TIvraManager* manager = Dialog()->Manager())
    manager->LoadTableAndRefresh(QStringLiteral("CLIENTCODES"), &Params, true, nullptr);
  else if (marketdata::IIvraFacade* facade = Facade())
    facade->LoadTable(QStringLiteral("CLIENTCODES"), &Params, true, {}, marketdata::tltLoad, 0);
}

void TfrmTransElemTrdAccGroup::FirmChanged() {
  // Switches on the firm condition in FilterClient, and must be set before the refresh below for
  // that refresh to apply it.
  fFirmIDCanChange = true;
  if (!FirmID().isEmpty()) {
    // The firm travels as a parameter value, never inside a parameter text
    // that the loader would parse: a firm identifier cannot add criteria.
    table::TVyxParams params;
    params.Add(kClientsFirmId, FirmID());
    LoadClientCodes(params);
  }
  // Runs for an empty firm too: nothing is loaded then, but the rows in the store must still be
  // filtered against the new value.
  RefreshClientList();
}

void TfrmTransElemTrdAccGroup::InitializeControls() {
  TfrmTransElemTrdAcc::InitializeControls();
  // Administrators skip the load without criteria; their codes are requested firm by firm in
  // FirmChanged.
  if (!IsAdministrator()) LoadClientCodes(table::TVyxParams());
  fTrdAccTypeColumn = fTrdAccTable ? fTrdAccTable->Columns()->Find(QStringLiteral("TRDACCTYPE")) : nullptr;
  transactions::TdlgBaseHB* dialog = Dialog();
  // A named transaction is asked whether it has the field itself; without a name the market's
  // options decide. The answer selects between separate and packed parameters in DisplayParams and
  // GatherParams.
  if (!dialog->TransactionName().isEmpty()) {
    fDedicatedClientCode = dialog->HasTransactionField(kClientCode);
  } else {
    marketdata::TZarelIface* market = dialog->Manager() ? dialog->Manager()->Market() : nullptr;
    fDedicatedClientCode = market && market->Options().Contains(marketdata::mmoClientCode);
  }
  // Needs fDedicatedClientCode, which has just been decided.
  LimitBrokerRefLength();
  fBrokerRefTable = StoreTable("SYS_BROKERREFS");
  if (fBrokerRefTable) {
    fBrokerRefs.reset(fBrokerRefTable->Select(QStringLiteral("REFERENCE"), QString(),
                                              rtl::MakeDelegate(this, &TfrmTransElemTrdAccGroup::FilterBrokerRef)));
    lcBrokerRef->SetListSource(fBrokerRefs.get());
  }
  fTrdAccClientCodeTable = StoreTable("TRDACC_CLIENTCODE");
  if (fTrdAccClientCodeTable)
    if (marketdata::IIvraFacade* facade = Facade()) {
      const table::TVyxParams none;
      facade->LoadTable(QStringLiteral("TRDACC_CLIENTCODE"), &none, true, {}, marketdata::tltLoad, 0);
    }
  // The set must be known before a default client is looked up; a null set means there is no
  // default and no value list.
  if (marketdata::TValueSets* sets = dialog->ValueSets()) fClientSet = sets->GetSet(marketdata::vstClientCodes);
  // Comes last because the linking mode is worked out from the tables found above and from whether
  // they have rows at this moment.
  RebuildClientList();
}

// Computes the mode afresh from current data, while LinkingMode returns the one the list was last
// built for. The two can differ until RebuildClientList runs.
TTrdAccLinkingMode TfrmTransElemTrdAccGroup::GetLinkingMode() const {
  return elements::GetLinkingMode(HasRows(fBrokerRefTable), Dialog()->ValueSetsUsed(), HasRows(fTrdAccClientCodeTable),
                                  Dialog()->GetMarketType() == table::mktGko);
}

void TfrmTransElemTrdAccGroup::RebuildClientList() {
  const TTrdAccLinkingMode mode = GetLinkingMode();
  // The same mode means the same source table and fields, so an existing list is kept. fListBuilt
  // is needed because lmNone is also the initial mode and would otherwise look already built.
  if (fListBuilt && mode == fBrokerRefsDefined) return;
  const QString typed = ClientText();
  {
    // Detaching the source and restoring the text may raise change events; the flag keeps
    // lcClientChange from taking them for a user's entry.
    TFlagGuard quiet(fClientCodeRefreshing);
    // The combo lets go of the view before the view is destroyed on the next line.
    lcClient->SetListSource(nullptr);
    fClients.reset();
    // Stored before the links are collected and the view is created, since CollectAccountClients
    // and FilterClient both read it.
    fBrokerRefsDefined = mode;
    fClientTable = mode == lmFile ? fBrokerRefTable : StoreTable("CLIENTCODES");
    if (fClientTable) {
      if (mode == lmFile) {
        lcClient->SetListFields(kClientCode);
        lcClient->SetColumnsHeader(false);
      } else {
        // The client's type and further details, as far as the table has them.
        table::TVyxTableColumnList* columns = fClientTable->Columns();
        // Only columns the table has are appended. With CLIENTTYPE.TEXT and DETAILS present the
        // result is "CLIENTCODE;CLIENTTYPE.TEXT;DETAILS"; the plain CLIENTTYPE is used only when
        // its text form is absent.
        QString fields = kClientCode;
        if (columns->Find(QStringLiteral("CLIENTTYPE.TEXT")))
          fields += QStringLiteral(";CLIENTTYPE.TEXT");
        else if (columns->Find(QStringLiteral("CLIENTTYPE")))
          fields += QStringLiteral(";CLIENTTYPE");
        if (columns->Find(QStringLiteral("DETAILS"))) fields += QStringLiteral(";DETAILS");
        for (const char* name : {"SUBDETAILS", "QINVESTOR.TEXT"})
          if (columns->Find(QString::fromLatin1(name))) fields += QLatin1Char(';') + QString::fromLatin1(name);
        lcClient->SetListFields(fields);
        lcClient->SetColumnsHeader(true);
      }
      lcClient->SetSortable(mode != lmFile);
      fClientCodeColumn = fClientTable->Columns()->Find(kClientCode);
      // May be null, in which case FilterClient leaves out the firm condition.
      fClientFirmID = fClientTable->Columns()->Find(kClientsFirmId);
      // A rebuilt list starts with the firm condition on for administrators only; FirmChanged
      // turns it on for everyone.
      fFirmIDCanChange = IsAdministrator();
      fUniqueClients.clear();
      CollectAccountClients();
      fClients.reset(fClientTable->Select(fClientFirmID ? QStringLiteral("CLIENTCODE,FIRMID") : kClientCode, QString(),
                                          rtl::MakeDelegate(this, &TfrmTransElemTrdAccGroup::FilterClient)));
      lcClient->SetListSource(fClients.get());
    }
    fListBuilt = true;
    lcClient->setText(typed);
  }
}

void TfrmTransElemTrdAccGroup::CollectAccountClients() {
  fAccountClients.clear();
  // The links matter in lmHB mode only; in the others the set stays empty.
  if (fBrokerRefsDefined != lmHB || fTrdAccClientCodeTable == nullptr) return;
  const QString account = AccountText();
  if (account.isEmpty()) return;
  table::TVyxColumn* accountColumn = fTrdAccClientCodeTable->Columns()->Find(kAccount);
  table::TVyxColumn* clientColumn = fTrdAccClientCodeTable->Columns()->Find(kClientCode);
  table::TVyxTableRecordList* rows = fTrdAccClientCodeTable->Records();
  for (int i = 0; i < rows->Count(); ++i) {
    table::TVyxRecord* row = rows->GetRecord(i);
    if (RowText(row, accountColumn) == account) fAccountClients.insert(RowText(row, clientColumn));
  }
}

void TfrmTransElemTrdAccGroup::FilterClient(table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
  const QString code = RowText(Row, fClientCodeColumn);
  // The firm is compared only when the condition is switched on and the table has a firm column;
  // otherwise rows of every firm pass.
  Accept = !(fFirmIDCanChange && fClientFirmID) || RowText(Row, fClientFirmID) == FirmID();
  if (Accept && fClientList) Accept = fClientList->Contains(code);
  const QString account = AccountText();
  if (Accept && !account.isEmpty()) {
    if (fBrokerRefsDefined == lmFile) {
      const QString board = RowText(Row, kSecBoard);
      // A row without a board is valid for all boards; the account must match exactly.
      Accept = (board.isEmpty() || board == Dialog()->CurrentBoard()) && RowText(Row, kAccount) == account;
    } else if (fBrokerRefsDefined == lmHB) {
      // An empty set means that no links were found for the account, so nothing is excluded.
      Accept = fAccountClients.empty() || fAccountClients.count(code) != 0;
    }
  }
  // Must stay the last test, so that a code is recorded only when its row is really listed. Rows
  // A, A, B give accept, reject, accept. The set therefore also tells which codes are listed, and
  // it has to be emptied before every refresh or all known codes would be rejected.
  if (Accept) Accept = fUniqueClients.insert(code).second;
}

void TfrmTransElemTrdAccGroup::RefreshClientList() {
  if (!fClients) return;
  ++fClientCodeRefreshCount;
  {
    TFlagGuard quiet(fClientCodeRefreshing);
    fUniqueClients.clear();
    // The links depend on the chosen account, so they are collected again before the view runs its
    // filter.
    CollectAccountClients();
    // The lookup shows its key's row after a refresh; a typed client code
    // that is no key stays as typed.
    const QString typed = ClientText();
    fClients->Refresh();
    if (lcClient->text() != typed) lcClient->setText(typed);
    // A code missing from the new list is cleared, except while the user is entering it: then the
    // text stays although no row matches.
    if (!fClientCodeChanging && !ClientText().isEmpty() && fUniqueClients.count(ClientText()) == 0)
      SetClientText(QString());
  }
  // Runs after the client text is settled, because FilterBrokerRef compares rows with it.
  RefreshBrokerRefList();
}

void TfrmTransElemTrdAccGroup::FilterBrokerRef(table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
  const QString board = RowText(Row, kSecBoard);
  // Account and client must match even when empty: with no account chosen, only rows with an empty
  // account pass.
  Accept = RowText(Row, kAccount) == AccountText() && RowText(Row, kClientCode) == ClientText() &&
           (board.isEmpty() || board == Dialog()->CurrentBoard());
}

void TfrmTransElemTrdAccGroup::RefreshBrokerRefList() {
  if (!fBrokerRefs) return;
  ++fBrokerRefRefreshCount;
  const QString typed = lcBrokerRef->text();
  fBrokerRefs->Refresh();
  if (lcBrokerRef->text() != typed) lcBrokerRef->setText(typed);
  // In the other modes the reference is free text and is left as typed.
  if (fBrokerRefsDefined != lmFile && fBrokerRefsDefined != lmHB) return;
  table::TVyxViewRecords* rows = fBrokerRefs->Records();
  // A single match is filled in whatever was typed. With several, a listed text stays; with none,
  // or with an unlisted text, the field is cleared. With R1 and R2 listed, R2 stays and R3 goes.
  if (rows->Count() == 1) {
    lcBrokerRef->setText(RowText(rows->GetItem(0), QStringLiteral("REFERENCE")));
    return;
  }
  const QString current = lcBrokerRef->text();
  bool listed = false;
  for (int i = 0; i < rows->Count() && !listed; ++i)
    listed = RowText(rows->GetItem(i), QStringLiteral("REFERENCE")) == current;
  if (!listed) lcBrokerRef->setText(QString());
}

// Changes the client on the frame's behalf: with the flag set, lcClientChange adjusts the
// reference length and returns, without searching for an account or informing the dialog.
void TfrmTransElemTrdAccGroup::SetClientText(const QString& Value) {
  TFlagGuard quiet(fClientCodeRefreshing);
  if (lcClient->text() != Value) lcClient->setText(Value);
}

// Writes only a real difference, with null and empty counted as equal, so that setting the same
// account again starts no further round of changes.
void TfrmTransElemTrdAccGroup::SetAccountValue(const rtl::Variant& Value) {
  const rtl::Variant current = lcTrdAcc->KeyValue();
  const bool same = (current.IsNull() || current.IsEmpty())
                        ? (Value.IsNull() || Value.IsEmpty())
                        : (!Value.IsNull() && current.ToString() == Value.ToString());
  if (!same) lcTrdAcc->SetKeyValue(Value);
}

// Chooses an account for the client, taking the first matching row. In lmFile mode a failed search
// clears the account; in lmHB mode it leaves the account as it was.
void TfrmTransElemTrdAccGroup::FindLinkedAccount(const QString& ClientCode) {
  const QString account = AccountText();
  const QString board = Dialog()->CurrentBoard();
  if (fBrokerRefsDefined == lmFile && fBrokerRefTable) {
    // The current board first, then rows for every board; with the chosen
    // account before any account.
    struct Probe {
      QString Board;
      bool WithAccount;
    };
    std::vector<Probe> probes;
    // For board B1 and account A1 the order is B1 with A1, B1 with any account, no board with A1,
    // no board with any account. An empty part drops the probes that would need it.
    if (!account.isEmpty()) probes.push_back({board, true});
    probes.push_back({board, false});
    if (!board.isEmpty()) {
      if (!account.isEmpty()) probes.push_back({QString(), true});
      probes.push_back({QString(), false});
    }
    table::TVyxTableRecordList* rows = fBrokerRefTable->Records();
    for (const Probe& probe : probes)
      for (int i = 0; i < rows->Count(); ++i) {
        table::TVyxRecord* row = rows->GetRecord(i);
        if (RowText(row, kClientCode) != ClientCode || RowText(row, kSecBoard) != probe.Board) continue;
        if (probe.WithAccount && RowText(row, kAccount) != account) continue;
        SetAccountValue(RowText(row, kAccount));
        return;
      }
    SetAccountValue(rtl::Variant::Null());
  } else if (fBrokerRefsDefined == lmHB && fTrdAccClientCodeTable) {
    table::TVyxTableRecordList* rows = fTrdAccClientCodeTable->Records();
    // The first pass keeps the chosen account if it is linked to the client; the second takes the
    // first account that is.
    for (bool withAccount : {true, false}) {
      if (withAccount && account.isEmpty()) continue;
      for (int i = 0; i < rows->Count(); ++i) {
        table::TVyxRecord* row = rows->GetRecord(i);
        if (RowText(row, kClientCode) != ClientCode || (withAccount && RowText(row, kAccount) != account)) continue;
        SetAccountValue(RowText(row, kAccount));
        return;
      }
    }
  }
}

void TfrmTransElemTrdAccGroup::lcClientChange() {
  // Comes before the flag test because the permitted reference length follows the client text,
  // whoever changed it.
  LimitBrokerRefLength();
  if (fClientCodeRefreshing) return;
  // Tells lcTrdAccChange that an account change now comes from the client, so it must not clear
  // the client in return.
  TFlagGuard changing(fClientCodeChanging);
  // Remembered to detect whether the account change below has already refreshed the references
  // through RefreshClientList.
  const int refsBefore = fBrokerRefRefreshCount;
  const bool initializing = Dialog()->Initializing();
  const QString client = ClientText();
  if ((fBrokerRefsDefined == lmFile || fBrokerRefsDefined == lmHB) && !initializing) {
    // The old reference belonged to the previous client, so it goes before the new list may fill
    // in its own.
    lcBrokerRef->setText(QString());
    if (!client.isEmpty() && lcTrdAcc->isEnabled()) FindLinkedAccount(client);
  }
  // In lmGKO mode a client entry may replace an empty account or a client account, but leaves any
  // other chosen account alone.
  if (fBrokerRefsDefined == lmGKO && !initializing && lcTrdAcc->isEnabled() &&
      (AccountText().isEmpty() || IsClientAccount(lcTrdAcc->CurrentRow()))) {
    if (client.size() == kGkoClientCodeLength) {
      fGkoClientCode = client;
      // Narrows the account list through FilterRecord, so that the count below covers only
      // accounts matching this client.
      UpdateTrdAccFilter();
      const int listed = ListedCount();
      // A single match is taken directly, several are offered in the dropped-down list, and with
      // none or one the filter is lifted again.
      if (listed == 1) SetAccountValue(fAccounts->Records()->GetItem(0)->GetDataC(cTrdAccID));
      if (listed > 1)
        lcTrdAcc->DropDown();
      else
        ClearGkoFilter();
    } else {
      // A code of any other length cannot identify an account, so the account is emptied.
      SetAccountValue(rtl::Variant::Null());
    }
  }
  if ((fBrokerRefsDefined == lmFile || fBrokerRefsDefined == lmHB) && fBrokerRefRefreshCount == refsBefore)
    RefreshBrokerRefList();
  Dialog()->FrameChanged(this, lcClient);
}

void TfrmTransElemTrdAccGroup::lcTrdAccChange() {
  TfrmTransElemTrdAcc::lcTrdAccChange();
  const rtl::Variant value = lcTrdAcc->KeyValue();
  // Null is compared separately because a null and an empty value can give the same text.
  const bool differs = value.ToString() != fTrdAccValue.ToString() || value.IsNull() != fTrdAccValue.IsNull();
  if (lcTrdAcc->isEnabled() && differs) {
    const bool initializing = Dialog()->Initializing();
    if (fBrokerRefsDefined == lmFile || fBrokerRefsDefined == lmHB) {
      // Only an account change that did not start from the client drops the client and reference;
      // during initialization the values being displayed are kept.
      if (!fClientCodeChanging && !initializing) {
        SetClientText(QString());
        lcBrokerRef->setText(QString());
      }
      // Recorded before the refresh, so a repeated notice of the same account finds no difference.
      fTrdAccValue = value;
      RefreshClientList();
    } else if (!initializing) {
      SetClientFromGkoAccount();
    }
    // Runs after the mode's own choice, so a client found through the bank account wins over it.
    FillClientFromBankAcc();
  }
  fTrdAccValue = value;
}

// False without a row or a type column. Otherwise the account type decides, together with whether
// the profile names the account among the client accounts.
bool TfrmTransElemTrdAccGroup::IsClientAccount(table::TVyxRecord* Row) const {
  if (Row == nullptr || fTrdAccTypeColumn == nullptr) return false;
  const bool named = Profile()->ClientAccounts().IndexOf(RowText(Row, cTrdAccID)) >= 0;
  return elements::IsClientAccount(RowText(Row, fTrdAccTypeColumn), named);
}

// Returns true when lmGKO mode has settled the client, even if it is now empty, and false when the
// mode is another or the client itself is being changed. SelectDefaultClient clears the text only
// on false.
bool TfrmTransElemTrdAccGroup::SetClientFromGkoAccount() {
  if (fBrokerRefsDefined != lmGKO || fClientCodeChanging) return false;
  table::TVyxRecord* row = lcTrdAcc->CurrentRow();
  if (row && IsClientAccount(row))
    SetClientText(GkoClientCodeOfAccount(RowText(row, cTrdAccID)));
  else if (!ClientText().isEmpty())
    SetClientText(QString());
  return true;
}

// Looks up the account's bank account. If that table has a client column, its value alone counts,
// and a null leaves the client untouched. Otherwise the client is the first one of the current
// firm with the same DETAILS and SUBDETAILS.
void TfrmTransElemTrdAccGroup::FillClientFromBankAcc() {
  table::TVyxRecord* account = lcTrdAcc->CurrentRow();
  table::TVyxTable* bankAcc = StoreTable("BANKACC");
  if (account == nullptr || bankAcc == nullptr) return;
  table::TVyxRecord* row = bankAcc->Records()->Find({RowText(account, QStringLiteral("BANKACCID"))});
  if (row == nullptr) return;
  table::TVyxTableColumnList* columns = bankAcc->Columns();
  if (table::TVyxColumn* client = columns->Find(kClientCode)) {
    if (!row->GetIsNullC(client)) SetClientText(RowText(row, client));
    return;
  }
  table::TVyxColumn* details = columns->Find(QStringLiteral("DETAILS"));
  table::TVyxColumn* subDetails = columns->Find(QStringLiteral("SUBDETAILS"));
  table::TVyxTable* clients = StoreTable("CLIENTCODES");
  // With both detail fields null there is nothing to identify a client by.
  if (!details || !subDetails || !clients || (row->GetIsNullC(details) && row->GetIsNullC(subDetails))) return;
  table::TVyxTableRecordList* rows = clients->Records();
  for (int i = 0; i < rows->Count(); ++i) {
    table::TVyxRecord* candidate = rows->GetRecord(i);
    if (RowText(candidate, kClientsFirmId) == FirmID() &&
        RowText(candidate, QStringLiteral("DETAILS")) == RowText(row, details) &&
        RowText(candidate, QStringLiteral("SUBDETAILS")) == RowText(row, subDetails)) {
      SetClientText(RowText(candidate, kClientCode));
      return;
    }
  }
}

// Takes the value set's default for the current board. Without a usable default, ClearWhenNone
// decides whether the present client is kept or replaced by the account's client or an empty text.
void TfrmTransElemTrdAccGroup::SelectDefaultClient(bool ClearWhenNone) {
  const rtl::Variant candidate = fClientSet ? fClientSet->GetDefault(Dialog()->CurrentBoard()) : rtl::Variant();
  const QString code = candidate.IsNull() || candidate.IsEmpty() ? QString() : candidate.ToString();
  const bool listed = !code.isEmpty() && fUniqueClients.count(code) != 0;
  const bool trdAccRole = foundation::AccessManager().UserRoleSafe() == QLatin1String("UserTrdAcc");
  // A default outside the list is refused, except for the UserTrdAcc role, which gets it
  // regardless.
  if (!code.isEmpty() && (listed || trdAccRole)) {
    SetClientText(code);
  } else if (ClearWhenNone && !SetClientFromGkoAccount() && !ClientText().isEmpty()) {
    SetClientText(QString());
  }
  FillClientFromBankAcc();
}

void TfrmTransElemTrdAccGroup::LimitBrokerRefLength() {
  const int length =
      BrokerRefMaxLength(fDedicatedClientCode, Profile()->SlashInBrokerRef, static_cast<int>(ClientText().size()));
  lcBrokerRef->setMaxLength(length);
  // Lowering the limit must also shorten text already entered; the beginning is kept.
  if (lcBrokerRef->text().size() > length) lcBrokerRef->setText(lcBrokerRef->text().left(length));
}

// The base's verdict stands; the client filter can only reject further rows, and does nothing
// while fGkoClientCode is empty.
void TfrmTransElemTrdAccGroup::FilterRecord(QObject* Sender, table::TVyxRecord* Row, bool& Accept) {
  TfrmTransElemTrdAcc::FilterRecord(Sender, Row, Accept);
  if (Accept && !fGkoClientCode.isEmpty())
    Accept = IsClientAccount(Row) && AccountMatchesGkoClient(RowText(Row, cTrdAccID), fGkoClientCode);
}

void TfrmTransElemTrdAccGroup::ClearGkoFilter() {
  if (fGkoClientCode.isEmpty()) return;
  fGkoClientCode.clear();
  UpdateTrdAccFilter();
}

void TfrmTransElemTrdAccGroup::ValueSetChanged(bool SetsUsed, marketdata::TValueSetTypes ChangedSets) {
  if (ChangedSets.Contains(marketdata::vstClientCodes) || ChangedSets.Contains(marketdata::vstBrokerRefs)) {
    marketdata::TValueList* before = fClientList;
    // Replaced before the rebuild and refresh, since FilterClient reads it. Null lifts the
    // restriction.
    fClientList = SetsUsed && isEnabled() && fClientSet ? fClientSet->GetList(Dialog()->CurrentBoard()) : nullptr;
    const int refreshes = fClientCodeRefreshCount;
    RebuildClientList();
    TfrmTransElemTrdAcc::ValueSetChanged(SetsUsed, ChangedSets);
    // A refresh is needed when a value list applied before or applies now, or in lmFile mode,
    // unless the base call has already caused one.
    if (fClients && (before || fClientList || fBrokerRefsDefined == lmFile) && refreshes == fClientCodeRefreshCount)
      RefreshClientList();
  } else if (ChangedSets.Contains(marketdata::vstUseAsClient)) {
    if (fBrokerRefsDefined == lmGKO) {
      // Forgetting the last account makes lcTrdAccChange see a chosen account as new and work out
      // its client again.
      fTrdAccValue = rtl::Variant::Null();
      lcTrdAccChange();
    }
  } else {
    TfrmTransElemTrdAcc::ValueSetChanged(SetsUsed, ChangedSets);
  }
}

void TfrmTransElemTrdAccGroup::BoardChanged(table::TVyxRecord* BoardRow) {
  TfrmTransElemTrdAcc::BoardChanged(BoardRow);
  // Passes false so that a board without a default keeps the client already entered.
  if (!Dialog()->Initializing()) SelectDefaultClient(false);
}

void TfrmTransElemTrdAccGroup::DisplayParams(table::TVyxParams* Params) {
  TfrmTransElemTrdAcc::DisplayParams(Params);
  // Does not test Params itself, so it is called only after Find has succeeded on a non-null
  // Params.
  const auto text = [Params](const QString& Name) {
    const rtl::Variant value = Params->Get(Name);
    return value.IsNull() || value.IsEmpty() ? QString() : value.ToString();
  };
  const bool hasRef = Params && Params->Find(fBrokerRefName);
  if (fDedicatedClientCode) {
    if (Params && Params->Find(fClientCodeName))
      SetClientText(text(fClientCodeName));
    else
      SelectDefaultClient(true);
    // The client is set first because the limit can depend on its length; the reference is then
    // cut to the new maximum.
    LimitBrokerRefLength();
    lcBrokerRef->setText(hasRef ? text(fBrokerRefName).left(lcBrokerRef->maxLength()) : QString());
  } else if (hasRef) {
    // One parameter holds both parts here. If it is present, its client part is used even when
    // empty, and no default is sought.
    const TBrokerRefParts parts = UnpackBrokerRef(text(fBrokerRefName));
    SetClientText(parts.ClientCode);
    LimitBrokerRefLength();
    lcBrokerRef->setText(parts.Reference);
  } else {
    SelectDefaultClient(true);
  }
}

void TfrmTransElemTrdAccGroup::GatherParams(table::TVyxParams* Params) {
  TfrmTransElemTrdAcc::GatherParams(Params);
  const QString client = ClientText().left(kClientCodeLength);
  // The reference is sent as typed: its blanks are the broker's own.
  const QString reference = lcBrokerRef->text();
  const auto put = [Params](const QString& Name, const QString& Value) {
    // An empty value is still written, but hidden, so the parameter replaces any earlier value of
    // that name.
    Params->Put(Name, Value)->SetVisible(!Value.isEmpty());
  };
  if (fDedicatedClientCode) {
    put(fClientCodeName, client);
    put(fBrokerRefName, reference);
  } else {
    put(fBrokerRefName, PackBrokerRef(ClientText(), reference));
  }
}

void TfrmTransElemTrdAccGroup::FinalizeControls() {
  TfrmTransElemTrdAcc::FinalizeControls();
  // Both combos release their sources before the views are destroyed below.
  lcClient->SetListSource(nullptr);
  lcBrokerRef->SetListSource(nullptr);
  fClients.reset();
  fBrokerRefs.reset();
  fUniqueClients.clear();
}

}  // namespace elements
