/*
 * Keeps a tree of heap-allocated nodes and the running totals that let a view find rows and
 * heights without walking everything. Node blocks are made zeroed, linked under a parent, filled
 * in through events when first needed, and finally unlinked and freed. Linking, unlinking,
 * showing, hiding and toggling all feed the same counter helpers, which carry differences up the
 * parent chain and renumber the rows that follow. Flags and measurements must therefore change in
 * a fixed order around those helpers. FUpdateCount is shared by these paths: while it is above
 * zero, sorting, repainting and change events are put off until EndUpdate.
 */
#include "controls/tree/tree_model.h"

#include "controls/tree/tree_texts.h"
#include "rtl/scope_guard.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace controls {

using namespace detail;

namespace {

constexpr uint8_t kNodeAlign = 50;
// The root counts as expanded and visible, so top-level nodes show without special cases and
// counter changes reach it. Being initialised already, it is not passed to InitNode by AddChild or
// InsertNode.
constexpr TVirtualNodeStates kRootStates{vsInitialized, vsExpanded, vsHasChildren, vsVisible};

// These factories are the fallbacks the constructor takes when the caller's class table has a null
// entry.
std::unique_ptr<TVTHeader> MakeHeader(TBaseVirtualTree* AOwner) { return std::make_unique<TVTHeader>(AOwner); }

std::unique_ptr<TCustomVirtualTreeOptions> MakeOptions(TBaseVirtualTree* AOwner) {
  return std::make_unique<TCustomVirtualTreeOptions>(AOwner);
}

std::unique_ptr<TVirtualTreeColumn> MakeColumn() { return std::make_unique<TVirtualTreeColumn>(); }

}  // namespace

// ---- construction -------------------------------------------------------------------

TBaseVirtualTree::TBaseVirtualTree() : TBaseVirtualTree(TVirtualTreeClasses{}) {}

// No root is allocated here; FRoot appears with the first ReserveInternalData call, which is why
// many methods test it for null.
TBaseVirtualTree::TBaseVirtualTree(const TVirtualTreeClasses& Classes) {
  FScrollBarOptions = std::make_unique<TScrollBarOptions>(this);
  FHeader = (Classes.Header ? Classes.Header : &MakeHeader)(this);
  FOptions = (Classes.Options ? Classes.Options : &MakeOptions)(this);
}

TBaseVirtualTree::~TBaseVirtualTree() {
  TVTMiscOptions misc = FOptions->MiscOptions();
  // Clear ignores read-only mode once fDestroying is set, but DeleteChildren and DeleteNode test
  // IsReadOnly without that exception. With toReadOnly still present the nodes would not go
  // through their free events.
  misc.Exclude(toReadOnly);
  FOptions->FMiscOptions = misc;  // directly: a dying tree tells its view nothing more
  CancelEditNode();
  FEditLink.reset();
  fDestroying = true;
  try {
    Clear();
  } catch (...) {
    // An OnFreeNode handler raised while the tree goes away; the remaining
    // blocks are freed below all the same and nothing may leave a destructor.
  }
  // Whatever a failed handler left linked goes without further events.
  OnFreeNode = nullptr;
  OnSendMessage = nullptr;
  if (FRoot) {
    // An explicit stack replaces recursion, so a very deep tree cannot exhaust the call stack. A
    // node's children are pushed before its block is freed, because the links live inside that
    // block.
    std::vector<PVirtualNode> stack;
    for (PVirtualNode c = FRoot->FirstChild; c; c = c->NextSibling) stack.push_back(c);
    while (!stack.empty()) {
      PVirtualNode n = stack.back();
      stack.pop_back();
      for (PVirtualNode c = n->FirstChild; c; c = c->NextSibling) stack.push_back(c);
      FreeNodeBlock(n);
    }
  }
  FScrollBarOptions.reset();
  FOptions.reset();
  FHeader.reset();
  // free accepts null, so a tree that never got a root needs no test here.
  FreeNodeBlock(FRoot);
}

TVirtualTreeColumnClass TBaseVirtualTree::GetColumnClass() const { return &MakeColumn; }

bool TBaseVirtualTree::IsReadOnly() const { return FOptions->MiscOptions().Contains(toReadOnly); }

// The option alone is not enough: without a chosen sort column there is nothing to sort by.
bool TBaseVirtualTree::AutoSortsChildren() const {
  return FOptions->AutoOptions().Contains(toAutoSort) && FHeader->SortColumn() != InvalidColumn;
}

// ---- node blocks ----------------------------------------------------------------------

PVirtualNode TBaseVirtualTree::MakeNewNode() {
  // A size of -1 means nobody has set it yet. The event is asked once, and starting from 0 means a
  // tree without a handler gets nodes with no user data.
  if (FNodeDataSize == -1) {
    FNodeDataSize = 0;
    DoGetNodeDataSize(FNodeDataSize);
  }
  // One block holds the node header, then the internal data, then the user data. With 8 internal
  // bytes and a user size of 16, 24 bytes follow the header.
  const size_t size = sizeof(TVirtualNode) + FTotalInternalDataSize + size_t(std::max(FNodeDataSize, 0));
  void* block = std::calloc(1, size);
  if (!block) throw std::bad_alloc();
  auto* node = static_cast<PVirtualNode>(block);
  // A node counts itself, so linking a fresh node adds exactly 1 to each ancestor's TotalCount.
  node->TotalCount = 1;
  node->NodeHeight = static_cast<uint16_t>(FDefaultNodeHeight);
  node->TotalHeight = FDefaultNodeHeight;
  node->States = TVirtualNodeStates{vsVisible};
  node->Align = kNodeAlign;
  return node;
}

void TBaseVirtualTree::FreeNodeBlock(PVirtualNode Node) { std::free(Node); }

void TBaseVirtualTree::DoGetNodeDataSize(int32_t& Size) {
  if (OnGetNodeDataSize) OnGetNodeDataSize(this, Size);
}

// Only the header is cleared; data behind it is left alone. The zeroed Parent is what ends the
// upward walks at the root.
void TBaseVirtualTree::SetRootValues() {
  std::memset(static_cast<void*>(FRoot), 0, sizeof(TVirtualNode));
  FRoot->States = kRootStates;
  FRoot->TotalCount = 1;
  FRoot->NodeHeight = static_cast<uint16_t>(FDefaultNodeHeight);
  FRoot->TotalHeight = FDefaultNodeHeight;
  FRoot->Align = kNodeAlign;
  // The root is its own sibling on both sides, so a walk along its sibling links would not end.
  // RowAfterSubtree stops at FRoot for this reason.
  FRoot->PrevSibling = FRoot;
  FRoot->NextSibling = FRoot;
}

