// The quote entry dialog (TdlgTransQuoteQuote, transaction aux:QUOTE): a
// security traded on one of the fourteen quote boards, a price and a quantity
// that are neither empty nor zero, and exactly one addressee: a counterparty
// list of the firm, one counterparty firm, or all. Choosing one addressee
// clears the others; "All" is ticked exactly while neither a list nor a firm
// is chosen. A security quoted in percent of its face value relabels the
// price. User-interface thread only.
#pragma once

#include <QString>
#include <memory>

#include "table/view.h"
#include "transactions/repeat_dialogs.h"

class QCheckBox;
class QGroupBox;

namespace elements {
class TfrmTransElemLookup;
class TfrmTransElemNumeric;
}  // namespace elements

namespace table {
class TParamsFilter;
}  // namespace table

namespace quotes {

inline constexpr const char* kQuoteDialogClass = "TdlgTransQuoteQuote";

class TdlgTransQuoteQuote : public transactions::TdlgBaseHBBuySell {
  Q_OBJECT

public:
  explicit TdlgTransQuoteQuote(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransQuoteQuote() override;

  elements::TfrmTransElemLookup* frmSec;
  elements::TfrmTransElemLookup* frmCpList;
  elements::TfrmTransElemLookup* frmCpFirm;
  elements::TfrmTransElemNumeric* frmPrice;
  elements::TfrmTransElemNumeric* frmQty;
  QGroupBox* Counterparty;
  QCheckBox* CpAll;

  table::TVyxView* SecBoardView() const { return fSecBoardView.get(); }
  const QString& SpotPrice() const { return sSpotPrice; }
  const QString& BondPrice() const { return sBondPrice; }

  QString DefaultTransName() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  bool InputAccepted() override;
  void SetupFocus() override;

  void CpAllClick();
  void frmCpListlcListChange();
  void frmCpFirmlcListChange();
  void frmSeclcListChange();

protected:
  void FormCreate() override;

private:
  bool ListChosen() const;
  bool FirmChosen() const;
  void UpdateCpAll();
  // A list or a firm chosen clears the other addressee.
  void AddresseeChanged(elements::TfrmTransElemLookup* Changed, elements::TfrmTransElemLookup* Other);
  void AcceptSecurity(table::TVyxRecord* Row, bool& Accept);

  std::unique_ptr<table::TParamsFilter> fSecBoardFilter;
  table::VyxPtr<table::TVyxView> fSecBoardView;
  QString sSpotPrice;
  QString sBondPrice;
  // Set while one addressee clears another, so the clearing is not taken
  // for a choice of its own.
  bool fChangingAddressee = false;
};

// The quote dialog, the list editor and the store dialog of requests, by class name.
void RegisterQuoteDialogs();

}  // namespace quotes
