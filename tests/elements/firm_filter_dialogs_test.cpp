// The firm filter as a user drives it: the switch follows the first choice
// and the last drop, the search keeps the rows whose shown texts contain it
// in any case, "Select All" takes only what the search leaves, a chosen or
// refused firm is never offered, OK writes the profile and Cancel does not;
// and the order-number prompt, which takes only a positive number.
#include "elements/firm_filter_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <utility>

#include "controls/edit/number_edit.h"
#include "controls/tablegrid/table_grid.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/engine_settings.h"
#include "marketdata/library/facade_calls.h"
#include "table/params.h"
#include "transactions/transactions_test_host.h"
#include "transactions/transactions_test_kit.h"
#include "transactions/value_sets_test_kit.h"
#include "windows/base_display.h"

namespace firm_filter_dialogs_test {

using namespace elements;


// Drives the firm filter dialog and the order-number prompt through their own widgets and checks
// grids, buttons and stored values. The fixture installs a facade double and a browse host as
// globals, puts one chosen firm into the profile and only then creates the dialog, so the dialog
// opens on that state. Tests move firms between the two grids with clicks or typed searches, then
// read the grids, the dialog's own list or the profile. Button states are refreshed by calling
// UpdateActions directly. The prompt's tests need no fixture and pass the number through a
// parameter set.
QString S(const char* Text) { return QString::fromUtf8(Text); }

// The main window's firm filter refuses one firm.
class RefusingBrowseHost : public windows::IBrowseHost {
public:
  controls::TZarelGridScheme* BrowseScheme() override { return nullptr; }
  windows::TMasterPeer* FirmMaster() override { return nullptr; }
  // Judges the row by its identifier, never by its name, so "Abacus" is refused as MC09 whatever
  // text a search matches.
  bool FirmAcceptedForFilter(table::TVyxRecord* Row) override {
    return Row->GetDataN(QStringLiteral("FIRMID")).ToString() != Refused;
  }
  void BeginWindowUpdate(QWidget*) override {}
  void EndWindowUpdate(QWidget*) override {}
  QString Refused = QStringLiteral("MC09");
};

// Six firms; MC05 is chosen already, MC09 refused by the main window.
vstest::StorePtr FirmMarket() {
  vstest::StorePtr store(new table::TVyxStore(QStringLiteral("HB")));
  table::TVyxTable* firms = vstest::AddTable(store.get(), "FIRMS", {"FIRMID", "FIRMNAME"}, "FIRMID");
  const char* rows[][2] = {{"MC01", "Alpha Bank"}, {"MC02", "Cabot Securities"}, {"MC03", "Zenith"},
                           {"MC04", "Fabrika"},    {"ABX1", "Omega"},            {"MC05", "Baobab"},
                           {"MC09", "Abacus"}};
  // The rows go in out of name order, so a grid listing them by name must have sorted them. ABX1
  // carries "ab" only in its identifier, while Cabot and Fabrika carry it only in their names.
  for (const auto& row : rows) vstest::AddRow(firms, {row[0], row[1]});
  return store;
}


class FirmFilterTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    marketdata::SetIvraFacade(&Host.fFacade);
    windows::SetBrowseHost(&Browse);
    // The list belongs to the shared settings object, so it is cleared first; otherwise firms
    // saved by an earlier case would show up as chosen here.
    foundation::TEnabledStringList& list = Profile()->FirmFilterList();
    list.Clear();
    list.Add(S("MC05"));
    list.SetEnabled(false);
    RegisterFirmFilterDialog();
    Dialog = static_cast<TdlgFirmFilter*>(transactions::CreateHBDialog(
        QLatin1String(TdlgFirmFilter::kClassName), nullptr, nullptr, Store.get(), nullptr, transactions::dmEnter));
  }
  void TearDown() override {
    // The dialog goes first, while the browse host, the facade and the store it was created with
    // are still in place. If it is already gone, the QPointer is null and the delete does nothing.
    delete Dialog.data();
    // Objects released with deleteLater would otherwise wait for an event loop; this destroys them
    // before the globals are reset.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    windows::SetBrowseHost(nullptr);
    marketdata::SetIvraFacade(nullptr);
  }

  static foundation::THBProfile* Profile() { return foundation::HBSettings()->Profile(); }
  // Keeps the grid's row order, so comparing against a list checks sorting as well as content.
  static QStringList Ids(controls::TVyxGrid* Grid) {
    QStringList ids;
    for (int i = 0; i < Grid->RowCount(); ++i) ids << Grid->RecordAt(i)->GetDataN(QStringLiteral("FIRMID")).ToString();
    return ids;
  }
  // Selects the firm's row, then runs the idle step that enables the buttons.
  void Select(controls::TVyxGrid* Grid, const QString& Firm) {
    // A firm the grid does not hold selects nothing, and the buttons are still refreshed for the
    // selection as it stands.
    for (int i = 0; i < Grid->RowCount(); ++i)
      if (Grid->RecordAt(i)->GetDataN(QStringLiteral("FIRMID")).ToString() == Firm) Grid->SetRowSelected(i, true);
    Dialog->UpdateActions();
  }
  // A double click on the firm's row, as the mouse gives it.
  static bool DoubleClick(controls::TVyxGrid* Grid, const QString& Firm) {
    // Stays -1 when the firm is not in the grid; the scan below is then skipped and the result is
    // false.
    int row = -1;
    for (int i = 0; i < Grid->RowCount() && row < 0; ++i)
      if (Grid->RecordAt(i)->GetDataN(QStringLiteral("FIRMID")).ToString() == Firm) row = i;
    // Row heights and column widths are not assumed: the viewport is probed every 2 pixels down
    // and 10 across until a point falls in a cell of the wanted row.
    for (int y = 0; row >= 0 && y < Grid->viewport()->height(); y += 2)
      for (int x = 0; x < Grid->viewport()->width(); x += 10) {
        const controls::TPoint cell = Grid->GetCellAtPoint(controls::TPoint{x, y});
        if (cell.Y == row && cell.X >= 0) {
          // The first press of a double click selects the row; the second comes as the double click.
          QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, QPoint(x, y));
          QTest::mouseDClick(Grid->viewport(), Qt::LeftButton, {}, QPoint(x, y));
          return true;
        }
      }
    return false;
  }
  static void Type(QLineEdit* Edit, const char* Text) {
    // Typing appends to what is there, so the edit is emptied first. With an empty text no key
    // follows, and the clearing alone resets the search.
    Edit->clear();
    QTest::keyClicks(Edit, S(Text));
  }
  static QStringList Listed(const foundation::StringList& List) {
    QStringList items;
    for (int i = 0; i < List.Count(); ++i) items << List.Get(i);
    return items;
  }

  TransactionsHostDouble Host;
  txtest::TemporarySettings Settings;
  RefusingBrowseHost Browse;
  vstest::StorePtr Store = FirmMarket();
  // Becomes null by itself when the dialog is destroyed, which keeps the delete in TearDown from
  // running twice on one object.
  QPointer<TdlgFirmFilter> Dialog;
};


