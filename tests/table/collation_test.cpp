/*
 * Checks the ranking tables for single-byte text, the compare and search routines that read them,
 * the ordinal compares of UTF-16 text, and the way a memory stream rounds its capacity. The tables
 * come first because the later results rest on them: a routine's expected answer is often written
 * as a difference of two ranks. Most tests run a table of inputs with exact results, so magnitudes
 * and returned pointers count as well as signs. The stream tests depend on call order, since the
 * next rounding step is chosen from the capacity left by the call before.
 */
#include "table/collation.h"

#include "table/ansi_string_list.h"
#include "table/fast_memory_stream.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace table;

namespace {

// Reduces a rank difference to -1, 0 or 1, since its size depends on how the table was built.
int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// The letters of a run of bytes must rank in the order given.
void ExpectIncreasing(const std::vector<uint8_t>& bytes, const std::array<uint8_t, 256>& table, const char* what) {
  // Checking neighbours is enough, as strict order carries over the whole run. Two equal ranks
  // fail too.
  for (size_t i = 1; i < bytes.size(); ++i)
    EXPECT_LT(table[bytes[i - 1]], table[bytes[i]]) << what << ": byte " << int(bytes[i - 1]) << " before " << int(bytes[i]);
}

// Both ends are included. The counter is an int because a uint8_t would wrap from 255 to 0 and the
// loop up to 0xFF would not end.
std::vector<uint8_t> Range(int from, int to) {
  std::vector<uint8_t> out;
  for (int b = from; b <= to; ++b) out.push_back(uint8_t(b));
  return out;
}

}  // namespace

TEST(ByteOrder, TablesArePermutationsWithZeroFirstAndFoldCaseConsistently) {
  // Counts how often each rank occurs. With 256 bytes and 256 ranks, a count of one everywhere
  // means that no two bytes tie in ByteOrder.
  std::array<int, 256> seen{};
  for (int b = 0; b < 256; ++b) ++seen[ByteOrder[b]];
  for (int r = 0; r < 256; ++r) EXPECT_EQ(seen[r], 1) << "rank " << r;
  EXPECT_EQ(ByteOrder[0], 0);
  EXPECT_EQ(ByteUpper[0], 0);
  EXPECT_TRUE(ByteText[0].isEmpty());
  // Starts at 1 because byte 0 has an empty text, while the others have exactly one UTF-16 unit.
  for (int b = 1; b < 256; ++b) {
    EXPECT_EQ(ByteOrderNoCase[b], ByteOrder[ByteUpper[b]]) << b;
    // Folding a second time must change nothing, so a capital maps to itself.
    EXPECT_EQ(ByteUpper[ByteUpper[b]], ByteUpper[b]) << b;
    EXPECT_EQ(ByteText[b].size(), 1) << b;
  }
  EXPECT_EQ(AnsiCharText(0xC6), QStringLiteral("Ж"));
}

TEST(ByteOrder, LatinCyrillicAndDigitsKeepTheirAlphabeticalOrder) {
  ExpectIncreasing(Range('0', '9'), ByteOrder, "digits");
  // Up to W only: some languages move Y or Z elsewhere in the alphabet.
  ExpectIncreasing(Range('A', 'W'), ByteOrder, "Latin capitals");
  ExpectIncreasing(Range('a', 'w'), ByteOrder, "Latin small");
  ExpectIncreasing(Range(0xC0, 0xDF), ByteOrder, "Cyrillic capitals");
  ExpectIncreasing(Range(0xE0, 0xFF), ByteOrder, "Cyrillic small");
  // One pair joins the two runs: 9 ranks highest among the digits and A lowest among the capitals
  // checked above.
  ExpectIncreasing({'9', 'A'}, ByteOrder, "digits before letters");
  // Ё sits between Е and Ж although its byte is far from theirs.
  ExpectIncreasing({0xC5, 0xA8, 0xC6}, ByteOrderNoCase, "Е Ё Ж");
  ExpectIncreasing({0xE5, 0xB8, 0xE6}, ByteOrder, "е ё ж");
}

