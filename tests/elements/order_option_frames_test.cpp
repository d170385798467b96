// The order-option frames on a trading-engine dialog without a connection:
// which choices the board's order methods, the order type and the market
// allow, where the check goes when its button is disabled, and the letter
// each frame gathers; the market-maker statistics, the provision box and the
// single-limit check box.
#include "elements/order_option_frames.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "elements/order_entry_kit.h"
#include "connection/logon_test_setup.h"
#include "foundation/rights/access_manager.h"
#include "marketdata/description/iface.h"
#include "table/params.h"
#include "transactions/engine_test_dialog.h"
#include "transactions/frame_routines.h"
#include "transactions/value_sets_test_kit.h"

namespace order_option_frames_test {

using namespace elements;
using transactions::dmEdit;
using transactions::dmEnter;
using transactions::dmPacket;

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

// "1" or "0" per radio button of Group, by whether it is enabled.
QString EnabledMask(const QWidget* Group) {
  // The mask follows the order in which the group holds its buttons, so a position stands for one
  // choice: "1010" means that the first and third can be picked. Buttons nested deeper are left
  // out.
  QString mask;
  for (const QRadioButton* b : Group->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
    mask += b->isEnabled() ? u'1' : u'0';
  return mask;
}

std::unique_ptr<table::TVyxParams> Params(std::initializer_list<std::pair<const char*, const char*>> Values) {
  auto p = std::make_unique<table::TVyxParams>();
  for (const auto& [name, value] : Values) p->Put(S(name), S(value));
  return p;
}

// A fresh collection per call keeps earlier results out. "absent" marks a parameter the frame did
// not put, which is not the same as a blank " " that it sent.
QString Gathered(transactions::TfrmBaseTransaction* Frame, const char* Name) {
  table::TVyxParams params;
  Frame->GatherParams(&params);
  return params.Find(S(Name)) ? params.Get(S(Name)).ToString() : S("absent");
}

const table::TVyxMarketTypes kEquities{table::mktEquities};
const table::TVyxMarketTypes kCurrency{table::mktCurrency};

class OrderOptionsTest : public ::testing::Test, protected elementstest::OrderEntryTest {
protected:
  // OpenOn changes the interface's market type for each case, so the value found at the start is
  // kept and put back at the end.
  void SetUp() override { saved = Session.iface->MarketType(); }
  void TearDown() override { Session.iface->SetMarketType(saved); }

  // A dialog on a board with Methods showing Shown, with the frames Make places.
  void OpenOn(uint32_t Methods, uint32_t Methods2, table::TVyxMarketTypes Markets,
              std::function<void(elementstest::FramesDialog*)> Make, table::TVyxParams* Shown,
              transactions::TDialogMode Mode = dmEnter) {
    Session.iface->SetMarketType(Markets);
    // Earlier boards stay in the store, so a counter gives each call its own BOARDID: "B1", "B2"
    // and so on.
    table::TVyxRecord* board = AddBoard(("B" + std::to_string(++boards)).c_str(), Methods, Methods2);
    // Open restores an empty set first. The board then has to be announced before Shown is
    // restored, because a shown letter is kept or replaced according to the choices this board
    // allows.
    Open(Mode, std::move(Make));
    Dialog->BoardChanged(board);
    Dialog->RestoreParams(Shown);
  }
  template <class T>
  T* Frame() const {
    // Null when the dialog has no such frame; the pointer lives as long as the dialog, which the
    // next OpenOn destroys.
    return Dialog->findChild<T*>();
  }

  table::TVyxMarketTypes saved;
  int boards = 0;
};

// The remainder choices by the order methods, the order type and the market;
// a shown letter whose button is disabled gives way to the first enabled one.
TEST_F(OrderOptionsTest, RemainderChoicesFollowTheBoardTheOrderTypeAndTheMarket) {
  struct Case {
    uint32_t methods, methods2;
    table::TVyxMarketTypes markets;
    bool showBOC;
    const char* mktLimit;
    const char* shown;  // IMMCANCEL
    const char* enabled;
    const char* gathered;
  };
  // Bits 0x1 and 0x2 are the market and limit order types. Including both keeps either type
  // allowed while the mask is nonzero, so the other bits alone decide the remainder.
  const uint32_t lm = 0x3;
  // Zero methods restrict nothing, so the type and the market decide: a market order loses the
  // second and fourth choice, and on the currency market type "W" loses the first. With nonzero
  // methods, 0x2000 allows the first choice, 0x200 and 0x20 together the next two, and the value 1
  // in methods2 the fourth. So in the fifth case a shown "B" finds its button disabled and becomes
  // " ".
  const Case cases[] = {
      {0, 0, kEquities, true, "L", "B", "1111", "B"},
      {0, 0, kEquities, true, "L", " ", "1111", " "},
      {0, 0, kEquities, true, "M", "W", "1010", " "},
      {0, 0, kEquities, true, "M", "N", "1010", "N"},
      {lm | 0x2000 | 0x200 | 0x20, 0, kEquities, true, "L", "B", "1110", " "},
      {lm | 0x2000 | 0x200 | 0x20, 1, kEquities, true, "L", "B", "1111", "B"},
      {lm | 0x200 | 0x20, 0, kEquities, true, "L", "", "0110", "W"},
      {lm | 0x2000, 0, kEquities, true, "L", "N", "1000", " "},
      {0, 0, kCurrency, true, "W", "", "0111", "W"},
      {0, 0, kEquities, true, "W", "", "1111", " "},
      {0, 0, kCurrency, true, "L", " ", "1111", " "},
      // without the book-or-cancel choice "B" is no letter of the group
      {0, 0, kEquities, false, "L", "B", "111", " "},
      {0, 0, kEquities, false, "M", "N", "101", "N"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mktLimit) + " '" + c.shown + "' methods " + std::to_string(c.methods) +
                 (c.showBOC ? " BOC" : ""));
    auto shown = Params({{"MKTLIMIT", c.mktLimit}, {"IMMCANCEL", c.shown}});
    OpenOn(c.methods, c.methods2, c.markets,
           [&c](elementstest::FramesDialog* D) {
             new TfrmTransElemMktLimitVWAP(D);
             auto* remainder = new TfrmTransElemImmCancel(D);
             remainder->move(0, 100);
             // The fourth button has to exist before the parameters are restored, or a shown "B"
             // would have nothing to tick.
             remainder->SetShowBOC(c.showBOC);
           },
           shown.get());
    auto* frame = Frame<TfrmTransElemImmCancel>();
    EXPECT_EQ(EnabledMask(frame->ImmCancel), S(c.enabled));
    EXPECT_EQ(Gathered(frame, "IMMCANCEL"), S(c.gathered));
    EXPECT_EQ(frame->ImmCancel->height(), c.showBOC ? 90 : 74);
    // OptionBookCancel is null without the choice, so code that uses it must test it first.
    EXPECT_EQ(frame->OptionBookCancel != nullptr, c.showBOC);
  }
}

// Switching to a market order moves the check off "Withdraw" to the next
// choice the order may have; the frame's own switches disable a choice too.
TEST_F(OrderOptionsTest, TheRemainderCheckMovesOffAChoiceThatBecomesDisabled) {
  auto shown = Params({{"MKTLIMIT", "L"}, {"IMMCANCEL", "W"}});
  OpenOn(0, 0, kEquities,
         [](elementstest::FramesDialog* D) {
           new transactions::TfrmTransElemMktLimit(D);
           auto* remainder = new TfrmTransElemImmCancel(D);
           remainder->move(0, 100);
           remainder->SetShowBOC(true);
         },
         shown.get());
  auto* frame = Frame<TfrmTransElemImmCancel>();
  auto* type = Frame<transactions::TfrmTransElemMktLimit>();
  ASSERT_TRUE(frame->OptionWithdraw->isChecked());
  // The market type disables the second and fourth choices. The check moves on to the next enabled
  // button after "Withdraw", not back to the first one, although that is enabled too; a shown
  // letter goes to the first.
  type->OptionMarket->click();
  EXPECT_EQ(EnabledMask(frame->ImmCancel), S("1010"));
  EXPECT_TRUE(frame->OptionImmCancel->isChecked());
  type->OptionLimit->click();
  // The queue choice is ticked before it is disabled, so there is a check to move; it lands on
  // "Withdraw", which the return to a limit order has enabled again.
  frame->OptionQueue->click();
  frame->SetKeepRemainderEnabled(false);
  EXPECT_FALSE(frame->OptionQueue->isEnabled());
  EXPECT_EQ(Gathered(frame, "IMMCANCEL"), S("W"));
  // In edit mode the frame is disabled and keeps what it shows.
  auto edited = Params({{"MKTLIMIT", "M"}, {"IMMCANCEL", "W"}, {"ORDERNO", "5"}});
  // The disabled frame still gathers, so an edit sends back the "W" it was shown.
  OpenOn(0, 0, kEquities, [](elementstest::FramesDialog* D) { new TfrmTransElemImmCancel(D); }, edited.get(), dmEdit);
  EXPECT_FALSE(Frame<TfrmTransElemImmCancel>()->isEnabled());
  EXPECT_EQ(Gathered(Frame<TfrmTransElemImmCancel>(), "IMMCANCEL"), S("W"));
}

TEST_F(OrderOptionsTest, PriceModeChoicesFollowTheBoardTheOrderTypeAndTheMarket) {
  struct Case {
    uint32_t methods;
    table::TVyxMarketTypes markets;
    const char* mktLimit;  // nullptr: no order-type frame
    const char* shown;
    const char* enabled;
    const char* gathered;
  };
  // Bit 0x100 leaves just the first choice, "S", and 0x80 just the second, "O". The second is also
  // closed to a market order, and to type "W" on the currency market but not on equities; without
  // an order-type frame nothing closes it there. An unknown letter such as "X" gives "S".
  const Case cases[] = {
      {0, kEquities, "L", "O", "11", "O"},
      {0, kEquities, "M", "O", "10", "S"},
      {0, kEquities, "W", "O", "11", "O"},
      {0, kCurrency, "W", "O", "10", "S"},
      {0x3 | 0x100, kEquities, "L", "", "10", "S"},
      {0x3 | 0x80, kEquities, "L", "", "01", "O"},
      {0x3 | 0x80, kEquities, "L", "S", "01", "O"},
      {0, kCurrency, nullptr, "O", "11", "O"},
      {0, kEquities, "L", "X", "11", "S"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mktLimit ? c.mktLimit : "no type") + " '" + c.shown + "' " + std::to_string(c.methods));
    // Without an order-type frame MKTLIMIT is left out as well, so the price mode has no order
    // type to go by.
    auto shown = c.mktLimit ? Params({{"MKTLIMIT", c.mktLimit}, {"SPLITFLAG", c.shown}}) : Params({{"SPLITFLAG", c.shown}});
    const bool withType = c.mktLimit != nullptr;
    OpenOn(c.methods, 0, c.markets,
           [withType](elementstest::FramesDialog* D) {
             if (withType) new TfrmTransElemMktLimitVWAP(D);
             (new TfrmTransElemSplitFlag(D))->move(0, 100);
           },
           shown.get());
    auto* frame = Frame<TfrmTransElemSplitFlag>();
    EXPECT_EQ(EnabledMask(frame->Split), S(c.enabled));
    EXPECT_EQ(Gathered(frame, "SPLITFLAG"), S(c.gathered));
  }
}

