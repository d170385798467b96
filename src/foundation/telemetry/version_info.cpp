/*
 * Reads and writes version data as nested, length-prefixed blocks of 16-bit words. A query through
 * GetFileInfo reaches one shared reader, whose first GetStringFileInfo call parses the whole
 * resource into fixed fields, string tables and a default language; later calls only look values
 * up. TVersionReader holds the read position, and ParseBytes walks the blocks strictly forward, so
 * every step must leave that position at the start of the next block. In the other direction
 * BuildVersionResource drives TVersionWriter, which reserves a length word in Begin and fills it
 * in Finish. SetFileDate and BuildTime convert the date in opposite directions.
 */
#include "foundation/telemetry/version_info.h"

#include "foundation/text/string_list.h"
#include "rtl/date_time.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>

namespace foundation {

namespace {

// The 100-nanosecond intervals between 1601-01-01 and 1970-01-01 (UTC).
constexpr qint64 kEpochIn100ns = 116444736000000000LL;

using TStringTable = QList<QPair<QString, QString>>;

[[noreturn]] void RaiseParseError() { throw EFileVersionInfoError(QString::fromLatin1(kVersionInfoParseError)); }

// Bounded reads over the resource's bytes: a read past the end raises.
class TVersionReader {
public:
  // Keeps a reference, not a copy, so the byte array must outlive the reader.
  explicit TVersionReader(const QByteArray& Bytes) : fBytes(Bytes) {}

  qint64 Position() const { return fPos; }

  uint16_t Word() {
    if (fPos + 2 > fBytes.size()) RaiseParseError();
    const auto* p = reinterpret_cast<const uint8_t*>(fBytes.constData()) + fPos;
    fPos += 2;
    // Assembles the value from single bytes, low byte first, so neither the host's byte order nor
    // an odd address matters.
    return uint16_t(p[0] | (p[1] << 8));
  }

  uint32_t DWord() {
    const uint32_t low = Word();
    return low | (uint32_t(Word()) << 16);
  }

  // UTF-16 up to the terminating zero character or the end of the bytes.
  QString String() {
    QString text;
    while (fPos + 2 <= fBytes.size()) {
      const uint16_t c = Word();
      if (c == 0) break;
      text.append(QChar(c));
    }
    return text;
  }

  // Rounds the position up to a multiple of four, counted from the start of the bytes: 38 becomes
  // 40, 40 stays. The result may lie past the end; the next Word then raises.
  void Align() { fPos = (fPos + 3) & ~qint64(3); }

  struct THeader {
    QString key;
    qint64 end = 0;  // where the block ends: the header's start plus its length
    uint16_t valueLength = 0;
  };

  // Reads a header and leaves the position at the block's value or first child. The length has to
  // cover the three words, the key and the padding: for "FileVersion" that is 6 + 24 = 30, aligned
  // to 32, so a smaller length raises.
  THeader Block() {
    const qint64 start = fPos;
    THeader h;
    const uint16_t length = Word();
    h.valueLength = Word();
    Word();  // the type: text or binary, not needed to read the values
    h.key = String();
    Align();
    if (length < fPos - start) RaiseParseError();
    h.end = start + length;
    return h;
  }

private:
  const QByteArray& fBytes;
  qint64 fPos = 0;
};

// The names come out in the order of kFlags, not of the bits: flags 1 and 8 give "Debug Build,
// Private Build". "DLL" comes last because it is taken from the file type instead of the flags.
QString FlagNames(const tagVS_FIXEDFILEINFO& Fixed) {
  static const struct {
    uint32_t flag;
    const char* name;
  } kFlags[] = {{1, "Debug Build"},   {16, "InfoInferred"}, {4, "Patched Build"},
                {2, "Pre-Release Build"}, {8, "Private Build"}, {32, "Special Build"}};
  QStringList names;
  for (const auto& f : kFlags)
    if (Fixed.dwFileFlags & f.flag) names << QString::fromLatin1(f.name);
  if (Fixed.dwFileType & 2) names << QStringLiteral("DLL");
  return names.join(QStringLiteral(", "));
}

QString BuildTime(const tagVS_FIXEDFILEINFO& Fixed) {
  // Both words zero mean that no date was stored; without this test the result would be a moment
  // in 1601.
  if (Fixed.dwFileDateMS == 0 && Fixed.dwFileDateLS == 0) return QString();
  const quint64 stamp = (quint64(Fixed.dwFileDateMS) << 32) | Fixed.dwFileDateLS;
  // Both terms are reduced to milliseconds before the subtraction, so the quotient of any 64-bit
  // stamp fits the signed type. A stamp equal to kEpochIn100ns gives 0, which is 1970-01-01 UTC.
  const qint64 msecs = qint64(stamp / 10000) - kEpochIn100ns / 10000;
  return rtl::DateTimeToStr(rtl::FromQDateTime(QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC)));
}

// Indexed directly by TVerInfoData, so the order must match its first ten enumerators:
// viFileVersion is 3 and finds "FileVersion".
const char* const kKeys[] = {"Comments",        "CompanyName",     "FileDescription",  "FileVersion",
                             "InternalName",    "LegalCopyright",  "LegalTrademarks",  "OriginalFilename",
                             "ProductName",     "ProductVersion"};

}  // namespace

