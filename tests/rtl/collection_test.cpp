/*
 * Tests an owned collection and its items: index and identifier bookkeeping, list errors, the
 * order of notifications, and assignment between objects. Recorder overrides the two hooks that
 * the collection calls and turns each call into a line of text, so a test acts on the collection
 * and then compares the lines. NumberItem carries one integer that tells the items apart in those
 * lines. A new item is announced before its number is set, which is why additions read "added 0".
 */
#include "rtl/collection.h"
#include "rtl/exceptions.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

#include <vector>

using namespace rtl;

namespace {

class NumberItem : public TCollectionItem {
public:
  int fNumber = 0;

  // Leaves while still whole, so that the collection's listeners can read it.
  ~NumberItem() override { SetCollection(nullptr); }

  // Changed(false) reports a change of this one item, so the collection's Update receives the item
  // itself and not null; "update 7" in the table below comes from here.
  void SetNumber(int Value) {
    fNumber = Value;
    Changed(false);
  }
  // Copies into another NumberItem; for a different destination the base class takes over and
  // raises the conversion error that the last test expects.
  void AssignTo(TPersistent* Dest) const override {
    if (auto* item = dynamic_cast<NumberItem*>(Dest)) {
      item->fNumber = fNumber;
      return;
    }
    TCollectionItem::AssignTo(Dest);
  }
};

class Plain : public TPersistent {};

// Records what the collection tells its descendants, in order.
class Recorder : public TOwnedCollection {
public:
  explicit Recorder(TPersistent* Owner = nullptr) : TOwnedCollection(Owner, FactoryOf<NumberItem>()) {}

  NumberItem* AddNumber(int Number) {
    // The factory passed to the constructor makes NumberItem objects, which is what makes the
    // static cast valid. The number goes straight into the field, bypassing SetNumber, so it logs
    // no update of its own.
    auto* item = static_cast<NumberItem*>(Add());
    item->fNumber = Number;
    return item;
  }
  std::vector<int> Numbers() const {
    std::vector<int> out;
    for (int i = 0; i < Count(); ++i) out.push_back(static_cast<NumberItem*>(Items(i))->fNumber);
    return out;
  }

  std::vector<std::string>* fLog = &fEvents;
  std::vector<std::string> fEvents;

protected:
  void Update(TCollectionItem* Item) override {
    if (fLog) fLog->push_back(Item ? "update " + std::to_string(static_cast<NumberItem*>(Item)->fNumber) : "update all");
  }
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override {
    // Indexed by the value of Action, so the order of the names must follow the enumerators of
    // TCollectionNotification.
    static const char* names[] = {"added", "extracting", "deleting"};
    if (fLog) fLog->push_back(std::string(names[Action]) + " " + std::to_string(static_cast<NumberItem*>(Item)->fNumber));
  }
};

using Events = std::vector<std::string>;

}  // namespace

TEST(Collection, ItemsKnowTheirCollectionIndexAndId) {
  Plain owner;
  Recorder c(&owner);
  NumberItem* a = c.AddNumber(1);
  NumberItem* b = c.AddNumber(2);
  EXPECT_EQ(c.Count(), 2);
  EXPECT_EQ(a->Collection(), &c);
  EXPECT_EQ(a->GetOwner(), &c);
  EXPECT_EQ(c.GetOwner(), &owner);
  EXPECT_EQ(b->Index(), 1);
  EXPECT_EQ(a->ID(), 0);
  EXPECT_EQ(b->ID(), 1);
  c.Delete(0);
  // Identifiers 0 and 1 were handed out before, so this item gets 2 although the collection now
  // holds just one other.
  NumberItem* d = c.AddNumber(3);
  EXPECT_EQ(d->ID(), 2) << "identifiers are never reused";
  EXPECT_EQ(c.FindItemID(1), b);
  EXPECT_EQ(c.FindItemID(0), nullptr);
  EXPECT_EQ(b->DisplayName(), QStringLiteral("NumberItem"));
}

TEST(Collection, IndexOutOfBoundsRaisesTheListError) {
  Recorder c;
  c.AddNumber(1);
  try {
    c.Items(5);
    FAIL();
  } catch (const rtl::EListError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (5)"));
  }
  EXPECT_THROW(c.Items(-1), rtl::EListError);
  EXPECT_THROW(c.Delete(1), rtl::EListError);
  EXPECT_THROW(c.Insert(3), rtl::EListError);
}

