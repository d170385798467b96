/*
 * Turns requests for tables, transactions and disconnects into jobs for a group of client
 * sessions, and handles those jobs when they finish. A load is resolved against the principal's
 * market, gets an opened-table record where it needs one, and is then completed at once, deferred,
 * or queued to the session its description names. A deferred load comes back through
 * DelayedLoadDone, which runs LoadTableInternal a second time. Callers hold records as integer
 * references that can outlive the record, so fOpenedTables is the authority on which are still
 * valid. A transaction gets its log row before its job is queued, and the outcome is written there
 * afterwards.
 */
#include "connection/session/executor.h"

#include <QTimer>
#include <algorithm>
#include <unordered_map>

#include "connection/library/library_consts.h"
#include "connection/library/worker_thread.h"
#include "connection/session/job_queue.h"
#include "foundation/application/posted_messages.h"
#include "foundation/settings/settings_manager.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/lookups.h"
#include "marketdata/description/message.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/market_types.h"
#include "marketdata/decoding/opened_tables.h"
#include "marketdata/reference/security_attributes.h"
#include "marketdata/library/zyn_error.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_filter.h"
#include "table/xml_filters.h"

namespace connection {

namespace {

using marketdata::EZynError;
using marketdata::TOpenedTable;
using marketdata::TZarelMessage;

// The transactions Execute lets through in demo mode; a name that is not listed here is refused
// with an exception.
const char16_t* const kDemoTransactions[] = {
    u"CHANGE_LANGUAGE",        u"CHANGE_PASSWORD",           u"MESSAGE_SEND",
    u"SET_FIRMRELATION",       u"USER_HEARTBEAT",            u"CLEAR_RM_PRODUCT_SPREAD",
    u"CLEAR_RM_TRDACC_PRICERANGE", u"SET_BANKACC_FCLIMIT2",  u"SET_BANKACC_FULLCOVERED",
    u"SET_HOLD_FCLIMIT2",      u"SET_HOLD_LIMITS",           u"SET_LIMIT2",
    u"SET_RM_CALC_PERCENT",    u"SET_RM_COLLATERAL",         u"SET_RM_PRICERANGE_FIRM",
    u"SET_RM_PRODUCT_SPREAD",  u"SET_RM_TRDACC_PRICERANGE",  u"SET_TRDACC_CHECK_HOLDINGS",
    u"SET_TRDACC_FULLCOVERED", u"SET_U_BOARD_ACCESS",        u"SET_U_HOLD_LIMIT",
    u"SET_U_LIMIT_PARAMS",     u"SET_U_ORDER_LIMIT",         u"SET_U_POSN_LIMIT",
    u"SET_U_SECUNIQ_ACCESS",   u"SET_U_SEC_ACCESS",          u"SET_U_TRDACC_BOARD_RESTR",
};

// Raised for loads and transactions alike when the session has no market description to look names
// up in.
const QString kMetadataNotLoaded = QStringLiteral("Metadata is not loaded or connection is not ready yet");
const QString kTransLogTable = QStringLiteral("SYS_TRANSLOG");

// The text cut to a string column's length; unchanged for other columns.
QString CutToColumn(table::TVyxTable* Table, const QString& Column, const QString& Text) {
  // A column length of zero or less means no limit. With a length of 5, "ABCDEFG" becomes "ABCDE";
  // if the table has no such column, the text comes back whole.
  table::TVyxColumn* column = Table->Columns()->Find(Column);
  if (column && column->Length() > 0 && Text.size() > column->Length()) return Text.left(column->Length());
  return Text;
}

// Skips a column the table lacks, so a log table that defines just some of the expected columns
// can still be written.
void SetIfColumn(table::TVyxRecord* Row, const QString& Column, const rtl::Variant& Value) {
  if (Row->Table()->Columns()->Find(Column)) Row->SetDataN(Column, Value);
}

// A reference is the record's address, and a null record gives 0. The cast says nothing about
// whether the record still exists, so a reference that may be stale has to be found in
// fOpenedTables before it is read through.
TOpenedTable* RecordOf(int64_t Ref) { return reinterpret_cast<TOpenedTable*>(static_cast<intptr_t>(Ref)); }
int64_t RefOf(const TOpenedTable* Record) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(Record)); }

}  // namespace

bool AllowedInDemoMode(const QString& TransName) {
  for (const char16_t* name : kDemoTransactions)
    if (TransName.compare(QString::fromUtf16(name), Qt::CaseInsensitive) == 0) return true;
  return false;
}

// "NEWPW" and "CURRENTPW" match by their ending, "Password" by containing the word; case does not
// matter in either test.
bool IsPasswordParam(const QString& Name) {
  return Name.endsWith(QStringLiteral("PW"), Qt::CaseInsensitive) ||
         Name.contains(QStringLiteral("PASSWORD"), Qt::CaseInsensitive);
}

// Masks a copy, because Execute gives the same parameters to the job, which needs the real values.
std::unique_ptr<table::TVyxParams> MaskedLogParams(const table::TVyxParams& Params) {
  auto copy = std::make_unique<table::TVyxParams>();
  copy->Assign(&Params);
  for (int i = 0; i < copy->Count(); ++i) {
    table::TVyxParam* p = copy->GetItem(i);
    if (!IsPasswordParam(p->Name())) continue;
    p->SetValue(rtl::Variant(kMaskedSecret));
    // A secret given as array values is hidden value by value.
    for (int v = 0; v < p->Items()->Count(); ++v) p->Items()->GetItem(v)->SetValue(rtl::Variant(kMaskedSecret));
  }
  return copy;
}

// ---------------------------------------------------------------------------

