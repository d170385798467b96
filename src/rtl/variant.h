// Variant: the tagged value through which table cells, parameters and
// expression values travel. Empty and null are different states; integers of
// every width, single, double, currency, date-time, Boolean, the three string
// kinds, interface references, one-dimensional arrays and registered custom
// types (the fixed-point number registers itself) all fit in 32 bytes.
// Scalars and custom payloads never allocate.
#pragma once

#include "rtl/date_time.h"
#include "rtl/exceptions.h"
#include "rtl/ref.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>

namespace rtl {

VYX_DECLARE_EXCEPTION(EVariantInvalidArgError, EVariantError)

enum VarType : uint16_t {
  varEmpty = 0x0000,
  varNull = 0x0001,
  varSmallint = 0x0002,   // signed 16 bits
  varInteger = 0x0003,    // signed 32 bits
  varSingle = 0x0004,
  varDouble = 0x0005,
  varCurrency = 0x0006,   // Currency: 64-bit amount in units of 1/10000
  varDate = 0x0007,       // TDateTime
  varOleStr = 0x0008,     // the wide string (QString)
  varDispatch = 0x0009,   // an interface reference, like varUnknown
  varError = 0x000A,      // a 32-bit error code
  varBoolean = 0x000B,
  varVariant = 0x000C,    // only as the element type of an array
  varUnknown = 0x000D,    // an interface reference (Ref<IInterface>)
  varShortInt = 0x0010,   // signed 8 bits
  varByte = 0x0011,       // unsigned 8 bits
  varWord = 0x0012,       // unsigned 16 bits
  varLongWord = 0x0013,   // unsigned 32 bits
  varInt64 = 0x0014,
  varUInt64 = 0x0015,
  varString = 0x0100,     // 8-bit text: QByteArray of Windows-1251 bytes
  varUString = 0x0102,    // the Unicode string (QString)
  varFirstCustom = 0x010F,
  varLastCustom = 0x0FFF,
  varTypeMask = 0x0FFF,
  varArray = 0x2000,      // flag: a one-dimensional array of the masked type
};

// A currency amount: the value times 10000, exact to four decimals.
struct Currency {
  int64_t Value = 0;

  static constexpr Currency FromScaled(int64_t scaled) { return Currency{scaled}; }
  long double ToExtended() const { return static_cast<long double>(Value) / 10000.0L; }
  double ToDouble() const { return static_cast<double>(ToExtended()); }

  friend constexpr bool operator==(Currency a, Currency b) = default;
  friend constexpr auto operator<=>(Currency a, Currency b) = default;
};

// The amount nearest to value, ties to even; false when it does not fit.
bool TryFloatToCurrency(long double value, Currency& result);
// "12.5", "-0.0001", "100": the amount with up to four decimals and the given
// decimal separator, no trailing zeros.
QString CurrencyToText(Currency value, QChar decimalSeparator);

enum TVarOp : uint8_t {
  opAdd,
  opSubtract,
  opMultiply,
  opDivide,      // always a double
  opIntDivide,
  opModulus,
  opShiftLeft,
  opShiftRight,
  opAnd,
  opOr,
  opXor,
  opCompare,
  opNegate,
  opNot,
  opCmpEQ,
  opCmpNE,
  opCmpLT,
  opCmpLE,
  opCmpGT,
  opCmpGE,
};

enum TVariantRelationship : uint8_t { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };

class Variant;
class TCustomVariantType;

namespace detail {
struct ArrayBlock;

template <class T>
inline constexpr bool kIsPlainInteger =
    std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
    !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t> &&
    !std::is_same_v<T, wchar_t>;

template <class T>
constexpr VarType IntegerVarType() {
  if constexpr (sizeof(T) == 1) return std::is_signed_v<T> ? varShortInt : varByte;
  else if constexpr (sizeof(T) == 2) return std::is_signed_v<T> ? varSmallint : varWord;
  else if constexpr (sizeof(T) == 4) return std::is_signed_v<T> ? varInteger : varLongWord;
  else return std::is_signed_v<T> ? varInt64 : varUInt64;
}
}  // namespace detail

// Largest custom payload kept inline: enough for {int64 Value; int16 Scale}.
inline constexpr size_t kVariantCustomSize = 16;

class Variant {
public:
  Variant() noexcept : type_(varEmpty) { data_.u64 = 0; }
  // Scalars copy and move bitwise inline: calculated columns and filters copy
  // values per row, and an out-of-line call per copy dominated their cost.
  Variant(const Variant& other) : type_(other.type_) {
    if (other.NeedsRelease()) {
      type_ = varEmpty;
      data_.u64 = 0;
      CopyFrom(other);
    } else {
      std::memcpy(static_cast<void*>(&data_), &other.data_, sizeof data_);
    }
  }
  // Qt's strings, interface and array pointers all relocate bitwise.
  Variant(Variant&& other) noexcept : type_(other.type_) {
    std::memcpy(static_cast<void*>(&data_), &other.data_, sizeof data_);
    other.type_ = varEmpty;
    other.data_.u64 = 0;
  }
  ~Variant() {
    if (NeedsRelease()) Release();
  }
  Variant& operator=(const Variant& other) {
    if (!NeedsRelease() && !other.NeedsRelease()) {
      type_ = other.type_;
      std::memcpy(static_cast<void*>(&data_), &other.data_, sizeof data_);
      return *this;
    }
    return AssignSlow(other);
  }
  Variant& operator=(Variant&& other) noexcept {
    if (this != &other) {
      if (NeedsRelease()) Release();
      type_ = other.type_;
      std::memcpy(static_cast<void*>(&data_), &other.data_, sizeof data_);
      other.type_ = varEmpty;
      other.data_.u64 = 0;
    }
    return *this;
  }

