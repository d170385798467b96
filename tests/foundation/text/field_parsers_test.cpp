/*
 * Checks the parsers of fixed-width packet fields with hand-written tables, then compares the
 * signed and fixed-point readers with a slower reference on 200000 random fields. The parsers
 * report a refused field through their result: the integer readers return the caller's default,
 * and AnsiToFixed sets decimals to -1 and returns 0. The reference functions answer nullopt for
 * the same refusals. A change to the field rules therefore has to be made in the tables and in the
 * reference alike.
 */
#include "foundation/text/field_parsers.h"

#include "vyx_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>

namespace foundation {

namespace {

int32_t IntOf(const std::string& S, int32_t Def = -99) {
  return AnsiToIntDef(S.data(), static_cast<int>(S.size()), Def);
}

}  // namespace

TEST(FieldParsers, AnsiToIntDefEdgeFields) {
  struct Case { const char* field; int32_t expect; };
  // Leading blanks, one sign and leading zeros are accepted; a trailing blank, a tab or a blank
  // after the sign is refused. Zeros do not count towards the range, so a long run of them before
  // 2147483647 still gives that value.
  const Case cases[] = {
      {"  -0042", -42},          {"+7", 7},
      {"2147483647", 2147483647}, {"2147483648", -99},
      {"-2147483648", std::numeric_limits<int32_t>::min()},
      {"-2147483649", -99},      {"12 ", -99},
      {"    ", -99},             {"-", -99},
      {"+", -99},                {"0000", 0},
      {"", -99},                 {"-0", 0},
      {"00000000002147483647", 2147483647},
      {"21474836470", -99},      {"99999999999", -99},
      {"1-2", -99},              {"--1", -99},
      {"- 5", -99},              {"\t5", -99},
      {"1.0", -99},              {"  12", 12},
  };
  for (const auto& c : cases) EXPECT_EQ(IntOf(c.field), c.expect) << '\'' << c.field << '\'';
}

TEST(FieldParsers, AnsiToIntDefReadsOnlyLenCharacters) {
  // A field in the middle of a packet: the next field's digits must not be read.
  const char packet[] = "  42777";
  EXPECT_EQ(AnsiToIntDef(packet, 4, -1), 42);
  EXPECT_EQ(AnsiToIntDef(packet, 0, -1), -1);
  EXPECT_EQ(AnsiToIntDef(packet, -3, -1), -1);
}

TEST(FieldParsers, AnsiToUIntDefEdgeFields) {
  struct Case { const char* field; uint32_t expect; };
  // 4294967300 is 2^32 + 4: a sum that wrapped in 32 bits would give 4 instead of the default 7.
  const Case cases[] = {
      {"4294967295", 4294967295u}, {"4294967296", 7u},  {"4294967300", 7u},
      {"-1", 7u},                  {"+12", 12u},         {"  0", 0u},
      {"", 7u},                    {"+", 7u},            {"42949672950", 7u},
      {"000004294967295", 4294967295u},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AnsiToUIntDef(c.field, static_cast<int>(std::strlen(c.field)), 7u), c.expect)
        << '\'' << c.field << '\'';
}

TEST(FieldParsers, AnsiToFixedEdgeFields) {
  struct Case { std::string field; int64_t mantissa; int16_t decimals; };
  // The value is the mantissa divided by ten to the power of decimals: 123.45 is 12345 with 2.
  // Sixteen decimals are the limit, so seventeen ones after the point are refused although their
  // mantissa would fit in 64 bits.
  const Case cases[] = {
      {" 123.45", 12345, 2},
      {"-0.5", -5, 1},
      {".5", 5, 1},
      {"5.", 5, 0},
      {"42", 42, 0},
      {"+0042.10", 4210, 2},
      {"1.2.3", 0, -1},
      {"1,5", 0, -1},
      {"12 ", 0, -1},
      {"", 0, -1},
      {"   ", 0, -1},
      {"-", 0, -1},
      {"0." + std::string(17, '1'), 0, -1},
      {"0." + std::string(16, '1'), 1111111111111111, 16},
      // The largest mantissas fit; one more digit would wrap, and is refused.
      {"9223372036854775807", std::numeric_limits<int64_t>::max(), 0},
      {"-9223372036854775808", std::numeric_limits<int64_t>::min(), 0},
      {"9223372036854775808", 0, -1},
      {"-9223372036854775809", 0, -1},
      {"99999999999999999999", 0, -1},
      {"0000000000000000000000001.5", 15, 1},
  };
  for (const auto& c : cases) {
    // 99 is no expected result, so the check also shows that the parser writes decimals on
    // refusal.
    int16_t decimals = 99;
    const int64_t m = AnsiToFixed(c.field.data(), static_cast<int>(c.field.size()), decimals);
    EXPECT_EQ(m, c.mantissa) << '\'' << c.field << '\'';
    EXPECT_EQ(decimals, c.decimals) << '\'' << c.field << '\'';
  }
}

TEST(FieldParsers, IsZeroText) {
  struct Case { const char16_t* text; bool zero; };
  const Case cases[] = {
      {u" -0.00", true}, {u"0,000", true}, {u"", true},    {u"0.01", false},
      {u"--0", false},   {u"+", true},     {u"0 0", true}, {u"0x", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsZeroText(QString::fromUtf16(c.text)), c.zero) << QString::fromUtf16(c.text).toStdString();
}

TEST(FieldParsers, ByteSwap32ReversesTheBytes) {
  const unsigned char in[4] = {1, 2, 3, 4};
  uint32_t v;
  // Copying through memory makes the expected order the same on little-endian and big-endian
  // machines.
  std::memcpy(&v, in, 4);
  const uint32_t swapped = ByteSwap32(v);
  unsigned char out[4];
  std::memcpy(out, &swapped, 4);
  EXPECT_EQ(out[0], 4);
  EXPECT_EQ(out[1], 3);
  EXPECT_EQ(out[2], 2);
  EXPECT_EQ(out[3], 1);
}

namespace {

// Reference reading of a field, written from the field rules with the
// standard parser doing the digits.
std::optional<int32_t> ReferenceInt(const std::string& Field) {
  size_t i = Field.find_first_not_of(' ');
  if (i == std::string::npos) return std::nullopt;
  std::string body = Field.substr(i);
  const bool negative = body[0] == '-';
  if (body[0] == '+' || body[0] == '-') body.erase(0, 1);
  if (body.empty() || body.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  // For zeros alone the search gives npos, and the minimum then leaves the last one: 0000 becomes
  // 0 and 0042 becomes 42.
  body.erase(0, std::min(body.find_first_not_of('0'), body.size() - 1));
  // Ten digits are enough for any 32-bit value and cannot overflow the 64-bit v, so the result of
  // from_chars needs no check.
  if (body.size() > 10) return std::nullopt;
  int64_t v = 0;
  std::from_chars(body.data(), body.data() + body.size(), v);
  if (negative) v = -v;
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(v);
}

std::optional<std::pair<int64_t, int16_t>> ReferenceFixed(const std::string& Field) {
  size_t i = Field.find_first_not_of(' ');
  if (i == std::string::npos) return std::nullopt;
  std::string body = Field.substr(i);
  bool negative = false;
  if (body[0] == '+' || body[0] == '-') {
    negative = body[0] == '-';
    body.erase(0, 1);
  }
  if (body.empty()) return std::nullopt;
  const size_t point = body.find('.');
  int16_t decimals = 0;
  std::string digits = body;
  if (point != std::string::npos) {
    // Counts the characters after the first point: 5. gives 0 and .5 gives 1. A second point stays
    // in digits and fails the digit check below.
    decimals = static_cast<int16_t>(body.size() - point - 1);
    digits.erase(point, 1);
  }
  if (decimals > 16 || digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  __int128 m = 0;
  for (char c : digits) {
    m = m * 10 + (c - '0');
    // 2^63 itself must pass here, as it is the magnitude of the smallest int64_t; the range check
    // after the sign refuses it for a positive field. Testing at each digit keeps m far below the
    // 128-bit limit.
    if (m > (static_cast<__int128>(1) << 63)) return std::nullopt;
  }
  if (negative) m = -m;
  if (m > std::numeric_limits<int64_t>::max() || m < std::numeric_limits<int64_t>::min()) return std::nullopt;
  return std::make_pair(static_cast<int64_t>(m), decimals);
}

std::string RandomField(std::mt19937_64& Rng) {
  static const char alphabet[] = "0123456789 -+.,x";
  std::uniform_int_distribution<int> length(0, 22), pick(0, 100);
  std::string s;
  const int n = length(Rng);
  for (int i = 0; i < n; ++i) {
    // p runs from 0 to 100. Values 90 to 95 pick the six characters that are not digits, for
    // example 90 % 16 = 10 for the blank; the others give a digit.
    const int p = pick(Rng);
    // Mostly digits, so that many fields are valid and reach the range checks.
    s += p < 80 ? static_cast<char>('0' + p % 10) : alphabet[p % (sizeof alphabet - 1)];
  }
  if (pick(Rng) < 30) s.insert(0, std::string(pick(Rng) % 4, ' '));
  if (pick(Rng) < 20) s.insert(s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '), "-");
  return s;
}

}  // namespace

TEST(FieldParsers, RandomFieldsAgreeWithReferenceParse) {
  // The fixed seed repeats the same fields in each run with the same standard library, so a
  // failure can be reproduced.
  std::mt19937_64 rng(20240611);
  for (int n = 0; n < 200000; ++n) {
    const std::string field = RandomField(rng);
    const int len = static_cast<int>(field.size());

    const auto ref = ReferenceInt(field);
    ASSERT_EQ(AnsiToIntDef(field.data(), len, 123456789), ref.value_or(123456789)) << '\'' << field << '\'';

    int16_t decimals = 0;
    const int64_t m = AnsiToFixed(field.data(), len, decimals);
    const auto fixed = ReferenceFixed(field);
    if (fixed) {
      ASSERT_EQ(m, fixed->first) << '\'' << field << '\'';
      ASSERT_EQ(decimals, fixed->second) << '\'' << field << '\'';
    } else {
      ASSERT_EQ(decimals, -1) << '\'' << field << '\'';
      ASSERT_EQ(m, 0) << '\'' << field << '\'';
    }
  }
}

}  // namespace foundation