// The log rows of the transactions that are still running. The log table
// tells the watch of every row it destroys and of its own end, so a row a
// refresh deleted is forgotten, never written to after it is gone.
class TZynExecutor::TransLogRows : public rtl::RefCounted, public table::IVyxSexton {
public:
  // The watch follows one log table at a time. A row from a different table makes it drop the rows
  // of the earlier one, so transactions still running there find no row when they finish.
  TTransLogRef Add(table::TVyxRecord* Row) {
    if (Row->Table() != fTable) {
      Unlisten();
      fTable = Row->Table();
      fTable->AppendDeacon(rtl::Ref<table::IVyxSexton>(this));
      fTable->AppendSexton(rtl::Ref<table::IVyxSexton>(this));
    }
    // The counter is raised before use, so the first reference is 1 and 0 stays free to mean "not
    // logged".
    fRows.emplace(++fLast, Row);
    return fLast;
  }
  // The row, or nullptr when it is gone.
  table::TVyxRecord* Find(TTransLogRef Ref) const {
    // Reference 0 and a forgotten reference both give nullptr, which WriteTransLog takes as
    // nothing to write.
    const auto it = fRows.find(Ref);
    return it == fRows.end() ? nullptr : it->second;
  }
  // Erasing an unknown reference does nothing, so ExecuteDone can call this for jobs that were
  // never logged.
  void Forget(TTransLogRef Ref) { fRows.erase(Ref); }
  // Stops listening; the executor is going.
  void Unlisten() {
    // The rows are dropped together with the listening: once nobody reports their destruction, the
    // stored pointers could dangle unnoticed.
    if (fTable) {
      fTable->RemoveDeacon(rtl::Ref<table::IVyxSexton>(this));
      fTable->RemoveSexton(rtl::Ref<table::IVyxSexton>(this));
    }
    fTable = nullptr;
    fRows.clear();
  }
  // Sender is compared by address and not dereferenced, since the object is on its way out. It is
  // either the table, which takes all the rows with it, or a single row.
  void SubjectDestroyed(void* Sender) override {
    if (Sender == fTable) {
      // The table drops its listeners itself.
      fTable = nullptr;
      fRows.clear();
      return;
    }
    // The map is keyed by reference, so finding a row by its address takes a walk through the
    // entries.
    std::erase_if(fRows, [Sender](const auto& Entry) { return Entry.second == Sender; });
  }

private:
  table::TVyxTable* fTable = nullptr;
  std::unordered_map<TTransLogRef, table::TVyxRecord*> fRows;
  TTransLogRef fLast = 0;
};

TZynExecutor::TZynExecutor(TZynClient* aPrincipal, const std::vector<TZynClient*>& aSecondary, TZynClient* aMaster,
                           const TZynExecutorNeighbours& aNeighbours)
    : fOpenedTables(std::make_unique<marketdata::TTableList>()),
      fMaster(aMaster),
      fNeighbours(aNeighbours),
      fLoop(aNeighbours.Loop ? *aNeighbours.Loop : fProgramLoop),
      fTransLogRows(new TransLogRows) {
  // With a master session the attribute list is shared with it; a list of its own is created when
  // there is no master or the master offers none. ResetSession relies on this split when it
  // decides whether to clear the list.
  if (fMaster) fSecurityAttributes = fNeighbours.Group.MasterSecurityAttributes();
  if (!fSecurityAttributes) {
    fOwnSecurityAttributes = std::make_unique<marketdata::TSecurityAttributeList>();
    fSecurityAttributes = fOwnSecurityAttributes.get();
  }
  // A client's position here is its system index, with the principal at 0. A null secondary still
  // takes a slot, so the sessions after it keep their numbers.
  fSessions.push_back({aPrincipal});
  for (TZynClient* client : aSecondary) fSessions.push_back({client});
  // A session without an indicator of its own shows its state in the principal's.
  for (size_t i = 1; i < fSessions.size(); ++i)
    if (fSessions[i].Client && !fSessions[i].Client->Indicator() && aPrincipal)
      fSessions[i].Client->SetIndicator(aPrincipal->Indicator());
}

// Calls postponed through Later hold a share of fAlive and test it before touching the executor,
// so clearing it turns a pending disconnect check into a no-op.
TZynExecutor::~TZynExecutor() {
  *fAlive = false;
  fTransLogRows->Unlisten();
}

// An index out of range and an empty slot are refused alike, so the result is never null and
// callers use it unchecked.
TZynClient* TZynExecutor::GetClient(int i) const {
  if (i < 0 || i >= SessionCount() || !fSessions[static_cast<size_t>(i)].Client)
    throw EZynError(rtl::Format("Invalid system index %d", i), QStringLiteral("TZynExecutor.GetClient"));
  return fSessions[static_cast<size_t>(i)].Client;
}

// A null client matches no slot, not even an empty one, and ends in the exception.
int TZynExecutor::GetSystemIndex(const TZynClient* Client) const {
  for (size_t i = 0; i < fSessions.size(); ++i)
    if (Client && fSessions[i].Client == Client) return static_cast<int>(i);
  throw EZynError(QStringLiteral("Invalid client instance"), QStringLiteral("TZynExecutor.GetSystemIndex"));
}

// An empty slot gives 0, which keeps each ID at its session's system index.
std::vector<int32_t> TZynExecutor::SessionIDs() const {
  std::vector<int32_t> ids;
  for (const TZynSession& s : fSessions) ids.push_back(s.Client ? s.Client->SessionID() : 0);
  return ids;
}

// Empty slots are passed on as null pointers, so code that walks this list has to test each entry.
std::vector<TZynClient*> TZynExecutor::Clients() const {
  std::vector<TZynClient*> clients;
  for (const TZynSession& s : fSessions) clients.push_back(s.Client);
  return clients;
}

marketdata::TZarelIface* TZynExecutor::MarketOf(TZynClient* Client) const {
  return Client ? fNeighbours.Sessions.Market(*Client) : nullptr;
}

// Gives nullptr when the client was composed with another kind of queue; LoadTableInternal then
// falls back to the plain Add.
TZynJobQueue* TZynExecutor::QueueOf(TZynClient* Client) const {
  return dynamic_cast<TZynJobQueue*>(&Client->JobQueue());
}

void TZynExecutor::AppendJob(TZynClient* Client, std::unique_ptr<TZarelJob> Job) {
  Client->JobQueue().Add(std::move(Job), jamDefault);
}

// Sends every session the same text: the boards "A" and "B" go out as "A,B".
void TZynExecutor::SelectBoards(const QStringList& BoardList) {
  const QString commaText = BoardList.join(u',');
  for (const TZynSession& s : fSessions)
    if (s.Client) AppendJob(s.Client, std::make_unique<TZarelSelectBoardsJob>(commaText));
}

// Returns the record reference that CloseTable and ReloadTable accept, or 0 when no record is
// involved: the principal is not connected, the table is local, or the load is an information
// request.
int64_t TZynExecutor::LoadTable(const QString& aTableName, const table::TVyxParams* aParams, bool aComplete,
                                const TZarelJobDoneEvent& aOnDone, marketdata::TTableLoadType aLoadType,
                                int64_t aUserRef) {
  return LoadTableInternal(aTableName, aParams, aComplete, aOnDone, aLoadType, aUserRef, false);
}

