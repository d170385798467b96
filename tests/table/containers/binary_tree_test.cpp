/*
 * Checks two binary trees that hold untyped pointers: a Cartesian tree addressed by position and a
 * red-black tree ordered by a compare function. Small integers dressed as pointers stand in for
 * values, except where freeing is tested with real objects. Long random runs compare each tree
 * with a standard container, and recursive checkers verify the links and balance that the results
 * alone would not reveal. The fixed cases cover errors, duplicates and ownership.
 */
#include "table/containers/binary_tree.h"

#include "rtl/exceptions.h"
#include "vyx_test.h"
#include "pointer_items.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

using namespace table;
using namespace pointer_items;

namespace {

// Equal when the tens are equal: 10 and 11 are duplicates of each other.
int CompareTens(void* a, void* b) { return CompareInts(P(V(a) / 10), P(V(b) / 10)); }

std::vector<intptr_t> InOrder(TRedBlackTree& t) {
  std::vector<intptr_t> out;
  // Handle passes the node and not its value, and as a void pointer, so the cast must match the
  // kind of tree.
  t.Handle([&](void* n) { out.push_back(V(static_cast<PRedBlackNode>(n)->Value)); });
  return out;
}
std::vector<intptr_t> InOrder(TCartesianTree& t) {
  std::vector<intptr_t> out;
  t.Handle([&](void* n) { out.push_back(V(static_cast<PCartesianNode>(n)->Value)); });
  return out;
}

// The red-black rules and the parent links; returns the black height.
int CheckRedBlack(TRedBlackTree& t, PRedBlackNode n, PRedBlackNode parent) {
  // Nil is a shared sentinel node and not a null pointer. It adds 1 to the black height, so a lone
  // black root returns 2.
  if (n == t.Nil()) return 1;
  EXPECT_EQ(n->Parent, parent);
  if (n->Color == ncRed) {
    // The children's colours can be read without a check, because a missing child is the sentinel,
    // which must itself be black.
    EXPECT_EQ(n->Left->Color, ncBlack);
    EXPECT_EQ(n->Right->Color, ncBlack);
  }
  const int l = CheckRedBlack(t, n->Left, n);
  const int r = CheckRedBlack(t, n->Right, n);
  // Both sides must have the same number of black nodes on the way down. Returning either count is
  // then enough for the parent's check.
  EXPECT_EQ(l, r);
  return l + (n->Color == ncBlack ? 1 : 0);
}

// Sizes, heap order of the weights and parent links; returns the subtree size.
int CheckTreap(PCartesianNode n, PCartesianNode parent) {
  if (!n) return 0;
  EXPECT_EQ(n->Parent, parent);
  if (parent) {
    // Equal weights are allowed, so the test is not strict.
    EXPECT_LE(n->Weight, parent->Weight);
  }
  const int size = 1 + CheckTreap(n->Left, n) + CheckTreap(n->Right, n);
  // Positions are worked out from these subtree sizes, so one stale count would shift the indexes
  // of later nodes.
  EXPECT_EQ(n->Count, size);
  return size;
}

// Records its own address when destroyed. The addresses are just compared afterwards, and the
// vector must outlive the tree that deletes the objects.
struct Counted {
  explicit Counted(std::vector<Counted*>* freed) : freed(freed) {}
  ~Counted() { freed->push_back(this); }
  std::vector<Counted*>* freed;
};

}  // namespace

// ---- Cartesian tree ---------------------------------------------------------

TEST(CartesianTree, InsertsByPositionAndFindsPositions) {
  TCartesianTree t(false);
  t.Insert(0, P(1));  // a
  // Inserting at 0 pushes the first value to position 1. The next insert, at 2, equals the count
  // and appends, which gives 2, 1, 3.
  t.Insert(0, P(2));  // b
  PCartesianNode c = t.Insert(2, P(3));
  EXPECT_EQ(InOrder(t), (std::vector<intptr_t>{2, 1, 3}));
  EXPECT_EQ(t.IndexOf(c), 2);
  EXPECT_EQ(t.ValueOf(1), P(1));
  EXPECT_EQ(t.IndexOf(nullptr), -1);
  EXPECT_EQ(TCartesianTree::CountOf(nullptr), 0);
  EXPECT_EQ(TCartesianTree::CountOf(t.Root()), 3);
}

