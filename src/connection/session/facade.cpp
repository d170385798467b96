/*
 * Joins one principal session, a second session and later auxiliary ones behind a single
 * process-wide object that the rest of the program calls. A name such as "ID:TABLE" is split at
 * its colon to pick the session, and that session's executor does the work; the first two sessions
 * share one executor, while an auxiliary session owns its own. Session timer broadcasts drive the
 * connecting of the further sessions once the principal is connected and established. The
 * constructor publishes the object globally and the destructor withdraws it before taking the
 * parts down, since the expression library lives on and finds the facade by lookup on every call.
 */
#include "connection/session/facade.h"

#include <QDir>
#include <QCursor>
#include <QGuiApplication>
#include <cmath>

#include "connection/session/client_statistics.h"
#include "connection/session/client_factory.h"
#include "connection/session/session_prompts.h"
#include "connection/session/system_datetime.h"
#include "connection/session/client.h"
#include "connection/library/library_consts.h"
#include "foundation/rights/access_manager.h"
#include "foundation/text/string_list.h"
#include "foundation/text/string_list_params.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/reference/security_attributes.h"
#include "marketdata/engine/zyn_library.h"
#include "rtl/command_line.h"
#include "rtl/exceptions.h"
#include "rtl/float_text.h"
#include "rtl/format.h"
#include "table/expression/expression_library.h"
#include "table/params.h"
#include "table/table.h"
#include "table/view.h"

