/*
 * Keeps lists of byte strings, each paired with an object pointer, and converts them to and from
 * text, streams, delimited text and name-value lines. The general operations work through a few
 * primitives such as Get, Insert and Delete, which the array-backed list supplies, replacing some
 * operations with direct ones. Changes are announced in pairs, before and after, and an update
 * bracket folds everything inside it into one pair. Once the array-backed list is sorted, Add
 * picks the position by binary search and writes at a chosen index are refused, because lookups
 * rely on the order.
 */
#include "table/ansi_string_list.h"

#include "rtl/code_page.h"
#include "rtl/collation.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/quoted_list.h"
#include "rtl/scope_guard.h"
#include "rtl/streams.h"
#include "table/containers/random_source.h"

#include <QFileInfo>
#include <QObject>
#include <QSysInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <unicode/umachine.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace table {

namespace {

constexpr const char* kSortedListError = "Operation not allowed on sorted list";
constexpr const char* kListCapacityError = "List capacity out of bounds (%d)";
constexpr const char* kDuplicateString = "String list does not allow duplicates";
constexpr int kMaxListSize = 134217726;

[[noreturn]] void ListError(const char* Text) { throw rtl::EListError(QString::fromLatin1(Text)); }

// The UTF-16 form of a byte run; short runs stay on the stack.
class Utf16Run {
public:
  // Every byte becomes exactly one UTF-16 unit, so Len serves both as the byte count and as the
  // unit count. The cast to uint8_t keeps bytes above 127 from turning negative where char is
  // signed.
  Utf16Run(const char* S, int Len) {
    UChar* out = fSmall;
    if (Len > int(std::size(fSmall))) {
      fLarge.resize(size_t(Len));
      out = fLarge.data();
    }
    for (int i = 0; i < Len; ++i) out[i] = UChar(rtl::AnsiCharToUnicode(uint8_t(S[i])));
    fData = out;
    fLen = Len;
  }
  const UChar* data() const { return fData; }
  int32_t size() const { return fLen; }

private:
  UChar fSmall[128];
  std::vector<UChar> fLarge;
  // Points into this object's own fSmall or fLarge. A copied run would still point into the one it
  // was copied from, so runs are built in place and not passed by value.
  const UChar* fData = nullptr;
  int32_t fLen = 0;
};

int Collate(bool CaseSensitive, const char* S1, int Len1, const char* S2, int Len2) {
  const Utf16Run a(S1, Len1), b(S2, Len2);
  return rtl::CollateText(reinterpret_cast<const char16_t*>(a.data()), a.size(),
                          reinterpret_cast<const char16_t*>(b.data()), b.size(), CaseSensitive);
}

// The byte-order mark to write before text in the given encoding, empty for encodings without one.
// Lengths are passed explicitly because the UTF-32 marks contain zero bytes, at which a plain C
// string would end. Utf16 and Utf32 without a suffix follow the machine's byte order.
QByteArray Preamble(QStringConverter::Encoding encoding) {
  switch (encoding) {
    case QStringConverter::Utf8: return QByteArray("\xEF\xBB\xBF", 3);
    case QStringConverter::Utf16:
      return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
    case QStringConverter::Utf16LE: return QByteArray("\xFF\xFE", 2);
    case QStringConverter::Utf16BE: return QByteArray("\xFE\xFF", 2);
    case QStringConverter::Utf32:
      return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? QByteArray("\xFF\xFE\0\0", 4) : QByteArray("\0\0\xFE\xFF", 4);
    case QStringConverter::Utf32LE: return QByteArray("\xFF\xFE\0\0", 4);
    case QStringConverter::Utf32BE: return QByteArray("\0\0\xFE\xFF", 4);
    default: return QByteArray();
  }
}

// Reads from the current position, not from the start, so a caller may consume a header first. At
// or past the end the result is empty.
QByteArray ReadRest(rtl::TStream& Stream) {
  const int64_t count = Stream.Size() - Stream.Position();
  QByteArray bytes;
  if (count > 0) {
    bytes.resize(qsizetype(count));
    Stream.ReadBuffer(bytes.data(), count);
  }
  return bytes;
}

}  // namespace

int AnsiCompareStr(const char* S1, int Len1, const char* S2, int Len2) {
  return Collate(true, S1, Len1, S2, Len2);
}

