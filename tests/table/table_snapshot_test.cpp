// Snapshots: the exact bytes of small tables, round trips of every data type,
// virtual keys, custom data and paged-out rows, the structure check field by
// field, and damaged streams, which must leave an empty table and the stream at
// its start.
#include "table/table_snapshot.h"

#include "int_custom_data.h"
#include "rtl/streams.h"
#include "table/error.h"
#include "table/record_pager.h"
#include "table/view_storage.h"
#include "table_fixtures.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace table;
using namespace tabletest;

namespace {

// Each int is narrowed to one char, so 0xFF and -1 give the same byte. Taking ints lets the
// expectations mix characters, small numbers and values above 127 in one braced list.
QByteArray Bytes(std::initializer_list<int> Values) {
  QByteArray b;
  for (int v : Values) b.append(char(v));
  return b;
}

// Reads from the start of the stream's memory whatever its position is, so no rewind is needed
// after a save. The QByteArray copies the bytes, which therefore outlive the stream.
QByteArray Contents(rtl::TMemoryStream& S) {
  return QByteArray(static_cast<const char*>(S.Memory()), qsizetype(S.Size()));
}

// Replaces whatever the stream held, so one stream can serve several loads in a test. The rewind
// matters: writing leaves the position at the end, and a load would start reading there.
void Fill(rtl::TMemoryStream& S, const QByteArray& Data) {
  S.Clear();
  S.WriteBuffer(Data.constData(), Data.size());
  S.SetPosition(0);
}

// Saves without a progress indicator into a stream of its own and returns a copy of the bytes.
// Structure decides whether the name, tag, options and columns are written ahead of the rows.
QByteArray Save(TVyxTable* T, bool Structure) {
  rtl::TMemoryStream s;
  table::SaveTableToStream(T, &s, Structure, nullptr);
  return Contents(s);
}

// The names are one letter each because the structure test spells them out byte by byte. The table
// has no primary key, so a source made here accepts null and repeated values in A, which the test
// of refused rows relies on.
TablePtr ThreeIntegers() {
  TablePtr t(new TVyxTable(QStringLiteral("T")));
  for (const char* name : {"A", "B", "C"}) t->Columns()->Add(QString::fromLatin1(name), dtInteger);
  return t;
}

// Keeps only the calls that carry a number, in the order they came; Start and Stop leave no trace
// in Calls.
class Progress final : public IProgressIndicator {
public:
  void Start(const QString&, int, TIndicatorCounterStyle) override {}
  void Range(int Count) override { Calls.push_back("Range " + std::to_string(Count)); }
  void Step(int Delta) override { Calls.push_back("Step " + std::to_string(Delta)); }
  void Stop() override {}
  std::vector<std::string> Calls;
};

}  // namespace

// The first byte tells how many value bytes follow: 2 is followed by one, 3 by two and 4 by four,
// low byte first. The value is signed, so the limits lie at 127 and -128. 128 needs the two-byte
// form 3, 0x80, 0, because 2, 0x80 already means -128.
TEST(Snapshot, CompactIntegerPicksTheShortestForm) {
  struct Case { int32_t value; QByteArray bytes; };
  const Case cases[] = {
      {0, Bytes({2, 0})},
      {-1, Bytes({2, 0xFF})},
      {127, Bytes({2, 0x7F})},
      {-128, Bytes({2, 0x80})},
      {128, Bytes({3, 0x80, 0})},
      {-32768, Bytes({3, 0, 0x80})},
      {32768, Bytes({4, 0, 0x80, 0, 0})},
      {INT32_MIN, Bytes({4, 0, 0, 0, 0x80})},
  };
  for (const auto& c : cases) EXPECT_EQ(table::EncodeCompactInteger(c.value), c.bytes) << c.value;
}

// Four forms appear here. 0x06 has a one-byte length and 0x0C a four-byte one, both for plain
// ASCII. 0x14 counts UTF-8 bytes, and 0x12 counts UTF-16 units, not bytes. For "ab" plus one
// Cyrillic letter UTF-8 takes 4 bytes against 6, so it wins; for the Cyrillic letter alone both
// take 2 and the wide form is kept. A null string is written as a wide one of length zero.
TEST(Snapshot, CompactStringChoosesItsFormByTheUtf8Length) {
  struct Case { QString text; QByteArray bytes; };
  const QString longAscii(300, u'a');
  // 300 is 0x012C, stored low byte first as 0x2C, 0x01, 0, 0. It no longer fits a one-byte length,
  // which ends at 255.
  QByteArray longForm = Bytes({0x0C, 0x2C, 0x01, 0, 0});
  longForm.append(longAscii.toLatin1());
  const Case cases[] = {
      {QString(), Bytes({0x12, 0, 0, 0, 0})},
      {QStringLiteral("AB"), Bytes({0x06, 2, 'A', 'B'})},
      // Two-byte UTF-8 is not shorter than UTF-16: written wide.
      {QString::fromUtf8("\xD0\x96"), Bytes({0x12, 1, 0, 0, 0, 0x16, 0x04})},
      // Mostly ASCII with one Cyrillic letter: shorter as UTF-8.
      {QString::fromUtf8("ab\xD0\x96"), Bytes({0x14, 4, 0, 0, 0, 'a', 'b', 0xD0, 0x96})},
      {longAscii, longForm},
  };
  for (const auto& c : cases) EXPECT_EQ(table::EncodeCompactString(c.text), c.bytes) << c.text.size();
}

