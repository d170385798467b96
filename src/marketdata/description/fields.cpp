/*
 * Turns field records of the description buffer into fields and derives what the rest of the code
 * asks of them. TZarelFields::LoadFromBuf appends each field before reading it, because the field
 * reaches its message, interface and enumeration types through its owner. The list then assigns
 * row offsets and, once the last record is read, InitSpecialFields links the board, code, decimals
 * and similar fields by flag or name. Key state is shared: the field holds mffKey, while its
 * message's output list holds the key pointers and mlfKey, and SetKey changes both.
 */
#include "marketdata/description/fields.h"

#include <algorithm>
#include <limits>

#include "marketdata/description/enum_types.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/interface_buffer.h"
#include "marketdata/description/market_types.h"
#include "marketdata/description/message.h"
#include "marketdata/library/zyn_error.h"
#include "marketdata/library/zyn_texts.h"
#include "rtl/ascii.h"
#include "rtl/exceptions.h"
#include "table/column.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace marketdata {
namespace {

// Smallest field record: name, caption (version 1), size, type, flags, enumeration.
constexpr int kMinFieldRecord = 6 * 4;

// Error texts are also built for fields outside any message, so a null Message gives an empty name
// instead of a crash.
QString MessageName(const TZarelMessage* Message) { return Message ? Message->Name() : QString(); }

}  // namespace

// Size counts characters, so the limits below are digit counts for numbers. A type code outside
// the enumeration matches no case and ends as dtAnsiString.
table::TVyxDataType FieldTypeToDataType(THBFieldType Type, int Size, int Decimals) {
  using namespace table;
  switch (Type) {
    case ftChar: return Size < 33 ? dtChar : dtAnsiString;
    // Nine digits at most stay below the 32-bit limit of 2,147,483,647; ten digits may exceed it,
    // so Size 10 already gives dtInt64.
    case ftInteger: return Size < 5 ? dtSmall : Size <= 9 ? dtInteger : dtInt64;
    case ftFixed:
      // A fixed field without decimals is a whole amount: Currency holds it
      // like any other (the loader refuses negative decimals).
      VYX_ASSERT(Decimals >= 0, "Decimals of a fixed field must not be negative");
      // Both limits must hold: Size 16 with 2 decimals leaves 14 and gives dtCurrency, Size 17
      // with 2 leaves 15 and gives dtFixed, and 5 decimals give dtFixed at any size.
      return (Decimals <= 4 && Size - Decimals <= 14) ? dtCurrency : dtFixed;
    case ftFloat: return dtDouble;
    case ftDate: return dtDate;
    case ftTime: return dtTime;
    case ftFloatPoint: return dtFixed;
    case ftBitStr: return Size < 9 ? dtByte : Size <= 16 ? dtWord : Size <= 32 ? dtCardinal : dtUInt64;
    case ftBoolean: return dtBoolean;
    case ftDateTime: return dtDateTime;
  }
  return dtAnsiString;
}

bool IsBoardFieldName(const QString& Name) {
  return rtl::SameAsciiText(Name, QStringLiteral("SECBOARD")) || rtl::SameAsciiText(Name, QStringLiteral("INDEXBOARD"));
}

// ---- TZarelField ----

TZarelField::TZarelField(bool aInput) {
  fFlags.Include(mffVisible);
  if (aInput) fFlags.Include(mffInput);
}

