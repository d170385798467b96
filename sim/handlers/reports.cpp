// Settlement reports on unsettled trades. Each side of a trade has its own
// USTRADES row (keyed by TRADENO and BUYSELL, seen by its firm only); a report
// of one side covers some of its firm's trades with one counterparty and
// lands in REPORTS, marks its trades with the report's number and the
// counterparty's with it as their counterparty report. When the counterparty
// has an active report of the same kind on exactly the same trades, the two
// reports match: both become matched ('M') and the trades leave USTRADES.
//
// Kinds, by transaction: REPORT and COMPLEX_REPORT enter ordinary reports
// (type 'S'), CANCEL_TRADE a trade rejection or margin-call cancellation
// ('C'), EARLY_SETTLE an early settlement ('E'), OPENREPO_SETTLE the
// finalisation of an open-date REPO ('O'); each kind keeps its numbers in its
// own pair of USTRADES columns. WD_REPORT withdraws one report, a trader's or
// a firm's active reports; CONFIRM_TRADE lets a custodian confirm or decline a
// trade. The OPR_ forms are the administrators': they act for the firm in
// FIRMID, else for the firm of the user in USERFIRMID.
//
// A trade leaves USTRADES by losing its firm: the table is firm-scoped and
// sent whole at every change, so the next block simply lacks it. Every handler
// works on the tables of the interface its session was given.
#include "handlers/registry.h"
#include "library/session.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace sim {
namespace {

constexpr int64_t kFirstReportNo = 600001;
constexpr int64_t kFirstScenarioTradeNo = 8200001;

struct ReportKind {
  char Type;             // REPORTS.REPORTTYPE
  const char* Own;       // the reporting side's number column
  const char* Cp;        // the counterparty side's number column
};

constexpr ReportKind kOrdinary{'S', "REPORTNO", "CPREPORTNO"};
constexpr ReportKind kCancel{'C', "REPORTNO", "CPREPORTNO"};
constexpr ReportKind kEarly{'E', "EARLYSETTLEREPORTNO", "EARLYSETTLECPREPORTNO"};
constexpr ReportKind kOpenRepo{'O', "OPENREPOREPORTNO", "OPENREPOCPREPORTNO"};

// A whole number of a cell or parameter text; 0 when empty or not a number.
int64_t Number(const std::string& Text) {
  const size_t start = Text.find_first_not_of(' ');
  if (start == std::string::npos) return 0;
  try {
    size_t used = 0;
    const int64_t value = std::stoll(Text.substr(start), &used);
    return used == Text.size() - start ? value : 0;
  } catch (const std::exception&) {
    return 0;  // not a number
  }
}

// A parameter's value as the market keeps it (numbers without padding).
std::string Value(const TransParams& P, const char* Name, int Repetition = 0) {
  const int f = P.Def().InputIndex(Name);
  if (f < 0) return {};
  return DecodeFieldValue(P.Def().Input[size_t(f)], P.Text(Name, Repetition), 2).value_or(std::string());
}

bool IsAdminForm(const TransParams& P) { return P.Def().Name.rfind("OPR_", 0) == 0; }

// What one transaction works on: its session's interface, the acting firm.
struct Books {
  Market& M;
  LiveTable& Trades;
  LiveTable& Reports;
  std::string Firm;
  bool Administrator = false;

  std::string Text(const LiveTable& T, size_t Row, const char* Field) const { return RowText(T, Row, Field); }
  int64_t Num(const LiveTable& T, size_t Row, const char* Field) const { return Number(RowText(T, Row, Field)); }
  void Put(LiveTable& T, size_t Row, const char* Field, const std::string& Value) {
    if (T.Def->OutputIndex(Field) >= 0) M.Set(T, Row, Field, Value.empty() ? Cell() : Cell(Value));
  }
  void Clear(LiveTable& T, size_t Row, const char* Field) {
    if (T.Def->OutputIndex(Field) >= 0) M.Set(T, Row, Field, Cell());
  }

