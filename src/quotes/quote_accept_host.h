// The host that turns the edition's negotiated-deal dialog for quotes into
// the acceptance of one received quote (transaction aux:QUOTE_NEGDEAL): the
// side is fixed opposite to the quote's, the security is sought on the quote
// boards only, the counterparty cannot be changed, and every transaction sent
// names the accepted quote in ACCEPTEDQUOTENO. The quotes module passes
// Instance() as the dialog's owner; the dialog asks its owner at each step.
// One instance for the whole run. User-interface thread only.
#pragma once

#include <QObject>

#include "rtl/variant.h"
#include "transactions/transaction_dialog.h"

namespace table {
class TVyxParams;
}  // namespace table

namespace quotes {

// The help topic of the accept dialog.
inline constexpr int kQuoteAcceptHelpContext = 21062;

class TQuoteAcceptDialogHandler : public QObject, public transactions::ITransactionDialogHost {
  Q_OBJECT

public:
  // The single instance, made at the first call; Params (borrowed until the
  // next call) are the quote being accepted.
  static TQuoteAcceptDialogHandler* Instance(table::TVyxParams* Params);
  ~TQuoteAcceptDialogHandler() override;

  const rtl::Variant& AcceptedQuoteNo() const { return fAcceptedQuoteNo; }

  void DialogConstructed(transactions::TdlgBaseTransaction* Dialog) override {}
  void DialogCreated(transactions::TdlgBaseTransaction* Dialog) override;
  void DisplayingParams(transactions::TdlgBaseTransaction* Dialog, table::TVyxParams* Params) override;
  void ParamsDisplayed(transactions::TdlgBaseTransaction* Dialog) override;
  void ParamsGathered(transactions::TdlgBaseTransaction* Dialog, table::TVyxParams* Params) override;

private:
  TQuoteAcceptDialogHandler();

  table::TVyxParams* fTmpParams = nullptr;
  rtl::Variant fAcceptedQuoteNo;
};

}  // namespace quotes