// Three compact integers of two bytes each: the version 16, a zero saying that no structure
// follows, and a row count of zero. The three columns leave no trace, so such a snapshot cannot
// tell a loader which table it came from.
TEST(Snapshot, EmptyTableWithoutStructureIsSixBytes) {
  TablePtr t = ThreeIntegers();
  EXPECT_EQ(Save(t.get(), false), Bytes({2, 0x10, 2, 0, 2, 0}));
}

TEST(Snapshot, ThreeIntegerColumnsWithStructure) {
  TablePtr t = ThreeIntegers();
  t->SetTag(5);
  // The three values are picked for their bytes: a small positive one, a negative one that fills
  // all four bytes, and one that needs a second byte.
  TVyxRecord* row = t->Insert({Int(1), Int(-2), Int(300)});
  row->SetDecimals(-1);
  const QByteArray bytes = Save(t.get(), true);
  // Two bytes of null area plus three integers of four bytes make 14. The same number stands in
  // the expected structure bytes below, so a change of the record layout fails here first.
  ASSERT_EQ(t->Columns()->RecordSize(), 14);
  const QByteArray expect = Bytes({
      2, 16, 2, 1,                      // version, structure follows
      6, 1, 'T', 2, 5, 0,               // name, tag, options
      2, 14, 2, 3,                      // record size, column count
      2, 4, 6, 1, 'A', 2, 4, 2, 0,      // Integer A, size 4, length 0
      2, 4, 6, 1, 'B', 2, 4, 2, 0,
      2, 4, 6, 1, 'C', 2, 4, 2, 0,
      2, 1,                             // one row
      2, 0xFF, 0,                       // decimals -1, no flags
  });
  // 46 bytes of header, structure and row head, then the 14-byte image. Asserted before the slices
  // below so that they cannot run short.
  ASSERT_EQ(bytes.size(), 60);
  EXPECT_EQ(bytes.left(expect.size()), expect);
  // The image: three non-null bits, then the values little-endian.
  const QByteArray image = bytes.mid(expect.size());
  // Skips the two-byte null area. -2 is FE FF FF FF and 300 is 2C 01 00 00.
  EXPECT_EQ(image.mid(2), Bytes({1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0x2C, 1, 0, 0}));
  // Only the three bits that belong to columns are compared; the test makes no promise about the
  // remaining bits of the null area.
  EXPECT_EQ(uint8_t(image[0]) & 7, 7);
}

// With mtoStripNulls each row carries the size of its own image, and nulls at the end of the row
// are cut off. Here 6 bytes are stored where the full image has 14.
TEST(Snapshot, StrippedNullsWriteAShorterImageAndLoadBackAsNull) {
  TablePtr t = ThreeIntegers();
  t->SetOptions(TVyxTableOptions{mtoStripNulls});
  t->Insert({Int(7), Null(), Null()});
  const QByteArray bytes = Save(t.get(), false);
  // Version, flags, count, decimals, row flags, then S = null area + A.
  EXPECT_EQ(bytes.left(10), Bytes({2, 16, 2, 0, 2, 1, 2, 0xFF, 0, 2}));
  // 2 bytes of null area plus the 4 bytes of A. This size is the last byte of the 11-byte head, so
  // the image starts at index 11 and the value of A at index 13.
  EXPECT_EQ(uint8_t(bytes[10]), 6);
  EXPECT_EQ(bytes.size(), 11 + 6);
  EXPECT_EQ(bytes.mid(13), Bytes({7, 0, 0, 0}));

  TablePtr u = ThreeIntegers();
  // The loading table needs the same option: the sizes are written per row because of it, and a
  // snapshot without structure does not record the options.
  u->SetOptions(TVyxTableOptions{mtoStripNulls});
  rtl::TMemoryStream s;
  Fill(s, bytes);
  u->LoadFromStream(&s);
  ASSERT_EQ(u->Records()->Count(), 1);
  TVyxRecord* r = u->Records()->First();
  EXPECT_EQ(r->GetDataI(0), Int(7));
  EXPECT_TRUE(r->GetIsNullI(1));
  EXPECT_TRUE(r->GetIsNullI(2));
  // The load has to consume exactly the shortened images. Had it counted on the full 14 bytes per
  // row, the position would not end at the size.
  EXPECT_EQ(s.Position(), s.Size());

  // Null bits that claim values beyond the stored size are not believed: the
  // row reads null there and saves the same bytes as the sound snapshot.
  QByteArray claims = bytes;
  // Index 11 is the first byte of the null area, and 0x06 sets the bits of B and C. Their values
  // would lie at offsets 6 and 10 of the image, past the 6 bytes that were stored.
  claims[11] = char(uint8_t(claims[11]) | 0x06);
  Fill(s, claims);
  u->LoadFromStream(&s);
  ASSERT_EQ(u->Records()->Count(), 1);
  EXPECT_TRUE(u->Records()->First()->GetIsNullI(1));
  EXPECT_TRUE(u->Records()->First()->GetIsNullI(2));
  EXPECT_EQ(Save(u.get(), false), bytes);
}

