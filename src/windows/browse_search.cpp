/*
 * Looks for typed text in the focused column of a table window's grid through a small popup.
 * Keystrokes restart the popup's timer; when it fires, or Back, Next, Enter or the check box asks
 * for it, the popup calls its OnSearch handler, which builds a request, scans the rows and moves
 * the grid's focus to the match. That new focus is where the following search begins. Deactivation
 * ends the search: the grid gets its focus look back and the popup is released. The scan picks its
 * text cleaning and its test once per search, by column type and check box.
 */
#include "windows/browse_search.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include "controls/tablegrid/table_grid.h"
#include "forms/control_helpers.h"
#include "forms/displays.h"
#include "rtl/ascii.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/data_types.h"
#include "windows/base_browse.h"

namespace windows {

namespace {

// Holds the wait cursor for its own lifetime. Qt stacks override cursors, so the destructor
// restores one only if the constructor set one, and a run without a QApplication touches none.
class THourglass {
public:
  THourglass() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      fSet = true;
    }
  }
  ~THourglass() {
    if (fSet) QApplication::restoreOverrideCursor();
  }
  THourglass(const THourglass&) = delete;
  THourglass& operator=(const THourglass&) = delete;

private:
  bool fSet = false;
};

// How a cell text is cleaned before the test: digit groups of numbers are
// typed without separators, elsewhere a no-break space is typed as a blank.
struct NumericCellText {
  // A cell showing 1 234 567 is tested as 1234567, whichever of the two blanks separates the
  // groups.
  static void Clean(QString& Text) {
    Text.remove(QChar(0x00A0));
    Text.remove(QChar(u' '));
  }
};
struct PlainCellText {
  static void Clean(QString& Text) { Text.replace(QChar(0x00A0), QChar(u' ')); }
};

// The two tests; Pattern is prepared once by Prepare.
struct StartsWithCellTest {
  // Nothing to prepare: the comparison in Match ignores the case of ASCII letters by itself.
  static QString Prepare(const QString& Text) { return Text; }
  static bool Match(QString&& Cell, const QString& Pattern) { return rtl::StartsWithAsciiNoCase(Cell, Pattern); }
};
// Characters whose full upper case is not their simple one-for-one mapping
// (sharp s, ligatures, the Greek with iota subscripts and the like), and
// surrogates: a text holding one is upper-cased by the full rules.
constexpr bool NeedsFullUpperCase(char16_t C) {
  return C == 0x00DF || C == 0x0149 || C == 0x01F0 || C == 0x0390 || C == 0x03B0 || C == 0x0587 ||
         (C >= 0x1E96 && C <= 0x1FFF) || (C >= 0xD800 && C <= 0xDFFF) || (C >= 0xFB00 && C <= 0xFB17);
}

struct ContainsCellTest {
  // Upper-cased once for all rows by the full rules, so each cell must reach the same form: a
  // sharp s in the pattern has become SS, and a cell holding one has to become SS too.
  static QString Prepare(const QString& Text) { return Text.toUpper(); }
  // Contains after upper-casing by the Unicode rules. For speed a cell is
  // upper-cased the cheapest way that gives the same text: ASCII letters by
  // a..z -> A..Z where they lie, other texts character by character in the
  // cell's own buffer (a fresh text), and only texts with a character of
  // NeedsFullUpperCase by the full rules, which may change their length.
  static bool Match(QString&& Cell, const QString& Pattern) {
    const auto* cell = reinterpret_cast<const char16_t*>(Cell.constData());
    const qsizetype n = Cell.size();
    char16_t all = 0;
    // The OR of all code units stays below 0x80 only when every one of them is ASCII, so one pass
    // without branches decides the quick path.
    for (qsizetype i = 0; i < n; ++i) all |= cell[i];
    if (all < 0x80) return ContainsAscii(cell, n, Pattern);
    for (qsizetype i = 0; i < n; ++i)
      if (NeedsFullUpperCase(cell[i])) return std::move(Cell).toUpper().contains(Pattern);
    for (QChar& c : Cell) c = QChar(QChar::toUpper(c.unicode()));
    return Cell.contains(Pattern);
  }
  // Folds only the cell; Pattern must already be upper case. A pattern with a character outside
  // ASCII finds nothing here, which is right for a cell that has ASCII only.
  static bool ContainsAscii(const char16_t* Cell, qsizetype N, const QString& Pattern) {
    const auto* pattern = reinterpret_cast<const char16_t*>(Pattern.constData());
    const qsizetype m = Pattern.size();
    // Has to come before the loop, which reads pattern[0].
    if (m == 0) return true;
    // Stops at the last place where the whole pattern still fits: for a cell of 4 and a pattern of
    // 2 characters i runs 0 to 2, and a cell shorter than the pattern is not read at all.
    for (qsizetype i = 0; i + m <= N; ++i) {
      if (rtl::AsciiUpper(Cell[i]) != pattern[0]) continue;
      qsizetype k = 1;
      while (k < m && rtl::AsciiUpper(Cell[i + k]) == pattern[k]) ++k;
      if (k == m) return true;
    }
    return false;
  }
};

