// The edition's counterparty chooser of negotiated deals (CPFIRMID): the
// shared counterparty frame with the securities market's rules: a board's
// prescribed counterparty, selected and locked for a non-administrator
// ("*Pql" on the over-the-counter boards of a system that does not send it),
// the agents of a security on the underwriting boards in their direction,
// clearing firms only when a dialog asks, and the to-all marker for an empty
// counterparty in accept mode. The deal dialogs place it as frmCpFirm.
// User-interface thread only.
#pragma once

#include <QString>

#include "elements/firm_frames.h"

namespace edition {

class TfrmTransElemKvFirm : public elements::TfrmTransElemCpFirm {
  Q_OBJECT

public:
  explicit TfrmTransElemKvFirm(QWidget* Parent = nullptr);
  ~TfrmTransElemKvFirm() override;

  bool ShowOnlyClearingFirms() const { return fShowOnlyClearingFirms; }
  void SetShowOnlyClearingFirms(bool Value) { fShowOnlyClearingFirms = Value; }

  // The counterparty a board (or a security's board) prescribes: empty when
  // it prescribes none or names the user's own firm.
  QString GetDefaultCpFirm(table::TVyxRecord* Row) const;
  // The underwriting state of the current board, security and direction.
  bool UnderwriterBoard() const { return fUnderwtiterBoard; }
  char16_t UnderwriterDirection() const { return fUnderwtiterDirection; }
  bool UnderwriterSec() const { return fUnderwriterSec; }

  void UpdateEnabledState(bool Enabled) override;
  void DisplayParams(table::TVyxParams* Params) override;
  void InitializeControls() override;
  void FilterRecord(QObject* Sender, table::TVyxRecord* Row, bool& Accept) override;
  void BoardChanged(table::TVyxRecord* BoardRow) override;
  void SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) override;
  void BuySellChanged(char16_t Direction) override;
  void LoadFirms() override;
  bool SelectDefaultFirm(bool ClearIfNone) override;

private:
  bool IsAdministrator() const;
  // The direction the dialog shows; Given while a change is being told.
  char16_t Direction() const;
  void UpdateUnderwriterState();

  table::TVyxTable* fBankAccs = nullptr;
  table::TVyxTable* fBoards = nullptr;
  table::TVyxColumn* cDefaultCpFirm = nullptr;
  table::TVyxColumn* cBoardType = nullptr;
  bool fShowOnlyClearingFirms = false;
  bool fUnderwtiterBoard = false;
  char16_t fUnderwtiterDirection = 0;
  bool fUnderwriterSec = false;
  table::TVyxRecord* fPrevBoardRow = nullptr;
  table::TVyxRecord* fPrevSecRow = nullptr;
  bool fBuySellChanging = false;
  char16_t fChangingTo = 0;
  // The counterparty of the shown parameters.
  rtl::Variant fShownValue;
};

// Makes the frame creatable by its class name.
void RegisterCpFirmFrame();

}  // namespace edition