  Variant(bool value) noexcept : type_(varBoolean) { data_.u64 = 0; data_.b = value; }
  // Every integer width maps to its kind: int8_t varShortInt, uint8_t varByte,
  // int16_t varSmallint, uint16_t varWord, int32_t varInteger, uint32_t
  // varLongWord, int64_t varInt64, uint64_t varUInt64.
  template <class T, std::enable_if_t<detail::kIsPlainInteger<T>, int> = 0>
  Variant(T value) noexcept : type_(detail::IntegerVarType<T>()) {
    if constexpr (std::is_signed_v<T>) data_.i64 = value;
    else data_.u64 = value;
  }
  Variant(float value) noexcept : type_(varSingle) { data_.u64 = 0; data_.f32 = value; }
  Variant(double value) noexcept : type_(varDouble) { data_.f64 = value; }
  Variant(long double value) noexcept : type_(varDouble) { data_.f64 = static_cast<double>(value); }
  Variant(Currency value) noexcept : type_(varCurrency) { data_.i64 = value.Value; }
  // Text: the Unicode string kind.
  Variant(const QString& value) : type_(varUString) { new (data_.text) QString(value); }
  Variant(QString&& value) noexcept : type_(varUString) { new (data_.text) QString(std::move(value)); }
  Variant(const char* utf8) : Variant(QString::fromUtf8(utf8)) {}
  Variant(const char16_t* text) : Variant(QString::fromUtf16(text)) {}
  Variant(QLatin1String text) : Variant(QString(text)) {}
  // Bytes: the 8-bit (Windows-1251) string kind.
  Variant(const QByteArray& ansi) : type_(varString) { new (data_.text) QByteArray(ansi); }
  Variant(QByteArray&& ansi) noexcept : type_(varString) { new (data_.text) QByteArray(std::move(ansi)); }
  // An interface reference (varUnknown); a null reference is kept as such.
  template <class T>
  Variant(const Ref<T>& iface) : Variant(FromInterface(Ref<IInterface>(iface.get()))) {}
  // Pointers other than text would silently become Booleans.
  template <class T>
  Variant(T*) = delete;

  static Variant Null() noexcept { Variant v; v.type_ = varNull; return v; }
  static Variant FromDate(TDateTime value) noexcept { Variant v; v.type_ = varDate; v.data_.f64 = value; return v; }
  static Variant FromWideString(QString value);
  static Variant FromAnsi(QByteArray value) { return Variant(std::move(value)); }
  static Variant FromInterface(Ref<IInterface> iface, VarType type = varUnknown);
  static Variant FromError(int32_t code) noexcept { Variant v; v.type_ = varError; v.data_.i64 = code; return v; }
  // A custom value of a registered type; the payload is copied inline.
  template <class T>
  static Variant FromCustom(VarType type, const T& payload) {
    Variant v;
    v.SetCustom(type, payload);
    return v;
  }

