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

  static constexpr Currency FromScaled(int64_t Scaled) { return Currency{Scaled}; }
  long double ToExtended() const { return static_cast<long double>(Value) / 10000.0L; }
  double ToDouble() const { return static_cast<double>(ToExtended()); }

  friend constexpr bool operator==(Currency Left, Currency Right) = default;
  friend constexpr auto operator<=>(Currency Left, Currency Right) = default;
};

// The amount nearest to Value, ties to even; false when it does not fit.
bool TryFloatToCurrency(long double Value, Currency& Result);
// "12.5", "-0.0001", "100": the amount with up to four decimals and the given
// decimal separator, no trailing zeros.
QString CurrencyToText(Currency Value, QChar DecimalSeparator);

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
  Variant() noexcept : fType(varEmpty) { fData.fUnsigned = 0; }
  // Scalars copy and move bitwise inline: calculated columns and filters copy
  // values per row, and an out-of-line call per copy dominated their cost.
  Variant(const Variant& Other) : fType(Other.fType) {
    if (Other.NeedsRelease()) {
      fType = varEmpty;
      fData.fUnsigned = 0;
      CopyFrom(Other);
    } else {
      std::memcpy(static_cast<void*>(&fData), &Other.fData, sizeof fData);
    }
  }
  // Qt's strings, interface and array pointers all relocate bitwise.
  Variant(Variant&& Other) noexcept : fType(Other.fType) {
    std::memcpy(static_cast<void*>(&fData), &Other.fData, sizeof fData);
    Other.fType = varEmpty;
    Other.fData.fUnsigned = 0;
  }
  ~Variant() {
    if (NeedsRelease()) Release();
  }
  Variant& operator=(const Variant& Other) {
    if (!NeedsRelease() && !Other.NeedsRelease()) {
      fType = Other.fType;
      std::memcpy(static_cast<void*>(&fData), &Other.fData, sizeof fData);
      return *this;
    }
    return AssignSlow(Other);
  }
  Variant& operator=(Variant&& Other) noexcept {
    if (this != &Other) {
      if (NeedsRelease()) Release();
      fType = Other.fType;
      std::memcpy(static_cast<void*>(&fData), &Other.fData, sizeof fData);
      Other.fType = varEmpty;
      Other.fData.fUnsigned = 0;
    }
    return *this;
  }

  Variant(bool Value) noexcept : fType(varBoolean) { fData.fUnsigned = 0; fData.fBoolean = Value; }
  // Every integer width maps to its kind: int8_t varShortInt, uint8_t varByte,
  // int16_t varSmallint, uint16_t varWord, int32_t varInteger, uint32_t
  // varLongWord, int64_t varInt64, uint64_t varUInt64.
  template <class T, std::enable_if_t<detail::kIsPlainInteger<T>, int> = 0>
  Variant(T Value) noexcept : fType(detail::IntegerVarType<T>()) {
    if constexpr (std::is_signed_v<T>) fData.fSigned = Value;
    else fData.fUnsigned = Value;
  }
  Variant(float Value) noexcept : fType(varSingle) { fData.fUnsigned = 0; fData.fSingle = Value; }
  Variant(double Value) noexcept : fType(varDouble) { fData.fDouble = Value; }
  Variant(long double Value) noexcept : fType(varDouble) { fData.fDouble = static_cast<double>(Value); }
  Variant(Currency Value) noexcept : fType(varCurrency) { fData.fSigned = Value.Value; }
  // Text: the Unicode string kind.
  Variant(const QString& Value) : fType(varUString) { new (fData.fText) QString(Value); }
  Variant(QString&& Value) noexcept : fType(varUString) { new (fData.fText) QString(std::move(Value)); }
  Variant(const char* Utf8) : Variant(QString::fromUtf8(Utf8)) {}
  Variant(const char16_t* Text) : Variant(QString::fromUtf16(Text)) {}
  Variant(QLatin1String Text) : Variant(QString(Text)) {}
  // Bytes: the 8-bit (Windows-1251) string kind.
  Variant(const QByteArray& Ansi) : fType(varString) { new (fData.fText) QByteArray(Ansi); }
  Variant(QByteArray&& Ansi) noexcept : fType(varString) { new (fData.fText) QByteArray(std::move(Ansi)); }
  // An interface reference (varUnknown); a null reference is kept as such.
  template <class T>
  Variant(const Ref<T>& Iface) : Variant(FromInterface(Ref<IInterface>(Iface.get()))) {}
  // Pointers other than text would silently become Booleans.
  template <class T>
  Variant(T*) = delete;

  static Variant Null() noexcept { Variant v; v.fType = varNull; return v; }
  static Variant FromDate(TDateTime Value) noexcept { Variant v; v.fType = varDate; v.fData.fDouble = Value; return v; }
  static Variant FromWideString(QString Value);
  static Variant FromAnsi(QByteArray Value) { return Variant(std::move(Value)); }
  static Variant FromInterface(Ref<IInterface> Iface, VarType Kind = varUnknown);
  static Variant FromError(int32_t Code) noexcept { Variant v; v.fType = varError; v.fData.fSigned = Code; return v; }
  // A custom value of a registered type; the payload is copied inline.
  template <class T>
  static Variant FromCustom(VarType Kind, const T& Payload) {
    Variant v;
    v.SetCustom(Kind, Payload);
    return v;
  }

  VarType Type() const noexcept { return static_cast<VarType>(fType); }
  bool IsEmpty() const noexcept { return fType == varEmpty; }
  bool IsNull() const noexcept { return fType == varNull; }
  // Empty, null, or a custom value its type calls clear.
  bool IsClear() const;
  bool IsArray() const noexcept { return (fType & varArray) != 0; }
  // Integers of every width, single, double and currency (not date, not Boolean).
  bool IsNumeric() const noexcept;
  // Integers of every width.
  bool IsOrdinal() const noexcept;
  // Single, double and currency.
  bool IsFloat() const noexcept;
  // The three string kinds.
  bool IsStr() const noexcept { return fType == varOleStr || fType == varUString || fType == varString; }
  bool IsCustom() const noexcept { return fType >= varFirstCustom && fType <= varLastCustom; }
  bool IsInterface() const noexcept { return fType == varUnknown || fType == varDispatch; }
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
    VYX_ASSERT(fType == varBoolean, "Variant is not a Boolean");
    return fData.fBoolean;
  }
  // varShortInt, varSmallint, varInteger, varInt64, varError
  int64_t RawSigned() const {
    VYX_ASSERT(fType == varShortInt || fType == varSmallint || fType == varInteger || fType == varInt64 ||
                   fType == varError,
               "Variant is not a signed integer");
    return fData.fSigned;
  }
  // varByte, varWord, varLongWord, varUInt64
  uint64_t RawUnsigned() const {
    VYX_ASSERT(fType == varByte || fType == varWord || fType == varLongWord || fType == varUInt64,
               "Variant is not an unsigned integer");
    return fData.fUnsigned;
  }
  float RawSingle() const {
    VYX_ASSERT(fType == varSingle, "Variant is not a single");
    return fData.fSingle;
  }
  // varDouble, varDate
  double RawDouble() const {
    VYX_ASSERT(fType == varDouble || fType == varDate, "Variant is not a double");
    return fData.fDouble;
  }
  Currency RawCurrency() const {
    VYX_ASSERT(fType == varCurrency, "Variant is not a currency");
    return Currency{fData.fSigned};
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
  const Variant& GetElement(int Index) const;
  // The value is converted to the element type unless that is varVariant.
  void PutElement(int Index, const Variant& Value);
  // New high bound; added elements start as the empty value of the element type.
  void Redim(int HighBound);

  // Custom payloads are plain data of at most kVariantCustomSize bytes.
  template <class T>
  const T& CustomPayload() const {
    CheckPayload<T>();
    VYX_ASSERT(IsCustom(), "Variant holds no custom value");
    return *std::launder(reinterpret_cast<const T*>(fData.fCustom));
  }
  template <class T>
  T& CustomPayload() {
    CheckPayload<T>();
    VYX_ASSERT(IsCustom(), "Variant holds no custom value");
    return *std::launder(reinterpret_cast<T*>(fData.fCustom));
  }
  template <class T>
  void SetCustom(VarType Kind, const T& Payload) {
    CheckPayload<T>();
    VYX_ASSERT(Kind >= varFirstCustom && Kind <= varLastCustom, "Not a custom variant type");
    Clear();
    std::memset(fData.fCustom, 0, sizeof fData.fCustom);
    std::memcpy(fData.fCustom, &Payload, sizeof(T));
    fType = Kind;
  }
  // Sets the kind only, keeping the payload bytes: for custom types that
  // rewrite a value in place.
  void SetCustomType(VarType Kind);

  void Swap(Variant& Other) noexcept;

private:
  friend struct VariantAccess;
  template <class T>
  static constexpr void CheckPayload() {
    static_assert(std::is_trivially_copyable_v<T>, "custom payloads are plain data");
    static_assert(sizeof(T) <= kVariantCustomSize && alignof(T) <= alignof(int64_t));
  }
  bool NeedsRelease() const noexcept {
    return fType == varOleStr || fType == varUString || fType == varString || fType == varUnknown ||
           fType == varDispatch || (fType & varArray) || IsCustom();
  }
  void Release() noexcept;
  Variant& AssignSlow(const Variant& Other);
  void CopyFrom(const Variant& Other);
  void MoveFrom(Variant& Other) noexcept;

  uint16_t fType;
  union Data {
    bool fBoolean;
    int64_t fSigned;
    uint64_t fUnsigned;
    float fSingle;
    double fDouble;
    IInterface* fInterface;
    detail::ArrayBlock* fArray;
    alignas(int64_t) unsigned char fCustom[kVariantCustomSize];
    alignas(QString) unsigned char fText[sizeof(QString) > sizeof(QByteArray) ? sizeof(QString) : sizeof(QByteArray)];
  } fData;
};