TEST(ByteOrder, UpperCaseFoldsLatinAndCyrillicLetters) {
  struct Case { uint8_t lower, upper; };
  // The distance between the cases is not constant: 0x20 for a/A and 0xE0/0xC0, 0x10 for
  // 0xB8/0xA8, and 1 for 0xA2/0xA1. Subtracting a fixed offset would therefore fail here.
  const Case cases[] = {{'a', 'A'}, {'z', 'Z'}, {0xE0, 0xC0}, {0xFF, 0xDF}, {0xB8, 0xA8}, {0xA2, 0xA1}};
  for (const auto& c : cases) {
    EXPECT_EQ(ByteUpper[c.lower], c.upper) << int(c.lower);
    EXPECT_NE(ByteOrder[c.lower], ByteOrder[c.upper]) << int(c.lower);
    EXPECT_EQ(ByteOrderNoCase[c.lower], ByteOrderNoCase[c.upper]) << int(c.lower);
    EXPECT_EQ(CompareCharOrderNoCase(c.lower, c.upper), 0);
    EXPECT_NE(CompareCharOrder(c.lower, c.upper), 0);
  }
  EXPECT_EQ(ByteUpper[0xB5], 0xB5);  // µ has no capital in the code page
  EXPECT_EQ(ByteUpper['1'], '1');
}

TEST(ByteOrder, RebuildingGivesTheSameTables) {
  // These are copies, so the comparison below is with the contents from before the rebuild.
  const auto order = ByteOrder;
  const auto noCase = ByteOrderNoCase;
  InitByteOrderTables();
  EXPECT_EQ(ByteOrder, order);
  EXPECT_EQ(ByteOrderNoCase, noCase);
}

