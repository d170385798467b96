// The slot reads and writes of the row image, byte by byte: what every reader
// and writer of rows relies on.
#include "table/row_image.h"

#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table_fixtures.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace table;
using namespace tabletest;

namespace {

// Gives a zeroed buffer of one full record. As a set bit marks a value, zeros mean a row whose
// columns are null. Call it after the last column or option is set, because the size is taken
// here.
std::vector<uint8_t> Image(const TVyxTable* Table) {
  return std::vector<uint8_t>(size_t(Table->Columns()->RecordSize()), 0);
}

}  // namespace

// Column i owns bit i % 8 of byte i / 8 at the start of the image, and the bit is set when the
// column holds a value.
TEST(RowImage, NullBitsOfManyColumnsTouchOneByteEach) {
  TablePtr table(new TVyxTable(QStringLiteral("T")));
  for (int i = 0; i < 40; ++i) table->Columns()->Add(QStringLiteral("C%1").arg(i), dtBoolean);
  EXPECT_EQ(table->Columns()->NullBytes(), row_image::NullAreaBytes(40));
  std::vector<uint8_t> image = Image(table.get());
  // These indexes sit on byte edges: 0 and 7 are the ends of byte 0, 8 starts byte 1, 31 ends byte
  // 3, and 32 and 39 are the ends of byte 4.
  for (int i : {0, 7, 8, 31, 32, 39}) {
    const TVyxColumn* c = table->Columns()->GetItem(i);
    EXPECT_TRUE(row_image::IsNull(image.data(), c)) << i;
    row_image::SetNull(image.data(), c, false);
    EXPECT_FALSE(row_image::IsNull(image.data(), c)) << i;
    // Column 39 gives byte 4 and bit 7, so 0x80. Comparing the whole byte also proves that the
    // neighbouring bits stay clear, which holds because the previous column was set back to null.
    EXPECT_EQ(image[size_t(i / 8)], uint8_t(1u << (i % 8))) << i;
    row_image::SetNull(image.data(), c, true);
    EXPECT_TRUE(row_image::IsNull(image.data(), c)) << i;
  }
  // A row without an image reads as null instead of being dereferenced.
  EXPECT_TRUE(row_image::IsNull(nullptr, table->Columns()->GetItem(0)));
}

TEST(RowImage, TextSlotsHoldALengthPrefixAndAnEndingZero) {
  TablePtr table = MakeTable(QStringLiteral("T"), {{"A", dtAnsiString}, {"W", dtWideString}, {"C", dtChar}});
  for (int i = 0; i < 3; ++i) table->Columns()->GetItem(i)->SetLength(4);
  const TVyxColumn* a = table->Columns()->GetItem(0);
  const TVyxColumn* w = table->Columns()->GetItem(1);
  const TVyxColumn* c = table->Columns()->GetItem(2);
  EXPECT_EQ(a->DataSize(), row_image::SlotBytes(dtAnsiString, 4));
  EXPECT_EQ(w->DataSize(), row_image::SlotBytes(dtWideString, 4));
  EXPECT_EQ(c->DataSize(), row_image::SlotBytes(dtChar, 4));
  // The filler is not zero, so an ending zero found below must have been written by the store
  // call.
  std::vector<uint8_t> image(size_t(table->Columns()->RecordSize()), 0xEE);

  uint8_t* slot = row_image::Slot(image.data(), a);
  row_image::StoreAnsiText(slot, "abc", 3);
  // The length is a 16-bit number with its low byte first: 3, 0, then the three characters and the
  // ending zero.
  EXPECT_EQ(std::vector<uint8_t>(slot, slot + 6), (std::vector<uint8_t>{3, 0, 'a', 'b', 'c', 0}));
  EXPECT_EQ(row_image::TextLength(slot), 3);
  EXPECT_EQ(std::memcmp(row_image::TextChars(slot), "abc", 3), 0);
  // The prefix counts and the ending zero does not: 2 + 3 = 5.
  EXPECT_EQ(row_image::ValueBytes(a, slot), 5);
  // A null pointer is accepted with length 0 and still writes the prefix and the ending zero.
  row_image::StoreAnsiText(slot, nullptr, 0);
  EXPECT_EQ(std::vector<uint8_t>(slot, slot + 3), (std::vector<uint8_t>{0, 0, 0}));

  slot = row_image::Slot(image.data(), w);
  const char16_t wide[] = u"xy";
  row_image::StoreWideText(slot, wide, 2);
  // The prefix counts characters, not bytes: 2 characters take 4 bytes, followed by a two-byte
  // zero. The value is therefore 2 + 2 * 2 = 6 bytes.
  EXPECT_EQ(std::vector<uint8_t>(slot, slot + 8), (std::vector<uint8_t>{2, 0, 'x', 0, 'y', 0, 0, 0}));
  EXPECT_EQ(row_image::ValueBytes(w, slot), 6);

  slot = row_image::Slot(image.data(), c);
  // A Char slot has no prefix, so its length must be found from the content and the capacity of 4.
  // The bytes held 0xEE before, so StoreChar has to mark the end of the short text.
  row_image::StoreChar(slot, "ab", 2, 4);
  EXPECT_EQ(row_image::CharLength(slot, 4), 2);
  row_image::StoreChar(slot, "abcd", 4, 4);
  EXPECT_EQ(row_image::CharLength(slot, 4), 4);  // a full Char has no ending zero
}

