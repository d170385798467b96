/*
 * Turns the messages a tree sends and the numbers it keeps into values a test can compare. The
 * recorder hooks into the tree and writes messages down as text the moment they are sent; Take
 * hands the list over. The counter check first follows the node links from the root and recounts
 * each node from its children, then holds the tree's totals and row walks against a row list built
 * from those links. That order matters, since the later steps rely on links already found
 * consistent.
 */
#include "controls/tree_test_helpers.h"

#include <ostream>
#include <sstream>
#include <typeinfo>

namespace controls::test_support {

// GoogleTest finds this through the type's namespace and uses it in failure messages, for instance
// {FocusChanged nil 2 dispose}.
void PrintTo(const TRecordedMessage& m, std::ostream* os) {
  *os << "{" << m.Class << " " << m.Payload << (m.Dispose ? " dispose" : " keep") << "}";
}

TMessageRecorder::TMessageRecorder(TBaseVirtualTree& Tree) : fTree(Tree) {
  // Replaces any handler already set. Names are resolved now and no pointer is kept, so a node
  // deleted later keeps its recorded name, and a label must be given before the message is sent.
  fTree.OnSendMessage = [this](const rtl::TPersistent*, TMessageBase& Sent, bool Dispose) {
    TMessageBase* Message = &Sent;
    std::string cls;
    std::string payload;
    if (auto* m = dynamic_cast<TStructureChangedMessage*>(Message)) {
      cls = "StructureChanged";
      // Reason() is the index, so the order has to follow the values of its enum.
      static const char* reasons[] = {"crIgnore", "crAccumulated", "crChildAdded", "crChildDeleted", "crNodeAdded"};
      payload = NameOf(m->Node()) + " " + reasons[m->Reason()];
    } else if (auto* m = dynamic_cast<TToggleMessage*>(Message)) {
      cls = "Toggle";
      payload = NameOf(m->Node());
    } else if (auto* m = dynamic_cast<TFocusChangedMessage*>(Message)) {
      cls = "FocusChanged";
      payload = NameOf(m->Node()) + " " + std::to_string(m->Column());
    } else if (auto* m = dynamic_cast<TFocusChangingMessage*>(Message)) {
      cls = "FocusChanging";
      payload = NameOf(m->OldNode()) + " " + NameOf(m->NewNode()) + " " + std::to_string(m->OldColumn()) + " " +
                std::to_string(m->NewColumn());
    } else if (dynamic_cast<TAddColumnMessage*>(Message)) {
      cls = "AddColumn";
    } else if (auto* m = dynamic_cast<TUpdateColumnMessage*>(Message)) {
      cls = "UpdateColumn";
      payload = std::to_string(m->Value());
    } else if (auto* m = dynamic_cast<TRemoveColumnMessage*>(Message)) {
      cls = "RemoveColumn";
      payload = std::to_string(m->Value());
    } else if (dynamic_cast<TClearColumnsMessage*>(Message)) {
      cls = "ClearColumns";
    } else if (dynamic_cast<TUpdateHeaderMessage*>(Message)) {
      cls = "UpdateHeader";
    } else if (dynamic_cast<TUpdateGridTreeMessage*>(Message)) {
      cls = "UpdateGridTree";
    } else if (dynamic_cast<TInvalidateTreeMessage*>(Message)) {
      // Leaves before the push, so a repaint request makes no entry. The flag is read for each
      // such message and can change midway.
      if (!KeepRepaints) return;
      cls = "InvalidateTree";
    } else if (auto* m = dynamic_cast<TInvalidateTreeNodeRectMessage*>(Message)) {
      if (!KeepRepaints) return;
      cls = "InvalidateRect";
      const TRect& r = m->Value();
      payload = std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
                std::to_string(r.Bottom);
    } else {
      // A class with no branch above is still recorded, under its typeid name, so an unexpected
      // message makes a comparison fail instead of vanishing.
      cls = typeid(*Message).name();
    }
    fMessages.push_back({cls, payload, Dispose});
  };
}

std::vector<TRecordedMessage> TMessageRecorder::Take() {
  std::vector<TRecordedMessage> result;
  result.swap(fMessages);
  return result;
}

std::string TMessageRecorder::NameOf(PVirtualNode Node) const {
  if (!Node) return "nil";
  if (Node == fTree.RootNode()) return "root";
  for (const auto& [node, label] : fNames)
    if (node == Node) return label;
  // Unnamed nodes by their path of indexes, as "#1" or "#0.2".
  std::string path;
  // Goes up from the node and puts each index in front: 2, then 0.2 for the third child of the
  // first top-level node.
  for (PVirtualNode run = Node; run && run != fTree.RootNode(); run = run->Parent)
    path = std::to_string(run->Index) + (path.empty() ? "" : ".") + path;
  return "#" + path;
}

namespace {

bool Visible(PVirtualNode n) { return n->States.Contains(vsVisible); }
bool Expanded(PVirtualNode n) { return n->States.Contains(vsExpanded); }

// Adds nodes in display order. A hidden node drops out with its whole subtree. Parent's own state
// is not tested, so the root's children are always looked at.
void CollectRows(PVirtualNode Parent, std::vector<PVirtualNode>& Rows) {
  for (PVirtualNode c = Parent->FirstChild; c; c = c->NextSibling) {
    if (!Visible(c)) continue;
    Rows.push_back(c);
    if (Expanded(c)) CollectRows(c, Rows);
  }
}

struct Checker {
  TBaseVirtualTree& Tree;
  std::ostringstream Error;
  // Counts the root as well, so it must end one above TotalCount().
  uint32_t Nodes = 0;