// The weighted-average order type needs its board bit and the frame's switch;
// a repeated "W" on a board without it shows a limit order, never a market one.
TEST_F(OrderOptionsTest, WeightedAverageOrderTypeNeedsItsBoardBit) {
  struct Case {
    uint32_t methods;
    bool vwapEnabled;
    const char* shown;
    const char* enabled;
    const char* gathered;
  };
  // The mask reads limit, market, weighted average. Bit 0x2 opens the first, 0x1 the second and
  // 0x1000000 the third; zero methods open all three, and the frame's switch can still close the
  // third. A shown "W" that is closed goes to the first enabled type: "L" with 0x3, but "M" with
  // 0x1, where the market type is the only one left.
  const Case cases[] = {
      {0, true, "W", "111", "W"},
      {0x1000003, true, "W", "111", "W"},
      {0x3, true, "W", "110", "L"},
      {0x1, true, "W", "010", "M"},
      {0, false, "W", "110", "L"},
      {0x3, true, "M", "110", "M"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.methods) + (c.vwapEnabled ? "" : " switched off"));
    auto shown = Params({{"MKTLIMIT", c.shown}});
    const bool vwap = c.vwapEnabled;
    OpenOn(c.methods, 0, kEquities,
           [vwap](elementstest::FramesDialog* D) { (new TfrmTransElemMktLimitVWAP(D))->SetVWAPEnabled(vwap); },
           shown.get());
    auto* frame = Frame<TfrmTransElemMktLimitVWAP>();
    EXPECT_EQ(EnabledMask(frame->MktLimit), S(c.enabled));
    EXPECT_EQ(Gathered(frame, "MKTLIMIT"), S(c.gathered));
  }
}

