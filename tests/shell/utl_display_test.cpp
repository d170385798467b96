// The unified-limit display: the three tables laid out from a computed
// calculator (accounts in order, totals and the overall row, the extras'
// flagged total, rounding, the effective rate left empty for no value), the
// column layout document of the grids, and the dialog on the simulated market
// with the stand-in provider: a chosen bank account is calculated without F9
// and shows what a calculator built from the same rows gives.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <cmath>

#include "../risk/engine_fixture.h"
#include "../risk/trading/stand_in_provider.h"
#include "../risk/trading/positions_module_double.h"
#include "connection/session/simulated_session.h"
#include "controls/edit/lookup_combo.h"
#include "controls/tablegrid/table_grid.h"
#include "elements/firm_account_frames.h"
#include "forms/application.h"
#include "forms/forms_test_helpers.h"
#include "risk/trading/risk_tables.h"
#include "marketdata/render/number_text.h"
#include "rtl/scope_guard.h"
#include "rtl/xml_document.h"
#include "shell/utl_display.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "transactions/transaction_dialog.h"

namespace shell {
namespace {

using table::TVyxRecord;
using table::TVyxTable;

QString S(const char* Text) { return QString::fromUtf8(Text); }

// Each row of a table as "column=value" pairs of its non-null cells.
QStringList TableRows(TVyxTable* Table) {
  QStringList rows;
  for (int i = 0; i < Table->Records()->Count(); ++i) {
    TVyxRecord* row = Table->Records()->GetRecord(i);
    QStringList cells;
    for (int c = 0; c < Table->Columns()->Count(); ++c) {
      table::TVyxColumn* column = Table->Columns()->GetItem(c);
      // Null cells are left out, so a name missing from an expected string means that its cell
      // must be null, while "NAME=0" means a real zero.
      if (!row->GetIsNullC(column)) cells << column->Name() + u'=' + row->GetDataC(column).ToString();
    }
    rows << cells.join(u' ');
  }
  return rows;
}

// Input for one calculation: the asset domain, the positions in wealth and the extra effects.
// Computed hands the calculator raw pointers to the first two, so each test declares its Model
// before the calculator, which makes the Model outlive it.
struct Model {
  Model() {
    risk::engine_test::AddBasicAssets(domain);
    wealth = std::make_unique<risk::TRMWealth>(nullptr, S("F1"), S("B1"));
  }
  // Runs the steps in a fixed order: positions first, then the extra effects, then Calculate.
  // Entries added to wealth or extras after this call are not passed on, so a test fills both
  // beforehand.
  std::unique_ptr<risk::TRMCalculator> Computed() {
    auto calc = std::make_unique<risk::TRMCalculator>(&domain, S("F1"), S("B1"));
    calc->Populate(wealth.get(), nullptr);
    for (const auto& [name, value] : extras) calc->AddExtraEffect(name, value);
    calc->Calculate();
    return calc;
  }
  risk::TRMDomain domain;
  std::unique_ptr<risk::TRMWealth> wealth;
  std::vector<std::pair<QString, double>> extras;
};

TEST(RMDisplaySet, OneDefaultAccountHasNoOverallRowAndNoAccountText) {
  Model m;
  // The odd 0.004 is there for the rounding: POSITION, EFFECT and Total are all expected as plain
  // 1000 below.
  m.wealth->AlterCurrent(S("DEFAULT"), S("RUB"), 0, 1000.004, u'D');
  auto calc = m.Computed();
  TRMDisplaySet set(calc.get(), nullptr);
  // No ACCOUNT pair appears because that cell is null for the default account. The total row fills
  // nothing but its text and EFFECT.
  EXPECT_EQ(TableRows(set.Assets()),
            (QStringList{S("ASSET.TEXT=RUB ASSET=RUB BALANCE=0 PROFILES=0 POSITION=1000 TRANSFER=0 ASSETVALUE=0 "
                           "ESTIMATION=1000 MARKETRISK=0 PERCENTRISK=0 EFF_MKT_RATE=0 EFFECT=1000"),
                         S("ASSET.TEXT=<Total> EFFECT=1000")}));
  EXPECT_EQ(set.Groups()->Records()->Count(), 0);
  EXPECT_EQ(set.Extras()->Records()->Count(), 0);
  EXPECT_DOUBLE_EQ(set.Total, 1000);
  // The column is taken by position, so adding or moving a column ahead of it changes what this
  // line checks.
  EXPECT_EQ(set.Assets()->Columns()->GetItem(5)->DisplayLabel(), S("Trades total"));
}

TEST(RMDisplaySet, TwoAccountsComeDefaultFirstEachClosedByItsTotalThenOverall) {
  Model m;
  // A1 is entered before DEFAULT on purpose: the expected order below can't come from the order of
  // entry.
  m.wealth->AlterCurrent(S("A1"), S("SEC"), 0, 10, u'D');
  m.wealth->AlterCurrent(S("DEFAULT"), S("RUB"), 0, 500, u'D');
  auto calc = m.Computed();
  TRMDisplaySet set(calc.get(), nullptr);
  const QStringList rows = TableRows(set.Assets());
  // Two asset rows, one total for each of the two accounts and the overall row make five. The
  // check is an ASSERT because the rows are indexed directly afterwards.
  ASSERT_EQ(rows.size(), 5) << rows.join(u'\n').toStdString();
  EXPECT_TRUE(rows[0].startsWith(S("ASSET.TEXT=RUB ASSET=RUB BALANCE")));
  EXPECT_EQ(rows[1], S("ASSET.TEXT=<Total> EFFECT=500"));
  EXPECT_TRUE(rows[2].startsWith(S("ASSET.TEXT=SEC ASSET=SEC ACCOUNT=A1 ")));
  // SEC: 10 at 100, the market risk down to the lower price 90.
  EXPECT_TRUE(rows[2].contains(S(" MARKETRISK=-100 "))) << rows[2].toStdString();
  // The rate is a percentage of the value: 10 at 100 are worth 1000, and the loss of 100 is 10
  // percent of that.
  EXPECT_TRUE(rows[2].contains(S(" EFF_MKT_RATE=10 "))) << rows[2].toStdString();
  EXPECT_TRUE(rows[3].startsWith(S("ASSET.TEXT=<Total> ACCOUNT=A1 EFFECT=")));
  // QString::number keeps six significant digits by default, so this comparison holds for totals
  // as small as this one.
  EXPECT_EQ(rows[4], S("ASSET.TEXT=<Overall> EFFECT=") + QString::number(set.TotalAssets));
  // No extras were added here, so the two table totals make up the whole; the extras test below
  // covers the third part.
  EXPECT_DOUBLE_EQ(set.Total, set.TotalAssets + set.TotalGroups);
}

TEST(RMDisplaySet, AnAssetWithoutValueAtDayZeroLeavesTheRateEmpty) {
  Model m;
  m.wealth->AlterCurrent(S("A1"), S("SEC"), 3, 10, u'D');
  // The two entries, 10 at day 3 and -10 at day 0, add up to zero, yet the asset must still have
  // its own row.
  m.wealth->AlterCurrent(S("A1"), S("SEC"), 0, -10, u'D');
  auto calc = m.Computed();
  TRMDisplaySet set(calc.get(), nullptr);
  TVyxRecord* sec = set.Assets()->Records()->GetRecord(0);
  EXPECT_EQ(table::AsString(sec, S("ASSET")), S("SEC"));
  // Empty is not the same as zero: the RUB row of the first test shows EFF_MKT_RATE=0, whereas
  // here the cell itself must be null.
  EXPECT_TRUE(sec->GetIsNullN(S("EFF_MKT_RATE"))) << TableRows(set.Assets()).join(u'\n').toStdString();
}

TEST(RMDisplaySet, ExtrasEndWithAFlaggedTotalThatCountsInTheOverallTotal) {
  Model m;
  m.wealth->AlterCurrent(S("DEFAULT"), S("RUB"), 0, 100, u'D');
  // The extras must be set before Computed, which copies them into the calculator. FEE is given
  // first but BONUS is expected first in the table, and -10.5 + 3 gives the total of -7.5.
  m.extras = {{S("FEE"), -10.5}, {S("BONUS"), 3}};
  auto calc = m.Computed();
  TRMDisplaySet set(calc.get(), nullptr);
  EXPECT_EQ(TableRows(set.Extras()), (QStringList{S("CODE=BONUS VALUE=3"), S("CODE=FEE VALUE=-10.5"),
                                             S("CODE=<Total> VALUE=-7.5")}));
  TVyxRecord* total = set.Extras()->Records()->GetRecord(2);
  EXPECT_TRUE(total->RowFlags().Contains(table::rfHighlight));
  EXPECT_FALSE(set.Extras()->Records()->GetRecord(0)->RowFlags().Contains(table::rfHighlight));
  // The RUB position contributes 100 and the extras take off 7.5, so the total is 92.5.
  EXPECT_DOUBLE_EQ(set.Total, 100 - 7.5);
}

// ---- column layout ----

controls::TVyxGrid* LayoutGrid(QWidget* Parent) {
  // The grid is a child of Parent, which deletes it, so the tests never delete a grid themselves.
  auto* grid = new controls::TVyxGrid(Parent);
  for (const char* name : {"A", "B", "C", "D"}) grid->Columns()->Add()->SetMapping(S(name));
  return grid;
}

// Lists the mappings in their current order and marks a hidden column with a trailing "-", so "D-"
// stands for a hidden D. One comparison thus covers both order and visibility.
QStringList ColumnOrder(controls::TVyxGrid* Grid) {
  QStringList names;
  for (int i = 0; i < Grid->Columns()->Count(); ++i) {
    controls::TVyxGridColumn* c = Grid->Columns()->Items(i);
    names << c->Mapping() + (c->Visible() ? QString() : S("-"));
  }
  return names;
}

TEST(UTLColumnLayout, AHiddenColumnIsNotWrittenAndReturnsAtTheEnd) {
  EnsureFormsApplication();
  QWidget parent;
  controls::TVyxGrid* grid = LayoutGrid(&parent);
  grid->Columns()->Items(2)->SetIndex(0);  // C A B D
  grid->Columns()->Find(S("A"))->SetWidth(140);
  // Starting from the default set and removing one flag changes visibility alone and leaves the
  // other options as they were.
  controls::TDrunColumnOptions hidden = controls::kDefaultDrunColumnOptions;
  hidden.Exclude(controls::dcoVisible);
  grid->Columns()->Find(S("B"))->SetOptions(hidden);
  controls::TDrunColumnOptions fixed = controls::kDefaultDrunColumnOptions;
  fixed.Include(controls::dcoFixed);
  grid->Columns()->Find(S("C"))->SetOptions(fixed);

  rtl::XmlDocument doc(S("Dialog"), QString::fromLatin1(rtl::kXmlUtf8Encoding));
  const rtl::XmlNode dialog = doc.DocumentElement();
  SaveColumnLayout(dialog, S("AssetsColumns"), grid);
  const QList<rtl::XmlNode> items = dialog.FirstChild(S("AssetsColumns")).Elements(S("Column"));
  // B is hidden and therefore skipped, which leaves C, A and D in the order of the grid.
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0].Attribute(S("Name")), S("C"));
  EXPECT_EQ(items[0].Attribute(S("Fixed")), S("1"));
  // C was never resized, so no width is written for it. Likewise A below carries no Fixed
  // attribute, since only departures from the defaults appear here.
  EXPECT_FALSE(items[0].HasAttribute(S("Width")));
  EXPECT_EQ(items[1].Attribute(S("Width")), S("140"));
  EXPECT_FALSE(items[1].HasAttribute(S("Fixed")));
  // Saving again replaces the element's columns.
  SaveColumnLayout(dialog, S("AssetsColumns"), grid);
  EXPECT_EQ(dialog.FirstChild(S("AssetsColumns")).Elements(S("Column")).size(), 3);