void TZynExecutor::CompleteAtOnce(TZynClient* Client, std::unique_ptr<TZarelLoadTableJob> Job,
                                  TOpenedTable* Record) {
  // Marks the job as succeeded without a worker having run it. The view reference and table ID are
  // filled in just when there is a record, and ownership of the job then moves into the posted
  // message.
  Job->SetResult(true, 0, QString(), QString(), QString());
  if (Record) {
    Job->fViewId = RefOf(Record);
    Job->fTableID = Record->ID();
  }
  // The client completes it like a worker's result, later on this thread.
  foundation::PostMessage(Client->Window(), kZynMsgJobDone, 0, 0,
                          foundation::TMessagePayload(std::unique_ptr<TZarelJob>(std::move(Job))));
}

int64_t TZynExecutor::LoadTableInternal(const QString& aTableName, const table::TVyxParams* aParams, bool aComplete,
                                        const TZarelJobDoneEvent& aOnDone, marketdata::TTableLoadType aLoadType,
                                        int64_t aUserRef, bool Delayed) {
  using namespace marketdata;
  TZynClient* principal = GetClient(0);
  const bool offline = fNeighbours.Sessions.OfflineMode(*principal);
  // Without a usable principal session the request is dropped: the caller gets 0 and aOnDone is
  // not called. Offline mode stands in for a connect attempt, but Connected() has to hold either
  // way.
  if (!((principal->ConnectAttempted() || offline) && principal->Connected())) return 0;
  TZarelIface* market = MarketOf(principal);
  if (!market) throw EZynError(kMetadataNotLoaded, QStringLiteral("TZynExecutor.LoadTable"));
  TZarelMessage* desc = market->Tables()->FindMessage(aTableName);
  if (!desc)
    throw EZynError(rtl::Format("Table \"%s\" is not found on market \"%s\"", aTableName, market->Name()),
                    QStringLiteral("TZynExecutor.LoadTable"));

  // A description with a base table is served by loading the base. The request goes on as a plain
  // load without the caller's completion event, and the reference returned belongs to the base
  // table's record.
  if (desc->BaseTable())
    return LoadTableInternal(desc->BaseTable()->Name(), aParams, false, {}, tltLoad, aUserRef, Delayed);

  // Names are looked up on the principal's market, but the job belongs to the session given by the
  // description's system index.
  TZynClient* owner = GetClient(desc->SystemIndex());
  const bool infoRequestTable = desc->Flags().Contains(mmfInfoRequest);
  // Cached rows are brought in first. If they already answer these parameters, nothing is
  // requested and the result is 0; otherwise the load turns into an information request.
  if (infoRequestTable && aLoadType == tltLoad) {
    fNeighbours.Sessions.LoadCachedTable(*owner, desc);
    if (InfoRowsPresent(desc, aParams)) return 0;
    aLoadType = tltInfoRequest;
  }

  auto job = std::make_unique<TZarelLoadTableJob>(desc, aParams, aComplete || desc->Flags().Contains(mmfCompleteOpen),
                                                  aLoadType);
  job->SetOnDone(aOnDone);
  job->SetUserRef(aUserRef);
  job->SetSystemIndex(desc->SystemIndex());

  // From here a load takes one of three routes: a local table or an information request, neither
  // of which has a record, or an ordinary table, which is tracked by one in fOpenedTables.
  const bool local = desc->NotHBTable();
  // Reloading an information-request table is itself an information request, so it gets no record
  // either.
  const bool infoRequest = aLoadType == tltInfoRequest || (aLoadType == tltReload && infoRequestTable);
  TOpenedTable* record = nullptr;
  if (local) {
    // A repeated load with no completion event has nothing left to do. Delayed must be let
    // through: the first pass of a deferred load has already set the attempted mark, and without
    // this test the second pass would complete without loading the table.
    if (desc->NotHbLoadAttempted() && !aOnDone && !Delayed) {
      CompleteAtOnce(owner, std::move(job), nullptr);
      return 0;
    }
    desc->SetNotHbLoadAttempted(true);
  } else if (!infoRequest) {
    // The key decides which requests share a record. For an order book whose output has no view id
    // it is cut to the visible parameters: with a visible length of 12, two parameter strings that
    // agree in their first 12 characters use the same record.
    QString key = job->ParamString();
    if (desc->Flags().Contains(mmfOrderBook) && desc->Output() && !desc->Output()->OrderbookViewId())
      key = key.left(desc->VisibleParamsLength(aParams));
    record = fOpenedTables->Find(desc->Name(), key);
    if (!record) record = fOpenedTables->Add(desc->Name(), key, job->ParamString(), desc);
    // The same rule as for local tables: a repeat without an event gets the existing reference at
    // once, while the second pass of a deferred load goes on although its first pass set the mark.
    if (aLoadType != tltReload && record->LoadAttempted() && !aOnDone && !Delayed) {
      CompleteAtOnce(owner, std::move(job), record);
      return RefOf(record);
    }
    record->SetLoadAttempted(true);
  }

  // Tables that this one looks up have to be loaded before it. The check is skipped while the
  // owner has not connected, because the load is deferred in that case anyway.
  bool missing = false;
  bool waitForExternal = false;
  if (owner->ConnectCount() > 0 && desc->Lookups()) {
    TZarelLookups* lookups = desc->Lookups();
    for (int i = 0; i < lookups->Count(); ++i) {
      TZarelLookup* lookup = lookups->GetLookup(i);
      TZarelMessage* target = lookup->LookupMsg;
      if (!target) continue;
      // A base table takes the target's place, since that is where LoadTableInternal would put the
      // load.
      if (target->BaseTable()) target = target->BaseTable();
      // A table that looks itself up would otherwise wait for its own load.
      if (target == desc) continue;
      // A lookup into another session's description (an auxiliary table's
      // "HB:BOARDS") is that session's to load.
      if (target->Market() != market) continue;
      bool loaded;
      if (target->NotHBTable()) {
        // A local target has no record to show a status, so its table's mtoOnceLoaded option tells
        // whether it is loaded. The nested load is asked for at most once, guarded by the
        // attempted mark.
        if (!target->NotHbLoadAttempted()) LoadTableInternal(target->Name(), nullptr, false, {}, tltLoad, aUserRef, false);
        loaded = target->VyxTable() && target->VyxTable()->Options().Contains(table::mtoOnceLoaded);
      } else {
        // The record sought is the one for blank parameters, because the load requested below
        // passes none.
        const QString blank = target->CheckInputParams(QString(), true);
        TOpenedTable* ref = fOpenedTables->Find(target->Name(), blank);
        // Separates a target requested by this very call from one that was already opening. The
        // second kind counts as not loaded, so this load is deferred until a later pass finds it
        // opened.
        bool openedNow = false;
        if (!ref) {
          LoadTableInternal(target->Name(), nullptr, false, {}, tltLoad, aUserRef, false);
          ref = fOpenedTables->Find(target->Name(), blank);
          openedNow = true;
        }
        // A lookup this load has just asked for runs before it in the same queue.
        loaded = ref && (ref->Status() == tosOpened || (openedNow && ref->Status() == tosOpening));
      }
      // Any missing target defers the load; a single missing external one is enough to set the
      // flag handed to DelayLoad.
      if (!loaded) {
        missing = true;
        if (lookup->ExternalLookup()) waitForExternal = true;
      }
    }
  }

  // Three cases wait: the owner has not connected yet, a lookup target is missing, or an earlier
  // job is still opening the same record. The last keeps two opens of one record from running side
  // by side.
  const bool deferred = owner->ConnectCount() == 0 || missing || (record && record->Status() == tosOpening);
  if (deferred) {
    job->DelayLoad(waitForExternal);
    // The caller gets its reference now although the load runs later, so the waiting job carries
    // the same record. Without a record RefOf returns 0.
    if (record) {
      job->fViewId = RefOf(record);
      job->fTableID = record->ID();
    }
    if (TZynJobQueue* queue = QueueOf(owner))
      queue->Decide(std::move(job), jamLast);
    else
      owner->JobQueue().Add(std::move(job), jamLast);
    return RefOf(record);
  }

  // A local table needs no worker: its rows come from the cache on this thread, and the finished
  // job is posted back.
  if (local) {
    fNeighbours.Sessions.LoadCachedTable(*owner, desc);
    CompleteAtOnce(owner, std::move(job), nullptr);
    return 0;
  }
  if (infoRequest) {
    // The cache is loaded before the rows are cleared, so cached rows for these parameters go too
    // and do not linger beside the fresh answer.
    if (aLoadType == tltReload) {
      fNeighbours.Sessions.LoadCachedTable(*owner, desc);
      ClearTableForParams(desc->VyxTable(), aParams);
    }
    job->fInfoRequest = true;
    AppendJob(owner, std::move(job));
    return 0;
  }
  if (offline) fNeighbours.Sessions.LoadOfflineTables(*owner, desc, record);
  // The option is set when the table is asked for, before any rows arrive. AddTransLogRow tests it
  // to tell whether the log table still needs a load.
  if (table::TVyxTable* t = desc->VyxTable()) {
    auto options = t->Options();
    options.Include(table::mtoOnceLoaded);
    t->SetOptions(options);
  }
  // A record that was opening has been deferred above, so this separates a table that must be
  // opened or reloaded from one that is open and can be completed at once.
  if (record->Status() != tosOpened || aLoadType == tltReload) {
    if (aLoadType == tltReload) {
      ClearTableForParams(desc->VyxTable(), aParams);
      // Queues the close of the old handle ahead of the new open. Preserve leaves the record in
      // the list, because the lines below and the caller's reference go on using it.
      CloseRecord(record, true);
    }
    // Set before the job is queued, so a load of the same record that arrives meanwhile takes the
    // deferred path.
    record->SetStatus(tosOpening);
    desc->BeforeHBAccess();
    if (desc->VyxTable()) desc->VyxTable()->SetModified(true);
    job->fHBAccessed = true;
    job->fViewId = RefOf(record);
    job->fTableID = record->ID();
    AppendJob(owner, std::move(job));
    return RefOf(record);
  }
  CompleteAtOnce(owner, std::move(job), record);
  return RefOf(record);
}