// A module other than 0 and a resource that can't be opened both give empty bytes, so callers
// can't tell the two apart. Parsing empty bytes raises at the first Word.
QByteArray VersionResourceBytes(uint64_t Module) {
  if (Module != 0) return QByteArray();
  QFile resource(QString::fromLatin1(kProgramVersionResource));
  return resource.open(QIODevice::ReadOnly) ? resource.readAll() : QByteArray();
}

TVersionResourceStream::TVersionResourceStream(uint64_t Module) {
  const QByteArray bytes = VersionResourceBytes(Module);
  if (!bytes.isEmpty()) WriteBuffer(bytes.constData(), bytes.size());
  // Parse reads from the current position, so the stream is handed over rewound.
  SetPosition(0);
}

TFileVersionInfo::TFileVersionInfo(uint64_t aModule) : fModule(aModule) {}

std::unique_ptr<TFileVersionInfo> TFileVersionInfo::FromBytes(QByteArray Bytes) {
  auto info = std::make_unique<TFileVersionInfo>(0);
  info->fBytes = std::move(Bytes);
  // Marks the bytes as given even when they are empty; Parse then raises on them instead of
  // turning to the resource of module 0.
  info->fHasBytes = true;
  return info;
}

// Defined here because the header only forward-declares StringList, and destroying the unique_ptr
// needs the complete type.
TFileVersionInfo::~TFileVersionInfo() = default;

// Drops whatever a failed parse had already stored. fParsed stays set, so the next query answers
// an empty text and doesn't parse again.
void TFileVersionInfo::Reset() {
  fLoaded = false;
  fFixedFileInfo = {};
  fLocaleID.clear();
  if (fLanguages) fLanguages->Clear();
}

// The list is configured before the first table is added. Only the language half of a table key is
// stored, so 040904B0 and 040904E4 collide on 0409 and the second raises. Ignoring case lets a
// table key with lower-case digits match the upper-case fLocaleID.
void TFileVersionInfo::Parse() {
  fLanguages = std::make_unique<StringList>();
  fLanguages->SetSorted(true);
  fLanguages->SetCaseSensitive(false);
  fLanguages->SetDuplicates(rtl::dupError);
  fLanguages->SetOwnsObjects(true);
  if (fHasBytes) return ParseBytes(fBytes);
  // The resource is copied into a byte array and read from there.
  TVersionResourceStream stream(fModule);
  QByteArray bytes(qsizetype(stream.Size()), '\0');
  if (!bytes.isEmpty()) stream.ReadBuffer(bytes.data(), bytes.size());
  ParseBytes(bytes);
}

