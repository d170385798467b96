// The REPO second-leg frame of the trading-engine dialogs: the REPO term
// (REPOTERM) chosen among the terms the trading system defines for the chosen
// security and first-leg settlement code, the REPO rate or, on floating-rate
// boards, the spread over the benchmark (REPORATE), and the open-REPO letter
// (ISOPENREPO). An unlisted term and a rate outside +/-100 % show warning
// icons with a hint; they never block the transaction.
// The first-leg code comes from the dialog's settlement-code frame, which in
// turn lists the exchange-wide codes while this frame is on the dialog.
// User-interface thread only.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <memory>

#include "marketdata/reference/accessors.h"
#include "rtl/variant.h"
#include "transactions/engine_dialog.h"

class QGroupBox;
class QKeyEvent;
class QLabel;

namespace controls {
class TVyxLookupCombo;
class TZarelNumberEdit;
}  // namespace controls

namespace table {
class TParamsFilter;
}  // namespace table

namespace transactions {

class TfrmTransElemSettleCode;

// A box that paints the frame's warning sign while its owner says so.
class TWarningIconBox : public QWidget {
public:
  TWarningIconBox(QWidget* Parent, const bool* Shown);

protected:
  void paintEvent(QPaintEvent* Event) override;

private:
  const bool* fShown;
};

// The frame's two 16 by 16 pictures, drawn once: index 0 the request sign,
// index 1 the warning sign.
QImage RepoFrameImage(int Index);

class TfrmTransElemRepo2 : public TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemRepo2(QWidget* Parent = nullptr);
  ~TfrmTransElemRepo2() override;

  QGroupBox* Repo2;
  QLabel* RepoTerm;
  controls::TVyxLookupCombo* lcTerm;
  QLabel* RepoRate;
  controls::TZarelNumberEdit* edRate;
  TWarningIconBox* BadTermIcon;
  TWarningIconBox* BadRateIcon;
  QLabel* SettleDate2;
  QLabel* Repo2Info;

  // ---- Properties set by dialogs
  bool OpenRepo() const { return fOpenRepo; }
  void SetOpenRepo(bool Value);
  bool IsOpenRepoNotBlank() const { return fIsOpenRepoNotBlank; }
  void SetIsOpenRepoNotBlank(bool Value) { fIsOpenRepoNotBlank = Value; }
  bool LimitRepoRate() const { return fLimitRepoRate; }
  void SetLimitRepoRate(bool Value) { fLimitRepoRate = Value; }
  const QString& RepoTermParamName() const { return fRepoTermParamName; }
  void SetRepoTermParamName(const QString& Value) { fRepoTermParamName = Value; }
  const QString& RepoRateParamName() const { return fRepoRateParamName; }
  void SetRepoRateParamName(const QString& Value) { fRepoRateParamName = Value; }
  const QString& IsOpenRepoParamName() const { return fIsOpenRepoParamName; }
  void SetIsOpenRepoParamName(const QString& Value) { fIsOpenRepoParamName = Value; }
  const QString& BadRepoTerm() const { return sBadRepoTermMsg; }
  void SetBadRepoTerm(const QString& Value) { sBadRepoTermMsg = Value; }
  const QString& BadRepoRate() const { return sBadRepoRateMsg; }
  void SetBadRepoRate(const QString& Value) { sBadRepoRateMsg = Value; }

  // ---- Read by other frames and dialogs
  bool SettleCodesLoaded() const { return fSettleCodesLoaded; }
  bool HasOpenRepoSettleCode() const { return fHasOpenRepoSettleCode; }
  bool TermIsBad() const { return fBadRepoTerm; }
  bool RateIsBad() const { return fBadRepoRate; }
  // "Y" for an open REPO, else "N" when IsOpenRepoNotBlank, else a blank.
  QString GetOpenRepoFlag() const;
  // The two halves of the captions around "|".
  const QString& FixedRatePrompt() const { return sFixedRatePrompt; }
  const QString& FloatRatePrompt() const { return sFloatRatePrompt; }
  const QString& BenchmarkPrompt() const { return sBenchmarkPrompt; }
  const QString& SettleDatePrompt() const { return sSettlDatePrompt; }

  // ---- New virtual operations
  virtual void UpdateSecondLegHint();
  virtual void CalcSecondLeg();
  virtual bool IsFloatingRate(marketdata::TSecuritiesTable::TFloatingRate& FloatingRate);

  // ---- Protocol steps
  void InitializeColors() override;
  void InitializeControls() override;
  void FinalizeControls() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void AfterDisplayParams() override;
  void GatherParams(table::TVyxParams* Params) override;
  void FrameChanged(TfrmBaseTransaction* Frame, QObject* Control) override;
  bool InputAccepted() override;
  bool Validate(table::TVyxParams* Params) override;
  void BoardChanged(table::TVyxRecord* BoardRow) override;
  void SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) override;

  void UpdateTermState();
  void UpdateRateState();

  // Control events.
  void lcTermChange();
  // True when the key may reach the term: digits, Backspace, Escape, the
  // copy, paste and cut keys, and keys that type nothing.
  bool lcTermKeyDown(QKeyEvent* Event);
  void lcTermDropDown();
  void edRateChange();

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void FilterTerm(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);
  void UpdateRatePrompt();
  int ListedTerms() const;
  bool TermListed(const QString& Term) const;
  static void SplitPrompt(const QString& Caption, QString& First, QString& Second);

  table::TVyxTable* fSecSettleCodes = nullptr;
  table::TVyxColumn* fOpenRepoColumn = nullptr;
  std::unique_ptr<table::TParamsFilter> fFilter;
  table::TVyxView* fTermView = nullptr;
  rtl::Variant fRepoTerm;
  int fPriceLength = 0;
  bool fBadRepoTerm = false;
  bool fBadRepoRate = false;
  bool fLimitRepoRate = true;
  bool fOpenRepo = false;
  bool fSettleCodesLoaded = false;
  bool fHasOpenRepoSettleCode = false;
  QString fRepoTermParamName;
  QString fRepoRateParamName;
  QString fIsOpenRepoParamName;
  bool fIsOpenRepoNotBlank = false;
  QString sFixedRatePrompt;
  QString sFloatRatePrompt;
  QString sBenchmarkPrompt;
  QString sSettlDatePrompt;
  QString fBenchmarkStr;
  TfrmTransElemSettleCode* SettleCodeFrame = nullptr;
  QString sBadRepoTermMsg;
  QString sBadRepoRateMsg;
};

}  // namespace transactions