// Reserves space in every node block and returns its offset from the start of the block. Requests
// are rounded up to four bytes: a first call for 5 returns sizeof(TVirtualNode) and reserves 8, so
// the next call returns sizeof(TVirtualNode) + 8.
uint32_t TBaseVirtualTree::ReserveInternalData(uint32_t Size) {
  // Existing blocks are not resized, so the layout may change only while the root has no children.
  VYX_ASSERT(!FRoot || FRoot->ChildCount == 0, kInternalDataAfterNodes);
  const uint32_t result = uint32_t(sizeof(TVirtualNode)) + FTotalInternalDataSize;
  const uint32_t oldSize = result;
  FTotalInternalDataSize += (Size + 3) & ~3u;
  const uint32_t newSize = uint32_t(sizeof(TVirtualNode)) + FTotalInternalDataSize;
  // realloc on a null pointer allocates, so the first call creates the root. Later calls may move
  // it, and old copies of the pointer are then invalid.
  void* block = std::realloc(FRoot, newSize);
  if (!block) throw std::bad_alloc();
  const bool created = !FRoot;
  FRoot = static_cast<PVirtualNode>(block);
  if (created)
    std::memset(block, 0, newSize);
  else
    std::memset(static_cast<uint8_t*>(block) + oldSize, 0, newSize - oldSize);
  SetRootValues();
  return result;
}

// User data starts after all reserved internal data. The root carries none and yields null like a
// null node; any other node requires a positive FNodeDataSize.
void* TBaseVirtualTree::GetNodeData(PVirtualNode Node) const {
  if (!Node || Node == FRoot) return nullptr;
  VYX_ASSERT(FNodeDataSize >= 1, kNodeDataSizeNotInitialized);
  return Node->Data() + FTotalInternalDataSize;
}

// Stores the pointer value itself in the first bytes of the user area, not what it points to. The
// area must hold at least one pointer, otherwise this throws.
void TBaseVirtualTree::StoreUserData(PVirtualNode Node, const void* UserData) {
  if (FNodeDataSize < int32_t(sizeof(void*))) throw EVirtualTreeError(kCannotSetUserData, kUserDataHelpContext);
  // memcpy is used because the four-byte rounding of the internal data does not guarantee pointer
  // alignment here.
  std::memcpy(Node->Data() + FTotalInternalDataSize, &UserData, sizeof(void*));
  // This flag makes DoFreeNode raise OnFreeNode even if the node was never initialised, so the
  // application can release what it attached.
  Node->States.Include(vsInitialUserData);
}

// ---- messages, states and the update bracket ----------------------------------------

void TBaseVirtualTree::SendMessage(const rtl::TPersistent* Sender, std::unique_ptr<TMessageBase> AMessage) {
  // The message is owned by this call and destroyed when it ends, so a handler must not keep the
  // reference.
  if (AMessage && OnSendMessage) OnSendMessage(Sender, *AMessage, true);
}

void TBaseVirtualTree::SendMessage(const rtl::TPersistent* Sender, TMessageBase& AMessage) {
  if (OnSendMessage) OnSendMessage(Sender, AMessage, false);
}

// OnStateChange runs before FStates is altered, so its handler still reads the old set. It is
// raised only if some flag would really change, but receives both sets whole.
void TBaseVirtualTree::ChangeStates(TVirtualTreeStates Enter, TVirtualTreeStates Leave) {
  if (OnStateChange) {
    TVirtualTreeStates entering = Enter;
    entering.Exclude(FStates);
    if (!entering.IsEmpty() || FStates.Intersects(Leave)) OnStateChange(this, Enter, Leave);
  }
  FStates.Include(Enter);
  // Leave is applied last, so a flag named in both sets ends up cleared.
  FStates.Exclude(Leave);
}

void TBaseVirtualTree::DoUpdating(TVTUpdateState State) {
  if (OnUpdating) OnUpdating(this, State);
}

// Brackets nest: the outermost reports usBegin and deeper ones usUpdate. During destruction only
// fToolkitUpdateCount moves, and EndUpdate mirrors that.
void TBaseVirtualTree::BeginUpdate() {
  if (!fDestroying) {
    DoUpdating(FUpdateCount == 0 ? usBegin : usUpdate);
    ++FUpdateCount;
    ChangeStates({tsUpdating}, {});
  }
  ++fToolkitUpdateCount;
}

void TBaseVirtualTree::EndUpdate() {
  if (fDestroying) {
    if (fToolkitUpdateCount > 0) --fToolkitUpdateCount;
    return;
  }
  if (FUpdateCount > 0) --FUpdateCount;
  // Only BeginUpdate sets tsUpdating. The bare FUpdateCount raises in AddChild and DeleteChildren
  // leave it alone, so an EndUpdate without an open bracket skips the catch-up work.
  if (FUpdateCount == 0 && FStates.Contains(tsUpdating)) {
    if (FStates.Contains(tsUpdateHiddenChildrenNeeded)) {
      UpdateAllHiddenChildrenFlags();
      ChangeStates({}, {tsUpdateHiddenChildrenNeeded});
    }
    ChangeStates({}, {tsUpdating});
    // Selection and scroll bars are settled before the delayed events, so the handlers run after
    // that work. Sorting follows the events, and one repaint covers it all.
    fSelection.Pack();
    UpdateScrollBars(false);
    if (FStates.Contains(tsStructureChangePending)) DoStructureChange(fStructureChangeNode, fStructureChangeReason);
    if (FStates.Contains(tsChangePending)) DoChange(FLastChangedNode);
    if (FOptions->AutoOptions().Contains(toAutoSort)) SortTree(FHeader->SortColumn(), FHeader->SortDirection(), true);
    Invalidate();
  }
  DoUpdating(FUpdateCount == 0 ? usEnd : usUpdate);
  if (fToolkitUpdateCount > 0) --fToolkitUpdateCount;
}

// Remembers a change until its event is sent. The latest node replaces the earlier one, while
// reasons merge: crChildAdded followed by any reason other than crIgnore becomes crAccumulated,
// even if it is crChildAdded again.
void TBaseVirtualTree::NotePendingChange(bool StructureChange, PVirtualNode Node, TChangeReason Reason) {
  if (StructureChange) {
    ChangeStates({tsStructureChangePending}, {});
    fStructureChangeNode = Node;
    if (fStructureChangeReason == crIgnore)
      fStructureChangeReason = Reason;
    else if (Reason != crIgnore)
      fStructureChangeReason = crAccumulated;
  } else {
    ChangeStates({tsChangePending}, {});
    FLastChangedNode = Node;
  }
}

// Outside an update the event goes out at once with the reason passed in, not the merged one.
// Inside an update only the note remains, and EndUpdate delivers it.
void TBaseVirtualTree::StructureChange(PVirtualNode Node, TChangeReason Reason) {
  NotePendingChange(true, Node, Reason);
  if (FUpdateCount == 0) DoStructureChange(Node, Reason);
}

void TBaseVirtualTree::DoStructureChange(PVirtualNode Node, TChangeReason Reason) {
  if (OnStructureChange) OnStructureChange(this, Node, Reason);
  SendMessage(this, std::make_unique<TStructureChangedMessage>(Node, Reason));
  // The pending note is dropped after the handlers have run, so one that raises leaves it set.
  ChangeStates({}, {tsStructureChangePending});
  fStructureChangeNode = nullptr;
  fStructureChangeReason = crIgnore;
}

void TBaseVirtualTree::Change(PVirtualNode Node) {
  NotePendingChange(false, Node, crIgnore);
  if (FUpdateCount == 0) DoChange(Node);
}

void TBaseVirtualTree::DoChange(PVirtualNode Node) {
  if (OnChange) OnChange(this, Node);
  ChangeStates({}, {tsChangePending});
  FLastChangedNode = nullptr;
}

// ---- events ----------------------------------------------------------------------------

void TBaseVirtualTree::DoInitNode(PVirtualNode Parent, PVirtualNode Node, TVirtualNodeInitStates& InitStates) {
  if (OnInitNode) OnInitNode(this, Parent, Node, InitStates);
}

