/*
 * Checks what TReferenceTables hands out after binding to a store to which the tests add no
 * tables. Create takes a TBinding that says whether the store is secondary and which groups are
 * wanted; the getters then return accessors until Free, or a failed Create, sets them back to
 * null. A null accessor and an accessor whose Exists() is false are different answers, and the
 * tests keep them apart.
 */
#include <gtest/gtest.h>

#include "marketdata/reference/accessors.h"
#include "marketdata/reference/reference_tables.h"
#include "marketdata/reference/settle_codes.h"
#include "marketdata/reference_tables.h"
#include "rtl/exceptions.h"

using namespace marketdata;
using namespace mdtest;

namespace {

// Every getter null: what Free leaves, and what a failed binding must leave.
void ExpectAllFreed(const TReferenceTables& T, const char* Where) {
  // This getter returns a counted reference rather than a raw pointer, hence the get().
  EXPECT_EQ(T.SecSettleCodes().get(), nullptr) << Where;
  EXPECT_EQ(T.Securities(), nullptr) << Where;
  EXPECT_EQ(T.SecAccInt(), nullptr) << Where;
  EXPECT_EQ(T.Currencies(), nullptr) << Where;
  EXPECT_EQ(T.SysTimeTable(), nullptr) << Where;
  EXPECT_EQ(T.FirmsTable(), nullptr) << Where;
  EXPECT_EQ(T.UsersTable(), nullptr) << Where;
  EXPECT_EQ(T.TradeTimeTable(), nullptr) << Where;
  EXPECT_EQ(T.UniqueSecs(), nullptr) << Where;
  EXPECT_EQ(T.TrdAccTypes(), nullptr) << Where;
  EXPECT_EQ(T.SettleCodes(), nullptr) << Where;
}

TEST(ReferenceTables, OverASecondaryStoreAMissingOptionalTableGivesAnUnboundAccessor) {
  Store s;
  TReferenceTables tables;
  TReferenceTables::TBinding binding;
  binding.Secondary = true;
  binding.WithSecurities = false;
  binding.WithUniqueSecs = false;
  tables.Create(s.get(), binding);

  // Stops the test on null, because the next line dereferences the accessor. Callers of an
  // optional table can likewise ask Exists() instead of testing for null.
  ASSERT_NE(tables.Currencies(), nullptr);
  EXPECT_FALSE(tables.Currencies()->Exists());
  ASSERT_NE(tables.FirmsTable(), nullptr);
  EXPECT_FALSE(tables.FirmsTable()->Exists());
  ASSERT_NE(tables.TrdAccTypes(), nullptr);
  EXPECT_FALSE(tables.TrdAccTypes()->Exists());
  // Not asked for: no accessor at all.
  EXPECT_EQ(tables.Securities(), nullptr);
  EXPECT_EQ(tables.UniqueSecs(), nullptr);
  EXPECT_EQ(tables.SecSettleCodes().get(), nullptr);

  tables.Free();
  ExpectAllFreed(tables, "after Free");
}

TEST(ReferenceTables, AMissingRequiredTableRaisesAndLeavesEveryAccessorFreed) {
  struct Case {
    const char* name;
    bool secondary;
    bool withUniqueSecs;
  };
  // The main store requires the currencies; a secondary one asked for the
  // unique securities requires them after binding most of the others.
  const Case cases[] = {{"main store without CURRENCY", false, false},
                        {"secondary store without SECUNIQ", true, true}};
  for (const Case& c : cases) {
    Store s;
    TReferenceTables tables;
    // This first binding succeeds and leaves live accessors behind. Without it, the nulls checked
    // after the failure could simply be the initial state.
    TReferenceTables::TBinding first;
    first.Secondary = true;
    first.WithSecurities = false;
    first.WithUniqueSecs = false;
    tables.Create(s.get(), first);
    ASSERT_NE(tables.Currencies(), nullptr) << c.name;

    TReferenceTables::TBinding binding;
    binding.Secondary = c.secondary;
    binding.WithSecurities = false;
    binding.WithUniqueSecs = c.withUniqueSecs;
    // The same object is bound a second time, so the failure must clear the accessors of the
    // earlier binding as well as those made before the exception.
    EXPECT_THROW(tables.Create(s.get(), binding), rtl::Exception) << c.name;
    ExpectAllFreed(tables, c.name);
  }
}

}  // namespace
