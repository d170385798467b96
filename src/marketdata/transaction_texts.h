// What the cell renderers ask of the transaction entry framework: a one-line
// summary of a transaction for the rows of the local transaction log, and the
// joining of a message the exchange sent in slices. The framework installs
// its services at start-up; until then (and in tests) another object may
// stand in. Whether a row is one slice of a split message is decided here.
// User-interface thread only.
#pragma once

#include <QString>
#include <memory>

namespace table {
class TVyxParams;
class TVyxRecord;
class TVyxView;
}  // namespace table

namespace marketdata {

// Collects the slices of one split message.
class IMessageAggregator {
public:
  virtual ~IMessageAggregator() = default;
  // Makes Row the current message and collects its other slices from Source.
  virtual void SetCurrent(table::TVyxView* Source, table::TVyxRecord* Row) = 0;
  // The joined text, and whether it is valid.
  virtual QString Text() const = 0;
  virtual bool Correct() const = 0;
};

class ITransactionTexts {
public:
  virtual ~ITransactionTexts() = default;
  // Number, side, quantity, security, price and further key fields.
  virtual QString DescribeTransaction(const QString& Name, const table::TVyxParams* Params) = 0;
  // A new aggregator, owned by the caller.
  virtual std::unique_ptr<IMessageAggregator> CreateMessageAggregator() = 0;
};

// The installed services; nullptr until the framework installs them.
ITransactionTexts* TransactionTexts();
// Installs the services (nullptr removes them); the caller keeps ownership.
void SetTransactionTexts(ITransactionTexts* Texts);

// The row's "MSGTEXT" opens with a slice prefix "[n/m]" whose count m is above 1.
bool IsSlicedMessage(table::TVyxRecord* Row);

}  // namespace marketdata
