// The session cache: the exact bytes of the cache header, the snapshot file,
// the handles document and the binary table files; which tables a save
// writes and deletes; the checks that keep a foreign or damaged cache from
// being used; and whole sessions against the simulated library.
#include "connection/session/table_cache.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <atomic>
#include <thread>

#include "connection/client_hooks_helpers.h"
#include "connection/session/client.h"
#include "connection/library/job_runner.h"
#include "connection/core_application_helpers.h"
#include "foundation/settings/engine_settings.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/interface_buffer.h"
#include "marketdata/description/message.h"
#include "marketdata/decoding/opened_tables.h"
#include "marketdata/library/zyn_error.h"
#include "rtl/command_line.h"
#include "rtl/exceptions.h"
#include "rtl/safe_file.h"
#include "rtl/scope_guard.h"
#include "rtl/streams.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "connection/sim_library_helpers.h"

using namespace connection;
using table::TVyxStore;
using table::TVyxTable;
using table::VyxPtr;

namespace {

// Exercises TZynTableCache at three depths. The free functions for headers, file names, handles
// and table streams are compared with literal bytes and texts. CacheFixture then puts a real cache
// over a temporary folder: PrepareSession reads an earlier snapshot, SetMetadata fixes the
// session, user and firm that files are stamped with and checked against, SetSnapshot supplies the
// bytes, and SaveStore and LoadCachedTable move tables to disk and back. Finally simcache::Session
// ties a cache to a client and its worker thread, so that connecting and disconnecting drive the
// same calls. A loaded table is marked as such, so tests clear its options before loading it
// again.
QByteArray ReadFile(const QString& Path) {
  QFile f(Path);
  // A missing file and an empty one both give an empty array, so tests for which the difference
  // matters ask QFile::exists.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& Path, const QByteArray& Bytes) {
  QDir().mkpath(QFileInfo(Path).absolutePath());
  QFile f(Path);
  // A failed ASSERT returns from this helper and marks the test as failed, but the calling test
  // carries on.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(Bytes);
}

QByteArray Contents(rtl::TMemoryStream& S) {
  // Copies the whole stream from its start, wherever its position stands, and the copy outlives
  // the stream.
  return QByteArray(static_cast<const char*>(S.Memory()), qsizetype(S.Size()));
}

void Fill(rtl::TMemoryStream& S, const QByteArray& Bytes) {
  S.Clear();
  S.WriteBuffer(Bytes.constData(), Bytes.size());
  // Writing leaves the position at the end, and the reader under test has to begin at the header.
  S.SetPosition(0);
}

// Turns a throw into a value that a table of cases can compare: the exception's text, or "no
// error" when F returns. An exception of another type passes through and fails the test.
QString ErrorOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const rtl::Exception& e) {
    return e.Message();
  }
  return QStringLiteral("no error");
}

// A cache over a temporary folder; caching is on unless the test turns it off.
struct CacheFixture {
  // Neighbours() is called while cache is being initialised and hands out settings, csv and
  // errors. That works because those members are declared, and so constructed, before cache.
  explicit CacheFixture(const QString& Engine = QStringLiteral("HB"), int32_t SystemIndex = 0)
      : cache(nullptr, SystemIndex, Engine, Neighbours()) {}

  // The folders under the temporary folder; caching as cachingOn says.
  struct Settings : TProgramCacheSettings {
    explicit Settings(CacheFixture& F) : f(F) {}
    // Returned without a closing slash; the cache adds one, which is why its VyxCacheFolder() can
    // be compared with Session().
    QString VyxCacheFolder(const QString& User) override { return f.dir.path() + "/cache/" + User; }
    // The user is ignored: one global folder serves whoever logs on.
    QString GlobalCacheFolder(const QString&) override { return f.dir.path() + "/global"; }
    bool CachingOn() override { return f.cachingOn; }
    CacheFixture& f;
  };
  // The same folders; caching as the profile's CacheTables and the command line say.
  struct ProgramCaching : Settings {
    using Settings::Settings;
    // Undoes the override in Settings: the folders stay temporary, but the switch is the program's
    // own again.
    bool CachingOn() override { return TProgramCacheSettings::CachingOn(); }
  };
  // What a failed offline save reports is kept in shown.
  struct Errors : ICacheErrors {
    explicit Errors(CacheFixture& F) : f(F) {}
    void ShowError(const QString& Text) override { f.shown << Text; }
    CacheFixture& f;
  };
  // The result refers to this fixture's members, so a second cache made from it has to go before
  // the fixture does.
  TZynCacheNeighbours Neighbours() { return {settings, csv, errors}; }
  TZynCacheNeighbours ProgramCachingNeighbours() { return {programCaching, csv, errors}; }
  QString Session(const QString& User = QStringLiteral("TRADER")) const { return dir.path() + "/cache/" + User + "/"; }
  // TRADER of FIRM starts session 41 on cached data.
  void StartSession();

  QTemporaryDir dir;
  // Read at the moment the cache asks, so a test can switch caching off between two saves.
  bool cachingOn = true;
  QStringList shown;
  Settings settings{*this};
  ProgramCaching programCaching{*this};
  TProgramCacheCsvFiles csv{nullptr};
  Errors errors{*this};
  TZynTableCache cache;
};

// An OfflinePath among the parameters is what puts the cache into offline mode, so it is left out
// unless a folder is given.
QStringList Params(const QString& User, const QString& Offline = QString()) {
  QStringList p{QStringLiteral("Server=sim"), QStringLiteral("UserID=") + User};
  if (!Offline.isEmpty()) p << QStringLiteral("OfflinePath=") + Offline;
  return p;
}

void CacheFixture::StartSession() {
  // The true permits the use of cached data, which the loading tests need. SetMetadata then names
  // the session that table files are stamped with and that a file must match to be loaded.
  cache.PrepareSession(Params("TRADER"), true);
  cache.SetMetadata({}, {}, 41, "TRADER", "FIRM");
}

// A table of Rows rows with an integer key and a 40-character text.
TVyxTable* AddTable(TVyxStore* Store, const QString& Name, int Rows) {
  TVyxTable* t = Store->Tables()->Add(Name);
  t->Columns()->Add(QStringLiteral("ID"), table::dtInteger);
  t->Columns()->Add(QStringLiteral("NAME"), table::dtAnsiString)->SetLength(40);
  for (int i = 0; i < Rows; ++i) t->Insert({i, QStringLiteral("row %1").arg(i)});
  // A save passes over unmodified tables, so without this the new table would not be written.
  t->SetModified(true);
  return t;
}

// ---- names and bytes ----

TEST(TableCacheNames, SuffixesAndTableFilesFollowTheSession) {
  struct Case {
    const char* engine;
    const char* snapshot;
    const char* table;
  };
  // HB has no suffix, RE the suffix 1 and AUX its own name. Table files differ for AUX alone: HB
  // and RE give the same name for the same table.
  const Case cases[] = {{"HB", "Snapshot.bin", "SECURITIES"},
                        {"RE", "Snapshot1.bin", "SECURITIES"},
                        {"AUX", "SnapshotAUX.bin", "AUX_SECURITIES"}};
  for (const Case& c : cases) {
    const QString engine = QString::fromLatin1(c.engine);
    EXPECT_EQ(SessionFileName(kSnapshotFilePattern, engine), c.snapshot) << c.engine;
    EXPECT_EQ(TableFileName(engine, QStringLiteral("SECURITIES"), false), c.table) << c.engine;
    EXPECT_EQ(TableFileName(engine, QStringLiteral("SECURITIES"), true), QString::fromLatin1(c.table) + ".csv");
  }
  EXPECT_EQ(SessionFileName(kHandlesFilePattern, "RE"), "Handles1.bin");
  EXPECT_EQ(SessionFileName(kInterfaceFilePattern, "RE"), "Interface1.bin");
  EXPECT_EQ(SessionFileName(kServInfoFilePattern, "RE"), "ServInfo1.bin");
}

// Table names come from the trading system: none may leave the cache folder.
TEST(TableCacheNames, OutsideNamesBecomeFileNamesInsideTheFolder) {
  struct Case {
    const char* name;
    const char* file;
  };
  // Separators, control characters and the percent sign become %XX. A name made of dots gets its
  // first dot escaped, since "." and ".." would mean the folder itself and its parent. The dots in
  // "../../etc/passwd" can stay, because without slashes they no longer lead anywhere.
  const Case cases[] = {{"SECURITIES", "SECURITIES"},  {"SYS_PKT_ORDERS", "SYS_PKT_ORDERS"},
                        {"../../etc/passwd", "..%2F..%2Fetc%2Fpasswd"}, {"..", "%2E."},
                        {".", "%2E"},                    {"", "%2E"},
                        {"A\\B", "A%5CB"},              {"A\nB\x7f", "A%0AB%7F"},
                        {"100%", "100%25"}};
  for (const Case& c : cases) {
    const QString file = SafeFileName(QString::fromLatin1(c.name));
    EXPECT_EQ(file, c.file) << c.name;
    EXPECT_FALSE(file.contains(u'/'));
  }
  // Distinct names stay distinct files.
  EXPECT_NE(SafeFileName("A/B"), SafeFileName("A_B"));
  // The second name becomes A%252FB, because its own percent sign is escaped as well.
  EXPECT_NE(SafeFileName("A/B"), SafeFileName("A%2FB"));
}

