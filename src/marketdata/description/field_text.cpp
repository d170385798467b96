/*
 * Writes field values as the fixed-width texts of request parameters, renders them for display and
 * checks them against the value set of a board. Outgoing numbers take two steps: a decimal text is
 * made first, then its separator is dropped or normalised and zeros fill the width. FormatValue
 * chooses the steps by field type and puts every non-null result through one test of characters
 * and length, raising an error on failure. LookupValue is the lenient side: a value that cannot be
 * converted comes back as it was, and an enumeration or lookup table may replace the text.
 */
#include "marketdata/description/field_text.h"

#include <limits>

#include "foundation/text/message_catalogue.h"
#include "marketdata/description/enum_types.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/lookups.h"
#include "marketdata/description/message.h"
#include "marketdata/library/zyn_error.h"
#include "marketdata/render/number_text.h"
#include "marketdata/valuesets/value_sets.h"
#include "rtl/ascii.h"
#include "rtl/code_page.h"
#include "rtl/date_time.h"
#include "rtl/format_settings.h"
#include "table/fixed/fixed.h"
#include "table/fixed/fixed_text.h"
#include "table/fixed/fixed_variant.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/view.h"
#include "table/view_storage.h"

namespace marketdata {
namespace {

bool IsIntegerType(const rtl::Variant& Value) { return Value.IsOrdinal() && Value.Type() != rtl::varBoolean; }

// A fixed-point value with Decimals places, or its invariant text.
QString FixedText(table::TFixed Value, int Decimals) {
  // The separator differs by branch: invariant here, the locale's below. LastSeparator accepts
  // both, so the padding functions can work on either.
  if (Decimals < 0) return table::FixedToStrFS(Value, rtl::TFormatSettings::Invariant());
  return table::FixedToStrF(Value, rtl::FormatSettings(), false, Decimals);
}

// The last ".", "," or locale decimal separator; -1 when there is none.
qsizetype LastSeparator(const QString& Text) {
  const QChar local = rtl::FormatSettings().DecimalSeparator;
  // Searching from the end finds the decimal separator even if another one stands earlier:
  // "1.234,5" gives 5. Only that one is removed by PadNumberText.
  for (qsizetype i = Text.size() - 1; i >= 0; --i) {
    const QChar c = Text[i];
    if (c == QLatin1Char('.') || c == QLatin1Char(',') || c == local) return i;
  }
  return -1;
}

QString TwoDigits(int Value) { return QString::number(Value).rightJustified(2, QLatin1Char('0')); }

}  // namespace

// An integer ignores Decimals here: 7 with 2 decimals gives "7", and PadNumberText adds the two
// zeros to make "700" before it fills the width.
QString NumberText(const rtl::Variant& Value, int Decimals) {
  if (Value.Type() == rtl::varCurrency) {
    if (Decimals < 0) return rtl::CurrencyToText(Value.RawCurrency(), rtl::FormatSettings().DecimalSeparator);
    return table::FixedToStrF(table::FixedFromCurrency(Value.RawCurrency()), rtl::FormatSettings(), false, Decimals);
  }
  if (table::VarIsFixed(Value)) return FixedText(table::VarToFixed(Value), Decimals);
  if (IsIntegerType(Value)) return QString::number(Value.ToInt64());
  return FixedText(table::DoubleToFixed(Value.ToDouble()), Decimals);
}

// For "-1.5" with Width 6 and Decimals 2 the parts are "-1" and "50"; joined they are "-150", and
// two zeros after the sign give "-00150". A text that is too wide is not shortened, so FormatValue
// can see the overflow and raise its error.
QString PadNumberText(const QString& Text, int Width, int Decimals) {
  QString text = Text;
  QString fraction;
  const qsizetype at = LastSeparator(text);
  if (at >= 0) {
    fraction = text.mid(at + 1);
    text.truncate(at);
  }
  const int decimals = std::max(Decimals, 0);
  // Extra digits are cut, not rounded; rounding has to happen before, as NumberText does for a
  // Decimals of 0 or more.
  if (fraction.size() < decimals)
    fraction += QString(decimals - fraction.size(), QLatin1Char('0'));
  else
    fraction.truncate(decimals);
  text += fraction;
  if (text.size() >= Width) return text;
  const qsizetype insertAt = text.startsWith(QLatin1Char('-')) ? 1 : 0;
  text.insert(insertAt, QString(Width - text.size(), QLatin1Char('0')));
  return text;
}

// Unlike PadNumberText this keeps the separator, and digits are not cut to fit. -1.5 with Size 6
// gives "-001.5": the sign takes one of the six characters.
QString FloatPointText(const rtl::Variant& Value, int Size) {
  QString text;
  if (Value.Type() == rtl::varCurrency)
    text = rtl::CurrencyToText(Value.RawCurrency(), QLatin1Char('.'));
  else if (table::VarIsFixed(Value))
    text = FixedText(table::VarToFixed(Value), -1);
  else if (IsIntegerType(Value))
    text = QString::number(Value.ToInt64());
  else
    text = FixedText(table::DoubleToFixed(Value.ToDouble()), -1);
  const qsizetype at = LastSeparator(text);
  if (at >= 0) text[at] = QLatin1Char('.');
  if (text.startsWith(QLatin1Char('-'))) return QLatin1Char('-') + ZeroPadLeft(text.mid(1), Size - 1);
  return ZeroPadLeft(text, Size);
}

// The sign is not looked at: "-5" to 4 would give "00-5", which is why FloatPointText takes the
// "-" off first.
QString ZeroPadLeft(const QString& Text, int Width) {
  if (Text.size() >= Width) return Text;
  return QString(Width - Text.size(), QLatin1Char('0')) + Text;
}

// 5 with Count 4 gives "1010". Positions from 64 on stay "0", since a 64-bit value cannot be
// shifted that far, and a negative Count gives an empty text.
QString BitsToText(int64_t Value, int Count) {
  QString text(std::max(Count, 0), QLatin1Char('0'));
  for (int i = 0; i < Count && i < 64; ++i)
    if ((static_cast<uint64_t>(Value) >> i) & 1u) text[i] = QLatin1Char('1');
  return text;
}

// "0110" with Count 4 gives 6. The bit of a character depends on Count, not on the text's length,
// so "1" with Count 4 gives 8; characters other than "1" count as 0.
int64_t TextToBitsMsbFirst(const QString& Text, int Count) {
  const int count = std::min(Count, 64);
  uint64_t bits = 0;
  for (int i = 0; i < count && i < Text.size(); ++i)
    if (Text[i] == QLatin1Char('1')) bits |= uint64_t(1) << (count - 1 - i);
  return int64_t(bits);
}

table::TVyxParam* FindParam(const table::TVyxParams* Params, const QString& Name) {
  if (Params == nullptr) return nullptr;
  for (int i = 0; i < Params->Count(); ++i) {
    table::TVyxParam* param = Params->GetItem(i);
    if (param->Alias() == Name) return param;
  }
  return nullptr;
}

table::TVyxParam* FindFieldParam(const table::TVyxParams* Params, const TZarelField* Field, bool IncludeDisabled) {
  if (Field->Flags().Contains(mffDisabled) && !IncludeDisabled) return nullptr;
  table::TVyxParam* param = FindParam(Params, Field->Name());
  if (param == nullptr && !Field->Alias().isEmpty()) param = FindParam(Params, Field->Alias());
  return param;
}

// Blank values leave first, before the type is considered, so a null ftFloat gives spaces even
// without decimals. aDecimals is used for ftFloat alone; ftFixed goes by the field's own count, so
// 12.5 with fSize 8 and fDecimals 2 gives "00001250".
QString TZarelField::FormatValue(const rtl::Variant& aValue, int aDecimals) const {
  static const QString kSource = QStringLiteral("TZarelField.FormatValue");
  TZarelMessage* message = Message();
  const QString requestName = message ? message->Name() : QString();
  if (aValue.IsEmpty() || aValue.IsNull()) return QString(std::max(fSize, 0), QLatin1Char(' '));
  QString text;
  switch (fType) {
    case ftInteger: text = PadNumberText(NumberText(aValue, 0), fSize, 0); break;
    case ftFixed: text = PadNumberText(NumberText(aValue, fDecimals), fSize, fDecimals); break;
    case ftFloat:
      if (aDecimals < 0) RaiseZynError(kSource, kFormatFloatNoSecurity, Name(), requestName);
      text = PadNumberText(NumberText(aValue, aDecimals), fSize, aDecimals);
      break;
    case ftDate: {
      int year = 0, month = 0, day = 0;
      rtl::DecodeDate(aValue.ToDateTime(), year, month, day);
      text = QString::number(year).rightJustified(4, QLatin1Char('0')) + TwoDigits(month) + TwoDigits(day);
      break;
    }
    case ftTime: {
      // A text starting with "C" or "U" is a special time and is passed on unchanged; LookupValue
      // recognises the same letters. Any other text is converted to a time first.
      if (aValue.IsStr()) {
        text = aValue.ToString();
        if (text.startsWith(QLatin1Char('C')) || text.startsWith(QLatin1Char('U'))) break;
      }
      int hour = 0, minute = 0, second = 0, ms = 0;
      rtl::DecodeTime(aValue.ToDateTime(), hour, minute, second, ms);
      text = TwoDigits(hour) + TwoDigits(minute) + TwoDigits(second);
      break;
    }
    case ftFloatPoint: text = FloatPointText(aValue, fSize); break;
    case ftBitStr: text = BitsToText(aValue.ToInt64(), fSize); break;
    case ftBoolean:
      // One character: the trading system's "Y" or "N"; a text is sent as it is.
      text = aValue.IsStr() ? aValue.ToString() : QString(aValue.ToBoolean() ? QLatin1Char('Y') : QLatin1Char('N'));
      break;
    case ftChar:
    case ftDateTime:
    default: text = aValue.ToString(); break;
  }
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c == 0 || !rtl::IsAnsiChar(c))
      RaiseZynError(kSource, kValueNotAnsi, requestName, Name(),
                    QString::number(c, 16).toUpper().rightJustified(4, QLatin1Char('0')), int(i) + 1);
  }
  if (text.size() > fSize) RaiseZynError(kSource, kTooLongValue, requestName, Name(), fSize, int(text.size()));
  return text + QString(fSize - text.size(), QLatin1Char(' '));
}

