#include "connection/session/refresh_packets.h"

#include <QPointer>
#include <algorithm>
#include <cstring>
#include <limits>

#include "connection/session/client.h"
#include "marketdata/decoding/data_decoding.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/decoding/opened_tables.h"
#include "marketdata/decoding/packet_framing.h"
#include "marketdata/library/zyn_error.h"
#include "rtl/exceptions.h"
#include "rtl/scope_guard.h"

namespace connection {

namespace {

const QString kBindSource = QStringLiteral("TZynClient.BindMessage");

// The opened tables a job that brought all its data has completed: the table
// a load names, or every table a refresh named.
std::vector<marketdata::TOpenedTable*> CompletedTables(marketdata::TTableList* Tables, TZarelJob& Job) {
  std::vector<marketdata::TOpenedTable*> tables;
  if (Tables == nullptr) return tables;
  if (Job.JobType() == mjtLoadTable) {
    auto& load = static_cast<TZarelLoadTableJob&>(Job);
    const QString name = load.ZarelMsg() ? load.ZarelMsg()->Name() : load.MessageName();
    if (marketdata::TOpenedTable* table = Tables->Find(name, Job.ParamString())) tables.push_back(table);
  } else if (Job.JobType() == mjtRefresh) {
    for (const TRefreshInfo& info : static_cast<TZarelRefreshJob&>(Job).Packet())
      if (marketdata::TOpenedTable* table = Tables->FindByID(info.Ref)) tables.push_back(table);
  }
  return tables;
}

}  // namespace

// ---- the packet list --------------------------------------------------------

uint32_t TRefreshPacket::DataLen() const {
  if (fZarelData.size() < 4) return 0;
  uint32_t v;
  std::memcpy(&v, fZarelData.constData(), sizeof v);
  return v;
}

void TRefreshPacketList::Add(std::unique_ptr<TRefreshPacket> Packet) {
  fSize += Packet->DataLen();
  fList.push_back(std::move(Packet));
}

std::unique_ptr<TRefreshPacket> TRefreshPacketList::Extract(int Index) {
  auto it = fList.begin() + Index;
  std::unique_ptr<TRefreshPacket> packet = std::move(*it);
  fList.erase(it);
  VYX_ASSERT(fSize >= packet->DataLen(), "fSize >= DataLen");
  fSize -= packet->DataLen();
  return packet;
}

// ---- scheduling -------------------------------------------------------------

void ReorderRefreshTables(std::vector<marketdata::TOpenedTable*>& Tables, int Cycle) {
  int o = -1;
  int t = -1;
  for (int i = 0; i < int(Tables.size()); ++i) {
    const marketdata::TZarelTableType type = Tables[size_t(i)]->Message()->TableType();
    if (type == marketdata::mttOrders) o = i;
    else if (type == marketdata::mttTrades) t = i;
  }
  if (Cycle % 2 != 0 && o >= 0 && t >= 0) std::swap(Tables[size_t(o)], Tables[size_t(t)]);
  if (Cycle % 7 == 0) {
    // From the end to the start: the later position goes to the end first.
    for (int i = int(Tables.size()) - 1; i >= 0; --i)
      if (i == o || i == t) {
        marketdata::TOpenedTable* moved = Tables[size_t(i)];
        Tables.erase(Tables.begin() + i);
        Tables.push_back(moved);
      }
  }
  if (Cycle % 49 != 0)
    std::stable_partition(Tables.begin(), Tables.end(),
                          [](const marketdata::TOpenedTable* T) { return !T->CompleteLoadingInProgress(); });
}

uint32_t TPlainRefreshLoop::TickCount() { return marketdata::TickCount(); }

bool TPlainRefreshLoop::QueueJob(TZynClient& Client, std::unique_ptr<TZarelJob> Job) {
  Client.JobQueue().Add(std::move(Job), jamDefault);
  return true;
}

TRefreshSession& TRefreshScheduler::Session(TZynClient& Client) {
  const int32_t index = Client.SystemIndex();
  VYX_ASSERT(index >= 0, "SystemIndex >= 0");
  while (int(fSessions.size()) <= index) fSessions.push_back(std::make_unique<TRefreshSession>());
  TRefreshSession& session = *fSessions[size_t(index)];
  session.Client = &Client;
  return session;
}

void TRefreshScheduler::Refresh(TZynClient& Client, bool FullCycle) {
  if (!Client.ConnectAttempted() || !Client.Connected() || Client.FatalError()) return;
  const int32_t index = Client.SystemIndex();
  const uint32_t now = Now();
  TRefreshSession& session = Session(Client);
  std::vector<marketdata::TOpenedTable*> tables;
  if (marketdata::TTableList* list = fNeighbours.Tables)
    for (int i = 0; i < list->Count(); ++i) {
      marketdata::TOpenedTable* table = list->GetTable(i);
      if (table->IsActive(now, session.EmergentRefreshTransaction, index)) tables.push_back(table);
    }
  if (!tables.empty()) {
    if (FullCycle) {
      session.RefreshCount = 0;
    } else {
      ++session.RefreshCount;
      ReorderRefreshTables(tables, session.RefreshCount);
    }
    auto job = std::make_unique<TZarelRefreshJob>(index, Client.LastOpenTableJob(), int(tables.size()));
    for (marketdata::TOpenedTable* table : tables) {
      job->AddTable(table->Handle(), table->ID());
      if (session.EmergentRefreshTransaction == nullptr) table->SetTimeStamp(now);
    }
    session.RefreshPending = !fNeighbours.Loop.QueueJob(Client, std::move(job));
  }
  if (session.EmergentRefreshTransaction != nullptr)
    session.EmergentRefreshTransaction = nullptr;
  else
    session.LastRefreshTime = now;
}

void TRefreshScheduler::RefreshIfDue(TZynClient& Client, double Interval) {
  TRefreshSession& session = Session(Client);
  const uint32_t elapsed = Now() - session.LastRefreshTime;  // wraps with the tick count
  if (!session.RefreshPending && double(elapsed) < Interval * 1000 - kRefreshDueMargin) return;
  Refresh(Client, true);
}

void TRefreshScheduler::MarkRefreshPending(TZynClient& Client) { Session(Client).RefreshPending = true; }

bool TRefreshScheduler::RefreshDone(TZynClient& Client, TZarelJob& Job) {
  const bool allDataGot = Job.ZarelData() == nullptr || Job.AllDataGot();
  if (allDataGot)
    for (marketdata::TOpenedTable* table : CompletedTables(fNeighbours.Tables, Job)) table->SetLoadingInProgress(false);
  if (!allDataGot || Session(Client).RefreshPending) Refresh(Client, allDataGot);
  return allDataGot;
}

bool TRefreshScheduler::EmergentRefreshWanted(TZynClient& Client, TZarelJob& Job, double Interval) {
  if (!Job.Success() || Job.JobType() != mjtExecute) return false;
  auto& execute = static_cast<TZarelExecuteJob&>(Job);
  marketdata::TZarelMessage* transaction = execute.ZarelMsg();
  if (!execute.Flags().Contains(mjfEmergentRefresh) || transaction == nullptr || !transaction->AffectsTables())
    return false;
  TRefreshSession& session = Session(Client);
  const uint32_t elapsed = Now() - session.LastRefreshTime;
  if (!(Interval * 1000 - kEmergentRefreshMargin > double(elapsed))) return false;
  session.EmergentRefreshTransaction = transaction;
  return true;
}

void TRefreshScheduler::ResetSession(TZynClient& Client) {
  TRefreshSession& session = Session(Client);
  session.RefreshCount = 0;
  session.EmergentRefreshTransaction = nullptr;
}

// ---- packets ----------------------------------------------------------------

// One packet on its way through its blocks, a block row by row.
class TRefreshPacketHandler::PacketDecoding {
public:
  PacketDecoding(TRefreshPacketHandler& Handler, TRefreshPacket& Packet)
      : fHandler(Handler), fPacket(Packet), fTables(Handler.fNeighbours.Tables) {
    marketdata::TZarelIface* iface = Handler.Iface();
    if (iface) fMarket = iface->Name();
    const QByteArray& bytes = Packet.ZarelData();
    fFrame = marketdata::OpenRefreshPacket(bytes.constData(), bytes.size(), fTables ? fTables->Count() : 0, fMarket);
    fCursor = fFrame.Blocks;
  }

