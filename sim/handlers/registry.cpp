/*
 * Keeps process-wide tables of callbacks, which the Register and Extend functions fill and the
 * Run, Notify and Find functions consult. Transaction chains, observers, scenario words and fault
 * texts share one mutex in Registry; external data sources and table handlers have tables and
 * mutexes of their own. Changing a chain or an observer list means copying it, editing the copy
 * and swapping the pointer. Callers take the pointer under the mutex and release it before any
 * callback runs, so a callback may itself register without deadlock. MinuteWatch turns readings of
 * the market clock into NotifyMinute calls.
 */
#include "handlers/registry.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <tuple>

namespace sim {
namespace {

// Where a registration sorts among its kind: newest (asked first) is the
// highest Order, then the later source name, then the later registration.
struct Rank {
  int Order = 0;
  std::string Source;
  uint64_t Seq = 0;
  // A strict order: Seq differs for every registration, so two ranks never tie. Order 30 from
  // a.cpp is newer than Order 20 from z.cpp; at equal Order, z.cpp is newer than a.cpp.
  bool NewerThan(const Rank& Other) const {
    return std::tie(Order, Source, Seq) > std::tie(Other.Order, Other.Source, Other.Seq);
  }
};

struct Owner {
  Rank At;
  TransactionHandler Handler;
};

struct Extension {
  Rank At;
  TransactionExtension Handler;
};

struct Chain {
  std::string Name;
  std::vector<Owner> Owners;  // more than one is a fault; the first by source name answers
  std::vector<Extension> Extensions;  // newest first
  std::vector<std::string> Replies;   // declared reply parameters, owner's first
};

template <class T>
struct Ranked {
  Rank At;
  T Call;
};

// Keys are upper-case names: transactions are found with ASCII case ignored.
std::string Key(const std::string& Name) {
  std::string k = Name;
  for (char& c : k) c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  return k;
}

// Everything registered. Registrations replace whole immutable lists, so that a
// call runs on the lists it took without holding the mutex.
class Registry {
public:
  static Registry& Instance() {
    // Never destroyed: sources register from static objects of any file, and
    // calls may still run while the library's statics are torn down.
    static Registry* instance = new Registry();
    return *instance;
  }

  std::mutex Mutex;
  std::map<std::string, std::shared_ptr<const Chain>> Chains;
  std::shared_ptr<const std::vector<Ranked<TradeObserver>>> Trades = std::make_shared<std::vector<Ranked<TradeObserver>>>();
  std::shared_ptr<const std::vector<Ranked<MinuteObserver>>> Minutes =
      std::make_shared<std::vector<Ranked<MinuteObserver>>>();
  std::map<std::string, std::pair<std::string, std::shared_ptr<const ScenarioCommand>>> Commands;  // word -> source
  std::vector<std::string> Problems;
  uint64_t Seq = 0;
  // The source whose HandlerSource is running its registrations on this thread.
  std::string Source = "(unnamed)";

  // Call with Mutex held: it reads Source and advances Seq, and both are shared by all
  // registrations.
  Rank Next(int Order) { return {Order, Source, ++Seq}; }

  // A name already declared keeps its first place: {A, B} followed by {B, C} gives A, B, C.
  // RunTransaction sorts answers by this list.
  void AddReplies(Chain& C, const std::vector<std::string>& Names) {
    for (const auto& n : Names)
      if (std::find(C.Replies.begin(), C.Replies.end(), n) == C.Replies.end()) C.Replies.push_back(n);
  }

  std::shared_ptr<const Chain> Find(const std::string& Name) {
    std::lock_guard lock(Mutex);
    const auto it = Chains.find(Key(Name));
    return it == Chains.end() ? nullptr : it->second;
  }