TEST(CartesianTree, IndexErrorsNameTheIndex) {
  TCartesianTree t(false);
  t.Insert(0, P(1));
  // A tree that doesn't own its values hands the removed one back to the caller.
  EXPECT_EQ(t.Delete(0), P(1));
  EXPECT_EQ(t.Count(), 0);
  EXPECT_EQ(t.Root(), nullptr);
  EXPECT_EQ(MessageOf([&] { t.ByIndex(0); }), "List index out of bounds (0)");
  for (int i = 0; i < 3; ++i) t.Insert(i, P(i + 1));
  // An insert accepts positions 0 to Count, so with three values 3 would append and 5 is refused.
  // Delete and ByIndex stop at Count - 1, which is why 3 fails for them.
  EXPECT_EQ(MessageOf([&] { t.Insert(5, P(9)); }), "List index out of bounds (5)");
  EXPECT_EQ(MessageOf([&] { t.Insert(-1, P(9)); }), "List index out of bounds (-1)");
  EXPECT_EQ(MessageOf([&] { t.Delete(3); }), "List index out of bounds (3)");
  EXPECT_THROW(t.ByIndex(3), rtl::EListError);
  EXPECT_EQ(InOrder(t), (std::vector<intptr_t>{1, 2, 3}));
}

// Positions, values, IndexOf of every kind of node and the two caches, checked
// against a vector after every step; the treap's shape after every batch.
TEST(CartesianTree, AgreesWithAVectorOverRandomOperations) {
  // The seed is fixed, so a failing step number can be reached again.
  std::mt19937 rng(11);
  TCartesianTree t(false);
  // Holds node pointers, so the test also requires that a node keeps its address while others come
  // and go.
  std::vector<PCartesianNode> model;
  intptr_t next = 1;
  for (int step = 0; step < 40000; ++step) {
    const int n = int(model.size());
    // Out of ten draws four insert, three delete, two look up a node and one reads a value. An
    // empty tree forces an insert, as the other branches need an index to pick.
    const unsigned op = rng() % 10;
    if (op < 4 || n == 0) {
      const int at = n ? int(rng() % (n + 1)) : 0;
      model.insert(model.begin() + at, t.Insert(at, P(next++)));
    } else if (op < 7) {
      const int at = int(rng() % n);
      // Read before the delete, because the node may be gone afterwards.
      void* expected = model[at]->Value;
      ASSERT_EQ(t.Delete(at), expected) << step;
      model.erase(model.begin() + at);
    } else if (op < 9) {
      const int at = int(rng() % n);
      // The second round repeats the lookup when its answer may already be cached, and it must not
      // differ from the first.
      for (int twice = 0; twice < 2; ++twice) {
        ASSERT_EQ(t.ByIndex(at), model[at]) << step;
        ASSERT_EQ(t.IndexOf(model[at]), at) << step;
      }
    } else {
      const int at = int(rng() % n);
      ASSERT_EQ(t.ValueOf(at), model[at]->Value) << step;
    }
    ASSERT_EQ(t.Count(), int(model.size()));
    if (step % 1000 == 999) {
      ASSERT_EQ(CheckTreap(t.Root(), nullptr), t.Count());
      std::vector<intptr_t> expect;
      for (auto node : model) expect.push_back(V(node->Value));
      ASSERT_EQ(InOrder(t), expect);
    }
  }
}

