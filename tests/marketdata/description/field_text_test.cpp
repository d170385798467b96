/*
 * Checks how field values become the fixed-width text of a request and how they are shown to a
 * user. FormatValue must give text of exactly the field's size or refuse with an EZynError, while
 * LookupValue gives display text or a number. The free helpers for padding, rounding, bit strings
 * and finding parameters are tested by themselves. Field tests load a small interface, mostly
 * through OneField, since a field is reached only through its interface and message.
 */
#include "marketdata/description/field_text.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <optional>

#include "marketdata/decoding/field_readers.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/message.h"
#include "marketdata/library/zyn_error.h"
#include "rtl/date_time.h"
#include "support/description_builder.h"
#include "table/fixed/fixed.h"
#include "table/params.h"

using marketdata::EZynError;
using sim::FieldType;

namespace {

// Made by casting raw numbers, so they have to stay equal to the codes the loader reads as a bit
// string, a Boolean and a date with time.
constexpr FieldType kBitStr = static_cast<FieldType>(7);
constexpr FieldType kBoolean = static_cast<FieldType>(8);
constexpr FieldType kDateTime = static_cast<FieldType>(9);

// One transaction "ORDER" whose only input field "PRICE" has the given shape.
struct OneField {
  // Goes through a full load instead of creating a field directly, so the field knows its message
  // and refusals can name it as ORDER.PRICE.
  OneField(FieldType Type, int Size, int Decimals) {
    sim::InterfaceDef d;
    d.Transactions.push_back(mdtest::Transaction("ORDER", {mdtest::Field("PRICE", Type, Size, 0, Decimals)}));
    fIface = mdtest::Load(d, 3);
  }
  // The interface owns the field, so the pointer is good only while this OneField exists.
  marketdata::TZarelField* Field() const { return fIface->Transactions()->GetMessage(0)->Input()->GetField(0); }
  std::unique_ptr<marketdata::TZarelIface> fIface;
};

// Exactly one of text and error is set in a row, and the test chooses its branch by text alone.
struct FormatCase {
  FieldType type;
  int size;
  int decimals;  // the field's own
  rtl::Variant value;
  // -1 stands for unknown. A Float field then has no decimals to scale by and refuses every
  // number, even 0; the other types do not need it.
  int securityDecimals;
  const char* text;   // nullptr when refused
  const char* error;  // a part of the message when refused
};

rtl::Variant Date(int Y, int M, int D) { return rtl::Variant::FromDate(rtl::EncodeDate(Y, M, D)); }
rtl::Variant Time(int H, int N, int S) { return rtl::Variant::FromDate(rtl::EncodeTime(H, N, S, 0)); }

TEST(FieldFormatValue, EveryTypeGivesExactlySizeCharactersOrARefusal) {
  const FormatCase cases[] = {
      {FieldType::Fixed, 8, 2, 12.5, -1, "00001250", nullptr},
      {FieldType::Fixed, 8, 2, -12.5, -1, "-0001250", nullptr},
      {FieldType::Fixed, 8, 2, 12.345, -1, "00001235", nullptr},
      {FieldType::Fixed, 8, 2, -12.345, -1, "-0001235", nullptr},
      {FieldType::Fixed, 8, 2, 12.344, -1, "00001234", nullptr},
      {FieldType::Fixed, 8, 2, rtl::Variant(table::MakeFixed(12345, 3)), -1, "00001235", nullptr},
      {FieldType::Fixed, 8, 2, rtl::Variant(int64_t(7)), -1, "00000700", nullptr},
      {FieldType::Fixed, 8, 2, rtl::Currency::FromScaled(125000), -1, "00001250", nullptr},
      {FieldType::Fixed, 8, 2, QStringLiteral("12.5"), -1, "00001250", nullptr},
      {FieldType::Fixed, 8, 2, 1234567.5, -1, nullptr, "Too long value for ORDER.PRICE(8) parameter: 9"},
      {FieldType::Fixed, 8, 0, 0.5, -1, "00000001", nullptr},
      {FieldType::Integer, 5, 0, -7, -1, "-0007", nullptr},
      {FieldType::Integer, 5, 0, 42, -1, "00042", nullptr},
      {FieldType::Integer, 5, 0, 123456, -1, nullptr, "Too long value for ORDER.PRICE(5) parameter: 6"},
      {FieldType::Integer, 5, 0, 2.5, -1, "00003", nullptr},  // the number text rounds before the fit
      {FieldType::Float, 10, 0, 12.5, -1, nullptr,
       "Unable to format float value for PRICE field in ORDER request, cos SECBOARD, SECCODE pair is not specified"},
      {FieldType::Float, 10, 0, 0, -1, nullptr, "Unable to format float value"},
      {FieldType::Float, 10, 0, 12.5, 3, "0000012500", nullptr},
      {FieldType::Float, 10, 0, 12.3456, 2, "0000001235", nullptr},
      {FieldType::Float, 10, 0, -0.01, 2, "-000000001", nullptr},
      {FieldType::FloatPoint, 8, 0, 12.5, -1, "000012.5", nullptr},
      {FieldType::FloatPoint, 8, 0, -12.5, -1, "-00012.5", nullptr},
      {FieldType::FloatPoint, 8, 0, 3, -1, "00000003", nullptr},
      {FieldType::FloatPoint, 8, 0, rtl::Currency::FromScaled(-5), -1, "-00.0005", nullptr},
      {FieldType::FloatPoint, 4, 0, 123.25, -1, nullptr, "Too long value for ORDER.PRICE(4) parameter: 6"},
      {kBitStr, 4, 0, 5, -1, "1010", nullptr},
      {kBitStr, 6, 0, 0x21, -1, "100001", nullptr},
      {FieldType::Date, 8, 0, Date(2024, 1, 2), -1, "20240102", nullptr},
      {FieldType::Date, 10, 0, Date(987, 12, 31), -1, "09871231  ", nullptr},
      {FieldType::Time, 6, 0, Time(9, 5, 7), -1, "090507", nullptr},
      {FieldType::Time, 6, 0, QStringLiteral("C"), -1, "C     ", nullptr},
      {FieldType::Time, 6, 0, QStringLiteral("U"), -1, "U     ", nullptr},
      {FieldType::Time, 6, 0, QStringLiteral("C12"), -1, "C12   ", nullptr},
      {FieldType::Char, 6, 0, QStringLiteral("ab"), -1, "ab    ", nullptr},
      {FieldType::Char, 6, 0, QStringLiteral("  x"), -1, "  x   ", nullptr},
      {FieldType::Char, 3, 0, QStringLiteral("abcd"), -1, nullptr, "Too long value for ORDER.PRICE(3) parameter: 4"},
      {FieldType::Char, 6, 0, rtl::Variant::Null(), -1, "      ", nullptr},
      {FieldType::Char, 6, 0, rtl::Variant(), -1, "      ", nullptr},
      {FieldType::Fixed, 6, 2, rtl::Variant::Null(), -1, "      ", nullptr},
      {FieldType::Float, 6, 2, rtl::Variant::Null(), -1, "      ", nullptr},
      {kBoolean, 1, 0, true, -1, "Y", nullptr},
      {kBoolean, 1, 0, false, -1, "N", nullptr},
      {kDateTime, 4, 0, QStringLiteral("x"), -1, "x   ", nullptr},
  };
  // The rows have no names, so the trace gives their position, counted from 0.
  int row = 0;
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << row++);
    OneField f(c.type, c.size, c.decimals);
    if (c.text) {
      EXPECT_EQ(f.Field()->FormatValue(c.value, c.securityDecimals), QString::fromUtf8(c.text));
      continue;
    }
    try {
      f.Field()->FormatValue(c.value, c.securityDecimals);
      ADD_FAILURE() << "not refused";
    } catch (const EZynError& e) {
      // Rows give only a part of the message, because some cases repeat a refusal whose full text
      // another row already holds.
      EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.error))) << e.Message().toStdString();
      EXPECT_EQ(e.Source(), QStringLiteral("TZarelField.FormatValue"));
    }
  }
}

