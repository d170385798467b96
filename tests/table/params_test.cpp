/*
 * Pins down how query parameters and the sets that own them behave, using the public interface
 * alone. Tests build a lone parameter or a small set, change it, and then read back getters,
 * comparison and match results, or the notifications that an Observer counted. In the table-driven
 * tests a row gets fresh objects, so rows can be reordered; the list search test is the exception,
 * because its steps share one parameter whose search position carries over. The two closing tests
 * use a parameter set to exercise the handler list of the underlying collection.
 */
#include "table/params.h"

#include "rtl/date_time.h"
#include "rtl/exceptions.h"
#include "table/canonical_text.h"
#include "table/extended_collection.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using rtl::Variant;
using namespace table;

namespace {

// Counts what a set's listeners hear: the set's update notifications (with
// the item, or nullptr for the whole set) and each parameter's OnChange.
struct Observer {
  // Bare pointers, kept for counting and identity checks. An item may be deleted after it was
  // reported, so the tests do not dereference them.
  std::vector<rtl::TCollectionItem*> updates;
  int changes = 0;

  void OnUpdate(rtl::TCollection*, rtl::TCollectionItem* item) { updates.push_back(item); }
  // Subscribes to the set and to the parameters it holds at this moment. One added later still
  // shows up in updates, but its OnChange is not counted.
  void Watch(TVyxParams& set) {
    set.SetOnUpdate(TCollectionEvent(this, &Observer::OnUpdate));
    for (int i = 0; i < set.Count(); ++i) Watch(set.GetItem(i));
  }
  // The sender is ignored, so changes is a sum over all watched parameters and cannot tell which
  // one fired.
  void Watch(TVyxParam* p) {
    p->SetOnChange([this](rtl::TPersistent*) { ++changes; });
  }
  void Reset() {
    updates.clear();
    changes = 0;
  }
};

// The day is fixed, so two results differ in their time of day alone.
Variant DateTime(int h, int n, int s, int ms) {
  return Variant::FromDate(rtl::EncodeDate(2024, 3, 15) + rtl::EncodeTime(h, n, s, ms));
}

// Returns the message of the rtl exception that f raises. If nothing is raised the fixed text
// comes back, so a test expecting a message fails with a readable difference instead of passing
// silently.
QString RaisedText(const std::function<void()>& f) {
  try {
    f();
  } catch (const rtl::Exception& e) {
    return e.Message();
  }
  return QStringLiteral("no error");
}

}  // namespace

// RelationNames is indexed by the relation's number, so reordering the enumeration would silently
// give relations the wrong text. The list below needs kRelationCount entries, in the same order.
TEST(Params, RelationsAndOptionsKeepTheirOrder) {
  const char* names[] = {"=", "<>", ">", ">=", "<", "<=", "contains", "not contain", "is null", "not null",
                         "equal or null", "between"};
  for (int r = 0; r < kRelationCount; ++r) EXPECT_STREQ(RelationNames[r], names[r]) << r;
  EXPECT_EQ(prBW, 11);
  EXPECT_EQ((TVyxParamOptions{poStorable}.Bits()), 0x0001);
  // An option's ordinal is its bit position: these two occupy bits 5 and 6, giving 0x20 + 0x40 =
  // 0x60.
  EXPECT_EQ((TVyxParamOptions{poPartial, poNoCompare}.Bits()), 0x0060);
  EXPECT_EQ((TVyxParamOptions{poAuxiliary}.Bits()), 0x0100);
}

// A fresh parameter is usable at once: enabled, visible, compared with "=", holding an Empty value
// and an item list that already exists and knows its owner.
TEST(Params, NewParameterHasTheDefaults) {
  TVyxParams set;
  EXPECT_FALSE(set.Enabled());
  TVyxParam* p = set.Add();
  EXPECT_TRUE(p->Enabled());
  EXPECT_TRUE(p->Visible());
  EXPECT_EQ(p->Relation(), prEQ);
  EXPECT_EQ(p->Options(), TVyxParamOptions{poStorable});
  EXPECT_TRUE(p->Value().IsEmpty());
  EXPECT_EQ(p->Items()->Count(), 0);
  EXPECT_EQ(p->Items()->GetOwner(), p);
  // The set has no enabled state to start with; it was false while empty and became true because
  // the new parameter is enabled.
  EXPECT_TRUE(set.Enabled());
  // Without a name the class name is shown.
  EXPECT_EQ(p->DisplayName(), QStringLiteral("TVyxParam"));
  p->SetName(QStringLiteral("PRICE"));
  EXPECT_EQ(p->DisplayName(), QStringLiteral("PRICE"));
}

