// One connection of the simulated library: the logged-on user, the chosen
// boards, the opened tables with how far each has been delivered, the tables
// added to the next refresh, and the buffers handed back to the caller, which
// live until the next call on the same index. The entry points serialise calls
// on one index; the statistics are atomics that any thread may read meanwhile.
#pragma once

#include "handlers/registry.h"
#include "library/offline_replay.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "market/market.h"
#include "market/order_engine.h"
#include "wire/snapshot_format.h"
#include "zynsrl/zynsrl_api.h"

namespace sim {

// A market and its matching engine; replaced whole when a test loads another market.
struct MarketState {
  // Builds the market and rests the seed firm's orders in the books the file names.
  MarketState(MarketFile File, const MarketClock& Clock);
  Market M;
  OrderEngine Engine;
  // Advanced under the market's lock by every transaction and refresh.
  MinuteWatch Minutes;
};

// How a refresh packet is to be spoiled, when a fault switch asks.
enum class PacketFault { None, TooManyTables, UnknownRef, ShortBlock };

class Session {
public:
  Session(int32_t Index, std::shared_ptr<MarketState> State, UserDef& User, std::map<std::string, std::string> Params);
  ~Session();

  int32_t Index() const { return fIndex; }
  const std::string& UserId() const { return fUserId; }
  const std::string& Firm() const { return fFirm; }
  MarketState& State() { return *fState; }
  // The interface the connection asked for (0: the principal one).
  size_t Interface() const { return fIface; }
  // A connect parameter by its upper-case key; empty when absent.
  std::string Param(const std::string& Key) const;

  std::mutex& CallMutex() { return fCallMutex; }
  std::atomic<bool> Lost{false};
  // A soft connect opens the connection before the logon: until ZynLogon only
  // the link's own calls work. The password was checked at the soft connect,
  // so that it is never kept; ZynLogon reports the answer.
  std::atomic<bool> LoggedOn{true};
  bool PasswordAccepted = true;
  // Set for a connection that replays a saved offline session.
  std::shared_ptr<const OfflineReplay> Offline;
  std::atomic<uint32_t> SentPackets{0}, RecvPackets{0}, SentBytes{0}, RecvBytes{0};

  // The reply buffer of the last call: a 32-bit length and the payload.
  TZynMsg* SetMsg(const std::string& Payload);
  // The next call on this index frees what the last one handed out.
  void ForgetReturned();

  TZynResult OpenTable(const std::string& Name, const std::string& Params, bool Complete, TZynMsg** Msg);
  // Opens a table as it stood in a snapshot of this user's session: the reply
  // carries only what changed since. A snapshot of another session, or one that
  // does not hold the table, opens it whole.
  TZynResult OpenTableAt(const std::string& Name, const std::string& Params, const std::string& Snapshot,
                         int32_t SessionId, TZynMsg** Msg);
  TZynResult CloseTable(int32_t Handle);
  TZynResult AddTable(int32_t Handle, int32_t Ref);
  TZynResult Refresh(PacketFault Fault, TZynMsg** Msg);
  TZynResult SelectBoards(const std::string& List, std::string& Text);
  Outcome Execute(const std::string& Name, const std::string& Params);

  // The session as it stands, under the server's current session id (the one
  // ZynGetServInfo reports, so that the next logon to the same session restores it).
  std::string Snapshot(int32_t SessionId);
  // 0 when the snapshot belongs to this user and the server's current session
  // (its tables are open again under their handles); -17 otherwise.
  TZynResult Restore(const std::string& Bytes, int32_t SessionId, std::string& Text);
  std::vector<SnapshotTable> SnapshotTables(const std::string& Bytes);
  // The table a handle opened (empty for an unknown handle), and the tables
  // added to the next refresh; the caller holds CallMutex().
  std::string TableName(int32_t Handle) const;
  std::vector<std::string> AddedTableNames() const;

