// The board, security, settlement-date, asset, basket-asset and currency
// choosers on the simulated market's store without a connection: what each
// list offers, what each frame gathers and when the basket frame shows.

#include "elements/chooser_frames.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <cstdlib>

#include "controls/edit/lookup_combo.h"
#include "elements/order_entry_kit.h"
#include "foundation/tables/bit_masks.h"
#include "rtl/date_time.h"
#include "table/params.h"
#include "table/view.h"
#include "transactions/value_sets_test_kit.h"

namespace chooser_frames_test {

using namespace elements;
using transactions::dmEnter;

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

// Runs the frame's GatherParams on a fresh parameter set and reduces one entry to text, so a check
// can tell four outcomes apart: "absent" when the frame added no such name, "unassigned" for an
// empty variant, "null" for a null one, otherwise the value itself.
QString Gathered(transactions::TfrmBaseTransaction* Frame, const char* Name) {
  table::TVyxParams params;
  Frame->GatherParams(&params);
  if (!params.Find(S(Name))) return S("absent");
  const rtl::Variant value = params.Get(S(Name));
  return value.IsEmpty() ? S("unassigned") : value.IsNull() ? S("null") : value.ToString();
}

class ChooserFramesTest : public ::testing::Test, protected elementstest::OrderEntryTest {
protected:
  void AddSecurity(const char* Board, const char* Code, const char* Name) {
    elementstest::AddStoreRow(Session.Table(S("SECURITIES")),
                              {{"SECBOARD", S(Board)}, {"SECCODE", S(Code)}, {"SHORTNAME", S(Name)}});
  }
};

// SECUNIQ holds a security once whatever its boards; SECURITIES once per board.
TEST_F(ChooserFramesTest, SecBoardListsUniqueSecuritiesOrThoseOfOneBoard) {
  // The test fills SECUNIQ and SECURITIES separately, since no code here derives one from the
  // other. SIMA stands once in the first and twice in the second, which lets the result show which
  // table a list came from.
  table::TVyxTable* uniq = EnsureTable("SECUNIQ", {"SECCODE", "SHORTNAME"}, "SECCODE");
  elementstest::AddStoreRow(uniq, {{"SECCODE", S("SIMA")}, {"SHORTNAME", S("Alpha")}});
  elementstest::AddStoreRow(uniq, {{"SECCODE", S("SIMB")}, {"SHORTNAME", S("Bravo")}});
  AddSecurity("SMST", "SIMA", "Alpha");
  AddSecurity("SMNG", "SIMA", "Alpha");
  AddSecurity("SMST", "SIMB", "Bravo");
  struct Case {
    rtl::Variant Board;
    const char* Listed;
  };
  // A null board means all boards and reads the unique securities, while an unassigned variant
  // means no board was given and lists nothing. SMNG drops SIMB, which has a row on SMST only.
  const Case cases[] = {{rtl::Variant::Null(), "SIMA,SIMB"},
                        {rtl::Variant(S("SMST")), "SIMA,SIMB"},
                        {rtl::Variant(S("SMNG")), "SIMA"},
                        {rtl::Variant(), ""}};
  for (const Case& c : cases) {
    auto* frame = OpenFrame<TfrmTransElemSecBoard>();
    frame->SetBoardID(c.Board);
    EXPECT_EQ(vstest::Column(frame->lcSec->ListSource(), "SECCODE"), S(c.Listed)) << c.Board.ToString().toStdString();
    // Counts the letter A as a check on duplicates: "SIMA,SIMB" has one, and a second SIMA row
    // would make it two.
    EXPECT_EQ(vstest::Column(frame->lcSec->ListSource(), "SECCODE").count(u'A'), QString(S(c.Listed)).count(u'A'));
  }
}

// Setting the value the frame holds, null or a board, builds nothing again.
TEST_F(ChooserFramesTest, SecBoardSameValueDoesNotRebuild) {
  auto* frame = OpenFrame<TfrmTransElemSecBoard>();
  // Taken after opening, so only the builds that SetBoardID causes are measured. The null set next
  // must not build, which means a newly opened frame already holds null.
  const int built = frame->BuildCount();
  frame->SetBoardID(rtl::Variant::Null());
  EXPECT_EQ(frame->BuildCount(), built);
  frame->SetBoardID(S("SMST"));
  frame->SetBoardID(S("SMST"));
  // Two calls with SMST add one build, because the second finds the value already held. The
  // unassigned variant below differs from both null and SMST, so its first call builds again and
  // its second does not.
  EXPECT_EQ(frame->BuildCount(), built + 1);
  frame->SetBoardID(rtl::Variant());
  frame->SetBoardID(rtl::Variant());
  EXPECT_EQ(frame->BuildCount(), built + 2);
  // With no security chosen the frame refuses the input, yet it still gathers SECCODE, as an
  // unassigned value and not as a missing one.
  frame->lcSec->SetKeyValue(rtl::Variant());
  EXPECT_FALSE(frame->InputAccepted());
  EXPECT_EQ(Gathered(frame, "SECCODE"), S("unassigned"));
}

// Every mask must match the board's first order-method word; none lists all.
TEST_F(ChooserFramesTest, BoardListFollowsTheOrderMethodMasks) {
  AddBoard("XA", 0x10);
  AddBoard("XB", 0x14);
  AddBoard("XC", 0x04);
  AddBoard("XD", 0x01);
  struct Case {
    std::vector<std::pair<int64_t, foundation::TMaskMode>> Masks;
    const char* Listed;
  };
  // In the first case XA (0x10) passes both masks. XB (0x14) has 0x10 but also the forbidden 0x4,
  // and XC and XD lack 0x10. In the second case 0x14 needs both of its bits, so XA and XC, with
  // one each, fail and XB alone remains.
  const Case cases[] = {
      {{{0x10, foundation::mmAnyBitSet}, {0x4, foundation::mmNoneBitSet}}, "XA"},
      {{{0x14, foundation::mmAllBitsSet}}, "XB"},
      {{}, "XA,XB,XC,XD"},
  };
  for (const Case& c : cases) {
    auto* frame = OpenFrame<TfrmTransElemBoard>();
    for (const auto& [flags, mode] : c.Masks) frame->OrderMethods()->Add(flags, mode);
    QStringList listed = vstest::Column(frame->lcBoard->ListSource(), "BOARDID").split(u',');
    // Only the boards this test added begin with X. Dropping the rest keeps the result independent
    // of other boards in the store, and sorting keeps it independent of the list's order.
    listed.erase(std::remove_if(listed.begin(), listed.end(), [](const QString& B) { return !B.startsWith(u'X'); }),
                 listed.end());
    listed.sort();
    EXPECT_EQ(listed.join(u','), S(c.Listed)) << c.Masks.size();
  }
}

// The simulated market's boards: only the negotiated-deals board has bit 2.
TEST_F(ChooserFramesTest, BoardMaskOnTheSimulatedBoards) {
  // 262148 is 262144 + 4, so bit 2 is set. 16917411 and 140195 both leave 3 when divided by 8, so
  // they have bits 0 and 1 but not bit 2, and the mask 0x4 rejects them.
  AddBoard("SMST", 16917411);
  AddBoard("SMBD", 140195);
  AddBoard("SMNG", 262148);
  auto* frame = OpenFrame<TfrmTransElemBoard>();
  frame->OrderMethods()->Add(0x4, foundation::mmAnyBitSet);
  EXPECT_EQ(vstest::Column(frame->lcBoard->ListSource(), "BOARDID"), S("SMNG"));
}

// Without a REPO frame: the code's date, and for a swap the security's too.
TEST_F(ChooserFramesTest, SettleDateLineOfTheChosenCode) {
  // d1 belongs to the settlement code and d2 to the security. They differ, so a line built from
  // the wrong one, or with the two swapped, fails the check.
  const rtl::TDateTime d1 = rtl::EncodeDate(2026, 3, 4), d2 = rtl::EncodeDate(2026, 3, 11);
  elementstest::AddStoreRow(Session.Table(S("SETTLECODES")), {{"SETTLECODE", S("T0")},
                                                              {"SETTLEDATE", rtl::Variant::FromDate(d1)},
                                                              {"TRANSFERSONLY", S("N")}});
  table::TVyxRecord* sec = elementstest::AddStoreRow(
      Session.Table(S("SECURITIES")),
      {{"SECBOARD", S("SMST")}, {"SECCODE", S("SWAP1")}, {"SHORTNAME", S("Swap")}, {"SETTLEDATE1", rtl::Variant::FromDate(d2)}});
  struct Case {
    char16_t Type;
    bool Security;
    const char* Code;
    QString Line;
  };
  // The security's date counts only for type W with a code chosen. With type '?' the line is the
  // same with or without a security, and with W but no code it stays empty although the security
  // has a date.
  const Case cases[] = {{u'?', false, nullptr, QString()},
                        {u'?', false, "T0", S("Settlement date: ") + rtl::DateToStr(d1)},
                        {u'?', true, "T0", S("Settlement date: ") + rtl::DateToStr(d1)},
                        {u'W', true, "T0", S("Settl. date: ") + rtl::DateToStr(d1) + S(" / ") + rtl::DateToStr(d2)},
                        {u'W', true, nullptr, QString()}};
  for (const Case& c : cases) {
    // Set before the frame opens and before the security arrives, so the case's type is in place
    // whichever of these steps asks the host for it.
    Host.InstrumentType = c.Type;
    auto* frame = OpenFrame<TfrmTransElemSettleCodeA>();
    if (c.Security) Dialog->SecurityChanged(sec);
    frame->lcSettleCode->SetKeyValue(c.Code ? rtl::Variant(S(c.Code)) : rtl::Variant());
    frame->UpdateSettleDate();
    EXPECT_EQ(frame->SettleDate->text(), c.Line) << char(c.Type) << c.Security << (c.Code ? c.Code : "-");
    // Pictures are written only when the environment variable exists, whatever its value. An
    // ordinary run leaves the docs folder untouched.
    if (c.Type == u'W' && c.Code && std::getenv("VYX_SCREENSHOTS")) {
      const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
      QDir().mkpath(folder);
      EXPECT_TRUE(frame->grab().save(folder + QStringLiteral("/settle_code_swap_line.png")));
    }
  }
  Host.InstrumentType = u'?';
}

// The basket frame is offered only for a buy with a pool while enabled.
TEST_F(ChooserFramesTest, PoolAssetsOnlyForABuyWithAPool) {
  // The pool GCPOOL1 holds SIMA and SIMB, as in the market; P2 holds SIMC.
  table::TVyxTable* pool = EnsureTable("GCPOOLASSET", {"GCPOOLID", "ASSET"}, nullptr);
  // The rows go in as SIMB, then SIMA, while the check below expects "SIMA,SIMB", so insertion
  // order alone cannot satisfy it. The P2 row shows that other pools are filtered out.
  elementstest::AddStoreRow(pool, {{"GCPOOLID", S("GCPOOL1")}, {"ASSET", S("SIMB")}});
  elementstest::AddStoreRow(pool, {{"GCPOOLID", S("P2")}, {"ASSET", S("SIMC")}});
  elementstest::AddStoreRow(pool, {{"GCPOOLID", S("GCPOOL1")}, {"ASSET", S("SIMA")}});
  struct Case {
    char16_t Direction;
    const char* Pool;
    bool Enabled;
    bool Shown;
  };
  // The first case meets all the conditions, and each later one breaks exactly one of them: the
  // direction, the pool, then the enabled state.
  const Case cases[] = {{u'B', "GCPOOL1", true, true},
                        {u'S', "GCPOOL1", true, false},
                        {u'B', "", true, false},
                        {u'B', "GCPOOL1", false, false}};
  for (const Case& c : cases) {
    auto* frame = OpenFrame<TfrmTransElemPoolAssets>();
    frame->SetPoolID(S(c.Pool));
    frame->BuySellChanged(c.Direction);
    frame->SetFrameEnabled(c.Enabled);
    frame->UpdateEnabledState(c.Enabled);
    frame->lcPoolAssets->SetKeyValue(S("SIMA"));
    EXPECT_EQ(!frame->isHidden(), c.Shown) << c.Pool << c.Enabled;
    // SIMA is set as the key in every case, even while the frame is hidden. A hidden frame must
    // still leave LSECCODE out of the parameters altogether.
    EXPECT_EQ(Gathered(frame, "LSECCODE"), S(c.Shown ? "SIMA" : "absent")) << c.Pool << c.Enabled;
    frame->lcPoolAssets->SetKeyValue(rtl::Variant());
    // An empty choice blocks the input only while the frame is shown. A hidden frame must accept
    // it, or the user would be held up by a field that cannot be seen.
    EXPECT_EQ(frame->InputAccepted(), !c.Shown) << c.Pool << c.Enabled;
    // The list depends on the pool alone: it still holds SIMA and SIMB for a sell and for a
    // disabled frame, and is empty only without a pool.
    EXPECT_EQ(vstest::Column(frame->lcPoolAssets->ListSource(), "ASSET"), S(*c.Pool ? "SIMA,SIMB" : ""));
    if (c.Shown && std::getenv("VYX_SCREENSHOTS")) {
      frame->lcPoolAssets->SetKeyValue(S("SIMB"));
      const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
      QDir().mkpath(folder);
      EXPECT_TRUE(frame->grab().save(folder + QStringLiteral("/basket_assets.png")));
    }
  }
}

// The currency code is always sent, unassigned when none is chosen.
TEST_F(ChooserFramesTest, CurrencyAlwaysAddsTheCode) {
  table::TVyxTable* codes = Session.Table(S("ENUM_CURRCODE"));
  auto* frame = OpenFrame<TfrmTransElemCurrency>();
  // Guards the rest of the test: an empty table would let the count comparison pass with nothing
  // listed, and the record at index 0 is read below.
  ASSERT_GT(codes->Records()->Count(), 0);
  EXPECT_EQ(frame->lcCurrency->ListSource()->Records()->Count(), codes->Records()->Count());
  const QString someCode = codes->Records()->GetRecord(0)->GetDataN(S("ID")).ToString();
  EXPECT_EQ(Gathered(frame, "CURRCODE"), S("unassigned"));
  EXPECT_FALSE(frame->InputAccepted());
  frame->lcCurrency->SetKeyValue(someCode);
  EXPECT_EQ(Gathered(frame, "CURRCODE"), someCode);
  // The codes must come from the table already in the store, so opening and using the frame may
  // not ask the facade to load it.
  for (const auto& load : Session.facade.Loads) EXPECT_NE(load.Table, S("ENUM_CURRCODE"));
}

}  // namespace
}  // namespace chooser_frames_test