void TBaseVirtualTree::DoInitChildren(PVirtualNode Node, uint32_t& ChildCount) {
  if (OnInitChildren) OnInitChildren(this, Node, ChildCount);
}

void TBaseVirtualTree::DoFreeNode(PVirtualNode Node) {
  // The block is gone after this call whatever the handler does.
  rtl::ScopeGuard freeBlock([&] { FreeNodeBlock(Node); });
  // These pointers would outlive the block, so they are dropped before the handler runs and the
  // memory goes.
  if (Node == FLastChangedNode) FLastChangedNode = nullptr;
  if (Node == FHeightTrackNode) FHeightTrackNode = nullptr;
  // A structure change still pending for this node now concerns its parent:
  // the view must never be handed a freed node.
  if (Node == fStructureChangeNode) fStructureChangeNode = Node->Parent == FRoot ? nullptr : Node->Parent;
  // Nodes that were neither initialised nor given data are freed silently, since the application
  // has nothing attached through those routes.
  if (OnFreeNode && Node->States.Intersects({vsInitialized, vsInitialUserData})) OnFreeNode(this, Node);
}

// Consent is the default; a handler vetoes by setting the flag to false, and ToggleNode then
// changes no counters.
bool TBaseVirtualTree::DoExpanding(PVirtualNode Node) {
  bool allowed = true;
  if (OnExpanding) OnExpanding(this, Node, allowed);
  return allowed;
}

bool TBaseVirtualTree::DoCollapsing(PVirtualNode Node) {
  bool allowed = true;
  if (OnCollapsing) OnCollapsing(this, Node, allowed);
  return allowed;
}

void TBaseVirtualTree::DoExpanded(PVirtualNode Node) {
  if (OnExpanded) OnExpanded(this, Node);
  SendMessage(this, std::make_unique<TToggleMessage>(Node));
}

void TBaseVirtualTree::DoCollapsed(PVirtualNode Node) {
  if (OnCollapsed) OnCollapsed(this, Node);
  SendMessage(this, std::make_unique<TToggleMessage>(Node));
}

void TBaseVirtualTree::HandleMainColumnChange() { CancelEditNode(); }

// ---- counters --------------------------------------------------------------------------
//
// Every node keeps TotalCount (its subtree), TotalHeight (its row plus, while
// expanded, its visible children's) and ExpandedTotalCount (rows beneath it
// while expanded); every fully visible node keeps its row in VisibleIndex.
// Changes travel up the parent chain as differences, so a structural change
// costs the depth of the tree plus the renumbering of the rows after it.

uint32_t TBaseVirtualTree::CountVisibleDescendants(PVirtualNode Node) const {
  // Adds up direct children only and trusts each child's own ExpandedTotalCount. With one hidden
  // child, one collapsed child and one showing 4 rows, the result is 1 + (1 + 4) = 6.
  if (!IsExpanded(Node)) return 0;
  uint32_t count = 0;
  for (PVirtualNode child = Node->FirstChild; child; child = child->NextSibling)
    if (IsVisible(child)) count += 1 + child->ExpandedTotalCount;
  return count;
}

// The share a node contributes to its parent's row count, its own row included.
uint32_t TBaseVirtualTree::RowsOf(PVirtualNode Node) const {
  return IsVisible(Node) ? 1 + Node->ExpandedTotalCount : 0;
}

// An absolute Value is first turned into a difference. Setting a node from 5 to 1 takes 4 off it
// and off every ancestor, collapsed or not, because TotalCount ignores visibility.
void TBaseVirtualTree::ChangeSubtreeCount(PVirtualNode Node, int64_t Value, bool Relative) {
  const int64_t difference = Relative ? Value : Value - int64_t(Node->TotalCount);
  if (difference == 0) return;
  for (PVirtualNode run = Node; run; run = run->Parent) run->TotalCount = uint32_t(int64_t(run->TotalCount) + difference);
}

void TBaseVirtualTree::ChangeSubtreeHeight(PVirtualNode Node, int64_t Value, bool Relative) {
  const int64_t difference = Relative ? Value : Value - int64_t(Node->TotalHeight);
  if (difference == 0) return;
  for (PVirtualNode run = Node; run; run = run->Parent) {
    run->TotalHeight = uint32_t(int64_t(run->TotalHeight) + difference);
    // The climb ends at the first node whose height its parent does not include, either because it
    // is hidden or because the parent is collapsed. The root test comes first, since the root's
    // Parent is null.
    if (run == FRoot || !IsVisible(run) || !IsExpanded(run->Parent)) break;
  }
}

// The rows beneath Parent changed by Delta: Parent and every ancestor that
// shows it take the difference. A collapsed node shows no rows, a hidden one
// passes none to its parent.
void TBaseVirtualTree::AddRowsBeneath(PVirtualNode Parent, int64_t Delta) {
  if (Delta == 0) return;
  for (PVirtualNode run = Parent; run; run = run->Parent) {
    // The two tests stand on either side of the update on purpose: a collapsed node keeps its
    // count of 0, whereas a hidden expanded node keeps its own count current and only withholds it
    // from its parent.
    if (!IsExpanded(run)) break;
    run->ExpandedTotalCount = uint32_t(int64_t(run->ExpandedTotalCount) + Delta);
    if (!IsVisible(run)) break;
  }
}

// After Node was expanded (NewCount rows now beneath it) or collapsed (0).
void TBaseVirtualTree::ChangeExpandedCount(PVirtualNode Node, int64_t NewCount) {
  const int64_t difference = NewCount - int64_t(Node->ExpandedTotalCount);
  // Written directly, because on a collapse vsExpanded is already gone and AddRowsBeneath would
  // stop at Node without changing it.
  Node->ExpandedTotalCount = uint32_t(NewCount);
  if (Node != FRoot && IsVisible(Node)) AddRowsBeneath(Node->Parent, difference);
}

// Rows in display order, parent before children, never initialising.
PVirtualNode TBaseVirtualTree::NextRow(PVirtualNode Node) const {
  // Given the root, this yields the first row of the tree, because the root counts as expanded.
  if (IsExpanded(Node))
    for (PVirtualNode child = Node->FirstChild; child; child = child->NextSibling)
      if (IsVisible(child)) return child;
  return RowAfterSubtree(Node);
}

// Skips everything beneath Node and takes the next visible sibling of Node or of its nearest
// ancestor that has one. Null means no row follows.
PVirtualNode TBaseVirtualTree::RowAfterSubtree(PVirtualNode Node) const {
  for (PVirtualNode run = Node; run && run != FRoot; run = run->Parent)
    for (PVirtualNode sibling = run->NextSibling; sibling; sibling = sibling->NextSibling)
      if (IsVisible(sibling)) return sibling;
  return nullptr;
}

// The inverse of NextRow for a visible node: the previous visible sibling's last shown descendant,
// or the parent if there is no such sibling. Null marks the first row.
PVirtualNode TBaseVirtualTree::PreviousRow(PVirtualNode Node) const {
  PVirtualNode sibling = Node->PrevSibling;
  while (sibling && !IsVisible(sibling)) sibling = sibling->PrevSibling;
  if (!sibling) return Node->Parent == FRoot ? nullptr : Node->Parent;
  for (;;) {
    if (!IsExpanded(sibling)) return sibling;
    PVirtualNode last = sibling->LastChild;
    while (last && !IsVisible(last)) last = last->PrevSibling;
    if (!last) return sibling;
    sibling = last;
  }
}

