// The position and holding previews of the report entry dialog over small
// fixture tables: the expected values for sales and purchases in both money
// groups, breach counts and colours, the filter's switch to its key set, the
// placeholder holding, the report already entered, and the trade limit.
#include "admin/report_previews.h"
#include "report_previews_kit.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QWidget>

#include "connection/session/simulated_session.h"
#include "controls/grid/grid_canvas.h"
#include "controls/tablegrid/table_grid.h"
#include "forms/forms_test_helpers.h"
#include "table/column.h"
#include "table/grid_bookmarks.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_link.h"
#include "table/view_storage.h"

namespace {

using admin::TReportPreviews;
using namespace table;
using namespace previewtest;

// Runs TReportPreviews against a simulated session with small source tables. A test first inserts
// positions, holdings and trades, ticking the trades on the host, and then calls Build, which
// creates the previews and fills them once. From there it changes the ticks or the host's flags,
// calls UpdatePreviews again and compares the mirror tables, breach counts and panels. The host,
// the parent panel and the previews are shared fixture state, and the previews work on the other
// two, so they are built last and destroyed first.
class ReportPreviews : public ::testing::Test, protected zyntest::SimulatedSession {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    Start();
    TVyxStore* store = fStore.get();
    trades = AddTrades(store);
    positions = AddPositions(store);
    holdings = AddHoldings(store);
    settleCodes = AddTable(store, "SETTLECODES", {{"SETTLECODE", dtAnsiString}, {"CLEARINGTYPE", dtAnsiString}},
                           "SETTLECODE");
    // The two codes differ in clearing type, C for Y0 and M for T0. Trade uses T0 unless a test
    // names another code.
    settleCodes->Insert({S("Y0"), S("C")});
    settleCodes->Insert({S("T0"), S("M")});
    // The host looks up its columns in the trades table and links to that table's default view in
    // its constructor, so the table has to be complete by now.
    host = std::make_unique<PreviewHost>(store, fManager.get(), trades);
    panel = std::make_unique<QWidget>();
    panel->resize(1000, 200);
  }
  // Takes things down in the reverse order of their use: the previews were given the host by
  // reference and the panel as a bare pointer, and the host's tick list refers to a view in the
  // store, so the session is stopped last.
  void TearDown() override {
    previews.reset();
    panel.reset();
    host.reset();
    Stop();
  }

  // Inserts a money position. The group goes into TAG as well as POSNGROUP because TAG is part of
  // the primary key: groups Y and R of account BA1 in SUR become TAGY and TAGR and can exist side
  // by side. Limit is a Variant, so a test may also pass a null.
  TVyxRecord* Position(const char* Acc, const char* Curr, const char* Group, double Planned, double SettleBal,
                       rtl::Variant Limit, const char* Firm = "FIRM1") {
    return positions->Insert({S(Firm), S(Curr), S("TAG") + S(Group), S(Acc), S(Group), rtl::Variant(Planned),
                              rtl::Variant(SettleBal), Limit});
  }
  // Inserts a holding of FIRM1, always with bank account BA1 and depository account DEP1. The
  // values follow the column order of AddHoldings and stop at LIMITSELL, so the last four columns
  // get no value; CURRENTPOS is 0. Firm, security and account form the key, so a test can have one
  // holding per pair of Acc and Sec.
  TVyxRecord* Holding(const char* Acc, const char* Sec, int64_t Planned, int64_t PlanBal, int64_t LimitSell) {
    return holdings->Insert({S("FIRM1"), S(Sec), S(Acc), S("BA1"), S("DEP1"), S("U"), rtl::Variant(Planned),
                             rtl::Variant(PlanBal), rtl::Variant(int64_t(0)), rtl::Variant(LimitSell)});
  }
  // A trade with its signed quantity and amount; ticked at once.
  TVyxRecord* Trade(int64_t No, const char* Bank, const char* BankAcc, const char* Curr, int64_t Qty, double Amount,
                    const char* Sec = "SEC1", const char* Acc = "ACC1", const char* SettleCode = "T0",
                    bool Tick = true) {
    // The side follows from the sign of the quantity: -5 gives S, 10 gives B, and 0 would give B
    // too. The amount is stored as passed, so the caller has to give it the opposite sign,
    // negative for a purchase and positive for a sale.
    TVyxRecord* row = trades->Insert({rtl::Variant(No), S(Qty < 0 ? "S" : "B"), S(Sec), S(Acc), S(BankAcc), S(Bank),
                                      S(Curr), S(SettleCode), rtl::Variant(Qty), rtl::Variant(Amount)});
    // The tick goes to the fixture's own host. A test that sets up another host has to append the
    // row to that host's tick list itself.
    if (Tick) host->ticks->Append(row);
    return row;
  }
  // Builds the previews and fills them from the present ticks and flags, so whatever the first
  // computation should see has to be set before this call. The new object is constructed before
  // the assignment destroys the old one; a test that builds twice resets the old previews itself.
  TReportPreviews& Build() {
    previews = std::make_unique<TReportPreviews>(*host, panel.get());
    previews->Build();
    previews->UpdatePreviews();
    return *previews;
  }
  // Finds the mirror's copy of a source row. Null means that the preview's filter left the source
  // row out, which the tests use to check the filter.
  TVyxRecord* MirrorRow(admin::TSynchroVyxTable* Mirror, TVyxRecord* Source) { return Mirror->FindTargetRow(Source); }
  static rtl::Variant Value(TVyxRecord* Row, const char* Column) { return Row->GetDataN(S(Column)); }
  int Rows(TVyxView* View) { return View->Records()->Count(); }