TEST_F(FirmFilterTest, OffersUnchosenAcceptedFirmsByNameAndShowsTheChosenOnTheRight) {
  EXPECT_EQ(Dialog->windowTitle(), S("Firms For Filter"));
  EXPECT_EQ(Dialog->Ok()->text(), S("OK"));
  EXPECT_EQ(Dialog->Cancel()->text(), S("Cancel"));
  ASSERT_FALSE(Host.fFacade.Loads.empty());
  EXPECT_EQ(Host.fFacade.Loads.front().Table, S("FIRMS"));
  // Names first, sorted by name: the profile shows names instead of identifiers.
  ASSERT_EQ(Dialog->grAvailable->Columns()->Count(), 2);
  EXPECT_EQ(Dialog->grAvailable->Columns()->Items(0)->Mapping(), S("FIRMNAME"));
  EXPECT_EQ(Dialog->grAvailable->Columns()->Items(0)->Width(), 100);
  EXPECT_EQ(Ids(Dialog->grAvailable), (QStringList{"MC01", "MC02", "MC04", "ABX1", "MC03"}));
  EXPECT_EQ(Ids(Dialog->grSelection), QStringList{"MC05"});
  // The switch mirrors the SetEnabled(false) of SetUp, yet stays usable because MC05 is on the
  // list.
  EXPECT_FALSE(Dialog->FilterEnabled->isChecked());
  EXPECT_TRUE(Dialog->FilterEnabled->isEnabled());
  Dialog->UpdateActions();
  // Nothing is selected yet, so a single move is impossible, while "Select All" needs only rows on
  // offer.
  EXPECT_FALSE(Dialog->Append->isEnabled());
  EXPECT_TRUE(Dialog->AppendAll->isEnabled());
  Select(Dialog->grAvailable, S("MC03"));
  EXPECT_TRUE(Dialog->Append->isEnabled());
}