// Visits each row at most once, in a circle. With 5 rows and the focus on 3 the order is 3, 4, 0,
// 1, 2, and with FromNext 4, 0, 1, 2, 3; Backward turns the direction round. The grid must have at
// least one row. Cell and Test are template parameters, so the loop makes no choice per row.
template <class Cell, class Test>
int FindMatchingRow(controls::TCustomVyxGrid* Grid, const TColumnSearchRequest& Request) {
  const int rows = Grid->RowCount();
  const int focused = Request.FocusedRow >= 0 && Request.FocusedRow < rows ? Request.FocusedRow : 0;
  const QString pattern = Test::Prepare(Request.Text);
  const auto advance = [rows, backward = Request.Backward](int Row) {
    if (backward) return Row == 0 ? rows - 1 : Row - 1;
    return Row + 1 == rows ? 0 : Row + 1;
  };
  const auto matches = [&](int Row) {
    QString text = Grid->GetCellText(controls::TPoint{Request.Column, Row});
    Cell::Clean(text);
    // Emptiness is tested after cleaning, so a numeric cell of blanks alone never matches, not
    // even an empty pattern.
    return !text.isEmpty() && Test::Match(std::move(text), pattern);
  };
  int row = focused;
  // The focused row comes last here: when it is the only match it is found again, and Back and
  // Next stay enabled instead of reporting a failure.
  if (Request.FromNext) {
    for (row = advance(row); row != focused; row = advance(row))
      if (matches(row)) return row;
    return matches(focused) ? focused : -1;
  }
  // The focused row is tested first, so typing more letters keeps the focus where it is while that
  // row still matches.
  do {
    if (matches(row)) return row;
    row = advance(row);
  } while (row != focused);
  return -1;
}

}  // namespace

// ---- The popup -----------------------------------------------------------------------------

TfmSearch::TfmSearch() {
  setObjectName(QStringLiteral("fmSearch"));
  SetCaption(QStringLiteral("Search"));
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
  SetBorderStyle(forms::TFormBorderStyle::ToolWindow);
  SetBorderIcons(forms::biSystemMenu);
  setFixedSize(288, 60);

  fEdit = new QLineEdit(this);
  fEdit->setObjectName(QStringLiteral("Edit"));
  fEdit->setGeometry(8, 8, 272, 21);
  fSearchLabel = new QLabel(QStringLiteral("Search_"), this);
  fSearchLabel->setObjectName(QStringLiteral("Search_"));
  fSearchLabel->setVisible(false);
  fStartsWith = new QCheckBox(QStringLiteral("Text starts with"), this);
  fStartsWith->setObjectName(QStringLiteral("StartsWith"));
  fStartsWith->setGeometry(8, 35, 120, 17);
  fStartsWith->setChecked(true);
  fFindBack = new QPushButton(QStringLiteral("Back"), this);
  fFindBack->setObjectName(QStringLiteral("FindBack"));
  fFindBack->setGeometry(136, 33, 70, 22);
  // Back and Next stay disabled until a search has found something; Search sets both from its
  // result.
  fFindBack->setEnabled(false);
  fFindBack->setAutoDefault(false);
  fFindNext = new QPushButton(QStringLiteral("Next"), this);
  fFindNext->setObjectName(QStringLiteral("FindNext"));
  fFindNext->setGeometry(210, 33, 70, 22);
  fFindNext->setEnabled(false);
  fFindNext->setAutoDefault(false);
  fTimer = new QTimer(this);
  fTimer->setObjectName(QStringLiteral("Timer"));
  // The timer repeats by default. Search stops it before anything else, so one pause in typing
  // gives one search.
  fTimer->setInterval(kSearchDelay);

  // SetPrompt builds each caption from this text, so prompts replace one another instead of piling
  // up.
  fOriginal = Caption();
  fEdit->installEventFilter(this);
  connect(fEdit, &QLineEdit::textChanged, this, [this] { EditChange(); });
  connect(fStartsWith, &QCheckBox::toggled, this, [this] { StartsWithClick(); });
  connect(fFindBack, &QPushButton::clicked, this, [this] { FindBackClick(); });
  connect(fFindNext, &QPushButton::clicked, this, [this] { FindNextClick(); });
  connect(fTimer, &QTimer::timeout, this, [this] { TimerTimer(); });
}