  TVyxTable *trades, *positions, *holdings, *settleCodes;
  std::unique_ptr<PreviewHost> host;
  std::unique_ptr<QWidget> panel;
  std::unique_ptr<TReportPreviews> previews;
};

// Covers which trades count towards a position and how each group uses the sum. Bank, bank account
// and currency tie a trade to its position, so the two T positions sit on separate accounts, one
// receiving just a purchase and the other just a sale.
TEST_F(ReportPreviews, PositionValuesFollowTheTickedTradesOfTheirGroup) {
  // Y: PQL, settles through clearing for Y0 (type "C") and outside for T0;
  // T: VRG; R: an income group that takes no trades.
  TVyxRecord* y = Position("BA1", "SUR", "Y", 1000, 800, rtl::Variant(0.0));
  TVyxRecord* t = Position("BA2", "SUR", "T", 300, 0, rtl::Variant(0.0));
  TVyxRecord* sold = Position("BA3", "SUR", "T", 300, 0, rtl::Variant(0.0));
  // Shares firm, account and currency with the Y position and differs from it by group, so its
  // absence from the mirror can be put down to the group alone.
  TVyxRecord* r = Position("BA1", "SUR", "R", 50, 0, rtl::Variant(0.0));
  Trade(1, "PQL", "BA1", "SUR", 10, -400, "SEC1", "ACC1", "Y0");
  Trade(2, "PQL", "BA1", "SUR", 10, -100, "SEC1", "ACC1", "T0");
  Trade(3, "PQL", "BA1", "SUR", -5, 250, "SEC1", "ACC1", "T0");
  Trade(4, "VRG", "BA2", "SUR", 10, -500);
  Trade(5, "VRG", "BA3", "SUR", -10, 700);
  Trade(6, "PQL", "BA1", "SUR", 10, -9999, "SEC1", "ACC1", "T0", false);  // not ticked
  Trade(7, "XYZ", "BA1", "SUR", 10, -9999);                                // no money group
  TReportPreviews& p = Build();
  admin::TSynchroVyxTable* mirror = p.Positions();
  ASSERT_NE(MirrorRow(mirror, y), nullptr);
  EXPECT_EQ(MirrorRow(mirror, r), nullptr);  // the filter lets only groups T and Y through

  struct Case {
    const char* name;
    TVyxRecord* source;
    double netto, expected;
    rtl::Variant settle;
  };
  // In group Y the whole net amount moves the position: 1000 - 250 = 750. In group T the purchase
  // lowers it, 300 - 500 = -200, while the sale shows its net of 700 and leaves the expected
  // position at the planned 300.
  const Case cases[] = {
      // -400 - 100 + 250; the settled position counts only trades settled outside clearing.
      {"group Y", y, -250, 750, rtl::Variant(800.0)},
      {"a purchase in group T", t, -500, -200, rtl::Variant::Null()},
      {"a sale in group T", sold, 700, 300, rtl::Variant::Null()},
  };
  for (const Case& c : cases) {
    TVyxRecord* row = MirrorRow(mirror, c.source);
    ASSERT_NE(row, nullptr) << c.name;
    EXPECT_DOUBLE_EQ(Value(row, "BANKACCNETTO").ToDouble(), c.netto) << c.name;
    EXPECT_DOUBLE_EQ(Value(row, "EXPECTEDPOS").ToDouble(), c.expected) << c.name;
    // A null in the table asks for an empty cell, not a zero, so it is checked through the null
    // flag before any conversion to a number.
    if (c.settle.IsNull()) EXPECT_TRUE(row->GetIsNullN(S("EXPECTEDSETTLE"))) << c.name;
    else EXPECT_DOUBLE_EQ(Value(row, "EXPECTEDSETTLE").ToDouble(), c.settle.ToDouble()) << c.name;
  }
  // Only the purchase in T falls below its limit 0 (group Y keeps a settled 800).
  EXPECT_EQ(p.PositionsBreachCount(), 1);
  EXPECT_FALSE(p.PositionsBreach()->isHidden());
  EXPECT_EQ(p.PositionsBreach()->text(), S("(not enough assets for 1 position)"));
}