// Size counts one byte a character, so a character that has no byte must be refused rather than
// replaced.
TEST(FieldFormatValue, RefusesWhatTheCodePageCannotCarry) {
  OneField f(FieldType::Char, 8, 0);
  // Cyrillic fits the code page: one byte a character.
  EXPECT_EQ(f.Field()->FormatValue(QStringLiteral(u"Сбер"), -1), QStringLiteral(u"Сбер    "));
  // Three kinds: a letter outside the code page, a zero character inside the text, and a character
  // that takes two UTF-16 units.
  for (const QString& bad : {QStringLiteral(u"a\u4E2Db"), QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")),
                             QStringLiteral(u"\U0001F600")}) {
    try {
      f.Field()->FormatValue(bad, -1);
      ADD_FAILURE() << "not refused";
    } catch (const EZynError& e) {
      EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Value for ORDER.PRICE parameter holds a character")))
          << e.Message().toStdString();
    }
  }
}

// Extra decimals are cut, not rounded: "12.999" with 2 gives 1299. A comma works as the decimal
// point, so "-1,5" with 3 gives "-01500". Text too long for the width comes back whole, as
// "123456" does for 4, so the caller has to check the length.
TEST(PadNumberText, CutsTheFractionAndPadsAfterTheSign) {
  struct {
    const char* text;
    int width, decimals;
    const char* padded;
  } cases[] = {
      {"12.5", 8, 2, "00001250"},   {"12.999", 8, 2, "00001299"}, {"-1,5", 6, 3, "-01500"}, {"7", 4, 1, "0070"},
      {"123456", 4, 0, "123456"},   {"-3", 2, 0, "-3"},           {"", 3, 0, "000"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(marketdata::PadNumberText(QString::fromUtf8(c.text), c.width, c.decimals), QString::fromUtf8(c.padded))
        << c.text;
}

TEST(NumberText, RoundsHalfAwayFromZeroWithoutGrouping) {
  EXPECT_EQ(marketdata::NumberText(1234567.125, 2), QStringLiteral("1234567.13"));
  EXPECT_EQ(marketdata::NumberText(-2.5, 0), QStringLiteral("-3"));
  EXPECT_EQ(marketdata::NumberText(2.675, 2), QStringLiteral("2.68"));  // its shortest text, not its binary value
  // A whole number gets no fraction, even when 2 decimals are asked for.
  EXPECT_EQ(marketdata::NumberText(int64_t(-9000000000), 2), QStringLiteral("-9000000000"));
  // With -1 the value's own scale decides: 15 ten-thousandths print as 0.0015, and the fixed 150
  // with 2 decimals keeps its last zero.
  EXPECT_EQ(marketdata::NumberText(rtl::Currency::FromScaled(15), -1), QStringLiteral("0.0015"));
  EXPECT_EQ(marketdata::NumberText(rtl::Variant(table::MakeFixed(150, 2)), -1), QStringLiteral("1.50"));
}

TEST(BitsText, BothOrdersOfTheSameBits) {
  EXPECT_EQ(marketdata::BitsToText(5, 4), QStringLiteral("1010"));
  // Bit 63 is the sign bit and sits at position 63. Position 64 lies past the integer and must
  // read as 0, so the three characters from 62 on are "010".
  EXPECT_EQ(marketdata::BitsToText(int64_t(1) << 63, 65).mid(62), QStringLiteral("010"));
  // Read lowest bit first, "1010" is 1 + 4 = 5; the next line reads the same text highest first
  // and gets 8 + 2 = 10.
  EXPECT_EQ(marketdata::TextToBitsLsbFirst("1010", 4), 5);
  EXPECT_EQ(marketdata::TextToBitsMsbFirst(QStringLiteral("1010"), 4), 10);
  // Missing characters count as 0 and the text fills from the high end, so a lone "1" in four
  // places is 8.
  EXPECT_EQ(marketdata::TextToBitsMsbFirst(QStringLiteral("1"), 4), 8);
  EXPECT_EQ(marketdata::TextToBitsMsbFirst(QString(64, QLatin1Char('1')), 64), -1);
  // Round trip over the full 64 bits; -2 covers the sign bit, with only the lowest bit clear.
  for (int64_t v : {int64_t(0), int64_t(1), int64_t(0x5A5A), int64_t(-2)}) {
    const QByteArray text = marketdata::BitsToText(v, 64).toLatin1();
    EXPECT_EQ(marketdata::TextToBitsLsbFirst(text.constData(), 64), v);
  }
}

// A parameter is found by its alias, which is the name itself until one is set. Once QTY has the
// alias QUANTITY, the old name no longer finds it. A null list finds nothing.
TEST(FindParam, MatchesTheAliasCaseSensitively) {
  table::TVyxParams params;
  table::TVyxParam* price = params.Add(QStringLiteral("PRICE"), 1);
  table::TVyxParam* aliased = params.Add(QStringLiteral("QTY"), 2);
  aliased->SetAlias(QStringLiteral("QUANTITY"));
  EXPECT_EQ(marketdata::FindParam(&params, QStringLiteral("PRICE")), price);
  EXPECT_EQ(marketdata::FindParam(&params, QStringLiteral("price")), nullptr);
  EXPECT_EQ(marketdata::FindParam(&params, QStringLiteral("QUANTITY")), aliased);
  EXPECT_EQ(marketdata::FindParam(&params, QStringLiteral("QTY")), nullptr);
  EXPECT_EQ(marketdata::FindParam(nullptr, QStringLiteral("PRICE")), nullptr);

  OneField f(FieldType::Fixed, 8, 2);
  EXPECT_EQ(marketdata::FindFieldParam(&params, f.Field(), false), price);
  marketdata::TZarelFieldFlags flags = f.Field()->Flags();
  // The flags are a copy, so they have to be set back on the field to take effect.
  flags.Include(marketdata::mffDisabled);
  f.Field()->SetFlags(flags);
  // The parameter is still in the list; the disabled field hides it unless the last argument is
  // true.
  EXPECT_EQ(marketdata::FindFieldParam(&params, f.Field(), false), nullptr);
  EXPECT_EQ(marketdata::FindFieldParam(&params, f.Field(), true), price);
}

}  // namespace

namespace {

// For display, time markers become words, a permission text becomes a number, and numbers are
// formatted with decimals.
TEST(FieldLookupValue, ShowsMarkersPermissionsAndNumbers) {
  {
    OneField f(FieldType::Time, 6, 0);
    EXPECT_EQ(f.Field()->LookupValue(QStringLiteral("C"), 0).ToString(), QStringLiteral("Current + 3 sec."));
    EXPECT_EQ(f.Field()->LookupValue(QStringLiteral("C1"), 0).ToString(), QStringLiteral("Confirmation required"));
    EXPECT_EQ(f.Field()->LookupValue(QStringLiteral("U"), 0).ToString(), QStringLiteral("Not specified"));
    EXPECT_EQ(f.Field()->LookupValue(rtl::Variant::Null(), 0).ToString(), QString());
  }
  {
    sim::InterfaceDef d;
    d.Transactions.push_back(mdtest::Transaction("USERS", {mdtest::Field("Permission", FieldType::Char, 4)}));
    auto iface = mdtest::Load(d, 3);
    marketdata::TZarelField* field = iface->Transactions()->GetMessage(0)->Input()->GetField(0);
    // Read highest bit first, so "1010" is 10. The same text in ORDER.PRICE below, also four
    // characters wide, stays text.
    EXPECT_EQ(field->LookupValue(QStringLiteral("1010"), 0).ToInt64(), 10);
  }
  {
    OneField f(FieldType::Char, 4, 0);
    EXPECT_EQ(f.Field()->LookupValue(QStringLiteral("1010"), 0).ToString(), QStringLiteral("1010"));
  }
  {
    // A float field without its own precision takes the security's decimals.
    OneField f(FieldType::Float, 10, 0);
    // Thousands are grouped here, unlike in the text FormatValue makes for a request.
    EXPECT_EQ(f.Field()->LookupValue(1234.5, 2).ToString(), QStringLiteral("1,234.50"));
    // A text that is no number is shown as it came.
    EXPECT_EQ(f.Field()->LookupValue(QStringLiteral("n/a"), 2).ToString(), QStringLiteral("n/a"));
  }
  {
    OneField f(FieldType::Fixed, 8, 2);
    // The field's own 2 decimals are enough, so -1 is accepted; 12.345 rounds up to 12.35.
    EXPECT_EQ(f.Field()->LookupValue(rtl::Variant(table::MakeFixed(12345, 3)), -1).ToString(), QStringLiteral("12.35"));
  }
}

}  // namespace
