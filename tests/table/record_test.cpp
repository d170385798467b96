/*
 * Follows a record through its life in a table: created detached, added, edited, posted or
 * cancelled, and deleted, with the errors raised when a step is taken in the wrong state. Around
 * that it checks how values of each column type are stored, compared and copied, how RowIDs are
 * assigned and searched, and which constraints are tested first. Rows inserted into a table are
 * held as plain pointers, while rows that stay detached are held in a VyxPtr that frees them.
 * Error texts are compared through ErrorOf, which answers "no error" when the call succeeds.
 */
#include "rtl/date_time.h"
#include "table/column.h"
#include "table/fixed/fixed.h"
#include "table/fixed/fixed_variant.h"
#include "table/record.h"
#include "table/string_dictionary.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "table_fixtures.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace table;
using namespace tabletest;

namespace {

// A custom value that orders by its number.
class Custom final : public IVyxComparable, public rtl::RefCounted {
public:
  explicit Custom(int v) : value(v) {}
  // Other must be another Custom, since only the step to IVyxComparable is checked at run time and
  // the static_cast after it is not. The result is reduced to -1, 0 or 1.
  int32_t CompareTo(rtl::IInterface* Other) override {
    const int o = static_cast<Custom*>(dynamic_cast<IVyxComparable*>(Other))->value;
    return value < o ? -1 : value > o ? 1 : 0;
  }
  bool Matches(rtl::IInterface* Other, bool) override { return CompareTo(Other) == 0; }
  int value;
};

// Turns a state into a word so that a failed comparison is readable. The array is indexed by the
// enum's number, so its order must follow the declaration of TVyxRecordState.
std::string StateName(TVyxRecordState s) {
  static const char* const names[] = {"detached", "regular", "editing", "destroy",
                                      "defaults", "calculate", "forced", "original"};
  return names[s];
}

// T: ID Integer (key), Name AnsiString(8).
TablePtr KeyedTable() {
  TablePtr table = MakeTable(QStringLiteral("T"), {{"ID", dtInteger}, {"Name", dtAnsiString}});
  table->Columns()->GetItem(1)->SetLength(8);
  table->SetPrimaryKey(QStringLiteral("ID"));
  return table;
}

}  // namespace

TEST(Record, StateMachine) {
  TablePtr table = KeyedTable();
  // This row is created first but stays detached while the other one is inserted. RowIDs are given
  // on joining the table, which is why the other row gets 0 and this one 1 at the end.
  TVyxRecord* row = table->NewRow(false);
  TVyxRecord* other = table->Insert({Int(9), Text("nine")});
  // One step of a script. The steps share the same row and each starts from the state the previous
  // one left, so they cannot be reordered or run alone.
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* error;  // nullptr: succeeds
    TVyxRecordState state;
  };
  const Step steps[] = {
      {"new row reads null", [&] { EXPECT_TRUE(row->GetDataI(0).IsNull()); }, nullptr, rsDetached},
      {"edit a detached row", [&] { row->Edit(); }, "Record is already editable", rsDetached},
      {"write a detached row", [&] { row->SetValues({Int(1), Text("one")}); }, nullptr, rsDetached},
      {"delete a detached row", [&] { row->Delete(); }, "Record cannot be deleted", rsDetached},
      {"post a detached row", [&] { row->Post(); }, nullptr, rsDetached},
      {"insert", [&] { table->Records()->Add(row); }, nullptr, rsRegular},
      {"insert again", [&] { table->Records()->Add(row); }, "Record cannot be inserted", rsRegular},
      {"write a regular row", [&] { row->SetDataI(1, Text("x")); }, "Record is not in editable state", rsRegular},
      {"old value outside an edit", [&] { row->GetOldI(1); }, "Invalid operation for record state", rsRegular},
      {"cancel without edit", [&] { row->Cancel(); }, nullptr, rsRegular},
      {"edit", [&] { row->Edit(); }, nullptr, rsEditing},
      {"edit twice", [&] { row->Edit(); }, "Record is already editable", rsEditing},
      {"write in edit", [&] { row->SetDataI(1, Text("uno")); }, nullptr, rsEditing},
      {"old value in edit", [&] { EXPECT_EQ(row->GetOldI(1).ToString(), "one"); }, nullptr, rsEditing},
      {"cancel", [&] { row->Cancel(); }, nullptr, rsRegular},
      {"cancel keeps the old value", [&] { EXPECT_EQ(row->GetDataI(1).ToString(), "one"); }, nullptr, rsRegular},
      {"duplicate key refused at post",
       [&] {
         // Key 9 belongs to the other row, so Post is refused. The record stays in editing with
         // the 9 still proposed, which the next two steps depend on.
         row->Edit();
         row->SetDataI(0, Int(9));
         row->Post();
       },
       "Unique constraint \"UV_T\" violated", rsEditing},
      {"refused post keeps the proposed values", [&] { EXPECT_EQ(row->GetDataI(0).ToInteger(), 9); }, nullptr,
       rsEditing},
      {"post", [&] {
         // No Edit is needed here, because the refused post left the record open. Replacing the
         // key with the free value 2 lets the same edit go through.
         row->SetDataI(0, Int(2));
         row->Post();
       }, nullptr, rsRegular},
      {"posted", [&] { EXPECT_EQ(row->GetDataI(0).ToInteger(), 2); }, nullptr, rsRegular},
  };
  for (const Step& s : steps) {
    // Both the error and the resulting state are checked after each step, so a refused call that
    // still changed the state would be caught.
    EXPECT_EQ(ErrorOf(s.act), s.error ? QString::fromUtf8(s.error) : QStringLiteral("no error")) << s.what;
    EXPECT_EQ(StateName(row->State()), StateName(s.state)) << s.what;
  }
  EXPECT_EQ(row->RowID(), 1u);
  EXPECT_EQ(other->RowID(), 0u);
  EXPECT_EQ(table->OrphanRows(), 0);
  EXPECT_TRUE(table->Modified());
}

