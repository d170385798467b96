/*
 * Converts session cache data to bytes and back, with no state kept between calls. WriteTableFile
 * puts down the header, a compression byte and the table's snapshot, and ReadTableFile takes them
 * off the stream in that same order, so a change to one side must be matched in the other.
 * WriteHandles and ReadHandles are a similar pair over an XML document. The name functions all end
 * in SafeFileName for text that comes from outside, and faults in the header or the compression
 * byte are raised as EZynError.
 */
#include "connection/session/table_cache_files.h"

#include <QtEndian>
#include <algorithm>
#include <vector>

#include "marketdata/library/zyn_error.h"
#include "rtl/code_page.h"
#include "rtl/format.h"
#include "rtl/streams.h"
#include "rtl/xml_document.h"
#include "rtl/zlib_stream.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace connection {

using marketdata::EZynError;

namespace {

const QString kHeaderSource = QStringLiteral("TZynTableCache.CheckCacheHeader");

// "%" is escaped as well because it introduces an escape: "a/b" becomes "a%2Fb", while a name that
// already reads "a%2Fb" becomes "a%252Fb", so the two keep separate files.
bool IsUnsafeChar(char16_t C) { return C < 0x20 || C == 0x7F || C == u'/' || C == u'\\' || C == u'%'; }

// Blanks and control characters (the zero padding among them) at either end.
QString TrimControls(const QString& Text) {
  // The kept text is the half-open range from first to last. In a text of nothing but blanks first
  // runs up to last, and the result is empty.
  qsizetype first = 0, last = Text.size();
  while (first < last && Text[first].unicode() <= 0x20) ++first;
  while (last > first && Text[last - 1].unicode() <= 0x20) --last;
  return Text.mid(first, last - first);
}

// The count is widened before the multiplication so that the product is formed in 64 bits. This
// measures the records alone, not the snapshot that is finally written.
int64_t RecordBytes(table::TVyxTable* Table) {
  return int64_t(Table->Records()->Count()) * Table->Columns()->RecordSize();
}

}  // namespace

// ---- names ----

QString CacheFileSuffix(const QString& EngineID) {
  if (EngineID == u"HB") return QString();
  if (EngineID == u"RE") return QStringLiteral("1");
  // An empty identifier comes back as "%2E", so it does not share the empty suffix of "HB".
  return SafeFileName(EngineID);
}

QString SessionFileName(const char* Pattern, const QString& EngineID) {
  return rtl::Format(Pattern, CacheFileSuffix(EngineID));
}

QString SafeFileName(const QString& Name) {
  QString result;
  result.reserve(Name.size());
  for (const QChar c : Name) {
    // Codes are padded to two digits, so a tab gives "%09". A name of dots has only its first dot
    // escaped: ".." becomes "%2E.".
    if (IsUnsafeChar(c.unicode()))
      result += u'%' + QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
    else
      result += c;
  }
  // "", "." and ".." would name the folder itself or its parent.
  if (std::all_of(result.cbegin(), result.cend(), [](QChar c) { return c == u'.'; }))
    result = QStringLiteral("%2E") + result.mid(1);
  return result;
}

QString TableFileName(const QString& EngineID, const QString& TableName, bool Csv) {
  QString name = TableName;
  if (EngineID != u"HB" && EngineID != u"RE") name = EngineID + u'_' + TableName;
  // Escaping follows the prefixing, so that the identifier is covered too: session "X" with table
  // "A/B" gives "X_A%2FB".
  name = SafeFileName(name);
  if (Csv) name += QStringLiteral(".csv");
  return name;
}

QString IncludeTrailingSlash(const QString& Folder) {
  return Folder.endsWith(u'/') ? Folder : Folder + u'/';
}

// ---- the cache header ----

QByteArray CacheHeader(int32_t SessionID, const QString& UserID) {
  // The zero fill doubles as the padding of a short user id, since only the bytes present are
  // copied over it.
  QByteArray header(kCacheHeaderSize, '\0');
  qToLittleEndian<int32_t>(SessionID, header.data());
  const QByteArray user = rtl::UnicodeToAnsi(UserID.left(kCacheUserIdSize));
  // The user id starts behind the 4 bytes of the session id. The limit is applied again to the
  // converted bytes, so the copy ends within the 16-byte header whatever length the conversion
  // gives.
  std::copy_n(user.constData(), std::min<qsizetype>(user.size(), kCacheUserIdSize), header.data() + 4);
  return header;
}

// On success the stream stands just behind the 16 header bytes, where ReadTableFile expects the
// compression byte.
int32_t CheckCacheHeader(rtl::TStream& Stream, int32_t SessionID, const QString& UserID, bool CheckSession) {
  unsigned char session[4];
  if (Stream.Read(session, 4) != 4)
    throw EZynError(QStringLiteral("Error reading saved SessionId from cache"), kHeaderSource);
  const int32_t stored = qFromLittleEndian<int32_t>(session);
  // Without CheckSession a different session id is accepted, and the caller learns it from the
  // return value.
  if (CheckSession && stored != SessionID)
    throw EZynError::CreateFmt(QString::fromLatin1(kCacheSessionChanged), {stored, SessionID}, kHeaderSource);
  char user[kCacheUserIdSize];
  const int64_t got = Stream.Read(user, kCacheUserIdSize);
  // A failed read may give a negative count, which is taken as no bytes; the error text can then
  // still show whatever was read. Trimming removes the zero padding, so "AB" followed by ten zeros
  // compares as "AB". The expected id is trimmed alike, or one with outer blanks would never
  // match.
  const QString storedUser = TrimControls(rtl::AnsiToUnicode(user, qsizetype(std::max<int64_t>(got, 0))));
  // The header keeps only the first 12 characters of a longer user id.
  if (got != kCacheUserIdSize || storedUser != TrimControls(UserID.left(kCacheUserIdSize)))
    throw EZynError::CreateFmt(QString::fromLatin1(kCacheUserChanged), {storedUser, UserID}, kHeaderSource);
  return stored;
}