// Put writes a value and Need just guarantees presence. Both look the name up first, reuse the
// parameter they find, switch it on, and add a new one when the name is absent.
TEST(Params, PutNeedGetDeleteClear) {
  TVyxParams set;
  set.Add(QStringLiteral("SECCODE"), "SBER");
  TVyxParam* price = set.Put(QStringLiteral("PRICE"), 10);
  EXPECT_EQ(set.Count(), 2);
  EXPECT_EQ(set.Get(QStringLiteral("seccode")).ToString(), QStringLiteral("SBER"));
  EXPECT_EQ(set.GetValue(QStringLiteral("Price")).ToInteger(), 10);
  // An unknown name reads as Null and raises nothing.
  EXPECT_TRUE(set.Get(QStringLiteral("NONE")).IsNull());

  // Disabled beforehand so that the next Put is seen to enable the parameter as well as write 11
  // into it.
  price->SetEnabled(false);
  EXPECT_EQ(set.Put(QStringLiteral("price"), 11), price);
  EXPECT_TRUE(price->Enabled());
  EXPECT_EQ(price->Value().ToInteger(), 11);

  price->SetEnabled(false);
  EXPECT_EQ(set.Need(QStringLiteral("PRICE")), price);
  EXPECT_TRUE(price->Enabled());
  // Need enabled the parameter but left the 11 alone.
  EXPECT_EQ(price->Value().ToInteger(), 11);
  TVyxParam* qty = set.Need(QStringLiteral("QTY"));
  // A parameter made by Need starts with Null, unlike one from a plain Add, which starts Empty.
  // The difference matters to Valid, where Null counts as a value.
  EXPECT_TRUE(qty->Value().IsNull());
  EXPECT_EQ(set.Count(), 3);

  set.Delete(QStringLiteral("price"));
  // Deleting an absent name is a silent no-op: the count drops from 3 to 2 over both calls.
  set.Delete(QStringLiteral("absent"));
  EXPECT_EQ(set.Find(QStringLiteral("PRICE")), nullptr);
  EXPECT_EQ(set.Count(), 2);

  set.Clear();
  EXPECT_EQ(set.Count(), 0);
  EXPECT_FALSE(set.Enabled());
}

// Case folding covers A to Z alone. Other letters have to match exactly, so changing the
// comparison to a full Unicode one would break this test.
TEST(Params, NamesMatchWithAsciiLettersInAnyCaseOnly) {
  TVyxParams set;
  set.Add(QStringLiteral("SECCODE"), 1);
  set.Add(QString::fromUtf16(u"\u0426\u0415\u041D\u0410"), 2);  // upper-case Cyrillic
  set.Add(QStringLiteral("seccode"), 3);                          // duplicates are allowed
  // Two parameters share this name. The search returns the earlier one, hence 1 and not 3.
  EXPECT_EQ(set.Get(QStringLiteral("SecCode")).ToInteger(), 1);
  // The lower-case spelling of the Cyrillic name is a different name, so the lookup misses and
  // gives Null.
  EXPECT_TRUE(set.Get(QString::fromUtf16(u"\u0446\u0435\u043D\u0430")).IsNull());
  EXPECT_EQ(set.Get(QString::fromUtf16(u"\u0426\u0415\u041D\u0410")).ToInteger(), 2);
  TVyxParam* unnamed = set.Add(QString(), 4);
  // An empty name is searched like any other and finds the unnamed parameter.
  EXPECT_EQ(set.Find(QString()), unnamed);
}

TEST(Params, GetReadsTheValueNotTheList) {
  TVyxParams set;
  set.Add(QStringLiteral("BOARD"), rtl::VarArrayOf({"TQBR", "SMAL"}));
  const Variant v = set.Get(QStringLiteral("BOARD"));
  // The array went into the item list and Value stayed Empty. Callers can tell this from a missing
  // name, which gives Null.
  EXPECT_TRUE(v.IsEmpty());
}

// A parameter holds either a scalar or a list. Writing one kind removes the other, so no stale
// half is left behind.
TEST(Params, AnArrayFillsTheListAndAScalarEmptiesIt) {
  TVyxParams set;
  TVyxParam* p = set.Add();
  p->SetValue(5);
  // Scalar and addon are filled first, so that the array is seen to wipe both.
  p->SetAddon(9);
  p->SetValue(rtl::VarArrayOf({1, "two", 3.5}));
  ASSERT_EQ(p->Items()->Count(), 3);
  EXPECT_EQ(p->Items()->GetItem(1)->Value().ToString(), QStringLiteral("two"));
  EXPECT_TRUE(p->Value().IsEmpty());
  EXPECT_TRUE(p->Addon().IsEmpty());
  // The bounds here are 3 to 4, not zero-based. Items are numbered from 0 regardless, so element 3
  // has to land in item 0.
  Variant odd = rtl::VarArrayCreate(3, 4);
  odd.PutElement(3, "a");
  odd.PutElement(4, "b");
  p->SetValue(odd);
  ASSERT_EQ(p->Items()->Count(), 2);
  EXPECT_EQ(p->Items()->GetItem(0)->Value().ToString(), QStringLiteral("a"));
  p->SetValue(7);
  EXPECT_EQ(p->Items()->Count(), 0);
  EXPECT_EQ(p->Value().ToInteger(), 7);
}