// Runs one value of each listed type and one row of nulls through a snapshot with structure, then
// compares the loaded rows with the source rows column by column. The position in types is also
// the column index and the index into values, so the two lists must be extended together.
TEST(Snapshot, EveryStoredTypeRoundTrips) {
  const TVyxDataType types[] = {dtBoolean, dtShort,  dtSmall,    dtInteger,  dtInt64, dtByte,
                                dtWord,    dtCardinal, dtUInt64, dtChar,     dtDouble, dtCurrency,
                                dtDateTime, dtDate,   dtTime,     dtAnsiString, dtWideString, dtMemoString, dtFixed};
  // Both source and target come from here. The snapshot carries its structure, so any difference
  // between the two tables would get the load refused.
  auto make = [&] {
    TablePtr t(new TVyxTable(QStringLiteral("All")));
    for (TVyxDataType type : types) {
      TVyxColumn* c = t->Columns()->Add(QString::fromLatin1(VyxTypeNames[type]), type);
      if (type == dtChar) c->SetLength(8);
    }
    return t;
  };
  TablePtr source = make();
  // The rows are made outside the record list and filled first; they join it only when they are
  // complete.
  TVyxRecord* a = source->NewRow(false);
  TVyxRecord* b = source->NewRow(false);
  // Several values are chosen to need their type: 200 and 60000 do not fit a signed byte or a
  // signed 16-bit integer, 4000000000 does not fit a signed 32-bit one, and 1 << 40 needs 64 bits.
  const rtl::Variant values[] = {
      rtl::Variant(true), Int(-5), Int(-300), Int(123456), rtl::Variant(int64_t(1) << 40), Int(200),
      Int(60000), rtl::Variant(int64_t(4000000000)), rtl::Variant(int64_t(7)), Text("abc"),
      rtl::Variant(2.5), rtl::Variant(1.25), rtl::Variant(45000.5), rtl::Variant(45000.0),
      rtl::Variant(0.5), Text("ansi"), rtl::Variant(QString::fromUtf8("\xD0\x96wide")),
      Text("a memo text"), rtl::Variant(3.75)};
  for (int i = 0; i < int(std::size(types)); ++i) {
    a->SetDataI(i, values[i]);
    b->SetDataI(i, Null());
  }
  // Column 17 is the memo. Row b gets an empty text there instead of a null, and the loop below
  // demands that the loaded row agrees with b on whether that counts as null.
  b->SetDataI(17, Text(""));
  source->Records()->Add(a);
  source->Records()->Add(b);
  a->SetDecimals(3);
  a->SetRowFlags(TVyxRecordFlags{rfHighlight});

  rtl::TMemoryStream s;
  table::SaveTableToStream(source.get(), &s, true, nullptr);
  // The save went straight into this stream and left it at its end, so it has to be rewound by
  // hand.
  s.SetPosition(0);
  TablePtr target = make();
  Progress progress;
  table::LoadTableFromStream(target.get(), &s, {}, &progress);
  // The range is announced once with the number of rows, followed by one step for each row.
  EXPECT_EQ(progress.Calls, (std::vector<std::string>{"Range 2", "Step 1", "Step 1"}));
  ASSERT_EQ(target->Records()->Count(), 2);
  TVyxRecord* x = target->Records()->GetRecord(0);
  TVyxRecord* y = target->Records()->GetRecord(1);
  for (int i = 0; i < int(std::size(types)); ++i) {
    // Compared with what the source row returns, not with values, so a conversion made when the
    // value was stored does not matter; only the trip through the snapshot is judged.
    EXPECT_EQ(x->GetDataI(i), a->GetDataI(i)) << VyxTypeNames[types[i]];
    EXPECT_EQ(y->GetIsNullI(i), b->GetIsNullI(i)) << VyxTypeNames[types[i]];
  }
  EXPECT_EQ(x->Decimals(), 3);
  EXPECT_TRUE(x->RowFlags().Contains(rfHighlight));
  // Rows get their ids in the order in which they are read.
  EXPECT_LT(x->RowID(), y->RowID());
  // Loading is not an edit: the table counts as unmodified afterwards although all its rows are
  // new.
  EXPECT_FALSE(target->Modified());
}

// Each case changes a fresh target and offers it the same snapshot. The structure is compared
// before the old rows are dropped, which is why a mismatch, unlike damage further on, leaves the
// table as it was. Names are compared with their case: "t" is not "T", and "b" is not "B".
TEST(Snapshot, StructureMismatchInAnyFieldIsRefusedAndKeepsTheRows) {
  struct Case { const char* what; std::function<void(TVyxTable*)> change; };
  const Case cases[] = {
      {"name case", [](TVyxTable* t) { t->SetName(QStringLiteral("t")); }},
      {"tag", [](TVyxTable* t) { t->SetTag(1); }},
      {"options", [](TVyxTable* t) { t->SetOptions(TVyxTableOptions{mtoStaticData}); }},
      {"record size and count", [](TVyxTable* t) { t->Columns()->Add(QStringLiteral("D"), dtInteger); }},
      {"type", [](TVyxTable* t) { t->Columns()->GetItem(2)->SetDataType(dtCardinal); }},
      {"column name", [](TVyxTable* t) { t->Columns()->GetItem(1)->SetName(QStringLiteral("b")); }},
      {"data size and length",
       [](TVyxTable* t) {
         t->Columns()->GetItem(2)->SetDataType(dtChar);
         t->Columns()->GetItem(2)->SetLength(4);
       }},
  };
  TablePtr source = ThreeIntegers();
  source->Insert({Int(1), Int(2), Int(3)});
  const QByteArray bytes = Save(source.get(), true);
  for (const auto& c : cases) {
    TablePtr t = ThreeIntegers();
    c.change(t.get());
    // Empty values suit every variant of the table, whatever the case did to the column types.
    t->Insert({Empty(), Empty(), Empty()});
    // Set so that a refused load that cleared the flag would be noticed.
    t->SetModified(true);
    rtl::TMemoryStream s;
    Fill(s, bytes);
    s.SetPosition(0);
    EXPECT_EQ(ErrorOf([&] { t->LoadFromStream(&s); }), "Cannot load data from stream") << c.what;
    EXPECT_EQ(t->Records()->Count(), 1) << c.what;
    EXPECT_TRUE(t->Modified()) << c.what;
    EXPECT_EQ(s.Position(), 0) << c.what;
  }
}