// Calls the cell formatting handler directly for single cells, without painting the grid. The
// position expects 300 - 500 = -200 against a limit of 0, and that is the cell that must change
// colour.
TEST_F(ReportPreviews, PurchaseBelowTheLimitIsCountedAndDrawnInTheShortfallColour) {
  TVyxRecord* t = Position("BA2", "SUR", "T", 300, 0, rtl::Variant(0.0));
  Trade(4, "VRG", "BA2", "SUR", 10, -500);
  TReportPreviews& p = Build();
  controls::TVyxGrid* grid = p.gridPositions();
  TVyxRecord* row = MirrorRow(p.Positions(), t);
  ASSERT_NE(row, nullptr);
  // The handler takes grid coordinates, so the mirror row is turned into its index in the grid's
  // view; a negative index would mean that the row is not shown.
  const int y = grid->View()->IndexOf(row);
  ASSERT_GE(y, 0);
  // Returns the stroke colour the handler leaves for one column of the row. The canvas starts out
  // black, so black coming back means the handler left the colour alone. The image just gives the
  // painter something to work on; its pixels are not looked at. It is declared before the painter
  // because it must outlive it.
  auto colourOf = [&](const char* Mapping) {
    QImage image(4, 4, QImage::Format_ARGB32);
    QPainter painter(&image);
    controls::TDrunCanvas canvas(painter);
    canvas.StrokeColor = 0xFF000000;
    controls::TRect rect{0, 0, 4, 4};
    const int x = grid->CellByColumn(grid->Columns()->Find(S(Mapping)));
    p.gridPositionsFormatCell(grid, canvas, rect, controls::TPoint{x, y}, {});
    return canvas.StrokeColor;
  };
  EXPECT_EQ(colourOf("EXPECTEDPOS"), TReportPreviews::kShortfallColor);  // -200
  EXPECT_EQ(colourOf("BANKACCNETTO"), 0xFF000000u);                     // -500, never coloured
  EXPECT_EQ(colourOf("MAXLIMIT"), 0xFF000000u);                         // 0
  EXPECT_EQ(colourOf("BANKACCID"), 0xFF000000u);                        // text
  EXPECT_EQ(p.PositionsBreachCount(), 1);
}

