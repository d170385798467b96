/*
 * Checks how variants become the raw bytes of a cell, how the bytes become variants again, and how
 * two cells compare. The table-driven tests share one path: Stored writes a variant through
 * VariantToData, and the resulting bytes then go into DataToVariant or CompareData, so the layout
 * is pinned before anything relies on it. Lengths are in bytes except for wide text, where they
 * are in characters, and callers convert between the two. Interface cells stand apart, since such
 * a cell holds a counted reference that SetInterfaceAt has to set and clear.
 */
#include "table/data_types.h"

#include "rtl/date_time.h"
#include "rtl/exceptions.h"
#include "table/error.h"
#include "table/fixed/fixed_variant.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace table;

using rtl::Variant;

namespace {

// Catches E and its descendants; another exception type escapes and fails the calling test, so
// comparing the message also checks the class. A call that raises nothing yields a marker text
// that matches none of the expected messages.
template <class E, class F>
QString RaisedMessageOf(F&& f) {
  try {
    f();
  } catch (const E& e) {
    return e.Message();
  }
  return QStringLiteral("<nothing raised>");
}

// Fills the buffer with 0x55 first, so a byte that the conversion leaves unwritten shows up as
// 0x55 instead of passing as a zero. bufferSize is what VariantToData is told it may use and must
// not exceed the 64 bytes of the local array.
QByteArray Stored(TVyxDataType type, const Variant& value, int bufferSize = 64) {
  char buffer[64];
  std::memset(buffer, 0x55, sizeof buffer);
  int size = -7;
  VariantToData(type, value, buffer, size, bufferSize);
  return QByteArray(buffer, type == dtWideString ? size * 2 : size);  // wide text counts characters
}

TVyxCompareModes Modes(bool noCase, bool partial) {
  TVyxCompareModes m;
  if (noCase) m.Include(coNoCase);
  if (partial) m.Include(coPartial);
  return m;
}

// Days are the whole part and the time of day is the fraction, so adding or subtracting 1 moves
// the result by exactly one day at the same hour.
double At(int h, int m, int s, int ms) { return rtl::EncodeDate(2024, 3, 15) + rtl::EncodeTime(h, m, s, ms); }

// Has a reference count but no IVyxComparable, which makes it the value that CompareData must
// refuse.
class Counted : public rtl::RefCounted {};

// Orders by plain subtraction, so ticket 1 against ticket 2 gives -1. Other has to be a Ticket as
// well, because the cast result is used without a check.
class Ticket : public rtl::RefCounted, public IVyxComparable {
public:
  explicit Ticket(int n) : n_(n) {}
  int32_t CompareTo(rtl::IInterface* Other) override { return n_ - dynamic_cast<Ticket*>(Other)->n_; }
  bool Matches(rtl::IInterface* Other, bool) override { return CompareTo(Other) == 0; }

private:
  int n_;
};

}  // namespace

// The name and size tables are indexed by the enumerator itself, so inserting or reordering a type
// would shift both; the numeric codes are pinned for that reason. Size 0 appears for the
// variable-length texts and for the types that have no conversion, while Fixed takes 10 bytes: 8
// for the value and 2 for the scale.
TEST(DataTypes, TwentyTwoTypesInOrderWithTextsAndSizes) {
  struct Case { TVyxDataType type; int code; const char* name; int size; };
  const Case cases[] = {
      {dtUnknown, 0, "Unknown", 0},          {dtShort, 2, "Short (Int8)", 1},
      {dtCardinal, 8, "Cardinal (UInt32)", 4}, {dtChar, 10, "Char", 1},
      {dtDate, 14, "Date", 4},               {dtAnsiString, 16, "AnsiString", 0},
      {dtWideString, 17, "WideString", 0},   {dtExtended, 18, "Extended", 0},
      {dtFixed, 20, "Fixed", 10},            {dtCustomData, 21, "CustomData", 8},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(int(c.type), c.code);
    EXPECT_STREQ(VyxTypeNames[c.type], c.name);
    EXPECT_EQ(DataSizeMap[c.type], c.size) << c.name;
  }
  EXPECT_EQ(kVyxDataTypeCount, 22);
  EXPECT_EQ(DefaultVariableLength, 32);
}