// Each case is a snapshot spoilt in one place and loaded into a table that already has a row.
// After the error the same table and stream must take the sound snapshot, which shows that nothing
// of the failed load lingers.
TEST(Snapshot, DamagedStreamsLeaveAnEmptyTableAndPositionZero) {
  TablePtr source(new TVyxTable(QStringLiteral("M")));
  source->Columns()->Add(QStringLiteral("N"), dtInteger);
  source->Columns()->Add(QStringLiteral("S"), dtAnsiString)->SetLength(4);
  source->Columns()->Add(QStringLiteral("Memo"), dtMemoString)->SetLength(10);
  source->Insert({Int(1), Text("ab"), Text("memo")});
  source->Insert({Int(2), Text("cd"), Text("x")});
  const QByteArray good = Save(source.get(), false);
  // The offsets below follow the layout without structure: 6 bytes of header, then for each row a
  // head of 3 bytes (two for the decimals, one for the flags), the image, and the memo texts with
  // their four-byte lengths.
  const int header = 4 + 2;  // version, flags, row count
  const int image = source->Columns()->RecordSize();
  // An ansi value starts with its length byte, so this is the place of that byte in the first row.
  const int ansiLength = header + 3 + source->Columns()->GetItem(1)->DataOffset();

  struct Case { const char* what; QByteArray bytes; };
  // The row count of the fifth case is 0x10000000, more than 268 million rows with no byte behind
  // them. The count alone must not be trusted as the size of the work to do.
  std::vector<Case> cases = {
      {"empty stream", QByteArray()},
      {"bad first type byte", Bytes({0x05, 16, 2, 0, 2, 0})},
      {"other version", Bytes({2, 15, 2, 0, 2, 0})},
      {"negative row count", Bytes({2, 16, 2, 0, 2, 0xFF})},
      {"more rows than bytes", Bytes({2, 16, 2, 0, 4, 0, 0, 0, 0x10})},
      {"truncated in a row", good.left(header + 3 + image / 2)},
      {"truncated in the second memo", good.left(good.size() - 1)},
  };
  QByteArray hugeMemo = good;
  // The first memo length of the first row: after its three-byte head and image.
  hugeMemo[header + 3 + image + 3] = char(0x7F);
  cases.push_back({"memo length past the end", hugeMemo});
  QByteArray longText = good;
  // 200 is a valid length byte, but the column holds only 4 characters.
  longText[ansiLength] = char(200);
  cases.push_back({"ansi length beyond the column", longText});
  QByteArray badFlags = good;
  // The third byte of the row head holds the flags; the two before it are the decimals.
  badFlags[header + 2] = char(0x80);
  cases.push_back({"unknown row flag", badFlags});

  for (const auto& c : cases) {
    TablePtr t(new TVyxTable(QStringLiteral("M")));
    t->Columns()->Add(QStringLiteral("N"), dtInteger);
    t->Columns()->Add(QStringLiteral("S"), dtAnsiString)->SetLength(4);
    t->Columns()->Add(QStringLiteral("Memo"), dtMemoString)->SetLength(10);
    t->Insert({Int(9), Empty(), Empty()});
    rtl::TMemoryStream s;
    Fill(s, c.bytes);
    EXPECT_EQ(ErrorOf([&] { t->LoadFromStream(&s); }), "Cannot load data from stream") << c.what;
    EXPECT_EQ(s.Position(), 0) << c.what;
    // The table must be back in its regular state after a failed load as after a good one.
    EXPECT_EQ(t->Status(), mtsRegular) << c.what;
    // The empty stream and the three six-byte ones fail in their header, and for them the test
    // leaves open whether the old row stays. In the longer ones the old row must be gone.
    if (c.bytes.size() > 6) EXPECT_EQ(t->Records()->Count(), 0) << c.what;
    // Still usable: a good snapshot loads after the bad one.
    Fill(s, good);
    t->LoadFromStream(&s);
    ASSERT_EQ(t->Records()->Count(), 2) << c.what;
    EXPECT_EQ(t->Records()->GetRecord(0)->GetDataI(2), Text("memo")) << c.what;
  }
}