// Milliseconds are cut off, not rounded: 10:00:00.700 is stored as 10:00:00 and does not become
// 10:00:01.
TEST(Params, DateTimeValuesLoseTheirMilliseconds) {
  TVyxParams set;
  TVyxParam* p = set.Add();
  Observer seen;
  seen.Watch(p);
  p->SetValue(DateTime(10, 0, 0, 500));
  EXPECT_EQ(p->Value().Type(), rtl::varDate);
  EXPECT_DOUBLE_EQ(p->Value().RawDouble(), DateTime(10, 0, 0, 0).RawDouble());
  seen.Reset();
  p->SetValue(DateTime(10, 0, 0, 700));
  // The incoming 10:00:00.700 differs from the stored 10:00:00, so listeners are told of a change
  // even though the stored value ends up the same.
  EXPECT_EQ(seen.changes, 1);
  EXPECT_DOUBLE_EQ(p->Value().RawDouble(), DateTime(10, 0, 0, 0).RawDouble());
  // The value is noon exactly, with no milliseconds to cut, so it has to come back unaltered.
  p->SetValue(Variant::FromDate(-1.5));  // before day zero the time counts backwards
  EXPECT_DOUBLE_EQ(p->Value().RawDouble(), -1.5);
}

// Most relations need a value that is not Empty, or a list. The two null tests need neither.
// Between needs both ends and refuses a list.
TEST(Params, ValidityDependsOnRelationValueAndList) {
  struct Case { TVyxRelation relation; Variant value; Variant addon; bool list; bool valid; const char* what; };
  const Case cases[] = {
      {prEQ, Variant::Null(), Variant(), false, true, "a null value counts as a value"},
      {prEQ, Variant(), Variant(), false, false, "an empty value does not"},
      {prEQ, Variant(), Variant(), true, true, "a list is enough"},
      {prEN, Variant(), Variant(), false, true, "is null needs no value"},
      {prNN, Variant(), Variant(), false, true, "not null needs no value"},
      {prBW, 1, 5, false, true, "between with both ends"},
      {prBW, 1, Variant(), false, false, "between without an upper end"},
      {prBW, Variant(), 5, false, false, "between without a lower end"},
      {prBW, Variant(), Variant(), true, false, "between with a list"},
  };
  for (const auto& c : cases) {
    TVyxParam p;
    p.SetRelation(c.relation);
    // With the list flag set, the row's value is ignored and a two-element array is written in its
    // place.
    if (c.list) p.SetValue(rtl::VarArrayOf({1, 2}));
    else p.SetValue(c.value);
    p.SetAddon(c.addon);
    EXPECT_EQ(p.Valid(), c.valid) << c.what;
    // Empty is checked as the exact opposite of Valid in each row.
    EXPECT_EQ(p.Empty(), !c.valid) << c.what;
  }
}

// The alias falls back to the name and is kept separately only while the two differ. The stored
// flag tells whether there is a separate alias to write out.
TEST(Params, NameAndAlias) {
  TVyxParam p;
  p.SetName(QStringLiteral("PRICE"));
  EXPECT_EQ(p.Alias(), QStringLiteral("PRICE"));
  EXPECT_FALSE(p.IsAliasStored());
  p.SetAlias(QStringLiteral("Price"));
  EXPECT_EQ(p.Alias(), QStringLiteral("Price"));
  EXPECT_TRUE(p.IsAliasStored());
  p.SetName(QStringLiteral("Price"));
  EXPECT_EQ(p.Alias(), QStringLiteral("Price"));
  EXPECT_FALSE(p.IsAliasStored()) << "renaming to the alias clears it";
  p.SetAlias(QStringLiteral("Price"));
  EXPECT_FALSE(p.IsAliasStored()) << "an alias equal to the name is not kept";
}

// Value and Items exclude each other in storage: the value is stored without a list, the items
// with one. The addon is stored for between alone, and then only while there is no list.
TEST(Params, StoredPropertiesFollowListAndRelation) {
  TVyxParam p;
  EXPECT_TRUE(p.IsValueStored());
  EXPECT_FALSE(p.IsItemsStored());
  EXPECT_FALSE(p.IsAddonStored());
  p.SetRelation(prBW);
  EXPECT_TRUE(p.IsAddonStored());
  p.SetValue(rtl::VarArrayOf({1}));
  EXPECT_FALSE(p.IsValueStored());
  EXPECT_TRUE(p.IsItemsStored());
  EXPECT_FALSE(p.IsAddonStored());
}

// The set's flag is derived: true as long as at least one parameter is enabled. Switching off A
// leaves it true because B is still on.
TEST(Params, EnabledFollowsTheParameters) {
  TVyxParams set;
  TVyxParam* a = set.Add(QStringLiteral("A"), 1);
  TVyxParam* b = set.Add(QStringLiteral("B"), 2);
  EXPECT_TRUE(set.Enabled());
  a->SetEnabled(false);
  EXPECT_TRUE(set.Enabled());
  b->SetEnabled(false);
  EXPECT_FALSE(set.Enabled());
  set.SetEnabled(true);
  EXPECT_FALSE(set.Enabled()) << "outside a bracket a written value is computed again";
  set.BeginUpdate();
  set.SetEnabled(true);
  EXPECT_TRUE(set.Enabled()) << "inside a bracket it holds";
  EXPECT_TRUE(set.Locked());
  // Closing the bracket computes the flag again. Both parameters are still off, so the value
  // written inside is lost.
  set.EndUpdate();
  EXPECT_FALSE(set.Enabled());
  EXPECT_FALSE(set.Locked());
  set.Clear();
  EXPECT_FALSE(set.Enabled());
  // Clear leaves no lasting mark: a new enabled parameter turns the set on again.
  set.Add(QStringLiteral("C"), 3);
  EXPECT_TRUE(set.Enabled());
}

