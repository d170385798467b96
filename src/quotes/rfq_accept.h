// The host that turns the edition's negotiated-deal dialogs into the
// acceptance of a received request for quotes: the quotes module makes it the
// owner of the accept dialog it opens by name, hands it the transaction and
// the request's parameters (Instance), and the host then fixes the dialog's
// transaction, locks the counterparty, keeps only the side opposite to the
// request and makes every accept carry ACCEPTEDQUOTENO, visibly, so the
// confirmation names the request the deal answers. One instance for the
// program; each accept replaces what it holds. User-interface thread only.
#pragma once

#include <QObject>
#include <QString>

#include "rtl/variant.h"
#include "transactions/transaction_dialog.h"

namespace table {
class TVyxParams;
}  // namespace table

namespace quotes {

// The help topic of accepting a request for quotes.
inline constexpr int kRfqAcceptHelpContext = 21330;

class TRfqAcceptDialogHandler : public QObject, public transactions::ITransactionDialogHost {
  Q_OBJECT

public:
  // The single instance, made on first use, holding Transaction and Params
  // (borrowed: the caller keeps them alive while the dialog is made and shown).
  static TRfqAcceptDialogHandler* Instance(const QString& Transaction, table::TVyxParams* Params);

  void DialogConstructed(transactions::TdlgBaseTransaction* Dialog) override;
  void DialogCreated(transactions::TdlgBaseTransaction* Dialog) override;
  void DisplayingParams(transactions::TdlgBaseTransaction* Dialog, table::TVyxParams* Params) override;
  void ParamsDisplayed(transactions::TdlgBaseTransaction* Dialog) override;
  void ParamsGathered(transactions::TdlgBaseTransaction* Dialog, table::TVyxParams* Params) override;

  const QString& TmpTransaction() const { return fTmpTransaction; }
  const rtl::Variant& AcceptedQuoteNo() const { return fAcceptedQuoteNo; }

private:
  TRfqAcceptDialogHandler() = default;

  QString fTmpTransaction;
  table::TVyxParams* fTmpParams = nullptr;
  rtl::Variant fAcceptedQuoteNo;
};

// The caption of an accept dialog, "Accept RFQ # %s" unless the catalogue
// has another text under "RfqAcceptCaption".
QString RfqAcceptCaption();

}  // namespace quotes
