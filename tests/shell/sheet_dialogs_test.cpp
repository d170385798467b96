// The sheet editor and the sheet setup dialog on a real desktop manager,
// offscreen: duplicate names, icons from a file and from the stock, new
// sheets, deleting sheets, the always-on-top moves, drops, the window limit
// on Apply and windows closed while the dialog is open.
#include "shell/sheet_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "controls/desktop/caption_panel.h"
#include "forms/base_form.h"
#include "forms/task_dialog.h"
#include "sheet_desktop_fixture.h"
#include "transactions/transactions_test_kit.h"

namespace shell {
namespace sheet_dialogs_test {

using controls::TMDIFrame;
using controls::TMDILayer;

// Three stock icons; chooser position p shows image p + 1, so a mix-up of
// positions and image indexes shows.
class StockIconsHost : public DesktopManagerHostDouble {
public:
  // Four images for three stock icons: positions 0 to 2 map to images 1 to 3, and image 0 belongs
  // to no position. The hues differ, so the images can be told apart.
  StockIconsHost() {
    for (int i = 0; i < 4; ++i) {
      QPixmap pixmap(16, 16);
      pixmap.fill(QColor::fromHsv(i * 60, 200, 200));
      fImages->Add(QIcon(pixmap));
    }
  }
  int PageImagesCount() override { return 3; }
  // The two conversions are inverse to each other, and a negative value passes through as -1 in
  // both directions instead of being shifted to a real image.
  int IndexToIcon(int Index) override { return Index < 0 ? -1 : Index + 1; }
  int IconToIndex(int Icon) override { return Icon < 0 ? -1 : Icon - 1; }
};

// The open-file dialog answers with a picture written by the test.
class FilePickingEditor : public TdlgLayerEdit {
public:
  using TdlgLayerEdit::TdlgLayerEdit;
  // Must be set before BrowseClick; while it is empty the open dialog counts as cancelled.
  QString Picked;

protected:
  bool ExecuteOpenDialog() override {
    OpenDialog.FileName = Picked;
    return !Picked.isEmpty();
  }
};

// Runs the editor tests on a desktop whose host has the stock icons, and owns the folder for the
// picture files.
class SheetEditor : public SheetDesktop {
protected:
  // SetUp calls this virtual after construction, so the override is in effect and the manager is
  // built over the stock icon host.
  std::unique_ptr<DesktopManagerHostDouble> MakeHost() override { return std::make_unique<StockIconsHost>(); }
  // Each call writes the same path and overwrites the earlier picture. The file has to be a real
  // image because the editor loads it.
  QString WritePng() {
    const QString path = QDir(fFolder.path()).filePath(QStringLiteral("sheet.png"));
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::darkGreen);
    image.save(path, "PNG");
    return path;
  }
  QTemporaryDir fFolder;
};

TEST_F(SheetEditor, DuplicateNamesKeepOkDisabledWithTheHint) {
  NameSheets({"Orders", "Market  Watch", "Quotes"});
  struct Case {
    const char* text;
    bool ok;
    bool hint;
  };
  // A blank name disables OK without a hint, since it is missing rather than a duplicate. The rows
  // run in one open editor, so they also check that the hint goes away again after a duplicate.
  const Case cases[] = {
      {"market watch", false, true},            // other letter case, shorter blank run
      {"  Market Watch  ", false, true},        // leading and trailing blanks
      {"Market\u00A0\u00A0Watch", false, true},  // no-break spaces
      {"[ on top of all sheets ]", false, true}, // the always-on-top sheet counts
      {"ORDERS", true, false},                  // the edited sheet itself does not
      {"Positions", true, false},
      {"   ", false, false},
      {"", false, false},
  };
  auto editor = forms::CreateForm<TdlgLayerEdit>(nullptr, host.get());
  std::vector<std::pair<bool, QString>> seen;
  // The handler is set before Edit because Edit returns only once the dialog is closed. It just
  // collects the results, and the click on Cancel at its end lets Edit return.
  WhenModal([&](QWidget*) {
    for (const Case& c : cases) {
      editor->leSheetName->setText(QString::fromUtf8(c.text));
      seen.emplace_back(editor->OkButton()->isEnabled(), editor->NameHint->text());
    }
    editor->CancelButtonControl()->click();
  });
  EXPECT_FALSE(editor->Edit(Board()->GetItem(1)));
  // Also proves that the handler ran to its end; otherwise the loop below could pass with nothing
  // compared.
  ASSERT_EQ(seen.size(), std::size(cases));
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].first, cases[i].ok) << cases[i].text;
    EXPECT_EQ(seen[i].second.isEmpty(), !cases[i].hint) << cases[i].text;
  }
  EXPECT_EQ(seen[0].second, QStringLiteral("Sheet with the name specified already exists"));
  EXPECT_EQ(editor->NameHint->palette().color(QPalette::WindowText), QColor(0x80, 0x00, 0x00));
  EXPECT_EQ(editor->NameHint->font().pointSizeF(), editor->font().pointSizeF() - 1);
  EXPECT_EQ(Board()->GetItem(1)->Caption(), QStringLiteral("Orders"));
}

