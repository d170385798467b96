// The sponsored-market-access restrictions of the simulated market
// (markets/A4_sma_limits.txt): the owner's general switch and rate limit,
// the limit rows of orders, positions, client codes and trading-account
// boards, and the three access lists, each written for one owner (a user or
// a user group of a firm).
//
// An administrator may act for any firm; anyone else for their own firm
// only, and client codes are the administrators' alone (OPR_USER_CLIENT_SET).
// A refusal names its code: (130) not an administrator, (140) another firm's
// owner, (141) an unknown owner, (2) a missing or malformed value, (150) the
// test switch below.
//
// The test switch: the environment variable VYX_SIM_REFUSE_NTH holding
// "NAME:K" refuses the K-th call of the transaction NAME counted from when
// the variable took that value, so that a test can make one element of a
// batch fail.
#include <cstdlib>
#include <map>
#include <mutex>

#include "handlers/registry.h"

namespace sim {
namespace {

LiveTable& NeedTable(Market& M, const char* Name) {
  LiveTable* t = M.FindTable(Name);
  if (!t) throw std::logic_error(std::string("the market has no table ") + Name);
  return *t;
}

bool OwnerIsGroup(const TransParams& P) { return P.Text("SMALIMITSOWNERTYPE") == "G"; }

// Whether this call is the one the test switch refuses.
bool RefusedByTestSwitch(const std::string& Name) {
  static std::mutex lock;
  static std::string armed;
  static std::map<std::string, int> calls;
  const char* value = std::getenv("VYX_SIM_REFUSE_NTH");
  const std::string setting = value ? value : "";
  const std::lock_guard<std::mutex> guard(lock);
  if (setting != armed) {
    armed = setting;
    calls.clear();
  }
  const size_t colon = setting.rfind(':');
  if (colon == std::string::npos || setting.substr(0, colon) != Name) return false;
  return ++calls[Name] == std::atoi(setting.c_str() + colon + 1);
}

// The owner record: the USERS or USERGROUPS row; a refusal when it is not
// there or not the caller's to change.
struct OwnerRecord {
  LiveTable* Table = nullptr;
  size_t Row = 0;
  std::optional<Outcome> Refusal;
};

OwnerRecord FindOwner(TransContext& Ctx, const TransParams& P) {
  OwnerRecord o;
  const std::string firm = P.Text("FIRMID"), owner = P.Text("USERID");
  if (firm.empty() || owner.empty() || (P.Text("SMALIMITSOWNERTYPE") != "U" && !OwnerIsGroup(P))) {
    o.Refusal = Refuse("(2) FIRMID, SMALIMITSOWNERTYPE and USERID are required");
    return o;
  }
  if (!IsAdministratorRole(Ctx.User) && firm != Ctx.User.Firm) {
    o.Refusal = Refuse("(140) The owner is not of your firm");
    return o;
  }
  const char* tableName = OwnerIsGroup(P) ? "USERGROUPS" : "USERS";
  const char* keyField = OwnerIsGroup(P) ? "USERGROUP" : "USERID";
  o.Table = Ctx.M.FindTable(tableName);
  if (o.Table)
    for (size_t i = 0; i < o.Table->Rows.size(); ++i)
      if (RowText(*o.Table, i, keyField) == owner && RowText(*o.Table, i, "FIRMID") == firm) {
        o.Row = i;
        return o;
      }
  o.Refusal = Refuse("(141) Unknown owner " + owner + " of firm " + firm);
  return o;
}

// A parameter read back by its field's type into the text a row holds.
Cell Value(const TransParams& P, const std::string& Name, int Repetition = 0) {
  const int f = P.Def().InputIndex(Name.c_str());
  if (f < 0) return std::nullopt;
  const std::string text = P.Text(Name.c_str(), Repetition);
  if (text.empty()) return std::nullopt;
  return DecodeFieldValue(P.Def().Input[size_t(f)], text, 0);
}

// The row of Table whose key fields hold the parameters' values; inserted
// when absent.
size_t UpsertRow(Market& M, LiveTable& T, const TransParams& P, int Repetition) {
  Row key(T.Def->Output.size());
  for (int f : T.KeyFields) {
    const std::string& name = T.Def->Output[size_t(f)].Name;
    // A list value repeats; the owner's fields are given once.
    Cell value = Value(P, name, Repetition);
    if (!value && Repetition > 0) value = Value(P, name);
    key[size_t(f)] = value ? value : Cell(std::string());
  }
  if (const std::optional<size_t> row = M.Find(T, key)) return *row;
  return M.Insert(T, std::move(key));
}

Outcome SetLimitParams(TransContext& Ctx, const TransParams& P) {
  const OwnerRecord o = FindOwner(Ctx, P);
  if (o.Refusal) return *o.Refusal;
  const std::string on = P.Text("RESTRICTIONON");
  if (on != "Y" && on != "N") return Refuse("(2) RESTRICTIONON must be Y or N");
  Ctx.M.Set(*o.Table, o.Row, "RESTRICTIONON", on);
  // A limit sent as 0 is no limit; one not sent stays as it was.
  const std::string rate = P.Text("TRATELIMIT");
  if (!rate.empty()) {
    const Cell value = Value(P, "TRATELIMIT");
    Ctx.M.Set(*o.Table, o.Row, "TRATELIMIT", value && std::atoll(value->c_str()) != 0 ? value : std::nullopt);
  }
  return {0, "SMA restrictions set", {}};
}

// A limit row's transaction: every field of the row; USERLIMITSTATUS "D"
// marks it deleted.
Outcome SetLimitRow(TransContext& Ctx, const TransParams& P, const char* TableName, bool AdminsOnly) {
  if (AdminsOnly && !IsAdministratorRole(Ctx.User)) return Refuse("(130) Only an administrator may do this");
  const OwnerRecord o = FindOwner(Ctx, P);
  if (o.Refusal) return *o.Refusal;
  const std::string status = P.Text("USERLIMITSTATUS");
  if (status != "A" && status != "S" && status != "D") return Refuse("(2) USERLIMITSTATUS must be A, S or D");
  LiveTable* t = &NeedTable(Ctx.M, TableName);
  const size_t row = UpsertRow(Ctx.M, *t, P, 0);
  for (const FieldDef& field : P.Def().Input)
    if (t->Def->OutputIndex(field.Name.c_str()) >= 0) Ctx.M.Set(*t, row, field.Name, Value(P, field.Name));
  return {0, status == "D" ? "SMA limit deleted" : "SMA limit set", {}};
}

// An access list's transaction: SETMODE "D" drops the list, "B" or "W"
// makes the values given the whole list of that type.
Outcome SetAccessList(TransContext& Ctx, const TransParams& P, const char* TableName, const char* TypeField) {
  const OwnerRecord o = FindOwner(Ctx, P);
  if (o.Refusal) return *o.Refusal;
  const std::string mode = P.Text("SETMODE");
  if (mode != "B" && mode != "W" && mode != "D") return Refuse("(2) SETMODE must be B, W or D");
  LiveTable* t = &NeedTable(Ctx.M, TableName);
  const std::string firm = P.Text("FIRMID"), ownerType = P.Text("SMALIMITSOWNERTYPE"), owner = P.Text("USERID");
  for (size_t i = 0; i < t->Rows.size(); ++i)
    if (RowText(*t, i, "FIRMID") == firm && RowText(*t, i, "SMALIMITSOWNERTYPE") == ownerType &&
        RowText(*t, i, "USERID") == owner)
      Ctx.M.Set(*t, i, "UACCESSLISTTYPE", std::string("D"));
  if (mode != "D")
    for (int r = 0; r < P.Repetitions(); ++r) {
      const size_t row = UpsertRow(Ctx.M, *t, P, r);
      Ctx.M.Set(*t, row, "UACCESSLISTTYPE", mode);
    }
  Ctx.M.Set(*o.Table, o.Row, TypeField, mode == "D" ? Cell() : Cell(mode));
  return {0, mode == "D" ? "SMA list dropped" : "SMA list set", {}};
}

void Register(const char* Name, TransactionHandler Handler) {
  const std::string name = Name;
  RegisterTransaction(name, [name, Handler](TransContext& Ctx, const TransParams& P) -> Outcome {
    if (RefusedByTestSwitch(name)) return Refuse("(150) " + name + " refused by the test switch");
    return Handler(Ctx, P);
  });
}

const HandlerSource kSource("sma_limits.cpp", [] {
  using namespace std::placeholders;
  Register("SET_U_LIMIT_PARAMS", SetLimitParams);
  Register("SET_U_ORDER_LIMIT", std::bind(SetLimitRow, _1, _2, "U_ORDER_LIMITS", false));
  Register("SET_U_HOLD_LIMIT", std::bind(SetLimitRow, _1, _2, "U_HOLD_LIMITS", false));
  Register("SET_U_POSN_LIMIT", std::bind(SetLimitRow, _1, _2, "U_POSN_LIMITS", false));
  Register("OPR_USER_CLIENT_SET", std::bind(SetLimitRow, _1, _2, "USER_CLIENT", true));
  Register("SET_U_TRDACC_BOARD_RESTR", std::bind(SetLimitRow, _1, _2, "U_TRDACC_BOARD_RESTR", false));
  Register("SET_U_BOARD_ACCESS", std::bind(SetAccessList, _1, _2, "U_BOARD_ACCESS", "BOARDACCESSTYPE"));
  Register("SET_U_SECUNIQ_ACCESS", std::bind(SetAccessList, _1, _2, "U_SECUNIQ_ACCESS", "SECUNIQACCESSTYPE"));
  Register("SET_U_SEC_ACCESS", std::bind(SetAccessList, _1, _2, "U_SEC_ACCESS", "SECACCESSTYPE"));
});

}  // namespace
}  // namespace sim
