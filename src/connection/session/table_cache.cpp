/*
 * Keeps a session's data on disk between connects and decides what of it may be read back. A
 * connect starts with PrepareSession, which fixes the folders and reads the cached snapshot;
 * SetMetadata then supplies the session and user ids that LoadTableList and LoadCachedTable need.
 * At a session end SetSnapshot takes the last snapshot, and SaveStore, SaveSnapshotOnly and
 * SaveTableList write the files, stamped with the same ids. TClientCacheLink drives this from the
 * client's hooks. A file that fails to read back is in general dropped, so that the data comes
 * from the trading system again.
 */
#include "connection/session/table_cache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <climits>

#include "connection/session/status_line.h"
#include "connection/library/jobs.h"
#include "connection/session/client.h"
#include "connection/library/library_consts.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/export/text_exporter.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/iface.h"
#include "marketdata/decoding/opened_tables.h"
#include "marketdata/import/trading_system_import.h"
#include "marketdata/library/zyn_error.h"
#include "rtl/code_page.h"
#include "rtl/command_line.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/safe_file.h"
#include "rtl/streams.h"
#include "rtl/xml_document.h"
#include "rtl/zlib_stream.h"
#include "table/column.h"
#include "table/record.h"
#include "table/record_pager.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/table_snapshot.h"

