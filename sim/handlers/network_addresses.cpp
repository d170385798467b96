// The permitted network address ranges of firms and users: OPR_SET_IPADDR
// adds ("A"), modifies ("M") or deletes ("D") one range of FIRM_IPADDR
// ("F") or USER_IPADDR ("U"). The old range of a change must be one the
// owner has; an empty IPFROM or IPTO of a row reads as "0.0.0.0", as the
// client sends it. Only the exchange's administrators change ranges.
//
// The market keeps its rows for good, so a deleted range leaves its row with
// the owner emptied: a read by owner no longer lists it, and a later range
// with the same start takes the row again.
#include "handlers/registry.h"

namespace sim {
namespace {

const char kNoAddress[] = "0.0.0.0";

struct AddressTable {
  LiveTable* Table = nullptr;
  const char* OwnerField = nullptr;
};

// Four dotted decimal octets of at most 255, none empty.
bool WellFormedAddress(const std::string& Text) {
  int dots = 0;
  int digits = 0;
  int value = 0;
  for (const char c : Text) {
    if (c == '.') {
      if (digits == 0) return false;
      ++dots;
      digits = 0;
      value = 0;
    } else if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      if (++digits > 3 || value > 255) return false;
    } else {
      return false;
    }
  }
  return dots == 3 && digits > 0;
}

std::string AddressText(const LiveTable& T, size_t RowIndex, const char* Field) {
  const std::string text = RowText(T, RowIndex, Field);
  return text.empty() ? kNoAddress : text;
}

// The row of the owner's range starting at From (an empty start counts as
// "0.0.0.0"); none when the owner has no such range.
std::optional<size_t> FindRange(const AddressTable& A, const std::string& Owner, const std::string& From) {
  for (size_t i = 0; i < A.Table->Rows.size(); ++i)
    if (RowText(*A.Table, i, A.OwnerField) == Owner && AddressText(*A.Table, i, "IPFROM") == From) return i;
  return std::nullopt;
}

// The row keyed (Owner, From), vacated or not; none when there never was one.
std::optional<size_t> FindKeyed(Market& M, const AddressTable& A, const std::string& Owner, const std::string& From) {
  Row key(A.Table->Def->Output.size());
  key[size_t(A.Table->Def->OutputIndex(A.OwnerField))] = Owner;
  key[size_t(A.Table->Def->OutputIndex("IPFROM"))] = From;
  return M.Find(*A.Table, key);
}

void PutRange(Market& M, const AddressTable& A, const std::string& Owner, const std::string& From,
              const std::string& To, const std::string& External) {
  if (const std::optional<size_t> index = FindKeyed(M, A, Owner, From)) {
    M.Set(*A.Table, *index, A.OwnerField, Cell(Owner));
    M.Set(*A.Table, *index, "IPTO", Cell(To));
    M.Set(*A.Table, *index, "EXTIPFLAG", Cell(External));
    return;
  }
  Row values(A.Table->Def->Output.size());
  values[size_t(A.Table->Def->OutputIndex(A.OwnerField))] = Owner;
  values[size_t(A.Table->Def->OutputIndex("IPFROM"))] = From;
  values[size_t(A.Table->Def->OutputIndex("IPTO"))] = To;
  if (!External.empty()) values[size_t(A.Table->Def->OutputIndex("EXTIPFLAG"))] = External;
  M.Insert(*A.Table, std::move(values));
}

Outcome SetAddressRange(TransContext& Ctx, const TransParams& P) {
  if (!IsAdministratorRole(Ctx.User)) return Refuse("(130) Only an administrator may change network addresses");
  const std::string kind = P.Text("USERORFIRM");
  const std::string owner = P.Text("USERFIRMID");
  AddressTable a;
  if (kind == "F") {
    a = {Ctx.M.FindTable("FIRM_IPADDR"), "FIRMID"};
  } else if (kind == "U") {
    a = {Ctx.M.FindTable("USER_IPADDR"), "USERID"};
    if (!Ctx.M.FindUser(owner)) return Refuse("(134) Unknown user " + owner);
  } else {
    return Refuse("(135) USERORFIRM must be F or U");
  }
  if (!a.Table) throw std::logic_error("the market has no network address tables");
  if (owner.empty()) return Refuse("(134) The firm or user is required");

  const std::string action = P.Text("ACTION");
  if (action != "A" && action != "M" && action != "D") return Refuse("(135) ACTION must be A, M or D");
  std::optional<size_t> old;
  if (action != "A") {
    old = FindRange(a, owner, P.Text("OLDIPFROM"));
    if (!old || AddressText(*a.Table, *old, "IPTO") != P.Text("OLDIPTO"))
      return Refuse("(131) Network address range " + P.Text("OLDIPFROM") + " - " + P.Text("OLDIPTO") +
                    " not found");
  }
  if (action == "D") {
    Ctx.M.Set(*a.Table, *old, a.OwnerField, Cell());
    return {0, "Network address range deleted", {}};
  }

  const std::string from = P.Text("NEWIPFROM");
  const std::string to = P.Text("NEWIPTO");
  if (!WellFormedAddress(from) || !WellFormedAddress(to)) return Refuse("(133) Invalid network address");
  const std::optional<size_t> taken = FindRange(a, owner, from);
  if (taken && taken != old) return Refuse("(132) The range starting at " + from + " already exists");
  // A modify keeps the flag its range had unless the client sends one.
  std::string external = P.Text("EXTIPFLAG");
  if (external.empty() && old) external = RowText(*a.Table, *old, "EXTIPFLAG");
  if (old) Ctx.M.Set(*a.Table, *old, a.OwnerField, Cell());
  PutRange(Ctx.M, a, owner, from, to, external);
  return {0, action == "A" ? "Network address range added" : "Network address range changed", {}};
}

const HandlerSource kNetworkAddresses("network_addresses.cpp",
                                      [] { RegisterTransaction("OPR_SET_IPADDR", SetAddressRange); });

}  // namespace
}  // namespace sim