TEST(DataTypes, StoredFormsAndTheirVariantsBack) {
  struct Case {
    TVyxDataType type;
    Variant in;
    QByteArray bytes;
    // The kind read back can differ from the kind written: a plain int -5 stored as dtShort
    // returns as varShortInt, and dtUInt64 returns as the signed varInt64.
    rtl::VarType backKind;
    Variant back;
  };
  // Numbers are stored low byte first and cut to the width of the type: 0x1FFFFFFFE as dtCardinal
  // keeps FE FF FF FF, which reads back as 0xFFFFFFFE. Currency is kept as its scaled integer,
  // 125000 being 0x1E848 and thus 48 E8 01. Narrow text takes one byte per Cyrillic letter, wide
  // text two, so "Ая" becomes 10 04 4F 04. Byte strings with embedded zeros need their explicit
  // length, or they would end at the first zero.
  const Case cases[] = {
      {dtBoolean, Variant(true), QByteArray("\x01", 1), rtl::varBoolean, Variant(true)},
      {dtShort, Variant(-5), QByteArray("\xFB", 1), rtl::varShortInt, Variant(int8_t(-5))},
      {dtSmall, Variant(-5), QByteArray("\xFB\xFF", 2), rtl::varSmallint, Variant(int16_t(-5))},
      {dtInteger, Variant(-2), QByteArray("\xFE\xFF\xFF\xFF", 4), rtl::varInteger, Variant(-2)},
      {dtByte, Variant(200), QByteArray("\xC8", 1), rtl::varByte, Variant(uint8_t(200))},
      {dtWord, Variant(65535), QByteArray("\xFF\xFF", 2), rtl::varWord, Variant(uint16_t(65535))},
      {dtCardinal, Variant(int64_t(0x1FFFFFFFE)), QByteArray("\xFE\xFF\xFF\xFF", 4), rtl::varLongWord,
       Variant(uint32_t(0xFFFFFFFE))},
      {dtInt64, Variant(int64_t(-1)), QByteArray(8, '\xFF'), rtl::varInt64, Variant(int64_t(-1))},
      {dtUInt64, Variant(std::numeric_limits<int64_t>::min()), QByteArray("\0\0\0\0\0\0\0\x80", 8), rtl::varInt64,
       Variant(std::numeric_limits<int64_t>::min())},
      {dtCurrency, Variant(rtl::Currency::FromScaled(125000)), QByteArray("\x48\xE8\x01\0\0\0\0\0", 8),
       rtl::varCurrency, Variant(rtl::Currency::FromScaled(125000))},
      {dtChar, Variant(QStringLiteral("Ж")), QByteArray("\xC6", 1), rtl::varUString, Variant(QStringLiteral("Ж"))},
      {dtAnsiString, Variant(QStringLiteral("Цена")), QByteArray("\xD6\xE5\xED\xE0"), rtl::varUString,
       Variant(QStringLiteral("Цена"))},
      {dtMemoString, Variant(QByteArray("\xE0")), QByteArray("\xE0"), rtl::varUString, Variant(QStringLiteral("а"))},
      {dtWideString, Variant(QStringLiteral("Ая")), QByteArray("\x10\x04\x4F\x04", 4), rtl::varOleStr,
       Variant::FromWideString(QStringLiteral("Ая"))},
      {dtDate, Variant::FromDate(rtl::EncodeDate(1899, 12, 31) + 0.75), QByteArray("\x5B\x95\x0A\0", 4), rtl::varDate,
       Variant::FromDate(1.0)},  // day 693595; the time of day is dropped
      {dtTime, Variant::FromDate(At(10, 0, 0, 100)), QByteArray("\x64\x51\x25\x02", 4), rtl::varDate,
       Variant::FromDate(rtl::EncodeTime(10, 0, 0, 100))},  // 36000100 ms
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(VyxTypeNames[c.type]);
    const QByteArray bytes = Stored(c.type, c.in);
    EXPECT_EQ(bytes, c.bytes);
    // DataToVariant expects characters for wide text, so the 4 bytes of "Ая" are passed as length
    // 2.
    const Variant back = DataToVariant(c.type, bytes.constData(), c.type == dtWideString ? bytes.size() / 2 : bytes.size());
    EXPECT_EQ(back.Type(), c.backKind);
    EXPECT_TRUE(rtl::VarSameValue(back, c.back)) << back.ToString().toStdString();
  }
}