TEST(Record, DeletingFreesTheRowAndItsRowIDIsNotUsedAgain) {
  Log log;
  TablePtr table = KeyedTable();
  rtl::Ref<SextonSpy> deacon(new SextonSpy(&log, "deacon"));
  table->AppendDeacon(deacon);
  TVyxRecord* a = table->Insert({Int(1)});
  TVyxRecord* b = table->Insert({Int(2)});
  EXPECT_EQ(a->RowID(), 0u);
  EXPECT_EQ(b->RowID(), 1u);
  b->Delete();
  // The record is already freed here. Its pointer is compared only as an address and must not be
  // followed.
  EXPECT_EQ(deacon->Subjects, std::vector<void*>{b});
  // The RowIDs 0 and 1 were given out, and 1 stays retired after its record is deleted, so the
  // next one is 2.
  EXPECT_EQ(table->Insert({Int(3)})->RowID(), 2u);
  EXPECT_EQ(table->Records()->Count(), 2);
  // A row freed directly leaves the table with its delete pair first.
  rtl::Ref<ObserverSpy> observer(new ObserverSpy(&log, "obs"));
  table->AppendObserver(observer);
  // Empties the log, so that the comparison below sees nothing but the events of the direct free.
  log.Take();
  TVyxItem::Free(a);
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"obs prepare-delete", "obs confirm-delete", "obs destroy",
                                                    "deacon gone"}));
  EXPECT_EQ(table->Records()->Count(), 1);
}