// Every row starts from A = 5, B = Null and a disabled D = 5. A write that changes nothing stays
// silent, and a compound operation such as Put on D, which both writes 7 and enables, is heard
// once. Put of a new name gives no OnChange because the observer subscribed before that parameter
// existed.
TEST(Params, ListenersHearOneNotificationPerOperation) {
  struct Case {
    const char* what;
    std::function<void(TVyxParams&)> act;
    int updates;  // the set's update notifications
    int changes;  // OnChange of the parameters
  };
  auto A = [](TVyxParams& s) { return s.Find(QStringLiteral("A")); };
  const Case cases[] = {
      {"the text 5 over the integer 5", [&](TVyxParams& s) { A(s)->SetValue("5"); }, 0, 0},
      {"6 over 5", [&](TVyxParams& s) { A(s)->SetValue(6); }, 1, 1},
      {"Put of the same value", [](TVyxParams& s) { s.Put(QStringLiteral("A"), 5); }, 0, 0},
      {"Put on a disabled parameter", [](TVyxParams& s) { s.Put(QStringLiteral("D"), 7); }, 1, 1},
      {"Put of a new name", [](TVyxParams& s) { s.Put(QStringLiteral("C"), 7); }, 1, 0},
      {"Need of a present name", [](TVyxParams& s) { s.Need(QStringLiteral("a")); }, 0, 0},
      {"an array", [&](TVyxParams& s) { A(s)->SetValue(rtl::VarArrayOf({1, 2, 3})); }, 1, 1},
      {"Clear of a parameter", [&](TVyxParams& s) { A(s)->Clear(); }, 1, 1},
      {"the same addon", [&](TVyxParams& s) { A(s)->SetAddon(Variant()); }, 0, 0},
      {"another addon", [&](TVyxParams& s) { A(s)->SetAddon(9); }, 1, 1},
      {"the same relation", [&](TVyxParams& s) { A(s)->SetRelation(prEQ); }, 0, 0},
      {"another relation", [&](TVyxParams& s) { A(s)->SetRelation(prGT); }, 1, 1},
      {"name, alias, options, visibility, data",
       [&](TVyxParams& s) {
         // The pointer is taken once, because after the rename to Z a lookup of A would find
         // nothing. These setters do not affect what the parameter selects, so they notify no one.
         TVyxParam* p = A(s);
         p->SetName(QStringLiteral("Z"));
         p->SetAlias(QStringLiteral("Zed"));
         p->SetOptions({poNoLookup});
         p->SetVisible(false);
         p->SetData(&s);
       },
       0, 0},
      {"frozen changes",
       [&](TVyxParams& s) {
         TVyxParam* p = A(s);
         // Between Freeze and Unlock notifications are held back. The three writes below come out
         // as a single change and a single update.
         p->Freeze();
         p->SetValue(1);
         p->SetRelation(prGE);
         p->SetAddon(3);
         p->Unlock();
       },
       1, 1},
      {"a bracket around the set", [&](TVyxParams& s) {
         // The bracket merges the set's own updates into one, but not the parameters' OnChange: A
         // and B still fire separately, giving 1 and 2.
         s.BeginUpdate();
         A(s)->SetValue(1);
         s.Find(QStringLiteral("B"))->SetValue(2);
         s.EndUpdate();
       }, 1, 2},
      {"Delete", [](TVyxParams& s) { s.Delete(QStringLiteral("B")); }, 1, 0},
      {"Clear of the set: Enabled written false, then the removal", [](TVyxParams& s) { s.Clear(); }, 2, 0},
  };
  for (const auto& c : cases) {
    TVyxParams set;
    set.Add(QStringLiteral("A"), 5);
    set.Add(QStringLiteral("B"), Variant::Null());
    set.Add(QStringLiteral("D"), 5)->SetEnabled(false);
    Observer seen;
    // Listening starts after the setup, so the three additions and the disabling of D are not
    // counted.
    seen.Watch(set);
    c.act(set);
    EXPECT_EQ(static_cast<int>(seen.updates.size()), c.updates) << c.what;
    EXPECT_EQ(seen.changes, c.changes) << c.what;
  }
}