  VarType Type() const noexcept { return static_cast<VarType>(type_); }
  bool IsEmpty() const noexcept { return type_ == varEmpty; }
  bool IsNull() const noexcept { return type_ == varNull; }
  // Empty, null, or a custom value its type calls clear.
  bool IsClear() const;
  bool IsArray() const noexcept { return (type_ & varArray) != 0; }
  // Integers of every width, single, double and currency (not date, not Boolean).
  bool IsNumeric() const noexcept;
  // Integers of every width.
  bool IsOrdinal() const noexcept;
  // Single, double and currency.
  bool IsFloat() const noexcept;
  // The three string kinds.
  bool IsStr() const noexcept { return type_ == varOleStr || type_ == varUString || type_ == varString; }
  bool IsCustom() const noexcept { return type_ >= varFirstCustom && type_ <= varLastCustom; }
  bool IsInterface() const noexcept { return type_ == varUnknown || type_ == varDispatch; }
  // The handler of a custom value, or nullptr.
  TCustomVariantType* CustomType() const;

  void Clear();

  // Conversions by name. An impossible conversion raises EVariantTypeCastError,
  // an integer that does not fit EVariantOverflowError. Empty converts to zero,
  // false or the empty text; null raises the cast error while NullStrictConvert
  // is on (the default). Floating values round to the nearest integer, ties to
  // even. True is -1 as an integer and "True" as text; text converts to Boolean
  // from "True"/"False" in any case or from a number.
  bool ToBoolean() const;
  int32_t ToInteger() const;
  int64_t ToInt64() const;
  uint64_t ToUInt64() const;
  uint32_t ToCardinal() const;
  double ToDouble() const;
  long double ToExtended() const;
  Currency ToCurrency() const;
  TDateTime ToDateTime() const;
  QString ToString() const;
  QByteArray ToAnsiString() const;
  Ref<IInterface> ToInterface() const;

  // Direct access for code that has checked the kind; a wrong kind fails an assertion.
  bool RawBoolean() const {
    VYX_ASSERT(type_ == varBoolean, "Variant is not a Boolean");
    return data_.b;
  }
  // varShortInt, varSmallint, varInteger, varInt64, varError
  int64_t RawSigned() const {
    VYX_ASSERT(type_ == varShortInt || type_ == varSmallint || type_ == varInteger || type_ == varInt64 ||
                   type_ == varError,
               "Variant is not a signed integer");
    return data_.i64;
  }
  // varByte, varWord, varLongWord, varUInt64
  uint64_t RawUnsigned() const {
    VYX_ASSERT(type_ == varByte || type_ == varWord || type_ == varLongWord || type_ == varUInt64,
               "Variant is not an unsigned integer");
    return data_.u64;
  }
  float RawSingle() const {
    VYX_ASSERT(type_ == varSingle, "Variant is not a single");
    return data_.f32;
  }
  // varDouble, varDate
  double RawDouble() const {
    VYX_ASSERT(type_ == varDouble || type_ == varDate, "Variant is not a double");
    return data_.f64;
  }
  Currency RawCurrency() const {
    VYX_ASSERT(type_ == varCurrency, "Variant is not a currency");
    return Currency{data_.i64};
  }
  const QString& RawString() const;      // varOleStr, varUString
  const QByteArray& RawAnsi() const;     // varString
  IInterface* RawInterface() const;      // varUnknown, varDispatch

  // One-dimensional arrays: a shared block, copied when written. Indexes run
  // from the low bound to the high bound; outside them EVariantBadIndexError.
  // Asking a value that is no array raises EVariantInvalidArgError.
  int ArrayLowBound() const;
  int ArrayHighBound() const;
  int ArrayCount() const;
  VarType ArrayElementType() const;
  const Variant& GetElement(int index) const;
  // The value is converted to the element type unless that is varVariant.
  void PutElement(int index, const Variant& value);
  // New high bound; added elements start as the empty value of the element type.
  void Redim(int highBound);

  // Custom payloads are plain data of at most kVariantCustomSize bytes.
  template <class T>
  const T& CustomPayload() const {
    CheckPayload<T>();
    VYX_ASSERT(IsCustom(), "Variant holds no custom value");
    return *std::launder(reinterpret_cast<const T*>(data_.custom));
  }
  template <class T>
  T& CustomPayload() {
    CheckPayload<T>();
    VYX_ASSERT(IsCustom(), "Variant holds no custom value");
    return *std::launder(reinterpret_cast<T*>(data_.custom));
  }
  template <class T>
  void SetCustom(VarType type, const T& payload) {
    CheckPayload<T>();
    VYX_ASSERT(type >= varFirstCustom && type <= varLastCustom, "Not a custom variant type");
    Clear();
    std::memset(data_.custom, 0, sizeof data_.custom);
    std::memcpy(data_.custom, &payload, sizeof(T));
    type_ = type;
  }
  // Sets the kind only, keeping the payload bytes: for custom types that
  // rewrite a value in place.
  void SetCustomType(VarType type);

