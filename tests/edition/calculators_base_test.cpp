// The number editor of the calculators' grids: what each typed key makes of
// the text (the decimal characters, the multiplier letters, the characters a
// dialog adds), and what its life does to the grid's menu and options.
#include "edition/calculators_base.h"

#include <QApplication>
#include <QMenu>
#include <QKeyEvent>
#include <gtest/gtest.h>
#include <map>
#include <memory>

#include "controls/tree/tree_columns.h"
#include "controls/tree/tree_header.h"
#include "controls/tree/tree_options.h"
#include "controls/treegrid/tree_grid.h"
#include "forms/forms_test_helpers.h"
#include "rtl/format_settings.h"

namespace edition {
namespace {

// Decodes as UTF-8 because the key table holds Cyrillic letters, each stored as two bytes; read as
// Latin-1, one letter would become two keystrokes.
QString U(const char* Text) { return QString::fromUtf8(Text); }

// The grid has one column and one row. Its cell reads and writes the member text through OnGetText
// and OnNewText, so a test sees what the editor handed over without any table behind it.
class NumberEditor : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    grid = std::make_unique<controls::TVirtualStringTreeGrid>();
    grid->resize(300, 120);
    tree = grid->Tree();
    controls::TVirtualTreeColumn* column = tree->Header()->Columns()->Add();
    column->SetWidth(200);
    tree->Header()->SetMainColumn(0);
    controls::TVTMiscOptions misc = tree->TreeOptions()->MiscOptions();
    misc.Include(controls::toEditable);
    tree->TreeOptions()->SetMiscOptions(misc);
    tree->OnGetText = [this](controls::TBaseVirtualTree*, controls::PVirtualNode, controls::TColumnIndex,
                             controls::TVSTTextType, QString& Text) { Text = text; };
    tree->OnNewText = [this](controls::TBaseVirtualTree*, controls::PVirtualNode, controls::TColumnIndex,
                             const QString& Text) { text = Text; };
    // The accepted characters go in when the editor is created, so valid has to be filled before
    // EditFocusedCell. The 17 is the length limit the multiplier test counts against.
    grid->OnCreateCustomEditor = [this](controls::TCustomDrunTreeGrid* Sender, int,
                                        controls::TTreeItemCellsEditor*& Control) {
      Control = TNumTreeItemCellEditor::CreateEditor(Sender, valid, 17);
    };
    menu = std::make_unique<QMenu>();
    SetGridPopupMenu(grid.get(), menu.get());
    tree->AddChild(nullptr);
    grid->show();
    grid->setFocus();
    QApplication::processEvents();
  }
  void TearDown() override {
    // An editor left open by a failed test is closed while the grid and the menu still exist.
    if (grid->Editor()) grid->Editor()->Finish();
    QApplication::processEvents();
    // The grid was given the menu's raw pointer, so the grid goes first.
    grid.reset();
    menu.reset();
  }

  // Opens the editor on an empty cell, types Keys and accepts.
  QString Typed(const QString& Keys) {
    // Emptied so that a later check of text sees what this run wrote and not the previous case's
    // value.
    text.clear();
    EXPECT_TRUE(grid->MoveFocusTo(controls::TPoint{0, 0}, false, {}));
    EXPECT_TRUE(grid->EditFocusedCell());
    controls::TTreeItemCellsEditor* editor = grid->Editor();
    // The marker matches no expected text, so a missing editor fails the comparison instead of
    // crashing on a null pointer.
    if (!editor) return QStringLiteral("<no editor>");
    editor->clear();
    for (const QChar c : Keys) {
      // Typed as a keyboard of that language would: the character is the text.
      const int key = c.unicode() < 128 ? c.toUpper().unicode() : Qt::Key_unknown;
      // Qt's codes for letter keys equal the upper-case ASCII character: 't' is sent as Qt::Key_T
      // with the text "t". A Cyrillic letter has Key_unknown, so only its text tells the editor
      // what was typed.
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
      QApplication::sendEvent(editor, &press);
    }
    // Taken before Finish, since the editor may not outlive it.
    const QString shown = editor->text();
    editor->Finish();
    QApplication::processEvents();
    return shown;
  }

  // Declared before the grid and therefore destroyed after it, which matches the order in
  // TearDown.
  std::unique_ptr<QMenu> menu;
  std::unique_ptr<controls::TVirtualStringTreeGrid> grid;
  controls::TVirtualStringTreeModel* tree = nullptr;
  QSet<QChar> valid;
  QString text;
};