void TfmSearch::Popup(int X, int Y) {
  // The frame around the client area counts, and its margins are known once
  // the native window exists: the edit box, not the form, starts at X.
  (void)winId();
  const QRect frame = frameGeometry();
  const QPoint editAt = fEdit->mapTo(this, QPoint(0, 0)) + (geometry().topLeft() - frame.topLeft());
  // With X = 500, a frame border of 3 and the edit box 8 pixels inside the form, the frame starts
  // at 489. With Y = 300 and a frame 90 high it starts at 209 and its last pixel row is 298.
  QRect target(X - editAt.x(), Y - 1 - frame.height(), frame.width(), frame.height());
  target = forms::FitRectToDisplay(target, QPoint(X, Y), false);
  move(target.topLeft());
  show();
  activateWindow();
  fEdit->setFocus();
}

void TfmSearch::SetPrompt(const QString& Value) {
  if (Value == fPrompt) return;
  fPrompt = Value;
  SetCaption(fPrompt.isEmpty() ? fOriginal : rtl::Format("%s \"%s\"", fOriginal, fPrompt));
}

QString TfmSearch::SearchText() const { return fEdit->text(); }

void TfmSearch::SetSearchText(const QString& Value) {
  fEdit->setText(Value);
  fEdit->deselect();
  fEdit->setCursorPosition(Value.size());
}

void TfmSearch::EditChange() {
  // Starting a running timer restarts it, so the delay counts from the last change. Text set while
  // the form is hidden, or cleared, starts no search.
  if (!fEdit->text().isEmpty() && isVisible()) fTimer->start();
}

// Found starts as false and the handler only raises it, so a handler that returns early disables
// Back and Next. The search counts as performed even without a match, and Enter then closes the
// form without repeating it.
void TfmSearch::Search() {
  fTimer->stop();
  bool found = false;
  if (OnSearch) OnSearch(this, found);
  fFindBack->setEnabled(found);
  fFindNext->setEnabled(found);
  fSearchPerformed = true;
}

void TfmSearch::FindNextClick() {
  // The flags hold for this one search. The guard clears them on every way out, so the next search
  // by typing starts at the focused row again.
  const rtl::ScopeGuard clear([this] { fBackward = fFromNext = false; });
  fFromNext = true;
  Search();
}

void TfmSearch::FindBackClick() {
  const rtl::ScopeGuard clear([this] { fBackward = fFromNext = false; });
  fBackward = true;
  fFromNext = true;
  Search();
}

void TfmSearch::StartsWithClick() {
  // Setting the check box from code before the popup is shown also fires toggled; that must not
  // search.
  if (!isVisible()) return;
  fFromNext = false;
  Search();
}

void TfmSearch::EditKeyDown(int& Key) {
  if (Key == Qt::Key_Up) {
    // A disabled button is not clicked, but the key is still consumed and does not reach the edit
    // box.
    if (fFindBack->isEnabled()) forms::Click(fFindBack);
    Key = 0;
  } else if (Key == Qt::Key_Down) {
    if (fFindNext->isEnabled()) forms::Click(fFindNext);
    Key = 0;
  }
}