static_assert(sizeof(Variant) <= 32);

// Converting null raises the cast error while this is on (the default); off,
// null converts like empty. Process-wide; set at start-up or in tests.
bool NullStrictConvert();
void SetNullStrictConvert(bool Strict);

// Kind names for messages: "Integer", "UnicodeString", "Array of Variant", a custom type's name.
QString VarTypeAsText(VarType Type);

// The value converted to another kind (see the conversions by name); custom
// kinds go through their type's Cast and CastTo.
Variant VarAsType(const Variant& Value, VarType Type);
void VarCast(Variant& Dest, const Variant& Source, VarType Type);

inline bool VarIsEmpty(const Variant& Value) { return Value.IsEmpty(); }
inline bool VarIsNull(const Variant& Value) { return Value.IsNull(); }
inline bool VarIsClear(const Variant& Value) { return Value.IsClear(); }
inline bool VarIsArray(const Variant& Value) { return Value.IsArray(); }
inline bool VarIsStr(const Variant& Value) { return Value.IsStr(); }
inline bool VarIsNumeric(const Variant& Value) { return Value.IsNumeric(); }
inline bool VarIsOrdinal(const Variant& Value) { return Value.IsOrdinal(); }
inline bool VarIsFloat(const Variant& Value) { return Value.IsFloat(); }
inline bool VarIsType(const Variant& Value, VarType Type) { return Value.Type() == Type; }
inline Variant Unassigned() { return Variant(); }
inline Variant Null() { return Variant::Null(); }
inline Variant VarFromDateTime(TDateTime Value) { return Variant::FromDate(Value); }