TEST(TableCacheHeader, UserIdIsCutOrPaddedToTwelveBytesAndReadBackTrimmed) {
  struct Case {
    const char* user;
    const char* stored;  // the 12 bytes, zero-padded
    const char* expected;  // the user id a later check accepts
  };
  // A header is 4 bytes of session id and 12 of user id. The 15-letter name is stored as its first
  // 12 letters, and the later check still accepts the full name, so it has to compare the cut
  // form.
  const Case cases[] = {{"TRADER", "TRADER", "TRADER"},
                        {"ABCDEFGHIJKL", "ABCDEFGHIJKL", "ABCDEFGHIJKL"},
                        {"ABCDEFGHIJKLMNO", "ABCDEFGHIJKL", "ABCDEFGHIJKLMNO"},
                        {"", "", ""}};
  for (const Case& c : cases) {
    const QByteArray header = CacheHeader(0x01020304, QString::fromLatin1(c.user));
    ASSERT_EQ(header.size(), 16);
    // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
    EXPECT_EQ(header.left(4), QByteArray("\x04\x03\x02\x01", 4));
    QByteArray user(c.stored);
    user.append(QByteArray(12 - user.size(), '\0'));
    EXPECT_EQ(header.mid(4), user) << c.user;
    rtl::TMemoryStream s;
    Fill(s, header);
    EXPECT_EQ(CheckCacheHeader(s, 0x01020304, QString::fromLatin1(c.expected), true), 0x01020304) << c.user;
  }
  // The user id goes in the 8-bit code page.
  EXPECT_EQ(CacheHeader(1, QString::fromUtf8("Иван")).mid(4, 5), QByteArray("\xC8\xE2\xE0\xED\0", 5));
}

TEST(TableCacheHeader, MismatchesAndShortReadsRaiseTheirTexts) {
  struct Case {
    QByteArray bytes;
    bool checkSession;
    const char* error;
  };
  // Ten of its bytes are the session id and the six letters of TRADER without the padding. A user
  // field that short is refused, although the message then shows the same name on both sides.
  const QByteArray good = CacheHeader(7, "TRADER");
  // Fewer than 4 bytes fail whether or not the session is to be checked. With checkSession off,
  // session 8 passes against 7; the texts name the saved value first and the current one second.
  const Case cases[] = {
      {QByteArray(), true, "Error reading saved SessionId from cache"},
      {good.left(3), false, "Error reading saved SessionId from cache"},
      {CacheHeader(8, "TRADER"), true, "Session ID has changed (8 -> 7). Cannot use cached data"},
      {CacheHeader(8, "TRADER"), false, "no error"},
      {CacheHeader(7, "OTHER"), true, "User ID has changed (OTHER -> TRADER). Cannot use cached data"},
      {good.left(10), true, "User ID has changed (TRADER -> TRADER). Cannot use cached data"},
  };
  for (const Case& c : cases) {
    rtl::TMemoryStream s;
    Fill(s, c.bytes);
    EXPECT_EQ(ErrorOf([&] { CheckCacheHeader(s, 7, "TRADER", c.checkSession); }), c.error) << c.bytes.toHex().data();
  }
  rtl::TMemoryStream s;
  Fill(s, good);
  // Caught by its own type here, because ErrorOf keeps the text and loses the source.
  try {
    CheckCacheHeader(s, 9, "TRADER", true);
    FAIL();
  } catch (const marketdata::EZynError& e) {
    EXPECT_EQ(e.Source(), "TZynTableCache.CheckCacheHeader");
  }
}

TEST(TableCacheHeader, TableCountIsReadOnlyFromSnapshotsOfSeventeenBytesOrMore) {
  QByteArray snap(17, '\0');
  // The count is a big-endian integer at offset 12. Sixteen bytes would hold it, but a snapshot of
  // that length gives back the second argument instead, as does an empty one.
  qToBigEndian<int32_t>(42, snap.data() + 12);
  EXPECT_EQ(SnapshotTableCount(snap, 0), 42);
  EXPECT_EQ(SnapshotTableCount(snap.left(16), 0), 0);
  EXPECT_EQ(SnapshotTableCount(QByteArray(), -1), -1);
}

TEST(TableCacheHandles, DocumentCarriesTheAttributesAndQuvoParamsOnlyWhenDifferent) {
  // ORDERS has the same string twice and so leaves QuvoParams out of its element; TRADES has two
  // different ones and writes both. The -1 checks that a negative handle survives the round trip.
  TZynHandles h{77, "TRADER", "FIRM1", {{"ORDERS", "P1", "P1", 3}, {"TRADES", "P2", "Q2", -1}}};
  const QByteArray bytes = WriteHandles(h);
  EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\"")) << bytes.constData();
  EXPECT_TRUE(bytes.contains("<Snapshot Session=\"77\" UserId=\"TRADER\" FirmId=\"FIRM1\">")) << bytes.constData();
  EXPECT_TRUE(bytes.contains("<Table Name=\"ORDERS\" Params=\"P1\" Handle=\"3\"")) << bytes.constData();
  EXPECT_TRUE(bytes.contains("<Table Name=\"TRADES\" Params=\"P2\" QuvoParams=\"Q2\" Handle=\"-1\""));
  bool valid = false;
  const TZynHandles back = ReadHandles(bytes, &valid);
  ASSERT_TRUE(valid);
  EXPECT_EQ(back.Session, 77);
  EXPECT_EQ(back.FirmId, "FIRM1");
  ASSERT_EQ(back.Tables.size(), 2u);
  // A missing QuvoParams reads as Params.
  EXPECT_EQ(back.Tables[0].QuvoParams, "P1");
  EXPECT_EQ(back.Tables[1].QuvoParams, "Q2");
  EXPECT_EQ(back.Tables[1].Handle, -1);
  // Well-formed XML is not enough: a root element other than Snapshot makes the document invalid.
  ReadHandles("<?xml version=\"1.0\"?><Other Session=\"1\"/>", &valid);
  EXPECT_FALSE(valid);
}

// ---- binary table files ----

TEST(TableCacheTableFile, SmallTablesAreStoredPlainLargeOnesDeflatedAndBothReadBack) {
  struct Case {
    int rows;
    char flag;
  };
  for (const Case c : {Case{10, 0}, Case{2000, 1}}) {
    VyxPtr<TVyxStore> store(new TVyxStore(QStringLiteral("TableFile%1").arg(c.rows)));
    TVyxTable* source = AddTable(store.get(), "SOURCE", c.rows);
    // Guards the cases themselves: 10 rows must stay within the limit and 2000 must exceed it, or
    // the flag check would prove nothing.
    EXPECT_EQ(c.rows * source->Columns()->RecordSize() > kCompressAbove, c.flag == 1);
    rtl::TMemoryStream s;
    WriteTableFile(s, source, 5, "TRADER");
    const QByteArray bytes = Contents(s);
    EXPECT_EQ(bytes.left(16), CacheHeader(5, "TRADER"));
    // The byte right after the header says how the rest is stored, 0 for plain and 1 for deflated;
    // the data begins at byte 17.
    EXPECT_EQ(bytes[16], c.flag) << c.rows;
    if (c.flag == 1) {
      EXPECT_EQ(bytes.mid(17, 2), QByteArray("\x78\x01", 2));  // zlib, fastest level
    }
    // The snapshot names its table: the copy is read into a table of the same name.
    VyxPtr<TVyxStore> other(new TVyxStore(QStringLiteral("TableFileCopy%1").arg(c.rows)));
    TVyxTable* target = AddTable(other.get(), "SOURCE", 0);
    s.SetPosition(0);
    ReadTableFile(s, target, 5, "TRADER", true);
    ASSERT_EQ(target->Records()->Count(), c.rows);
    // The row count alone would not notice shifted or damaged columns; the text of the last row
    // does.
    EXPECT_EQ(static_cast<table::TVyxRecord*>(target->Records()->Get(c.rows - 1))->GetDataC(target->Columns()->Find("NAME")).ToString(),
              QStringLiteral("row %1").arg(c.rows - 1));
  }
}

// ---- preparing a connect ----

TEST(TableCachePrepare, ACachedSnapshotGivesItsSessionBytesAndTableCount) {
  CacheFixture f;
  // Twenty bytes are long enough for the count at offset 12 to be read. The 16-byte header that
  // precedes them in the file is not part of the snapshot and must be gone from fSnapshot.
  QByteArray snap(20, 'x');
  qToBigEndian<int32_t>(9, snap.data() + 12);
  WriteFile(f.Session() + "Snapshot.bin", CacheHeader(123, "TRADER") + snap);
  const TZynSnapshot& s = f.cache.PrepareSession(Params("TRADER"), true);
  EXPECT_EQ(s.fSessionID, 123);
  EXPECT_EQ(s.fSnapshot, snap);
  EXPECT_EQ(s.fTableCount, 9);
  EXPECT_TRUE(s.fReason.isEmpty());
  EXPECT_EQ(f.cache.SnapshotTableCount(), 9);
  EXPECT_EQ(f.cache.VyxCacheFolder(), f.Session());
  EXPECT_FALSE(f.cache.OfflineMode());

  // Not asked to use the cache: nothing is read.
  const TZynSnapshot& fresh = f.cache.PrepareSession(Params("TRADER"), false);
  EXPECT_EQ(fresh.fSessionID, 0);
  // -1 stands for no snapshot read, as against 0 for one too short to give a count and INT_MAX for
  // an offline folder.
  EXPECT_EQ(fresh.fTableCount, -1);
  EXPECT_TRUE(fresh.fSnapshot.isEmpty());
}