// The check passes whenever something it needs is absent: the set, its list for the board, the
// SECBOARD parameter or a non-empty value. It also passes while the storage of the value sets is
// not read-only. It throws only when the board's list is found and lacks the text.
void TZarelField::CheckIfAllowedByDataSet(const table::TVyxParams* aParams, const rtl::Variant& aValue) const {
  if (fValueSet.isEmpty()) return;
  TZarelMessage* message = Message();
  TZarelIface* market = message ? message->Market() : nullptr;
  TValueSets* sets = market ? market->ValueSets() : nullptr;
  if (sets == nullptr || !sets->StorageReadOnly()) return;
  const QString text = aValue.IsEmpty() || aValue.IsNull() ? QString() : aValue.ToString();
  if (text.isEmpty() || aParams == nullptr) return;
  if (Fields() == nullptr || !Fields()->Flags().Contains(mlfSecBoard)) return;
  TValueSet* set = sets->Find(fValueSet);
  if (set == nullptr) return;
  table::TVyxParam* board = FindParam(aParams, QStringLiteral("SECBOARD"));
  if (board == nullptr) return;
  TValueList* list = set->GetList(board->Value().ToString());
  if (list == nullptr || list->Contains(text)) return;
  throw EZynError(rtl::Format(foundation::ConstText(QStringLiteral("ValueSetCheckFailed")),
                              LookupValue(aValue, 0).ToString(), Caption()),
                  QStringLiteral("TZarelField.Check"));
}

