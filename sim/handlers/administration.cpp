// The administration of the simulated market (markets/99_administration.txt):
// suspensions of firms, users, trading accounts, bank accounts, boards and
// securities; the permissions of firms and users and the allowed operations
// of trading accounts; the individual risk parameters of trading and bank
// accounts, each set or cleared for tomorrow; money, holding and full-covered
// limits; the prohibitions of trading without full pre-funding and the
// holdings check; logging users off and setting their passwords.
//
// A transaction whose name begins with "OPR_" is the exchange administrators'
// alone and may act for any firm; its plain form acts for the user's own firm
// only. A refusal names its code: (130) not an administrator, (140) another
// firm's object, (141) an unknown object, (2) a missing or malformed value.
// Every row a change touches is shown at the next refresh; a money or holding
// limit of a position the market does not hold is accepted and left to the
// next day, as SET_LIMIT1 does.
#include <cstdlib>
#include <functional>
#include <initializer_list>

#include "handlers/registry.h"

namespace sim {
namespace {

using KeyValues = std::initializer_list<std::pair<const char*, std::string>>;

// Looks only at the start of the name, so "RISK_OPR_USER_LOGOFF" counts and "RISK_USER_LOGOFF"
// does not. The answer decides both who may call and whose objects the call may reach.
bool IsOprForm(const std::string& Name) { return Name.rfind("OPR_", 0) == 0 || Name.rfind("RISK_OPR_", 0) == 0; }

// The table names come from this code, not from the sender, so a table that is not there is thrown
// as a logic error instead of being answered as a refusal.
LiveTable& NeedTable(Market& M, const char* Name) {
  LiveTable* t = M.FindTable(Name);
  if (!t) throw std::logic_error(std::string("the market has no table ") + Name);
  return *t;
}

// Builds a row as wide as the table's output with only the key cells filled, the form in which
// Market's Find and Insert take a key here.
Row KeyRow(const LiveTable& T, KeyValues Keys) {
  Row key(T.Def->Output.size());
  for (const auto& [field, value] : Keys) {
    const int f = T.Def->OutputIndex(field);
    // Checked before the cast to size_t below, which would turn a negative index into a huge one.
    if (f < 0) throw std::logic_error(std::string("no key field ") + field + " in " + T.Def->Name);
    // A blank value leaves its cell unset instead of holding an empty text. A permission for a
    // whole firm thus has no BOARDID in its key at all.
    if (!value.empty()) key[size_t(f)] = value;
  }
  return key;
}

// The lookup that never adds a row, for limits and checks that must leave the table as it is when
// nothing matches.
std::optional<size_t> FindRow(Market& M, const LiveTable& T, KeyValues Keys) { return M.Find(T, KeyRow(T, Keys)); }

// Setting the same key twice changes one row instead of adding a second. A new row holds its key
// cells only; the caller fills in the rest with Set.
size_t FindOrInsert(Market& M, LiveTable& T, KeyValues Keys) {
  Row key = KeyRow(T, Keys);
  if (const std::optional<size_t> row = M.Find(T, key)) return *row;
  // The key is given away only here, after the search has finished with it.
  return M.Insert(T, std::move(key));
}

// A parameter read back by its field's type into the text a row holds
// ("75.5" of an X8.3 field); none when it is blank.
Cell Value(const TransParams& P, const char* Name) {
  // A negative index means this transaction has no such input field, which is answered like a
  // blank one.
  const int f = P.Def().InputIndex(Name);
  if (f < 0) return std::nullopt;
  return DecodeFieldValue(P.Def().Input[size_t(f)], P.Text(Name), 0);
}

// Reports the first blank field in the order listed. As with the other checks here, an empty
// result means "go on", and a filled one is the refusal the handler returns as it stands. Only
// presence is tested, not form.
std::optional<Outcome> Required(const TransParams& P, std::initializer_list<const char*> Names) {
  for (const char* name : Names)
    if (P.Text(name).empty()) return Refuse(std::string("(2) ") + name + " is required");
  return std::nullopt;
}

// "Y" or "N"; blank takes Blank (empty: a blank is refused).
std::optional<Outcome> Flag(const TransParams& P, const char* Name, std::string& Out, const char* Blank = "") {
  // Out is written even when the flag is refused, so callers use it only after an empty result.
  // The comparison is exact: "y" is refused like any other text.
  Out = P.Text(Name);
  if (Out.empty()) Out = Blank;
  // With the default Blank of "", an omitted flag is still empty here and falls through to the
  // refusal, which makes the flag mandatory.
  if (Out == "Y" || Out == "N") return std::nullopt;
  return Refuse(std::string("(2) ") + Name + " must be Y or N");
}

// Checks a rate without handing it back; the caller stores the text that Value decodes from the
// same field.
std::optional<Outcome> PercentIn(const TransParams& P, const char* Name) {
  // Must come first: Value gives nothing for a blank field, and its result is dereferenced on the
  // next line.
  if (const std::optional<Outcome> missing = Required(P, {Name})) return missing;
  const std::optional<Decimal> d = ParseDecimal(*Value(P, Name));
  // Compared in thousandths, so no floating point is involved: 75.5 becomes 75500 and passes, 100
  // becomes 100000 and just passes, 100.001 becomes 100001 and is refused. Both ends, 0 and 100,
  // are allowed.
  if (!d || d->Mantissa < 0 || Rescale(*d, 3) > 100000)
    return Refuse(std::string("(2) ") + Name + " must lie between 0 and 100");
  return std::nullopt;
}

// Who acts: an "OPR_" form needs an administrator, who may act for any firm;
// a plain form acts for the sender's own firm.
class Acting {
public:
  // fAdmin records the form of the name, not the role of the user. An administrator who sends a
  // plain form is therefore held to their own firm like anyone else.
  Acting(TransContext& Ctx, const std::string& Name) : fCtx(Ctx), fAdmin(IsOprForm(Name)) {}
  // Register asks this before each handler runs, so a handler that builds its own Acting need not
  // ask again.
  std::optional<Outcome> Allowed() const {
    if (fAdmin && !IsAdministratorRole(fCtx.User)) return Refuse("(130) Only an administrator may do this");
    return std::nullopt;
  }
  // Lets every "OPR_" form through without looking at the user's role, which holds only because
  // Allowed has already turned away anyone who is not an administrator. Firm should come from the
  // object's own row or be checked against it.
  std::optional<Outcome> MayActFor(const std::string& Firm, const std::string& What) const {
    if (fAdmin || Firm == fCtx.User.Firm) return std::nullopt;
    return Refuse("(140) " + What + " is not of your firm");
  }
  // Lets a handler pick different fields for the two forms, as SetPriceRangeFirm does.
  bool Admin() const { return fAdmin; }

private:
  // A reference to the running call's context, so an Acting must not be kept beyond that call.
  TransContext& fCtx;
  bool fAdmin;
};

// A transaction's handler that knows the name it was called by (a suspension
// and its reverse, a form and its "OPR_" form share one).
using NamedHandler = std::function<Outcome(TransContext&, const TransParams&, const std::string& Name)>;

// Binds one handler to several names and puts the administrator check in front of it, so no
// handler registered this way can be reached without that check.
void Register(std::initializer_list<const char*> Names, const NamedHandler& Handler) {
  for (const char* name : Names) {
    const std::string n = name;
    // Handler and n are captured by copy because the transaction runs after this function has
    // returned, when the caller's temporary handler and the loop's string are gone.
    RegisterTransaction(n, [Handler, n](TransContext& Ctx, const TransParams& P) -> Outcome {
      const Acting acting(Ctx, n);
      if (const std::optional<Outcome> refused = acting.Allowed()) return *refused;
      return Handler(Ctx, P, n);
    });
  }
}

// Tests for the reverse form because "SUSP" is part of both: "USER_TRADE_SUSPEND" gives true,
// "OPR_USER_TRADE_UNSUSPEND" and "OPR_SEC_UNSUSP" give false.
bool Suspends(const std::string& Name) { return Name.find("UNSUSP") == std::string::npos; }

// A blank WITHDRAW counts as N, so only a value that was sent and is neither Y nor N is refused.
std::optional<Outcome> WithdrawFlag(const TransParams& P) {
  std::string withdraw;
  return Flag(P, "WITHDRAW", withdraw, "N");
}

// The firm of a user, trading account or bank account, after the row is
// found; the refusal otherwise.
struct Owned {
  // Filled exactly when Refusal is empty. Callers return on Refusal first and may then dereference
  // Row without a test of its own.
  std::optional<size_t> Row;
  std::string Firm;
  std::optional<Outcome> Refusal;
};

// Finds an object and its firm in one step, so the firm used for permission checks is read from
// the market's row and not taken from the sender.
Owned FindOwned(Market& M, const char* Table, const char* KeyField, const std::string& Id, const char* What) {
  Owned o;
  // A blank id is answered as a missing value, code (2), and not as an unknown object, code (141).
  if (Id.empty()) {
    o.Refusal = Refuse(std::string("(2) ") + KeyField + " is required");
    return o;
  }
  // By the id alone: a trading account's key holds its firm as well.
  LiveTable& t = NeedTable(M, Table);
  // Walks the whole table and stops at the first match, since setting o.Row ends the loop.
  for (size_t i = 0; i < t.Rows.size() && !o.Row; ++i)
    if (RowText(t, i, KeyField) == Id) o.Row = i;
  if (!o.Row)
    o.Refusal = Refuse(std::string("(141) Unknown ") + What + " " + Id);
  else
    o.Firm = RowText(t, *o.Row, "FIRMID");
  return o;
}

// Four names share this handler, and the name alone tells firm from user and suspension from
// release: "OPR_USER_UNSUSP" holds neither "FIRM" nor a plain suspension.
Outcome SuspendFirmOrUser(TransContext& Ctx, const TransParams& P, const std::string& Name) {
  const bool firmMode = Name.find("FIRM") != std::string::npos;
  const bool suspend = Suspends(Name);
  // WITHDRAW is looked at only when suspending; a release ignores whatever the field holds.
  if (suspend)
    if (const std::optional<Outcome> bad = WithdrawFlag(P)) return *bad;
  const Owned o = firmMode ? FindOwned(Ctx.M, "FIRMS", "FIRMID", P.Text("FIRMID"), "firm")
                           : FindOwned(Ctx.M, "USERS", "USERID", P.Text("USERID"), "user");
  if (o.Refusal) return *o.Refusal;
  // Only a suspension of the whole firm or user shows in its status; one of a
  // market, board or security is the trading system's own bookkeeping.
  const bool whole = P.Text("MARKETID").empty() && P.Text("BOARDID").empty() && P.Text("INSTRID").empty() &&
                     P.Text("SECCODE").empty() && P.Text("SECUNIQ").empty();
  // A suspension of firm F1 with BOARDID filled in is answered "Firm suspended" while its STATUS
  // stays as it was; with all five scope fields blank, STATUS becomes S, and A again on release.
  if (whole) Ctx.M.Set(NeedTable(Ctx.M, firmMode ? "FIRMS" : "USERS"), *o.Row, "STATUS", Cell(suspend ? "S" : "A"));
  return {0, std::string(firmMode ? "Firm" : "User") + (suspend ? " suspended" : " unsuspended"), {}};
}

// There is no own-firm check here because the handler is registered under "OPR_" names only, and
// Register has already required an administrator.
Outcome SuspendTrdAcc(TransContext& Ctx, const TransParams& P, const std::string& Name) {
  const Owned o = FindOwned(Ctx.M, "TRDACC", "TRDACCID", P.Text("TRDACCID"), "trading account");
  if (o.Refusal) return *o.Refusal;
  // FIRMID is optional. When it is sent it must agree with the account's row, so that a mistyped
  // account is refused instead of suspending another firm's.
  if (!P.Text("FIRMID").empty() && P.Text("FIRMID") != o.Firm)
    return Refuse("(140) Trading account " + P.Text("TRDACCID") + " is not of firm " + P.Text("FIRMID"));
  const bool suspend = Suspends(Name);
  Ctx.M.Set(NeedTable(Ctx.M, "TRDACC"), *o.Row, "STATUS", Cell(suspend ? "S" : "A"));
  return {0, suspend ? "Trading account suspended" : "Trading account unsuspended", {}};
}

// The bank account is identified by its id alone, with no FIRMID to compare it with. Like
// SuspendTrdAcc, it relies on Register for the administrator check.
Outcome SuspendBankAcc(TransContext& Ctx, const TransParams& P, const std::string& Name) {
  const Owned o = FindOwned(Ctx.M, "BANKACC", "BANKACCID", P.Text("BANKACCID"), "bank account");
  if (o.Refusal) return *o.Refusal;
  const bool suspend = Suspends(Name);
  Ctx.M.Set(NeedTable(Ctx.M, "BANKACC"), *o.Row, "STATUS", Cell(suspend ? "S" : "A"));
  return {0, suspend ? "Bank account suspended" : "Bank account unsuspended", {}};
}

// Checks that the board exists and answers; no row changes.
Outcome SuspendBoard(TransContext& Ctx, const TransParams& P, const std::string& Name) {
  if (const std::optional<Outcome> missing = Required(P, {"BOARDID"})) return *missing;
  if (!FindRow(Ctx.M, NeedTable(Ctx.M, "BOARDS"), {{"BOARDID", P.Text("BOARDID")}}))
    return Refuse("(141) Unknown board " + P.Text("BOARDID"));
  return {0, Suspends(Name) ? "Board suspended" : "Board unsuspended", {}};
}

// A security is named by board and code together, so a known code on the wrong board is still
// refused. As with a board, nothing is written.
Outcome SuspendSecurity(TransContext& Ctx, const TransParams& P, const std::string& Name) {
  if (const std::optional<Outcome> missing = Required(P, {"SECBOARD", "SECCODE"})) return *missing;
  if (!Ctx.M.Security(P.Text("SECBOARD"), P.Text("SECCODE")))
    return Refuse("(141) Unknown security " + P.Text("SECBOARD") + " " + P.Text("SECCODE"));
  return {0, Suspends(Name) ? "Security suspended" : "Security unsuspended", {}};
}

// Searches by code alone, for SecurityStatus, which is sent no board. One listing on any board is
// enough.
bool AnyBoardLists(Market& M, const std::string& Code) {
  const LiveTable& t = NeedTable(M, "SECURITIES");
  for (size_t i = 0; i < t.Rows.size(); ++i)
    if (RowText(t, i, "SECCODE") == Code) return true;
  return false;
}

Outcome SecurityStatus(TransContext& Ctx, const TransParams& P, const std::string&) {
  if (const std::optional<Outcome> missing = Required(P, {"SECCODE", "STATUS"})) return *missing;
  const std::string status = P.Text("STATUS");
  // S and N are both answered as a block, A as its removal; the status is checked before the
  // security is looked up.
  if (status != "S" && status != "N" && status != "A") return Refuse("(2) STATUS must be S, N or A");
  if (!AnyBoardLists(Ctx.M, P.Text("SECCODE"))) return Refuse("(141) Unknown security " + P.Text("SECCODE"));
  return {0, status == "A" ? "Security unblocked" : "Security blocked", {}};
}

// Serves plain and "OPR_" forms alike, so unlike the administrators' suspensions it must compare
// firms itself. The user's row is found first because it supplies the firm to compare.
Outcome UserTradeSuspension(TransContext& Ctx, const TransParams& P, const std::string& Name) {
  const bool suspend = Suspends(Name);
  if (suspend)
    if (const std::optional<Outcome> bad = WithdrawFlag(P)) return *bad;
  const Owned o = FindOwned(Ctx.M, "USERS", "USERID", P.Text("USERID"), "user");
  if (o.Refusal) return *o.Refusal;
  if (const std::optional<Outcome> other = Acting(Ctx, Name).MayActFor(o.Firm, "User " + P.Text("USERID")))
    return *other;
  return {0, suspend ? "User trading operations suspended" : "User trading operations unsuspended", {}};
}

Outcome EnableSetLimit(TransContext& Ctx, const TransParams& P, const std::string&) {
  std::string yesNo;
  // Flag is given no default, so a blank YESNO is refused and never read as "disabled".
  if (const std::optional<Outcome> bad = Flag(P, "YESNO", yesNo)) return *bad;
  const Owned o = FindOwned(Ctx.M, "USERS", "USERID", P.Text("USERID"), "user");
  if (o.Refusal) return *o.Refusal;
  return {0, yesNo == "Y" ? "Set money limit operations enabled" : "Set money limit operations disabled", {}};
}

// PERMISSION as the field describes it: an integer of permission bits, or a
// text of one "0" or "1" per bit, bit 0 first.
std::optional<int64_t> PermissionBits(const TransParams& P) {
  // Gives nothing for a blank, negative or malformed value. Zero is a real result, meaning no bits
  // set, which is why the return is optional and callers must not test the number itself.
  const int f = P.Def().InputIndex("PERMISSION");
  const std::string text = P.Text("PERMISSION");
  if (f < 0 || text.empty()) return std::nullopt;
  if (P.Def().Input[size_t(f)].Type == FieldType::Integer) {
    const Cell c = Value(P, "PERMISSION");
    const long long bits = std::atoll(c->c_str());
    return bits < 0 ? std::nullopt : std::optional<int64_t>(bits);
  }
  // At most 62 characters keeps the highest shift at 61, well clear of the sign bit of int64_t.
  if (text.size() > 62) return std::nullopt;
  int64_t bits = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // The leftmost character is bit 0: "101" sets bits 0 and 2 and gives 5, and "011" gives 6.
    if (text[i] == '1')
      bits |= int64_t(1) << i;
    else if (text[i] != '0')
      return std::nullopt;
  }
  return bits;
}

Outcome ChangePermissions(TransContext& Ctx, const TransParams& P, const std::string& Name) {
  const bool firmMode = Name.find("FIRM") != std::string::npos;
  const char* idField = firmMode ? "FIRMID" : "USERID";
  const Owned o = firmMode ? FindOwned(Ctx.M, "FIRMS", "FIRMID", P.Text("FIRMID"), "firm")
                           : FindOwned(Ctx.M, "USERS", "USERID", P.Text("USERID"), "user");
  if (o.Refusal) return *o.Refusal;
  // Read before the row is looked up, because FindOrInsert would otherwise leave a new row without
  // permissions behind a refused request.
  const std::optional<int64_t> bits = PermissionBits(P);
  if (!bits) return Refuse("(2) PERMISSION is required as permission bits");
  LiveTable& perms = NeedTable(Ctx.M, firmMode ? "FIRM_PERMS" : "USER_PERMS");
  // Each combination of id, board, market, instrument and security has its own row, and blank
  // parts stay unset in the key. A change for one board therefore leaves the firm-wide row alone.
  const size_t row = FindOrInsert(Ctx.M, perms,
                                  {{idField, P.Text(idField)},
                                   {"BOARDID", P.Text("BOARDID")},
                                   {"MARKETID", P.Text("MARKETID")},
                                   {"INSTRID", P.Text("INSTRID")},
                                   {"SECCODE", P.Text("SECCODE")},
                                   {"SECUNIQ", P.Text("SECUNIQ")}});
  // Replaces the former bits instead of adding to them, so the sender must include those that are
  // to stay. The table holds the number in decimal whichever form was sent.
  Ctx.M.Set(perms, row, "PERMSCODE", Cell(std::to_string(*bits)));
  return {0, firmMode ? "Firm permissions changed" : "User permissions changed", {}};
}

// ORDERTYPE: sixteen "0" or "1", the last three the weighted average price,
// sell and buy.
Outcome ChangeOrderType(TransContext& Ctx, const TransParams& P, const std::string&) {
  const Owned o = FindOwned(Ctx.M, "TRDACC", "TRDACCID", P.Text("TRDACCID"), "trading account");
  if (o.Refusal) return *o.Refusal;
  // An optional FIRMID that disagrees with the account's row stops the change before anything is
  // written.
  if (!P.Text("FIRMID").empty() && P.Text("FIRMID") != o.Firm)
    return Refuse("(140) Trading account " + P.Text("TRDACCID") + " is not of firm " + P.Text("FIRMID"));
  const std::string text = P.Text("ORDERTYPE");
  // The length is checked first in the condition and guards the indexing below, which reads
  // positions 13 to 15.
  if (text.size() != 16 || text.find_first_not_of("01") != std::string::npos)
    return Refuse("(2) ORDERTYPE must be sixteen 0 or 1");
  int bits = 0;
  // Counts from the right, the opposite of PermissionBits: buy is 1, sell 2 and weighted average
  // price 4. "0000000000000011" is stored as 3 and "0000000000000101" as 5. The thirteen
  // characters before them are checked for form but add nothing to the number.
  for (int bit = 0; bit < 3; ++bit)
    if (text[15 - size_t(bit)] == '1') bits |= 1 << bit;
  Ctx.M.Set(NeedTable(Ctx.M, "TRDACC"), *o.Row, "ORDERTYPE", Cell(std::to_string(bits)));
  return {0, "Allowed operations changed", {}};
}

// The firm, bank account, trading account (empty: the bank-account level)
// and asset of a risk parameter, checked against each other.
struct RiskKey {
  // ReadRiskKey fills this in; BankAcc may have been taken from the trading account when the
  // sender left it blank.
  std::string Firm, Account, BankAcc, Asset;
};

// Common entry check of the risk parameter handlers. K is written before most of the checks have
// run, so it may be used only when the result is empty.
std::optional<Outcome> ReadRiskKey(TransContext& Ctx, const TransParams& P, const std::string& Name, RiskKey& K) {
  if (const std::optional<Outcome> missing = Required(P, {"FIRMID", "ASSET"})) return missing;
  K = {P.Text("FIRMID"), P.Text("TRDACCID"), P.Text("BANKACCID"), P.Text("ASSET")};
  // This tests the firm the sender named. The checks further down tie the accounts to that same
  // firm, and only both together keep a plain form within its own firm.
  if (const std::optional<Outcome> other = Acting(Ctx, Name).MayActFor(K.Firm, "Firm " + K.Firm)) return other;
  // The dialogs name the trading account; its bank account is the trading system's to know.
  if (K.BankAcc.empty() && !K.Account.empty()) {
    const Owned acc = FindOwned(Ctx.M, "TRDACC", "TRDACCID", K.Account, "trading account");
    if (acc.Refusal) return acc.Refusal;
    K.BankAcc = RowText(NeedTable(Ctx.M, "TRDACC"), *acc.Row, "BANKACCID");
  }
  // Reached with a blank when neither account was sent, or when the trading account's row names no
  // bank account.
  if (K.BankAcc.empty()) return Refuse("(2) BANKACCID is required");
  const Owned bank = FindOwned(Ctx.M, "BANKACC", "BANKACCID", K.BankAcc, "bank account");
  if (bank.Refusal) return bank.Refusal;
  // Without this comparison a sender could name their own firm, pass MayActFor, and set a
  // parameter on another firm's bank account.
  if (bank.Firm != K.Firm) return Refuse("(140) Bank account " + K.BankAcc + " is not of firm " + K.Firm);
  // The trading account is checked even when it supplied the bank account: the bank account then
  // agrees by itself, but the firm must still match. When both were sent, this catches a pair that
  // do not belong together.
  if (!K.Account.empty()) {
    const Owned acc = FindOwned(Ctx.M, "TRDACC", "TRDACCID", K.Account, "trading account");
    if (acc.Refusal) return acc.Refusal;
    if (acc.Firm != K.Firm || RowText(NeedTable(Ctx.M, "TRDACC"), *acc.Row, "BANKACCID") != K.BankAcc)
      return Refuse("(140) Trading account " + K.Account + " is not of bank account " + K.BankAcc);
  }
  // The asset must be known before any handler runs FindOrInsert, or a mistyped code would create
  // a row of its own.
  if (!FindRow(Ctx.M, NeedTable(Ctx.M, "ASSETS"), {{"ASSET", K.Asset}}))
    return Refuse("(141) Unknown asset " + K.Asset);
  return std::nullopt;
}

// A blank Account leaves the ACCOUNT cell unset, which gives the bank-account level a row separate
// from those of its trading accounts.
size_t RiskRow(Market& M, LiveTable& T, const RiskKey& K) {
  return FindOrInsert(M, T, {{"FIRMID", K.Firm}, {"ACCOUNT", K.Account}, {"BANKACCID", K.BankAcc}, {"ASSET", K.Asset}});
}

// Matches "CLEAR_RM_COLLATERAL" and "OPR_CLEAR_RM_COLLATERAL" alike. Handlers use it to skip the
// value checks and to write a blank.
bool Clears(const std::string& Name) { return Name.find("CLEAR_") != std::string::npos; }

Outcome SetCollateral(TransContext& Ctx, const TransParams& P, const std::string& Name) {
  RiskKey k;
  if (const std::optional<Outcome> bad = ReadRiskKey(Ctx, P, Name, k)) return *bad;
  std::string flag;
  // A clearing form needs no COLLATERAL, so the flag is checked only when one is being set.
  if (!Clears(Name))
    if (const std::optional<Outcome> bad = Flag(P, "COLLATERAL", flag)) return *bad;
  LiveTable& t = NeedTable(Ctx.M, "RM_TRDACC");
  // Clearing writes a blank cell, not "N": having no individual flag is different from a flag that
  // says no. Only the "_TOM" column changes. RiskRow may add the row, even for a clear.
  Ctx.M.Set(t, RiskRow(Ctx.M, t, k), "COLLATERAL_TOM", Clears(Name) ? Cell() : Cell(flag));
  return {0, Clears(Name) ? "Collateral flag cleared" : "Collateral flag set", {}};
}

Outcome SetCollateralPercent(TransContext& Ctx, const TransParams& P, const std::string& Name) {
  RiskKey k;
  if (const std::optional<Outcome> bad = ReadRiskKey(Ctx, P, Name, k)) return *bad;
  // The rate is checked before RiskRow runs, so a refused rate adds no row.
  if (!Clears(Name))
    if (const std::optional<Outcome> bad = PercentIn(P, "COLLATERALPERCENT")) return *bad;
  LiveTable& t = NeedTable(Ctx.M, "RM_TRDACC");
  // Stores the decoded text of the field, such as "75.5", in tomorrow's column; a clear leaves
  // that column blank.
  Ctx.M.Set(t, RiskRow(Ctx.M, t, k), "COLLATERALPERCENT_TOM", Clears(Name) ? Cell() : Value(P, "COLLATERALPERCENT"));
  return {0, Clears(Name) ? "Partial collateral rate cleared" : "Partial collateral rate set", {}};
}

Outcome SetProductSpread(TransContext& Ctx, const TransParams& P, const std::string& Name) {
  RiskKey k;
  if (const std::optional<Outcome> bad = ReadRiskKey(Ctx, P, Name, k)) return *bad;
  if (!Clears(Name))
    if (const std::optional<Outcome> bad = PercentIn(P, "SPREAD")) return *bad;
  LiveTable& t = NeedTable(Ctx.M, "RM_TRDACC");
  // The row is found once and used for both writes, so the rate and its status land in the same
  // row.
  const size_t row = RiskRow(Ctx.M, t, k);
  Ctx.M.Set(t, row, "SPREAD", Clears(Name) ? Cell() : Value(P, "SPREAD"));
  // Rate and status change together: a set rate has status A, and a cleared one has both cells
  // blank.
  Ctx.M.Set(t, row, "SPREAD_STATUS", Clears(Name) ? Cell() : Cell("A"));
  return {0, Clears(Name) ? "Interproduct spread discount cleared" : "Interproduct spread discount set", {}};
}

// An administrator sets the exchange's coefficient, anyone else the user's;
// both take effect tomorrow.
Outcome SetPriceRangeFirm(TransContext& Ctx, const TransParams& P, const std::string& Name) {
  RiskKey k;
  if (const std::optional<Outcome> bad = ReadRiskKey(Ctx, P, Name, k)) return *bad;
  // Goes by the form of the name: an administrator who sends "SET_RM_PRICERANGE_FIRM" is setting
  // the user's coefficient.
  const bool admin = Acting(Ctx, Name).Admin();
  const char* given = admin ? "K_EXCH" : "K_USER";
  // A K_EXCH sent with the plain form is refused outright, so that the sender does not take it for
  // accepted.
  if (!admin && !P.Text("K_EXCH").empty()) return Refuse("(130) Only an administrator may set K_EXCH");
  if (const std::optional<Outcome> missing = Required(P, {given})) return *missing;
  const std::optional<Decimal> d = ParseDecimal(*Value(P, given));
  // Zero is refused as well as a negative value; no upper limit is applied.
  if (!d || d->Mantissa <= 0) return Refuse(std::string("(2) ") + given + " must be positive");
  LiveTable& t = NeedTable(Ctx.M, "RM_PRICERANGE_FIRM");
  // The input and the column have different names: K_EXCH is stored in K_EXCH_SET and K_USER in
  // K_USER_SET.
  Ctx.M.Set(t, RiskRow(Ctx.M, t, k), admin ? "K_EXCH_SET" : "K_USER_SET", Value(P, given));
  return {0, "Individual risk coefficient set", {}};
}

// Keeps three rows per risk key, numbered 1 to 3 in NUM, which together cover all sizes from zero
// upwards.
Outcome SetTrdAccPriceRange(TransContext& Ctx, const TransParams& P, const std::string& Name) {
  RiskKey k;
  if (const std::optional<Outcome> bad = ReadRiskKey(Ctx, P, Name, k)) return *bad;
  LiveTable& t = NeedTable(Ctx.M, "RM_TRDACC_PRICERANGE");
  // Adds the row when it does not exist yet, so only the setting branch uses it.
  auto rangeRow = [&](int Num) {
    return FindOrInsert(Ctx.M, t,
                        {{"FIRMID", k.Firm},
                         {"ACCOUNT", k.Account},
                         {"BANKACCID", k.BankAcc},
                         {"ASSET", k.Asset},
                         {"NUM", std::to_string(Num)}});
  };
  if (Clears(Name)) {
    // Clearing looks rows up with FindRow and adds none: ranges that were never set stay absent.
    // Only STATUS is blanked; the limits and discounts remain in the row.
    for (int num = 1; num <= 3; ++num)
      if (const std::optional<size_t> row = FindRow(Ctx.M, t,
                                                    {{"FIRMID", k.Firm},
                                                     {"ACCOUNT", k.Account},
                                                     {"BANKACCID", k.BankAcc},
                                                     {"ASSET", k.Asset},
                                                     {"NUM", std::to_string(num)}}))
        Ctx.M.Set(t, *row, "STATUS", Cell());
    return {0, "Market individual risk parameters cleared", {}};
  }
  if (const std::optional<Outcome> missing = Required(P, {"LIMIT1", "LIMIT2"})) return *missing;
  const long long limit1 = std::atoll(Value(P, "LIMIT1")->c_str());
  const long long limit2 = std::atoll(Value(P, "LIMIT2")->c_str());
  // Strictly increasing limits keep each of the first two ranges from being empty or reversed.
  // Equal limits are refused.
  if (limit1 <= 0 || limit2 <= limit1) return Refuse("(2) LIMIT1 must be positive and below LIMIT2");
  const char* rates[3][2] = {
      {"DISCOUNT_L1", "DISCOUNT_H1"}, {"DISCOUNT_L2", "DISCOUNT_H2"}, {"DISCOUNT_L3", "DISCOUNT_H3"}};
  // All six rates are checked before the first write, so a bad DISCOUNT_H3 cannot leave the first
  // two ranges changed and the third one old.
  for (const auto& pair : rates)
    for (const char* rate : pair)
      if (const std::optional<Outcome> bad = PercentIn(P, rate)) return *bad;
  // With LIMIT1 100 and LIMIT2 500 the rows run from 0 to 100, from 100 to 500, and from 500 with
  // a blank end, meaning no upper limit. Each range begins at the number where the one before it
  // ends.
  const Cell begins[3] = {Cell("0"), Cell(std::to_string(limit1)), Cell(std::to_string(limit2))};
  const Cell ends[3] = {Cell(std::to_string(limit1)), Cell(std::to_string(limit2)), Cell()};
  for (int i = 0; i < 3; ++i) {
    // The arrays count from 0 and NUM from 1, hence the added one.
    const size_t row = rangeRow(i + 1);
    Ctx.M.Set(t, row, "LIMITBEGIN", begins[i]);
    Ctx.M.Set(t, row, "LIMITEND", ends[i]);
    Ctx.M.Set(t, row, "DISCOUNT_L", Value(P, rates[i][0]));
    Ctx.M.Set(t, row, "DISCOUNT_H", Value(P, rates[i][1]));
    Ctx.M.Set(t, row, "STATUS", Cell("A"));
  }
  return {0, "Market individual risk parameters set", {}};
}

// A bank account's own flag (percent risks, full pre-funding), the account
// being the firm's own unless an administrator sets it.
Outcome SetBankAccFlag(TransContext& Ctx, const TransParams& P, const std::string& Name, const char* Field,
                       const char* Done) {
  // Field names both the input field and the BANKACC column, so a new flag can share this handler
  // only if the two have the same name.
  std::string flag;
  if (const std::optional<Outcome> bad = Flag(P, Field, flag)) return *bad;
  const Owned o = FindOwned(Ctx.M, "BANKACC", "BANKACCID", P.Text("BANKACCID"), "bank account");
  if (o.Refusal) return *o.Refusal;
  // The firm compared is the one in the account's row; this transaction is not asked for a firm.
  if (const std::optional<Outcome> other = Acting(Ctx, Name).MayActFor(o.Firm, "Bank account " + P.Text("BANKACCID")))
    return *other;
  Ctx.M.Set(NeedTable(Ctx.M, "BANKACC"), *o.Row, Field, Cell(flag));
  return {0, Done, {}};
}

// A trading account's own flag; FIRMID, when sent, must be the account's.
Outcome SetTrdAccFlag(TransContext& Ctx, const TransParams& P, const std::string& Name, const char* Field,
                      const char* Done) {
  std::string flag;
  if (const std::optional<Outcome> bad = Flag(P, Field, flag)) return *bad;
  const Owned o = FindOwned(Ctx.M, "TRDACC", "TRDACCID", P.Text("TRDACCID"), "trading account");
  if (o.Refusal) return *o.Refusal;
  // Applies to administrators too: they may act for any firm, but a FIRMID they send must still
  // fit the account.
  if (!P.Text("FIRMID").empty() && P.Text("FIRMID") != o.Firm)
    return Refuse("(140) Trading account " + P.Text("TRDACCID") + " is not of firm " + P.Text("FIRMID"));
  // Still needed after the comparison above, which is skipped when FIRMID is blank and passes when
  // the sender correctly names another firm.
  if (const std::optional<Outcome> other = Acting(Ctx, Name).MayActFor(o.Firm, "Trading account " + P.Text("TRDACCID")))
    return *other;
  Ctx.M.Set(NeedTable(Ctx.M, "TRDACC"), *o.Row, Field, Cell(flag));
  return {0, Done, {}};
}

// Registered for administrators only, hence no firm comparison. The reply follows the flag: Y
// prohibits, N allows.
Outcome SetFirmFullCovered(TransContext& Ctx, const TransParams& P, const std::string&) {
  std::string flag;
  if (const std::optional<Outcome> bad = Flag(P, "FULLCOVEREDFLAG", flag)) return *bad;
  const Owned o = FindOwned(Ctx.M, "FIRMS", "FIRMID", P.Text("FIRMID"), "firm");
  if (o.Refusal) return *o.Refusal;
  Ctx.M.Set(NeedTable(Ctx.M, "FIRMS"), *o.Row, "FULLCOVEREDFLAG", Cell(flag));
  return {
      0, flag == "Y" ? "Trading without full pre-funding prohibited" : "Trading without full pre-funding allowed", {}};
}

// The firm's money position of (bank account, currency, tag), when the
// market holds it.
std::optional<size_t> Position(Market& M, const TransParams& P, const std::string& Firm) {
  // All four parts make up the key, so the same account and currency under another TAG is a
  // different position. The search adds nothing when there is no match.
  return FindRow(
      M, NeedTable(M, "POSITIONS"),
      {{"FIRMID", Firm}, {"CURRCODE", P.Text("CURRCODE")}, {"TAG", P.Text("TAG")}, {"BANKACCID", P.Text("BANKACCID")}});
}

Outcome SetFirmLimit2(TransContext& Ctx, const TransParams& P, const std::string& Name) {
  if (const std::optional<Outcome> missing = Required(P, {"FIRMID", "BANKACCID", "CURRCODE", "TAG", "LIMIT2"}))
    return *missing;
  if (const std::optional<Outcome> other = Acting(Ctx, Name).MayActFor(P.Text("FIRMID"), "Firm " + P.Text("FIRMID")))
    return *other;
  std::string set, breach;
  // A blank LIMIT2SET counts as Y: sending a limit puts it in force unless the sender says N.
  if (const std::optional<Outcome> bad = Flag(P, "LIMIT2SET", set, "Y")) return *bad;
  if (const std::optional<Outcome> bad = Flag(P, "ALLOWBREACH", breach, "Y")) return *bad;
  // By now every value has been checked, so a malformed request is refused whether or not the
  // market holds the position.
  if (const std::optional<size_t> row = Position(Ctx.M, P, P.Text("FIRMID"))) {
    LiveTable& t = NeedTable(Ctx.M, "POSITIONS");
    Ctx.M.Set(t, *row, "LIMIT2", Value(P, "LIMIT2"));
    Ctx.M.Set(t, *row, "LIMIT2SET", Cell(set));
  }
  return {0, "Internal firm limit set", {}};
}

Outcome LoadPosition(TransContext& Ctx, const TransParams& P, const std::string&) {
  // Both limits are mandatory, so one call always replaces the pair and cannot leave a new lower
  // limit beside an old upper one.
  if (const std::optional<Outcome> missing =
          Required(P, {"FIRMID", "BANKACCID", "CURRCODE", "TAG", "LIMIT1", "UPPERLIMIT"}))
    return *missing;
  std::string limitSet, upperSet, breach;
  if (const std::optional<Outcome> bad = Flag(P, "LIMIT1SET", limitSet, "Y")) return *bad;
  if (const std::optional<Outcome> bad = Flag(P, "UPPERLIMITSET", upperSet, "Y")) return *bad;
  if (const std::optional<Outcome> bad = Flag(P, "ALLOWBREACH", breach, "Y")) return *bad;
  // The named firm is taken as sent, since only administrators can reach this handler.
  if (const std::optional<size_t> row = Position(Ctx.M, P, P.Text("FIRMID"))) {
    LiveTable& t = NeedTable(Ctx.M, "POSITIONS");
    Ctx.M.Set(t, *row, "LIMIT1", Value(P, "LIMIT1"));
    Ctx.M.Set(t, *row, "LIMIT1SET", Cell(limitSet));
    Ctx.M.Set(t, *row, "UPPERLIMIT", Value(P, "UPPERLIMIT"));
    Ctx.M.Set(t, *row, "UPPERLIMITSET", Cell(upperSet));
  }
  return {0, "Firm limits by money set", {}};
}

// USERID empty: the sender's own limit.
Outcome SetUserCashLimit(TransContext& Ctx, const TransParams& P, const std::string& Name) {
  if (const std::optional<Outcome> missing = Required(P, {"BANKACCID", "CURRCODE", "TAG", "CASHLIMIT"}))
    return *missing;
  // Resolved before the lookup, so a sender's own id goes through the same checks as any other and
  // must have a row in USERS.
  const std::string user = P.Text("USERID").empty() ? Ctx.User.Id : P.Text("USERID");
  const Owned o = FindOwned(Ctx.M, "USERS", "USERID", user, "user");
  if (o.Refusal) return *o.Refusal;
  if (const std::optional<Outcome> other = Acting(Ctx, Name).MayActFor(o.Firm, "User " + user)) return *other;
  std::string check;
  if (const std::optional<Outcome> bad = Flag(P, "CHECKLIMIT", check, "Y")) return *bad;
  LiveTable& t = NeedTable(Ctx.M, "USERCASH");
  // Unlike the limits in POSITIONS, a user's limit gets a row when there is none, so it shows from
  // the first time it is set.
  const size_t row = FindOrInsert(
      Ctx.M, t,
      {{"USERID", user}, {"CURRCODE", P.Text("CURRCODE")}, {"TAG", P.Text("TAG")}, {"BANKACCID", P.Text("BANKACCID")}});
  Ctx.M.Set(t, row, "CASHLIMIT", Value(P, "CASHLIMIT"));
  Ctx.M.Set(t, row, "CHECKLIMIT", Cell(check));
  return {0, "User cash limit set", {}};
}

// An unknown asset has no type and so gives false, which lets the caller use this one test for
// both unknown and unsuitable assets.
bool MoneyAsset(Market& M, const std::string& Asset) {
  LiveTable& assets = NeedTable(M, "ASSETS");
  const std::optional<size_t> row = FindRow(M, assets, {{"ASSET", Asset}});
  const std::string type = row ? RowText(assets, *row, "ASSETTYPE") : std::string();
  return type == "C" || type == "P";
}

// The full-covered limit n (1 external, 2 internal) of a bank account and a
// money asset.
Outcome SetBankAccFcLimit(TransContext& Ctx, const TransParams& P, const std::string& Name, int N) {
  // N selects the fields by name: 1 gives LIMIT1 and LIMIT1SET, 2 gives LIMIT2 and LIMIT2SET. The
  // same names serve for the input and the table's columns.
  const std::string limit = "LIMIT" + std::to_string(N), setName = limit + "SET";
  if (const std::optional<Outcome> missing = Required(P, {"ASSET", limit.c_str()})) return *missing;
  const Owned o = FindOwned(Ctx.M, "BANKACC", "BANKACCID", P.Text("BANKACCID"), "bank account");
  if (o.Refusal) return *o.Refusal;
  if (const std::optional<Outcome> other = Acting(Ctx, Name).MayActFor(o.Firm, "Bank account " + P.Text("BANKACCID")))
    return *other;
  // Stands before FindOrInsert, so an asset that is not money never gets a limit row.
  if (!MoneyAsset(Ctx.M, P.Text("ASSET"))) return Refuse("(2) ASSET " + P.Text("ASSET") + " is not a money asset");
  std::string set, breach;
  if (const std::optional<Outcome> bad = Flag(P, setName.c_str(), set, "Y")) return *bad;
  if (const std::optional<Outcome> bad = Flag(P, "ALLOWBREACH", breach, "Y")) return *bad;
  LiveTable& t = NeedTable(Ctx.M, "BANKACC_FULLCOVERED_LIMITS");
  // The firm in the key comes from the bank account's row, not from the sender, so one account and
  // asset cannot end up with rows under different firms.
  const size_t row =
      FindOrInsert(Ctx.M, t, {{"FIRMID", o.Firm}, {"BANKACCID", P.Text("BANKACCID")}, {"ASSET", P.Text("ASSET")}});
  Ctx.M.Set(t, row, limit, Value(P, limit.c_str()));
  Ctx.M.Set(t, row, setName, Cell(set));
  return {0, N == 1 ? "External full-covered limit set" : "Internal full-covered limit set", {}};
}

// The firm's holding of (trading account, security), when the market holds
// it; the refusal of a trading account that is not the firm's.
std::optional<Outcome> Holding(TransContext& Ctx, const TransParams& P, const std::string& Name,
                               std::optional<size_t>& Row) {
  // Reports two things apart: the result is a refusal or nothing, and Row stays empty when the
  // request is valid but the market has no such holding.
  if (const std::optional<Outcome> missing = Required(P, {"FIRMID", "TRDACCID", "SECCODE"})) return missing;
  const std::string firm = P.Text("FIRMID");
  if (const std::optional<Outcome> other = Acting(Ctx, Name).MayActFor(firm, "Firm " + firm)) return other;
  const Owned acc = FindOwned(Ctx.M, "TRDACC", "TRDACCID", P.Text("TRDACCID"), "trading account");
  if (acc.Refusal) return acc.Refusal;
  // MayActFor judged only the firm that was sent; this makes sure the trading account really
  // belongs to it.
  if (acc.Firm != firm) return Refuse("(140) Trading account " + P.Text("TRDACCID") + " is not of firm " + firm);
  // The trading account's id is looked up in the column ACCOUNT, which is what this table calls
  // it.
  Row = FindRow(Ctx.M, NeedTable(Ctx.M, "ACCOUNT_BALANCE"),
                {{"FIRMID", firm}, {"SECCODE", P.Text("SECCODE")}, {"ACCOUNT", P.Text("TRDACCID")}});
  return std::nullopt;
}

Outcome SetHoldFcLimit(TransContext& Ctx, const TransParams& P, const std::string& Name, int N) {
  const std::string limit = "LIMIT" + std::to_string(N), setName = limit + "SET";
  std::optional<size_t> row;
  // Holding runs first, so a wrong firm or account is reported before a missing limit.
  if (const std::optional<Outcome> bad = Holding(Ctx, P, Name, row)) return *bad;
  if (const std::optional<Outcome> missing = Required(P, {limit.c_str()})) return *missing;
  std::string set;
  if (const std::optional<Outcome> bad = Flag(P, setName.c_str(), set, "Y")) return *bad;
  // An empty row is not an error here: the values have been checked and the reply is the same, but
  // there is no holding to write to.
  if (row) {
    LiveTable& t = NeedTable(Ctx.M, "ACCOUNT_BALANCE");
    Ctx.M.Set(t, *row, limit, Value(P, limit.c_str()));
    Ctx.M.Set(t, *row, setName, Cell(set));
  }
  return {0, N == 1 ? "External short-selling limit set" : "Internal short-selling limit set", {}};
}

// The sell limit shows in the holding only while it is checked.
Outcome SetHoldLimits(TransContext& Ctx, const TransParams& P, const std::string& Name) {
  std::optional<size_t> row;
  if (const std::optional<Outcome> bad = Holding(Ctx, P, Name, row)) return *bad;
  std::string check, soft, breach;
  if (const std::optional<Outcome> bad = Flag(P, "LIMITSELLSET", check, "N")) return *bad;
  if (const std::optional<Outcome> bad = Flag(P, "SOFTLIMITSELL", soft, "N")) return *bad;
  if (const std::optional<Outcome> bad = Flag(P, "ALLOWBREACHSELL", breach, "N")) return *bad;
  // The quantity is demanded only when the limit is to be checked; a request that switches the
  // check off may leave it blank.
  if (check == "Y")
    if (const std::optional<Outcome> missing = Required(P, {"QTYLIMITSELL"})) return *missing;
  // LIMITSELLSET Y with a quantity of 500 shows 500. With N the cell is blanked even if 500 was
  // sent, which also removes a limit shown earlier.
  if (row)
    Ctx.M.Set(NeedTable(Ctx.M, "ACCOUNT_BALANCE"), *row, "LIMITSELL", check == "Y" ? Value(P, "QTYLIMITSELL") : Cell());
  return {0, "Sell limit set", {}};
}

// A user of the sender's firm, or any user for an administrator.
std::optional<Outcome> ManagedUser(TransContext& Ctx, const TransParams& P, const std::string& Name, UserDef*& User,
                                   std::optional<size_t>& Row) {
  // Shared by the logoff and password handlers. User and Row are filled only when the result is
  // empty.
  const Owned o = FindOwned(Ctx.M, "USERS", "USERID", P.Text("USERID"), "user");
  if (o.Refusal) return o.Refusal;
  if (const std::optional<Outcome> other = Acting(Ctx, Name).MayActFor(o.Firm, "User " + P.Text("USERID")))
    return other;
  // The USERS row and the market's UserDef are looked up separately, so User can be null although
  // the row exists. Callers must test it before use.
  User = Ctx.M.FindUser(P.Text("USERID"));
  Row = o.Row;
  return std::nullopt;
}

Outcome LogUserOff(TransContext& Ctx, const TransParams& P, const std::string& Name) {
  UserDef* user = nullptr;
  std::optional<size_t> row;
  if (const std::optional<Outcome> bad = ManagedUser(Ctx, P, Name, user, row)) return *bad;
  // The risk management forms pass the same user and firm checks but leave LOGGEDON alone, because
  // the user stays logged on to the market itself.
  if (Name.rfind("RISK_", 0) == 0) return {0, "User logged off risk management", {}};
  Ctx.M.Set(NeedTable(Ctx.M, "USERS"), *row, "LOGGEDON", Cell("0"));
  return {0, "User logged off", {}};
}

// The new password goes into the user's verifier only; the reply never
// repeats it, and the call log stars it out as every secret field.
Outcome SetUserPassword(TransContext& Ctx, const TransParams& P, const std::string& Name) {
  UserDef* user = nullptr;
  std::optional<size_t> row;
  if (const std::optional<Outcome> bad = ManagedUser(Ctx, P, Name, user, row)) return *bad;
  // Must precede SetPassword, which is given the dereferenced user.
  if (!user) return Refuse("(141) User " + P.Text("USERID") + " cannot log on to this market");
  std::string change;
  if (const std::optional<Outcome> bad = Flag(P, "CHANGEPWDLOGON", change, "N")) return *bad;
  const std::string next = P.Text("NEWPW");
  // The last check before anything changes, so a refused password leaves both the old one and its
  // expiry in place.
  if (!AcceptablePassword(next)) return Refuse("(13) The new password is not acceptable");
  Ctx.M.SetPassword(*user, next);
  // Zero is the same value ForcePasswordChange sets: the new password then serves only until the
  // user picks another at the next logon.
  if (change == "Y") user->ExpiresIn = 0;
  return {0, "Password set", {}};
}

Outcome ForcePasswordChange(TransContext& Ctx, const TransParams& P, const std::string& Name) {
  UserDef* user = nullptr;
  std::optional<size_t> row;
  if (const std::optional<Outcome> bad = ManagedUser(Ctx, P, Name, user, row)) return *bad;
  // A user without a UserDef has no password here to expire, so only the reply is given.
  if (user) user->ExpiresIn = 0;
  return {0, "The user must change the password at the next logon", {}};
}

// Handlers get the listed name as it stands and read their mode from it: "OPR_" for the
// administrators' form, "UNSUSP" for a release, "CLEAR_" for clearing, "FIRM" for firm over user.
// A new name must contain the right parts, or it will quietly run in the wrong mode.
const HandlerSource kAdministration("administration.cpp", [] {
  using namespace std::placeholders;
  // Handlers listed with "OPR_" names only, here and below, leave the permission check to
  // Register. Before a plain name is added to one of them it needs a MayActFor check of its own.
  Register({"OPR_FIRM_SUSP", "OPR_FIRM_UNSUSP", "OPR_USER_SUSP", "OPR_USER_UNSUSP"}, SuspendFirmOrUser);
  Register({"OPR_TRDACC_SUSP", "OPR_TRDACC_UNSUSP"}, SuspendTrdAcc);
  Register({"OPR_BANKACC_SUSP", "OPR_BANKACC_UNSUSP"}, SuspendBankAcc);
  Register({"OPR_BOARD_SUSP", "OPR_BOARD_UNSUSP"}, SuspendBoard);
  Register({"OPR_SEC_SUSP", "OPR_SEC_UNSUSP"}, SuspendSecurity);
  Register({"OPR_SEC_STATUS"}, SecurityStatus);
  // The older names of the user trading suspension, for a market that
  // describes those instead.
  Register({"USER_TRADE_SUSP", "USER_TRADE_UNSUSP", "OPR_USER_TRADE_SUSP", "OPR_USER_TRADE_UNSUSP",
            "USER_TRADE_SUSPEND", "USER_TRADE_UNSUSPEND", "OPR_USER_TRADE_SUSPEND", "OPR_USER_TRADE_UNSUSPEND"},
           UserTradeSuspension);
  Register({"OPR_ENABLE_SET_LIMIT"}, EnableSetLimit);
  // "FIRM" in the name selects FIRM_PERMS; the other name falls to USER_PERMS.
  Register({"OPR_FIRM_PERMS", "OPR_USER_PERMS"}, ChangePermissions);
  Register({"OPR_TRDACC_ORDERTYPE"}, ChangeOrderType);

  Register({"SET_RM_COLLATERAL", "OPR_SET_RM_COLLATERAL", "CLEAR_RM_COLLATERAL", "OPR_CLEAR_RM_COLLATERAL"},
           SetCollateral);
  Register({"SET_RM_COLLATERALPERCENT", "OPR_SET_RM_COLLATERALPERCENT", "CLEAR_RM_COLLATERALPERCENT",
            "OPR_CLEAR_RM_COLLATERALPERCENT"},
           SetCollateralPercent);
  Register(
      {"SET_RM_PRODUCT_SPREAD", "OPR_SET_RM_PRODUCT_SPREAD", "CLEAR_RM_PRODUCT_SPREAD", "OPR_CLEAR_RM_PRODUCT_SPREAD"},
      SetProductSpread);
  Register({"SET_RM_PRICERANGE_FIRM", "OPR_SET_RM_PRICERANGE_FIRM"}, SetPriceRangeFirm);
  Register({"SET_RM_TRDACC_PRICERANGE", "OPR_SET_RM_TRDACC_PRICERANGE", "CLEAR_RM_TRDACC_PRICERANGE",
            "OPR_CLEAR_RM_TRDACC_PRICERANGE"},
           SetTrdAccPriceRange);
  // std::bind fixes the field and the reply, which leaves the three arguments a NamedHandler
  // takes. One function can then serve several flags.
  Register({"SET_RM_CALC_PERCENT", "OPR_SET_RM_CALC_PERCENT"},
           std::bind(SetBankAccFlag, _1, _2, _3, "CALC_PERCENT", "Percent risk calculation set"));

  Register({"SET_LIMIT2", "OPR_SET_LIMIT2"}, SetFirmLimit2);
  Register({"OPR_LOAD_POSN"}, LoadPosition);
  Register({"USERCASHLIMIT", "OPR_USERCASHLIMIT"}, SetUserCashLimit);
  // The bound number picks the limit: 1 is the external one and 2 the internal, here and for the
  // holdings below.
  Register({"SET_BANKACC_FCLIMIT1", "OPR_SET_BANKACC_FCLIMIT1"}, std::bind(SetBankAccFcLimit, _1, _2, _3, 1));
  Register({"SET_BANKACC_FCLIMIT2", "OPR_SET_BANKACC_FCLIMIT2"}, std::bind(SetBankAccFcLimit, _1, _2, _3, 2));
  Register({"SET_HOLD_FCLIMIT1", "OPR_SET_HOLD_FCLIMIT1"}, std::bind(SetHoldFcLimit, _1, _2, _3, 1));
  Register({"SET_HOLD_FCLIMIT2", "OPR_SET_HOLD_FCLIMIT2"}, std::bind(SetHoldFcLimit, _1, _2, _3, 2));
  Register({"SET_HOLD_LIMITS", "OPR_SET_HOLD_LIMITS"}, SetHoldLimits);

  Register({"OPR_SET_FIRM_FULLCOVERED"}, SetFirmFullCovered);
  // The prohibition is kept per side: selling is a flag of the trading account, buying a flag of
  // the bank account in the next registration.
  Register({"SET_TRDACC_FULLCOVERED", "OPR_SET_TRDACC_FULLCOVERED"},
           std::bind(SetTrdAccFlag, _1, _2, _3, "FULLCOVEREDSELL", "Short selling prohibition set"));
  Register({"SET_BANKACC_FULLCOVERED", "OPR_SET_BANKACC_FULLCOVERED"},
           std::bind(SetBankAccFlag, _1, _2, _3, "FULLCOVEREDBUY", "Full pre-funding prohibition set"));
  Register({"SET_TRDACC_CHECK_HOLDINGS", "OPR_SET_TRDACC_CHECK_HOLDINGS"},
           std::bind(SetTrdAccFlag, _1, _2, _3, "CHECK_HOLDINGS", "Holdings check set"));

  // The last of these names begins with "RISK_" and not "OPR_", which is why IsOprForm tests for a
  // second prefix.
  Register({"USER_LOGOFF", "RISK_USER_LOGOFF", "OPR_USER_LOGOFF", "RISK_OPR_USER_LOGOFF"}, LogUserOff);
  Register({"SET_USER_PASSWORD", "OPR_USER_PASSWORD"}, SetUserPassword);
  Register({"FORCE_USER_CHANGE_PASSWORD", "OPR_FORCE_USER_CHANGE_PASSWORD"}, ForcePasswordChange);
});

}  // namespace
}  // namespace sim
