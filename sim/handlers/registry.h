// What each source of the simulated market registers so that a new subject never
// edits another's file: transaction handlers by name with their reply
// parameters, extensions of a transaction another source owns, observers of
// executed trades and of the market clock's minutes, and words of its own for
// scenario lines. A source registers from a static object at load time:
//
//   namespace { const sim::HandlerSource kSource("orders.cpp", [] {
//     sim::RegisterTransaction("ORDER", EnterOrder, {"ORDERNO"});
//     sim::ExtendTransaction("ORDER", 30, RefuseOnHoliday);  // newer than the owner
//   }); }
//
// Handler sources are compiled straight into the library (and into the test
// binaries that link the market), never taken from a static archive, whose
// unreferenced object files the linker would drop.
//
// Order. A transaction's extensions are asked before its owner, newest first:
// the higher Order first; at equal Order the source whose name sorts later
// first; within one source, the one registered later first. Order is the
// extension's own choice (the number of the change that adds it is a good one),
// so the answer never depends on the order static objects are built in. An
// extension that declines returns no outcome and the call goes on to the next
// one, and finally to the owner. A transaction the market describes but nobody
// owns, and whose extensions all decline, is refused "(9) Transaction NAME is
// not supported by this market". Observers are called in the same order as
// extensions are asked (Order, then source name, then registration), newest first.
//
// A transaction runs only when the market's interface describes it (a market
// file or layer); the registry says who answers, not what exists.
//
// Threads. Sources register while the library loads (static objects); tests
// may register later, from any thread: a call under way keeps the lists it
// started with, and nothing is ever unregistered. Handlers, extensions and observers run under the market's lock, after
// the engine's own bookkeeping for a trade; they may change tables through the
// Market but must not take the lock again nor call the library's entry points.
// A handler that throws WireError answers "(2) Invalid parameters: ..."; any
// other exception reaches the entry point, which answers -2 with its text.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "library/faults.h"
#include "market/market.h"
#include "market/order_engine.h"
#include "market/transactions.h"
#include "wire/value_text.h"