  // The row of a trade's side that belongs to Owner; none when unknown.
  std::optional<size_t> TradeRow(int64_t TradeNo, const std::string& Side, const std::string& Owner) const {
    for (size_t i = 0; i < Trades.Rows.size(); ++i)
      if (Num(Trades, i, "TRADENO") == TradeNo && Text(Trades, i, "FIRMID") == Owner &&
          (Side.empty() || Text(Trades, i, "BUYSELL") == Side))
        return i;
    return std::nullopt;
  }
  // The other side's row of the trade in row Own.
  std::optional<size_t> OtherSide(size_t Own) const {
    const int64_t number = Num(Trades, Own, "TRADENO");
    const std::string side = Text(Trades, Own, "BUYSELL");
    for (size_t i = 0; i < Trades.Rows.size(); ++i)
      if (i != Own && Num(Trades, i, "TRADENO") == number && Text(Trades, i, "BUYSELL") != side &&
          !Text(Trades, i, "FIRMID").empty())
        return i;
    return std::nullopt;
  }
  std::optional<size_t> Report(int64_t ReportNo) const {
    for (size_t i = 0; i < Reports.Rows.size(); ++i)
      if (Num(Reports, i, "REPORTNO") == ReportNo) return i;
    return std::nullopt;
  }
  int64_t NextReportNo() const {
    int64_t last = kFirstReportNo - 1;
    for (size_t i = 0; i < Reports.Rows.size(); ++i) last = std::max(last, Num(Reports, i, "REPORTNO"));
    return last + 1;
  }
  // The rows of the trades still open whose Field holds ReportNo.
  std::vector<size_t> RowsOf(const char* Field, int64_t ReportNo) const {
    std::vector<size_t> rows;
    for (size_t i = 0; i < Trades.Rows.size(); ++i)
      if (!Text(Trades, i, "FIRMID").empty() && Num(Trades, i, Field) == ReportNo) rows.push_back(i);
    return rows;
  }
};

size_t InterfaceOf(TransContext& Ctx) {
  for (size_t i = 0; i < Ctx.M.InterfaceCount(); ++i)
    if (&Ctx.M.Iface(i) == Ctx.Iface) return i;
  return 0;
}

// The books of the session's interface and the firm the transaction acts
// for; a refusal when a user sends an administrator's form, or one that
// NeedsFirm names no firm.
std::variant<Books, Outcome> Open(TransContext& Ctx, const TransParams& P, bool NeedsFirm = true) {
  const size_t iface = InterfaceOf(Ctx);
  LiveTable* trades = Ctx.M.FindTable(iface, "USTRADES");
  LiveTable* reports = Ctx.M.FindTable(iface, "REPORTS");
  if (!trades || !reports) throw std::logic_error("the market has no USTRADES or REPORTS table");
  Books b{Ctx.M, *trades, *reports, Ctx.User.Firm, IsAdministratorRole(Ctx.User)};
  if (!IsAdminForm(P)) return b;
  if (!IsAdministratorRole(Ctx.User)) return Refuse("(150) Only an administrator may act for a firm");
  b.Firm = Value(P, "FIRMID");
  if (b.Firm.empty())
    if (const UserDef* acting = Ctx.M.FindUser(Value(P, "USERFIRMID"))) b.Firm = acting->Firm;
  if (b.Firm.empty() && NeedsFirm) return Refuse("(151) The firm to act for is required");
  return b;
}

// The trades a report names: every repetition of TRADENO (with BUYSELL when given).
std::vector<std::pair<int64_t, std::string>> NamedTrades(const TransParams& P) {
  std::vector<std::pair<int64_t, std::string>> trades;
  const int count = std::max(1, P.Repetitions());
  for (int i = 0; i < count; ++i)
    if (const int64_t number = Number(Value(P, "TRADENO", i))) trades.emplace_back(number, Value(P, "BUYSELL", i));
  return trades;
}

bool Eligible(const ReportKind& Kind, const Books& B, size_t Row) {
  const std::string type = B.Text(B.Trades, Row, "TYPE");
  const std::string status = B.Text(B.Trades, Row, "STATUS");
  switch (Kind.Type) {
    case 'C': return status == "U" && (type == "D" || type == "J" || type == "N" || type == "R");
    case 'E': return type == "j";
    case 'O': return B.Text(B.Trades, Row, "OPENREPOSTATUS") == "Y";
    default: return (status == "G" || status == "N" || status == "U") && type != "H" && type != "h";
  }
}

// Settles the trades of two matching reports: both reports matched, every
// row of their trades closed and gone from the firms' tables.
void Settle(Books& B, int64_t Own, int64_t Counterparty, const std::vector<size_t>& Rows) {
  for (const int64_t number : {Own, Counterparty})
    if (const auto r = B.Report(number)) B.Put(B.Reports, *r, "STATUS", "M");
  for (const size_t row : Rows) {
    B.Put(B.Trades, row, "STATUS", "M");
    B.Put(B.Trades, row, "SETTLED", "S");
    B.Clear(B.Trades, row, "FIRMID");
  }
}

std::vector<std::pair<std::string, std::string>> ReportFields(const Books& B, size_t Report, size_t Trades) {
  std::vector<std::pair<std::string, std::string>> fields;
  for (const char* f : {"REPORTNO", "REPORTTYPE", "REPORTKIND", "FIRMID", "CPFIRMID", "TRDACCID", "CPTRDACCID",
                        "SECBOARD", "SECCODE", "CLEARINGTYPE"})
    fields.emplace_back(f, B.Text(B.Reports, Report, f));
  fields.emplace_back("NUMTRADES", std::to_string(Trades));
  return fields;
}

const std::vector<std::string> kReportReply = {"REPORTNO", "REPORTTYPE", "REPORTKIND", "FIRMID",   "CPFIRMID", "TRDACCID",
                                               "CPTRDACCID", "SECBOARD",  "SECCODE",    "CLEARINGTYPE", "NUMTRADES"};

Outcome EnterReport(const ReportKind& Kind, TransContext& Ctx, const TransParams& P) {
  auto opened = Open(Ctx, P);
  if (auto* refusal = std::get_if<Outcome>(&opened)) return *refusal;
  Books& b = std::get<Books>(opened);
  const auto named = NamedTrades(P);
  if (named.empty()) return Refuse("(2) Invalid parameters: TRADENO");
  std::vector<size_t> own;
  std::string counterparty;
  for (const auto& [number, side] : named) {
    const auto row = b.TradeRow(number, side, b.Firm);
    if (!row) return Refuse("(144) Trade " + std::to_string(number) + " not found");
    if (std::find(own.begin(), own.end(), *row) != own.end()) continue;
    if (const int64_t entered = b.Num(b.Trades, *row, Kind.Own)) {
      const auto report = b.Report(entered);
      if (report && b.Text(b.Reports, *report, "STATUS") == "O")
        return Refuse("(145) Trade " + std::to_string(number) + " is in report " + std::to_string(entered) +
                      " already");
    }
    if (!Eligible(Kind, b, *row)) return Refuse("(143) Trade " + std::to_string(number) + " cannot be reported so");
    const std::string cp = b.Text(b.Trades, *row, "CPFIRMID");
    if (!counterparty.empty() && cp != counterparty) return Refuse("(146) The trades of a report have one counterparty");
    counterparty = cp;
    own.push_back(*row);
  }

  const int64_t number = b.NextReportNo();
  const size_t first = own.front();
  Row values(b.Reports.Def->Output.size());
  auto put = [&](const char* Field, const std::string& Value) {
    const int f = b.Reports.Def->OutputIndex(Field);
    if (f >= 0 && !Value.empty()) values[size_t(f)] = Value;
  };
  int64_t cents = 0;
  for (const size_t row : own)
    if (const auto amount = ParseDecimal(b.Text(b.Trades, row, "AMOUNT"))) cents += Rescale(*amount, 2);
  const std::string clearing = Value(P, "CLEARINGTYPE");
  put("REPORTNO", std::to_string(number));
  put("REPORTTIME", MarketClock::TimeText(Ctx.M.Clock().Now()));
  put("STATUS", "O");
  put("REPORTTYPE", std::string(1, Kind.Type));
  put("REPORTKIND", clearing == "S" ? "S" : own.size() == 1 ? "1" : "N");
  put("FIRMID", b.Firm);
  put("CPFIRMID", counterparty);
  put("USERID", Ctx.User.Id);
  put("TRDACCID", b.Text(b.Trades, first, "TRDACCID"));
  put("CPTRDACCID", b.Text(b.Trades, first, "CPTRDACCID"));
  put("SECBOARD", b.Text(b.Trades, first, "SECBOARD"));
  put("SECCODE", b.Text(b.Trades, first, "SECCODE"));
  put("CLEARINGTYPE", clearing.empty() ? "M" : clearing);
  put("VALUE", DecimalText(cents, 2));
  put("COMMISSION", "0.00");
  put("ACCURATE", "Y");
  if (Kind.Type == 'C') {
    put("COMPBS", Value(P, "COMPBS"));
    put("COMPVAL", Value(P, "COMPVAL"));
  }
  const size_t report = b.M.Insert(b.Reports, std::move(values));

  // The counterparty's rows of the same trades, and the report they are in.
  std::vector<size_t> theirs;
  std::set<int64_t> theirReports;
  for (const size_t row : own) {
    b.Put(b.Trades, row, Kind.Own, std::to_string(number));
    if (Kind.Type == 'E') b.Put(b.Trades, row, "EARLYSETTLESTATUS", "P");
    else if (Kind.Type != 'O') b.Put(b.Trades, row, "STATUS", "P");
    if (const auto other = b.OtherSide(row)) {
      theirs.push_back(*other);
      b.Put(b.Trades, *other, Kind.Cp, std::to_string(number));
      if (Kind.Type == 'S' && b.Text(b.Trades, *other, "STATUS") != "P") b.Put(b.Trades, *other, "STATUS", "U");
      theirReports.insert(b.Num(b.Trades, *other, Kind.Own));
    }
  }
  std::string text = "(0) Report entered, number " + std::to_string(number);
  if (theirReports.size() == 1 && *theirReports.begin() != 0 && theirs.size() == own.size()) {
    const int64_t match = *theirReports.begin();
    const auto matchRow = b.Report(match);
    const bool active = matchRow && b.Text(b.Reports, *matchRow, "STATUS") == "O" &&
                        b.Text(b.Reports, *matchRow, "REPORTTYPE") == std::string(1, Kind.Type);
    if (active && b.RowsOf(Kind.Own, match).size() == theirs.size()) {
      std::vector<size_t> rows = own;
      rows.insert(rows.end(), theirs.begin(), theirs.end());
      Settle(b, number, match, rows);
      text = "(0) Report matches report " + std::to_string(match) + ", trades settled; number " + std::to_string(number);
    }
  }
  return {0, text, ReportFields(b, report, own.size())};
}

Outcome Report(TransContext& Ctx, const TransParams& P) { return EnterReport(kOrdinary, Ctx, P); }
Outcome CancelTrade(TransContext& Ctx, const TransParams& P) { return EnterReport(kCancel, Ctx, P); }
Outcome EarlySettle(TransContext& Ctx, const TransParams& P) { return EnterReport(kEarly, Ctx, P); }
Outcome OpenRepoSettle(TransContext& Ctx, const TransParams& P) { return EnterReport(kOpenRepo, Ctx, P); }

const ReportKind& KindOf(char Type) {
  switch (Type) {
    case 'C': return kCancel;
    case 'E': return kEarly;
    case 'O': return kOpenRepo;
    default: return kOrdinary;
  }
}

// Takes a withdrawn report's number off its trades and their other sides.
void Withdraw(Books& B, size_t Report, int64_t Now) {
  const int64_t number = B.Num(B.Reports, Report, "REPORTNO");
  const std::string type = B.Text(B.Reports, Report, "REPORTTYPE");
  const ReportKind& kind = KindOf(type.empty() ? 'S' : type[0]);
  B.Put(B.Reports, Report, "STATUS", "W");
  B.Put(B.Reports, Report, "WITHDRAWTIME", MarketClock::TimeText(Now));
  for (const size_t row : B.RowsOf(kind.Own, number)) {
    B.Clear(B.Trades, row, kind.Own);
    if (kind.Type == 'E') B.Put(B.Trades, row, "EARLYSETTLESTATUS", "N");
    else if (kind.Type != 'O') B.Put(B.Trades, row, "STATUS", B.Num(B.Trades, row, kind.Cp) ? "U" : "N");
  }
  for (const size_t row : B.RowsOf(kind.Cp, number)) B.Clear(B.Trades, row, kind.Cp);
}

Outcome WithdrawReports(TransContext& Ctx, const TransParams& P) {
  auto opened = Open(Ctx, P, false);
  if (auto* refusal = std::get_if<Outcome>(&opened)) return *refusal;
  Books& b = std::get<Books>(opened);
  const int64_t now = Ctx.M.Clock().Now();
  if (const int64_t number = Number(Value(P, "REPORTNO"))) {
    const auto report = b.Report(number);
    if (!report) return Refuse("(140) Report " + std::to_string(number) + " not found");
    if (!b.Administrator && b.Text(b.Reports, *report, "FIRMID") != b.Firm)
      return Refuse("(142) Report " + std::to_string(number) + " is another firm's");
    if (b.Text(b.Reports, *report, "STATUS") != "O")
      return Refuse("(141) Report " + std::to_string(number) + " is not active");
    const char type = b.Text(b.Reports, *report, "REPORTTYPE").c_str()[0];
    auto fields = ReportFields(b, *report, b.RowsOf(KindOf(type).Own, number).size());
    Withdraw(b, *report, now);
    return {0, "(0) Report " + std::to_string(number) + " withdrawn", std::move(fields)};
  }
  // By trader, by firm, or all the firm's; an administrator naming no firm
  // withdraws every active report on the market.
  const std::string trader = Value(P, "TRADERID");
  std::string firm = b.Administrator ? Value(P, "FIRMID") : b.Firm;
  if (firm.empty() && IsAdminForm(P)) firm = b.Firm;
  int withdrawn = 0;
  for (size_t i = 0; i < b.Reports.Rows.size(); ++i) {
    if (b.Text(b.Reports, i, "STATUS") != "O") continue;
    if (!firm.empty() && b.Text(b.Reports, i, "FIRMID") != firm) continue;
    if (!trader.empty() && b.Text(b.Reports, i, "USERID") != trader) continue;
    Withdraw(b, i, now);
    ++withdrawn;
  }
  return {0, "(0) " + std::to_string(withdrawn) + " report(s) withdrawn", {}};
}

Outcome ConfirmTrade(TransContext& Ctx, const TransParams& P) {
  auto opened = Open(Ctx, P);
  if (auto* refusal = std::get_if<Outcome>(&opened)) return *refusal;
  Books& b = std::get<Books>(opened);
  const std::string answer = Value(P, "ACCEPTDECLINE");
  if (answer != "A" && answer != "D") return Refuse("(147) ACCEPTDECLINE must be A or D");
  const int64_t number = Number(Value(P, "TRADENO"));
  const auto row = b.TradeRow(number, Value(P, "BUYSELL"), b.Firm);
  if (!row) return Refuse("(144) Trade " + std::to_string(number) + " not found");
  if (b.Text(b.Trades, *row, "CUSTODIANCONFIRM").empty())
    return Refuse("(148) Trade " + std::to_string(number) + " awaits no custodian");
  b.Clear(b.Trades, *row, "CUSTODIANCONFIRM");
  if (answer == "D") {
    // A declined trade is cancelled: it leaves the table.
    b.Put(b.Trades, *row, "STATUS", "C");
    b.Clear(b.Trades, *row, "FIRMID");
  }
  return {0, answer == "A" ? "(0) Trade " + std::to_string(number) + " confirmed"
                           : "(0) Trade " + std::to_string(number) + " declined",
          {}};
}

// "ustrades n=N [firm=F] [cp=C]": N more ordinary trades on the negotiated
// board between F (the buyer, MC0001000000 by default) and C (MC0002000000).
std::string AddTrades(const std::vector<std::string>& Args, ScenarioContext& Ctx) {
  std::string firm = "MC0001000000", counterparty = "MC0002000000";
  int64_t count = 0;
  for (const std::string& arg : Args) {
    const auto [key, value] = ScenarioArg(arg);
    if (key == "n") count = Number(value);
    else if (key == "firm") firm = value;
    else if (key == "cp") counterparty = value;
    else return "ustrades: unknown word " + key;
  }
  if (count <= 0 || count > 1000) return "ustrades needs n= from 1 to 1000";
  const auto state = Ctx.CurrentMarket();
  Market& m = state->M;
  std::lock_guard<std::mutex> lock(m.Mutex());
  LiveTable* trades = m.FindTable("USTRADES");
  if (!trades) return "ustrades: the market has no USTRADES table";
  int64_t next = kFirstScenarioTradeNo;
  for (size_t i = 0; i < trades->Rows.size(); ++i)
    next = std::max(next, Number(RowText(*trades, i, "TRADENO")) + 1);
  const std::string date = MarketClock::DateText(m.Clock().Now());
  for (int64_t k = 0; k < count; ++k, ++next)
    for (const bool buyer : {true, false}) {
      Row values(trades->Def->Output.size());
      auto put = [&](const char* Field, const std::string& Value) {
        const int f = trades->Def->OutputIndex(Field);
        if (f >= 0) values[size_t(f)] = Value;
      };
      const std::string& own = buyer ? firm : counterparty;
      const std::string& other = buyer ? counterparty : firm;
      put("TRADENO", std::to_string(next));
      put("BUYSELL", buyer ? "B" : "S");
      put("TYPE", "N");
      put("STATUS", "N");
      put("URGENCYFLAG", "N");
      put("FIRMID", own);
      put("CPFIRMID", other);
      put("SECBOARD", "SMNG");
      put("SECCODE", "SIMA");
      put("SETTLEDATE", date);
      put("PRICE", "100.00");
      put("BALANCE", "1");
      put("PRECISEBALANCE", "10");
      put("AMOUNT", "1000.00");
      put("CURRENCYID", "SUR");
      put("CLEARINGTYPE", "M");
      m.Insert(*trades, std::move(values));
    }
  return {};
}

const HandlerSource kReports("reports.cpp", [] {
  for (const char* name : {"REPORT", "OPR_REPORT", "COMPLEX_REPORT", "OPR_COMPLEX_REPORT"})
    RegisterTransaction(name, Report, kReportReply);
  RegisterTransaction("CANCEL_TRADE", CancelTrade, kReportReply);
  RegisterTransaction("OPR_CANCEL_USTRADE", CancelTrade, kReportReply);
  for (const char* name : {"EARLY_SETTLE", "OPR_EARLY_SETTLE"}) RegisterTransaction(name, EarlySettle, kReportReply);
  for (const char* name : {"OPENREPO_SETTLE", "OPR_OPENREPO_SETTLE"})
    RegisterTransaction(name, OpenRepoSettle, kReportReply);
  for (const char* name : {"WD_REPORT", "OPR_WD_REPORT"}) RegisterTransaction(name, WithdrawReports, kReportReply);
  for (const char* name : {"CONFIRM_TRADE", "OPR_CONFIRM_TRADE"}) RegisterTransaction(name, ConfirmTrade);
  RegisterScenarioCommand("ustrades", AddTrades);
});

}  // namespace
}  // namespace sim