int AnsiCompareText(const char* S1, int Len1, const char* S2, int Len2) {
  return Collate(false, S1, Len1, S2, Len2);
}

using table::ListError;

// ---------------------------------------------------------------- enumerator

bool TAnsiStringsEnumerator::MoveNext() {
  // The count is read again at each step, so items appended during the enumeration are visited
  // too.
  if (FIndex >= FAnsiStrings->Count() - 1) return false;
  ++FIndex;
  return true;
}

QByteArray TAnsiStringsEnumerator::GetCurrent() const { return FAnsiStrings->Get(FIndex); }

// ---------------------------------------------------------------- TAnsiStrings: settings

char TAnsiStrings::Delimiter() const {
  // FDefined holds one bit per setting, and the default is filled in at the first read. Even this
  // const getter therefore writes to the object; the other settings follow the same pattern.
  if (!IsDefined(sdDelimiter)) { FDelimiter = ','; Define(sdDelimiter); }
  return FDelimiter;
}
void TAnsiStrings::SetDelimiter(char Value) {
  // The bit is tested as well as the value: a setting that happens to equal the raw member must
  // still be marked as defined, or the next read would replace it with the default.
  if (FDelimiter != Value || !IsDefined(sdDelimiter)) { FDelimiter = Value; Define(sdDelimiter); }
}
QByteArray TAnsiStrings::LineBreak() const {
  if (!IsDefined(sdLineBreak)) { FLineBreak = QByteArray(1, '\n'); Define(sdLineBreak); }
  return FLineBreak;
}
void TAnsiStrings::SetLineBreak(const QByteArray& Value) {
  if (FLineBreak != Value || !IsDefined(sdLineBreak)) { FLineBreak = Value; Define(sdLineBreak); }
}
char TAnsiStrings::QuoteChar() const {
  if (!IsDefined(sdQuoteChar)) { FQuoteChar = '"'; Define(sdQuoteChar); }
  return FQuoteChar;
}
void TAnsiStrings::SetQuoteChar(char Value) {
  if (FQuoteChar != Value || !IsDefined(sdQuoteChar)) { FQuoteChar = Value; Define(sdQuoteChar); }
}
char TAnsiStrings::NameValueSeparator() const {
  if (!IsDefined(sdNameValueSeparator)) { FNameValueSeparator = '='; Define(sdNameValueSeparator); }
  return FNameValueSeparator;
}
void TAnsiStrings::SetNameValueSeparator(char Value) {
  if (FNameValueSeparator != Value || !IsDefined(sdNameValueSeparator)) {
    FNameValueSeparator = Value;
    Define(sdNameValueSeparator);
  }
}
bool TAnsiStrings::StrictDelimiter() const {
  if (!IsDefined(sdStrictDelimiter)) { FStrictDelimiter = false; Define(sdStrictDelimiter); }
  return FStrictDelimiter;
}
void TAnsiStrings::SetStrictDelimiter(bool Value) {
  if (FStrictDelimiter != Value || !IsDefined(sdStrictDelimiter)) { FStrictDelimiter = Value; Define(sdStrictDelimiter); }
}

// ---------------------------------------------------------------- TAnsiStrings: operations

void TAnsiStrings::Assign(const rtl::TPersistent* Source) {
  // Only another TAnsiStrings can be copied here; any other source, null included, goes to the
  // base class.
  if (const auto* strings = dynamic_cast<const TAnsiStrings*>(Source)) Assign(*strings);
  else rtl::TPersistent::Assign(Source);
}

void TAnsiStrings::Assign(const TAnsiStrings& Source) {
  // Assigning a list to itself would clear it before copying: nothing to do.
  if (&Source == this) return;
  const rtl::UpdateBracket update(*this);
  Clear();
  // The bits are copied along with the raw values, so a setting still undefined in Source stays
  // undefined here and takes its default at the first read.
  FDefined = Source.FDefined;
  FNameValueSeparator = Source.FNameValueSeparator;
  FQuoteChar = Source.FQuoteChar;
  FDelimiter = Source.FDelimiter;
  FLineBreak = Source.FLineBreak;
  FStrictDelimiter = Source.FStrictDelimiter;
  AddStrings(Source);
}