TEST_F(SheetEditor, AFileImageOrAStockIconChosenAfterIt) {
  struct Case {
    bool thenStock;
    int icon;          // -2: the loaded image
    bool keepsFile;
  };
  // The first round keeps the loaded picture. The second picks a stock icon after loading, which
  // must win and clear the file name.
  for (const Case c : {Case{false, -2, true}, Case{true, 2, false}}) {
    TMDILayer* sheet = Board()->GetItem(1);
    // Both rounds edit the same sheet, so the icon and file name applied by the first are reset
    // here.
    sheet->SetIcon(1);
    sheet->SetFileName(QString());
    auto editor = forms::CreateForm<FilePickingEditor>(nullptr, host.get());
    editor->Picked = WritePng();
    int loaded = -1;
    QString filter;
    WhenModal([&](QWidget*) {
      EXPECT_EQ(editor->cbIcon->count(), 4);
      // The chooser has one row ahead of the stock, so position p sits in row p + 1. Icon 1 is
      // position 0 and row 1; row 2, chosen below, is position 1 and therefore icon 2.
      EXPECT_EQ(editor->cbIcon->currentIndex(), 1);  // icon 1 is stock position 0
      editor->BrowseClick();
      filter = editor->OpenDialog.Filter;
      // The loaded picture is appended to the host's images, so its index is the last one. No
      // chooser row stands for it, hence the current row of -1.
      loaded = editor->GetIcon();
      EXPECT_EQ(editor->cbIcon->currentIndex(), -1);
      if (c.thenStock) editor->cbIcon->setCurrentIndex(2);  // stock position 1
      editor->OkButton()->click();
    });
    ASSERT_TRUE(editor->Edit(sheet)) << c.thenStock;
    EXPECT_EQ(filter, QStringLiteral("Images|*.png;*.gif;*.jpeg;*.jpg;*.bmp"));
    EXPECT_EQ(loaded, host->PageImages()->Count() - 1);
    // The index of a loaded picture is known only at run time, so the table marks it with -2 and
    // the value is put in here.
    EXPECT_EQ(sheet->Icon(), c.icon == -2 ? loaded : c.icon) << c.thenStock;
    EXPECT_EQ(sheet->FileName(), c.keepsFile ? editor->Picked : QString()) << c.thenStock;
  }
}

TEST_F(SheetEditor, AnUnreadableImageKeepsThePreviousIcon) {
  TMDILayer* sheet = Board()->GetItem(1);
  sheet->SetIcon(2);
  auto editor = forms::CreateForm<FilePickingEditor>(nullptr, host.get());
  editor->Picked = QDir(fFolder.path()).filePath(QStringLiteral("missing.png"));
  bool raised = false;
  // A start value that differs from the expected 2 and from -1, so a handler that did not run
  // cannot pass.
  int icon = -5;
  WhenModal([&](QWidget*) {
    // The exception is caught inside the handler so that the lines after it still read the icon
    // and close the dialog.
    try {
      editor->BrowseClick();
    } catch (const rtl::Exception&) {
      raised = true;
    }
    icon = editor->GetIcon();
    editor->CancelButtonControl()->click();
  });
  editor->Edit(sheet);
  EXPECT_TRUE(raised);
  EXPECT_EQ(icon, 2);
  // A failed load must not leave the editor believing that it holds a picture from a file, or the
  // sheet could be given a wrong file name.
  EXPECT_FALSE(editor->ExternalIcon());
}