// Works in two steps. The type gives a text first; then the raw value, not that text, is looked up
// in the enumeration and after that in the lookup table, and the first match replaces the text.
rtl::Variant TZarelField::LookupValue(const rtl::Variant& aValue, int aDecimals) const {
  rtl::Variant result;
  if (aValue.IsEmpty() || aValue.IsNull()) {
    result = QString();
  } else {
    try {
      switch (fType) {
        case ftInteger:
        case ftFixed:
        case ftFloat:
        case ftFloatPoint: {
          int d = Precision();
          // The caller's decimals count only for an ftFloat field with no precision of its own and
          // no mffMinStepDecimals, so a Precision of 3 wins over an aDecimals of 2.
          if (fType == ftFloat && d < 0 && !fFlags.Contains(mffMinStepDecimals)) d = aDecimals;
          if (aValue.Type() == rtl::varCurrency) {
            result = d >= 0 ? FormatCurrencyDecimals(aValue.RawCurrency(), d)
                            : rtl::CurrencyToText(aValue.RawCurrency(), rtl::FormatSettings().DecimalSeparator);
          } else {
            table::TFixed fixed = table::VarIsFixed(aValue) ? table::VarToFixed(aValue)
                                  : IsIntegerType(aValue)   ? table::FixedFromInt64(aValue.ToInt64())
                                                            : table::DoubleToFixed(aValue.ToDouble());
            result = table::FixedToStrF(fixed, rtl::FormatSettings(), true, std::max(d, -1));
          }
          break;
        }
        case ftDate: result = rtl::DateToStr(aValue.ToDateTime()); break;
        case ftTime: {
          const QString text = aValue.IsStr() ? aValue.ToString() : QString();
          // The exact "C" must be tested before the prefix, or a current time would be shown as
          // unconfirmed.
          if (text.startsWith(QLatin1Char('U')))
            result = foundation::ConstText(QStringLiteral("TimeUndefined"));
          else if (text == QLatin1String("C"))
            result = foundation::ConstText(QStringLiteral("TimeCurrent"));
          else if (text.startsWith(QLatin1Char('C')))
            result = foundation::ConstText(QStringLiteral("TimeUnconfirmed"));
          else
            result = rtl::TimeToStr(aValue.ToDateTime());
          break;
        }
        default:
          if (rtl::SameAsciiText(Name(), QStringLiteral("PERMISSION")))
            result = TextToBitsMsbFirst(aValue.ToString(), fSize);
          else
            result = aValue.ToString();
          break;
      }
    } catch (const std::exception&) {
      result = aValue;
    }
  }
  // A failure in either lookup is swallowed and leaves the first step's result.
  try {
    if (fEnumeration != nullptr) {
      // A null value is looked up as an empty identifier, so an enumeration can describe the blank
      // value.
      if (TZarelEnumConst* c = fEnumeration->Find(aValue.IsEmpty() || aValue.IsNull() ? QString() : aValue.ToString()))
        return c->Description();
    }
    if (fLookup != nullptr && fLookup->LookupMsg != nullptr && fLookup->LookupMsg->VyxTable() != nullptr) {
      table::TVyxTable* looked = fLookup->LookupMsg->VyxTable();
      table::TVyxView* view = looked->PrimaryView();
      const int index = view ? view->Find(table::TVyxRowValues{aValue}) : -1;
      if (index >= 0) return view->Records()->GetItem(index)->GetDataN(fLookup->ResultField);
    }
  } catch (const std::exception&) {
  }
  return result;
}

}  // namespace marketdata