int32_t SnapshotTableCount(const QByteArray& Snapshot, int32_t Default) {
  // The count fills bytes 12 to 15. It is big-endian, unlike the session id in the cache header.
  if (Snapshot.size() < 17) return Default;
  return qFromBigEndian<int32_t>(Snapshot.constData() + 12);
}

// ---- the handles document ----

QByteArray WriteHandles(const TZynHandles& Handles) {
  rtl::XmlDocument doc(QStringLiteral("Snapshot"));
  const rtl::XmlNode root = doc.DocumentElement();
  root.SetIntAttribute(QStringLiteral("Session"), Handles.Session);
  root.SetAttribute(QStringLiteral("UserId"), Handles.UserId);
  root.SetAttribute(QStringLiteral("FirmId"), Handles.FirmId);
  for (const TZynCachedHandle& table : Handles.Tables) {
    const rtl::XmlNode node = root.AppendElement(QStringLiteral("Table"));
    node.SetAttribute(QStringLiteral("Name"), table.Name);
    node.SetAttribute(QStringLiteral("Params"), table.Params);
    // Leaving out an equal value loses nothing, because ReadHandles fills it in from Params.
    if (table.QuvoParams != table.Params) node.SetAttribute(QStringLiteral("QuvoParams"), table.QuvoParams);
    node.SetIntAttribute(QStringLiteral("Handle"), table.Handle);
  }
  return doc.SaveToBytes();
}

TZynHandles ReadHandles(const QByteArray& Bytes, bool* Valid) {
  rtl::XmlDocument doc;
  doc.LoadFromBytes(Bytes);
  TZynHandles result;
  const rtl::XmlNode root = doc.DocumentElement();
  // The root is tested before its name is asked for. If loading raises, Valid has not been written
  // yet.
  const bool valid = root && root.Name() == u"Snapshot";
  if (Valid) *Valid = valid;
  if (!valid) return result;
  result.Session = root.IntAttribute(QStringLiteral("Session"), 0);
  result.UserId = root.Attribute(QStringLiteral("UserId"));
  result.FirmId = root.Attribute(QStringLiteral("FirmId"));
  for (const rtl::XmlNode& node : root.Elements(QStringLiteral("Table"))) {
    TZynCachedHandle table;
    table.Name = node.Attribute(QStringLiteral("Name"));
    table.Params = node.Attribute(QStringLiteral("Params"));
    // Presence is tested rather than emptiness: an empty QuvoParams beside a filled Params is
    // written as such and has to come back empty.
    table.QuvoParams = node.HasAttribute(QStringLiteral("QuvoParams")) ? node.Attribute(QStringLiteral("QuvoParams"))
                                                                       : table.Params;
    table.Handle = node.IntAttribute(QStringLiteral("Handle"), -2);
    result.Tables.push_back(table);
  }
  return result;
}

// ---- binary table files ----

void WriteTableFile(rtl::TStream& Stream, table::TVyxTable* Table, int32_t SessionID, const QString& UserID) {
  const QByteArray header = CacheHeader(SessionID, UserID);
  Stream.WriteBuffer(header.constData(), header.size());
  // The limit itself stays uncompressed: 16384 bytes of records are stored plain, 100 records of
  // 200 bytes are deflated.
  const bool compressed = RecordBytes(Table) > kCompressAbove;
  const uint8_t flag = compressed ? 1 : 0;
  // The flag goes to the stream directly, ahead of any deflated data, because the reader needs it
  // to choose how to read the rest.
  Stream.WriteBuffer(&flag, 1);
  if (compressed) {
    rtl::TCompressionStream deflate(rtl::clFastest, Stream);
    Table->SaveToStream(&deflate);
    // Finish writes out what the compressor still holds back, so it has to follow the last byte of
    // the snapshot.
    deflate.Finish();
  } else {
    Table->SaveToStream(&Stream);
  }
}

void ReadTableFile(rtl::TStream& Stream, table::TVyxTable* Table, int32_t SessionID, const QString& UserID,
                   bool CheckSession, const table::TVyxFilterRecordEvent& Filter) {
  // A wrong header raises here, before Table is touched.
  CheckCacheHeader(Stream, SessionID, UserID, CheckSession);
  uint8_t flag = 0;
  Stream.ReadBuffer(&flag, 1);
  if (flag > 1) throw EZynError(QStringLiteral("Unknown cache compression"), QStringLiteral("TZynTableCache"));
  if (flag == 1) {
    // The snapshot reader checks every length against the bytes left, which
    // only a stream of known size can tell: the table is inflated first.
    rtl::TMemoryStream plain;
    {
      rtl::TDecompressionStream inflate(Stream);
      std::vector<char> buffer(rtl::TCustomZlibStream::kBufferSize);
      for (int64_t got; (got = inflate.Read(buffer.data(), int64_t(buffer.size()))) > 0;)
        plain.WriteBuffer(buffer.data(), got);
    }
    // The writes left the position at the end; without the rewind the snapshot reader would find
    // no bytes.
    plain.SetPosition(0);
    Table->LoadFromStream(&plain, Filter);
  } else {
    Table->LoadFromStream(&Stream, Filter);
  }
}

}  // namespace connection
