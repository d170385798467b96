/*
 * Checks how a table helper finds its table and columns from declared name lists, and what it
 * raises when one is missing. The sample helpers each build a static declaration chained to their
 * parent's, and CreateHelper resolves it against the store of a Fixture. Each test adds only the
 * tables and columns its case needs, then compares the bound pointers or the error message. The
 * last test covers updating and emptying the table through a helper.
 */
#include <gtest/gtest.h>

#include "table/table_helpers.h"
#include "table/column.h"
#include "table/error.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "vyx_test.h"

using namespace table;

namespace {

// Securities under either of two names; the lot column may be missing.
class TSecsHelper : public TNamedTableHelper {
public:
  using TNamedTableHelper::TNamedTableHelper;
  // Alternative table names are separated by commas, alternative column names by semicolons. Built
  // once on first use and chained to the parent's declaration through its Class function.
  static const TVyxHelperClass& Class() {
    static const TVyxHelperClass c = TVyxHelperClass("TSecsHelper", &TNamedTableHelper::Class())
                                         .Table(QStringLiteral("SECS,SECURITIES"))
                                         .Column(&TSecsHelper::fCode, QStringLiteral("SECCODE"))
                                         .Column(&TSecsHelper::fLot, QStringLiteral("LOTSIZE"), {caOptional})
                                         .Column(&TSecsHelper::fName, QStringLiteral("SHORTNAME;SECNAME"));
    return c;
  }
  const TVyxHelperClass& HelperClass() const override { return Class(); }

  TVyxColumn* fCode = nullptr;
  TVyxColumn* fLot = nullptr;
  TVyxColumn* fName = nullptr;
};

// Inherits the column members but declares no table of its own.
class TDerivedSecsHelper : public TSecsHelper {
public:
  using TSecsHelper::TSecsHelper;
  static const TVyxHelperClass& Class() {
    static const TVyxHelperClass c = TVyxHelperClass("TDerivedSecsHelper", &TSecsHelper::Class())
                                         .Column(&TDerivedSecsHelper::fBoard, QStringLiteral("SECBOARD"));
    return c;
  }
  const TVyxHelperClass& HelperClass() const override { return Class(); }

  TVyxColumn* fBoard = nullptr;
};

// An optional table; an event type under two names; a column set before binding.
class TScheduleHelper : public TNamedTableHelper {
public:
  // Passes false for optional, so only taOptional in the declaration can excuse a missing table.
  // The preset is stored in the body, after the member initializers have set the pointers to null;
  // for the same reason, columns bound inside the base constructor would be lost.
  TScheduleHelper(table::TVyxStore* aStore, TVyxColumn* Preset)
      : TNamedTableHelper(aStore, nullptr, false) {
    fPreset = Preset;
  }
  static const TVyxHelperClass& Class() {
    static const TVyxHelperClass c =
        TVyxHelperClass("TScheduleHelper", &TNamedTableHelper::Class())
            .Table(QStringLiteral("SCHEDULE"), {taOptional})
            .Column(&TScheduleHelper::fPreset, QStringLiteral("NOSUCH"))
            .Column(&TScheduleHelper::fEvent, {VyxColumnAttribute(QStringLiteral("EVENT"), {caOptional}),
                                               VyxColumnAttribute(QStringLiteral("EVENTTYPE"))})
            .Property(&TScheduleHelper::Time, &TScheduleHelper::SetTime, {VyxColumnAttribute(QStringLiteral("TIME"))});
    return c;
  }
  const TVyxHelperClass& HelperClass() const override { return Class(); }
  TVyxColumn* Time() const { return fTime; }
  // Notes whether fEvent was still null at the time of the call, which shows the binding order
  // once fEvent has been bound as well.
  void SetTime(TVyxColumn* Value) {
    fTime = Value;
    fTimeSetBeforeEvent = fEvent == nullptr;
  }