void TAnsiStrings::Assign(const QStringList& Source) {
  const rtl::UpdateBracket update(*this);
  Clear();
  // A QStringList carries no settings, so all five are put back to their defaults and marked as
  // defined instead of keeping those of the former content.
  FDefined = (1u << sdDelimiter) | (1u << sdQuoteChar) | (1u << sdNameValueSeparator) | (1u << sdLineBreak) |
             (1u << sdStrictDelimiter);
  FNameValueSeparator = '=';
  FQuoteChar = '"';
  FDelimiter = ',';
  FLineBreak = QByteArray(1, '\n');
  FStrictDelimiter = false;
  AddStrings(Source);
}

// Every line is followed by the break, the last one included: a and b give "a\nb\n" with the
// default break. The first pass only adds up the sizes, so the result is allocated once.
QByteArray TAnsiStrings::GetTextStr() const {
  const int count = GetCount();
  const QByteArray lineBreak = LineBreak();
  qsizetype size = 0;
  for (int i = 0; i < count; ++i) size += Get(i).size() + lineBreak.size();
  QByteArray result;
  result.reserve(size);
  for (int i = 0; i < count; ++i) {
    result.append(Get(i));
    result.append(lineBreak);
  }
  return result;
}

void TAnsiStrings::Put(int Index, const QByteArray& S) {
  // Fetched before Delete, which takes the object out together with its string.
  QObject* object = GetObject(Index);
  Delete(Index);
  InsertObject(Index, S, object);
}

void TAnsiStrings::SetTextStr(const QByteArray& Value) {
  const rtl::UpdateBracket update(*this);
  Clear();
  const char* p = Value.constData();  // always zero-terminated; a zero byte ends the text
  const QByteArray lineBreak = LineBreak();
  if (*p != 0) {
    if (lineBreak == "\n") {
      while (*p != 0) {
        const char* start = p;
        while (*p != 0 && *p != '\n' && *p != '\r') ++p;
        Add(QByteArray(start, p - start));
        // A CR followed by an LF counts as one break, and either of them alone is a break too.
        // "a\r\n\r\nb" gives a, an empty line and b. A break at the very end adds no empty line,
        // so the output of GetTextStr reads back with the same number of lines.
        if (*p == '\r') ++p;
        if (*p == '\n') ++p;
      }
    } else if (lineBreak.isEmpty()) {
      // No break to look for: an empty break would match everywhere and
      // never advance, so the whole text is the one line.
      Add(QByteArray(p));
    } else {
      // A custom break must match in full. strncmp stops at the terminating zero, so a break cut
      // short by the end of the text is neither matched nor read past, and its bytes stay in the
      // last line.
      const qsizetype breakLen = lineBreak.size();
      while (*p != 0) {
        const char* start = p;
        while (*p != 0 && std::strncmp(p, lineBreak.constData(), size_t(breakLen)) != 0) ++p;
        Add(QByteArray(start, p - start));
        if (*p != 0) p += breakLen;
      }
    }
  }
}

// The default comparison ignores case. IndexOf and IndexOfName both go through it, so overriding
// it changes what they find.
int TAnsiStrings::CompareStrings(const QByteArray& S1, const QByteArray& S2) const {
  return table::AnsiCompareText(S1, S2);
}

int TAnsiStrings::Add(const QByteArray& S) {
  const int result = GetCount();
  Insert(result, S);
  return result;
}

int TAnsiStrings::AddObject(const QByteArray& S, QObject* AObject) {
  // The index comes from Add and is not assumed to be the last one, since a list may place the
  // string elsewhere.
  const int result = Add(S);
  PutObject(result, AObject);
  return result;
}

void TAnsiStrings::AddStrings(const TAnsiStrings& Strings) {
  const rtl::UpdateBracket update(*this);
  // The count is taken once, so adding a list to itself doubles it and ends.
  const int count = Strings.GetCount();
  for (int i = 0; i < count; ++i) AddObject(Strings.Get(i), Strings.GetObject(i));
}

void TAnsiStrings::AddStrings(const QStringList& Strings) {
  const rtl::UpdateBracket update(*this);
  for (const QString& s : Strings) AddObject(rtl::UnicodeToAnsi(s), nullptr);
}

void TAnsiStrings::Exchange(int Index1, int Index2) {
  const rtl::UpdateBracket update(*this);
  QObject* tempObject = GetObject(Index1);
  const QByteArray tempString = Get(Index1);
  Put(Index1, Get(Index2));
  PutObject(Index1, GetObject(Index2));
  Put(Index2, tempString);
  PutObject(Index2, tempObject);
}