TEST(RowImage, ReferenceSlotsOfBothSizes) {
  for (const bool isStatic : {false, true}) {
    StorePtr store = MakeStore(isStatic ? "RowImageStatic" : "RowImageNormal");
    TVyxTable* master = store->Tables()->Add(QStringLiteral("M"));
    master->Columns()->Add(QStringLiteral("ID"), dtInteger);
    master->Columns()->Add(QStringLiteral("Name"), dtAnsiString);
    master->SetPrimaryKey(QStringLiteral("ID"));
    if (isStatic) master->SetOptions(TVyxTableOptions{mtoStaticData});
    TVyxTable* detail = store->Tables()->Add(QStringLiteral("D"));
    detail->Columns()->Add(QStringLiteral("MID"), dtInteger);
    const TVyxColumn* ref = detail->Columns()->Add(QStringLiteral("MName"), QStringLiteral("M"), QStringLiteral("MID"),
                                                   QStringLiteral("ID"), QStringLiteral("Name"));
    std::vector<uint8_t> image = Image(detail);
    // A reference to a static table keeps just a position in 2 bytes, while a normal one keeps a
    // position and a row ID in 8.
    EXPECT_EQ(row_image::ReferenceBytes(ref), isStatic ? 2 : 8);
    // The short slot has no room for the row ID 42, which is why it is read back below for the
    // normal slot alone.
    row_image::StoreReference(image.data(), ref, 7, 42);
    EXPECT_EQ(row_image::ReferencePosition(image.data(), ref), 7) << isStatic;
    if (!isStatic) {
      EXPECT_EQ(row_image::ReferenceRowID(image.data(), ref), 42u);
    }
    // Position -1 stands for no master row. In the short slot it is stored as 0xFFFF and must come
    // back as -1, not as 65535.
    row_image::StoreReference(image.data(), ref, -1, kNoRowID);
    EXPECT_EQ(row_image::ReferencePosition(image.data(), ref), -1) << isStatic;
    if (isStatic) {
      EXPECT_EQ(LoadAt<uint16_t>(row_image::Slot(image.data(), ref)), 0xFFFF);
    }
  }
}

TEST(RowImage, FixedPointValuesAndDelayedStamps) {
  uint8_t bytes[kFixedStoredSize] = {};
  row_image::StoreFixed(bytes, TFixed{-12345, 3});
  const TFixed back = row_image::LoadFixed(bytes);
  EXPECT_EQ(back.Value, -12345);
  EXPECT_EQ(back.Scale, 3);
  // The scale is the byte right after the eight bytes of the value.
  EXPECT_EQ(bytes[8], 3);

  TablePtr table = MakeTable(QStringLiteral("T"), {{"D", dtDouble}, {"I", dtInteger}});
  table->Columns()->GetItem(0)->SetExpression(QStringLiteral("1"));
  table->Columns()->GetItem(0)->SetDelayedCalc(true);
  const TVyxColumn* d = table->Columns()->GetItem(0);
  // The image is made after the column became delayed, because the stamp adds to the record size.
  std::vector<uint8_t> image = Image(table.get());
  row_image::SetDelayedStamp(image.data(), d, 77);
  EXPECT_EQ(row_image::DelayedStamp(image.data(), d), 77);
  // The stamp follows the eight bytes of the double, in the column's own part of the record.
  EXPECT_EQ(LoadAt<int32_t>(image.data() + d->DataOffset() + 8), 77);
  // The stamp ends before the next slot.
  EXPECT_EQ(d->DataOffset() + 8 + row_image::kDelayedStampBytes, table->Columns()->GetItem(1)->DataOffset());
}