// The source column takes 10 characters and the target column 4. Without structure in the snapshot
// the difference is not compared up front and shows only when a text is read.
TEST(Snapshot, TextLongerThanATrimmingColumnLoadsCut) {
  TablePtr source(new TVyxTable(QStringLiteral("M")));
  source->Columns()->Add(QStringLiteral("N"), dtInteger);
  source->Columns()->Add(QStringLiteral("Memo"), dtMemoString)->SetLength(10);
  source->Insert({Int(1), Text("0123456789")});
  source->Insert({Int(2), Text("ab")});
  const QByteArray bytes = Save(source.get(), false);

  // The two runs differ in nothing but the caAutoTrim attribute, so that attribute alone decides
  // between cutting the text and refusing the snapshot.
  for (const bool trims : {true, false}) {
    TablePtr t(new TVyxTable(QStringLiteral("M")));
    t->Columns()->Add(QStringLiteral("N"), dtInteger);
    TVyxColumn* memo = t->Columns()->Add(QStringLiteral("Memo"), dtMemoString);
    memo->SetLength(4);
    if (trims) {
      // The set is read, extended and written back whole, which keeps the attributes the column
      // already has.
      TVyxAttributes attributes = memo->Attributes();
      attributes.Include(caAutoTrim);
      memo->SetAttributes(attributes);
    }
    rtl::TMemoryStream s;
    Fill(s, bytes);
    if (!trims) {
      EXPECT_EQ(ErrorOf([&] { t->LoadFromStream(&s); }), "Cannot load data from stream");
      continue;
    }
    t->LoadFromStream(&s);
    ASSERT_EQ(t->Records()->Count(), 2);
    // The bytes past the cut are read past: the next row is in step.
    EXPECT_EQ(t->Records()->GetRecord(0)->GetDataI(1), Text("0123"));
    EXPECT_EQ(t->Records()->GetRecord(1)->GetDataI(0), Int(2));
    EXPECT_EQ(t->Records()->GetRecord(1)->GetDataI(1), Text("ab"));
  }
}

// A load in which no row is accepted still succeeds: it replaces the old row with nothing and
// empties the view that existed before.
TEST(Snapshot, FilterRejectingEveryRowLeavesTheTableEmpty) {
  struct Rejecter {
    int seen = 0;
    void Filter(TVyxTable*, const TVyxRecord*, bool& Accept) {
      ++seen;
      Accept = false;
    }
  } rejecter;
  TablePtr source = ThreeIntegers();
  source->Insert({Int(1), Int(2), Int(3)});
  source->Insert({Int(4), Int(5), Int(6)});
  rtl::TMemoryStream s;
  // Four bytes that do not belong to the snapshot follow it. They stand for other data in the same
  // stream, which the caller must be able to read on from.
  Fill(s, Save(source.get(), false) + "tail");
  TablePtr t = ThreeIntegers();
  t->Insert({Int(8), Int(8), Int(8)});
  // Taken before the load so that the view holds the old row and has something to lose.
  TVyxView* view = t->DefaultView();
  table::LoadTableFromStream(t.get(), &s, TVyxFilterRecordEvent(&rejecter, &Rejecter::Filter), nullptr);
  // The filter is asked about the two rows of the snapshot, not about the old row of the table.
  EXPECT_EQ(rejecter.seen, 2);
  EXPECT_EQ(t->Records()->Count(), 0);
  EXPECT_EQ(view->Records()->Count(), 0);
  // The reader gives back what it read ahead.
  EXPECT_EQ(s.Position(), s.Size() - 4);
}

// What a load into a table with a primary key, an ordered view, a filtered view
// and their links tells the links, then which rows each view holds.
std::vector<std::string> LoadIntoViews(const QByteArray& Snapshot, bool Observed) {
  // Declared first and so destroyed last: the spies and the observer write to it through a plain
  // pointer.
  Log log;
  TablePtr t = ThreeIntegers();
  t->SetPrimaryKey(QStringLiteral("A"));
  // C is 1, so this row is in all three views before the load, and each of them has to drop it.
  t->Insert({Int(7), Int(7), Int(1)});
  ViewPtr byB(t->Select(QStringLiteral("B"), QString()));
  ViewPtr odd(t->Select(QString(), QStringLiteral("C = 1")));
  {
    // The spies end with this block, so reading the views below adds nothing of theirs to the log.
    LinkSpy primary(&log, "primary", t->PrimaryView());
    LinkSpy ordered(&log, "byB", byB.get());
    LinkSpy always(&log, "odd", odd.get(), ctAlways);
    if (Observed) t->AppendObserver(rtl::Ref<IVyxObserver>(new ObserverSpy(&log, "observer")));
    rtl::TMemoryStream s;
    Fill(s, Snapshot);
    t->LoadFromStream(&s);
  }
  // The order is primary, byB, odd; the expected "rows" lines follow the same order.
  for (TVyxView* v : {t->PrimaryView(), byB.get(), odd.get()}) {
    std::string rows = "rows";
    for (int a : Column(v, "A")) rows += " " + std::to_string(a);
    log.Add(rows);
  }
  return log.Take();
}

TEST(Snapshot, LoadTellsViewsAndLinksTheSameWhetherOrNotRowsAreObserved) {
  TablePtr source = ThreeIntegers();
  // Gives the rows (3,7,1), (1,9,1), (2,8,0) and (5,5,1). By A they read 1 2 3 5, by B 5 3 2 1,
  // and with C = 1 only 1 3 5 remain, so each view has an order or a choice of its own.
  for (int a : {3, 1, 2, 5}) source->Insert({Int(a), Int(10 - a), Int(a % 2)});
  const QByteArray snapshot = Save(source.get(), false);

  // The views go off and come back built, each once; nothing per row.
  const std::vector<std::string> views = {
      "primary status 0 0", "byB status 0 0",     "odd status 0 0",     "primary status 0 0",
      "byB status 0 0",     "odd status 0 0",     "odd source 0 0",     "byB source 0 0",
      "primary source 0 0", "rows 1 2 3 5",       "rows 5 3 2 1",       "rows 1 3 5"};
  EXPECT_EQ(LoadIntoViews(snapshot, false), views);

  // An observer hears the old row go and every loaded row arrive, between the
  // same view events.
  std::vector<std::string> expected(views.begin(), views.begin() + 3);
  // The old row leaves after the three views have gone off and before the first loaded row
  // arrives.
  for (const char* line : {"observer prepare-delete", "observer confirm-delete"}) expected.push_back(line);
  for (int row = 0; row < 4; ++row)
    for (const char* line : {"observer prepare-insert", "observer confirm-insert"}) expected.push_back(line);
  // The rest of the view events is the same as without an observer: the second round of status
  // lines, the source lines and the rows.
  expected.insert(expected.end(), views.begin() + 3, views.end());
  EXPECT_EQ(LoadIntoViews(snapshot, true), expected);
}