TEST_F(NumberEditor, KeystrokesAndWhatTheyMake) {
  struct Case {
    char separator;
    const char* valid;  // the dialog's extra characters
    const char* keys;
    const char* text;
  };
  // A multiplier puts its zeros in front of the separator, and multipliers add up: "1.5th" becomes
  // "1000.5" at t, then "100000.5" at h. It needs no number before it, so "t" alone gives "000".
  const Case cases[] = {
      {'.', "", "12t", "12000"},
      {'.', "", "12T", "12000"},
      {',', ",", "12,5t", "12000,5"},
      {',', ",", "12.5", "12,5"},
      {'.', ".", "12,5", "12.5"},
      {'.', ".", "1/5", "1.5"},
      {'.', ".", "1б5", "1.5"},
      {'.', ".", "1ю5", "1.5"},
      {',', ",", "1ю5", "1,5"},
      // Only the lower-case letters stand for the separator.
      {'.', ".", "1Б5", "15"},
      {'.', ".", "1Ю5", "15"},
      // A dialog that does not list the separator takes whole numbers only.
      {'.', "-", "1.5", "15"},
      {'.', "-", "1,5", "15"},
      {'.', "", "7m", "7000000"},
      {'.', "", "7M", "7000000"},
      {'.', "", "2h", "200"},
      {'.', "", "2H", "200"},
      {'.', "", "2Р", "200"},
      {'.', "", "2р", "200"},
      {'.', "", "3Е", "3000"},
      {'.', "", "3е", "3000"},
      {'.', "", "1Ь", "1000000"},
      {'.', "", "1ь", "1000000"},
      // The zeros go before the fraction, which is not scaled.
      {'.', ".", "1.5t", "1000.5"},
      {'.', ".", "1.5th", "100000.5"},
      {'.', "", "t", "000"},
      {'.', "", "1x2", "12"},
      {'.', "x", "1x2", "1x2"},
      {'.', "", "-5", "5"},
      {'.', "-", "-5", "-5"},
      {'.', "", "+5 ", "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.separator) + " " + c.keys);
    // Every case starts from a copy of the current settings and changes only the separators. The
    // thousand separator moves to a space when the decimal one is a comma, so the two never
    // coincide.
    rtl::TFormatSettings settings = rtl::FormatSettings();
    settings.DecimalSeparator = QChar(c.separator);
    settings.ThousandSeparator = c.separator == ',' ? QChar(u' ') : QChar(u',');
    rtl::ScopedFormatSettings scoped(settings);
    valid.clear();
    for (const QChar v : U(c.valid)) valid.insert(v);
    EXPECT_EQ(Typed(U(c.keys)), U(c.text));
    // What the editor showed is what the cell receives.
    EXPECT_EQ(text, U(c.text));
  }
}

// With room for 17 characters, 13 digits and the six zeros of m would make 19, so none of the
// zeros are added. The three zeros of t make 16 and fit.
TEST_F(NumberEditor, AMultiplierTheEditorHasNoRoomForIsDropped) {
  EXPECT_EQ(Typed(QStringLiteral("1234567890123m")), QStringLiteral("1234567890123"));
  EXPECT_EQ(Typed(QStringLiteral("1234567890123t")), QStringLiteral("1234567890123000"));
}

TEST_F(NumberEditor, WhileItLivesTheGridHasNoMenuAndAfterwardsNoEditOptions) {
  // The test switches these options on itself, which proves that closing the editor removes them
  // even when it was opened by EditFocusedCell and not by a typed key.
  controls::TVTMiscOptions misc = tree->TreeOptions()->MiscOptions();
  misc.Include(controls::toEditHandlesArrows);
  misc.Include(controls::toEditReturnMovesDown);
  tree->TreeOptions()->SetMiscOptions(misc);
  ASSERT_TRUE(grid->MoveFocusTo(controls::TPoint{0, 0}, false, {}));
  ASSERT_TRUE(grid->EditFocusedCell());
  EXPECT_EQ(GridPopupMenu(grid.get()), nullptr);
  EXPECT_TRUE(grid->Editor()->alignment() & Qt::AlignRight);
  grid->Editor()->Finish();
  QApplication::processEvents();
  EXPECT_EQ(GridPopupMenu(grid.get()), menu.get());
  EXPECT_FALSE(tree->TreeOptions()->MiscOptions().Contains(controls::toEditHandlesArrows));
  EXPECT_FALSE(tree->TreeOptions()->MiscOptions().Contains(controls::toEditReturnMovesDown));
}

}  // namespace
}  // namespace edition