// The rows of an information request for these parameters are in the table
// already: its parameters that are columns and input fields form the key.
bool TZynExecutor::InfoRowsPresent(TZarelMessage* Desc, const table::TVyxParams* Params) const {
  table::TVyxTable* t = Desc->VyxTable();
  if (!t || !Params || !Desc->Input()) return false;
  table::TVyxRowValues values;
  QStringList names;
  for (int i = 0; i < Params->Count(); ++i) {
    const table::TVyxParam* p = Params->GetItem(i);
    // A parameter that is not both a column and an input field cannot be searched for and is left
    // out. With A=1 and B=2, where B is no column, the search is for A=1 alone.
    if (!t->Columns()->Find(p->Name()) || !Desc->Input()->FindField(p->Name())) continue;
    values.push_back(p->Value());
    names << p->Name();
  }
  // Without a usable key nothing can be said about the rows, so the answer is no and the request
  // is made.
  if (names.isEmpty()) return false;
  return t->DefaultView()->Find(values, names.join(u','), {}) >= 0;
}

void TZynExecutor::ClearTableForParams(table::TVyxTable* aTable, const table::TVyxParams* aParams) {
  if (!aTable) return;
  table::TParamsFilter filter(aTable);
  filter.Setup(aParams);
  aTable->FreezeControls();
  // The guard unlocks the controls on every way out, including an exception thrown while a row is
  // deleted.
  rtl::ScopeGuard unlock([aTable] { aTable->UnlockControls(); });
  table::TVyxTableRecordList* rows = aTable->Records();
  // Walks from the last row to the first, so a deletion does not shift the rows still to be
  // visited.
  for (int i = rows->Count() - 1; i >= 0; --i)
    if (filter.Match(rows->GetRecord(i))) rows->GetRecord(i)->Delete();
}

// Without Preserve the record may be freed before this returns, so a caller must take what it
// needs from Record beforehand, as ReloadTable does with the table name.
void TZynExecutor::CloseRecord(TOpenedTable* Record, bool Preserve) {
  const int32_t handle = Record->Handle();
  // The handle is taken out first, so a second close of the same record finds -1 and does not
  // queue another close for it.
  Record->SetHandle(-1);
  if (!Preserve) Record->SetStatus(marketdata::tosClosed);
  // With no open handle there is nothing to close in the session, and the record can go at once.
  // Otherwise it stays listed as closed, and RemoveOpenedTable removes it later.
  if (handle < 0) {
    if (!Preserve) fOpenedTables->RemoveThenFree(Record);
    return;
  }
  TZynClient* owner = GetClient(Record->Message() ? Record->Message()->SystemIndex() : 0);
  AppendJob(owner, std::make_unique<TZarelCloseTableJob>(handle, RefOf(Record), Preserve));
}