// Rows before Node must already be numbered correctly, since counting resumes from the previous
// one: if that has 6, Node gets 7 and the next row 8. The root restarts at 0. Null does nothing,
// which suits callers that removed the last row.
void TBaseVirtualTree::RenumberRowsFrom(PVirtualNode Node) {
  if (!Node) return;
  PVirtualNode start;
  uint32_t row = 0;
  if (Node == FRoot) {
    start = NextRow(FRoot);
  } else {
    // A node that is not shown has no row, and its VisibleIndex is simply left stale.
    if (!GetFullyVisible(Node)) return;
    start = Node;
    if (PVirtualNode previous = PreviousRow(Node)) row = previous->VisibleIndex + 1;
  }
  for (PVirtualNode run = start; run; run = NextRow(run)) run->VisibleIndex = row++;
}

// ---- initialisation ----------------------------------------------------------------------

void TBaseVirtualTree::InitNode(PVirtualNode Node) {
  // Set before the event, so a handler that calls something like GetVisible on this node does not
  // start a second initialisation.
  Node->States.Include(vsInitialized);
  TVirtualNodeInitStates initStates;
  DoInitNode(Node->Parent == FRoot ? nullptr : Node->Parent, Node, initStates);
  if (initStates.Contains(ivsDisabled)) Node->States.Include(vsDisabled);
  if (initStates.Contains(ivsHasChildren)) Node->States.Include(vsHasChildren);
  if (initStates.Contains(ivsMultiline)) Node->States.Include(vsMultiline);
  if (initStates.Contains(ivsSelected)) {
    fSelection.Add(&Node, 1, false, FOptions->SelectionOptions());
  }
  // An ivsExpanded request goes through ToggleNode and can still be vetoed. A node already
  // expanded is not collapsed when the request is missing; its children are asked for again
  // instead.
  if (IsExpanded(Node) != initStates.Contains(ivsExpanded)) {
    if (initStates.Contains(ivsExpanded))
      ToggleNode(Node);
    else if (Node->States.Contains(vsHasChildren))
      InitChildren(Node);
  }
}

void TBaseVirtualTree::InitChildren(PVirtualNode Node) {
  if (!Node || Node == FRoot || !Node->States.Contains(vsHasChildren)) return;
  // The handler starts from the current count, so leaving it alone keeps the existing children. An
  // answer of 0 deletes them and drops vsHasChildren; any other answer grows or trims the list at
  // its end.
  uint32_t count = Node->ChildCount;
  DoInitChildren(Node, count);
  if (count == 0) {
    DeleteChildren(Node, false);
    Node->States.Exclude(vsHasChildren);
  } else {
    SetChildCount(Node, count);
  }
}

void TBaseVirtualTree::ReinitNode(PVirtualNode Node, bool Recursive) {
  if (Node && Node != FRoot) {
    Node->States.Exclude({vsChecking, vsCutOrCopy, vsDeleting, vsHeightMeasured});
    InitNode(Node);
  }
  if (Recursive) ReinitChildren(Node, true);
}

void TBaseVirtualTree::ReinitChildren(PVirtualNode Node, bool Recursive) {
  Node = OrRoot(Node);
  if (!Node) return;
  // InitChildren returns at once for the root, so the number of top-level nodes is not asked for
  // again.
  InitChildren(Node);
  for (PVirtualNode child = Node->FirstChild; child;) {
    // Taken beforehand, because the events raised by ReinitNode may remove child.
    PVirtualNode next = child->NextSibling;
    ReinitNode(child, Recursive);
    child = next;
  }
}

void TBaseVirtualTree::ValidateChildren(PVirtualNode Node, bool Recursive) {
  Node = OrRoot(Node);
  if (!Node) return;
  // Asks only where children are promised but none exist, so filled nodes do not raise
  // OnInitChildren again.
  if (Node->States.Contains(vsHasChildren) && Node->ChildCount == 0) InitChildren(Node);
  if (Recursive)
    for (PVirtualNode child = Node->FirstChild; child; child = child->NextSibling) ValidateChildren(child, true);
}

// ---- structure ---------------------------------------------------------------------------

uint32_t TBaseVirtualTree::GetChildCount(PVirtualNode Node) const {
  PVirtualNode node = OrRoot(Node);
  return node ? node->ChildCount : 0;
}

// The root's count includes itself, hence the 1 taken off.
uint32_t TBaseVirtualTree::TotalCount() const { return FRoot ? FRoot->TotalCount - 1 : 0; }

// Top-level nodes are level 0, the same answer that null and the root give.
uint32_t TBaseVirtualTree::GetNodeLevel(PVirtualNode Node) const {
  if (!Node || Node == FRoot) return 0;
  uint32_t level = 0;
  for (PVirtualNode run = Node->Parent; run && run != FRoot; run = run->Parent) ++level;
  return level;
}

// Positive when Node2 lies deeper: levels 1 and 3 give 2.
int32_t TBaseVirtualTree::LevelDifference(PVirtualNode Node1, PVirtualNode Node2) const {
  VYX_ASSERT(Node1 && Node2, kBothNodesAssigned);
  return int32_t(GetNodeLevel(Node2)) - int32_t(GetNodeLevel(Node1));
}

// Any ancestor qualifies, not just the direct parent, and for a linked node that includes the
// root. A node is not its own parent.
bool TBaseVirtualTree::HasAsParent(PVirtualNode Node, PVirtualNode PotentialParent) const {
  if (!Node || !PotentialParent || Node == PotentialParent) return false;
  for (PVirtualNode run = Node->Parent; run; run = run->Parent)
    if (run == PotentialParent) return true;
  return false;
}

// The nearest ancestor that is actually on display; the root is returned when none is.
PVirtualNode TBaseVirtualTree::GetVisibleParent(PVirtualNode Node) {
  VYX_ASSERT(Node, kNodeIsNil);
  PVirtualNode run = Node->Parent;
  while (run && run != FRoot && !GetFullyVisible(run)) run = run->Parent;
  return run ? run : FRoot;
}