TEST_F(OrderOptionsTest, PriceLimitTypeFollowsTheOrderType) {
  auto shown = Params({{"MKTLIMIT", "W"}});
  OpenOn(0, 0, kEquities, [](elementstest::FramesDialog* D) { new TfrmTransElemMktLimitWLIM(D); }, shown.get());
  auto* frame = Frame<TfrmTransElemMktLimitWLIM>();
  // One letter is spread over two groups: "W" is shown as a limit order with the average price,
  // "L" is a limit order with the absolute one, and "M" does not use the second group.
  EXPECT_TRUE(frame->OptionLimit->isChecked());
  EXPECT_TRUE(frame->OptionAverage->isChecked());
  EXPECT_EQ(Gathered(frame, "MKTLIMIT"), S("W"));
  frame->OptionMarket->click();
  EXPECT_EQ(EnabledMask(frame->WLIM), S("00"));
  // The market type resets the price limit to absolute, so going back to a limit order below
  // gathers "L" and not the earlier "W".
  EXPECT_TRUE(frame->OptionAbsolute->isChecked());
  EXPECT_EQ(Gathered(frame, "MKTLIMIT"), S("M"));
  frame->OptionLimit->click();
  EXPECT_EQ(EnabledMask(frame->WLIM), S("11"));
  EXPECT_EQ(Gathered(frame, "MKTLIMIT"), S("L"));
  frame->SetWLIMEnabled(false);
  EXPECT_EQ(EnabledMask(frame->WLIM), S("00"));

  struct Case {
    uint32_t methods;
    const char* shown;
    const char* wlim;
    const char* gathered;
  };
  // The average price needs both bit 0x1000000 and a limit order. 0x1000001 has the bit but no
  // limit type, so "W" falls to "M" and the group stays disabled.
  const Case cases[] = {
      {0x3, "W", "00", "L"},
      {0x1000003, "W", "11", "W"},
      {0x1000003, "L", "11", "L"},
      {0x1000001, "W", "00", "M"},
  };
  for (const Case& c : cases) {
    auto p = Params({{"MKTLIMIT", c.shown}});
    OpenOn(c.methods, 0, kEquities, [](elementstest::FramesDialog* D) { new TfrmTransElemMktLimitWLIM(D); }, p.get());
    EXPECT_EQ(EnabledMask(Frame<TfrmTransElemMktLimitWLIM>()->WLIM), S(c.wlim)) << c.methods << c.shown;
    EXPECT_EQ(Gathered(Frame<TfrmTransElemMktLimitWLIM>(), "MKTLIMIT"), S(c.gathered)) << c.methods << c.shown;
  }
}