TEST(CartesianTree, AnOwningTreeFreesEveryValueOnce) {
  std::vector<Counted*> freed;
  std::vector<Counted*> made;
  {
    TCartesianTree t(true, &TBinaryTree::DeleteAs<Counted>);
    for (int i = 0; i < 6; ++i) {
      made.push_back(new Counted(&freed));
      t.Insert(i, made.back());
    }
    // An owning tree frees the value on deletion, at once and without touching the rest.
    t.Delete(2);
    ASSERT_EQ(freed, (std::vector<Counted*>{made[2]}));
    t.Clear();
    EXPECT_EQ(freed.size(), 6u);
    // Added after Clear to show that the tree can still be used, and left for the destructor to
    // free at the end of the block.
    made.push_back(new Counted(&freed));
    t.Insert(0, made.back());
  }
  // The order of freeing is not part of the rule, so both lists are sorted. A missing or repeated
  // address would still make them differ.
  std::sort(freed.begin(), freed.end());
  std::sort(made.begin(), made.end());
  EXPECT_EQ(freed, made);
}

TEST(CartesianTree, HandleWalksInIndexOrderAndNeedsAHandler) {
  TCartesianTree t(false);
  t.Handle([](void*) { FAIL(); });
  // Inserting at i / 2 keeps adding near the middle, so the order of the values differs from the
  // order of insertion.
  for (int i = 0; i < 100; ++i) t.Insert(i / 2, P(i));
  std::vector<intptr_t> expect;
  for (int i = 0; i < 100; ++i) expect.push_back(V(t.ValueOf(i)));
  EXPECT_EQ(InOrder(t), expect);
  t.Handle(nullptr);
}

// ---- Red-black tree ---------------------------------------------------------

TEST(RedBlackTree, DuplicatesFollowTheSetting) {
  TRedBlackTree refuses(false);
  refuses.SetOnCompare(CompareTens);
  refuses.Insert(P(10));
  // 0x10 is 16, which shares the tens digit 1 with the stored 10. The message shows the value in
  // hexadecimal, so 11 appears as $0B.
  EXPECT_EQ(MessageOf([&] { refuses.Insert(P(0x10)); }), "List does not allow duplicates ($010)");
  EXPECT_EQ(MessageOf([&] { refuses.Insert(P(11)); }), "List does not allow duplicates ($0B)");
  EXPECT_EQ(refuses.Count(), 1);

  TRedBlackTree ignores(false);
  ignores.SetOnCompare(CompareTens);
  ignores.SetDuplicates(rtl::dupIgnore);
  ignores.Insert(P(10));
  ignores.Insert(P(11));
  EXPECT_EQ(ignores.Count(), 1);
  EXPECT_EQ(InOrder(ignores), (std::vector<intptr_t>{10}));

  TRedBlackTree accepts(false);
  accepts.SetOnCompare(CompareTens);
  accepts.SetDuplicates(rtl::dupAccept);
  // Equal values keep their order of insertion: the tens arrive as 11, 12, 13, 10 and the twenties
  // as 21, 20, 22. A new duplicate therefore goes after those already there.
  for (intptr_t v : {21, 11, 20, 12, 13, 22, 10}) accepts.Insert(P(v));
  EXPECT_EQ(InOrder(accepts), (std::vector<intptr_t>{11, 12, 13, 10, 21, 20, 22}));
}

TEST(RedBlackTree, WithoutACompareEventEveryValueIsEqual) {
  TRedBlackTree t(false);
  t.Insert(P(1));
  EXPECT_THROW(t.Insert(P(2)), rtl::EListError);
  // With nothing to tell values apart, the search stops at the first node it meets, the root.
  EXPECT_EQ(t.Search(P(99)), t.Root());
}

TEST(RedBlackTree, BalancingSwitchesOnOnlyWhileEmpty) {
  TRedBlackTree t(false);
  t.SetOnCompare(CompareInts);
  t.SetBalanced(false);
  t.SetBalanced(true);  // empty: allowed
  t.SetBalanced(false);
  t.Insert(P(1));
  EXPECT_EQ(MessageOf([&] { t.SetBalanced(true); }), "Invalid operation on a non-empty tree");
  EXPECT_FALSE(t.Balanced());
  // Switching balance off is allowed with values present; just switching it on needs an empty
  // tree, since an unbalanced shape need not meet the colour rules.
  t.SetBalanced(false);

  TRedBlackTree balanced(false);
  balanced.SetOnCompare(CompareInts);
  balanced.Insert(P(1));
  balanced.SetBalanced(true);  // already balanced: allowed
  EXPECT_TRUE(balanced.Balanced());
}