// Grows by appending uninitialised nodes and shrinks by deleting from the end, so the children
// that stay keep their Index values.
void TBaseVirtualTree::SetChildCount(PVirtualNode Node, uint32_t NewChildCount) {
  if (IsReadOnly()) return;
  VYX_ASSERT(FRoot);
  Node = OrRoot(Node);
  if (NewChildCount == 0) {
    DeleteChildren(Node, false);
    return;
  }
  if (NewChildCount == Node->ChildCount) return;

  if (NewChildCount > Node->ChildCount) {
    const uint32_t added = NewChildCount - Node->ChildCount;
    // All blocks first: a failed allocation leaves the tree as it was.
    std::vector<PVirtualNode> blocks;
    // Reserving first means push_back cannot throw while holding a new block the vector does not
    // own yet.
    blocks.reserve(added);
    rtl::ScopeGuard freeBlocks([&] {
      for (PVirtualNode block : blocks) FreeNodeBlock(block);
    });
    for (uint32_t i = 0; i < added; ++i) blocks.push_back(MakeNewNode());
    // Disarmed before linking: a later exception, for instance from Sort, must not free blocks the
    // tree already points to.
    freeBlocks.Cancel();

    if (Node->ChildCount == 0) Node->States.Include(vsHasChildren);
    Node->States.Exclude({vsAllChildrenHidden, vsHeightMeasured});
    uint32_t index = Node->ChildCount;
    int64_t addedHeight = 0;
    for (PVirtualNode child : blocks) {
      child->Index = index++;
      child->Parent = Node;
      child->PrevSibling = Node->LastChild;
      if (Node->LastChild)
        Node->LastChild->NextSibling = child;
      else
        Node->FirstChild = child;
      Node->LastChild = child;
      addedHeight += child->NodeHeight;
    }
    // New nodes are visible and collapsed, so each adds exactly one row. Three nodes of height 18
    // add 54 to the height and 3 to the rows. Under a collapsed parent only TotalCount grows.
    if (IsExpanded(Node)) {
      ChangeSubtreeHeight(Node, addedHeight, true);
      AddRowsBeneath(Node, added);
      RenumberRowsFrom(Node);
      if (GetFullyVisible(Node)) FVisibleCount += added;
    }
    ChangeSubtreeCount(Node, added, true);
    Node->ChildCount = NewChildCount;
    if (FUpdateCount == 0 && AutoSortsChildren()) Sort(Node, FHeader->SortColumn(), FHeader->SortDirection(), true);
  } else {
    while (Node->ChildCount > NewChildCount) DeleteNode(Node->LastChild, true);
  }
  if (FUpdateCount == 0) {
    UpdateScrollBars(true);
    Invalidate();
  }
  StructureChange(Node == FRoot ? nullptr : Node, crChildAdded);
}

PVirtualNode TBaseVirtualTree::AddChild(PVirtualNode Parent, const void* UserData) {
  if (IsReadOnly()) return nullptr;
  VYX_ASSERT(FRoot);
  CancelEditNode();
  Parent = OrRoot(Parent);
  if (!Parent->States.Contains(vsInitialized)) InitNode(Parent);
  {
    // Raising the counter directly gives a silent bracket without update events. SetChildCount
    // then leaves sorting, repainting and the event to this method, which has to store the user
    // data first.
    ++FUpdateCount;
    rtl::ScopeGuard leave([&] { --FUpdateCount; });
    SetChildCount(Parent, Parent->ChildCount + 1);
    Parent->States.Exclude(vsAllChildrenHidden);
  }
  // Picked up before any sort, which could move the new node away from the end.
  PVirtualNode result = Parent->LastChild;
  if (UserData) StoreUserData(result, UserData);
  if (FUpdateCount == 0) {
    // Reports the change SetChildCount could only note. Inside an outer update the note stays for
    // EndUpdate.
    if (FStates.Contains(tsStructureChangePending)) StructureChange(Parent == FRoot ? nullptr : Parent, crChildAdded);
    if (AutoSortsChildren()) Sort(Parent, FHeader->SortColumn(), FHeader->SortDirection(), true);
    InvalidateToBottom(Parent);
    UpdateScrollBars(true);
  }
  return result;
}

PVirtualNode TBaseVirtualTree::InsertNode(PVirtualNode Node, TVTNodeAttachMode Mode, const void* UserData) {
  if (Mode == amNoWhere) return nullptr;
  VYX_ASSERT(FRoot);
  CancelEditNode();
  Node = OrRoot(Node);
  PVirtualNode newNode = MakeNewNode();
  // InitNode below can raise through a handler, so the block is guarded until LinkNode has put it
  // into the tree.
  rtl::ScopeGuard freeUnlinked([&] { FreeNodeBlock(newNode); });
  // The root has no real siblings, so before and after it turn into first and last child.
  if (Node == FRoot) {
    if (Mode == amInsertBefore) Mode = amAddChildFirst;
    if (Mode == amInsertAfter) Mode = amAddChildLast;
  }
  const bool childMode = Mode == amAddChildFirst || Mode == amAddChildLast;
  if (childMode && !Node->States.Contains(vsInitialized)) InitNode(Node);
  LinkNode(newNode, Node, Mode);
  freeUnlinked.Cancel();
  if (UserData) StoreUserData(newNode, UserData);
  if (FUpdateCount == 0) {
    if (AutoSortsChildren()) Sort(childMode ? Node : newNode->Parent, FHeader->SortColumn(), FHeader->SortDirection(), true);
    InvalidateToBottom(Mode == amInsertBefore ? newNode : Node);
  }
  StructureChange(newNode, crNodeAdded);
  return newNode;
}

// Puts Node, together with any subtree it carries, at its new place. Its own totals must be
// correct and its sibling links null, because adding as first child does not touch PrevSibling and
// adding as last does not touch NextSibling.
void TBaseVirtualTree::LinkNode(PVirtualNode Node, PVirtualNode Destination, TVTNodeAttachMode Mode) {
  PVirtualNode parent = nullptr;
  PVirtualNode renumberFrom = nullptr;
  switch (Mode) {
    case amInsertBefore:
      parent = Destination->Parent;
      Node->Index = Destination->Index;
      Node->PrevSibling = Destination->PrevSibling;
      Node->NextSibling = Destination;
      Destination->PrevSibling = Node;
      if (Node->PrevSibling)
        Node->PrevSibling->NextSibling = Node;
      else
        parent->FirstChild = Node;
      renumberFrom = Destination;
      break;
    case amInsertAfter:
      parent = Destination->Parent;
      Node->Index = Destination->Index + 1;
      Node->PrevSibling = Destination;
      Node->NextSibling = Destination->NextSibling;
      Destination->NextSibling = Node;
      if (Node->NextSibling)
        Node->NextSibling->PrevSibling = Node;
      else
        parent->LastChild = Node;
      renumberFrom = Node->NextSibling;
      break;
    case amAddChildFirst:
      parent = Destination;
      Node->Index = 0;
      Node->NextSibling = parent->FirstChild;
      if (parent->FirstChild)
        parent->FirstChild->PrevSibling = Node;
      else
        parent->LastChild = Node;
      parent->FirstChild = Node;
      renumberFrom = Node->NextSibling;
      break;
    case amAddChildLast:
    default:
      parent = Destination;
      Node->Index = parent->LastChild ? parent->LastChild->Index + 1 : 0;
      Node->PrevSibling = parent->LastChild;
      if (parent->LastChild)
        parent->LastChild->NextSibling = Node;
      else
        parent->FirstChild = Node;
      parent->LastChild = Node;
      break;
  }
  // Siblings after Node move up by one: inserting before Index 2 gives Node 2 and turns the old 2
  // and 3 into 3 and 4. Appending leaves renumberFrom null and skips the walk.
  for (PVirtualNode run = renumberFrom; run; run = run->NextSibling) ++run->Index;
  // Must precede the counter work, because GetFullyVisible and RenumberRowsFrom climb through
  // Node's Parent.
  Node->Parent = parent;
  ++parent->ChildCount;
  parent->States.Include(vsHasChildren);
  Node->States.Exclude({vsChecking, vsCutOrCopy, vsDeleting, vsClearing});

  ChangeSubtreeCount(parent, Node->TotalCount, true);
  if (IsVisible(Node) && IsExpanded(parent)) {
    ChangeSubtreeHeight(parent, Node->TotalHeight, true);
    AddRowsBeneath(parent, RowsOf(Node));
  }
  if (GetFullyVisible(Node)) {
    FVisibleCount += 1 + CountVisibleDescendants(Node);
    RenumberRowsFrom(Node);
  }
  // A hidden node changes the flag only as the sole child; with others present, the earlier answer
  // still holds.
  if (parent != FRoot) {
    if (IsVisible(Node))
      parent->States.Exclude(vsAllChildrenHidden);
    else if (parent->ChildCount == 1)
      parent->States.Include(vsAllChildrenHidden);
  }
}