// The copy shares the enumeration and column pointers with Source rather than cloning them. Base
// field, Latin twin, lookup, change column, render name, display mask and value set are not taken
// over and keep their defaults. The false passed to the constructor does not matter, since the
// whole flag set is replaced by Source's.
std::unique_ptr<TZarelField> TZarelField::CreateCopy(const TZarelField& Source, const QString& ObjectName) {
  auto f = std::make_unique<TZarelField>(false);
  f->CopyNames(Source, ObjectName);
  f->fSize = Source.fSize;
  f->fOffset = Source.fOffset;
  f->fType = Source.fType;
  f->fTypeOverride = Source.fTypeOverride;
  f->fDefaultValue = Source.fDefaultValue;
  f->fEnumeration = Source.fEnumeration;
  f->fFlags = Source.fFlags;
  f->fVyxColumn = Source.fVyxColumn;
  f->fDecimals = Source.fDecimals;
  f->fPrecision = Source.fPrecision;
  f->fMasterTable = Source.fMasterTable;
  f->fMasterField = Source.fMasterField;
  f->fOptions = Source.fOptions;
  f->fDictionary = Source.fDictionary;
  return f;
}

// The cast is unchecked: a field may only ever be owned by a TZarelFields. A field without an
// owner gives nullptr, which Message() passes on.
TZarelFields* TZarelField::Fields() const { return static_cast<TZarelFields*>(fOwner); }

TZarelMessage* TZarelField::Message() const {
  const TZarelFields* fields = Fields();
  return fields ? fields->Message() : nullptr;
}

// The reads must follow the record's order exactly, since nothing in the record marks where a
// value starts; a skipped or extra read shifts everything after it.
void TZarelField::LoadFromBuf(TZynBuf& Buf, int Version) {
  // Only the low byte of Version is the structure number that decides which values the record has;
  // the full Version goes on to the caption reader.
  const int structure = Version & 0xFF;
  fName = ReadBufString(Buf);
  ReadCaptionDescription(this, Buf, Version);
  fSize = ReadBufInteger(Buf);
  if (fSize < 0)
    RaiseZynError(QStringLiteral("TZarelField.LoadFromBuf"), kNegativeFieldSize,
                  MessageName(Message()), fName, fSize);
  // The mask keeps the code within the enumeration's uint8_t. Codes without a name are accepted
  // here.
  fType = static_cast<THBFieldType>(ReadBufInteger(Buf) & 0xFF);
  // From structure 2 on the decimals are present for every type, so they are consumed even when
  // the field is not ftFixed; otherwise flags would read the wrong value.
  const int32_t decimals = structure >= 2 ? ReadBufInteger(Buf) : 0;
  const int32_t flags = ReadBufInteger(Buf);
  TZarelMessage* message = Message();
  if (flags & kBufFieldKey) SetKey(true);
  if (flags & kBufFieldSecCode) fFlags.Include(mffSecCode);
  if (flags & kBufFieldVarBlock) {
    fFlags.Include(mffVarBlock);
    if (message) message->IncludeFlag(mmfVarBlock);
  }
  if (flags & kBufFieldSharp) {
    fFlags.Include(mffSharp);
    if (Fields()) Fields()->fFlags.Include(mlfSharp);
  }
  if (fType == ftFixed) {
    if (structure >= 2) {
      // Decimals come from the buffer, and FieldTypeToDataType asserts that they are not negative,
      // so the range 0 to 18 is enforced before they are stored.
      if (decimals < 0 || decimals > 18)
        RaiseZynError(QStringLiteral("TZarelField.LoadFromBuf"), kBadFieldDecimals,
                      MessageName(message), fName, decimals);
      fDecimals = decimals;
    } else {
      // Older structures code the decimals in two flag bits: 16 alone means 1, 32 alone means 3,
      // both together (48) mean 4 and neither means 2.
      switch (flags & (kBufFieldDecimals1 | kBufFieldDecimals3)) {
        case kBufFieldDecimals1: fDecimals = 1; break;
        case kBufFieldDecimals3: fDecimals = 3; break;
        case kBufFieldDecimals1 | kBufFieldDecimals3: fDecimals = 4; break;
        default: fDecimals = 2; break;
      }
    }
  }
  const QString enumName = ReadBufString(Buf);
  SetOption(mfoSingleChar, fType == ftChar && fSize == 1);
  if (!enumName.isEmpty()) {
    // The enumeration must already be loaded, which is why the interface reads its types before
    // its tables and transactions. Without an interface the type stays null and the error is
    // raised, so iface is not null when the type is recorded as used.
    TZarelIface* iface = message ? message->Market() : nullptr;
    TZarelEnumType* type = iface ? iface->Types()->FindType(enumName) : nullptr;
    if (!type)
      RaiseZynError(QStringLiteral("TZarelField.LoadFromBuf"),
                    kEnumNotDefined,
                    iface ? iface->Name() : QString(), enumName, MessageName(message), fName);
    fEnumeration = type;
    iface->AddUsedEnum(type);
  }
  // Only fields of input lists carry a default value in the buffer; reading one for an output
  // field would eat into the next record.
  if (fFlags.Contains(mffInput)) fDefaultValue = ReadBufVariant(Buf);
}

