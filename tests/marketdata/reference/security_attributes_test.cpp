/*
 * Exercises the list of security attributes, from building a fixed-width key to looking entries up
 * through TZarelIface. MakeSecurityKey produces the blank-padded key by which the list sorts and
 * searches, ignoring case. Add also maintains a second list keyed by the code alone, and the
 * interface reads both lists through a pointer to the same object.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "marketdata/description/iface.h"
#include "marketdata/reference/security_attributes.h"

namespace security_attributes_test {

using namespace marketdata;

namespace {

// Initialize comes first because it sets defaults that would otherwise overwrite the two fields.
TZarelSecurityProps Props(int Decimals, int LotDivider = 1) {
  TZarelSecurityProps p;
  p.Initialize();
  p.Decimals = Decimals;
  p.LotDivider = LotDivider;
  return p;
}

// Compares the key as raw bytes, so padding and cut-off are checked along with the text.
std::string Key(const TZarelSecurity& S) { return std::string(reinterpret_cast<const char*>(&S), sizeof S); }

}  // namespace

TEST(SecurityAttributes, KeyIsBlankPaddedAndCut) {
  const TZarelSecurity key = MakeSecurityKey(QStringLiteral("TQBRX"), QString::fromUtf8("SBERБ1234567890"));
  // The board is cut to 4 characters and the code to 12, so "SBERБ1234567890" loses "890"; four
  // more blanks end the key. \xC1 is the single Windows-1251 byte for the Cyrillic letter. The
  // literal is split there because the digits after it would otherwise be read as part of the hex
  // escape.
  EXPECT_EQ(Key(key), "TQBRSBER\xC1" "1234567    ");
  EXPECT_EQ(Key(MakeSecurityKey(QString(), QStringLiteral("A"))), "    A               ");
}

TEST(SecurityAttributes, AddKeepsTheFirstEntryAndSortsWithoutCase) {
  TSecurityAttributeList list;
  const TZarelSecurity b = MakeSecurityKey(QStringLiteral("TQBR"), QStringLiteral("SBER"));
  const TZarelSecurity a = MakeSecurityKey(QStringLiteral("EQBR"), QStringLiteral("sber"));
  const TZarelSecurity c = MakeSecurityKey(QStringLiteral("TQBR"), QStringLiteral("AFLT"));
  // The returned pointer must stay valid while later entries are inserted before it; it is
  // compared again at index 2.
  PSecurityAttributes first = list.Add(&b, Props(2));
  EXPECT_EQ(list.Add(&b, Props(4)), first);
  EXPECT_EQ(first->Props.Decimals, 2);  // an existing entry is kept as it is
  list.Add(&a, Props(3));
  list.Add(&c, Props(1, 10));
  ASSERT_EQ(list.Count(), 3);
  // The length is passed explicitly because the board fills its four characters and leaves no room
  // for a terminator.
  EXPECT_EQ(std::string(list.Get(0)->Security.SecBoard, 4), "EQBR");
  EXPECT_EQ(std::string(list.Get(1)->Security.SecCode, 4), "AFLT");
  EXPECT_EQ(list.Get(2), first);
  // One code-only entry per code, case ignored: the first added.
  ASSERT_EQ(list.SecUniqCount(), 2);
  // "SBER" with 2 decimals was added before "sber" with 3, so the shared code keeps 2.
  EXPECT_EQ(list.GetSecUniq(1)->Props.Decimals, 2);
  EXPECT_NE(list.GetSecUniq(1), first);  // a separate copy

  int index = -1;
  const TZarelSecurity lower = MakeSecurityKey(QStringLiteral("tqbr"), QStringLiteral("sber"));
  // 16 is the number of key bytes compared: 4 for the board and 12 for the code.
  EXPECT_TRUE(list.Find(&lower, 16, index));
  EXPECT_EQ(index, 2);
  const TZarelSecurity missing = MakeSecurityKey(QStringLiteral("TQBR"), QStringLiteral("GAZP"));
  // GAZP sorts after AFLT at 1 and before SBER at 2, so a failed search still reports a usable
  // insert position.
  EXPECT_FALSE(list.Find(&missing, 16, index));
  EXPECT_EQ(index, 2);  // where it would go
  EXPECT_TRUE(list.FindSecUniq(&lower, index));
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.SecUniqCount(), 0);
}

TEST(SecurityAttributes, MinStepDecimalsDropTrailingZeros) {
  struct Case { table::TFixed step; int expect; };
  // Each step is a value and a scale: {500, 4} is 0.0500, which needs 2 decimals once the zeros
  // are dropped. Zero and whole steps such as {10, 0} need none, and the sign is ignored, so {-5,
  // 3} gives 3.
  const Case cases[] = {{{500, 4}, 2}, {{1, 2}, 2}, {{0, 3}, 0}, {{10, 0}, 0}, {{25, 1}, 1}, {{-5, 3}, 3}};
  for (const auto& c : cases) {
    TZarelSecurityProps p;
    p.Initialize();
    EXPECT_EQ(p.LotDivider, 1);
    p.SetMinStep(c.step);
    EXPECT_EQ(p.MinStepDecimals, c.expect) << c.step.Value << "/" << c.step.Scale;
  }
}

TEST(SecurityAttributes, InterfaceLooksUpByBoardAndCodeOrCodeAlone) {
  TSecurityAttributeList list;
  TZarelIface iface(nullptr, nullptr, &list, {});
  const TZarelSecurity s = MakeSecurityKey(QStringLiteral("TQBR"), QStringLiteral("SBER"));
  // Added after the interface was built, so the lookups below show that it reads the live list.
  list.Add(&s, Props(2));
  ASSERT_NE(iface.GetSecurityAttributes(QStringLiteral("TQBR"), QStringLiteral("sber")), nullptr);
  EXPECT_EQ(iface.GetSecurityAttributes(QStringLiteral("TQBR"), QStringLiteral("sber"))->Props.Decimals, 2);
  // A known code on another board is not found; the lookup does not fall back to the code-only
  // list.
  EXPECT_EQ(iface.GetSecurityAttributes(QStringLiteral("EQBR"), QStringLiteral("SBER")), nullptr);
  ASSERT_NE(iface.GetSecUniqAttributes(QStringLiteral("SBER")), nullptr);
  EXPECT_EQ(iface.GetSecUniqAttributes(QStringLiteral("GAZP")), nullptr);
  // Without a list, a lookup returns null instead of failing.
  TZarelIface none(nullptr, nullptr, nullptr, {});
  EXPECT_EQ(none.GetSecurityAttributes(QStringLiteral("TQBR"), QStringLiteral("SBER")), nullptr);
}

}  // namespace security_attributes_test