  bool Done() const { return fDone; }

  // A later slice: the opened table of the block under way is looked up
  // again, as the one remembered may be gone.
  void Resume() {
    if (!fRows) return;
    BlockTable();
    fRows->Resume();
  }

  // Decodes up to MaxRows rows, through as many blocks as they take, and
  // ends the packet after its last block; how many rows it decoded.
  int32_t Decode(int32_t MaxRows) {
    int32_t decoded = 0;
    while (!fDone && decoded < MaxRows) {
      if (!fRows) {
        if (fBlock == fFrame.Count) {
          Finish();
          break;
        }
        fBlockStart = fCursor;
        BlockTable();
        fRows = std::make_unique<marketdata::TDataDecoder::TBlockCursor>(fMessage, fCursor, fFrame.End, 0);
      }
      decoded += fRows->Decode(MaxRows - decoded);
      if (fRows->Done()) EndBlock();
    }
    return decoded;
  }

private:
  // The opened table of the block at fBlockStart, its description bound
  // and pointed at it.
  void BlockTable() {
    fTable = &marketdata::RefreshBlockTable(fBlockStart, fFrame.End, fTables, fMarket);
    fMessage = fHandler.BindMessage(fTable->Message());
    fMessage->SetReference(fTable);
  }

  void EndBlock() {
    fCursor = fRows->Position();
    fRows.reset();
    if (fCursor - fBlockStart > fLargest) {
      fLargest = fCursor - fBlockStart;
      fLargestMessage = fMessage;
    }
    fTable->SetLoadingInProgress(!fPacket.AllDataGot());
    ++fBlock;
  }

