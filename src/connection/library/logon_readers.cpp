/*
 * Turns raw logon data from the trading system into texts, identifiers and a parsed document. The
 * readers share no state and can be called in any order. Those for texts and the information block
 * check lengths before they read and report unusable input by an empty or unset result, while the
 * update list reports damage by raising.
 */
#include "connection/library/logon_readers.h"

#include <cstddef>
#include <cstring>

#include "rtl/code_page.h"
#include "rtl/streams.h"
#include "rtl/xml_document.h"
#include "rtl/zlib_stream.h"

namespace connection {

namespace {

constexpr int kUpdateListBlock = 1024;

// Lower-case and non-Latin letters do not count, so they end an identifier or are skipped in front
// of it.
bool IsFirmIdChar(QChar C) {
  const char16_t c = C.unicode();
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || c == u'_';
}

}  // namespace

QString DataBufferResultText(TZynResult Code, const TZynMsg* Msg) {
  if (Code != -34 && Code != -19 && Code != -18 && Code != -13 && Code != -8) return QString();
  if (!Msg || Msg->DataLen < 1 || Msg->DataLen > 4095) return QString();
  QString text = rtl::AnsiToUnicode(reinterpret_cast<const char*>(Msg->Data), qsizetype(Msg->DataLen));
  // Cuts from the end alone: "Access denied. \r\n" becomes "Access denied", while full stops
  // inside the text stay.
  qsizetype end = text.size();
  while (end > 0 && (text[end - 1].unicode() <= u' ' || text[end - 1] == u'.')) --end;
  text.truncate(end);
  return text;
}

bool FirmIdFromLogonText(const QString& Text, QString& FirmId, char16_t& Language) {
  if (!Text.contains(QStringLiteral("(206)"))) return false;
  // Lower-cased one character at a time, so positions match the original text.
  QString lower = Text;
  for (QChar& c : lower) c = c.toLower();
  struct Marker {
    const char16_t* text;
    char16_t language;
  };
  static const Marker markers[] = {{u"firm:", u'E'}, {u"фирма:", u'R'}, {u"фірма:", u'U'}};
  for (const Marker& marker : markers) {
    const QString mark = QString::fromUtf16(marker.text);
    const qsizetype at = lower.indexOf(mark);
    if (at < 0) continue;
    // Skips whatever stands between marker and identifier: in "Firm: [AB_12]" the blank and
    // bracket are passed over and "AB_12" is taken, ending at the closing bracket.
    qsizetype start = at + mark.size();
    while (start < Text.size() && !IsFirmIdChar(Text[start])) ++start;
    qsizetype end = start;
    while (end < Text.size() && IsFirmIdChar(Text[end])) ++end;
    Language = marker.language;
    if (end == start) return false;
    FirmId = Text.mid(start, end - start);
    return true;
  }
  return false;
}

TServerInfoFields ReadServerInfo(const QByteArray& ServInfo) {
  TServerInfoFields fields;
  if (ServInfo.size() <= 66) return fields;
  fields.Valid = true;
  const char* data = ServInfo.constData();
  // The fields are copied bytewise because their place in the buffer need not be aligned for a
  // 32-bit integer.
  std::memcpy(&fields.ConnectedToIvra, data + offsetof(TZynServInfo, Connected_To_IVRA), 4);
  std::memcpy(&fields.SessionId, data + offsetof(TZynServInfo, Session_Id), 4);
  const qsizetype terminator = ServInfo.indexOf('\0', kZynServInfoFixedSize);
  // The letter is the last of the 14 bytes after the terminator: with the terminator at 80 the
  // block needs at least 95 bytes, and byte 94 is read.
  if (terminator >= 0 && ServInfo.size() - (terminator + 1) >= 14) fields.SystemId = data[terminator + 14];
  return fields;
}

std::unique_ptr<rtl::XmlDocument> ReadUpdateList(const QByteArray& Data) {
  rtl::TMemoryStream source;
  source.WriteBuffer(Data.constData(), Data.size());
  // Writing left the position at the end, so without the rewind nothing would be unpacked.
  source.SetPosition(0);
  rtl::TungzStream unpacked(source);
  QByteArray xml;
  char block[kUpdateListBlock];
  for (;;) {
    const int64_t got = unpacked.Read(block, kUpdateListBlock);
    xml.append(block, qsizetype(got));
    // A short block marks the end. An unpacked size of exactly 2048 takes a third read that
    // returns 0.
    if (got < kUpdateListBlock) break;
  }
  // The document class never reads a document type declaration or an external entity.
  auto document = std::make_unique<rtl::XmlDocument>();
  document->LoadFromBytes(xml);
  return document;
}

}  // namespace connection