// Computes both previews for a ticked sale, then sets the entered flag and updates again with the
// ticks unchanged, so each difference comes from that flag. The sale uses the default SEC1 and
// ACC1 and therefore touches the holding as well as the position.
TEST_F(ReportPreviews, AfterTheReportTheNettoIsEmptyAndThePlannedValuesStand) {
  TVyxRecord* t = Position("BA2", "SUR", "T", 300, 0, rtl::Variant(0.0));
  TVyxRecord* h = Holding("ACC1", "SEC1", 40, 40, 0);
  Trade(4, "VRG", "BA2", "SUR", -50, 500);
  // Set before Build so that the first computation already fills the expected balance.
  host->urgent = true;
  TReportPreviews& p = Build();
  ASSERT_DOUBLE_EQ(Value(MirrorRow(p.Positions(), t), "BANKACCNETTO").ToDouble(), 500);
  // 40 planned less 50 sold gives -10, below the sell limit of 0.
  ASSERT_EQ(Value(MirrorRow(p.Holdings(), h), "EXPECTEDPOS").ToInt64(), -10);
  EXPECT_EQ(p.HoldingsBreachCount(), 1);

  host->entered = true;
  p.UpdatePreviews();
  // The mirror rows are looked up again after the update and not kept from before it, so the test
  // does not depend on the update leaving the same row objects in place.
  TVyxRecord* position = MirrorRow(p.Positions(), t);
  EXPECT_TRUE(position->GetIsNullN(S("BANKACCNETTO")));
  EXPECT_DOUBLE_EQ(Value(position, "EXPECTEDPOS").ToDouble(), 300);
  TVyxRecord* holding = MirrorRow(p.Holdings(), h);
  EXPECT_TRUE(holding->GetIsNullN(S("BANKACCNETTO")));
  // Both expected columns return to the holding's own planned values of 40 with the sale no longer
  // taken off, and so the breach disappears.
  EXPECT_EQ(Value(holding, "EXPECTEDPOS").ToInt64(), 40);
  EXPECT_EQ(Value(holding, "EXPECTEDBAL").ToInt64(), 40);
  EXPECT_EQ(p.HoldingsBreachCount(), 0);
  EXPECT_TRUE(p.HoldingsBreach()->isHidden());
}

// The two trades net to -30 + 5 = -25. The planned 100 can bear that and the planned balance of 20
// cannot, so the breach depends entirely on whether the balance is looked at.
TEST_F(ReportPreviews, HoldingsCountTheUrgentBalanceOnlyWhenUrgent) {
  TVyxRecord* h = Holding("ACC1", "SEC1", 100, 20, 0);
  Trade(1, "VRG", "BA2", "SUR", -30, 300);
  Trade(2, "VRG", "BA2", "SUR", 5, -50);
  TReportPreviews& p = Build();
  TVyxRecord* row = MirrorRow(p.Holdings(), h);
  EXPECT_EQ(Value(row, "BANKACCNETTO").ToInt64(), -25);
  EXPECT_EQ(Value(row, "EXPECTEDPOS").ToInt64(), 75);
  // Without the urgent flag the balance column stays empty, and the shortfall it would show is not
  // counted.
  EXPECT_TRUE(row->GetIsNullN(S("EXPECTEDBAL")));
  EXPECT_EQ(p.HoldingsBreachCount(), 0);

  host->urgent = true;
  p.UpdatePreviews();
  row = MirrorRow(p.Holdings(), h);
  // 20 - 25 = -5 is below the limit of 0, while the expected position is still 75; one of the two
  // falling short is enough to count the holding.
  EXPECT_EQ(Value(row, "EXPECTEDBAL").ToInt64(), -5);
  EXPECT_EQ(p.HoldingsBreachCount(), 1);
}

// Trades in a security the account does not hold still need a row to show the shortfall. The
// mirror supplies one, with its key taken from the trade.
TEST_F(ReportPreviews, TradeWithoutAHoldingGetsAPlaceholder) {
  Holding("ACC1", "SEC1", 100, 100, 0);
  Trade(1, "VRG", "BA2", "SUR", -30, 300, "SEC9");
  Trade(2, "VRG", "BA2", "SUR", -20, 200, "SEC9");  // the same holding: one placeholder
  TReportPreviews& p = Build();
  TVyxTable* mirror = p.Holdings()->Table();
  // The seeded SEC1 holding has no ticked trade and is filtered out, so the single row has to be
  // the placeholder.
  ASSERT_EQ(mirror->Records()->Count(), 1);
  TVyxRecord* row = mirror->Records()->GetRecord(0);
  EXPECT_EQ(Value(row, "SECCODE").ToString(), S("SEC9"));
  EXPECT_EQ(Value(row, "ACCOUNT").ToString(), S("ACC1"));
  EXPECT_EQ(Value(row, "BANKACCID").ToString(), S("BA2"));
  // The placeholder's limit is 0, so its expected -30 - 20 = -50 is a breach.
  EXPECT_EQ(Value(row, "LIMITSELL").ToInt64(), 0);
  EXPECT_EQ(Value(row, "EXPECTEDPOS").ToInt64(), -50);
  EXPECT_EQ(p.HoldingsBreachCount(), 1);
  EXPECT_EQ(p.HoldingsBreach()->text(), S("(not enough assets for 1 position)"));
}

