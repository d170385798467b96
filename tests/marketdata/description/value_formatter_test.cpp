// Value formatters rewrite a transaction parameter's text only through their
// event.
#include "marketdata/description/value_formatter.h"

#include <gtest/gtest.h>

#include "vyx_test.h"

using namespace marketdata;

namespace {

// The text is passed by reference. Without an event FormatValue leaves it as it was; with one, the
// handler's assignment replaces it.
TEST(ValueFormatter, TheEventMayRewriteTheTextWithoutOneItStays) {
  TZarelMessage* seenMessage = nullptr;
  int seenDecimals = -1;
  auto upper = CreateValueFormatter([&](TZarelMessage* Sender, TZarelField*, const rtl::Variant& Value, int Decimals,
                                        const table::TVyxParams*, QString& Text) {
    seenMessage = Sender;
    seenDecimals = Decimals;
    // Built from Value and not from the incoming Text, so "XYZ" proves that the value reached the
    // event.
    Text = Value.ToString().toUpper();
  });
  auto idle = CreateValueFormatter(nullptr);
  TZarelMessage transaction(false);
  QString text = QStringLiteral("abc");
  // Runs before upper on the same string, so "abc" shows that idle changed nothing.
  idle->FormatValue(&transaction, nullptr, rtl::Variant(QStringLiteral("xyz")), 2, nullptr, text);
  EXPECT_EQ(text, "abc");
  upper->FormatValue(&transaction, nullptr, rtl::Variant(QStringLiteral("xyz")), 2, nullptr, text);
  EXPECT_EQ(text, "XYZ");
  EXPECT_EQ(seenMessage, &transaction);
  EXPECT_EQ(seenDecimals, 2);
}

}  // namespace