void TZynExecutor::CloseTable(int64_t aViewInfo, bool aPreservePosition) {
  if (!aViewInfo) return;
  TOpenedTable* record = RecordOf(aViewInfo);
  VYX_ASSERT(fOpenedTables->IndexOf(record) >= 0, "CloseTable called for invalid ViewInfo");
  CloseRecord(record, aPreservePosition);
}

void TZynExecutor::RemoveOpenedTable(TZynClient&, int64_t TableRef) {
  // The pointer is just compared with the list until it proves to be there; a stale reference is
  // ignored.
  TOpenedTable* record = RecordOf(TableRef);
  // The list may have been cleared since the close was queued.
  if (record && fOpenedTables->IndexOf(record) >= 0) fOpenedTables->RemoveThenFree(record);
}

int64_t TZynExecutor::ReloadTable(int64_t aViewInfo, const table::TVyxParams* aParams, bool CloseIfUnused) {
  if (!aViewInfo || fOpenedTables->Count() == 0) return 0;
  TOpenedTable* record = RecordOf(aViewInfo);
  // A reference the list no longer holds cannot be read.
  if (fOpenedTables->IndexOf(record) < 0) return 0;
  // Copied while the record is known to exist; CloseRecord below may free it before the name is
  // used for the new load.
  const QString name = record->TableName();
  // The old record becomes a candidate for closing when the caller asks for it or when 10000 or
  // more records are open, provided its observers do not require a refresh.
  if ((fOpenedTables->Count() > 9999 || CloseIfUnused) && record->Message() &&
      !record->Message()->ObserversRequireRefresh(static_cast<intptr_t>(aViewInfo))) {
    int views = 0;
    if (table::TVyxTable* t = record->Message()->VyxTable())
      for (int i = 0; i < t->Views()->Count(); ++i)
        if (table::TVyxView* view = t->Views()->GetItem(i); view && view->Info() == aViewInfo) ++views;
    // One view on the record does not hinder closing it; with two or more it stays open for them.
    if (views <= 1) CloseRecord(record, false);
  }
  // A plain load under the new parameters, so the reference returned may belong to a different
  // record than aViewInfo.
  return LoadTable(name, aParams, false, {}, marketdata::tltLoad, 0);
}

int64_t TZynExecutor::ReloadQuotesWithParams(const QString& ATableName, const QString& AFieldName,
                                             const table::TVyxParams* AParams) {
  marketdata::TZarelIface* market = MarketOf(GetClient(0));
  TZarelMessage* desc = market ? market->Tables()->FindMessage(ATableName) : nullptr;
  marketdata::TZarelField* field = desc && desc->Input() ? desc->Input()->FindField(AFieldName) : nullptr;
  // A market that is not ready, an unknown table and an unknown field all end here with 0.
  if (!field) return 0;
  // The request is known by the parameters before that field.
  const QString key = AParams ? desc->ConstructParamString(AParams, false).left(field->Offset()) : QString();
  // The key is the parameter string up to the field's offset: with an offset of 16, its first 16
  // characters. Records that differ from that point on count as the same request.
  TOpenedTable* record = fOpenedTables->Find(desc->Name(), key);
  // A book whose rows carry their view id is kept under its whole parameter
  // string: it is found by the part before the field.
  for (int i = 0; !record && i < fOpenedTables->Count(); ++i) {
    TOpenedTable* opened = fOpenedTables->GetTable(i);
    if (opened->TableName() == desc->Name() && opened->Params().left(field->Offset()) == key) record = opened;
  }
  // Just a request that is already open is replaced; if none matches, nothing is loaded.
  if (!record) return 0;
  CloseRecord(record, false);
  return LoadTable(ATableName, AParams, false, {}, marketdata::tltLoad, 0);
}

void TZynExecutor::ClearBoardSensitiveData(const QStringList& ExcludedBoards) {
  TZynClient* principal = GetClient(0);
  QStringList boards = ExcludedBoards;
  boards.sort();
  // Set before the market is checked, so the cache gets its filter even when no metadata is loaded
  // yet.
  fNeighbours.Sessions.SetCacheBoardFilter(*principal, boards);
  marketdata::TZarelIface* market = MarketOf(principal);
  if (!market) return;
  for (int i = 0; i < market->Tables()->Count(); ++i) {
    TZarelMessage* desc = market->Tables()->GetMessage(i);
    if (!desc->Flags().Contains(marketdata::mmfSecSensitive)) continue;
    // With boards left out, only tables that cannot be filtered by board are dropped.
    if (!boards.isEmpty() && desc->Output() && desc->Output()->SecBoard()) continue;
    fOpenedTables->HandleSimilarOfflineTables(desc->Name(), false, nullptr, {});
  }
}

void TZynExecutor::UpdateValueSetFlags() {
  TZynClient* principal = GetClient(0);
  marketdata::TZarelIface* market = MarketOf(principal);
  if (!market) return;
  const table::TVyxMarketTypes markets = principal->MarketType();
  const int kind = markets.Contains(table::mktFO) || markets.Contains(table::mktCommodity) ? 8 : 0;
  // When the group reports nothing cleared, the flags of the tables stay as they are.
  if (!fNeighbours.Group.ClearValueSet(kind)) return;
  // The securities table is updated first and skipped in the loop below, so it is handled once.
  if (TZarelMessage* secs = market->SecTable()) secs->UpdateValueSetFlag(nullptr);
  for (int i = 0; i < market->Tables()->Count(); ++i) {
    TZarelMessage* desc = market->Tables()->GetMessage(i);
    if (desc != market->SecTable()) desc->UpdateValueSetFlag(nullptr);
  }
}

rtl::Variant TZynExecutor::GetOpenedTableParam(int64_t ViewId, const QString& AParamName) const {
  // A reference that is no longer listed (closed, or the session ended) has no parameters.
  if (!ViewId || fOpenedTables->IndexOf(RecordOf(ViewId)) < 0) return rtl::Variant();
  return RecordOf(ViewId)->GetParamValue(AParamName);
}