// Pictures for the documentation (taken when VYX_SCREENSHOTS is set): the
// remainder group with and without "Book or cancel" on a market order, and
// the price-limit type of a limit order.
TEST_F(OrderOptionsTest, Screenshots) {
  // GTEST_SKIP leaves the test here, so an ordinary run writes no files.
  if (std::getenv("VYX_SCREENSHOTS") == nullptr) GTEST_SKIP();
  const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
  QDir().mkpath(folder);
  for (bool boc : {true, false}) {
    auto shown = Params({{"MKTLIMIT", "M"}, {"IMMCANCEL", "N"}});
    // These methods allow all four remainder choices, so what the picture shows disabled is due to
    // the market order.
    OpenOn(0x3 | 0x2000 | 0x200 | 0x20, 1, kEquities,
           [boc](elementstest::FramesDialog* D) {
             new transactions::TfrmTransElemMktLimit(D);
             auto* remainder = new TfrmTransElemImmCancel(D);
             remainder->move(0, 70);
             remainder->SetShowBOC(boc);
           },
           shown.get());
    const QString name = boc ? S("/remainder_mode_boc.png") : S("/remainder_mode.png");
    EXPECT_TRUE(Frame<TfrmTransElemImmCancel>()->grab().save(folder + name));
  }
  auto average = Params({{"MKTLIMIT", "W"}});
  OpenOn(0x1000003, 0, kEquities, [](elementstest::FramesDialog* D) { new TfrmTransElemMktLimitWLIM(D); },
         average.get());
  EXPECT_TRUE(Frame<TfrmTransElemMktLimitWLIM>()->grab().save(folder + S("/price_limit_type.png")));
}

