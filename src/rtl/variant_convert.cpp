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

[[noreturn]] void NullCastError(VarType to) { VarCastError(varNull, to); }

// A custom value converted to a standard kind by its own type.
Variant CustomTo(const Variant& v, VarType target) {
  TCustomVariantType* custom = v.CustomType();
  if (!custom) VarCastError(v.Type(), target);
  Variant result;
  custom->CastTo(result, v, target);
  if (result.Type() != target) VarCastError(v.Type(), target);
  return result;
}

const QString& TextOf(const Variant& v) { return VariantAccess::Text(VariantAccess::Data(v)); }

QString StringOf(const Variant& v) {
  if (v.Type() == varString) return AnsiToUnicode(VariantAccess::Bytes(VariantAccess::Data(v)));
  return TextOf(v);
}

bool TextToNumber(const QString& text, long double& value) {
  return TextToFloat(text, value, FormatSettings().DecimalSeparator);
}

bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }

// Nearest integer, ties to even; beyond 64 bits is an overflow.
Int128 RoundToInteger(long double value, VarType from, VarType target) {
  if (!std::isfinite(value)) ConversionOverflow(from, target);
  const long double rounded = std::nearbyint(value);
  if (rounded >= 18446744073709551616.0L || rounded < -9223372036854775808.0L) ConversionOverflow(from, target);
  if (rounded < 0) return static_cast<Int128>(static_cast<int64_t>(rounded));
  return static_cast<Int128>(static_cast<uint64_t>(rounded));
}

}  // namespace

