// Shared support of the tree model tests: a concrete tree, a recorder of the
// messages the model sends to its view, and a brute-force check of every
// counter and row against a plain walk of the node links.
#pragma once

#include "controls/tree/tree_model.h"

#include <QString>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace controls::test_support {

// The smallest concrete tree: no internal data, 8 bytes of user data unless
// the test says otherwise.
class TTestTree : public TBaseVirtualTree {
public:
  explicit TTestTree(int32_t DataSize = 8) {
    ReserveInternalData(0);
    if (DataSize >= 0) OnGetNodeDataSize = [DataSize](TBaseVirtualTree*, int32_t& Size) { Size = DataSize; };
  }
  int SortTreeCalls = 0;
  void SortTree(TColumnIndex Column, TSortDirection Direction, bool DoInit) override {
    ++SortTreeCalls;
    TBaseVirtualTree::SortTree(Column, Direction, DoInit);
  }
};

// One message the model sent: its class, its payload in words, the dispose flag.
struct TRecordedMessage {
  std::string Class;
  std::string Payload;
  bool Dispose;
  friend bool operator==(const TRecordedMessage&, const TRecordedMessage&) = default;
};
void PrintTo(const TRecordedMessage& m, std::ostream* os);
// The messages a test expects, in the recorder's own type.
inline std::vector<TRecordedMessage> Msgs(std::initializer_list<TRecordedMessage> List) { return List; }

// Records every message the tree sends, with the flag that says whether it
// ends with the call. Names nodes by a label the test gives them, others by their
// path of indexes ("#1", "#0.2").
class TMessageRecorder {
public:
  // Declare it after the tree: it withdraws its hook when it goes.
  explicit TMessageRecorder(TBaseVirtualTree& Tree);
  ~TMessageRecorder() { fTree.OnSendMessage = nullptr; }
  std::vector<TRecordedMessage> Take();
  void Name(PVirtualNode Node, const std::string& Label) { fNames.push_back({Node, Label}); }
  // Repaint requests are left out unless asked for.
  bool KeepRepaints = false;

private:
  std::string NameOf(PVirtualNode Node) const;
  TBaseVirtualTree& fTree;
  std::vector<std::pair<PVirtualNode, std::string>> fNames;
  std::vector<TRecordedMessage> fMessages;
};

// Empty when every counter, row, VisibleCount and GetNode answer agrees with
// a walk of the links; else a description of the first disagreement.
std::string CheckCounters(TBaseVirtualTree& Tree);

// The fully visible nodes in display order, from the links alone.
std::vector<PVirtualNode> VisibleRows(TBaseVirtualTree& Tree);

}  // namespace controls::test_support