void TZynExecutor::LoadExtData(const QString& aDataSetId, const QString& aFileId, const TZarelJobDoneEvent& AOnDone,
                               int64_t AUserRef, uint32_t aOffset, uint32_t aSize) {
  // This job names no table description, so it goes to the principal's queue rather than to a
  // session picked by system index.
  auto job = std::make_unique<TZarelExtDataJob>(aDataSetId, aFileId, aOffset, aSize);
  job->SetUserRef(AUserRef);
  job->SetOnDone(AOnDone);
  AppendJob(GetClient(0), std::move(job));
}

// ---------------------------------------------------------------------------
// Transactions

TTransLogRef TZynExecutor::AddTransLogRow(TZynClient* Owner, TZarelMessage* Trans, const table::TVyxParams* Params) {
  TZynClient* master = fMaster ? fMaster : GetClient(0);
  marketdata::TZarelIface* market = MarketOf(master);
  TZarelMessage* logDesc = market ? market->Tables()->FindMessage(kTransLogTable) : nullptr;
  // Returning 0 means "no log row"; the transaction itself still runs.
  if (!logDesc) return 0;
  // The log of a further group's transactions is the master session's table,
  // which that session's executor loads; this one knows only its own tables.
  if ((!logDesc->VyxTable() || !logDesc->VyxTable()->Options().Contains(table::mtoOnceLoaded)) &&
      master == GetClient(0))
    LoadTable(kTransLogTable, nullptr, false, {}, marketdata::tltLoad, 0);
  table::TVyxTable* log = logDesc->VyxTable();
  if (!log) return 0;
  table::VyxPtr<table::TVyxRecord> row(log->NewRow(true));
  // Numbered from the rows already in the log: with four rows there, the new one gets TRANSNO 5.
  SetIfColumn(row.get(), QStringLiteral("TRANSNO"), rtl::Variant(int32_t(log->Records()->Count() + 1)));
  // A time of 0 means the group has none to give, and TIME is then left unset.
  const rtl::TDateTime now = fNeighbours.Group.SystemDateTime();
  if (now != 0) SetIfColumn(row.get(), QStringLiteral("TIME"), rtl::Variant::FromDate(now));
  // An owner ID of "A" and the transaction MESSAGE_SEND give "A:MESSAGE_SEND", cut to the column's
  // length below.
  const QString id = QStringLiteral("%1:%2").arg(Owner->ID(), Trans->Name());
  SetIfColumn(row.get(), QStringLiteral("TRANSACTION"), rtl::Variant(CutToColumn(log, QStringLiteral("TRANSACTION"), id)));
  if (Params) {
    // Secrets never reach the log: every password-like parameter is masked.
    const QString xml = table::ParamsToXmlText(MaskedLogParams(*Params).get());
    SetIfColumn(row.get(), QStringLiteral("PARAMS"), rtl::Variant(CutToColumn(log, QStringLiteral("PARAMS"), xml)));
  }
  // The job is given a reference rather than the row pointer, because a refresh may delete the row
  // while the transaction is running.
  return fTransLogRows->Add(log->Records()->Add(std::move(row)));
}

void TZynExecutor::Execute(const QString& ATransName, const table::TVyxParams* AParams,
                           const TZarelJobDoneEvent& AOnDone, int64_t AUserRef, TZarelJobFlags aFlags,
                           TZynClient* AClient) {
  // A null client means the principal. The client chosen supplies the market in which the
  // transaction name is looked up.
  TZynClient* client = AClient ? AClient : GetClient(0);
  marketdata::TZarelIface* market = MarketOf(client);
  TZarelMessage* trans = market ? market->Transactions()->FindMessage(ATransName) : nullptr;
  // Refused before anything is made: no job and no log row for a refused transaction.
  const bool demo = fNeighbours.Group.DemoMode();
  // Tested before the description, so in demo mode an unknown name is reported as not allowed
  // rather than as not found.
  if (demo && !AllowedInDemoMode(ATransName))
    throw EZynError(rtl::Format(ZynConst("NoTransInDemoMode"), ATransName), QStringLiteral("TZynExecutor.Execute"));
  if (!trans) {
    if (!market)
      throw EZynError(kMetadataNotLoaded,
                      rtl::Format("TZynExecutor.Execute(sys_idx=%d)", client->SystemIndex()));
    throw EZynError(rtl::Format("Transaction \"%s\" is not found on market \"%s\"", ATransName, market->Name()),
                    QStringLiteral("TZynExecutor.Execute"));
  }
  // The job goes to the session named by the transaction's description, which need not be the
  // client passed in.
  TZynClient* owner = GetClient(trans->SystemIndex());
  const TTransLogRef logRow = aFlags.Contains(mjfDoNotLog) ? 0 : AddTransLogRow(owner, trans, AParams);
  auto job = std::make_unique<TZarelExecuteJob>(trans, trans->ConstructParamString(AParams, false), logRow, AParams,
                                                aFlags);
  job->SetUserRef(AUserRef);
  job->SetOnDone(AOnDone);
  job->SetSystemIndex(trans->SystemIndex());
  AppendJob(owner, std::move(job));
}

void TZynExecutor::WriteTransLog(TZynClient&, TZarelJob& Job) {
  // The type test is what makes the cast below valid; other kinds of job have no log row.
  if (Job.JobType() != mjtExecute) return;
  table::TVyxRecord* row = fTransLogRows->Find(static_cast<TZarelExecuteJob&>(Job).TransLogRow());
  // The job was not logged, or its row was deleted while it ran.
  if (!row) return;
  table::TVyxTable* log = row->Table();
  row->Edit();
  SetIfColumn(row, QStringLiteral("EXECTIME"), rtl::Variant(int64_t(Job.QuvoExecTime())));
  SetIfColumn(row, QStringLiteral("STATUS"), rtl::Variant(Job.Success() ? QStringLiteral("Y") : QStringLiteral("N")));
  SetIfColumn(row, QStringLiteral("MESSAGE"), rtl::Variant(CutToColumn(log, QStringLiteral("MESSAGE"), Job.ErrorMsg())));
  // The row stays registered after this, so it can be written again until ExecuteDone forgets it.
  row->Post();
}

