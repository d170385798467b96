/*
 * Checks which columns order and describe a firm, depending on whether names lead and whether the
 * short code replaces the id. FIRMNAME gives way to FIRMNAMEFULL where the table has that column.
 */
#include "marketdata/valuesets/firm_fields.h"

#include <gtest/gtest.h>

#include "table/table.h"
#include "table/table_column_list.h"

using namespace marketdata;

TEST(FirmFields, FollowTheProfileAndTheFullNameWhenTheMarketHasIt) {
  table::VyxPtr<table::TVyxStore> store(new table::TVyxStore(QStringLiteral("FIRMFIELDS")));
  table::TVyxTable* plain = store->Tables()->Add(QStringLiteral("FIRMS"));
  for (const char* c : {"FIRMID", "FIRMCODE", "FIRMNAME"}) plain->Columns()->Add(QLatin1String(c), table::dtAnsiString);
  table::TVyxTable* full = store->Tables()->Add(QStringLiteral("FIRMS2"));
  for (const char* c : {"FIRMID", "FIRMCODE", "FIRMNAME", "FIRMNAMEFULL"})
    full->Columns()->Add(QLatin1String(c), table::dtAnsiString);
  // The ordering column is also the first of the listed fields. With both flags set, the plain
  // table orders by FIRMNAME and lists FIRMNAME;FIRMCODE, and the fuller one swaps in FIRMNAMEFULL
  // in both places.
  struct Case {
    bool Names;
    bool Short;
    const char* Order;
    const char* Fields;
    const char* FullOrder;
    const char* FullFields;
  };
  const Case cases[] = {
      {false, false, "FIRMID", "FIRMID;FIRMNAME", "FIRMID", "FIRMID;FIRMNAMEFULL"},
      {false, true, "FIRMCODE", "FIRMCODE;FIRMNAME", "FIRMCODE", "FIRMCODE;FIRMNAMEFULL"},
      {true, false, "FIRMNAME", "FIRMNAME;FIRMID", "FIRMNAMEFULL", "FIRMNAMEFULL;FIRMID"},
      {true, true, "FIRMNAME", "FIRMNAME;FIRMCODE", "FIRMNAMEFULL", "FIRMNAMEFULL;FIRMCODE"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FirmOrder(c.Names, c.Short, plain), QLatin1String(c.Order));
    EXPECT_EQ(FirmFields(c.Names, c.Short, plain), QLatin1String(c.Fields));
    EXPECT_EQ(FirmOrder(c.Names, c.Short, full), QLatin1String(c.FullOrder));
    EXPECT_EQ(FirmFields(c.Names, c.Short, full), QLatin1String(c.FullFields));
    // No table at all is treated like one without the full name.
    EXPECT_EQ(FirmOrder(c.Names, c.Short, nullptr), QLatin1String(c.Order));
  }
  // The name is matched without regard to case, and the comma and FIRMID pass through unchanged.
  EXPECT_EQ(WithFullFirmName(QStringLiteral("firmName,FIRMID"), full), QStringLiteral("FIRMNAMEFULL,FIRMID"));
}
