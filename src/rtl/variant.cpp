// The Variant's storage: construction, copying, clearing, arrays, the registry
// of custom types and the errors every Variant operation raises.
#include "rtl/variant.h"

#include "rtl/format.h"
#include "rtl/variant_internal.h"

#include <array>
#include <atomic>
#include <cmath>
#include <vector>

namespace rtl {

namespace detail {

// A one-dimensional array, shared between copies of a Variant until one of
// them writes (copy on write).
struct ArrayBlock {
  // The creator holds the first reference. Each Variant sharing the block adds one in CopyFrom and
  // drops one in Release, and a count above 1 tells PutElement to detach first.
  std::atomic<int> fRefs{1};
  // Index of the first item: element Index is at fItems[Index - fLow], so with fLow 1 the index 3
  // reads fItems[2].
  int fLow = 0;
  // Combined with varArray this gives the tag of the owning Variant, so the two must agree;
  // PutElement and Redim rebuild the tag from it.
  VarType fElementType = varVariant;
  std::vector<Variant> fItems;
};

}  // namespace detail

using detail::ArrayBlock;

namespace {

// Relaxed access is enough, because the flag stands alone and no other data is published through
// it.
std::atomic<bool> gNullStrictConvert{true};

// One slot per code in the custom range: 0x0FFF - 0x010F + 1 = 3825.
constexpr int kMaxCustomTypes = varLastCustom - varFirstCustom + 1;
// Slot i belongs to code varFirstCustom + i, and a null slot is free. The slots are atomic, so
// registration and lookup need no lock.
std::array<std::atomic<TCustomVariantType*>, kMaxCustomTypes> gCustomTypes{};


// The value a new array element of a typed array starts with.
Variant EmptyElement(VarType Type) {
  // varVariant is an element kind and not a kind a value can have, so there is nothing to convert
  // to and the element starts out empty.
  if (Type == varVariant) return Variant();
  // Converting the empty value gives the zero, false or empty text of the kind: a varInteger
  // element starts as 0, not as empty.
  return VarAsType(Variant(), Type);
}

}  // namespace

// ---- errors ----------------------------------------------------------------

void VarCastError(VarType From, VarType To) {
  throw EVariantTypeCastError(
      Format(kVarCouldNotConvert, VarTypeAsText(From), VarTypeAsText(To)));
}

void VarInvalidOp() { throw EVariantInvalidOpError(QString::fromLatin1(kInvalidVarOp)); }

void VarOverflowError() { throw EVariantOverflowError(QString::fromLatin1(kVarOverflow)); }

void VarBadIndexError() { throw EVariantBadIndexError(QString::fromLatin1(kVarArrayBounds)); }

namespace detail {
void ConversionOverflow(VarType From, VarType To) {
  throw EVariantOverflowError(
      Format(kVarOverflowConverting, VarTypeAsText(From), VarTypeAsText(To)));
}
}  // namespace detail

[[noreturn]] static void InvalidArgument() { throw EVariantInvalidArgError(QString::fromLatin1(kVarInvalidArgument)); }

QString VarTypeAsText(VarType Type) {
  // The mask removes the array flag, so the recursion goes one level deep: 0x200C becomes "Array
  // of " plus the name of 0x000C, "Variant".
  if (Type & varArray) return QStringLiteral("Array of ") + VarTypeAsText(static_cast<VarType>(Type & varTypeMask));
  switch (Type) {
    case varEmpty: return QStringLiteral("Empty");
    case varNull: return QStringLiteral("Null");
    case varSmallint: return QStringLiteral("Smallint");
    case varInteger: return QStringLiteral("Integer");
    case varSingle: return QStringLiteral("Single");
    case varDouble: return QStringLiteral("Double");
    case varCurrency: return QStringLiteral("Currency");
    case varDate: return QStringLiteral("Date");
    case varOleStr: return QStringLiteral("OleStr");
    case varDispatch: return QStringLiteral("Dispatch");
    case varError: return QStringLiteral("Error");
    case varBoolean: return QStringLiteral("Boolean");
    case varVariant: return QStringLiteral("Variant");
    case varUnknown: return QStringLiteral("Unknown");
    case varShortInt: return QStringLiteral("ShortInt");
    case varByte: return QStringLiteral("Byte");
    case varWord: return QStringLiteral("Word");
    case varLongWord: return QStringLiteral("LongWord");
    case varInt64: return QStringLiteral("Int64");
    case varUInt64: return QStringLiteral("UInt64");
    case varString: return QStringLiteral("String");
    case varUString: return QStringLiteral("UnicodeString");
    default: break;
  }
  // The lookup returns null for codes outside the custom range as well as for free slots, so a
  // code such as 0x000E falls through to the numeric text below.
  if (TCustomVariantType* custom = FindCustomVariantType(Type)) return custom->Name();
  return Format("Unknown type $%x", static_cast<unsigned>(Type));
}

bool NullStrictConvert() { return gNullStrictConvert.load(std::memory_order_relaxed); }
void SetNullStrictConvert(bool Strict) { gNullStrictConvert.store(Strict, std::memory_order_relaxed); }

// ---- currency --------------------------------------------------------------

bool TryFloatToCurrency(long double Value, Currency& Result) {
  // NaN has to be refused here: it would pass both range comparisons below, since each is false
  // for NaN, and reach the integer cast.
  if (!std::isfinite(Value)) return false;
  // Rounds in the current floating-point mode, which by default sends ties to even: 0.03125 scales
  // to 312.5 and becomes 312, the amount 0.0312.
  const long double scaled = std::nearbyint(Value * 10000.0L);
  // 2^63 is exactly representable; anything at or beyond it does not fit.
  if (scaled >= 9223372036854775808.0L || scaled < -9223372036854775808.0L) return false;
  // Written only on success, so a caller's Result keeps its old value when the function returns
  // false.
  Result.Value = static_cast<int64_t>(scaled);
  return true;
}

QString CurrencyToText(Currency Value, QChar DecimalSeparator) {
  const bool negative = Value.Value < 0;
  // Through unsigned so that the lowest amount negates safely.
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(Value.Value) : static_cast<uint64_t>(Value.Value);
  QString text = QString::number(magnitude / 10000);
  uint64_t fraction = magnitude % 10000;
  if (fraction != 0) {
    // Dropping trailing zeros also shrinks the width that pads the leading ones. For 10500 the
    // fraction 500 becomes 5 with digits 2, giving "1.05"; for 125000 it becomes 5 with digits 1,
    // giving "12.5". The loop ends because fraction is not 0.
    int digits = 4;
    while (fraction % 10 == 0) {
      fraction /= 10;
      --digits;
    }
    text += DecimalSeparator;
    text += QString::number(fraction).rightJustified(digits, u'0');
  }
  // The sign comes from the flag because the whole part may be 0: the value -1 has magnitude 1,
  // giving "0.0001" and then "-0.0001".
  if (negative) text.prepend(u'-');
  return text;
}

// ---- lifecycle ---------------------------------------------------------------

Variant& Variant::AssignSlow(const Variant& Other) {
  if (this != &Other) {
    // The copy is made before the old value is let go. If copying throws, this Variant is
    // unchanged, and Other may even be an element of the array this Variant holds. After the swap
    // the old value is released by the destructor of copy.
    Variant copy(Other);
    Swap(copy);
  }
  return *this;
}

Variant Variant::FromWideString(QString Value) {
  Variant v(std::move(Value));
  // Both Unicode kinds store a QString in the same bytes, so changing the tag is enough.
  v.fType = varOleStr;
  return v;
}

Variant Variant::FromInterface(Ref<IInterface> Iface, VarType Kind) {
  VYX_ASSERT(Kind == varUnknown || Kind == varDispatch, "Not an interface kind");
  Variant v;
  v.fType = Kind;
  v.fData.fInterface = Iface.get();
  // The Variant takes a reference of its own, which Release gives back; the one held by Iface ends
  // with the parameter. A null interface is kept as a null reference of this kind.
  if (v.fData.fInterface) v.fData.fInterface->AddRef();
  return v;
}

void Variant::Release() noexcept {
  switch (fType) {
    case varOleStr:
    // The string was built by placement new in raw bytes, so its destructor has to be called by
    // hand, and with the type that matches the tag.
    case varUString: VariantAccess::Text(fData).~QString(); break;
    case varString: VariantAccess::Bytes(fData).~QByteArray(); break;
    case varUnknown:
    case varDispatch:
      if (fData.fInterface) fData.fInterface->Release();
      break;
    default:
      if (fType & varArray) {
        // Whoever takes the count from 1 to 0 was the last holder and deletes the block. The
        // acquire-release order makes the other holders' use of the block finish before the
        // deletion.
        if (fData.fArray->fRefs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete fData.fArray;
      }
      // Custom payloads are plain data: nothing to release.
      break;
  }
  // Emptying the tag keeps a later Clear or the destructor from releasing the same payload twice.
  fType = varEmpty;
  fData.fUnsigned = 0;
}

void Variant::CopyFrom(const Variant& Other) {
  // This Variant is empty here.
  switch (Other.fType) {
    case varOleStr:
    case varUString: new (fData.fText) QString(VariantAccess::Text(Other.fData)); break;
    case varString: new (fData.fText) QByteArray(VariantAccess::Bytes(Other.fData)); break;
    case varUnknown:
    case varDispatch:
      fData.fInterface = Other.fData.fInterface;
      if (fData.fInterface) fData.fInterface->AddRef();
      break;
    default:
      if (Other.fType & varArray) {
        fData.fArray = Other.fData.fArray;
        // Other already holds a reference, so the block cannot vanish during the increment and
        // relaxed order suffices.
        fData.fArray->fRefs.fetch_add(1, std::memory_order_relaxed);
      } else if (Other.IsCustom()) {
        if (TCustomVariantType* custom = Other.CustomType()) {
          // The handler sets the tag as well as the payload, so this path returns before the
          // common assignment below. It needs a valid empty destination, because the default Copy
          // begins by clearing it.
          custom->Copy(*this, Other, false);
          return;
        }
        // With no handler registered for the code, the payload bytes are copied as they are.
        std::memcpy(fData.fCustom, Other.fData.fCustom, sizeof fData.fCustom);
      } else {
        std::memcpy(&fData, &Other.fData, sizeof(int64_t));
      }
      break;
  }
  // The tag is set last, once the payload it describes exists; if a copy above throws, the Variant
  // is still marked empty.
  fType = Other.fType;
}

void Variant::MoveFrom(Variant& Other) noexcept {
  // This Variant is empty here. Qt's strings relocate bitwise.
  std::memcpy(static_cast<void*>(&fData), &Other.fData, sizeof fData);
  fType = Other.fType;
  // The source gives up its payload here; otherwise both Variants would release the same string,
  // interface or array.
  Other.fType = varEmpty;
  Other.fData.fUnsigned = 0;
}

void Variant::Swap(Variant& Other) noexcept {
  Data tmp;
  // Ownership changes sides with the bytes, so no reference count is touched and no string is
  // copied.
  std::memcpy(static_cast<void*>(&tmp), &fData, sizeof fData);
  std::memcpy(static_cast<void*>(&fData), &Other.fData, sizeof fData);
  std::memcpy(static_cast<void*>(&Other.fData), &tmp, sizeof fData);
  std::swap(fType, Other.fType);
}

void Variant::Clear() {
  // Custom values are handled first because NeedsRelease is also true for them, and Release would
  // empty them without calling the handler's Clear.
  if (IsCustom()) {
    if (TCustomVariantType* custom = CustomType()) custom->Clear(*this);
    // Repeated after the handler, so the value ends up empty whatever an override of Clear leaves
    // behind.
    fType = varEmpty;
    fData.fUnsigned = 0;
    return;
  }
  if (NeedsRelease()) Release();
  fType = varEmpty;
  fData.fUnsigned = 0;
}

void Variant::SetCustomType(VarType Kind) {
  // The value must already be custom: only then do the payload bytes kept here hold a custom
  // payload and not, say, a string that still needs its destructor.
  VYX_ASSERT(IsCustom() && Kind >= varFirstCustom && Kind <= varLastCustom, "Not a custom variant type");
  fType = Kind;
}

// ---- queries -----------------------------------------------------------------

bool Variant::IsClear() const {
  // Zero, false and the empty text are values and not clear; so is a custom value whose type is
  // not registered.
  if (fType == varEmpty || fType == varNull) return true;
  if (IsCustom())
    if (TCustomVariantType* custom = CustomType()) return custom->IsClear(*this);
  return false;
}

bool Variant::IsOrdinal() const noexcept {
  switch (fType) {
    case varShortInt: case varByte: case varSmallint: case varWord:
    case varInteger: case varLongWord: case varInt64: case varUInt64:
      return true;
    default:
      return false;
  }
}

bool Variant::IsFloat() const noexcept {
  return fType == varSingle || fType == varDouble || fType == varCurrency;
}

bool Variant::IsNumeric() const noexcept { return IsOrdinal() || IsFloat(); }

// Null has two meanings, not a custom value or a code with no registered type, so callers test the
// result before using it.
TCustomVariantType* Variant::CustomType() const { return IsCustom() ? FindCustomVariantType(Type()) : nullptr; }

// ---- raw access ----------------------------------------------------------------

const QString& Variant::RawString() const {
  VYX_ASSERT(fType == varUString || fType == varOleStr, "Variant is not a Unicode string");
  return VariantAccess::Text(fData);
}
const QByteArray& Variant::RawAnsi() const {
  VYX_ASSERT(fType == varString, "Variant is not an 8-bit string");
  return VariantAccess::Bytes(fData);
}
IInterface* Variant::RawInterface() const {
  VYX_ASSERT(IsInterface(), "Variant is not an interface");
  return fData.fInterface;
}

namespace detail {
bool IsSignedKind(uint16_t Type) {
  // varError is left out although its code is stored in the signed field, so error codes do not
  // count as integers here.
  return Type == varShortInt || Type == varSmallint || Type == varInteger || Type == varInt64;
}
bool IsUnsignedKind(uint16_t Type) {
  return Type == varByte || Type == varWord || Type == varLongWord || Type == varUInt64;
}
}  // namespace detail

// ---- arrays --------------------------------------------------------------------

Variant VarArrayCreate(int LowBound, int HighBound, VarType ElementType) {
  const VarType element = static_cast<VarType>(ElementType & varTypeMask);
  // A high bound one below the low bound is allowed and makes an empty array, such as 0 to -1.
  // Anything lower is refused, as are nested array flags and the kinds empty and null.
  if (HighBound < LowBound - 1 || (ElementType & varArray) || element == varNull || element == varEmpty)
    InvalidArgument();
  auto block = std::make_unique<ArrayBlock>();
  block->fLow = LowBound;
  block->fElementType = element;
  // Widened first, because the distance between two int bounds can exceed an int. Bounds 1 and 3
  // give 3 elements.
  const int64_t count = static_cast<int64_t>(HighBound) - LowBound + 1;
  block->fItems.assign(static_cast<size_t>(count), EmptyElement(element));
  Variant v;
  // The block leaves the unique_ptr only now, so an exception while the elements are being filled
  // still frees it.
  VariantAccess::Data(v).fArray = block.release();
  VariantAccess::Type(v) = static_cast<uint16_t>(varArray | element);
  return v;
}

Variant VarArrayOf(std::initializer_list<Variant> Values) {
  Variant v = VarArrayCreate(0, static_cast<int>(Values.size()) - 1, varVariant);
  ArrayBlock* block = VariantAccess::Data(v).fArray;
  size_t i = 0;
  // Writes straight into the block: it was just created and has one holder, so neither detaching
  // nor conversion is needed. An empty list gives bounds 0 to -1 and skips the loop.
  for (const Variant& value : Values) block->fItems[i++] = value;
  return v;
}

int Variant::ArrayLowBound() const {
  if (!IsArray()) InvalidArgument();
  return fData.fArray->fLow;
}

int Variant::ArrayHighBound() const {
  if (!IsArray()) InvalidArgument();
  // An empty array reports one below its low bound, so a loop from low to high runs zero times.
  return fData.fArray->fLow + static_cast<int>(fData.fArray->fItems.size()) - 1;
}

int Variant::ArrayCount() const {
  if (!IsArray()) InvalidArgument();
  return static_cast<int>(fData.fArray->fItems.size());
}

VarType Variant::ArrayElementType() const {
  if (!IsArray()) InvalidArgument();
  return fData.fArray->fElementType;
}

const Variant& Variant::GetElement(int Index) const {
  if (!IsArray()) InvalidArgument();
  // The subtraction is done in 64 bits: index 2147483647 with low bound -1 gives 2147483648, which
  // would overflow an int and escape the range check.
  const int64_t i = static_cast<int64_t>(Index) - fData.fArray->fLow;
  if (i < 0 || i >= static_cast<int64_t>(fData.fArray->fItems.size())) VarBadIndexError();
  // The reference points into the shared block and is valid only while that block and its items
  // stay in place; copy the value to keep it longer.
  return fData.fArray->fItems[static_cast<size_t>(i)];
}

void Variant::PutElement(int Index, const Variant& Value) {
  if (!IsArray()) InvalidArgument();
  const int64_t i = static_cast<int64_t>(Index) - fData.fArray->fLow;
  if (i < 0 || i >= static_cast<int64_t>(fData.fArray->fItems.size())) VarBadIndexError();
  // Convert before detaching: a failed conversion leaves the array as it was.
  Variant stored = fData.fArray->fElementType == varVariant || Value.Type() == fData.fArray->fElementType
                       ? Value
                       : VarAsType(Value, fData.fArray->fElementType);
  // The acquire load pairs with the decrement in Release: seeing 1 means former holders are done
  // with the block, so it can be written in place.
  if (fData.fArray->fRefs.load(std::memory_order_acquire) > 1) {
    auto copy = std::make_unique<ArrayBlock>();
    copy->fLow = fData.fArray->fLow;
    copy->fElementType = fData.fArray->fElementType;
    // The items are copied before Release gives up this Variant's share, since another holder may
    // let go meanwhile and Release would then delete the block.
    copy->fItems = fData.fArray->fItems;
    Release();
    fData.fArray = copy.get();
    fType = static_cast<uint16_t>(varArray | copy->fElementType);
    // fData.fArray owns the new block from here on. The position i still fits it, because the low
    // bound and the item count were copied unchanged.
    copy.release();
  }
  fData.fArray->fItems[static_cast<size_t>(i)] = std::move(stored);
}

void Variant::Redim(int HighBound) {
  if (!IsArray()) InvalidArgument();
  if (HighBound < fData.fArray->fLow - 1) InvalidArgument();
  // The low bound stays and only the upper end moves: low 1 with a new high of 5 gives 5 elements,
  // and a high of 0 gives none.
  const size_t count = static_cast<size_t>(static_cast<int64_t>(HighBound) - fData.fArray->fLow + 1);
  // Always builds a new block, shared or not, so other holders keep the old size and a failure
  // before Release leaves this array as it was.
  auto copy = std::make_unique<ArrayBlock>();
  copy->fLow = fData.fArray->fLow;
  copy->fElementType = fData.fArray->fElementType;
  copy->fItems = fData.fArray->fItems;
  copy->fItems.resize(count, EmptyElement(copy->fElementType));
  Release();
  fData.fArray = copy.get();
  fType = static_cast<uint16_t>(varArray | copy->fElementType);
  copy.release();
}

int VarArrayDimCount(const Variant& Array) { return Array.IsArray() ? 1 : 0; }

int VarArrayLowBound(const Variant& Array, int Dim) {
  // The dimension is checked before the value, so a wrong Dim raises the index error even when
  // Array is not an array.
  if (Dim != 1) VarBadIndexError();
  return Array.ArrayLowBound();
}

int VarArrayHighBound(const Variant& Array, int Dim) {
  if (Dim != 1) VarBadIndexError();
  return Array.ArrayHighBound();
}

// Returns a copy, unlike GetElement, so the result outlives the array.
Variant VarArrayGet(const Variant& Array, int Index) { return Array.GetElement(Index); }
void VarArrayPut(Variant& Array, const Variant& Value, int Index) { Array.PutElement(Index, Value); }
void VarArrayRedim(Variant& Array, int HighBound) { Array.Redim(HighBound); }

// ---- custom types ----------------------------------------------------------------

VarType RegisterCustomVariantType(TCustomVariantType* Type) {
  for (int i = 0; i < kMaxCustomTypes; ++i) {
    // Reset on each round, because a failed exchange overwrites expected with the slot's current
    // owner.
    TCustomVariantType* expected = nullptr;
    // The first free slot decides the code: slot 0 gives 0x010F and slot 2 gives 0x0111. Codes
    // thus depend on registration order, and a withdrawn slot is handed out again, so values must
    // not outlive their type.
    if (gCustomTypes[i].compare_exchange_strong(expected, Type)) return static_cast<VarType>(varFirstCustom + i);
  }
  throw EVariantError(QString::fromLatin1(kVarTooManyCustomTypes));
}

void UnregisterCustomVariantType(TCustomVariantType* Type) {
  for (auto& slot : gCustomTypes) {
    TCustomVariantType* expected = Type;
    // Clears the slot only if it still holds this very type; a type that is not registered is
    // ignored.
    if (slot.compare_exchange_strong(expected, nullptr)) return;
  }
}

TCustomVariantType* FindCustomVariantType(VarType Type) {
  // The range check also guards the array index below.
  if (Type < varFirstCustom || Type > varLastCustom) return nullptr;
  return gCustomTypes[Type - varFirstCustom].load(std::memory_order_acquire);
}

TCustomVariantType::TCustomVariantType(QString TypeName) : fName(std::move(TypeName)), fCode(varEmpty) {
  // The type can be found from inside this call on, before fCode is assigned and before a derived
  // constructor has run, so no value of it may be in use yet.
  fCode = RegisterCustomVariantType(this);
}

TCustomVariantType::~TCustomVariantType() { UnregisterCustomVariantType(this); }

bool TCustomVariantType::IsClear(const Variant&) const { return false; }

void TCustomVariantType::Clear(Variant& Value) const {
  // Writes the tag and payload directly: calling Value.Clear() here would come straight back to
  // this method.
  VariantAccess::Type(Value) = varEmpty;
  VariantAccess::Data(Value).fUnsigned = 0;
}

void TCustomVariantType::Copy(Variant& Dest, const Variant& Source, bool) const {
  // Without this test a copy onto itself would be wiped by the Clear below before it is read.
  if (&Dest == &Source) return;
  Dest.Clear();
  // Copies all 16 bytes whatever the real payload size; SetCustom zeroes the unused tail, so those
  // bytes are defined.
  std::memcpy(VariantAccess::Data(Dest).fCustom, VariantAccess::Data(Source).fCustom, kVariantCustomSize);
  VariantAccess::Type(Dest) = Source.Type();
}

void TCustomVariantType::Cast(Variant&, const Variant& Source) const { VarCastError(Source.Type(), fCode); }

void TCustomVariantType::CastTo(Variant& Dest, const Variant& Source, VarType Type) const {
  if (Type == Source.Type()) {
    // The assignment comes back through this type's Copy, so an override of Copy takes effect here
    // too.
    Dest = Source;
    return;
  }
  VarCastError(Source.Type(), Type);
}

bool TCustomVariantType::LeftPromotion(const Variant&, TVarOp, VarType& RequiredType) const {
  // Asks for the other operand to become this type, whatever its kind or the operator. The default
  // Cast only raises, so a type meant to mix with other kinds overrides Cast as well.
  RequiredType = fCode;
  return true;
}

bool TCustomVariantType::RightPromotion(const Variant&, TVarOp, VarType& RequiredType) const {
  RequiredType = fCode;
  return true;
}

void TCustomVariantType::BinaryOp(Variant&, const Variant&, TVarOp) const { VarInvalidOp(); }

void TCustomVariantType::UnaryOp(Variant&, TVarOp) const { VarInvalidOp(); }

bool TCustomVariantType::CompareOp(const Variant& Left, const Variant& Right, TVarOp Op) const {
  // One call to Compare serves all six operators. A result of vrNotEqual, meaning no order, makes
  // only opCmpNE true; even opCmpLE and opCmpGE are false.
  const TVariantRelationship r = Compare(Left, Right);
  switch (Op) {
    case opCmpEQ: return r == vrEqual;
    case opCmpNE: return r != vrEqual;
    case opCmpLT: return r == vrLessThan;
    case opCmpLE: return r == vrLessThan || r == vrEqual;
    case opCmpGT: return r == vrGreaterThan;
    case opCmpGE: return r == vrGreaterThan || r == vrEqual;
    default: VarInvalidOp();
  }
}

// Since CompareOp relies on this, a type that supports comparison overrides either Compare or
// CompareOp itself.
TVariantRelationship TCustomVariantType::Compare(const Variant&, const Variant&) const { VarInvalidOp(); }

}  // namespace rtl