void TZynExecutor::ExecuteDone(TZynClient& Client, std::unique_ptr<TZarelJob>& Job) {
  auto& job = static_cast<TZarelExecuteJob&>(*Job);
  // Has to come before Forget, which discards the reference the row is found by.
  WriteTransLog(Client, job);
  fTransLogRows->Forget(job.TransLogRow());
  if (fNeighbours.Sessions.EmergentRefreshWanted(Client, job)) Client.EnableEmergentRefresh();
  // Limited to the principal's own successful change. PropagatePassword runs the same transaction
  // on the other sessions, and their results must not start another round.
  if (job.Success() && job.ZarelMsg() && job.ZarelMsg()->Name().compare(QStringLiteral("CHANGE_PASSWORD"), Qt::CaseInsensitive) == 0 &&
      Client.IsPrincipal() && job.Params()) {
    const rtl::Variant value = job.Params()->Get(QStringLiteral("NEWPW"));
    PropagatePassword(value.IsNull() ? QString() : value.ToString());
  }
}

void TZynExecutor::PropagatePassword(const QString& NewPassword) {
  fNeighbours.Group.RegisterConnectParam(QStringLiteral("Password"), NewPassword);
  // Starts at 1 because the principal, at index 0, has just changed its password. Sessions without
  // configured connect parameters are passed over.
  for (size_t i = 1; i < fSessions.size(); ++i) {
    TZynClient* client = fSessions[i].Client;
    if (!client || !client->IsConnectParamsConfigured()) continue;
    table::TVyxParams params;
    params.Add(QStringLiteral("CURRENTPW"), rtl::Variant(NewPassword));
    params.Add(QStringLiteral("NEWPW"), rtl::Variant(NewPassword));
    // The client is named explicitly so that the transaction is looked up in that session's
    // market, and mjfDoNotLog keeps it from adding a log row.
    Execute(QStringLiteral("CHANGE_PASSWORD"), &params, {}, 0,
            TZarelJobFlags{mjfNotWaitable, mjfSilent, mjfDoNotLog}, client);
  }
}

// ---------------------------------------------------------------------------
// Results of loads

void TZynExecutor::CheckReferedTables(TZarelLoadTableJob& Job) {
  TZarelMessage* desc = Job.ZarelMsg();
  if (!desc || !desc->Lookups()) return;
  for (int i = 0; i < desc->Lookups()->Count(); ++i) {
    TZarelMessage* target = desc->Lookups()->GetLookup(i)->LookupMsg;
    if (!target) continue;
    // Failure is recorded on the base table, since that is the one actually loaded.
    if (target->BaseTable()) target = target->BaseTable();
    if (!target->FailedToLoad()) continue;
    // Turns a successful job into a failed one. Both callers test Success() again after the call
    // to notice this, and the first failed target found settles it.
    Job.Failed(kZynJobCancelled, rtl::Format("Failed to load '%s' table", desc->Name()),
               rtl::Format("Error occured while loading reference table '%s'", target->Name()),
               QStringLiteral("CheckReferedTables"));
    Job.SetSilent(true);
    Job.UndelayLoad();
    return;
  }
}

void TZynExecutor::LoadTableDone(TZynClient& Client, std::unique_ptr<TZarelJob>& Job) {
  auto& job = static_cast<TZarelLoadTableJob&>(*Job);
  if (job.fJobUID != 0) Client.SetLastOpenTableJob(job.fJobUID);
  TZarelMessage* desc = job.ZarelMsg();
  if (job.Success()) {
    CheckReferedTables(job);
    // A failed reference table ends the handling here: the description is marked neither loaded
    // nor failed, and the rows are not taken over.
    if (!job.Success()) return;
    if (desc) desc->LoadSuccess();
    if (job.ZarelData()) fNeighbours.Sessions.HandleLoadedTable(Client, job);
  } else if (Client.IsPrincipal() || Client.State() != marketdata::mcsDisconnected) {
    // Reached by a failed load of the principal in any state, but for another session just while
    // it is not disconnected. A secondary that has gone down therefore leaves its descriptions and
    // records untouched.
    if (desc) {
      desc->LoadFailed();
      fOpenedTables->Close(desc->Name(), job.ParamString());
    }
  }
}

void TZynExecutor::DelayedLoadDone(TZynClient&, std::unique_ptr<TZarelJob>& Job) {
  auto& job = static_cast<TZarelLoadTableJob&>(*Job);
  if (!job.Success()) return;
  CheckReferedTables(job);
  if (!job.Success() || !job.ZarelMsg()) return;
  // If the receiver of the completion event is gone, the load is still repeated, but with an empty
  // event.
  const TZarelJobDoneEvent onDone = job.OnDoneDead() ? TZarelJobDoneEvent{} : job.OnDone();
  // The last argument marks the second pass, which lets it by the "already attempted" shortcuts.
  // The load may be deferred again if something it needs is still missing.
  LoadTableInternal(job.ZarelMsg()->Name(), job.Params(), job.fComplete, onDone, job.fLoadType, job.UserRef(), true);
}

// ---------------------------------------------------------------------------
// Session bookkeeping

std::vector<TZynClient*> TZynExecutor::Group() const {
  TZynClient* principal = fSessions.empty() ? nullptr : fSessions[0].Client;
  // For the main store the group reaches beyond this executor's own sessions. Either list may hold
  // null clients.
  if (principal && principal->IsMainStore()) return fNeighbours.Group.GroupClients(Clients());
  return Clients();
}

void TZynExecutor::ResetClients(TZynClient& Client) {
  // Just the principal's connect resets the group; a secondary connecting alone must not wipe the
  // others' counts.
  if (!Client.IsPrincipal()) return;
  const bool mainStore = Client.IsMainStore();
  for (TZynClient* c : Group()) {
    if (!c) continue;
    // The connect count, fatal error and message start again with the principal's connect.
    c->ResetConnectBookkeeping();
    if (mainStore && c->Thread()) c->Thread()->ResetStats();
    if (marketdata::TZarelIface* market = MarketOf(c)) market->Reset();
  }
}

void TZynExecutor::ResetSession(TZynClient& Client) {
  const int index = GetSystemIndex(&Client);
  // These two belong to the one session and are reset whichever session it is; everything after
  // the principal test concerns the whole executor.
  fSessions[static_cast<size_t>(index)].RefreshCount = 0;
  fSessions[static_cast<size_t>(index)].EmergentRefreshTransaction = nullptr;
  if (!Client.IsPrincipal()) return;
  // This invalidates the references callers still hold, which is why methods such as ReloadTable
  // and GetOpenedTableParam search the list first.
  fOpenedTables->Clear();
  // With a master session the list may be the master's, and its contents are not this executor's
  // to drop.
  if (!fMaster) fSecurityAttributes->Clear();
  for (const TZynSession& s : fSessions)
    if (s.Client) s.Client->JobQueue().Clear(true);
}

