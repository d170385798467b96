// The window list on a real desktop manager, offscreen: what it lists at
// first, the caption filter across sheets, the three-state header sort, the
// colours, and a window closed while the list is open.
#include "shell/window_list_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "forms/base_form.h"
#include "sheet_desktop_fixture.h"

namespace shell {
namespace window_list_dialog_test {

// Runs TdlgWindowList over a board with one window on sheet 0, two on sheet 1 and one on sheet 2.
// SetUp opens them out of listing order and makes sheet 1 active before it creates the dialog.
// Each test first calls Prepare with sheet 1, then changes the filter, sheet, sort or selection
// and reads the rows back through Visible.
class WindowList : public SheetDesktop {
protected:
  void SetUp() override {
    SheetDesktop::SetUp();
    NameSheets({"Trading", "Watch"});
    Open(1, QStringLiteral("orders b"));
    Open(1, QStringLiteral("Trades"));
    Open(2, QStringLiteral("All Orders"));
    Open(0, QStringLiteral("Zeta pinned"));
    Board()->SetActive(1);
    dialog = forms::CreateForm<TdlgWindowList>(host.get());
  }
  void TearDown() override {
    // The dialog goes before the base tears down the desktop, because it was created on host.
    dialog.reset();
    SheetDesktop::TearDown();
  }
  // Takes the rows in display order and skips hidden ones, so one comparison covers filter, sort
  // and removed rows alike.
  QStringList Visible() const {
    QStringList out;
    for (int i = 0; i < dialog->WinList->topLevelItemCount(); ++i)
      if (!dialog->WinList->topLevelItem(i)->isHidden()) out << dialog->WinList->topLevelItem(i)->text(0);
    return out;
  }
  std::unique_ptr<TdlgWindowList> dialog;
};

TEST_F(WindowList, OpensOnAllSheetsWithTheAlwaysOnTopWindowsFirstAndNothingSelected) {
  dialog->Prepare(Board()->GetItem(1));
  EXPECT_TRUE(WindowListShowAll());
  EXPECT_EQ(dialog->cbSheet->currentText(), QStringLiteral("[ Show all sheets ]"));
  // The entry for all sheets plus sheets 1 and 2; sheet 0 gets no entry of its own.
  EXPECT_EQ(dialog->cbSheet->count(), 3);
  EXPECT_EQ(dialog->cbSheet->itemData(0, Qt::ForegroundRole).value<QColor>(), QColor(0x00, 0x66, 0xCC));
  EXPECT_FALSE(dialog->cbSheet->itemData(1, Qt::ForegroundRole).isValid());  // the active sheet
  EXPECT_EQ(dialog->cbSheet->itemData(2, Qt::ForegroundRole).value<QColor>(), QColor(0x80, 0x80, 0x80));
  EXPECT_EQ(Visible(), (QStringList{"Zeta pinned", "orders b", "Trades", "All Orders"}));
  // The sheet stands above the low 16 bits and the position within the sheet in them: "Trades",
  // second on sheet 1, gives 65536 + 1 = 65537.
  EXPECT_EQ(dialog->RowObject(2)->CreationOrderIndex, (1 << 16) | 1);
  EXPECT_EQ(dialog->RowObject(3)->CreationOrderIndex, (2 << 16) | 0);
  EXPECT_EQ(dialog->WinList->topLevelItem(0)->text(1), QStringLiteral("[ On top of all sheets ]"));
  EXPECT_EQ(dialog->WinList->topLevelItem(0)->foreground(1).color(), QColor(0x00, 0x66, 0xCC));
  EXPECT_EQ(dialog->WinList->topLevelItem(1)->foreground(1).color(), QColor(0x00, 0x00, 0x00));
  EXPECT_EQ(dialog->WinList->topLevelItem(3)->foreground(1).color(), QColor(0x80, 0x80, 0x80));
  EXPECT_EQ(dialog->WinList->topLevelItem(3)->foreground(0).color(), QColor(0x00, 0x00, 0x00));
  EXPECT_EQ(dialog->Selected(), nullptr);
  EXPECT_FALSE(dialog->OkButton()->isEnabled());
  dialog->WinList->topLevelItem(2)->setSelected(true);
  EXPECT_TRUE(dialog->OkButton()->isEnabled());
  EXPECT_EQ(dialog->Selected(), Board()->GetItem(1)->GetItem(1));
}

TEST_F(WindowList, TheFilterMatchesAnyCaseAndHoldsWhenTheSheetChanges) {
  dialog->Prepare(Board()->GetItem(1));
  // The outer blanks have to be trimmed, as neither caption has two blanks before "orders".
  dialog->leFilter->setText(QStringLiteral("  ORDERS "));
  EXPECT_EQ(Visible(), (QStringList{"orders b", "All Orders"}));
  dialog->ShowSheet(Board()->GetItem(2));
  EXPECT_FALSE(WindowListShowAll());
  EXPECT_EQ(dialog->cbSheet->currentText(), QStringLiteral("Watch"));
  EXPECT_EQ(Visible(), QStringList{"All Orders"});
  // Without the filter, "Zeta pinned" returns beside "All Orders": a window of sheet 0 is listed
  // with a single chosen sheet too.
  dialog->leFilter->clear();
  EXPECT_EQ(Visible(), (QStringList{"Zeta pinned", "All Orders"}));
}

TEST_F(WindowList, ThreeHeaderClicksSortUpDownThenBackToSheetOrder) {
  dialog->Prepare(Board()->GetItem(1));
  const QStringList sheetOrder{"Zeta pinned", "orders b", "Trades", "All Orders"};
  struct Step {
    int column;
    bool descending;
    QStringList rows;
  };
  // Case is ignored here: by plain character codes "orders b" would come after "Zeta pinned".
  // Column -1 stands for no sort.
  const Step steps[] = {
      {0, false, {"All Orders", "orders b", "Trades", "Zeta pinned"}},
      {0, true, {"Zeta pinned", "Trades", "orders b", "All Orders"}},
      {-1, false, sheetOrder},
  };
  for (const Step& step : steps) {
    dialog->WinList->header()->sectionClicked(0);
    EXPECT_EQ(dialog->SortColumn(), step.column);
    EXPECT_EQ(dialog->SortDescending(), step.descending);
    EXPECT_EQ(Visible(), step.rows);
  }
  // The sort is off again, so this first click on column 1 sorts upward. "orders b" and "Trades"
  // share a sheet name and keep their sheet order.
  dialog->HeaderClick(1);
  EXPECT_EQ(dialog->SortColumn(), 1);
  // By character codes: "TRADING" before "WATCH" before "[ ON TOP ...".
  EXPECT_EQ(Visible(), (QStringList{"orders b", "Trades", "All Orders", "Zeta pinned"}));
}

TEST_F(WindowList, AWindowClosedWhileTheListIsOpenLosesItsRow) {
  dialog->Prepare(Board()->GetItem(1));
  dialog->WinList->topLevelItem(1)->setSelected(true);
  // This is the window of the selected row 1, row 0 being the one of sheet 0. Deleting it, with no
  // new Prepare, must drop both row and selection.
  delete Board()->GetItem(1)->GetItem(0);
  EXPECT_EQ(Visible(), (QStringList{"Zeta pinned", "Trades", "All Orders"}));
  EXPECT_EQ(dialog->Selected(), nullptr);
  EXPECT_FALSE(dialog->OkButton()->isEnabled());
}

}  // namespace window_list_dialog_test
}  // namespace shell