TEST(DataTypes, DoubleDateTimeAndFixedRoundTrip) {
  for (TVyxDataType type : {dtDouble, dtDateTime}) {
    const QByteArray bytes = Stored(type, Variant(At(10, 0, 0, 100)));
    ASSERT_EQ(bytes.size(), 8);
    const Variant back = DataToVariant(type, bytes.constData(), 8);
    EXPECT_EQ(back.Type(), type == dtDouble ? rtl::varDouble : rtl::varDate);
    // Exact equality is right here, since the 8 bytes are the double itself and nothing is rounded
    // on the way.
    EXPECT_EQ(back.ToDouble(), At(10, 0, 0, 100));
  }
  // The value -12345 with scale 2 stands for -123.45; the unscaled integer fills the first 8 bytes
  // and the scale the last 2.
  const QByteArray fixed = Stored(dtFixed, Variant::FromCustom(table::VarFixedType(), table::TFixed{-12345, 2}));
  EXPECT_EQ(fixed, QByteArray("\xC7\xCF\xFF\xFF\xFF\xFF\xFF\xFF\x02\x00", 10));
  const Variant back = DataToVariant(dtFixed, fixed.constData(), 10);
  ASSERT_TRUE(table::VarIsFixed(back));
  EXPECT_EQ(back.CustomPayload<table::TFixed>().Value, -12345);
  EXPECT_EQ(back.CustomPayload<table::TFixed>().Scale, 2);
  // A plain integer is accepted for a fixed cell and gets scale 0.
  EXPECT_EQ(Stored(dtFixed, Variant(3)), QByteArray("\x03\0\0\0\0\0\0\0\0\0", 10));
}

TEST(DataTypes, CharWhoseFirstByteIsZeroIsEmptyWhateverItsSize) {
  // The literal holds four bytes, counting its closing zero, so size 4 stays inside it. The
  // leading zero decides the result even though A and B follow it.
  for (int size : {1, 4}) {
    const Variant v = DataToVariant(dtChar, "\0AB", size);
    EXPECT_EQ(v.Type(), rtl::varUString);
    EXPECT_TRUE(v.ToString().isEmpty());
  }
  EXPECT_EQ(DataToVariant(dtChar, "AB", 2).ToString(), QStringLiteral("AB"));
}

TEST(DataTypes, NullOrEmptyWritesNothing) {
  // Both kinds of absent value leave the buffer and the size as they were, so a caller has to
  // handle them before relying on either. The 3 and the x bytes are there to reveal a write.
  for (const Variant& v : {Variant(), Variant::Null()}) {
    char buffer[4] = {'x', 'x', 'x', 'x'};
    int size = 3;
    VariantToData(dtInteger, v, buffer, size, 4);
    EXPECT_EQ(size, 3);
    EXPECT_EQ(QByteArray(buffer, 4), QByteArray("xxxx"));
  }
}

TEST(DataTypes, TextIsTerminatedAndCutToTheBuffer) {
  char buffer[8];
  int size = 0;
  // The terminator takes part of the space but is not counted in size: 4 bytes hold "ABC" and a
  // zero, and the 8 bytes given to the wide text below hold three characters and a two-byte zero.
  VariantToData(dtAnsiString, Variant(QStringLiteral("ABCDEF")), buffer, size, 4);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(QByteArray(buffer, 4), QByteArray("ABC\0", 4));
  VariantToData(dtWideString, Variant(QStringLiteral("ABCDEF")), buffer, size, 8);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(QByteArray(buffer, 8), QByteArray("A\0B\0C\0\0\0", 8));
  EXPECT_EQ(Stored(dtAnsiString, Variant(QString())), QByteArray());
  // Text is shortened to fit, but a fixed-size value is not: a 4-byte integer offered 2 bytes
  // raises an assertion.
  EXPECT_THROW(VariantToData(dtInteger, Variant(1), buffer, size, 2), rtl::EAssertionFailed);
}