// The caller owns the buffer. The extra byte copied is the terminating zero that QByteArray keeps
// behind its data.
std::unique_ptr<char[]> TAnsiStrings::GetText() const {
  const QByteArray text = GetTextStr();
  std::unique_ptr<char[]> result(new char[size_t(text.size()) + 1]);
  std::memcpy(result.get(), text.constData(), size_t(text.size()) + 1);
  return result;
}

int TAnsiStrings::IndexOf(const QByteArray& S) const {
  const int count = GetCount();
  for (int i = 0; i < count; ++i)
    if (CompareStrings(Get(i), S) == 0) return i;
  return -1;
}

int TAnsiStrings::IndexOfName(const QByteArray& Name) const {
  const char separator = NameValueSeparator();
  const int count = GetCount();
  for (int i = 0; i < count; ++i) {
    const QByteArray s = Get(i);
    // The name ends at the first separator, so "a=b=c" has the name a. Lines without a separator
    // have no name and are passed over.
    const qsizetype p = s.indexOf(separator);
    if (p >= 0 && CompareStrings(s.left(p), Name) == 0) return i;
  }
  return -1;
}

int TAnsiStrings::IndexOfObject(const QObject* AObject) const {
  const int count = GetCount();
  for (int i = 0; i < count; ++i)
    if (GetObject(i) == AObject) return i;
  return -1;
}

void TAnsiStrings::InsertObject(int Index, const QByteArray& S, QObject* AObject) {
  Insert(Index, S);
  PutObject(Index, AObject);
}