// Runs the same check with 12 and with 13 touched accounts, one on each side of the point where
// the filter changes its form. Each pass must show exactly the touched positions, so both forms
// have to select the same rows.
TEST_F(ReportPreviews, ThirteenKeysSwitchToTheKeySetAndShowTheSameRows) {
  // Fourteen positions of group T; the trades touch the first N of them.
  std::vector<TVyxRecord*> rows;
  // The numbers are padded to two digits, giving BA00 to BA13. The pointer from qPrintable lives
  // until the end of the full expression, which is enough because Position copies the text into a
  // QString.
  for (int i = 0; i < 14; ++i)
    rows.push_back(Position(qPrintable(QStringLiteral("BA%1").arg(i, 2, 10, QChar(u'0'))), "SUR", "T", 100, 0,
                            rtl::Variant(0.0)));
  Position("BA00", "SUR", "T", 100, 0, rtl::Variant(0.0), "FIRM2");  // another firm's, never shown
  for (int n : {12, 13}) {
    // The old previews go before the panel they were built on is replaced. The ticks are cleared
    // before the trades because they refer to trade rows, and the trades are emptied because the
    // next pass uses the same trade numbers, which are part of the key.
    previews.reset();
    panel = std::make_unique<QWidget>();
    host->ticks->Clear();
    trades->Clear();
    for (int i = 0; i < n; ++i)
      Trade(i + 1, "VRG", qPrintable(QStringLiteral("BA%1").arg(i, 2, 10, QChar(u'0'))), "SUR", 1, -1);
    TReportPreviews& p = Build();
    EXPECT_EQ(Rows(p.PositionsView()), n) << n;
    // Checks each position by itself: in the pass with 12 keys BA00 to BA11 have a mirror row and
    // BA12 and BA13 have none. The row count alone would not show which ones were let through.
    for (int i = 0; i < 14; ++i)
      EXPECT_EQ(MirrorRow(p.Positions(), rows[size_t(i)]) != nullptr, i < n) << n << " row " << i;
  }
}

// Reaching kMaxPreviewTrades ticks already replaces both panels with the text, and one tick fewer
// brings them back, so the limit itself counts as too many.
TEST_F(ReportPreviews, ManyTickedTradesHideThePanels) {
  Position("BA2", "SUR", "T", 300, 0, rtl::Variant(0.0));
  Trade(1, "VRG", "BA2", "SUR", 10, -500);
  TReportPreviews& p = Build();
  ASSERT_EQ(p.Positions()->Table()->Records()->Count(), 1);
  // Starts at 2 because trade 1 is already ticked, which makes the total exactly the limit.
  for (int i = 2; i <= TReportPreviews::kMaxPreviewTrades; ++i) Trade(i, "VRG", "BA2", "SUR", 1, -1);
  ASSERT_EQ(host->ticks->Count(), TReportPreviews::kMaxPreviewTrades);
  p.UpdatePreviews();
  EXPECT_TRUE(p.pnPositions()->isHidden());
  EXPECT_TRUE(p.pnHoldings()->isHidden());
  EXPECT_FALSE(p.AddonsText()->isHidden());
  EXPECT_EQ(p.Positions()->Table()->Records()->Count(), 0);
  EXPECT_EQ(p.Holdings()->Table()->Records()->Count(), 0);
  // Each BeginBusy must have been matched by an EndBusy, also on the path that gives up on the
  // previews.
  EXPECT_EQ(host->busy, 0);

  // All the trades are on account BA2, so the position must come back whichever of them is
  // removed.
  host->ticks->Remove(host->ticks->GetItem(0));
  p.UpdatePreviews();
  EXPECT_FALSE(p.pnPositions()->isHidden());
  EXPECT_TRUE(p.AddonsText()->isHidden());
  EXPECT_EQ(p.Positions()->Table()->Records()->Count(), 1);
}

