// The per-connection road into the client library: which library file to load
// for a job, the calls with their fallbacks between library versions, the time
// spent inside the library, the statistics of the last closed connection, and
// the texts of result codes. Texts cross the boundary as Windows-1251.
// Threading: every operation runs on the connection's worker thread, except
// ConnectionStatsText and ErrorText, which the user-interface thread calls too;
// they hold the guard that loading and unloading hold, so the library is never
// unloaded under them.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "connection/library/jobs.h"
#include "connection/library/library_api.h"
#include "foundation/settings/connection_profiles.h"

namespace marketdata {
class TZarelMessage;
}

namespace connection {

class TIvraBridge {
public:
  using TMicroClock = std::function<int64_t()>;

  // ProgramFolder ends with "/"; the clock gives wall-clock microseconds (the
  // system's when none is given).
  explicit TIvraBridge(QString ProgramFolder, TMicroClock WallClock = {});
  ~TIvraBridge();
  TIvraBridge(const TIvraBridge&) = delete;
  TIvraBridge& operator=(const TIvraBridge&) = delete;

  // Loads the library the job needs; false when that failed, the job then
  // failed with -34.
  bool LoadZynApi(TZarelJob* Job);
  void UnloadApi();
  bool HasAddOn(int Capability) const;
  bool Loaded() const { return fZynApi != nullptr; }
  TZynApi* ZynApi() const { return fZynApi.get(); }
  foundation::TZynSrlDllType DllKind() const { return fDllKind; }
  bool OfflineMode() const { return fOfflineMode; }
  // The connection index; negative while no connection is open.
  TZynResult Handle() const { return fHandle.load(); }
  // Microseconds spent inside the library since the bridge was made.
  int64_t ExecTime() const { return fExecTime.load(); }
  const TZynConnStats& DeathStats() const { return fDeathStats; }

  QString GetVersion();
  QString ErrorText(TZynResult Code);
  // Reply is the library's logon reply list, or none.
  TZynResult Connect(const QString& Params, QString& ErrorMsg, const TZynExecTransResult*& Reply);
  TZynResult Disconnect(QString& ErrorMsg);
  TZynResult ConnectionStats(TZynConnStats& Stats);
  TZynResult ConnectionStatsText(TZynConnStats& Stats, QString& Text);
  TZynResult GetServInfo(QByteArray& ServInfo);
  TZynResult GetExtData(const QString& DataSetName, const QString& ExtFileName, TZynMsg*& Msg);
  TZynResult GetExtDataRange(const QString& DataSetName, const QString& ExtFileName, uint32_t DataOffset,
                             uint32_t DataSize, TZynMsg*& Msg);
  TZynResult Structure(int32_t& Version, TZynMsg*& Msg);
  TZynResult GetSnapshot(QByteArray& Snapshot);
  TZynResult SetSnapshot(const QByteArray& Snapshot, QString& ErrorMsg);
  // Whether the connection is alive after a call that returned LastCode.
  bool ConnectionStatus(TZynResult LastCode);
  TZynResult ConnectionCerts(TZynConnCertificate* MyCert, TZynConnCertificate* ServerCert);
  TZynResult SelectBoards(const QString& BoardList, QString& ResultMsg);
  TZynResult ExecTrans(const QString& TransName, const QString& Params, const marketdata::TZarelMessage* Transaction,
                       QString& ResultMsg, std::unique_ptr<TZarelExecuteReplies>& Replies);
  TZynResult OpenTable(const QString& TableName, const QString& Params, bool Complete, TZynMsg*& Msg);
  // Adds each pair in order and stops at the first refusal, which it returns;
  // a table answered -13 is passed over, and -13 is returned when nothing
  // else failed. Added counts the pairs added.
  TZynResult AddTables(const std::vector<TRefreshInfo>& Tables, int& Added);
  TZynResult Refresh(TZynMsg*& Msg);
  TZynResult CloseTable(int32_t HTable);
  void ResetStats();

private:
  // Runs one library call and adds its duration to fExecTime.
  template <class F>
  auto Timed(F&& Call) -> decltype(Call());
  TZynResult StatsCall(TZynConnStats& Stats);

  QString fProgramFolder;
  TMicroClock fWallClock;
  std::unique_ptr<TZynApi> fZynApi;
  foundation::TZynSrlDllType fDllKind = foundation::dllLocal;
  mutable std::recursive_mutex fZynApiGuard;
  std::atomic<TZynResult> fHandle{-1};
  std::atomic<int64_t> fExecTime{0};
  bool fOfflineMode = false;
  TZynConnStats fDeathStats{};
};

}  // namespace connection
