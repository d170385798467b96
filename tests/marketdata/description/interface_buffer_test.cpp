/*
 * Checks the functions that read integers, strings, variants, counts and localized texts from a
 * TZynBuf. Each test builds its bytes with the same sim helpers that write descriptions, reads
 * them in order, and looks at the values or at the EZynError. Since each read moves the shared
 * position, AtEnd after the last one proves that exactly the right number of bytes was taken.
 */
#include <gtest/gtest.h>

#include <string>

#include "marketdata/description/interface_buffer.h"
#include "marketdata/library/zyn_error.h"
#include "vyx_test.h"
#include "wire/bytes.h"

namespace interface_buffer_test {

using namespace marketdata;

namespace {

std::string Int32(int32_t V) {
  std::string s;
  sim::AppendInt32(s, V);
  return s;
}

std::string Str(const std::string& Text) {
  std::string s;
  sim::AppendString(s, Text);
  return s;
}

// The buffer is built from a pointer and a length, so the callers keep the bytes in a named string
// that outlives it.
TZynBuf Buf(const std::string& Bytes) { return TZynBuf(Bytes.data(), int64_t(Bytes.size())); }

}  // namespace

TEST(InterfaceBuffer, ReadsLittleEndianIntegersAndAdvances) {
  const std::string bytes = Int32(-2) + Int32(0x01020304);
  TZynBuf buf = Buf(bytes);
  EXPECT_EQ(ReadBufInteger(buf), -2);
  EXPECT_EQ(ReadBufInteger(buf), 0x01020304);
  EXPECT_TRUE(buf.AtEnd());
}

TEST(InterfaceBuffer, StringIsWindows1251AndEmptyVariantIsUnassigned) {
  const std::string bytes = Str("\xCF\xF0\xE8") + Str("") + Str("") + Str("X");
  TZynBuf buf = Buf(bytes);
  EXPECT_EQ(ReadBufString(buf), QString::fromUtf8("При"));
  EXPECT_EQ(ReadBufString(buf), QString());
  EXPECT_TRUE(ReadBufVariant(buf).IsEmpty());
  EXPECT_EQ(ReadBufVariant(buf).ToString(), QStringLiteral("X"));
  EXPECT_TRUE(buf.AtEnd());
}

TEST(InterfaceBuffer, LocalizedTextTakesTheFirstEntryWithoutItsTag) {
  const std::string bytes = Int32(2) + Str("ENGPrice") + Str("RUS\xD6\xE5\xED\xE0") + Str("plain");
  TZynBuf buf = Buf(bytes);
  // The first entry, "ENGPrice", gives "Price" once its three-letter tag is cut off. The second
  // entry must be consumed too, or the next read would not find "plain". Without the
  // kLocalizedTexts bit the text is an ordinary string.
  EXPECT_EQ(ReadBufLocalized(buf, 3 | kLocalizedTexts), QStringLiteral("Price"));
  EXPECT_EQ(ReadBufLocalized(buf, 3), QStringLiteral("plain"));
  EXPECT_TRUE(buf.AtEnd());
}

TEST(InterfaceBuffer, BadLengthsAndCountsRaiseBeforeReading) {
  struct Case {
    const char* what;
    std::string bytes;
    int reader;  // 0 integer, 1 string, 2 count, 3 localized
  };
  const Case cases[] = {
      {"short integer", std::string("\x01\x02\x03", 3), 0},
      {"length -1", Int32(-1) + "abc", 1},
      {"length 2^31-1", Int32(0x7FFFFFFF) + "abc", 1},
      {"length one past the end", Int32(4) + "abc", 1},
      {"length without its bytes", Int32(1), 1},
      {"negative count", Int32(-5), 2},
      {"count past the end", Int32(3) + std::string(8, '\0'), 2},
      {"count 2^31-1", Int32(0x7FFFFFFF), 2},
      {"localized count past the end", Int32(1000) + Str("ENGx"), 3},
  };
  for (const auto& c : cases) {
    TZynBuf buf = Buf(c.bytes);
    try {
      switch (c.reader) {
        case 0: ReadBufInteger(buf); break;
        case 1: ReadBufString(buf); break;
        case 2: ReadBufCount(buf, 4, "Test"); break;
        case 3: ReadBufLocalized(buf, 3 | kLocalizedTexts); break;
      }
      ADD_FAILURE() << c.what << ": no error";
    } catch (const EZynError& e) {
      EXPECT_FALSE(e.Source().isEmpty()) << c.what;
    }
  }
}

TEST(InterfaceBuffer, ErrorNamesTheReaderAndTheOffset) {
  const std::string bytes = Int32(7) + Int32(-1);
  TZynBuf buf = Buf(bytes);
  ReadBufInteger(buf);
  try {
    ReadBufString(buf);
    FAIL();
  } catch (const EZynError& e) {
    // The error names the failing reader, and its offset is the position after the bad length: 4 +
    // 4 = 8.
    EXPECT_EQ(e.Source(), QStringLiteral("ReadBufString"));
    EXPECT_EQ(e.Message(), QStringLiteral("Interface description holds a negative length -1 at offset 8"));
  }
}

}  // namespace interface_buffer_test