TEST(Record, TypedValuesOfEveryTypeReadBack) {
  rtl::Ref<Custom> custom(new Custom(5));
  struct Case {
    TVyxDataType type;
    rtl::Variant in;
    rtl::Variant out;
  };
  // Input and expected output differ where the type keeps less than it is given: a date drops the
  // 0.75 of a day, a time keeps only that part, and currency holds 12.3456 as the scaled integer
  // 123456. Several integers are picked to need the full width of their type: -300 does not fit in
  // 8 bits, -70000 not in 16, and 60000 not in a signed 16-bit number.
  const Case cases[] = {
      {dtBoolean, rtl::Variant(true), rtl::Variant(true)},
      {dtShort, Int(-5), Int(-5)},
      {dtSmall, Int(-300), Int(-300)},
      {dtInteger, Int(-70000), Int(-70000)},
      {dtInt64, rtl::Variant(int64_t(1) << 40), rtl::Variant(int64_t(1) << 40)},
      {dtByte, Int(200), Int(200)},
      {dtWord, Int(60000), Int(60000)},
      {dtCardinal, rtl::Variant(int64_t(4000000000)), rtl::Variant(int64_t(4000000000))},
      {dtUInt64, rtl::Variant(int64_t(-1)), rtl::Variant(int64_t(-1))},
      {dtChar, Text("x"), Text("x")},
      {dtDouble, rtl::Variant(2.5), rtl::Variant(2.5)},
      {dtCurrency, rtl::Variant(12.3456), rtl::Variant(rtl::Currency::FromScaled(123456))},
      {dtDateTime, rtl::Variant::FromDate(45366.75), rtl::Variant::FromDate(45366.75)},
      {dtDate, rtl::Variant::FromDate(45366.75), rtl::Variant::FromDate(45366.0)},
      {dtTime, rtl::Variant::FromDate(45366.75), rtl::Variant::FromDate(0.75)},
      {dtAnsiString, Text("abc"), Text("abc")},
      {dtWideString, Text("ж€"), Text("ж€")},
      {dtMemoString, Text("memo"), Text("memo")},
      {dtFixed, rtl::Variant::FromCustom(table::VarFixedType(), table::TFixed{-12345, 2}),
       rtl::Variant::FromCustom(table::VarFixedType(), table::TFixed{-12345, 2})},
  };
  for (const Case& c : cases) {
    TablePtr table = MakeTable(QStringLiteral("T"), {{"V", c.type}});
    TVyxRecord* row = table->Insert({c.in});
    const rtl::Variant got = row->GetDataI(0);
    EXPECT_TRUE(rtl::VarSameValue(got, c.out)) << VyxTypeNames[c.type] << ": " << got.ToString().toStdString();
    EXPECT_FALSE(row->GetIsNullI(0)) << VyxTypeNames[c.type];
    // Each type is also set back to null through a full edit, to show that the null survives the
    // post and that no old value shines through.
    row->Edit();
    row->SetNullI(0);
    row->Post();
    EXPECT_TRUE(row->GetIsNullI(0)) << VyxTypeNames[c.type];
    EXPECT_TRUE(row->GetDataI(0).IsNull()) << VyxTypeNames[c.type];
  }

  TablePtr table = MakeTable(QStringLiteral("T"), {{"V", dtCustomData}});
  // The test holds one reference and the stored record a second, hence the count of 2. The counts
  // below follow it through edit, cancel and delete, and end at 1 when only the test's own
  // reference is left.
  TVyxRecord* row = table->Insert({rtl::Variant(rtl::Ref<IVyxComparable>(custom.get()))});
  EXPECT_EQ(dynamic_cast<Custom*>(row->GetDataI(0).ToInterface().get()), custom.get());
  EXPECT_EQ(custom->RefCount(), 2);
  row->Edit();
  EXPECT_EQ(custom->RefCount(), 3);  // the proposed copy shares it
  row->Cancel();
  EXPECT_EQ(custom->RefCount(), 2);
  row->Delete();
  EXPECT_EQ(custom->RefCount(), 1);
}

TEST(Record, WritesAreCheckedBeforeTheImageChanges) {
  TablePtr table = MakeTable(QStringLiteral("T"),
                             {{"S", dtAnsiString}, {"I", dtInteger}, {"R", dtInteger}, {"U", dtUnknown}});
  table->Columns()->GetItem(0)->SetLength(3);
  table->Columns()->GetItem(2)->SetReadOnly(true);
  // This row is never added to the table, so the VyxPtr has to free it.
  VyxPtr<TVyxRecord> row(table->NewRow(false));
  // Gives the image some content, so that a refused write which cleared or shifted the text would
  // show up in the comparison.
  row->SetDataI(0, Text("ab"));
  const QByteArray before = ImageHex(row.get());
  const int32_t five = 5;
  struct Case {
    const char* what;
    std::function<void()> act;
    const char* message;
  };
  // Each write fails for a different reason, and the raw image must be the same after every one,
  // which means the checks run before the first byte is changed. The raw case passes 2 bytes for
  // an integer that takes 4.
  const Case cases[] = {
      {"text too long", [&] { row->SetDataI(0, Text("abcd")); }, "Value too big to fit in column T.S"},
      {"raw size of a number", [&] { row->SetDataP(table->Columns()->GetItem(1), &five, 2); },
       "Datatype buffer length mismatch T.I"},
      {"read only", [&] { row->SetDataI(2, Int(1)); }, "Column \"R\" is read only"},
      {"read only null", [&] { row->SetNullI(2); }, "Column \"R\" is read only"},
      {"unknown type", [&] { row->SetDataI(3, Int(1)); }, "Unsupported datatype!!!"},
      {"missing name", [&] { row->SetDataN(QStringLiteral("Q"), Int(1)); }, "Item named \"T.Q\" not found"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf(c.act), QString::fromUtf8(c.message)) << c.what;
    EXPECT_EQ(ImageHex(row.get()), before) << c.what;
  }
  // The table has columns 0 to 3, so 4 is the first index past the end.
  EXPECT_TRUE(ErrorOf([&] { row->SetDataI(4, Int(1)); }).startsWith("List index out of bounds (4)"));
}

