/*
 * Converts stored bytes to Variants and back, and orders two stored values of one type.
 * DataToVariant, VariantToData and CompareData each switch on the data type, so a change to one
 * type's stored form must be made in all three. Date and time slots share one split into day
 * number and milliseconds, made by ToTimeStamp and undone in DataToVariant. Interface slots hold
 * raw pointers, and SetInterfaceAt is where their references are counted. The helpers keep no
 * state between calls.
 */
#include "table/data_types.h"
#include "table/row_image.h"

#include "rtl/code_page.h"
#include "rtl/date_time.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "table/collation.h"
#include "table/error.h"
#include "table/fixed/fixed.h"
#include "table/fixed/fixed_variant.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace table {

namespace {

constexpr const char* kInvalidTimeStamp = "'%d.%d' is not a valid timestamp";
// The milliseconds of a day as the whole number the date and time slots count in.
constexpr int32_t kMSecsPerDay = int32_t(rtl::kMSecsPerDay);

// Compares instead of subtracting, so operands far apart, such as INT32_MIN and 1, cannot overflow
// into the wrong sign. A NaN on either side is neither less nor greater and gives 0.
template <class T>
int32_t Order(T A, T B) {
  return A < B ? -1 : A > B ? 1 : 0;
}

// Fixed-size types pass their full size. Text types pass just the room for the terminating zero,
// because longer text is cut rather than refused.
void CheckRoom(int BufferSize, int Needed) {
  VYX_ASSERT(BufferSize >= Needed, rtl::Format("Stored value needs %d bytes, the buffer has %d", Needed, BufferSize));
}

// A date-time as day number (1 = 0001-01-01) and milliseconds of the day,
// rounded to the millisecond. A negative date-time counts its fraction forward
// from midnight of the day its integer part names, so the time is the
// magnitude of the remainder.
struct TimeStamp {
  // Kept in 64 bits so the sum with kDateDelta is formed before it is narrowed to the 32-bit date
  // slot.
  int64_t date;
  // Runs from 0 to 86399999, the range DataToVariant accepts for a time.
  int32_t time;
};

// For -1.25 the total is -108000000 ms. Division truncates toward zero and gives day -1, and the
// remainder of the magnitude is 21600000 ms, so the result is 06:00 on the day before kDateDelta.
// Rounding comes before the split, so a fraction that rounds up to a full day moves to the next
// day with time 0 and never yields 86400000.
TimeStamp ToTimeStamp(double Value) {
  const double ms = std::round(Value * double(kMSecsPerDay));
  // Beyond this the day number would not fit its 32-bit slot.
  if (!std::isfinite(ms) || std::fabs(ms) > 9.2e16) rtl::VarOverflowError();
  const int64_t total = int64_t(ms);
  return {rtl::kDateDelta + total / kMSecsPerDay, int32_t((total < 0 ? -total : total) % kMSecsPerDay)};
}

[[noreturn]] void InvalidTimeStamp(int64_t Date, int64_t Time) {
  throw rtl::EConvertError(rtl::Format(kInvalidTimeStamp, Date, Time));
}

int32_t CompareAnsi(const void* Data1, const void* Data2, int Size1, int Size2, TVyxCompareModes Modes) {
  // Cutting the first text to the prefix's length turns the prefix test into a plain comparison:
  // "Smith" against "Smi" is compared on 3 bytes and matches. A first text shorter than the prefix
  // keeps its own length.
  if (Modes.Contains(coPartial) && Size2 < Size1) Size1 = Size2;
  const bool noCase = Modes.Contains(coNoCase);
  // Single characters take the short path: one lookup each.
  if (Size1 == 1 && Size2 == 1) {
    const uint8_t a = *static_cast<const uint8_t*>(Data1), b = *static_cast<const uint8_t*>(Data2);
    return noCase ? CompareCharOrderNoCase(a, b) : CompareCharOrder(a, b);
  }
  return noCase ? CompareAnsiOrderNoCase(Data1, Data2, Size1, Size2) : CompareAnsiOrder(Data1, Data2, Size1, Size2);
}

// The comparison functions get no length for a full comparison, so both texts must end in a zero
// character, as VariantToData writes them. Sizes matter only in partial mode, where at most Size2
// characters are compared. With equal sizes a partial comparison is the same as a full one and
// takes that path.
int32_t CompareWide(const void* Data1, const void* Data2, int Size1, int Size2, TVyxCompareModes Modes) {
  const auto* a = static_cast<const char16_t*>(Data1);
  const auto* b = static_cast<const char16_t*>(Data2);
  const bool noCase = Modes.Contains(coNoCase);
  if (Modes.Contains(coPartial) && Size1 != Size2) return noCase ? WideStrLIComp(a, b, Size2) : WideStrLComp(a, b, Size2);
  return noCase ? WideStrIComp(a, b) : WideStrComp(a, b);
}

// Partial looks at the day alone, so 5.25 and 5.75 are equal. Otherwise 12:00:00.200 and
// 12:00:00.900 both come to second 43200 and are equal, while 12:00:01 sorts after them.
int32_t CompareDateTime(double A, double B, bool Partial) {
  if (Partial) return Order(std::trunc(A), std::trunc(B));
  // Whole days first, then whole seconds: values within one second are equal.
  // Done in doubles so that no value, however odd, leaves integer range.
  const double ma = std::round(A * double(kMSecsPerDay)), mb = std::round(B * double(kMSecsPerDay));
  const double da = std::trunc(ma / kMSecsPerDay), db = std::trunc(mb / kMSecsPerDay);
  if (da != db) return Order(da, db);
  // The magnitude is used for the same reason as in ToTimeStamp: -0.25 and 0.25 both mean 06:00 on
  // day 0 and compare equal.
  const double sa = std::trunc(std::fmod(std::fabs(ma), double(kMSecsPerDay)) / 1000.0);
  const double sb = std::trunc(std::fmod(std::fabs(mb), double(kMSecsPerDay)) / 1000.0);
  return Order(sa, sb);
}

// One byte is always kept for the terminator, which Size does not count. "ABCDE" into a 4-byte
// buffer stores "ABC" and a zero, with Size 3.
void StoreText(const QByteArray& Text, void* Buffer, int& Size, int BufferSize) {
  CheckRoom(BufferSize, 1);
  const int n = int(std::min<qsizetype>(Text.size(), BufferSize - 1));
  std::memcpy(Buffer, Text.constData(), size_t(n));
  static_cast<char*>(Buffer)[n] = 0;
  Size = n;
}

}  // namespace

