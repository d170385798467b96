// The master side of window relations: field lists, the case-blind registry
// and the re-registration rule.
#include "windows/relations.h"

#include "rtl/exceptions.h"
#include "table/view_filter.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

namespace windows {
namespace {

TEST(FieldList, SplitsOnCommasAndBlanksAndKeepsQuotedItems) {
  struct Case { const char* text; QStringList expect; };
  const Case cases[] = {
      {"BANKACCID", {"BANKACCID"}},
      {"SECBOARD,SECCODE", {"SECBOARD", "SECCODE"}},
      {" INDEXBOARD , INDEXCODE ", {"INDEXBOARD", "INDEXCODE"}},
      {"FIRMID CPFIRMID", {"FIRMID", "CPFIRMID"}},
      {"\"A B\",C", {"A B", "C"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"A,,B", {"A", "", "B"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseFieldList(QString::fromUtf8(c.text)), c.expect) << c.text;
}

TEST(RelationsManager, RegistersEachMasterOnceByCodeInAnyCase) {
  TRelationsManager relations;
  TMasterPeer* master = relations.RegisterMaster(QStringLiteral("BankAccounts"), QStringLiteral("BANKACCID"));
  ASSERT_NE(master, nullptr);
  EXPECT_EQ(master->Fields(), QStringList{QStringLiteral("BANKACCID")});
  ASSERT_NE(master->Filter(), nullptr);
  EXPECT_FALSE(master->Filter()->Active());
  EXPECT_EQ(relations.RegisterMaster(QStringLiteral("BANKACCOUNTS"), QStringLiteral("BANKACCID")), master);
  EXPECT_EQ(relations.FindMaster(QStringLiteral("bankaccounts")), master);
  TMasterPeer* other = relations.RegisterMaster(QStringLiteral("Indices"), QStringLiteral("INDEXBOARD,INDEXCODE"));
  EXPECT_NE(other, master);
  EXPECT_EQ(relations.Count(), 2);
  relations.ClearRelations();
  EXPECT_EQ(relations.Count(), 0);
  EXPECT_EQ(relations.FindMaster(QStringLiteral("BankAccounts")), nullptr);
}

TEST(RelationsManager, AnotherFieldListForARegisteredMasterIsABrokenInvariant) {
  TRelationsManager relations;
  relations.RegisterMaster(QStringLiteral("Securities"), QStringLiteral("SECBOARD,SECCODE"));
  EXPECT_NO_THROW(relations.RegisterMaster(QStringLiteral("Securities"), QStringLiteral("SECBOARD SECCODE")));
  try {
    relations.RegisterMaster(QStringLiteral("securities"), QStringLiteral("SECCODE"));
    ADD_FAILURE() << "no assertion";
  } catch (const rtl::EAssertionFailed& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("Hoops!"))) << e.Message().toStdString();
  }
}

}  // namespace
}  // namespace windows