table::TVyxDataType TZarelField::VyxDataType(int Length) const {
  if (fTypeOverride != table::dtUnknown) return fTypeOverride;
  return FieldTypeToDataType(fType, Length == 0 ? fSize : Length, fDecimals);
}

void TZarelField::SetFlags(TZarelFieldFlags Value) {
  if (Value == fFlags) return;
  // XOR leaves just the bits that differ, so equality with the single mffDisabled bit means
  // nothing else was touched. Other changes go through IncludeFlag, ExcludeFlag or SetKey.
  const uint32_t changed = Value.ToBits() ^ fFlags.ToBits();
  if (changed == (1u << mffDisabled) && fFlags.Contains(mffInput)) {
    fFlags = Value;
    return;
  }
  RaiseZynError(QStringLiteral("TZarelField.SetFlags"), kCannotModifyFlags, MessageName(Message()),
                fName);
}

// The flag is compared first, so repeating a call does nothing, and an order book is left before
// flag or list changes. Without a message or output list only the field's own flag is changed.
void TZarelField::SetKey(bool Value, TZarelMessage* Message) {
  if (fFlags.Contains(mffKey) == Value) return;
  TZarelMessage* message = Message ? Message : this->Message();
  if (message && message->Flags().Contains(mmfOrderBook)) return;
  if (Value)
    fFlags.Include(mffKey);
  else
    fFlags.Exclude(mffKey);
  TZarelFields* output = message ? message->Output() : nullptr;
  if (!output) return;
  if (Value)
    output->AddKey(this);
  else
    output->RemoveKey(this);
}

void TZarelField::SetOption(TZarelFieldOption Option, bool On) {
  if (On)
    fOptions.Include(Option);
  else
    fOptions.Exclude(Option);
}

// A negative fPrecision means none was configured. A fixed field with 2 decimals then shows 2, and
// a configured 3 wins over them; with the type override dtFixed the configured value is returned
// as it is, even -1. Types without decimals give 0.
int TZarelField::Precision() const {
  switch (fType) {
    case ftFixed:
      if (fTypeOverride != table::dtFixed && fPrecision < 0) return fDecimals;
      return fPrecision;
    case ftFloat:
    case ftFloatPoint: return fPrecision;
    default: return 0;
  }
}

table::TVyxVisibility TZarelField::Visibility() const {
  // mffAdminVisible has an effect only together with mffVisible; without the latter the field is
  // hidden from everyone.
  if (!fFlags.Contains(mffVisible)) return table::viNothing;
  return fFlags.Contains(mffAdminVisible) ? table::viSpecial : table::viRegular;
}

// ---- TZarelFields ----

TZarelFields::TZarelFields(TZarelObject* aOwner, bool aInput) : TZarelList(aOwner) {
  if (aInput) fFlags.Include(mlfInput);
}

TZarelMessage* TZarelFields::Message() const { return static_cast<TZarelMessage*>(fOwner); }