  // A new grid starts as A B C D with default options, so whatever differs after loading must have
  // come from the document.
  controls::TVyxGrid* fresh = LayoutGrid(&parent);
  LoadColumnLayout(dialog, S("AssetsColumns"), fresh);
  // C, A and D follow the document; B, which it doesn't name, is pushed behind them.
  EXPECT_EQ(ColumnOrder(fresh), (QStringList{S("C"), S("A"), S("D"), S("B")}));
  EXPECT_TRUE(fresh->Columns()->Find(S("C"))->Options().Contains(controls::dcoFixed));
  EXPECT_EQ(fresh->Columns()->Find(S("A"))->Width(), 140);
  // Nothing in the document says that B was hidden, so loading into a new grid shows it again.
  EXPECT_TRUE(fresh->Columns()->Find(S("B"))->Visible());

  // No element, or one without columns, leaves the grid as it is.
  controls::TVyxGrid* untouched = LayoutGrid(&parent);
  // Hiding D beforehand makes a reset of the visibility noticeable, not just a change of order.
  untouched->Columns()->Find(S("D"))->SetOptions(hidden);
  // This element was never saved, which is the missing case; the one appended next exists but has
  // no columns.
  LoadColumnLayout(dialog, S("GroupsColumns"), untouched);
  dialog.AppendElement(S("ExtrasColumns"));
  LoadColumnLayout(dialog, S("ExtrasColumns"), untouched);
  EXPECT_EQ(ColumnOrder(untouched), (QStringList{S("A"), S("B"), S("C"), S("D-")}));
}