TEST_F(ReportPreviews, NothingIsRecomputedWhileAPacketRuns) {
  TVyxRecord* t = Position("BA2", "SUR", "T", 300, 0, rtl::Variant(0.0));
  Trade(1, "VRG", "BA2", "SUR", 10, -500);
  TReportPreviews& p = Build();
  host->packet = true;
  // Emptying the ticks gives the update something to react to. If the row is still there
  // afterwards, the update stopped at the running packet and left the mirror as it was.
  host->ticks->Clear();
  p.UpdatePreviews();
  EXPECT_NE(MirrorRow(p.Positions(), t), nullptr);
}

// The addons panel is 1000 wide from SetUp, and the division is in integers: 5000 / 11 gives 454.
TEST_F(ReportPreviews, PanelWidthsShareTheAddonsPanel) {
  Build();
  previews->AdjustPanelWidths();
  // SETTLEBAL is there: (4 + 1) x 1000 / (10 + 1).
  EXPECT_EQ(previews->pnPositions()->width(), 5000 / 11);
}

// POS2 has a FIRMID column and nothing else. Build has to report that with an exception, and the
// object must stay usable enough for a later UpdatePreviews call to do nothing.
TEST_F(ReportPreviews, MissingRequiredColumnFailsTheBuild) {
  fStore->Tables()->Add(S("POS2"))->Columns()->Add(S("FIRMID"), dtAnsiString);
  struct Host2 : PreviewHost {
    using PreviewHost::PreviewHost;
    QString PositionsTableName() override { return S("POS2"); }
  } bare(fStore.get(), fManager.get(), trades);
  TReportPreviews p(bare, panel.get());
  EXPECT_THROW(p.Build(), rtl::Exception);
  EXPECT_FALSE(p.Built());
  // The local host has its own tick list, apart from the one Trade fills, so the row is appended
  // here too. With a ticked trade the update cannot pass merely for lack of work.
  bare.ticks->Append(Trade(1, "VRG", "BA2", "SUR", 10, -500));
  p.UpdatePreviews();  // nothing half-built to touch
  EXPECT_EQ(p.PositionsView(), nullptr);
}

// DEPO_BALANCE has no trading account column, so a trade can reach its holding just by way of
// TRDACC, which turns ACC1 into depository account DEP1 with use U. The test covers a trade with a
// holding, one without, and one whose account TRDACC does not know.
TEST_F(ReportPreviews, HoldingsPerDepositoryAccountGoThroughTheTradingAccount) {
  TVyxTable* depot = AddTable(fStore.get(), "DEPO_BALANCE",
                              {{"FIRMID", dtAnsiString},
                               {"DEPACCID", dtAnsiString},
                               {"SECCODE", dtAnsiString},
                               {"FIRMUSE", dtAnsiString},
                               {"PLANNED", dtInt64},
                               {"CURRENTPOS", dtInt64},
                               {"LIMITSELL", dtInt64},
                               {"LIMIT2", dtInt64},
                               {"LIMIT2SET", dtAnsiString},
                               {"SETTLEBAL", dtInt64},
                               {"MAXLIMIT", dtInt64}},
                              "FIRMID,DEPACCID,SECCODE,FIRMUSE");
  TVyxTable* trdacc = AddTable(fStore.get(), "TRDACC",
                               {{"TRDACCID", dtAnsiString},
                                {"FIRMID", dtAnsiString},
                                {"DEPACCID", dtAnsiString},
                                {"FIRMUSE", dtAnsiString}},
                               "TRDACCID,FIRMID");
  trdacc->Insert({S("ACC1"), S("FIRM1"), S("DEP1"), S("U")});
  TVyxRecord* held = depot->Insert({S("FIRM1"), S("DEP1"), S("SEC1"), S("U"), rtl::Variant(int64_t(100))});
  depot->Insert({S("FIRM1"), S("DEP2"), S("SEC1"), S("U"), rtl::Variant(int64_t(7))});  // not traded
  struct DepotHost : PreviewHost {
    using PreviewHost::PreviewHost;
    QString HoldingsTableName() override { return S("DEPO_BALANCE"); }
  } depotHost(fStore.get(), fManager.get(), trades);
  // Inserts a sale of 10 for 100 and ticks it on the local host. The fixture's Trade is not used
  // because it would tick the row on the other host.
  auto tick = [&](int64_t No, const char* Sec, const char* Acc) {
    depotHost.ticks->Append(trades->Insert({rtl::Variant(No), S("S"), S(Sec), S(Acc), S("BA1"), S("VRG"), S("SUR"),
                                            S("T0"), rtl::Variant(int64_t(-10)), rtl::Variant(100.0)}));
  };
  tick(1, "SEC1", "ACC1");
  tick(2, "SEC9", "ACC1");  // no holding yet: a placeholder of the depository account
  tick(3, "SEC1", "ACC7");  // no depository account: neither filter nor placeholder
  TReportPreviews p(depotHost, panel.get());
  p.Build();
  p.UpdatePreviews();
  TVyxTable* mirror = p.Holdings()->Table();
  // One row is the DEP1 holding of SEC1 and the other is the placeholder for SEC9. The DEP2
  // holding is not traded, and the trade on ACC7 adds nothing.
  ASSERT_EQ(mirror->Records()->Count(), 2);
  EXPECT_NE(p.Holdings()->FindTargetRow(held), nullptr);
  int placeholders = 0;
  for (int i = 0; i < mirror->Records()->Count(); ++i) {
    TVyxRecord* row = mirror->Records()->GetRecord(i);
    if (Value(row, "SECCODE").ToString() != S("SEC9")) continue;
    ++placeholders;
    // A trade carries neither of these two values; they come from the TRDACC row of its account.
    EXPECT_EQ(Value(row, "DEPACCID").ToString(), S("DEP1"));
    EXPECT_EQ(Value(row, "FIRMUSE").ToString(), S("U"));
  }
  EXPECT_EQ(placeholders, 1);
}

}  // namespace

