// The table window's incremental column search: letter case of Latin and
// Cyrillic texts in the starts-with and contains modes, numbers typed with a
// blank finding cells grouped with no-break spaces, Back/Next wrapping around
// the rows, Enter before the timer, typing in the grid opening the popup
// above the focused column, and the end of a search giving the grid back its
// look. A screenshot of the popup over its window.
#include "windows/browse_search.h"

#include "browse_test_world.h"
#include "controls/tablegrid/table_grid.h"
#include "forms/forms_test_helpers.h"
#include "rtl/format_settings.h"
#include "windows/base_browse.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace windows::browse_testing {
namespace {

// FIRMS: a wide-text column with Latin and Cyrillic names and a number
// column, shown with no-break spaces between digit groups.
struct SearchWorld : BrowseWorld {
  SearchWorld() {
    screen->move(60, 260);
    firms = store->Tables()->Add(S("FIRMS"));
    firms->Columns()->Add(S("ID"), table::dtInteger);
    firms->Columns()->Add(S("NAME"), table::dtWideString)->SetLength(40);
    firms->Columns()->Add(S("AMOUNT"), table::dtInteger);
    firms->SetPrimaryKey(S("ID"));
    const struct {
      int Id;
      const char16_t* Name;
      int Amount;
    } rows[] = {{1, u"Sberbank", 5}, {2, u"Gazprom sber", 1000}, {3, u"сбербанк", 20}, {4, u"Мост СБЕР", 7},
                {5, u"Straße 1", 3}};
    for (const auto& r : rows)
      firms->Insert({rtl::Variant(r.Id), rtl::Variant(QString::fromUtf16(r.Name)), rtl::Variant(r.Amount)});
    controls::TVyxBrowseAction* action = Browse("Firms", "FIRMS", "Firms");
    action->SetOrder(S("ID"));
    window = Open(action);
    window->Frame()->resize(420, 200);
  }
  static rtl::TFormatSettings Grouped() {
    rtl::TFormatSettings result = rtl::FormatSettings();
    result.ThousandSeparator = QChar(0x00A0);
    return result;
  }

  controls::TVyxGrid* grid() const { return window->Grid(); }
  int column(const char* Field) const { return grid()->CellByColumn(grid()->Columns()->Find(S(Field))); }
  void focus(const char* Field, int Row) { window->SetFocused(QPoint(column(Field), Row)); }
  TfmSearch* searcher() const { return window->ColumnSearcher()->Searcher(); }
  // Opens the popup as a keystroke in the grid does, with Text in the edit.
  TfmSearch* type(const QString& Text, bool StartsWith) {
    window->ColumnSearch(QChar());
    searcher()->StartsWith()->setChecked(StartsWith);
    searcher()->SetSearchText(Text);
    return searcher();
  }