namespace connection {

namespace {

// Not owned. The constructor sets it and the destructor clears it, so a second facade may be made
// once the first is gone, but not beside it.
TIvraManager* gInstance = nullptr;

// Held in a function-local static, so a registration made during static initialisation finds it
// already built. It stays empty when nothing registers, and the facade then works without a
// validator.
TValidatorFactory& ValidatorClass() {
  static TValidatorFactory factory;
  return factory;
}

// The expression library is registered once for the run and outlives every
// facade, so it reaches the trading system through whichever facade is installed.
class InstalledFacade : public marketdata::IIvraFacade {
public:
  // The facade is looked up anew on each call and no pointer to it is kept, so one that has been
  // destroyed is not reached from here. With none installed the answers are neutral: 0, false,
  // null or disconnected.
  intptr_t LoadTable(const QString& TableName, const table::TVyxParams* Params, bool CompleteLoad,
                     marketdata::TZarelJobDoneEvent Done, marketdata::TTableLoadType LoadType,
                     intptr_t UserRef) override {
    marketdata::IIvraFacade* f = marketdata::IvraFacade();
    return f ? f->LoadTable(TableName, Params, CompleteLoad, std::move(Done), LoadType, UserRef) : 0;
  }
  bool LoadTableFromCache(table::TVyxTable* Table) override {
    marketdata::IIvraFacade* f = marketdata::IvraFacade();
    return f && f->LoadTableFromCache(Table);
  }
  void ClearTableForParams(table::TVyxTable* Table, const table::TVyxParams* Params) override {
    if (marketdata::IIvraFacade* f = marketdata::IvraFacade()) f->ClearTableForParams(Table, Params);
  }
  marketdata::TZarelClientState State() const override {
    marketdata::IIvraFacade* f = marketdata::IvraFacade();
    return f ? f->State() : marketdata::mcsDisconnected;
  }
  rtl::TDateTime SystemDateTime() const override {
    marketdata::IIvraFacade* f = marketdata::IvraFacade();
    return f ? f->SystemDateTime() : 0;
  }
  rtl::TDateTime TradeSessionDate() const override {
    marketdata::IIvraFacade* f = marketdata::IvraFacade();
    return f ? f->TradeSessionDate() : 0;
  }
  void ShowBusyCursor(bool Busy) override {
    if (marketdata::IIvraFacade* f = marketdata::IvraFacade()) f->ShowBusyCursor(Busy);
  }
  marketdata::TZarelIface* Market() const override {
    marketdata::IIvraFacade* f = marketdata::IvraFacade();
    return f ? f->Market() : nullptr;
  }
};

// The first call creates and registers the library, later calls return the same one. The local
// reference ends with the lambda, so the bare pointer kept here relies on the registration holding
// the library. The adapter has to stay a static too, because the library is given its address.
marketdata::TZynLibrary* ExpressionLibrary() {
  static InstalledFacade facade;
  static marketdata::TZynLibrary* library = [] {
    auto made = rtl::MakeRef<marketdata::TZynLibrary>(&facade);
    table::RegisterExpressionLibrary(made);
    return made.get();
  }();
  return library;
}

// Null parameters and a name that is not among them both give an empty text, so a caller can't
// tell the two apart.
QString ParamText(const table::TVyxParams* Params, const char* Name) {
  if (!Params) return QString();
  const table::TVyxParam* param = Params->Find(QString::fromLatin1(Name));
  return param ? param->Value().ToString() : QString();
}

}  // namespace

// Has to run before the facade is constructed: the constructor reads the factory once, and a later
// registration does not change an existing facade.
void RegisterValidationManagerClass(TValidatorFactory Factory) { ValidatorClass() = std::move(Factory); }

// An empty role text counts as not yet known. The session timer holds back the further sessions
// until this turns true.
bool TProgramFacadeRights::RoleKnown() { return !foundation::AccessManager().UserRoleSafe().isEmpty(); }

// The order of the steps matters: the coordinator is handed to the executor factory, and the
// executor in turn goes into the sessions. The two clients stay owned by the facade, and the
// sessions get bare pointers to them.
TIvraManager::TIvraManager(foundation::IBroadcastManager* Bus, table::TVyxStore* MainStore,
                           std::unique_ptr<TIvraClientFactory> Factory, std::unique_ptr<TZynClient> aPrincipal,
                           TExecutorFactory MakeExecutor, const TIvraManagerNeighbours& aNeighbours)
    : fBus(Bus),
      fMainStore(MainStore),
      fFactory(std::move(Factory)),
      fMakeExecutor(std::move(MakeExecutor)),
      fNeighbours(aNeighbours) {
  VYX_ASSERT(gInstance == nullptr, "The trading-system facade exists already");
  VYX_ASSERT(fFactory && aPrincipal && fMakeExecutor, "The facade needs its client factory, principal and executor");
  if (fBus) fBus->RegisterListener(this);
  fClearingAllowed = !rtl::FindCmdLineSwitch(QStringLiteral("noclearing"));
  if (ValidatorClass()) fValidator = ValidatorClass()(fMainStore);
  fPrincipal = std::move(aPrincipal);
  fSecondary = fFactory->Make(QStringLiteral("RE"), ZynConst(QStringLiteral("ClearingEngineName")),
                              foundation::wgFemale, nullptr, 1);
  // Made before the executor, whose factory takes a reference to it. AddAuxiliaryConnect passes
  // the same coordinator on for later executors.
  fCoordinator = std::make_unique<TIvraSessionCoordinator>();
  // One executor serves both clients and has no master. Both sessions below receive it as a bare
  // pointer, and ExecutorName later recognises them by comparing against it.
  fExecutor = fMakeExecutor(*fCoordinator, fPrincipal.get(), {fSecondary.get()}, nullptr);
  // The principal's session goes in first because Resolve sends a name without an identifier to
  // the front of the list.
  fCoordinator->Add(
      std::make_unique<TIvraSessionCoordinator::TIvraSession>(fPrincipal.get(), fMainStore, fExecutor.get()));
  fCoordinator->Add(
      std::make_unique<TIvraSessionCoordinator::TIvraSession>(fSecondary.get(), fMainStore, fExecutor.get()));
  // Published only now, when the clients, executor and sessions exist, since code that reaches the
  // facade through the globals may use them at once.
  gInstance = this;
  marketdata::SetIvraFacade(this);
  // Expressions of every store, auxiliary ones included, find the trading
  // system's functions from here on.
  fLibrary = ExpressionLibrary();
  fLibrary->SetStore(fMainStore);
}

// Takes the parts down against the order in which they depend on each other: sessions before the
// executor they point to, and the executor before the clients it was made with.
TIvraManager::~TIvraManager() {
  // The library outlives this object, so it must let go of the store before the facade is gone.
  fLibrary->SetStore(nullptr);
  // Withdraws the global facade only if it is still this one; another facade installed in the
  // meantime is left in place.
  if (marketdata::IvraFacade() == this) marketdata::SetIvraFacade(nullptr);
  gInstance = nullptr;
  fCoordinator.reset();
  fExecutor.reset();
  fSecondary.reset();
  fPrincipal.reset();
  fValidator.reset();
  if (fBus) fBus->WithdrawListener(this);
}

TIvraManager* TIvraManager::Instance() { return gInstance; }

// The executor is made for this client alone and moves into the session. Methods that go straight
// to fExecutor, such as SelectBoards or ReloadTable, therefore do not call it; those that route by
// name do.
void TIvraManager::AddAuxiliaryConnect(TZynClient* aClient, table::TVyxStore* aStore, TZynClient* aMaster) {
  std::unique_ptr<IIvraExecutor> executor = fMakeExecutor(*fCoordinator, aClient, {}, aMaster);
  fCoordinator->Add(std::make_unique<TIvraSessionCoordinator::TIvraSession>(aClient, aStore, std::move(executor)));
}

void TIvraManager::RemoveAuxiliaryConnect(TZynClient* aClient) {
  // The two built-in sessions stay for the life of the facade, as Resolve depends on the
  // principal's being at the front. A request to remove either is silently ignored.
  if (aClient == fPrincipal.get() || aClient == fSecondary.get()) return;
  fCoordinator->Remove(aClient);
}

// Compares the store the client holds now, not the one kept in its session. When several clients
// share a store, the first in list order is returned.
TZynClient* TIvraManager::FindStore(const table::TVyxStore* AStore) const {
  for (const auto& session : fCoordinator->Sessions())
    if (session->Client()->Store() == AStore) return session->Client();
  return nullptr;
}

TIvraSessionCoordinator::TIvraSession* TIvraManager::SessionOf(const TZynClient* Client) const {
  for (const auto& session : fCoordinator->Sessions())
    if (session->Client() == Client) return session.get();
  return nullptr;
}

// Splits at the first colon. For "AB:ORDERS" the colon is at 2, so "AB" selects the client and
// "ORDERS" is the name left; "AB:X:Y" leaves "X:Y". The callers use the session directly, so an
// identifier has to belong to a listed one.
TIvraManager::TRoute TIvraManager::Resolve(const QString& aName) const {
  const qsizetype colon = aName.indexOf(u':');
  if (colon < 0) return {fCoordinator->Sessions().front().get(), aName};
  return {SessionOf(fCoordinator->Get(aName.left(colon))), aName.mid(colon + 1)};
}

QString TIvraManager::ExecutorName(const TRoute& Route, const QString& aName) const {
  // The trading and clearing sessions share the facade's executor, which
  // tells their names apart by the identifier; a session with an executor of
  // its own knows its names without one.
  return Route.Session->Executor() == fExecutor.get() ? aName : Route.Name;
}

marketdata::TZarelIface* TIvraManager::MarketOfClient(const TZynClient* Client) const {
  return Client ? fNeighbours.Sessions.Market(*Client) : nullptr;
}

// ---------------------------------------------------------------- connection control

void TIvraManager::Connect(foundation::TZynSrlDllType aDllKind, const QString& aProfileName,
                           const QStringList& aParams, table::TVyxStore* AStore, bool AUseCachedData) {
  // Zero delays let the first suitable timer tick after the principal connects try the further
  // sessions at once, instead of waiting out a countdown from an earlier connection.
  for (const auto& session : fCoordinator->Sessions()) session->SetDelay(0);
  // Kept because the further sessions connect later, from ConnectFurther, and have to follow the
  // same choice.
  fUseCachedData = AUseCachedData;
  fPrincipal->Connect(aDllKind, aProfileName, aParams, AStore, AStore, AUseCachedData);
}

void TIvraManager::Disconnect() {
  for (const auto& session : fCoordinator->Sessions()) session->Client()->Disconnect(true);
}

void TIvraManager::GoOffline() {
  // MultiConnected needs the principal in the connected state, so the test and the second
  // session's connect come before the principal goes offline.
  if (MultiConnected()) ConnectFurther(*fSecondary, fMainStore, fPrincipal->ConnectParams());
  fPrincipal->GoOffline();
}

// Connects a client other than the principal with parameters derived from Source. The DLL kind and
// the base profile name are the principal's, so the principal's own Connect has to come first.
void TIvraManager::ConnectFurther(TZynClient& Client, table::TVyxStore* Store, const QStringList& Source) {
  // The second session makes sense only while the principal is connected to a market of more than
  // one system. Auxiliary clients are not bound by this.
  if (&Client == fSecondary.get() && !MultiConnected())
    rtl::RaiseAssertion("Core\\rkIvra", 784, QStringLiteral("Assertion failure"));
  // A client without its parameters is left alone without an error. SessionTimer makes the same
  // test earlier, so that such a client does not start a retry delay.
  if (!Client.IsConnectParamsConfigured()) return;
  foundation::StringList source;
  for (const QString& line : Source) source.Add(line);
  foundation::StringList target;
  Client.PrepareConnectParams(fPrincipal->DllKind(), source, target);
  // Set after the client has prepared its list, so this timeout replaces one carried over from the
  // source parameters.
  foundation::ReplaceParam(target, QStringLiteral("ConnectTimeout"), QStringLiteral("10"), true);
  QStringList params;
  for (int i = 0; i < target.Count(); ++i) params << target.Get(i);
  // The profile name carries the client's identifier: profile "Main" and client "AB" give "Main
  // (AB)". The session's own store and the main store are passed separately, as they differ for an
  // auxiliary session.
  Client.Connect(fPrincipal->DllKind(), rtl::Format("%s (%s)", fPrincipal->ProfileName(), Client.ID()), params,
                 Store, fMainStore, fUseCachedData);
}

// The parameters go to the second client, whose configured state decides whether it is ever
// connected. The facade is returned so that calls can be chained.
TIvraManager& TIvraManager::RegisterConnectParam(const QString& Name, const QString& Value, bool AllowNulls) {
  fSecondary->RegisterConnectParam(Name, Value, AllowNulls);
  return *this;
}

bool TIvraManager::IsSecondaryConfigured() const { return fSecondary->IsConnectParamsConfigured(); }

void TIvraManager::SelectBoards(const QStringList& BoardList) { fExecutor->SelectBoards(BoardList); }
void TIvraManager::ClearBoardSensitiveData(const QStringList& ExcludedBoards) {
  fExecutor->ClearBoardSensitiveData(ExcludedBoards);
}
void TIvraManager::UpdateValueSetFlags() { fExecutor->UpdateValueSetFlags(); }
bool TIvraManager::SaveSessionMetadata(const QString& Path) { return fExecutor->SaveSessionMetadata(Path); }
bool TIvraManager::SaveSessionStore(const QString& SessionPath) {
  return fExecutor->SaveSessionStore(SessionPath, QString(), QString(), true);
}

// ---------------------------------------------------------------- tables and transactions

intptr_t TIvraManager::LoadTable(const QString& aTableName, const table::TVyxParams* aParams, bool aComplete,
                                 marketdata::TZarelJobDoneEvent aOnDone, marketdata::TTableLoadType aLoadType,
                                 intptr_t aUserRef) {
  const TRoute route = Resolve(aTableName);
  return intptr_t(route.Session->Executor()->LoadTable(ExecutorName(route, aTableName), aParams, aComplete,
                                                       std::move(aOnDone), aLoadType, aUserRef));
}

void TIvraManager::LoadTableAndRefresh(const QString& aTableName, const table::TVyxParams* aParams, bool aComplete,
                                       table::TVyxView* aTargetView) {
  const int64_t ref = LoadTable(aTableName, aParams, aComplete, {}, marketdata::tltLoad, 0);
  // The reference must be kept in a view, since later reloads name the opened table by it. Without
  // a target it goes to the table's default view, provided the market describes the table and the
  // store holds it.
  if (aTargetView) {
    aTargetView->SetInfo(ref);
    return;
  }
  if (!FindTable(aTableName)) return;
  if (table::TVyxTable* table = FindVyxTable(aTableName)) table->DefaultView()->SetInfo(ref);
}

int64_t TIvraManager::ReloadTable(int64_t aViewInfo, const table::TVyxParams* aParams) {
  return fExecutor->ReloadTable(aViewInfo, aParams, false);
}

int64_t TIvraManager::SetQuotesInputParams(const QString& ATableName, const QString& AFieldName,
                                           const table::TVyxParams* AParams) {
  const TRoute route = Resolve(ATableName);
  return route.Session->Executor()->ReloadQuotesWithParams(ExecutorName(route, ATableName), AFieldName, AParams);
}

void TIvraManager::Execute(const QString& ATransName, const table::TVyxParams* AParams,
                           const TZarelJobDoneEvent& AOnDone, int64_t AUserRef, TZarelJobFlags aFlags,
                           TZynClient* AClient) {
  const TRoute route = Resolve(ATransName);
  // A session with an executor of its own sends on its own client: the
  // principal client a caller names would look the name up on the trading
  // system's market, where the auxiliary transactions are not.
  TZynClient* client = route.Session->Executor() == fExecutor.get() ? AClient : nullptr;
  // The form of the name and the choice of client rest on the same test of the executor and have
  // to change together: full name with the caller's client, or bare name with none.
  route.Session->Executor()->Execute(ExecutorName(route, ATransName), AParams, AOnDone, AUserRef, aFlags, client);
}

void TIvraManager::ClearTableForParams(table::TVyxTable* aTable, const table::TVyxParams* aParams) {
  fExecutor->ClearTableForParams(aTable, aParams);
}

rtl::Variant TIvraManager::GetOpenedTableParam(int64_t ViewId, const QString& AParamName) {
  return fExecutor->GetOpenedTableParam(ViewId, AParamName);
}

bool TIvraManager::LoadTableFromCache(table::TVyxTable* aTable) {
  // The table's store tells which client's cache to use. A null table, or one whose store belongs
  // to no client here, is handed to the principal's.
  TZynClient* owner = aTable ? FindStore(aTable->Store()) : nullptr;
  if (!owner) owner = fPrincipal.get();
  return fNeighbours.Sessions.LoadFromCache(*owner, aTable);
}

// Finds the description of a table, whereas FindVyxTable finds the table with its rows. The bare
// name is used even for the shared executor's sessions, because the session has already chosen the
// market. Null when there is no description yet or the name is not in it.
marketdata::TZarelMessage* TIvraManager::FindTable(const QString& aTableName) const {
  const TRoute route = Resolve(aTableName);
  marketdata::TZarelIface* market = MarketOfClient(route.Session->Client());
  return market ? market->Tables()->FindMessage(route.Name) : nullptr;
}

marketdata::TZarelMessage* TIvraManager::FindTransaction(const QString& aTransName) const {
  const TRoute route = Resolve(aTransName);
  marketdata::TZarelIface* market = MarketOfClient(route.Session->Client());
  return market ? market->Transactions()->FindMessage(route.Name) : nullptr;
}

// The first two sessions were both given the main store, so a prefix naming either of them leads
// to the same table as the bare name. Only an auxiliary prefix can reach a different store.
table::TVyxTable* TIvraManager::FindVyxTable(const QString& aTableName) const {
  const TRoute route = Resolve(aTableName);
  table::TVyxStore* store = route.Session->Store();
  return store ? store->Tables()->FindTable(route.Name) : nullptr;
}

// For callers that can't go on without the table: a session without a store is an assertion here,
// where FindVyxTable returns null.
table::TVyxTable* TIvraManager::NeedVyxTable(const QString& aTableName) const {
  const TRoute route = Resolve(aTableName);
  table::TVyxStore* store = route.Session->Store();
  VYX_ASSERT(store != nullptr, "The session has no store");
  return store->Tables()->GetTable(route.Name);
}

// Counts the principal's waiting jobs; those of the other sessions are not included.
int TIvraManager::PendingJobCount() const { return fNeighbours.Sessions.WaitingJobs(*fPrincipal); }

// Takes the first client of that index that has statistics; one without them does not end the
// search. An unknown index reads as false, just as RefreshCount gives 0 for it.
bool TIvraManager::LargeRefresh(int32_t SystemIndex) const {
  for (TZynClient* client : fCoordinator->Clients())
    if (client->SystemIndex() == SystemIndex)
      if (TZynClientStatistics* statistics = fFactory->Statistics(client)) return statistics->LargeRefresh();
  return false;
}

int32_t TIvraManager::RefreshCount(int32_t SystemIndex) const {
  for (TZynClient* client : fCoordinator->Clients())
    if (client->SystemIndex() == SystemIndex)
      if (TZynClientStatistics* statistics = fFactory->Statistics(client)) return statistics->RefreshCount();
  return 0;
}

// ---------------------------------------------------------------- formatting and dates

QString TIvraManager::FormatPrice(double Price, const QString& SecBoard, const QString& SecCode) const {
  marketdata::TZarelIface* market = Market();
  const marketdata::PSecurityAttributes attributes = market ? market->GetSecurityAttributes(SecBoard, SecCode) : nullptr;
  // A security that can't be found, or a market not yet described, falls back to the plain number.
  // Otherwise the security's own decimals apply: with 2 of them, 1234.5 is written with two digits
  // after the decimal separator.
  if (!attributes) return rtl::FloatToStr(Price);
  return rtl::FloatToStrF(Price, rtl::ffNumber, 18, attributes->Props.Decimals);
}

QString TIvraManager::FormatPrice(double Price, const table::TVyxParams* Params) const {
  return FormatPrice(Price, ParamText(Params, "SECBOARD"), ParamText(Params, "SECCODE"));
}

// The time and dates are those of the principal's clock, whatever session is asked about. Without
// a clock they read 0, which callers have to take as unknown.
rtl::TDateTime TIvraManager::SystemDateTime() const {
  const TZynSystemDateTime* clock = fFactory->Clock(fPrincipal.get());
  return clock ? clock->SystemDateTime() : 0;
}

bool TIvraManager::CanGWSlowdown() const {
  const TZynSystemDateTime* clock = fFactory->Clock(fPrincipal.get());
  return clock && clock->CanGWSlowdown();
}

rtl::TDateTime TIvraManager::TradeSessionDate() const {
  const TZynSystemDateTime* clock = fFactory->Clock(fPrincipal.get());
  return clock ? clock->TradeSessionDate() : 0;
}

rtl::TDateTime TIvraManager::RateDate() const {
  const TZynSystemDateTime* clock = fFactory->Clock(fPrincipal.get());
  return clock ? clock->RateDate() : 0;
}

// Compares dates, not days of the week: floor drops the time, so 45000.75 against a session date
// of 45000 is false and against 44998 is true. A weekday without a session thus counts as well.
// With no clock both sides are 0 and the answer is false.
bool TIvraManager::IsWeekend() const { return std::floor(SystemDateTime()) != TradeSessionDate(); }

bool TIvraManager::SingleBoardMarket() const {
  marketdata::TZarelIface* market = Market();
  return market && market->Options().Contains(marketdata::mmoSingleBoard);
}

QString TIvraManager::SingleBoardId() const {
  marketdata::TZarelIface* market = Market();
  return market ? market->SingleBoardId() : QString();
}

// ---------------------------------------------------------------- validation

int TIvraManager::ValidateTransaction(QWidget* APopupParent, const QString& Name, table::TVyxParams* Params, int Mode,
                                      bool AllowAbort) {
  // Without a registered validator every transaction may go on; ValidateParameter behaves the same
  // way.
  return fValidator ? fValidator->ValidateTransaction(APopupParent, Name, Params, Mode, AllowAbort) : kValidationGoOn;
}

int TIvraManager::ValidateParameter(QWidget* APopupParent, marketdata::TZarelMessage* Transaction,
                                    const QString& Name, const rtl::Variant& Value, const QString& BuySell,
                                    table::TVyxRecord* ValidationRow, table::TVyxRecord* SecRow, bool AllowAbort,
                                    table::TVyxParams* Params) {
  return fValidator ? fValidator->ValidateParameter(APopupParent, Transaction, Name, Value, BuySell, ValidationRow,
                                                    SecRow, AllowAbort, Params)
                    : kValidationGoOn;
}

void TIvraManager::UpdateSecsValidationFlag(table::TVyxRecord* SecRow, table::TVyxRecord* ValidationRow,
                                            bool ValidationRowDeleted) {
  if (fValidator) fValidator->UpdateSecsValidationFlag(SecRow, ValidationRow, ValidationRowDeleted);
}

// ---------------------------------------------------------------- logging

bool TIvraManager::LoggingTurnedOn() const {
  foundation::StringList params;
  for (const QString& line : fPrincipal->ConnectParams()) params.Add(line);
  // Logging counts as on unless the parameter is present and reads exactly "0,0"; a missing
  // parameter means on.
  return !foundation::HasParam(params, QStringLiteral("Logging")) ||
         foundation::GetParam(params, QStringLiteral("Logging")) != QStringLiteral("0,0");
}

QString TIvraManager::LoggingFolder() const {
  foundation::StringList params;
  for (const QString& line : fPrincipal->ConnectParams()) params.Add(line);
  QString folder = foundation::GetParam(params, QStringLiteral("LogFolder"));
  // Callers can append a file name directly. Both separators are accepted as an ending, so on
  // Windows "C:/Logs/" stays as it is while "C:\Logs" gains a backslash.
  if (!folder.endsWith(QDir::separator()) && !folder.endsWith(u'/')) folder += QDir::separator();
  return folder;
}

void TIvraManager::OpenLoggingFolder(QWidget* APopupParent, bool ReportErrors) {
  (void)ReportErrors;
  ConnectionPrompts().LoggingFolder(APopupParent, LoggingFolder());
}

// ---------------------------------------------------------------- properties

QString TIvraManager::FirmID() const { return fPrincipal->FirmId(); }
QString TIvraManager::UserID() const { return fPrincipal->UserId(); }
QString TIvraManager::UserName() const { return fPrincipal->UserName(); }
QString TIvraManager::SessionUID() const { return fPrincipal->SessionUID(); }
marketdata::TZarelIface* TIvraManager::Market() const { return MarketOfClient(fPrincipal.get()); }
table::TVyxMarketTypes TIvraManager::MarketType() const { return fPrincipal->MarketType(); }
void TIvraManager::SetMarketType(table::TVyxMarketTypes Value) { fPrincipal->SetMarketType(Value); }
QString TIvraManager::ProfileName() const { return fPrincipal->ProfileName(); }
marketdata::TZarelClientState TIvraManager::State() const { return fPrincipal->State(); }
double TIvraManager::RefreshInterval() const { return fPrincipal->RefreshInterval(); }

// Reaches the clients listed at this moment; one added later is not given the value from here. The
// getter reads the principal's interval alone.
void TIvraManager::SetRefreshInterval(double Value) {
  for (TZynClient* client : fCoordinator->Clients()) client->SetRefreshInterval(Value);
}

// True only while the principal is connected and established and its market has more than one
// system: a SystemCount of 1 gives false, 2 gives true. It can turn false again during a run, so
// callers ask each time.
bool TIvraManager::MultiConnectRequired() const {
  marketdata::TZarelIface* market = Market();
  return fPrincipal->State() == marketdata::mcsConnected && fPrincipal->ConnectEstablished() && market &&
         market->SystemCount() > 1;
}

// The "noclearing" switch, read once in the constructor, keeps the second session down even where
// the market calls for it.
bool TIvraManager::MultiConnected() const { return fClearingAllowed && MultiConnectRequired(); }

// Falls back to the principal when there is no separate second session, so the caller gets a
// usable client either way.
TZynClient* TIvraManager::Clearing() const { return MultiConnected() ? fSecondary.get() : fPrincipal.get(); }

void TIvraManager::ShowBusyCursor(bool Busy) {
  // A headless session (a core application, no screen) has no cursor to change.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  if (Busy) {
    // Calls may nest. Two calls with true and two with false take the depth through 1, 2, 1, 0,
    // and the cursor is set once and restored once. Qt stacks override cursors, so setting one per
    // call would need as many restores.
    if (fBusyDepth++ == 0) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  } else if (fBusyDepth > 0 && --fBusyDepth == 0) {
    // A surplus false at depth 0 changes nothing: the depth is tested before it is decremented, so
    // it can't go negative and another owner's override cursor is not popped.
    QGuiApplication::restoreOverrideCursor();
  }
}