void TBaseVirtualTree::UnlinkNode(PVirtualNode Node, bool KeepFocus, bool Reindex) {
  VYX_ASSERT(Node && Node != FRoot, kNodeNilOrRoot);
  if (Node == FFocusedNode && !KeepFocus) {
    // Cleared before the event so that handlers no longer find the departing node as the focus.
    FFocusedNode = nullptr;
    DoFocusChanged(nullptr, FFocusedColumn);
  }
  if (Node == fSelection.Anchor()) fSelection.SetAnchor(nullptr);

  PVirtualNode parent = Node->Parent;
  // A parent being cleared is skipped, because DeleteChildren resets its state as a whole.
  if (parent != FRoot && !parent->States.Contains(vsClearing)) {
    if (FUpdateCount > 0)
      ChangeStates({tsUpdateHiddenChildrenNeeded}, {});
    else
      UpdateHiddenChildrenFlag(parent);
  }
  // A node marked vsDeleting has already been taken off the list by DeleteChildren, which also
  // corrects the parent's totals. Going on would subtract them twice.
  if (Node->States.Contains(vsDeleting)) return;

  Node->States.Exclude(vsChecking);
  // Measured while the node is still linked, applied once it is gone.
  const bool wasFullyVisible = GetFullyVisible(Node);
  PVirtualNode followingRow = wasFullyVisible ? RowAfterSubtree(Node) : nullptr;
  const uint32_t rows = RowsOf(Node);
  const bool showedInParent = IsVisible(Node) && IsExpanded(parent);

  if (Node->PrevSibling)
    Node->PrevSibling->NextSibling = Node->NextSibling;
  else
    parent->FirstChild = Node->NextSibling;
  if (Node->NextSibling) {
    Node->NextSibling->PrevSibling = Node->PrevSibling;
    // Closes the gap: after removing Index 3, the old 4 becomes 3. Without Reindex the gap remains
    // for the caller to deal with.
    if (Reindex) {
      uint32_t index = Node->Index;
      for (PVirtualNode run = Node->NextSibling; run; run = run->NextSibling) run->Index = index++;
    }
  } else {
    parent->LastChild = Node->PrevSibling;
  }
  Node->PrevSibling = nullptr;
  Node->NextSibling = nullptr;

  ChangeSubtreeCount(parent, -int64_t(Node->TotalCount), true);
  // Runs while the parent is still marked expanded, since AddRowsBeneath stops at a collapsed
  // node. The flag is dropped further down when the last child has gone.
  if (showedInParent) {
    ChangeSubtreeHeight(parent, -int64_t(Node->TotalHeight), true);
    AddRowsBeneath(parent, -int64_t(rows));
  }
  if (wasFullyVisible) FVisibleCount -= rows;

  --parent->ChildCount;
  if (parent->ChildCount == 0) {
    parent->States.Exclude({vsHasChildren, vsAllChildrenHidden});
    // The root must stay expanded, or top-level nodes added later would get no rows.
    if (parent != FRoot) parent->States.Exclude(vsExpanded);
  }
  RenumberRowsFrom(followingRow);
}

// Works from the outside in: notify, deselect, delete the subtree, unlink, and free last, while
// the links are still intact for each step. Null, the root and a read-only tree are ignored.
void TBaseVirtualTree::DeleteNode(PVirtualNode Node, bool Reindex) {
  if (!Node || Node == FRoot || IsReadOnly()) return;
  VYX_ASSERT(!FStates.Contains(tsIterating), kDeleteWhileIterating);
  PVirtualNode parent = Node->Parent;
  const bool parentClearing = parent->States.Contains(vsClearing);
  // The event names the parent rather than the node about to vanish. During a clearing it is
  // skipped, as DeleteChildren reports once for all its children.
  if (!parentClearing) StructureChange(parent == FRoot ? nullptr : parent, crChildDeleted);

  if (!Node->States.Contains(vsSelected)) {
    InvalidateToBottom(parent);
  } else if (FUpdateCount > 0) {
    // Within an update the selection is only marked here; fSelection.Pack runs once when the
    // update ends.
    MarkUnselected(Node);
  } else {
    RemoveFromSelection(Node);
    InvalidateToBottom(parent);
  }

  ChangeStates({}, {tsHint});
  DeleteChildren(Node, false);
  UnlinkNode(Node, false, Reindex);
  DoFreeNode(Node);

  if (!parentClearing) {
    // Needed after unlinking, because the pass inside UnlinkNode still saw Node among the
    // children.
    if (parent != FRoot) UpdateHiddenChildrenFlag(parent);
    if (FUpdateCount == 0) {
      const int32_t oldX = fViewport.OffsetX(), oldY = fViewport.OffsetY();
      UpdateScrollBars(true);
      if (oldX != fViewport.OffsetX() || oldY != fViewport.OffsetY()) Invalidate();
    }
  }
}

// Deletes from the last child backwards and then resets Node's totals in one go. Children go
// through DeleteNode, which calls back here for their own children, so the whole subtree is freed
// from the bottom up.
void TBaseVirtualTree::DeleteChildren(PVirtualNode Node, bool ResetHasChildren) {
  if (!Node || Node->ChildCount == 0 || IsReadOnly()) return;
  VYX_ASSERT(!FStates.Contains(tsIterating), kDeleteWhileIterating);
  // Decided before vsExpanded is dropped below. Each level takes only its own visible children off
  // FVisibleCount; deeper rows are taken off by the nested call for the child, so no row counts
  // twice.
  const bool countRows = Node == FRoot || (GetFullyVisible(Node) && IsExpanded(Node));
  {
    // Holds back sorting, scroll bar updates and events for the single deletions; the work after
    // the loop does it once.
    ++FUpdateCount;
    rtl::ScopeGuard leave([&] { --FUpdateCount; });
    Node->States.Include(vsClearing);
    while (PVirtualNode child = Node->LastChild) {
      const bool wasVisible = IsVisible(child);
      child->States.Include(vsDeleting);
      // The clearing parent keeps its child list; take each child off the
      // end here so that no walk during the clearing meets a freed block.
      Node->LastChild = child->PrevSibling;
      if (Node->LastChild)
        Node->LastChild->NextSibling = nullptr;
      else
        Node->FirstChild = nullptr;
      DeleteNode(child, true);
      if (countRows && wasVisible) --FVisibleCount;
    }
  }

  Node->States.Exclude(vsClearing);
  if (ResetHasChildren) Node->States.Exclude(vsHasChildren);
  // Saved now because the count is reset to 0 before the ancestors receive the difference.
  const uint32_t rowsBeneath = Node->ExpandedTotalCount;
  if (Node != FRoot) Node->States.Exclude(vsExpanded);
  Node->ChildCount = 0;
  Node->FirstChild = nullptr;
  Node->LastChild = nullptr;
  if (Node == FRoot) {
    Node->TotalHeight = FDefaultNodeHeight;
    Node->TotalCount = 1;
    Node->ExpandedTotalCount = 0;
  } else {
    // Absolute values here: a node of height 18 with TotalHeight 108 and TotalCount 6 passes -90
    // and -5 up to its ancestors. If it was collapsed, the height difference is 0.
    ChangeSubtreeHeight(Node, Node->NodeHeight, false);
    ChangeSubtreeCount(Node, 1, false);
    Node->ExpandedTotalCount = 0;
    if (IsVisible(Node)) AddRowsBeneath(Node->Parent, -int64_t(rowsBeneath));
    // A node that is itself being cleared away leaves the renumbering to
    // the clearing ancestor, which does it once for all.
    if (!Node->States.Contains(vsDeleting)) RenumberRowsFrom(Node);
  }

  if (FUpdateCount == 0) {
    fSelection.Pack();
    const int32_t oldX = fViewport.OffsetX(), oldY = fViewport.OffsetY();
    UpdateScrollBars(true);
    if (oldX != fViewport.OffsetX() || oldY != fViewport.OffsetY())
      Invalidate();
    else
      InvalidateToBottom(Node);
  }
  StructureChange(Node, crChildDeleted);
}