namespace detail {

bool TextToInteger(const QString& text, Int128& value) {
  qsizetype i = 0, end = text.size();
  while (i < end && IsBlank(text[i])) ++i;
  while (end > i && IsBlank(text[end - 1])) --end;
  bool negative = false;
  if (i < end && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  if (i == end) return false;
  Int128 result = 0;
  for (; i < end; ++i) {
    const char16_t c = text[i].unicode();
    if (c < u'0' || c > u'9') return false;
    result = result * 10 + (c - u'0');
    // Beyond 2^64 no kind can hold it; stop before the 128 bits overflow.
    if (result > (static_cast<Int128>(1) << 66)) return false;
  }
  value = negative ? -result : result;
  return true;
}

void IntegerRange(VarType type, Int128& low, Int128& high) {
  switch (type) {
    case varShortInt: low = INT8_MIN; high = INT8_MAX; return;
    case varByte: low = 0; high = UINT8_MAX; return;
    case varSmallint: low = INT16_MIN; high = INT16_MAX; return;
    case varWord: low = 0; high = UINT16_MAX; return;
    case varInteger: low = INT32_MIN; high = INT32_MAX; return;
    case varLongWord: low = 0; high = UINT32_MAX; return;
    case varInt64: low = INT64_MIN; high = INT64_MAX; return;
    case varUInt64: low = 0; high = UINT64_MAX; return;
    default: VYX_ASSERT(false, "Not an integer kind");
  }
}

Variant MakeInteger(VarType type, Int128 value) {
  switch (type) {
    case varShortInt: return Variant(static_cast<int8_t>(value));
    case varByte: return Variant(static_cast<uint8_t>(value));
    case varSmallint: return Variant(static_cast<int16_t>(value));
    case varWord: return Variant(static_cast<uint16_t>(value));
    case varInteger: return Variant(static_cast<int32_t>(value));
    case varLongWord: return Variant(static_cast<uint32_t>(value));
    case varInt64: return Variant(static_cast<int64_t>(value));
    case varUInt64: return Variant(static_cast<uint64_t>(value));
    default: VYX_ASSERT(false, "Not an integer kind");
  }
  return Variant();
}

Int128 IntegerOf(const Variant& v, VarType target) {
  const auto& d = VariantAccess::Data(v);
  switch (v.Type()) {
    case varEmpty: return 0;
    case varNull:
      if (NullStrictConvert()) NullCastError(target);
      return 0;
    case varBoolean: return d.b ? -1 : 0;
    case varShortInt: case varSmallint: case varInteger: case varInt64: return d.i64;
    case varByte: case varWord: case varLongWord: case varUInt64: return d.u64;
    case varSingle: return RoundToInteger(d.f32, v.Type(), target);
    case varDouble: case varDate: return RoundToInteger(d.f64, v.Type(), target);
    case varCurrency: {
      // Amount / 10000, ties to even, exactly.
      const Int128 q = d.i64 / 10000;
      const Int128 r = d.i64 % 10000;
      const Int128 twice = (r < 0 ? -r : r) * 2;
      if (twice > 10000 || (twice == 10000 && (q & 1))) return r < 0 ? q - 1 : q + 1;
      return q;
    }
    case varOleStr: case varUString: case varString: {
      const QString text = StringOf(v);
      Int128 value;
      if (TextToInteger(text, value)) return value;
      long double number;
      if (TextToNumber(text, number)) return RoundToInteger(number, v.Type(), target);
      VarCastError(v.Type(), target);
    }
    default:
      if (v.IsCustom()) {
        const VarType via = target == varUInt64 ? varUInt64 : varInt64;
        return IntegerOf(CustomTo(v, via), target);
      }
      VarCastError(v.Type(), target);
  }
}

}  // namespace detail

// ---- conversions by name ---------------------------------------------------

namespace {

Int128 RangedInteger(const Variant& v, VarType target) {
  const Int128 value = IntegerOf(v, target);
  Int128 low, high;
  IntegerRange(target, low, high);
  if (value < low || value > high) ConversionOverflow(v.Type(), target);
  return value;
}

}  // namespace

bool Variant::ToBoolean() const {
  switch (type_) {
    case varEmpty: return false;
    case varNull:
      if (NullStrictConvert()) NullCastError(varBoolean);
      return false;
    case varBoolean: return data_.b;
    case varShortInt: case varSmallint: case varInteger: case varInt64: return data_.i64 != 0;
    case varByte: case varWord: case varLongWord: case varUInt64: return data_.u64 != 0;
    case varSingle: return data_.f32 != 0;
    case varDouble: case varDate: return data_.f64 != 0;
    case varCurrency: return data_.i64 != 0;
    case varOleStr: case varUString: case varString: {
      const QString text = StringOf(*this).trimmed();
      if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
      if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
      long double number;
      if (TextToNumber(text, number)) return number != 0;
      VarCastError(Type(), varBoolean);
    }
    default:
      if (IsCustom()) return CustomTo(*this, varBoolean).data_.b;
      VarCastError(Type(), varBoolean);
  }
}

int32_t Variant::ToInteger() const {
  if (type_ == varInteger) return static_cast<int32_t>(data_.i64);
  return static_cast<int32_t>(RangedInteger(*this, varInteger));
}

int64_t Variant::ToInt64() const {
  if (type_ == varInt64 || type_ == varInteger) return data_.i64;
  return static_cast<int64_t>(RangedInteger(*this, varInt64));
}

uint64_t Variant::ToUInt64() const { return static_cast<uint64_t>(RangedInteger(*this, varUInt64)); }

uint32_t Variant::ToCardinal() const { return static_cast<uint32_t>(RangedInteger(*this, varLongWord)); }

long double Variant::ToExtended() const {
  switch (type_) {
    case varEmpty: return 0;
    case varNull:
      if (NullStrictConvert()) NullCastError(varDouble);
      return 0;
    case varBoolean: return data_.b ? -1 : 0;
    case varShortInt: case varSmallint: case varInteger: case varInt64: return static_cast<long double>(data_.i64);
    case varByte: case varWord: case varLongWord: case varUInt64: return static_cast<long double>(data_.u64);
    case varSingle: return data_.f32;
    case varDouble: case varDate: return data_.f64;
    case varCurrency: return Currency{data_.i64}.ToExtended();
    case varOleStr: case varUString: case varString: {
      long double number;
      if (TextToNumber(StringOf(*this), number)) return number;
      VarCastError(Type(), varDouble);
    }
    default:
      if (IsCustom()) return CustomTo(*this, varDouble).data_.f64;
      VarCastError(Type(), varDouble);
  }
}

double Variant::ToDouble() const {
  if (type_ == varDouble) return data_.f64;
  const long double value = ToExtended();
  if (std::isfinite(value) && std::fabs(value) > static_cast<long double>(DBL_MAX))
    ConversionOverflow(Type(), varDouble);
  return static_cast<double>(value);
}

Currency Variant::ToCurrency() const {
  switch (type_) {
    case varCurrency: return Currency{data_.i64};
    case varShortInt: case varSmallint: case varInteger: case varInt64:
    case varByte: case varWord: case varLongWord: case varUInt64:
    case varBoolean: case varEmpty: case varNull: {
      const Int128 scaled = IntegerOf(*this, varCurrency) * 10000;
      if (scaled < INT64_MIN || scaled > INT64_MAX) ConversionOverflow(Type(), varCurrency);
      return Currency{static_cast<int64_t>(scaled)};
    }
    default: {
      if (IsCustom()) return CustomTo(*this, varCurrency).RawCurrency();
      Currency result;
      if (!TryFloatToCurrency(ToExtended(), result)) ConversionOverflow(Type(), varCurrency);
      return result;
    }
  }
}

TDateTime Variant::ToDateTime() const {
  switch (type_) {
    case varDate: case varDouble: return data_.f64;
    case varBoolean: VarCastError(Type(), varDate);
    case varOleStr: case varUString: case varString: {
      const QString text = StringOf(*this);
      TDateTime value;
      if (TryStrToDateTime(text, value)) return value;
      long double number;
      if (TextToNumber(text, number) && std::fabs(number) <= static_cast<long double>(DBL_MAX))
        return static_cast<double>(number);
      VarCastError(Type(), varDate);
    }
    default:
      if (IsCustom()) return CustomTo(*this, varDate).data_.f64;
      if (type_ == varNull && NullStrictConvert()) NullCastError(varDate);
      return ToDouble();
  }
}

QString Variant::ToString() const {
  switch (type_) {
    case varEmpty: return QString();
    case varNull:
      if (NullStrictConvert()) NullCastError(varUString);
      return QString();
    case varBoolean: return data_.b ? QStringLiteral("True") : QStringLiteral("False");
    case varShortInt: case varSmallint: case varInteger: case varInt64: return QString::number(data_.i64);
    case varByte: case varWord: case varLongWord: case varUInt64: return QString::number(data_.u64);
    case varSingle: return FloatToStrF(data_.f32, ffGeneral, 7, 0);
    case varDouble: return FloatToStr(data_.f64);
    case varCurrency: return CurrencyToText(Currency{data_.i64}, FormatSettings().DecimalSeparator);
    case varDate: return DateTimeToStr(data_.f64);
    case varOleStr: case varUString: return TextOf(*this);
    case varString: return AnsiToUnicode(VariantAccess::Bytes(data_));
    default:
      if (IsCustom()) return TextOf(CustomTo(*this, varUString));
      VarCastError(Type(), varUString);
  }
}

QByteArray Variant::ToAnsiString() const {
  if (type_ == varString) return VariantAccess::Bytes(data_);
  if (IsCustom()) return CustomTo(*this, varString).RawAnsi();
  if (type_ == varNull && NullStrictConvert()) NullCastError(varString);
  return UnicodeToAnsi(ToString());
}

Ref<IInterface> Variant::ToInterface() const {
  if (IsInterface()) return Ref<IInterface>(data_.iface);
  if (type_ == varEmpty) return Ref<IInterface>();
  if (IsCustom()) return CustomTo(*this, varUnknown).ToInterface();
  VarCastError(Type(), varUnknown);
}

QString VarToStr(const Variant& v) { return v.IsNull() ? QString() : v.ToString(); }

QString VarToStrDef(const Variant& v, const QString& def) { return v.IsNull() ? def : v.ToString(); }

// ---- VarAsType -------------------------------------------------------------

void VarCast(Variant& dest, const Variant& source, VarType type) {
  dest = VarAsType(source, type);
}

Variant VarAsType(const Variant& value, VarType type) {
  const VarType from = value.Type();
  if (from == type || type == varVariant) return value;
  if (type >= varFirstCustom && type <= varLastCustom) {
    TCustomVariantType* custom = FindCustomVariantType(type);
    if (!custom) VarCastError(from, type);
    Variant result;
    custom->Cast(result, value);
    return result;
  }
  if (value.IsCustom()) return CustomTo(value, type);
  if ((type & varArray) || value.IsArray()) VarCastError(from, type);
  switch (type) {
    case varEmpty: return Variant();
    case varNull: return Variant::Null();
    case varShortInt: case varByte: case varSmallint: case varWord:
    case varInteger: case varLongWord: case varInt64: case varUInt64:
      return MakeInteger(type, RangedInteger(value, type));
    case varSingle: {
      const double d = value.ToDouble();
      if (std::isfinite(d) && std::fabs(d) > FLT_MAX) ConversionOverflow(from, type);
      return Variant(static_cast<float>(d));
    }
    case varDouble: return Variant(value.ToDouble());
    case varCurrency: return Variant(value.ToCurrency());
    case varDate: return Variant::FromDate(value.ToDateTime());
    case varBoolean: return Variant(value.ToBoolean());
    case varOleStr: return Variant::FromWideString(value.ToString());
    case varUString: return Variant(value.ToString());
    case varString: return Variant(value.ToAnsiString());
    case varUnknown: case varDispatch: return Variant::FromInterface(value.ToInterface(), type);
    default: VarCastError(from, type);
  }
}

}  // namespace rtl
