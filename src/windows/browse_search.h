// Incremental column search of the table window: the small stay-on-top popup
// TfmSearch (an edit box, Back/Next and "Text starts with") and the search
// itself, which looks for the typed text in the focused column of the
// window's grid, row by row from the focused row and around the end.
// The popup searches 400 ms after the last keystroke; the window reacts to
// its OnSearch and frees it when it is deactivated. User-interface thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>

#include "controls/geometry.h"
#include "forms/base_form.h"

class QCheckBox;
class QEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace controls {
class TCustomVyxGrid;
}

namespace windows {

class TfrBaseBrowse;
class TfmSearch;

using TSearchEvent = std::function<void(TfmSearch* Sender, bool& Found)>;

class TfmSearch : public forms::TfmBase {
  Q_OBJECT

public:
  static constexpr int kSearchDelay = 400;

  TfmSearch();

  // Places the form so that its edit box starts at screen X and its bottom
  // edge is 1 pixel above screen Y, on the display that holds the point;
  // shows it and focuses the edit box.
  void Popup(int X, int Y);

  bool Backward() const { return fBackward; }
  bool FromNext() const { return fFromNext; }
  const QString& Prompt() const { return fPrompt; }
  // The caption becomes: caption "prompt" (the plain caption for an empty prompt).
  void SetPrompt(const QString& Value);
  QString SearchText() const;
  // Caret after the last character, nothing selected.
  void SetSearchText(const QString& Value);
  bool SearchPerformed() const { return fSearchPerformed; }

  TSearchEvent OnSearch;
  // Replaces the form's own reaction to deactivation (hide and empty the text).
  std::function<void(TfmSearch* Sender)> OnDeactivate;

  QLineEdit* Edit() const { return fEdit; }
  QCheckBox* StartsWith() const { return fStartsWith; }
  QPushButton* FindBack() const { return fFindBack; }
  QPushButton* FindNext() const { return fFindNext; }
  QTimer* Timer() const { return fTimer; }

  void EditChange();
  void TimerTimer() { Search(); }
  void FindNextClick();
  void FindBackClick();
  void StartsWithClick();
  // Up clicks Back and Down clicks Next when enabled; both keys are consumed.
  void EditKeyDown(int& Key);
  // Enter (searching first when nothing was searched since the form was
  // shown) and Escape hide the form; both are consumed.
  void FormKeyDown(int& Key);
  // The key-press variant: the timer stops, Enter and Escape hide the form,
  // any other key starts the timer again.
  void EditKeyPress(QChar& Key);
  // The timer stops, then OnDeactivate (or the form's own reaction) runs.
  void Deactivated();

protected:
  void FormShow() override;
  bool event(QEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;

private:
  void Search();
  void FormDeactivate();

  QLineEdit* fEdit;
  QCheckBox* fStartsWith;
  QPushButton* fFindBack;
  QPushButton* fFindNext;
  QLabel* fSearchLabel;
  QTimer* fTimer;
  QString fOriginal;
  bool fBackward = false;
  bool fFromNext = false;
  QString fPrompt;
  bool fSearchPerformed = false;
};

// One search over a column of a bound grid.
struct TColumnSearchRequest {
  QString Text;
  int Column = 0;       // display column
  int FocusedRow = 0;   // where the search starts; outside the rows: the first
  bool StartsWith = true;
  bool Backward = false;
  bool FromNext = false;
};

// The row that matches, or -1. A cell matches when its text is not empty and
// starts with the text (a..z and A..Z alike, every other character exact) or,
// without StartsWith, contains it (both upper-cased by the Unicode rules).
// Numeric columns drop blanks from the text and blanks and no-break spaces
// from the cells; other columns read no-break spaces as blanks.
int FindInColumn(controls::TCustomVyxGrid* Grid, const TColumnSearchRequest& Request);

// The table window's side of the search: the popup it owns while searching,
// the grid's hide-focus option it lifts meanwhile and the cell it started at.
class TBrowseColumnSearch {
public:
  explicit TBrowseColumnSearch(TfrBaseBrowse* Browser) : fBrowser(Browser) {}
  ~TBrowseColumnSearch();
  TBrowseColumnSearch(const TBrowseColumnSearch&) = delete;
  TBrowseColumnSearch& operator=(const TBrowseColumnSearch&) = delete;

  // Opens the popup above the grid over the focused column with Char typed
  // (none for a null character).
  void ColumnSearch(QChar Char);
  // The popup's OnSearch.
  void Search(TfmSearch* Sender, bool& Found);
  // The popup's deactivation: the grid's focus look back, the popup freed.
  void EndSearch();

  TfmSearch* Searcher() const { return fSearcher.data(); }
  bool SearchHideFocus() const { return fSearchHideFocus; }
  controls::TPoint SearchStartedAt() const { return fSearchStartedAt; }

private:
  TfrBaseBrowse* fBrowser;
  QPointer<TfmSearch> fSearcher;
  bool fSearchHideFocus = false;
  controls::TPoint fSearchStartedAt{-1, -1};
};

}  // namespace windows
