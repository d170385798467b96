// The one-line summary of a transaction that the transaction log shows, and
// the installation of the framework's texts into the table formatters below
// (marketdata::ITransactionTexts): the program calls RegisterTransactionTexts
// once at start-up. User-interface thread only.
#pragma once

#include <memory>

#include "marketdata/render/transaction_texts.h"

namespace transactions {

// DescribeTransaction (confirmation.h) for the log's formatter. Until the
// message viewer's aggregator arrives, a split message is shown slice by
// slice: the aggregator it hands out never reports a joined text.
class TTransactionTexts : public marketdata::ITransactionTexts {
public:
  QString DescribeTransaction(const QString& Name, table::TVyxParams* Params) override;
  std::unique_ptr<marketdata::IMessageAggregator> NewMessageAggregator() override;
};

// Installs the framework's texts for the program's run; repeated calls do nothing.
void RegisterTransactionTexts();

}  // namespace transactions