void TBaseVirtualTree::Clear() {
  if (!FRoot || (IsReadOnly() && !fDestroying)) return;
  const rtl::UpdateBracket end(*this);
  // The bracket folds the whole clearing into one set of change events at its end.
  CancelEditNode();
  ClearSelection();
  FFocusedNode = nullptr;
  FLastChangedNode = nullptr;
  fSelection.SetAnchor(nullptr);
  DeleteChildren(FRoot, true);
  fViewport.Home();
}

// ---- hidden children -------------------------------------------------------------------

void TBaseVirtualTree::UpdateHiddenChildrenFlag(PVirtualNode Node) {
  bool allHidden;
  if (Node->ChildCount == 0) {
    // Without child nodes the flag depends on vsHasChildren: a node that promises children not yet
    // created does not count as having them all hidden.
    allHidden = !Node->States.Contains(vsHasChildren);
  } else {
    allHidden = true;
    for (PVirtualNode child = Node->FirstChild; child && allHidden; child = child->NextSibling)
      if (IsVisible(child)) allHidden = false;
  }
  if (allHidden)
    Node->States.Include(vsAllChildrenHidden);
  else
    Node->States.Exclude(vsAllChildrenHidden);
}

// Settles in one pass what structure and visibility changes postponed during an update. The walk
// uses the no-init variants, so it is not meant to create nodes.
void TBaseVirtualTree::UpdateAllHiddenChildrenFlags() {
  if (!FRoot) return;
  for (PVirtualNode run = GetFirstNoInit(); run; run = GetNextNoInit(run)) UpdateHiddenChildrenFlag(run);
}

// ---- expansion and visibility ------------------------------------------------------------

bool TBaseVirtualTree::GetExpanded(PVirtualNode Node) const { return Node && IsExpanded(Node); }

// The toggle can be vetoed by a handler, so the node may still have its old state afterwards.
void TBaseVirtualTree::SetExpanded(PVirtualNode Node, bool Value) {
  if (!Node || Node == FRoot) return;
  if (IsExpanded(Node) != Value) ToggleNode(Node);
}

bool TBaseVirtualTree::GetVisible(PVirtualNode Node) {
  Node = OrRoot(Node);
  if (!Node) return false;
  // Initialisation comes first, since the OnInitNode handler may itself hide the node.
  if (!Node->States.Contains(vsInitialized)) InitNode(Node);
  return IsVisible(Node);
}

// True only if the node and every ancestor are visible and all ancestors are expanded. Null and
// the root count as shown.
bool TBaseVirtualTree::GetFullyVisible(PVirtualNode Node) const {
  if (!Node || Node == FRoot) return true;
  if (!IsVisible(Node)) return false;
  for (PVirtualNode run = Node->Parent; run && run != FRoot; run = run->Parent)
    if (!IsVisible(run) || !IsExpanded(run)) return false;
  return true;
}

// Unlike GetFullyVisible this ignores the node's own flag and judges the ancestors alone.
bool TBaseVirtualTree::GetVisiblePath(PVirtualNode Node) const {
  VYX_ASSERT(Node && Node != FRoot, kInvalidParameters);
  for (PVirtualNode run = Node->Parent; run != FRoot; run = run->Parent)
    if (!IsVisible(run) || !IsExpanded(run)) return false;
  return true;
}

// Only expands ancestors, leaving hidden ones hidden; false does nothing.
void TBaseVirtualTree::SetVisiblePath(PVirtualNode Node, bool Value) {
  VYX_ASSERT(Node && Node != FRoot, kInvalidParameters);
  if (!Value) return;
  for (PVirtualNode run = Node->Parent; run != FRoot; run = run->Parent)
    if (!IsExpanded(run)) ToggleNode(run);
}

// Hiding affects Node alone. Showing also expands and unhides every ancestor, though a handler may
// veto an expansion.
void TBaseVirtualTree::SetFullyVisible(PVirtualNode Node, bool Value) {
  VYX_ASSERT(Node && Node != FRoot, kInvalidParameterNoStop);
  SetVisible(Node, Value);
  if (!Value) return;
  for (PVirtualNode run = Node->Parent; run != FRoot; run = run->Parent) {
    if (!IsExpanded(run)) ToggleNode(run);
    if (!IsVisible(run)) SetVisible(run, true);
  }
}

void TBaseVirtualTree::SetVisible(PVirtualNode Node, bool Value) {
  VYX_ASSERT(Node && Node != FRoot, kInvalidParameter);
  if (IsVisible(Node) == Value) return;
  const uint32_t oldVisibleCount = FVisibleCount;
  PVirtualNode parent = Node->Parent;
  if (Value) {
    // The flag goes first, because RowsOf and GetFullyVisible answer 0 and false for a hidden
    // node.
    Node->States.Include(vsVisible);
    if (IsExpanded(parent)) {
      ChangeSubtreeHeight(parent, Node->TotalHeight, true);
      AddRowsBeneath(parent, RowsOf(Node));
    }
    if (GetFullyVisible(Node)) {
      FVisibleCount += 1 + CountVisibleDescendants(Node);
      RenumberRowsFrom(Node);
    }
    parent->States.Exclude(vsAllChildrenHidden);
  } else {
    // The reverse order of showing: rows and the following row are measured while vsVisible is
    // still set, then the flag goes, and only then is the rest renumbered.
    const bool wasFullyVisible = GetFullyVisible(Node);
    PVirtualNode followingRow = wasFullyVisible ? RowAfterSubtree(Node) : nullptr;
    const uint32_t rows = RowsOf(Node);
    if (IsExpanded(parent)) {
      ChangeSubtreeHeight(parent, -int64_t(Node->TotalHeight), true);
      AddRowsBeneath(parent, -int64_t(rows));
    }
    Node->States.Exclude(vsVisible);
    if (wasFullyVisible) {
      FVisibleCount -= rows;
      RenumberRowsFrom(followingRow);
    }
    if (parent != FRoot) {
      if (FUpdateCount > 0)
        ChangeStates({tsUpdateHiddenChildrenNeeded}, {});
      else
        UpdateHiddenChildrenFlag(parent);
    }
  }
  if (FVisibleCount != oldVisibleCount && FUpdateCount == 0) {
    UpdateScrollBars(true);
    Invalidate();
  }
}

