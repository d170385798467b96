/*
 * Walks a data block row by row and writes each row into the message's in-memory table as an
 * insert or an update. ParseData opens a TBlockCursor, which checks the header, freezes the table
 * and hands the rows to one BlockDecoder. DecodeRow first has PreparseRow fill the table's locator
 * and the row's decimals, then finds or allocates the record, resolves its security and only then
 * decodes the values. The current security and the last cleared quote reference live in the
 * message, so they carry over between rows.
 */
#include "marketdata/decoding/data_decoding.h"

#include <QString>
#include <algorithm>
#include <cstring>

#include "foundation/text/field_parsers.h"
#include "marketdata/decoding/field_readers.h"
#include "marketdata/decoding/opened_tables.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/market_types.h"
#include "marketdata/description/message.h"
#include "marketdata/description/security_math.h"
#include "marketdata/library/zyn_error.h"
#include "marketdata/reference/security_attributes.h"
#include "rtl/code_page.h"
#include "rtl/date_time.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/data_types.h"
#include "table/fixed/fixed.h"
#include "table/fixed/power_of_ten.h"
#include "table/record.h"
#include "table/row_image.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"

namespace marketdata {
namespace {

const QString kParseDataSource = QStringLiteral("TZarelMessage.ParseData");
const QString kPreparseSource = QStringLiteral("TZarelMessage.PreparseRow");
const QString kDriverSource = QStringLiteral("TZarelDecoding");

// One byte for the number of listed fields and four for the length of the values; the field
// numbers and then the values follow.
constexpr int kRowHeader = 5;
// The Ref takes the first four bytes, the row count the next four.
constexpr int kBlockHeader = 8;
// ClearQuoteBookByParam requires 2 * Size() + 2 to stay below this, so the widest parameter it
// accepts has a size of 510.
constexpr int kQuoteBufferSize = 1024;

// Built byte by byte, so neither the alignment of P nor the host's byte order matters: the bytes
// 2C 01 00 00 read as 300.
int32_t ReadLittleEndianInt32(const char* P) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(P[i]);
  return int32_t(v);
}

[[noreturn]] void RaiseDamaged(const TZarelMessage* Message, const char* What) {
  RaiseZynError(kParseDataSource, kBlockTruncated, Message->Name(), QString::fromLatin1(What));
}

// With OnlyBlanks just the space is cut. Without it control characters go too, while bytes from
// 0x80 up stay, because the comparison is unsigned.
bool IsTrimmed(char C, bool OnlyBlanks) { return OnlyBlanks ? C == ' ' : uint8_t(C) < uint8_t('!'); }

// Trailing characters cut, as every value of a row is.
int TrimmedLength(const char* P, int Len, bool OnlyBlanks) {
  while (Len > 0 && IsTrimmed(P[Len - 1], OnlyBlanks)) --Len;
  return Len;
}

// Numbers come blank-padded on either side; both paddings read as the number.
void StripBlanks(const char*& P, int& Len) {
  while (Len > 0 && *P == ' ') {
    ++P;
    --Len;
  }
  Len = TrimmedLength(P, Len, true);
}

int32_t IntValue(const char* P, int Len, int32_t Default) {
  StripBlanks(P, Len);
  return foundation::AnsiToIntDef(P, Len, Default);
}

int64_t Int64Value(const char* P, int Len) {
  StripBlanks(P, Len);
  return ParseIntText(P, Len);
}

// The implied-decimal integer of Fixed and Float fields: a short text as a
// 32-bit number, a longer one as 64 bits.
int64_t ImpliedInteger(const char* P, int Len) {
  StripBlanks(P, Len);
  // Nine digits always fit 32 bits, ten may not: 999999999 does, 9999999999 does not. The length
  // counts after the padding is gone.
  return Len <= 9 ? foundation::AnsiToIntDef(P, Len, 0) : ParseIntText(P, Len);
}

// YYYYMMDD followed by an optional HHMMSS: false when the date does not read.
bool ParseDateTimeText(const char* P, int Len, double& Value) {
  int day = 0;
  if (Len < 8 || !ParseDateText(P, 8, day)) return false;
  // The time is read only when all six of its digits are there; with 8 to 13 characters the value
  // is the day's midnight.
  const int ms = Len >= 14 ? ParseTimeText(P + 8, 6) : 0;
  // The day number is shifted to the rtl's date origin and the time added as a fraction of a day:
  // 43200000 ms, which is noon, adds 0.5.
  Value = double(day - rtl::kDateDelta) + double(ms) / 86400000.0;
  return true;
}

// The text of a value in the row and how far the cursor moves past it.
struct ValueSpan {
  const char* Text;
  int Length;
  int Advance;
};

// A field with mffSharp may hold a lone '#' in place of its full width; its value is then empty
// and the cursor moves one byte. P is read here, so callers check the cursor against the row's end
// before the call and the advance after it.
ValueSpan RawValue(const TZarelField* Field, const char* P) {
  if (Field->Flags().Contains(mffSharp) && *P == '#') return {P, 0, 1};
  return {P, Field->Size(), Field->Size()};
}

// Width, single character, trimming and the zero rule, on a raw value the
// caller has already found to lie inside its row.
ValueSpan TrimmedValue(const TZarelField* Field, ValueSpan Raw) {
  // Only Length shrinks from here on; Advance keeps the raw width, so the cursor still lands on
  // the next value.
  ValueSpan v = Raw;
  if (v.Length == 0) return v;
  const TZarelFieldOptions options = Field->Options();
  if (options.Contains(mfoSingleChar)) v.Length = std::min(v.Length, 1);
  v.Length = TrimmedLength(v.Text, v.Length, options.Contains(mfoDontTrimSpecials));
  // The zero rule sees the trimmed text, so "000" followed by blanks also becomes an empty value.
  if (options.Contains(mfoZeroNull) && IsZeroDigits(v.Text, v.Length)) v.Length = 0;
  return v;
}

void StoreScalar(table::TVyxRecord* Row, table::TVyxColumn* Column, const void* Data, int Size) {
  Row->SetDataP(Column, Data, Size);
}

void StoreFixed(table::TVyxRecord* Row, table::TVyxColumn* Column, table::TFixed Value) {
  uint8_t buffer[table::kFixedStoredSize];
  table::row_image::StoreFixed(buffer, Value);
  Row->SetDataP(Column, buffer, int(table::kFixedStoredSize));
}

void StoreText(table::TVyxRecord* Row, table::TVyxColumn* Column, const char* P, int Len) {
  // Single-byte text columns take the packet's bytes as they are; for other types the record
  // converts from a Variant.
  if (table::IsSingleByteText(Column->DataType()))
    Row->SetDataP(Column, P, Len);
  else
    Row->SetDataC(Column, rtl::Variant::FromAnsi(QByteArray(P, Len)));
}

void StoreInt64(table::TVyxRecord* Row, table::TVyxColumn* Column, int64_t Value) {
  if (Column->DataType() == table::dtInt64 || Column->DataType() == table::dtUInt64)
    StoreScalar(Row, Column, &Value, 8);
  else
    Row->SetDataC(Column, rtl::Variant(Value));
}

// A null, or a stored size other than that of the fixed format, gives false and leaves Value
// untouched, so the caller treats both as having no old value.
bool ReadFixed(table::TVyxRecord* Row, table::TVyxColumn* Column, table::TFixed& Value) {
  const void* data;
  int size;
  if (!Row->GetDataP(Column, data, size) || size != int(table::kFixedStoredSize)) return false;
  Value = table::row_image::LoadFixed(data);
  return true;
}

bool ReadDouble(table::TVyxRecord* Row, table::TVyxColumn* Column, double& Value) {
  const void* data;
  int size;
  if (!Row->GetDataP(Column, data, size) || size != 8) return false;
  // Copied rather than cast, so the row's data need not be aligned for a double.
  std::memcpy(&Value, data, 8);
  return true;
}

// The trimmed bytes of a text column; false for null.
bool ReadText(table::TVyxRecord* Row, table::TVyxColumn* Column, QByteArray& Text) {
  const void* data;
  int size;
  if (Column == nullptr || !Row->GetDataP(Column, data, size)) return false;
  Text = QByteArray(static_cast<const char*>(data), size);
  while (!Text.isEmpty() && uint8_t(Text.back()) <= uint8_t(' ')) Text.chop(1);
  return true;
}

// Without an interface or its arithmetic the answer is false, and PreparseRow then takes the row's
// plain decimals for the price step.
bool HasBoardOrderMethods(TZarelIface* Iface, const QString& Board) {
  TSecurityArithmetic* arithmetic = Iface ? Iface->SecurityArithmetic() : nullptr;
  return arithmetic && (arithmetic->GetBoardOrderMethods(Board, 0) & kOrderMethodsCcpRepo) != 0;
}

QString AnsiText(const char* P, int Len) { return rtl::AnsiToUnicode(P, Len); }

// The two entries are shared statics, handed out by pointer. Only their MarketId is used:
// MarketIdEntry's result goes to SetMarketId, which reads nothing else of it.
PSecurityAttributes FixedMarketEntry(bool Deposits) {
  static TSecurityAttributes gko{{{' ', ' ', ' ', ' '}, {}, {'G', 'K', 'O', ' '}}, {0, 1, 0}};
  static TSecurityAttributes depz{{{' ', ' ', ' ', ' '}, {}, {'D', 'E', 'P', 'Z'}}, {0, 1, 0}};
  return Deposits ? &depz : &gko;
}

bool FixedMarketsSupported() {
  return SupportedMarketTypes.Contains(table::mktGko) || SupportedMarketTypes.Contains(table::mktDeposits);
}

// A block whose table is not known is still walked row by row, within bounds.
const char* SkipBlock(const char* Data, const char* End) {
  if (End - Data < kBlockHeader) RaiseZynError(kDriverSource, kPacketLength, QStringLiteral("block header cut short"));
  const int32_t rows = ReadLittleEndianInt32(Data + 4);
  const char* p = Data + kBlockHeader;
  // A negative row count runs the loop zero times, so the block ends right after its header.
  for (int32_t i = 0; i < rows; ++i) {
    if (End - p < kRowHeader) RaiseZynError(kDriverSource, kPacketLength, QStringLiteral("row cut short"));
    const int32_t len = ReadLittleEndianInt32(p + 1);
    // The sum is taken in 64 bits, so a length near the top of the 32-bit range cannot wrap round
    // and pass the check.
    if (len < 0 || int64_t(uint8_t(p[0])) + len > End - p - kRowHeader)
      RaiseZynError(kDriverSource, kPacketLength, QStringLiteral("row cut short"));
    // A row with 2 field numbers and 10 bytes of values takes 5 + 2 + 10 = 17 bytes.
    p += kRowHeader + uint8_t(p[0]) + len;
  }
  return p;
}

// The special kind a field has in the walk before a row is placed: the first
// of these flags it carries, as one bit; 0 for a field of none.
uint32_t SpecialKind(TZarelFieldFlags Flags) {
  // The order is that of the else-if chain in PreparseRow. For a field with two of these flags
  // both must pick the same one, or the bit would stand for a value that was not read.
  for (TZarelFieldFlag f : {mffDecimals, mffLotDivider, mffMinStep, mffSecBoard, mffSecCode, mffMarketId})
    if (Flags.Contains(f)) return 1u << f;
  return 0;
}

}  // namespace

