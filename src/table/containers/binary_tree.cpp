/*
 * Implements two binary trees that hold untyped values: a red-black tree ordered by a compare
 * callback, and a treap addressed by position, where subtree counts take the place of keys. Both
 * share the helpers that walk and free a tree over parent links, so the parent of the root must
 * always be the end marker, which is a sentinel node in the first tree and nullptr in the second.
 * The red-black tree can also run unbalanced. The treap changes its shape through Split and Merge
 * and remembers its last position lookups until the next change.
 */
#include "table/containers/binary_tree.h"

#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "table/containers/random_source.h"

namespace table {

namespace {

// In-order walking over parent links, so that neither a deep unbalanced tree nor
// a long list can exhaust the stack. Nil is the tree's end-of-branch marker.
template <class Node>
Node* Leftmost(Node* N, Node* Nil) {
  while (N->Left != Nil) N = N->Left;
  // N must be a real node, since its Left is read before any test.
  return N;
}

template <class Node>
Node* InOrderNext(Node* N, Node* Nil) {
  // The next node is the leftmost one of the right branch. Without a right branch it is the first
  // ancestor reached from its left side, and after the last node the climb ends at Nil.
  if (N->Right != Nil) return Leftmost(N->Right, Nil);
  Node* p = N->Parent;
  while (p != Nil && N == p->Right) {
    N = p;
    p = p->Parent;
  }
  return p;
}

// Frees a whole tree bottom-up without recursion; Free gets each node once.
template <class Node, class F>
void FreeSubtree(Node* N, Node* Nil, F&& Free) {
  while (N != Nil) {
    if (N->Left != Nil) {
      N = N->Left;
    } else if (N->Right != Nil) {
      N = N->Right;
    } else {
      Node* p = N->Parent;
      // Unhooking the leaf turns its parent into a leaf in turn, which is what ends the loop. A
      // root with two children is freed as left, right, root. The parent is read before Free,
      // because N is gone afterwards.
      if (p != Nil) (p->Left == N ? p->Left : p->Right) = Nil;
      Free(N);
      N = p;
    }
  }
}

}  // namespace

// ---- TBinaryTree -----------------------------------------------------------

TBinaryTree::TBinaryTree(bool OwnsObjects, TBinaryTreeFreeValue FreeValue)
    : fOwns(OwnsObjects), fFreeValue(FreeValue) {
  VYX_ASSERT(!OwnsObjects || FreeValue, "TBinaryTree: a tree that owns its values needs FreeValue");
}

TBinaryTree::~TBinaryTree() = default;

// Without a compare callback all values count as equal, so the duplicate setting alone decides
// what Insert does.
int TBinaryTree::Compare(void* Item1, void* Item2) { return fOnCompare ? fOnCompare(Item1, Item2) : 0; }

// ---- TRedBlackTree ---------------------------------------------------------

TRedBlackTree::TRedBlackTree(bool OwnsObjects, TBinaryTreeFreeValue FreeValue)
    : TBinaryTree(OwnsObjects, FreeValue), fNil{nullptr, &fNil, &fNil, ncBlack, nullptr} {
  // The sentinel stands for each missing child and for the root's parent. It is black and its
  // children point back to itself, so the fix-ups can read the colour of a missing node without a
  // null test.
  fRoot = &fNil;
}

TRedBlackTree::~TRedBlackTree() { Clear(); }

void TRedBlackTree::Clear() {
  // The tree is emptied before the first value is freed, so code run by that freeing finds an
  // empty tree and not half-deleted nodes.
  PRedBlackNode root = fRoot;
  fRoot = &fNil;
  fCount = 0;
  table::FreeSubtree(root, &fNil, [this](PRedBlackNode n) {
    void* value = n->Value;
    delete n;
    FreeOwnedValue(value);
  });
}

void TRedBlackTree::SetBalanced(bool Value) {
  // Nodes inserted while unbalanced keep colours that obey no rule, and the fix-ups rely on those
  // rules. Balancing can be switched off at any time, but back on only once the tree is empty.
  if (Value && !fBalanced && fRoot != &fNil) throw rtl::EListError("Invalid operation on a non-empty tree");
  fBalanced = Value;
}

// X needs a real right child, which takes its place while X becomes that child's left one. The
// order of the values stays the same.
void TRedBlackTree::RotateLeft(PRedBlackNode X) {
  PRedBlackNode y = X->Right;
  X->Right = y->Left;
  // The sentinel's Parent must not be touched here, because DeleteFixup may be climbing from the
  // sentinel through that very link.
  if (y->Left != &fNil) y->Left->Parent = X;
  y->Parent = X->Parent;
  if (X->Parent == &fNil)
    fRoot = y;
  else if (X == X->Parent->Left)
    X->Parent->Left = y;
  else
    X->Parent->Right = y;
  y->Left = X;
  X->Parent = y;
}

void TRedBlackTree::RotateRight(PRedBlackNode X) {
  PRedBlackNode y = X->Left;
  X->Left = y->Right;
  if (y->Right != &fNil) y->Right->Parent = X;
  y->Parent = X->Parent;
  if (X->Parent == &fNil)
    fRoot = y;
  else if (X == X->Parent->Right)
    X->Parent->Right = y;
  else
    X->Parent->Left = y;
  y->Right = X;
  X->Parent = y;
}

void TRedBlackTree::Insert(void* Value) {
  PRedBlackNode parent = &fNil;
  PRedBlackNode x = fRoot;
  int c = 0;
  while (x != &fNil) {
    parent = x;
    c = Compare(Value, x->Value);
    if (c == 0) {
      // The value is neither stored nor freed in this case.
      if (fDuplicates == rtl::dupIgnore) return;
      if (fDuplicates == rtl::dupError)
        throw rtl::EListError(rtl::Format("List does not allow duplicates ($0%x)", reinterpret_cast<quintptr>(Value)));
      x = x->Right;  // rtl::dupAccept: after the equal values already stored
    } else {
      x = c < 0 ? x->Left : x->Right;
    }
  }
  auto z = new TRedBlackNode{parent, &fNil, &fNil, ncRed, Value};
  if (parent == &fNil)
    fRoot = z;
  else if (c < 0)
    parent->Left = z;
  else
    parent->Right = z;
  ++fCount;
  // The new node is red, so the number of black nodes on each path is unchanged and only a red
  // parent can need repair.
  if (fBalanced) InsertFixup(z);
}

void TRedBlackTree::InsertFixup(PRedBlackNode Z) {
  // A red parent is never the root, which is black, so the grandparent read below is a real node.
  // Inserting 1, 2, 3 in order puts red 3 under red 2: 2 turns black, 1 turns red, and a left
  // rotation at 1 leaves 2 on top.
  while (Z != fRoot && Z->Parent->Color == ncRed) {
    PRedBlackNode p = Z->Parent;
    PRedBlackNode g = p->Parent;
    if (p == g->Left) {
      PRedBlackNode uncle = g->Right;
      // With a red uncle recolouring is enough, but the grandparent is now red and may clash with
      // its own parent, so the loop goes on from there.
      if (uncle->Color == ncRed) {
        p->Color = ncBlack;
        uncle->Color = ncBlack;
        g->Color = ncRed;
        Z = g;
      } else {
        // An inner grandchild is first turned into an outer one, because the single rotation below
        // repairs only the outer shape.
        if (Z == p->Right) {
          Z = p;
          RotateLeft(Z);
        }
        Z->Parent->Color = ncBlack;
        Z->Parent->Parent->Color = ncRed;
        RotateRight(Z->Parent->Parent);
      }
    } else {
      // Mirror image of the branch above, with left and right exchanged.
      PRedBlackNode uncle = g->Left;
      if (uncle->Color == ncRed) {
        p->Color = ncBlack;
        uncle->Color = ncBlack;
        g->Color = ncRed;
        Z = g;
      } else {
        if (Z == p->Left) {
          Z = p;
          RotateRight(Z);
        }
        Z->Parent->Color = ncBlack;
        Z->Parent->Parent->Color = ncRed;
        RotateLeft(Z->Parent->Parent);
      }
    }
  }
  // Recolouring may have reached the root and left it red; blackening it lengthens all paths
  // alike.
  fRoot->Color = ncBlack;
}

PRedBlackNode TRedBlackTree::Search(void* Value) {
  PRedBlackNode x = fRoot;
  while (x != &fNil) {
    const int c = Compare(Value, x->Value);
    // Among equal values this returns the one nearest the root, not necessarily the first in
    // order, and Remove takes out that one.
    if (c == 0) return x;
    x = c < 0 ? x->Left : x->Right;
  }
  return nullptr;
}

void TRedBlackTree::Remove(void* Value) {
  if (PRedBlackNode z = Search(Value)) RemoveNode(z);
}

void TRedBlackTree::RemoveNode(PRedBlackNode Z) {
  // The node unlinked must have at most one child. When Z has two, its successor in order is
  // unlinked instead and hands its value to Z, so a kept pointer to the successor's node becomes
  // invalid although its value stays in the tree.
  PRedBlackNode y = (Z->Left == &fNil || Z->Right == &fNil) ? Z : table::Leftmost(Z->Right, &fNil);
  PRedBlackNode x = y->Left != &fNil ? y->Left : y->Right;
  x->Parent = y->Parent;  // may be the sentinel's, for the fix-up below
  if (y->Parent == &fNil)
    fRoot = x;
  else if (y == y->Parent->Left)
    y->Parent->Left = x;
  else
    y->Parent->Right = x;
  void* removed = Z->Value;
  if (y != Z) Z->Value = y->Value;
  // Unlinking a red node leaves the black counts as they were; only a black one needs the fix-up.
  if (fBalanced && y->Color == ncBlack) DeleteFixup(x);
  fNil.Parent = nullptr;
  delete y;
  --fCount;
  // Freed last, when links, colours and count are already consistent again.
  FreeOwnedValue(removed);
}

void TRedBlackTree::DeleteFixup(PRedBlackNode X) {
  // Paths through X are one black node short. Each round either moves that shortage up to the
  // parent or settles it with rotations.
  while (X != fRoot && X->Color == ncBlack) {
    PRedBlackNode p = X->Parent;
    if (X == p->Left) {
      PRedBlackNode w = p->Right;
      // A red sibling is rotated above the parent, so that the cases below can count on a black
      // one.
      if (w->Color == ncRed) {
        w->Color = ncBlack;
        p->Color = ncRed;
        RotateLeft(p);
        w = p->Right;
      }
      // Turning the sibling red makes both sides equally short, and the parent takes over the
      // shortage.
      if (w->Left->Color == ncBlack && w->Right->Color == ncBlack) {
        w->Color = ncRed;
        X = p;
      } else {
        // Only the near child of the sibling is red here; this rotation moves the red to the far
        // side, where the last step needs it.
        if (w->Right->Color == ncBlack) {
          w->Left->Color = ncBlack;
          w->Color = ncRed;
          RotateRight(w);
          w = p->Right;
        }
        w->Color = p->Color;
        p->Color = ncBlack;
        w->Right->Color = ncBlack;
        RotateLeft(p);
        // The rotation has made up the missing black node, so setting X to the root ends the loop.
        X = fRoot;
      }
    } else {
      // The same cases mirrored for a right child.
      PRedBlackNode w = p->Left;
      if (w->Color == ncRed) {
        w->Color = ncBlack;
        p->Color = ncRed;
        RotateRight(p);
        w = p->Left;
      }
      if (w->Right->Color == ncBlack && w->Left->Color == ncBlack) {
        w->Color = ncRed;
        X = p;
      } else {
        if (w->Left->Color == ncBlack) {
          w->Right->Color = ncBlack;
          w->Color = ncRed;
          RotateLeft(w);
          w = p->Left;
        }
        w->Color = p->Color;
        p->Color = ncBlack;
        w->Left->Color = ncBlack;
        RotateRight(p);
        X = fRoot;
      }
    }
  }
  // If the loop stopped at a red node, painting it black supplies the missing black node.
  X->Color = ncBlack;
}

void TRedBlackTree::Handle(const TBinaryTreeHandler& Handler) {
  if (!Handler || fRoot == &fNil) return;
  // The successor is sought from n after the handler returns, so a handler must not remove nodes
  // during the walk.
  for (PRedBlackNode n = table::Leftmost(fRoot, &fNil); n != &fNil; n = table::InOrderNext(n, &fNil)) Handler(n);
}

// ---- TCartesianTree --------------------------------------------------------

TCartesianTree::TCartesianTree(bool OwnsObjects, TBinaryTreeFreeValue FreeValue)
    : TBinaryTree(OwnsObjects, FreeValue) {
  table::Randomize();
}

TCartesianTree::~TCartesianTree() { Clear(); }

void TCartesianTree::Clear() {
  PCartesianNode root = fRoot;
  fRoot = nullptr;
  fCount = 0;
  DropCaches();
  table::FreeSubtree(root, static_cast<PCartesianNode>(nullptr), [this](PCartesianNode n) {
    void* value = n->Value;
    delete n;
    FreeOwnedValue(value);
  });
}

// Recursion depth is the treap's depth, O(log n) expected.
void TCartesianTree::Split(PCartesianNode Node, int K, PCartesianNode& Left, PCartesianNode& Right) {
  // Puts the first K nodes in Left and the rest in Right.
  if (!Node) {
    Left = Right = nullptr;
    return;
  }
  const int l = CountOf(Node->Left);
  // With 2 nodes on the left, K = 2 sends this node to the right part and splits its left branch.
  // K = 4 keeps it in the left part and takes 4 - 2 - 1 = 1 more node from its right branch.
  if (K <= l) {
    PCartesianNode rest;
    Split(Node->Left, K, Left, rest);
    Node->Left = rest;
    if (rest) rest->Parent = Node;
    Right = Node;
  } else {
    PCartesianNode rest;
    Split(Node->Right, K - l - 1, rest, Right);
    Node->Right = rest;
    if (rest) rest->Parent = Node;
    Left = Node;
  }
  // Counts are renewed on the way back up, when the branches are final.
  Node->Count = 1 + CountOf(Node->Left) + CountOf(Node->Right);
}

PCartesianNode TCartesianTree::Merge(PCartesianNode A, PCartesianNode B) {
  PCartesianNode top;
  if (!A) {
    top = B;
  } else if (!B) {
    // All of A stays before all of B in the order. The heavier top wins and equal weights go to B,
    // so random weights keep the depth low whatever the order of insertion.
    top = A;
  } else if (A->Weight > B->Weight) {
    A->Right = Merge(A->Right, B);
    A->Right->Parent = A;
    top = A;
  } else {
    B->Left = Merge(A, B->Left);
    B->Left->Parent = B;
    top = B;
  }
  // The top of either part of a split may still point at the node it was cut from.
  if (top) {
    top->Parent = nullptr;
    top->Count = 1 + CountOf(top->Left) + CountOf(top->Right);
  }
  return top;
}

PCartesianNode TCartesianTree::Insert(int Index, void* Value) {
  // An index equal to the count is allowed and appends.
  if (Index < 0 || Index > fCount) rtl::RaiseListIndexError(Index);
  auto node = new TCartesianNode{nullptr, nullptr, nullptr, table::Random(2147483647), 1, Value};
  if (!fRoot) {
    fRoot = node;
  } else {
    PCartesianNode left, right;
    // The first Index nodes go to the left part, so the new node merged behind them lands exactly
    // at Index. Nodes are only relinked, so the returned pointer stays valid until that node is
    // deleted.
    Split(fRoot, Index, left, right);
    fRoot = Merge(Merge(left, node), right);
  }
  ++fCount;
  DropCaches();
  return node;
}

void* TCartesianTree::Delete(int Index) {
  if (Index < 0 || Index >= fCount) rtl::RaiseListIndexError(Index);
  PCartesianNode lone;
  if (fCount == 1) {
    lone = fRoot;
    fRoot = nullptr;
  } else {
    PCartesianNode left, right, rest;
    Split(fRoot, Index, left, right);
    // Cuts a single node off the front of the right part. Deleting index 1 of 4 gives parts of 1
    // and 3, then the lone node and 2, and the merge leaves 3.
    Split(right, 1, lone, rest);
    fRoot = Merge(left, rest);
  }
  void* value = lone->Value;
  delete lone;
  --fCount;
  // Cached nodes may have moved or been deleted, so each change of the tree has to drop both
  // caches.
  DropCaches();
  FreeOwnedValue(value);
  return value;
}

PCartesianNode TCartesianTree::ByIndex(int Index) {
  if (Index < 0 || Index >= fCount) rtl::RaiseListIndexError(Index);
  if (CacheByIndexValid && Index == CacheByIndexIndex) return CacheByIndexValue;
  PCartesianNode n = fRoot;
  int i = Index;
  for (;;) {
    // The left count is this node's position within its subtree. Looking for 4 with 2 nodes on the
    // left skips 3 and goes on in the right branch with 1.
    const int l = CountOf(n->Left);
    if (i == l) break;
    if (l < i) {
      i -= l + 1;
      n = n->Right;
    } else {
      n = n->Left;
    }
  }
  CacheByIndexValid = true;
  CacheByIndexIndex = Index;
  CacheByIndexValue = n;
  return n;
}

// Node must belong to this tree, which is not checked; nullptr gives -1.
int TCartesianTree::IndexOf(PCartesianNode Node) {
  if (!Node) return -1;
  if (CacheIndexOfValid && Node == CacheIndexOfValue) return CacheIndexOfIndex;
  // Adds up what precedes the node while climbing to the root. With 1 node on its left, as right
  // child of a parent with 2 on the left, its index is 1 + 2 + 1 = 4.
  int index = CountOf(Node->Left);
  for (PCartesianNode n = Node; n->Parent; n = n->Parent)
    if (n == n->Parent->Right) index += CountOf(n->Parent->Left) + 1;
  CacheIndexOfValid = true;
  CacheIndexOfIndex = index;
  CacheIndexOfValue = Node;
  return index;
}

void TCartesianTree::Handle(const TBinaryTreeHandler& Handler) {
  if (!Handler || !fRoot) return;
  // A typed null is needed, because the helper templates cannot deduce their node type from a bare
  // nullptr.
  const PCartesianNode nil = nullptr;
  for (PCartesianNode n = table::Leftmost(fRoot, nil); n; n = table::InOrderNext(n, nil)) Handler(n);
}

}  // namespace table