uint32_t TBaseVirtualTree::GetNodeHeight(PVirtualNode Node) {
  if (!Node || Node == FRoot) return 0;
  // With variable heights the OnInitNode handler may set the height, so it must have run before
  // the value is read.
  if (FOptions->MiscOptions().Contains(toVariableNodeHeight) && !Node->States.Contains(vsInitialized)) InitNode(Node);
  return Node->NodeHeight;
}

void TBaseVirtualTree::SetNodeHeight(PVirtualNode Node, uint32_t Value) {
  if (!Node || Node == FRoot || IsReadOnly()) return;
  // Value is cut to 16 bits before comparing, so 65556 counts as 20 and the difference matches
  // what gets stored.
  const int64_t difference = int64_t(uint16_t(Value)) - int64_t(Node->NodeHeight);
  if (difference == 0) return;
  Node->NodeHeight = uint16_t(Value);
  ChangeSubtreeHeight(Node, difference, true);
  if (FUpdateCount == 0) {
    UpdateScrollBars(true);
    InvalidateToBottom(Node);
  }
}

void TBaseVirtualTree::ToggleNode(PVirtualNode Node) {
  VYX_ASSERT(Node, kNodeIsNil);
  // vsToggling blocks re-entry: when InitNode below is asked for ivsExpanded, its own ToggleNode
  // call returns here and the outer call completes the expansion.
  if (Node == FRoot || Node->States.Intersects({vsToggling, vsDeleting})) return;
  const bool outermost = !FStates.Contains(tsToggling);
  ChangeStates({tsToggling}, {});
  Node->States.Include(vsToggling);
  // Runs on every exit, including a veto or a raising handler. It writes to Node again, so Node
  // has to outlive the handlers called in between.
  rtl::ScopeGuard done([&] {
    Node->States.Exclude(vsToggling);
    if (outermost) ChangeStates({}, {tsToggling});
  });

  bool changed = false;
  bool collapsed = false;
  int64_t addedHeight = 0;
  if (IsExpanded(Node)) {
    if (DoCollapsing(Node)) {
      changed = collapsed = true;
      // Shrinks the node to its own row: TotalHeight 72 with NodeHeight 18 sends -54 up the chain.
      ChangeSubtreeHeight(Node, Node->NodeHeight, false);
      // Must come before vsExpanded is dropped, because CountVisibleDescendants returns 0 for a
      // collapsed node.
      if (GetFullyVisible(Node)) FVisibleCount -= CountVisibleDescendants(Node);
      Node->States.Exclude(vsExpanded);
      ChangeExpandedCount(Node, 0);
      DoCollapsed(Node);
      RenumberRowsFrom(Node);
      if (FOptions->AutoOptions().Contains(toAutoFreeOnCollapse) && Node->ChildCount > 0) {
        DeleteChildren(Node, false);
        // The node keeps its promise of children, so the next expansion finds none and asks
        // InitChildren to make them again.
        Node->States.Include(vsHasChildren);
      }
    }
  } else if (DoExpanding(Node)) {
    if (!Node->States.Contains(vsInitialized)) InitNode(Node);
    // Children are created while the node is still collapsed, so SetChildCount only links them.
    // Their heights and rows are added once, below.
    if (Node->States.Contains(vsHasChildren) && Node->ChildCount == 0) InitChildren(Node);
    if (Node->ChildCount > 0 && !IsExpanded(Node)) {
      changed = true;
      for (PVirtualNode child = Node->FirstChild; child; child = child->NextSibling)
        if (IsVisible(child)) addedHeight += child->TotalHeight;
      ChangeSubtreeHeight(Node, addedHeight, true);
      Node->States.Include(vsExpanded);
      // Counted after vsExpanded is set, since the result would otherwise be 0.
      const uint32_t rows = CountVisibleDescendants(Node);
      if (GetFullyVisible(Node)) FVisibleCount += rows;
      ChangeExpandedCount(Node, rows);
      DoExpanded(Node);
      RenumberRowsFrom(Node);
    }
  }
  if (!changed) return;

  if (FUpdateCount > 0) {
    UpdateRanges();
  } else if (Node->ChildCount > 0) {
    UpdateRanges();
    bool fullRepaint = false;
    // During FullExpand or painting no scrolling takes place, and only the area from Node down is
    // repainted.
    if (!FStates.Intersects({tsExpanding, tsPainting})) {
      const TVTAutoOptions autoOptions = FOptions->AutoOptions();
      const bool childrenAbove = FOptions->PaintOptions().Contains(toChildrenAbove);
      const bool autoScroll = autoOptions.Contains(toAutoScrollOnExpand);
      fullRepaint = true;
      if (collapsed) {
        if (childrenAbove) SetOffsetY(fViewport.OffsetY());
      } else if (childrenAbove) {
        // The new rows appear above the node: keep the node where it was.
        if (!autoScroll) SetOffsetY(int32_t(std::max<int64_t>(int64_t(fViewport.OffsetY()) - addedHeight, INT32_MIN)));
      } else if (autoScroll) {
        SetTopNode(Node);
      }
    }
    UpdateScrollBars(true);
    if (fullRepaint)
      Invalidate();
    else
      InvalidateToBottom(Node);
  } else {
    InvalidateNode(Node);
  }
}

// Null or the root expands the whole tree, any other node its own subtree.
void TBaseVirtualTree::FullExpand(PVirtualNode Node) {
  if (!FRoot || FRoot->ChildCount == 0) return;
  if (Node == FRoot) Node = nullptr;
  ChangeStates({tsExpanding}, {});
  // Two guards: a handler raising at EndUpdate still leaves the state.
  const rtl::ScopeGuard leave([&] { ChangeStates({}, {tsExpanding}); });
  const rtl::UpdateBracket end(*this);
  for (PVirtualNode run = Node ? Node : GetFirst(); run;) {
    // Expanding before asking for the next node lets the walk enter children that this very
    // expansion created.
    if (!IsExpanded(run)) ToggleNode(run);
    run = GetNext(run);
    // The first node that is no longer below Node ends a partial expansion.
    if (Node && run && !HasAsParent(run, Node)) break;
  }
}

// Walks backwards from the last shown node, so descendants are collapsed before their ancestors,
// and uses the no-init walks because collapsing should not create nodes.
void TBaseVirtualTree::FullCollapse(PVirtualNode Node) {
  if (!FRoot || FRoot->ChildCount == 0) return;
  if (Node == FRoot) Node = nullptr;
  ChangeStates({tsCollapsing}, {});
  const rtl::ScopeGuard leave([&] { ChangeStates({}, {tsCollapsing}); });
  const rtl::UpdateBracket end(*this);
  PVirtualNode run = GetLastVisibleNoInit(Node, false);
  while (run && run != Node) {
    if (run->States.Contains(vsHasChildren) && IsExpanded(run)) ToggleNode(run);
    run = GetPreviousNoInit(run);
  }
  // The loop stops at Node, which precedes its own subtree, so Node is collapsed last. For the
  // whole tree run is null here and nothing more happens.
  if (run && run == Node && Node->States.Contains(vsHasChildren) && IsExpanded(Node)) ToggleNode(Node);
}

}  // namespace controls