TEST(DataTypes, ErrorsOfTheConversions) {
  char buffer[16] = {};
  int size = 0;
  // Covers a type that has a name but no conversion (dtExtended) and codes past the last
  // enumerator, 22 and 255, so the functions must reject values outside the enumeration too.
  for (int code : {int(dtUnknown), int(dtExtended), 22, 255}) {
    const auto type = TVyxDataType(code);
    EXPECT_EQ(RaisedMessageOf<EVyxError>([&] { DataToVariant(type, buffer, 1); }), QStringLiteral("Unsupported datatype!!!"));
    EXPECT_EQ(RaisedMessageOf<EVyxError>([&] { VariantToData(type, Variant(1), buffer, size, 16); }),
              QStringLiteral("Unsupported datatype!!!"));
    EXPECT_EQ(RaisedMessageOf<EVyxError>([&] { CompareData(type, buffer, buffer, 1, 1, {}); }),
              QStringLiteral("Data type not supported in comparison"));
  }
  // The cast must fail before anything is written: the old bytes and the old size of 9 both have
  // to survive.
  std::memcpy(buffer, "keep", 4);
  size = 9;
  EXPECT_THROW(VariantToData(dtInteger, Variant(QStringLiteral("abc")), buffer, size, 16), rtl::EVariantTypeCastError);
  EXPECT_EQ(QByteArray(buffer, 4), QByteArray("keep"));
  EXPECT_EQ(size, 9);

  // A day holds 86400000 ms, so the last valid time is 86399999 and badTime lies one past it. Day
  // 0 lies below the range of valid dates.
  const int32_t badDay = 0, badTime = 86400000, negativeTime = -1;
  EXPECT_EQ(RaisedMessageOf<rtl::EConvertError>([&] { DataToVariant(dtDate, &badDay, 4); }),
            QStringLiteral("'0.0' is not a valid timestamp"));
  EXPECT_THROW(DataToVariant(dtTime, &badTime, 4), rtl::EConvertError);
  EXPECT_THROW(DataToVariant(dtTime, &negativeTime, 4), rtl::EConvertError);
  EXPECT_THROW(VariantToData(dtDate, Variant(1e300), buffer, size, 16), rtl::EVariantOverflowError);
}

TEST(DataTypes, CompareFixedSizeValues) {
  struct Case {
    TVyxDataType type;
    Variant a, b;
    TVyxCompareModes modes;
    int expect;
  };
  // A NaN is neither less nor greater than another number, so the comparison ends in 0 against 1.0
  // as well as against itself.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Date-times compare by whole seconds, cut rather than rounded: 10:00:00.900 equals 10:00:00.100
  // yet stays below 10:00:01. With coPartial the day alone counts, so 09:00 and 18:00 of one day
  // are equal. Unsigned bytes must not be read as signed, or 200 would become -56 and fall below
  // 100. Fixed values are brought to a common scale: 15 with scale 1 and 150 with scale 2 are both
  // 1.5.
  const Case cases[] = {
      {dtBoolean, Variant(true), Variant(false), {}, 1},
      {dtShort, Variant(-1), Variant(1), {}, -1},
      {dtByte, Variant(200), Variant(100), {}, 1},
      {dtSmall, Variant(-300), Variant(-300), {}, 0},
      {dtCardinal, Variant(int64_t(0xFFFFFFFF)), Variant(1), {}, 1},
      {dtInt64, Variant(int64_t(-5)), Variant(int64_t(7)), {}, -1},
      {dtUInt64, Variant(std::numeric_limits<int64_t>::min()), Variant(1), {}, -1},  // 2^63 reads as negative
      {dtCurrency, Variant(rtl::Currency::FromScaled(-1)), Variant(rtl::Currency::FromScaled(0)), {}, -1},
      {dtDouble, Variant(nan), Variant(nan), {}, 0},
      {dtDouble, Variant(nan), Variant(1.0), {}, 0},
      {dtDouble, Variant(2.5), Variant(1.0), {}, 1},
      {dtDateTime, Variant::FromDate(At(10, 0, 0, 100)), Variant::FromDate(At(10, 0, 0, 900)), {}, 0},
      {dtDateTime, Variant::FromDate(At(10, 0, 0, 900)), Variant::FromDate(At(10, 0, 1, 0)), {}, -1},
      {dtDateTime, Variant::FromDate(At(23, 0, 0, 0)), Variant::FromDate(At(1, 0, 0, 0) + 1), {}, -1},
      {dtDateTime, Variant::FromDate(At(9, 0, 0, 0)), Variant::FromDate(At(18, 0, 0, 0)), {coPartial}, 0},
      {dtDateTime, Variant::FromDate(At(9, 0, 0, 0)), Variant::FromDate(At(9, 0, 0, 0) - 1), {coPartial}, 1},
      {dtTime, Variant::FromDate(At(10, 0, 0, 100)), Variant::FromDate(At(10, 0, 0, 900)), {}, 0},
      {dtTime, Variant::FromDate(At(10, 0, 0, 900)), Variant::FromDate(At(10, 0, 1, 0)), {}, -1},
      {dtDate, Variant::FromDate(At(23, 0, 0, 0)), Variant::FromDate(At(1, 0, 0, 0)), {}, 0},
      {dtDate, Variant::FromDate(At(1, 0, 0, 0)), Variant::FromDate(At(1, 0, 0, 0) - 1), {}, 1},
      {dtFixed, Variant::FromCustom(table::VarFixedType(), table::TFixed{15, 1}),
       Variant::FromCustom(table::VarFixedType(), table::TFixed{150, 2}), {}, 0},
      {dtFixed, Variant::FromCustom(table::VarFixedType(), table::TFixed{-1, 0}),
       Variant::FromCustom(table::VarFixedType(), table::TFixed{1, 18}), {}, -1},
  };
  for (const auto& c : cases) {
    // Going through Stored means that the comparison sees what a cell really holds; two dtDate
    // values from one day are equal because the hour was dropped on writing.
    const QByteArray a = Stored(c.type, c.a), b = Stored(c.type, c.b);
    EXPECT_EQ(CompareData(c.type, a.constData(), b.constData(), a.size(), b.size(), c.modes), c.expect)
        << VyxTypeNames[c.type] << " " << c.a.ToString().toStdString() << " / " << c.b.ToString().toStdString();
  }
}