TEST(RedBlackTree, RemovingANodeWithTwoChildrenKeepsTheRest) {
  for (bool balanced : {true, false}) {
    TRedBlackTree t(false);
    t.SetOnCompare(CompareInts);
    t.SetBalanced(balanced);
    // Puts 20 and 40 below 30, and 35 and 45 below 40. The successor of 30 is then 35, which is
    // not its direct child, so the removal has to reach further down.
    for (intptr_t v : {50, 30, 70, 20, 40, 60, 80, 35, 45}) t.Insert(P(v));
    PRedBlackNode n = t.Search(P(30));
    ASSERT_NE(n->Left, t.Nil());
    ASSERT_NE(n->Right, t.Nil());
    t.Remove(P(30));
    t.Remove(P(99));  // absent: nothing
    EXPECT_EQ(InOrder(t), (std::vector<intptr_t>{20, 35, 40, 45, 50, 60, 70, 80})) << balanced;
    EXPECT_EQ(t.Count(), 8);
    EXPECT_EQ(t.Search(P(30)), nullptr);
  }
}

TEST(RedBlackTree, AnOwningTreeFreesTheRemovedValueNotTheMovedOne) {
  std::vector<Counted*> freed;
  std::vector<Counted*> values;
  for (int i = 0; i < 7; ++i) values.push_back(new Counted(&freed));
  // The compare works on the addresses as numbers, so sorting them first makes index order the
  // same as tree order.
  std::sort(values.begin(), values.end());
  {
    TRedBlackTree t(true, &TBinaryTree::DeleteAs<Counted>);
    t.SetOnCompare(CompareInts);
    // This order builds a full tree with 3 at the top, so that values[1] has values[0] and
    // values[2] as children.
    for (int i : {3, 1, 5, 0, 2, 4, 6}) t.Insert(values[i]);
    t.Remove(values[1]);  // two children: its successor's value moves into its node
    ASSERT_EQ(freed, (std::vector<Counted*>{values[1]}));
    EXPECT_NE(t.Search(values[2]), nullptr);
    t.Clear();
    EXPECT_EQ(freed.size(), 7u);
    EXPECT_EQ(t.Count(), 0);
  }
  // Clear has already freed the seven values, so the destructor must add none.
  EXPECT_EQ(freed.size(), 7u);
}

TEST(RedBlackTree, AgreesWithAMultisetOverRandomOperations) {
  for (bool balanced : {true, false}) {
    std::mt19937 rng(balanced ? 3 : 4);
    TRedBlackTree t(false);
    t.SetOnCompare(CompareInts);
    t.SetBalanced(balanced);
    t.SetDuplicates(rtl::dupAccept);
    std::multiset<intptr_t> model;
    for (int step = 0; step < 20000; ++step) {
      // Values run from 1 to 500, which avoids the null pointer and yields many duplicates over
      // 20000 steps.
      const intptr_t v = 1 + rng() % 500;
      if (rng() % 5 < 3) {
        t.Insert(P(v));
        model.insert(v);
      } else {
        t.Remove(P(v));
        // Erases through the iterator to drop one copy, as Remove does. Erasing by value would
        // drop all equal ones.
        if (auto it = model.find(v); it != model.end()) model.erase(it);
      }
      ASSERT_EQ(t.Count(), int(model.size())) << step;
      if (step % 1000 == 999) {
        ASSERT_EQ(InOrder(t), std::vector<intptr_t>(model.begin(), model.end()));
        // Colours and black heights are checked just for the balanced tree, while order and count
        // must hold for both.
        if (balanced) {
          EXPECT_EQ(t.Root()->Color, ncBlack);
          CheckRedBlack(t, t.Root(), t.Nil());
        }
      }
    }
  }
}