// The list items belong to the parameter, so editing one has to look to the outside like a change
// of the parameter itself.
TEST(Params, ValueListChangesReachTheParameter) {
  TVyxParams set;
  TVyxParam* p = set.Add(QStringLiteral("A"), rtl::VarArrayOf({1, 2}));
  Observer seen;
  seen.Watch(set);
  p->Items()->GetItem(0)->SetValue(10);
  EXPECT_EQ(seen.changes, 1);
  ASSERT_EQ(seen.updates.size(), 1u);
  // The set reports the owning parameter, not the list item that was edited.
  EXPECT_EQ(seen.updates[0], p);
  p->Items()->GetItem(0)->SetValue("10");
  EXPECT_EQ(seen.changes, 1) << "the same value in another kind";
  // Two separate operations with no bracket around them, so they notify twice and the count goes
  // from 1 to 3.
  p->Items()->Add()->SetValue(3);
  EXPECT_EQ(seen.changes, 3) << "the addition, then its value";
  p->Items()->Delete(0);
  EXPECT_EQ(seen.changes, 4);
}

// Equality covers name, relation and the values that the relation uses. Names ignore letter case,
// and values compare across kinds, so the text 5 equals the integer 5.
TEST(Params, EqualComparesNamesRelationsAndValues) {
  // Returns an owning pointer. In the checks below the temporaries live until the end of the full
  // expression, which is long enough for get() to be passed to Equal.
  auto make = [](const QString& name, const Variant& v, TVyxRelation r = prEQ) {
    auto p = std::make_unique<TVyxParam>();
    p->SetName(name);
    p->SetValue(v);
    p->SetRelation(r);
    return p;
  };
  EXPECT_TRUE(make("A", 5)->Equal(make("a", "5").get()));
  EXPECT_FALSE(make("A", 5)->Equal(make("B", 5).get()));
  EXPECT_FALSE(make("A", 5)->Equal(make("A", 5, prNE).get()));
  EXPECT_FALSE(make("A", 5)->Equal(make("A", 6).get()));
  // The "is null" relation does not use its value, so 5 and 6 make no difference here.
  EXPECT_TRUE(make("A", 5, prEN)->Equal(make("A", 6, prEN).get()));
  EXPECT_FALSE(make("A", 5)->Equal(nullptr));
  EXPECT_TRUE(make("A", rtl::VarArrayOf({1, 2}))->Equal(make("A", rtl::VarArrayOf({1, "2"})).get()));
  // Lists compare position by position: the same elements in another order are not equal.
  EXPECT_FALSE(make("A", rtl::VarArrayOf({1, 2}))->Equal(make("A", rtl::VarArrayOf({2, 1})).get()));
  EXPECT_FALSE(make("A", rtl::VarArrayOf({1, 2}))->Equal(make("A", rtl::VarArrayOf({1})).get()));
  // Same name, relation and lower end, so the differing upper ends 5 and 6 decide the result.
  auto between = make("A", 1, prBW), other = make("A", 1, prBW);
  between->SetAddon(5);
  other->SetAddon(6);
  EXPECT_FALSE(between->Equal(other.get()));
  auto eq = make("A", 1), eq2 = make("A", 1);
  eq->SetAddon(5);
  EXPECT_TRUE(eq->Equal(eq2.get())) << "the addon counts for between only";
  eq2->SetEnabled(false);
  eq2->SetVisible(false);
  eq2->SetAlias("x");
  eq2->SetOptions({poNoCompare});
  EXPECT_TRUE(eq->Equal(eq2.get())) << "flags and alias do not count";
}

// cmAll counts every parameter, cmVisible leaves out hidden ones, and cmComparable leaves out both
// hidden ones and those marked poNoCompare. A difference in a parameter that is left out cannot
// make two sets unequal.
TEST(Params, SetsCompareInEachMode) {
  auto build = [](TVyxParams& s, bool extraHidden, bool extraNoCompare, int value) {
    s.Add(QStringLiteral("A"), value);
    if (extraHidden) s.Add(QStringLiteral("H"), 1)->SetVisible(false);
    if (extraNoCompare) s.Add(QStringLiteral("N"), 1)->SetOptions({poNoCompare});
  };
  // Fields ending in 1 describe x and those ending in 2 describe y. The value of A is fixed at 1
  // in x and comes from v2 in y.
  struct Case { bool hidden1, nocmp1, hidden2, nocmp2; int v2; bool all, visible, comparable; };
  const Case cases[] = {
      {false, false, false, false, 1, true, true, true},
      {true, false, false, false, 1, false, true, true},
      {false, true, false, false, 1, false, false, true},
      {false, false, true, true, 1, false, false, true},
      {false, false, false, false, 2, false, false, false},
  };
  for (const auto& c : cases) {
    TVyxParams x, y;
    build(x, c.hidden1, c.nocmp1, 1);
    build(y, c.hidden2, c.nocmp2, c.v2);
    EXPECT_EQ(x.Equal(&y, cmAll), c.all);
    EXPECT_EQ(x.Equal(&y, cmVisible), c.visible);
    EXPECT_EQ(x.Equal(&y, cmComparable), c.comparable);
    // Asked from the other side as well, since the extra parameters may sit in either set.
    EXPECT_EQ(y.Equal(&x, cmComparable), c.comparable);
  }
  TVyxParams x;
  EXPECT_FALSE(x.Equal(nullptr, cmAll));
  TVyxParams one, other;
  one.Add(QStringLiteral("A"), 1);
  other.Add(QStringLiteral("B"), 1);
  EXPECT_FALSE(one.Equal(&other, cmAll)) << "same counts, other names";
}

