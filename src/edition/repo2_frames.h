// The edition's REPO second-leg frames, each a further stage of the rate-limit
// frame: the CCP REPO discount as a key of the rate limits
// (TfrmTransElemRepo2C), a floating rate over a benchmark of the board's
// currency (TfrmTransElemRepo2Float), the open-date REPO with its period till
// settlement (TfrmTransElemRepo2Open) and the percent period
// (TfrmTransElemRepo2PercentPeriod). The board's second order-method word
// decides what may be entered: 0x2 a benchmark, 0x4 the period till
// settlement, 0x8 the percent period. In dmAccept the frames only show.
// The REPO dialogs place them as "frmRepo2"; the request-for-quote dialogs make
// them by class name (RegisterRepo2Frames) and set BenchmarkParamName and
// IsOpenRepoNotBlank through the Qt property system, so the class names and
// these properties are an interface. User-interface thread only.
#pragma once

#include <QString>
#include <cstdint>

#include "elements/price_limit_frames.h"
#include "risk/trading/sync_queries.h"
#include "rtl/date_time.h"
#include "rtl/variant.h"

class QCheckBox;
class QLabel;

namespace controls {
class TVyxLookupCombo;
class TZarelNumberEdit;
}  // namespace controls

namespace risk {
class TBenchmarksTable;
}  // namespace risk

namespace table {
class TVyxView;
}  // namespace table

namespace transactions {
class TWarningIconBox;
}  // namespace transactions

namespace edition {

class TfrmTransElemCcpRepoInfo;

// The second order-method word's bits that these frames read.
inline constexpr uint32_t kRepo2BenchmarkMethod = 0x2;
inline constexpr uint32_t kRepo2EverGreenTermMethod = 0x4;
inline constexpr uint32_t kRepo2PercentPeriodMethod = 0x8;

class TfrmTransElemRepo2C : public elements::TfrmTransElemRepo2PML {
  Q_OBJECT

public:
  explicit TfrmTransElemRepo2C(QWidget* Parent = nullptr);
  ~TfrmTransElemRepo2C() override;

  // The dialog's CCP REPO information frame, when it has one.
  TfrmTransElemCcpRepoInfo* CcpRepoInfoFrame() const { return fCcpRepoInfoFrame; }

  void InitializeControls() override;
  void FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) override;
  // The typed CCP REPO discount while the information frame lets it be typed
  // and holds a number; else Null, so that the limits are asked without one.
  rtl::Variant LimitsDiscount() override;

private:
  TfrmTransElemCcpRepoInfo* fCcpRepoInfoFrame = nullptr;
};

class TfrmTransElemRepo2Float : public TfrmTransElemRepo2C {
  Q_OBJECT
  Q_PROPERTY(QString BenchmarkParamName READ BenchmarkParamName WRITE SetBenchmarkParamName)
  Q_PROPERTY(bool IsOpenRepoNotBlank READ IsOpenRepoNotBlank WRITE SetIsOpenRepoNotBlank)

public:
  using TCcpRepoFlag = risk::TCommissionManager::TCcpRepoFlag;

  explicit TfrmTransElemRepo2Float(QWidget* Parent = nullptr);
  ~TfrmTransElemRepo2Float() override;

  QLabel* Benchmark;
  controls::TVyxLookupCombo* lcBenchmark;

  // ---- Properties set by dialogs
  const QString& BenchmarkParamName() const { return fBenchmarkParamName; }
  void SetBenchmarkParamName(const QString& Value) { fBenchmarkParamName = Value; }
  // Whose benchmark value the floating rate shows: the benchmark's own value
  // for rfExtRepo, the indicative rate of its asset on the second-leg date for
  // rfCcpRepo.
  TCcpRepoFlag RepoMode() const { return fRepoMode; }
  void SetRepoMode(TCcpRepoFlag Value) { fRepoMode = Value; }

  // ---- Read by dialogs
  // The benchmarks table is there and the transaction has the benchmark field.
  bool BenchmarkSupported() const { return fBenchmarkSupported; }
  const QString& SecCurrID() const { return fSecCurrID; }
  // The benchmark a floating-rate board fixes; empty on other boards.
  const QString& BoardBenchmark() const { return fBoardBenchmark; }
  uint32_t OrderMethods2() const { return fOrderMethods2; }
  // The day a CCP benchmark's rate is taken for: the chosen term's second-leg
  // date, or the trade date without one.
  rtl::TDateTime BenchmarkDate() const;