void TAnsiStrings::LoadFromFile(const QString& FileName) {
  rtl::TFileStream stream(FileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
  LoadFromStream(stream);
}

void TAnsiStrings::LoadFromFile(const QString& FileName, QStringConverter::Encoding Encoding) {
  rtl::TFileStream stream(FileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
  LoadFromStream(stream, Encoding);
}

void TAnsiStrings::LoadFromFile(const QString& FileName, bool ATestFileExists) {
  // With ATestFileExists set, a missing file leaves the present content as it is; otherwise
  // opening the file is attempted in any case.
  if (ATestFileExists && !QFileInfo::exists(FileName)) return;
  LoadFromFile(FileName);
}

void TAnsiStrings::LoadFromStream(rtl::TStream& Stream) { SetTextStr(table::ReadRest(Stream)); }

void TAnsiStrings::LoadFromStream(rtl::TStream& Stream, QStringConverter::Encoding Encoding) {
  const QByteArray bytes = table::ReadRest(Stream);
  // A byte-order mark is text like any other here: it stays in the first line.
  QStringDecoder decoder(Encoding, QStringConverter::Flag::ConvertInitialBom);
  const QString text = decoder.decode(bytes);
  // The decoded text is stored as UTF-8, whatever the encoding of the stream was. SaveToStream
  // with an encoding relies on this when it reads the strings back as UTF-8.
  SetTextStr(text.toUtf8());
}

void TAnsiStrings::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  const rtl::UpdateBracket update(*this);
  const QByteArray tempString = Get(CurIndex);
  QObject* tempObject = GetObject(CurIndex);
  // NewIndex counts positions after this removal, which makes it the item's final index: moving 0
  // to 2 in a, b, c leaves b, c, and inserting at 2 gives b, c, a.
  Delete(CurIndex);
  InsertObject(NewIndex, tempString, tempObject);
}

void TAnsiStrings::SaveToFile(const QString& FileName) {
  rtl::TFileStream stream(FileName, rtl::fmCreate);
  SaveToStream(stream);
}

void TAnsiStrings::SaveToFile(const QString& FileName, QStringConverter::Encoding Encoding) {
  rtl::TFileStream stream(FileName, rtl::fmCreate);
  SaveToStream(stream, Encoding);
}

void TAnsiStrings::SaveToStream(rtl::TStream& Stream) {
  const QByteArray text = GetTextStr();
  Stream.WriteBuffer(text.constData(), text.size());
}

void TAnsiStrings::SaveToStream(rtl::TStream& Stream, QStringConverter::Encoding Encoding) {
  QStringEncoder encoder(Encoding, QStringConverter::Flag::Stateless);
  const QByteArray bytes = encoder.encode(QString::fromUtf8(GetTextStr()));
  // The encoder is not asked to write a mark, so the mark goes out separately, ahead of the text.
  const QByteArray preamble = table::Preamble(Encoding);
  Stream.WriteBuffer(preamble.constData(), preamble.size());
  Stream.WriteBuffer(bytes.constData(), bytes.size());
}

void TAnsiStrings::SetText(const char* Text) { SetTextStr(QByteArray(Text ? Text : "")); }

void TAnsiStrings::BeginUpdate() {
  // The state changes while the count is still 0, because the list's Changing stays silent at any
  // other count. Nested calls only raise the count.
  if (FUpdateCount == 0) SetUpdateState(true);
  ++FUpdateCount;
}

void TAnsiStrings::EndUpdate() {
  // Lowered first, so that the closing Changed sees a count of 0 and reaches its handler. Each
  // BeginUpdate needs exactly one EndUpdate; UpdateBracket pairs them even when an exception
  // passes through.
  --FUpdateCount;
  if (FUpdateCount == 0) SetUpdateState(false);
}

// Compares the strings byte by byte, so case matters here even where IndexOf ignores it. Objects
// and settings take no part.
bool TAnsiStrings::Equals(const TAnsiStrings& Strings) const {
  const int count = GetCount();
  if (count != Strings.GetCount()) return false;
  for (int i = 0; i < count; ++i)
    if (Get(i) != Strings.Get(i)) return false;
  return true;
}

QByteArray TAnsiStrings::GetRandom(const QByteArray& ADefault) const {
  const int count = GetCount();
  if (count == 0) return ADefault;
  return Get(table::Random(count));
}

TAnsiStrings& TAnsiStrings::Mix() {
  table::Randomize();
  const rtl::UpdateBracket update(*this);
  const int count = GetCount();
  for (int i = 0; i < count; ++i) {
    // Drawn from the whole list, so j may equal i, and an item already handled may move again. The
    // item at i is saved before the first Put overwrites it.
    const int j = table::Random(count);
    QObject* tempObject = GetObject(i);
    const QByteArray tempString = Get(i);
    Put(i, Get(j));
    PutObject(i, GetObject(j));
    Put(j, tempString);
    PutObject(j, tempObject);
  }
  return *this;
}

QByteArray TAnsiStrings::GetName(int Index) const {
  const QByteArray s = Get(Index);
  const qsizetype p = s.indexOf(NameValueSeparator());
  return p >= 0 ? s.left(p) : QByteArray();
}

// A missing name and an empty value both give an empty result. Only the first separator is
// skipped: for "x=1=2" the value of x is "1=2".
QByteArray TAnsiStrings::GetValue(const QByteArray& Name) const {
  const int i = IndexOfName(Name);
  if (i < 0) return QByteArray();
  return Get(i).mid(Name.size() + 1);
}

void TAnsiStrings::SetValue(const QByteArray& Name, const QByteArray& Value) {
  int i = IndexOfName(Name);
  // An empty Value removes the line instead of storing "Name=". For an unknown name a blank line
  // is appended first, so that Put has an index to fill.
  if (!Value.isEmpty()) {
    if (i < 0) i = Add(QByteArray());
    Put(i, Name + NameValueSeparator() + Value);
  } else if (i >= 0) {
    Delete(i);
  }
}

QByteArray TAnsiStrings::GetValueFromIndex(int Index) const {
  if (Index < 0) return QByteArray();
  const QByteArray name = GetName(Index);
  if (name.isEmpty()) return QByteArray();
  return Get(Index).mid(name.size() + 1);
}

void TAnsiStrings::SetValueFromIndex(int Index, const QByteArray& Value) {
  if (!Value.isEmpty()) {
    // A negative Index appends a blank line, which has no name, so with the default separator the
    // value 5 is stored as "=5".
    if (Index < 0) Index = Add(QByteArray());
    Put(Index, GetName(Index) + NameValueSeparator() + Value);
  } else if (Index >= 0) {
    Delete(Index);
  }
}

QByteArray TAnsiStrings::DelimitedText() const {
  const int count = GetCount();
  const char quote = QuoteChar();
  // A single empty string is written as a pair of quotes; otherwise it would look the same as an
  // empty list.
  if (count == 1 && Get(0).isEmpty()) return QByteArray(2, quote);
  const char delimiter = Delimiter();
  const bool strict = StrictDelimiter();
  QByteArray result;
  for (int i = 0; i < count; ++i) {
    const QByteArray s = Get(i);
    const char* p = s.constData();
    while (*p != 0 && *p != quote && *p != delimiter && (strict || uint8_t(*p) > ' ')) ++p;
    if (*p != 0) {
      result.append(quote);
      for (char c : s) {
        if (c == quote) result.append(quote);
        result.append(c);
      }
      result.append(quote);
    } else {
      result.append(s);
    }
    result.append(delimiter);
  }
  // Each item was followed by a delimiter, so the last one is taken off; an empty list has none.
  if (!result.isEmpty()) result.chop(1);
  return result;
}

void TAnsiStrings::SetDelimitedText(const QByteArray& Value) {
  const char quote = QuoteChar();
  const char delimiter = Delimiter();
  const bool strict = StrictDelimiter();
  const rtl::UpdateBracket update(*this);
  Clear();
  // The text ends at its first NUL, as the C string it stands for.
  const char* text = Value.constData();
  // Items go in through Add, so a sorted list puts each in its place and applies its rule for
  // duplicates.
  rtl::ReadQuotedList<QByteArray>(text, text + qstrlen(text), delimiter, quote, strict,
                                  [this](const QByteArray& Item) { Add(Item); });
}

QByteArray TAnsiStrings::CommaText() const {
  const uint8_t defined = FDefined;
  const char delimiter = FDelimiter;
  const char quote = FQuoteChar;
  // Not through the setters: the list's own settings come back untouched.
  FDelimiter = ',';
  FQuoteChar = '"';
  Define(sdDelimiter);
  Define(sdQuoteChar);
  const rtl::ScopeGuard restore([&] {
    FDefined = defined;
    FDelimiter = delimiter;
    FQuoteChar = quote;
  });
  // The result is built before the guard runs, so it uses the comma and the double quote while the
  // list gets its own values and bits back. StrictDelimiter still applies as it is set.
  return DelimitedText();
}

void TAnsiStrings::SetCommaText(const QByteArray& Value) {
  // Unlike the getter, this leaves the comma and the double quote as the list's own settings
  // afterwards.
  SetDelimiter(',');
  SetQuoteChar('"');
  SetDelimitedText(Value);
}

// ---------------------------------------------------------------- TAnsiStringList

TAnsiStringList::~TAnsiStringList() {
  // The handlers go first, so that none can run while the owned objects are being destroyed.
  FOnChange = nullptr;
  FOnChanging = nullptr;
  if (FOwnsObject)
    for (int i = 0; i < FCount; ++i) delete FList[i].FObject;
}

void TAnsiStringList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= FCount) rtl::RaiseListIndexError(Index);
}