TEST_F(FirmFilterTest, TheFirstChoiceTicksTheSwitchAndDroppingTheLastUnticksAndDisablesIt) {
  QTest::mouseClick(Dialog->RemoveAll, Qt::LeftButton);
  EXPECT_TRUE(Ids(Dialog->grSelection).isEmpty());
  EXPECT_FALSE(Dialog->FilterEnabled->isChecked());
  EXPECT_FALSE(Dialog->FilterEnabled->isEnabled());
  EXPECT_FALSE(Dialog->RemoveAll->isEnabled());

  Select(Dialog->grAvailable, S("MC02"));
  QTest::mouseClick(Dialog->Append, Qt::LeftButton);
  EXPECT_EQ(Ids(Dialog->grSelection), QStringList{"MC02"});
  EXPECT_FALSE(Ids(Dialog->grAvailable).contains(S("MC02")));
  // The list went from empty to one firm, and that step ticks the switch without the user touching
  // it.
  EXPECT_TRUE(Dialog->FilterEnabled->isChecked());
  EXPECT_TRUE(Dialog->FilterEnabled->isEnabled());

  // A second choice leaves a switch the user turned off alone.
  Dialog->FilterEnabled->setChecked(false);
  Select(Dialog->grAvailable, S("MC01"));
  QTest::mouseClick(Dialog->Append, Qt::LeftButton);
  EXPECT_FALSE(Dialog->FilterEnabled->isChecked());

  // One of two firms goes, so the list is not empty and the switch stays usable; only dropping
  // MC02 as well disables it.
  Select(Dialog->grSelection, S("MC01"));
  QTest::mouseClick(Dialog->Remove, Qt::LeftButton);
  EXPECT_EQ(Ids(Dialog->grSelection), QStringList{"MC02"});
  EXPECT_TRUE(Dialog->FilterEnabled->isEnabled());
  Select(Dialog->grSelection, S("MC02"));
  QTest::mouseClick(Dialog->Remove, Qt::LeftButton);
  EXPECT_FALSE(Dialog->FilterEnabled->isChecked());
  EXPECT_FALSE(Dialog->FilterEnabled->isEnabled());
}

TEST_F(FirmFilterTest, ADoubleClickMovesTheRowAcross) {
  // The double click looks for its row by pixel, so the grids must be shown and laid out first.
  Dialog->show();
  QApplication::processEvents();
  ASSERT_TRUE(DoubleClick(Dialog->grAvailable, S("MC03")));
  // The right grid is sorted by name too: Baobab (MC05) stands before Zenith (MC03), although MC03
  // is the smaller identifier.
  EXPECT_EQ(Ids(Dialog->grSelection), (QStringList{"MC05", "MC03"}));
  EXPECT_FALSE(Ids(Dialog->grAvailable).contains(S("MC03")));
  ASSERT_TRUE(DoubleClick(Dialog->grSelection, S("MC05")));
  EXPECT_EQ(Ids(Dialog->grSelection), QStringList{"MC03"});
  EXPECT_TRUE(Ids(Dialog->grAvailable).contains(S("MC05")));
}