// Truncated, empty or foreign files are never used; the snapshot files go.
TEST(TableCachePrepare, UnusableSnapshotFilesAreDeletedAndTheReasonKept) {
  struct Case {
    const char* what;
    QByteArray file;
    const char* reason;
  };
  // The cuts show in the reasons. Nine bytes leave 4 for the session and the 5 letters TRADE; in
  // the foreign file "<htm" passes for a session id and the next 12 characters for a user. The
  // session is not compared, as no connect has told the current one yet.
  const Case cases[] = {
      {"empty", QByteArray(), "Error reading saved SessionId from cache"},
      {"truncated", CacheHeader(5, "TRADER").left(9), "User ID has changed (TRADE -> TRADER). Cannot use cached data"},
      {"other user", CacheHeader(5, "OTHER") + "snap", "User ID has changed (OTHER -> TRADER). Cannot use cached data"},
      {"foreign", QByteArray("<html>not a cache</html>"),
       "User ID has changed (l>not a cach -> TRADER). Cannot use cached data"},
  };
  for (const Case& c : cases) {
    CacheFixture f;
    WriteFile(f.Session() + "Snapshot.bin", c.file);
    // Handles belong to a snapshot, so this file has to go too although it is not the one that was
    // refused.
    WriteFile(f.Session() + "Handles.bin", "<Snapshot/>");
    const TZynSnapshot& s = f.cache.PrepareSession(Params("TRADER"), true);
    EXPECT_EQ(s.fReason, c.reason) << c.what;
    EXPECT_TRUE(s.fSnapshot.isEmpty()) << c.what;
    EXPECT_EQ(s.fSessionID, 0) << c.what;
    EXPECT_EQ(s.fTableCount, -1) << c.what;
    EXPECT_FALSE(QFile::exists(f.Session() + "Snapshot.bin")) << c.what;
    EXPECT_FALSE(QFile::exists(f.Session() + "Handles.bin")) << c.what;
  }
}

TEST(TableCachePrepare, AnOfflineFolderIsBothFoldersAndHasEveryTable) {
  CacheFixture f;
  const QString offline = f.dir.path() + "/saved";
  WriteFile(offline + "/Snapshot.bin", CacheHeader(5, "TRADER"));
  // The false asks for no cached data, and the offline folder overrides it.
  const TZynSnapshot& s = f.cache.PrepareSession(Params("TRADER", offline), false);
  EXPECT_TRUE(f.cache.OfflineMode());
  EXPECT_TRUE(f.cache.UseCachedData());
  EXPECT_EQ(f.cache.VyxCacheFolder(), offline + "/");
  EXPECT_EQ(f.cache.GlobalCacheFolder(), offline + "/");
  // The file holds the header alone, so this value comes from offline mode and not from the
  // snapshot's bytes.
  EXPECT_EQ(s.fTableCount, INT_MAX);
  EXPECT_EQ(s.fSessionID, 5);
}

// ---- saving ----

TEST(TableCacheSave, SessionTablesAndTheSnapshotGoToTheirFolders) {
  CacheFixture f;
  f.cache.PrepareSession(Params("TRADER"), false);
  // SaveMetadata later writes the first two arguments unchanged, with no header in front of them.
  f.cache.SetMetadata(QByteArray("iface"), QByteArray("info"), 41, "TRADER", "FIRM");
  f.cache.SetSnapshot(QByteArray("SNAPSHOTBYTES"));
  VyxPtr<TVyxStore> store(new TVyxStore(QStringLiteral("SaveTables")));
  TVyxTable* secs = AddTable(store.get(), "SECURITIES", 3);
  TVyxTable* pkt = AddTable(store.get(), "SYS_PKT_ORDERS", 2);
  TVyxTable* enums = AddTable(store.get(), "ENUM_STATUS", 2);
  TVyxTable* same = AddTable(store.get(), "UNCHANGED", 2);
  same->SetModified(false);
  const QString global = f.dir.path() + "/global/";
  // The folders are those for session, local and global tables, and the last argument marks an
  // offline save. With null descriptions the name and the modified flag decide: SYS_PKT_ORDERS
  // goes to the local folder, ENUM_STATUS and the unmodified table go nowhere.
  ASSERT_TRUE(f.cache.SaveStore({{secs, nullptr}, {pkt, nullptr}, {enums, nullptr}, {same, nullptr}}, f.Session(),
                                f.dir.path() + "/local", global, false));
  EXPECT_TRUE(QFile::exists(f.Session() + "SECURITIES"));
  EXPECT_TRUE(QFile::exists(f.dir.path() + "/local/SYS_PKT_ORDERS"));
  EXPECT_FALSE(QFile::exists(f.Session() + "SYS_PKT_ORDERS"));
  EXPECT_FALSE(QFile::exists(f.Session() + "ENUM_STATUS"));
  EXPECT_FALSE(QFile::exists(f.Session() + "UNCHANGED"));
  // SaveStore writes the snapshot along with the tables, behind the header that a later
  // PrepareSession checks.
  EXPECT_EQ(ReadFile(f.Session() + "Snapshot.bin"), CacheHeader(41, "TRADER") + "SNAPSHOTBYTES");

  ASSERT_TRUE(f.cache.SaveMetadata(f.dir.path() + "/meta"));
  EXPECT_EQ(ReadFile(f.dir.path() + "/meta/Interface.bin"), "iface");
  EXPECT_EQ(ReadFile(f.dir.path() + "/meta/ServInfo.bin"), "info");
}

// Descriptions decide: a live table is not kept per session (its file goes), a
// table of another session is not written, a global one goes out as CSV.
TEST(TableCacheSave, DescriptionsDecideWhatIsWrittenAndHow) {
  CacheFixture f;
  f.StartSession();
  VyxPtr<TVyxStore> store(new TVyxStore(QStringLiteral("Descriptions")));
  marketdata::TZarelMessage live(true), other(true), global(true), none(true);
  // The four descriptions differ from the default in one respect each, and each keeps its table
  // out of the session folder: updateable, system index 1 against the cache's 0, global storage,
  // no storage.
  live.IncludeFlag(marketdata::mmfUpdateable);
  other.SetSystemIndex(1);
  global.SetStorable(marketdata::sttGlobal);
  none.SetStorable(marketdata::sttNone);
  TVyxTable* orders = AddTable(store.get(), "ORDERS", 2);
  TVyxTable* clearing = AddTable(store.get(), "POSITIONS", 2);
  TVyxTable* currencies = AddTable(store.get(), "CURRENCY", 3);
  TVyxTable* temp = AddTable(store.get(), "TEMP", 3);
  // Old files lie ready for two of the tables: the session file of the updateable one must go, and
  // the binary global file must give way to the CSV.
  WriteFile(f.Session() + "ORDERS", "stale");
  WriteFile(f.dir.path() + "/global/CURRENCY", "stale");
  const std::vector<TZynStoreTable> tables{
      {orders, &live}, {clearing, &other}, {currencies, &global}, {temp, &none}};
  ASSERT_TRUE(f.cache.SaveStore(tables, f.Session(), f.Session(), f.dir.path() + "/global", false));
  EXPECT_FALSE(QFile::exists(f.Session() + "ORDERS"));
  EXPECT_FALSE(QFile::exists(f.Session() + "POSITIONS"));
  EXPECT_FALSE(QFile::exists(f.Session() + "TEMP"));
  EXPECT_FALSE(QFile::exists(f.dir.path() + "/global/CURRENCY"));
  const QByteArray csv = ReadFile(f.dir.path() + "/global/CURRENCY.csv");
  EXPECT_TRUE(csv.startsWith("ID")) << csv.constData();
  EXPECT_TRUE(csv.contains("row 2")) << csv.constData();

  currencies->Clear();
  // The session folder has no CURRENCY, so the global description has to lead the load to the CSV
  // file.
  EXPECT_TRUE(f.cache.LoadCachedTable(nullptr, &global, currencies));
  EXPECT_EQ(currencies->Records()->Count(), 3);
}

// With caching off the save fails quietly and takes the session's cache with it.
TEST(TableCacheSave, CachingOffFailsTheSaveAndDeletesTheSessionFiles) {
  CacheFixture f;
  f.cache.PrepareSession(Params("TRADER"), false);
  f.cache.SetMetadata({}, {}, 41, "TRADER", "FIRM");
  f.cache.SetSnapshot("SNAP");
  VyxPtr<TVyxStore> store(new TVyxStore(QStringLiteral("SaveOff")));
  TVyxTable* secs = AddTable(store.get(), "SECURITIES", 3);
  ASSERT_TRUE(f.cache.SaveStore({{secs, nullptr}}, f.Session(), f.Session(), QString(), false));
  // This test saves no handles, so a file is put there by hand to see that the cleanup covers it.
  WriteFile(f.Session() + "Handles.bin", "<Snapshot/>");
  ASSERT_TRUE(QFile::exists(f.Session() + "SECURITIES"));

  f.cachingOn = false;
  EXPECT_FALSE(f.cache.SaveStore({{secs, nullptr}}, f.Session(), f.Session(), QString(), false));
  EXPECT_FALSE(QFile::exists(f.Session() + "SECURITIES"));
  EXPECT_FALSE(QFile::exists(f.Session() + "Snapshot.bin"));
  EXPECT_FALSE(QFile::exists(f.Session() + "Handles.bin"));
  // A failed session save stays silent; a failed offline save, as in the next test, goes through
  // ShowError.
  EXPECT_TRUE(f.shown.isEmpty());
}