TEST(Record, TextOfTheColumnsLengthAndOneMore) {
  TablePtr table = MakeTable(QStringLiteral("T"), {{"C", dtChar}, {"A", dtAnsiString}, {"W", dtWideString}});
  for (int i = 0; i < 3; ++i) table->Columns()->GetItem(i)->SetLength(3);
  VyxPtr<TVyxRecord> row(table->NewRow(false));
  row->SetValues({Text("abc"), Text("abc"), Text("abc")});
  // Char: no terminator; AnsiString and WideString: one.
  EXPECT_EQ(ImageHex(row.get()),
            "07 00 61 62 63 00 03 00 61 62 63 00 03 00 61 00 62 00 63 00 00 00");
  EXPECT_EQ(row->GetDataI(0).ToString(), "abc");
  // Four characters go into columns of length 3. Without caAutoTrim the write is refused, not
  // shortened.
  for (int i = 0; i < 3; ++i) EXPECT_NE(ErrorOf([&] { row->SetDataI(i, Text("abcd")); }), "no error") << i;
  for (int i = 0; i < 3; ++i) {
    TVyxColumn* column = table->Columns()->GetItem(i);
    // The attributes are read, extended and written back, so the ones already set on the column
    // are kept.
    TVyxAttributes set = column->Attributes();
    set.Include(caAutoTrim);
    column->SetAttributes(set);
  }
  // With trimming on, the same overlong write succeeds and keeps the first three characters.
  VyxPtr<TVyxRecord> trimmed(table->NewRow(false));
  trimmed->SetValues({Text("wxyz"), Text("wxyz"), Text("wxyz")});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(trimmed->GetDataI(i).ToString(), "wxy") << i;
  // A shorter text over a longer one must not leave the old tail behind, which would read as
  // "axy".
  trimmed->SetDataI(0, Text("a"));
  EXPECT_EQ(trimmed->GetDataI(0).ToString(), "a");
}

TEST(Record, SetValuesSkipsEmptyAndStoresNull) {
  TablePtr table = MakeTable(QStringLiteral("T"), {{"A", dtInteger}, {"B", dtInteger}, {"C", dtInteger}});
  VyxPtr<TVyxRecord> row(table->NewRow({Int(1), Int(2), Int(3)}, false));
  // Empty means "leave this column alone" and Null means "store null". Column A therefore keeps 1
  // and B is cleared, while C keeps 3 because the list ends before it.
  row->SetValues({Empty(), Null()});
  EXPECT_EQ(row->GetDataI(0).ToInteger(), 1);
  EXPECT_TRUE(row->GetIsNullI(1));
  EXPECT_EQ(row->GetDataI(2).ToInteger(), 3);
  EXPECT_TRUE(ErrorOf([&] { row->SetValues({Int(1), Int(2), Int(3), Int(4)}); }).startsWith("List index out of bounds"));
}

