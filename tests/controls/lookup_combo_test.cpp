// The lookup combo over a small securities table: building the list, the
// display text, typing in both styles, stepping, opening and closing, check
// boxes, the change notification and its delay, and the mouse rules of the
// edit line.
#include "controls/edit/lookup_combo.h"
#include "controls/edit/popup_grid.h"
#include "controls/tablegrid/grid_styles.h"
#include "foundation/style/cell_render.h"
#include "grid_test_helpers.h"
#include "rtl/format_settings.h"
#include "table/error.h"
#include "table/grid_bookmarks.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "vyx_test.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace controls::test_support {
namespace {

using namespace table;

// Gives each test a fresh five-record table, a view on it, and a shown form with the combo and a
// plain line edit. The line edit is there to take the focus away from the combo.
class LookupCombo : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureGridApplication();
    securities.reset(new TVyxTable(QStringLiteral("SECURITIES")));
    securities->Columns()->Add(QStringLiteral("SECCODE"), dtWideString);
    securities->Columns()->Add(QStringLiteral("SHORTNAME"), dtWideString);
    securities->Columns()->Add(QStringLiteral("LOTSIZE"), dtInteger);
    const struct { const char* code; const char* name; int lot; } rows[] = {
        {"AFLT", "Aeroflot", 10}, {"GAZP", "Gazprom", 10}, {"GMKN", "Nornickel", 1},
        {"SBER", "Sberbank", 10}, {"VTBR", "VTB", 10000}};
    for (const auto& r : rows)
      securities->Insert({rtl::Variant(QString::fromUtf8(r.code)), rtl::Variant(QString::fromUtf8(r.name)),
                          rtl::Variant(int32_t(r.lot))});
    // Ordered by SECCODE without a filter, so the rows are AFLT 0, GAZP 1, GMKN 2, SBER 3 and VTBR
    // 4. Several tests use these numbers directly.
    view.reset(securities->Select(QStringLiteral("SECCODE"), QString()));

    form = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(form.get());  // owned by the form
    // The form is the parent of both edits and deletes them, so these raw pointers are valid until
    // form.reset() in TearDown.
    combo = new TVyxLookupCombo(form.get());
    other = new QLineEdit(form.get());
    layout->addWidget(combo);
    layout->addWidget(other);
    form->resize(240, 80);
    form->show();
    // Qt gives keyboard focus to widgets of the active window, and the tests on leaving the combo
    // depend on real focus changes.
    QApplication::setActiveWindow(form.get());
    combo->SetKeyField(QStringLiteral("SECCODE"));
    combo->SetListSource(view.get());
    combo->OnChange = [this](TCustomVyxLookupCombo*) { ++changes; };
    combo->setFocus();
  }
  // The combo works on a plain pointer to the view, and the view on the table, so they are
  // released in the order of use: form, view, table.
  void TearDown() override {
    form.reset();
    view.reset();
    securities.reset();
  }

  // Sends each character as a key press with key code 0, so the combo has just the text to go by.
  // sendEvent delivers at once and straight to the combo, whichever widget has the focus.
  void Type(const QString& Text) {
    for (QChar c : Text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(combo, &press);
    }
  }
  // The counterpart of Type: a key code without text, for navigation and editing keys.
  void Key(int QtKey, Qt::KeyboardModifiers Modifiers = {}) {
    QKeyEvent press(QEvent::KeyPress, QtKey, Modifiers);
    QApplication::sendEvent(combo, &press);
  }
  // Looks the code up in the view at the time of the call, so the result follows a changed sort
  // order: GAZP is row 1 ascending and row 3 descending. Do not keep it across a SetOrderBy or a
  // deletion.
  int RowOf(const char* Code) { return view->Find(TVyxRowValues{rtl::Variant(QString::fromUtf8(Code))}); }
  // The cast is unchecked and relies on the combo's list being a TVyxPopupGrid. The list can be
  // had before the first DropDown, as the scheme test does.
  TVyxPopupGrid* Grid() { return static_cast<TVyxPopupGrid*>(combo->PopupList()); }

  VyxPtr<TVyxTable> securities;
  VyxPtr<TVyxView> view;
  std::unique_ptr<QWidget> form;
  TVyxLookupCombo* combo = nullptr;
  QLineEdit* other = nullptr;
  int changes = 0;
};