  TVyxColumn* fPreset = nullptr;
  TVyxColumn* fEvent = nullptr;
  TVyxColumn* fTime = nullptr;
  bool fTimeSetBeforeEvent = false;
};

// The store makes the tables, and AddTable returns plain pointers into it, so they must not be
// used after the fixture is gone. Every column is an integer, whatever its name suggests.
struct Fixture {
  table::VyxPtr<table::TVyxStore> store{new table::TVyxStore(QStringLiteral("HelpersTest"))};

  table::TVyxTable* AddTable(const char* Name, std::initializer_list<const char*> Columns) {
    table::TVyxTable* t = store->Tables()->Add(QString::fromLatin1(Name));
    for (const char* c : Columns) t->Columns()->Add(QString::fromLatin1(c), table::dtInteger);
    return t;
  }
};

// Catches EVyxError only, so an exception of an unrelated type escapes to the test instead of
// being compared as text.
QString VyxErrorOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const table::EVyxError& e) {
    return e.Message();
  }
  return QStringLiteral("no error");
}

}  // namespace

TEST(TableHelper, BindsTheFirstAlternativeTheStoreHas) {
  Fixture f;
  table::TVyxTable* securities = f.AddTable("SECURITIES", {"SECCODE", "SECNAME"});
  auto onlyB = CreateHelper<TSecsHelper>(f.store.get(), nullptr, false);
  EXPECT_EQ(onlyB->Table(), securities);
  EXPECT_EQ(onlyB->fCode, securities->Columns()->Find(QStringLiteral("SECCODE")));
  EXPECT_EQ(onlyB->fName, securities->Columns()->Find(QStringLiteral("SECNAME")));
  // LOTSIZE is absent but declared caOptional, so the member stays null and creation succeeds.
  EXPECT_EQ(onlyB->fLot, nullptr);
  table::TVyxTable* secs = f.AddTable("SECS", {"SECCODE", "SHORTNAME", "SECNAME"});
  auto both = CreateHelper<TSecsHelper>(f.store.get(), nullptr, false);
  // SECS was added after SECURITIES yet wins, because the order of the declaration decides, not
  // the order of the tables in the store.
  EXPECT_EQ(both->Table(), secs);
  EXPECT_EQ(both->fName, secs->Columns()->Find(QStringLiteral("SHORTNAME")));
  // A table given to the constructor wins over the declaration.
  auto given = CreateHelper<TSecsHelper>(f.store.get(), securities, false);
  EXPECT_EQ(given->Table(), securities);
}

TEST(TableHelper, MissingTableRaisesWithTheClassNameUnlessOptional) {
  Fixture f;
  EXPECT_EQ(VyxErrorOf([&] { CreateHelper<TSecsHelper>(f.store.get(), nullptr, false); }),
            QStringLiteral("Item named \"TSecsHelper\" not found"));
  // With true as the last argument the missing table is tolerated at creation; the same error
  // comes only when Need is called.
  auto optional = CreateHelper<TSecsHelper>(f.store.get(), nullptr, true);
  EXPECT_FALSE(optional->Exists());
  EXPECT_EQ(optional->fCode, nullptr);
  EXPECT_EQ(VyxErrorOf([&] { optional->Need(); }), QStringLiteral("Item named \"TSecsHelper\" not found"));
  auto schedule = CreateHelper<TScheduleHelper>(f.store.get(), nullptr);  // declared taOptional
  EXPECT_FALSE(schedule->Exists());
  // The table declaration is not inherited.
  f.AddTable("SECS", {"SECCODE", "SHORTNAME", "SECBOARD"});
  // SECS now has every required column, SECBOARD included, so only the table lookup can fail here.
  // Passing that same table explicitly below makes the binding succeed.
  EXPECT_EQ(VyxErrorOf([&] { CreateHelper<TDerivedSecsHelper>(f.store.get(), nullptr, false); }),
            QStringLiteral("Item named \"TDerivedSecsHelper\" not found"));
  auto derived = CreateHelper<TDerivedSecsHelper>(f.store.get(), f.store->Tables()->FindTable(QStringLiteral("SECS")),
                                                  false);
  EXPECT_NE(derived->fBoard, nullptr);
  EXPECT_NE(derived->fCode, nullptr);  // the ancestor's members are bound too
}