// ---- one block --------------------------------------------------------------

namespace {

// The decoding of one block of one message.
class BlockDecoder {
public:
  // Forgets what the block remembered of the boards table.
  void ForgetBoards() { fBoardAnswers.clear(); }
  // Security and LastQuoteRef refer to the message's own state, so what one row does not name can
  // carry over from the row before. The field count is taken once, so the output description must
  // not change while the block is decoded.
  BlockDecoder(TZarelMessage* Message, TZarelSecurity& Security, TOpenedTable*& LastQuoteRef, int64_t RequestID)
      : fMessage(Message),
        fOutput(Message->Output()),
        fTable(Message->VyxTable()),
        fIface(Message->Market()),
        fSecurity(Security),
        fLastQuoteRef(LastQuoteRef),
        fRequestID(RequestID),
        fOrderBook(Message->Flags().Contains(mmfOrderBook)),
        fOutputCount(fOutput->Count()) {}

  void DecodeRow(const char* Row, const char* BlockEnd, const char*& Next);

private:
  // What PreparseRow learns of a row before its record is known. A MinStep of scale -1 has no
  // decimals of its own yet; KeysSeen lets DecodeRow refuse a row with an incomplete key.
  struct RowProps {
    TZarelSecurityProps Props;
    table::TFixed MinStep{0, -1};
    bool HasMinStep = false;
    int KeysSeen = 0;
  };

  void PreparseRow(const uint8_t* Fields, int Count, const char* Values, const char* ValuesEnd, RowProps& Props);
  void WriteKey(TZarelField* Field, const ValueSpan& Value, table::TVyxRecord* Locator);
  bool RewriteSecUniq(const uint8_t* Fields, int Count, const char*& Values, const char* ValuesEnd);
  PSecurityAttributes ResolveRowSecurity(table::TVyxRecord* Row, bool Existing, TZarelSecurityProps& Props);
  PSecurityAttributes MarketIdEntry(PSecurityAttributes Entry, const char* Values, const char* ValuesEnd,
                                    bool AllFields);
  void SetMarketId(table::TVyxRecord* Row, PSecurityAttributes Entry);
  bool ClearOrderBook(int FieldCount);
  int DeleteRun(table::TVyxColumn* BoardColumn, const QByteArray& Board, table::TVyxColumn* CodeColumn,
                const QByteArray& Code);
  void ClearQuoteBookByParam();
  void CopyLeadingFields(table::TVyxRecord* Row, int FirstField);
  void DecodeValue(table::TVyxRecord* Row, TZarelField* Field, const ValueSpan& Value, bool Existing,
                   const TZarelSecurityProps& Props);
  void FieldNumberOutOfRange(int Number) const;
  bool BoardHasCcpRepo(const char* Board);