TEST(Snapshot, FileRoundTrip) {
  // The directory and the file in it are removed when the test ends, even when an assertion
  // returns early.
  QTemporaryDir dir;
  const QString name = dir.filePath(QStringLiteral("cache.bin"));
  TablePtr source = ThreeIntegers();
  source->Insert({Int(1), Int(2), Int(3)});
  source->SaveToFile(name);
  TablePtr t = ThreeIntegers();
  t->LoadFromFile(name);
  ASSERT_EQ(t->Records()->Count(), 1);
  EXPECT_EQ(t->Records()->First()->GetDataI(2), Int(3));
}

namespace {

// M (Code Char(8) key, Name) and D (ID, MCode) whose lookup MName makes MCode a virtual key.
struct VirtualKeyTables {
  StorePtr store = MakeStore("SnapshotVK");
  // Both tables belong to the store, so these pointers are good as long as the store member lives.
  TVyxTable* master;
  TVyxTable* detail;
  VirtualKeyTables() {
    master = store->Tables()->Add(QStringLiteral("M"));
    master->Columns()->Add(QStringLiteral("Code"), dtChar)->SetLength(8);
    master->Columns()->Add(QStringLiteral("Name"), dtAnsiString)->SetLength(10);
    master->SetPrimaryKey(QStringLiteral("Code"));
    detail = store->Tables()->Add(QStringLiteral("D"));
    detail->Columns()->Add(QStringLiteral("ID"), dtInteger);
    detail->Columns()->Add(QStringLiteral("MCode"), dtChar)->SetLength(8);
    TVyxColumn* ref = detail->Columns()->Add(QStringLiteral("MName"), QStringLiteral("M"), QStringLiteral("MCode"),
                                             QStringLiteral("Code"), QStringLiteral("Name"));
    // The flag is set on the lookup column, but its effect is on MCode, the column the lookup goes
    // through.
    ref->SetVirtualKey(true);
  }
};

// Returns the number inside a custom value, or -1 when the column is null, so the tests must not
// use -1 as a real value.
int32_t CustomOf(TVyxRecord* Row, int Index) {
  const void* data;
  int size;
  if (!Row->GetDataP(Row->Table()->Columns()->GetItem(Index), data, size)) return -1;
  rtl::IInterface* value;
  // The bytes of a custom column are an interface pointer. It is copied out with memcpy because a
  // place inside a record image need not be aligned for a pointer. No reference is taken; the row
  // keeps the object alive.
  std::memcpy(&value, data, sizeof value);
  return dynamic_cast<IntValue*>(value)->Value;
}

}  // namespace

// A virtual key is written as its text, filled with zeros up to the 8 bytes of the column, and not
// as a link to the master row. The load looks the text up in M again, which is how MName comes
// back.
TEST(Snapshot, VirtualKeyCharWritesItsDataSizeAndResolvesOnLoad) {
  VirtualKeyTables v;
  v.master->Insert({Text("ABC"), Text("Alpha")});
  v.detail->Insert({Int(1), Text("ABC"), Empty()});
  const QByteArray bytes = Save(v.detail, false);
  EXPECT_EQ(bytes.right(8), Bytes({'A', 'B', 'C', 0, 0, 0, 0, 0}));

  rtl::TMemoryStream s;
  Fill(s, bytes);
  // Loads into the table that was saved: its one row is replaced, not joined by a second.
  v.detail->LoadFromStream(&s);
  ASSERT_EQ(v.detail->Records()->Count(), 1);
  TVyxRecord* row = v.detail->Records()->First();
  EXPECT_EQ(row->GetDataN(QStringLiteral("MCode")), Text("ABC"));
  EXPECT_EQ(row->GetDataN(QStringLiteral("MName")), Text("Alpha"));
}

