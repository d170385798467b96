// The board and security totals over the simulated market's store without a
// connection: sums with null values and cross rates, the figures following
// the marks and the rows' updates, Ctrl+A, the marks handed to the next copy,
// the currency codes of a multi-currency board and the form's growth.
#include "elements/totals_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "controls/tablegrid/table_grid.h"
#include "elements/order_entry_kit.h"
#include "forms/displays.h"
#include "foundation/settings/engine_settings.h"
#include "rtl/format_settings.h"
#include "table/grid_bookmarks.h"
#include "table/params.h"

namespace totals_dialogs_test {

using namespace elements;
using transactions::dmEnter;

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

// Gives the figures one variant type, double, whether they are written as 1000 or as 2500.4.
rtl::Variant Value(double V) { return rtl::Variant(V); }

}  // namespace

// The tests fill the BOARDS and SECURITIES tables of the session's store, create a dialog over
// that store and compare the texts of its labels. Rows go in before Make. Marks outlive a dialog
// and can reach the next copy, even in another test, so a test that needs a known start clears the
// selection first.
class TotalsTest : public ::testing::Test, protected elementstest::OrderEntryTest {
protected:
  // Make creates dialogs by class name, so the names must be registered before any test body runs.
  void SetUp() override { RegisterTotalsDialogs(); }

  // Creates the dialog as the program would, by its registered name, and hands ownership to the
  // caller. The cast is unchecked: T must be the very class registered under T::kClassName.
  // RestoreParams runs even for an empty list, so the dialog always gets its parameters before a
  // test looks at it.
  template <class T>
  std::unique_ptr<T> Make(std::initializer_list<std::pair<const char*, rtl::Variant>> Shown = {}) {
    std::unique_ptr<T> dialog(static_cast<T*>(transactions::CreateHBDialog(
        QLatin1String(T::kClassName), nullptr, nullptr, Session.store.get(), nullptr, dmEnter)));
    table::TVyxParams params;
    for (const auto& [name, value] : Shown) params.Put(S(name), value);
    dialog->RestoreParams(&params);
    return dialog;
  }
  table::TVyxRecord* AddBoardRow(const char* Id, const char* Name, rtl::Variant ValToday) {
    return elementstest::AddStoreRow(Session.Table(S("BOARDS")),
                                     {{"BOARDID", S(Id)}, {"BOARDNAME", S(Name)}, {"VALTODAY", ValToday}});
  }
  // The code doubles as the short name. Pass Null, not 0, for a missing value or cross rate: the
  // dialog treats a missing rate as "take the value as it is".
  table::TVyxRecord* AddSec(const char* Board, const char* Code, const char* Currency, rtl::Variant ValToday,
                            rtl::Variant CrossRate, bool InValueSet = true) {
    return elementstest::AddStoreRow(Session.Table(S("SECURITIES")), {{"SECBOARD", S(Board)},
                                                                      {"SECCODE", S(Code)},
                                                                      {"SHORTNAME", S(Code)},
                                                                      {"CURRENCYID", S(Currency)},
                                                                      {"VALTODAY", ValToday},
                                                                      {"CROSSRATE", CrossRate},
                                                                      {"SYS_INVALUESET", InValueSet}});
  }
  // Adds to the marks already there, so callers clear first when they need exactly these keys. A
  // key that matches no row is passed over silently. The handler is called once at the end, after
  // all the marks are set.
  static void Select(controls::TVyxGrid* Grid, std::initializer_list<const char*> Keys, const char* Field) {
    for (int i = 0; i < Grid->RowCount(); ++i)
      for (const char* key : Keys)
        if (Grid->RecordAt(i)->GetDataN(S(Field)).ToString() == S(key)) Grid->SetRowSelected(i, true);
    // As a mouse or keyboard selection ends.
    if (Grid->OnSelectionChanged) Grid->OnSelectionChanged(Grid);
  }
  static QStringList Selected(controls::TVyxGrid* Grid, const char* Field) {
    QStringList keys;
    for (int i = 0; i < Grid->RowCount(); ++i)
      if (Grid->GetRowSelected(i)) keys << Grid->RecordAt(i)->GetDataN(S(Field)).ToString();
    // Sorted, so the comparison does not depend on the order of the grid's rows.
    keys.sort();
    return keys;
  }

  // Default format settings apply while the fixture lives, so expected texts such as "3,800" do
  // not depend on the regional settings of the machine.
  rtl::ScopedFormatSettings Format{rtl::TFormatSettings{}};
};