  // Always returns false, so a check can report and leave in one statement. Link checks pass 0 and
  // 1 for broken and intact.
  bool Fail(const std::string& What, PVirtualNode Node, int64_t Got, int64_t Want) {
    Error << What << " of node " << Node << " (level " << Tree.GetNodeLevel(Node) << ", index " << Node->Index
          << ") is " << Got << ", expected " << Want;
    return false;
  }

  // Checks the children first, because N's sums are built from their totals. An expanded N with
  // two visible leaves must have a TotalCount of 3, counting itself, and an ExpandedTotalCount of
  // 2, which leaves N out.
  bool Node(PVirtualNode N) {
    uint32_t count = 1, children = 0, height = N->NodeHeight, rows = 0;
    PVirtualNode previous = nullptr;
    for (PVirtualNode c = N->FirstChild; c; c = c->NextSibling) {
      if (c->Parent != N) return Fail("Parent link", c, 0, 1);
      if (c->PrevSibling != previous) return Fail("PrevSibling link", c, 0, 1);
      if (c->Index != children) return Fail("Index", c, c->Index, children);
      if (!Node(c)) return false;
      ++children;
      count += c->TotalCount;
      // Hidden children count in TotalCount but add neither height nor rows.
      if (Visible(c)) {
        height += c->TotalHeight;
        rows += 1 + c->ExpandedTotalCount;
      }
      previous = c;
    }
    if (N->LastChild != previous) return Fail("LastChild link", N, 0, 1);
    ++Nodes;
    if (N->ChildCount != children) return Fail("ChildCount", N, N->ChildCount, children);
    if (N->TotalCount != count) return Fail("TotalCount", N, N->TotalCount, count);
    const uint32_t wantHeight = Expanded(N) ? height : N->NodeHeight;
    if (N->TotalHeight != wantHeight) return Fail("TotalHeight", N, N->TotalHeight, wantHeight);
    const uint32_t wantRows = Expanded(N) ? rows : 0;
    if (N->ExpandedTotalCount != wantRows) return Fail("ExpandedTotalCount", N, N->ExpandedTotalCount, wantRows);
    return true;
  }
};

}  // namespace

std::vector<PVirtualNode> VisibleRows(TBaseVirtualTree& Tree) {
  std::vector<PVirtualNode> rows;
  CollectRows(Tree.RootNode(), rows);
  return rows;
}

std::string CheckCounters(TBaseVirtualTree& Tree) {
  Checker checker{Tree, {}, 0};
  if (!checker.Node(Tree.RootNode())) return checker.Error.str();
  if (Tree.TotalCount() != checker.Nodes - 1)
    return "TotalCount() " + std::to_string(Tree.TotalCount()) + " for " + std::to_string(checker.Nodes - 1) + " nodes";
  const std::vector<PVirtualNode> rows = VisibleRows(Tree);
  if (Tree.VisibleCount() != rows.size())
    return "VisibleCount " + std::to_string(Tree.VisibleCount()) + ", rows " + std::to_string(rows.size());
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i]->VisibleIndex != i)
      return "VisibleIndex " + std::to_string(rows[i]->VisibleIndex) + " on row " + std::to_string(i);
  for (size_t i = 0; i < rows.size(); ++i)
    if (Tree.GetNode(int64_t(i)) != rows[i]) return "GetNode(" + std::to_string(i) + ") is not that row";
  // Can differ from the last row: when this node is expanded and has visible children, the last
  // row is one of its descendants.
  PVirtualNode lastTop = nullptr;
  for (PVirtualNode c = Tree.RootNode()->FirstChild; c; c = c->NextSibling)
    if (Visible(c)) lastTop = c;
  if (Tree.GetNode(int64_t(rows.size())) != lastTop || Tree.GetNode(int64_t(rows.size()) + 7) != lastTop)
    return "GetNode past the last row is not the last visible top-level node";
  // The row walks of the navigation agree with the rows.
  PVirtualNode run = rows.empty() ? nullptr : rows.front();
  for (size_t i = 0; i < rows.size(); ++i, run = Tree.GetNextVisibleNoInit(run, false))
    if (run != rows[i]) return "GetNextVisibleNoInit leaves row " + std::to_string(i);
  if (run) return "GetNextVisibleNoInit goes past the last row";
  // Tests i before lowering it: with 3 rows the body sees 2 and 1. Row 0 has no row before it, and
  // an empty list gives no pass.
  for (size_t i = rows.size(); i-- > 1;)
    if (Tree.GetPreviousVisibleNoInit(rows[i], false) != rows[i - 1])
      return "GetPreviousVisibleNoInit of row " + std::to_string(i);
  return {};
}

}  // namespace controls::test_support