  const rtl::ScopedFormatSettings grouped{Grouped()};
  table::TVyxTable* firms = nullptr;
  TfrBaseBrowse* window = nullptr;
};

TEST(ColumnSearch, LetterCaseAndNumberGroupsInBothModes) {
  struct Case {
    const char* field;
    int from;
    const char16_t* text;
    bool startsWith;
    int expect;  // the focused row afterwards; from when nothing matched
    bool found;
  };
  const Case cases[] = {
      // Latin letters: case-blind in both modes; starts-with skips a later match.
      {"NAME", 1, u"sB", true, 0, true},
      {"NAME", 1, u"sB", false, 1, true},
      // Cyrillic: starts-with tells the cases apart, contains does not.
      {"NAME", 3, u"сбер", true, 2, true},
      {"NAME", 0, u"СБЕР", true, 0, false},
      {"NAME", 3, u"сбер", false, 3, true},
      {"NAME", 0, u"СБЕР", false, 2, true},
      // The full rules: the sharp s upper-cases to two letters.
      {"NAME", 0, u"strasse", false, 4, true},
      {"NAME", 0, u"strasse", true, 0, false},
      // A thousand typed with a blank finds "1 000" grouped with U+00A0.
      {"AMOUNT", 0, u"1 000", true, 1, true},
      {"AMOUNT", 0, u"1000", false, 1, true},
      {"AMOUNT", 0, u"00", true, 0, false},
  };
  SearchWorld w;
  for (const auto& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    w.focus(c.field, c.from);
    TfmSearch* popup = w.type(text, c.startsWith);
    popup->TimerTimer();
    EXPECT_EQ(w.grid()->Current().Y, c.expect) << text.toStdString() << " starts " << c.startsWith;
    EXPECT_EQ(w.grid()->Current().X, w.column(c.field));
    EXPECT_EQ(popup->FindNext()->isEnabled(), c.found) << text.toStdString();
    EXPECT_EQ(popup->FindBack()->isEnabled(), c.found);
  }
}

TEST(ColumnSearch, NextAndBackWrapAndTheOnlyMatchStays) {
  SearchWorld w;
  w.focus("NAME", 1);
  TfmSearch* popup = w.type(S("sber"), false);  // Latin: rows 0 and 1 only
  popup->TimerTimer();
  ASSERT_EQ(w.grid()->Current().Y, 1);
  // Down clicks Next: past the last match, around to the first from the top.
  QTest::keyClick(popup->Edit(), Qt::Key_Down);
  EXPECT_EQ(w.grid()->Current().Y, 0);
  // Up clicks Back: before the first row, around from the bottom.
  QTest::keyClick(popup->Edit(), Qt::Key_Up);
  EXPECT_EQ(w.grid()->Current().Y, 1);
  EXPECT_FALSE(popup->FromNext());
  EXPECT_FALSE(popup->Backward());

  popup->SetSearchText(S("gazprom"));
  popup->TimerTimer();
  ASSERT_EQ(w.grid()->Current().Y, 1);
  for (QPushButton* button : {popup->FindNext(), popup->FindBack()}) {
    button->click();
    EXPECT_EQ(w.grid()->Current().Y, 1);
    EXPECT_TRUE(popup->FindNext()->isEnabled());
  }

  // Nothing found: both buttons go grey and the focus stays.
  popup->SetSearchText(S("nothing"));
  popup->FindNext()->click();
  EXPECT_EQ(w.grid()->Current().Y, 1);
  EXPECT_FALSE(popup->FindNext()->isEnabled());
  EXPECT_FALSE(popup->FindBack()->isEnabled());
}

TEST(ColumnSearch, EnterBeforeTheTimerSearchesOnceAndHides) {
  SearchWorld w;
  w.focus("NAME", 0);
  TfmSearch* popup = w.type(S("gaz"), true);
  ASSERT_TRUE(popup->isVisible());
  ASSERT_TRUE(popup->Timer()->isActive());
  int searches = 0;
  const TSearchEvent search = popup->OnSearch;
  popup->OnSearch = [&](TfmSearch* Sender, bool& Found) {
    ++searches;
    search(Sender, Found);
  };
  QTest::keyClick(popup->Edit(), Qt::Key_Return);
  EXPECT_EQ(searches, 1);
  EXPECT_FALSE(popup->isVisible());
  EXPECT_FALSE(popup->Timer()->isActive());
  EXPECT_EQ(w.grid()->Current().Y, 1);
}

TEST(ColumnSearch, EnterAfterASearchOrEscapeOnlyHides) {
  SearchWorld w;
  auto popup = forms::CreateForm<TfmSearch>();
  int searches = 0;
  popup->OnSearch = [&](TfmSearch*, bool& Found) { Found = ++searches > 0; };
  popup->show();
  popup->SetSearchText(S("abc"));
  popup->TimerTimer();
  QTest::keyClick(popup->Edit(), Qt::Key_Enter);
  EXPECT_EQ(searches, 1);
  EXPECT_FALSE(popup->isVisible());
  // Shown again: a fresh showing, but Escape never searches.
  popup->show();
  EXPECT_FALSE(popup->SearchPerformed());
  QTest::keyClick(popup->Edit(), Qt::Key_Escape);
  EXPECT_EQ(searches, 1);
  EXPECT_FALSE(popup->isVisible());
}

TEST(ColumnSearch, TypingInTheGridOpensThePopupAboveTheFocusedColumn) {
  SearchWorld w;
  w.focus("NAME", 0);
  QTest::keyClick(w.grid(), Qt::Key_G);
  TfmSearch* popup = w.searcher();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->isVisible());
  EXPECT_EQ(popup->SearchText(), S("g"));
  EXPECT_EQ(popup->Edit()->cursorPosition(), 1);
  EXPECT_FALSE(popup->Edit()->hasSelectedText());
  EXPECT_EQ(popup->windowTitle(), S("Search \"NAME\""));
  EXPECT_TRUE(popup->StartsWith()->isChecked());
  const QPoint columnLeft =
      w.grid()->viewport()->mapToGlobal(QPoint(w.grid()->GetActualColBounds(w.column("NAME")).Left, 0));
  EXPECT_EQ(popup->Edit()->mapToGlobal(QPoint(0, 0)).x(), columnLeft.x());
  EXPECT_EQ(popup->frameGeometry().bottom() + 2, w.grid()->mapToGlobal(QPoint(0, 0)).y());
  // The typed letter is searched when the timer fires.
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.grid()->Current().Y == 1; }, 2000));

  // A key with Ctrl is not the search's.
  popup->Deactivated();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QTest::keyClick(w.grid(), Qt::Key_G, Qt::ControlModifier);
  EXPECT_EQ(w.searcher(), nullptr);
}

