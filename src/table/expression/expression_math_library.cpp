// The mathematical functions. Integer arguments keep integer results where the
// function allows (Int, Abs, Round, Min, Max); everything else is a double.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "rtl/float_text.h"
#include "rtl/format.h"
#include "table/expression/expression_builtin_libraries.h"
#include "table/expression/expression_kinds.h"

namespace table {

using rtl::Variant;

namespace {

enum { fnInt, fnFrac, fnSqrt, fnAbs, fnSin, fnCos, fnTan, fnAtn, fnExp, fnLn, fnRound, fnMin, fnMax, fnFloat, fnMathCount };
const char* const kMathNames[fnMathCount] = {"Int", "Frac", "SQRT", "Abs", "Sin", "Cos", "Tan",
                                     "Atn", "Exp",  "Ln",   "Round", "Min", "Max", "Float"};

Variant AsDouble(long double V) { return Variant(static_cast<double>(V)); }

// Rounding to digits places, half away from zero. The scale 10^digits is
// computed in single precision on purpose: stored formulas were written
// against that result, e.g. Round(1234.5678, -2) = 1200.0000268220908.
Variant RoundValue(long double V, int digits) {
  const long double power = std::pow(10.0L, static_cast<long double>(digits));
  // Beyond the single range the scale is infinite (a cast there would be undefined).
  const double scale = power > FLT_MAX ? HUGE_VAL : static_cast<double>(static_cast<float>(power));
  const long double scaled = V * static_cast<long double>(scale);
  if (!std::isfinite(scaled)) return AsDouble(scaled / scale);
  rtl::TFloatRec rec;
  rtl::FloatToDecimal(rec, scaled, 18, 0);
  long double whole = 0;
  if (rec.Digits[0] != 0) {
    char text[64];
    std::snprintf(text, sizeof text, "%s%se%d", rec.Negative ? "-0." : "0.", rec.Digits, static_cast<int>(rec.Exponent));
    whole = std::strtold(text, nullptr);
  }
  return AsDouble(whole / scale);
}

Variant MinMax(const TExpressionArguments* Arguments, int32_t Count, bool WantMax) {
  Variant best = Arguments->Get_Items(0)->Get_Value();
  for (int32_t i = 1; i < Count; ++i) {
    Variant v = Arguments->Get_Items(i)->Get_Value();
    // On equal values the earlier argument stays.
    if (rtl::VarCompareOp(v, best, WantMax ? rtl::opCmpGT : rtl::opCmpLT)) best = std::move(v);
  }
  return best;
}

}  // namespace

int32_t TMathLibrary::Get_Count() { return fnMathCount; }

QString TMathLibrary::Get_Items(int32_t Index) {
  VYX_ASSERT(Index >= 0 && Index < fnMathCount, rtl::Format(rtl::kListIndexError, Index));
  return QString::fromLatin1(kMathNames[Index]);
}

bool TMathLibrary::Validate(int32_t Index, const TExpressionArguments* Arguments) {
  const int32_t count = ArgumentCount(Arguments);
  switch (Index) {
    case fnMin:
    case fnMax:
      if (count < 1) return false;
      for (int32_t i = 0; i < count; ++i)
        if (!table::VarIsNumericOrFixed(Argument(Arguments, i))) return false;
      return true;
    case fnRound:
      if (count < 1 || count > 2 || !table::VarIsNumericOrFixed(Argument(Arguments, 0))) return false;
      return count == 1 || table::VarIsInteger(Argument(Arguments, 1));
    default:
      return Index >= 0 && Index < fnMathCount && count == 1 && table::VarIsNumericOrFixed(Argument(Arguments, 0));
  }
}

Variant TMathLibrary::Compute(int32_t Index, const TExpressionArguments* Arguments) {
  const int32_t count = ArgumentCount(Arguments);
  if (Index == fnMin || Index == fnMax) return MinMax(Arguments, count, Index == fnMax);
  const Variant v = Argument(Arguments, 0);
  const bool integer = table::VarIsInteger(v);
  switch (Index) {
    case fnInt: return integer ? Variant(v.ToInt64()) : AsDouble(std::trunc(v.ToExtended()));
    case fnFrac: {
      if (integer) return Variant(uint8_t(0));
      const long double x = v.ToExtended();
      return AsDouble(x - std::trunc(x));
    }
    case fnSqrt: return AsDouble(std::sqrt(v.ToExtended()));
    case fnAbs: {
      if (!integer) return AsDouble(std::fabs(v.ToExtended()));
      // The most negative value has no positive twin and stays as it is.
      const int64_t i = v.ToInt64();
      return Variant(i < 0 ? static_cast<int64_t>(0 - static_cast<uint64_t>(i)) : i);
    }
    case fnSin: return AsDouble(std::sin(v.ToExtended()));
    case fnCos: return AsDouble(std::cos(v.ToExtended()));
    case fnTan: return AsDouble(std::tan(v.ToExtended()));
    case fnAtn: return AsDouble(std::atan(v.ToExtended()));
    case fnExp: return AsDouble(std::exp(v.ToExtended()));
    case fnLn: return AsDouble(std::log(v.ToExtended()));
    case fnRound:
      if (integer) return Variant(v.ToInt64());
      return RoundValue(v.ToExtended(), count > 1 ? Argument(Arguments, 1).ToInteger() : 0);
    case fnFloat: return Variant(v.ToDouble());
  }
  VYX_ASSERT(false, rtl::Format(rtl::kListIndexError, Index));
  return Variant();
}

}  // namespace table