TEST_F(SheetEditor, MakeNewAppendsAndActivatesOrLeavesTheBoardOnCancel) {
  NameSheets({"One", "Two"});
  {
    auto editor = forms::CreateForm<TdlgLayerEdit>(nullptr, host.get());
    WhenModal([&](QWidget*) { editor->CancelButtonControl()->click(); });
    EXPECT_EQ(editor->MakeNew(Board(), -1), nullptr);
    // Three, not two: item 0 is the always-on-top sheet, and the named sheets start at 1.
    EXPECT_EQ(Board()->Count(), 3);
  }
  auto editor = forms::CreateForm<TdlgLayerEdit>(nullptr, host.get());
  QString caption;
  WhenModal([&](QWidget*) {
    caption = editor->Caption();
    // The blanks around the name are there to be trimmed: the new sheet must be called "Three".
    editor->leSheetName->setText(QStringLiteral("  Three "));
    editor->OkButton()->click();
  });
  TMDILayer* made = editor->MakeNew(Board(), -1);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(caption, QStringLiteral("Add Sheet"));
  EXPECT_EQ(Board()->IndexOf(made), 3);
  EXPECT_EQ(made->Caption(), QStringLiteral("Three"));
  EXPECT_EQ(Board()->Active(), 3);
}

TEST_F(SheetEditor, MakeNewOnAFullBoardShowsTheLimitInsteadOfTheEditor) {
  while (Board()->Count() < kMaxLayersPerBoard) Board()->Append(QStringLiteral("S%1").arg(Board()->Count()), -1, QString());
  auto editor = forms::CreateForm<TdlgLayerEdit>(nullptr, host.get());
  // The board was filled up by Count(), so the always-on-top sheet takes one place of the limit.
  // No modal handler is set: MakeNew has to return before it opens the editor, and the message
  // goes to the manager's recorded list.
  EXPECT_EQ(editor->MakeNew(Board(), -1), nullptr);
  EXPECT_EQ(manager->Messages, QStringList{QStringLiteral("No more sheets allowed")});
  EXPECT_FALSE(editor->isVisible());
}

// ---- Sheet setup ----

class SheetSetup : public SheetDesktop {
protected:
  // The profile options the check boxes show.
  txtest::TemporarySettings settings;
  // The dialog is shown without a modal loop, so a test can call its methods directly and look at
  // the desktop in between. It works on a copy of the board, reached through Target(), and the
  // real board changes on ApplyExecute. Pending events are handled before the dialog is returned.
  std::unique_ptr<TdlgSetupSheets> Show() {
    auto dialog = forms::CreateForm<TdlgSetupSheets>(manager.get());
    dialog->show();
    QApplication::processEvents();
    return dialog;
  }
  static QStringList Rows(QTreeWidget* List) {
    QStringList out;
    for (int i = 0; i < List->topLevelItemCount(); ++i) out << List->topLevelItem(i)->text(0);
    return out;
  }
  // Gives -1 when the list has no current row.
  static int CurrentRow(QTreeWidget* List) { return List->indexOfTopLevelItem(List->currentItem()); }
  // Sets the selection but not the current item, and the two matter separately: drops and closing
  // are tested on selected rows, ToggleOnTop on the current one. The rows must exist.
  static void SelectRows(QTreeWidget* List, std::initializer_list<int> Rows) {
    List->clearSelection();
    for (int r : Rows) List->topLevelItem(r)->setSelected(true);
  }
};