// Custom values cannot be copied as bytes, since the image holds only a pointer. Each one is
// turned into bytes by the handler and stored behind a four-byte length, while a null value writes
// nothing at all.
TEST(Snapshot, CustomDataGoesThroughItsHandlerFramedByItsLength) {
  auto make = [] {
    TablePtr t(new TVyxTable(QStringLiteral("C")));
    t->Columns()->Add(QStringLiteral("N"), dtInteger);
    t->Columns()->Add(QStringLiteral("V"), dtCustomData)->SetCustomData(rtl::Ref<IVyxCustomData>(new IntHandler));
    t->Columns()->Add(QStringLiteral("W"), dtCustomData)->SetCustomData(rtl::Ref<IVyxCustomData>(new IntHandler));
    return t;
  };
  TablePtr source = make();
  for (int i = 0; i < 2; ++i) {
    TVyxRecord* row = source->NewRow(false);
    row->SetDataI(0, Int(i));
    // This reference ends with each turn of the loop, so the row has to hold one of its own for
    // the value to be there when the table is saved.
    rtl::Ref<rtl::IInterface> value(new IntValue(100 + i));
    rtl::IInterface* raw = value.get();
    // What is passed is the address of the pointer and the pointer's size of 8 bytes, not the
    // number inside the object.
    row->SetDataP(source->Columns()->GetItem(1), &raw, 8);
    // Only the first row fills W, and with the same object as V. In the second row W is null, so
    // the snapshot ends with the frame of V.
    if (i == 0) row->SetDataP(source->Columns()->GetItem(2), &raw, 8);
    source->Records()->Add(row);
  }
  const QByteArray bytes = Save(source.get(), false);
  // The second row: one value, so four bytes framed by their length.
  EXPECT_EQ(bytes.right(8), Bytes({4, 0, 0, 0, 101, 0, 0, 0}));

  TablePtr t = make();
  rtl::TMemoryStream s;
  Fill(s, bytes);
  t->LoadFromStream(&s);
  ASSERT_EQ(t->Records()->Count(), 2);
  EXPECT_EQ(CustomOf(t->Records()->GetRecord(0), 1), 100);
  EXPECT_EQ(CustomOf(t->Records()->GetRecord(0), 2), 100);
  EXPECT_EQ(CustomOf(t->Records()->GetRecord(1), 1), 101);
  EXPECT_EQ(CustomOf(t->Records()->GetRecord(1), 2), -1);
}

// A memo that serves as a virtual key is written like a plain memo, a four-byte length and then
// the text. Unlike the Char key it is not filled up to the column's length.
TEST(Snapshot, VirtualKeyMemoWritesItsLengthAndTextAndResolvesOnLoad) {
  StorePtr store = MakeStore("SnapshotMemoVK");
  TVyxTable* master = store->Tables()->Add(QStringLiteral("M"));
  master->Columns()->Add(QStringLiteral("Code"), dtMemoString)->SetLength(12);
  master->Columns()->Add(QStringLiteral("Name"), dtAnsiString)->SetLength(10);
  master->SetPrimaryKey(QStringLiteral("Code"));
  TVyxTable* detail = store->Tables()->Add(QStringLiteral("D"));
  detail->Columns()->Add(QStringLiteral("ID"), dtInteger);
  detail->Columns()->Add(QStringLiteral("MCode"), dtMemoString)->SetLength(12);
  detail->Columns()
      ->Add(QStringLiteral("MName"), QStringLiteral("M"), QStringLiteral("MCode"), QStringLiteral("Code"),
            QStringLiteral("Name"))
      ->SetVirtualKey(true);
  master->Insert({Text("long code 1"), Text("Alpha")});
  master->Insert({Text("B"), Text("Beta")});
  detail->Insert({Int(1), Text("long code 1"), Empty()});
  // A null key between two real ones: it must write no text, or the third row would be read out of
  // step, and it must load back as null without finding a master row.
  detail->Insert({Int(2), Null(), Empty()});
  detail->Insert({Int(3), Text("B"), Empty()});
  const QByteArray bytes = Save(detail, true);
  // "long code 1" has 11 characters.
  QByteArray first = Bytes({11, 0, 0, 0});
  first.append("long code 1");
  EXPECT_TRUE(bytes.contains(first));
  EXPECT_EQ(bytes.right(5), Bytes({1, 0, 0, 0, 'B'}));

  rtl::TMemoryStream s;
  Fill(s, bytes);
  detail->LoadFromStream(&s);
  ASSERT_EQ(detail->Records()->Count(), 3);
  struct Case { int row; rtl::Variant code, name; };
  const Case cases[] = {
      {0, Text("long code 1"), Text("Alpha")},
      {1, Null(), Null()},
      {2, Text("B"), Text("Beta")},
  };
  for (const auto& c : cases) {
    TVyxRecord* row = detail->Records()->GetRecord(c.row);
    EXPECT_EQ(row->GetDataN(QStringLiteral("MCode")), c.code) << c.row;
    EXPECT_EQ(row->GetDataN(QStringLiteral("MName")), c.name) << c.row;
  }
}

// Compares three tables with the same rows: one held in memory, one that pages rows out, and one
// that pages them out while loading. Their snapshots must be equal byte for byte, so where a row
// lives can never be seen in what is saved.
TEST(Snapshot, PagedOutRowsSaveAndLoadLikeRowsInMemory) {
  auto make = [](int MaxInMemory, bool WithRows) {
    TablePtr t(new TVyxTable(QStringLiteral("P")));
    t->Columns()->Add(QStringLiteral("N"), dtInteger);
    t->Columns()->Add(QStringLiteral("Memo"), dtMemoString)->SetLength(20);
    t->Columns()->Add(QStringLiteral("S"), dtAnsiString)->SetLength(6);
    t->Columns()->Add(QStringLiteral("Tail"), dtInteger);
    t->SetOptions(TVyxTableOptions{mtoStripNulls});
    t->Swapper()->SetMaxRecordsInMemory(MaxInMemory);
    for (int i = 0; WithRows && i < 9; ++i) {
      // Every third row ends in nulls, so stripped images of several lengths.
      TVyxRecord* row = t->Insert({Int(i), i % 2 ? Text("memo text") : Null(), i % 3 ? Text("abc") : Null(),
                                   i % 3 ? Int(i * 10) : Null()});
      if (i == 4) row->SetDecimals(-1);
    }
    return t;
  };
  TablePtr inMemory = make(0, true);
  TablePtr paged = make(2, true);
  // The count covers all nine rows, not just those above the limit of two.
  ASSERT_EQ(paged->Swapper()->CachedRecordsCount(), 9);
  EXPECT_EQ(Save(paged.get(), true), Save(inMemory.get(), true));
  EXPECT_EQ(Save(paged.get(), false), Save(inMemory.get(), false));

  // A load pages its rows out as inserting them does, and they read back whole.
  TablePtr loaded = make(2, false);
  rtl::TMemoryStream s;
  Fill(s, Save(inMemory.get(), true));
  loaded->LoadFromStream(&s);
  EXPECT_EQ(loaded->Swapper()->CachedRecordsCount(), 9);
  EXPECT_EQ(Save(loaded.get(), true), Save(inMemory.get(), true));
}