class MarketMakerTest : public OrderOptionsTest {
protected:
  void SetUp() override {
    OrderOptionsTest::SetUp();
    Stats = vstest::AddTable(Session.store.get(), "MM_STATS", {"FIRMID", "SECBOARD", "SECCODE", "UPDATETIME"}, nullptr);
    Ext = vstest::AddTable(Session.store.get(), "EXT_MMSTATS",
                           {"FIRMID", "SECBOARD", "SECCODE", "TRDACCID", "CLIENTCODE"}, nullptr);
    Sec = elementstest::AddStoreRow(Session.Table(S("SECURITIES")), {{"SECBOARD", S("SMST")}, {"SECCODE", S("SIMA")}});
  }
  // Opens a new dialog with the order type and remainder frames beside the box, because the
  // stabiliser order depends on both. The call destroys the previous dialog, so frame pointers
  // taken earlier are dead afterwards.
  TfrmTransElemMMOrder* OpenMM(transactions::TDialogMode Mode = dmEnter) {
    table::TVyxParams none;
    OpenOn(0, 0, kEquities,
           [](elementstest::FramesDialog* D) {
             new transactions::TfrmTransElemMktLimit(D);
             (new TfrmTransElemImmCancel(D))->move(0, 70);
             auto* mm = new TfrmTransElemMMOrder(D);
             mm->move(0, 170);
             mm->SetFirmID(S("MC01"));
             mm->SetAutoSetup(true);
           },
           &none, Mode);
    return Frame<TfrmTransElemMMOrder>();
  }

  table::TVyxTable* Stats = nullptr;
  table::TVyxTable* Ext = nullptr;
  table::TVyxRecord* Sec = nullptr;
};