TEST_F(SheetSetup, DeletingTheLastSheetRowSelectsTheNewLastRow) {
  NameSheets({"One", "Two", "Three"});
  Open(3, QStringLiteral("Trades"));
  auto dialog = Show();
  // The sheet list leaves out the always-on-top sheet, so row r is board item r + 1 and row 2 is
  // "Three".
  dialog->SelectSheetRow(2);
  txtest::ModalScript script{forms::mrYes};
  dialog->DeleteSheetExecute();
  ASSERT_EQ(script.Shown.size(), 1u);
  EXPECT_EQ(script.Shown[0].Text, QStringLiteral("Delete sheet 'Three' and close all windows on it?"));
  EXPECT_EQ(script.Shown[0].DefaultButton, forms::mrNo);
  EXPECT_EQ(Rows(dialog->SheetList), (QStringList{"One", "Two"}));
  EXPECT_EQ(CurrentRow(dialog->SheetList), 1);
  EXPECT_TRUE(dialog->Modified());
  // The real board keeps its sheet and window until Apply.
  EXPECT_EQ(Board()->Count(), 4);

  // No row is chosen again: the first deletion left "Two" current, and this one deletes it.
  script.Add(forms::mrYes);
  dialog->DeleteSheetExecute();
  // The enabled state of the delete action is brought up to date here, so the call must come
  // before the check. The last remaining sheet cannot be deleted.
  dialog->ActionsUpdate();
  EXPECT_EQ(Rows(dialog->SheetList), QStringList{"One"});
  EXPECT_FALSE(dialog->DeleteSheet->isEnabled());
  EXPECT_TRUE(dialog->ApplyExecute());
  // Two items are left, the always-on-top sheet and "One". The window "Trades" was closed together
  // with its sheet.
  EXPECT_EQ(Board()->Count(), 2);
  EXPECT_EQ(manager->Frames().size(), 0);
}

TEST_F(SheetSetup, AnsweringNoKeepsTheSheet) {
  NameSheets({"One", "Two"});
  auto dialog = Show();
  dialog->SelectSheetRow(1);
  txtest::ModalScript script{forms::mrNo};
  dialog->DeleteSheetExecute();
  EXPECT_EQ(Rows(dialog->SheetList), (QStringList{"One", "Two"}));
  EXPECT_FALSE(dialog->Modified());
}

TEST_F(SheetSetup, RenamingInPlaceFollowsTheEditorsRules) {
  NameSheets({"One", "Two"});
  auto dialog = Show();
  struct Case {
    const char* typed;
    const char* kept;
  };
  // "  two " is refused as a duplicate of "Two" once trimmed and compared without letter case, and
  // the blank name is refused too. Both times the row's text goes back to "One". The rows build on
  // each other, so only the third changes the name.
  const Case cases[] = {{"  two ", "One"}, {"   ", "One"}, {"  Three ", "Three"}};
  for (const Case& c : cases) {
    dialog->SelectSheetRow(0);
    // Setting the item's text makes the list report a change, just as typing in the row does, so
    // the dialog's check runs without a real in-place editor.
    dialog->SheetList->topLevelItem(0)->setText(0, QString::fromUtf8(c.typed));
    EXPECT_EQ(dialog->SheetList->topLevelItem(0)->text(0), QString::fromUtf8(c.kept)) << c.typed;
    EXPECT_EQ(dialog->Target()->GetItem(1)->Caption(), QString::fromUtf8(c.kept)) << c.typed;
  }
  EXPECT_TRUE(dialog->Modified());
  EXPECT_EQ(dialog->Children->text(), QStringLiteral("Windows of Three:"));
  EXPECT_EQ(Board()->GetItem(1)->Caption(), QStringLiteral("One"));
}

TEST_F(SheetSetup, ToTheAlwaysOnTopSheetAndBackLandsFirstOnTheSheet) {
  NameSheets({"One"});
  Open(1, QStringLiteral("A"));
  Open(1, QStringLiteral("B"));
  Open(1, QStringLiteral("C"));
  auto dialog = Show();
  ASSERT_EQ(Rows(dialog->ChildList), (QStringList{"A", "B", "C"}));
  dialog->ChildList->setCurrentItem(dialog->ChildList->topLevelItem(1));
  // Always-on-top windows are listed first, so B moves from row 1 to row 0 and stays current. It
  // no longer counts for the sheet: of three windows, two remain in the per-sheet figure.
  dialog->ToggleOnTop();
  EXPECT_EQ(dialog->FixedChildCount(), 1);
  EXPECT_EQ(Rows(dialog->ChildList), (QStringList{"B", "A", "C"}));
  EXPECT_EQ(CurrentRow(dialog->ChildList), 0);
  EXPECT_EQ(dialog->ChildList->topLevelItem(0)->background(0).color(), QColor(0xD3, 0xD3, 0xD3));
  EXPECT_EQ(dialog->OnTop->text(), QStringLiteral("On top of all sheets (1)"));
  EXPECT_EQ(dialog->WindowCount->text(), QStringLiteral("( Windows per sheet: 2 )"));

  // The space key moves it back, to the front of the sheet.
  dialog->ChildList->setFocus();
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  QApplication::sendEvent(dialog->ChildList, &space);
  EXPECT_EQ(dialog->FixedChildCount(), 0);
  // The rows look the same as before the key press, but B is now an ordinary window. It does not
  // return to its old place between A and C, so the fixed count is what tells the two states
  // apart.
  EXPECT_EQ(Rows(dialog->ChildList), (QStringList{"B", "A", "C"}));
  EXPECT_EQ(CurrentRow(dialog->ChildList), 0);

  dialog->ChildList->setCurrentItem(dialog->ChildList->topLevelItem(2));
  dialog->ToggleOnTop();
  EXPECT_TRUE(dialog->ApplyExecute());
  EXPECT_EQ(Captions(0), QStringList{"C"});
  // The order of windows within a sheet is the window manager's to keep.
  QStringList onSheet = Captions(1);
  onSheet.sort();
  EXPECT_EQ(onSheet, (QStringList{"A", "B"}));
}