rtl::Variant DataToVariant(TVyxDataType DataType, const void* Data, int Size) {
  switch (DataType) {
    case dtBoolean: return rtl::Variant(LoadAt<uint8_t>(Data) != 0);
    case dtShort: return rtl::Variant(LoadAt<int8_t>(Data));
    case dtSmall: return rtl::Variant(LoadAt<int16_t>(Data));
    case dtInteger: return rtl::Variant(LoadAt<int32_t>(Data));
    case dtByte: return rtl::Variant(LoadAt<uint8_t>(Data));
    case dtWord: return rtl::Variant(LoadAt<uint16_t>(Data));
    case dtCardinal: return rtl::Variant(LoadAt<uint32_t>(Data));
    case dtInt64:
    case dtUInt64: return rtl::Variant(LoadAt<int64_t>(Data));
    case dtChar: {
      const auto* bytes = static_cast<const uint8_t*>(Data);
      // The size is tested first so that bytes[0] is not read from a slot without characters.
      if (Size <= 0 || bytes[0] == 0) return rtl::Variant(QString(QLatin1String("")));
      if (Size == 1) return rtl::Variant(ByteText[bytes[0]]);
      return rtl::Variant(rtl::AnsiToUnicode(static_cast<const char*>(Data), Size));
    }
    case dtAnsiString:
    case dtMemoString: return rtl::Variant(rtl::AnsiToUnicode(static_cast<const char*>(Data), Size));
    case dtWideString:
      return rtl::Variant::FromWideString(QString(reinterpret_cast<const QChar*>(Data), Size));
    case dtDouble: return rtl::Variant(LoadAt<double>(Data));
    // The slot holds the scaled integer of the currency, not a double, so no rounding occurs and
    // CompareData can order it as a plain int64.
    case dtCurrency: return rtl::Variant(rtl::Currency::FromScaled(LoadAt<int64_t>(Data)));
    case dtDateTime: return rtl::Variant::FromDate(LoadAt<double>(Data));
    case dtDate: {
      const int32_t day = LoadAt<int32_t>(Data);
      if (day <= 0) InvalidTimeStamp(day, 0);
      // Reverses the sum in ToTimeStamp: stored day kDateDelta becomes date-time 0.
      return rtl::Variant::FromDate(double(day - rtl::kDateDelta));
    }
    case dtTime: {
      const int32_t ms = LoadAt<int32_t>(Data);
      // The slot has no day of its own; kDateDelta only fills the day's place in the message.
      if (ms < 0 || ms >= kMSecsPerDay) InvalidTimeStamp(rtl::kDateDelta, ms);
      // Turns the count into a fraction of a day: 21600000 becomes 0.25, which is 06:00 on day 0.
      return rtl::Variant::FromDate(double(ms) / double(kMSecsPerDay));
    }
    case dtFixed: {
      return rtl::Variant::FromCustom(VarFixedType(), row_image::LoadFixed(Data));
    }
    case dtCustomData: return rtl::Variant(InterfaceAt(Data));
    default: RaiseVyxError(QStringLiteral("DataTypeUnsupported"));
  }
}