// The text of a value; null gives the empty text whatever NullStrictConvert says.
QString VarToStr(const Variant& Value);
QString VarToStrDef(const Variant& Value, const QString& Def);

// Arrays.
Variant VarArrayCreate(int LowBound, int HighBound, VarType ElementType = varVariant);
Variant VarArrayOf(std::initializer_list<Variant> Values);
int VarArrayDimCount(const Variant& Array);  // 1 for an array, 0 otherwise
int VarArrayLowBound(const Variant& Array, int Dim = 1);
int VarArrayHighBound(const Variant& Array, int Dim = 1);
Variant VarArrayGet(const Variant& Array, int Index);
void VarArrayPut(Variant& Array, const Variant& Value, int Index);
void VarArrayRedim(Variant& Array, int HighBound);

// Operations. Null in any operand of an arithmetic or bitwise operation gives
// null; empty acts as zero, false or the empty text. Two integers give an
// integer of the wider kind, promoted further when the result does not fit;
// "/" always gives a double; "+" of two strings joins them. Unsupported kinds
// raise EVariantInvalidOpError, text that is no number EVariantTypeCastError,
// integer division by zero EDivByZero, floating division by zero EZeroDivide.
Variant VarBinaryOp(const Variant& Left, const Variant& Right, TVarOp Op);
Variant VarUnaryOp(const Variant& Value, TVarOp Op);
// opCmpEQ..opCmpGE. Null equals only null; any other comparison with null is false.
bool VarCompareOp(const Variant& Left, const Variant& Right, TVarOp Op);
// vrNotEqual when exactly one side is null, or when the values have no order.
TVariantRelationship VarCompareValue(const Variant& Left, const Variant& Right);
// Same kind of emptiness (both empty, both null) or equal values; a value never
// equals empty or null. Conversion errors of the equality pass through.
bool VarSameValue(const Variant& Left, const Variant& Right);