TEST(Record, CompareOrdersNullsAfterValues) {
  TablePtr table = MakeTable(QStringLiteral("T"), {{"S", dtAnsiString}});
  TVyxColumn* s = table->Columns()->GetItem(0);
  TVyxRecord* abc = table->Insert({Text("abc")});
  TVyxRecord* ABD = table->Insert({Text("ABD")});
  TVyxRecord* null1 = table->Insert({Null()});
  TVyxRecord* null2 = table->Insert({Null()});
  // Null sorts after any text from either side of the comparison, and two nulls are equal.
  EXPECT_EQ(abc->Compare(s, null1, {}), -1);
  EXPECT_EQ(null1->Compare(s, abc, {}), 1);
  EXPECT_EQ(null1->Compare(s, null2, {}), 0);
  // Ignoring case, the third letter decides, c before d. By plain character codes the capital A
  // would come first and reverse the result.
  EXPECT_LT(abc->Compare(s, ABD, TVyxCompareOptions{coNoCase}), 0);
  TVyxRecord* ab = table->Insert({Text("AB")});
  // With coPartial it is enough that the other text is a prefix: AB matches the first two letters
  // of abc.
  EXPECT_EQ(abc->Compare(s, ab, TVyxCompareOptions{coNoCase, coPartial}), 0);
}

TEST(Record, SameAndCopiedValuesAcrossTables) {
  TablePtr a = MakeTable(QStringLiteral("A"), {{"S", dtAnsiString}, {"I", dtInteger}});
  TablePtr b = MakeTable(QStringLiteral("B"), {{"M", dtMemoString}, {"D", dtDouble}});
  TVyxRecord* ra = a->Insert({Text("same"), Int(3)});
  VyxPtr<TVyxRecord> rb(b->NewRow(false));
  // The copy converts between column types, a short text into a memo and the integer 3 into the
  // double 3.0, and SameValueC later treats such pairs as equal.
  rb->CopyValueC(b->Columns()->GetItem(0), ra, a->Columns()->GetItem(0));
  rb->CopyValueC(b->Columns()->GetItem(1), ra, a->Columns()->GetItem(1));
  EXPECT_EQ(rb->GetDataI(0).ToString(), "same");
  EXPECT_EQ(rb->GetDataI(1).ToDouble(), 3.0);
  EXPECT_TRUE(rb->SameValueC(b->Columns()->GetItem(0), ra, a->Columns()->GetItem(0)));
  EXPECT_TRUE(rb->SameValueC(b->Columns()->GetItem(1), ra, a->Columns()->GetItem(1)));
  rb->SetDataI(1, rtl::Variant(3.5));
  EXPECT_FALSE(rb->SameValueC(b->Columns()->GetItem(1), ra, a->Columns()->GetItem(1)));
  // A null is not the same as a value, even though the texts matched a moment ago.
  rb->SetNullI(0);
  EXPECT_FALSE(rb->SameValueC(b->Columns()->GetItem(0), ra, a->Columns()->GetItem(0)));
  // A column of another table is refused by name.
  const QString message = ErrorOf([&] { rb->GetDataC(a->Columns()->GetItem(0)); });
  EXPECT_TRUE(message.startsWith("B.GetDataP(A.S)")) << message.toStdString();
}

TEST(Record, MemoTextsAreKeptOnceAndLetGoByTheLastRow) {
  StorePtr store = MakeStore("RecordMemo");
  TVyxTable* table = store->Tables()->Add(QStringLiteral("T"));
  TVyxColumn* memo = table->Columns()->Add(QStringLiteral("M"), dtMemoString);
  // The memo column stores its texts in a named dictionary of the store. The word counts below
  // show when an entry is added and when it is let go.
  memo->SetDictionary(QStringLiteral("Words"));
  TVyxRecord* a = table->Insert({Text("shared")});
  TVyxRecord* b = table->Insert({Text("shared")});
  TVyxDictionary* words = store->Strings()->GetDictionaryList(0);
  EXPECT_EQ(words->Count(), 1);
  b->Edit();
  b->SetDataI(0, Text("other"));
  // The proposed text enters the dictionary as soon as it is written, before any post. Cancel has
  // to release it again, which brings the count back to 1.
  EXPECT_EQ(words->Count(), 2);
  b->Cancel();
  EXPECT_EQ(words->Count(), 1);
  EXPECT_EQ(b->GetDataI(0).ToString(), "shared");
  a->Delete();
  // Row b still uses the text, so the entry outlives the first of its two rows.
  EXPECT_EQ(words->Count(), 1);
  b->Delete();
  EXPECT_EQ(words->Count(), 0);
  // A store cleared with a table that holds no records still lets go of its dictionaries.
  store->Clear();
  table->Insert({Text("again")});
  EXPECT_EQ(table->Records()->First()->GetDataI(0).ToString(), "again");
}

