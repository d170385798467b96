#include "table_actions/action_group.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "gui_app_helpers.h"
#include "rtl/exceptions.h"
#include "table_actions/contained_action.h"
#include "vyx_test.h"

using table::TContainedAction;
using table::TVyxActionGroup;
using table::TVyxActionItem;
using table::TVyxActionItems;
using table::TVyxActionOptions;

namespace {

class ActionGroup : public ::testing::Test {
protected:
  void SetUp() override { EnsureGuiApplication(); }
};

// Counts the change notifications the items send to their collection.
class CountingItems : public TVyxActionItems {
public:
  int updates = 0;

protected:
  void Update(rtl::TCollectionItem* Item) override {
    ++updates;
    TVyxActionItems::Update(Item);
  }
};

// An action that tells how many listeners its destruction still has, and
// notes that number when it is destroyed.
class ListenedAction : public TContainedAction {
public:
  explicit ListenedAction(int* ListenersAtDeath, QObject* Parent = nullptr)
      : TContainedAction(Parent), fListenersAtDeath(ListenersAtDeath) {}
  ~ListenedAction() override { *fListenersAtDeath = DestroyedListeners(); }
  int DestroyedListeners() const { return receivers(SIGNAL(destroyed(QObject*))); }

private:
  int* fListenersAtDeath;
};

}  // namespace

TEST_F(ActionGroup, DestroyedActionLeavesEveryItemHoldingIt) {
  TVyxActionGroup group;
  auto* action = new TContainedAction;
  action->setObjectName(QStringLiteral("actBuy"));
  TVyxActionItem* first = group.Items()->Add();
  TVyxActionItem* second = group.Items()->Add();
  first->SetAction(action);
  second->SetAction(action);
  EXPECT_EQ(first->DisplayName(), QStringLiteral("actBuy"));

  delete action;
  EXPECT_EQ(first->Action(), nullptr);
  EXPECT_EQ(second->Action(), nullptr);
  EXPECT_EQ(first->DisplayName(), QStringLiteral("-"));
  EXPECT_EQ(second->DisplayName(), QStringLiteral("-"));
}

// Two items share an action and one of them moves on: the other must still be
// told when the shared action goes, or it would keep a freed pointer.
TEST_F(ActionGroup, ItemMovingOnKeepsOthersNotified) {
  TVyxActionGroup group;
  auto shared = std::make_unique<TContainedAction>();
  TContainedAction other;
  TVyxActionItem* first = group.Items()->Add();
  TVyxActionItem* second = group.Items()->Add();
  first->SetAction(shared.get());
  second->SetAction(shared.get());
  first->SetAction(&other);

  shared.reset();
  EXPECT_EQ(first->Action(), &other);
  EXPECT_EQ(second->Action(), nullptr);
}

TEST_F(ActionGroup, ReleasedActionIsNoLongerWatched) {
  CountingItems items;
  TVyxActionItem* item = items.Add();
  auto action = std::make_unique<TContainedAction>();
  item->SetAction(action.get());
  item->SetAction(nullptr);
  items.updates = 0;
  action.reset();
  EXPECT_EQ(items.updates, 0);
}

TEST_F(ActionGroup, SettingTheSameValueNotifiesNothing) {
  CountingItems items;
  TContainedAction action;
  TVyxActionItem* item = items.Add();
  items.updates = 0;

  item->SetAction(&action);
  item->SetOptions({table::aoDefault});
  EXPECT_EQ(items.updates, 2);

  item->SetAction(&action);
  item->SetOptions({table::aoDefault});
  EXPECT_EQ(items.updates, 2);
}

TEST_F(ActionGroup, IndexOfAndFindItem) {
  TVyxActionGroup group;
  TContainedAction held, stranger;
  group.Items()->Add();  // a separator
  group.Items()->Add()->SetAction(&held);
  group.Items()->Add()->SetAction(&held);

  EXPECT_EQ(group.Items()->IndexOf(&held), 1);
  EXPECT_EQ(group.Items()->FindItem(&held), group.Items()->GetItem(1));
  EXPECT_EQ(group.Items()->IndexOf(&stranger), -1);
  EXPECT_EQ(group.Items()->FindItem(&stranger), nullptr);
}

TEST_F(ActionGroup, DisplayNameFallsBackToTheClassName) {
  TVyxActionGroup group;
  TContainedAction plain;
  TVyxActionItem* item = group.Items()->Add();
  item->SetAction(&plain);
  EXPECT_EQ(item->DisplayName(), QStringLiteral("TContainedAction"));
}

TEST_F(ActionGroup, UpdateActionsAsksEachActionInOrder) {
  TVyxActionGroup group;
  QStringList order;
  TContainedAction a, b;
  a.setObjectName(QStringLiteral("a"));
  b.setObjectName(QStringLiteral("b"));
  for (TContainedAction* action : {&a, &b})
    action->OnUpdate = [&order](TContainedAction* sender) { order << sender->objectName(); };
  group.Items()->Add()->SetAction(&b);
  group.Items()->Add();  // a separator is skipped
  group.Items()->Add()->SetAction(&a);

  group.Items()->UpdateActions();
  EXPECT_EQ(order, (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
}

TEST_F(ActionGroup, AssignedItemsWatchTheirActionsToo) {
  TVyxActionGroup source, target;
  auto action = std::make_unique<TContainedAction>();
  TVyxActionItem* item = source.Items()->Add();
  item->SetAction(action.get());
  item->SetOptions({table::aoRequireRecord, table::aoBuySell});

  target.SetItems(source.Items());
  ASSERT_EQ(target.Items()->Count(), 1);
  EXPECT_EQ(target.Items()->GetItem(0)->Action(), action.get());
  EXPECT_EQ(target.Items()->GetItem(0)->Options(), (TVyxActionOptions{table::aoRequireRecord, table::aoBuySell}));

  action.reset();
  EXPECT_EQ(source.Items()->GetItem(0)->Action(), nullptr);
  EXPECT_EQ(target.Items()->GetItem(0)->Action(), nullptr);
}

TEST_F(ActionGroup, ItemRefusesToAssignIntoOtherKinds) {
  TVyxActionItems items;
  TVyxActionItems other;
  EXPECT_THROW(other.Assign(items.Add()), rtl::EConvertError);
}

// The group goes before an action it listed (and the reverse): neither order
// may leave a subscription pointing at freed memory.
TEST_F(ActionGroup, GroupAndActionMayGoInEitherOrder) {
  int listenersAtDeath = -1;
  auto action = std::make_unique<ListenedAction>(&listenersAtDeath);
  {
    TVyxActionGroup group;
    group.Items()->Add()->SetAction(action.get());
    EXPECT_EQ(action->DestroyedListeners(), 1);
  }
  EXPECT_EQ(action->DestroyedListeners(), 0);  // the group's item let go of it
  action.reset();
  EXPECT_EQ(listenersAtDeath, 0);

  listenersAtDeath = -1;
  auto group = std::make_unique<TVyxActionGroup>();
  auto* owned = new ListenedAction(&listenersAtDeath, group.get());  // owned by the group as its child
  group->Items()->Add()->SetAction(owned);
  EXPECT_EQ(owned->DestroyedListeners(), 1);
  group.reset();
  // The items went before the group's children: nobody was left to hear the action go.
  EXPECT_EQ(listenersAtDeath, 0);
}