void TfmSearch::FormKeyDown(int& Key) {
  if (Key != Qt::Key_Return && Key != Qt::Key_Enter && Key != Qt::Key_Escape) return;
  // Enter pressed before the delay is over searches at once, so a quickly typed text is not lost;
  // Escape closes without searching.
  if (Key != Qt::Key_Escape && !fSearchPerformed) Search();
  Key = 0;
  hide();
}

void TfmSearch::EditKeyPress(QChar& Key) {
  fTimer->stop();
  if (Key == QChar(u'\r') || Key == QChar(27)) {
    Key = QChar(0);
    hide();
  } else {
    fTimer->start();
  }
}

// Stopping the timer first keeps a pending search from running after the handler. EndSearch
// empties OnDeactivate while it is being called from here, and the local copy keeps the callable
// alive until it returns.
void TfmSearch::Deactivated() {
  fTimer->stop();
  // A copy: the handler may drop the form's hold on itself.
  if (const auto handler = OnDeactivate)
    handler(this);
  else
    FormDeactivate();
}

void TfmSearch::FormDeactivate() {
  hide();
  fEdit->clear();
}

void TfmSearch::FormShow() {
  forms::TfmBase::FormShow();
  fSearchPerformed = false;
}

bool TfmSearch::event(QEvent* Event) {
  // The base class still handles the event on this object afterwards, so a handler must not delete
  // the form directly.
  if (Event->type() == QEvent::WindowDeactivate) Deactivated();
  return forms::TfmBase::event(Event);
}

// Key code 0 means consumed. Up and Down are tried first, then Enter and Escape; what remains goes
// on to the edit box as typing.
bool TfmSearch::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == fEdit && Event->type() == QEvent::KeyPress) {
    int key = static_cast<QKeyEvent*>(Event)->key();
    EditKeyDown(key);
    if (key != 0) FormKeyDown(key);
    if (key == 0) return true;
  }
  return forms::TfmBase::eventFilter(Watched, Event);
}

// Serves Enter and Escape when the focus is on a button or the check box and the key is left
// unhandled there.
void TfmSearch::keyPressEvent(QKeyEvent* Event) {
  int key = Event->key();
  FormKeyDown(key);
  if (key == 0)
    Event->accept();
  else
    forms::TfmBase::keyPressEvent(Event);
}

// ---- The search ------------------------------------------------------------------------------

int FindInColumn(controls::TCustomVyxGrid* Grid, const TColumnSearchRequest& Request) {
  // FindMatchingRow relies on this check: its circle needs a row to start from.
  if (!Grid || Grid->RowCount() == 0) return -1;
  const controls::TVyxGridColumn* column = Grid->ColumnByCell(Request.Column);
  const bool numeric = column && column->Binding() && table::IsNumericType(column->Binding()->DataType());
  if (numeric)
    return Request.StartsWith ? FindMatchingRow<NumericCellText, StartsWithCellTest>(Grid, Request)
                              : FindMatchingRow<NumericCellText, ContainsCellTest>(Grid, Request);
  return Request.StartsWith ? FindMatchingRow<PlainCellText, StartsWithCellTest>(Grid, Request)
                            : FindMatchingRow<PlainCellText, ContainsCellTest>(Grid, Request);
}

// ---- The table window's side ---------------------------------------------------------------------

TBrowseColumnSearch::~TBrowseColumnSearch() {
  // The popup may already be gone with its window, and the QPointer is null then. The handlers are
  // emptied first so that deleting a visible popup cannot call back into this object.
  if (fSearcher) {
    fSearcher->OnSearch = nullptr;
    fSearcher->OnDeactivate = nullptr;
    delete fSearcher.data();
  }
}