namespace {

// A picture for the documentation (taken when VYX_SCREENSHOTS is set): a
// purchase and a sale that leave one position and one holding short.
TEST_F(ReportPreviews, Screenshot) {
  if (std::getenv("VYX_SCREENSHOTS") == nullptr) GTEST_SKIP() << "VYX_SCREENSHOTS not set";
  // The purchase leaves this position at 300 - 500 = -200, and the sale of 50 leaves the holding
  // at 40 - 50 = -10. The Y position gains 750 and stays well above its limit, so the picture also
  // has a row without a shortfall.
  Position("BANK000002", "SUR", "T", 300, 0, rtl::Variant(0.0));
  Position("BANK000001", "SUR", "Y", 5000, 4000, rtl::Variant(0.0));
  Holding("ACC1", "SEC1", 40, 40, 0);
  Trade(1, "VRG", "BANK000002", "SUR", 10, -500, "SEC2");
  Trade(2, "PQL", "BANK000001", "SUR", -50, 750, "SEC1");
  const std::pair<TVyxTable*, std::pair<const char*, const char*>> labels[] = {
      {trades, {"CLEARINGBANKACCID", "Bank account"}}, {trades, {"CLEARINGTRDACCID", "Account"}},
      {positions, {"TAG", "Tag"}},                     {positions, {"CURRCODE", "Currency"}},
      {positions, {"MAXLIMIT", "Limit"}},              {holdings, {"LIMITSELL", "Sell limit"}}};
  // The labels are set on the source tables' columns before Build, so that they are in place when
  // the previews are made from those tables.
  for (const auto& [table, label] : labels) table->Columns()->GetName(S(label.first))->SetDisplayLabel(S(label.second));
  panel->resize(900, 160);
  TReportPreviews& p = Build();
  p.lbPositions()->setText(S("Money positions:"));
  p.lbHoldings()->setText(S("Holdings:"));
  panel->show();
  p.AdjustPanelWidths();
  // Lets Qt deliver the pending layout and paint events after the show and the resize, before the
  // panel is grabbed.
  QCoreApplication::processEvents();
  const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
  // QPixmap's save does not create directories, so the folder is made first.
  QDir().mkpath(folder);
  EXPECT_TRUE(panel->grab().save(folder + QStringLiteral("/report_previews_breach.png")));
}

}  // namespace