void TAnsiStringList::Changed() {
  if (UpdateCount() == 0 && FOnChange) FOnChange(this);
}

void TAnsiStringList::Changing() {
  if (UpdateCount() == 0 && FOnChanging) FOnChanging(this);
}

// Called by the outermost BeginUpdate and EndUpdate. A bracket therefore raises one Changing and
// one Changed, even if nothing was altered in between.
void TAnsiStringList::SetUpdateState(bool Updating) {
  if (Updating) Changing();
  else Changed();
}

QByteArray TAnsiStringList::Get(int Index) const {
  CheckIndex(Index);
  return FList[Index].FAnsiString;
}

QObject* TAnsiStringList::GetObject(int Index) const {
  CheckIndex(Index);
  return FList[Index].FObject;
}

void TAnsiStringList::Put(int Index, const QByteArray& S) {
  // A string replaced in place could break the order that Find depends on. PutObject has no such
  // check, because objects play no part in the order.
  if (FSorted) ListError(table::kSortedListError);
  CheckIndex(Index);
  Changing();
  FList[Index].FAnsiString = S;
  Changed();
}

void TAnsiStringList::PutObject(int Index, QObject* AObject) {
  CheckIndex(Index);
  Changing();
  FList[Index].FObject = AObject;
  Changed();
}

