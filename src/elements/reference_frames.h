// Element frames for the account-like fields of deals and transfers: the
// counterparty's account (CPACCOUNT) among the user's remembered ones, the
// match reference (MATCHREF), the free broker comment (BROKERREF) and the
// settlement bank account (BANKACCID). User-interface thread only.
#pragma once

#include <QString>

#include "table/table.h"
#include "transactions/engine_dialog.h"

class QLabel;
class QLineEdit;

namespace controls {
class TVyxLookupCombo;
}

namespace elements {

// The filter signature reports its verdict through Accept instead of a return value. Both the
// counterparty firm held here and the board columns are kept as members, so they outlive a single
// call.
class TfrmTransElemCpTrdAcc : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemCpTrdAcc(QWidget* Parent = nullptr);
  ~TfrmTransElemCpTrdAcc() override;

  // These raw pointers have no initialiser here, so they must be assigned before any other method
  // uses them.
  QLabel* CpTrdAcc;
  controls::TVyxLookupCombo* lcCpTrdAcc;

  // Returns a reference to the member, so a caller that needs the old firm after SetCurrentCpFirm
  // must copy the string first.
  const QString& CurrentCpFirm() const { return fCurrentCpFirm; }
  void SetCurrentCpFirm(const QString& Value);

  void InitializeControls() override;
  void FinalizeControls() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  bool InputAccepted() override;
  void UpdateEnabledState(bool Enabled) override;
  void FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) override;
  void BoardChanged(table::TVyxRecord* BoardRow) override;
  void ValueSetChanged(bool SetsUsed, marketdata::TValueSetTypes ChangedSets) override;

private:
  void FilterCpAccount(table::TVyxView* View, table::TVyxRecord* Row, bool& Accept);
  // Exactly one listed account is chosen; anything else clears the lookup.
  void SelectSingleRow();

  // The columns start as null and are plain pointers, unlike the view below, which is held through
  // a VyxPtr.
  table::TVyxColumn* cSecBoard = nullptr;
  table::TVyxColumn* cFirmID = nullptr;
  table::TVyxColumn* cAccount = nullptr;
  table::VyxPtr<table::TVyxView> fAccounts;
  QString fCurrentCpFirm;
};

// InputAccepted and FrameChanged are not overridden, so the base class alone decides whether this
// frame's input is enough and how it answers changes in other frames.
class TfrmTransElemMatchRef : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemMatchRef(QWidget* Parent = nullptr);
  ~TfrmTransElemMatchRef() override;

  QLabel* MatchRef;
  controls::TVyxLookupCombo* lcMatchRef;

  void InitializeControls() override;
  void FinalizeControls() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void UpdateEnabledState(bool Enabled) override;
  void BoardChanged(table::TVyxRecord* BoardRow) override;
  void ValueSetChanged(bool SetsUsed, marketdata::TValueSetTypes ChangedSets) override;

private:
  void FilterMatchRef(table::TVyxView* View, table::TVyxRecord* Row, bool& Accept);
  void SelectDefault(bool ClearIfNone);

  table::TVyxColumn* cSecBoard = nullptr;
  // Held by smart pointer, while the column above is only a raw pointer.
  table::VyxPtr<table::TVyxView> fRefs;
};

// There is no view or lookup behind this text, so set-up, tear-down, board changes and acceptance
// stay with the base class.
class TfrmTransElemBrokerRef : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemBrokerRef(QWidget* Parent = nullptr);
  ~TfrmTransElemBrokerRef() override;

  QLabel* BrokerRef;
  QLineEdit* edRef;

  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
};

// Board and value-set changes are not overridden, so neither gets special handling here, in
// contrast to the two other lookup frames.
class TfrmTransElemBankAcc : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemBankAcc(QWidget* Parent = nullptr);
  ~TfrmTransElemBankAcc() override;

  QLabel* BankAcc;
  controls::TVyxLookupCombo* lcBankAcc;

  // The FIRMID of the chosen bank account; unassigned without one.
  rtl::Variant CurrentFirmID() const;

  void InitializeControls() override;
  void FinalizeControls() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  bool InputAccepted() override;

protected:
  // Virtual, so a derived frame can give a different answer without replacing the methods that
  // ask.
  virtual bool IsAdministrator() const;

private:
  table::VyxPtr<table::TVyxView> fBankAccs;
};

}  // namespace elements