TEST_F(TotalsTest, BoardTotalsFollowMarksUpdatesAndCtrlA) {
  AddBoardRow("SMST", "Stocks", Value(1000));
  AddBoardRow("SMBD", "Bonds", rtl::Variant::Null());
  AddBoardRow("SMNG", "Negotiated", Value(2500.4));
  AddBoardRow("SMXX", "Extra", Value(300));
  auto dialog = Make<TdlgBoardTotals>();
  // The marks of an earlier copy in this run are not this test's.
  dialog->mgBoards->Selection()->Clear();
  // The figures are recomputed explicitly, so the checks below do not rely on Clear to refresh
  // them.
  dialog->UpdateTotals();
  EXPECT_EQ(dialog->windowTitle(), S("Board Totals"));
  // The dialog has not been shown yet, so isVisible would be false for every button. isVisibleTo
  // asks whether the button would appear once the dialog is shown.
  EXPECT_FALSE(dialog->Ok()->isVisibleTo(dialog.get()));
  EXPECT_EQ(dialog->Cancel()->text(), S("Close"));
  // 1000 + 2500.4 + 300 is 3800.4, shown without decimals; the null value of SMBD adds nothing.
  // With no marks the selected sum is a dash, not 0.
  EXPECT_EQ(dialog->lbTotalSum->text(), S("3,800"));
  EXPECT_EQ(dialog->lbSelectedSum->text(), S("-"));

  Select(dialog->mgBoards, {"SMBD", "SMXX"}, "BOARDID");
  EXPECT_EQ(dialog->lbSelectedSum->text(), S("300"));
  // A marked row's value changes: both figures follow at once.
  table::TVyxRecord* extra = dialog->mgBoards->RecordAt(1);
  // Row 1 is SMXX when the rows go by name: Bonds, Extra, Negotiated, Stocks. The assertion stops
  // the test if the order changes, before another board's value is edited.
  ASSERT_EQ(extra->GetDataN(S("BOARDID")).ToString(), S("SMXX"));
  extra->Edit();
  extra->SetDataN(S("VALTODAY"), Value(1300));
  // UpdateTotals is not called after the post. The selected sum becomes 1300 plus a null, and the
  // total 1000 + 2500.4 + 1300 = 4800.4, shown as 4,800.
  extra->Post();
  EXPECT_EQ(dialog->lbSelectedSum->text(), S("1,300"));
  EXPECT_EQ(dialog->lbTotalSum->text(), S("4,800"));

  dialog->show();
  QTest::keyClick(dialog->mgBoards, Qt::Key_A, Qt::ControlModifier);
  // The two sums differed before the key, 1,300 against 4,800, so their being equal shows that
  // Ctrl+A marked the rest and refreshed the figure.
  EXPECT_EQ(dialog->lbSelectedSum->text(), dialog->lbTotalSum->text());
  dialog->hide();
}

TEST_F(TotalsTest, BoardMarksReturnInTheNextCopy) {
  // Every board is worth 1, so the selected sum is simply the number of marks.
  for (const char* id : {"SMST", "SMBD", "SMNG", "SMXX"}) AddBoardRow(id, id, Value(1));
  {
    auto first = Make<TdlgBoardTotals>();
    first->mgBoards->Selection()->Clear();
    Select(first->mgBoards, {"SMST", "SMNG", "SMXX"}, "BOARDID");
    // The first copy is shown, hidden and then destroyed at the end of the block, so its whole
    // life is over before the second one is made.
    first->show();
    first->hide();
  }
  // The second copy is neither shown nor marked: its marks and the sum of 3 must be there as soon
  // as Make returns.
  auto second = Make<TdlgBoardTotals>();
  EXPECT_EQ(Selected(second->mgBoards, "BOARDID"), QStringList({S("SMNG"), S("SMST"), S("SMXX")}));
  EXPECT_EQ(second->lbSelectedSum->text(), S("3"));
}

TEST_F(TotalsTest, FormGrowsToShowEveryRowWithinTheWorkArea) {
  for (int i = 0; i < 40; ++i) {
    const QByteArray id = QByteArray("B") + QByteArray::number(i);
    AddBoardRow(id.constData(), id.constData(), Value(i));
  }
  auto dialog = Make<TdlgBoardTotals>();
  // Taken before show, because the comparison below expects the form to have grown by the time it
  // is shown.
  const int designed = dialog->height();
  dialog->show();
  const QRect area = forms::WorkAreaOf(forms::FormBounds(dialog.get()));
  EXPECT_GT(dialog->height(), designed);
  // At least 128 pixels of the work area's height must stay free. Together with the line above,
  // this needs a screen whose work area exceeds the designed height by more than 128 pixels.
  EXPECT_LE(dialog->height(), area.height() - 128);
  dialog->hide();
}

