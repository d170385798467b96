#include <gtest/gtest.h>

#include "edition/primary_dist.h"
#include "reference_tables.h"
#include "rtl/variant.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"

namespace {

using edition::TUnderWritersTable;

QString S(const char* Text) { return QString::fromLatin1(Text); }
QString Str(const rtl::Variant& V) { return V.IsNull() ? S("<null>") : V.ToString(); }

// Two placed bonds: PD1 has an agent in SECURITIES and two underwriters (one
// of them ended), PD2 only an underwriter, SIMA neither.
class UnderwritersTest : public ::testing::Test {
protected:
  void SetUp() override {
    Secs = mdtest::AddTable(Store.get(), "SECURITIES",
                            {{"SECBOARD", table::dtAnsiString, 4}, {"SECCODE", table::dtAnsiString, 12},
                             {"AGENTID", table::dtAnsiString, 12}},
                            "SECBOARD,SECCODE");
    Pd1 = mdtest::AddRow(Secs, {{"SECBOARD", S("EDPD")}, {"SECCODE", S("PD1")}, {"AGENTID", S("MC0009")}});
    Pd2 = mdtest::AddRow(Secs, {{"SECBOARD", S("EDPD")}, {"SECCODE", S("PD2")}});
    Sima = mdtest::AddRow(Secs, {{"SECBOARD", S("EDPD")}, {"SECCODE", S("SIMA")}});
  }
  void AddUnderwriters(bool WithStatus = true) {
    if (WithStatus) {
      Agents = mdtest::AddTable(Store.get(), "UNDERWRITERS",
                                {{"SECCODE", table::dtAnsiString, 12}, {"FIRMID", table::dtAnsiString, 12},
                                 {"STATUS", table::dtAnsiString, 1}, {"ISDEFAULT", table::dtAnsiString, 1}},
                                "SECCODE,FIRMID");
      mdtest::AddRow(Agents, {{"SECCODE", S("PD1")}, {"FIRMID", S("MC0003")}, {"STATUS", S("D")}, {"ISDEFAULT", S("N")}});
      mdtest::AddRow(Agents, {{"SECCODE", S("PD1")}, {"FIRMID", S("MC0002")}, {"STATUS", S("A")}, {"ISDEFAULT", S("Y")}});
      mdtest::AddRow(Agents, {{"SECCODE", S("PD2")}, {"FIRMID", S("MC0002")}, {"STATUS", S("A")}, {"ISDEFAULT", S("N")}});
    } else {
      Agents = mdtest::AddTable(Store.get(), "UNDERWRITERS",
                                {{"SECCODE", table::dtAnsiString, 12}, {"FIRMID", table::dtAnsiString, 12}},
                                "SECCODE,FIRMID");
      mdtest::AddRow(Agents, {{"SECCODE", S("PD1")}, {"FIRMID", S("MC0003")}});
    }
  }
  void TearDown() override { TUnderWritersTable::Unload(); }

  mdtest::Store Store;
  table::TVyxTable* Secs = nullptr;
  table::TVyxTable* Agents = nullptr;
  table::TVyxRecord *Pd1 = nullptr, *Pd2 = nullptr, *Sima = nullptr;
};

TEST_F(UnderwritersTest, AnswersNothingBeforeLoad) {
  AddUnderwriters();
  EXPECT_FALSE(TUnderWritersTable::IsAgent(Pd1, S("MC0002"), true));
  EXPECT_TRUE(TUnderWritersTable::GetAgent(Pd1, true).IsNull());
  EXPECT_FALSE(TUnderWritersTable::HasDefaultAgent());
  EXPECT_TRUE(TUnderWritersTable::GetDefaultAgent(Pd1).IsNull());
  QStringList list{S("stale")};
  TUnderWritersTable::GetAgentList(list, true);
  EXPECT_TRUE(list.isEmpty());
}

TEST_F(UnderwritersTest, IsAgentByRowsAndAgentId) {
  AddUnderwriters();
  TUnderWritersTable::Load(Store.get(), nullptr);
  struct Case {
    table::TVyxRecord* Sec;
    const char* Firm;
    bool Include;
    bool Expect;
  };
  const Case cases[] = {
      {Pd1, "MC0002", false, true},   // an active underwriter
      {Pd1, "MC0003", false, false},  // STATUS "D": the agreement has ended
      {Pd1, "MC0003", true, false},
      {Pd1, "MC0009", false, false},  // AGENTID counts only with the flag
      {Pd1, "MC0009", true, true},
      {Pd2, "MC0002", true, true},
      {Pd2, "", true, false},  // no AGENTID is not the empty firm's
      {Sima, "MC0002", true, false},
      {nullptr, "MC0002", true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TUnderWritersTable::IsAgent(c.Sec, S(c.Firm), c.Include), c.Expect)
        << (c.Sec ? table::AsString(c.Sec, S("SECCODE")).toStdString() : "nil") << " " << c.Firm << " " << c.Include;
}

TEST_F(UnderwritersTest, AgentDefaultAndList) {
  AddUnderwriters();
  TUnderWritersTable::Load(Store.get(), nullptr);
  EXPECT_EQ(Str(TUnderWritersTable::GetAgent(Pd1, true)), S("MC0009"));
  // The first row of the code, whatever its status.
  EXPECT_EQ(Str(TUnderWritersTable::GetAgent(Pd1, false)), S("MC0003"));
  EXPECT_EQ(Str(TUnderWritersTable::GetAgent(Pd2, true)), S("MC0002"));
  EXPECT_EQ(Str(TUnderWritersTable::GetAgent(Sima, true)), S("<null>"));
  EXPECT_TRUE(TUnderWritersTable::HasDefaultAgent());
  EXPECT_EQ(Str(TUnderWritersTable::GetDefaultAgent(Pd1)), S("MC0002"));
  EXPECT_EQ(Str(TUnderWritersTable::GetDefaultAgent(Pd2)), S("<null>"));
  QStringList list;
  TUnderWritersTable::GetAgentList(list, false);
  EXPECT_EQ(list, (QStringList{S("MC0002"), S("MC0003")}));
  TUnderWritersTable::GetAgentList(list, true);
  EXPECT_EQ(list, (QStringList{S("MC0002"), S("MC0003"), S("MC0009")}));
}

TEST_F(UnderwritersTest, WithoutStatusEveryRowCountsAndNoDefault) {
  AddUnderwriters(false);
  TUnderWritersTable::Load(Store.get(), nullptr);
  EXPECT_TRUE(TUnderWritersTable::IsAgent(Pd1, S("MC0003"), false));
  EXPECT_FALSE(TUnderWritersTable::HasDefaultAgent());
  EXPECT_TRUE(TUnderWritersTable::GetDefaultAgent(Pd1).IsNull());
}

TEST_F(UnderwritersTest, WithoutTheTableOnlyAgentIdMakesAnAgent) {
  TUnderWritersTable::Load(Store.get(), nullptr);
  ASSERT_NE(TUnderWritersTable::Instance(), nullptr);
  EXPECT_TRUE(TUnderWritersTable::IsAgent(Pd1, S("MC0009"), true));
  EXPECT_FALSE(TUnderWritersTable::IsAgent(Pd1, S("MC0009"), false));
  EXPECT_FALSE(TUnderWritersTable::HasDefaultAgent());
  QStringList list;
  TUnderWritersTable::GetAgentList(list, true);
  EXPECT_EQ(list, QStringList{S("MC0009")});
}

}  // namespace