// Waits, without blocking the user-interface thread, until every other session
// of the group is down, then lets the principal's worker end its session. After
// the bound it stops waiting: a session that never ends must not keep the
// principal connected.
class TZynExecutor::DisconnectWaiter {
public:
  static void Check(TZynExecutor* Executor, std::shared_ptr<bool> Alive, TZynClient* Principal, uint32_t Started) {
    // Tested before anything else, because the executor may have been destroyed since the call was
    // postponed.
    if (!*Alive) return;
    bool othersDown = true;
    for (TZynClient* c : Executor->Group()) {
      if (!c || c == Principal) continue;
      // A session counts as down when it is disconnected and has no connect attempt under way; one
      // that is still connecting is waited for.
      if (!c->ConnectAttempted() && c->State() == marketdata::mcsDisconnected) continue;
      othersDown = false;
      if (c->Connected()) {
        const bool hasCache = Executor->fNeighbours.Sessions.HasOfflineCache(*c);
        // A session with an offline cache is switched offline if it can be; it is disconnected
        // when it has no cache or the switch fails.
        if (!(hasCache && c->GoOffline())) c->Disconnect(false);
      }
    }
    const uint32_t now = Executor->Now();
    // The unsigned difference stays right when the tick counter wraps: started at 0xFFFFFFF0 and
    // now at 0x10 gives 32 ms.
    if (othersDown || uint32_t(now - Started) >= Executor->fLoop.DisconnectBoundMs()) {
      Executor->AllowToDisconnect(*Principal);
      return;
    }
    // Each further check is a new call from the event loop rather than a blocking wait, and it
    // passes on the original start time so that the bound covers the whole wait.
    Executor->Later([Executor, Alive, Principal, Started] { Check(Executor, Alive, Principal, Started); });
  }
};

// This and the two methods below go through fLoop, so a loop supplied by the neighbours governs
// the clock, the postponing and the release together.
void TZynExecutor::AllowToDisconnect(TZynClient& Client) { fLoop.AllowToDisconnect(Client); }

uint32_t TZynExecutor::Now() const { return fLoop.TickCount(); }

void TZynExecutor::Later(std::function<void()> Call) { fLoop.Later(std::move(Call)); }

bool TNullExecutorGroup::DemoMode() { return foundation::IsDemoMode(); }

uint32_t TProgramExecutorLoop::TickCount() { return marketdata::TickCount(); }

// A zero timeout runs the call once control is back in the event loop, not from within the caller.
void TProgramExecutorLoop::Later(std::function<void()> Call) { QTimer::singleShot(0, std::move(Call)); }

void TProgramExecutorLoop::AllowToDisconnect(TZynClient& Client) {
  // A client without a worker thread has nothing to release.
  if (Client.Thread()) Client.Thread()->AllowToDisconnect();
}

void TZynExecutor::Disconnecting(TZynClient& Client) {
  // A secondary session waits for nobody; just the principal has to outlast the others.
  if (!Client.IsPrincipal()) {
    AllowToDisconnect(Client);
    return;
  }
  TZynClient* principal = &Client;
  const uint32_t started = Now();
  // The lambda takes its own share of fAlive, so the flag can still be read after the executor is
  // gone. Even the first check is postponed, so no other session is touched from inside this call.
  Later([this, alive = fAlive, principal, started] { DisconnectWaiter::Check(this, alive, principal, started); });
}

// ---------------------------------------------------------------------------

void TClientExecutorLink::LoadTableDone(TZynClient& Client, std::unique_ptr<TZarelJob>& Job) {
  // Without an executor the result is ignored. The job is passed by reference, so it stays with
  // the caller unless a handler moves it out.
  if (fExecutor) fExecutor->LoadTableDone(Client, Job);
}

void TClientExecutorLink::ExecuteDone(TZynClient& Client, std::unique_ptr<TZarelJob>& Job) {
  if (fExecutor) fExecutor->ExecuteDone(Client, Job);
}

void TClientExecutorLink::DelayedLoadDone(TZynClient& Client, std::unique_ptr<TZarelJob>& Job) {
  if (fExecutor) fExecutor->DelayedLoadDone(Client, Job);
}

void TClientExecutorLink::RemoveOpenedTable(TZynClient& Client, int64_t TableRef) {
  if (fExecutor) fExecutor->RemoveOpenedTable(Client, TableRef);
}

void TClientExecutorLink::ResetClients(TZynClient& Client) {
  if (fExecutor) fExecutor->ResetClients(Client);
}

void TClientExecutorLink::ResetSession(TZynClient& Client) {
  if (fExecutor) fExecutor->ResetSession(Client);
}

void TClientExecutorLink::Disconnecting(TZynClient& Client) {
  // Unlike the other forwards, this one has a fallback: with no executor the null executor's
  // handling runs instead of nothing.
  if (fExecutor)
    fExecutor->Disconnecting(Client);
  else
    TNullClientExecutor::Disconnecting(Client);
}

void TClientExecutorLink::WriteTransLog(TZynClient& Client, TZarelJob& Job) {
  if (fExecutor) fExecutor->WriteTransLog(Client, Job);
}

int64_t TClientExecutorLink::LoadTable(TZynClient&, const QString& TableName, marketdata::TTableLoadType LoadType) {
  // Loads without parameters or a completion event; 0 also stands for "no executor".
  return fExecutor ? fExecutor->LoadTable(TableName, nullptr, false, {}, LoadType, 0) : 0;
}

TZynClient::TQueueFactory ZynJobQueueFactory() {
  // The static worker is shared by all clients without a thread and lasts until the program ends,
  // so it outlives the individual clients whose queues were given it.
  return [](TZynThread* Thread) -> std::unique_ptr<IZynJobQueue> {
    // A client composed without a worker thread: jobs meant for the worker are freed unrun.
    static TNullZynJobWorker noWorker;
    return std::make_unique<TZynJobQueue>(Thread ? static_cast<IZynJobWorker&>(*Thread) : noWorker);
  };
}

}  // namespace connection