  void Finish() {
    marketdata::CloseRefreshPacket(fFrame, fCursor);
    fDone = true;
    fHandler.fNeighbours.Client.RecordRefreshPacket(fPacket.AllDataGot(),
                                                    fLargestMessage ? fLargestMessage->VyxTable() : nullptr);
  }

  TRefreshPacketHandler& fHandler;
  TRefreshPacket& fPacket;
  marketdata::TTableList* fTables;
  QString fMarket;
  marketdata::TRefreshPacketFrame fFrame{};
  const char* fCursor = nullptr;
  const char* fBlockStart = nullptr;
  int32_t fBlock = 0;
  marketdata::TOpenedTable* fTable = nullptr;
  marketdata::TZarelMessage* fMessage = nullptr;
  std::unique_ptr<marketdata::TDataDecoder::TBlockCursor> fRows;
  int64_t fLargest = -1;
  marketdata::TZarelMessage* fLargestMessage = nullptr;
  bool fDone = false;
};

// A batch under way: its bracket stays open from its first slice to its end.
struct TRefreshPacketHandler::Batch {
  Batch(marketdata::TZarelIface* Iface, TZynClient& aClient, uint64_t aGeneration)
      : Bracket(Iface, std::weak_ptr<marketdata::IParsingObserver>(aClient.WeakThread())),
        Client(&aClient),
        Generation(aGeneration) {}