TEST_F(SheetSetup, DroppingWindowsSkipsAlwaysOnTopRows) {
  NameSheets({"One", "Two"});
  Open(0, QStringLiteral("Pinned"));
  Open(1, QStringLiteral("A"));
  Open(1, QStringLiteral("B"));
  auto dialog = Show();
  ASSERT_EQ(dialog->FixedChildCount(), 1);
  ASSERT_EQ(Rows(dialog->ChildList), (QStringList{"Pinned", "A", "B"}));
  // The selection mixes an always-on-top window with an ordinary one; the drop must move B and
  // pass over Pinned.
  SelectRows(dialog->ChildList, {0, 2});
  EXPECT_FALSE(dialog->CanDropOn(0, false));  // the focused sheet itself
  ASSERT_TRUE(dialog->CanDropOn(1, false));
  // The second argument tells what is dragged: false for the selected windows, true for the
  // current sheet row.
  dialog->DropOn(1, false);
  EXPECT_EQ(Rows(dialog->ChildList), (QStringList{"Pinned", "A"}));
  dialog->SelectSheetRow(1);
  // Pinned is listed under this sheet as well, because always-on-top windows show with whichever
  // sheet is selected.
  EXPECT_EQ(Rows(dialog->ChildList), (QStringList{"Pinned", "B"}));
  EXPECT_TRUE(dialog->ApplyExecute());
  EXPECT_EQ(Captions(0), QStringList{"Pinned"});
  EXPECT_EQ(Captions(1), QStringList{"A"});
  EXPECT_EQ(Captions(2), QStringList{"B"});
}

TEST_F(SheetSetup, DroppingASheetRowReordersTheSheets) {
  NameSheets({"One", "Two", "Three"});
  auto dialog = Show();
  dialog->SelectSheetRow(0);
  // The dragged row takes the target's place: "One" dropped on row 2 ends after "Three", and the
  // other two move up.
  dialog->DropOn(2, true);
  EXPECT_EQ(Rows(dialog->SheetList), (QStringList{"Two", "Three", "One"}));
  EXPECT_EQ(CurrentRow(dialog->SheetList), 2);
  EXPECT_EQ(Board()->GetItem(1)->Caption(), QStringLiteral("One"));
  EXPECT_TRUE(dialog->ApplyExecute());
  EXPECT_EQ(Board()->GetItem(3)->Caption(), QStringLiteral("One"));
}