  // ---- Protocol steps
  void UpdateEnabledState(bool Enabled) override;
  void DisplayParams(table::TVyxParams* Params) override;
  void FinalizeControls() override;
  void GatherParams(table::TVyxParams* Params) override;
  void InitializeControls() override;
  void BoardChanged(table::TVyxRecord* BoardRow) override;
  bool IsFloatingRate(marketdata::TSecuritiesTable::TFloatingRate& FloatingRate) override;
  // The chosen benchmark's key while the board allows a benchmark; else Null.
  rtl::Variant LimitsBenchmark() override;

  void lcBenchmarkChange();

protected:
  // The term lookup's chosen row, or none.
  table::TVyxRecord* TermRow() const;

private:
  void BenchmarkFilter(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);
  void SetSecCurrID(const QString& Value);
  void SetOrderMethods2(uint32_t Value);
  void SetBoardBenchmark(const QString& Value);
  void RefreshBenchmarks();
  risk::TBenchmarksTable* fBenchmarks = nullptr;
  table::TVyxView* fBenchmarksView = nullptr;
  bool fBenchmarkSupported = false;
  QString fBenchmarkParamName;
  QString fSecCurrID;
  QString fBoardBenchmark;
  TCcpRepoFlag fRepoMode = risk::TCommissionManager::rfExtRepo;
  uint32_t fOrderMethods2 = 0;
};

class TfrmTransElemRepo2Open : public TfrmTransElemRepo2Float {
  Q_OBJECT
  Q_PROPERTY(QString MaxRepoTerm READ MaxRepoTerm WRITE SetMaxRepoTerm)

public:
  explicit TfrmTransElemRepo2Open(QWidget* Parent = nullptr);
  ~TfrmTransElemRepo2Open() override;

  QCheckBox* cbOpenRepo;
  QLabel* OpenRepoEverGreenTerm;
  controls::TZarelNumberEdit* edOpenRepoEverGreenTerm;

  // The term label's text while the REPO is open: its term is then the longest.
  const QString& MaxRepoTerm() const { return fMaxRepoTerm; }
  void SetMaxRepoTerm(const QString& Value) { fMaxRepoTerm = Value; }

  // ---- Protocol steps
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void InitializeControls() override;
  void FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) override;
  bool InputAccepted() override;
  void CalcSecondLeg() override;

  // Control events.
  void cbOpenRepoClick();
  void edOpenRepoEverGreenTermExit();
  void edOpenRepoEverGreenTermSpin();
  void edOpenRepoEverGreenTermChange();

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  // The longest period the term allows: the term lookup's text as a number of
  // days, 365 when it is none.
  int TermDays() const;
  // Below 1 becomes 1, then not below Maximum becomes Maximum - 1.
  static int ClampPeriod(int Period, int Maximum);
  // The row of a further control under the group box's last one; the group
  // and the frame grow by a row.
  int AddControlRow();

private:
  void ClampEverGreenTerm();

  QString sOrigRepoTerm;
  QString fMaxRepoTerm;
};

class TfrmTransElemRepo2PercentPeriod : public TfrmTransElemRepo2Open {
  Q_OBJECT
  Q_PROPERTY(QString BadPercentPeriodMsg READ BadPercentPeriodMsg WRITE SetBadPercentPeriodMsg)

public:
  explicit TfrmTransElemRepo2PercentPeriod(QWidget* Parent = nullptr);
  ~TfrmTransElemRepo2PercentPeriod() override;

  QLabel* PercentPeriod;
  controls::TZarelNumberEdit* edPercentPeriod;
  transactions::TWarningIconBox* BadPercentPeriodIcon;

  const QString& BadPercentPeriodMsg() const { return fBadPercentPeriodMsg; }
  void SetBadPercentPeriodMsg(const QString& Value) { fBadPercentPeriodMsg = Value; }
  // The period lies below 1 or not below the term; it only shows the icon.
  bool BadPercentPeriod() const { return fBadPercentPeriod; }

  // ---- Protocol steps
  void UpdateEnabledState(bool Enabled) override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) override;

  // Control events.
  void edPercentPeriodChange();
  void edPercentPeriodSpin();

private:
  bool HasPercentPeriod() const;
  void CheckPercentPeriod(bool Clamp);
  void SetBadPercentPeriod(bool Value);

  bool fBadPercentPeriod = false;
  QString fBadPercentPeriodMsg;
};

// Makes the three frames the request-for-quote dialogs ask for by name
// creatable by it; calls after the first do nothing.
void RegisterRepo2Frames();

}  // namespace edition
