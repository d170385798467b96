/*
 * Serves one connection's tables from the market held in fState. Opening a table builds an Opened
 * record, queues its rows in PendingRows and sends the first packet; what does not fit waits under
 * the returned handle. The client then names handles through AddTable, and Refresh sends the
 * changes and leftovers of those tables and empties that list. Delivered, a sequence number in the
 * market's journal, marks how far a table has been brought up to date. Code that reads or changes
 * market tables holds the market's mutex.
 */
#include "library/session.h"

#include "handlers/registry.h"
#include "market/transactions.h"
#include "wire/bytes.h"
#include "wire/data_block.h"
#include "wire/param_string.h"

#include <algorithm>
#include <stdexcept>

namespace sim {
namespace {

constexpr TZynResult kUnknownTable = -6;
constexpr TZynResult kUnknownHandle = -7;
constexpr TZynResult kSnapshotUnused = -17;
constexpr size_t kDefaultPacketSize = 60000;
// A packet above this size tells the client that more of the same data follows.
constexpr size_t kMoreDataThreshold = 14999;

// Tables with these names are sent as one row computed from the clock, not from their stored rows.
bool IsSysTimeName(const std::string& Name) {
  return SameName(Name, "HBSYSTIME") || SameName(Name, "SYSTIME") || SameName(Name, "RESYSTIME");
}

// The order books the engine keeps. Other tables flagged as books (the
// negotiated-deal books) hold rows of their own, narrowed by their inputs,
// and like every book send the whole of it in each block.
bool IsEngineBookName(const std::string& Name) {
  return SameName(Name, "EXT_ORDERBOOK") || SameName(Name, "ORDERBOOK");
}

// For such tables ChangedRows sends all visible rows after any change, and Refresh drops rows
// still queued from the older contents.
bool ReplacesWholeRows(const MessageDef& Def) {
  return (Def.TableFlags & (kTableClearOnUpdate | kTableOrderBook)) != 0;
}

}  // namespace

MarketState::MarketState(MarketFile File, const MarketClock& Clock) : M(std::move(File), Clock), Engine(M) {
  Minutes.Advance(M);  // the minute the market starts in is not entered later
  const MarketFile& file = M.File();
  if (file.Books.empty()) return;
  UserDef* seeder = M.FindUser(file.SeederUser);
  if (!seeder) throw std::runtime_error("the market seeds books but names no seeding user");
  for (const auto& b : file.Books) {
    // An unknown security or an unreadable price throws, so no market comes up with only some of
    // its books seeded.
    const SecurityInfo* sec = M.Security(b.Board, b.Code);
    const auto last = ParseDecimal(b.Last);
    if (!sec || !last) throw std::runtime_error("cannot seed the book of " + b.Board + " " + b.Code);
    Engine.SeedBook(*seeder, file.SeederAccount, b.Board, b.Code, Rescale(*last, sec->Decimals), b.Levels, b.Quantity,
                    2 * b.Levels);
  }
}

// Only a pointer to User is kept, so the user must outlive the session.
Session::Session(int32_t Index, std::shared_ptr<MarketState> State, UserDef& User,
                 std::map<std::string, std::string> Params)
    : fIndex(Index), fState(std::move(State)), fUser(&User), fUserId(User.Id), fFirm(User.Firm),
      fParams(std::move(Params)) {
  std::lock_guard lock(fState->M.Mutex());
  fIface = fState->M.ChooseInterface(Param("INTERFACE"));
}

Session::~Session() {
  // The opened tables' pending rows leave the market's tables under its lock.
  std::lock_guard lock(fState->M.Mutex());
  // Left to member destruction, this would run after the lock guard had already gone.
  fOpened.clear();
}

// The table stores this object's address, so the object must not move. Describe creates it behind
// a unique_ptr, which lets an Opened be moved without changing that address.
Session::PendingRows::PendingRows(LiveTable& Table, const Market& M) : fTable(Table), fMarket(M) {
  fTable.Keepers.push_back(this);
}

Session::PendingRows::~PendingRows() { std::erase(fTable.Keepers, this); }

void Session::PendingRows::clear() {
  fRows.clear();
  fIndexed = 0;
}

// Rows queued by index form the front part of the queue, in rising order, and fIndexed counts
// them; BeforeChange relies on this for its binary search. Pushing 3 after 5, or any index behind
// an already encoded row, throws.
void Session::PendingRows::PushIndex(size_t RowIndex) {
  if (fIndexed != fRows.size() || (fIndexed > 0 && fRows.back().Index >= RowIndex))
    throw std::logic_error("pending row indexes out of order");
  fRows.push_back({RowIndex, false, {}});
  ++fIndexed;
}

// Goes behind the indexed part and leaves fIndexed alone; the index 0 stored here has no meaning.
void Session::PendingRows::PushEncoded(std::string Row) { fRows.push_back({0, true, std::move(Row)}); }

void Session::PendingRows::Encode(Entry& E) {
  const Row& r = fTable.Rows[E.Index];
  E.Bytes = EncodeRow(fTable.Def->Output, r, {}, fMarket.RowDecimals(fTable, r));
  E.Encoded = true;
}

// Encoding waits until a row reaches the front, so a large table costs little more than its
// indexes while it is queued.
Session::PendingRows::Entry& Session::PendingRows::Ready() {
  Entry& e = fRows.front();
  if (!e.Encoded) Encode(e);
  return e;
}

const std::string& Session::PendingRows::Front() { return Ready().Bytes; }

std::string Session::PendingRows::TakeFront() {
  std::string bytes = std::move(Ready().Bytes);
  fRows.pop_front();
  // While fIndexed is above 0 the front entry belongs to the indexed part, so taking it shortens
  // that part.
  if (fIndexed > 0) --fIndexed;
  return bytes;
}

// Has to run before the row is altered: it encodes the old contents if the row is still queued by
// index, so the client gets the row as it was when queued and the change separately. With 2, 5 and
// 9 queued, a change to row 5 encodes that entry, while one to row 6 finds 9 and does nothing.
void Session::PendingRows::BeforeChange(const LiveTable&, size_t RowIndex) {
  const auto end = fRows.begin() + long(fIndexed);
  const auto it = std::lower_bound(fRows.begin(), end, RowIndex, [](const Entry& E, size_t I) { return E.Index < I; });
  if (it != end && it->Index == RowIndex && !it->Encoded) Encode(*it);
}

std::string Session::Param(const std::string& Key) const {
  const auto it = fParams.find(Key);
  return it == fParams.end() ? std::string() : it->second;
}

// A requested size counts only from 16000 up; 15999, an absent value or text that is not a number
// gives the default of 60000.
size_t Session::PacketLimit() const {
  const std::string v = Param("PACKETSIZE");
  const long n = v.empty() ? 0 : std::atol(v.c_str());
  // Whatever the client asks, a packet that cannot say "more follows" would stall it.
  return n > long(kMoreDataThreshold) + 1000 ? size_t(n) : kDefaultPacketSize;
}

// The result points into fMsg and is good only until the next SetMsg or ForgetReturned. The length
// written excludes both itself and the slack: a payload of 10 bytes is announced as 10 and adds 14
// to RecvBytes.
TZynMsg* Session::SetMsg(const std::string& Payload) {
  fMsg.clear();
  AppendInt32(fMsg, int32_t(Payload.size()));
  fMsg += Payload;
  // Slack after the data, so that a reader that overruns a spoiled packet by a
  // few bytes reads zeros rather than someone else's memory.
  fMsg.append(16, '\0');
  RecvBytes += uint32_t(Payload.size() + 4);
  ++RecvPackets;
  return reinterpret_cast<TZynMsg*>(fMsg.data());
}

// Call it only when the client has finished with the last reply, since the memory behind it is
// reused.
void Session::ForgetReturned() {
  fMsg.clear();
  fTexts.clear();
  fReplyParams.clear();
  fReplies.clear();
  fSnapTables.clear();
  fBytes.clear();
  fServerCert.clear();
  fOwnCert.clear();
}

// Prepares the record without queuing any rows. An engine book is picked out by board, code and
// depth; other tables get a list of output fields with the value each must hold.
Session::Opened Session::Describe(LiveTable& Table, const std::string& Name, const std::string& Params) const {
  Opened o;
  o.Name = Name;
  o.Params = Params;
  o.Table = &Table;
  o.Pending = std::make_unique<PendingRows>(Table, fState->M);
  const MessageDef& def = *Table.Def;
  o.OrderBook = (def.TableFlags & kTableOrderBook) != 0 && IsEngineBookName(def.Name);
  o.SysTime = IsSysTimeName(def.Name);
  const ParamValues p = ParseParamString(def.Input, Params);
  if (o.OrderBook) {
    o.Board = p.Text(def.InputIndex("SECBOARD"));
    o.Code = p.Text(def.InputIndex("SECCODE"));
    const std::string depth = p.Text(def.InputIndex("DEPTH"));
    const int d = depth.empty() ? 0 : std::atoi(depth.c_str());
    // A missing, unreadable, zero or negative depth becomes 10 levels.
    o.Depth = d > 0 ? d : 10;
    return o;
  }
  for (int i = 0; i < int(def.Input.size()); ++i) {
    // An input narrows the rows only if an output field has the same name; floats and empty inputs
    // are passed over.
    const int out = def.OutputIndex(def.Input[size_t(i)].Name);
    if (out < 0 || def.Input[size_t(i)].Type == FieldType::Float) continue;
    const std::string text = p.Text(i);
    if (text.empty()) continue;
    try {
      if (const Cell c = DecodeFieldValue(def.Input[size_t(i)], text, 0)) o.Filter.emplace_back(out, *c);
    } catch (const WireError&) {
      // Text that does not decode as the field's type is compared as it was given.
      o.Filter.emplace_back(out, text);
    }
  }
  return o;
}

// An empty cell matches only an empty value. Firm-scoped tables first drop the rows of other
// firms, then every filter must hold.
bool Session::Visible(const Opened& O, const Row& R) const {
  // Compared in place: an open scans every row of its table.
  auto holds = [](const Cell& C, const std::string& Value) { return C ? *C == Value : Value.empty(); };
  const LiveTable& t = *O.Table;
  if (t.FirmScoped && t.FirmField >= 0 && !holds(R[size_t(t.FirmField)], fFirm)) return false;
  for (const auto& [field, value] : O.Filter)
    if (!holds(R[size_t(field)], value)) return false;
  return true;
}

// An empty field list stands for the whole row.
std::string Session::Encode(const Opened& O, const Row& R, const std::vector<uint8_t>& Fields) const {
  return EncodeRow(O.Table->Def->Output, R, Fields, fState->M.RowDecimals(*O.Table, R));
}

Row Session::SysTimeRow(const Opened& O) const {
  // The clock is read once, so that date, time and microseconds belong to the same instant.
  const int64_t now = fState->M.Clock().Now();
  const std::string date = MarketClock::DateText(now), time = MarketClock::TimeText(now);
  const std::string micros = std::to_string(MarketClock::MicrosOfSecond(now));
  const int64_t gateway = now - fState->M.Clock().GatewayLag();
  Row r(O.Table->Def->Output.size());
  // A name the table's definition lacks is skipped.
  auto set = [&](const char* Name, const std::string& Value) {
    const int f = O.Table->Def->OutputIndex(Name);
    if (f >= 0) r[size_t(f)] = Value;
  };
  set("DATE", date);
  set("TIME", time);
  set("MICROSECONDS", micros);
  set("LASTTRTIME", MarketClock::TimeText(gateway));
  set("LASTTRMSEC", std::to_string(MarketClock::MicrosOfSecond(gateway)));
  set("RATEDATE", date);
  set("TRADESESSIONDATE", date);
  set("TOMORROWDATE", MarketClock::DateText(now + int64_t(86400) * 1000000));
  return r;
}

std::vector<std::string> Session::BookRows(Opened& O) {
  const LiveTable& t = *O.Table;
  const std::vector<Row> rows = fState->Engine.BookRows(t, O.Board, O.Code, O.Depth);
  // Recorded together with the rows, so that ChangedRows can tell whether the book has moved since
  // they were sent.
  O.BookVersion = fState->Engine.BookVersion(O.Board, O.Code);
  O.BookSent = true;
  std::vector<std::string> out;
  if (rows.empty()) {
    // An empty book is one marker row of the security alone.
    Row marker(t.Def->Output.size());
    std::vector<uint8_t> fields;
    for (const char* name : {"SECBOARD", "SECCODE"}) {
      const int f = t.Def->OutputIndex(name);
      if (f < 0) continue;
      // The fourth letter tells the names apart: B in SECBOARD, C in SECCODE.
      marker[size_t(f)] = std::string(name[3] == 'B' ? O.Board : O.Code);
      fields.push_back(uint8_t(f));
    }
    // The numbers were gathered in the order of the names, which need not be the definition's
    // order; ChangedRows lists its fields in ascending order too.
    std::sort(fields.begin(), fields.end());
    out.push_back(Encode(O, marker, fields));
    return out;
  }
  for (const auto& r : rows) out.push_back(Encode(O, r, {}));
  return out;
}

void Session::FullRows(Opened& O) {
  fState->M.Seal();
  // The rows queued below cover everything up to this number, so the next ChangedRows starts after
  // it.
  O.Delivered = fState->M.LastSeq();
  if (O.OrderBook) {
    for (auto& r : BookRows(O)) O.Pending->PushEncoded(std::move(r));
    return;
  }
  if (O.SysTime) {
    const Row r = SysTimeRow(O);
    // Without a TIME field the index would be -1; the max falls back to field 0.
    O.LastTime = r[size_t(std::max(0, O.Table->Def->OutputIndex("TIME")))].value_or("");
    O.Pending->PushEncoded(Encode(O, r, {}));
    return;
  }
  const std::vector<Row>& rows = O.Table->Rows;
  for (size_t i = 0; i < rows.size(); ++i)
    if (Visible(O, rows[i])) O.Pending->PushIndex(i);
}

// Returns the encoded rows the client lacks and moves the mark on, so calling it twice gives
// nothing the second time unless something changed. The caller must send or queue the result, or
// those changes are lost to the client.
std::vector<std::string> Session::ChangedRows(Opened& O) {
  Market& m = fState->M;
  if (O.OrderBook) {
    // BookSent is false for a table just restored from a snapshot, so its book goes out whole the
    // first time.
    if (O.BookSent && fState->Engine.BookVersion(O.Board, O.Code) == O.BookVersion) return {};
    return BookRows(O);
  }
  if (O.SysTime) {
    const Row r = SysTimeRow(O);
    const std::string time = r[size_t(std::max(0, O.Table->Def->OutputIndex("TIME")))].value_or("");
    // Only a new TIME text counts as a change, not a move in the microseconds alone.
    if (time == O.LastTime) return {};
    O.LastTime = time;
    return {Encode(O, r, {})};
  }
  const LiveTable& t = *O.Table;
  // Finds the first journal entry past the mark, which needs the journal sorted by sequence: with
  // Delivered at 7 and entries 5, 7 and 8, it starts at 8.
  const auto first = std::upper_bound(t.Journal.begin(), t.Journal.end(), O.Delivered,
                                      [](int64_t Seq, const Change& C) { return Seq < C.Seq; });
  m.Seal();
  O.Delivered = m.LastSeq();
  if (first == t.Journal.end()) return {};
  if (ReplacesWholeRows(*t.Def)) {
    // Every block replaces the whole contents of such a table.
    std::vector<std::string> out;
    for (const auto& r : t.Rows)
      if (Visible(O, r)) out.push_back(Encode(O, r, {}));
    return out;
  }
  std::vector<size_t> order;
  // Merges all changes of a row into one, while order remembers which row was touched first. An
  // insert of row 4, an update of row 2 and an update of row 4 give row 4, then row 2.
  std::map<size_t, std::pair<bool, FieldMask>> changes;
  for (auto it = first; it != t.Journal.end(); ++it) {
    auto [slot, added] = changes.try_emplace(it->RowIndex, false, FieldMask());
    if (added) order.push_back(it->RowIndex);
    // Once inserted, a row goes out whole even if updates followed, as the client has no earlier
    // copy.
    slot->second.first |= it->Insert;
    slot->second.second |= it->Fields;
  }
  std::vector<std::string> out;
  for (const size_t index : order) {
    const Row& r = t.Rows[index];
    if (!Visible(O, r)) continue;
    const auto& [inserted, mask] = changes[index];
    if (inserted) {
      out.push_back(Encode(O, r, {}));
      continue;
    }
    // An update row carries the keys and the security besides what changed.
    FieldMask fields = mask;
    for (const int k : t.KeyFields) fields.set(size_t(k));
    if (t.BoardField >= 0) fields.set(size_t(t.BoardField));
    if (t.CodeField >= 0) fields.set(size_t(t.CodeField));
    if (t.DecimalsField >= 0) fields.set(size_t(t.DecimalsField));
    std::vector<uint8_t> numbers;
    // Field numbers are sent as single bytes, hence the limit of 256.
    for (size_t f = 0; f < t.Def->Output.size() && f < 256; ++f)
      if (fields.test(f)) numbers.push_back(uint8_t(f));
    // If every field is listed, the empty list says the same: a whole row.
    if (numbers.size() == t.Def->Output.size()) numbers.clear();
    out.push_back(Encode(O, r, numbers));
  }
  return out;
}

TZynResult Session::OpenTable(const std::string& Name, const std::string& Params, bool Complete, TZynMsg** Msg) {
  // Every reply is complete as far as the client is concerned: a large table
  // goes on in the refreshes, which the client then asks for at once.
  (void)Complete;
  return Open(Name, Params, std::nullopt, Msg);
}

TZynResult Session::OpenTableAt(const std::string& Name, const std::string& Params, const std::string& Snapshot,
                                int32_t SessionId, TZynMsg** Msg) {
  std::optional<int64_t> delivered;
  try {
    const SessionSnapshot s = DecodeSnapshot(Snapshot);
    // The mark is used only if session, user, table name and the exact parameter text all agree;
    // otherwise delivered stays empty and the table opens whole.
    if (s.SessionId == SessionId && SameName(s.UserId, fUserId))
      for (const auto& t : s.Tables)
        if (SameName(t.Name, Name) && t.Params == Params) delivered = t.Delivered;
  } catch (const WireError&) {
    // Not a snapshot of ours: the table opens whole.
  }
  return Open(Name, Params, delivered, Msg);
}

TZynResult Session::Open(const std::string& Name, const std::string& Params, std::optional<int64_t> Delivered,
                         TZynMsg** Msg) {
  std::lock_guard lock(fState->M.Mutex());
  LiveTable* table = fState->M.FindTable(fIface, Name);
  if (!table) {
    *Msg = SetMsg("Table " + Name + " is not known");
    return kUnknownTable;
  }
  // Runs before any row is collected, so the reply shows whatever the handler has done to the
  // table.
  if (const TableRequestHandler* answer = FindTableRequest(Name)) (*answer)(fState->M, *table, Params);
  Opened o = Describe(*table, Name, Params);
  // A mark beyond the market's last number, say 50 when the market is at 40, cannot belong to this
  // journal, so all rows are sent.
  if (Delivered && *Delivered <= fState->M.LastSeq()) {
    o.Delivered = *Delivered;
    for (auto& r : ChangedRows(o)) o.Pending->PushEncoded(std::move(r));
  } else {
    FullRows(o);
  }
  return Reply(std::move(o), Msg);
}

// Takes over the record and stores it with its unsent rows, which later refreshes carry on from.
// The new handle doubles as the success result, while failures are negative codes.
TZynResult Session::Reply(Opened O, TZynMsg** Msg) {
  const size_t limit = PacketLimit();
  // Counts the length prefix that SetMsg adds, plus the block header.
  size_t size = 4 + kBlockHeaderSize;
  std::vector<std::string> rows;
  // What fits one packet; a first row too large for it goes alone.
  while (!O.Pending->empty()) {
    const size_t next = O.Pending->Front().size();
    if (size + next > limit && !rows.empty()) break;
    size += next;
    rows.push_back(O.Pending->TakeFront());
    if (size > limit) break;
  }
  const int32_t handle = fNextHandle++;
  std::string payload;
  AppendBlock(payload, handle, rows);
  fOpened.emplace(handle, std::move(O));
  *Msg = SetMsg(payload);
  return handle;
}

TZynResult Session::CloseTable(int32_t Handle) {
  std::lock_guard lock(fState->M.Mutex());
  if (!fOpened.erase(Handle)) return kUnknownHandle;
  // Refresh looks handles up with at(), which would throw on a closed one left in this list.
  std::erase_if(fAdded, [&](const auto& A) { return A.first == Handle; });
  return 0;
}

// A handle is listed once at most; adding it again only replaces its reference.
TZynResult Session::AddTable(int32_t Handle, int32_t Ref) {
  if (!fOpened.count(Handle)) return kUnknownHandle;
  for (auto& a : fAdded)
    if (a.first == Handle) {
      a.second = Ref;
      return 0;
    }
  fAdded.emplace_back(Handle, Ref);
  return 0;
}

// Builds one packet from the added tables: a count, then one block for each table that has rows to
// send. Rows beyond the limit stay queued and go out when their table is added again.
TZynResult Session::Refresh(PacketFault Fault, TZynMsg** Msg) {
  std::lock_guard lock(fState->M.Mutex());
  fState->Minutes.Advance(fState->M);
  // Securities first: the rows of other tables take their decimals from them.
  std::stable_sort(fAdded.begin(), fAdded.end(), [&](const auto& A, const auto& B) {
    // True only for a securities table against another one, so the stable sort keeps the rest in
    // the order they were added.
    return SameName(fOpened.at(A.first).Table->Def->Name, "SECURITIES") &&
           !SameName(fOpened.at(B.first).Table->Def->Name, "SECURITIES");
  });
  const size_t limit = PacketLimit();
  std::string blocks;
  int32_t count = 0;
  // Four bytes for the length prefix and four for the table count.
  size_t size = 8;
  bool full = false;
  for (const auto& [handle, ref] : fAdded) {
    Opened& o = fOpened.at(handle);
    // Called even when the packet is already full: the changes are then queued behind older rows
    // and keep their order.
    std::vector<std::string> fresh = ChangedRows(o);
    const bool replaceAll = ReplacesWholeRows(*o.Table->Def) && !o.OrderBook && !o.SysTime;
    // The fresh rows are the complete new contents, so rows left over from the old contents must
    // not go out ahead of them.
    if (replaceAll && !fresh.empty()) o.Pending->clear();
    for (auto& r : fresh) o.Pending->PushEncoded(std::move(r));
    std::vector<std::string> rows;
    size_t blockSize = kBlockHeaderSize;
    while (!full && !o.Pending->empty()) {
      // The very first row of a packet is let through whatever its size; otherwise one row larger
      // than the limit would block every refresh.
      if (size + blockSize + o.Pending->Front().size() > limit && !(rows.empty() && count == 0)) {
        full = true;
        break;
      }
      blockSize += o.Pending->Front().size();
      rows.push_back(o.Pending->TakeFront());
    }
    // A table without rows gets no block and is not counted.
    if (rows.empty()) continue;
    AppendBlock(blocks, ref, rows);
    size += blockSize;
    ++count;
  }
  // The list serves one refresh; the client adds its tables anew before the next.
  fAdded.clear();
  std::string payload;
  switch (Fault) {
    // One more than the number of open tables, whatever the blocks hold.
    case PacketFault::TooManyTables: AppendInt32(payload, int32_t(fOpened.size()) + 1); break;
    default: AppendInt32(payload, count); break;
  }
  // A block whose reference the client never gave: the first one's, or one more.
  constexpr int32_t kStrayRef = 0x7FFF0001;
  if (Fault == PacketFault::UnknownRef && !blocks.empty()) {
    PutInt32At(blocks, 0, kStrayRef);
  } else if (Fault == PacketFault::UnknownRef) {
    // With nothing to send there is no block to alter, so an empty one is added and the count set
    // to 1.
    AppendBlock(blocks, kStrayRef, {});
    PutInt32At(payload, 0, 1);
  }
  payload += blocks;
  // Cut before SetMsg measures the payload, so the outer length is right and only the last block
  // falls short.
  if (Fault == PacketFault::ShortBlock && !payload.empty()) payload.pop_back();
  *Msg = SetMsg(payload);
  return 0;
}

// Splits the list at commas, semicolons, blanks and line ends, skipping empty pieces: "A,,B" gives
// A and B. A refused list leaves the earlier choice in force.
TZynResult Session::SelectBoards(const std::string& List, std::string& Text) {
  std::set<std::string> chosen;
  size_t start = 0;
  while (start <= List.size()) {
    size_t end = List.find_first_of(",; \r\n", start);
    if (end == std::string::npos) end = List.size();
    if (end > start) chosen.insert(List.substr(start, end - start));
    start = end + 1;
  }
  std::lock_guard lock(fState->M.Mutex());
  const LiveTable* boards = fState->M.FindTable("BOARDS");
  // With no BOARDS table or no BOARDID field this is -1, and each name is then reported as
  // unknown.
  const int id = boards ? boards->Def->OutputIndex("BOARDID") : -1;
  for (const auto& b : chosen) {
    bool known = false;
    for (size_t i = 0; id >= 0 && i < boards->Rows.size(); ++i) known |= boards->Rows[i][size_t(id)] == b;
    if (!known) {
      Text = "(106) Unknown board " + b;
      return -8;
    }
  }
  if (chosen.empty()) {
    Text = "(107) No board chosen";
    return -8;
  }
  fChosenBoards = std::move(chosen);
  Text = "Boards selected";
  return 0;
}

Outcome Session::Execute(const std::string& Name, const std::string& Params) {
  std::lock_guard lock(fState->M.Mutex());
  fState->Minutes.Advance(fState->M);
  // The board list is null until a selection has succeeded.
  TransContext ctx{fState->M, fState->Engine, *fUser, fChosenBoards ? &*fChosenBoards : nullptr,
                   &fState->M.Iface(fIface)};
  return ExecuteTransaction(ctx, Name, Params);
}

std::string Session::Snapshot(int32_t SessionId) {
  SessionSnapshot s;
  s.SessionId = SessionId;
  s.UserId = fUserId;
  // Saves the next free handle, so that tables opened after a restore do not reuse a saved one.
  s.HandleSlots = uint32_t(fNextHandle);
  for (const auto& [handle, o] : fOpened) s.Tables.push_back({handle, o.Name, o.Params, o.Delivered});
  return EncodeSnapshot(s);
}

TZynResult Session::Restore(const std::string& Bytes, int32_t SessionId, std::string& Text) {
  SessionSnapshot s;
  try {
    s = DecodeSnapshot(Bytes);
  } catch (const WireError& e) {
    Text = std::string("Snapshot is not usable: ") + e.what();
    return kSnapshotUnused;
  }
  if (s.SessionId != SessionId || !SameName(s.UserId, fUserId)) {
    Text = "Snapshot belongs to another session";
    return kSnapshotUnused;
  }
  std::lock_guard lock(fState->M.Mutex());
  // Built aside and swapped in only when every table has been found, so a refusal leaves the open
  // tables as they were. Being declared after the lock, it is also destroyed while the lock is
  // held, as its PendingRows need.
  std::map<int32_t, Opened> restored;
  for (const auto& t : s.Tables) {
    LiveTable* table = fState->M.FindTable(fIface, t.Name);
    if (!table || t.Delivered > fState->M.LastSeq()) {
      Text = "Snapshot does not match the market";
      return kSnapshotUnused;
    }
    Opened o = Describe(*table, t.Name, t.Params);
    // Nothing is queued here; the next refresh sends what the journal holds after this mark.
    o.Delivered = t.Delivered;
    restored.emplace(t.Handle, std::move(o));
  }
  fOpened = std::move(restored);
  // These entries refer to handles of the tables just replaced.
  fAdded.clear();
  fNextHandle = int32_t(s.HandleSlots);
  Text = "Snapshot restored";
  return 0;
}

// Throws WireError if the bytes do not decode.
std::vector<SnapshotTable> Session::SnapshotTables(const std::string& Bytes) { return DecodeSnapshot(Bytes).Tables; }

std::string Session::TableName(int32_t Handle) const {
  const auto it = fOpened.find(Handle);
  return it == fOpened.end() ? std::string() : it->second.Name;
}

// Meaningful only before Refresh, which reorders the list and then empties it.
std::vector<std::string> Session::AddedTableNames() const {
  std::vector<std::string> out;
  for (const auto& [handle, ref] : fAdded) out.push_back(TableName(handle));
  return out;
}

}  // namespace sim
