// The session cache on disk: the trading system's snapshot of a session, the
// handles of the tables that were open, the interface description and server
// information of the last connect, and the in-memory tables as binary table
// files (or CSV files for the global ones). The same files in a folder of the
// user's choice form a saved offline session.
// This header is the one owner of every cache file's bytes: the 16-byte cache
// header, "Snapshot%s.bin", "Handles%s.bin" and the binary table file.
// Threading: user-interface thread only; the worker sees the snapshot bytes
// only through the connect job, built before the job is queued.
// A cache file that cannot be read or does not match the session is never
// used: the reason is kept and the session's snapshot files are deleted.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "connection/session/client_neighbours.h"
#include "connection/session/table_cache_files.h"
#include "marketdata/description/message.h"
#include "table/table_fwd.h"

namespace rtl {
class TStream;
}
namespace marketdata {
class TTableList;
class TZarelIface;
class TZarelMessage;
}  // namespace marketdata

namespace connection {

class IStatusLine;
class TZarelConnectJob;
class TZynClient;

// The session's snapshot as the library gave it, with why cached data was
// not used when it was not.
class TZynSnapshot {
public:
  QByteArray fSnapshot;
  int32_t fSessionID = 0;
  QString fUserID;
  int32_t fTableCount = 0;
  QString fReason;
};

// The interface description (without its 4-byte length) and the server
// information of the last connect.
class TZynMetadata {
public:
  QByteArray fInterfaceData;
  QByteArray fServerInfo;
};

// Drops rows of boards the user did not choose while a session table is read.
class TZynCacheFilter {
public:
  // Called after a board selection that excludes boards; an empty list turns the filter off.
  void SetExcludedBoards(const QStringList& Boards);
  void ClearExcludedBoards() { fCacheExcludedBoards.clear(); }
  // Prepares for one table: active only for scope 1 with an excluded list,
  // and not for a description that is not security-sensitive (such a table is
  // loaded whole); the board column is the description's board field, or for
  // a table without description with a SECCODE column its SECBOARD column.
  void Prepare(marketdata::TStorableTableType Scope, marketdata::TZarelMessage* Description, table::TVyxTable* Table);
  void FilterRecord(table::TVyxTable* Sender, const table::TVyxRecord* Row, bool& Accept);
  bool Active() const { return fDoFilter; }
  bool SomeRecordsSkipped() const { return fSomeRecordsSkipped; }
  const QStringList& ExcludedBoards() const { return fCacheExcludedBoards; }

private:
  table::TVyxColumn* fBoardColumn = nullptr;
  bool fSomeRecordsSkipped = false;
  QStringList fCacheExcludedBoards;  // sorted
  bool fDoFilter = false;
};

// The cache's neighbours, given whole when it is made.

// The program's settings as the cache reads them.
class ICacheSettings {
public:
  virtual ~ICacheSettings() = default;
  // The user's table cache folder and global cache folder.
  virtual QString VyxCacheFolder(const QString& UserID) = 0;
  virtual QString GlobalCacheFolder(const QString& UserID) = 0;
  // CacheTables is set and "nosavecache" is not on the command line.
  virtual bool CachingOn() = 0;
};

// The installed settings manager's folders; the profile's CacheTables (on
// before a profile is read) and the command line.
class TProgramCacheSettings : public ICacheSettings {
public:
  QString VyxCacheFolder(const QString& UserID) override;
  QString GlobalCacheFolder(const QString& UserID) override;
  bool CachingOn() override;
};

// A global (scope-3) table as a CSV file and back.
class ICacheCsvFiles {
public:
  virtual ~ICacheCsvFiles() = default;
  virtual void ExportCsv(table::TVyxTable* Table, const QString& FileName) = 0;
  // Raises when the file cannot be loaded.
  virtual void ImportCsv(table::TVyxTable* Table, marketdata::TZarelMessage* Description, const QString& FileName) = 0;
};

// The text exporter (every column that is not calculated, with the column
// names) and the trading-system importer, silent, progress on Indicator.
class TProgramCacheCsvFiles : public ICacheCsvFiles {
public:
  explicit TProgramCacheCsvFiles(IStatusLine* Indicator) : fIndicator(Indicator) {}
  void ExportCsv(table::TVyxTable* Table, const QString& FileName) override;
  void ImportCsv(table::TVyxTable* Table, marketdata::TZarelMessage* Description, const QString& FileName) override;

private:
  IStatusLine* fIndicator;
};

// Where a failed offline save is reported.
class ICacheErrors {
public:
  virtual ~ICacheErrors() = default;
  virtual void ShowError(const QString& Message) = 0;
};

// Reports nothing. The session has no dialog for a failed offline save yet:
// the window that offers the offline save will give its own ICacheErrors.
class TUnshownCacheErrors : public ICacheErrors {
public:
  void ShowError(const QString&) override {}
};

struct TZynCacheNeighbours {
  ICacheSettings& Settings;
  ICacheCsvFiles& Csv;
  ICacheErrors& Errors;
};

// One table of a store as the cache sees it: the in-memory table and its
// description (null for a table the interface does not describe).
struct TZynStoreTable {
  table::TVyxTable* Table = nullptr;
  marketdata::TZarelMessage* Description = nullptr;
};

class TZynTableCache {
public:
  using TTableLoadedEvent = std::function<void(TZynTableCache* Sender, marketdata::TZarelMessage* Table)>;