void TFileVersionInfo::ParseBytes(const QByteArray& Bytes) {
  TVersionReader r(Bytes);
  const auto root = r.Block();
  // A foreign root is not an error: the method returns with fLoaded still false, and queries
  // answer empty texts.
  if (root.key.compare(QLatin1String("VS_VERSION_INFO"), Qt::CaseInsensitive) != 0 ||
      root.valueLength != kFixedFileInfoSize)
    return;
  tagVS_FIXEDFILEINFO& f = fFixedFileInfo;
  // The list must follow the layout's order, since each DWord takes the next four bytes; 13 fields
  // make up the 52 bytes checked above.
  for (uint32_t* field : {&f.dwSignature, &f.dwStrucVersion, &f.dwFileVersionMS, &f.dwFileVersionLS,
                          &f.dwProductVersionMS, &f.dwProductVersionLS, &f.dwFileFlagsMask, &f.dwFileFlags,
                          &f.dwFileOS, &f.dwFileType, &f.dwFileSubtype, &f.dwFileDateMS, &f.dwFileDateLS})
    *field = r.DWord();
  if (f.dwSignature != kFixedFileInfoSignature) RaiseParseError();
  r.Align();

  // Each loop compares the position with the end of its own block, and nothing jumps to that end.
  // The inner reads must therefore consume a block completely before the outer loop goes on.
  while (r.Position() < root.end) {
    const auto child = r.Block();
    if (child.key == QLatin1String("StringFileInfo")) {
      while (r.Position() < child.end) {
        const auto table = r.Block();
        if (table.key.size() != 8 || table.valueLength != 0) RaiseParseError();
        r.Align();
        auto strings = std::make_unique<TStringTable>();
        // A refused table (a second one of the language) stays ours to free.
        fLanguages->AddObject(table.key.left(4), strings.get());
        // Ownership moves to the list only after AddObject has returned; the raw pointer is then
        // used to fill the table in place.
        TStringTable* target = strings.release();
        while (r.Position() < table.end) {
          const auto entry = r.Block();
          // An entry of length zero has no text behind its key, not even a terminator, so reading
          // one would swallow the header of the next entry.
          const QString value = entry.valueLength != 0 ? r.String() : QString();
          r.Align();
          target->append({entry.key, value});
        }
      }
    } else if (child.key == QLatin1String("VarFileInfo")) {
      const auto var = r.Block();
      if (var.key.compare(QLatin1String("Translation"), Qt::CaseInsensitive) == 0) {
        // Here the value length counts bytes, four to an entry: 8 means two. All entries are read
        // to move the position on, but only the first sets the default language, 1033 becoming
        // "0409".
        const int entries = var.valueLength / 4;
        for (int i = 0; i < entries; ++i) {
          const uint16_t language = r.Word();
          r.Word();  // the code page
          if (i == 0) fLocaleID = QString::asprintf("%04X", unsigned(language));
        }
      }
    } else {
      // An unknown child ends the walk; what was read before it is kept and the reader counts as
      // loaded.
      break;
    }
  }
  fLoaded = true;
}

QString TFileVersionInfo::GetStringFileInfo(TVerInfoData Data, const QString& VersionInfoKey,
                                            const QString* LocaleID) {
  if (!fParsed) {
    // Set before parsing, so a failure is raised once and not again on each query.
    fParsed = true;
    try {
      Parse();
    } catch (...) {
      Reset();
      throw;
    }
  }
  if (!fLoaded) return QString();
  if (Data == viFlags) return FlagNames(fFixedFileInfo);
  if (Data == viBuildTime) return BuildTime(fFixedFileInfo);

  // Flags and build time have returned above, so Data is either viUserDefined or a valid index
  // into kKeys.
  const QString key = Data == viUserDefined ? VersionInfoKey : QString::fromLatin1(kKeys[Data]);
  QString language = fLocaleID;
  if (LocaleID) {
    if (*LocaleID == QLatin1String("en")) language = QStringLiteral("0409");
    else if (*LocaleID == QLatin1String("ru")) language = QStringLiteral("0419");
    else if (*LocaleID == QLatin1String("uk")) language = QStringLiteral("0422");
  }
  // The fallback to index 0 below needs at least one table.
  if (fLanguages->Count() == 0) return QString();
  int index = 0;
  // A language without a table takes the first one in sort order: with 0409 and 0419 present, "uk"
  // gets the texts of 0409.
  if (!fLanguages->Find(language, index)) index = 0;
  for (const auto& [name, value] : *fLanguages->Object<TStringTable>(index))
    if (name.compare(key, Qt::CaseInsensitive) == 0) return value;
  return QString();
}

// ---- the shared reader -------------------------------------------------------------

namespace {

struct TSharedReader {
  uint64_t module = 0;
  std::unique_ptr<TFileVersionInfo> reader;
};

// Made on the first call, so SetVersionInfoModule and GetFileInfo may come in either order.
TSharedReader& Shared() {
  static TSharedReader shared;
  return shared;
}

}  // namespace

QString GetFileInfo(TVerInfoData Data, const QString& VersionInfoKey, const QString* LocaleID) {
  TSharedReader& shared = Shared();
  // The reader is stored before it is queried, so it survives a parse error and later calls get
  // empty texts.
  if (!shared.reader) shared.reader = std::make_unique<TFileVersionInfo>(shared.module);
  return shared.reader->GetStringFileInfo(Data, VersionInfoKey, LocaleID);
}

