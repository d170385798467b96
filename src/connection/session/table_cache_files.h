// The bytes of the session cache's files, in one place: the 16-byte cache
// header, the file names, the handles document and the binary table file.
// Every reader and writer of the cache goes through here; so does the fuzz
// target, which is why this file needs neither widgets nor settings.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

#include "table/table_fwd.h"
#include "table/table_snapshot.h"

namespace rtl {
class TStream;
}

namespace connection {

inline constexpr const char* kCacheSessionChanged = "Session ID has changed (%d -> %d). Cannot use cached data";
inline constexpr const char* kCacheUserChanged = "User ID has changed (%s -> %s). Cannot use cached data";

inline constexpr int kCacheHeaderSize = 16;
inline constexpr int kCacheUserIdSize = 12;
// Tables with more bytes of records than this are deflated at the fastest level.
inline constexpr int64_t kCompressAbove = 16384;

inline constexpr const char* kSnapshotFilePattern = "Snapshot%s.bin";
inline constexpr const char* kHandlesFilePattern = "Handles%s.bin";
inline constexpr const char* kInterfaceFilePattern = "Interface%s.bin";
inline constexpr const char* kServInfoFilePattern = "ServInfo%s.bin";

// "" for the trading session "HB", "1" for the clearing session "RE", the
// identifier itself for any other.
QString CacheFileSuffix(const QString& EngineID);
// Format(Pattern, [suffix]).
QString SessionFileName(const char* Pattern, const QString& EngineID);
// A table name from the trading system reduced to a file name that stays in
// its folder: "/", "\", control characters and a name of dots cannot appear
// in it. Ordinary names are kept as they are.
QString SafeFileName(const QString& Name);
// The table's file name: prefixed "<ID>_" for sessions other than HB and RE;
// ".csv" for a CSV file.
QString TableFileName(const QString& EngineID, const QString& TableName, bool Csv);
// A folder with a trailing "/".
QString IncludeTrailingSlash(const QString& Folder);

// The cache header: int32 little-endian session id, then the user id in the
// 8-bit code page, its first min(length, 12) bytes, zero-padded to 12.
QByteArray CacheHeader(int32_t SessionID, const QString& UserID);
// Reads and checks a cache header; returns the stored session id. Raises
// EZynError "Error reading saved SessionId from cache", "Session ID has
// changed (%d -> %d). Cannot use cached data" (only with CheckSession) or
// "User ID has changed (%s -> %s). Cannot use cached data".
int32_t CheckCacheHeader(rtl::TStream& Stream, int32_t SessionID, const QString& UserID, bool CheckSession);
// The table count of a snapshot: the big-endian int32 at offset 12 when the
// snapshot is at least 17 bytes long, else Default.
int32_t SnapshotTableCount(const QByteArray& Snapshot, int32_t Default);

// One "Table" element of the handles document.
struct TZynCachedHandle {
  QString Name;
  QString Params;
  QString QuvoParams;
  int32_t Handle = -1;
};
struct TZynHandles {
  int32_t Session = 0;
  QString UserId;
  QString FirmId;
  std::vector<TZynCachedHandle> Tables;
};
// The handles document: root "Snapshot" with "Session", "UserId", "FirmId";
// "QuvoParams" only where it differs from "Params".
QByteArray WriteHandles(const TZynHandles& Handles);
// A missing "QuvoParams" reads as "Params". Raises on bytes that are not a
// well-formed document; a document whose root is not "Snapshot" has no
// tables (Valid false).
TZynHandles ReadHandles(const QByteArray& Bytes, bool* Valid = nullptr);

// A binary table file: the header, the compression byte (1 when the table
// has more than 16384 bytes of records), then the table snapshot, through a
// zlib-wrapped deflate stream when compressed.
void WriteTableFile(rtl::TStream& Stream, table::TVyxTable* Table, int32_t SessionID, const QString& UserID);
// Reads one back into Table after checking its header; Filter (may be empty)
// decides row by row. A damaged file raises and leaves the table empty.
void ReadTableFile(rtl::TStream& Stream, table::TVyxTable* Table, int32_t SessionID, const QString& UserID,
                   bool CheckSession, const table::TVyxFilterRecordEvent& Filter = {});

}  // namespace connection