  void Swap(Variant& other) noexcept;

private:
  friend struct VariantAccess;
  template <class T>
  static constexpr void CheckPayload() {
    static_assert(std::is_trivially_copyable_v<T>, "custom payloads are plain data");
    static_assert(sizeof(T) <= kVariantCustomSize && alignof(T) <= alignof(int64_t));
  }
  bool NeedsRelease() const noexcept {
    return type_ == varOleStr || type_ == varUString || type_ == varString || type_ == varUnknown ||
           type_ == varDispatch || (type_ & varArray) || IsCustom();
  }
  void Release() noexcept;
  Variant& AssignSlow(const Variant& other);
  void CopyFrom(const Variant& other);
  void MoveFrom(Variant& other) noexcept;

  uint16_t type_;
  union Data {
    bool b;
    int64_t i64;
    uint64_t u64;
    float f32;
    double f64;
    IInterface* iface;
    detail::ArrayBlock* array;
    alignas(int64_t) unsigned char custom[kVariantCustomSize];
    alignas(QString) unsigned char text[sizeof(QString) > sizeof(QByteArray) ? sizeof(QString) : sizeof(QByteArray)];
  } data_;
};

static_assert(sizeof(Variant) <= 32);

// Converting null raises the cast error while this is on (the default); off,
// null converts like empty. Process-wide; set at start-up or in tests.
bool NullStrictConvert();
void SetNullStrictConvert(bool strict);

// Kind names for messages: "Integer", "UnicodeString", "Array of Variant", a custom type's name.
QString VarTypeAsText(VarType type);

// The value converted to another kind (see the conversions by name); custom
// kinds go through their type's Cast and CastTo.
Variant VarAsType(const Variant& value, VarType type);
void VarCast(Variant& dest, const Variant& source, VarType type);

inline bool VarIsEmpty(const Variant& v) { return v.IsEmpty(); }
inline bool VarIsNull(const Variant& v) { return v.IsNull(); }
inline bool VarIsClear(const Variant& v) { return v.IsClear(); }
inline bool VarIsArray(const Variant& v) { return v.IsArray(); }
inline bool VarIsStr(const Variant& v) { return v.IsStr(); }
inline bool VarIsNumeric(const Variant& v) { return v.IsNumeric(); }
inline bool VarIsOrdinal(const Variant& v) { return v.IsOrdinal(); }
inline bool VarIsFloat(const Variant& v) { return v.IsFloat(); }
inline bool VarIsType(const Variant& v, VarType type) { return v.Type() == type; }
inline Variant Unassigned() { return Variant(); }
inline Variant Null() { return Variant::Null(); }
inline Variant VarFromDateTime(TDateTime value) { return Variant::FromDate(value); }

// The text of a value; null gives the empty text whatever NullStrictConvert says.
QString VarToStr(const Variant& v);
QString VarToStrDef(const Variant& v, const QString& def);

// Arrays.
Variant VarArrayCreate(int lowBound, int highBound, VarType elementType = varVariant);
Variant VarArrayOf(std::initializer_list<Variant> values);
int VarArrayDimCount(const Variant& v);  // 1 for an array, 0 otherwise
int VarArrayLowBound(const Variant& v, int dim = 1);
int VarArrayHighBound(const Variant& v, int dim = 1);
Variant VarArrayGet(const Variant& v, int index);
void VarArrayPut(Variant& v, const Variant& value, int index);
void VarArrayRedim(Variant& v, int highBound);

// Operations. Null in any operand of an arithmetic or bitwise operation gives
// null; empty acts as zero, false or the empty text. Two integers give an
// integer of the wider kind, promoted further when the result does not fit;
// "/" always gives a double; "+" of two strings joins them. Unsupported kinds
// raise EVariantInvalidOpError, text that is no number EVariantTypeCastError,
// integer division by zero EDivByZero, floating division by zero EZeroDivide.
Variant VarBinaryOp(const Variant& left, const Variant& right, TVarOp op);
Variant VarUnaryOp(const Variant& value, TVarOp op);
// opCmpEQ..opCmpGE. Null equals only null; any other comparison with null is false.
bool VarCompareOp(const Variant& left, const Variant& right, TVarOp op);
// vrNotEqual when exactly one side is null, or when the values have no order.
TVariantRelationship VarCompareValue(const Variant& left, const Variant& right);
// Same kind of emptiness (both empty, both null) or equal values; a value never
// equals empty or null. Conversion errors of the equality pass through.
bool VarSameValue(const Variant& left, const Variant& right);

Variant operator+(const Variant& a, const Variant& b);
Variant operator-(const Variant& a, const Variant& b);
Variant operator*(const Variant& a, const Variant& b);
Variant operator/(const Variant& a, const Variant& b);
Variant operator%(const Variant& a, const Variant& b);
Variant operator&(const Variant& a, const Variant& b);
Variant operator|(const Variant& a, const Variant& b);
Variant operator^(const Variant& a, const Variant& b);
Variant operator<<(const Variant& a, const Variant& b);
Variant operator>>(const Variant& a, const Variant& b);
Variant operator-(const Variant& a);
Variant operator~(const Variant& a);
Variant VarIntDiv(const Variant& a, const Variant& b);
bool operator==(const Variant& a, const Variant& b);
bool operator!=(const Variant& a, const Variant& b);
bool operator<(const Variant& a, const Variant& b);
bool operator<=(const Variant& a, const Variant& b);
bool operator>(const Variant& a, const Variant& b);
bool operator>=(const Variant& a, const Variant& b);

// Texts of the Variant errors (besides those in exceptions.h).
inline constexpr const char* kVarCouldNotConvert = "Could not convert variant of type (%s) into type (%s)";
inline constexpr const char* kVarOverflowConverting = "Overflow while converting variant of type (%s) into type (%s)";
inline constexpr const char* kVarInvalidArgument = "Invalid argument";
inline constexpr const char* kVarTooManyCustomTypes = "Too many custom variant types";
inline constexpr const char* kFloatOverflow = "Floating point overflow";
inline constexpr const char* kFloatInvalidOp = "Invalid floating point operation";

// Error raising shared with custom types.
[[noreturn]] void VarCastError(VarType from, VarType to);
[[noreturn]] void VarInvalidOp();
[[noreturn]] void VarOverflowError();
[[noreturn]] void VarBadIndexError();

// A registered custom kind. The constructor registers the type and obtains its
// code; the destructor withdraws it. Types are registered at start-up, before
// any of their values exist, and live until the end of the process or module.
// In a binary operation where one operand is custom, that operand's type is
// asked for the promotion of the other (LeftPromotion when the custom value is
// on the right, RightPromotion when it is on the left); the default promotes
// the other operand to the custom type by Cast, then BinaryOp runs with the
// left operand as the result.
class TCustomVariantType {
public:
  explicit TCustomVariantType(QString name);
  virtual ~TCustomVariantType();
  TCustomVariantType(const TCustomVariantType&) = delete;
  TCustomVariantType& operator=(const TCustomVariantType&) = delete;