TEST(Record, RowIDSearchAndMixedOrder) {
  TablePtr table = MakeTable(QStringLiteral("T"), {{"A", dtInteger}});
  std::vector<TVyxRecord*> rows;
  for (int i = 0; i < 5; ++i) rows.push_back(table->Insert({Int(i)}));
  // Leaves RowIDs 0, 2, 3 and 4 at positions 0 to 3, so from here on a RowID and a position are
  // different things: the row with RowID 4 is at index 3.
  rows[1]->Delete();
  TVyxTableRecordList* records = table->Records();
  EXPECT_EQ(records->FindRowID(1), nullptr);
  EXPECT_EQ(records->FindRowID(3), rows[3]);
  EXPECT_EQ(records->FindRowID(kNoRowID), nullptr);
  EXPECT_EQ(records->IndexOf(rows[4]), 3);
  VyxPtr<TVyxRecord> detached(table->NewRow(false));
  EXPECT_EQ(records->IndexOf(detached.get()), -1);

  TablePtr other = MakeTable(QStringLiteral("O"), {{"A", dtInteger}});
  TVyxRecord* stranger = other->Insert({Int(1)});  // RowID 0, like rows[0]
  // Matching by RowID alone would find rows[0] here, so the search has to make sure it has the
  // very same record.
  EXPECT_EQ(records->IndexOf(stranger), -1);
  EXPECT_EQ(ErrorOf([&] { records->Add(stranger); }), "Record cannot be inserted");

  TVyxRecord* front = table->NewRow(false);
  // The new row gets RowID 5 but stands in front of RowID 0, so the list is no longer sorted by
  // RowID. It switches to rloMixed, and a search by RowID is then refused, as is a move.
  records->Insert(0, front);
  EXPECT_EQ(records->Order(), rloMixed);
  EXPECT_EQ(front->RowID(), 5u);
  EXPECT_EQ(ErrorOf([&] { records->FindRowID(2); }), "How could we fall into rloMixed mode?");
  EXPECT_TRUE(ErrorOf([&] { records->Move(0, 1); }).startsWith("Wow! Should never happen!"));
  // Clearing restores the sorted order and starts the numbering again at 0.
  table->Clear();
  EXPECT_EQ(records->Order(), rloRowID);
  EXPECT_EQ(table->Insert({Int(7)})->RowID(), 0u);
}

TEST(Record, FullTableRefusesTheInsertAndFreesTheRow) {
  TablePtr table = MakeTable(QStringLiteral("T"), {{"A", dtInteger}});
  table->SetMaxRecords(2);
  table->Insert({Int(1)});
  table->Insert({Int(2)});
  EXPECT_EQ(ErrorOf([&] { table->Insert({Int(3)}); }), "List size limit exceeded");
  EXPECT_EQ(table->Records()->Count(), 2);
  // The record built for the refused insert must be freed too. Were it left behind detached, it
  // would count as an orphan.
  EXPECT_EQ(table->OrphanRows(), 0);
  EXPECT_EQ(table->LastRowID(), 2u);
}

TEST(Record, NotNullIsCheckedInColumnOrderBeforeTheKey) {
  TablePtr table = KeyedTable();
  table->Columns()->GetItem(1)->SetAllowNull(false);
  table->Insert({Int(1), Text("a")});
  // Both columns are null here, and the error names the first one in column order.
  EXPECT_EQ(ErrorOf([&] { table->Insert({Null(), Null()}); }), "Column \"T.ID\" cannot contain null");
  // This row breaks two rules, since key 1 exists already and Name is null. The null is reported,
  // so the key is tested only after all columns have passed.
  EXPECT_EQ(ErrorOf([&] { table->Insert({Int(1), Null()}); }), "Column \"T.Name\" cannot contain null");
  EXPECT_EQ(ErrorOf([&] { table->Insert({Int(1), Text("b")}); }), "Unique constraint \"UV_T\" violated");
  EXPECT_EQ(table->Records()->Count(), 1);
  EXPECT_EQ(table->OrphanRows(), 0);
  // With this option the duplicate key that was just refused is accepted.
  table->SetOptions(TVyxTableOptions{mtoSkipPKCheck});
  EXPECT_EQ(ErrorOf([&] { table->Insert({Int(1), Text("b")}); }), "no error");
}