// The order within a case matters: convert, check the room, write, then set Size. A failed
// conversion or a short buffer therefore leaves both Buffer and Size as they were. Since null and
// empty return at once, a caller must give Size a meaningful value beforehand.
void VariantToData(TVyxDataType DataType, const rtl::Variant& Value, void* Buffer, int& Size, int BufferSize) {
  if (Value.IsNull() || Value.IsEmpty()) return;
  switch (DataType) {
    case dtBoolean: {
      const bool v = Value.ToBoolean();
      CheckRoom(BufferSize, 1);
      StoreAt<uint8_t>(Buffer, v ? 1 : 0);
      Size = 1;
      return;
    }
    case dtShort:
    case dtByte: {
      const int32_t v = Value.ToInteger();
      CheckRoom(BufferSize, 1);
      // Keeps the low 8 bits, which serves both types: -1 is stored as 0xFF and reads back as -1
      // for dtShort and 255 for dtByte. A value outside the range wraps, so 300 becomes 44.
      StoreAt<uint8_t>(Buffer, uint8_t(v));
      Size = 1;
      return;
    }
    case dtSmall:
    case dtWord: {
      const int32_t v = Value.ToInteger();
      CheckRoom(BufferSize, 2);
      StoreAt<uint16_t>(Buffer, uint16_t(v));
      Size = 2;
      return;
    }
    case dtInteger: {
      const int32_t v = Value.ToInteger();
      CheckRoom(BufferSize, 4);
      StoreAt<int32_t>(Buffer, v);
      Size = 4;
      return;
    }
    case dtCardinal: {
      // Goes through 64 bits because the upper half of the range, such as 3000000000, does not fit
      // a signed 32-bit integer.
      const int64_t v = Value.ToInt64();
      CheckRoom(BufferSize, 4);
      StoreAt<uint32_t>(Buffer, uint32_t(v));
      Size = 4;
      return;
    }
    case dtInt64:
    case dtUInt64: {
      const int64_t v = Value.ToInt64();
      CheckRoom(BufferSize, 8);
      StoreAt<int64_t>(Buffer, v);
      Size = 8;
      return;
    }
    case dtChar:
    case dtAnsiString:
    case dtMemoString: StoreText(Value.ToAnsiString(), Buffer, Size, BufferSize); return;
    case dtWideString: {
      const QString text = Value.ToString();
      CheckRoom(BufferSize, 2);
      // Counts in characters of two bytes, less one for the terminator: a 10-byte buffer takes 4
      // characters. Size is that character count, not bytes.
      const int n = int(std::min<qsizetype>(text.size(), BufferSize / 2 - 1));
      std::memcpy(Buffer, text.constData(), size_t(n) * 2);
      StoreAt<char16_t>(static_cast<char*>(Buffer) + size_t(n) * 2, 0);
      Size = n;
      return;
    }
    case dtDouble:
    case dtDateTime: {
      const double v = Value.ToDouble();
      CheckRoom(BufferSize, 8);
      StoreAt<double>(Buffer, v);
      Size = 8;
      return;
    }
    case dtCurrency: {
      const rtl::Currency v = Value.ToCurrency();
      CheckRoom(BufferSize, 8);
      StoreAt<int64_t>(Buffer, v.Value);
      Size = 8;
      return;
    }
    case dtDate: {
      const TimeStamp ts = ToTimeStamp(Value.ToDouble());
      if (ts.date < INT32_MIN || ts.date > INT32_MAX) rtl::VarOverflowError();
      CheckRoom(BufferSize, 4);
      StoreAt<int32_t>(Buffer, int32_t(ts.date));
      Size = 4;
      return;
    }
    case dtTime: {
      const TimeStamp ts = ToTimeStamp(Value.ToDateTime());
      CheckRoom(BufferSize, 4);
      // Only the time of day is kept; the day part of the value is dropped.
      StoreAt<int32_t>(Buffer, ts.time);
      Size = 4;
      return;
    }
    case dtFixed: {
      const TFixed v = VarToFixed(Value);
      CheckRoom(BufferSize, int(kFixedStoredSize));
      row_image::StoreFixed(Buffer, v);
      Size = int(kFixedStoredSize);
      return;
    }
    case dtCustomData: {
      // The pointer alone: the slot is counted when the record stores it.
      const rtl::Ref<rtl::IInterface> v = Value.ToInterface();
      CheckRoom(BufferSize, 8);
      // The local reference ends with this case, so the pointer in Buffer is good only while
      // something else, such as Value, holds the object.
      StoreAt<rtl::IInterface*>(Buffer, v.get());
      Size = 8;
      return;
    }
    default: RaiseVyxError(QStringLiteral("DataTypeUnsupported"));
  }
}

