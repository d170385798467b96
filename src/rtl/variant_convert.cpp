// Conversions between the Variant kinds: the conversions by name, VarAsType,
// and the text forms. Text is read and written with the process format
// settings; custom kinds convert through their type's Cast and CastTo.
#include "rtl/code_page.h"
#include "rtl/date_time.h"
#include "rtl/float_text.h"
#include "rtl/format_settings.h"
#include "rtl/variant.h"
#include "rtl/variant_internal.h"

#include <cfloat>
#include <cmath>

namespace rtl {

using detail::ConversionOverflow;
using detail::IntegerOf;
using detail::IntegerRange;
using detail::MakeInteger;
using detail::TextToInteger;

namespace {

// Every strict Null failure goes through here, so the error names varNull as the source and the
// caller's target kind.
[[noreturn]] void NullCastError(VarType To) { VarCastError(varNull, To); }

// A custom value converted to a standard kind by its own type.
Variant CustomTo(const Variant& Value, VarType Target) {
  // Errors name the custom kind as the source, both when no type handler is found and when the
  // handler gives back the wrong kind.
  TCustomVariantType* custom = Value.CustomType();
  if (!custom) VarCastError(Value.Type(), Target);
  Variant result;
  custom->CastTo(result, Value, Target);
  // Callers read the payload field of the result directly, as ToBoolean does with fBoolean, so a
  // result of another kind must not get past this check.
  if (result.Type() != Target) VarCastError(Value.Type(), Target);
  return result;
}

// The reference points into Value's own data, so Value must outlive its use. Only for varOleStr
// and varUString; varString holds bytes and goes through StringOf.
const QString& TextOf(const Variant& Value) { return VariantAccess::Text(VariantAccess::Data(Value)); }

// Expects one of the three string kinds. The byte string is decoded to Unicode, the other two are
// copied as they are.
QString StringOf(const Variant& Value) {
  if (Value.Type() == varString) return AnsiToUnicode(VariantAccess::Bytes(VariantAccess::Data(Value)));
  return TextOf(Value);
}

bool TextToNumber(const QString& Text, long double& Value) {
  return TextToFloat(Text, Value, FormatSettings().DecimalSeparator);
}

bool IsBlank(QChar Character) { return Character == u' ' || Character == u'\t'; }

// Nearest integer, ties to even; beyond 64 bits is an overflow.
Int128 RoundToInteger(long double Value, VarType From, VarType Target) {
  // NaN and the infinities have no integer form and are reported as overflow, before any cast
  // could see them.
  if (!std::isfinite(Value)) ConversionOverflow(From, Target);
  // nearbyint follows the current rounding mode, which by default sends ties to even: 2.5 gives 2
  // and 3.5 gives 4.
  const long double rounded = std::nearbyint(Value);
  // The accepted span is the union of both 64-bit kinds, from -2^63 inclusive to 2^64 exclusive.
  // Narrower targets are checked later by RangedInteger.
  if (rounded >= 18446744073709551616.0L || rounded < -9223372036854775808.0L) ConversionOverflow(From, Target);
  // Negative values must go through int64_t, because casting them to an unsigned type is
  // undefined; values from 2^63 up need uint64_t for the same reason.
  if (rounded < 0) return static_cast<Int128>(static_cast<int64_t>(rounded));
  return static_cast<Int128>(static_cast<uint64_t>(rounded));
}

}  // namespace

namespace detail {

// Accepts blanks around one optional sign and decimal digits, nothing else. Value is written only
// on success. A true result can still exceed 64 bits, so the caller has to check the range.
bool TextToInteger(const QString& Text, Int128& Value) {
  qsizetype i = 0, end = Text.size();
  while (i < end && IsBlank(Text[i])) ++i;
  while (end > i && IsBlank(Text[end - 1])) --end;
  bool negative = false;
  if (i < end && (Text[i] == u'+' || Text[i] == u'-')) negative = Text[i++] == u'-';
  // Empty or blank text and a lone sign end here, so at least one digit is required.
  if (i == end) return false;
  Int128 result = 0;
  for (; i < end; ++i) {
    const char16_t c = Text[i].unicode();
    if (c < u'0' || c > u'9') return false;
    // The result is at most 2^66 before each step, so times ten plus a digit stays below 2^70 and
    // cannot overflow.
    result = result * 10 + (c - u'0');
    // Beyond 2^64 no kind can hold it; stop before the 128 bits overflow.
    if (result > (static_cast<Int128>(1) << 66)) return false;
  }
  Value = negative ? -result : result;
  return true;
}

// Both bounds are inclusive. Int128 holds INT64_MIN as well as UINT64_MAX, so signed and unsigned
// kinds can be compared the same way.
void IntegerRange(VarType Type, Int128& Low, Int128& High) {
  switch (Type) {
    case varShortInt: Low = INT8_MIN; High = INT8_MAX; return;
    case varByte: Low = 0; High = UINT8_MAX; return;
    case varSmallint: Low = INT16_MIN; High = INT16_MAX; return;
    case varWord: Low = 0; High = UINT16_MAX; return;
    case varInteger: Low = INT32_MIN; High = INT32_MAX; return;
    case varLongWord: Low = 0; High = UINT32_MAX; return;
    case varInt64: Low = INT64_MIN; High = INT64_MAX; return;
    case varUInt64: Low = 0; High = UINT64_MAX; return;
    default: VYX_ASSERT(false, "Not an integer kind");
  }
}

// The cast selects the constructor and with it the kind of the result. It would silently cut a
// value that does not fit, so Value must already lie within IntegerRange for Type.
Variant MakeInteger(VarType Type, Int128 Value) {
  switch (Type) {
    case varShortInt: return Variant(static_cast<int8_t>(Value));
    case varByte: return Variant(static_cast<uint8_t>(Value));
    case varSmallint: return Variant(static_cast<int16_t>(Value));
    case varWord: return Variant(static_cast<uint16_t>(Value));
    case varInteger: return Variant(static_cast<int32_t>(Value));
    case varLongWord: return Variant(static_cast<uint32_t>(Value));
    case varInt64: return Variant(static_cast<int64_t>(Value));
    case varUInt64: return Variant(static_cast<uint64_t>(Value));
    default: VYX_ASSERT(false, "Not an integer kind");
  }
  return Variant();
}

// The result is not limited to Target's range; RangedInteger does that. Target only names the kind
// in errors and picks the route for custom values.
Int128 IntegerOf(const Variant& Value, VarType Target) {
  const auto& d = VariantAccess::Data(Value);
  switch (Value.Type()) {
    case varEmpty: return 0;
    case varNull:
      if (NullStrictConvert()) NullCastError(Target);
      return 0;
    // True counts as -1, as in ToExtended, so it is out of range for the unsigned kinds.
    case varBoolean: return d.fBoolean ? -1 : 0;
    case varShortInt: case varSmallint: case varInteger: case varInt64: return d.fSigned;
    case varByte: case varWord: case varLongWord: case varUInt64: return d.fUnsigned;
    case varSingle: return RoundToInteger(d.fSingle, Value.Type(), Target);
    case varDouble: case varDate: return RoundToInteger(d.fDouble, Value.Type(), Target);
    case varCurrency: {
      // Amount / 10000, ties to even, exactly.
      const Int128 q = d.fSigned / 10000;
      // Division truncates toward zero and the remainder keeps the sign. 15000 gives q 1 and r
      // 5000, a tie with odd q, so 2; 25000 stays at 2. For -6000 q is 0, so the direction must
      // come from r, giving -1.
      const Int128 r = d.fSigned % 10000;
      const Int128 twice = (r < 0 ? -r : r) * 2;
      if (twice > 10000 || (twice == 10000 && (q & 1))) return r < 0 ? q - 1 : q + 1;
      return q;
    }
    case varOleStr: case varUString: case varString: {
      const QString text = StringOf(Value);
      Int128 value;
      // Whole numbers are tried first so that long digit strings stay exact and do not pass
      // through floating point. Text with a fraction or exponent, or with too many digits, falls
      // through to the float reading, where rounding and the overflow check apply.
      if (TextToInteger(text, value)) return value;
      long double number;
      if (TextToNumber(text, number)) return RoundToInteger(number, Value.Type(), Target);
      VarCastError(Value.Type(), Target);
    }
    default:
      if (Value.IsCustom()) {
        // The custom type is asked for a 64-bit integer only, unsigned just for varUInt64;
        // narrowing is left to the caller. CustomTo guarantees a standard kind, so the recursion
        // goes one level deep.
        const VarType via = Target == varUInt64 ? varUInt64 : varInt64;
        return IntegerOf(CustomTo(Value, via), Target);
      }
      VarCastError(Value.Type(), Target);
  }
}

}  // namespace detail

// ---- conversions by name ---------------------------------------------------

namespace {

// Combines reading and range check, so its result can be cast to Target without loss: 300 asked
// for as varByte is an overflow, not 44.
Int128 RangedInteger(const Variant& Value, VarType Target) {
  const Int128 value = IntegerOf(Value, Target);
  Int128 low, high;
  IntegerRange(Target, low, high);
  if (value < low || value > high) ConversionOverflow(Value.Type(), Target);
  return value;
}

}  // namespace

bool Variant::ToBoolean() const {
  switch (fType) {
    case varEmpty: return false;
    case varNull:
      if (NullStrictConvert()) NullCastError(varBoolean);
      return false;
    case varBoolean: return fData.fBoolean;
    case varShortInt: case varSmallint: case varInteger: case varInt64: return fData.fSigned != 0;
    case varByte: case varWord: case varLongWord: case varUInt64: return fData.fUnsigned != 0;
    case varSingle: return fData.fSingle != 0;
    case varDouble: case varDate: return fData.fDouble != 0;
    case varCurrency: return fData.fSigned != 0;
    case varOleStr: case varUString: case varString: {
      // The words True and False are matched in any case and are the same ones ToString writes.
      // Other text must be a number, compared without rounding, so 0.5 is true.
      const QString text = StringOf(*this).trimmed();
      if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
      if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
      long double number;
      if (TextToNumber(text, number)) return number != 0;
      VarCastError(Type(), varBoolean);
    }
    default:
      if (IsCustom()) return CustomTo(*this, varBoolean).fData.fBoolean;
      VarCastError(Type(), varBoolean);
  }
}

int32_t Variant::ToInteger() const {
  if (fType == varInteger) return static_cast<int32_t>(fData.fSigned);
  return static_cast<int32_t>(RangedInteger(*this, varInteger));
}

int64_t Variant::ToInt64() const {
  // Both kinds keep their value in fSigned and always fit, so the range check is skipped.
  if (fType == varInt64 || fType == varInteger) return fData.fSigned;
  return static_cast<int64_t>(RangedInteger(*this, varInt64));
}

uint64_t Variant::ToUInt64() const { return static_cast<uint64_t>(RangedInteger(*this, varUInt64)); }

uint32_t Variant::ToCardinal() const { return static_cast<uint32_t>(RangedInteger(*this, varLongWord)); }

// Errors and custom values use varDouble as the target, so a custom value arrives with double
// precision at most.
long double Variant::ToExtended() const {
  switch (fType) {
    case varEmpty: return 0;
    case varNull:
      if (NullStrictConvert()) NullCastError(varDouble);
      return 0;
    case varBoolean: return fData.fBoolean ? -1 : 0;
    case varShortInt: case varSmallint: case varInteger: case varInt64: return static_cast<long double>(fData.fSigned);
    case varByte: case varWord: case varLongWord: case varUInt64: return static_cast<long double>(fData.fUnsigned);
    case varSingle: return fData.fSingle;
    case varDouble: case varDate: return fData.fDouble;
    case varCurrency: return Currency{fData.fSigned}.ToExtended();
    case varOleStr: case varUString: case varString: {
      long double number;
      if (TextToNumber(StringOf(*this), number)) return number;
      VarCastError(Type(), varDouble);
    }
    default:
      if (IsCustom()) return CustomTo(*this, varDouble).fData.fDouble;
      VarCastError(Type(), varDouble);
  }
}

double Variant::ToDouble() const {
  if (fType == varDouble) return fData.fDouble;
  const long double value = ToExtended();
  // Only a finite value too large for double is an overflow; infinities and NaN pass through
  // unchanged.
  if (std::isfinite(value) && std::fabs(value) > static_cast<long double>(DBL_MAX))
    ConversionOverflow(Type(), varDouble);
  return static_cast<double>(value);
}

Currency Variant::ToCurrency() const {
  switch (fType) {
    case varCurrency: return Currency{fData.fSigned};
    case varShortInt: case varSmallint: case varInteger: case varInt64:
    case varByte: case varWord: case varLongWord: case varUInt64:
    case varBoolean: case varEmpty: case varNull: {
      // Integers are scaled exactly, without floating point. The product fits easily in 128 bits
      // and is then held to 64: 922337203685477 fits, 922337203685478 does not.
      const Int128 scaled = IntegerOf(*this, varCurrency) * 10000;
      if (scaled < INT64_MIN || scaled > INT64_MAX) ConversionOverflow(Type(), varCurrency);
      return Currency{static_cast<int64_t>(scaled)};
    }
    default: {
      if (IsCustom()) return CustomTo(*this, varCurrency).RawCurrency();
      Currency result;
      // Floats, dates and text arrive here. A source that is no number has already failed in
      // ToExtended, so a false result is reported as overflow.
      if (!TryFloatToCurrency(ToExtended(), result)) ConversionOverflow(Type(), varCurrency);
      return result;
    }
  }
}

TDateTime Variant::ToDateTime() const {
  switch (fType) {
    case varDate: case varDouble: return fData.fDouble;
    // Refused explicitly; the default branch would otherwise turn True into the date value -1.
    case varBoolean: VarCastError(Type(), varDate);
    case varOleStr: case varUString: case varString: {
      const QString text = StringOf(*this);
      TDateTime value;
      // Date text takes precedence; only text that does not read as a date is tried as a plain
      // number and used as the raw date value.
      if (TryStrToDateTime(text, value)) return value;
      long double number;
      // The comparison is also false for NaN and infinity, so these end in the cast error.
      if (TextToNumber(text, number) && std::fabs(number) <= static_cast<long double>(DBL_MAX))
        return static_cast<double>(number);
      VarCastError(Type(), varDate);
    }
    default:
      if (IsCustom()) return CustomTo(*this, varDate).fData.fDouble;
      if (fType == varNull && NullStrictConvert()) NullCastError(varDate);
      return ToDouble();
  }
}

QString Variant::ToString() const {
  switch (fType) {
    case varEmpty: return QString();
    case varNull:
      if (NullStrictConvert()) NullCastError(varUString);
      return QString();
    case varBoolean: return fData.fBoolean ? QStringLiteral("True") : QStringLiteral("False");
    case varShortInt: case varSmallint: case varInteger: case varInt64: return QString::number(fData.fSigned);
    case varByte: case varWord: case varLongWord: case varUInt64: return QString::number(fData.fUnsigned);
    // A single carries about seven significant digits; more would show noise, such as 0.1 with
    // stray digits at the end.
    case varSingle: return FloatToStrF(fData.fSingle, ffGeneral, 7, 0);
    case varDouble: return FloatToStr(fData.fDouble);
    case varCurrency: return CurrencyToText(Currency{fData.fSigned}, FormatSettings().DecimalSeparator);
    case varDate: return DateTimeToStr(fData.fDouble);
    case varOleStr: case varUString: return TextOf(*this);
    case varString: return AnsiToUnicode(VariantAccess::Bytes(fData));
    default:
      // TextOf refers into the temporary from CustomTo. This holds because the QString is returned
      // by value and copied before the temporary goes.
      if (IsCustom()) return TextOf(CustomTo(*this, varUString));
      VarCastError(Type(), varUString);
  }
}

QByteArray Variant::ToAnsiString() const {
  // The bytes are returned as stored, avoiding a trip through Unicode that could lose characters.
  if (fType == varString) return VariantAccess::Bytes(fData);
  if (IsCustom()) return CustomTo(*this, varString).RawAnsi();
  if (fType == varNull && NullStrictConvert()) NullCastError(varString);
  return UnicodeToAnsi(ToString());
}

Ref<IInterface> Variant::ToInterface() const {
  if (IsInterface()) return Ref<IInterface>(fData.fInterface);
  // Empty converts to a null reference, but Null does not: it falls through to the cast error
  // whatever the strict setting.
  if (fType == varEmpty) return Ref<IInterface>();
  if (IsCustom()) return CustomTo(*this, varUnknown).ToInterface();
  VarCastError(Type(), varUnknown);
}

// Null is handled before ToString, so it gives empty text even when strict conversion is on.
QString VarToStr(const Variant& Value) { return Value.IsNull() ? QString() : Value.ToString(); }

// Def stands in for Null only; an Empty value still gives empty text.
QString VarToStrDef(const Variant& Value, const QString& Def) { return Value.IsNull() ? Def : Value.ToString(); }

// ---- VarAsType -------------------------------------------------------------

void VarCast(Variant& Dest, const Variant& Source, VarType Type) {
  // The conversion finishes before the assignment, so Dest may be the same object as Source, and a
  // failed conversion leaves Dest untouched.
  Dest = VarAsType(Source, Type);
}

Variant VarAsType(const Variant& Value, VarType Type) {
  const VarType from = Value.Type();
  // Comes first, so a value already of the wanted kind, including Null or an array, is returned
  // without any check.
  if (from == Type || Type == varVariant) return Value;
  // A custom target is handled before a custom source, so between two custom kinds the target's
  // type does the work through Cast.
  if (Type >= varFirstCustom && Type <= varLastCustom) {
    TCustomVariantType* custom = FindCustomVariantType(Type);
    if (!custom) VarCastError(from, Type);
    Variant result;
    custom->Cast(result, Value);
    return result;
  }
  if (Value.IsCustom()) return CustomTo(Value, Type);
  // Arrays convert to no other standard kind. The test must precede the switch, whose Empty and
  // Null cases would accept any source.
  if ((Type & varArray) || Value.IsArray()) VarCastError(from, Type);
  switch (Type) {
    case varEmpty: return Variant();
    case varNull: return Variant::Null();
    case varShortInt: case varByte: case varSmallint: case varWord:
    case varInteger: case varLongWord: case varInt64: case varUInt64:
      return MakeInteger(Type, RangedInteger(Value, Type));
    case varSingle: {
      const double d = Value.ToDouble();
      // The value is tested as a double first, because a finite value beyond FLT_MAX does not fit
      // a float. Infinities and NaN are let through.
      if (std::isfinite(d) && std::fabs(d) > FLT_MAX) ConversionOverflow(from, Type);
      return Variant(static_cast<float>(d));
    }
    case varDouble: return Variant(Value.ToDouble());
    case varCurrency: return Variant(Value.ToCurrency());
    case varDate: return Variant::FromDate(Value.ToDateTime());
    case varBoolean: return Variant(Value.ToBoolean());
    case varOleStr: return Variant::FromWideString(Value.ToString());
    case varUString: return Variant(Value.ToString());
    case varString: return Variant(Value.ToAnsiString());
    case varUnknown: case varDispatch: return Variant::FromInterface(Value.ToInterface(), Type);
    default: VarCastError(from, Type);
  }
}

}  // namespace rtl
