// Two trees of untyped pointers on one base. TCartesianTree is a positional list
// kept as an implicit treap (random weights, subtree sizes): insert, delete and
// access by index in O(log n) expected; the tree view storage keeps a view's order
// in it. TRedBlackTree is an ordered set or multiset under a comparison event,
// with balancing that can be switched off.
#pragma once

#include <cstdint>
#include <functional>

// What inserting a value equal to a stored one does.
#include "rtl/duplicates.h"

namespace table {

using TBinaryTreeCompare = std::function<int(void* Item1, void* Item2)>;
// Called with each node (a PRedBlackNode or a PCartesianNode) in order.
using TBinaryTreeHandler = std::function<void(void* Node)>;
// How a tree that owns its values frees one.
using TBinaryTreeFreeValue = void (*)(void* Value);

class TBinaryTree {
public:
  // A tree that owns its values frees each one whose node goes, through FreeValue.
  explicit TBinaryTree(bool OwnsObjects, TBinaryTreeFreeValue FreeValue = nullptr);
  virtual ~TBinaryTree();
  TBinaryTree(const TBinaryTree&) = delete;
  TBinaryTree& operator=(const TBinaryTree&) = delete;

  // OnCompare's answer, or 0 (all values equal) while no event is assigned.
  virtual int Compare(void* Item1, void* Item2);
  virtual int GetCount() const = 0;
  virtual void Clear() = 0;

  int Count() const { return GetCount(); }
  bool OwnsObjects() const { return fOwns; }
  const TBinaryTreeCompare& OnCompare() const { return fOnCompare; }
  void SetOnCompare(TBinaryTreeCompare Value) { fOnCompare = std::move(Value); }

  // The usual FreeValue for values of one class: TBinaryTree::DeleteAs<TOrder>.
  template <class T>
  static void DeleteAs(void* Value) { delete static_cast<T*>(Value); }

protected:
  void FreeOwnedValue(void* Value) {
    if (fOwns && Value) fFreeValue(Value);
  }

private:
  bool fOwns;
  TBinaryTreeCompare fOnCompare;
  TBinaryTreeFreeValue fFreeValue;
};

enum TRedBlackNodeColor { ncBlack, ncRed };

struct TRedBlackNode {
  TRedBlackNode* Parent;
  TRedBlackNode* Left;
  TRedBlackNode* Right;
  TRedBlackNodeColor Color;
  void* Value;
};
using PRedBlackNode = TRedBlackNode*;

class TRedBlackTree : public TBinaryTree {
public:
  explicit TRedBlackTree(bool OwnsObjects, TBinaryTreeFreeValue FreeValue = nullptr);
  ~TRedBlackTree() override;

  int GetCount() const override { return fCount; }
  void Clear() override;

  // rtl::dupError refuses an equal value with rtl::EListError; rtl::dupAccept places it after
  // the equal values already stored.
  void Insert(void* Value);
  // Removes the node that Search finds; nothing when there is none.
  void Remove(void* Value);
  // A node whose value compares equal, or nullptr.
  PRedBlackNode Search(void* Value);
  void Handle(const TBinaryTreeHandler& Handler);

  bool Balanced() const { return fBalanced; }
  // Balancing may be switched on only while the tree is empty (or already balanced).
  void SetBalanced(bool Value);
  rtl::TDuplicates Duplicates() const { return fDuplicates; }
  void SetDuplicates(rtl::TDuplicates Value) { fDuplicates = Value; }

  // The end-of-branch marker of this tree: absent children point to it.
  PRedBlackNode Nil() { return &fNil; }
  PRedBlackNode Root() { return fRoot; }

private:
  void RotateLeft(PRedBlackNode X);
  void RotateRight(PRedBlackNode X);
  void InsertFixup(PRedBlackNode Z);
  void DeleteFixup(PRedBlackNode X);
  void RemoveNode(PRedBlackNode Z);

  bool fBalanced = true;
  rtl::TDuplicates fDuplicates = rtl::dupError;
  int fCount = 0;
  PRedBlackNode fRoot;
  // Each tree has its own sentinel: a removal writes its Parent, which must never
  // race with another tree used on another thread.
  TRedBlackNode fNil;
};

struct TCartesianNode {
  TCartesianNode* Parent;
  TCartesianNode* Left;
  TCartesianNode* Right;
  int32_t Weight;
  int32_t Count;
  void* Value;
};
using PCartesianNode = TCartesianNode*;

class TCartesianTree : public TBinaryTree {
public:
  // Also re-seeds the process-wide random source from the clock.
  explicit TCartesianTree(bool OwnsObjects, TBinaryTreeFreeValue FreeValue = nullptr);
  ~TCartesianTree() override;

  int GetCount() const override { return fCount; }
  void Clear() override;

  // 0 <= Index <= Count; returns the new node.
  PCartesianNode Insert(int Index, void* Value);
  // 0 <= Index < Count; returns the removed value, which an owning tree has
  // already freed.
  void* Delete(int Index);
  PCartesianNode ByIndex(int Index);
  void* ValueOf(int Index) { return ByIndex(Index)->Value; }
  // -1 for nullptr.
  int IndexOf(PCartesianNode Node);
  static int CountOf(PCartesianNode Node) { return Node ? Node->Count : 0; }
  void Handle(const TBinaryTreeHandler& Handler);

  PCartesianNode Root() { return fRoot; }

private:
  static void Split(PCartesianNode Node, int K, PCartesianNode& Left, PCartesianNode& Right);
  static PCartesianNode Merge(PCartesianNode A, PCartesianNode B);
  void DropCaches() {
    CacheIndexOfValid = false;
    CacheByIndexValid = false;
  }

  PCartesianNode fRoot = nullptr;
  int fCount = 0;
  bool CacheIndexOfValid = false;
  int CacheIndexOfIndex = 0;
  PCartesianNode CacheIndexOfValue = nullptr;
  bool CacheByIndexValid = false;
  int CacheByIndexIndex = 0;
  PCartesianNode CacheByIndexValue = nullptr;
};

}  // namespace table