TEST(ColumnSearch, ContainsModeFromTheBrowseOptions) {
  SearchWorld w;
  controls::TVyxBrowseAction* action = w.Browse("FirmsContains", "FIRMS");
  action->SetOptions(table::TVyxBrowseOptions{table::boSearchContains});
  TfrBaseBrowse* window = w.Open(action);
  window->ColumnSearch(QChar(u'x'));
  EXPECT_FALSE(window->ColumnSearcher()->Searcher()->StartsWith()->isChecked());
}

TEST(ColumnSearch, TheEndOfASearchRestoresTheFocusLookAndFreesThePopup) {
  SearchWorld w;
  controls::TDrunGridOptions options = w.grid()->Options();
  options.Include(controls::dgoHideFocus);
  w.grid()->SetOptions(options);
  w.focus("NAME", 2);
  TfmSearch* popup = w.type(S("s"), true);
  EXPECT_FALSE(w.grid()->Options().Contains(controls::dgoHideFocus));
  EXPECT_EQ(w.window->ColumnSearcher()->SearchStartedAt(), (controls::TPoint{w.column("NAME"), 2}));
  const QPointer<TfmSearch> watch(popup);
  popup->Deactivated();
  EXPECT_TRUE(w.grid()->Options().Contains(controls::dgoHideFocus));
  EXPECT_EQ(w.searcher(), nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watch.isNull());

  // The popup on its own: deactivation hides it and empties the text.
  auto own = forms::CreateForm<TfmSearch>();
  own->show();
  own->SetSearchText(S("abc"));
  EXPECT_TRUE(own->Timer()->isActive());
  own->Deactivated();
  EXPECT_FALSE(own->isVisible());
  EXPECT_TRUE(own->SearchText().isEmpty());
  EXPECT_FALSE(own->Timer()->isActive());
}

TEST(ColumnSearch, ScreenshotOfThePopupOverItsWindow) {
  SearchWorld w;
  w.focus("NAME", 0);
  TfmSearch* popup = w.type(QStringLiteral(u"сбер"), false);
  popup->TimerTimer();
  QWidget* frame = w.window->Frame();
  const QPoint frameAt = frame->mapToGlobal(QPoint(0, 0));
  const QRect popupRect = popup->frameGeometry();
  const QRect all = QRect(frameAt, frame->size()).united(popupRect);
  QPixmap shot(all.size());
  shot.fill(Qt::darkGray);
  {
    QPainter p(&shot);
    p.drawPixmap(frameAt - all.topLeft(), frame->grab());
    p.drawPixmap(popup->geometry().topLeft() - all.topLeft(), popup->grab());
  }
  auto holder = std::make_unique<QLabel>();
  holder->setPixmap(shot);
  holder->resize(shot.size());
  SaveScreenshot(holder.get(), S("column_search_popup.png"));
  EXPECT_EQ(w.grid()->Current().Y, 2);
}

}  // namespace
}  // namespace windows::browse_testing