  // Copy, change, swap. F works on a private copy, so a transaction already running keeps the
  // chain it took from Find. F runs with Mutex held and must not call Find, Edit or a Register
  // function, since the mutex is not recursive.
  template <class Change>
  void Edit(const std::string& Name, Change&& F) {
    std::lock_guard lock(Mutex);
    auto& slot = Chains[Key(Name)];
    auto next = slot ? std::make_shared<Chain>(*slot) : std::make_shared<Chain>();
    // The first registration's spelling is kept for fault texts; lookups go by the upper-case key.
    if (next->Name.empty()) next->Name = Name;
    F(*next);
    slot = std::move(next);
  }

  // Call with Mutex held. The item goes before the first entry it is newer than, which keeps the
  // list newest first: Order 20 added to 30, 10 gives 30, 20, 10.
  template <class T>
  static void Insert(std::shared_ptr<const std::vector<Ranked<T>>>& List, Ranked<T> Item) {
    auto next = std::make_shared<std::vector<Ranked<T>>>(*List);
    const auto at = std::find_if(next->begin(), next->end(),
                                 [&](const Ranked<T>& R) { return Item.At.NewerThan(R.At); });
    next->insert(at, std::move(Item));
    List = std::move(next);
  }
};

}  // namespace

HandlerSource::HandlerSource(const char* SourceName, const std::function<void()>& Register) {
  Registry& r = Registry::Instance();
  {
    // Held only while the name is set: the registrations that Register runs lock the same mutex
    // themselves.
    std::lock_guard lock(r.Mutex);
    r.Source = SourceName ? SourceName : "(unnamed)";
  }
  Register();
  std::lock_guard lock(r.Mutex);
  r.Source = "(unnamed)";
}

void RegisterTransaction(const std::string& Name, TransactionHandler Handler, std::vector<std::string> ReplyParams) {
  Registry& r = Registry::Instance();
  r.Edit(Name, [&](Chain& C) {
    // The Order of 0 plays no part among owners, which are sorted by source name alone; the rank
    // is here for its Source.
    Owner o{r.Next(0), std::move(Handler)};
    // One text for each owner already present, so a third owner adds two. The new owner is still
    // added.
    for (const auto& other : C.Owners)
      r.Problems.push_back("transaction " + C.Name + " is owned by " + other.At.Source + " and by " + o.At.Source);
    // The sort is stable, so of two owners from one source the one registered first stays ahead.
    C.Owners.push_back(std::move(o));
    // The owner of the first source name answers, whatever order the sources loaded in.
    std::stable_sort(C.Owners.begin(), C.Owners.end(),
                     [](const Owner& A, const Owner& B) { return A.At.Source < B.At.Source; });
    r.AddReplies(C, ReplyParams);
  });
}

void ExtendTransaction(const std::string& Name, int Order, TransactionExtension Extension,
                       std::vector<std::string> ReplyParams) {
  Registry& r = Registry::Instance();
  r.Edit(Name, [&](Chain& C) {
    // The type needs its sim:: prefix because the parameter named Extension hides it here.
    sim::Extension e{r.Next(Order), std::move(Extension)};
    const auto at = std::find_if(C.Extensions.begin(), C.Extensions.end(),
                                 [&](const sim::Extension& X) { return e.At.NewerThan(X.At); });
    C.Extensions.insert(at, std::move(e));
    r.AddReplies(C, ReplyParams);
  });
}

void RegisterTradeObserver(TradeObserver Observer, int Order) {
  Registry& r = Registry::Instance();
  std::lock_guard lock(r.Mutex);
  Registry::Insert(r.Trades, Ranked<TradeObserver>{r.Next(Order), std::move(Observer)});
}

void RegisterMinuteObserver(MinuteObserver Observer, int Order) {
  Registry& r = Registry::Instance();
  std::lock_guard lock(r.Mutex);
  Registry::Insert(r.Minutes, Ranked<MinuteObserver>{r.Next(Order), std::move(Observer)});
}

// Words are matched exactly, case included, unlike transaction and table names. A refused word
// leaves the table as it was and adds a text to Problems.
void RegisterScenarioCommand(const std::string& Word, ScenarioCommand Command) {
  Registry& r = Registry::Instance();
  std::lock_guard lock(r.Mutex);
  for (const char* builtIn : {"fault", "set", "clock", "gateway"})
    if (Word == builtIn) {
      r.Problems.push_back("scenario word " + Word + " of " + r.Source + " is a built-in command");
      return;
    }
  if (Word.empty()) {
    r.Problems.push_back("an empty scenario word from " + r.Source);
    return;
  }
  // On a repeated word emplace keeps the first command, and the iterator leads to its source for
  // the fault text.
  const auto [it, added] =
      r.Commands.emplace(Word, std::make_pair(r.Source, std::make_shared<const ScenarioCommand>(std::move(Command))));
  if (!added) r.Problems.push_back("scenario word " + Word + " is registered by " + it->second.first + " and by " + r.Source);
}

Outcome RunTransaction(TransContext& Ctx, const std::string& Name, const TransParams& Params) {
  // The lookup uses the name in the interface's definition; the caller's Name appears only in
  // messages.
  const auto chain = Registry::Instance().Find(Params.Def().Name);
  std::optional<Outcome> out;
  if (chain) {
    // The first extension that returns an outcome, a refusal included, ends the search: later
    // extensions and the owner are not called.
    for (const auto& e : chain->Extensions)
      if ((out = e.Handler(Ctx, Params))) break;
    if (!out && !chain->Owners.empty()) out = chain->Owners.front().Handler(Ctx, Params);
  }
  // Past this line chain cannot be null, because only a handler found through it can have set the
  // outcome.
  if (!out) return Refuse("(9) Transaction " + Name + " is not supported by this market");
  if (!out->Params.empty()) {
    // Reply parameters in the declared order; one nobody declared is the handler's fault.
    std::vector<std::pair<std::string, std::string>> ordered;
    // With A, B declared, an answer of B, A goes out as A, B. The loop drops undeclared names, so
    // the check below must look at the original list before it is replaced.
    for (const auto& name : chain->Replies)
      for (const auto& p : out->Params)
        if (p.first == name) ordered.push_back(p);
    for (const auto& p : out->Params)
      if (std::find(chain->Replies.begin(), chain->Replies.end(), p.first) == chain->Replies.end())
        throw std::logic_error("transaction " + Name + " answered the undeclared reply parameter " + p.first);
    out->Params = std::move(ordered);
  }
  return std::move(*out);
}

bool IsRegistered(const std::string& Name) {
  const auto chain = Registry::Instance().Find(Name);
  return chain && (!chain->Owners.empty() || !chain->Extensions.empty());
}

std::vector<std::string> ReplyParams(const std::string& Name) {
  const auto chain = Registry::Instance().Find(Name);
  return chain ? chain->Replies : std::vector<std::string>();
}

void NotifyTrade(Market& M, const TradeRow& Trade) {
  Registry& r = Registry::Instance();
  std::shared_ptr<const std::vector<Ranked<TradeObserver>>> list;
  {
    // Only the pointer is copied under the lock; observers run without it, and one registered
    // meanwhile is first called at the next trade.
    std::lock_guard lock(r.Mutex);
    list = r.Trades;
  }
  for (const auto& o : *list) o.Call(M, Trade);
}

void NotifyMinute(Market& M, int64_t Minute) {
  Registry& r = Registry::Instance();
  std::shared_ptr<const std::vector<Ranked<MinuteObserver>>> list;
  {
    std::lock_guard lock(r.Mutex);
    list = r.Minutes;
  }
  for (const auto& o : *list) o.Call(M, Minute);
}

namespace {
struct ExternalDataSources {
  std::mutex Mutex;
  std::vector<std::shared_ptr<const ExternalDataSource>> List;
  static ExternalDataSources& Instance() {
    static ExternalDataSources instance;
    return instance;
  }
};
}  // namespace

void RegisterExternalData(ExternalDataSource Source) {
  ExternalDataSources& s = ExternalDataSources::Instance();
  std::lock_guard lock(s.Mutex);
  s.List.push_back(std::make_shared<const ExternalDataSource>(std::move(Source)));
}

std::optional<std::string> FindExternalData(const std::string& DataSet, const std::string& FileName) {
  std::vector<std::shared_ptr<const ExternalDataSource>> sources;
  {
    ExternalDataSources& s = ExternalDataSources::Instance();
    std::lock_guard lock(s.Mutex);
    // Copied so that sources run without the mutex, however long they take to answer.
    sources = s.List;
  }
  // Having a value is what counts, not its length: an empty file is an answer and stops the
  // search.
  for (const auto& source : sources)
    if (auto bytes = (*source)(DataSet, FileName)) return bytes;
  return std::nullopt;
}

namespace {
struct TableRequests {
  std::mutex Mutex;
  std::map<std::string, std::shared_ptr<const TableRequestHandler>> Handlers;
  static TableRequests& Instance() {
    // Never destroyed, as the registry itself.
    static TableRequests* instance = new TableRequests();
    return *instance;
  }
};
}  // namespace

void RegisterTableRequest(const std::string& Table, TableRequestHandler Handler) {
  TableRequests& t = TableRequests::Instance();
  std::lock_guard lock(t.Mutex);
  // When the table already has a handler, the first one stays in force and only a fault text is
  // added.
  if (!t.Handlers.emplace(Key(Table), std::make_shared<const TableRequestHandler>(std::move(Handler))).second) {
    Registry& r = Registry::Instance();
    // Taken while the table mutex is held. Code that needs both must lock in this order, or two
    // threads could block each other.
    std::lock_guard registryLock(r.Mutex);
    r.Problems.push_back("table " + Table + " has two request handlers");
  }
}

const TableRequestHandler* FindTableRequest(const std::string& Table) {
  TableRequests& t = TableRequests::Instance();
  std::lock_guard lock(t.Mutex);
  const auto it = t.Handlers.find(Key(Table));
  // Handlers are never removed, so the pointer outlives the lock.
  return it == t.Handlers.end() ? nullptr : it->second.get();
}

const ScenarioCommand* FindScenarioCommand(const std::string& Word) {
  Registry& r = Registry::Instance();
  std::lock_guard lock(r.Mutex);
  const auto it = r.Commands.find(Word);
  // Commands are never removed, so the pointer outlives the lock.
  return it == r.Commands.end() ? nullptr : it->second.second.get();
}

std::vector<std::string> RegistryProblems() {
  Registry& r = Registry::Instance();
  std::lock_guard lock(r.Mutex);
  // Returns a copy, so the caller can read it after the lock is released.
  return r.Problems;
}

void MinuteWatch::Advance(Market& M) {
  constexpr int64_t kMicrosPerMinute = 60 * int64_t(1000000), kMinutesPerDay = 24 * 60;
  const int64_t now = M.Clock().Now();
  // Rounds down before 1970 as well, where plain division would round towards zero: -1 microsecond
  // belongs to minute -1, not 0.
  const int64_t minute = now >= 0 ? now / kMicrosPerMinute : -((-now + kMicrosPerMinute - 1) / kMicrosPerMinute);
  if (!fLast) {
    fLast = minute;
    return;
  }
  if (minute == *fLast) return;
  // From 100 to 103 the observers get 101, 102 and 103. A step back, or one of more than 1440
  // minutes, starts at the new minute and so tells just that one; exactly 1440 is still told in
  // full.
  int64_t from = minute < *fLast || minute - *fLast > kMinutesPerDay ? minute : *fLast + 1;
  // Set first: an observer that throws leaves the minutes it did not see untold.
  fLast = minute;
  for (; from <= minute; ++from) NotifyMinute(M, from);
}

}  // namespace sim