void TAnsiStringList::SetCapacity(int NewCapacity) {
  // The capacity can never drop below the number of items, so a caller that wants to empty the
  // array must lower FCount first.
  if (NewCapacity < FCount || NewCapacity > table::kMaxListSize)
    throw rtl::EListError(rtl::Format(table::kListCapacityError, NewCapacity));
  if (NewCapacity == FCapacity) return;
  std::unique_ptr<TAnsiStringItem[]> list;
  if (NewCapacity > 0) {
    list = std::make_unique<TAnsiStringItem[]>(size_t(NewCapacity));
    for (int i = 0; i < FCount; ++i) list[i] = std::move(FList[i]);
  }
  FList = std::move(list);
  FCapacity = NewCapacity;
}

void TAnsiStringList::Grow() {
  // Small lists grow by fixed steps and larger ones by a quarter, which keeps the number of
  // reallocations low. From empty, the capacities run 4, 8, 12, 28, 44, 60, 76, 95.
  const int delta = FCapacity > 64 ? FCapacity / 4 : FCapacity > 8 ? 16 : 4;
  SetCapacity(FCapacity + delta);
}

int TAnsiStringList::CompareStrings(const QByteArray& S1, const QByteArray& S2) const {
  return FCaseSensitive ? table::AnsiCompareStr(S1, S2) : table::AnsiCompareText(S1, S2);
}

int TAnsiStringList::Add(const QByteArray& S) { return AddObject(S, nullptr); }

int TAnsiStringList::AddObject(const QByteArray& S, QObject* AObject) {
  int result = FCount;
  // Unsorted lists append without looking for duplicates. In a sorted one, Find also sets result
  // to the insertion point when the string is absent. Under dupIgnore the existing index is
  // returned and AObject is not stored, so it stays with the caller.
  if (FSorted && Find(S, result)) {
    if (FDuplicates == rtl::dupIgnore) return result;
    if (FDuplicates == rtl::dupError) ListError(table::kDuplicateString);
  }
  InsertItem(result, S, AObject);
  return result;
}

// Does no checks: callers must pass an Index from 0 to FCount that keeps a sorted list in order.
void TAnsiStringList::InsertItem(int Index, const QByteArray& S, QObject* AObject) {
  Changing();
  if (FCount == FCapacity) Grow();
  // Runs from the end down, so each item is moved before its slot is overwritten.
  for (int i = FCount; i > Index; --i) FList[i] = std::move(FList[i - 1]);
  FList[Index].FAnsiString = S;
  FList[Index].FObject = AObject;
  ++FCount;
  Changed();
}

void TAnsiStringList::Insert(int Index, const QByteArray& S) { InsertObject(Index, S, nullptr); }

void TAnsiStringList::InsertObject(int Index, const QByteArray& S, QObject* AObject) {
  if (FSorted) ListError(table::kSortedListError);
  // An Index equal to FCount is valid and appends.
  if (Index < 0 || Index > FCount) rtl::RaiseListIndexError(Index);
  InsertItem(Index, S, AObject);
}

void TAnsiStringList::Delete(int Index) {
  CheckIndex(Index);
  Changing();
  // The slot is cleared before the object is destroyed, so the list no longer holds the pointer
  // while the destructor runs.
  if (FOwnsObject) delete std::exchange(FList[Index].FObject, nullptr);
  FList[Index].FAnsiString = QByteArray();
  for (int i = Index; i < FCount - 1; ++i) FList[i] = std::move(FList[i + 1]);
  --FCount;
  // Resets the slot that has fallen out of use, so no string or object pointer lingers behind the
  // last item.
  FList[FCount] = TAnsiStringItem();
  Changed();
}

void TAnsiStringList::Clear() {
  if (FCount == 0) return;
  Changing();
  if (FOwnsObject)
    for (int i = 0; i < FCount; ++i) delete std::exchange(FList[i].FObject, nullptr);
  // Must come before SetCapacity, which raises an error for a capacity below FCount.
  FCount = 0;
  SetCapacity(0);
  Changed();
}

// Neither checks the indexes nor notifies. QuickSort calls it for every swap inside the single
// notification pair of CustomSort.
void TAnsiStringList::ExchangeItems(int Index1, int Index2) { std::swap(FList[Index1], FList[Index2]); }

void TAnsiStringList::Exchange(int Index1, int Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  Changing();
  ExchangeItems(Index1, Index2);
  Changed();
}

int TAnsiStringList::IndexOf(const QByteArray& S) const {
  if (!FSorted) return TAnsiStrings::IndexOf(S);
  int result;
  // Find sets result on every path, so it needs no starting value.
  return Find(S, result) ? result : -1;
}