TEST(DataTypes, CompareText) {
  struct Case {
    TVyxDataType type;
    QString a, b;
    TVyxCompareModes modes;
    int expect;  // 2: any non-zero
  };
  // With coPartial a match needs the second text to be a prefix of the first, so the argument
  // order matters: "ABC" against "AB" gives 0, the reverse gives -1. Case folding differs by type,
  // as narrow text folds Cyrillic letters and wide text does not.
  const Case cases[] = {
      {dtAnsiString, "AB", "ABC", {}, -1},  // a length difference
      {dtAnsiString, "ABC", "AB", {}, 1},
      {dtAnsiString, "ABC", "AB", {coPartial}, 0},
      {dtAnsiString, "AB", "ABC", {coPartial}, -1},  // only a shorter second value is a prefix
      {dtAnsiString, "ABX", "AB", {coPartial}, 0},
      {dtAnsiString, "abc", "ABC", {}, 2},
      {dtAnsiString, "abc", "ABC", {coNoCase}, 0},
      {dtMemoString, QStringLiteral("цена"), QStringLiteral("ЦЕНА"), {coNoCase}, 0},
      {dtMemoString, QStringLiteral("цена"), QStringLiteral("ЦЕНА"), {}, 2},
      {dtMemoString, QStringLiteral("ЁЖИК"), QStringLiteral("ёж"), Modes(true, true), 0},
      {dtChar, QStringLiteral("я"), QStringLiteral("Я"), {coNoCase}, 0},
      {dtChar, QStringLiteral("я"), QStringLiteral("Я"), {}, 2},
      {dtChar, QStringLiteral("ё"), QStringLiteral("ж"), {}, -1},  // the locale's order, not the bytes'
      {dtChar, QStringLiteral("ж"), QStringLiteral("Ё"), {coNoCase}, 1},
      {dtWideString, "abc", "ABC", {coNoCase}, 0},
      {dtWideString, QStringLiteral("цена"), QStringLiteral("ЦЕНА"), {coNoCase}, 2},  // only a..z fold
      {dtWideString, "ABC", "AB", {coPartial}, 0},
      {dtWideString, "ABC", "ab", Modes(true, true), 0},
      {dtWideString, "ABC", "AB", {}, 2},
      {dtWideString, "AB", "AB", {}, 0},
  };
  for (const auto& c : cases) {
    const QByteArray a = Stored(c.type, Variant(c.a)), b = Stored(c.type, Variant(c.b));
    const int chars = c.type == dtWideString ? 2 : 1;
    // The stored texts stay zero-terminated, as rows keep them.
    const QByteArray za = a + QByteArray(chars, '\0'), zb = b + QByteArray(chars, '\0');
    // The lengths leave out the added terminator and are in characters: wide "ABC" has 6 stored
    // bytes and is passed as 3.
    const int r = CompareData(c.type, za.constData(), zb.constData(), int(a.size()) / chars, int(b.size()) / chars, c.modes);
    // An expected 2 is used where the sign of the result is not part of what the test fixes.
    if (c.expect == 2) EXPECT_NE(r, 0) << c.a.toStdString() << " / " << c.b.toStdString();
    else EXPECT_EQ(r, c.expect) << VyxTypeNames[c.type] << " " << c.a.toStdString() << " / " << c.b.toStdString();
  }
}