void TBrowseColumnSearch::ColumnSearch(QChar Char) {
  controls::TVyxGrid* grid = fBrowser->Grid();
  if (!fSearcher) {
    fSearcher = forms::CreateForm<TfmSearch>().release();  // freed by EndSearch or with the window
    fSearcher->SetPopupParent(fBrowser->window());
    fSearcher->OnSearch = [this](TfmSearch* Sender, bool& Found) { Search(Sender, Found); };
    fSearcher->OnDeactivate = [this](TfmSearch*) { EndSearch(); };
    const rtl::Ref<table::IVyxBrowseContext>& context = fBrowser->Context();
    // A new popup starts with "starts with" ticked unless the context's options ask for a search
    // inside the text.
    fSearcher->StartsWith()->setChecked(!(context && context->GetOptions().Contains(table::boSearchContains)));
  }
  // A second start while the popup is up keeps the look the grid had before the first.
  if (!fSearcher->isVisible()) {
    controls::TDrunGridOptions options = grid->Options();
    fSearchHideFocus = options.Contains(controls::dgoHideFocus);
    options.Exclude(controls::dgoHideFocus);
    grid->SetOptions(options);
    fSearchStartedAt = grid->Current();
  }
  grid->ScrollIntoView(grid->Current());
  grid->InvalidateCell(controls::TPoint{grid->Current().X, -1});

  const controls::TVyxGridColumn* column = grid->ColumnByCell(grid->Current().X);
  fSearcher->SetPrompt(column ? column->ActualCaption() : QString());
  const int left = grid->GetActualColBounds(grid->Current().X).Left;
  const QPoint origin = grid->mapToGlobal(QPoint(0, 0));
  // The horizontal place comes from the viewport, where the column lies; the vertical one is the
  // top of the whole grid, so the popup covers no rows.
  fSearcher->Popup(grid->viewport()->mapToGlobal(QPoint(left, 0)).x(), origin.y());
  // Set after Popup, because EditChange starts the timer only for a visible form: the first
  // character typed in the grid is searched like the later ones.
  fSearcher->SetSearchText(Char.isNull() ? QString() : QString(Char));
}

void TBrowseColumnSearch::Search(TfmSearch* Sender, bool& Found) {
  controls::TVyxGrid* grid = fBrowser->Grid();
  if (!grid->View() || grid->RowCount() == 0) return;
  const controls::TPoint focused = grid->Current();
  const controls::TVyxGridColumn* column = grid->ColumnByCell(focused.X);
  if (!column || !column->Binding()) return;
  TColumnSearchRequest request;
  request.Text = Sender->SearchText();
  if (request.Text.isEmpty()) return;
  // Blanks leave the typed text as they leave the cells, so 1 234 and 1234 find the same rows.
  if (table::IsNumericType(column->Binding()->DataType())) request.Text.remove(QChar(u' '));
  request.Column = focused.X;
  request.FocusedRow = focused.Y;
  request.StartsWith = Sender->StartsWith()->isChecked();
  request.Backward = Sender->Backward();
  request.FromNext = Sender->FromNext();
  int row;
  {
    // The block ends the wait cursor before the focus moves.
    THourglass busy;
    row = FindInColumn(grid, request);
  }
  if (row < 0) return;
  Found = true;
  // Keeps the column and changes the row only; Next and Back go on from here.
  grid->MoveFocusTo(controls::TPoint{focused.X, row}, false, controls::TSelectionModes{});
  grid->verticalScrollBar()->setValue(grid->GetRowBounds(row).Top);
}

void TBrowseColumnSearch::EndSearch() {
  controls::TVyxGrid* grid = fBrowser->Grid();
  // Put back only when ColumnSearch had found it set; a grid that showed its focus before goes on
  // showing it.
  if (fSearchHideFocus) {
    controls::TDrunGridOptions options = grid->Options();
    options.Include(controls::dgoHideFocus);
    grid->SetOptions(options);
  }
  grid->InvalidateCell(controls::TPoint{fSearchStartedAt.X, -1});
  if (fSearcher) {
    // Emptied before the release, so that hiding or closing the popup does not start EndSearch
    // again. This runs inside the popup's own event handling, hence Release instead of delete.
    fSearcher->OnSearch = nullptr;
    fSearcher->OnDeactivate = nullptr;
    forms::Release(fSearcher.data());
  }
  fSearcher = nullptr;
}

}  // namespace windows
