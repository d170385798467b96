// Refresh of opened tables: when a session's refresh job is built and which
// tables it names (TRefreshScheduler, the executor's side), and how the
// packets that come back are queued, cut into per-table blocks and decoded
// (TRefreshPacketHandler, the client's side). TClientRefreshLink is a
// client's refresh neighbour over the two.
// Threading: everything here is for the user-interface thread; the worker
// only fills the jobs' buffers.
// A packet that fails to decode raises out of ApplyRefreshPackets after its
// notifications were released; the packets behind it stay queued, and the
// client's fatal report stops any further application until the next connect.
// A batch applied in slices keeps the same order and the same bracket: its
// later slices run from the event loop, and a failure there reaches the
// client's fatal report as the first slice's would.
#pragma once

#include <QByteArray>
#include <QObject>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "connection/session/client_neighbours.h"
#include "connection/library/jobs.h"
#include "table/table_fwd.h"

namespace marketdata {
class TOpenedTable;
class TTableList;
class TZarelIface;
class TZarelMessage;
}  // namespace marketdata

namespace connection {

class TZynClient;

// Undecoded data above this many bytes is applied at once.
inline constexpr uint64_t kApplyPacketsAbove = 1048576;
// A large batch is applied in slices of about this long, the event loop
// turning between them: a 25k-row batch of orders would keep the loop
// waiting for tens of milliseconds in one piece.
inline constexpr std::chrono::microseconds kRefreshSliceTime{4000};
// A slice decodes at least this many rows, so that a small batch is applied
// at once and a large one always moves on.
inline constexpr int kRefreshSliceRows = 256;
// A regular refresh is due when this little of the interval remains.
inline constexpr uint32_t kRefreshDueMargin = 50;
// No emergent refresh when the regular one is due within this.
inline constexpr uint32_t kEmergentRefreshMargin = 200;

inline constexpr const char* kMessageNotFound = "Message %s not found on market %s";

// One packet taken from a finished refresh job: the buffer (DataLen, then
// DataLen bytes) and whether the cycle brought everything asked for.
class TRefreshPacket {
public:
  TRefreshPacket(QByteArray aZarelData, bool aAllDataGot)
      : fZarelData(std::move(aZarelData)), fAllDataGot(aAllDataGot) {}

  const QByteArray& ZarelData() const { return fZarelData; }
  bool AllDataGot() const { return fAllDataGot; }
  // The buffer's first word; 0 for a buffer shorter than it.
  uint32_t DataLen() const;

private:
  QByteArray fZarelData;
  bool fAllDataGot;
};

// The client's queue of undecoded packets, oldest first, and the sum of
// their data lengths.
class TRefreshPacketList {
public:
  int Count() const { return int(fList.size()); }
  TRefreshPacket* Get(int Index) const { return fList.at(size_t(Index)).get(); }
  void Add(std::unique_ptr<TRefreshPacket> Packet);
  // Takes packet Index out of the list.
  std::unique_ptr<TRefreshPacket> Extract(int Index);
  uint64_t Size() const { return fSize; }
  bool ProcessingUpdates() const { return fProcessingUpdates; }
  void SetProcessingUpdates(bool Value) { fProcessingUpdates = Value; }

private:
  std::deque<std::unique_ptr<TRefreshPacket>> fList;
  uint64_t fSize = 0;
  bool fProcessingUpdates = false;
};

// The refresh bookkeeping of one session.
struct TRefreshSession {
  TZynClient* Client = nullptr;
  // Consecutive cycles that did not bring all data.
  int RefreshCount = 0;
  // A refresh could not be queued and must be retried.
  bool RefreshPending = false;
  // Tick count of the last regular refresh.
  uint32_t LastRefreshTime = 0;
  // The transaction whose completion asked for an emergent refresh.
  marketdata::TZarelMessage* EmergentRefreshTransaction = nullptr;
};

// Reorders the tables of a cycle that follows an incomplete one; Cycle is
// the session's RefreshCount after its increase. The orders and trades
// tables swap on odd cycles and go to the end on multiples of 7; tables
// still completing their load go to the end unless Cycle is a multiple of 49.
void ReorderRefreshTables(std::vector<marketdata::TOpenedTable*>& Tables, int Cycle);

// Time and the clients' job queues as the scheduler uses them; tests give their own.
class IRefreshSchedulerLoop {
public:
  virtual ~IRefreshSchedulerLoop() = default;
  // Tick count in milliseconds, wrapping.
  virtual uint32_t TickCount() = 0;
  // Appends the job to the client's queue; whether the queue handed it to the worker.
  virtual bool QueueJob(TZynClient& Client, std::unique_ptr<TZarelJob> Job) = 0;
};

// The program's clock (marketdata::TickCount); each job is added to the
// client's queue and counted as handed on. The session parts' loop derives
// from it to ask the worker's own queue whether it handed the job on.
class TPlainRefreshLoop : public IRefreshSchedulerLoop {
public:
  uint32_t TickCount() override;
  bool QueueJob(TZynClient& Client, std::unique_ptr<TZarelJob> Job) override;
};

// The refresh bookkeeping a client's packets report to: after a refresh or
// table-load job that returned data, whether all data was got. The group's
// TRefreshScheduler is the real one.
class IRefreshBookkeeping {
public:
  virtual ~IRefreshBookkeeping() = default;
  virtual bool RefreshDone(TZynClient& Client, TZarelJob& Job) = 0;
};

// Every cycle brings all data; nothing is kept (a handler without a scheduler).
class TNullRefreshBookkeeping : public IRefreshBookkeeping {
public:
  bool RefreshDone(TZynClient&, TZarelJob&) override { return true; }
};

// What a scheduler is composed with; Loop must outlive it.
struct TRefreshSchedulerNeighbours {
  // The opened tables of every session, in refresh order.
  marketdata::TTableList* Tables = nullptr;
  IRefreshSchedulerLoop& Loop;
};

// The executor's side: builds the refresh jobs of every session over the
// executor's opened tables and keeps each session's bookkeeping.
class TRefreshScheduler : public IRefreshBookkeeping {
public:
  explicit TRefreshScheduler(const TRefreshSchedulerNeighbours& Neighbours) : fNeighbours(Neighbours) {}