TEST(ByteOrder, CompareRoutines) {
  using Fn = int (*)(const void*, const void*, int, int);
  struct Case {
    Fn fn;
    const char* a;
    const char* b;
    int expect;
  };
  const Fn bytes = CompareBytes, order = CompareAnsiOrder, noCase = CompareAnsiOrderNoCase;
  // When one text is a prefix of the other, the result is the first length minus the second: 1 - 5
  // = -4 for "A" and "ABCDE". A differing byte gives just -1 or 1.
  const Case cases[] = {
      {bytes, "AB", "ABC", -1},          {bytes, "ABC", "AB", 1},
      {bytes, "ABD", "ABC", 1},          {bytes, "", "", 0},
      {bytes, "A", "ABCDE", -4},         // a length difference, not cut to -1
      {order, "AB", "ABC", -1},          {order, "abc", "abd", -1},
      {order, "longer text 12345", "longer text 12346", -1},
      {noCase, "abc", "ABC", 0},         {noCase, "abcdefghij", "ABCDEFGHIK", -1},
      {noCase, "\xF6\xE5\xED\xE0", "\xD6\xC5\xCD\xC0", 0},  // цена / ЦЕНА
      {noCase, "a", "AB", -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.fn(c.a, c.b, int(std::strlen(c.a)), int(std::strlen(c.b))), c.expect) << c.a << " / " << c.b;

  // The tables, not the byte values, decide: a and A differ by rank only.
  EXPECT_EQ(Sign(CompareAnsiOrder("a", "A", 1, 1)), Sign(ByteOrder['a'] - ByteOrder['A']));
  EXPECT_NE(CompareAnsiOrder("a", "A", 1, 1), 0);
  EXPECT_EQ(CompareAnsiOrderNoCase("a", "A", 1, 1), 0);
  // Where the byte values and the letters disagree, the letters win:
  // ё (0xB8) comes after А (0xC0), and a (0x61) before B (0x42).
  EXPECT_EQ(CompareBytes("\xB8", "\xC0", 1, 1), -1);
  EXPECT_EQ(CompareAnsiOrder("\xB8", "\xC0", 1, 1), 1);
  EXPECT_EQ(CompareBytes("a", "B", 1, 1), 1);
  EXPECT_EQ(CompareAnsiOrder("a", "B", 1, 1), -1);

  const char* same = "ABC";
  // The same pointer is passed with lengths 3 and 1. The result is 0 and not the length difference
  // 2, so identical pointers count as equal whatever the lengths.
  for (Fn fn : {bytes, order, noCase}) EXPECT_EQ(fn(same, same, 3, 1), 0);
  EXPECT_EQ(CompareAnsiOrderSameLength(same, same, 3), 0);
  EXPECT_EQ(CompareAnsiOrderSameLength("abcdefghij", "abcdefghiJ", 10), Sign(ByteOrder['j'] - ByteOrder['J']));
  // Only the first two bytes are compared, so x against y plays no part.
  EXPECT_EQ(CompareAnsiOrderSameLength("abx", "aby", 2), 0);
}

TEST(ByteOrder, SearchAndScan) {
  const char* text = "xxABCx";
  // The arguments are pattern, text, pattern length and text length; the result points into the
  // text.
  EXPECT_EQ(SearchBytesNoCase("abc", text, 3, 6), text + 2);
  EXPECT_EQ(SearchBytesNoCase("abcdefg", text, 7, 6), nullptr);
  // An empty pattern is not found, unlike with strstr, which would return the text itself.
  EXPECT_EQ(SearchBytesNoCase("", text, 0, 6), nullptr);
  EXPECT_EQ(SearchBytesNoCase("abc", nullptr, 3, 6), nullptr);
  EXPECT_EQ(SearchBytesNoCase("abd", text, 3, 6), nullptr);
  EXPECT_EQ(SearchBytesNoCase("x", text, 1, 6), text);
  EXPECT_EQ(SearchBytesNoCase("cx", text, 2, 6), text + 4);  // a match that ends the text
  // The caller supplies the ranks here. With the case-sensitive table "abc" does not match "ABC".
  EXPECT_EQ(SearchBytes("abc", text, 3, 6, ByteOrder.data()), nullptr);
  const char* cyr = "\xE0\xE1\xC2";  // абВ
  EXPECT_EQ(SearchBytesNoCase("\xC1\xE2", cyr, 2, 3), cyr + 1);

  EXPECT_EQ(ScanByte('B', text, 6), text + 3);
  // B stands at index 3, and a length of 3 covers indexes 0 to 2.
  EXPECT_EQ(ScanByte('B', text, 3), nullptr);
  EXPECT_EQ(ScanByte('B', nullptr, 6), nullptr);
  EXPECT_EQ(ScanByte('x', text, 0), nullptr);
}

TEST(ByteOrder, FindSortedBytesBisectsAByteOrderedList) {
  TAnsiStringList list;
  for (const char* s : {"", "A", "AB", "B", "a", "\xC0"}) list.Add(s);  // already in byte order
  struct Case { QByteArray key; int index; };
  // An absent key gives -1, not the place where it would go: "AA" would fall between "A" and "AB".
  const Case cases[] = {{"", 0}, {"A", 1}, {"AB", 2}, {"B", 3}, {"a", 4}, {"\xC0", 5}, {"AA", -1}, {"b", -1}};
  for (const auto& c : cases) EXPECT_EQ(FindSortedBytes(list, c.key.constData(), int(c.key.size())), c.index) << c.key.constData();
  TAnsiStringList empty;
  EXPECT_EQ(FindSortedBytes(empty, "A", 1), -1);
}

TEST(WideText, OrdinalComparesFoldOnlyAsciiLetters) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    int comp, icomp;
  };
  // The result is the difference of the first unequal units, with the terminator counting as 0:
  // "ab" against "abc" gives 0 - 99 = -99. Folding to capitals can turn the sign: '[' is 91, so
  // against a (97) it gives -6, but against A (65) it gives 26.
  const Case cases[] = {
      {u"abc", u"abc", 0, 0},
      {u"a", u"A", 'a' - 'A', 0},
      {u"ab", u"abc", -'c', -'C'},
      {u"Цена", u"ЦЕНА", u'е' - u'Е', u'е' - u'Е'},  // Cyrillic never folds
      {u"[", u"a", '[' - 'a', '[' - 'A'},           // folding is to upper case
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WideStrComp(c.a, c.b), c.comp);
    EXPECT_EQ(WideStrIComp(c.a, c.b), c.icomp);
  }
  EXPECT_EQ(WideStrLen(u"Цена"), 4);
  EXPECT_EQ(WideStrLen(u""), 0);
  EXPECT_EQ(WideStrLComp(u"abcX", u"abcY", 3), 0);
  // A limit beyond the end does no harm, because the compare stops at the terminator.
  EXPECT_EQ(WideStrLComp(u"ab", u"abc", 5), -'c');
  EXPECT_EQ(WideStrLIComp(u"ABcX", u"abCY", 3), 0);
  EXPECT_EQ(WideStrLIComp(u"ab", u"AB", 0), 0);
}

