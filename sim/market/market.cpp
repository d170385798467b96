/*
 * Holds the market's tables in memory and records their changes. The constructor builds a
 * LiveTable for each table of the interfaces, inserts the file's rows, then encodes the cells and
 * the interface descriptions once. Insert and Set append to the table's Journal under sequence
 * numbers from fSeq, the one counter the tables share. Inserting into SECURITIES also fills
 * fSecurities, which supplies the decimals for rows of other tables. The methods take no lock
 * themselves.
 */
#include "market/market.h"

#include "wire/interface_writer.h"

#include <chrono>
#include <stdexcept>

namespace sim {

Market::Market(MarketFile File, const MarketClock& Clock) : fClock(Clock), fFile(std::move(File)) {
  for (size_t iface = 0; iface < InterfaceCount(); ++iface) {
    for (const auto& def : Iface(iface).Tables) {
      auto t = std::make_unique<LiveTable>();
      t->Def = &def;
      t->Interface = iface;
      for (const auto& [scopedIface, scoped] : fFile.FirmScoped)
        t->FirmScoped |= scopedIface == iface && SameName(scoped, def.Name);
      t->FirmField = def.OutputIndex("FIRMID");
      t->DecimalsField = def.OutputIndex("DECIMALS");
      for (int i = 0; i < int(def.Output.size()); ++i) {
        if (def.Output[size_t(i)].Flags & kFieldKey) t->KeyFields.push_back(i);
        if (!def.Output[size_t(i)].DefaultValue.empty()) t->DefaultFields.push_back(i);
        // The first field flagged as a security code is used, and a board only if it is the field
        // just before it and named SECBOARD.
        if ((def.Output[size_t(i)].Flags & kFieldSecCode) && t->CodeField < 0) {
          t->CodeField = i;
          if (i > 0 && SameName(def.Output[size_t(i - 1)].Name, "SECBOARD")) t->BoardField = i - 1;
        }
      }
      fTables.push_back(std::move(t));
    }
  }
  for (const auto& r : fFile.Rows) {
    LiveTable* t = FindTable(r.Interface, r.Table);
    Row row(t->Def->Output.size());
    // Marks such as @today are resolved once, at load; fields the file leaves out stay null until
    // Insert applies the defaults.
    for (const auto& [name, value] : r.Values) row[size_t(t->Def->OutputIndex(name))] = Expand(value);
    Insert(*t, std::move(row));
  }
  // Every number must fit its field before any client asks for it.
  for (const auto& t : fTables)
    for (const auto& row : t->Rows)
      for (size_t i = 0; i < row.size(); ++i) EncodeFieldValue(t->Def->Output[i], row[i], RowDecimals(*t, row));
  for (size_t iface = 0; iface < InterfaceCount(); ++iface) {
    Description(iface, 1);
    Description(iface, 3);
  }
}

const InterfaceDef& Market::Iface(size_t Interface) const {
  return Interface == 0 ? fFile.Iface : fFile.Extra.at(Interface - 1).Iface;
}

const std::string& Market::InterfaceId(size_t Interface) const {
  return Interface == 0 ? fFile.IfaceId : fFile.Extra.at(Interface - 1).Id;
}

// Takes the first name in the requested order that an extra interface bears, and 0, the main
// interface, if none does. With extras A and B, the request "B, A" gives 2.
size_t Market::ChooseInterface(const std::string& Requested) const {
  size_t start = 0;
  while (start <= Requested.size()) {
    size_t end = Requested.find(',', start);
    if (end == std::string::npos) end = Requested.size();
    std::string id = Requested.substr(start, end - start);
    while (!id.empty() && id.back() == ' ') id.pop_back();
    while (!id.empty() && id.front() == ' ') id.erase(0, 1);
    for (size_t i = 0; i < fFile.Extra.size(); ++i)
      if (!id.empty() && SameName(fFile.Extra[i].Id, id)) return i + 1;
    start = end + 1;
  }
  return 0;
}

Cell Market::Expand(const std::string& Value) const {
  if (Value == "@today") return MarketClock::DateText(fClock.Now());
  if (Value == "@now") return MarketClock::TimeText(fClock.Now());
  if (Value.empty()) return std::nullopt;
  return Value;
}

const std::string& Market::Description(size_t Interface, int Version) {
  const auto key = std::make_pair(Interface, Version);
  auto it = fDescriptions.find(key);
  if (it == fDescriptions.end()) it = fDescriptions.emplace(key, EncodeInterface(Iface(Interface), Version)).first;
  return it->second;
}

LiveTable* Market::FindTable(size_t Interface, const std::string& Name) {
  for (auto& t : fTables)
    if (t->Interface == Interface && SameName(t->Def->Name, Name)) return t.get();
  return nullptr;
}

std::string Market::Pad(const std::string& Text, size_t Size) {
  std::string s = Text.substr(0, Size);
  s.append(Size - s.size(), ' ');
  return s;
}

// The separator after each part keeps the key AB, C apart from A, BC; null and empty give the same
// key. Values is indexed by output field position, so Find needs a full-width row with the key
// cells filled in.
std::string Market::KeyOf(const LiveTable& Table, const Row& Values) const {
  std::string key;
  for (int k : Table.KeyFields) {
    key += Values[size_t(k)].value_or(std::string());
    key += '\x1f';
  }
  return key;
}

std::optional<size_t> Market::Find(const LiveTable& Table, const Row& KeyValues) const {
  if (Table.KeyFields.empty()) return std::nullopt;
  const auto it = Table.ByKey.find(KeyOf(Table, KeyValues));
  if (it == Table.ByKey.end()) return std::nullopt;
  return it->second;
}

size_t Market::Insert(LiveTable& Table, Row Values) {
  Values.resize(Table.Def->Output.size());
  // Defaults go in before the key is built, so a defaulted key field counts in the duplicate test,
  // which throws before the rows or the journal have grown.
  for (int f : Table.DefaultFields)
    if (!Values[size_t(f)]) Values[size_t(f)] = Expand(Table.Def->Output[size_t(f)].DefaultValue);
  const size_t index = Table.Rows.size();
  if (!Table.KeyFields.empty()) {
    if (!Table.ByKey.emplace(KeyOf(Table, Values), index).second)
      throw std::runtime_error("duplicate key in table " + Table.Def->Name);
  }
  Table.Rows.push_back(std::move(Values));
  Change c;
  c.Seq = ++fSeq;
  c.RowIndex = index;
  c.Insert = true;
  Table.Journal.push_back(c);
  if (Table.Interface == 0 && SameName(Table.Def->Name, "SECURITIES")) IndexSecurity(index);
  return index;
}

// An empty text counts as null, and a value equal to the present one returns before the keepers or
// the journal notice. ByKey and fSecurities are not updated here, so a row stays listed under the
// values it was inserted with.
void Market::Set(LiveTable& Table, size_t RowIndex, int Field, Cell Value) {
  if (Value && Value->empty()) Value.reset();
  Cell& slot = Table.Rows.at(RowIndex).at(size_t(Field));
  if (slot == Value) return;
  // The keepers are called while the row still holds its old value.
  for (RowKeeper* keeper : Table.Keepers) keeper->BeforeChange(Table, RowIndex);
  slot = std::move(Value);
  // Consecutive changes of one row share a journal entry.
  if (!Table.Journal.empty() && Table.Journal.back().RowIndex == RowIndex && Table.Journal.back().Seq == fSeq &&
      fSeq > fSealed) {
    // Reached when the latest change in the whole market was to this row and its number is above
    // fSealed. If an insert took number 7, a Set on that row adds to entry 7; once a change to
    // another row has taken 8, the next Set here gets entry 9.
    Table.Journal.back().Fields.set(size_t(Field));
    return;
  }
  Change c;
  c.Seq = ++fSeq;
  c.RowIndex = RowIndex;
  c.Fields.set(size_t(Field));
  Table.Journal.push_back(c);
}

void Market::Set(LiveTable& Table, size_t RowIndex, const std::string& Field, Cell Value) {
  const int f = Table.Def->OutputIndex(Field);
  if (f >= 0) Set(Table, RowIndex, f, std::move(Value));
}

void Market::IndexSecurity(size_t RowIndex) {
  LiveTable& t = *FindTable("SECURITIES");
  const Row& row = t.Rows[RowIndex];
  auto cell = [&](const char* Name) -> std::string {
    const int f = t.Def->OutputIndex(Name);
    return f >= 0 ? row[size_t(f)].value_or(std::string()) : std::string();
  };
  SecurityInfo s;
  s.RowIndex = RowIndex;
  const std::string decimals = cell("DECIMALS");
  s.Decimals = decimals.empty() ? 0 : std::stoi(decimals);
  if (const auto step = ParseDecimal(cell("MINSTEP")); step && step->Mantissa > 0) s.MinStep = *step;
  const std::string lot = cell("LOTSIZE");
  s.LotSize = lot.empty() ? 1 : std::stoll(lot);
  if (s.LotSize <= 0) s.LotSize = 1;
  s.Multiplier = {s.LotSize, 0};
  // With basis F the price is a percentage of face value, hence two more decimals: face value 1000
  // and lot size 10 give {10000, 2}, that is 100.00, so a price of 98.5 makes 9850 a lot.
  if (cell("QUOTEBASIS") == "F")
    if (const auto face = ParseDecimal(cell("FACEVALUE")))
      s.Multiplier = {face->Mantissa * s.LotSize, face->Scale + 2};
  fSecurities[Pad(cell("SECBOARD"), 4) + Pad(cell("SECCODE"), 12)] = s;
}

const SecurityInfo* Market::Security(const std::string& Board, const std::string& Code) const {
  const auto it = fSecurities.find(Pad(Board, 4) + Pad(Code, 12));
  return it == fSecurities.end() ? nullptr : &it->second;
}

// The row's own DECIMALS field wins, then the security its board and code name, else 0. The
// constructor encodes the rows only after inserting them all, as this lookup needs the securities
// indexed.
int Market::RowDecimals(const LiveTable& Table, const Row& Values) const {
  if (Table.DecimalsField >= 0) {
    const Cell& d = Values[size_t(Table.DecimalsField)];
    return d ? std::atoi(d->c_str()) : 0;
  }
  if (Table.BoardField < 0 || Table.CodeField < 0) return 0;
  const SecurityInfo* s =
      Security(Values[size_t(Table.BoardField)].value_or(""), Values[size_t(Table.CodeField)].value_or(""));
  return s ? s->Decimals : 0;
}

UserDef* Market::FindUser(const std::string& Id) {
  for (auto& u : fFile.Users)
    if (SameName(u.Id, Id)) return &u;
  return nullptr;
}

void Market::SetPassword(UserDef& User, const std::string& Password) {
  const auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
  // The counter changes with each call, so two passwords set within one tick of the clock still
  // get different salts.
  const std::string salt = std::to_string(uint64_t(tick) ^ (++fSaltCounter * 0x9E3779B97F4A7C15ull));
  User.PasswordVerifier = PasswordVerifier(salt, Password);
}

}  // namespace sim