// Two marked securities of one board, in two currencies: the one without a
// cross rate counts as it is, the other converted; the cells name the
// currency. In one currency the rates are ignored and no code is shown.
TEST_F(TotalsTest, SecurityTotalsConvertByCrossRateInAMultiCurrencyBoard) {
  AddBoardRow("SMST", "Stocks", Value(5000));
  AddBoardRow("SMBD", "Bonds", rtl::Variant::Null());
  AddSec("SMST", "SIMA", "SUR", Value(1000), rtl::Variant::Null());
  AddSec("SMST", "SIMB", "USD", Value(10), Value(30));
  AddSec("SMST", "SIMC", "SUR", rtl::Variant::Null(), Value(2));
  AddSec("SMBD", "BOND1", "SUR", Value(10), Value(30));
  AddSec("SMBD", "BOND2", "SUR", Value(5), Value(30));

  struct Case {
    const char* Board;
    std::initializer_list<const char*> Marked;
    bool Multiple;
    const char* BoardSum;
    const char* Total;
    const char* CellEnd;
  };
  // On SMST, SIMA gives 1000 as it is, SIMB 10 * 30 = 300 and SIMC nothing, together 1,300. On
  // SMBD the sum is 10 + 5 = 15; with the rates applied it would be 450. The null value of that
  // board shows as a dash.
  const Case cases[] = {
      {"SMST", {"SIMA", "SIMB", "SIMC"}, true, "5,000", "1,300", " SUR"},
      {"SMBD", {"BOND1", "BOND2"}, false, "-", "15", "10.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Board);
    auto dialog = Make<TdlgSecTotals>({{"BOARDID", rtl::Variant(S(c.Board))}});
    EXPECT_EQ(dialog->windowTitle(), S("Security by Board Totals"));
    dialog->mgAllSecs->Selection()->Clear();
    dialog->ShowSelectedTotal();
    EXPECT_EQ(dialog->lbTotalSum->text(), S("-"));
    EXPECT_EQ(dialog->MultipleValueCurrencies(), c.Multiple);
    EXPECT_EQ(dialog->lbBoardSum->text(), S(c.BoardSum));
    Select(dialog->mgAllSecs, c.Marked, "SECCODE");
    // The lower grid lists every marked security, also SIMC, whose value is null.
    EXPECT_EQ(dialog->mgSelSecs->RowCount(), int(c.Marked.size()));
    EXPECT_EQ(dialog->lbTotalSum->text(), S(c.Total));
    const int valueColumn = 2;
    // Guards the fixed column number: if the columns are rearranged, the test stops here instead
    // of comparing the text of some other column.
    ASSERT_EQ(dialog->mgSelSecs->Columns()->Items(valueColumn)->Mapping(), S("VALTODAY"));
    const QString cell = dialog->mgSelSecs->GetCellText(controls::TPoint{valueColumn, 0});
    // Checking the end of the text covers both cases: " SUR" must follow the number on the mixed
    // board, and "10.00" must be the last thing in the cell on the other, with no code after it.
    EXPECT_TRUE(cell.endsWith(S(c.CellEnd))) << cell.toStdString();
  }
}

TEST_F(TotalsTest, SecurityMarksReturnOnTheSameBoardOnly) {
  AddBoardRow("SMST", "Stocks", Value(1));
  AddBoardRow("SMBD", "Bonds", Value(1));
  for (const char* code : {"SIMA", "SIMB", "SIMC", "SIMD"}) AddSec("SMST", code, "SUR", Value(1), Value(1));
  // The same code exists on both boards, so a mark carried over by security code alone would show
  // up on SMBD.
  AddSec("SMBD", "SIMA", "SUR", Value(1), Value(1));
  {
    auto first = Make<TdlgSecTotals>({{"BOARDID", rtl::Variant(S("SMST"))}});
    first->show();
    first->mgAllSecs->Selection()->Clear();
    Select(first->mgAllSecs, {"SIMA", "SIMC", "SIMD"}, "SECCODE");
    first->hide();
  }
  // The board arrives as SECBOARD here and as BOARDID in the first copy; either name must lead to
  // the same board and its marks.
  auto same = Make<TdlgSecTotals>({{"SECBOARD", rtl::Variant(S("SMST"))}});
  same->show();
  EXPECT_EQ(Selected(same->mgAllSecs, "SECCODE"), QStringList({S("SIMA"), S("SIMC"), S("SIMD")}));
  EXPECT_EQ(same->lbTotalSum->text(), S("3"));
  same->hide();
  auto other = Make<TdlgSecTotals>({{"BOARDID", rtl::Variant(S("SMBD"))}});
  other->show();
  EXPECT_TRUE(Selected(other->mgAllSecs, "SECCODE").isEmpty());
  other->hide();
}

TEST_F(TotalsTest, ValueSetsListOnlyTheSecuritiesInTheSet) {
  AddBoardRow("SMST", "Stocks", Value(1));
  AddSec("SMST", "SIMA", "SUR", Value(1), Value(1), true);
  AddSec("SMST", "SIMB", "SUR", Value(1), Value(1), false);
  for (bool used : {true, false}) {
    SCOPED_TRACE(used ? "value sets on" : "value sets off");
    // The setting lives outside the dialog and is set before Make, so that the new dialog fills
    // its list by it. The loop ends with value sets switched off.
    foundation::HBSettings()->Profile()->UseValueSets = used;
    auto dialog = Make<TdlgSecTotals>({{"BOARDID", rtl::Variant(S("SMST"))}});
    // SIMB is outside the set, so it is listed only while value sets are off.
    EXPECT_EQ(dialog->mgAllSecs->RowCount(), used ? 1 : 2);
  }
}

// A market of one board: the board row is hidden and its board taken.
class SingleBoardSecTotals : public TdlgSecTotals {
public:
  using TdlgSecTotals::TdlgSecTotals;

protected:
  // Stands in for the market's own answer, so the test needs no special market setup.
  bool SingleBoardMarket() const override { return true; }
};

TEST_F(TotalsTest, SingleBoardMarketHidesTheBoardRowAndUsesItsBoard) {
  AddBoardRow("SMST", "Stocks", Value(70));
  AddSec("SMST", "SIMA", "SUR", Value(70), Value(1));
  const QString name = S("TdlgSecTotalsSingleBoard");
  // The subclass is registered under a name of its own and created by that name. Make cannot be
  // used, since it goes by the kClassName that the subclass inherits.
  transactions::RegisterHBDialog<SingleBoardSecTotals>(name);
  std::unique_ptr<transactions::TdlgBaseHB> created(
      transactions::CreateHBDialog(name, nullptr, nullptr, Session.store.get(), nullptr, dmEnter));
  auto* dialog = static_cast<TdlgSecTotals*>(created.get());
  table::TVyxParams none;
  // No board is given, so the SMST found below can only be the market's single board.
  dialog->RestoreParams(&none);
  EXPECT_TRUE(dialog->paBoards->isHidden());
  EXPECT_EQ(dialog->SecBoard(), S("SMST"));
  EXPECT_EQ(dialog->mgAllSecs->RowCount(), 1);
  EXPECT_EQ(dialog->lbBoardSum->text(), S("70"));
  // The dialog is destroyed before its class is unregistered, and the plain pointer must not be
  // used from here on. Unregistering keeps the name from lasting into later tests.
  created.reset();
  transactions::UnregisterTransactionDialogClass(name);
}

TEST_F(TotalsTest, Screenshots) {
  // Skipped unless asked for, because the test writes into the docs folder of the source tree.
  if (std::getenv("VYX_SCREENSHOTS") == nullptr) GTEST_SKIP() << "VYX_SCREENSHOTS not set";
  const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
  QDir().mkpath(folder);
  AddBoardRow("SMST", "Stocks: main board", Value(1250300));
  AddBoardRow("SMBD", "Bonds: main board", Value(87000.5));
  AddBoardRow("SMNG", "Stocks: negotiated deals", rtl::Variant::Null());
  AddSec("SMST", "SIMA", "SUR", Value(1000), rtl::Variant::Null());
  AddSec("SMST", "SIMB", "USD", Value(10), Value(30));
  AddSec("SMST", "SIMC", "SUR", Value(520.25), Value(1));
  auto boards = Make<TdlgBoardTotals>();
  boards->mgBoards->Selection()->Clear();
  Select(boards->mgBoards, {"SMST", "SMBD"}, "BOARDID");
  boards->show();
  // Lets pending layout and paint events run, so that the picture shows the finished dialog.
  QApplication::processEvents();
  // Only the saving is checked: a folder that cannot be written fails the test, but the picture's
  // content is compared with nothing.
  EXPECT_TRUE(boards->grab().save(folder + S("/board_totals.png")));
  boards->hide();
  auto secs = Make<TdlgSecTotals>({{"BOARDID", rtl::Variant(S("SMST"))}});
  secs->show();
  secs->mgAllSecs->Selection()->Clear();
  Select(secs->mgAllSecs, {"SIMA", "SIMB"}, "SECCODE");
  QApplication::processEvents();
  EXPECT_TRUE(secs->grab().save(folder + S("/security_totals.png")));
  secs->hide();
}

}  // namespace totals_dialogs_test