// The box ticks by itself for a security the firm makes a market in: a
// confirmed statistics row (a time of update), or the firm's own obligation
// among the extended statistics (no account, no client).
TEST_F(MarketMakerTest, TheBoxTicksByItselfFromTheStatistics) {
  struct Case {
    const char* name;
    // The inner rows hold the values in column order: four for stats and five for ext, where the
    // last two are the account and client that must be null for the firm's own obligation.
    std::vector<std::vector<const char*>> stats, ext;
    bool autoSetup;
    bool ticked;
  };
  // The cases from "another firm" on change one thing each against the first: the firm, the board,
  // or the switch.
  const Case cases[] = {
      {"confirmed statistics", {{"MC01", "SMST", "SIMA", "10:00:00"}}, {}, true, true},
      {"unconfirmed statistics", {{"MC01", "SMST", "SIMA", nullptr}}, {}, true, false},
      {"unconfirmed, own obligation",
       {{"MC01", "SMST", "SIMA", nullptr}},
       {{"MC01", "SMST", "SIMA", nullptr, nullptr}},
       true,
       true},
      {"a client's obligation only", {}, {{"MC01", "SMST", "SIMA", "ACC1", nullptr}}, true, false},
      {"another firm", {{"MC02", "SMST", "SIMA", "10:00:00"}}, {}, true, false},
      {"another board", {{"MC01", "SMBD", "SIMA", "10:00:00"}}, {}, true, false},
      {"not asked to", {{"MC01", "SMST", "SIMA", "10:00:00"}}, {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The tables outlive the dialog, so rows of the previous case could otherwise tick the box in
    // this one.
    Stats->Clear();
    Ext->Clear();
    for (const auto& r : c.stats) vstest::AddRow(Stats, {r[0], r[1], r[2], r[3]});
    for (const auto& r : c.ext) vstest::AddRow(Ext, {r[0], r[1], r[2], r[3], r[4]});
    TfrmTransElemMMOrder* frame = OpenMM();
    // OpenMM switches the automatic tick on; the case's own setting has to be in force before
    // SecurityChanged, which does the ticking.
    frame->SetAutoSetup(c.autoSetup);
    Dialog->SecurityChanged(Sec);
    EXPECT_EQ(frame->MMOrder->isChecked(), c.ticked);
    EXPECT_EQ(Gathered(frame, "MMORDER"), S(c.ticked ? "M" : "absent"));
  }
  // A firm that may not send market-maker orders never has the box ticked.
  vstest::AddRow(Stats, {"MC01", "SMST", "SIMA", "10:00:00"});
  TfrmTransElemMMOrder* frame = OpenMM();
  Dialog->SecurityChanged(Sec);
  ASSERT_TRUE(frame->MMOrder->isChecked());
  frame->SetMMOrderEnabled(false);
  EXPECT_FALSE(frame->MMOrder->isChecked());
  EXPECT_FALSE(frame->MMOrder->isEnabled());
}

// A stabiliser order is a limit order that stays in the queue; the two
// flags exclude each other.
TEST_F(MarketMakerTest, StabiliserOrderNeedsALimitOrderPutIntoTheQueue) {
  TfrmTransElemMMOrder* frame = OpenMM();
  EXPECT_TRUE(frame->StabOrder->isHidden());
  frame->SetExtendedMode(true);
  EXPECT_FALSE(frame->StabOrder->isHidden());
  auto* type = Frame<transactions::TfrmTransElemMktLimit>();
  auto* remainder = Frame<TfrmTransElemImmCancel>();
  frame->StabOrder->click();
  EXPECT_EQ(Gathered(frame, "MMORDER"), S("S"));
  frame->MMOrder->click();
  EXPECT_FALSE(frame->StabOrder->isChecked());
  EXPECT_EQ(Gathered(frame, "MMORDER"), S("M"));
  frame->StabOrder->click();
  EXPECT_FALSE(frame->MMOrder->isChecked());
  // Choosing a market order both clears and disables the stabiliser box, so no MMORDER is sent.
  // Going back to a limit order enables it again, until "Withdraw" means that the order would not
  // stay in the queue.
  type->OptionMarket->click();
  EXPECT_FALSE(frame->StabOrder->isChecked());
  EXPECT_FALSE(frame->StabOrder->isEnabled());
  EXPECT_EQ(Gathered(frame, "MMORDER"), S("absent"));
  type->OptionLimit->click();
  EXPECT_TRUE(frame->StabOrder->isEnabled());
  remainder->OptionWithdraw->click();
  EXPECT_FALSE(frame->StabOrder->isEnabled());

  struct Case {
    const char* shown;
    bool mm, stab;
  };
  const Case cases[] = {{"S", false, true}, {"M", true, false}, {" ", false, false}};
  for (const Case& c : cases) {
    frame = OpenMM();
    frame->SetExtendedMode(true);
    auto shown = Params({{"MMORDER", c.shown}});
    Dialog->RestoreParams(shown.get());
    EXPECT_EQ(frame->MMOrder->isChecked(), c.mm) << c.shown;
    EXPECT_EQ(frame->StabOrder->isChecked(), c.stab) << c.shown;
  }
  // The edit of a withdrawn order keeps its flag.
  EXPECT_FALSE(OpenMM(dmEdit)->isEnabled());
}

TEST_F(OrderOptionsTest, ProvisionIsCalculatedOnlyForAdministratorsInPackets) {
  struct Case {
    bool admin;
    transactions::TDialogMode mode;
    bool visible;
  };
  const Case cases[] = {{true, dmPacket, true}, {false, dmPacket, false}, {true, dmEnter, false}};
  for (const Case& c : cases) {
    Host.fAdministrator = c.admin;
    auto shown = Params({{"SYS_ENTRYSTATUS", "C"}});
    OpenOn(0, 0, kEquities, [](elementstest::FramesDialog* D) { new TfrmTransElemCalcProvision(D); }, shown.get(),
           c.mode);
    auto* frame = Frame<TfrmTransElemCalcProvision>();
    // The dialog is not shown here, so isVisible would be false for every child; isHidden tells
    // whether the frame itself was hidden.
    EXPECT_EQ(!frame->isHidden(), c.visible) << c.admin << int(c.mode);
    EXPECT_EQ(frame->CalcProvision->isChecked(), c.visible);
    EXPECT_EQ(Gathered(frame, "SYS_ENTRYSTATUS"), S(c.visible ? "C" : "absent"));
  }
  // A status other than "C" neither ticks the box nor comes back: the unticked box gathers
  // nothing, so "Y" is dropped.
  auto entered = Params({{"SYS_ENTRYSTATUS", "Y"}});
  Host.fAdministrator = true;
  OpenOn(0, 0, kEquities, [](elementstest::FramesDialog* D) { new TfrmTransElemCalcProvision(D); }, entered.get(),
         dmPacket);
  EXPECT_FALSE(Frame<TfrmTransElemCalcProvision>()->CalcProvision->isChecked());
  EXPECT_EQ(Gathered(Frame<TfrmTransElemCalcProvision>(), "SYS_ENTRYSTATUS"), S("absent"));
}

// The framework's test order dialog with the risk-check frame where the
// "Repeat Last" button is.
class RmCheckDialog : public txtest::EngineTestDialog {
public:
  explicit RmCheckDialog(const transactions::TTransactionDialogArgs& Args) : EngineTestDialog(Args) {
    // The frame is put at the button's own position and finds its place beside it later, which the
    // visibility test checks.
    RmCheck = new TfrmTransElemRmCheck(this);
    RmCheck->move(Again->x(), Again->y() + 2);
  }
  TfrmTransElemRmCheck* RmCheck;
};

const QString kRmCheckDialog = S("TdlgRmCheckTest");

class RmCheckTest : public OrderOptionsTest {
protected:
  void SetUp() override {
    OrderOptionsTest::SetUp();
    // A description whose ORDER carries the risk-check flags.
    sim::InterfaceDef def = mdtest::SimulatedMarket();
    for (sim::MessageDef& t : def.Transactions)
      if (t.Name == "ORDER") {
        // def is a copy of the market's description, so the one-character field joins ORDER for
        // these tests alone; the other transactions are left as they were.
        sim::FieldDef flags;
        flags.Name = "RMCHECKFLAGS";
        flags.Size = 1;
        t.Input.push_back(flags);
      }
    Iface = mdtest::LoadWithHost(def, IfaceHost, {S("HB")});
    // The facade is given a plain pointer; TearDown has to point it back to the session's own
    // interface before Iface is destroyed.
    Session.facade.Iface = Iface.get();
    transactions::RegisterHBDialog<RmCheckDialog>(kRmCheckDialog);
    UserType(kSkipper);
  }
  void TearDown() override {
    // The dialog goes before its class is unregistered and before the description it was opened
    // with. Reloading the roles takes back the user type, which is kept outside the fixture.
    RmDialog.reset();
    transactions::UnregisterTransactionDialogClass(kRmCheckDialog);
    Session.facade.Iface = Session.iface.get();
    zyntest::LoadRoles();
    OrderOptionsTest::TearDown();
  }
  // The logged-on user's type, as a fresh logon records it.
  static void UserType(uint32_t Type) {
    // Roles are reloaded first so that a type from the previous case leaves nothing behind.
    zyntest::LoadRoles();
    foundation::AccessManager().SetupUserRole(Type, 1, S("Trader"));
  }
  RmCheckDialog* OpenRm(transactions::TDialogMode Mode, table::TVyxParams* Shown, const QString& TransName = S("ORDER")) {
    RmDialog.reset();
    // The transaction name is static and matters while the dialog is being made, so it is set just
    // before and put back to "ORDER" just after.
    txtest::EngineTestDialog::TransName = TransName;
    RmDialog.reset(static_cast<RmCheckDialog*>(
        transactions::CreateHBDialog(kRmCheckDialog, nullptr, nullptr, Session.store.get(), nullptr, Mode)));
    txtest::EngineTestDialog::TransName = S("ORDER");
    RmDialog->OnSubmit = [this](const QString&, table::TVyxParams* Params, bool) {
      Sent = Params->Find(S("RMCHECKFLAGS")) ? Params->Get(S("RMCHECKFLAGS")).ToString() : S("absent");
    };
    RmDialog->RestoreParams(Shown);
    return RmDialog.get();
  }

  static constexpr uint32_t kSkipper = TfrmTransElemRmCheck::kSkipCheckUserType;
  rtl::Ref<mdtest::OwnHost> IfaceHost{new mdtest::OwnHost};
  std::unique_ptr<marketdata::TZarelIface> Iface;
  std::unique_ptr<RmCheckDialog> RmDialog;
  QString Sent;
};

TEST_F(RmCheckTest, ShownOnlyToUsersWhoMaySkipTheCheckOnTransactionsThatCarryIt) {
  struct Case {
    uint32_t userType;
    transactions::TDialogMode mode;
    const char* transaction;
    bool visible;
  };
  // kSkipper | 1 shows that the one bit is looked for among others. In the last case the frame
  // stays hidden because SetUp added the flag field to ORDER alone.
  const Case cases[] = {
      {kSkipper, dmEnter, "ORDER", true},       {kSkipper | 1, dmEdit, "ORDER", true},
      {1, dmEnter, "ORDER", false},             {kSkipper, dmPacket, "ORDER", false},
      {kSkipper, dmEnter, "AMEND_ORDER", false},
  };
  for (const Case& c : cases) {
    UserType(c.userType);
    table::TVyxParams none;
    RmCheckDialog* dialog = OpenRm(c.mode, &none, S(c.transaction));
    SCOPED_TRACE(std::string(c.transaction) + " mode " + std::to_string(int(c.mode)));
    EXPECT_EQ(!dialog->RmCheck->isHidden(), c.visible);
    EXPECT_EQ(Gathered(dialog->RmCheck, "RMCHECKFLAGS"), S(c.visible ? " " : "absent"));
    if (!c.visible) continue;
    dialog->RmCheck->RmCheckFlag->setChecked(true);
    EXPECT_EQ(Gathered(dialog->RmCheck, "RMCHECKFLAGS"), S("U"));
    // Beside the "Repeat Last" button, which gives up 30 of its width but no
    // more than down to 100.
    QPushButton* again = dialog->Again;
    // OpenRm does not show the dialog, so isVisibleTo asks whether the button would be visible if
    // the dialog were.
    if (again->isVisibleTo(dialog)) {
      // 128 - 30 would be 98, under the lower limit, so the width stops at 100.
      EXPECT_EQ(again->width(), 100);  // 128 designed
      EXPECT_EQ(dialog->RmCheck->x(), again->x() + again->width() + 10);
    }
  }
}

// "Restore" sends the withdrawn order as it was entered: its own flag, not
// one the frame made up; only the user's tick skips the single limit.
TEST_F(RmCheckTest, RestoreSendsTheOriginalFlagUnlessTheUserTicksTheBox) {
  struct Case {
    const char* original;  // nullptr: the order carried none
    bool ticked;
    const char* sent;
  };
  const Case cases[] = {
      {" ", false, " "}, {nullptr, false, "absent"}, {"U", false, "U"}, {" ", true, "U"}, {nullptr, true, "U"},
  };
  for (const Case& c : cases) {
    auto shown = Params({{"ORDERNO", "41"}, {"SECBOARD", "SMST"}, {"SECCODE", "SIMA"}});
    if (c.original) shown->Put(S("RMCHECKFLAGS"), S(c.original));
    RmCheckDialog* dialog = OpenRm(dmEdit, shown.get());
    ASSERT_FALSE(dialog->RmCheck->isHidden());
    // The box starts unticked even when the original order carried "U", so a tick is the user's
    // own.
    EXPECT_FALSE(dialog->RmCheck->RmCheckFlag->isChecked());
    if (c.ticked) dialog->RmCheck->RmCheckFlag->setChecked(true);
    Sent.clear();
    dialog->AgainClick();
    EXPECT_EQ(Sent, S(c.sent)) << (c.original ? c.original : "none") << (c.ticked ? " ticked" : "");
    if (c.ticked) {
      // Unticked again, the order goes back as it was.
      dialog->RmCheck->RmCheckFlag->setChecked(false);
      // EndTransaction finishes the first sending, so that the second click submits again. The
      // tick must have left the original flag untouched: where there was none, the result is
      // "absent" again, not a blank.
      dialog->EndTransaction();
      Sent.clear();
      dialog->AgainClick();
      EXPECT_EQ(Sent, S(c.original ? c.original : "absent"));
    }
  }
}

}  // namespace

}  // namespace order_option_frames_test