  // Storage that lives until the next call on this index.
  std::deque<std::string>& Texts() { return fTexts; }
  std::vector<TZynTransParam>& ReplyParams() { return fReplyParams; }
  std::vector<TZynTransReply>& Replies() { return fReplies; }
  std::vector<TZynSnapTable>& SnapTables() { return fSnapTables; }
  std::string& Bytes() { return fBytes; }
  std::string& ServerCertBytes() { return fServerCert; }
  std::string& OwnCertBytes() { return fOwnCert; }

private:
  // The rows of an opened table still to be delivered, oldest first. A row the
  // open found is kept as its index and encoded as it is cut into a packet,
  // unless the market changes it first: then it is encoded just before, so the
  // stream still carries the table as it stood at the open. (Encoding a whole
  // large table at its open made the open take as long as the table is big.)
  class PendingRows : public RowKeeper {
  public:
    PendingRows(LiveTable& Table, const Market& M);
    ~PendingRows();
    PendingRows(const PendingRows&) = delete;
    PendingRows& operator=(const PendingRows&) = delete;

    bool empty() const { return fRows.empty(); }
    size_t size() const { return fRows.size(); }
    void clear();
    // A row as the table holds it now, encoded when it is taken; only before
    // any encoded row, in ascending row order.
    void PushIndex(size_t RowIndex);
    void PushEncoded(std::string Row);
    // The oldest row's bytes; encodes it when it is still an index.
    const std::string& Front();
    std::string TakeFront();
    void BeforeChange(const LiveTable& Table, size_t RowIndex) override;

  private:
    struct Entry {
      size_t Index = 0;
      bool Encoded = true;
      std::string Bytes;
    };
    void Encode(Entry& E);
    // The oldest entry, encoded.
    Entry& Ready();

    LiveTable& fTable;
    const Market& fMarket;
    std::deque<Entry> fRows;
    // The entries the open made lead the queue in ascending row order: a
    // change finds its row among them by bisection.
    size_t fIndexed = 0;
  };

  struct Opened {
    std::string Name, Params;
    LiveTable* Table = nullptr;
    int64_t Delivered = 0;
    bool OrderBook = false, SysTime = false;
    std::string Board, Code;
    int Depth = 10;
    uint64_t BookVersion = 0;
    bool BookSent = false;
    std::string LastTime;
    std::vector<std::pair<int, std::string>> Filter;  // output field, canonical value
    std::unique_ptr<PendingRows> Pending;            // rows not yet delivered
  };

  Opened Describe(LiveTable& Table, const std::string& Name, const std::string& Params) const;
  // Opens a table whole, or with the changes since a delivered position.
  TZynResult Open(const std::string& Name, const std::string& Params, std::optional<int64_t> Delivered,
                  TZynMsg** Msg);
  // The reply to an open: what fits one packet, the rest pending for the refreshes.
  TZynResult Reply(Opened O, TZynMsg** Msg);
  bool Visible(const Opened& O, const Row& R) const;
  // Every visible row of the table as it stands, or the book or the system time, into O.Pending.
  void FullRows(Opened& O);
  std::vector<std::string> ChangedRows(Opened& O);
  std::vector<std::string> BookRows(Opened& O);
  Row SysTimeRow(const Opened& O) const;
  std::string Encode(const Opened& O, const Row& R, const std::vector<uint8_t>& Fields) const;
  size_t PacketLimit() const;

  const int32_t fIndex;
  std::shared_ptr<MarketState> fState;
  UserDef* fUser;
  std::string fUserId, fFirm;
  std::map<std::string, std::string> fParams;
  size_t fIface = 0;
  std::mutex fCallMutex;
  std::map<int32_t, Opened> fOpened;
  int32_t fNextHandle = 0;
  std::vector<std::pair<int32_t, int32_t>> fAdded;  // handle, reference
  std::optional<std::set<std::string>> fChosenBoards;

  std::string fMsg;
  std::deque<std::string> fTexts;
  std::vector<TZynTransParam> fReplyParams;
  std::vector<TZynTransReply> fReplies;
  std::vector<TZynSnapTable> fSnapTables;
  std::string fBytes, fServerCert, fOwnCert;
};

}  // namespace sim