// ---------------------------------------------------------------- broadcasts

void TIvraManager::HandleBroadcast(foundation::TBroadcast* Broadcast) {
  // The base class sees the broadcast before the facade acts on it, including the reasons the
  // switch does not handle.
  TmdlBaseActions::HandleBroadcast(Broadcast);
  switch (Broadcast->Reason()) {
    case foundation::irZarelSessionOpened:
      SessionOpened();
      break;
    case foundation::irZarelSessionTimer:
      // The cast relies on this reason being sent with a TZarelSessionTimerBroadcast. Ticks marked
      // as not online neither connect a session nor count down its delay.
      if (static_cast<TZarelSessionTimerBroadcast*>(Broadcast)->Online()) SessionTimer();
      break;
    case foundation::irZarelStoreCreated:
      StoreCreated();
      break;
    case foundation::irZarelStoreDestroyed:
      StoreDestroyed();
      break;
    default:
      break;
  }
}

// Loads this table at each session opening, if the principal's store has it. The new reference
// replaces the one in the default view, as that belongs to the load just requested.
void TIvraManager::SessionOpened() {
  table::TVyxStore* store = fPrincipal->Store();
  table::TVyxTable* stats = store ? store->Tables()->FindTable(QString::fromLatin1(kSettleCodeStatsTable)) : nullptr;
  if (!stats) return;
  const int64_t ref = LoadTable(QString::fromLatin1(kSettleCodeStatsTable), nullptr, true, {}, marketdata::tltLoad, 0);
  stats->DefaultView()->SetInfo(ref);
}