  // The neighbours must outlive the cache.
  TZynTableCache(IStatusLine* aIndicator, int32_t aSystemIndex, const QString& aEngineID,
                 const TZynCacheNeighbours& aNeighbours);
  ~TZynTableCache();
  TZynTableCache(const TZynTableCache&) = delete;
  TZynTableCache& operator=(const TZynTableCache&) = delete;

  // Before every connect: folders, offline mode and the cached snapshot.
  // Params are key=value lines ("UserID", "OfflinePath").
  const TZynSnapshot& PrepareSession(const QStringList& Params, bool UseCached);
  // After the interface description was read: takes the job's buffer (the
  // job's own is cleared), the server information and the logon data.
  void SetMetadata(TZarelConnectJob& ConnectJob);
  void SetMetadata(const QByteArray& InterfaceData, const QByteArray& ServerInfo, int32_t SessionID,
                   const QString& UserID, const QString& FirmID);
  // At a session end: the worker's last snapshot becomes the cached one.
  void SetSnapshot(const QByteArray& Bytes);
  bool SaveMetadata(const QString& Path);
  // Writes the store's tables of each scope to its folder and the snapshot
  // file; False after any failure, having deleted what the save may have left.
  bool SaveStore(marketdata::TZarelIface* Market, const QString& SessionPath, const QString& LocalPath,
                 const QString& GlobalPath, bool Offline);
  bool SaveStore(const std::vector<TZynStoreTable>& Tables, const QString& SessionPath, const QString& LocalPath,
                 const QString& GlobalPath, bool Offline);
  void SaveTableList(marketdata::TTableList& OpenedTables, const QString& Folder, bool Offline);
  // Takes the cached handles as offline opened tables. Raises EZynError when
  // the handles are of another session or user.
  void LoadTableList(marketdata::TTableList& OpenedTables, marketdata::TZarelIface* Market);
  void SaveSnapshotOnly(bool Force);
  // Loads one table from its cache file; True when a file was loaded.
  bool LoadCachedTable(marketdata::TZarelIface* Market, marketdata::TZarelMessage* Description,
                       table::TVyxTable* Table);
  // Loads the table only when every lookup-key column refers to a table with
  // rows; otherwise only marks it loaded.
  bool LoadTableFromCache(marketdata::TZarelIface* Market, marketdata::TZarelMessage* Description,
                          table::TVyxTable* Table);
  void DeleteSnapshotFiles(const QString& Folder) const;

  // The scope of a table: its description's, else sttLocal for "SYS_PKT_..." and sttSession.
  static marketdata::TStorableTableType Scope(marketdata::TZarelMessage* Description, const QString& TableName);

  bool OfflineMode() const { return fOfflineMode; }
  const QString& VyxCacheFolder() const { return fVyxCacheFolder; }
  const QString& GlobalCacheFolder() const { return fGlobalCacheFolder; }
  bool UseCachedData() const { return fUseCachedData; }
  int32_t SessionID() const { return fSessionID; }
  const QString& UserID() const { return fUserID; }
  const QString& FirmID() const { return fFirmID; }
  int32_t SnapshotTableCount() const { return fSnapshotTableCount; }
  const TZynSnapshot* Snapshot() const { return fSnapshot.get(); }
  const TZynMetadata& Metadata() const { return fMetadata; }
  TZynCacheFilter& CacheFilter() { return fCacheFilter; }
  const QString& EngineID() const { return fEngineID; }
  int32_t SystemIndex() const { return fSystemIndex; }
  bool CachingOn() const;
  // Why the last cached table file was refused.
  const QString& LastRefusal() const { return fLastRefusal; }

  TTableLoadedEvent OnTableLoaded;

private:
  void WriteSnapshotFile(const QString& Folder);
  void WriteScope(const std::vector<TZynStoreTable>& Tables, marketdata::TStorableTableType Scope,
                  const QString& Folder, bool Offline, QStringList& Written);
  void DeleteFile(const QString& Path) const;

  bool fOfflineMode = false;
  QString fVyxCacheFolder;
  QString fGlobalCacheFolder;
  bool fUseCachedData = false;
  int32_t fSessionID = 0;
  QString fUserID, fFirmID;
  int32_t fSnapshotTableCount = -1;
  std::unique_ptr<TZynSnapshot> fSnapshot;
  TZynMetadata fMetadata;
  TZynCacheFilter fCacheFilter;
  IStatusLine* fIndicator;
  int32_t fSystemIndex;
  QString fEngineID;
  TZynCacheNeighbours fNeighbours;
  QString fLastRefusal;
};

// A client's cache neighbour over its table cache: whether there is a cache,
// preparing a connect, offline mode, what a restored snapshot means, saving
// the ended session. The session's tables are the executor's part: a
// composer with an executor derives and supplies LoadTableList (take the
// cached handles; none are taken here) and may supply SaveStore (save the
// principal's whole session; here the cache's own files without tables).
// The cache must outlive the link.
class TClientCacheLink : public IClientCache {
public:
  explicit TClientCacheLink(TZynTableCache& Cache) : fCache(Cache) {}
  bool HasTableCache() override { return true; }
  void PrepareSession(TZynClient& Client, const QStringList& Params, bool UseCachedData, int32_t& SessionId,
                      QByteArray& Snapshot, QString& Reason) override;
  void SnapshotRestored(TZynClient& Client, TZarelConnectJob& Job) override;
  void SaveSession(TZynClient& Client, bool Snapshot) override;
  bool OfflineMode() override { return fCache.OfflineMode(); }

protected:
  virtual void LoadTableList(TZynClient&) {}
  virtual void SaveStore(TZynClient& Client);

  TZynTableCache& fCache;
};

}  // namespace connection