// A null x fails the ordinary comparisons, both contains tests included; it satisfies "is null"
// and "equal or null". Contains ignores letter case, so "ber" is found in "SBERBANK". Between
// includes its ends: with 1 and 5, both 1 and 5 match and 6 does not, while a missing or null
// upper end matches nothing.
TEST(Params, MatchWithoutAList) {
  struct Case { TVyxRelation r; Variant value; Variant addon; Variant x; bool match; };
  const Variant null = Variant::Null();
  const Case cases[] = {
      {prEQ, 5, {}, "5", true},       {prEQ, 5, {}, 6, false},          {prEQ, 5, {}, null, false},
      {prNE, 5, {}, 6, true},         {prNE, 5, {}, "abc", true},       {prEN, 5, {}, null, true},
      {prEN, 5, {}, 0, false},        {prNN, 5, {}, 0, true},           {prNN, 5, {}, null, false},
      {prEE, 5, {}, null, true},      {prEE, 5, {}, 5, true},           {prEE, 5, {}, 4, false},
      {prGT, 5, {}, 6, true},         {prGT, 5, {}, 5, false},          {prGE, 5, {}, 5, true},
      {prLT, 5, {}, 4.5, true},       {prLE, 5, {}, 5, true},           {prLE, 5, {}, 6, false},
      {prGT, null, {}, 6, false},     {prGT, 5, {}, null, false},       {prLT, "b", {}, "a", true},
      {prCS, "ber", {}, "SBERBANK", true}, {prCS, "xyz", {}, "SBER", false}, {prNS, "ber", {}, "SBER", false},
      {prNS, "xyz", {}, "SBER", true},     {prCS, "ber", {}, null, false},   {prNS, "ber", {}, null, false},
      {prBW, 1, 5, 3, true},          {prBW, 1, 5, 1, true},            {prBW, 1, 5, 5, true},
      {prBW, 1, 5, 6, false},         {prBW, 1, {}, 3, false},          {prBW, 1, null, 3, false},
  };
  for (const auto& c : cases) {
    TVyxParam p;
    p.SetRelation(c.r);
    p.SetValue(c.value);
    p.SetAddon(c.addon);
    EXPECT_EQ(p.Match(c.x), c.match) << RelationNames[c.r] << " " << rtl::VarToStr(c.x).toStdString();
  }
  TVyxParam odd;
  // One past prBW, the last relation, so there is no name for it and the message shows the number.
  odd.SetRelation(static_cast<TVyxRelation>(12));
  odd.SetValue(1);
  EXPECT_EQ(RaisedText([&] { odd.Match(1); }), QStringLiteral("Matching not implemented for \"12\""));
}

// With a list, "=" means any item matches and "<>" means none does. Null is not in the list, so it
// fails "=" and passes "<>"; "equal or null" accepts it as well.
TEST(Params, MatchWithAList) {
  struct Case { TVyxRelation r; Variant x; bool match; };
  const Case cases[] = {
      {prEQ, 2, true},   {prEQ, "2", true},           {prEQ, 4, false},           {prNE, 4, true},
      {prNE, 2, false},  {prEE, 2, true},             {prEQ, Variant::Null(), false},
      {prNE, Variant::Null(), true},                  {prEE, Variant::Null(), true},
  };
  for (const auto& c : cases) {
    TVyxParam p;
    p.SetRelation(c.r);
    p.SetValue(rtl::VarArrayOf({1, 2, 3}));
    EXPECT_EQ(p.Match(c.x), c.match) << RelationNames[c.r] << " " << rtl::VarToStr(c.x).toStdString();
  }
  // The nine relations left over from the table above have no meaning for a list and raise an
  // error, even the null tests, which ignore the value when there is no list.
  for (TVyxRelation r : {prGT, prGE, prLT, prLE, prCS, prNS, prEN, prNN, prBW}) {
    TVyxParam p;
    p.SetRelation(r);
    p.SetValue(rtl::VarArrayOf({1}));
    EXPECT_EQ(RaisedText([&] { p.Match(1); }),
              QStringLiteral("List matching not implemented for \"%1\"").arg(QLatin1String(RelationNames[r])));
  }
}

namespace {

// A kind whose comparisons are counted, to see how far a list search goes.
class CountedType : public rtl::TCustomVariantType {
public:
  CountedType() : rtl::TCustomVariantType(QStringLiteral("Counted")) {}
  // Mutable because Compare is const. It adds up across calls, so a test has to reset it before
  // measuring.
  mutable int comparisons = 0;
  rtl::TVariantRelationship Compare(const Variant& a, const Variant& b) const override {
    ++comparisons;
    const int x = a.CustomPayload<int>(), y = b.CustomPayload<int>();
    return x < y ? rtl::vrLessThan : x > y ? rtl::vrGreaterThan : rtl::vrEqual;
  }
};

// A single shared instance, created at first use, so all the values made by C carry the same type
// code and report to the same counter.
CountedType& Counted() {
  static CountedType type;
  return type;
}

Variant C(int n) { return Variant::FromCustom(Counted().TypeCode(), n); }

}  // namespace

