/*
 * Tests the item lists: ownership, notifications, capacity, unique names and the building of
 * active items. A list announces an insertion or deletion with a prepare notification before the
 * change and a confirm after it, and these travel up to the root item, where a test double logs
 * them and may throw to veto. Throwing in the prepare step stops the change, while throwing in the
 * confirm step comes too late. Items in an active list are built and released as they or the list
 * are switched on and off.
 */
#include "table/error.h"
#include "table/item.h"
#include "vyx_test.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace table;

namespace {

// A root that records every notification reaching it, as "sender action target index".
struct LogItem : TVyxItem {
  std::vector<std::string> lines;
  std::vector<TVyxAction> veto;
  static std::string Who(TVyxItem* item) {
    if (!item) return "-";
    if (auto* n = dynamic_cast<TVyxName*>(item)) return n->Name().toStdString();
    return "list";
  }
  // The line is logged before the veto is looked up, so a vetoed notification still shows in the
  // log.
  void Broadcast(TNotification& N) override {
    lines.push_back(Who(N.Sender) + " " + std::to_string(N.Action) + " " + Who(N.Target) + " " + std::to_string(N.Index));
    for (TVyxAction a : veto)
      if (a == N.Action) throw EVyxError("veto");
  }
};

// Counts living instances, so a test can tell whether an owning list really freed an item. Tests
// must end with the count back at 0, since it is shared between them.
struct Tracked : TVyxName {
  static inline int alive = 0;
  Tracked(const QString& name) : TVyxName(nullptr, name) { ++alive; }
  ~Tracked() override { --alive; }
};

// Logs each build and release by name to a vector the test owns, which must outlive the item
// because Deactivate may still run while the item is being freed.
struct Built : TVyxActiveItem {
  std::vector<std::string>* log;
  Built(const QString& name, std::vector<std::string>* l) : TVyxActiveItem(nullptr, name), log(l) {}
  void Activate() override { log->push_back("build " + Name().toStdString()); }
  void Deactivate() override { log->push_back("release " + Name().toStdString()); }
};

}  // namespace

TEST(VyxList, InsertAndDeleteSendTheirPairsAndFreeOwnedItems) {
  LogItem root;
  {
    TVyxNameList list(&root, true, false);
    list.Add(new Tracked("A"));
    list.Insert(0, new Tracked("B"));
    ASSERT_EQ(Tracked::alive, 2);
    // B was inserted at 0 and pushed A to index 1, which is the index Remove returns and both
    // delete notifications carry.
    EXPECT_EQ(list.Remove(list.Get(1)), 1);  // A
    EXPECT_EQ(Tracked::alive, 1);
    const std::vector<std::string> expect = {
        "list 1 A 0", "list 2 A 0", "list 1 B 0", "list 2 B 0", "list 3 A 1", "list 4 A 1",
    };
    EXPECT_EQ(root.lines, expect);
  }
  EXPECT_EQ(Tracked::alive, 0);
}

TEST(VyxList, FreeingAnOwnedItemRemovesItOnceWithTheDeletePair) {
  LogItem root;
  TVyxNameList list(&root, true, false);
  auto* a = new Tracked("A");
  list.Add(a);
  root.lines.clear();
  // Freeing the item directly must take it out of its list, with one delete pair and not a second
  // one from the list. The third line comes from the item itself and has no target.
  TVyxItem::Free(a);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(Tracked::alive, 0);
  const std::vector<std::string> expect = {"list 3 A 0", "list 4 A 0", "A 0 - 0"};
  EXPECT_EQ(root.lines, expect);
}

TEST(VyxList, VetoedPrepareLeavesTheListUnchanged) {
  LogItem root;
  TVyxNameList list(&root, true, false);
  list.Add(new Tracked("A"));
  // A veto at the prepare step keeps both the item and its place; the same veto at the confirm
  // step below still reaches the caller, but the item is gone by then.
  root.veto = {acPrepareDelete};
  EXPECT_THROW(list.Delete(0), EVyxError);
  EXPECT_EQ(list.Count(), 1);
  root.veto = {acConfirmDelete};
  EXPECT_THROW(list.Delete(0), EVyxError);  // confirm raised: the item is still freed
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(Tracked::alive, 0);
  root.veto = {acPrepareInsert};
  auto* b = new Tracked("B");
  EXPECT_THROW(list.Add(b), EVyxError);
  EXPECT_EQ(list.Count(), 0);
  // The refused insertion never gave the list ownership, so the test frees the item itself.
  delete b;
}