TEST(DataTypes, CustomDataComparesThroughItsComparableValue) {
  rtl::Ref<Ticket> one(new Ticket(1)), two(new Ticket(2));
  rtl::Ref<Counted> plain(new Counted);
  // The slots have to start as null, because SetInterfaceAt gives up whatever reference the slot
  // held before.
  rtl::IInterface* cells[3] = {};
  SetInterfaceAt(&cells[0], one.get());
  SetInterfaceAt(&cells[1], two.get());
  SetInterfaceAt(&cells[2], plain.get());
  EXPECT_LT(CompareData(dtCustomData, &cells[0], &cells[1], 8, 8, {}), 0);
  EXPECT_EQ(CompareData(dtCustomData, &cells[1], &cells[1], 8, 8, {}), 0);
  // The first operand has to be comparable; an object without that interface and an empty slot are
  // both refused rather than ordered.
  EXPECT_EQ(RaisedMessageOf<EVyxError>([&] { CompareData(dtCustomData, &cells[2], &cells[0], 8, 8, {}); }),
            QStringLiteral("Data type not supported in comparison"));
  rtl::IInterface* empty = nullptr;
  EXPECT_THROW(CompareData(dtCustomData, &empty, &cells[0], 8, 8, {}), EVyxError);

  const Variant v = DataToVariant(dtCustomData, &cells[0], 8);
  EXPECT_EQ(v.Type(), rtl::varUnknown);
  EXPECT_EQ(v.RawInterface(), static_cast<rtl::IInterface*>(one.get()));
  EXPECT_EQ(DataToVariant(dtCustomData, nullptr, 8).RawInterface(), nullptr);

  rtl::IInterface* stored = nullptr;
  int size = 0;
  VariantToData(dtCustomData, v, &stored, size, 8);
  EXPECT_EQ(size, 8);
  EXPECT_EQ(stored, static_cast<rtl::IInterface*>(one.get()));
  // The slots are raw pointers with no destructor, so their references must be given back by hand.
  for (auto*& slot : cells) SetInterfaceAt(&slot, nullptr);
}

TEST(DataTypes, InterfaceSlotsCountTheirReferences) {
  rtl::Ref<Counted> a(new Counted), b(new Counted);
  rtl::IInterface* slot = nullptr;
  SetInterfaceAt(&slot, a.get());
  // One reference belongs to the local Ref and one to the slot; replacing the slot's content later
  // must return a's count to 1.
  EXPECT_EQ(a->RefCount(), 2);
  EXPECT_EQ(InterfaceAt(&slot).get(), static_cast<rtl::IInterface*>(a.get()));
  SetInterfaceAt(&slot, b.get());
  EXPECT_EQ(a->RefCount(), 1);
  EXPECT_EQ(b->RefCount(), 2);
  SetInterfaceAt(&slot, slot);  // storing the same reference again keeps it alive
  EXPECT_EQ(b->RefCount(), 2);
  SetInterfaceAt(&slot, nullptr);
  EXPECT_EQ(b->RefCount(), 1);
  EXPECT_EQ(InterfaceAt(nullptr).get(), nullptr);
}

TEST(DataTypes, NumericTypesAreTheIntegersDoubleCurrencyAndFixed) {
  const std::vector<TVyxDataType> numeric = {dtShort, dtSmall,    dtInteger,  dtInt64, dtByte, dtWord,
                                             dtCardinal, dtUInt64, dtDouble, dtCurrency, dtFixed};
  // Walks through every type code, so a type that is wrongly counted as numeric fails as surely as
  // one that is left out.
  for (int t = 0; t < kVyxDataTypeCount; ++t) {
    const auto type = TVyxDataType(t);
    const bool expect = std::find(numeric.begin(), numeric.end(), type) != numeric.end();
    EXPECT_EQ(IsNumericType(type), expect) << VyxTypeNames[t];
  }
}