TEST(TableHelper, MissingColumnReportsTheNameListAsDeclared) {
  Fixture f;
  f.AddTable("SECS", {"SECCODE"});
  // SECCODE is found and LOTSIZE is optional, so the first failure is the third column, reported
  // with its whole list of alternatives.
  EXPECT_EQ(VyxErrorOf([&] { CreateHelper<TSecsHelper>(f.store.get(), nullptr, false); }),
            QStringLiteral("Item named \"SECS.SHORTNAME;SECNAME\" not found"));
  f.AddTable("SCHEDULE", {"TIME"});
  // Once SCHEDULE exists, taOptional no longer helps: a missing required column still raises.
  EXPECT_EQ(VyxErrorOf([&] { CreateHelper<TScheduleHelper>(f.store.get(), nullptr); }),
            QStringLiteral("Item named \"SCHEDULE.NOSUCH\" not found"));  // fields in member order
  TVyxColumn preset(QStringLiteral("P"), table::dtInteger);
  // The preset takes NOSUCH out of play, so binding reaches fEvent. EVENT is optional and passes
  // silently; EVENTTYPE is not, so it is the name reported.
  EXPECT_EQ(VyxErrorOf([&] { CreateHelper<TScheduleHelper>(f.store.get(), &preset); }),
            QStringLiteral("Item named \"SCHEDULE.EVENTTYPE\" not found"));
}

TEST(TableHelper, DeclarationsInOrderSkipMembersAlreadySet) {
  Fixture f;
  table::TVyxTable* schedule = f.AddTable("SCHEDULE", {"EVENTTYPE", "TIME"});
  // Declared before the helper, so it outlives the helper that keeps a pointer to it.
  TVyxColumn preset(QStringLiteral("P"), table::dtInteger);
  auto h = CreateHelper<TScheduleHelper>(f.store.get(), &preset);
  EXPECT_EQ(h->fPreset, &preset);  // set before binding: "NOSUCH" is never resolved
  // EVENT is missing, and being optional it lets the search go on to the second name.
  EXPECT_EQ(h->fEvent, schedule->Columns()->Find(QStringLiteral("EVENTTYPE")));
  EXPECT_EQ(h->Time(), schedule->Columns()->Find(QStringLiteral("TIME")));
  EXPECT_TRUE(h->fTimeSetBeforeEvent);  // properties before fields
}

TEST(TableHelper, NeedReportsOnlyListedEmptyMembers) {
  Fixture f;
  f.AddTable("SECS", {"SECCODE", "SHORTNAME"});
  auto h = CreateHelper<TSecsHelper>(f.store.get(), nullptr, false);
  // Listing fLot makes an optional column required for this call; fCode is bound and so goes
  // unreported.
  EXPECT_EQ(VyxErrorOf([&] { h->Need({&h->fCode, &h->fLot}); }), QStringLiteral("Item named \"SECS.LOTSIZE\" not found"));
  EXPECT_EQ(VyxErrorOf([&] { h->Need({&h->fCode, &h->fName}); }), QStringLiteral("no error"));
  // Without a list the null fLot is not an error, since the table itself is there.
  EXPECT_EQ(VyxErrorOf([&] { h->Need(); }), QStringLiteral("no error"));
}

TEST(TableHelper, UpdateBracketsTheTable) {
  Fixture f;
  table::TVyxTable* t = f.AddTable("SECS", {"SECCODE", "SHORTNAME"});
  t->Insert({1, 2});
  auto h = CreateHelper<TSecsHelper>(f.store.get(), nullptr, false);
  EXPECT_FALSE(h->IsEmpty());
  // Passing true empties the table: the row {1, 2} is gone before {3, 4} is inserted, which is why
  // the final count is 1 and not 2.
  h->BeginUpdate(true);
  EXPECT_TRUE(h->IsEmpty());
  t->Insert({3, 4});
  h->EndUpdate();
  EXPECT_EQ(t->Records()->Count(), 1);
}
