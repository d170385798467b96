/*
 * Browses the records of a table view one at a time. Display stores the row and posts a message,
 * and the event handler then shows the window, so the caller does not wait inside a modal loop.
 * Navigation and Display change the row through SetCurrentRow, which makes the view for the first
 * row, refreshes the display and restarts the timer. fInteractive decides who reports a row
 * through AfterDisplay: the timer while it is set, MarkViewed while it is not. FormCreate must run
 * before the first row arrives, because it makes the handler that SetCurrentRow attaches the view
 * to.
 */
#include "transactions/record_viewer.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>

#include "foundation/application/posted_messages.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/settings/user_profile.h"
#include "marketdata/library/facade_calls.h"
#include "rtl/format.h"
#include "table/record.h"
#include "table/table.h"
#include "table/view_link.h"
#include "table/view_storage.h"

namespace transactions {

namespace {

// Without a settings provider the option counts as off, and the settings manager is not asked.
bool ViewerModalOption() { return foundation::OnGetSettings && foundation::SettingsManager()->Profile()->ModalDialogs; }

bool TradingConnectionUp() {
  marketdata::IIvraFacade* facade = marketdata::IvraFacade();
  return facade && facade->State() != marketdata::mcsDisconnected;
}

}  // namespace

TdlgViewRecord::TdlgViewRecord() {
  setObjectName(QStringLiteral("dlgViewRecord"));
  SetCaption(QStringLiteral("Record"));
  resize(356, 316);

  fControls = new QWidget(this);
  fControls->setObjectName(QStringLiteral("Controls"));
  auto* row = new QHBoxLayout(fControls);
  row->setContentsMargins(8, 6, 8, 8);
  fBack = new QPushButton(QStringLiteral("< &Back"), fControls);
  fBack->setObjectName(QStringLiteral("Back"));
  fNext = new QPushButton(QStringLiteral("&Next >"), fControls);
  fNext->setObjectName(QStringLiteral("Next"));
  fClose = new QPushButton(QStringLiteral("&Close"), fControls);
  fClose->setObjectName(QStringLiteral("Close"));
  row->addWidget(fBack);
  row->addWidget(fNext);
  row->addStretch();
  row->addWidget(fClose);
  SetModalResult(fClose, forms::mrCancel);
  SetCancelButton(fClose);
  auto* form = new QVBoxLayout(this);
  form->setContentsMargins(0, 0, 0, 0);
  form->addStretch();
  form->addWidget(fControls);

  fUnmarkTimer = new QTimer(this);
  fUnmarkTimer->setObjectName(QStringLiteral("UnmarkTimer"));
  fUnmarkTimer->setInterval(500);
  connect(fUnmarkTimer, &QTimer::timeout, this, [this] { UnmarkTimerTimer(); });
  connect(fBack, &QPushButton::clicked, this, [this] { BackClick(); });
  connect(fNext, &QPushButton::clicked, this, [this] { NextClick(); });
}

// Members are destroyed in reverse order of declaration, which would release fOwnView before the
// handler linked to it, hence the explicit reset.
TdlgViewRecord::~TdlgViewRecord() {
  // The handler leaves the view before the view goes.
  fViewHandler.reset();
}

TdlgViewRecord::TViewerContent TdlgViewRecord::AddViewerContent() {
  auto* content = new QWidget(this);  // owned by the viewer
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(8, 8, 8, 0);
  auto* header = new QWidget(content);
  header->setObjectName(QStringLiteral("Header"));
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(0, 0, 0, 0);
  column->addWidget(header);
  // Index 0 puts the content above the constructor's stretch and button row. The cast relies on
  // the constructor having installed a QVBoxLayout.
  static_cast<QBoxLayout*>(layout())->insertWidget(0, content, 1);
  return {column, header, headerRow};
}

void TdlgViewRecord::FormCreate() {
  forms::TdlgBase::FormCreate();
  fIndexOfRow = -1;
  fSaveCaption = Caption();
  fViewHandler = std::make_unique<table::TVyxViewHandler>();
  fViewHandler->SetOnHandle(table::TVyxViewEvent(this, &TdlgViewRecord::ViewLinkChanged));
  Refresh();
}

table::TVyxView* TdlgViewRecord::View() const { return fViewHandler ? fViewHandler->View() : nullptr; }

void TdlgViewRecord::SetCurrentRow(table::TVyxRecord* Row) {
  // Showing the same row again neither refreshes nor restarts the timer.
  if (Row == fCurrentRow) return;
  fCurrentRow = Row;
  if (Row && View() == nullptr) {
    fOwnView.reset(Row->Table()->Select(fOrderBy, fFilter));
    fViewHandler->SetView(fOwnView.get());
  }
  fIndexOfRow = Row && View() ? View()->IndexOf(Row) : -1;
  Refresh();
  // Starting a running timer begins its interval anew, so a row the user steps past within 500 ms
  // is not reported by it.
  fUnmarkTimer->start();
}

// The caption is rebuilt from fSaveCaption each time, so counters do not pile up. With the base
// steps, index 2 of 5 rows gives "3/5" and both buttons enabled; index 4 gives "5/5" and no Next,
// as 5 < 5 fails.
void TdlgViewRecord::UpdateView() {
  if (fIndexOfRow < 0 || View() == nullptr) {
    fBack->setEnabled(false);
    fNext->setEnabled(false);
    SetCaption(fSaveCaption);
    return;
  }
  const int count = View()->Records()->Count();
  fNext->setEnabled(NextIndex(fIndexOfRow) < count);
  fBack->setEnabled(PrevIndex(fIndexOfRow) >= 0);
  SetCaption(rtl::Format("%s - %d/%d", fSaveCaption, fIndexOfRow + 1, count));
}

void TdlgViewRecord::ViewLinkChanged(table::TVyxView*, table::PVyxEvent Event) {
  switch (Event->Reason) {
    case table::evSourceChange:
      if (View() == nullptr) SetCurrentRow(nullptr);
      break;
    case table::evStatusChange:
      UpdateView();
      break;
    case table::evRecordInsert:
      // An insertion can shift the current row, so its position is looked up again before the
      // counter is drawn.
      fIndexOfRow = fCurrentRow && View() ? View()->IndexOf(fCurrentRow) : -1;
      UpdateView();
      break;
    default:
      break;
  }
}

// Reports the current row only if it was displayed non-interactively, then hands later rows over
// to the timer. A second call does nothing until Display clears the flag.
void TdlgViewRecord::MarkViewed() {
  if (!fInteractive) AfterDisplay(fCurrentRow);
  fInteractive = true;
}

void TdlgViewRecord::BackClick() {
  if (View() == nullptr || fIndexOfRow < 0) return;
  MarkViewed();
  const int index = PrevIndex(fIndexOfRow);
  // NextIndex and PrevIndex can be overridden and this method is public, so the range is checked
  // here as well as in the button states.
  if (index >= 0 && index < View()->Records()->Count()) SetCurrentRow(View()->Records()->GetItem(index));
}

void TdlgViewRecord::NextClick() {
  if (View() == nullptr || fIndexOfRow < 0) return;
  MarkViewed();
  const int index = NextIndex(fIndexOfRow);
  if (index >= 0 && index < View()->Records()->Count()) SetCurrentRow(View()->Records()->GetItem(index));
}

void TdlgViewRecord::UnmarkTimerTimer() {
  // QTimer repeats by default; stopping it here gives one report per start.
  fUnmarkTimer->stop();
  if (fInteractive) AfterDisplay(fCurrentRow);
}

void TdlgViewRecord::Display(table::TVyxRecord* Row, bool Interactive) {
  fInteractive = Interactive;
  if (Row) SetCurrentRow(Row);
  if (!fShowing) {
    fShowing = true;
    foundation::PostMessage(this, kShowViewerMessage, 0, 0);
  }
}

int TdlgViewRecord::ShowModal() {
  if (ViewerModalOption()) return exec();
  show();
  raise();
  return 0;
}

bool TdlgViewRecord::event(QEvent* Event) {
  if (Event->type() == foundation::TMessageEvent::EventType()) {
    auto* message = static_cast<foundation::TMessageEvent*>(Event);
    if (message->Message().Msg == kShowViewerMessage) {
      if (!(isModal() && isVisible())) ShowModal();
      // Cleared only after ShowModal returns. During a modal run, further Display calls change the
      // row but post no second show request.
      fShowing = false;
      return true;
    }
  }
  return forms::TdlgBase::event(Event);
}

void TdlgViewRecord::done(int Result) {
  fUnmarkTimer->stop();
  if (TradingConnectionUp()) MarkViewed();
  forms::TdlgBase::done(Result);
  // Deletion is deferred because, after a modal run, event still writes fShowing once exec has
  // returned.
  deleteLater();
}

}  // namespace transactions