TEST_F(FirmFilterTest, TheSearchKeepsRowsWhoseShownTextsContainItInAnyCase) {
  struct Case {
    const char* Text;
    QStringList Available;
  };
  // "ab" also matches the chosen Baobab and the refused Abacus: neither is offered.
  const Case cases[] = {{"ab", {"MC02", "MC04", "ABX1"}},
                        {"AB", {"MC02", "MC04", "ABX1"}},
                        {"zen", {"MC03"}},
                        {"mc0", {"MC01", "MC02", "MC04", "MC03"}},
                        {"nobody", {}},
                        {"", {"MC01", "MC02", "MC04", "ABX1", "MC03"}}};
  for (const Case& c : cases) {
    Type(Dialog->edAvailable, c.Text);
    EXPECT_EQ(Dialog->AvailableText(), S(c.Text).toUpper()) << c.Text;
    // For "ab", MC02 matches by Cabot, MC04 by Fabrika and ABX1 by its identifier; "mc0" matches
    // identifiers alone and so drops ABX1.
    EXPECT_EQ(Ids(Dialog->grAvailable), c.Available) << c.Text;
    EXPECT_EQ(Ids(Dialog->grSelection), QStringList{"MC05"}) << c.Text;
  }
  // The right side's search is its own.
  Type(Dialog->edSelection, "omega");
  EXPECT_TRUE(Ids(Dialog->grSelection).isEmpty());
  EXPECT_EQ(Ids(Dialog->grAvailable).size(), 5);
}

TEST_F(FirmFilterTest, SelectAllUnderASearchMovesOnlyTheRowsItLeaves) {
  Type(Dialog->edAvailable, "ab");
  QTest::mouseClick(Dialog->AppendAll, Qt::LeftButton);
  // The dialog's list runs by identifier, unlike the grids: the three firms found join MC05, and
  // ABX1 comes first.
  EXPECT_EQ(Listed(Dialog->Firms()), (QStringList{"ABX1", "MC02", "MC04", "MC05"}));
  EXPECT_TRUE(Ids(Dialog->grAvailable).isEmpty());
  Type(Dialog->edAvailable, "");
  EXPECT_EQ(Ids(Dialog->grAvailable), (QStringList{"MC01", "MC03"}));
  // The refused firm stays out even of "Select All".
  QTest::mouseClick(Dialog->AppendAll, Qt::LeftButton);
  EXPECT_FALSE(Dialog->Firms().IndexOf(S("MC09")) >= 0);
  // Seven firms are in the store; all but the refused MC09 end up chosen.
  EXPECT_EQ(Dialog->Firms().Count(), 6);
}

TEST_F(FirmFilterTest, OkWritesTheProfileAndCancelLeavesItAsItWas) {
  struct Case {
    bool Ok;
    QStringList Firms;
    bool Enabled;
  };
  // Both cases make the same edits; only OK carries MC01 and the ticked switch into the profile.
  const Case cases[] = {{true, {"MC01", "MC05"}, true}, {false, {"MC05"}, false}};
  bool first = true;
  for (const Case& c : cases) {
    // Each case on a dialog of its own, over the same starting profile.
    if (!std::exchange(first, false)) {
      // Only the dialog, the globals and the profile list are renewed; the fixture's members, the
      // store among them, carry over. The framework's own final TearDown matches this last SetUp.
      TearDown();
      SetUp();
    }
    Select(Dialog->grAvailable, S("MC01"));
    QTest::mouseClick(Dialog->Append, Qt::LeftButton);
    // MC05 was already chosen, so adding MC01 is no first choice and does not tick the switch; it
    // has to be ticked here.
    Dialog->FilterEnabled->setChecked(true);
    int changes = 0;
    // Hooked just before the click, so only what the button causes is counted. OK must notify
    // once, although both the firms and the switch changed.
    Profile()->FirmFilterList().OnChange = [&changes](foundation::StringList&) { ++changes; };
    QTest::mouseClick(c.Ok ? Dialog->Ok() : Dialog->Cancel(), Qt::LeftButton);
    // The handler refers to a local counter while the list outlives this pass; left in place, the
    // next SetUp would call it after the counter is gone.
    Profile()->FirmFilterList().OnChange = nullptr;
    EXPECT_EQ(Dialog->ModalResult(), c.Ok ? forms::mrOk : forms::mrCancel);
    EXPECT_EQ(Listed(foundation::HBSettings()->Profile()->FirmFilterList()), c.Firms) << c.Ok;
    EXPECT_EQ(foundation::HBSettings()->Profile()->FirmFilterList().Enabled(), c.Enabled) << c.Ok;
    EXPECT_EQ(changes, c.Ok ? 1 : 0) << c.Ok;
  }
}