// A parameter remembers where its last successful search stopped and begins the next one at the
// following item. Rows that arrive in list order then cost one comparison each, while any other
// order still finds the right answer by wrapping around.
TEST(Params, ListSearchStartsWhereTheLastOneEnded) {
  TVyxParam p;
  p.SetValue(rtl::VarArrayOf({C(10), C(20), C(30), C(40)}));
  struct Step { int x; bool match; int comparisons; };
  // The order of the steps matters, since the comparison count of one depends on where the
  // previous one left the start.
  const Step steps[] = {
      {10, true, 1},   // from the start
      {20, true, 1},   // next in order: one comparison each
      {30, true, 1},
      {40, true, 1},
      {10, true, 1},   // after the last item the search starts again at 0
      {30, true, 2},   // 20, 30
      {20, true, 3},   // 40, then wraps: 10, 20
      {99, false, 4},  // a miss looks at everything once
      {30, true, 1},   // a miss started at 30 and leaves the start there
  };
  for (const auto& s : steps) {
    // The counter belongs to the shared type, not to this parameter, so it is cleared before each
    // search.
    Counted().comparisons = 0;
    EXPECT_EQ(p.Match(C(s.x)), s.match) << s.x;
    EXPECT_EQ(Counted().comparisons, s.comparisons) << s.x;
  }
}

TEST(Params, AssignCopiesEverythingButDataAndOnChange) {
  TVyxParam source;
  source.SetName(QStringLiteral("PRICE"));
  source.SetAlias(QStringLiteral("Price"));
  source.SetOptions({poStorable, poPartial});
  source.SetRelation(prBW);
  source.SetValue(1);
  source.SetAddon(5);
  source.SetVisible(false);
  // Only its address is used, as something recognisable that must not turn up in the copy.
  int marker = 0;
  source.SetData(&marker);
  TVyxParams set;
  TVyxParam* dest = set.Add(QStringLiteral("OLD"), 9);
  // Differs from the source on purpose, so that the copied Enabled flag can be seen.
  dest->SetEnabled(false);
  Observer seen;
  seen.Watch(set);
  dest->Assign(&source);
  // Many properties change, but Assign reports them together.
  EXPECT_EQ(seen.changes, 1);
  EXPECT_EQ(seen.updates.size(), 1u);
  EXPECT_EQ(dest->Name(), QStringLiteral("PRICE"));
  EXPECT_EQ(dest->Alias(), QStringLiteral("Price"));
  EXPECT_EQ(dest->Options(), (TVyxParamOptions{poStorable, poPartial}));
  EXPECT_EQ(dest->Relation(), prBW);
  EXPECT_EQ(dest->Value().ToInteger(), 1);
  EXPECT_EQ(dest->Addon().ToInteger(), 5);
  EXPECT_TRUE(dest->Enabled());
  EXPECT_FALSE(dest->Visible());
  // Data and OnChange belong to whoever uses the destination: the source's marker is not carried
  // over, and the handler that Observer installed is still there.
  EXPECT_EQ(dest->Data(), nullptr);
  EXPECT_TRUE(static_cast<bool>(dest->OnChange()));

  TVyxParam noAlias;
  noAlias.SetName(QStringLiteral("QTY"));
  dest->Assign(&noAlias);
  EXPECT_EQ(dest->Name(), QStringLiteral("QTY"));
  // The alias copied earlier must not survive. Otherwise the parameter would be called QTY while
  // still showing the old Price.
  EXPECT_FALSE(dest->IsAliasStored());

  TVyxParam list;
  list.SetValue(rtl::VarArrayOf({1, 2}));
  dest->Assign(&list);
  EXPECT_EQ(dest->Items()->Count(), 2);
  EXPECT_TRUE(dest->Value().IsEmpty());

  TVyxValues values(nullptr);
  TVyxValue* value = values.Add();
  // Parameters and list values are different kinds of item, so assignment is refused in both
  // directions. The message names the source class first.
  EXPECT_EQ(RaisedText([&] { value->Assign(&source); }), QStringLiteral("Cannot assign a TVyxParam to a TVyxValue"));
  EXPECT_EQ(RaisedText([&] { source.Assign(value); }), QStringLiteral("Cannot assign a TVyxValue to a TVyxParam"));
}

TEST(Params, SetAssignCopiesEnabledAndEveryParameterInOneUpdate) {
  TVyxParams source, dest;
  source.Add(QStringLiteral("A"), 1);
  source.Add(QStringLiteral("B"), rtl::VarArrayOf({1, 2}));
  // Present before the copy, to show that Assign replaces the contents and does not add to them.
  dest.Add(QStringLiteral("OLD"), 1);
  Observer seen;
  seen.Watch(dest);
  dest.Assign(&source);
  EXPECT_EQ(seen.updates.size(), 1u);
  ASSERT_EQ(dest.Count(), 2);
  EXPECT_TRUE(dest.GetItem(1)->Equal(source.GetItem(1)));
  EXPECT_TRUE(dest.Enabled());
  // Overwrites the item at position 0 with a copy. Both parameters are then called B, which a set
  // permits.
  dest.SetItem(0, source.GetItem(1));
  EXPECT_EQ(dest.GetItem(0)->Name(), QStringLiteral("B"));
  EXPECT_EQ(dest.VisibleCount(), 2);
  TVyxParams empty;
  // Assigning an empty set empties the destination, and with no parameters left it is disabled as
  // well.
  dest.Assign(&empty);
  EXPECT_EQ(dest.Count(), 0);
  EXPECT_FALSE(dest.Enabled());
}

