// The auxiliary service's quotes and requests for quotes
// (markets/E0_quotes_aux.txt): QUOTE enters a quote to one firm, to the firms
// of an addressee list or to everybody; QUOTE_REPO and QUOTE_REPO_CCP enter
// requests for quotes; QUOTE_WD withdraws one and answers with its fields, so
// that an edit can enter it again; the four accept transactions turn a
// received quote or request (QUOTEBOOK) into a matched negotiated deal of the
// principal market, its two trades and the NEGDEALQUOTELINK row that names the
// quote; the CPLIST_ transactions keep the firm's lists and
// QUOTE_SET_DENY_CPLIST its active deny list (QUOTE_FIRM).
//
// Every name is answered only on sessions of the auxiliary interface; QUOTE
// of the principal interface stays with quotes_withdrawals.cpp.
#include "handlers/registry.h"
#include "library/session.h"

#include <atomic>
#include <variant>
#include <string>

namespace sim {
namespace {

// Compared through SameName against each interface id of the market, and so decides which sessions
// this source answers.
constexpr const char* kAuxInterface = "IFCAuxKV5";
// quotes_withdrawals.cpp extends QUOTE too, at 120. Each of the two returns nullopt on the other's
// interface, so a QUOTE is never entered by both.
constexpr int kOrder = 119;
// The three starting numbers are floors for NextNumber: they are used as they stand until a table
// holds an equal or higher number.
constexpr int64_t kFirstQuoteNo = 630001;
constexpr int64_t kFirstListNo = 101;
constexpr int64_t kFirstDealNo = 740001;

// Whether CPLIST_CREATE gives the new list's number as the reply parameter CL
// besides "CL=n;" in its text (scenario word "cplist_reply").
std::atomic<bool> gListNumberAsParam{true};

// The search starts at 1, which leaves 0 free to mean that the market has no auxiliary interface.
size_t AuxInterface(const Market& M) {
  for (size_t i = 1; i < M.InterfaceCount(); ++i)
    if (SameName(M.InterfaceId(i), kAuxInterface)) return i;
  return 0;
}

// Compares addresses, not names: the session must point at this market's own interface object. A
// null Iface is refused as well, because the address of a real interface is never null.
bool OnAuxSession(const TransContext& Ctx) {
  const size_t aux = AuxInterface(Ctx.M);
  return aux != 0 && Ctx.Iface == &Ctx.M.Iface(aux);
}

// A missing table is an error in the market's set-up, so it throws instead of refusing the
// transaction. Callers first make sure the auxiliary interface exists, since index 0 would send
// the lookup to another interface.
LiveTable& AuxTable(Market& M, const char* Name) {
  LiveTable* t = M.FindTable(AuxInterface(M), Name);
  if (!t) throw std::logic_error(std::string("the auxiliary service has no ") + Name + " table");
  return *t;
}

// Looks up without an interface index, for the principal market's tables: FIRMS, NEGDEALS and
// TRADES.
LiveTable& HbTable(Market& M, const char* Name) {
  LiveTable* t = M.FindTable(Name);
  if (!t) throw std::logic_error(std::string("the market has no ") + Name + " table");
  return *t;
}

// The whole number a text holds; none for anything else.
std::optional<int64_t> WholeNumber(const std::string& Text) {
  const auto d = ParseDecimal(Text);
  if (!d) return std::nullopt;
  for (int i = 0; i < d->Scale; ++i)
    if (d->Mantissa % 10 != 0) return std::nullopt;
  return Rescale(*d, 0);
}

// Text that does not parse counts as not positive, so the callers need one test for unreadable,
// zero and negative input.
bool Positive(const std::string& Text) {
  const auto d = ParseDecimal(Text);
  return d && d->Mantissa > 0;
}

// An input field's value as the market keeps values ("7.25", "100");
// empty when null or absent.
std::string Value(const TransParams& P, const char* Field, int Repetition = 0) {
  const int f = P.Def().InputIndex(Field);
  // A transaction without this input field gives an empty value. That lets one field list, or a
  // chain of alternative names, serve several transactions.
  if (f < 0) return {};
  return DecodeFieldValue(P.Def().Input[size_t(f)], P.Text(Field, Repetition), 2).value_or(std::string());
}

// Compares text exactly and returns the first match, so a number must be written as the table
// writes it. The index stays usable after a withdrawal or deletion, because this source only
// changes STATUS and never removes rows.
std::optional<size_t> FindRow(const LiveTable& T, const char* Field, const std::string& Value) {
  for (size_t i = 0; i < T.Rows.size(); ++i)
    if (RowText(T, i, Field) == Value) return i;
  return std::nullopt;
}

// A row of the table built from named values; names the table lacks and
// empty values are left out.
class RowBuilder {
public:
  // Starts with one null cell for each output column. The builder keeps a reference to the table,
  // which must outlive it.
  explicit RowBuilder(const LiveTable& T) : fTable(T), fValues(T.Def->Output.size()) {}
  RowBuilder& Put(const char* Field, const std::string& Value) {
    const int f = fTable.Def->OutputIndex(Field);
    if (f >= 0 && !Value.empty()) fValues[size_t(f)] = Value;
    return *this;
  }
  // Moves the cells out, so a builder yields one row and must not be used afterwards.
  Row Take() { return std::move(fValues); }

private:
  const LiveTable& fTable;
  Row fValues;
};

// The next number above every number a field of the tables holds.
int64_t NextNumber(std::initializer_list<const LiveTable*> Tables, const char* Field, int64_t First) {
  // Starting one below First makes an empty table yield First itself. With First 630001, a highest
  // number of 630007 gives 630008, while rows that all lie below 630001 still give 630001.
  // Withdrawn and deleted rows keep their numbers and are counted, so a number is not given out
  // twice.
  int64_t last = First - 1;
  for (const LiveTable* t : Tables)
    for (size_t i = 0; i < t->Rows.size(); ++i)
      if (const auto n = WholeNumber(RowText(*t, i, Field))) last = std::max(last, *n);
  return last + 1;
}

// Money of a price and a quantity of lots, two decimals.
std::string Money(const std::string& Price, const std::string& Quantity, int64_t LotSize) {
  const auto p = ParseDecimal(Price);
  const auto q = WholeNumber(Quantity);
  // An empty result makes RowBuilder leave VALUE null instead of storing a false zero.
  if (!p || !q) return {};
  // Works in whole hundredths to avoid floating point. Price 101.25, quantity 10 and lot size 100
  // give 10125 * 10 * 100 = 10125000, written as "101250.00".
  return DecimalText(Rescale(*p, 2) * *q * LotSize, 2);
}

// Applies to the firm's own rows in QUOTE. Received quotes in QUOTEBOOK are tested for "O" alone
// when they are accepted.
bool ActiveQuote(const std::string& Status) { return Status == "O" || Status == "I"; }

// The first quote board a security is open on in QUOTE_SEC.
std::optional<size_t> QuoteSecurity(Market& M, const std::string& Board, const std::string& Code) {
  // An empty Board matches any board, and the first row in table order wins. QUOTE relies on this
  // because it looks a security up by code only; a caller that needs a given board must reject an
  // empty one itself.
  const LiveTable& secs = AuxTable(M, "QUOTE_SEC");
  for (size_t i = 0; i < secs.Rows.size(); ++i)
    if (RowText(secs, i, "SECCODE") == Code && (Board.empty() || RowText(secs, i, "SECBOARD") == Board)) return i;
  return std::nullopt;
}

int64_t LotSize(Market& M, size_t QuoteSecRow) {
  const auto lot = WholeNumber(RowText(AuxTable(M, "QUOTE_SEC"), QuoteSecRow, "LOTSIZE"));
  // A missing, unreadable or non-positive lot size counts as 1, so the value becomes plain price
  // times quantity rather than zero.
  return lot && *lot > 0 ? *lot : 1;
}

// One of the firm's active lists of the type, by number.
std::optional<size_t> OwnList(Market& M, const std::string& Firm, const std::string& Number, const char* Type) {
  const LiveTable& lists = AuxTable(M, "CPLIST");
  // The number goes through an integer and back to text, so that it is compared in the form
  // NextNumber stores.
  const auto n = WholeNumber(Number);
  if (!n) return std::nullopt;
  const auto row = FindRow(lists, "CPLISTID", std::to_string(*n));
  // A list of another firm, a deleted list and an unknown number give the same empty result, so
  // callers answer all three with one refusal.
  if (!row || RowText(lists, *row, "FIRMID") != Firm || RowText(lists, *row, "STATUS") != "A") return std::nullopt;
  // A null Type accepts both kinds, which changing and deleting a list need.
  if (Type && RowText(lists, *row, "TYPE") != Type) return std::nullopt;
  return row;
}

// The addressee of a quote or request: a list, a firm, or nobody (everybody).
std::optional<Outcome> CheckAddressee(TransContext& Ctx, const TransParams& P) {
  // Only reads, so it can run before any row is changed. An addressee list must be of type "A"; a
  // deny list is answered as not found. With both fields empty the check passes and the quote goes
  // to everybody.
  const std::string list = Value(P, "CPLISTID"), firm = P.Text("CPFIRMID");
  if (!list.empty() && !firm.empty()) return Refuse("(2) Invalid parameters: both CPLISTID and CPFIRMID");
  if (!list.empty() && !OwnList(Ctx.M, Ctx.User.Firm, list, "A"))
    return Refuse("(2110) Counterparty list " + list + " not found");
  if (!firm.empty()) {
    if (!FindRow(HbTable(Ctx.M, "FIRMS"), "FIRMID", firm)) return Refuse("(2111) Unknown firm " + firm);
    if (firm == Ctx.User.Firm) return Refuse("(2112) A quote cannot be addressed to the own firm");
  }
  return std::nullopt;
}

// Withdraws an own active quote (any firm's for the exchange's
// administrators); the row, or the refusal.
std::variant<size_t, Outcome> WithdrawOwn(TransContext& Ctx, const std::string& Number) {
  LiveTable& quotes = AuxTable(Ctx.M, "QUOTE");
  const auto n = WholeNumber(Number);
  const auto row = n ? FindRow(quotes, "QUOTENO", std::to_string(*n)) : std::nullopt;
  // Another firm's quote gets the same answer as a number that does not exist.
  if (!row || (!IsAdministratorRole(Ctx.User) && RowText(quotes, *row, "FIRMID") != Ctx.User.Firm))
    return Refuse("(2120) Quote " + Number + " not found");
  if (!ActiveQuote(RowText(quotes, *row, "STATUS"))) return Refuse("(2121) Quote " + Number + " is not active");
  // Only the status changes. The row and its other fields stay, and WithdrawQuote reads them after
  // this call to build its reply.
  Ctx.M.Set(quotes, *row, "STATUS", Cell("W"));
  return *row;
}

Outcome EnterNewQuote(TransContext& Ctx, const TransParams& P, const std::string& Type, const std::string& Board,
                      size_t SecRow, const std::vector<const char*>& Copied) {
  // Does no checking and cannot refuse: the caller has already checked the security, side, price,
  // quantity and addressee. SecRow is a row index in QUOTE_SEC.
  Market& m = Ctx.M;
  LiveTable& quotes = AuxTable(m, "QUOTE");
  const LiveTable& secs = AuxTable(m, "QUOTE_SEC");
  // Numbering runs above both QUOTE and QUOTEBOOK, so an entered quote does not take the number of
  // a received one.
  const std::string number =
      std::to_string(NextNumber({&quotes, &AuxTable(m, "QUOTEBOOK")}, "QUOTENO", kFirstQuoteNo));
  const std::string price = Value(P, "PRICE"), quantity = Value(P, "QUANTITY");
  std::string value = Value(P, "QUOTEVAL");
  // A value sent by the client wins over the computed one. A request that gives only QUOTEVAL
  // depends on this, as Money returns nothing without a quantity.
  if (value.empty()) value = Money(price, quantity, LotSize(m, SecRow));
  RowBuilder row(quotes);
  row.Put("QUOTENO", number)
      .Put("QUOTETYPE", Type)
      .Put("STATUS", "O")
      .Put("SECBOARD", Board)
      .Put("SECCODE", RowText(secs, SecRow, "SECCODE"))
      .Put("FIRMID", Ctx.User.Firm)
      .Put("USERID", Ctx.User.Id)
      .Put("PRICE", price)
      .Put("QUANTITY", quantity)
      .Put("VALUE", value)
      .Put("ENTRYDATE", MarketClock::DateText(m.Clock().Now()))
      .Put("ENTRYTIME", MarketClock::TimeText(m.Clock().Now()));
  // Each copied field has the same name in the transaction and in the table. A name that either
  // side lacks is skipped, so the list may be wider than a given transaction.
  for (const char* field : Copied) row.Put(field, Value(P, field));
  m.Insert(quotes, row.Take());
  return {0, std::string("(0) ") + (Type == "B" ? "Quote " : "Request for quotes ") + number + " entered",
          {{"QUOTENO", number}}};
}

std::optional<Outcome> EnterQuote(TransContext& Ctx, const TransParams& P) {
  // An empty optional means that the transaction is not this source's; a refusal is an Outcome and
  // ends it. The other handlers here follow the same convention.
  if (!OnAuxSession(Ctx)) return std::nullopt;
  const std::string code = P.Text("SECCODE");
  // No board is taken from the client. The first one listed for the code is used, and its SECBOARD
  // is written to the quote below.
  const auto sec = QuoteSecurity(Ctx.M, std::string(), code);
  if (!sec) return Refuse("(104) Security " + code + " is not open for quotes");
  const std::string side = P.Text("BUYSELL");
  if (side != "B" && side != "S") return Refuse("(105) Invalid buy/sell sign");
  if (!Positive(Value(P, "PRICE"))) return Refuse("(108) Invalid price");
  if (!Positive(Value(P, "QUANTITY"))) return Refuse("(107) Invalid quantity");
  // The last check. It must stay ahead of the replacement below, or a refused edit would already
  // have withdrawn the old quote.
  if (auto refused = CheckAddressee(Ctx, P)) return refused;
  // A quote entered again after its edit replaces the one it names.
  if (const std::string old = Value(P, "QUOTENO"); !old.empty()) {
    LiveTable& quotes = AuxTable(Ctx.M, "QUOTE");
    // An old quote that is unknown, of another firm or no longer active is passed over without a
    // refusal, and the new one is still entered. That suits an edit whose QUOTE_WD has already
    // withdrawn it.
    const auto row = FindRow(quotes, "QUOTENO", old);
    if (row && RowText(quotes, *row, "FIRMID") == Ctx.User.Firm && ActiveQuote(RowText(quotes, *row, "STATUS")))
      Ctx.M.Set(quotes, *row, "STATUS", Cell("W"));
  }
  const std::string board = RowText(AuxTable(Ctx.M, "QUOTE_SEC"), *sec, "SECBOARD");
  return EnterNewQuote(Ctx, P, "B", board, *sec, {"BUYSELL", "CPLISTID", "CPFIRMID"});
}

// QUOTE_REPO and QUOTE_REPO_CCP: a request for quotes on a quote board.
TransactionExtension EnterRequest(bool Ccp) {
  // Ccp is captured by value because the handler outlives this call. Its one effect is that a
  // positive QUOTEVAL can stand in for the quantity.
  return [Ccp](TransContext& Ctx, const TransParams& P) -> std::optional<Outcome> {
    if (!OnAuxSession(Ctx)) return std::nullopt;
    const std::string board = P.Text("SECBOARD"), code = P.Text("SECCODE");
    const auto sec = QuoteSecurity(Ctx.M, board, code);
    // The board is tested for emptiness here because QuoteSecurity would take an empty one as any
    // board.
    if (board.empty() || !sec) return Refuse("(104) Security " + board + " " + code + " is not open for requests");
    const std::string side = P.Text("BUYSELL");
    if (side != "B" && side != "S") return Refuse("(105) Invalid buy/sell sign");
    // A request carries its rate in PRICE, the same field that holds a quote's price.
    if (!Positive(Value(P, "PRICE"))) return Refuse("(108) Invalid rate");
    // Deposit requests give their value alone.
    if (!Positive(Value(P, "QUANTITY")) && !(Ccp && Positive(Value(P, "QUOTEVAL"))))
      return Refuse("(107) Invalid quantity");
    if (auto refused = CheckAddressee(Ctx, P)) return refused;
    // Type "R" keeps requests apart from quotes: QUOTE_NEGDEAL accepts only "B", the other accept
    // transactions only "R".
    return EnterNewQuote(Ctx, P, "R", board, *sec,
                         {"BUYSELL", "CPLISTID", "CPFIRMID", "TRDACCID", "CLIENTCODE", "BROKERREF", "EXTREF",
                          "SETTLECODE", "REPOTERM", "ISOPENREPO", "OPENREPOEVERGREENTERM", "BENCHMARKID",
                          "PERCENTPERIOD", "ANONYMOUS", "FULLAMOUNT", "BOOKBUILDINGDURATION", "REFUNDRATE",
                          "DISCOUNT", "LOWERDISCOUNT", "UPPERDISCOUNT"});
  };
}

// The fields QUOTE_WD answers with: what the dialogs need to enter the quote
// or request again.
const std::vector<std::string> kWithdrawnFields = {
    "QUOTENO",    "QUOTETYPE",  "SECBOARD",   "SECCODE",       "BUYSELL",    "PRICE",
    "QUANTITY",   "QUOTEVAL",   "CPLISTID",   "CPFIRMID",      "TRDACCID",   "CLIENTCODE",
    "BROKERREF",  "EXTREF",     "SETTLECODE", "REPOTERM",      "ISOPENREPO", "OPENREPOEVERGREENTERM",
    "BENCHMARKID", "PERCENTPERIOD", "ANONYMOUS", "FULLAMOUNT", "BOOKBUILDINGDURATION", "DISCOUNT",
    "LOWERDISCOUNT", "UPPERDISCOUNT", "REFUNDRATE"};

std::optional<Outcome> WithdrawQuote(TransContext& Ctx, const TransParams& P) {
  if (!OnAuxSession(Ctx)) return std::nullopt;
  const std::string number = Value(P, "QUOTENO");
  LiveTable& quotes = AuxTable(Ctx.M, "QUOTE");
  // The narrowing fields of the withdrawals by security and by firm must
  // agree with the quote, so a stale row never withdraws another.
  if (const auto row = FindRow(quotes, "QUOTENO", number)) {
    // These comparisons come before WithdrawOwn because that call already changes the status. An
    // unknown number skips them and is refused there.
    for (const char* field : {"QUOTETYPE", "SECBOARD", "SECCODE", "FIRMID"}) {
      const std::string want = P.Text(field);
      if (!want.empty() && want != RowText(quotes, *row, field))
        return Refuse("(2122) Quote " + number + " does not match " + field + " " + want);
    }
  }
  auto withdrawn = WithdrawOwn(Ctx, number);
  // The variant holds either the refusal or the row index; past this line it is the index.
  if (auto* refusal = std::get_if<Outcome>(&withdrawn)) return std::move(*refusal);
  const size_t row = std::get<size_t>(withdrawn);
  Outcome done{0, "(0) Quote " + number + " withdrawn", {}};
  for (const std::string& field : kWithdrawnFields) {
    // The table keeps the amount as VALUE while the transactions call it QUOTEVAL, so it is read
    // under one name and returned under the other.
    const std::string value = RowText(quotes, row, field == "QUOTEVAL" ? "VALUE" : field.c_str());
    // Empty fields are left out of the reply.
    if (!value.empty()) done.Params.emplace_back(field, value);
  }
  return done;
}

// What an accept transaction names its price and the value it may send.
struct AcceptKind {
  const char* QuoteType;
  // Names the input field, and its first letter also picks the NEGDEALS column: "REPORATE" is
  // stored in REPORATE, anything not starting with R in PRICE. A new kind has to fit that test.
  const char* PriceField;
};

// Accepting a received quote or request: a matched negotiated deal of the
// principal market between the two firms, the trade of each side and the
// link of the deal to the quote.
TransactionExtension AcceptQuote(AcceptKind Kind) {
  // Runs in two halves. Everything up to the price check only reads, so a refusal leaves no trace;
  // after that come the deal, its two trades, the link and the reduced quote, with no refusal
  // between them.
  return [Kind](TransContext& Ctx, const TransParams& P) -> std::optional<Outcome> {
    if (!OnAuxSession(Ctx)) return std::nullopt;
    Market& m = Ctx.M;
    LiveTable& book = AuxTable(m, "QUOTEBOOK");
    // The number may come under either name; ACCEPTEDQUOTENO wins when both are filled.
    std::string number = Value(P, "ACCEPTEDQUOTENO");
    if (number.empty()) number = Value(P, "RFQQUOTENO");
    const auto row = number.empty() ? std::nullopt : FindRow(book, "QUOTENO", number);
    if (!row || RowText(book, *row, "QUOTETYPE") != Kind.QuoteType)
      return Refuse("(2130) Quote " + number + " not found");
    // Reads the live row on every call, so a value needed after the row is changed must be taken
    // beforehand, as the offered quantity is.
    auto field = [&](const char* Name) { return RowText(book, *row, Name); };
    if (field("STATUS") != "O") return Refuse("(2131) Quote " + number + " is not active");
    const std::string maker = field("FIRMID");
    if (maker == Ctx.User.Firm) return Refuse("(2132) The own quote cannot be accepted");
    // An empty CPFIRMID means the quote names no single firm, so this test lets it through.
    if (!field("CPFIRMID").empty() && field("CPFIRMID") != Ctx.User.Firm)
      return Refuse("(2133) Quote " + number + " is not addressed to firm " + Ctx.User.Firm);
    const std::string side = P.Text("BUYSELL");
    // Against a quote with side "B" only "S" passes, and the reverse.
    if ((side != "B" && side != "S") || side == field("BUYSELL"))
      return Refuse("(105) The side must be opposite to the quote's");
    if (!P.Text("SECCODE").empty() && P.Text("SECCODE") != field("SECCODE"))
      return Refuse("(104) Security " + P.Text("SECCODE") + " is not the quote's");
    std::string quantity = Value(P, "QUANTITY");
    // Without a quantity the whole remaining quantity is taken.
    if (quantity.empty()) quantity = field("QUANTITY");
    const auto wanted = WholeNumber(quantity), offered = WholeNumber(field("QUANTITY"));
    if (!wanted || *wanted <= 0 || !offered || *wanted > *offered) return Refuse("(107) Invalid quantity");
    std::string price = Value(P, Kind.PriceField);
    if (price.empty()) price = field("PRICE");
    if (!Positive(price)) return Refuse("(108) Invalid price");

    const std::string board = field("SECBOARD"), code = field("SECCODE");
    const auto sec = QuoteSecurity(m, board, code);
    // If the security is no longer in QUOTE_SEC, the value is computed with a lot size of 1 and
    // the deal still goes through.
    const std::string value = Money(price, quantity, sec ? LotSize(m, *sec) : 1);
    const std::string account = P.Text("TRDACCID");
    // The clock is read once, so the deal and both trades carry the same time.
    const int64_t now = m.Clock().Now();
    LiveTable& deals = HbTable(m, "NEGDEALS");
    const std::string deal = std::to_string(NextNumber({&deals}, "DEALNO", kFirstDealNo));
    RowBuilder dealRow(deals);
    // The accepting firm is the deal's FIRMID and the quote's firm its CPFIRMID. The deal is
    // created already matched, with nothing left in BALANCE, and MATCHREF is "Q" plus the quote
    // number, such as "Q630004".
    dealRow.Put("DEALNO", deal)
        .Put("DEALTIME", MarketClock::TimeText(now))
        .Put("STATUS", "M")
        .Put("FIRMID", Ctx.User.Firm)
        .Put("CPFIRMID", maker)
        .Put("USERID", Ctx.User.Id)
        .Put("SECBOARD", board)
        .Put("SECCODE", code)
        .Put("BUYSELL", side)
        .Put("ACCOUNT", account)
        .Put(Kind.PriceField[0] == 'R' ? "REPORATE" : "PRICE", price)
        .Put("QUANTITY", quantity)
        .Put("BALANCE", "0")
        .Put("SETTLECODE", field("SETTLECODE"))
        .Put("REPOTERM", field("REPOTERM"))
        .Put("MATCHREF", "Q" + number);
    m.Insert(deals, dealRow.Take());

    // Both trades name the deal as the order that made them; the taker's
    // counterparty order is the quote's deal too, which the link names.
    LiveTable& trades = HbTable(m, "TRADES");
    // The first pass writes the accepting firm's trade, the second the quote's firm's, with side,
    // firm and counterparty swapped. The second has no account or user: those arrive as empty
    // strings, which Put leaves null.
    for (const bool taker : {true, false}) {
      RowBuilder trade(trades);
      // Called once per pass, so each side's trade has a number of its own.
      trade.Put("TRADENO", std::to_string(m.NextTradeNo()))
          .Put("BUYSELL", taker ? side : field("BUYSELL"))
          .Put("TRADETIME", MarketClock::TimeText(now))
          .Put("TRADEDATE", MarketClock::DateText(now))
          .Put("TRADETYPE", "N")
          .Put("SECBOARD", board)
          .Put("SECCODE", code)
          .Put("ORDERNO", deal)
          .Put("PRICE", price)
          .Put("QUANTITY", quantity)
          .Put("VALUE", value)
          .Put("ACCOUNT", taker ? account : std::string())
          .Put("FIRMID", taker ? Ctx.User.Firm : maker)
          .Put("USERID", taker ? Ctx.User.Id : std::string())
          .Put("CPFIRMID", taker ? maker : Ctx.User.Firm)
          .Put("SETTLECODE", field("SETTLECODE"))
          .Put("MAKERFLAG", "M")
          .Put("CPORDERNO", deal);
      m.Insert(trades, trade.Take());
    }
    LiveTable& links = AuxTable(m, "NEGDEALQUOTELINK");
    // ORDERNO holds the deal number, the same value as ORDERNO in both trades, so a trade can be
    // followed to its quote.
    m.Insert(links, RowBuilder(links).Put("ORDERNO", deal).Put("QUOTENO", number).Take());

    // Taking 4 of 10 leaves 6 and the quote stays "O" for further deals; taking the remaining 6
    // leaves 0 and sets it to "M".
    const int64_t left = *offered - *wanted;
    m.Set(book, *row, "QUANTITY", Cell(std::to_string(left)));
    if (left == 0) m.Set(book, *row, "STATUS", Cell("M"));
    return Outcome{0, "(0) Deal " + deal + " made from quote " + number, {{"DEALNO", deal}}};
  };
}

// The members' changes of CPLIST_CREATE and CPLIST_MODIFY, checked whole
// before any is applied.
std::optional<Outcome> ApplyMembers(TransContext& Ctx, const TransParams& P, const std::string& List, bool Apply) {
  // Called twice by its callers. With Apply false it only checks, so a bad third member cannot
  // leave the first two stored; with Apply true it runs the same checks again and writes.
  LiveTable& members = AuxTable(Ctx.M, "CPLIST_FIRM");
  const LiveTable& firms = HbTable(Ctx.M, "FIRMS");
  for (int i = 0; i < P.Repetitions(); ++i) {
    const std::string firm = P.Text("CPFIRMID", i), op = P.Text("CPFIRMID_OPERATION", i);
    // A wholly blank repetition is ignored; one with only a firm or only an operation goes on to
    // the checks and is refused.
    if (firm.empty() && op.empty()) continue;
    if (op != "A" && op != "D") return Refuse("(2) Invalid parameters: CPFIRMID_OPERATION " + op);
    if (!FindRow(firms, "FIRMID", firm)) return Refuse("(2111) Unknown firm " + firm);
    if (firm == Ctx.User.Firm) return Refuse("(2113) The own firm cannot be a list member");
    if (!Apply) continue;
    // Searched afresh for each repetition, so a firm named twice in one request finds the row its
    // first mention inserted.
    std::optional<size_t> row;
    for (size_t r = 0; r < members.Rows.size() && !row; ++r)
      if (RowText(members, r, "CPLISTID") == List && RowText(members, r, "CPFIRMID") == firm) row = r;
    // A former member gets its old row back as "A" instead of a second one. Removing a firm that
    // was never in the list does nothing.
    if (row)
      Ctx.M.Set(members, *row, "STATUS", Cell(op == "A" ? "A" : "D"));
    else if (op == "A")
      Ctx.M.Insert(members, RowBuilder(members)
                                .Put("CPLISTID", List)
                                .Put("CPFIRMID", firm)
                                .Put("FIRMID", Ctx.User.Firm)
                                .Put("STATUS", "A")
                                .Take());
  }
  return std::nullopt;
}

std::optional<Outcome> CheckListFields(const TransParams& P) {
  const std::string type = P.Text("TYPE");
  if (type != "A" && type != "D") return Refuse("(2) Invalid parameters: TYPE " + type);
  // True for an empty name as well as for one made of spaces.
  if (P.Text("NAME").find_first_not_of(' ') == std::string::npos) return Refuse("(2114) The list needs a name");
  return std::nullopt;
}

// The firm's QUOTE_FIRM row, made when missing.
size_t QuoteFirm(Market& M, const std::string& Firm) {
  LiveTable& t = AuxTable(M, "QUOTE_FIRM");
  // May insert, so even a caller that only wants to look can add a row holding nothing but FIRMID.
  if (const auto row = FindRow(t, "FIRMID", Firm)) return *row;
  return M.Insert(t, RowBuilder(t).Put("FIRMID", Firm).Take());
}

// A list that stops being a deny list, or goes, stops being the firm's active one.
void DropActiveDenyList(Market& M, const std::string& Firm, const std::string& List) {
  LiveTable& t = AuxTable(M, "QUOTE_FIRM");
  const size_t row = QuoteFirm(M, Firm);
  // The comparison keeps a different active deny list in place when this one is changed or
  // deleted.
  if (RowText(t, row, "CPLISTID") == List) M.Set(t, row, "CPLISTID", std::nullopt);
}

std::optional<Outcome> CreateList(TransContext& Ctx, const TransParams& P) {
  if (!OnAuxSession(Ctx)) return std::nullopt;
  if (auto refused = CheckListFields(P)) return refused;
  LiveTable& lists = AuxTable(Ctx.M, "CPLIST");
  const std::string number = std::to_string(NextNumber({&lists}, "CPLISTID", kFirstListNo));
  // The number is not reserved yet. A refusal here stores nothing, and the next attempt gets the
  // same number.
  if (auto refused = ApplyMembers(Ctx, P, number, false)) return refused;
  Ctx.M.Insert(lists, RowBuilder(lists)
                          .Put("CPLISTID", number)
                          .Put("NAME", P.Text("NAME"))
                          .Put("TYPE", P.Text("TYPE"))
                          .Put("STATUS", "A")
                          .Put("FIRMID", Ctx.User.Firm)
                          .Take());
  // The result is dropped because the checking pass above has already accepted the same members.
  ApplyMembers(Ctx, P, number, true);
  Outcome done{0, "(0) Counterparty list created: CL=" + number + ";", {}};
  // The text carries the number in either setting, for example "CL=101;" for the first list; the
  // switch affects only the parameter.
  if (gListNumberAsParam) done.Params = {{"CL", number}};
  return done;
}

std::optional<Outcome> ModifyList(TransContext& Ctx, const TransParams& P) {
  if (!OnAuxSession(Ctx)) return std::nullopt;
  const std::string number = Value(P, "CPLISTID");
  // Finds the firm's list whichever type it has now, since the change may turn one type into the
  // other.
  const auto row = OwnList(Ctx.M, Ctx.User.Firm, number, nullptr);
  if (!row) return Refuse("(2110) Counterparty list " + number + " not found");
  if (auto refused = CheckListFields(P)) return refused;
  if (auto refused = ApplyMembers(Ctx, P, number, false)) return refused;
  LiveTable& lists = AuxTable(Ctx.M, "CPLIST");
  Ctx.M.Set(lists, *row, "NAME", Cell(P.Text("NAME")));
  Ctx.M.Set(lists, *row, "TYPE", Cell(P.Text("TYPE")));
  // A list that stays of type "D" remains the active deny list if it was one. Members the request
  // does not name keep their status.
  if (P.Text("TYPE") != "D") DropActiveDenyList(Ctx.M, Ctx.User.Firm, number);
  ApplyMembers(Ctx, P, number, true);
  return Outcome{0, "(0) Counterparty list " + number + " changed", {}};
}

std::optional<Outcome> DeleteList(TransContext& Ctx, const TransParams& P) {
  if (!OnAuxSession(Ctx)) return std::nullopt;
  const std::string number = Value(P, "CPLISTID");
  const auto row = OwnList(Ctx.M, Ctx.User.Firm, number, nullptr);
  if (!row) return Refuse("(2110) Counterparty list " + number + " not found");
  // The row is kept and marked "D". OwnList no longer finds it, so a second deletion is refused,
  // and its number still counts in NextNumber.
  Ctx.M.Set(AuxTable(Ctx.M, "CPLIST"), *row, "STATUS", Cell("D"));
  LiveTable& members = AuxTable(Ctx.M, "CPLIST_FIRM");
  for (size_t i = 0; i < members.Rows.size(); ++i)
    if (RowText(members, i, "CPLISTID") == number) Ctx.M.Set(members, i, "STATUS", Cell("D"));
  DropActiveDenyList(Ctx.M, Ctx.User.Firm, number);
  return Outcome{0, "(0) Counterparty list " + number + " deleted", {}};
}

std::optional<Outcome> SetDenyList(TransContext& Ctx, const TransParams& P) {
  if (!OnAuxSession(Ctx)) return std::nullopt;
  const std::string op = P.Text("OPERATION"), number = Value(P, "CPLISTID");
  if (op != "A" && op != "D") return Refuse("(2) Invalid parameters: OPERATION " + op);
  LiveTable& firms = AuxTable(Ctx.M, "QUOTE_FIRM");
  const size_t row = QuoteFirm(Ctx.M, Ctx.User.Firm);
  if (op == "A") {
    // The list must be the firm's own, active and of type "D". The firm has one CPLISTID cell, so
    // setting a list replaces the one before it.
    if (!OwnList(Ctx.M, Ctx.User.Firm, number, "D")) return Refuse("(2115) Deny list " + number + " not found");
    Ctx.M.Set(firms, row, "CPLISTID", Cell(number));
    return Outcome{0, "(0) Deny list " + number + " set", {}};
  }
  // A number, when given, must be the active one, so an outdated request cannot clear a newer
  // choice. Without a number whatever is active is cleared.
  if (!number.empty() && RowText(firms, row, "CPLISTID") != number)
    return Refuse("(2116) List " + number + " is not the active deny list");
  Ctx.M.Set(firms, row, "CPLISTID", std::nullopt);
  return Outcome{0, "(0) Deny list reset", {}};
}

// "aux_quote QUOTENO=.. FIRMID=.. ...": another firm's quote (or request,
// QUOTETYPE=R) in QUOTEBOOK, active unless STATUS says otherwise.
std::string AddReceivedQuote(const std::vector<std::string>& Args, ScenarioContext& Ctx) {
  const auto state = Ctx.CurrentMarket();
  Market& m = state->M;
  // Held to the end of the command, covering the duplicate test and the insert together.
  std::lock_guard<std::mutex> lock(m.Mutex());
  if (!AuxInterface(m)) return "aux_quote: the market has no auxiliary service";
  LiveTable& book = AuxTable(m, "QUOTEBOOK");
  Row values(book.Def->Output.size());
  // Unlike RowBuilder, this reports an unknown field, so a misspelt name in a scenario fails
  // instead of being lost.
  auto put = [&](const std::string& Field, const std::string& Value) {
    const int f = book.Def->OutputIndex(Field);
    if (f < 0) return false;
    values[size_t(f)] = Value;
    return true;
  };
  // Defaults go in before the arguments, so an argument of the same name overrides them.
  put("QUOTETYPE", "B");
  put("STATUS", "O");
  for (const std::string& arg : Args) {
    const auto [key, value] = ScenarioArg(arg);
    if (!put(key, value)) return "aux_quote: QUOTEBOOK has no field " + key;
  }
  if (!values[size_t(book.Def->OutputIndex("QUOTENO"))]) return "aux_quote needs QUOTENO=";
  if (m.Find(book, values)) return "aux_quote: the quote exists";
  m.Insert(book, std::move(values));
  // An empty string means success; any other text is the error message. The other commands here do
  // the same.
  return std::string();
}

// "aux_quote_wd QUOTENO=..": the other firm withdraws its quote.
std::string WithdrawReceivedQuote(const std::vector<std::string>& Args, ScenarioContext& Ctx) {
  const auto state = Ctx.CurrentMarket();
  Market& m = state->M;
  std::lock_guard<std::mutex> lock(m.Mutex());
  if (!AuxInterface(m)) return "aux_quote_wd: the market has no auxiliary service";
  LiveTable& book = AuxTable(m, "QUOTEBOOK");
  // Returns during the first argument in every case, so later ones are not looked at. The line
  // after the loop is reached only when there are no arguments.
  for (const std::string& arg : Args) {
    const auto [key, value] = ScenarioArg(arg);
    if (key != "QUOTENO") return "aux_quote_wd takes QUOTENO= only";
    const auto row = FindRow(book, "QUOTENO", value);
    if (!row) return "aux_quote_wd: no quote " + value;
    // Sets "W" whatever the status was; a later accept is then refused as not active.
    m.Set(book, *row, "STATUS", Cell("W"));
    return std::string();
  }
  return "aux_quote_wd needs QUOTENO=";
}

// "cplist_reply param|text".
std::string ListReply(const std::vector<std::string>& Args, ScenarioContext&) {
  if (Args.size() != 1 || (Args[0] != "param" && Args[0] != "text")) return "cplist_reply takes param or text";
  // The flag is global to the program rather than part of a market, so it holds until the next
  // cplist_reply.
  gListNumberAsParam = Args[0] == "param";
  return std::string();
}

const HandlerSource kQuotesAuxSource("quotes_aux.cpp", [] {
  ExtendTransaction("QUOTE", kOrder, EnterQuote, {"QUOTENO"});
  ExtendTransaction("QUOTE_REPO", kOrder, EnterRequest(false), {"QUOTENO"});
  ExtendTransaction("QUOTE_REPO_CCP", kOrder, EnterRequest(true), {"QUOTENO"});
  // Uses the same list that builds the reply, so the two cannot drift apart. The list must stay
  // defined above this object, because objects at namespace scope in one source are initialised in
  // order of definition.
  ExtendTransaction("QUOTE_WD", kOrder, WithdrawQuote, kWithdrawnFields);
  // The braces give the quote type the transaction accepts and the input field of its price. The
  // three below differ only in name and share the request type and REPORATE.
  ExtendTransaction("QUOTE_NEGDEAL", kOrder, AcceptQuote({"B", "PRICE"}), {"DEALNO"});
  ExtendTransaction("QUOTE_REPO_NEGDEAL", kOrder, AcceptQuote({"R", "REPORATE"}), {"DEALNO"});
  ExtendTransaction("QUOTE_REPO_CCP_NEGDEAL", kOrder, AcceptQuote({"R", "REPORATE"}), {"DEALNO"});
  ExtendTransaction("QUOTE_CREDIT_NEGDEAL", kOrder, AcceptQuote({"R", "REPORATE"}), {"DEALNO"});
  ExtendTransaction("QUOTE_SET_DENY_CPLIST", kOrder, SetDenyList);
  ExtendTransaction("CPLIST_CREATE", kOrder, CreateList, {"CL"});
  ExtendTransaction("CPLIST_MODIFY", kOrder, ModifyList);
  ExtendTransaction("CPLIST_DELETE", kOrder, DeleteList);
  RegisterScenarioCommand("aux_quote", AddReceivedQuote);
  RegisterScenarioCommand("aux_quote_wd", WithdrawReceivedQuote);
  RegisterScenarioCommand("cplist_reply", ListReply);
});

}  // namespace
}  // namespace sim