TEST_F(FirmFilterTest, Screenshot) {
  // Ordinary runs skip this test and write no picture.
  if (std::getenv("VYX_SCREENSHOTS") == nullptr) GTEST_SKIP() << "VYX_SCREENSHOTS not set";
  const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
  QDir().mkpath(folder);
  Select(Dialog->grAvailable, S("MC02"));
  QTest::mouseClick(Dialog->Append, Qt::LeftButton);
  // Leaves Alpha Bank, Fabrika and Omega on the left; Zenith has no "a" and Cabot has already
  // moved across.
  Type(Dialog->edAvailable, "a");
  Select(Dialog->grAvailable, S("MC01"));
  Dialog->UpdateActions();
  Dialog->show();
  QApplication::processEvents();
  EXPECT_TRUE(Dialog->grab().save(folder + S("/firm_filter.png")));
}

// ---- The order-number prompt ----

TEST(OneOrder, OkOnlyForAPositiveNumber) {
  EnsureFormsApplication();
  TdlgOneOrder dialog;
  EXPECT_EQ(dialog.windowTitle(), S("Get Order Information"));
  EXPECT_EQ(dialog.OrderNo->text(), S("Order number:"));
  struct Case {
    const char* Text;
    bool Ok;
  };
  // Zero and negative numbers are refused like an empty edit, and the twelve-digit case does not
  // fit in 32 bits, so the number must be read as a wider type.
  const Case cases[] = {{"", false}, {"0", false}, {"-1", false}, {"5", true}, {"123456789012", true}};
  for (const Case& c : cases) {
    dialog.edOrderNo->setText(S(c.Text));
    dialog.UpdateActions();
    EXPECT_EQ(dialog.OkButton()->isEnabled(), c.Ok) << c.Text;
  }
}

TEST(OneOrder, TheNumberIsSelectedWheneverTheEditIsEntered) {
  EnsureFormsApplication();
  TdlgOneOrder dialog;
  dialog.edOrderNo->setText(S("1234"));
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  // A disabled button cannot take the focus, and the focus must start outside the edit for the
  // click to count as entering it.
  dialog.OkButton()->setEnabled(true);
  dialog.OkButton()->setFocus();
  // Entered with the mouse, whose click would otherwise only place the caret.
  QTest::mouseClick(dialog.edOrderNo, Qt::LeftButton, {}, QPoint(5, 5));
  // Lets events posted during the click run before the selection is read.
  QApplication::processEvents();
  EXPECT_TRUE(dialog.edOrderNo->hasFocus());
  EXPECT_EQ(dialog.edOrderNo->selectedText(), S("1234"));
}

TEST(OneOrder, StartsFromTheContextsOrderAndHandsBackTheNumberEntered) {
  EnsureFormsApplication();
  struct Case {
    int Answer;
    const char* Typed;
    qint64 Expected;
    bool Result;
  };
  // The context starts at 42 and 77 is typed both times: OK hands back 77, Cancel keeps 42 and
  // returns false.
  const Case cases[] = {{forms::mrOk, "77", 77, true}, {forms::mrCancel, "77", 42, false}};
  for (const Case& c : cases) {
    table::TVyxParams context;
    context.Put(S("ORDERNO"), rtl::Variant(qint64(42)));
    txtest::ModalScript script({c.Answer});
    QString shown;
    script.Inspect = [&](QDialog* Dialog) {
      auto* dialog = qobject_cast<TdlgOneOrder*>(Dialog);
      // A failed assertion leaves only this lambda; "shown" then stays empty, so the comparison
      // with 42 below fails as well.
      ASSERT_NE(dialog, nullptr);
      shown = dialog->edOrderNo->text();
      dialog->edOrderNo->setText(S(c.Typed));
    };
    EXPECT_EQ(AskOrderNumber(nullptr, &context), c.Result);
    EXPECT_EQ(shown, S("42"));
    EXPECT_EQ(context.Get(S("ORDERNO")).ToInt64(), c.Expected);
  }
}

}  // namespace firm_filter_dialogs_test