TEST_F(LookupCombo, StartsWithTheDocumentedDefaults) {
  EXPECT_EQ(combo->DropDownCount(), 8);
  EXPECT_EQ(combo->DropDownWidth(), -1);
  EXPECT_EQ(combo->ListIndex(), 0);
  EXPECT_TRUE(combo->LocateKeys());
  EXPECT_EQ(combo->Style(), lcsDropDown);
  EXPECT_TRUE(combo->AutoDropDown());
  EXPECT_TRUE(combo->ListActive());
  // A count of 0 is raised to 1. The automatic count then gives 5, one for each record of the
  // view.
  combo->SetDropDownCount(0);
  EXPECT_EQ(combo->DropDownCount(), 1);
  combo->SetAutoDropDownCount(true);
  EXPECT_EQ(combo->DropDownCount(), 5);
}

TEST_F(LookupCombo, ShowsTheListFieldsOfTheChosenRecord) {
  struct Case { const char* listFields; int listIndex; const char* expect; };
  // Without list fields the key field is shown. Index -1 joins all the fields with a space, 1
  // picks the second field, and 7, beyond the two fields, falls back to the first.
  const Case cases[] = {
      {"", 0, "GAZP"},           {"SHORTNAME", 0, "Gazprom"},    {"SECCODE;SHORTNAME", -1, "GAZP Gazprom"},
      {"SECCODE;SHORTNAME", 1, "Gazprom"}, {"SECCODE;SHORTNAME", 7, "GAZP"},
  };
  for (const auto& c : cases) {
    combo->SetListIndex(c.listIndex);
    combo->SetListFields(QString::fromUtf8(c.listFields));
    combo->UpdateListFields();
    combo->SetKeyValue(rtl::Variant(QStringLiteral("GAZP")));
    EXPECT_EQ(combo->text(), QString::fromUtf8(c.expect)) << c.listFields << " " << c.listIndex;
    EXPECT_EQ(combo->RowIndex(), RowOf("GAZP"));
  }
  EXPECT_THROW(combo->SetListFields(QStringLiteral("NOPE")), EVyxError);
}

TEST_F(LookupCombo, NumericDisplayAlignsRightWithoutThousands) {
  // Fixes the format settings, so the expected digits do not depend on the locale of the machine.
  rtl::ScopedFormatSettings settings(rtl::TFormatSettings::Invariant());
  combo->SetListFields(QStringLiteral("LOTSIZE"));
  combo->SetKeyValue(rtl::Variant(QStringLiteral("VTBR")));
  EXPECT_EQ(combo->text(), QStringLiteral("10000"));
  EXPECT_EQ(combo->Alignment(), taRightJustify);
}

// A frame clears its choice with a null key, whatever the list holds.
TEST_F(LookupCombo, ANullKeyChoosesNothingAndShowsNothing) {
  // The largest lot is 10000, so this filter leaves no record.
  VyxPtr<TVyxView> empty(securities->Select(QStringLiteral("SECCODE"), QStringLiteral("LOTSIZE > 100000")));
  for (TVyxLookupComboStyle style : {lcsDropDown, lcsDropDownList}) {
    // Two styles times two lists. In the empty list GAZP is not found, so there the null key meets
    // a combo without a chosen record.
    for (TVyxView* list : {view.get(), empty.get()}) {
      combo->SetStyle(style);
      combo->SetListSource(list);
      combo->SetKeyValue(rtl::Variant(QStringLiteral("GAZP")));
      EXPECT_NO_THROW(combo->SetKeyValue(rtl::Variant::Null()));
      EXPECT_EQ(combo->RowIndex(), -1);
      EXPECT_EQ(combo->text(), QString());
    }
  }
  // The empty view is held by a local pointer; the combo goes back to the fixture's view before
  // that pointer is gone.
  combo->SetListSource(view.get());
}