TEST(Params, AddThatFailsFreesTheNewParameter) {
  // A kind whose copies fail, so that storing the value raises.
  class Fragile : public rtl::TCustomVariantType {
  public:
    Fragile() : rtl::TCustomVariantType(QStringLiteral("Fragile")) {}
    // Raises at the first attempt to copy the value, which happens when Add stores it in the new
    // parameter, that is, after the parameter was created.
    void Copy(Variant&, const Variant&, bool) const override { throw rtl::EConvertError(QStringLiteral("no copies")); }
  };
  Fragile fragile;
  TVyxParams set;
  set.Add(QStringLiteral("A"), 1);
  Observer seen;
  seen.Watch(set);
  Variant value;
  // Filled in place and outside RaisedText, so the failure can come from Add alone.
  value.SetCustom(fragile.TypeCode(), 1);
  EXPECT_EQ(RaisedText([&] { set.Add(QStringLiteral("B"), value); }), QStringLiteral("no copies"));
  // The half-built B is gone and A remains. The update bracket was closed in spite of the
  // exception, and creation and removal together gave one notification.
  EXPECT_EQ(set.Count(), 1);
  EXPECT_FALSE(set.Locked());
  EXPECT_EQ(seen.updates.size(), 1u);
}

// A list value shows its own text, or the class name when there is none. An array leaves Value
// Empty, so the class name returns.
TEST(Params, ValueDisplayName) {
  TVyxValues values(nullptr);
  TVyxValue* v = values.Add();
  EXPECT_EQ(v->DisplayName(), QStringLiteral("TVyxValue"));
  v->SetValue(12);
  EXPECT_EQ(v->DisplayName(), QStringLiteral("12"));
  v->SetValue(rtl::VarArrayOf({1}));
  EXPECT_EQ(v->DisplayName(), QStringLiteral("TVyxValue"));
}

// A handler is identified by its object and method together, so an event built anew from the same
// pair refers to the handler already registered.
TEST(ExtendedCollection, HandlersRunInOrderOnceEachThenOnUpdate) {
  struct Listener {
    std::vector<std::string>* log;
    std::string name;
    void Heard(rtl::TCollection*, rtl::TCollectionItem*) { log->push_back(name); }
  };
  std::vector<std::string> log;
  Listener first{&log, "first"}, second{&log, "second"}, last{&log, "on update"};
  TVyxParams set;
  set.AppendHandler(TCollectionEvent(&first, &Listener::Heard));
  set.AppendHandler(TCollectionEvent(&second, &Listener::Heard));
  // A repeated registration is ignored and the first one keeps its place, so the log below shows
  // "first" once, ahead of "second".
  set.AppendHandler(TCollectionEvent(&first, &Listener::Heard));
  set.SetOnUpdate(TCollectionEvent(&last, &Listener::Heard));
  set.Add();
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "on update"}));
  log.clear();
  // One removal is enough although the handler was appended twice. The OnUpdate handler sits apart
  // from this list and stays.
  set.RemoveHandler(TCollectionEvent(&first, &Listener::Heard));
  set.RemoveHandler(TCollectionEvent(&second, &Listener::Heard));
  set.Add();
  EXPECT_EQ(log, (std::vector<std::string>{"on update"}));
  log.clear();
  set.AppendHandler(TCollectionEvent(&second, &Listener::Heard));
  set.Add();
  EXPECT_EQ(log, (std::vector<std::string>{"second", "on update"}));
}

TEST(ExtendedCollection, AHandlerRemovedByAnEarlierOneIsNotCalled) {
  struct Listener {
    TVyxParams* set = nullptr;
    Listener* other = nullptr;
    int calls = 0;
    void Heard(rtl::TCollection*, rtl::TCollectionItem*) {
      ++calls;
      // Changes the handler list while the notification is still running over it. Listener b has
      // no other, so it would remove nothing if it were called.
      if (other) set->RemoveHandler(TCollectionEvent(other, &Listener::Heard));
    }
  };
  TVyxParams set;
  Listener a, b;
  a.set = &set;
  a.other = &b;
  set.AppendHandler(TCollectionEvent(&a, &Listener::Heard));
  set.AppendHandler(TCollectionEvent(&b, &Listener::Heard));
  set.Add();
  EXPECT_EQ(a.calls, 1);
  // The removal takes effect within the same notification, which matters when a listener is
  // destroyed as a result of an earlier one's work.
  EXPECT_EQ(b.calls, 0);
}