int32_t CompareData(TVyxDataType DataType, const void* Data1, const void* Data2, int Size1, int Size2,
                    TVyxCompareModes Modes) {
  switch (DataType) {
    // The subtraction relies on true being stored as 1, as VariantToData does.
    case dtBoolean: return int32_t(LoadAt<uint8_t>(Data1)) - int32_t(LoadAt<uint8_t>(Data2));
    case dtShort: return Order(LoadAt<int8_t>(Data1), LoadAt<int8_t>(Data2));
    case dtSmall: return Order(LoadAt<int16_t>(Data1), LoadAt<int16_t>(Data2));
    case dtInteger:
    case dtDate: return Order(LoadAt<int32_t>(Data1), LoadAt<int32_t>(Data2));
    case dtByte: return Order(LoadAt<uint8_t>(Data1), LoadAt<uint8_t>(Data2));
    case dtWord: return Order(LoadAt<uint16_t>(Data1), LoadAt<uint16_t>(Data2));
    case dtCardinal: return Order(LoadAt<uint32_t>(Data1), LoadAt<uint32_t>(Data2));
    case dtInt64:
    case dtUInt64:
    case dtCurrency: return Order(LoadAt<int64_t>(Data1), LoadAt<int64_t>(Data2));
    case dtDouble: {
      // A NaN has no order: it compares equal to anything.
      const double a = LoadAt<double>(Data1), b = LoadAt<double>(Data2);
      return a < b ? -1 : a > b ? 1 : 0;
    }
    case dtDateTime: return CompareDateTime(LoadAt<double>(Data1), LoadAt<double>(Data2), Modes.Contains(coPartial));
    // Drops the milliseconds so that times compare to the second, as DateTime values do: 43200200
    // and 43200900 are equal.
    case dtTime: return Order(LoadAt<int32_t>(Data1) / 1000, LoadAt<int32_t>(Data2) / 1000);
    case dtChar:
    case dtAnsiString:
    case dtMemoString: return CompareAnsi(Data1, Data2, Size1, Size2, Modes);
    case dtWideString: return CompareWide(Data1, Data2, Size1, Size2, Modes);
    case dtFixed: {
      return TFixed::Compare(row_image::LoadFixed(Data1), row_image::LoadFixed(Data2));
    }
    case dtCustomData: {
      // The two sides differ on null: a null first value has nothing to call and raises the error,
      // while a null second value is handed to CompareTo.
      auto* first = Data1 ? LoadAt<rtl::IInterface*>(Data1) : nullptr;
      auto* comparable = dynamic_cast<IVyxComparable*>(first);
      if (!comparable) RaiseVyxError(QStringLiteral("CannotCompareValue"));
      return comparable->CompareTo(Data2 ? LoadAt<rtl::IInterface*>(Data2) : nullptr);
    }
    default: RaiseVyxError(QStringLiteral("CannotCompareValue"));
  }
}

rtl::Ref<rtl::IInterface> InterfaceAt(const void* Data) {
  if (!Data) return rtl::Ref<rtl::IInterface>();
  return rtl::Ref<rtl::IInterface>(LoadAt<rtl::IInterface*>(Data));
}

// The slot must already hold a counted pointer or null, never uninitialised bytes, because its old
// content is released. The new reference is taken first so that storing the same object again
// cannot destroy it in between, and the slot is rewritten before the release so that code run by a
// destructor finds the new value. A null Value clears the slot.
void SetInterfaceAt(void* Slot, rtl::IInterface* Value) {
  if (Value) Value->AddRef();
  rtl::IInterface* old = LoadAt<rtl::IInterface*>(Slot);
  StoreAt<rtl::IInterface*>(Slot, Value);
  if (old) old->Release();
}

}  // namespace table