TEST(Record, FindWithoutPrimaryKeyAndDeleteFromStaticTables) {
  TablePtr table = MakeTable(QStringLiteral("T"), {{"A", dtInteger}});
  EXPECT_TRUE(ErrorOf([&] { table->Records()->Find({Int(1)}); }).startsWith("T has no primary key"));
  TVyxRecord* row = table->Insert({Int(1)});
  // The option is set after the insert, so there is a record to refuse. Deleting through the
  // record and through its list position must both fail.
  table->SetOptions(TVyxTableOptions{mtoStaticData});
  EXPECT_TRUE(ErrorOf([&] { row->Delete(); }).startsWith("Not allowed to delete records from mtoStaticData table T"));
  EXPECT_TRUE(ErrorOf([&] { table->Records()->Delete(0); }).startsWith("Not allowed to delete records"));
  EXPECT_EQ(table->Records()->Count(), 1);
}

TEST(Record, RowFlagsAnnounceAStatusChange) {
  Log log;
  TablePtr table = MakeTable(QStringLiteral("T"), {{"A", dtInteger}});
  TVyxRecord* row = table->Insert({Int(1)});
  table->AppendObserver(rtl::Ref<IVyxObserver>(new ObserverSpy(&log, "obs")));
  // Insert has marked the table as modified, so the mark is cleared to show that changing a flag
  // sets it again.
  table->SetModified(false);
  // rfSwapped is dropped by the setter and only rfHighlight arrives, so callers cannot claim that
  // a record is paged out.
  row->SetRowFlags(TVyxRecordFlags{rfHighlight, rfSwapped});
  EXPECT_EQ(row->RowFlags(), TVyxRecordFlags{rfHighlight});
  EXPECT_EQ(log.Take(), std::vector<std::string>{"obs status"});
  EXPECT_TRUE(table->Modified());
  // Setting the flags it already has announces nothing to observers.
  row->SetRowFlags(TVyxRecordFlags{rfHighlight});
  EXPECT_TRUE(log.Take().empty());
}

TEST(Record, OldValuesAreGoneForGetOldWhileThePostIsAnnounced) {
  Log log;
  TablePtr table = MakeTable(QStringLiteral("T"), {{"A", dtInteger}});
  TVyxRecord* row = table->Insert({Int(1)});
  rtl::Ref<ObserverSpy> observer(new ObserverSpy(&log, "obs"));
  QString during;
  int seen = 0;
  // Runs inside the notification, at the moment the table announces each step of the post. The
  // results are kept in locals and checked after Post has returned.
  observer->Also = [&](TNotification& N) {
    if (N.Action == acPrepareUpdate) seen = row->GetDataI(0).ToInteger();
    if (N.Action == acConfirmUpdate) during = ErrorOf([&] { row->GetOldI(0); });
  };
  table->AppendObserver(observer);
  row->Edit();
  row->SetDataI(0, Int(2));
  row->Post();
  EXPECT_EQ(seen, 2);  // the proposed values are current at the prepare step
  EXPECT_EQ(during, "Invalid operation for record state");
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"obs prepare-update", "obs confirm-update"}));
}

TEST(Record, FormatShowsValuesAndNothingForNull) {
  TablePtr table = MakeTable(QStringLiteral("T"), {{"A", dtInteger}, {"B", dtBoolean}});
  TVyxRecord* row = table->Insert({Int(5), Null()});
  EXPECT_EQ(row->Format(0), "5");
  EXPECT_EQ(row->Format(QStringLiteral("B")), "");
  // Wraps the value in angle brackets, so the result shows that the column's formatter was called
  // and not the default text.
  struct Upper final : IVyxFormat, rtl::RefCounted {
    QString Format(TVyxColumn*, TVyxRecord*, const rtl::Variant& Value) override {
      return QStringLiteral("<%1>").arg(Value.ToString());
    }
  };
  table->Columns()->GetItem(0)->SetFormatter(rtl::Ref<IVyxFormat>(new Upper));
  EXPECT_EQ(row->Format(0), "<5>");
}