  TZarelMessage* fMessage;
  TZarelFields* fOutput;
  table::TVyxTable* fTable;
  TZarelIface* fIface;
  TZarelSecurity& fSecurity;
  TOpenedTable*& fLastQuoteRef;
  int64_t fRequestID;
  bool fOrderBook;
  int fOutputCount;
  // A row whose board and code were rewritten from its unique code is
  // decoded from this copy; the packet stays as it came.
  std::vector<char> fRowCopy;
  // The boards this block's rows named, with their answer of BoardHasCcpRepo:
  // a block names a few boards over and over, and each lookup reads the
  // boards table through a text key.
  struct BoardAnswer {
    char Board[4];
    bool CcpRepo;
  };
  std::vector<BoardAnswer> fBoardAnswers;
};

bool BlockDecoder::BoardHasCcpRepo(const char* Board) {
  for (const BoardAnswer& a : fBoardAnswers)
    if (std::memcmp(a.Board, Board, 4) == 0) return a.CcpRepo;
  const bool answer = HasBoardOrderMethods(fIface, AnsiText(Board, 4).trimmed());
  // A block of the boards table itself may change the answer from row to row.
  TZarelMessage* boards = fIface ? fIface->BoardTable() : nullptr;
  // Answers are kept under the four raw bytes of the board. Once 32 are held the search list grows
  // no further, and other boards are looked up each time they occur.
  constexpr size_t kRememberedBoards = 32;
  if ((boards == nullptr || boards->VyxTable() != fTable) && fBoardAnswers.size() < kRememberedBoards) {
    BoardAnswer a;
    std::memcpy(a.Board, Board, 4);
    a.CcpRepo = answer;
    fBoardAnswers.push_back(a);
  }
  return answer;
}

void BlockDecoder::FieldNumberOutOfRange(int Number) const {
  throw rtl::EArgumentError(QStringLiteral("Field number %1 of %2 is out of range (0..%3)")
                                .arg(Number)
                                .arg(fMessage->Name())
                                .arg(fOutputCount - 1));
}

void BlockDecoder::WriteKey(TZarelField* Field, const ValueSpan& Value, table::TVyxRecord* Locator) {
  switch (Field->DataType()) {
    case ftFloat: case ftFloatPoint: case ftBitStr: case ftDateTime:
      RaiseZynError(kPreparseSource, kFloatKey, fMessage->Name(), Field->Name());
    default: break;
  }
  table::TVyxColumn* column = Field->VyxColumn();
  // A key field without a column still counts in KeysSeen, but adds nothing to the locator.
  if (column == nullptr) return;
  // The key is written exactly as the value will be stored, so that an update
  // finds the row its insert made.
  const ValueSpan v = TrimmedValue(Field, Value);
  if (v.Length == 0 && Field->Options().Contains(mfoWantNulls)) {
    // A new row keeps its column default here.
    const rtl::Variant& fallback = column->DefaultValue();
    if (fallback.IsNull() || fallback.IsEmpty()) Locator->SetNullC(column);
    else Locator->SetDataC(column, fallback);
    return;
  }
  // An empty text is written as empty text, not as null, since DecodeRow stores an empty key the
  // same way unless the field wants nulls.
  if (Field->DataType() == ftChar) {
    StoreText(Locator, column, v.Text, v.Length);
    return;
  }
  int day;
  // DecodeValue stores nothing for an unreadable date, so without this branch the locator, which
  // is reused, would keep the date of an earlier row.
  if (Field->DataType() == ftDate && !ParseDateText(v.Text, v.Length, day)) {
    Locator->SetNullC(column);  // as the row that stores nothing holds it
    return;
  }
  // Existing is passed as false, so no difference to an older value is computed. The float types,
  // which need the row's decimals, were refused above, so freshly initialised props will do.
  TZarelSecurityProps props;
  props.Initialize();
  DecodeValue(Locator, Field, v, false, props);
}

// An early pass over the leading fields, needed because the values cannot be decoded before the
// row's record, security and decimals are known. It collects the key into the locator, the
// security's codes into fSecurity and the scaling figures into Props, and stores nothing in the
// table's records.
void BlockDecoder::PreparseRow(const uint8_t* Fields, int Count, const char* Values, const char* ValuesEnd,
                               RowProps& Props) {
  table::TVyxRecord* locator = fTable && fTable->PrimaryView() ? fTable->Locator() : nullptr;
  // A zero first byte means that the row named no board, which ResolveRowSecurity tests. Code and
  // market id are not reset and keep the values of an earlier row until a field replaces them.
  fSecurity.SecBoard[0] = 0;
  const TZarelFieldsFlags flags = fOutput->Flags();
  // Counts what is still to be found: the key fields if there is a locator, plus one for each
  // special kind the output has. With two key fields, a board and a code the walk starts at 4, and
  // a field that is both key and board lowers it by two.
  int wanted = locator ? int(fOutput->KeyFields().size()) : 0;
  for (TZarelFieldsFlag f : {mlfDecimals, mlfLotDivider, mlfMinStep, mlfSecBoard, mlfSecCode, mlfMarketId})
    if (flags.Contains(f)) ++wanted;
  const int preparse = fMessage->PreParseIndex();
  const char* cursor = Values;
  // Each kind is wanted once: a second field of a kind (a description may
  // flag two fields as the code) neither counts nor replaces the first one's value.
  uint32_t met = 0;
  // Field numbers ascend, so the first one above PreParseIndex ends the walk; it also ends as soon
  // as nothing more is wanted.
  for (int i = 0; i < Count && wanted > 0 && Fields[i] <= preparse; ++i) {
    if (Fields[i] >= fOutputCount) FieldNumberOutOfRange(Fields[i]);
    TZarelField* field = fOutput->GetField(Fields[i]);
    // RawValue looks at the first byte, so the cursor is checked before the call and the width it
    // returns afterwards.
    if (cursor >= ValuesEnd) RaiseDamaged(fMessage, "a value lies beyond its row");
    const ValueSpan raw = RawValue(field, cursor);
    if (raw.Advance > ValuesEnd - cursor) RaiseDamaged(fMessage, "a value lies beyond its row");
    cursor += raw.Advance;
    const TZarelFieldFlags ff = field->Flags();
    if (ff.Contains(mffKey) && locator) {
      --wanted;
      ++Props.KeysSeen;
      WriteKey(field, raw, locator);
    }
    const uint32_t kind = SpecialKind(ff);
    if (kind == 0 || (met & kind) != 0) continue;
    met |= kind;
    if (ff.Contains(mffDecimals)) {
      Props.Props.Decimals = IntValue(raw.Text, raw.Length, 0);
    } else if (ff.Contains(mffLotDivider)) {
      // An unreadable divider counts as 1, which DecodeValue takes as no division.
      Props.Props.LotDivider = IntValue(raw.Text, raw.Length, 1);
    } else if (ff.Contains(mffMinStep)) {
      Props.HasMinStep = true;
      // A float-point step brings its own scale: 0.05 is 5 at scale 2. An integer step is marked
      // with -1 until the walk is over, since the decimals it needs may come later in the row.
      if (field->DataType() == ftFloatPoint) {
        const char* p = raw.Text;
        int len = raw.Length;
        StripBlanks(p, len);
        int16_t scale;
        const int64_t m = foundation::AnsiToFixed(p, len, scale);
        Props.MinStep = table::TFixed(m, scale < 0 ? int16_t(0) : scale);
      } else {
        Props.MinStep = table::TFixed(int64_t(IntValue(raw.Text, raw.Length, 0)), int16_t(-1));
      }
    } else if (ff.Contains(mffSecBoard)) {
      // A board that is not four bytes long, such as one given as '#', becomes blanks, so the
      // board of an earlier row takes no part in the lookups.
      if (raw.Length == 4) std::memcpy(fSecurity.SecBoard, raw.Text, 4);
      else std::memset(fSecurity.SecBoard, ' ', 4);
    } else if (ff.Contains(mffSecCode)) {
      if (raw.Length == 12) std::memcpy(fSecurity.SecCode, raw.Text, 12);
      else std::memset(fSecurity.SecCode, ' ', 12);
    } else if (ff.Contains(mffMarketId)) {
      if (raw.Length == 4) std::memcpy(fSecurity.MarketId, raw.Text, 4);
      else std::memset(fSecurity.MarketId, ' ', 4);
    } else {
      continue;
    }
    --wanted;
  }
  // The step itself counts only where the output has both a step and a board and the board offers
  // the order methods asked for; elsewhere the row's decimals serve as the step's decimals.
  if (flags.Contains(mlfMinStep) && flags.Contains(mlfSecBoard) && fSecurity.SecBoard[0] != 0 &&
      BoardHasCcpRepo(fSecurity.SecBoard)) {
    // An integer step takes the row's decimals, held within 0 to 15: a step of 5 with 2 decimals
    // means 0.05.
    if (Props.MinStep.Scale < 0) Props.MinStep.Scale = int16_t(std::clamp(Props.Props.Decimals, 0, 15));
    Props.Props.SetMinStep(Props.MinStep);
  } else {
    Props.Props.MinStepDecimals = Props.Props.Decimals;
  }
}

bool BlockDecoder::RewriteSecUniq(const uint8_t* Fields, int Count, const char*& Values, const char* ValuesEnd) {
  TZarelField* uniq = fOutput->SecUniq();
  TZarelField* board = fOutput->SecBoard();
  // Values are reached below through their field offsets, so the row must hold every field. Fields
  // is compared by address with the shared list that DecodeRow uses for a row without field
  // numbers; a row that lists its fields is left alone.
  if (uniq == nullptr || board == nullptr || Count != fOutputCount || Fields != AllFieldNumbers().data()) return false;
  const int64_t length = ValuesEnd - Values;
  auto inRow = [length](int64_t Offset, int64_t Size) { return Offset >= 0 && Size >= 0 && Offset + Size <= length; };
  // The unique code is read as one leading byte, four bytes of board and twelve of code, hence the
  // minimum of 17.
  if (uniq->Size() < 17 || !inRow(uniq->Offset(), uniq->Size())) return false;
  const char* u = Values + uniq->Offset();
  if (*u == ' ') return false;
  TZarelField* code = fOutput->SecCode();
  // The copies are cut to the width of the receiving field, so a narrower board or code field does
  // not spill into its neighbour.
  const int boardBytes = std::min(board->Size(), 4);
  if (!inRow(board->Offset(), boardBytes)) return false;
  const int codeBytes = code ? std::min(code->Size(), 12) : 0;
  if (code && !inRow(code->Offset(), codeBytes)) return false;
  fRowCopy.assign(Values, ValuesEnd);
  std::memcpy(fRowCopy.data() + board->Offset(), u + 1, size_t(boardBytes));
  if (code) std::memcpy(fRowCopy.data() + code->Offset(), u + 5, size_t(codeBytes));
  // Values now points into fRowCopy, which the next rewritten row overwrites. DecodeRow must
  // therefore work out the end of the values again, and no pointer into the copy may outlive the
  // row.
  Values = fRowCopy.data();
  return true;
}

PSecurityAttributes BlockDecoder::ResolveRowSecurity(table::TVyxRecord* Row, bool Existing,
                                                      TZarelSecurityProps& Props) {
  if (Existing) fMessage->RowPropsFromRecord(Row, Props, false);
  const TZarelFieldsFlags flags = fOutput->Flags();
  // With all three figures in the table's own fields nothing is needed from the securities list,
  // and no entry is returned either.
  if (flags.Contains(mlfDecimals) && flags.Contains(mlfLotDivider) && flags.Contains(mlfMinStep)) return nullptr;
  TSecurityAttributeList* list = fIface ? fIface->SecProps() : nullptr;
  const bool withoutBoard = fMessage->Flags().Contains(mmfSecWithoutBoard);
  PSecurityAttributes entry = nullptr;
  int index = 0;
  // There are three ways to an entry: through FindSecUniq when the output lacks a board or code
  // field and the table goes without boards, by the 16 bytes of board and code for a new row or
  // one that names its board, and by the record's stored texts for an update that leaves the board
  // out.
  if (!flags.Contains(mlfSecBoard) || !flags.Contains(mlfSecCode)) {
    if (withoutBoard && list && list->FindSecUniq(&fSecurity, index)) entry = list->GetSecUniq(index);
  } else if (!Existing || fSecurity.SecBoard[0] != 0) {
    if (list && list->Find(&fSecurity, 16, index)) entry = list->Get(index);
  } else {
    QByteArray board, code;
    if (ReadText(Row, fOutput->SecBoard()->VyxColumn(), board) && ReadText(Row, fOutput->SecCode()->VyxColumn(), code))
      entry = fIface->GetSecurityAttributes(rtl::AnsiToUnicode(board), rtl::AnsiToUnicode(code));
  }
  if (entry) {
    // Only figures the table has no field for come from the entry, so those the row carries itself
    // win.
    if (!flags.Contains(mlfDecimals)) Props.Decimals = entry->Props.Decimals;
    if (!flags.Contains(mlfLotDivider)) Props.LotDivider = entry->Props.LotDivider;
    if (!flags.Contains(mlfMinStep)) Props.MinStepDecimals = entry->Props.MinStepDecimals;
  }
  // A table without boards keeps the figures but not the entry, unless the interface works with a
  // single board. MarketIdEntry then has to find the market another way.
  if (withoutBoard && !(fIface && fIface->Options().Contains(mmoSingleBoard))) entry = nullptr;
  return entry;
}

// Tries one source after another for the market of a new row: the resolved entry, the row's own
// market id, a security of the same board, one found through FindSecUniq, and last the
// instrument's type. Null leaves the market column alone.
PSecurityAttributes BlockDecoder::MarketIdEntry(PSecurityAttributes Entry, const char* Values,
                                                 const char* ValuesEnd, bool AllFields) {
  if (Entry) return Entry;
  TSecurityAttributeList* list = fIface ? fIface->SecProps() : nullptr;
  if (fOutput->MarketIdField() && FixedMarketsSupported() && uint8_t(fSecurity.MarketId[0]) > uint8_t(' ')) {
    // Three market ids share the first entry, so "SPEC" yields the one whose MarketId is "GKO ";
    // other ids that are not blank yield the deposits entry.
    const bool gko = std::memcmp(fSecurity.MarketId, "GKO ", 4) == 0 || std::memcmp(fSecurity.MarketId, "GSO ", 4) == 0 ||
                     std::memcmp(fSecurity.MarketId, "SPEC", 4) == 0;
    return FixedMarketEntry(!gko);
  }
  if (fOutput->SecBoard() && list) {
    int index = 0;
    // Only index matters here, not the result: the entry it points at is compared with the board
    // directly, after a check that it lies inside the list.
    list->Find(&fSecurity, 4, index);
    if (index < list->Count() && std::memcmp(list->Get(index)->Security.SecBoard, fSecurity.SecBoard, 4) == 0)
      return list->Get(index);
  }
  if (fOutput->SecCode() && list) {
    int index = 0;
    if (list->FindSecUniq(&fSecurity, index)) return list->GetSecUniq(index);
  }
  // By instrument: the INSTRID value read only inside the row.
  TZarelField* instr = fOutput->FindField(QStringLiteral("INSTRID"));
  TZarelMessage* instruments = fIface ? fIface->InstrTable() : nullptr;
  // The instrument is read at its field offset, so a row that lists its field numbers stops here.
  if (!FixedMarketsSupported() || instr == nullptr || instruments == nullptr || instruments->VyxTable() == nullptr ||
      !AllFields)
    return nullptr;
  const int64_t length = ValuesEnd - Values;
  if (instr->Offset() < 0 || instr->Size() <= 0 || instr->Offset() + int64_t(instr->Size()) > length) return nullptr;
  const char* p = Values + instr->Offset();
  if (*p == ' ') return nullptr;
  const QString key = AnsiText(p, std::min(4, instr->Size())).trimmed();
  table::TVyxView* primary = instruments->VyxTable()->PrimaryView();
  if (primary == nullptr) return nullptr;
  const int found = primary->Find(table::TVyxRowValues{rtl::Variant::FromWideString(key)});
  if (found < 0) return nullptr;
  table::TVyxRecord* row = primary->Records()->GetItem(found);
  // An INSTRTYPE of Z selects the deposits entry, other values the GKO one.
  return FixedMarketEntry(row->GetDataN(QStringLiteral("INSTRTYPE")).ToString() == QStringLiteral("Z"));
}

void BlockDecoder::SetMarketId(table::TVyxRecord* Row, PSecurityAttributes Entry) {
  table::TVyxColumn* column = fOutput->MarketID();
  if (column == nullptr || Entry == nullptr) return;
  int len = TrimmedLength(Entry->Security.MarketId, 4, false);
  while (len > 0 && uint8_t(Entry->Security.MarketId[len - 1]) <= uint8_t(' ')) --len;
  if (table::IsTextType(column->DataType())) len = std::min(len, column->Length());
  StoreText(Row, column, Entry->Security.MarketId, len);
  // The current security takes the same market id, so a new row of a securities table enters
  // SecProps with it at the end of DecodeRow.
  std::memcpy(fSecurity.MarketId, Entry->Security.MarketId, 4);
}

// Deletes a book's rows from the end of the table backwards and stops at the first other row once
// something was deleted, so it counts on the rows of a book lying together. With a book at rows 4
// to 6 of 9, rows 9 to 7 are passed over, 6 to 4 deleted, and row 3 ends the loop.
int BlockDecoder::DeleteRun(table::TVyxColumn* BoardColumn, const QByteArray& Board, table::TVyxColumn* CodeColumn,
                            const QByteArray& Code) {
  table::TVyxColumn* viewId = fOutput->OrderbookViewId();
  // The view id column holds the opened table's address as a number, as DecodeRow stores it. Where
  // the column exists, only rows of the current reference go, so two tables opened on one security
  // keep separate books.
  const int64_t reference = int64_t(reinterpret_cast<intptr_t>(fMessage->Reference()));
  auto same = [](table::TVyxRecord* Row, table::TVyxColumn* Column, const QByteArray& Bytes) {
    const void* data;
    int size;
    // A null never matches, and values compare by their exact bytes and length, which is why the
    // callers trim trailing blanks first.
    if (!Row->GetDataP(Column, data, size)) return false;
    return size == Bytes.size() && std::memcmp(data, Bytes.constData(), size_t(size)) == 0;
  };
  int deleted = 0;
  table::TVyxTableRecordList* rows = fTable->Records();
  // Going down, a deletion does not shift the rows still to be visited.
  for (int i = rows->Count() - 1; i >= 0; --i) {
    table::TVyxRecord* row = rows->GetRecord(i);
    bool match = same(row, BoardColumn, Board) && (CodeColumn == nullptr || same(row, CodeColumn, Code));
    if (match && viewId) match = row->GetDataC(viewId).ToInt64() == reference;
    if (!match) {
      if (deleted > 0) break;
      continue;
    }
    row->Delete();
    ++deleted;
  }
  return deleted;
}

void BlockDecoder::ClearQuoteBookByParam() {
  TZarelFields* input = fMessage->Input();
  VYX_ASSERT(input && input->Count() == 1, "Пока умеем запрашивать котировки только по одному параметру");
  TZarelField* param = input->GetField(0);
  // A parameter too wide for the comparison buffer is refused at run time.
  if (2 * param->Size() + 2 >= kQuoteBufferSize)
    RaiseZynError(kParseDataSource, kQuoteParamTooLong, fMessage->Name(), param->Size());
  table::TVyxColumn* column = fTable->Columns()->Find(param->Name());
  if (column == nullptr) return;
  QString text = fMessage->Reference()->Params().left(param->Size());
  uint8_t buffer[kQuoteBufferSize];
  int size = 0;
  // The parameter is brought into the column's own stored form, because DeleteRun compares raw
  // bytes.
  table::VariantToData(column->DataType(), rtl::Variant::FromWideString(text), buffer, size, kQuoteBufferSize);
  if (table::IsTextType(column->DataType())) size = TrimmedLength(reinterpret_cast<const char*>(buffer), size, false);
  DeleteRun(column, QByteArray(reinterpret_cast<const char*>(buffer), size), nullptr, QByteArray());
}

// Called for each row of an order-book block, but clears only when the reference differs from the
// one cleared last; the block cursor's destructor resets that memory. True makes DecodeRow skip
// the row as a bare marker: it has just caused a clearing and has at most two fields, or three for
// a book asked by a single parameter.
bool BlockDecoder::ClearOrderBook(int FieldCount) {
  TOpenedTable* reference = fMessage->Reference();
  if (reference == nullptr || reference == fLastQuoteRef || fTable == nullptr) return false;
  TZarelFields* input = fMessage->Input();
  int markerLimit = 2;
  // The board column of the rows: the output's board field, or, for a book
  // asked by its board and more (the REPO quote book: BOARDID and four
  // ranges) whose rows carry no SECBOARD before the code, the column named
  // as the input's board field. Such an input cannot clear the book by a
  // single parameter; a one-field input still does.
  table::TVyxColumn* boardColumn = nullptr;
  if (input && input->Flags().Contains(mlfSecBoard)) {
    if (fOutput->SecBoard()) boardColumn = fOutput->SecBoard()->VyxColumn();
    else if (input->Count() > 1 && input->SecBoard())
      boardColumn = fTable->Columns()->Find(input->SecBoard()->Name());
  }
  if (boardColumn) {
    // Padding to 20 characters puts the parts at fixed places even when the parameters are short:
    // the board is characters 0 to 3, the code 4 to 15. "ABCDXYZ" gives "ABCD" and "XYZ".
    const QByteArray params = rtl::UnicodeToAnsi(reference->Params()).leftJustified(20, ' ', true);
    auto part = [&params](int From, int Len) {
      QByteArray b = params.mid(From, Len);
      while (!b.isEmpty() && uint8_t(b.back()) <= uint8_t(' ')) b.chop(1);
      return b;
    };
    // With no code column the code drops out of the comparison, and the run covers the rows of the
    // whole board.
    table::TVyxColumn* codeColumn =
        input->Flags().Contains(mlfSecCode) && fOutput->SecCode() ? fOutput->SecCode()->VyxColumn() : nullptr;
    DeleteRun(boardColumn, part(0, 4), codeColumn, part(4, 12));
  } else {
    ClearQuoteBookByParam();
    markerLimit = 3;
  }
  fLastQuoteRef = reference;
  return FieldCount <= markerLimit;
}

// An order-book row may start after its first fields, which then repeat those of the row before:
// with a first field number of 2, fields 0 and 1 are copied from the table's last record. This
// relies on new rows going to the table's end in the order of the block.
void BlockDecoder::CopyLeadingFields(table::TVyxRecord* Row, int FirstField) {
  table::TVyxTableRecordList* rows = fTable->Records();
  if (rows->Count() == 0 || FirstField >= fOutputCount) return;
  table::TVyxRecord* last = rows->Last();
  for (int i = 0; i < FirstField; ++i)
    if (table::TVyxColumn* column = fOutput->GetField(i)->VyxColumn()) Row->CopyValueC(column, last, column);
}

// Converts one trimmed value into the column's storage type. The field must have a column; the
// callers check that. For numbers with a change column an update also stores new minus old, so the
// old value has to be read before the new one is written.
void BlockDecoder::DecodeValue(table::TVyxRecord* Row, TZarelField* Field, const ValueSpan& Value, bool Existing,
                               const TZarelSecurityProps& Props) {
  using namespace table;
  TVyxColumn* column = Field->VyxColumn();
  TVyxColumn* change = Field->ChangeColumn();
  const TVyxDataType type = column->DataType();
  const char* p = Value.Text;
  const int len = Value.Length;
  // The same limit as for the record's SetDecimals in DecodeRow, so a value and its record agree
  // on the decimals.
  const int rowDecimals = (Props.Decimals < 0 || Props.Decimals > 15) ? 0 : Props.Decimals;
  auto normalise = [&](TFixed v) {
    // Applied only when the value has more decimals than the price step: 12.3400 at scale 4 with 2
    // step decimals becomes 12.34.
    if (Field->Flags().Contains(mffMinStepDecimals) && Props.MinStepDecimals < v.Scale)
      v = v.Normalize(Props.MinStepDecimals);
    return v;
  };
  auto storeFixedWithChange = [&](TFixed v) {
    // A new row has no earlier value, so its change column is left alone. An update from 100.0 to
    // 101.5 stores 1.5, and one from null stores a null change.
    if (change && Existing) {
      VYX_ASSERT(change->DataType() == dtFixed, rtl::Format("ChangeColumn %s.%s should have dtFixed type", fMessage->Name(),
                 change->Name()));
      TFixed old;
      if (ReadFixed(Row, column, old)) StoreFixed(Row, change, v - old);
      else Row->SetNullC(change);
    }
    StoreFixed(Row, column, v);
  };
  auto storeDoubleWithChange = [&](double v) {
    if (change && Existing) {
      VYX_ASSERT(change->DataType() == dtDouble, rtl::Format("ChangeColumn %s.%s should have dtDouble type", fMessage->Name(),
                 change->Name()));
      double old;
      if (ReadDouble(Row, column, old)) {
        const double d = v - old;
        StoreScalar(Row, change, &d, 8);
      } else {
        Row->SetNullC(change);
      }
    }
    StoreScalar(Row, column, &v, 8);
  };
  switch (Field->DataType()) {
    case ftInteger: {
      if (type == dtSmall) {
        const int16_t v = int16_t(IntValue(p, len, 0));
        StoreScalar(Row, column, &v, 2);
      } else if (type == dtInteger) {
        const int32_t v = IntValue(p, len, 0);
        StoreScalar(Row, column, &v, 4);
      } else if (type == dtCardinal) {
        const char* q = p;
        int n = len;
        StripBlanks(q, n);
        // Read as unsigned, so numbers above 2147483647 keep their value.
        const uint32_t v = foundation::AnsiToUIntDef(q, n, 0);
        StoreScalar(Row, column, &v, 4);
      } else {
        StoreInt64(Row, column, Int64Value(p, len));
      }
      return;
    }
    case ftFixed: {
      const int64_t n = ImpliedInteger(p, len);
      const int d = Field->Decimals();
      if (type == dtCurrency) {
        VYX_ASSERT(d >= 0 && d <= 4, rtl::Format("Currency field %s.%s has %d decimals", fMessage->Name(), Field->Name(), d));
        // A currency is stored in ten-thousandths: 12345 with 2 decimals means 123.45 and becomes
        // 12345 * 100 = 1234500. More than 4 decimals would need a negative power.
        const int64_t v = n * table::PowerOf10(4 - d);
        StoreScalar(Row, column, &v, 8);
      } else if (type == dtFixed) {
        StoreFixed(Row, column, normalise(TFixed(n, int16_t(d))));
      } else if (type == dtDouble) {
        const double v = double(n) / double(table::PowerOf10(d));
        StoreScalar(Row, column, &v, 8);
      } else {
        VYX_ASSERT(false, rtl::Format("Unsupported column type of the fixed field %s.%s", fMessage->Name(), Field->Name()));
      }
      return;
    }
    case ftFloat: {
      // Here the decimals come from the row or its security, not from the field: 12345 is 123.45
      // with 2 decimals and 12.345 with 3.
      const int64_t n = ImpliedInteger(p, len);
      if (type == dtFixed) storeFixedWithChange(normalise(TFixed(n, int16_t(rowDecimals))));
      else if (type == dtDouble) storeDoubleWithChange(double(n) / double(table::PowerOf10(rowDecimals)));
      else VYX_ASSERT(false, rtl::Format("Unsupported column type of the float field %s.%s", fMessage->Name(), Field->Name()));
      return;
    }
    case ftDate: {
      int day;
      // An unreadable date stores nothing: a new row keeps its default and an updated one its
      // present value.
      if (ParseDateText(p, len, day)) {
        const int32_t v = day;
        StoreScalar(Row, column, &v, 4);
      }
      return;
    }
    case ftTime: {
      const int32_t v = ParseTimeText(p, len);
      StoreScalar(Row, column, &v, 4);
      return;
    }
    case ftFloatPoint: {
      VYX_ASSERT(type == dtFixed, rtl::Format("Unsupported column type of the float-point field %s.%s", fMessage->Name(),
                 Field->Name()));
      int16_t scale;
      const int64_t m = foundation::AnsiToFixed(p, len, scale);
      // A negative scale marks text that is not a number; the value becomes null, and so does the
      // change of an existing row.
      if (scale < 0) {
        Row->SetNullC(column);
        if (change && Existing) Row->SetNullC(change);
        return;
      }
      TFixed v(m, scale);
      // The divider applies only to float-point fields marked as quantities: 500 with a divider of
      // 10 becomes 50. Below 2 there is nothing to divide by.
      if (Field->Flags().Contains(mffQuantity) && Props.LotDivider >= 2) v = v.DivideByInt(Props.LotDivider);
      storeFixedWithChange(normalise(v));
      return;
    }
    case ftBitStr:
      Row->SetDataC(column, rtl::Variant(TextToBitsLsbFirst(p, len)));
      return;
    case ftBoolean:
      Row->SetDataC(column, rtl::Variant(ParseBoolText(p, len)));
      return;
    case ftDateTime: {
      double v;
      if (ParseDateTimeText(p, len, v)) Row->SetDataC(column, rtl::Variant::FromDate(v));
      return;
    }
    default:
      StoreText(Row, column, p, len);
      // Text has no difference to store; its change column takes the text of a new row, and later
      // texts leave it alone.
      if (change && !Existing) StoreText(Row, change, p, len);
      return;
  }
}

// Takes one row from its bytes into the table: checks its bounds, collects its key, then edits the
// record the key finds or fills a new one. Observers hear of it before and after the change. Row
// must be the start of a row and BlockEnd the limit of readable bytes.
void BlockDecoder::DecodeRow(const char* Row, const char* BlockEnd, const char*& Next) {
  if (BlockEnd - Row < kRowHeader) RaiseDamaged(fMessage, "a row header lies beyond the block");
  const int declaredCount = uint8_t(Row[0]);
  const int32_t rowLen = ReadLittleEndianInt32(Row + 1);
  if (rowLen < 0) RaiseDamaged(fMessage, "a row has a negative length");
  // The declared length covers the values alone, so the field numbers are added to it.
  if (int64_t(declaredCount) + rowLen > BlockEnd - Row - kRowHeader)
    RaiseDamaged(fMessage, "a row lies beyond the block");
  const char* rowEnd = Row + kRowHeader + declaredCount + rowLen;
  const uint8_t* fields = reinterpret_cast<const uint8_t*>(Row + kRowHeader);
  int count = declaredCount;
  // A row without field numbers holds every output field in order. The address of the shared list
  // marks such a row for RewriteSecUniq and MarketIdEntry.
  if (count == 0) {
    count = fOutputCount;
    fields = AllFieldNumbers().data();
  } else {
    // Strictly ascending numbers rule out duplicates; PreparseRow's early stop and
    // CopyLeadingFields, which takes the first number as the lowest, depend on it.
    for (int i = 1; i < count; ++i)
      if (fields[i] <= fields[i - 1]) RaiseDamaged(fMessage, "the field numbers of a row do not ascend");
  }
  const char* values = Row + kRowHeader + declaredCount;
  const char* valuesEnd = rowEnd;

  table::TVyxRecord* locator = fTable->PrimaryView() ? fTable->Locator() : nullptr;
  RewriteSecUniq(fields, count, values, valuesEnd);
  // When the values were switched to the copy, their end must move with them; the length is the
  // same.
  if (values != Row + kRowHeader + declaredCount) valuesEnd = values + rowLen;

  RowProps props;
  props.Props.Initialize();
  // An order-book row that starts past field 0 lacks its leading fields, so it is not preparsed
  // and the current security stays that of the row before.
  const bool preparse = fMessage->PreParseIndex() >= 0 && !(fOrderBook && count > 0 && fields[0] != 0);
  if (preparse && rowLen > 0) PreparseRow(fields, count, values, valuesEnd, props);

  bool skip = false;
  if (fOrderBook) skip = ClearOrderBook(count);
  if (!skip && fMessage->Flags().Contains(mmfSecWithoutBoard) && fIface && fIface->SecProps()) {
    // A table without boards drops rows whose security FindSecUniq does not know. A blank code
    // names no security and passes.
    bool blank = true;
    for (char c : fSecurity.SecCode) blank = blank && c == ' ';
    int index;
    if (!blank && !fIface->SecProps()->FindSecUniq(&fSecurity, index)) skip = true;
  }
  table::TVyxColumn* requestColumn = fMessage->RequestIdColumn();
  // The locator takes the request id before the search, which may compare that column too.
  if (requestColumn && locator) locator->SetDataC(requestColumn, rtl::Variant(fRequestID));
  // Set before the early exits, so a skipped or empty row still moves the block on to the next
  // one. An order-book row has done its clearing by now.
  Next = rowEnd;
  if (skip || rowLen <= 0) return;
  // With a key field missing, the locator would still hold that part from an earlier row and could
  // find another row's record.
  if (locator && props.KeysSeen < int(fOutput->KeyFields().size()))
    RaiseDamaged(fMessage, "a row lacks its key");

  table::TVyxRecord* row = nullptr;
  // Owns a new record until the table takes it; row is a plain pointer used for new and existing
  // records alike.
  table::VyxPtr<table::TVyxRecord> fresh;
  bool existing = false;
  if (locator) {
    const int index = fTable->PrimaryView()->Find(locator);
    if (index >= 0) {
      row = fTable->PrimaryView()->Records()->GetItem(index);
      row->Edit();
      existing = true;
    }
  }
  if (!existing) {
    fresh = fMessage->AllocateRow();
    row = fresh.get();
    if (row && fOrderBook) {
      if (fields[0] > 0) CopyLeadingFields(row, fields[0]);
      if (table::TVyxColumn* viewId = fOutput->OrderbookViewId())
        row->SetDataC(viewId, rtl::Variant(int64_t(reinterpret_cast<intptr_t>(fMessage->Reference()))));
    }
  }
  if (row == nullptr) return;
  // An error leaves an edited row as it was; a new row is freed by its owner.
  rtl::ScopeGuard cancel([row, existing] {
    if (existing) row->Cancel();
  });

  // Must precede the value loop, since float fields and quantities are scaled by the figures it
  // puts into the props.
  PSecurityAttributes entry = ResolveRowSecurity(row, existing, props.Props);
  row->SetDecimals(props.Props.Decimals < 0 || props.Props.Decimals > 15 ? 0 : props.Props.Decimals);
  if (requestColumn) row->SetDataC(requestColumn, rtl::Variant(fRequestID));
  if (!existing && fOutput->MarketID())
    SetMarketId(row, MarketIdEntry(entry, values, valuesEnd, fields == AllFieldNumbers().data()));

  uint32_t changed = 0;
  const char* cursor = values;
  for (int i = 0; i < count; ++i) {
    if (fields[i] >= fOutputCount) FieldNumberOutOfRange(fields[i]);
    TZarelField* field = fOutput->GetField(fields[i]);
    // Collected before values are passed over below, so observers learn which fields the packet
    // named, not which ones altered the record.
    changed |= field->ChangeIndex();
    if (cursor >= valuesEnd) RaiseDamaged(fMessage, "a value lies beyond its row");
    const ValueSpan raw = RawValue(field, cursor);
    if (raw.Advance > valuesEnd - cursor) RaiseDamaged(fMessage, "a value lies beyond its row");
    const ValueSpan value = TrimmedValue(field, raw);
    cursor += value.Advance;
    const TZarelFieldFlags ff = field->Flags();
    // The cursor has already moved, so a field without a column is passed over correctly. The key
    // of an existing record stays, as the record was found by it.
    if (field->VyxColumn() == nullptr || (existing && ff.Contains(mffKey))) continue;
    // An empty value means null, except in a key or lookup field that does not want nulls, which
    // is decoded as it is. A new row simply keeps its default; an update clears the value and its
    // change.
    if (value.Length == 0 &&
        !((ff.Contains(mffKey) || ff.Contains(mffLookup)) && !field->Options().Contains(mfoWantNulls))) {
      if (existing) {
        row->SetNullC(field->VyxColumn());
        if (field->ChangeColumn()) row->SetNullC(field->ChangeColumn());
      }
      continue;
    }
    DecodeValue(row, field, value, existing, props.Props);
  }

  const bool observed = !fMessage->Observers().empty();
  if (!existing) {
    // A refused row is freed here by fresh, before observers or the table have seen it.
    if (!fMessage->AcceptNewRow()) return;
    if (observed) fMessage->NotifyObservers(row, urInsert, umBefore, changed);
    if (fMessage->ValueSetFlagColumn()) fMessage->UpdateValueSetFlag(row);
    // The table owns the record from here on; row still points to it for the calls below.
    fTable->Records()->Add(std::move(fresh));
    if (observed) fMessage->NotifyObservers(row, urInsert, umAfter, changed);
    // A new security enters the interface's lists at once, so later rows can take their decimals
    // and divider from it.
    if (fMessage->TableType() == mttSecs && fIface) {
      if (fIface->SecProps()) fIface->SecProps()->Add(&fSecurity, props.Props);
      if (TZarelMessage* uniq = fIface->SecUniqTable()) uniq->AddSecUniqRecord(row, true);
    }
  } else {
    if (observed) fMessage->NotifyObservers(row, urUpdate, umBefore, changed);
    row->Post();
    // The guard is disarmed only after Post, so an exception from an observer or from Post itself
    // cancels the edit. The observers called next see a change that is already kept.
    cancel.Cancel();
    if (observed) fMessage->NotifyObservers(row, urUpdate, umAfter, changed);
  }
  // The session's clock follows every system-time row, new or updated.
  if (fMessage->TableType() == mttSysTime && fIface && fIface->OnSysTimeUpdate())
    fIface->OnSysTimeUpdate()(fMessage, row);
}

}  // namespace