namespace connection {

using marketdata::EZynError;
using marketdata::TStorableTableType;
using marketdata::TZarelMessage;

namespace {

const QString kTableListSource = QStringLiteral("TZynTableCache.LoadTableList");

// The value of a key=value line, key in any letter case.
QString ParamValue(const QStringList& Params, const QString& Name) {
  // The first matching line wins. Only the key is trimmed, and the value is everything after the
  // first '=': " userid =a=b" gives "a=b" for "UserID". A missing key looks the same to the
  // callers here as an empty value.
  for (const QString& line : Params) {
    const qsizetype eq = line.indexOf(u'=');
    if (eq >= 0 && line.left(eq).trimmed().compare(Name, Qt::CaseInsensitive) == 0) return line.mid(eq + 1);
  }
  return QString();
}

QByteArray ReadWholeFile(const QString& Path) {
  QFile file(Path);
  if (!file.open(QIODevice::ReadOnly))
    throw rtl::EFOpenError(rtl::Format("Cannot open file \"%s\". %s", Path, file.errorString()));
  return file.readAll();
}

void EnsureFolder(const QString& Folder) {
  // mkpath creates missing parents too and succeeds when the folder is already there, so callers
  // need no check of their own.
  if (!QDir().mkpath(Folder))
    throw rtl::EFCreateError(rtl::Format("Cannot create folder \"%s\"", Folder));
}

bool IsUniqueSecurities(marketdata::TZarelIface* Market, TZarelMessage* Description, table::TVyxTable* Table) {
  if (!Market || !Market->SecUniqTable()) return false;
  // The table is compared as well as the description because LoadTableFromCache hands on a null
  // description.
  return Description == Market->SecUniqTable() || (Table && Table == Market->SecUniqTable()->VyxTable());
}

// Stops the indicator's operation when the scope ends.
struct IndicatorItem {
  IndicatorItem(IStatusLine* Indicator, const QString& Key, const QString& Caption, int Count)
      : fIndicator(Indicator) {
    if (fIndicator) fIndicator->Start(rtl::Format(ZynConst(Key), Caption), Count, table::icsPercent);
  }
  // Runs on a normal exit and on a throw alike, so a failed read or write does not leave the
  // operation running on the indicator.
  ~IndicatorItem() {
    if (fIndicator) fIndicator->Stop();
  }
  IStatusLine* fIndicator;
};

}  // namespace

// ---- board filter ----

void TZynCacheFilter::SetExcludedBoards(const QStringList& Boards) {
  fCacheExcludedBoards = Boards;
  // FilterRecord looks boards up with binary_search, which gives wrong answers on an unsorted
  // list. Both use the default string order, so letter case counts.
  fCacheExcludedBoards.sort();
}

void TZynCacheFilter::Prepare(TStorableTableType Scope, TZarelMessage* Description, table::TVyxTable* Table) {
  // One filter object serves every table in turn, so what the previous table left must be reset
  // before anything else, also when the filter stays off for this one.
  fBoardColumn = nullptr;
  fSomeRecordsSkipped = false;
  fDoFilter = Scope == marketdata::sttSession && !fCacheExcludedBoards.isEmpty();
  if (!fDoFilter || !Table) return;
  if (Description) {
    // A table without boards has no rows of an excluded board: it is kept whole.
    if (!Description->Flags().Contains(marketdata::mmfSecSensitive)) {
      fDoFilter = false;
      return;
    }
    // The first column with a board field name is used; later ones are not looked at.
    for (int i = 0; i < Table->Columns()->Count(); ++i) {
      auto* column = static_cast<table::TVyxColumn*>(Table->Columns()->Get(i));
      if (marketdata::IsBoardFieldName(column->Name())) {
        fBoardColumn = column;
        break;
      }
    }
  } else if (Table->Columns()->Find(QStringLiteral("SECCODE"))) {
    fBoardColumn = Table->Columns()->Find(QStringLiteral("SECBOARD"));
  }
}

void TZynCacheFilter::FilterRecord(table::TVyxTable* Sender, const table::TVyxRecord* Row, bool& Accept) {
  (void)Sender;
  if (!fDoFilter) return;
  // An active filter starts from refusal: if Prepare found no board column, no row is accepted.
  Accept = false;
  if (fBoardColumn) {
    // The row's value is trimmed before the lookup, the list's entries are not. With "AAA" and
    // "BBB" excluded, a row holding "BBB  " is found and refused, and one holding "CCC" is
    // accepted.
    const QString board = const_cast<table::TVyxRecord*>(Row)->GetDataC(fBoardColumn).ToString().trimmed();
    Accept = !std::binary_search(fCacheExcludedBoards.cbegin(), fCacheExcludedBoards.cend(), board);
  }
  // Stays set until the next Prepare; LoadCachedTable reads it once the whole file is in.
  if (!Accept) fSomeRecordsSkipped = true;
}

// ---- the cache ----

QString TProgramCacheSettings::VyxCacheFolder(const QString& UserID) {
  return foundation::SettingsManager()->VyxCacheFolder(UserID);
}

QString TProgramCacheSettings::GlobalCacheFolder(const QString& UserID) {
  return foundation::SettingsManager()->GlobalCacheFolder(UserID);
}

bool TProgramCacheSettings::CachingOn() {
  // Before a profile is read the engine's default (on) holds.
  const foundation::THBProfile* profile = foundation::HBSettings()->Profile();
  const bool cacheTables = profile ? profile->CacheTables : true;
  // The command-line switch wins over the profile: with it, caching is off even when CacheTables
  // is set.
  return cacheTables && !rtl::FindCmdLineSwitch(QStringLiteral("nosavecache"));
}

void TProgramCacheCsvFiles::ExportCsv(table::TVyxTable* Table, const QString& FileName) {
  QStringList names;
  for (int i = 0; i < Table->Columns()->Count(); ++i) {
    auto* column = static_cast<table::TVyxColumn*>(Table->Columns()->Get(i));
    // Values of calculated columns are not stored.
    if (!column->Calculated()) names << column->Name();
  }
  foundation::TVyxTextExporter exporter(Table->DefaultView(), &names);
  exporter.SetOptions(foundation::TVyxExportOptions{foundation::eoColumnNames});
  exporter.SaveToFile(FileName);
}

void TProgramCacheCsvFiles::ImportCsv(table::TVyxTable* Table, TZarelMessage*, const QString& FileName) {
  marketdata::TVyxIvraImporter importer(Table, nullptr, fIndicator);
  const auto result = importer.LoadFromFile(nullptr, FileName, QStringLiteral("???"), table::mktAnything,
                                            marketdata::imSilent, {}, {});
  // Only irFailed counts as a failure. The exception is what makes LoadCachedTable clear the table
  // and delete the CSV file, since the importer itself runs silently.
  if (result == marketdata::irFailed)
    throw EZynError(rtl::Format("Cannot load \"%s\" from cache", Table->Name()), QStringLiteral("TZynTableCache"));
}

TZynTableCache::TZynTableCache(IStatusLine* aIndicator, int32_t aSystemIndex, const QString& aEngineID,
                               const TZynCacheNeighbours& aNeighbours)
    : fIndicator(aIndicator), fSystemIndex(aSystemIndex), fEngineID(aEngineID), fNeighbours(aNeighbours) {}

TZynTableCache::~TZynTableCache() = default;

bool TZynTableCache::CachingOn() const { return fNeighbours.Settings.CachingOn(); }

// Without a description the result is only ever sttLocal or sttSession, so such a table is never
// skipped as sttNone nor kept as CSV. The prefix is matched in any letter case.
TStorableTableType TZynTableCache::Scope(TZarelMessage* Description, const QString& TableName) {
  if (Description) return Description->Storable();
  return TableName.startsWith(QStringLiteral("SYS_PKT_"), Qt::CaseInsensitive) ? marketdata::sttLocal
                                                                                : marketdata::sttSession;
}

void TZynTableCache::DeleteFile(const QString& Path) const {
  QFile::remove(Path);  // errors while deleting are ignored
}

// The two files go together because the handles only make sense beside the snapshot they were
// saved with: LoadTableList checks them against its table count. Table files are left alone.
void TZynTableCache::DeleteSnapshotFiles(const QString& Folder) const {
  const QString folder = IncludeTrailingSlash(Folder);
  DeleteFile(folder + SessionFileName(kSnapshotFilePattern, fEngineID));
  DeleteFile(folder + SessionFileName(kHandlesFilePattern, fEngineID));
}

// The returned reference is good only until the next PrepareSession or SetSnapshot, as both
// replace the object behind it.
const TZynSnapshot& TZynTableCache::PrepareSession(const QStringList& Params, bool UseCached) {
  const QString userId = ParamValue(Params, QStringLiteral("UserID"));
  const QString offlinePath = ParamValue(Params, QStringLiteral("OfflinePath"));
  // A non-empty OfflinePath is all it takes to go offline. Cached data is then used whatever
  // UseCached says, and both cache folders are the given one.
  fOfflineMode = !offlinePath.isEmpty();
  if (fOfflineMode) {
    fVyxCacheFolder = IncludeTrailingSlash(offlinePath);
    fGlobalCacheFolder = fVyxCacheFolder;
    fUseCachedData = true;
  } else {
    fVyxCacheFolder = IncludeTrailingSlash(fNeighbours.Settings.VyxCacheFolder(userId));
    fGlobalCacheFolder = IncludeTrailingSlash(fNeighbours.Settings.GlobalCacheFolder(userId));
    fUseCachedData = UseCached;
  }
  auto snapshot = std::make_unique<TZynSnapshot>();
  snapshot->fUserID = userId;
  if (fUseCachedData) {
    const QString path = fVyxCacheFolder + SessionFileName(kSnapshotFilePattern, fEngineID);
    if (QFileInfo::exists(path)) {
      try {
        const QByteArray file = ReadWholeFile(path);
        rtl::TMemoryStream stream;
        stream.WriteBuffer(file.constData(), file.size());
        // Writing left the position at the end; the header check reads from the start.
        stream.SetPosition(0);
        // The session id is taken out of the file here. The cache's own fSessionID cannot serve,
        // as it holds an earlier connect's value, or 0, until SetMetadata runs.
        snapshot->fSessionID = CheckCacheHeader(stream, 0, userId, false);
        // What follows the header is the snapshot itself. A file that holds only a header leaves
        // it empty, which is handled below like having no snapshot.
        snapshot->fSnapshot = file.mid(kCacheHeaderSize);
        snapshot->fTableCount = connection::SnapshotTableCount(snapshot->fSnapshot, snapshot->fTableCount);
      } catch (const std::exception& e) {
        // The reason is kept for the client to pass on, and the connect goes on without a
        // snapshot. Deleting the files keeps the next connect from failing on them again.
        snapshot->fReason = rtl::ExceptionMessage(e);
        snapshot->fSnapshot.clear();
        DeleteSnapshotFiles(fVyxCacheFolder);
      }
    }
  }
  if (fOfflineMode) {
    // LoadTableList skips handles at or above this count, so the largest int lets the handles of a
    // saved offline session through even when no snapshot was read.
    snapshot->fTableCount = INT_MAX;
  } else if (snapshot->fSnapshot.isEmpty()) {
    snapshot->fSessionID = 0;
    // With -1 every handle that SaveTableList can have written (-1 and up) is at or above the
    // count, so LoadTableList takes none of them.
    snapshot->fTableCount = -1;
  }
  // Must come before the move, which leaves the local pointer null.
  fSnapshotTableCount = snapshot->fTableCount;
  fSnapshot = std::move(snapshot);
  return *fSnapshot;
}

void TZynTableCache::SetMetadata(TZarelConnectJob& ConnectJob) {
  QByteArray data;
  if (const TZynMsg* msg = ConnectJob.ZarelData())
    data = QByteArray(reinterpret_cast<const char*>(msg->Data), qsizetype(msg->DataLen));
  // The bytes were copied into data above, so the job's buffer can go. SnapshotRestored tests
  // ZarelData to see whether this has already happened.
  ConnectJob.FreeZarelData();
  SetMetadata(data, ConnectJob.fServerInfo, ConnectJob.fSessionID, ConnectJob.fUserID, ConnectJob.fFirmID);
}

void TZynTableCache::SetMetadata(const QByteArray& InterfaceData, const QByteArray& ServerInfo, int32_t SessionID,
                                 const QString& UserID, const QString& FirmID) {
  fMetadata.fInterfaceData = InterfaceData;
  fMetadata.fServerInfo = ServerInfo;
  // A board choice belongs to one logon, so SetExcludedBoards has to be called after SetMetadata
  // in each connect; a list set earlier is lost here.
  fCacheFilter.ClearExcludedBoards();
  // From here on these ids are written into the saved files and compared with those of the files
  // read. Until this has run, LoadTableList would compare against an earlier logon's values.
  fSessionID = SessionID;
  fUserID = UserID;
  fFirmID = FirmID;
}

void TZynTableCache::SetSnapshot(const QByteArray& Bytes) {
  auto snapshot = std::make_unique<TZynSnapshot>();
  snapshot->fSnapshot = Bytes;
  // The ids are the cache's current ones, so SetMetadata must have run for this session.
  // fSnapshotTableCount is not touched: it keeps describing the snapshot that PrepareSession read.
  snapshot->fSessionID = fSessionID;
  snapshot->fUserID = fUserID;
  snapshot->fTableCount = connection::SnapshotTableCount(Bytes, 0);
  fSnapshot = std::move(snapshot);
}

bool TZynTableCache::SaveMetadata(const QString& Path) {
  const QString folder = IncludeTrailingSlash(Path);
  EnsureFolder(folder);
  rtl::WriteFileSafely(folder + SessionFileName(kInterfaceFilePattern, fEngineID), fMetadata.fInterfaceData);
  rtl::WriteFileSafely(folder + SessionFileName(kServInfoFilePattern, fEngineID), fMetadata.fServerInfo);
  // True is the only result; a folder that cannot be created raises instead.
  return true;
}

void TZynTableCache::WriteSnapshotFile(const QString& Folder) {
  // The header is written even when there is no snapshot. PrepareSession reads such a file back as
  // an empty snapshot.
  QByteArray bytes = CacheHeader(fSessionID, fUserID);
  if (fSnapshot) bytes += fSnapshot->fSnapshot;
  rtl::WriteFileSafely(IncludeTrailingSlash(Folder) + SessionFileName(kSnapshotFilePattern, fEngineID), bytes);
}

void TZynTableCache::SaveSnapshotOnly(bool Force) {
  // Offline mode and Force both override the caching setting.
  if (!(fOfflineMode || CachingOn() || Force)) return;
  // Online, the folder is asked for again with the user id of the logon, since PrepareSession knew
  // only the UserID parameter.
  const QString folder =
      fOfflineMode ? fVyxCacheFolder : IncludeTrailingSlash(fNeighbours.Settings.VyxCacheFolder(fUserID));
  try {
    EnsureFolder(folder);
    WriteSnapshotFile(folder);
  } catch (const rtl::Exception&) {
    // A failed save must not leave an older snapshot or handle list to be taken for this
    // session's.
    DeleteSnapshotFiles(folder);
  }
}

bool TZynTableCache::SaveStore(marketdata::TZarelIface* Market, const QString& SessionPath, const QString& LocalPath,
                               const QString& GlobalPath, bool Offline) {
  std::vector<TZynStoreTable> tables;
  if (Market && Market->Tables()) {
    for (int i = 0; i < Market->Tables()->Count(); ++i) {
      auto* description = static_cast<TZarelMessage*>(Market->Tables()->Get(i));
      if (description->VyxTable() && !IsUniqueSecurities(Market, description, description->VyxTable()))
        tables.push_back({description->VyxTable(), description});
    }
  }
  return SaveStore(tables, SessionPath, LocalPath, GlobalPath, Offline);
}

void TZynTableCache::WriteScope(const std::vector<TZynStoreTable>& Tables, TStorableTableType Scope,
                                const QString& Folder, bool Offline, QStringList& Written) {
  // SaveStore calls this once per scope with the full list, so each pass has to pick out its own
  // tables.
  for (const TZynStoreTable& entry : Tables) {
    table::TVyxTable* table = entry.Table;
    TZarelMessage* description = entry.Description;
    const QString binaryName = Folder + TableFileName(fEngineID, table->Name(), false);
    if (Scope == marketdata::sttSession && !Offline) {
      // Rows held by the table's pager count as a reason not to write the table, just like the
      // live flags below.
      const bool paged = table->Swapper() && table->Swapper()->CachedRecordsCount() > 0;
      const bool live = description && (description->Flags().Contains(marketdata::mmfUpdateable) ||
                                         description->Flags().Contains(marketdata::mmfClearOnUpdate));
      // Only static tables are kept per session: the snapshot restores the others.
      if (paged || live) {
        // An earlier save may have left a file for this table; deleting it keeps a later connect
        // from loading old rows.
        DeleteFile(binaryName);
        continue;
      }
    }
    TStorableTableType scope = TZynTableCache::Scope(description, table->Name());
    // A saved offline session keeps every table, each once, in its own scope's folder.
    if (Offline && scope == marketdata::sttNone) scope = marketdata::sttSession;
    // An unmodified table is passed over without touching its file, so the copy from an earlier
    // save stays in use; an offline save writes it regardless. Tables of another system are left
    // to that system's cache, while one without a description passes the index test.
    if (scope != Scope || table->Name().startsWith(QStringLiteral("ENUM_")) ||
        !(table->Modified() || Offline) || (description && description->SystemIndex() != fSystemIndex))
      continue;
    IndicatorItem item(fIndicator, QStringLiteral("CachingTable"), table->Caption(), table->Records()->Count());
    if (Scope == marketdata::sttGlobal) {
      const QString csvName = Folder + TableFileName(fEngineID, table->Name(), true);
      // Recorded before the export starts, so that SaveStore can also delete a file whose writing
      // broke off halfway.
      Written << csvName;
      fNeighbours.Csv.ExportCsv(table, csvName);
      // LoadCachedTable falls back to the binary file when there is no CSV, so an old one left
      // here could bring back outdated rows.
      DeleteFile(binaryName);
    } else {
      Written << binaryName;
      // Made whole in memory first: the file on disk is replaced in one step.
      rtl::TMemoryStream stream;
      WriteTableFile(stream, table, fSessionID, fUserID);
      // fromRawData does not copy: the array points into the stream's memory, so the stream must
      // stay alive and unchanged during the write.
      rtl::WriteFileSafely(binaryName, QByteArray::fromRawData(static_cast<const char*>(stream.Memory()),
                                                               qsizetype(stream.Size())));
    }
  }
}

bool TZynTableCache::SaveStore(const std::vector<TZynStoreTable>& Tables, const QString& SessionPath,
                               const QString& LocalPath, const QString& GlobalPath, bool Offline) {
  const QString sessionPath = IncludeTrailingSlash(SessionPath);
  QStringList written;
  try {
    // Thrown rather than returned so that the handler below runs: saving with caching off also
    // removes the session's table files and snapshot. An offline save ignores the setting.
    if (!Offline && !CachingOn()) throw EZynError(QStringLiteral("Caching turned off!"), QStringLiteral("SaveStore"));
    EnsureFolder(sessionPath);
    WriteScope(Tables, marketdata::sttSession, sessionPath, Offline, written);
    // An empty local or global path leaves that scope out of the save; the session folder is
    // always needed.
    if (!LocalPath.isEmpty()) {
      EnsureFolder(IncludeTrailingSlash(LocalPath));
      WriteScope(Tables, marketdata::sttLocal, IncludeTrailingSlash(LocalPath), Offline, written);
    }
    if (!GlobalPath.isEmpty()) {
      EnsureFolder(IncludeTrailingSlash(GlobalPath));
      WriteScope(Tables, marketdata::sttGlobal, IncludeTrailingSlash(GlobalPath), Offline, written);
    }
    const bool hasSnapshot = fSnapshot && !fSnapshot->fSnapshot.isEmpty();
    if (hasSnapshot) {
      try {
        WriteSnapshotFile(sessionPath);
      } catch (const rtl::Exception&) {
        // A snapshot that cannot be written costs only the snapshot and handles; the tables
        // already written stay and the save still returns true.
        DeleteSnapshotFiles(sessionPath);
      }
    } else if (Offline) {
      // An offline session gets its file even without a snapshot, then holding just the header. A
      // failure here is not caught locally and fails the whole save.
      WriteSnapshotFile(sessionPath);
    } else {
      // With nothing to save, an earlier session's snapshot must not survive beside the new
      // tables.
      DeleteSnapshotFiles(sessionPath);
    }
    return true;
  } catch (const std::exception& e) {
    // A later connect must never read a partial cache.
    for (const TZynStoreTable& entry : Tables)
      if (Scope(entry.Description, entry.Table->Name()) == marketdata::sttSession &&
          (!entry.Description || entry.Description->SystemIndex() == fSystemIndex))
        DeleteFile(sessionPath + TableFileName(fEngineID, entry.Table->Name(), false));
    // Covers the local and global folders too, but only files this call had begun; those passed
    // over as unmodified stay. The loop above is wider: it also removes session files that this
    // call never wrote.
    for (const QString& file : written) DeleteFile(file);
    DeleteSnapshotFiles(sessionPath);
    if (Offline) fNeighbours.Errors.ShowError(rtl::ExceptionMessage(e));
    return false;
  }
}

// Call it after SaveStore when both use one folder: an online SaveStore without a snapshot deletes
// the handles file along with the snapshot.
void TZynTableCache::SaveTableList(marketdata::TTableList& OpenedTables, const QString& Folder, bool Offline) {
  const QString folder = IncludeTrailingSlash(Folder);
  try {
    EnsureFolder(folder);
    TZynHandles handles;
    handles.Session = fSessionID;
    handles.UserId = fUserID;
    handles.FirmId = fFirmID;
    for (int i = 0; i < OpenedTables.Count(); ++i) {
      marketdata::TOpenedTable* opened = OpenedTables.GetTable(i);
      TZarelMessage* description = opened->Message();
      // Kept are tables of this system that are not closed and whose handle is -1 or higher.
      // Tables with scope sttNone are listed only in an offline save.
      if (!description || description->SystemIndex() != fSystemIndex || opened->Handle() < -1 ||
          opened->Status() == marketdata::tosClosed || !description->IsHbTable() ||
          !(description->Storable() != marketdata::sttNone || Offline))
        continue;
      handles.Tables.push_back({opened->TableName(), opened->Params(), opened->QuvoParams(), opened->Handle()});
    }
    rtl::WriteFileSafely(folder + SessionFileName(kHandlesFilePattern, fEngineID), WriteHandles(handles));
  } catch (const rtl::Exception&) {
    DeleteSnapshotFiles(folder);
  }
}

void TZynTableCache::LoadTableList(marketdata::TTableList& OpenedTables, marketdata::TZarelIface* Market) {
  // Only the cache of system 0 expects the list to be empty; for another index it may already hold
  // opened tables.
  if (fSystemIndex == 0)
    VYX_ASSERT(OpenedTables.Count() == 0, "OpenedTables.Count = 0");
  const QString path = fVyxCacheFolder + SessionFileName(kHandlesFilePattern, fEngineID);
  if (!QFileInfo::exists(path)) return;
  bool valid = false;
  const TZynHandles handles = ReadHandles(ReadWholeFile(path), &valid);
  // An unreadable list is ignored quietly, whereas a readable one of another session or user
  // raises, which SnapshotRestored turns into a reason and a deletion of the files.
  if (!valid) return;
  if (handles.Session != fSessionID)
    throw EZynError::CreateFmt(QString::fromLatin1(kCacheSessionChanged), {handles.Session, fSessionID}, kTableListSource);
  if (handles.UserId != fUserID)
    throw EZynError::CreateFmt(QString::fromLatin1(kCacheUserChanged), {handles.UserId, fUserID}, kTableListSource);
  if (!Market || !Market->Tables()) return;
  for (const TZynCachedHandle& cached : handles.Tables) {
    // Handles count from 0 within the restored snapshot. With a count of 5, handles -1 to 4 are
    // taken and 5 is skipped.
    if (cached.Handle >= fSnapshotTableCount) continue;
    auto* description = static_cast<TZarelMessage*>(Market->Tables()->Find(cached.Name));
    // The description may have changed since the list was saved, so each name is checked against
    // the present interface.
    if (!description || !description->IsHbTable() || description->Storable() == marketdata::sttNone) continue;
    marketdata::TOpenedTable* opened = OpenedTables.Find(cached.Name, cached.Params);
    if (opened) {
      // An entry that is already in the list is reused instead of added twice, and is expected to
      // be untouched so far.
      VYX_ASSERT(opened->Message() == description && opened->Status() == marketdata::tosNew,
                 "Table.Message = Msg and Table.Status = tosNew");
    } else {
      opened = OpenedTables.Add(cached.Name, description->CheckInputParams(cached.Params, false),
                                description->CheckInputParams(cached.QuvoParams, false), description);
    }
    opened->SetHandle(cached.Handle);
    opened->SetTimeStamp(0);
    opened->SetStatus(marketdata::tosOffline);
  }
}

bool TZynTableCache::LoadCachedTable(marketdata::TZarelIface* Market, TZarelMessage* Description,
                                     table::TVyxTable* Table) {
  if (!Table || Table->Options().Contains(table::mtoOnceLoaded) || IsUniqueSecurities(Market, Description, Table))
    return false;
  auto options = Table->Options();
  // Set before the attempt, so each table gets one try: a missing or refused file is not looked
  // for again, even where the scope is sttNone.
  options.Include(table::mtoOnceLoaded);
  Table->SetOptions(options);

  const TStorableTableType scope = Scope(Description, Table->Name());
  QString folder;
  switch (scope) {
    case marketdata::sttNone:
      return false;
    case marketdata::sttSession:
      // Only session tables depend on the choice to use cached data; local and global ones are
      // loaded either way.
      if (!fUseCachedData) return false;
      folder = fVyxCacheFolder;
      break;
    case marketdata::sttLocal:
      folder = fVyxCacheFolder;
      break;
    case marketdata::sttGlobal:
      folder = fGlobalCacheFolder;
      break;
  }
  // The folders are empty until PrepareSession has run.
  if (folder.isEmpty()) return false;
  const QString binaryName = folder + TableFileName(fEngineID, Table->Name(), false);
  const QString csvName = folder + TableFileName(fEngineID, Table->Name(), true);
  // A global table prefers its CSV file and falls back to a binary one; the other scopes use only
  // the binary file.
  const bool csv = scope == marketdata::sttGlobal && QFileInfo::exists(csvName);
  if (!csv && !QFileInfo::exists(binaryName)) return false;

  IndicatorItem item(fIndicator, QStringLiteral("LoadingCachedTable"), Table->Caption(), 0);
  // Has to precede the read, since it also resets the flag tested afterwards. For local and global
  // tables it turns the filter off, so the CSV import needs none.
  fCacheFilter.Prepare(scope, Description, Table);
  try {
    if (csv) {
      fNeighbours.Csv.ImportCsv(Table, Description, csvName);
    } else {
      rtl::TFileStream stream(binaryName, rtl::fmOpenRead);
      ReadTableFile(stream, Table, fSessionID, fUserID, scope != marketdata::sttGlobal,
                    fCacheFilter.Active() ? table::TVyxFilterRecordEvent(&fCacheFilter, &TZynCacheFilter::FilterRecord)
                                          : table::TVyxFilterRecordEvent());
    }
  } catch (const std::exception& e) {
    // A damaged or foreign file is never used, and goes: the table is loaded
    // from the trading system and cached afresh.
    fLastRefusal = rtl::ExceptionMessage(e);
    // The read may have failed midway, so rows already added are removed.
    Table->Clear();
    DeleteFile(csv ? csvName : binaryName);
    return false;
  }
  // The table now differs from its file. Marking it modified is what lets WriteScope write it
  // again at the next save.
  if (fCacheFilter.SomeRecordsSkipped()) Table->SetModified(true);
  // Description is null when the call came through LoadTableFromCache.
  if (OnTableLoaded) OnTableLoaded(this, Description);
  return true;
}

bool TZynTableCache::LoadTableFromCache(marketdata::TZarelIface* Market, TZarelMessage* Description,
                                        table::TVyxTable* Table) {
  (void)Description;
  if (!Table) return false;
  for (int i = 0; i < Table->Columns()->Count(); ++i) {
    auto* column = static_cast<table::TVyxColumn*>(Table->Columns()->Get(i));
    if (!column->IsLookupKey()) continue;
    // Master tables must therefore be loaded first. Marking the table as loaded makes this final:
    // a later LoadCachedTable returns at once, even if the master has rows by then.
    if (!column->MasterTable() || column->MasterTable()->Records()->Count() == 0) {
      auto options = Table->Options();
      options.Include(table::mtoOnceLoaded);
      Table->SetOptions(options);
      return false;
    }
  }
  // With a null description the scope follows from the table's name alone, and the board filter
  // goes by the SECCODE and SECBOARD columns.
  return LoadCachedTable(Market, nullptr, Table);
}

// ---- the client's hooks ----

void TClientCacheLink::PrepareSession(TZynClient&, const QStringList& Params, bool UseCachedData,
                                      int32_t& SessionId, QByteArray& Snapshot, QString& Reason) {
  const TZynSnapshot& snapshot = fCache.PrepareSession(Params, UseCachedData);
  SessionId = snapshot.fSessionID;
  Snapshot = snapshot.fSnapshot;
  Reason = snapshot.fReason;
}

void TClientCacheLink::SnapshotRestored(TZynClient& Client, TZarelConnectJob& Job) {
  // The store was built before this: the metadata may take the description
  // now, unless the store's creation took it already.
  if (Job.ZarelData()) fCache.SetMetadata(Job);
  // The handles are taken on the first connect only. The metadata must be set by now, because the
  // cached ids are compared with those of this logon.
  if (Job.fSnapshotRestored == srrSuccess && Client.ConnectCount() == 1) {
    try {
      LoadTableList(Client);
    } catch (const EZynError& e) {
      // Handles of another session or user: the session starts afresh.
      if (!Job.fReason.isEmpty()) Job.fReason += u'\n';
      Job.fReason += e.Message();
      fCache.DeleteSnapshotFiles(fCache.VyxCacheFolder());
    }
  } else if (Job.fSnapshotRestored == srrFailed && Job.ErrorCode() != -2 && Job.ErrorCode() != -19) {
    // After error codes -2 and -19 the files are kept for another connect; other failed restores
    // drop them.
    fCache.DeleteSnapshotFiles(fCache.VyxCacheFolder());
  } else if (Job.fSnapshotRestored == srrNone && !Job.Snapshot().isEmpty()) {
    // The cached snapshot belongs to a session that is gone.
    fCache.DeleteSnapshotFiles(fCache.VyxCacheFolder());
  }
}

void TClientCacheLink::SaveSession(TZynClient& Client, bool Snapshot) {
  // Without a thread the cache keeps the snapshot it already has, and that one is saved.
  if (Client.Thread()) fCache.SetSnapshot(Client.Thread()->LastSnapshot());
  // The principal saves its whole store, where SaveStore itself checks the caching setting. Other
  // clients save just the snapshot, and the Snapshot argument forces that even with caching off.
  if (Client.IsPrincipal())
    SaveStore(Client);
  else if (Snapshot || fCache.CachingOn())
    fCache.SaveSnapshotOnly(Snapshot);
}

void TClientCacheLink::SaveStore(TZynClient&) {
  const QString folder = fCache.VyxCacheFolder();
  // With an empty table list only the snapshot file is written or, when there is none or caching
  // is off, deleted together with the handles.
  fCache.SaveStore(std::vector<TZynStoreTable>{}, folder, folder, fCache.GlobalCacheFolder(), false);
}

}  // namespace connection