TEST(TableCacheSave, AFailedOfflineSaveIsShownAndLeavesNothingHalfWritten) {
  CacheFixture f;
  f.cache.SetMetadata({}, {}, 41, "TRADER", "FIRM");
  VyxPtr<TVyxStore> store(new TVyxStore(QStringLiteral("SaveFail")));
  TVyxTable* secs = AddTable(store.get(), "SECURITIES", 3);
  // The session folder's place is taken by a file.
  WriteFile(f.dir.path() + "/blocked", "x");
  // With a plain file under the folder's name, nothing can be created inside it. The true at the
  // end makes this an offline save, whose failure is shown as well as returned.
  EXPECT_FALSE(f.cache.SaveStore({{secs, nullptr}}, f.dir.path() + "/blocked", QString(), QString(), true));
  ASSERT_EQ(f.shown.size(), 1);
  EXPECT_TRUE(f.shown[0].contains("blocked")) << f.shown[0].toStdString();
}

TEST(TableCacheSave, AnOfflineSaveWithoutSnapshotWritesTheHeaderOnly) {
  CacheFixture f;
  f.cache.SetMetadata({}, {}, 41, "TRADER", "FIRM");
  f.cachingOn = false;  // an offline save does not depend on the switch
  // SetSnapshot was not called, so no bytes follow the 16 of the header.
  ASSERT_TRUE(f.cache.SaveStore(std::vector<TZynStoreTable>{}, f.dir.path() + "/off", QString(), QString(), true));
  EXPECT_EQ(ReadFile(f.dir.path() + "/off/Snapshot.bin"), CacheHeader(41, "TRADER"));
}

// A write that fails at any step costs no previous file and leaves no
// temporary one; a store save that fails still takes the session's files with
// it, so that a later connect never reads a partial cache.
TEST(TableCacheSave, AWriteThatFailsAtAnyStepLeavesThePreviousFileWhole) {
  // The fault is placed at opening, at writing and at committing in turn. Whichever step fails,
  // the old file must still be whole, which rules out writing into it directly.
  for (rtl::TSafeWriteStep step : {rtl::swsOpen, rtl::swsWrite, rtl::swsCommit}) {
    SCOPED_TRACE(int(step));
    CacheFixture f;
    f.StartSession();
    f.cache.SetMetadata(QByteArray(4000, 'i'), QByteArray(3000, 's'), 41, "TRADER", "FIRM");
    const QString meta = f.dir.path() + "/meta/";
    WriteFile(meta + "Interface.bin", "the previous description");
    WriteFile(meta + "ServInfo.bin", "the previous server information");
    VyxPtr<TVyxStore> store(new TVyxStore(QStringLiteral("SaveFaults")));
    TVyxTable* secs = AddTable(store.get(), "SECURITIES", 300);
    f.cache.SetSnapshot("SNAP");
    {
      rtl::ScopedSafeWriteFault fault(step);
      // The two saves report differently: SaveMetadata lets the exception out, while SaveStore
      // answers false and clears the session's files.
      EXPECT_THROW(f.cache.SaveMetadata(meta), rtl::EStreamError);
      EXPECT_FALSE(f.cache.SaveStore({{secs, nullptr}}, f.Session(), f.Session(), QString(), false));
    }
    EXPECT_EQ(ReadFile(meta + "Interface.bin"), "the previous description");
    EXPECT_EQ(ReadFile(meta + "ServInfo.bin"), "the previous server information");
    // Hidden files are listed too, so a leftover temporary file shows even if its name starts with
    // a dot.
    EXPECT_EQ(QDir(meta).entryList(QDir::Files | QDir::Hidden), QStringList({"Interface.bin", "ServInfo.bin"}));
    EXPECT_EQ(QDir(f.Session()).entryList(QDir::Files | QDir::Hidden), QStringList());
  }
}

// Two sessions of one user save into one folder at the same time: each file
// ends as one session's whole file, and neither write fails for the other.
TEST(TableCacheSave, TwoSessionsSavingAtOnceNeverClobberEachOther) {
  CacheFixture f;
  // A second cache with the same engine, user and folders, and so with the same file names as the
  // fixture's own.
  TZynTableCache other(nullptr, 0, "HB", f.Neighbours());
  // The sessions differ in letter and length, so a file mixed from both, or a short one with the
  // tail of a longer one, equals neither array.
  const QByteArray ifaces[] = {QByteArray(200000, 'a'), QByteArray(150000, 'b')};
  const QByteArray snaps[] = {QByteArray(180000, 'x'), QByteArray(120000, 'y')};
  TZynTableCache* caches[] = {&f.cache, &other};
  for (int i = 0; i < 2; ++i) {
    caches[i]->PrepareSession(Params("TRADER"), false);
    caches[i]->SetMetadata(ifaces[i], "info", 41, "TRADER", "FIRM");
    caches[i]->SetSnapshot(snaps[i]);
  }
  ASSERT_TRUE(QDir().mkpath(f.Session()));
  std::atomic<int> failures{0};
  auto save = [&](TZynTableCache* Cache) {
    for (int n = 0; n < 60; ++n) {
      // An exception that left a thread's function would end the process through std::terminate,
      // so failures are counted here and compared after the joins.
      try {
        Cache->SaveMetadata(f.Session());
      } catch (const rtl::Exception&) {
        ++failures;
      }
      Cache->SaveSnapshotOnly(true);
    }
  };
  std::thread first(save, caches[0]);
  std::thread second(save, caches[1]);
  first.join();
  second.join();
  EXPECT_EQ(failures.load(), 0);
  // Which session wrote last is open, so either content passes as long as it is complete.
  const QByteArray iface = ReadFile(f.Session() + "Interface.bin");
  EXPECT_TRUE(iface == ifaces[0] || iface == ifaces[1]) << iface.size();
  const QByteArray snapshot = ReadFile(f.Session() + "Snapshot.bin");
  EXPECT_TRUE(snapshot == CacheHeader(41, "TRADER") + snaps[0] || snapshot == CacheHeader(41, "TRADER") + snaps[1])
      << snapshot.size();
  EXPECT_EQ(QDir(f.Session()).entryList(QDir::Files | QDir::Hidden),
            QStringList({"Interface.bin", "ServInfo.bin", "Snapshot.bin"}));
}

// ---- loading ----

TEST(TableCacheLoad, ASavedTableLoadsBackOnceAndOnlyWhenCachedDataIsUsed) {
  CacheFixture f;
  f.StartSession();
  VyxPtr<TVyxStore> store(new TVyxStore(QStringLiteral("LoadBack")));
  TVyxTable* secs = AddTable(store.get(), "SECURITIES", 2000);  // compressed
  ASSERT_TRUE(f.cache.SaveStore({{secs, nullptr}}, f.Session(), f.Session(), QString(), false));
  // Confirms that the table was stored deflated, so the load below has to inflate it.
  ASSERT_EQ(ReadFile(f.Session() + "SECURITIES").at(16), 1);
  // With the rows gone, the count below can come from the file alone.
  secs->Clear();
  int loaded = 0;
  f.cache.OnTableLoaded = [&](TZynTableCache*, marketdata::TZarelMessage*) { ++loaded; };
  EXPECT_TRUE(f.cache.LoadCachedTable(nullptr, nullptr, secs));
  EXPECT_EQ(secs->Records()->Count(), 2000);
  EXPECT_EQ(loaded, 1);
  EXPECT_TRUE(secs->Options().Contains(table::mtoOnceLoaded));
  // The option set by the first load makes this call answer false, although the file is still
  // there and still fits the session.
  EXPECT_FALSE(f.cache.LoadCachedTable(nullptr, nullptr, secs));  // once only

  // A new session of the trading system: the session tables are not taken.
  secs->Clear();
  secs->SetOptions({});
  // With the rows and the option cleared, the session is the one obstacle left: the file is
  // stamped 41 and the cache now stands at 42.
  f.cache.SetMetadata({}, {}, 42, "TRADER", "FIRM");
  EXPECT_FALSE(f.cache.LoadCachedTable(nullptr, nullptr, secs));
  EXPECT_EQ(secs->Records()->Count(), 0);
}

TEST(TableCacheLoad, DamagedTableFilesAreNeverUsed) {
  CacheFixture f;
  f.StartSession();
  VyxPtr<TVyxStore> store(new TVyxStore(QStringLiteral("Damaged")));
  TVyxTable* secs = AddTable(store.get(), "SECURITIES", 2000);
  ASSERT_TRUE(f.cache.SaveStore({{secs, nullptr}}, f.Session(), f.Session(), QString(), false));
  const QByteArray good = ReadFile(f.Session() + "SECURITIES");
  // In order: nothing at all, a header without the flag byte, a flag without data, data broken off
  // half way, the unknown flag 7, and a run of letters z whose first one is read as the flag.
  const QByteArray cases[] = {QByteArray(), good.left(16), good.left(17), good.left(good.size() / 2),
                              good.left(16) + '\x07' + good.mid(17), CacheHeader(41, "TRADER") + QByteArray(50, 'z')};
  for (const QByteArray& bytes : cases) {
    WriteFile(f.Session() + "SECURITIES", bytes);
    secs->Clear();
    // Resets the loaded mark, so that a refusal is due to the bytes and not to an earlier pass.
    secs->SetOptions({});
    EXPECT_FALSE(f.cache.LoadCachedTable(nullptr, nullptr, secs)) << bytes.size();
    // A file that breaks off half way may yield rows before the error shows; none of them may stay
    // in the table.
    EXPECT_EQ(secs->Records()->Count(), 0) << bytes.size();
  }
}