// A row being edited is saved whole from one image: its number and its memo
// text both come from the edit, never one from before it and one after.
TEST(Snapshot, RowInEditIsSavedFromItsCurrentImage) {
  auto make = [] {
    TablePtr t(new TVyxTable(QStringLiteral("E")));
    t->Columns()->Add(QStringLiteral("N"), dtInteger);
    t->Columns()->Add(QStringLiteral("M"), dtMemoString);
    return t;
  };
  TablePtr source = make();
  TVyxRecord* row = source->NewRow(false);
  row->SetDataI(0, Int(1));
  row->SetDataI(1, Text("before"));
  source->Records()->Add(row);
  // From here on the row has two images: the one from before the edit, with 1 and "before", and
  // the one being edited. The edit is never posted.
  row->Edit();
  row->SetDataI(0, Int(2));
  row->SetDataI(1, Text("after"));

  rtl::TMemoryStream s;
  table::SaveTableToStream(source.get(), &s, true, nullptr);
  // Cancelled after the save, so the source is back at "before" while the stream must hold the
  // edited values.
  row->Cancel();
  s.SetPosition(0);
  TablePtr target = make();
  table::LoadTableFromStream(target.get(), &s, {}, nullptr);
  ASSERT_EQ(target->Records()->Count(), 1);
  EXPECT_EQ(target->Records()->GetRecord(0)->GetDataI(0), Int(2));
  EXPECT_EQ(target->Records()->GetRecord(0)->GetDataI(1), Text("after"));
}

// Rows that this table would refuse (a null or repeated key, more rows than the
// list may hold) make the snapshot as damaged as broken bytes do.
TEST(Snapshot, RowsTheTableRefusesLeaveItEmptyWithItsViewsBuilt) {
  // The rows go into a source without a key, which accepts them all; only the target has reason to
  // refuse. A capacity of 0 sets no limit.
  struct Case { const char* what; std::vector<std::vector<rtl::Variant>> rows; int capacity; };
  const Case cases[] = {
      {"null key", {{Int(1), Int(2), Int(3)}, {Null(), Int(5), Int(6)}}, 0},
      {"repeated key", {{Int(1), Int(2), Int(3)}, {Int(2), Int(4), Int(4)}, {Int(1), Int(5), Int(6)}}, 0},
      {"more rows than the list takes", {{Int(1), Int(2), Int(3)}, {Int(2), Int(4), Int(4)}}, 1},
  };
  // With a progress indicator outside code runs between the rows, and the
  // rows take the list's general checks.
  for (const bool withProgress : {false, true}) {
    for (const auto& c : cases) {
      TablePtr source = ThreeIntegers();
      for (const auto& values : c.rows) source->Insert(std::vector<rtl::Variant>(values));
      const QByteArray snapshot = Save(source.get(), false);

      TablePtr t = ThreeIntegers();
      t->SetPrimaryKey(QStringLiteral("A"));
      t->Insert({Int(9), Int(9), Int(9)});
      ViewPtr byB(t->Select(QStringLiteral("B"), QString()));
      // Set after the old row is in. The load drops that row first, so with a capacity of 1 the
      // first loaded row still fits and the second does not. In each case the failure therefore
      // comes when at least one row has already been taken and has to be removed again.
      t->Records()->SetMaximumCapacity(c.capacity);
      rtl::TMemoryStream s;
      Fill(s, snapshot);
      Progress progress;
      EXPECT_EQ(ErrorOf([&] { t->LoadFromStream(&s, {}, withProgress ? &progress : nullptr); }),
                "Cannot load data from stream")
          << c.what << withProgress;
      EXPECT_EQ(s.Position(), 0) << c.what << withProgress;
      EXPECT_EQ(t->Status(), mtsRegular) << c.what << withProgress;
      // The rows are gone, but a failed load does not count as a modification by the user of the
      // table.
      EXPECT_FALSE(t->Modified()) << c.what << withProgress;
      EXPECT_EQ(t->Records()->Count(), 0) << c.what << withProgress;
      for (TVyxView* v : {t->PrimaryView(), byB.get()}) {
        EXPECT_TRUE(v->Actual()) << c.what << withProgress;
        EXPECT_EQ(v->Records()->Count(), 0) << c.what << withProgress;
      }
      // The table still takes rows, through its key check.
      t->Records()->SetMaximumCapacity(0);
      t->Insert({Int(4), Int(4), Int(4)});
      // The first row with key 4 went in, so this one must fail. It would not if the failed load
      // had left the key check switched off.
      EXPECT_NE(ErrorOf([&] { t->Insert({Int(4), Int(5), Int(5)}); }), "no error") << c.what << withProgress;
      EXPECT_EQ(t->PrimaryView()->Records()->Count(), 1) << c.what << withProgress;
    }
  }
}
