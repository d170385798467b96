// The base of the viewers that show one record of a table view at a time
// with Back and Next (the message viewer, the alert viewer). Its owner makes
// it once and hands it rows with Display; repeated requests to show it while
// one is pending are collapsed into one show. A record counts as seen
// (AfterDisplay) 500 ms after it is shown while the user navigates, or when
// the user leaves it otherwise. The viewer frees itself when closed.
// User-interface thread only.
#pragma once

#include <QString>
#include <memory>

#include "forms/base_dialog.h"
#include "table/view.h"

class QHBoxLayout;
class QPushButton;
class QTimer;
class QVBoxLayout;
class QWidget;

namespace table {
class TVyxRecord;
class TVyxViewHandler;
}  // namespace table

namespace transactions {

class TdlgViewRecord : public forms::TdlgBase {
  Q_OBJECT

public:
  // The message that asks the viewer to show itself.
  static constexpr uint32_t kShowViewerMessage = 1024;

  TdlgViewRecord();
  ~TdlgViewRecord() override;

  // Shows the viewer on Row (none keeps the current one) of a table view.
  void Display(table::TVyxRecord* Row, bool Interactive);
  // Modal with its result when the profile's ModalDialogs option is on;
  // otherwise the viewer is shown and 0 returned.
  int ShowModal();

  table::TVyxRecord* CurrentRow() const { return fCurrentRow; }
  void SetCurrentRowValue(table::TVyxRecord* Row) { SetCurrentRow(Row); }
  int IndexOfRow() const { return fIndexOfRow; }
  // The view being browsed; none before the first row.
  table::TVyxView* View() const;

  QPushButton* Back() const { return fBack; }
  QPushButton* Next() const { return fNext; }
  QPushButton* Close() const { return fClose; }
  QTimer* UnmarkTimer() const { return fUnmarkTimer; }

  void BackClick();
  void NextClick();
  void UnmarkTimerTimer();

  // Closing by any road: the record shown counts as seen (while the trading
  // connection is up), and the viewer is freed.
  void done(int Result) override;

protected:
  virtual int NextIndex(int Index) { return Index + 1; }
  virtual int PrevIndex(int Index) { return Index - 1; }
  virtual void SetCurrentRow(table::TVyxRecord* Row);
  // Shows the current row; the base only updates the navigation.
  virtual void Refresh() { UpdateView(); }
  virtual void UpdateView();
  // A record has been seen; nothing here.
  virtual void AfterDisplay(table::TVyxRecord*) {}

  void FormCreate() override;
  bool event(QEvent* Event) override;

  // The viewer's own part above the buttons: a column whose first row, the
  // header, takes the image and the fields the viewer adds to HeaderRow.
  struct TViewerContent {
    QVBoxLayout* Column;
    QWidget* Header;
    QHBoxLayout* HeaderRow;
  };
  TViewerContent AddViewerContent();

  // Filter and order of the view the viewer makes itself.
  QString fFilter;
  QString fOrderBy;

private:
  void ViewLinkChanged(table::TVyxView* Sender, table::PVyxEvent Event);
  void MarkViewed();

  QWidget* fControls;
  QPushButton* fBack;
  QPushButton* fNext;
  QPushButton* fClose;
  QTimer* fUnmarkTimer;

  table::TVyxRecord* fCurrentRow = nullptr;
  int fIndexOfRow = -1;
  std::unique_ptr<table::TVyxViewHandler> fViewHandler;
  // The view the viewer made for the rows' table.
  table::VyxPtr<table::TVyxView> fOwnView;
  QString fSaveCaption;
  bool fShowing = false;
  bool fInteractive = false;
};

}  // namespace transactions
