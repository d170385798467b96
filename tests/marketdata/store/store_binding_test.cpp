// A further session's description bound to the principal one: shared
// tables and settings, and the refusal of fields that describe other columns.
#include <gtest/gtest.h>

#include "marketdata/description/fields.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/store/store_builder.h"
#include "rtl/exceptions.h"
#include "support/description_builder.h"

using namespace marketdata;
using sim::FieldType;
using mdtest::Field;

namespace {

// Binds a second interface description to a principal one through TStoreBuilder::BindToVyxStore
// and checks what is shared and what is refused. Def builds nearly identical descriptions whose
// only differences are the size and decimals of PRICE and the enumeration of STATUS, so a mismatch
// can be produced one property at a time. The principal is loaded first and, where settings
// matter, changed before the binding, which links the messages in both directions. The stores are
// passed as null, so only descriptions take part.
sim::InterfaceDef Def(int PriceSize, int PriceDecimals, const char* Enum = "") {
  sim::InterfaceDef d;
  d.Name = "EQ";
  sim::EnumDef status;
  status.Name = "SecStatus";
  status.Consts = {{"A", "Active", ""}};
  d.Enums.push_back(status);
  d.Tables.push_back(mdtest::Table("SECURITIES", {Field("SECCODE", FieldType::Char, 12, sim::kFieldKey),
                                                  Field("PRICE", FieldType::Fixed, PriceSize, 0, PriceDecimals),
                                                  Field("STATUS", FieldType::Char, 1, 0, 0, Enum)}));
  d.Transactions.push_back(mdtest::Transaction("ORDER", {Field("PRICE", FieldType::Fixed, 9, 0, 2)}));
  return d;
}

TEST(StoreBinding, SecondaryTakesThePrincipalsTablesAndSettings) {
  auto principal = mdtest::Load(Def(9, 2), 3);
  TZarelMessage* secs = principal->Tables()->FindMessage(QStringLiteral("SECURITIES"));
  // Set on the principal alone, before the binding, so the secondary can show these values only if
  // the binding handed them over.
  secs->SetDefaultRefreshInterval(5000);
  secs->SetAlias(QStringLiteral("SECS"));
  auto secondary = mdtest::Load(Def(9, 2), 3);
  marketdata::TStoreBuilder::BindToVyxStore(*secondary, nullptr, nullptr, principal.get(), 0);
  TZarelMessage* bound = secondary->Tables()->FindMessage(QStringLiteral("SECURITIES"));
  EXPECT_EQ(bound->PrincipalMsg(), secs);
  EXPECT_EQ(secs->SecondaryMsg(), bound);
  EXPECT_EQ(bound->DefaultRefreshInterval(), 5000);
  EXPECT_EQ(bound->Alias(), QStringLiteral("SECS"));
  TZarelMessage* order = secondary->Transactions()->FindMessage(QStringLiteral("ORDER"));
  // Transactions are linked to their principal counterparts by the same call, not only tables.
  EXPECT_EQ(order->PrincipalMsg(), principal->Transactions()->FindMessage(QStringLiteral("ORDER")));

  // Only tables of the same system bind.
  auto other = mdtest::Load(Def(9, 2), 3);
  // The descriptions are the same as above and only the system index changes from 0 to 1. That
  // alone prevents the link, yet the index is still recorded in the message.
  marketdata::TStoreBuilder::BindToVyxStore(*other, nullptr, nullptr, principal.get(), 1);
  EXPECT_EQ(other->Tables()->FindMessage(QStringLiteral("SECURITIES"))->PrincipalMsg(), nullptr);
  EXPECT_EQ(other->Tables()->FindMessage(QStringLiteral("SECURITIES"))->SystemIndex(), 1);
}

TEST(StoreBinding, FieldsThatDescribeAnotherColumnAreRefused) {
  struct Case {
    sim::InterfaceDef secondary;
    const char* error;
  };
  // Each row differs from the principal's Def(9, 2) in one property: size 10 against 9, 3 decimals
  // against 2, or an enumeration on STATUS where the principal has none.
  const Case cases[] = {
      {Def(10, 2), "size mismatch (SECURITIES.PRICE)"},
      {Def(9, 3), "decimals mismatch (SECURITIES.PRICE)"},
      {Def(9, 2, "SecStatus"), "enum mismatch (SECURITIES.STATUS)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    // Both sides are loaded anew for each row, so no links from an earlier attempt are present.
    auto principal = mdtest::Load(Def(9, 2), 3);
    auto secondary = mdtest::Load(c.secondary, 3);
    try {
      marketdata::TStoreBuilder::BindToVyxStore(*secondary, nullptr, nullptr, principal.get(), 0);
      // Reached only if the mismatch was let through; without it a binding that throws nothing
      // would pass unnoticed.
      ADD_FAILURE() << "bound";
    } catch (const rtl::EAssertionFailed& e) {
      // Only the beginning is compared, which leaves open what the assertion text adds after the
      // field name.
      EXPECT_TRUE(e.Message().startsWith(QString::fromLatin1(c.error))) << e.Message().toStdString();
    }
  }
}

}  // namespace