TEST(VyxList, GrowthAndMaximumCapacity) {
  // The list does not own its items, so one object on the stack can be added many times over.
  TVyxList list(nullptr, false, false);
  TVyxItem dummy;
  struct Step { int count; int capacity; };
  // Capacity grows by 16 up to 80 and then by 20. The counts 1, 17, 65 and 81 are each one past a
  // full list, while 64 fills it exactly without growth.
  const Step steps[] = {{1, 16}, {17, 32}, {64, 64}, {65, 80}, {81, 100}};
  int n = 0;
  for (const auto& s : steps) {
    while (n < s.count) { list.Add(&dummy); ++n; }
    EXPECT_EQ(list.Capacity(), s.capacity) << s.count;
  }

  TVyxList capped(nullptr, false, false);
  for (int i = 0; i < 96; ++i) capped.Add(&dummy);  // capacity 16, 32, 48, 64, 80, 100 -> 96 items at 100
  capped.SetMaximumCapacity(100);
  for (int i = 96; i < 100; ++i) capped.Add(&dummy);
  EXPECT_EQ(capped.Capacity(), 100);
  try {
    capped.Add(&dummy);
    FAIL();
  } catch (const EVyxError& e) {
    EXPECT_EQ(e.Message(), "List size limit exceeded");
  }
  // The maximum cannot be set below the 100 items held, and a refused call keeps the old one. Once
  // the list is empty, 0 is accepted.
  EXPECT_THROW(capped.SetMaximumCapacity(0), EVyxError);
  EXPECT_EQ(capped.MaximumCapacity(), 100);
  capped.Clear();
  capped.SetMaximumCapacity(0);
  EXPECT_EQ(capped.MaximumCapacity(), 0);

  TVyxList grown(nullptr, false, false);
  grown.SetMaximumCapacity(90);
  for (int i = 0; i < 81; ++i) grown.Add(&dummy);
  EXPECT_EQ(grown.Capacity(), 90);  // 80 + 20 cut to the maximum
}

TEST(VyxList, IndexChecksAndMoves) {
  TVyxList list(nullptr, false, false);
  TVyxName a(nullptr, "a"), b(nullptr, "b"), c(nullptr, "c");
  list.Add(&a);
  list.Add(&b);
  list.Add(&c);
  // Moving a from 0 to 2 closes the gap it leaves: a, b, c becomes b, c, a.
  list.Move(0, 2);
  EXPECT_EQ(list.Get(2), &a);
  EXPECT_EQ(list.Get(0), &b);
  EXPECT_THROW(list.Get(3), rtl::EAssertionFailed);
  EXPECT_THROW(list.Insert(5, &a), rtl::EAssertionFailed);
  EXPECT_THROW(list.Move(0, 3), rtl::EAssertionFailed);
  // A null item is answered with -1, unlike a bad index, which raises an assertion.
  EXPECT_EQ(list.Remove(nullptr), -1);

  std::vector<void*> seen;
  auto e = list.GetEnumerator(ledReverse);
  while (e->MoveNext()) seen.push_back(e->Current());
  EXPECT_EQ(seen, (std::vector<void*>{&a, &c, &b}));
  TVyxList empty(nullptr, false, false);
  EXPECT_FALSE(empty.GetEnumerator(ledReverse)->MoveNext());
}

TEST(VyxNameList, NamesAreUniqueWithoutCase) {
  LogItem root;
  TVyxNameList list(&root, true, false);
  list.Add(new Tracked("Price"));
  auto* dup = new Tracked("price");
  try {
    list.Add(dup);
    FAIL();
  } catch (const EVyxError& e) {
    EXPECT_EQ(e.Message(), "Duplicate item name \"price\"");
  }
  delete dup;
  EXPECT_EQ(list.Find("PRICE"), list.Get(0));
  EXPECT_EQ(list.Find("Qty"), nullptr);
  try {
    list.ItemByName("Qty");
    FAIL();
  } catch (const EVyxError& e) {
    EXPECT_EQ(e.Message(), "Item named \"Qty\" not found");
  }
  // A free name comes back as it is; a taken one gets a number starting at _0, raised until no
  // item has it.
  EXPECT_EQ(list.UniqueName("DV"), "DV");
  list.Add(new Tracked("DV"));
  EXPECT_EQ(list.UniqueName("DV"), "DV_0");
  list.Add(new Tracked("DV_0"));
  EXPECT_EQ(list.UniqueName("DV"), "DV_1");
}