TEST(Collection, UpdatesArePerItemOutsideBracketsAndOnceAtTheOutermostEnd) {
  struct Case {
    const char* what;
    std::function<void(Recorder&)> act;
    Events expect;
  };
  // Delete logs "deleting" and then "extracting", while destroying an item directly or clearing
  // logs "extracting" alone. Clear works from the last item to the first.
  const Case cases[] = {
      {"add", [](Recorder& c) { c.AddNumber(5); }, {"added 0", "update all"}},
      {"item change", [](Recorder& c) { static_cast<NumberItem*>(c.Items(0))->SetNumber(7); }, {"update 7"}},
      {"delete", [](Recorder& c) { c.Delete(1); }, {"deleting 2", "extracting 2", "update all"}},
      {"item deleted on its own", [](Recorder& c) { delete c.Items(0); }, {"extracting 1", "update all"}},
      {"clear", [](Recorder& c) { c.Clear(); }, {"extracting 3", "extracting 2", "extracting 1", "update all"}},
      {"bracket",
       [](Recorder& c) {
         // The inner EndUpdate leaves the outer bracket open, so the change, the addition and the
         // deletion share one "update all" at the last EndUpdate. Notify is not held back, and the
         // deleted item reads 7 because SetNumber has already stored it.
         c.BeginUpdate();
         static_cast<NumberItem*>(c.Items(0))->SetNumber(7);
         c.BeginUpdate();
         c.AddNumber(4);
         c.EndUpdate();
         c.Delete(0);
         c.EndUpdate();
       },
       {"added 0", "deleting 7", "extracting 7", "update all"}},
      {"move", [](Recorder& c) { c.Items(0)->SetIndex(2); }, {"update all"}},
  };
  for (const auto& k : cases) {
    Recorder c;
    for (int n : {1, 2, 3}) c.AddNumber(n);
    // Drops the events of the three setup additions, so the comparison covers the action alone.
    c.fEvents.clear();
    k.act(c);
    EXPECT_EQ(c.fEvents, k.expect) << k.what;
  }
}

TEST(Collection, InsertAndMovePlaceItems) {
  Recorder c;
  for (int n : {1, 2, 3}) c.AddNumber(n);
  static_cast<NumberItem*>(c.Insert(1))->fNumber = 9;
  EXPECT_EQ(c.Numbers(), (std::vector<int>{1, 9, 2, 3}));
  // The index is the place after the move: 1 leaves slot 0, the others shift down, and it lands at
  // 3, the end.
  c.Items(0)->SetIndex(3);
  EXPECT_EQ(c.Numbers(), (std::vector<int>{9, 2, 3, 1}));
}

TEST(Collection, AssignClearsAndCopiesItemByItemInOneBracket) {
  Recorder source, dest;
  for (int n : {1, 2}) source.AddNumber(n);
  dest.AddNumber(9);
  dest.fEvents.clear();
  dest.Assign(&source);
  EXPECT_EQ(dest.Numbers(), (std::vector<int>{1, 2}));
  EXPECT_EQ(dest.fEvents, (Events{"extracting 9", "added 0", "added 0", "update all"}));
  dest.SetItem(0, source.Items(1));
  EXPECT_EQ(dest.Numbers(), (std::vector<int>{2, 2}));
}

TEST(Collection, AssigningACollectionToItselfKeepsItsItems) {
  Recorder c;
  for (int n : {1, 2}) c.AddNumber(n);
  // Assign empties the destination before it copies, so without a check for the same object
  // nothing would be left to copy.
  c.Assign(&c);
  EXPECT_EQ(c.Numbers(), (std::vector<int>{1, 2}));
}

TEST(Persistent, ImpossibleAssignmentNamesBothClasses) {
  struct Case { const TPersistent* source; TPersistent* dest; const char* message; };
  Plain plain;
  Recorder c;
  NumberItem* item = c.AddNumber(1);
  const Case cases[] = {
      {&plain, &c, "Cannot assign a Plain to a Recorder"},
      {&c, &plain, "Cannot assign a Recorder to a Plain"},
      {nullptr, &plain, "Cannot assign a nil to a Plain"},
      {&plain, item, "Cannot assign a Plain to a NumberItem"},
      {item, &plain, "Cannot assign a NumberItem to a Plain"},
  };
  for (const auto& k : cases) {
    try {
      k.dest->Assign(k.source);
      ADD_FAILURE() << k.message;
    } catch (const rtl::EConvertError& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(k.message));
    }
  }
}