void TAnsiStringList::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  // The object travels with its string, so Delete must not free it here.
  const bool owns = FOwnsObject;
  // For an invalid CurIndex this stays null, and Get below raises the index error before anything
  // is removed.
  QObject* moving = owns && CurIndex >= 0 && CurIndex < FCount ? FList[CurIndex].FObject : nullptr;
  bool taken = false;
  FOwnsObject = false;
  const rtl::ScopeGuard restore([&] { FOwnsObject = owns; });
  // A refused insertion has already taken the item out; an owning list
  // must not leave its object behind unowned.
  rtl::ScopeGuard refused([&] {
    if (taken) delete moving;
  });
  {
    const rtl::UpdateBracket update(*this);
    const QByteArray tempString = Get(CurIndex);
    QObject* tempObject = GetObject(CurIndex);
    Delete(CurIndex);
    // Set only after Delete. Until then the list still holds the item, and freeing its object on
    // an error would leave a dangling pointer in the slot.
    taken = true;
    InsertObject(NewIndex, tempString, tempObject);
  }
  refused.Cancel();
}

// Binary search; the items must already be ordered by CompareStrings. On a miss, Index is where S
// belongs: b in a, c gives 1, and any string in an empty list gives 0.
bool TAnsiStringList::Find(const QByteArray& S, int& Index) const {
  bool result = false;
  int l = 0;
  int h = FCount - 1;
  while (l <= h) {
    // Added as unsigned, so the sum of two large indexes cannot overflow a signed int.
    const int i = int((unsigned(l) + unsigned(h)) >> 1);
    const int c = CompareStrings(FList[i].FAnsiString, S);
    if (c < 0) {
      l = i + 1;
    } else {
      h = i - 1;
      if (c == 0) {
        result = true;
        // Without accepted duplicates, this ends the loop at the match. With them, the search goes
        // on to the left for the first equal item: for b in a, b, b, b, c, the match at 2 is
        // followed by one at 1, and Index is 1.
        if (FDuplicates != rtl::dupAccept) l = i;
      }
    }
  }
  Index = l;
  return result;
}

void TAnsiStringList::Sort() {
  CustomSort([](TAnsiStringList* list, int index1, int index2) {
    return list->CompareStrings(list->FList[index1].FAnsiString, list->FList[index2].FAnsiString);
  });
}

void TAnsiStringList::CustomSort(TAnsiStringListSortCompare Compare) {
  // A list marked as sorted is left alone, since another order would break Find. Compare receives
  // indexes into the list, not strings.
  if (FSorted || FCount < 2) return;
  Changing();
  QuickSort(0, FCount - 1, Compare);
  Changed();
}

// Sorts in place and may reorder equal items. Compare must be a consistent order that returns 0
// for an item against itself, because the scans have no bounds check and rely on the pivot to stop
// them.
void TAnsiStringList::QuickSort(int L, int R, TAnsiStringListSortCompare Compare) {
  int i;
  do {
    i = L;
    int j = R;
    int p = int((unsigned(L) + unsigned(R)) >> 1);
    do {
      while (Compare(this, i, p) < 0) ++i;
      while (Compare(this, j, p) > 0) --j;
      if (i <= j) {
        if (i != j) ExchangeItems(i, j);
        // The pivot is known only by its index, so p follows it when a swap moves it. In c, a, b
        // the pivot is a at 1; swapping 0 and 1 gives a, c, b, and p becomes 0.
        if (p == i) p = j;
        else if (p == j) p = i;
        ++i;
        --j;
      }
    } while (i <= j);
    // Only the left part recurses; the right part is handled by the next turn of the outer loop.
    if (L < j) QuickSort(L, j, Compare);
    L = i;
  } while (i < R);
}

void TAnsiStringList::SetSorted(bool Value) {
  if (FSorted == Value) return;
  // Sorted before the flag is set, because CustomSort does nothing once FSorted is true. Switching
  // the flag off keeps the present order.
  if (Value) Sort();
  FSorted = Value;
}

void TAnsiStringList::SetCaseSensitive(bool Value) {
  if (FCaseSensitive == Value) return;
  FCaseSensitive = Value;
  if (FSorted) {
    // The old order need not suit the new comparison, and Find would then miss items. Switching
    // the flag off and on again forces a fresh sort.
    SetSorted(false);
    SetSorted(true);
  }
}

}  // namespace table