  marketdata::TParsingBracket Bracket;
  QPointer<TZynClient> Client;
  uint64_t Generation;
  // The packet under way; its decoding reads its bytes, so goes first.
  std::unique_ptr<TRefreshPacket> Packet;
  std::unique_ptr<PacketDecoding> Decoding;
};

TRefreshPacketHandler::TRefreshPacketHandler(const TRefreshPacketNeighbours& Neighbours) : fNeighbours(Neighbours) {}

TRefreshPacketHandler::~TRefreshPacketHandler() {
  try {
    DropBatch();
  } catch (...) {
    // A destructor never raises; the tables were released all the same.
  }
}

void TRefreshPacketHandler::QueueRefreshPacket(TZynClient& Client, TZarelJob& Job) {
  const bool allDataGot = fNeighbours.Bookkeeping.RefreshDone(Client, Job);
  if (!fRefreshPacketList) fRefreshPacketList = std::make_unique<TRefreshPacketList>();
  // A job without a buffer brings nothing to decode.
  if (const TZynMsg* data = Job.ZarelData()) {
    QByteArray bytes = Job.TakeZarelData();
    bytes.truncate(qsizetype(data->DataLen) + 4);
    fRefreshPacketList->Add(std::make_unique<TRefreshPacket>(std::move(bytes), allDataGot));
  }
  // The packets queued before this one were cut while their tables were still
  // loading and mark them so again when applied; a cycle that completed its
  // tables clears the mark once they are all applied. A later incomplete
  // cycle loads again, and its own packets mark the tables.
  if (!allDataGot) {
    fCompletedRefs.clear();
  } else {
    for (marketdata::TOpenedTable* table : CompletedTables(fNeighbours.Tables, Job)) fCompletedRefs.push_back(table->ID());
  }
  if (allDataGot || fRefreshPacketList->Size() > kApplyPacketsAbove) ApplyRefreshPacketsInSlices(Client);
}

void TRefreshPacketHandler::ApplyRefreshPackets(TZynClient& Client) {
  if (fInSlice) return;
  if (!fBatch && !StartBatch(Client)) return;
  RunBatch(true);
}

void TRefreshPacketHandler::ApplyRefreshPacketsInSlices(TZynClient& Client) {
  // A batch under way has its next slice posted already.
  if (fInSlice || fBatch || !StartBatch(Client)) return;
  if (!RunBatch(false)) ScheduleSlice();
}

bool TRefreshPacketHandler::StartBatch(TZynClient& Client) {
  if (!fRefreshPacketList || fRefreshPacketList->Count() == 0 || Client.FatalError()) return false;
  fBatch = std::make_unique<Batch>(Iface(), Client, ++fGeneration);
  fRefreshPacketList->SetProcessingUpdates(true);
  return true;
}

bool TRefreshPacketHandler::RunBatch(bool OnePiece) {
  // A failure ends the batch: the packet under way is freed, the rest wait.
  auto failed = rtl::ScopeGuard([this] {
    fInSlice = false;
    DropBatch();
  });
  fInSlice = true;
  // The clock is read every few rows only.
  constexpr int32_t kRowsBetweenClockReads = 16;
  const auto start = std::chrono::steady_clock::now();
  const TRefreshSliceLimits limits = fSliceLimits;
  int32_t rows = 0;
  if (fBatch->Decoding) fBatch->Decoding->Resume();
  bool ended = true;
  for (;;) {
    if (!fBatch->Decoding) {
      // A connect from inside the slice may have freed the list meanwhile.
      if (!fRefreshPacketList || fRefreshPacketList->Count() == 0) break;
      fBatch->Packet = fRefreshPacketList->Extract(0);
      fBatch->Decoding = std::make_unique<PacketDecoding>(*this, *fBatch->Packet);
    }
    const int32_t chunk = OnePiece ? std::numeric_limits<int32_t>::max()
                          : rows < limits.Rows ? std::min(kRowsBetweenClockReads, limits.Rows - rows)
                                               : kRowsBetweenClockReads;
    rows += fBatch->Decoding->Decode(chunk);
    if (fBatch->Decoding->Done()) {
      fBatch->Decoding.reset();
      fBatch->Packet.reset();
    }
    const bool more = fBatch->Decoding || (fRefreshPacketList && fRefreshPacketList->Count() > 0);
    if (more && !OnePiece && rows >= limits.Rows && std::chrono::steady_clock::now() - start >= limits.Time) {
      ended = false;
      break;
    }
  }
  failed.Cancel();
  fInSlice = false;
  if (ended) {
    ClearCompletedLoads();
    DropBatch();
  }
  return ended;
}

void TRefreshPacketHandler::ScheduleSlice() {
  QMetaObject::invokeMethod(
      &fSlices, [this, generation = fBatch->Generation] { ContinueBatch(generation); }, Qt::QueuedConnection);
}

void TRefreshPacketHandler::ContinueBatch(uint64_t Generation) {
  if (!fBatch || fBatch->Generation != Generation) return;
  // A slice that turned the event loop itself (a dialog of a listener) is
  // still under way: this one waits for the next turn.
  if (fInSlice) {
    ScheduleSlice();
    return;
  }
  QPointer<TZynClient> client = fBatch->Client;
  if (!client) {
    // The client is gone and nobody is left to report to.
    try {
      DropBatch();
    } catch (...) {
    }
    return;
  }
  try {
    if (!RunBatch(false)) ScheduleSlice();
  } catch (const std::exception& e) {
    // Where the first slice's failure goes: the client's completion of the refresh job.
    if (client) client->ReportFatal(e, client->FunctionName());
  }
}

void TRefreshPacketHandler::ClearCompletedLoads() {
  std::vector<int32_t> refs = std::move(fCompletedRefs);
  fCompletedRefs.clear();
  if (!fNeighbours.Tables) return;
  for (int32_t ref : refs)
    if (marketdata::TOpenedTable* table = fNeighbours.Tables->FindByID(ref)) table->SetLoadingInProgress(false);
}

void TRefreshPacketHandler::DropBatch() {
  std::unique_ptr<Batch> batch = std::move(fBatch);
  if (fRefreshPacketList) fRefreshPacketList->SetProcessingUpdates(false);
  if (!batch) return;
  batch->Decoding.reset();
  batch->Packet.reset();
  batch->Bracket.Close();
}

void TRefreshPacketHandler::FreePackets() {
  fRefreshPacketList.reset();
  // From inside a slice the packet under way ends first, as the slice goes on.
  if (!fInSlice) DropBatch();
}

void TRefreshPacketHandler::HandleRefreshPacket(TRefreshPacket& Packet) {
  PacketDecoding decoding(*this, Packet);
  while (!decoding.Done()) decoding.Decode(std::numeric_limits<int32_t>::max());
}

marketdata::TZarelMessage* TRefreshPacketHandler::BindMessage(marketdata::TZarelMessage* Message) {
  marketdata::TZarelIface* iface = Iface();
  if (iface == nullptr || Message->Market() == iface) return Message;
  marketdata::TZarelMessages* list = Message->IsTable() ? iface->Tables() : iface->Transactions();
  marketdata::TZarelMessage* found = list->FindMessage(Message->Name());
  if (found == nullptr) marketdata::RaiseZynError(kBindSource, kMessageNotFound, Message->Name(), iface->Name());
  if (Message->SecondaryMsg() != found)
    rtl::RaiseAssertion("Core\\rkZyn", 1688, rtl::AssertText("Result = Message.SecondaryMsg"));
  return found;
}

// ---- the client's hooks -----------------------------------------------------

void TClientRefreshLink::ApplyPendingPackets(TZynClient& Client) { fPackets.ApplyRefreshPackets(Client); }

void TClientRefreshLink::ContinuePendingPackets(TZynClient& Client) { fPackets.ApplyRefreshPacketsInSlices(Client); }

void TClientRefreshLink::FreePendingPackets(TZynClient&) { fPackets.FreePackets(); }

void TClientRefreshLink::QueueRefreshPacket(TZynClient& Client, std::unique_ptr<TZarelJob>& Job) {
  if (Job) fPackets.QueueRefreshPacket(Client, *Job);
}

void TClientRefreshLink::QueueRefresh(TZynClient& Client, bool Emergent) {
  if (Emergent)
    fScheduler.Refresh(Client, true);
  else
    fScheduler.RefreshIfDue(Client, Client.RefreshInterval());
}

void TClientRefreshLink::ResetSession(TZynClient& Client) { fScheduler.ResetSession(Client); }

}  // namespace connection
