#include "foundation/application/action_lists.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/qt_app_helpers.h"

namespace foundation {
namespace action_lists_test {

QAction* Named(std::unique_ptr<QAction>& Holder, const char* Name) {
  Holder = std::make_unique<QAction>();
  Holder->setObjectName(QString::fromLatin1(Name));
  return Holder.get();
}

// The lookup by name follows the list as actions come, go, die and are
// renamed after it was first read, and answers the first of two namesakes.
TEST(ActionListFind, FollowsTheListAfterItWasRead) {
  EnsureQtApplication();
  std::unique_ptr<QAction> a, b, c, twin;
  TActionList list;
  list.Add(Named(a, "Orders"));
  list.Add(Named(b, "Quotes"));
  list.Add(Named(twin, "Orders"));
  EXPECT_EQ(list.Find(QStringLiteral("Orders")), a.get());
  EXPECT_EQ(list.Find(QStringLiteral("Deals")), nullptr);

  list.Add(Named(c, "Deals"));
  EXPECT_EQ(list.Find(QStringLiteral("Deals")), c.get());

  list.Remove(a.get());
  EXPECT_EQ(list.Find(QStringLiteral("Orders")), twin.get());

  b->setObjectName(QStringLiteral("SentQuotes"));
  EXPECT_EQ(list.Find(QStringLiteral("Quotes")), nullptr);
  EXPECT_EQ(list.Find(QStringLiteral("SentQuotes")), b.get());

  c.reset();
  EXPECT_EQ(list.Find(QStringLiteral("Deals")), nullptr);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Action(1), twin.get());
  EXPECT_EQ(list.Action(2), nullptr);

  // A removed action renamed later is not found again.
  a->setObjectName(QStringLiteral("Deals"));
  EXPECT_EQ(list.Find(QStringLiteral("Deals")), nullptr);
}

}  // namespace action_lists_test
}  // namespace foundation