void SetVersionInfoModule(uint64_t Module) {
  TSharedReader& shared = Shared();
  // Keeps the parsed data when the module is unchanged. A reader whose parse failed is kept too,
  // so setting the same module again doesn't retry.
  if (shared.module == Module && shared.reader) return;
  shared.module = Module;
  shared.reader.reset();
}

// ---- writing ---------------------------------------------------------------------

namespace {

class TVersionWriter {
public:
  QByteArray bytes;

  void Word(uint16_t V) {
    bytes.append(char(V & 0xFF));
    bytes.append(char(V >> 8));
  }
  void DWord(uint32_t V) {
    Word(uint16_t(V & 0xFFFF));
    Word(uint16_t(V >> 16));
  }
  void String(const QString& Text) {
    for (QChar c : Text) Word(c.unicode());
    Word(0);
  }
  // Pads from the start of the buffer, the same origin the reader's Align uses.
  void Align() {
    while (bytes.size() % 4) bytes.append('\0');
  }

  // Writes a block's header and returns where it starts; Finish writes its length.
  qsizetype Begin(const QString& Key, uint16_t ValueLength, uint16_t Type) {
    // Aligns before taking the start, so the padding between two siblings counts towards the
    // parent's length and not the previous block's.
    Align();
    const qsizetype start = bytes.size();
    // Holds the place of the length, which is unknown until Finish.
    Word(0);
    Word(ValueLength);
    Word(Type);
    String(Key);
    Align();
    return start;
  }
  // Must run right after the block's last content and before a sibling begins, children before
  // parents, because the length is everything written since Start.
  void Finish(qsizetype Start) {
    const qsizetype length = bytes.size() - Start;
    VYX_ASSERT(length <= 0xFFFF, "A version block is longer than its length word allows");
    bytes[Start] = char(length & 0xFF);
    bytes[Start + 1] = char((length >> 8) & 0xFF);
  }
};

}  // namespace

QByteArray BuildVersionResource(const TVersionResource& Resource) {
  TVersionWriter w;
  const qsizetype root = w.Begin(QStringLiteral("VS_VERSION_INFO"), kFixedFileInfoSize, 0);
  const tagVS_FIXEDFILEINFO& f = Resource.Fixed;
  for (uint32_t v : {f.dwSignature, f.dwStrucVersion, f.dwFileVersionMS, f.dwFileVersionLS, f.dwProductVersionMS,
                     f.dwProductVersionLS, f.dwFileFlagsMask, f.dwFileFlags, f.dwFileOS, f.dwFileType,
                     f.dwFileSubtype, f.dwFileDateMS, f.dwFileDateLS})
    w.DWord(v);
  // Without tables the whole StringFileInfo block is left out, as is VarFileInfo below without
  // translations.
  if (!Resource.Tables.isEmpty()) {
    const qsizetype info = w.Begin(QStringLiteral("StringFileInfo"), 0, 1);
    for (const TVersionStringTable& table : Resource.Tables) {
      const qsizetype t = w.Begin(table.Key, 0, 1);
      for (const auto& [name, value] : table.Strings) {
        // A text value's length counts its characters with the terminating zero.
        const qsizetype s = w.Begin(name, value.isEmpty() ? 0 : uint16_t(value.size() + 1), 1);
        if (!value.isEmpty()) w.String(value);
        w.Finish(s);
      }
      w.Finish(t);
    }
    w.Finish(info);
  }
  if (!Resource.Translations.isEmpty()) {
    const qsizetype var = w.Begin(QStringLiteral("VarFileInfo"), 0, 1);
    // This length counts bytes, unlike that of the text values: two translations give 8.
    const qsizetype translation = w.Begin(QStringLiteral("Translation"), uint16_t(Resource.Translations.size() * 4), 0);
    for (const auto& [language, codePage] : Resource.Translations) {
      w.Word(language);
      w.Word(codePage);
    }
    w.Finish(translation);
    w.Finish(var);
  }
  w.Finish(root);
  return w.bytes;
}

// Adds the 1601 offset and splits the sum into high and low word. For 0 they are 0x019DB1DE and
// 0xD53E8000, which BuildTime joins back to 1970-01-01.
void SetFileDate(tagVS_FIXEDFILEINFO& Fixed, qint64 MSecsSinceEpoch) {
  const quint64 stamp = quint64(MSecsSinceEpoch * 10000 + kEpochIn100ns);
  Fixed.dwFileDateMS = uint32_t(stamp >> 32);
  Fixed.dwFileDateLS = uint32_t(stamp & 0xFFFFFFFFu);
}

}  // namespace foundation
