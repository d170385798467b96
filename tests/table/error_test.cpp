/*
 * Checks the catalogue that maps error identifiers to texts, the two functions that raise from it,
 * and the search for a progress indicator along an object's owners. Reading a text and raising an
 * error treat an unknown identifier differently: GetVyxErrorText hands the identifier back, while
 * the raising functions end in an assertion.
 */
#include "table/error.h"

#include "vyx_test.h"

#include <QObject>
#include <gtest/gtest.h>

using namespace table;

TEST(VyxError, EveryIdentifierHasItsText) {
  // The %s marks belong to the text and are compared unfilled; their number and order have to suit
  // the arguments given by the code that raises the error.
  struct Case { const char* ident; const char* text; };
  const Case cases[] = {
      {"NameNotFound", "Item named \"%s\" not found"},
      {"DuplicateName", "Duplicate item name \"%s\""},
      {"TablePartOfStore", "Table %s should be a part of a Store"},
      {"FieldPrimaryKey", "\"%s\" should be unique (primary key) of table \"%s\""},
      {"CannotRestructure", "Cannot change structure for non-empty table \"%s\""},
      {"ColumnReadonly", "Column \"%s\" is read only"},
      {"ColumnNotNull", "Column \"%s.%s\" cannot contain null"},
      {"CannotModifyRecord", "Record is not in editable state"},
      {"CannotInsertRecord", "Record cannot be inserted"},
      {"CannotDeleteRecord", "Record cannot be deleted"},
      {"RecordAlreadyEdits", "Record is already editable"},
      {"RecordStateInvalid", "Invalid operation for record state"},
      {"DataBufferMismatch", "Datatype buffer length mismatch %s.%s"},
      {"DataTypeUnsupported", "Unsupported datatype!!!"},
      {"DataBufferOverflow", "Value too big to fit in column %s.%s"},
      {"CannotConvertValue", "Cannot convert value to column datatype"},
      {"CannotCompareValue", "Data type not supported in comparison"},
      {"CantCompareRecords", "Cannot compare records"},
      {"DuplicateRecords", "Duplicate rows for \"%s\""},
      {"InvalidUniqueKey", "Unique key invalid (no columns)"},
      {"UniqueViolated", "Unique constraint \"%s\" violated"},
      {"CannotLookupVariant", "Cannot represent references as variant"},
      {"LookupReference", "Only reference columns can be looked up"},
      {"ColumnTypeInternal", "Cannot explicitly create columns of internal type"},
      {"SinglePrimaryKey", "Table already has a primary key"},
      {"DefaultViewChange", "Cannot change options for default table view"},
      {"PrimaryViewChange", "Cannot change options for primary table view"},
      {"StreamReadError", "Cannot load data from stream"},
      {"ColumnForeignKey", "Column %s already defined as foreign key to %s"},
      {"UnresolvedLookup", "#wrong lookup"},
      {"DataTypeMismatch", "%s.%s datatype doesn`t match %s.%s"},
      {"StaticLookupLong", "Table \"%s\" too large to be referenced by short lookup \"%s.%s\""},
      {"MaximumCapacity", "List size limit exceeded"},
  };
  // Catches a row lost from the table above, which the loop alone would not notice.
  EXPECT_EQ(std::size(cases), 33u);
  for (const auto& c : cases) EXPECT_EQ(GetVyxErrorText(c.ident), QString::fromUtf8(c.text)) << c.ident;
}

// The whole identifier has to match apart from its case: one extra letter, as in "NameNotFoundX",
// already makes it unknown.
TEST(VyxError, LookupIgnoresCaseAndUnknownIdentifiersAreTheirOwnText) {
  EXPECT_EQ(GetVyxErrorText("nameNOTfound"), QStringLiteral("Item named \"%s\" not found"));
  EXPECT_EQ(GetVyxErrorText("NoSuchIdentifier"), QStringLiteral("NoSuchIdentifier"));
  EXPECT_EQ(GetVyxErrorText(""), QString());
  EXPECT_EQ(GetVyxErrorText("NameNotFoundX"), QStringLiteral("NameNotFoundX"));
}

TEST(VyxError, RaiseFormatsTheCataloguedText) {
  try {
    // Arguments fill the marks from left to right, the table name first and the column second.
    RaiseVyxErrorFmt("ColumnNotNull", QStringLiteral("ORDERS"), "PRICE");
    // Reached when nothing was raised; without it a call that returns normally would pass the
    // test.
    FAIL();
  } catch (const EVyxError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Column \"ORDERS.PRICE\" cannot contain null"));
  }
  // A key missing from the catalogue is a fault of the raising code.
  try {
    RaiseVyxError("Current capacity exceeds Maximum");
    FAIL();
  } catch (const rtl::EAssertionFailed& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("Unknown error key \"Current capacity exceeds Maximum\"")));
  }
  EXPECT_THROW(RaiseVyxErrorFmt("NoSuchKey", 1), rtl::EAssertionFailed);
  // Text from outside travels only as an argument, never as a pattern.
  try {
    // The argument is inserted as it stands, so its own %s and %d stay in the message and ask for
    // no further arguments.
    RaiseVyxErrorFmt("NameNotFound", QStringLiteral("%s%d"));
    FAIL();
  } catch (const EVyxError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Item named \"%s%d\" not found"));
  }
}

namespace {
// Joins a QObject with the indicator interface, so that one object can sit in an ownership chain
// and also be the answer to the search. The empty methods suffice because the test compares
// pointers and calls none of them.
class StatusBar : public QObject, public IProgressIndicator {
public:
  using QObject::QObject;
  void Start(const QString&, int, TIndicatorCounterStyle) override {}
  void Range(int) override {}
  void Step(int) override {}
  void Stop() override {}
};
}  // namespace

TEST(ProgressIndicator, FoundOnTheComponentOrItsNearestOwner) {
  // The chain is root, bar, form, child. Declaring parents before children matters: locals are
  // destroyed in reverse, so a child detaches itself before its parent would try to delete it.
  QObject root;
  StatusBar bar(&root);
  QObject form(&bar);
  QObject child(&form);
  EXPECT_EQ(FindProgressIndicator(&child), &bar);
  EXPECT_EQ(FindProgressIndicator(&bar), &bar);
  // The search goes upwards and includes the starting object, so root does not find the bar that
  // it owns.
  EXPECT_EQ(FindProgressIndicator(&root), nullptr);
  EXPECT_EQ(FindProgressIndicator(nullptr), nullptr);
}
