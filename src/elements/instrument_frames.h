// Frames that choose an instrument. Two extend the security frame with a line
// about the chosen security's settlement: the plain one shows its settlement
// code in a read-only edit; the one most order and deal dialogs place shows
// a composed information line (face value, settlement code, settlement
// currency, remarks). The third stands apart from the dialog's board and
// security: four lookups of market, board, instrument group and security for
// administrative dialogs, where a market or instrument row the installation
// does not offer is taken out and the frames below move up.
// User-interface thread only.
#pragma once

#include <QString>

#include "table/table.h"
#include "transactions/security_frame.h"

class QLabel;
class QLineEdit;

namespace controls {
class TVyxLookupCombo;
}
namespace marketdata {
class TSecuritiesTable;
}
namespace transactions {
class TfrmTransElemSettleCode;
}

namespace elements {

class TfrmTransElemSecSettl : public transactions::TfrmTransElemSec {
  Q_OBJECT

public:
  explicit TfrmTransElemSecSettl(QWidget* Parent = nullptr);
  ~TfrmTransElemSecSettl() override;

  QLabel* SettleCode;
  QLineEdit* edSettlecode;

  void SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) override;
};

class TfrmTransElemSecSettlA : public transactions::TfrmTransElemSec {
  Q_OBJECT

public:
  // Boards of these order methods (negotiated deals, REPO, central
  // counterparty and basket trading) settle by the code chosen elsewhere.
  static constexpr uint32_t kOwnSettleCodeMethods = 0x10310404;

  explicit TfrmTransElemSecSettlA(QWidget* Parent = nullptr);
  ~TfrmTransElemSecSettlA() override;

  // The information line; its designed text holds the prompts.
  QLabel* SettleCode;

  bool ShowNominal = false;
  bool ShowSettleCode() const { return fShowSettleCode; }
  void SetShowSettleCode(bool Value);
  bool ShowCurrencyID() const { return fShowCurrencyID; }
  void SetShowCurrencyID(bool Value);
  bool ShowRemarks() const { return fShowRemarks; }
  void SetShowRemarks(bool Value);
  transactions::TfrmTransElemSettleCode* SettleCodeFrame() const { return fSettleCodeFrame; }

  void InitializeColors() override;
  void InitializeControls() override;
  void FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) override;
  void SettingsChanged() override;
  void SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) override;
  void SecurityModified() override;

  void UpdateInfo();

private:
  void PropertyChanged();

  QString fSettleCodePrompt;
  QString fFaceValuePrompt;
  QString fCurrencyIDPrompt;
  QString fRemarksPrompt;
  bool fShowSettleCode = false;
  bool fShowCurrencyID = false;
  bool fShowRemarks = false;
  transactions::TfrmTransElemSettleCode* fSettleCodeFrame = nullptr;
};

class TfrmTransElemMBISec : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemMBISec(QWidget* Parent = nullptr);
  ~TfrmTransElemMBISec() override;

  QLabel* Market;
  QLabel* Board;
  QLabel* Instr;
  QLabel* Sec;
  controls::TVyxLookupCombo* lcMarket;
  controls::TVyxLookupCombo* lcBoard;
  controls::TVyxLookupCombo* lcInstr;
  controls::TVyxLookupCombo* lcSec;

  // List only the securities the chosen board trades.
  bool SecBoardFilter() const { return fSecBoardFilter; }
  void SetSecBoardFilter(bool Value);

  void DisplayParams(table::TVyxParams* Params) override;
  void FinalizeControls() override;
  void GatherParams(table::TVyxParams* Params) override;
  void InitializeControls() override;

  void lcBoardChange();

private:
  void FilterSecurityOnBoard(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);
  // Takes a row out of the layout: the controls below move up by Step;
  // answers the height removed.
  int RemoveRow(QLabel* Label, controls::TVyxLookupCombo* Lookup, int Step);
  void Show(controls::TVyxLookupCombo* Lookup, table::TVyxView* View);

  bool fSecBoardFilter = false;
  marketdata::TSecuritiesTable* fSecurities = nullptr;
  table::TVyxColumn* cSecCode = nullptr;
  table::VyxPtr<table::TVyxView> fMarkets;
  table::VyxPtr<table::TVyxView> fBoards;
  table::VyxPtr<table::TVyxView> fInstruments;
  table::VyxPtr<table::TVyxView> fSecs;
};

}  // namespace elements