namespace sim {

// The owner of a transaction: always answers.
using TransactionHandler = std::function<Outcome(TransContext& Ctx, const TransParams& Params)>;
// An extension: an outcome to answer with, or none to pass the call on.
using TransactionExtension = std::function<std::optional<Outcome>(TransContext& Ctx, const TransParams& Params)>;
using TradeObserver = std::function<void(Market& M, const TradeRow& Trade)>;
// Minute: whole minutes since 1970-01-01 of the market clock's local time.
using MinuteObserver = std::function<void(Market& M, int64_t Minute)>;
// Args: the words of the line after the command, as written ("key=value" or
// "word"), quotes removed. Returns an error text, empty when the line is good.
using ScenarioCommand = std::function<std::string(const std::vector<std::string>& Args, ScenarioContext& Ctx)>;

// Registers a static object's registrations under its source's name; the name
// orders extensions and observers of equal Order (see above) and is reported
// when two sources own one transaction.
class HandlerSource {
public:
  HandlerSource(const char* SourceName, const std::function<void()>& Register);
};

// The owner of a transaction (ASCII case ignored) and the names of the reply
// parameters a successful answer may carry, in the order the reply gives them.
// A second owner of the same name is a fault that RegistryProblems() reports;
// the owner from the source whose name sorts first answers meanwhile.
void RegisterTransaction(const std::string& Name, TransactionHandler Handler,
                         std::vector<std::string> ReplyParams = {});
// An extension of a transaction that another source owns (or that nobody does).
void ExtendTransaction(const std::string& Name, int Order, TransactionExtension Extension,
                       std::vector<std::string> ReplyParams = {});

// Called once for every trade the engine executes, after its rows, the books
// and the security's quotes and totals are written.
void RegisterTradeObserver(TradeObserver Observer, int Order = 0);
// Called once for every minute the market clock enters, under the market's lock
// (see MinuteWatch for when the clock is looked at).
void RegisterMinuteObserver(MinuteObserver Observer, int Order = 0);
// A new first word of scenario lines (SimControlScenario and scenario files).
// The built-in words (fault, set, clock, gateway) cannot be taken, nor one word twice.
void RegisterScenarioCommand(const std::string& Word, ScenarioCommand Command);

// Runs a transaction the interface describes (Params.Def()) through its
// extensions and owner; Name is the name as the caller gave it. Reply
// parameters come in the declared order; one nobody declared is a fault
// (std::logic_error naming it).
Outcome RunTransaction(TransContext& Ctx, const std::string& Name, const TransParams& Params);
// Whether any source owns or extends the transaction.
bool IsRegistered(const std::string& Name);
// The declared reply parameters of a transaction: its owner's and every extension's.
std::vector<std::string> ReplyParams(const std::string& Name);

// Trade and minute notifications (the engine and MinuteWatch call these).
void NotifyTrade(Market& M, const TradeRow& Trade);
void NotifyMinute(Market& M, int64_t Minute);

// A source of external data files (ZynGetExtData and its ranges): the file's
// bytes, or none to leave the name to the next source and finally to the
// library's own files. Sources are asked in registration order.
using ExternalDataSource =
    std::function<std::optional<std::string>(const std::string& DataSet, const std::string& FileName)>;
void RegisterExternalData(ExternalDataSource Source);
std::optional<std::string> FindExternalData(const std::string& DataSet, const std::string& FileName);

// A table whose rows the market works out for each request (an information
// request that computes its answer): called under the market's lock before the
// request's rows are chosen, with the table and the request's parameter
// string; it may insert the rows that answer it. One handler per table; a
// second registration of the same table is a fault that RegistryProblems() reports.
using TableRequestHandler = std::function<void(Market& M, LiveTable& Table, const std::string& Params)>;
void RegisterTableRequest(const std::string& Table, TableRequestHandler Handler);
// The handler of a table (ASCII case ignored); null when none.
const TableRequestHandler* FindTableRequest(const std::string& Table);

// The command registered for a scenario word; null when none.
const ScenarioCommand* FindScenarioCommand(const std::string& Word);

// Registration faults found so far (two owners of one transaction, a scenario
// word taken twice), one text each naming the sources; empty when sound.
std::vector<std::string> RegistryProblems();

// Follows the market clock of one market: Advance, called under the market's
// lock whenever a library call or the market's own activity touches the
// market, calls the minute observers for every minute entered since the last
// call (the first call only remembers the minute; after a jump of more than a
// day only the latest minute is told; a clock set back tells the new minute once).
class MinuteWatch {
public:
  void Advance(Market& M);

private:
  std::optional<int64_t> fLast;
};

// The text of Field in row RowIndex of T: empty when the table has no such
// field or the row leaves it null.
inline std::string RowText(const LiveTable& T, size_t RowIndex, const char* Field) {
  const int f = T.Def->OutputIndex(Field);
  return f >= 0 ? T.Rows[RowIndex][size_t(f)].value_or(std::string()) : std::string();
}

// The security's last price from SECURITIES, with its listing in Info; none
// for an unknown security or one without a last price.
inline std::optional<Decimal> LastPrice(Market& M, const std::string& Board, const std::string& Code,
                                        const SecurityInfo*& Info) {
  Info = M.Security(Board, Code);
  LiveTable* secs = M.FindTable("SECURITIES");
  if (!Info || !secs) return std::nullopt;
  const int lastField = secs->Def->OutputIndex("LAST");
  if (lastField < 0) return std::nullopt;
  const Cell& lastText = secs->Rows[Info->RowIndex][size_t(lastField)];
  return lastText ? ParseDecimal(*lastText) : std::nullopt;
}

// A scenario word's argument "key=value" as key and value; a word without
// "=" is a key with an empty value.
inline std::pair<std::string, std::string> ScenarioArg(const std::string& Arg) {
  const size_t eq = Arg.find('=');
  return {Arg.substr(0, eq), eq == std::string::npos ? std::string() : Arg.substr(eq + 1)};
}

// Whether the user's role is one of the exchange's administrators, who may act
// for any firm.
inline bool IsAdministratorRole(const UserDef& User) {
  return User.Role == "TechAdmin" || User.Role == "Rorede" || User.Role == "ClearAdmin" || User.Role == "CentralBank";
}

}  // namespace sim