TEST_F(SheetSetup, ApplyAllowsTwoHundredWindowsOnASheetButNotMore) {
  NameSheets({"Full", "Spare"});
  for (int i = 0; i < kMaxFramesPerLayer; ++i) ASSERT_NE(Open(1, QStringLiteral("W%1").arg(i)), nullptr);
  Open(2, QStringLiteral("Extra"));
  // The order of the rounds matters. Closing one window first gives 199 + 1 = 200, which is
  // allowed and leaves "Full" at the limit with "Spare" empty. After another window is opened on
  // "Spare", the second round moves it without closing any, and 201 is refused.
  for (const bool closeOneFirst : {true, false}) {
    auto dialog = Show();
    if (closeOneFirst) {
      SelectRows(dialog->ChildList, {0});
      dialog->CloseWndExecute();
    }
    dialog->SelectSheetRow(1);
    SelectRows(dialog->ChildList, {0});
    dialog->DropOn(0, false);
    // Selects "Spare" again on purpose, so that the later check for row 0 shows that the refused
    // Apply itself moved to the sheet with too many windows.
    dialog->SelectSheetRow(1);
    txtest::ModalScript script;
    QString details;
    // The text is copied while the message is on screen, because the box may be gone once
    // ApplyExecute returns.
    script.Inspect = [&details](QDialog* Shown) {
      if (auto* task = qobject_cast<forms::TTaskDialog*>(Shown)) details = task->ContentText()->toPlainText();
    };
    script.Add(forms::mrClose);
    const bool applied = dialog->ApplyExecute();
    EXPECT_EQ(applied, closeOneFirst);
    if (closeOneFirst) {
      EXPECT_TRUE(script.Shown.empty());
      EXPECT_EQ(Board()->GetItem(1)->Count(), kMaxFramesPerLayer);
      EXPECT_EQ(Board()->GetItem(2)->Count(), 0);
      // Back to a sheet with a spare window for the second round.
      Open(2, QStringLiteral("Extra2"));
    } else {
      ASSERT_EQ(script.Shown.size(), 1u);
      EXPECT_EQ(script.Shown[0].Text, QStringLiteral("No more than 200 windows can be on 'Full' sheet"));
      EXPECT_TRUE(details.contains(QStringLiteral("Move excessive windows to another sheets or close unnecessary.")))
          << details.toStdString();
      // A refusal leaves the dialog open with its changes, so the user can correct them, and the
      // real board stays untouched: the extra window is still on "Spare".
      EXPECT_EQ(dialog->result(), forms::mrNone);
      EXPECT_TRUE(dialog->Modified());
      EXPECT_EQ(CurrentRow(dialog->SheetList), 0);
      EXPECT_EQ(Board()->GetItem(2)->Count(), 1);
    }
  }
}

TEST_F(SheetSetup, AWindowClosedElsewhereLeavesTheWorkingCopy) {
  NameSheets({"One"});
  Open(1, QStringLiteral("A"));
  TMDIFrame* b = Open(1, QStringLiteral("B"));
  Open(0, QStringLiteral("Pinned"));
  auto dialog = Show();
  ASSERT_EQ(Rows(dialog->ChildList), (QStringList{"Pinned", "A", "B"}));
  // Destroys the window behind the dialog's back. The working copy has to drop it at once, or
  // Apply would later work on a deleted frame; b must not be used from here on.
  delete b;
  EXPECT_EQ(Rows(dialog->ChildList), (QStringList{"Pinned", "A"}));
  EXPECT_EQ(dialog->Target()->GetItem(1)->Count(), 1);
  dialog->SelectSheetRow(0);
  SelectRows(dialog->ChildList, {0});
  // Unlike a drop, closing does apply to an always-on-top row. The count falls at once in the
  // working copy, and Apply then closes the real window.
  dialog->CloseWndExecute();
  EXPECT_EQ(dialog->FixedChildCount(), 0);
  EXPECT_TRUE(dialog->ApplyExecute());
  EXPECT_EQ(Captions(0), QStringList{});
  EXPECT_EQ(Captions(1), QStringList{"A"});
}

TEST_F(SheetSetup, CancelLeavesTheDesktopAsItWas) {
  NameSheets({"One", "Two"});
  Open(1, QStringLiteral("A"));
  {
    // The inner block destroys the dialog before the checks, so they also cover anything its
    // destructor might do to the desktop.
    auto dialog = Show();
    dialog->ChildList->setCurrentItem(dialog->ChildList->topLevelItem(0));
    dialog->ToggleOnTop();
    // Together with the toggle above, this changes both a window's layer and the sheet order, so
    // the cancel has two kinds of change to discard.
    dialog->DropOn(1, true);
    dialog->CancelButtonControl()->click();
  }
  EXPECT_EQ(Board()->GetItem(1)->Caption(), QStringLiteral("One"));
  EXPECT_EQ(Captions(1), QStringList{"A"});
  EXPECT_EQ(Captions(0), QStringList{});
}

}  // namespace sheet_dialogs_test
}  // namespace shell
