// The status area of the main window: a status text and progress bars for long
// operations (loading and saving tables, connecting, downloading), which report
// through IProgressIndicator and may nest, each nested one with a bar of its
// own. With no operation running the text shows the data source's state.
// The owning form answers IProgressIndicator by handing the calls to this object.
// User-interface thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "connection/session/status_line.h"
#include "table/error.h"

class QLabel;
class QProgressBar;
class QWidget;

namespace connection {

// The desktop's state as far as the idle text needs it.
enum TMDIStatus : uint8_t { mdiRegular, mdiLoading, mdiClosing };

// Asked for the state text when no operation runs: aState is a connection state
// (0..5) whose text is shown, or negative to show aStateText as it is.
using TGetDataSourceStateEvent = std::function<void(bool& aLongProcessing, int& aState, QString& aStateText)>;

// One running operation.
struct TProgressInfo {
  QString fTitle;
  table::TIndicatorCounterStyle fStyle = table::icsNone;
  // The form's bar, or one of our own: owned by its parent widget, which may go first.
  QPointer<QProgressBar> fBar;
  float Position = 0;
};

class TStatusIndicator : public IStatusLine {
public:
  // Milliseconds of a monotonic clock; the default counts from the program's start.
  using TTickCount = std::function<uint32_t()>;

  TStatusIndicator(QWidget* aControl, QLabel* aStatusLabel, QProgressBar* aProgressBar, TTickCount TimerService = {});
  ~TStatusIndicator() override;
  TStatusIndicator(const TStatusIndicator&) = delete;
  TStatusIndicator& operator=(const TStatusIndicator&) = delete;

  void Start(const QString& Status, int Count, table::TIndicatorCounterStyle Style) override;
  void Range(int Count) override;
  void Step(int Delta) override;
  void Stop() override;

  QString StatusText() const;
  // An empty text shows the idle text.
  void SetStatusText(const QString& Value) override;

  uint32_t UpdateRate() const { return fUpdateRate; }
  void SetUpdateRate(uint32_t Value) { fUpdateRate = Value; }
  const TGetDataSourceStateEvent& OnGetDataSourceState() const { return fOnGetDataSourceState; }
  void SetOnGetDataSourceState(TGetDataSourceStateEvent Value) { fOnGetDataSourceState = std::move(Value); }
  // The desktop's state; regular when not set.
  void SetDesktopStatus(std::function<TMDIStatus()> Value) { fDesktopStatus = std::move(Value); }

  int OperationCount() const { return int(fProgresses.size()); }

private:
  void UpdateDisplay();
  void ShowText(const QString& Text);
  QString OperationText(const TProgressInfo& Info) const;
  QString IdleText(bool Forced) const;

  QPointer<QWidget> fControl;
  QPointer<QProgressBar> fProgressBar;
  QPointer<QLabel> fStatusLabel;
  uint32_t fUpdateRate = 200;
  uint32_t fLastUpdate = 0;
  std::vector<std::unique_ptr<TProgressInfo>> fProgresses;
  TGetDataSourceStateEvent fOnGetDataSourceState;
  std::function<TMDIStatus()> fDesktopStatus;
  TTickCount fTimerService;
};

}  // namespace connection