  // The session of the client's system index, made on first use.
  TRefreshSession& Session(TZynClient& Client);
  // Builds and queues one refresh job: with an emergent transaction only the
  // tables it affects, and without moving the time stamps.
  void Refresh(TZynClient& Client, bool FullCycle);
  // The regular refresh, Interval in seconds (the client's timer 1).
  void RefreshIfDue(TZynClient& Client, double Interval);
  // The next tick refreshes at once.
  void MarkRefreshPending(TZynClient& Client);
  // After a refresh or table-load job that returned data; whether all data
  // was got. An incomplete cycle is followed by another one at once.
  bool RefreshDone(TZynClient& Client, TZarelJob& Job) override;
  // After an execute job: whether an emergent refresh of the tables its
  // transaction affects is wanted; then the transaction is remembered and
  // the caller enables the client's timer 2.
  bool EmergentRefreshWanted(TZynClient& Client, TZarelJob& Job, double Interval);
  // The session ended.
  void ResetSession(TZynClient& Client);

private:
  uint32_t Now() const { return fNeighbours.Loop.TickCount(); }

  TRefreshSchedulerNeighbours fNeighbours;
  std::vector<std::unique_ptr<TRefreshSession>> fSessions;
};

// The parts of its own client a packet handler reports to: the description
// its store bound (none before the store is built: then the opened tables'
// own descriptions are used) and the statistics, which count each decoded
// packet with the table of its largest block.
class IRefreshClientParts {
public:
  virtual ~IRefreshClientParts() = default;
  virtual marketdata::TZarelIface* Iface() = 0;
  virtual void RecordRefreshPacket(bool AllDataGot, const table::TVyxTable* LargestTable) = 0;
};

// No description bound, no statistics kept.
class TNullRefreshClientParts : public IRefreshClientParts {
public:
  marketdata::TZarelIface* Iface() override { return nullptr; }
  void RecordRefreshPacket(bool, const table::TVyxTable*) override {}
};

// What a packet handler is composed with; the references must outlive it.
struct TRefreshPacketNeighbours {
  IRefreshClientParts& Client;
  IRefreshBookkeeping& Bookkeeping;
  // The opened tables of every session.
  marketdata::TTableList* Tables = nullptr;
};

// Where a batch is cut: a slice ends once it has decoded Rows rows and Time
// has passed.
struct TRefreshSliceLimits {
  std::chrono::nanoseconds Time = kRefreshSliceTime;
  int Rows = kRefreshSliceRows;
};

// The client's side: one per client. Keeps the undecoded packets and
// decodes them in batches into the in-memory tables: in one piece, or in
// slices between turns of the event loop. While a batch is under way (also
// between its slices) the tables it froze stay frozen, the worker holds the
// next refresh back, and no other batch starts: packets queued meanwhile
// wait behind it.
class TRefreshPacketHandler {
public:
  explicit TRefreshPacketHandler(const TRefreshPacketNeighbours& Neighbours);
  ~TRefreshPacketHandler();
  TRefreshPacketHandler(const TRefreshPacketHandler&) = delete;
  TRefreshPacketHandler& operator=(const TRefreshPacketHandler&) = delete;

