#include "connection/session/refresh_packets.h"

#include <algorithm>
#include <cstring>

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
  if (allDataGot && fNeighbours.Tables) {
    if (Job.JobType() == mjtLoadTable) {
      auto& load = static_cast<TZarelLoadTableJob&>(Job);
      const QString name = load.ZarelMsg() ? load.ZarelMsg()->Name() : load.MessageName();
      if (marketdata::TOpenedTable* table = fNeighbours.Tables->Find(name, Job.ParamString()))
        table->SetLoadingInProgress(false);
    } else if (Job.JobType() == mjtRefresh) {
      for (const TRefreshInfo& info : static_cast<TZarelRefreshJob&>(Job).Packet())
        if (marketdata::TOpenedTable* table = fNeighbours.Tables->FindByID(info.Ref)) table->SetLoadingInProgress(false);
    }
  }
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

TRefreshPacketHandler::TRefreshPacketHandler(const TRefreshPacketNeighbours& Neighbours) : fNeighbours(Neighbours) {}

TRefreshPacketHandler::~TRefreshPacketHandler() = default;

void TRefreshPacketHandler::QueueRefreshPacket(TZynClient& Client, TZarelJob& Job) {
  const bool allDataGot = fNeighbours.Bookkeeping.RefreshDone(Client, Job);
  if (!fRefreshPacketList) fRefreshPacketList = std::make_unique<TRefreshPacketList>();
  // A job without a buffer brings nothing to decode.
  if (const TZynMsg* data = Job.ZarelData()) {
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(data->DataLen) + 4);
    Job.FreeZarelData();
    fRefreshPacketList->Add(std::make_unique<TRefreshPacket>(std::move(bytes), allDataGot));
  }
  if (allDataGot || fRefreshPacketList->Size() > kApplyPacketsAbove) ApplyRefreshPackets(Client);
}

void TRefreshPacketHandler::ApplyRefreshPackets(TZynClient& Client) {
  if (!fRefreshPacketList || fRefreshPacketList->Count() == 0 || fRefreshPacketList->ProcessingUpdates() ||
      Client.FatalError())
    return;
  fRefreshPacketList->SetProcessingUpdates(true);
  marketdata::TParsingBracket parsing(Iface(), Client.Thread());
  auto done = rtl::ScopeGuard([this] {
    // A connect may have freed the list meanwhile.
    if (fRefreshPacketList) fRefreshPacketList->SetProcessingUpdates(false);
  });
  while (fRefreshPacketList && fRefreshPacketList->Count() > 0) {
    std::unique_ptr<TRefreshPacket> packet = fRefreshPacketList->Extract(0);
    HandleRefreshPacket(*packet);
  }
}

void TRefreshPacketHandler::HandleRefreshPacket(TRefreshPacket& Packet) {
  marketdata::TZarelIface* iface = Iface();
  const QByteArray& bytes = Packet.ZarelData();
  int64_t largest = -1;
  marketdata::TZarelMessage* largestMessage = nullptr;
  marketdata::ReadRefreshPacket(
      bytes.constData(), bytes.size(), fNeighbours.Tables, iface ? iface->Name() : QString(),
      [&](marketdata::TOpenedTable& Table, const char*& Cursor, const char* End) {
        marketdata::TZarelMessage* message = BindMessage(Table.Message());
        message->SetReference(&Table);
        const char* before = Cursor;
        marketdata::TDataDecoder::ParseData(message, Cursor, End, 0);
        if (Cursor - before > largest) {
          largest = Cursor - before;
          largestMessage = message;
        }
        Table.SetLoadingInProgress(!Packet.AllDataGot());
      });
  fNeighbours.Client.RecordRefreshPacket(Packet.AllDataGot(), largestMessage ? largestMessage->VyxTable() : nullptr);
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