TEST(TableCacheLoad, TheBoardFilterDropsRowsOfExcludedBoardsAndMarksTheTableModified) {
  CacheFixture f;
  f.StartSession();
  VyxPtr<TVyxStore> store(new TVyxStore(QStringLiteral("Boards")));
  TVyxTable* secs = store->Tables()->Add("SECS");
  secs->Columns()->Add("SECBOARD", table::dtAnsiString)->SetLength(4);
  secs->Columns()->Add("SECCODE", table::dtAnsiString)->SetLength(12);
  // The SMAL row and the EQOB row lie on the boards excluded below, which leaves the two TQBR
  // rows.
  for (const char* board : {"TQBR", "SMAL", "TQBR", "EQOB"}) secs->Insert({QString::fromLatin1(board), "X"});
  secs->SetModified(true);
  ASSERT_TRUE(f.cache.SaveStore({{secs, nullptr}}, f.Session(), f.Session(), QString(), false));
  secs->Clear();
  // Set to false so that the true at the end can come from the load alone. The mark matters
  // because the table no longer equals its file, and a save would pass over an unmodified table.
  secs->SetModified(false);
  f.cache.CacheFilter().SetExcludedBoards({"SMAL", "EQOB"});
  ASSERT_TRUE(f.cache.LoadCachedTable(nullptr, nullptr, secs));
  EXPECT_EQ(secs->Records()->Count(), 2);
  EXPECT_TRUE(secs->Modified());
}

// Excluded boards take rows only from a table that has boards.
TEST(TableCacheLoad, ATableWhoseDescriptionHasNoBoardsIsLoadedWholeWhateverTheExcludedBoards) {
  CacheFixture f;
  f.StartSession();
  VyxPtr<TVyxStore> store(new TVyxStore(QStringLiteral("NoBoards")));
  marketdata::TZarelMessage plain(true);
  // Pins the precondition: mmfSecSensitive is the flag by which a description says that its table
  // depends on boards.
  ASSERT_FALSE(plain.Flags().Contains(marketdata::mmfSecSensitive));
  TVyxTable* firms = AddTable(store.get(), "FIRMS", 3);
  ASSERT_TRUE(f.cache.SaveStore({{firms, &plain}}, f.Session(), f.Session(), QString(), false));
  firms->Clear();
  firms->SetModified(false);
  f.cache.CacheFilter().SetExcludedBoards({"SMAL"});
  ASSERT_TRUE(f.cache.LoadCachedTable(nullptr, &plain, firms));
  EXPECT_EQ(firms->Records()->Count(), 3);
  // Nothing was dropped, so the table still matches its file and needs no new save.
  EXPECT_FALSE(firms->Modified());
}

TEST(TableCacheLoad, ATableWhoseLookupRefersToAnEmptyTableIsOnlyMarkedLoaded) {
  CacheFixture f;
  f.StartSession();
  VyxPtr<TVyxStore> store(new TVyxStore(QStringLiteral("Lookups")));
  TVyxTable* boards = AddTable(store.get(), "BOARDS", 0);
  boards->SetPrimaryKey("ID");
  TVyxTable* secs = store->Tables()->Add("SECS");
  secs->Columns()->Add("BOARD", table::dtInteger);
  // A lookup column: BOARDNAME takes NAME from the BOARDS row whose ID equals BOARD. BOARDS has no
  // rows yet, so there is no name to find.
  secs->Columns()->Add("BOARDNAME", "BOARDS", "BOARD", "ID", "NAME");
  secs->Insert({1});
  secs->SetModified(true);
  ASSERT_TRUE(f.cache.SaveStore({{secs, nullptr}}, f.Session(), f.Session(), QString(), false));
  secs->Clear();
  // Answers false and still sets the loaded mark, so a further attempt needs the options cleared
  // first, as is done below.
  EXPECT_FALSE(f.cache.LoadTableFromCache(nullptr, nullptr, secs));
  EXPECT_EQ(secs->Records()->Count(), 0);
  EXPECT_TRUE(secs->Options().Contains(table::mtoOnceLoaded));

  secs->SetOptions({});
  boards->Insert({1, "Main"});
  EXPECT_TRUE(f.cache.LoadTableFromCache(nullptr, nullptr, secs));
  EXPECT_EQ(secs->Records()->Count(), 1);
}

// A table named by the trading system is written, read and deleted inside the folder.
TEST(TableCacheLoad, AnOutsideTableNameStaysInsideTheCacheFolder) {
  CacheFixture f;
  f.StartSession();
  VyxPtr<TVyxStore> store(new TVyxStore(QStringLiteral("Outside")));
  // From cache/TRADER the two steps up lead to the temporary folder itself, which is where an
  // unescaped name would have put the file.
  TVyxTable* evil = AddTable(store.get(), "../../escaped", 2);
  ASSERT_TRUE(f.cache.SaveStore({{evil, nullptr}}, f.Session(), f.Session(), QString(), false));
  EXPECT_FALSE(QFile::exists(f.dir.path() + "/escaped"));
  EXPECT_TRUE(QFile::exists(f.Session() + "..%2F..%2Fescaped"));
  evil->Clear();
  EXPECT_TRUE(f.cache.LoadCachedTable(nullptr, nullptr, evil));
  EXPECT_EQ(evil->Records()->Count(), 2);
  f.cachingOn = false;
  // The cleanup has to arrive at the same escaped name as the save did, or the file would stay
  // behind.
  EXPECT_FALSE(f.cache.SaveStore({{evil, nullptr}}, f.Session(), f.Session(), QString(), false));
  EXPECT_FALSE(QFile::exists(f.Session() + "..%2F..%2Fescaped"));
}

// ---- the edge cases, one table ----

