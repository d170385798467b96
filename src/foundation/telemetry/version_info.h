// Version information: the program's version data in the VERSIONINFO layout
// (the root block "VS_VERSION_INFO" with its 52 bytes of fixed information,
// string tables per language and code page under "StringFileInfo", the
// translation list under "VarFileInfo"). The build writes the data with
// BuildVersionResource and embeds it as the program's Qt resource; the about
// box, the title and the update check read one value at a time through
// GetFileInfo. This header owns the byte layout for both directions.
// The shared reader is made on first use; user-interface thread only.
#pragma once

#include "rtl/exceptions.h"
#include "rtl/streams.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <cstdint>
#include <memory>

namespace foundation {

class StringList;

enum TVerInfoData : uint8_t {
  viComments,
  viCompanyName,
  viFileDescription,
  viFileVersion,
  viInternalName,
  viLegalCopyright,
  viLegalTrademarks,
  viOriginalFilename,
  viProductName,
  viProductVersion,
  viUserDefined,
  viFlags,
  viBuildTime,
};

// The fixed file information, 13 little-endian 32-bit values.
struct tagVS_FIXEDFILEINFO {
  uint32_t dwSignature = 0;
  uint32_t dwStrucVersion = 0;
  uint32_t dwFileVersionMS = 0;
  uint32_t dwFileVersionLS = 0;
  uint32_t dwProductVersionMS = 0;
  uint32_t dwProductVersionLS = 0;
  uint32_t dwFileFlagsMask = 0;
  uint32_t dwFileFlags = 0;
  uint32_t dwFileOS = 0;
  uint32_t dwFileType = 0;
  uint32_t dwFileSubtype = 0;
  uint32_t dwFileDateMS = 0;
  uint32_t dwFileDateLS = 0;
};
inline constexpr int kFixedFileInfoSize = 52;
inline constexpr uint32_t kFixedFileInfoSignature = 0xFEEF04BDu;

inline constexpr const char* kVersionInfoParseError = "Error parsing VERSIONINFO resource data";
VYX_DECLARE_EXCEPTION(EFileVersionInfoError, rtl::Exception)

// The version data of a module: 0 is the program itself, whose data the
// build embeds as the resource kProgramVersionResource; a module without
// version data gives empty bytes.
inline constexpr const char* kProgramVersionResource = ":/version/VS_VERSION_INFO";
QByteArray VersionResourceBytes(uint64_t Module);

// The version data of a module as a stream, positioned at its start; empty
// when the module has none. Read it, do not write it.
class TVersionResourceStream : public rtl::TMemoryStream {
public:
  explicit TVersionResourceStream(uint64_t Module);
};

class TFileVersionInfo {
public:
  explicit TFileVersionInfo(uint64_t aModule);
  // A reader over the given bytes instead of a module's (tests, tools).
  static std::unique_ptr<TFileVersionInfo> FromBytes(QByteArray Bytes);
  ~TFileVersionInfo();
  TFileVersionInfo(const TFileVersionInfo&) = delete;
  TFileVersionInfo& operator=(const TFileVersionInfo&) = delete;

  // Parses on the first call. Malformed data raises EFileVersionInfoError
  // (two tables of one language the string list's duplicate error) from that
  // call; the reader then stays without data and answers empty texts.
  // LocaleID: "en", "ru" or "uk" choose 0409, 0419 or 0422; nullptr or any
  // other text the language of the first translation entry.
  QString GetStringFileInfo(TVerInfoData Data, const QString& VersionInfoKey = QString(),
                            const QString* LocaleID = nullptr);

  bool Loaded() const { return fLoaded; }
  const tagVS_FIXEDFILEINFO& FixedFileInfo() const { return fFixedFileInfo; }
  const QString& LocaleID() const { return fLocaleID; }

private:
  void Parse();
  void ParseBytes(const QByteArray& Bytes);
  void Reset();

  uint64_t fModule;
  bool fLoaded = false;
  tagVS_FIXEDFILEINFO fFixedFileInfo;
  QString fLocaleID;
  // Sorted language codes, each owning its table of name=value pairs.
  std::unique_ptr<StringList> fLanguages;
  bool fParsed = false;
  bool fHasBytes = false;
  QByteArray fBytes;
};

// The same query on the shared reader of the module set at start-up.
QString GetFileInfo(TVerInfoData Data, const QString& VersionInfoKey = QString(), const QString* LocaleID = nullptr);
// Sets the module of the shared reader (the program itself by default) and
// drops a reader made for another one.
void SetVersionInfoModule(uint64_t Module);

// ---- writing the layout ------------------------------------------------------------

struct TVersionStringTable {
  // Eight hexadecimal digits: language and code page, as "040904B0".
  QString Key;
  QList<QPair<QString, QString>> Strings;
};

struct TVersionResource {
  tagVS_FIXEDFILEINFO Fixed;
  QList<TVersionStringTable> Tables;
  // Language and code page of each translation entry.
  QList<QPair<uint16_t, uint16_t>> Translations;
};

// The bytes of a VERSIONINFO block with the given contents; dwSignature is
// written as given.
QByteArray BuildVersionResource(const TVersionResource& Resource);

// The 100-nanosecond intervals since 1601-01-01 UTC of a moment, split into
// the two date words of the fixed information.
void SetFileDate(tagVS_FIXEDFILEINFO& Fixed, qint64 MSecsSinceEpoch);

}  // namespace foundation
