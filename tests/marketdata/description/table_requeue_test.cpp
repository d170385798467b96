// Re-queueing an opened table: it goes after the tables of its refresh
// interval and priority and stays findable.
#include <gtest/gtest.h>

#include "marketdata/description/message.h"
#include "marketdata/decoding/opened_tables.h"
#include "support/description_builder.h"
#include "vyx_test.h"

using marketdata::TTableList;
using sim::FieldType;

namespace {

TEST(TableList, MoveToEndPutsTheTableAfterItsEquals) {
  sim::InterfaceDef d;
  d.Tables.push_back(mdtest::Table("ORDERS", {mdtest::Field("ORDERNO", FieldType::Integer, 10, 1)}));
  auto iface = mdtest::Load(d, 3);
  marketdata::TZarelMessage* orders = iface->Tables()->GetMessage(0);
  TTableList list;
  struct {
    const char* params;
    uint32_t interval, priority;
  } adds[] = {{"a", 1000, 1}, {"b", 5000, 1}, {"c", 1000, 1}, {"d", 1000, 3}, {"e", 0, 9}};
  for (const auto& a : adds) {
    orders->SetDefaultRefreshInterval(int32_t(a.interval));
    orders->SetDefaultPriority(int32_t(a.priority));
    list.Add(QStringLiteral("ORDERS"), QString::fromUtf8(a.params), {}, orders);
  }
  const auto order = [&list] {
    QString text;
    for (int i = 0; i < list.Count(); ++i) text += list.GetTable(i)->Params();
    return text;
  };
  ASSERT_EQ(order(), QStringLiteral("bdcae"));
  struct Case {
    const char* moved;
    const char* after;
  } cases[] = {
      {"c", "bdace"},  // behind its equal "a", ahead of the slower "e"
      {"a", "bdcae"},
      {"b", "bdcae"},  // alone in its group: it stays first
      {"e", "bdcae"},
  };
  for (const Case& c : cases) {
    list.MoveToEnd(list.Find(QStringLiteral("ORDERS"), QString::fromUtf8(c.moved)));
    EXPECT_EQ(order(), QString::fromUtf8(c.after)) << c.moved;
  }
  marketdata::TOpenedTable* moved = list.Find(QStringLiteral("ORDERS"), QStringLiteral("a"));
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(list.FindByID(moved->ID()), moved);
  EXPECT_EQ(list.Count(), 5);
}

}  // namespace