  // A successful refresh job: its buffer becomes a queued packet; applied at
  // once when the cycle is complete or more than 1 MiB waits.
  void QueueRefreshPacket(TZynClient& Client, TZarelJob& Job);
  // Decodes every queued packet, oldest first, in one piece: a batch under
  // way between its slices is finished now. Nothing from inside a slice (it
  // goes on), or after the client's fatal error. The held table
  // notifications are released once for the batch.
  void ApplyRefreshPackets(TZynClient& Client);
  // Starts a batch of every queued packet in slices: the first one now, each
  // next one after a turn of the event loop. A batch under way just goes on.
  void ApplyRefreshPacketsInSlices(TZynClient& Client);
  // Whether a batch is under way.
  bool BatchRunning() const { return fBatch != nullptr; }
  void SetSliceLimits(const TRefreshSliceLimits& Value) { fSliceLimits = Value; }
  // Decodes one packet into the opened tables it names.
  void HandleRefreshPacket(TRefreshPacket& Packet);
  // The description of the same table or transaction in this client's
  // interface description.
  marketdata::TZarelMessage* BindMessage(marketdata::TZarelMessage* Message);
  // Frees the list with its packets (a connect starts); a batch under way
  // between its slices ends, its tables released, its rest unapplied.
  void FreePackets();
  TRefreshPacketList* RefreshPacketList() const { return fRefreshPacketList.get(); }

private:
  class PacketDecoding;
  struct Batch;

  marketdata::TZarelIface* Iface() const { return fNeighbours.Client.Iface(); }
  bool StartBatch(TZynClient& Client);
  // One slice, or the whole rest with OnePiece; whether the batch ended.
  bool RunBatch(bool OnePiece);
  void ScheduleSlice();
  void ContinueBatch(uint64_t Generation);
  // Ends the batch: its packet freed, its bracket closed.
  void DropBatch();
  // After every queued packet is applied: the tables completed by the last
  // complete cycle are no longer loading.
  void ClearCompletedLoads();

  TRefreshPacketNeighbours fNeighbours;
  std::unique_ptr<TRefreshPacketList> fRefreshPacketList;
  std::unique_ptr<Batch> fBatch;
  // A posted slice of an earlier batch finds another number here and does nothing.
  uint64_t fGeneration = 0;
  bool fInSlice = false;
  // The opened tables (their IDs) the complete cycles queued since the last
  // incomplete one have completed.
  std::vector<int32_t> fCompletedRefs;
  TRefreshSliceLimits fSliceLimits;
  // The later slices are posted to it, so that none runs after the handler is gone.
  QObject fSlices;
};

// A client's refresh neighbour over its packet handler and its group's
// scheduler: applying and freeing the pending packets, taking a refresh
// job's packet, the regular (by the client's RefreshInterval) and emergent
// refresh, the scheduler's reset at a session end. Both must outlive it.
class TClientRefreshLink : public IClientRefresh {
public:
  TClientRefreshLink(TRefreshPacketHandler& Packets, TRefreshScheduler& Scheduler)
      : fPackets(Packets), fScheduler(Scheduler) {}
  void ApplyPendingPackets(TZynClient& Client) override;
  void ContinuePendingPackets(TZynClient& Client) override;
  void FreePendingPackets(TZynClient& Client) override;
  void QueueRefreshPacket(TZynClient& Client, std::unique_ptr<TZarelJob>& Job) override;
  void QueueRefresh(TZynClient& Client, bool Emergent) override;
  void ResetSession(TZynClient& Client) override;

private:
  TRefreshPacketHandler& fPackets;
  TRefreshScheduler& fScheduler;
};

}  // namespace connection