// Made only when the constructor finds something to decode; without it Decode returns 0 and the
// destructor has nothing to reset. The decoder is bound to members of the message, so the security
// and quote reference outlive a portion of rows.
struct TDataDecoder::TBlockCursor::State {
  State(TZarelMessage* Message, int64_t RequestID)
      : Message(Message), Decoder(Message, Message->fCurrentSecurity, Message->fLastQuoteRef, RequestID) {}
  TZarelMessage* Message;
  BlockDecoder Decoder;
};

TDataDecoder::TBlockCursor::TBlockCursor(TZarelMessage* Message, const char* Data, const char* End,
                                         int64_t RequestID)
    : fPosition(Data), fEnd(End) {
  if (Data == nullptr || End - Data < kBlockHeader) RaiseDamaged(Message, "the block header is cut short");
  const int32_t rowCount = ReadLittleEndianInt32(Data + 4);
  const TZarelMessageFlags flags = Message->Flags();
  // A block for such a table replaces its contents, so even one without rows must go on and clear
  // it. Order books are cleared book by book instead.
  const bool clearOnUpdate = flags.Contains(mmfClearOnUpdate) && !flags.Contains(mmfOrderBook);
  table::TVyxTable* table = Message->VyxTable();
  fRowCount = rowCount;
  if (rowCount <= 0 && !clearOnUpdate) {
    fPosition = Data + kBlockHeader;
    fNext = fRowCount;
    return;
  }
  if (table == nullptr) {
    // A description without an in-memory table keeps nothing of its rows.
    fPosition = SkipBlock(Data, End);
    fNext = fRowCount;
    return;
  }
  // Each row takes at least its 5-byte header.
  if (rowCount > 0 && int64_t(rowCount) * kRowHeader > End - Data - kBlockHeader)
    RaiseDamaged(Message, "the row count exceeds the block");
  TZarelIface* iface = Message->Market();
  // Nothing in the cursor undoes the freeze; releasing the held notifications is the caller's
  // part.
  if (iface) iface->FreezeTable(table);
  // Comes after the check of the row count, so a block refused there leaves the old rows in place.
  if (clearOnUpdate) table->Clear();
  // Filling an empty securities table also adds a record to the unique-code table for each new
  // row, so that table is frozen as well.
  if (Message->TableType() == mttSecs && table->Records()->Count() == 0 && iface && iface->SecUniqTable() &&
      iface->SecUniqTable()->VyxTable())
    iface->FreezeTable(iface->SecUniqTable()->VyxTable());
  fState = std::make_unique<State>(Message, RequestID);
  fPosition = Data + kBlockHeader;
}