// Offsets continue from the current fLength, so records are placed behind fields the list already
// counts. With sizes 4, 12 and 8 in an empty list the offsets are 0, 4 and 16 and the length
// becomes 24.
void TZarelFields::LoadFromBuf(TZynBuf& Buf, int Version) {
  const int32_t count = ReadBufCount(Buf, kMinFieldRecord, "TZarelFields.LoadFromBuf");
  const bool input = IsInput();
  // Kept in 64 bits so that the sum with a field size can be compared with the int32 limit before
  // it is narrowed.
  int64_t offset = fLength;
  for (int32_t i = 0; i < count; ++i) {
    auto* field = static_cast<TZarelField*>(Append(std::make_unique<TZarelField>(input)));
    field->LoadFromBuf(Buf, Version);
    CheckLoadedName(field);
    // Sizes come from outside: a row wider than an int32 would wrap the offsets.
    if (offset + field->fSize > std::numeric_limits<int32_t>::max())
      RaiseZynError(QStringLiteral("TZarelFields.LoadFromBuf"), kRowTooWide,
                    Message() ? Message()->Name() : QString(), std::numeric_limits<int32_t>::max());
    field->fOffset = static_cast<int32_t>(offset);
    offset += field->fSize;
  }
  fLength = static_cast<int32_t>(offset);
  InitSpecialFields();
}

TZarelField* TZarelFields::Add(std::unique_ptr<TZarelField> aField) {
  return static_cast<TZarelField*>(TZarelList::Add(std::move(aField)));
}

// A linear search that returns the first match; InitSpecialFields relies on it for its lookups by
// name.
int TZarelFields::FieldIndex(const QString& aFieldId) const {
  for (int i = 0; i < Count(); ++i)
    if (rtl::SameAsciiText(GetField(i)->Name(), aFieldId)) return i;
  return -1;
}

QString TZarelFields::SecsRefFields() const {
  if (fSecBoard && fSecCode) return fSecBoard->Name() + QLatin1Char(',') + fSecCode->Name();
  return QString();
}

table::TVyxColumn* TZarelFields::OrderMethods(int Index) {
  VYX_ASSERT(Index >= 0 && Index <= 2, "OrderMethods index out of range");
  table::TVyxColumn*& cached = fOrderMethods[static_cast<size_t>(Index)];
  if (!cached) {
    table::TVyxTable* vyxTable = Message() ? Message()->VyxTable() : nullptr;
    // A missing table or column is not remembered: the cache stays null and the next call searches
    // again, so a column created later is still found.
    if (vyxTable) {
      const QString name = Index == 0 ? QStringLiteral("ORDERMETHODS")
                                      : QStringLiteral("ORDERMETHODS%1").arg(Index + 1);
      cached = vyxTable->Columns()->Find(name);
    }
  }
  return cached;
}

// The search keeps a field from being listed twice. Keys stay in the order they were marked, which
// is record order while loading.
void TZarelFields::AddKey(TZarelField* Field) {
  if (std::find(fKeyFields.begin(), fKeyFields.end(), Field) == fKeyFields.end()) fKeyFields.push_back(Field);
  fFlags.Include(mlfKey);
}

void TZarelFields::RemoveKey(TZarelField* Field) {
  fKeyFields.erase(std::remove(fKeyFields.begin(), fKeyFields.end(), Field), fKeyFields.end());
  // The list flag goes only with the last key, so mlfKey keeps matching a non-empty key list.
  if (fKeyFields.empty()) fFlags.Exclude(mlfKey);
}