TEST_F(LookupCombo, AnEmptyViewOpensEmptyAndStepsNowhere) {
  VyxPtr<TVyxView> empty(securities->Select(QStringLiteral("SECCODE"), QStringLiteral("LOTSIZE > 100000")));
  combo->SetListSource(empty.get());
  ASSERT_TRUE(combo->ListActive());
  Key(Qt::Key_Down);
  Key(Qt::Key_Up);
  EXPECT_EQ(combo->RowIndex(), -1);
  EXPECT_EQ(combo->text(), QString());
  combo->DropDown();
  EXPECT_TRUE(combo->IsDropped());
  EXPECT_EQ(Grid()->RowCount(), 0);
  // Accepting has no focused record to take here, so the choice must stay at -1 rather than become
  // row 0.
  combo->CloseUp(true);
  EXPECT_EQ(combo->RowIndex(), -1);
  combo->SetListSource(view.get());
}

TEST_F(LookupCombo, ArrowKeysAndWheelStepThroughTheRecords) {
  struct Case { int key; const char* expect; };
  // Without a choice, Down starts at the first record. At the first record Up stays there instead
  // of clearing the choice or wrapping to VTBR, which is why AFLT is expected twice at the end.
  const Case cases[] = {{Qt::Key_Down, "AFLT"}, {Qt::Key_Down, "GAZP"}, {Qt::Key_Up, "AFLT"}, {Qt::Key_Up, "AFLT"}};
  for (const auto& c : cases) {
    Key(c.key);
    EXPECT_EQ(combo->KeyValue().ToString(), QString::fromUtf8(c.expect));
  }
  EXPECT_EQ(combo->selectedText(), QStringLiteral("AFLT"));
  // An angle delta of -120 is one notch of a common mouse wheel towards the user, and it counts as
  // one step down: AFLT to GAZP.
  QWheelEvent down(QPointF(5, 5), combo->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(combo, &down);
  EXPECT_EQ(combo->KeyValue().ToString(), QStringLiteral("GAZP"));
}

// The selection marks the part that was completed and not typed. After "g" the text is Gazprom
// with "azprom" selected, so the typed prefix is one character long; the match ignores case.
// Backspace shortens that prefix, not the visible text.
TEST_F(LookupCombo, ListStyleTypingCompletesThePrefixAndBackspaceClears) {
  combo->SetListFields(QStringLiteral("SHORTNAME"));
  combo->SetStyle(lcsDropDownList);
  Type(QStringLiteral("g"));
  EXPECT_EQ(combo->RowIndex(), RowOf("GAZP"));
  EXPECT_EQ(combo->text(), QStringLiteral("Gazprom"));
  EXPECT_EQ(combo->selectedText(), QStringLiteral("azprom"));
  Type(QStringLiteral("q"));  // no record: nothing changes in list style
  EXPECT_EQ(combo->text(), QStringLiteral("Gazprom"));
  EXPECT_EQ(combo->selectedText(), QStringLiteral("azprom"));
  Key(Qt::Key_Backspace);  // back to the empty prefix: the first record
  EXPECT_EQ(combo->KeyValue().ToString(), QStringLiteral("AFLT"));
  EXPECT_EQ(combo->selectedText(), QStringLiteral("Aeroflot"));
  Key(Qt::Key_Backspace);  // at the first character: the choice goes
  EXPECT_TRUE(combo->KeyValue().IsEmpty());
  EXPECT_EQ(combo->text(), QString());
  EXPECT_EQ(combo->Value().ToString(), QString());
}

TEST_F(LookupCombo, DropDownStyleKeepsUnmatchedTextAndFindsItAsAKey) {
  combo->SetListFields(QStringLiteral("SHORTNAME"));
  Type(QStringLiteral("xyz"));
  EXPECT_EQ(combo->RowIndex(), -1);
  // Value falls back to the typed text when no record matches, while KeyValue stays empty; callers
  // can tell free text from a choice this way.
  EXPECT_EQ(combo->Value().ToString(), QStringLiteral("xyz"));
  EXPECT_TRUE(combo->KeyValue().IsEmpty());

  combo->setText(QString());
  // No short name starts with GMKN, but it is a key. With LocateKeys on, the record is chosen and
  // its short name replaces what was typed.
  Type(QStringLiteral("GMKN"));
  EXPECT_EQ(combo->RowIndex(), RowOf("GMKN"));
  EXPECT_EQ(combo->KeyValue().ToString(), QStringLiteral("GMKN"));
  EXPECT_EQ(combo->text(), QStringLiteral("Nornickel"));

  combo->SetLocateKeys(false);
  // The earlier choice of GMKN is dropped first; otherwise the -1 below could not be told from a
  // choice left over. The same typing now stays free text.
  combo->SetKeyValue(rtl::Variant());
  combo->setText(QString());
  Type(QStringLiteral("GMKN"));
  EXPECT_EQ(combo->RowIndex(), -1);
  EXPECT_EQ(combo->Value().ToString(), QStringLiteral("GMKN"));
}

TEST_F(LookupCombo, CheckedRecordsMakeTheText) {
  rtl::ScopedFormatSettings settings(rtl::TFormatSettings::Invariant());
  combo->SetListFields(QStringLiteral("SHORTNAME"));
  combo->SetCheckBoxes(true);
  // Turning check boxes on also switches the style, which this test has not set itself.
  EXPECT_EQ(combo->Style(), lcsDropDownList);
  combo->DropDown();
  Grid()->SetRowChecked(RowOf("SBER"), true);
  EXPECT_EQ(combo->text(), QStringLiteral("Sberbank"));
  Grid()->SetRowChecked(RowOf("AFLT"), true);
  // The names come in view order, not in the order of checking: Sberbank was checked first but
  // stands second. The separator is a comma without a space.
  EXPECT_EQ(combo->text(), QStringLiteral("Aeroflot,Sberbank"));
  // With a format set, the number of checked records replaces the list of names, here 3 after VTBR
  // joins the two.
  combo->SetMultiSelectFmt(QStringLiteral("< selected: %d >"));
  Grid()->SetRowChecked(RowOf("VTBR"), true);
  EXPECT_EQ(combo->text(), QStringLiteral("< selected: 3 >"));
  combo->CloseUp(true);
  EXPECT_EQ(combo->CheckList()->Count(), 3);
  EXPECT_EQ(combo->text(), QStringLiteral("< selected: 3 >"));
}

TEST_F(LookupCombo, TheSameKeyTwiceFiresOneChange) {
  combo->SetKeyValue(rtl::Variant(QStringLiteral("GAZP")));
  EXPECT_EQ(changes, 1);
  combo->SetKeyValue(rtl::Variant(QStringLiteral("GAZP")));
  EXPECT_EQ(changes, 1);
  combo->SetKeyValue(rtl::Variant(QStringLiteral("SBER")));
  EXPECT_EQ(changes, 2);
}

TEST_F(LookupCombo, ADelayedChangeArrivesAfterItsDelay) {
  combo->SetListFields(QStringLiteral("SHORTNAME"));
  combo->SetStyle(lcsDropDownList);
  combo->SetChangeDelay(40);
  // Drops whatever the set-up calls above may have reported, so the counts below belong to the
  // typing.
  changes = 0;
  Type(QStringLiteral("s"));
  EXPECT_EQ(combo->text(), QStringLiteral("Sberbank"));
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(combo->Model().ChangePending());
  // qWait runs the event loop, without which the delay's timer could not fire. 120 ms leaves a
  // wide margin over the delay of 40 ms.
  QTest::qWait(120);
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(combo->Model().ChangePending());
  // Leaving the combo does not wait for the delay.
  Key(Qt::Key_Backspace);
  EXPECT_TRUE(combo->Model().ChangePending());
  // Losing the focus delivers the pending change within this call: no event loop runs before the
  // count is checked.
  other->setFocus();
  EXPECT_FALSE(combo->Model().ChangePending());
  EXPECT_EQ(changes, 2);
}

TEST_F(LookupCombo, FreeTextIsReportedWhenLeavingTheCombo) {
  combo->SetListFields(QStringLiteral("SHORTNAME"));
  Type(QStringLiteral("xyz"));
  // Unmatched typing is not reported key by key; the three characters give a single change once
  // the focus leaves.
  EXPECT_EQ(changes, 0);
  other->setFocus();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(combo->Value().ToString(), QStringLiteral("xyz"));
}

TEST_F(LookupCombo, KeysOpenCloseAndAcceptTheList) {
  Key(Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(combo->IsDropped());
  EXPECT_TRUE(combo->Popup()->isVisible());
  EXPECT_EQ(combo->Popup()->height(), 300);
  // Escape closes without a choice, so the row is still -1. Return further down closes as well,
  // but takes the record the list has focused.
  Key(Qt::Key_Escape);
  EXPECT_FALSE(combo->IsDropped());
  EXPECT_EQ(combo->RowIndex(), -1);
  Key(Qt::Key_Down, Qt::AltModifier);
  Grid()->SetFocusedIndex(RowOf("SBER"));
  Key(Qt::Key_Return);
  EXPECT_FALSE(combo->IsDropped());
  EXPECT_EQ(combo->KeyValue().ToString(), QStringLiteral("SBER"));
  EXPECT_EQ(combo->selectedText(), QStringLiteral("SBER"));
  Key(Qt::Key_Down, Qt::AltModifier);
  // Reopening puts the list's focus on the chosen record, row 3, and not back on the first one.
  EXPECT_EQ(Grid()->FocusedIndex(), RowOf("SBER"));
  Key(Qt::Key_Up, Qt::AltModifier);
  EXPECT_FALSE(combo->IsDropped());
}

TEST_F(LookupCombo, ClickingADataCellChoosesIt) {
  combo->DropDown();
  // The point is column first, then row. The bounds are in viewport coordinates, so the centre of
  // the cell can be clicked directly.
  const TRect cell = Grid()->GetActualCellBounds(TPoint{0, RowOf("GMKN")});
  QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {},
                    QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
  EXPECT_FALSE(combo->IsDropped());
  EXPECT_EQ(combo->KeyValue().ToString(), QStringLiteral("GMKN"));
}

TEST_F(LookupCombo, FirstClickSelectsTheTextAndASecondPlacesTheCaret) {
  combo->SetKeyValue(rtl::Variant(QStringLiteral("GAZP")));
  // The first click has to be the one that brings the focus, because that is what makes it select
  // the whole text. The second finds the combo focused already and just places the caret.
  other->setFocus();
  combo->setCursorPosition(0);
  const QPoint inside(combo->width() / 3, combo->height() / 2);
  QTest::mouseClick(combo, Qt::LeftButton, {}, inside);
  EXPECT_TRUE(combo->hasFocus());
  EXPECT_EQ(combo->selectedText(), QStringLiteral("GAZP"));
  QTest::mouseClick(combo, Qt::LeftButton, {}, QPoint(6, combo->height() / 2));
  EXPECT_FALSE(combo->hasSelectedText());
}

TEST_F(LookupCombo, DoubleClickInDropDownStyleSelectsAWord) {
  combo->SetListFields(QStringLiteral("SECCODE;SHORTNAME"));
  // Index -1 shows both fields, which gives a text of two words; with a single word, selecting a
  // word and selecting everything would look the same.
  combo->SetListIndex(-1);
  combo->UpdateListFields();
  combo->SetKeyValue(rtl::Variant(QStringLiteral("GAZP")));
  ASSERT_EQ(combo->text(), QStringLiteral("GAZP Gazprom"));
  QTest::mouseDClick(combo, Qt::LeftButton, {}, QPoint(6, combo->height() / 2));
  EXPECT_EQ(combo->selectedText(), QStringLiteral("GAZP"));
}

TEST_F(LookupCombo, ListStyleClicksSelectToTheEndAndOpen) {
  combo->SetStyle(lcsDropDownList);
  combo->SetKeyValue(rtl::Variant(QStringLiteral("GAZP")));
  // The click lands at x = 6, yet the selection starts at the caret set here: position 1 of GAZP
  // gives "AZP" and position 2 below gives "ZP". In list style the mouse position does not move
  // the caret.
  combo->setCursorPosition(1);
  QTest::mouseClick(combo, Qt::LeftButton, {}, QPoint(6, combo->height() / 2));
  EXPECT_EQ(combo->selectedText(), QStringLiteral("AZP"));
  EXPECT_TRUE(combo->IsDropped());
  // Closes the list the first click opened, so the double click starts from a closed combo again.
  combo->CloseUp(false);
  combo->setCursorPosition(2);
  QTest::mouseDClick(combo, Qt::LeftButton, {}, QPoint(6, combo->height() / 2));
  EXPECT_EQ(combo->selectedText(), QStringLiteral("ZP"));
}

TEST_F(LookupCombo, AHeaderClickInTheListSortsOnlyWhenSortableAndKeepsTheChoice) {
  combo->SetListFields(QStringLiteral("SECCODE;SHORTNAME"));
  struct Case { bool sortable; const char* order; int chosenRow; };
  // Ascending, GAZP is row 1. A click on a sortable header turns the order round to VTBR, SBER,
  // GMKN, GAZP, AFLT, which puts it at row 3.
  const Case cases[] = {{false, "SECCODE", 1}, {true, "SECCODE desc", 3}};
  for (const auto& c : cases) {
    // Each case starts from the ascending order, whatever the one before it left behind.
    view->SetOrderBy(QStringLiteral("SECCODE"));
    combo->SetSortable(c.sortable);
    combo->SetKeyValue(rtl::Variant(QStringLiteral("GAZP")));
    changes = 0;
    combo->DropDown();
    ASSERT_EQ(Grid()->Columns()->Count(), 2);
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(Grid()->Columns()->Items(i)->Options().Contains(dcoClickable), c.sortable) << i;
    // Row -1 is the header row.
    const TRect header = Grid()->GetActualCellBounds(TPoint{0, -1});
    QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {},
                      QPoint((header.Left + header.Right) / 2, (header.Top + header.Bottom) / 2));
    EXPECT_EQ(view->OrderBy(), QLatin1String(c.order)) << c.sortable;
    EXPECT_TRUE(combo->IsDropped()) << "a header click chooses nothing";
    EXPECT_EQ(combo->RowIndex(), c.chosenRow);
    EXPECT_EQ(Grid()->FocusedIndex(), c.chosenRow) << "the list's focus stays on its record";
    EXPECT_EQ(combo->KeyValue().ToString(), QStringLiteral("GAZP"));
    // The row index may move from 1 to 3, but the key is the same, so no change is reported.
    EXPECT_EQ(changes, 0);
    combo->CloseUp(true);
    EXPECT_EQ(combo->KeyValue().ToString(), QStringLiteral("GAZP"));
  }
}

TEST_F(LookupCombo, TheListKeepsItsCurrentColumnWhenTheFieldsAreRebuilt) {
  combo->SetListFields(QStringLiteral("SECCODE;SHORTNAME;LOTSIZE"));
  combo->DropDown();
  Grid()->MoveFocusTo(TPoint{2, 1}, false, {});
  struct Case { const char* fields; int column; };
  // The current column is kept by position, not by field: column 2 was LOTSIZE and becomes SECCODE
  // after the first rebuild. With one field left, 2 is out of range and becomes 0. The row stays 1
  // throughout.
  const Case cases[] = {{"SHORTNAME;LOTSIZE;SECCODE", 2}, {"SHORTNAME", 0}};
  for (const auto& c : cases) {
    combo->SetListFields(QString::fromUtf8(c.fields));
    EXPECT_EQ(Grid()->Current(), (TPoint{c.column, 1})) << c.fields;
    EXPECT_EQ(Grid()->ColumnByCell(c.column)->Mapping(), QString::fromUtf8(c.fields).split(u';')[c.column]);
  }
}

TEST_F(LookupCombo, OpeningResetsTheListsWidthsAndTakesTheCombosFont) {
  combo->SetListFields(QStringLiteral("SECCODE;SHORTNAME;LOTSIZE"));
  combo->DropDown();
  combo->CloseUp(false);
  Grid()->Columns()->Items(1)->SetWidth(900);  // a column the user widened
  QFont big = combo->font();
  big.setPointSize(big.pointSize() * 3);
  combo->setFont(big);
  combo->DropDown();
  EXPECT_EQ(Grid()->Font(), big);
  EXPECT_TRUE(Grid()->Options().Contains(dgoFitWidth));
  const int popupWidth = combo->Popup()->width();
  EXPECT_GT(popupWidth, combo->width()) << "the large font needs more than the combo's width";
  EXPECT_LT(popupWidth, 900) << "widths went back to their defaults before measuring";
  combo->CloseUp(false);
  struct Case { int dropDownWidth; int expect; };
  // A positive width is used as it is, and 0 takes the width of the combo. The default of -1, in
  // force until here, measures the columns.
  const Case cases[] = {{150, 150}, {0, combo->width()}};
  for (const auto& c : cases) {
    combo->SetDropDownWidth(c.dropDownWidth);
    combo->DropDown();
    EXPECT_EQ(combo->Popup()->width(), c.expect) << c.dropDownWidth;
    combo->CloseUp(false);
  }
}

// Paints the cells of large lots on red and leaves the text to the grid.
class TLotRenderer : public foundation::IVyxRender, public rtl::RefCounted {
public:
  explicit TLotRenderer(TVyxColumn* Lot) : fLot(Lot) {}
  void AdjustWidth(int&) override {}
  // Reads the lot size from the record, whichever column is being painted, so a SHORTNAME cell can
  // be coloured by LOTSIZE. The brush set on the painter is what fills the cell.
  bool StyleCell(QPainter* Canvas, TVyxColumn*, TVyxRecord* Row, QRect&) override {
    // Of the lots 10, 10, 1, 10 and 10000 just the last one, VTBR, is above 100.
    if (Row->GetDataC(fLot).ToInteger() > 100) Canvas->setBrush(QColor(Qt::red));
    return true;
  }
  bool DrawCell(QPainter*, TVyxColumn*, TVyxRecord*, QRect&) override { return false; }

private:
  // A plain pointer to a column of the table, so the table has to outlive the renderer's use.
  TVyxColumn* fLot;
};

TEST_F(LookupCombo, TheListPaintsWithTheFieldsRendererAndTheCombosTextColour) {
  TVyxColumn* name = securities->Columns()->Find(QStringLiteral("SHORTNAME"));
  name->SetRenderer(rtl::Ref<rtl::IInterface>(new TLotRenderer(securities->Columns()->Find(QStringLiteral("LOTSIZE")))));
  combo->SetListFields(QStringLiteral("SHORTNAME"));
  QPalette palette = combo->palette();
  palette.setColor(QPalette::Text, QColor(0, 0, 255));
  combo->setPalette(palette);
  combo->DropDown();
  // Moves the focus to a row that is not measured, so its focus colours cannot disturb the pixel
  // counts of VTBR and GAZP.
  Grid()->SetFocusedIndex(RowOf("AFLT"));
  const QImage image = Grid()->viewport()->grab().toImage();
  // Counts matching pixels inside a cell, leaving out a border of one pixel on each side. The row
  // is looked up by code on each call.
  const auto cellPixels = [&](const char* Code, const std::function<bool(QRgb)>& Match) {
    const TRect cell = Grid()->GetActualCellBounds(TPoint{0, RowOf(Code)});
    int count = 0;
    for (int y = cell.Top + 1; y < cell.Bottom - 1; ++y)
      for (int x = cell.Left + 1; x < cell.Right - 1; ++x) count += Match(image.pixel(x, y)) ? 1 : 0;
    return count;
  };
  // Both tests for a colour allow some tolerance, since smoothed text edges blend with the
  // background.
  const auto red = [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60; };
  const auto blue = [](QRgb p) { return qBlue(p) > 150 && qRed(p) < 80 && qGreen(p) < 80; };
  EXPECT_GT(cellPixels("VTBR", red), 50) << "the renderer's fill";
  EXPECT_EQ(cellPixels("GAZP", red), 0);
  EXPECT_GT(cellPixels("GAZP", blue), 0) << "plain text in the combo's text colour";
  name->SetRenderer(rtl::Ref<rtl::IInterface>());
}

TEST_F(LookupCombo, CheckMarksAreRecordsThatFollowSortingAndDeletion) {
  rtl::ScopedFormatSettings settings(rtl::TFormatSettings::Invariant());
  combo->SetListFields(QStringLiteral("SHORTNAME"));
  EXPECT_EQ(combo->CheckList(), nullptr) << "no check list without check boxes";
  combo->SetCheckBoxes(true);
  ASSERT_NE(combo->CheckList(), nullptr);
  combo->DropDown();
  Grid()->SetRowChecked(RowOf("AFLT"), true);
  Grid()->SetRowChecked(RowOf("SBER"), true);
  Grid()->SetRowChecked(RowOf("VTBR"), true);
  EXPECT_EQ(combo->text(), QStringLiteral("Aeroflot,Sberbank,VTB"));
  // Sorting while the list is open gives the records new rows: AFLT goes from 0 to 4. The marks
  // have to be found at the new rows, and GAZP, now at 3 where SBER was, must not inherit one.
  view->SetOrderBy(QStringLiteral("SECCODE desc"));
  for (const char* code : {"AFLT", "SBER", "VTBR"}) EXPECT_TRUE(Grid()->GetRowChecked(RowOf(code))) << code;
  EXPECT_FALSE(Grid()->GetRowChecked(RowOf("GAZP")));
  // Checking and unchecking GAZP leaves the same three marks; the text read afterwards lists them
  // in the new order.
  Grid()->SetRowChecked(RowOf("GAZP"), true);
  Grid()->SetRowChecked(RowOf("GAZP"), false);
  EXPECT_EQ(combo->text(), QStringLiteral("VTB,Sberbank,Aeroflot")) << "checked records in view order";
  // Deleting a checked record takes its mark along, so the count falls from 3 to 2 without any
  // call to the check list.
  view->Records()->GetItem(RowOf("SBER"))->Delete();
  EXPECT_EQ(combo->CheckList()->Count(), 2);
  combo->CloseUp(true);
  EXPECT_EQ(combo->text(), QStringLiteral("VTB,Aeroflot"));
  // Clearing the key also clears the check marks, not just the chosen record.
  combo->SetKeyValue(rtl::Variant());
  EXPECT_EQ(combo->CheckList()->Count(), 0);
  combo->SetCheckBoxes(false);
  EXPECT_EQ(combo->CheckList(), nullptr);
}

TEST_F(LookupCombo, WhileOpenTheArrowsMoveTheListsFocusAndTypingFollowsIt) {
  combo->SetListFields(QStringLiteral("SHORTNAME"));
  combo->DropDown();
  ASSERT_EQ(Grid()->FocusedIndex(), 0);
  // Two steps from row 0 lead to row 2, GMKN. While the list is open the arrows move its focus
  // alone and leave the choice of the combo at -1.
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  EXPECT_EQ(Grid()->FocusedIndex(), 2);
  EXPECT_EQ(combo->RowIndex(), -1) << "the choice waits for Return";
  Key(Qt::Key_Return);
  EXPECT_EQ(combo->KeyValue().ToString(), QStringLiteral("GMKN"));
  combo->setText(QString());
  combo->DropDown();
  // Typing differs from the arrows here: it chooses the record at once, even with the list open,
  // and the focus of the list follows.
  Type(QStringLiteral("s"));
  EXPECT_EQ(combo->KeyValue().ToString(), QStringLiteral("SBER"));
  EXPECT_EQ(Grid()->FocusedIndex(), RowOf("SBER"));
}

TEST_F(LookupCombo, AGridSchemeColoursTheOpenList) {
  TZarelGridScheme scheme;
  TZarelGridStyler styler;
  styler.SetScheme(&scheme);
  styler.SetTarget(Grid());
  scheme.Styles()->SetColor(0xFF00C000);
  combo->SetListFields(QStringLiteral("SHORTNAME"));
  combo->DropDown();
  const QImage image = Grid()->viewport()->grab().toImage();
  // SBER is not the focused row, so its cell shows the plain background instead of the focus
  // colour.
  const TRect plain = Grid()->GetActualCellBounds(TPoint{0, RowOf("SBER")});
  int green = 0;
  // Compares for the exact colour, 0xFF00C000 without its alpha byte, so blended text pixels do
  // not count.
  for (int y = plain.Top + 1; y < plain.Bottom - 1; ++y)
    for (int x = plain.Left + 1; x < plain.Right - 1; ++x) green += image.pixel(x, y) == qRgb(0, 0xC0, 0) ? 1 : 0;
  EXPECT_GT(green, 50) << "the scheme's background";
  // The list belongs to the combo and lives until TearDown, longer than the local styler and
  // scheme, so it is detached before they go.
  styler.SetTarget(nullptr);
}

}  // namespace
}  // namespace controls::test_support
