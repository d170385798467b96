/*
 * Tracks nested operations and shows the innermost one in a label and a progress bar. Start pushes
 * an entry onto fProgresses, Range and Step work on the last entry, and Stop pops it and redraws
 * the one beneath. The first operation borrows the form's bar, while deeper ones get bars beside
 * it. With the stack empty, the text comes from IdleText, which asks the owner's callbacks.
 */
#include "connection/dialogs/status_indicator.h"

#include <QBoxLayout>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <cmath>

#include "foundation/text/message_catalogue.h"
#include "foundation/text/translator.h"
#include "rtl/format.h"

namespace connection {
namespace {

const QString kConsts = QStringLiteral("Consts");

// The clock starts at the first call. The cast wraps after about 49.7 days, which Step tolerates
// by comparing unsigned differences.
uint32_t ProgramTicks() {
  static QElapsedTimer timer = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return uint32_t(timer.elapsed());
}

QString StateText(int State) {
  struct Entry {
    const char16_t* Key;
    const char16_t* Default;
  };
  static const Entry texts[] = {{u"Disconnected", u"Disconnected"},         {u"Connecting", u"Connecting..."},
                                {u"LoadingMetadata", u"Loading metadata..."}, {u"RestoringSeqNums", u"Restoring seqnums..."},
                                {u"Connected", u"Connected"},               {u"Disconnecting", u"Disconnecting..."}};
  // The index is not checked here; IdleText passes 0 to 5 and nothing else.
  const Entry& e = texts[State];
  return foundation::Translator().Translate(kConsts, QString::fromUtf16(e.Key), QString::fromUtf16(e.Default));
}

// A second bar for a nested operation, beside the form's own and hidden until shown.
QProgressBar* NestedBar(QProgressBar* FormBar) {
  // Without the form's bar (its form is gone) there is nowhere to show another.
  if (!FormBar) return nullptr;
  QWidget* parent = FormBar->parentWidget();
  auto* bar = new QProgressBar(parent);  // owned by the parent; deleted when its operation stops
  bar->hide();
  bar->setGeometry(FormBar->geometry());
  bar->setSizePolicy(FormBar->sizePolicy());
  bar->setTextVisible(FormBar->isTextVisible());
  if (auto* box = parent ? qobject_cast<QBoxLayout*>(parent->layout()) : nullptr) {
    const int at = box->indexOf(FormBar);
    // The newest bar goes right after the form's: with that one at 2, a second bar lands at 3 and
    // a third pushes it to 4.
    if (at >= 0) box->insertWidget(at + 1, bar);
  }
  return bar;
}

}  // namespace

TStatusIndicator::TStatusIndicator(QWidget* aControl, QLabel* aStatusLabel, QProgressBar* aProgressBar,
                                   TTickCount TimerService)
    : fControl(aControl),
      fProgressBar(aProgressBar),
      fStatusLabel(aStatusLabel),
      fTimerService(TimerService ? std::move(TimerService) : TTickCount([] { return ProgramTicks(); })) {
  if (fProgressBar) fProgressBar->hide();
}

TStatusIndicator::~TStatusIndicator() {
  // The form's bar belongs to the form and is spared. A nested bar already gone with its parent
  // reads as null here.
  for (const auto& info : fProgresses)
    if (info->fBar != fProgressBar) delete info->fBar;
}

void TStatusIndicator::Start(const QString& Status, int Count, table::TIndicatorCounterStyle Style) {
  fLastUpdate = fTimerService();
  auto info = std::make_unique<TProgressInfo>();
  info->fTitle = Status;
  info->fStyle = Style;
  info->fBar = fProgresses.empty() ? fProgressBar.data() : NestedBar(fProgressBar.data());
  if (info->fBar) {
    info->fBar->setMinimum(0);
    // A range of 0 to 0 makes Qt show a busy bar, for an operation without a known count.
    info->fBar->setMaximum(Count < 1 ? 0 : Count);
  }
  fProgresses.push_back(std::move(info));
  UpdateDisplay();
}

void TStatusIndicator::Range(int Count) {
  if (fProgresses.empty()) return;
  TProgressInfo& info = *fProgresses.back();
  QProgressBar* bar = info.fBar;
  if (!bar) return;
  bar->setMaximum(Count < 1 ? bar->minimum() : Count);
  // Qt ignores a value above the maximum, so a position at or past Count is shown as a full bar:
  // at position 60, Range(50) sets 50.
  bar->setValue(Count > info.Position ? int(std::lround(info.Position)) : bar->maximum());
  if (fProgressBar) bar->setVisible(fProgressBar->isVisible());
}

void TStatusIndicator::Step(int Delta) {
  if (fProgresses.empty()) return;
  TProgressInfo& info = *fProgresses.back();
  info.Position += float(Delta);
  const uint32_t now = fTimerService();
  // The position has already grown, so a skipped redraw loses nothing. Unsigned subtraction
  // survives the clock's wrap: from 4294967290 to 10 is 16 ms. A rate of 0 draws every step.
  if (fUpdateRate != 0 && now - fLastUpdate < fUpdateRate) return;
  fLastUpdate = now;
  if (info.fBar) info.fBar->setValue(int(std::lround(info.Position)));
  if (info.fStyle != table::icsNone) ShowText(OperationText(info));
}

void TStatusIndicator::Stop() {
  if (fProgresses.empty()) return;
  std::unique_ptr<TProgressInfo> info = std::move(fProgresses.back());
  fProgresses.pop_back();
  if (info->fBar && info->fBar != fProgressBar) delete info->fBar;
  UpdateDisplay();
  // A zero stamp normally lets the enclosing operation's next Step draw at once instead of waiting
  // out the interval.
  fLastUpdate = 0;
}

QString TStatusIndicator::StatusText() const { return fStatusLabel ? fStatusLabel->text() : QString(); }

void TStatusIndicator::SetStatusText(const QString& Value) { ShowText(Value.isEmpty() ? IdleText(false) : Value); }

void TStatusIndicator::UpdateDisplay() {
  if (fProgresses.empty()) {
    ShowText(IdleText(true));
    return;
  }
  const TProgressInfo& info = *fProgresses.back();
  if (info.fBar) {
    info.fBar->setValue(int(std::lround(info.Position)));
    if (fProgressBar) info.fBar->setVisible(fProgressBar->isVisible());
  }
  ShowText(OperationText(info));
}

void TStatusIndicator::ShowText(const QString& Text) {
  if (!fStatusLabel) return;
  fStatusLabel->setText(Text);
  // Paints immediately, because a long operation may keep the event loop from running.
  fStatusLabel->repaint();
}

QString TStatusIndicator::OperationText(const TProgressInfo& Info) const {
  switch (Info.fStyle) {
    case table::icsValue:
      return rtl::Format("%s (%d)", Info.fTitle, int(std::lround(Info.Position)));
    case table::icsPercent: {
      const QProgressBar* bar = Info.fBar;
      // An empty range has no percentage, and its width of 0 must not reach the division below.
      if (!bar || bar->maximum() <= bar->minimum()) return QString();
      const double percent = (double(Info.Position) - bar->minimum()) * 100.0 / (bar->maximum() - bar->minimum());
      return rtl::Format("%s %d%%", Info.fTitle, int(std::lround(percent)));
    }
    case table::icsNone:
      break;
  }
  return Info.fTitle;
}

QString TStatusIndicator::IdleText(bool Forced) const {
  const TMDIStatus desktop = fDesktopStatus ? fDesktopStatus() : mdiRegular;
  if (desktop == mdiLoading) return foundation::ConstText(QStringLiteral("LoadingLayout"));
  if (desktop == mdiClosing)
    return foundation::Translator().Translate(kConsts, QStringLiteral("ChildrenClosing"),
                                              QStringLiteral("Freeing resources..."));
  if (!fOnGetDataSourceState) return QString();
  // The callback gets the inverse of Forced: false after the last Stop, true when SetStatusText is
  // given an empty text.
  bool longProcessing = !Forced;
  int state = -1;
  QString stateText;
  fOnGetDataSourceState(longProcessing, state, stateText);
  if (state < 0) return stateText;
  return state <= 5 ? StateText(state) : QString();
}

}  // namespace connection