// The order of the steps matters: the board search uses the flags set by the first two steps, and
// the sharp check and the pre-parse index use the flags set by the lookups by name.
void TZarelFields::InitSpecialFields() {
  const bool input = IsInput();
  TZarelMessage* message = Message();
  const int count = Count();
  auto byName = [this](const char* Name) -> TZarelField* {
    const int i = FieldIndex(QString::fromLatin1(Name));
    return i >= 0 ? GetField(i) : nullptr;
  };

  // 1. The security code, and a board field right before it.
  for (int i = 0; i < count; ++i) {
    TZarelField* f = GetField(i);
    if (!f->fFlags.Contains(mffSecCode)) continue;
    fSecCode = f;
    fFlags.Include(mlfSecCode);
    // Only the field directly before the code is considered: in SECBOARD, SECCODE the first
    // becomes the board, but with another field between them it is not marked here.
    if (i > 0 && IsBoardFieldName(GetField(i - 1)->Name())) GetField(i - 1)->fFlags.Include(mffSecBoard);
    break;
  }
  // 2. An input list without a code takes its board from "BOARDID".
  if (input && !fFlags.Contains(mlfSecCode))
    if (TZarelField* f = byName("BOARDID")) f->fFlags.Include(mffSecBoard);
  // 3. The board field.
  for (int i = 0; i < count; ++i) {
    TZarelField* f = GetField(i);
    if (!f->fFlags.Contains(mffSecBoard)) continue;
    fSecBoard = f;
    fFlags.Include(mlfSecBoard);
    // Only an output list makes its message security-sensitive; a board among a transaction's
    // input fields does not.
    if (!input && message) message->IncludeFlag(mmfSecSensitive);
    break;
  }
  // 4. Decimals, lot divider and minimum step.
  if (TZarelField* f = byName("DECIMALS")) {
    fDecimals = f;
    f->fFlags.Include(mffDecimals);
    fFlags.Include(mlfDecimals);
  }
  if (TZarelField* f = byName("LOTDIVIDER")) {
    fLotDivider = f;
    f->fFlags.Include(mffLotDivider);
    fFlags.Include(mlfLotDivider);
  }
  if (TZarelField* f = byName("MINSTEP")) {
    fMinStep = f;
    f->fFlags.Include(mffMinStep);
    fFlags.Include(mlfMinStep);
  }
  // 5. The market field.
  TZarelField* market = byName("MARKETID");
  // MARKETCODE is only a fallback; when both exist, MARKETID is linked and MARKETCODE stays an
  // ordinary field.
  if (!market) market = byName("MARKETCODE");
  if (market) {
    fMarketId = market;
    market->fFlags.Include(mffMarketId);
    fFlags.Include(mlfMarketId);
  }
  // 6.
  if (TZarelField* f = byName("FOSECTYPEID")) fFoSecType = f;
  // 7.
  if (!input && message && fFlags.Contains(mlfSecCode) && !fFlags.Contains(mlfSecBoard))
    message->IncludeFlag(mmfSecWithoutBoard);
  // 8. A sharp field carries no other special meaning.
  for (int i = 0; i < count; ++i) {
    const TZarelField* f = GetField(i);
    if (f->fFlags.Contains(mffSharp) &&
        (f->fFlags.Contains(mffDecimals) || f->fFlags.Contains(mffLotDivider) || f->fFlags.Contains(mffSecUniq)))
      RaiseZynError(QStringLiteral("InitSpecialFields"), kSharpWithOtherFlags,
                    MessageName(message), f->Name());
  }
  // 9. How far the decoding reads a row before it can place it.
  if (!input && message) {
    constexpr uint32_t kPlacing = (1u << mffKey) | (1u << mffSecBoard) | (1u << mffSecCode) | (1u << mffDecimals) |
                                  (1u << mffLotDivider) | (1u << mffMinStep) | (1u << mffMarketId);
    int last = -1;
    for (int i = 0; i < count; ++i)
      if (GetField(i)->fFlags.ToBits() & kPlacing) last = i;
    // With key, code and minimum step at indexes 0, 2 and 7 the result is 7; when mktFO is
    // supported and the list has 20 fields it becomes 19, the whole row. A list without placing
    // fields keeps -1 in either case.
    if (last >= 0 && SupportedMarketTypes.Contains(table::mktFO)) last = count - 1;
    message->SetPreParseIndex(last);
  }
}

}  // namespace marketdata