TEST(VyxNameList, RenameVetoRestoresTheOldName) {
  LogItem root;
  TVyxNameList list(&root, true, false);
  auto* price = new Tracked("Price");
  list.Add(price);
  list.Add(new Tracked("Qty"));
  root.lines.clear();
  // The name matches the item's own entry without case, so the uniqueness check must skip the item
  // being renamed. The accepted rename sends two notifications.
  price->SetName("PRICE");  // only case differs: the item itself is skipped
  EXPECT_EQ(price->Name(), "PRICE");
  EXPECT_EQ(root.lines.size(), 2u);
  EXPECT_THROW(price->SetName("qty"), EVyxError);
  EXPECT_EQ(price->Name(), "PRICE");
  price->SetName("PRICE");  // same text: nothing sent
  // Still the two lines of the first rename: neither the refused name nor the repeated one reached
  // the root.
  EXPECT_EQ(root.lines.size(), 2u);
}

TEST(VyxNameList, SortByName) {
  TVyxNameList list(nullptr, true, false);
  // The order ignores case; by character code the capitalised names would all come before "a" and
  // "boards".
  for (const char* n : {"SECURITIES", "boards", "Orders", "TRADES", "a"}) list.Add(new Tracked(n));
  list.SortByName();
  QStringList names;
  for (int i = 0; i < list.Count(); ++i) names << list.GetName(i)->Name();
  EXPECT_EQ(names, QStringList({"a", "boards", "Orders", "SECURITIES", "TRADES"}));
}

TEST(VyxActiveList, ItemsAreBuiltExactlyWhileActiveInAnActiveList) {
  std::vector<std::string> log;
  LogItem root;
  TVyxActiveList views(&root, nullptr);
  auto* v1 = new Built("V1", &log);
  auto* v2 = new Built("V2", &log);
  // Marked active before it belongs to a list, the item is not built yet; adding it to the active
  // list is what builds it.
  v1->SetActive(true);
  views.Add(v1);
  views.Add(v2);
  EXPECT_TRUE(v1->Actual());
  EXPECT_FALSE(v2->Actual());
  v2->SetActive(true);
  // Switching the list off releases its active items in list order but keeps their own flags, so
  // switching it on builds both again. Refresh then releases and rebuilds V1 alone, and removing
  // an item releases it first.
  views.SetActive(false);
  views.SetActive(true);
  v1->Refresh();
  views.Delete(0);
  TVyxItem::Free(v2);
  const std::vector<std::string> expect = {"build V1", "build V2", "release V1", "release V2", "build V1",
                                           "build V2", "release V1", "build V1", "release V1", "release V2"};
  EXPECT_EQ(log, expect);
  EXPECT_EQ(views.Count(), 0);
}

TEST(VyxActiveList, AFailedBuildLeavesTheItemReleased) {
  struct Failing : Built {
    using Built::Built;
    void Activate() override { throw EVyxError("cannot build"); }
  };
  std::vector<std::string> log;
  TVyxActiveList views(nullptr, nullptr);
  auto* v = new Failing("V", &log);
  views.Add(v);
  EXPECT_THROW(v->SetActive(true), EVyxError);
  EXPECT_FALSE(v->Actual());
  // Deactivate runs although Activate threw, so an override must cope with an item that was only
  // partly built or not built at all.
  EXPECT_EQ(log, (std::vector<std::string>{"release V"}));
}

TEST(VyxItem, AVetoedFreeLeavesTheItemAndALaterFreeAnnouncesAgain) {
  LogItem root;
  TVyxNameList list(&root, true, false);
  auto* a = new Tracked("A");
  list.Add(a);
  root.lines.clear();
  root.veto = {acPrepareDelete};
  EXPECT_THROW(TVyxItem::Free(a), EVyxError);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(Tracked::alive, 1);
  root.veto.clear();
  root.lines.clear();
  TVyxItem::Free(a);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(Tracked::alive, 0);
  // The second attempt starts again with the prepare notification, so the vetoed one left no mark
  // on the item that would keep it silent.
  EXPECT_EQ(root.lines.front(), "list 3 A 0");
}