TEST(FastMemoryStream, StepGrowsWithCapacity) {
  TFastMemoryStream m;
  const std::vector<char> block(6 << 20, 'x');
  m.WriteBuffer(block.data(), 300 << 10);
  // The step follows the capacity before the write, here 0, and not the size asked for: 300 KiB
  // rounds up to ten steps of 32.
  EXPECT_EQ(m.Capacity(), 320 << 10);  // 32 KiB steps below 256 KiB of capacity
  EXPECT_EQ(m.ReallocCount(), 1u);
  m.SetSize(m.Size());  // asking for the current size rounds nothing
  EXPECT_EQ(m.Capacity(), 300 << 10);
  EXPECT_EQ(m.ReallocCount(), 2u);
  m.WriteBuffer("y", 1);
  EXPECT_EQ(m.Capacity(), 320 << 10);  // 64 KiB step from 256 KiB
  EXPECT_EQ(m.ReallocCount(), 3u);
  m.WriteBuffer("y", 1);
  EXPECT_EQ(m.ReallocCount(), 3u);  // room enough: no reallocation

  m.SetSize(5 << 20);
  // The repeated size makes the capacity exact, so that one more byte must show the next step.
  m.SetSize(m.Size());
  EXPECT_EQ(m.Capacity(), 5 << 20);
  // The position is still near 300 KiB. Without this move the byte would land inside the 5 MiB and
  // the capacity would not grow.
  m.SetPosition(m.Size());
  m.WriteBuffer("y", 1);
  EXPECT_EQ(m.Capacity(), 6 << 20);  // 1 MiB steps from 4 MiB
  m.Clear();
  EXPECT_EQ(m.Capacity(), 0);
  EXPECT_EQ(m.Memory(), nullptr);
}

TEST(FastMemoryStream, StepTable) {
  struct Case { int64_t capacity, request, expect; };
  const Case cases[] = {
      {(256 << 10) - 1, 256 << 10, 256 << 10},            // 32 KiB step
      {512 << 10, (512 << 10) + 1, (512 + 128) << 10},    // 128 KiB step
      {1 << 20, (1 << 20) + 1, (1 << 20) + (256 << 10)},  // 256 KiB step
      {2 << 20, (2 << 20) + 1, (2 << 20) + (512 << 10)},  // 512 KiB step
      {16 << 20, (16 << 20) + 1, 17 << 20},               // never above 1 MiB
  };
  for (const auto& c : cases) {
    TFastMemoryStream m;
    m.SetSize(c.capacity);
    // The first call may round up: from capacity 0, a size of 256 KiB - 1 takes 256 KiB. The
    // second call, with an unchanged size, drops the excess.
    m.SetSize(c.capacity);  // the capacity is now exactly the size
    ASSERT_EQ(m.Capacity(), c.capacity);
    m.SetSize(c.request);
    EXPECT_EQ(m.Capacity(), c.expect) << c.capacity;
  }
}