  VarType TypeCode() const { return code_; }
  const QString& Name() const { return name_; }

  virtual bool IsClear(const Variant& v) const;
  // Default: the value becomes empty.
  virtual void Clear(Variant& v) const;
  // Default: dest becomes a copy of the payload.
  virtual void Copy(Variant& dest, const Variant& source, bool indirect) const;
  // Dest becomes a value of this type converted from source (any other kind).
  // Default: the cast error.
  virtual void Cast(Variant& dest, const Variant& source) const;
  // Dest becomes source (a value of this type) converted to type.
  // Default: a copy for this type, the cast error otherwise.
  virtual void CastTo(Variant& dest, const Variant& source, VarType type) const;
  virtual bool LeftPromotion(const Variant& v, TVarOp op, VarType& requiredType) const;
  virtual bool RightPromotion(const Variant& v, TVarOp op, VarType& requiredType) const;
  // Result in left. Default: the invalid-operation error.
  virtual void BinaryOp(Variant& left, const Variant& right, TVarOp op) const;
  // Result in place. Default: the invalid-operation error.
  virtual void UnaryOp(Variant& right, TVarOp op) const;
  // opCmpEQ..opCmpGE; default: from Compare.
  virtual bool CompareOp(const Variant& left, const Variant& right, TVarOp op) const;
  // Default: the invalid-operation error.
  virtual TVariantRelationship Compare(const Variant& left, const Variant& right) const;

private:
  QString name_;
  VarType code_;
};

// Called by the TCustomVariantType constructor and destructor.
VarType RegisterCustomVariantType(TCustomVariantType* type);
void UnregisterCustomVariantType(TCustomVariantType* type);
TCustomVariantType* FindCustomVariantType(VarType type);

}  // namespace rtl
