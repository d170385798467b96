// Both directions of the model-view protocol: the message objects a script of
// operations sends (class, payload, dispose flag), the message manager that
// delivers them by class, and the dispatch of input records.
#include "controls/tree_test_helpers.h"
#include "controls/tree/tree_messages.h"
#include "controls/tree/tree_model.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace controls::test_support {
namespace {

// The expected list fixes both the order and the payloads. An added or deleted child is reported
// with its parent, nil at the top level, while an inserted sibling is reported as the new node
// itself.
TEST(TreeProtocol, AScriptOfOperationsSendsItsMessagesInOrder) {
  TTestTree tree;
  TMessageRecorder recorder(tree);
  PVirtualNode p = tree.AddChild(nullptr);
  // A node can be named only once it exists, so the nodes get their names after the calls that
  // create them.
  recorder.Name(p, "P");
  PVirtualNode x = tree.AddChild(p);
  recorder.Name(x, "X");
  tree.SetExpanded(p, true);
  tree.SetFocusedNode(x);
  tree.SetExpanded(p, false);
  tree.InsertNode(p, amInsertAfter);  // announced as "#1"
  // X still has the focus, as collapsing P sent only a Toggle. Deleting X therefore also sends
  // FocusChanged with nil, after the structure message and with no FocusChanging before it.
  tree.DeleteNode(x);
  tree.Header()->Columns()->Add();
  tree.Header()->SetOptions({hoVisible});
  tree.TreeOptions()->SetPaintOptions({toShowButtons});
  tree.Header()->Columns()->Clear();
  EXPECT_EQ(recorder.Take(), Msgs({
                                 {"StructureChanged", "nil crChildAdded", true},
                                 {"StructureChanged", "P crChildAdded", true},
                                 {"Toggle", "P", true},
                                 {"FocusChanging", "nil X 0 0", true},
                                 {"FocusChanged", "X 0", true},
                                 {"Toggle", "P", true},
                                 {"StructureChanged", "#1 crNodeAdded", true},
                                 {"StructureChanged", "P crChildDeleted", true},
                                 {"FocusChanged", "nil 0", true},
                                 {"AddColumn", "", true},
                                 {"UpdateHeader", "", true},
                                 {"UpdateGridTree", "", true},
                                 {"ClearColumns", "", true},
                             }));
}

TEST(TreeProtocol, RepaintRequestsCarryTheirRectangle) {
  TTestTree tree;
  TMessageRecorder recorder(tree);
  // Repaint requests have to be asked for; the script test above does not set this, and its list
  // has none.
  recorder.KeepRepaints = true;
  tree.Invalidate();
  tree.InvalidateRect(TRect{1, 2, 3, 4});
  EXPECT_EQ(recorder.Take(), Msgs({{"InvalidateTree", "", true}, {"InvalidateRect", "1,2,3,4", true}}));
}

// Counts its living instances in a variable of the test, which shows whether a message was freed.
// The variable is held by reference and must outlive the messages.
class TCountedMessage : public TMessageBase {
public:
  explicit TCountedMessage(int& Alive) : fAlive(Alive) { ++fAlive; }
  ~TCountedMessage() override { --fAlive; }

private:
  int& fAlive;
};

TEST(TreeProtocol, WithoutAHookOnlyDisposableMessagesAreFreed) {
  TTestTree tree;
  int alive = 0;
  // A message passed as a unique_ptr belongs to the tree from here on and is freed even when no
  // hook is set.
  tree.SendMessage(&tree, std::make_unique<TCountedMessage>(alive));
  EXPECT_EQ(alive, 0);
  TCountedMessage kept(alive);
  // Passed by reference, the message stays with the caller. It was declared after the counter, so
  // it is destroyed first and its destructor can still write to it.
  tree.SendMessage(&tree, kept);
  EXPECT_EQ(alive, 1) << "a message sent without disposal stays the sender's";
}

TEST(TreeProtocol, AHandedOverMessageIsFreedAlsoWhenTheViewRaises) {
  TTestTree tree;
  int alive = 0;
  // The hook throws in the middle of the delivery. The exception must reach the caller of
  // SendMessage, and the message must still be freed on the way out.
  tree.OnSendMessage = [](const rtl::TPersistent*, TMessageBase&, bool) { throw std::runtime_error("view"); };
  EXPECT_THROW(tree.SendMessage(&tree, std::make_unique<TCountedMessage>(alive)), std::runtime_error);
  // The hook is removed before the tree goes out of scope, so a message sent during its
  // destruction could not throw.
  tree.OnSendMessage = nullptr;
  EXPECT_EQ(alive, 0);
}

TEST(TreeProtocol, TextWidthIsAnsweredIntoTheMessage) {
  TGetTextWidthMessage message(QStringLiteral("abc"));
  // The width is 0 until a receiver writes it, so a request nobody answered reads as 0.
  EXPECT_EQ(message.Width(), 0.0f);
  message.SetWidth(21.5f);
  EXPECT_EQ(message.Width(), 21.5f);
  EXPECT_EQ(message.Value(), "abc");
}

TEST(TreeMessageManager, DeliversByExactClassAndDisposes) {
  TMessageManager manager;
  std::vector<std::string> heard;
  const int64_t first = manager.SubscribeToMessage<TToggleMessage>([&](const rtl::TPersistent*, TMessageBase& m) {
    // The cast relies on the manager calling this listener for TToggleMessage only.
    heard.push_back(static_cast<TToggleMessage&>(m).Node() ? "first node" : "first nil");
  });
  const int64_t second = manager.SubscribeToMessage<TToggleMessage>(
      [&](const rtl::TPersistent*, TMessageBase&) { heard.push_back("second"); });
  manager.SubscribeToMessage<TUpdateHeaderMessage>(
      [&](const rtl::TPersistent*, TMessageBase&) { heard.push_back("header"); });
  EXPECT_NE(first, second);
  manager.SendMessage(nullptr, std::make_unique<TToggleMessage>(nullptr));
  // Listeners of one class are called in the order they subscribed, and the header listener hears
  // nothing of a toggle.
  EXPECT_EQ(heard, (std::vector<std::string>{"first nil", "second"}));
  heard.clear();
  // The id returned on subscribing removes just that listener; the second one for the same class
  // keeps receiving.
  manager.Unsubscribe<TToggleMessage>(first);
  manager.SendMessage(nullptr, std::make_unique<TToggleMessage>(nullptr));
  manager.SendMessage(nullptr, std::make_unique<TUpdateGridTreeMessage>());
  EXPECT_EQ(heard, (std::vector<std::string>{"second"}));

  int alive = 0;
  manager.SendMessage(nullptr, std::make_unique<TCountedMessage>(alive));
  EXPECT_EQ(alive, 0) << "disposed also without subscribers";
}

TEST(TreeMessageManager, AListenerMayUnsubscribeAnotherDuringDelivery) {
  TMessageManager manager;
  int secondCalls = 0;
  // The first listener needs the id of a subscription made after its own, so it captures this
  // variable by reference and reads it only during delivery.
  int64_t second = 0;
  manager.SubscribeToMessage<TInvalidateTreeMessage>(
      [&](const rtl::TPersistent*, TMessageBase&) { manager.Unsubscribe<TInvalidateTreeMessage>(second); });
  second = manager.SubscribeToMessage<TInvalidateTreeMessage>(
      [&](const rtl::TPersistent*, TMessageBase&) { ++secondCalls; });
  manager.SendMessage(nullptr, std::make_unique<TInvalidateTreeMessage>());
  // The first listener runs first and removes the second. The removal must take effect in the
  // delivery already under way, not just from the next message on.
  EXPECT_EQ(secondCalls, 0);
}

TEST(TreeMessageManager, RelaysTheTreeMessagesThroughItsHook) {
  TTestTree tree;
  TMessageManager manager;
  std::vector<TChangeReason> reasons;
  manager.SubscribeToMessage<TStructureChangedMessage>([&](const rtl::TPersistent* Sender, TMessageBase& m) {
    EXPECT_EQ(Sender, &tree);
    reasons.push_back(static_cast<TStructureChangedMessage&>(m).Reason());
  });
  tree.OnSendMessage = [&](const rtl::TPersistent* Sender, TMessageBase& m, bool) {
    // Forwards by reference, so the manager does not dispose of a message that the tree still
    // owns.
    manager.SendMessage(Sender, m);
  };
  tree.AddChild(nullptr);
  tree.Clear();
  // The hook refers to the manager, which was declared after the tree and is destroyed before it.
  // Without this reset, a message sent during the tree's destruction would reach a dead manager.
  tree.OnSendMessage = nullptr;
  EXPECT_EQ(reasons, (std::vector<TChangeReason>{crChildAdded, crChildDeleted}));
}

// Records each input record the model receives.
class TInputRecorder : public TInputMessageTarget {
public:
  std::vector<TWMMouseMessage> Mouse;
  std::vector<TWMScrollMessage> Scroll;
  std::vector<TWMKey> Keys;
  std::vector<TWMSize> Sizes;
  int64_t WheelAnswer = 0;
  int Wheels = 0;
  void Dispatch(TWMMouseMessage& M) override { Mouse.push_back(M); }
  void Dispatch(TWMScrollMessage& M) override { Scroll.push_back(M); }
  void Dispatch(TWMKey& M) override { Keys.push_back(M); }
  void Dispatch(TWMSize& M) override { Sizes.push_back(M); }
  // The record comes by reference, so the answer written to Result goes back to the dispatcher.
  // Result has to arrive as 0, or an old value could pass for an answer.
  void Dispatch(TCMMouseWheel& M) override {
    ++Wheels;
    EXPECT_EQ(M.Result, 0);
    M.Result = WheelAnswer;
  }
};

TEST(TreeInput, MouseCoordinatesAreRoundedUp) {
  struct Case {
    float x, y;
    int32_t xPos, yPos;
  };
  // Rounding goes towards positive infinity, not away from zero: 1.2 gives 2 and 0.01 gives 1, but
  // -1.5 gives -1 and -0.9 gives 0. Whole numbers stay as they are.
  const Case cases[] = {{1.2f, 2.0f, 2, 2}, {-1.5f, 0.01f, -1, 1}, {10.0f, -0.9f, 10, 0}};
  for (const Case& c : cases) {
    TInputRecorder target;
    DispatchMouseMessage(&target, kMsgLeftButtonDown, TShiftState{ssCtrl}, c.x, c.y);
    ASSERT_EQ(target.Mouse.size(), 1u);
    EXPECT_EQ(target.Mouse[0].Msg, 516u);
    EXPECT_EQ(target.Mouse[0].XPos, c.xPos) << c.x;
    EXPECT_EQ(target.Mouse[0].YPos, c.yPos) << c.y;
    EXPECT_EQ(target.Mouse[0].Shift, TShiftState{ssCtrl});
    EXPECT_EQ(target.Mouse[0].Result, 0);
  }
  DispatchMouseMessage(nullptr, kMsgLeftButtonDown, {}, 1, 1);  // a nil target is ignored
}

TEST(TreeInput, ScrollPositionsRoundToEvenAndEndWithCodeEight) {
  struct Case {
    int16_t code;
    double position;
    std::vector<std::pair<int16_t, int16_t>> received;  // code, position
  };
  // Halves go to the even neighbour (2.5 to 2, 3.5 to 4), and positions outside the 16-bit range
  // are cut to -32768 or 32767. Codes 0 and 4 are followed by a second record with code 8 and the
  // same position. Code 5 has no such follow-up, and code 8 is not sent twice.
  const Case cases[] = {
      {0, 2.5, {{0, 2}, {8, 2}}},
      {4, 3.5, {{4, 4}, {8, 4}}},
      {5, 2.5, {{5, 2}}},
      {8, 7.0, {{8, 7}}},
      {4, 40000.0, {{4, 32767}, {8, 32767}}},
      {4, -40000.0, {{4, -32768}, {8, -32768}}},
  };
  for (const Case& c : cases) {
    TInputRecorder target;
    DispatchScrollMessage(&target, kMsgVScroll, c.code, c.position);
    std::vector<std::pair<int16_t, int16_t>> received;
    for (const TWMScrollMessage& m : target.Scroll) {
      EXPECT_EQ(m.Msg, 277u);
      received.push_back({m.ScrollCode, m.Pos});
    }
    EXPECT_EQ(received, c.received) << "code " << c.code << ", position " << c.position;
  }
}

TEST(TreeInput, WheelIsHandledWhenTheAnswerIsNotZero) {
  for (int64_t answer : {0, 1, -3}) {
    TInputRecorder target;
    target.WheelAnswer = answer;
    // Starts as the opposite of the expected result, so the dispatcher has to write it in each
    // case. For answer 0 it goes in as true and must come back false, and the target is still
    // called once.
    bool handled = answer == 0;
    DispatchWheelMessage(&target, kMsgMouseWheel, {}, -120, handled);
    EXPECT_EQ(handled, answer != 0);
    EXPECT_EQ(target.Wheels, 1);
  }
}

TEST(TreeInput, KeyAndSizeRecordsCarryTheirValues) {
  TInputRecorder target;
  DispatchKeyMessage(&target, kMsgKeyDown, TShiftState{ssShift}, 40, u'x');
  DispatchSizeMessage(&target, kMsgSize, 300, 200);
  // Stops the test if no record arrived, since the lines below index the vector.
  ASSERT_EQ(target.Keys.size(), 1u);
  EXPECT_EQ(target.Keys[0].Msg, 256u);
  EXPECT_EQ(target.Keys[0].Key, 40);
  EXPECT_EQ(target.Keys[0].KeyChar, u'x');
  ASSERT_EQ(target.Sizes.size(), 1u);
  EXPECT_EQ(target.Sizes[0].Msg, 5u);
  EXPECT_EQ(target.Sizes[0].Width, 300);
  EXPECT_EQ(target.Sizes[0].Height, 200);
}

TEST(TreeInput, TheTreeIsADispatchTarget) {
  TTestTree tree;
  bool handled = false;
  // Passes the tree itself as the target; it must set a Result other than 0 for handled to turn
  // true.
  DispatchWheelMessage(&tree, kMsgMouseWheel, {}, 120, handled);
  EXPECT_TRUE(handled) << "the model answers every wheel turn the toolkit left unanswered";
}

}  // namespace
}  // namespace controls::test_support
