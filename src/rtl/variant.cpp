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
  std::atomic<int> refs{1};
  int low = 0;
  VarType elementType = varVariant;
  std::vector<Variant> items;
};

}  // namespace detail

using detail::ArrayBlock;

namespace {

std::atomic<bool> gNullStrictConvert{true};

constexpr int kMaxCustomTypes = varLastCustom - varFirstCustom + 1;
std::array<std::atomic<TCustomVariantType*>, kMaxCustomTypes> gCustomTypes{};


// The value a new array element of a typed array starts with.
Variant EmptyElement(VarType type) {
  if (type == varVariant) return Variant();
  return VarAsType(Variant(), type);
}

}  // namespace

// ---- errors ----------------------------------------------------------------

void VarCastError(VarType from, VarType to) {
  throw EVariantTypeCastError(
      Format(kVarCouldNotConvert, VarTypeAsText(from), VarTypeAsText(to)));
}

void VarInvalidOp() { throw EVariantInvalidOpError(QString::fromLatin1(kInvalidVarOp)); }

void VarOverflowError() { throw EVariantOverflowError(QString::fromLatin1(kVarOverflow)); }

void VarBadIndexError() { throw EVariantBadIndexError(QString::fromLatin1(kVarArrayBounds)); }

namespace detail {
void ConversionOverflow(VarType from, VarType to) {
  throw EVariantOverflowError(
      Format(kVarOverflowConverting, VarTypeAsText(from), VarTypeAsText(to)));
}
}  // namespace detail

[[noreturn]] static void InvalidArgument() { throw EVariantInvalidArgError(QString::fromLatin1(kVarInvalidArgument)); }

QString VarTypeAsText(VarType type) {
  if (type & varArray) return QStringLiteral("Array of ") + VarTypeAsText(static_cast<VarType>(type & varTypeMask));
  switch (type) {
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
  if (TCustomVariantType* custom = FindCustomVariantType(type)) return custom->Name();
  return Format("Unknown type $%x", static_cast<unsigned>(type));
}

bool NullStrictConvert() { return gNullStrictConvert.load(std::memory_order_relaxed); }
void SetNullStrictConvert(bool strict) { gNullStrictConvert.store(strict, std::memory_order_relaxed); }

// ---- currency --------------------------------------------------------------

bool TryFloatToCurrency(long double value, Currency& result) {
  if (!std::isfinite(value)) return false;
  const long double scaled = std::nearbyint(value * 10000.0L);
  // 2^63 is exactly representable; anything at or beyond it does not fit.
  if (scaled >= 9223372036854775808.0L || scaled < -9223372036854775808.0L) return false;
  result.Value = static_cast<int64_t>(scaled);
  return true;
}

QString CurrencyToText(Currency value, QChar decimalSeparator) {
  const bool negative = value.Value < 0;
  // Through unsigned so that the lowest amount negates safely.
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value.Value) : static_cast<uint64_t>(value.Value);
  QString text = QString::number(magnitude / 10000);
  uint64_t fraction = magnitude % 10000;
  if (fraction != 0) {
    int digits = 4;
    while (fraction % 10 == 0) {
      fraction /= 10;
      --digits;
    }
    text += decimalSeparator;
    text += QString::number(fraction).rightJustified(digits, u'0');
  }
  if (negative) text.prepend(u'-');
  return text;
}

// ---- lifecycle ---------------------------------------------------------------

Variant& Variant::AssignSlow(const Variant& other) {
  if (this != &other) {
    Variant copy(other);
    Swap(copy);
  }
  return *this;
}

Variant Variant::FromWideString(QString value) {
  Variant v(std::move(value));
  v.type_ = varOleStr;
  return v;
}

Variant Variant::FromInterface(Ref<IInterface> iface, VarType type) {
  VYX_ASSERT(type == varUnknown || type == varDispatch, "Not an interface kind");
  Variant v;
  v.type_ = type;
  v.data_.iface = iface.get();
  if (v.data_.iface) v.data_.iface->AddRef();
  return v;
}