TEST(TableCacheEdgeCases, EachBehavesAsTheCacheMustWhereverItLies) {
  struct Case {
    const char* what;
    std::function<void(CacheFixture&)> check;
  };
  const Case cases[] = {
      {"a 12-character user id is stored whole",
       [](CacheFixture& f) {
         f.cache.SetMetadata({}, {}, 3, "ABCDEFGHIJKL", "F");
         f.cache.SetSnapshot("S");
         // No PrepareSession has run here: the folder follows from the user id given to
         // SetMetadata.
         f.cache.SaveSnapshotOnly(true);
         // Four bytes for session 3, twelve letters with no zero after them and the one snapshot
         // byte make 17. The length is passed because the literal has zero bytes inside.
         EXPECT_EQ(ReadFile(f.Session("ABCDEFGHIJKL") + "Snapshot.bin"),
                   QByteArray("\x03\0\0\0ABCDEFGHIJKLS", 17));
         EXPECT_EQ(f.cache.PrepareSession(Params("ABCDEFGHIJKL"), true).fSnapshot, "S");
       }},
      {"a snapshot of 16 bytes leaves the table count at 0",
       [](CacheFixture& f) {
         // Taken as a count, these bytes would give 0x7f7f7f7f, so the 0 below shows that they
         // were not used.
         WriteFile(f.Session() + "Snapshot.bin", CacheHeader(3, "TRADER") + QByteArray(16, '\x7f'));
         const TZynSnapshot& s = f.cache.PrepareSession(Params("TRADER"), true);
         EXPECT_EQ(s.fSnapshot.size(), 16);
         EXPECT_EQ(s.fTableCount, 0);
         EXPECT_EQ(f.cache.SnapshotTableCount(), 0);
       }},
      {"the AUX session names its files and tables",
       [](CacheFixture& f) {
         // The fixture's own cache is one for HB, so a second one is built over the same folders.
         TZynTableCache aux(nullptr, 2, "AUX", f.Neighbours());
         aux.PrepareSession(Params("TRADER"), true);
         aux.SetMetadata({}, {}, 3, "TRADER", "F");
         aux.SetSnapshot("S");
         VyxPtr<TVyxStore> store(new TVyxStore(QStringLiteral("AuxNames")));
         ASSERT_TRUE(aux.SaveStore({{AddTable(store.get(), "SECURITIES", 1), nullptr}}, f.Session(), f.Session(),
                                   QString(), false));
         EXPECT_TRUE(QFile::exists(f.Session() + "SnapshotAUX.bin"));
         EXPECT_TRUE(QFile::exists(f.Session() + "AUX_SECURITIES"));
         EXPECT_FALSE(QFile::exists(f.Session() + "SECURITIES"));
       }},
      {"\"nosavecache\" fails the session save, deletes its files and shows nothing",
       [](CacheFixture& f) {
         foundation::THBDefaultSettingsManager settings(false);
         settings.SetFolder(f.dir.path() + "/settings");
         // The hook is global and refers to a local object, so it has to be reset before settings
         // is destroyed. The guard below is declared later and therefore runs first, also when an
         // assertion leaves early.
         foundation::OnGetSettings = [&settings] { return &settings; };
         rtl::SetCommandLineArguments({"terminal", "-nosavecache"});
         rtl::ScopeGuard restore([] {
           foundation::OnGetSettings = nullptr;
           rtl::ResetCommandLineArguments();
         });
         // Caching as the profile's CacheTables and the command line say.
         TZynTableCache hb(nullptr, 0, "HB", f.ProgramCachingNeighbours());
         hb.PrepareSession(Params("TRADER"), true);
         hb.SetMetadata({}, {}, 3, "TRADER", "F");
         hb.SetSnapshot("S");
         WriteFile(f.Session() + "SECURITIES", "old");
         WriteFile(f.Session() + "Snapshot.bin", "old");
         WriteFile(f.Session() + "Handles.bin", "old");
         VyxPtr<TVyxStore> store(new TVyxStore(QStringLiteral("NoSaveCache")));
         EXPECT_FALSE(hb.SaveStore({{AddTable(store.get(), "SECURITIES", 1), nullptr}}, f.Session(), f.Session(),
                                   QString(), false));
         EXPECT_FALSE(QFile::exists(f.Session() + "SECURITIES"));
         EXPECT_FALSE(QFile::exists(f.Session() + "Snapshot.bin"));
         EXPECT_FALSE(QFile::exists(f.Session() + "Handles.bin"));
         EXPECT_TRUE(f.shown.isEmpty());
         rtl::ResetCommandLineArguments();
         // With the argument gone the same cache allows caching again, so the refusal above came
         // from the command line and not from the profile.
         EXPECT_TRUE(hb.CachingOn());
       }},
      {"a table whose lookup refers to an empty table is only marked loaded",
       [](CacheFixture& f) {
         f.cache.PrepareSession(Params("TRADER"), true);
         f.cache.SetMetadata({}, {}, 3, "TRADER", "F");
         VyxPtr<TVyxStore> store(new TVyxStore(QStringLiteral("EmptyLookup")));
         // MARKETS stays empty, so the lookup behind MARKETNAME has nothing to refer to.
         AddTable(store.get(), "MARKETS", 0)->SetPrimaryKey("ID");
         TVyxTable* boards = store->Tables()->Add("BOARDS");
         boards->Columns()->Add("MARKET", table::dtInteger);
         boards->Columns()->Add("MARKETNAME", "MARKETS", "MARKET", "ID", "NAME");
         boards->Insert({1});
         boards->SetModified(true);
         ASSERT_TRUE(f.cache.SaveStore({{boards, nullptr}}, f.Session(), f.Session(), QString(), false));
         boards->Clear();
         EXPECT_FALSE(f.cache.LoadTableFromCache(nullptr, nullptr, boards));
         EXPECT_EQ(boards->Records()->Count(), 0);
         EXPECT_TRUE(boards->Options().Contains(table::mtoOnceLoaded));
       }},
      {"a \"Table\" element without \"QuvoParams\" restores with \"Params\" for both",
       [](CacheFixture&) {
         // The blank after P has to survive as well: trimmed, neither field would hold the string
         // that was saved.
         const TZynHandles h = ReadHandles(
             "<?xml version=\"1.0\"?><Snapshot Session=\"1\"><Table Name=\"T\" Params=\"P \" Handle=\"2\"/></Snapshot>");
         ASSERT_EQ(h.Tables.size(), 1u);
         EXPECT_EQ(h.Tables[0].QuvoParams, "P ");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh folder and cache for each case, since several of them use the same file names.
    CacheFixture f;
    c.check(f);
  }
}

// ---- table handles ----

TEST(TableCacheHandles, HandlesOfAnotherSessionOrUserAreRefused) {
  struct Case {
    int32_t session;
    const char* user;
    const char* error;
  };
  const Case cases[] = {{41, "TRADER", "no error"},
                        {40, "TRADER", "Session ID has changed (40 -> 41). Cannot use cached data"},
                        {41, "OTHER", "User ID has changed (OTHER -> TRADER). Cannot use cached data"}};
  for (const Case& c : cases) {
    CacheFixture f;
    f.cache.PrepareSession(Params("TRADER"), true);
    f.cache.SetMetadata({}, {}, 41, "TRADER", "FIRM");
    // The document carries the session and user of the case, while the cache stands at 41 and
    // TRADER. Unlike LoadCachedTable, which answers false, LoadTableList throws on a mismatch.
    WriteFile(f.Session() + "Handles.bin", WriteHandles({c.session, c.user, "FIRM", {{"ORDERS", "", "", 1}}}));
    marketdata::TTableList opened;
    EXPECT_EQ(ErrorOf([&] { f.cache.LoadTableList(opened, nullptr); }), c.error) << c.session;
  }
}

}  // namespace

// ---- whole sessions against the simulated library ----

namespace simcache {

using zyntest::WaitUntil;

// One session of the simulated library with its cache bound to the client;
// the connect job's description is kept as the library handed it over.
// The executor's part of a session as a test gives it; an unset hook does
// what the cache link does alone.
struct CacheHooks {
  std::function<void(TZynClient&)> SaveStore;
  std::function<void(TZynClient&)> LoadTableList;
};

// The member order matters: link refers to cache, hooks carries link's address, and the client is
// made from hooks, so they are built in that order and destroyed in reverse. The link and the
// callbacks refer back to this object, so it must not be moved once constructed.
struct Session {
  // The cache link with the test's hooks, recording what a connect restored.
  class Link : public TClientCacheLink {
  public:
    Link(Session& S, CacheHooks Hooks) : TClientCacheLink(S.cache), s(S), hooks(std::move(Hooks)) {}
    // The bytes belong to the job, so they are copied before the call is passed on. fReason is
    // read afterwards, so that it includes whatever the base call writes there.
    void SnapshotRestored(TZynClient& Client, TZarelConnectJob& Job) override {
      if (const TZynMsg* msg = Job.ZarelData())
        s.description = QByteArray(reinterpret_cast<const char*>(msg->Data), qsizetype(msg->DataLen));
      s.restoreResult = Job.fSnapshotRestored;
      s.version = Job.fVersion;
      TClientCacheLink::SnapshotRestored(Client, Job);
      s.reason = Job.fReason;
    }

  protected:
    // With no hook this does nothing, and such a session takes no handles back.
    void LoadTableList(TZynClient& Client) override {
      if (hooks.LoadTableList) hooks.LoadTableList(Client);
    }
    // A hook replaces the link's own save completely, so it has to see to the snapshot too; the
    // reconnect test does that by calling the cache's SaveStore.
    void SaveStore(TZynClient& Client) override {
      if (hooks.SaveStore)
        hooks.SaveStore(Client);
      else
        TClientCacheLink::SaveStore(Client);
    }

  private:
    Session& s;
    CacheHooks hooks;
  };

  Session(const QString& Id, int32_t SystemIndex, const TZynCacheNeighbours& CacheNeighbours, CacheHooks Hooks = {})
      : cache(nullptr, SystemIndex, Id, CacheNeighbours),
        link(*this, std::move(Hooks)),
        hooks([this] {
          // The slots are put together in place because hooks is initialised in the member list,
          // before the constructor body makes the client. The cache slot is the one filled here;
          // the others keep their defaults.
          zyntest::ClientSlots wiring;
          wiring.Cache = &link;
          return wiring;
        }()) {
    const QString folder = zyntest::TestFolder();
    client = std::make_unique<TZynClient>(
        Id, "Trading System", foundation::wgMale, nullptr,
        [this, folder](rtl::Ref<foundation::IPostMessageListener> Window) {
          // A shared pointer to the thread stays in the session, so a test can read LastSnapshot
          // after the disconnect and the destructor can stop the thread.
          thread = TZynThread::Create(Window, true, "Trading System", foundation::wgMale,
                                      std::make_unique<TZynJobRunner>([] { return false; }),
                                      std::make_unique<zyntest::TestEnvironment>(folder));
          return thread;
        },
        [this](TZynThread* Thread) {
          auto q = std::make_unique<zyntest::WorkerQueue>(Thread);
          // Ownership goes to the client; this raw pointer is good for as long as the client
          // lives.
          queue = q.get();
          return q;
        },
        hooks.Neighbours(), SystemIndex);
    client->OnStateChanged = [this](TZynClient*, marketdata::TZarelClientState State, TZarelJob*) {
      if (State == marketdata::mcsDisconnected) ++disconnects;
    };
  }
  ~Session() {
    // The client goes before its thread is stopped. The condition of the wait that follows stays
    // false, so it runs for its full 20 ms.
    client.reset();
    if (thread) thread->Stop(std::chrono::seconds(10));
    WaitUntil([] { return false; }, std::chrono::milliseconds(20));
  }
  bool Connect(const QStringList& Params, bool UseCached) {
    // Both counters are read before connecting, so events of an earlier connect on this object
    // cannot end the wait.
    const int released = queue->Released, ended = disconnects;
    client->Connect(foundation::dllLocal, "sim", Params, nullptr, nullptr, UseCached);
    // The wait ends when the queue is released, when the client falls back to disconnected or when
    // the error is fatal. ConnectEstablished then tells success from the other two, and a timeout
    // gives false as well.
    return WaitUntil([&] { return queue->Released > released || disconnects > ended || client->FatalError(); }) &&
           client->ConnectEstablished();
  }
  bool Disconnect() {
    client->Disconnect(false);
    // The end of the session is waited for, because tests look for the files it writes as soon as
    // this returns.
    return WaitUntil([&] { return client->State() == marketdata::mcsDisconnected && !client->ConnectEstablished(); });
  }

  TZynTableCache cache;
  Link link;
  zyntest::ClientHooks hooks;
  std::shared_ptr<TZynThread> thread;
  zyntest::WorkerQueue* queue = nullptr;
  std::unique_ptr<TZynClient> client;
  QByteArray description;
  int32_t version = 0;
  int disconnects = 0;
  TSnapshotRestoreResult restoreResult = srrNone;
  QString reason;
};

class Host : public rtl::RefCounted, public marketdata::IZarelIfaceHost {
public:
  // Not owned, and null until Describe sets it: the interface needs a host to be constructed, and
  // the host needs the interface to answer.
  marketdata::TZarelIface* Own = nullptr;
  marketdata::TZarelMessage* FindTable(const QString& Name) override {
    return Own ? Own->Tables()->FindMessage(Name) : nullptr;
  }
};

// The interface description of a session as the library handed it over.
std::unique_ptr<marketdata::TZarelIface> Describe(const Session& S, const rtl::Ref<Host>& H) {
  auto iface = std::make_unique<marketdata::TZarelIface>(rtl::Ref<marketdata::IZarelIfaceHost>(H.get()), nullptr,
                                                         nullptr, QStringList{QStringLiteral("HB")});
  // Set before the load, so a FindTable call made while the description is parsed already reaches
  // this interface.
  H->Own = iface.get();
  // Needs a session that has connected: until SnapshotRestored has run, the description is empty
  // and the version 0.
  marketdata::TZynBuf buf(S.description.constData(), S.description.size());
  iface->LoadFromBuf(buf, S.version);
  return iface;
}

}  // namespace simcache

TEST(TableCacheSession, TheEndOfASessionWritesTheSnapshotAndMetadataFiles) {
  EnsureCoreApplication();
  zyntest::SimLibrary sim(zyntest::TestFolder());
  CacheFixture f;
  simcache::Session hb("HB", 0, f.Neighbours());
  ASSERT_TRUE(hb.Connect(sim.ConnectParams("SIMTRADER01"), false)) << hb.client->ErrorMessage().toStdString();
  ASSERT_FALSE(hb.description.isEmpty());
  // Read while connected, as the expected header is put together after the session has ended.
  const int32_t session = hb.client->SessionID();
  ASSERT_TRUE(hb.Disconnect());
  // The thread's copy of the last snapshot is the yardstick for the bytes that the cache put into
  // its file.
  const QByteArray snapshot = hb.thread->LastSnapshot();
  ASSERT_FALSE(snapshot.isEmpty());

  // "SIMTRADER01" is 11 characters: one zero byte pads it to 12.
  const QByteArray file = ReadFile(f.Session("SIMTRADER01") + "Snapshot.bin");
  QByteArray expected(4, '\0');
  qToLittleEndian<int32_t>(session, expected.data());
  // Twelve bytes: the 11 letters and the zero written out in the literal.
  expected += QByteArray("SIMTRADER01\0", 12);
  EXPECT_EQ(file.left(16), expected);
  EXPECT_EQ(file.mid(16), snapshot);

  const QString meta = f.dir.path() + "/meta";
  // The cache still holds the metadata after the disconnect, so it can be saved without a live
  // session.
  ASSERT_TRUE(hb.cache.SaveMetadata(meta));
  EXPECT_EQ(ReadFile(meta + "/Interface.bin"), hb.description);
  EXPECT_FALSE(ReadFile(meta + "/ServInfo.bin").isEmpty());
}

TEST(TableCacheSession, TheClearingSessionWritesItsFilesWithSuffixOne) {
  EnsureCoreApplication();
  zyntest::SimLibrary sim(zyntest::TestFolder());
  CacheFixture f;
  // User and folder are those an HB session would have, so the suffix alone keeps the files of the
  // two apart.
  simcache::Session re("RE", 1, f.Neighbours());
  ASSERT_TRUE(re.Connect(sim.ConnectParams("SIMTRADER01"), false)) << re.client->ErrorMessage().toStdString();
  ASSERT_TRUE(re.Disconnect());
  EXPECT_TRUE(QFile::exists(f.Session("SIMTRADER01") + "Snapshot1.bin"));
  EXPECT_FALSE(QFile::exists(f.Session("SIMTRADER01") + "Snapshot.bin"));
  ASSERT_TRUE(re.cache.SaveMetadata(f.Session("SIMTRADER01")));
  EXPECT_TRUE(QFile::exists(f.Session("SIMTRADER01") + "Interface1.bin"));
  EXPECT_TRUE(QFile::exists(f.Session("SIMTRADER01") + "ServInfo1.bin"));
}

// A reconnect to the same trading-system session restores the snapshot, takes
// the handles and reads the static tables back; a new session starts afresh.
TEST(TableCacheSession, AReconnectToTheSameSessionTakesTheCacheAndANewSessionDropsIt) {
  EnsureCoreApplication();
  zyntest::SimLibrary sim(zyntest::TestFolder());
  CacheFixture f;
  const QString folder = f.Session("SIMTRADER01");
  VyxPtr<TVyxStore> store(new TVyxStore(QStringLiteral("Reconnect")));
  TVyxTable* secs = AddTable(store.get(), "SECURITIES", 2000);  // compressed
  TVyxTable* boards = AddTable(store.get(), "BOARDS", 3);
  const std::vector<TZynStoreTable> statics{{secs, nullptr}, {boards, nullptr}};
  rtl::Ref<simcache::Host> host(new simcache::Host);
  std::unique_ptr<marketdata::TZarelIface> iface;

  // The executor's part of a session: saving the store's tables and the
  // opened tables' handles, and taking the handles back.
  marketdata::TTableList opened, offline;
  // The hooks are shared by the three sessions below and reach the right cache through this
  // pointer, so it has to be set anew before each of them connects.
  TZynTableCache* current = nullptr;
  int taken = 0;
  simcache::CacheHooks hooks;
  hooks.SaveStore = [&](TZynClient&) {
    // Runs while Disconnect is waiting. The tables and the snapshot are written first and the
    // handles after them, both as a session save and not as an offline one.
    current->SaveStore(statics, folder, folder, QString(), false);
    current->SaveTableList(opened, folder, false);
  };
  hooks.LoadTableList = [&](TZynClient&) {
    // Counts how often handles are asked for: once for the restored snapshot and not again for the
    // new trading-system session.
    ++taken;
    current->LoadTableList(offline, iface.get());
  };

  // A negative start value, so the check below fails unless a finished job has delivered a handle.
  int32_t ordersHandle = -2;
  int32_t session = 0;
  {
    simcache::Session first("HB", 0, f.Neighbours(), hooks);
    current = &first.cache;
    ASSERT_TRUE(first.Connect(sim.ConnectParams("SIMTRADER01"), false)) << first.client->ErrorMessage().toStdString();
    session = first.client->SessionID();
    iface = simcache::Describe(first, host);
    marketdata::TZarelMessage* orders = iface->Tables()->FindMessage("ORDERS");
    ASSERT_TRUE(orders && orders->Flags().Contains(marketdata::mmfUpdateable));
    bool loaded = false;
    first.client->OnJobDone = [&](TZynClient*, TZarelJob* Job) {
      if (Job->JobType() != mjtLoadTable) return;
      // For a table load that succeeds, the job's error code carries the handle, which is why 0 or
      // more is accepted below.
      ordersHandle = Job->ErrorCode();
      loaded = true;
    };
    first.queue->Add(std::make_unique<TZarelLoadTableJob>(orders, nullptr, false, marketdata::tltReload), jamDefault);
    ASSERT_TRUE(zyntest::WaitUntil([&] { return loaded; }));
    ASSERT_GE(ordersHandle, 0);
    // Entered by hand, as no executor runs here to keep the list of opened tables that
    // SaveTableList writes out.
    marketdata::TOpenedTable* t = opened.Add("ORDERS", orders->CheckInputParams("", false),
                                             orders->CheckInputParams("", false), orders);
    t->SetHandle(ordersHandle);
    t->SetStatus(marketdata::tosOpened);
    ASSERT_TRUE(first.Disconnect());
  }
  ASSERT_TRUE(QFile::exists(folder + "SECURITIES"));
  ASSERT_EQ(ReadFile(folder + "SECURITIES").at(16), 1);
  ASSERT_TRUE(QFile::exists(folder + "Handles.bin"));
  // Where xmllint is installed, it checks from outside that the document is well-formed, with exit
  // code 0 for no error. Elsewhere this step is skipped.
  if (!QStandardPaths::findExecutable("xmllint").isEmpty()) {
    EXPECT_EQ(QProcess::execute("xmllint", {"--noout", folder + "Handles.bin"}), 0);
  }
  bool valid = false;
  const TZynHandles handles = ReadHandles(ReadFile(folder + "Handles.bin"), &valid);
  ASSERT_TRUE(valid);
  EXPECT_EQ(handles.Session, session);
  EXPECT_EQ(handles.UserId, "SIMTRADER01");
  ASSERT_EQ(handles.Tables.size(), 1u);
  EXPECT_EQ(handles.Tables[0].Name, "ORDERS");
  EXPECT_EQ(handles.Tables[0].Handle, ordersHandle);

  // The same trading-system session: the library restores the snapshot.
  {
    simcache::Session second("HB", 0, f.Neighbours(), hooks);
    current = &second.cache;
    ASSERT_TRUE(second.Connect(sim.ConnectParams("SIMTRADER01"), true)) << second.client->ErrorMessage().toStdString();
    EXPECT_EQ(second.restoreResult, srrSuccess) << second.reason.toStdString();
    EXPECT_EQ(taken, 1);
    ASSERT_EQ(offline.Count(), 1);
    EXPECT_EQ(offline.GetTable(0)->TableName(), "ORDERS");
    EXPECT_EQ(offline.GetTable(0)->Handle(), ordersHandle);
    // Saved as tosOpened, the table comes back as tosOffline: its handle is from the file and not
    // from a load in this session.
    EXPECT_EQ(offline.GetTable(0)->Status(), marketdata::tosOffline);
    for (TVyxTable* t : {secs, boards}) {
      // The store outlived the first session, so its rows and loaded marks must go before a load
      // can show anything.
      t->Clear();
      t->SetOptions({});
      EXPECT_TRUE(second.cache.LoadCachedTable(nullptr, nullptr, t)) << t->Name().toStdString();
    }
    EXPECT_EQ(secs->Records()->Count(), 2000);
    EXPECT_EQ(boards->Records()->Count(), 3);
    ASSERT_TRUE(second.Disconnect());
  }

  // A new trading-system session: nothing cached is used and the snapshot files go.
  sim.Scenario("set session=99");
  {
    simcache::Session third("HB", 0, f.Neighbours(), hooks);
    current = &third.cache;
    // Emptied so that the end of this session does not save the old ORDERS handle again.
    opened.Clear();
    // Makes sure there is a snapshot to drop, or its absence further down would prove nothing.
    ASSERT_TRUE(QFile::exists(folder + "Snapshot.bin"));
    ASSERT_TRUE(third.Connect(sim.ConnectParams("SIMTRADER01"), true)) << third.client->ErrorMessage().toStdString();
    EXPECT_EQ(third.restoreResult, srrNone);
    EXPECT_TRUE(third.reason.contains(QStringLiteral("session ID: %1 -> 99").arg(session)))
        << third.reason.toStdString();
    // Still 1: without a restored snapshot the handles are not asked for.
    EXPECT_EQ(taken, 1);
    EXPECT_FALSE(QFile::exists(folder + "Snapshot.bin"));
    EXPECT_FALSE(QFile::exists(folder + "Handles.bin"));
    // The session's tables of the old session are refused, and their file goes.
    secs->Clear();
    secs->SetOptions({});
    EXPECT_FALSE(third.cache.LoadCachedTable(nullptr, nullptr, secs));
    EXPECT_EQ(secs->Records()->Count(), 0);
    EXPECT_EQ(third.cache.LastRefusal(),
              QStringLiteral("Session ID has changed (%1 -> 99). Cannot use cached data").arg(session));
    EXPECT_FALSE(QFile::exists(folder + "SECURITIES"));
    // Handles left from the old session are refused with the same text.
    WriteFile(folder + "Handles.bin", WriteHandles(handles));
    offline.Clear();
    EXPECT_EQ(ErrorOf([&] { third.cache.LoadTableList(offline, iface.get()); }),
              QStringLiteral("Session ID has changed (%1 -> 99). Cannot use cached data").arg(session));
    ASSERT_TRUE(third.Disconnect());
  }
  sim.ClearFaults();
}

// A session saved to a folder opens later through the offline library, without
// the trading system, with the same handles and rows.
TEST(TableCacheSession, ASavedOfflineSessionReplaysThroughTheOfflineLibrary) {
  EnsureCoreApplication();
  zyntest::SimLibrary sim(zyntest::TestFolder());
  CacheFixture f;
  // The blank in the folder name has to come through the connect parameters unharmed.
  const QString saved = f.dir.path() + "/saved session/";
  VyxPtr<TVyxStore> store(new TVyxStore(QStringLiteral("OfflineReplay")));
  TVyxTable* secs = AddTable(store.get(), "SECURITIES", 2000);
  TVyxTable* boards = AddTable(store.get(), "BOARDS", 3);
  const std::vector<TZynStoreTable> statics{{secs, nullptr}, {boards, nullptr}};
  rtl::Ref<simcache::Host> host(new simcache::Host);
  std::unique_ptr<marketdata::TZarelIface> iface;
  marketdata::TTableList opened, offline;
  TZynTableCache* current = nullptr;
  simcache::CacheHooks hooks;
  // SaveStore is left unset, so the link's own save runs at the disconnect and the offline save is
  // made by the test itself.
  hooks.LoadTableList = [&](TZynClient&) { current->LoadTableList(offline, iface.get()); };

  int32_t ordersHandle = -2;
  {
    simcache::Session live("HB", 0, f.Neighbours(), hooks);
    current = &live.cache;
    ASSERT_TRUE(live.Connect(sim.ConnectParams("SIMTRADER01"), false)) << live.client->ErrorMessage().toStdString();
    iface = simcache::Describe(live, host);
    marketdata::TZarelMessage* orders = iface->Tables()->FindMessage("ORDERS");
    ASSERT_TRUE(orders);
    bool loaded = false;
    live.client->OnJobDone = [&](TZynClient*, TZarelJob* Job) {
      if (Job->JobType() != mjtLoadTable) return;
      ordersHandle = Job->ErrorCode();
      loaded = true;
    };
    live.queue->Add(std::make_unique<TZarelLoadTableJob>(orders, nullptr, false, marketdata::tltReload), jamDefault);
    ASSERT_TRUE(zyntest::WaitUntil([&] { return loaded; }));
    ASSERT_GE(ordersHandle, 0);
    marketdata::TOpenedTable* t = opened.Add("ORDERS", "", "", orders);
    t->SetHandle(ordersHandle);
    t->SetStatus(marketdata::tosOpened);
    ASSERT_TRUE(live.Disconnect());
    // The main window's save: metadata, then tables, snapshot and handles.
    ASSERT_TRUE(live.cache.SaveMetadata(saved));
    // One folder serves as session, local and global folder, so what a replay needs lies together.
    // The true makes it an offline save, which does not depend on the caching switch.
    ASSERT_TRUE(live.cache.SaveStore(statics, saved, saved, saved, true));
    live.cache.SaveTableList(opened, saved, true);
  }
  for (const char* file : {"Snapshot.bin", "Handles.bin", "Interface.bin", "ServInfo.bin", "SECURITIES", "BOARDS"})
    EXPECT_TRUE(QFile::exists(saved + file)) << file;

  // The trading system refuses every logon now: only the offline library answers.
  sim.Scenario("fault entry=ZynConnectEx times=every result=-3\nfault entry=ZynConnect times=every result=-3");
  {
    simcache::Session replay("HB", 0, f.Neighbours(), hooks);
    current = &replay.cache;
    QStringList params = sim.ConnectParams("SIMTRADER01");
    params << "OfflinePath=" + saved;
    // Cached data is not asked for and both connect entries are made to fail, so a success here is
    // owed to OfflinePath alone.
    ASSERT_TRUE(replay.Connect(params, false)) << replay.client->ErrorMessage().toStdString();
    EXPECT_TRUE(replay.cache.OfflineMode());
    EXPECT_EQ(replay.restoreResult, srrSuccess) << replay.reason.toStdString();
    // The description handed over by the offline library has to equal the saved file byte for
    // byte.
    EXPECT_EQ(replay.description, ReadFile(saved + "Interface.bin"));
    ASSERT_EQ(offline.Count(), 1);
    EXPECT_EQ(offline.GetTable(0)->TableName(), "ORDERS");
    EXPECT_EQ(offline.GetTable(0)->Handle(), ordersHandle);
    EXPECT_EQ(offline.GetTable(0)->Status(), marketdata::tosOffline);
    for (TVyxTable* t : {secs, boards}) {
      // The row count and the last text are noted before the table is cleared, to compare what
      // comes from the folder with what was saved.
      const int rows = t->Records()->Count();
      const QString last =
          static_cast<table::TVyxRecord*>(t->Records()->Get(rows - 1))->GetDataC(t->Columns()->Find("NAME")).ToString();
      t->Clear();
      t->SetOptions({});
      ASSERT_TRUE(replay.cache.LoadCachedTable(nullptr, nullptr, t)) << t->Name().toStdString();
      ASSERT_EQ(t->Records()->Count(), rows);
      EXPECT_EQ(static_cast<table::TVyxRecord*>(t->Records()->Get(rows - 1))
                    ->GetDataC(t->Columns()->Find("NAME"))
                    .ToString(),
                last);
    }
    ASSERT_TRUE(replay.Disconnect());
  }
  // The same parameters without the folder reach the refusing trading system.
  {
    simcache::Session live("HB", 0, f.Neighbours(), hooks);
    current = &live.cache;
    // The counter-check: it shows that the faults are in force, so the replay above cannot have
    // reached the trading system.
    EXPECT_FALSE(live.Connect(sim.ConnectParams("SIMTRADER01"), false));
  }
  sim.ClearFaults();
}