// ---- the dialog on the simulated market ----

using PositionsModule = risk::test::PositionsModule;

// Gives each test a logged-on simulated session with the tables below loaded and the dialog class
// registered. TearDown goes the other way round and takes the registration back before the session
// stops.
class DisplayOnSimulator : public ::testing::Test, protected zyntest::SimulatedSession {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    Start();
    ASSERT_TRUE(LogonToLayeredMarket()) << fReports.join(u'\n').toStdString();
    for (const char* name : {"BANKACC", "ASSETS", "RM_PRICERANGE", "RM_INDICATIVE", "GCPOOL", "GCPOOLASSET"})
      ASSERT_TRUE(Load(name)) << name;
    // These two tables are loaded for one firm, so they need a parameter and a completion callback
    // instead of the plain Load above.
    for (const char* name : {"RM_HOLD", "RM_POSN"}) {
      table::TVyxParams firm;
      firm.Put(S("FIRMID"), S("MC0001000000"));
      bool done = false;
      fManager->LoadTable(S(name), &firm, true, [&](void*, marketdata::TZarelParamedJob*) { done = true; },
                          marketdata::tltLoad, 0);
      // The callback writes to a flag local to this pass of the loop, so the load has to complete
      // before the next table is started.
      ASSERT_TRUE(zyntest::WaitUntil([&] { return done; })) << name;
    }
    RegisterDisplayUTL();
  }
  void TearDown() override {
    transactions::UnregisterTransactionDialogClass(S(TdlgDisplayUTL::kClassName));
    Stop();
  }
};