void Variant::Release() noexcept {
  switch (type_) {
    case varOleStr:
    case varUString: VariantAccess::Text(data_).~QString(); break;
    case varString: VariantAccess::Bytes(data_).~QByteArray(); break;
    case varUnknown:
    case varDispatch:
      if (data_.iface) data_.iface->Release();
      break;
    default:
      if (type_ & varArray) {
        if (data_.array->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete data_.array;
      }
      // Custom payloads are plain data: nothing to release.
      break;
  }
  type_ = varEmpty;
  data_.u64 = 0;
}

void Variant::CopyFrom(const Variant& other) {
  // This Variant is empty here.
  switch (other.type_) {
    case varOleStr:
    case varUString: new (data_.text) QString(VariantAccess::Text(other.data_)); break;
    case varString: new (data_.text) QByteArray(VariantAccess::Bytes(other.data_)); break;
    case varUnknown:
    case varDispatch:
      data_.iface = other.data_.iface;
      if (data_.iface) data_.iface->AddRef();
      break;
    default:
      if (other.type_ & varArray) {
        data_.array = other.data_.array;
        data_.array->refs.fetch_add(1, std::memory_order_relaxed);
      } else if (other.IsCustom()) {
        if (TCustomVariantType* custom = other.CustomType()) {
          custom->Copy(*this, other, false);
          return;
        }
        std::memcpy(data_.custom, other.data_.custom, sizeof data_.custom);
      } else {
        std::memcpy(&data_, &other.data_, sizeof(int64_t));
      }
      break;
  }
  type_ = other.type_;
}

void Variant::MoveFrom(Variant& other) noexcept {
  // This Variant is empty here. Qt's strings relocate bitwise.
  std::memcpy(static_cast<void*>(&data_), &other.data_, sizeof data_);
  type_ = other.type_;
  other.type_ = varEmpty;
  other.data_.u64 = 0;
}

void Variant::Swap(Variant& other) noexcept {
  Data tmp;
  std::memcpy(static_cast<void*>(&tmp), &data_, sizeof data_);
  std::memcpy(static_cast<void*>(&data_), &other.data_, sizeof data_);
  std::memcpy(static_cast<void*>(&other.data_), &tmp, sizeof data_);
  std::swap(type_, other.type_);
}

void Variant::Clear() {
  if (IsCustom()) {
    if (TCustomVariantType* custom = CustomType()) custom->Clear(*this);
    type_ = varEmpty;
    data_.u64 = 0;
    return;
  }
  if (NeedsRelease()) Release();
  type_ = varEmpty;
  data_.u64 = 0;
}

void Variant::SetCustomType(VarType type) {
  VYX_ASSERT(IsCustom() && type >= varFirstCustom && type <= varLastCustom, "Not a custom variant type");
  type_ = type;
}

// ---- queries -----------------------------------------------------------------

bool Variant::IsClear() const {
  if (type_ == varEmpty || type_ == varNull) return true;
  if (IsCustom())
    if (TCustomVariantType* custom = CustomType()) return custom->IsClear(*this);
  return false;
}

bool Variant::IsOrdinal() const noexcept {
  switch (type_) {
    case varShortInt: case varByte: case varSmallint: case varWord:
    case varInteger: case varLongWord: case varInt64: case varUInt64:
      return true;
    default:
      return false;
  }
}

bool Variant::IsFloat() const noexcept {
  return type_ == varSingle || type_ == varDouble || type_ == varCurrency;
}

bool Variant::IsNumeric() const noexcept { return IsOrdinal() || IsFloat(); }

TCustomVariantType* Variant::CustomType() const { return IsCustom() ? FindCustomVariantType(Type()) : nullptr; }

// ---- raw access ----------------------------------------------------------------

const QString& Variant::RawString() const {
  VYX_ASSERT(type_ == varUString || type_ == varOleStr, "Variant is not a Unicode string");
  return VariantAccess::Text(data_);
}
const QByteArray& Variant::RawAnsi() const {
  VYX_ASSERT(type_ == varString, "Variant is not an 8-bit string");
  return VariantAccess::Bytes(data_);
}
IInterface* Variant::RawInterface() const {
  VYX_ASSERT(IsInterface(), "Variant is not an interface");
  return data_.iface;
}

namespace detail {
bool IsSignedKind(uint16_t type) {
  return type == varShortInt || type == varSmallint || type == varInteger || type == varInt64;
}
bool IsUnsignedKind(uint16_t type) {
  return type == varByte || type == varWord || type == varLongWord || type == varUInt64;
}
}  // namespace detail

// ---- arrays --------------------------------------------------------------------

Variant VarArrayCreate(int lowBound, int highBound, VarType elementType) {
  const VarType element = static_cast<VarType>(elementType & varTypeMask);
  if (highBound < lowBound - 1 || (elementType & varArray) || element == varNull || element == varEmpty)
    InvalidArgument();
  auto block = std::make_unique<ArrayBlock>();
  block->low = lowBound;
  block->elementType = element;
  const int64_t count = static_cast<int64_t>(highBound) - lowBound + 1;
  block->items.assign(static_cast<size_t>(count), EmptyElement(element));
  Variant v;
  VariantAccess::Data(v).array = block.release();
  VariantAccess::Type(v) = static_cast<uint16_t>(varArray | element);
  return v;
}

Variant VarArrayOf(std::initializer_list<Variant> values) {
  Variant v = VarArrayCreate(0, static_cast<int>(values.size()) - 1, varVariant);
  ArrayBlock* block = VariantAccess::Data(v).array;
  size_t i = 0;
  for (const Variant& value : values) block->items[i++] = value;
  return v;
}

int Variant::ArrayLowBound() const {
  if (!IsArray()) InvalidArgument();
  return data_.array->low;
}

int Variant::ArrayHighBound() const {
  if (!IsArray()) InvalidArgument();
  return data_.array->low + static_cast<int>(data_.array->items.size()) - 1;
}

int Variant::ArrayCount() const {
  if (!IsArray()) InvalidArgument();
  return static_cast<int>(data_.array->items.size());
}

VarType Variant::ArrayElementType() const {
  if (!IsArray()) InvalidArgument();
  return data_.array->elementType;
}

const Variant& Variant::GetElement(int index) const {
  if (!IsArray()) InvalidArgument();
  const int64_t i = static_cast<int64_t>(index) - data_.array->low;
  if (i < 0 || i >= static_cast<int64_t>(data_.array->items.size())) VarBadIndexError();
  return data_.array->items[static_cast<size_t>(i)];
}

void Variant::PutElement(int index, const Variant& value) {
  if (!IsArray()) InvalidArgument();
  const int64_t i = static_cast<int64_t>(index) - data_.array->low;
  if (i < 0 || i >= static_cast<int64_t>(data_.array->items.size())) VarBadIndexError();
  // Convert before detaching: a failed conversion leaves the array as it was.
  Variant stored = data_.array->elementType == varVariant || value.Type() == data_.array->elementType
                       ? value
                       : VarAsType(value, data_.array->elementType);
  if (data_.array->refs.load(std::memory_order_acquire) > 1) {
    auto copy = std::make_unique<ArrayBlock>();
    copy->low = data_.array->low;
    copy->elementType = data_.array->elementType;
    copy->items = data_.array->items;
    Release();
    data_.array = copy.get();
    type_ = static_cast<uint16_t>(varArray | copy->elementType);
    copy.release();
  }
  data_.array->items[static_cast<size_t>(i)] = std::move(stored);
}

void Variant::Redim(int highBound) {
  if (!IsArray()) InvalidArgument();
  if (highBound < data_.array->low - 1) InvalidArgument();
  const size_t count = static_cast<size_t>(static_cast<int64_t>(highBound) - data_.array->low + 1);
  auto copy = std::make_unique<ArrayBlock>();
  copy->low = data_.array->low;
  copy->elementType = data_.array->elementType;
  copy->items = data_.array->items;
  copy->items.resize(count, EmptyElement(copy->elementType));
  Release();
  data_.array = copy.get();
  type_ = static_cast<uint16_t>(varArray | copy->elementType);
  copy.release();
}

int VarArrayDimCount(const Variant& v) { return v.IsArray() ? 1 : 0; }

int VarArrayLowBound(const Variant& v, int dim) {
  if (dim != 1) VarBadIndexError();
  return v.ArrayLowBound();
}

int VarArrayHighBound(const Variant& v, int dim) {
  if (dim != 1) VarBadIndexError();
  return v.ArrayHighBound();
}

Variant VarArrayGet(const Variant& v, int index) { return v.GetElement(index); }
void VarArrayPut(Variant& v, const Variant& value, int index) { v.PutElement(index, value); }
void VarArrayRedim(Variant& v, int highBound) { v.Redim(highBound); }

// ---- custom types ----------------------------------------------------------------

VarType RegisterCustomVariantType(TCustomVariantType* type) {
  for (int i = 0; i < kMaxCustomTypes; ++i) {
    TCustomVariantType* expected = nullptr;
    if (gCustomTypes[i].compare_exchange_strong(expected, type)) return static_cast<VarType>(varFirstCustom + i);
  }
  throw EVariantError(QString::fromLatin1(kVarTooManyCustomTypes));
}

void UnregisterCustomVariantType(TCustomVariantType* type) {
  for (auto& slot : gCustomTypes) {
    TCustomVariantType* expected = type;
    if (slot.compare_exchange_strong(expected, nullptr)) return;
  }
}

TCustomVariantType* FindCustomVariantType(VarType type) {
  if (type < varFirstCustom || type > varLastCustom) return nullptr;
  return gCustomTypes[type - varFirstCustom].load(std::memory_order_acquire);
}

TCustomVariantType::TCustomVariantType(QString name) : name_(std::move(name)), code_(varEmpty) {
  code_ = RegisterCustomVariantType(this);
}

TCustomVariantType::~TCustomVariantType() { UnregisterCustomVariantType(this); }

bool TCustomVariantType::IsClear(const Variant&) const { return false; }

void TCustomVariantType::Clear(Variant& v) const {
  VariantAccess::Type(v) = varEmpty;
  VariantAccess::Data(v).u64 = 0;
}

void TCustomVariantType::Copy(Variant& dest, const Variant& source, bool) const {
  if (&dest == &source) return;
  dest.Clear();
  std::memcpy(VariantAccess::Data(dest).custom, VariantAccess::Data(source).custom, kVariantCustomSize);
  VariantAccess::Type(dest) = source.Type();
}

void TCustomVariantType::Cast(Variant&, const Variant& source) const { VarCastError(source.Type(), code_); }

void TCustomVariantType::CastTo(Variant& dest, const Variant& source, VarType type) const {
  if (type == source.Type()) {
    dest = source;
    return;
  }
  VarCastError(source.Type(), type);
}

bool TCustomVariantType::LeftPromotion(const Variant&, TVarOp, VarType& requiredType) const {
  requiredType = code_;
  return true;
}

bool TCustomVariantType::RightPromotion(const Variant&, TVarOp, VarType& requiredType) const {
  requiredType = code_;
  return true;
}

void TCustomVariantType::BinaryOp(Variant&, const Variant&, TVarOp) const { VarInvalidOp(); }

void TCustomVariantType::UnaryOp(Variant&, TVarOp) const { VarInvalidOp(); }

bool TCustomVariantType::CompareOp(const Variant& left, const Variant& right, TVarOp op) const {
  const TVariantRelationship r = Compare(left, right);
  switch (op) {
    case opCmpEQ: return r == vrEqual;
    case opCmpNE: return r != vrEqual;
    case opCmpLT: return r == vrLessThan;
    case opCmpLE: return r == vrLessThan || r == vrEqual;
    case opCmpGT: return r == vrGreaterThan;
    case opCmpGE: return r == vrGreaterThan || r == vrEqual;
    default: VarInvalidOp();
  }
}

TVariantRelationship TCustomVariantType::Compare(const Variant&, const Variant&) const { VarInvalidOp(); }

}  // namespace rtl