TDataDecoder::TBlockCursor::~TBlockCursor() {
  // The next order-book block clears its books again, also after an error.
  if (fState && fState->Message->Flags().Contains(mmfOrderBook)) fState->Message->fLastQuoteRef = nullptr;
}

// For a caller that decodes a block in portions: the boards table may have changed since the last
// one, so the remembered answers are dropped and looked up again.
void TDataDecoder::TBlockCursor::Resume() {
  if (fState) fState->Decoder.ForgetBoards();
}

int32_t TDataDecoder::TBlockCursor::Decode(int32_t MaxRows) {
  if (!fState || MaxRows <= 0) return 0;
  // Compares what is left, in 64 bits, so fNext + MaxRows cannot overflow: with 10 rows, 7 of them
  // done and MaxRows 5, stop is 10, not 12.
  const int32_t stop = int64_t(fRowCount) - fNext < MaxRows ? fRowCount : fNext + MaxRows;
  const int32_t first = fNext;
  for (; fNext < stop; ++fNext) fState->Decoder.DecodeRow(fPosition, fEnd, fPosition);
  return fNext - first;
}

// Decodes a whole block in one go. Data moves only on success; when a row raises, it stays at the
// block's start. The result is the block's declared row count, skipped rows included.
int32_t TDataDecoder::ParseData(TZarelMessage* Message, const char*& Data, const char* End, int64_t RequestID) {
  TBlockCursor block(Message, Data, End, RequestID);
  block.Decode(block.RowCount());
  Data = block.Position();
  return block.RowCount();
}

}  // namespace marketdata