TEST_F(DisplayOnSimulator, NoProviderFactoryRefusesTheDialog) {
  try {
    // No provider module exists in this test, so the creation itself has to throw; FAIL is reached
    // only if a dialog was made.
    std::unique_ptr<transactions::TdlgBaseHB> dialog(transactions::CreateHBDialog(
        S(TdlgDisplayUTL::kClassName), nullptr, fManager.get(), fStore.get(), nullptr, transactions::dmEnter));
    FAIL() << "made without a provider";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), S("No provider factory found"));
  }
}

TEST_F(DisplayOnSimulator, AChosenBankAccountIsCalculatedAndMatchesTheCalculator) {
  // The declaration order matters from here on: the loader points to the positions, these use
  // bankUse, and the module points to the loader. Destruction runs backwards, so the dialog goes
  // first and each object outlives its users.
  risk::TPositionLoader loader;
  risk::TBankUseTable bankUse(fManager.get());
  bankUse.Bind();
  auto positions = table::CreateHelper<risk::TPositionsTable>(fManager.get(), nullptr, &bankUse);
  loader.Positions = positions.get();
  PositionsModule module(&loader);
  risktest::StandInProviderModule factory(fManager.get(), risk::stStock);

  std::unique_ptr<TdlgDisplayUTL> dialog(static_cast<TdlgDisplayUTL*>(transactions::CreateHBDialog(
      S(TdlgDisplayUTL::kClassName), nullptr, fManager.get(), fStore.get(), nullptr, transactions::dmEnter)));
  EXPECT_EQ(factory.made, 1);
  // One copy: asking again while it is open brings up that one.
  EXPECT_EQ(transactions::CreateHBDialog(S(TdlgDisplayUTL::kClassName), nullptr, fManager.get(), fStore.get(), nullptr,
                                         transactions::dmEnter),
            dialog.get());
  // The count staying at 1 shows that the repeated request made no second provider either.
  EXPECT_EQ(factory.made, 1);
  table::TVyxParams none;
  // Empty parameters mean that no account is preselected, hence the total of 0 until one is chosen
  // below.
  dialog->RestoreParams(&none);
  EXPECT_TRUE(dialog->Ok()->isHidden());
  EXPECT_EQ(dialog->edTotal->text(), S("0"));
  elements::TfrmTransElemFirmBankAcc* frame = dialog->frmFirmBankAcc;
  // InitiateAction is repeated on each poll until the frame lists an account; the key is set only
  // after that.
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    frame->InitiateAction();
    return frame->ListedCount() > 0;
  }));
  frame->lcBankAcc->SetKeyValue(S("SIMBANK101"));
  // The lookup reports the change itself; no F9.
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    // The recalculation happens inside UpdateActions, so the test has to call it while waiting for
    // the display set.
    dialog->UpdateActions();
    return dialog->DisplaySet() != nullptr;
  }));
  EXPECT_FALSE(dialog->Dirty());
  EXPECT_EQ(dialog->grAssets->View()->Table(), dialog->DisplaySet()->Assets());
  // This account has no extras, so their grid gets no view and is disabled, unlike the assets
  // grid, which shows the set's own table.
  EXPECT_EQ(dialog->grExtras->View(), nullptr);
  EXPECT_FALSE(dialog->grExtras->isEnabled());

  // The same rows through a calculator of the test's own.
  risktest::StandInProvider provider(fManager.get(), risk::stStock);
  risk::TRMHandlingParams params;
  // Orders are left out here, and the figures must agree with the dialog's, so both sides have to
  // treat orders alike.
  params.IgnoreOrders = true;
  // The calculator from the provider needs only Calculate, without the Populate that Model does by
  // hand.
  std::unique_ptr<risk::TRMCalculator> calc(provider.NewCalculator(S("MC0001000000"), S("SIMBANK101"), &params));
  calc->Calculate();
  // With nullptr, as in the tests above, ASSET.TEXT is just the asset code. The assets table is
  // passed here so that the texts can match the dialog's.
  auto names = table::CreateHelper<risk::TAssetsTable>(fManager.get());
  TRMDisplaySet expected(calc.get(), names.get());
  EXPECT_EQ(TableRows(dialog->DisplaySet()->Assets()), TableRows(expected.Assets()));
  EXPECT_EQ(TableRows(dialog->DisplaySet()->Groups()), TableRows(expected.Groups()));
  // Guards the comparisons above against passing on two empty tables.
  EXPECT_GT(dialog->DisplaySet()->Assets()->Records()->Count(), 2);
  EXPECT_DOUBLE_EQ(dialog->DisplaySet()->Total, expected.Total);
  EXPECT_EQ(dialog->edTotal->text(), marketdata::FormatDecimals(2, expected.Total));
  EXPECT_TRUE(dialog->edTotal->text().contains(u','));

  // F9 recalculates once, on the next action update, with fresh tables.
  TRMDisplaySet* before = dialog->DisplaySet();
  dialog->CalculateExecute();
  // CalculateExecute only requests the work: the old set stays in place until UpdateActions runs.
  EXPECT_EQ(dialog->DisplaySet(), before);
  dialog->UpdateActions();
  EXPECT_FALSE(dialog->Dirty());

  // A failed calculation leaves no grid on a released table and nothing to redo.
  {
    TVyxTable* posn = fManager->FindVyxTable(S("RM_POSN"));
    table::VyxPtr<TVyxRecord> past(posn->NewRow(true));
    past->SetDataN(S("FIRMID"), S("MC0001000000"));
    past->SetDataN(S("BANKACCID"), S("SIMBANK101"));
    past->SetDataN(S("ASSET"), S("USD"));
    // Dates carry the time of day as a fraction, so floor cuts it off before going back one day:
    // 45000.75 becomes 45000 and then 44999. A position dated before the session is what makes the
    // calculation fail.
    past->SetDataN(S("DATE"), rtl::Variant::FromDate(std::floor(fManager->TradeSessionDate()) - 1));
    past->SetDataN(S("RMPOSTYPE"), S("D"));
    past->SetDataN(S("NETTO"), 7.0);
    // The table takes over the record; the plain pointer is kept only so that the row can be
    // deleted again below.
    TVyxRecord* row = posn->Records()->Add(std::move(past));
    QStringList errors;
    const forms::TExceptionEvent previous = forms::OnException;
    forms::OnException = [&](const std::exception& E) { errors << QString::fromUtf8(E.what()); };
    // Puts the previous handler back when the block ends. It is declared after errors, so the
    // handler that refers to that list is gone before the list is.
    const rtl::ScopeGuard restore([&] { forms::OnException = previous; });
    QCursor* cursorBefore = QApplication::overrideCursor();
    dialog->CalculateExecute();
    dialog->UpdateActions();
    EXPECT_EQ(errors.size(), 1);
    EXPECT_FALSE(dialog->Dirty());
    EXPECT_EQ(dialog->DisplaySet(), nullptr);
    EXPECT_EQ(dialog->grAssets->View(), nullptr);
    // The override cursor must be the same as before, so a failure can't leave a busy cursor
    // behind.
    EXPECT_EQ(QApplication::overrideCursor(), cursorBefore);
    dialog->UpdateActions();
    // The failure has cleared Dirty, so a further update doesn't try again and the count stays at
    // 1.
    EXPECT_EQ(errors.size(), 1);
    // With the bad row gone, a new request must succeed, which shows that the failure left the
    // dialog usable.
    row->Delete();
    dialog->CalculateExecute();
    dialog->UpdateActions();
    EXPECT_NE(dialog->DisplaySet(), nullptr);
  }

  dialog->CopyAssetsClick();
  EXPECT_TRUE(QApplication::clipboard()->text().contains(S("Collateral value")));

  if (!qEnvironmentVariableIsEmpty("VYX_SCREENSHOTS")) {
    // The dialog is shown and its pending events are handled first, so that the grabbed picture
    // has its final layout.
    dialog->show();
    QApplication::processEvents();
    const QString folder = QString::fromLocal8Bit(qgetenv("VYX_SCREENSHOTS"));
    QDir().mkpath(folder);
    EXPECT_TRUE(dialog->grab().save(folder + S("/unified_limits.png")));
    dialog->hide();
  }
}

}  // namespace
}  // namespace shell