Variant operator+(const Variant& Left, const Variant& Right);
Variant operator-(const Variant& Left, const Variant& Right);
Variant operator*(const Variant& Left, const Variant& Right);
Variant operator/(const Variant& Left, const Variant& Right);
Variant operator%(const Variant& Left, const Variant& Right);
Variant operator&(const Variant& Left, const Variant& Right);
Variant operator|(const Variant& Left, const Variant& Right);
Variant operator^(const Variant& Left, const Variant& Right);
Variant operator<<(const Variant& Left, const Variant& Right);
Variant operator>>(const Variant& Left, const Variant& Right);
Variant operator-(const Variant& Operand);
Variant operator~(const Variant& Operand);
Variant VarIntDiv(const Variant& Left, const Variant& Right);
bool operator==(const Variant& Left, const Variant& Right);
bool operator!=(const Variant& Left, const Variant& Right);
bool operator<(const Variant& Left, const Variant& Right);
bool operator<=(const Variant& Left, const Variant& Right);
bool operator>(const Variant& Left, const Variant& Right);
bool operator>=(const Variant& Left, const Variant& Right);

// Texts of the Variant errors (besides those in exceptions.h).
inline constexpr const char* kVarCouldNotConvert = "Could not convert variant of type (%s) into type (%s)";
inline constexpr const char* kVarOverflowConverting = "Overflow while converting variant of type (%s) into type (%s)";
inline constexpr const char* kVarInvalidArgument = "Invalid argument";
inline constexpr const char* kVarTooManyCustomTypes = "Too many custom variant types";
inline constexpr const char* kFloatOverflow = "Floating point overflow";
inline constexpr const char* kFloatInvalidOp = "Invalid floating point operation";

// Error raising shared with custom types.
[[noreturn]] void VarCastError(VarType From, VarType To);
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
  explicit TCustomVariantType(QString TypeName);
  virtual ~TCustomVariantType();
  TCustomVariantType(const TCustomVariantType&) = delete;
  TCustomVariantType& operator=(const TCustomVariantType&) = delete;

  VarType TypeCode() const { return fCode; }
  const QString& Name() const { return fName; }

  virtual bool IsClear(const Variant& Value) const;
  // Default: the value becomes empty.
  virtual void Clear(Variant& Value) const;
  // Default: Dest becomes a copy of the payload.
  virtual void Copy(Variant& Dest, const Variant& Source, bool Indirect) const;
  // Dest becomes a value of this type converted from Source (any other kind).
  // Default: the cast error.
  virtual void Cast(Variant& Dest, const Variant& Source) const;
  // Dest becomes Source (a value of this type) converted to Type.
  // Default: a copy for this type, the cast error otherwise.
  virtual void CastTo(Variant& Dest, const Variant& Source, VarType Type) const;
  virtual bool LeftPromotion(const Variant& Value, TVarOp Op, VarType& RequiredType) const;
  virtual bool RightPromotion(const Variant& Value, TVarOp Op, VarType& RequiredType) const;
  // Result in Left. Default: the invalid-operation error.
  virtual void BinaryOp(Variant& Left, const Variant& Right, TVarOp Op) const;
  // Result in place. Default: the invalid-operation error.
  virtual void UnaryOp(Variant& Right, TVarOp Op) const;
  // opCmpEQ..opCmpGE; default: from Compare.
  virtual bool CompareOp(const Variant& Left, const Variant& Right, TVarOp Op) const;
  // Default: the invalid-operation error.
  virtual TVariantRelationship Compare(const Variant& Left, const Variant& Right) const;

private:
  QString fName;
  VarType fCode;
};

// Called by the TCustomVariantType constructor and destructor.
VarType RegisterCustomVariantType(TCustomVariantType* Type);
void UnregisterCustomVariantType(TCustomVariantType* Type);
TCustomVariantType* FindCustomVariantType(VarType Type);

}  // namespace rtl