// Run on each online tick, it brings up the further sessions one by one and retries those that
// were refused. The tests come before the countdown, so a session's delay stands still while any
// of them fails.
void TIvraManager::SessionTimer() {
  for (const auto& session : fCoordinator->Sessions()) {
    TZynClient* client = session->Client();
    bool wanted = false;
    // The principal is connected through Connect alone, never from the timer.
    if (client == fPrincipal.get())
      wanted = false;
    else if (client == fSecondary.get())
      wanted = fPrincipal->ConnectAttempted() && MultiConnected();
    else
      wanted = fPrincipal->ConnectAttempted();
    if (!wanted) continue;
    // Having attempted is not enough: the principal must be connected and established, since the
    // others take their parameters from it, and the user's role must be known.
    if (!fPrincipal->Connected() || !fPrincipal->ConnectEstablished() || !fNeighbours.Rights.RoleKnown()) continue;
    // An attempt the worker has not taken up yet still reads as disconnected
    // here; counting it down would connect the session a second time.
    if (client->State() != marketdata::mcsDisconnected || client->ConnectAttempted()) continue;
    // A session without its servers is not tried, so the first try after its
    // configuration arrives does not wait out a delay its absence ran up.
    if (!client->IsConnectParamsConfigured()) continue;
    // A refused connect marks a further client fatal, yet such a session is
    // to be tried again; one that failed after it had connected stays down.
    const bool refused = session->AttemptConnectCount() == client->ConnectCount() && !client->ConnectEstablished();
    if (client->FatalError() && !refused) continue;
    // A delay of n skips n ticks between attempts. With 3, the ticks after an attempt leave 2, 1
    // and 0, and the fourth tries again.
    if (session->Delay() == 0) {
      // Cleared before the new attempt, so that an error found afterwards belongs to this attempt
      // and not to the last.
      client->SetFatalError(false);
      // Taken before connecting, as the mark for the refusal test above. If it holds 2 and the
      // client's count still reads 2 without an established connection, the attempt was refused
      // and is repeated; a count of 3 with a fatal error keeps the session down.
      session->SetAttemptConnectCount(client->ConnectCount());
      ConnectFurther(*client, session->Store(), fPrincipal->ConnectParams());
      session->SetDelay(kReconnectDelayTicks);
    } else {
      session->SetDelay(session->Delay() - 1);
    }
  }
}

// The validator was constructed with the store alone; the market description reaches it here and
// is renewed each time a store is created.
void TIvraManager::StoreCreated() {
  if (fValidator) fValidator->SetMarket(Market());
}

void TIvraManager::StoreDestroyed() {
  for (const auto& session : fCoordinator->Sessions()) {
    table::TVyxStore* store = session->Store();
    // The main store is not cleared from here, which also leaves out the first two sessions. What
    // remains are auxiliary sessions with a store of their own.
    if (!store || store == fMainStore) continue;
    TZynClient* client = session->Client();
    // The handler runs before the store is cleared, so it can still read the rows and drop its
    // references to them. It is optional.
    if (client->OnStoreReset) client->OnStoreReset(client, store);
    store->Clear();
  }
}

// Binds the helper to the main store, so a table of an auxiliary store is not looked up through
// it. The manager is dereferenced at once and must not be null.
TIvraTableHelper::TIvraTableHelper(TIvraManager* aManager, table::TVyxTable* aTable, bool aOptional)
    : table::TNamedTableHelper(aManager->MainStore(), aTable, aOptional), fManager(aManager) {}

}  // namespace connection
