// What the table formatters ask of the transaction framework: the one-line
// summary of a logged transaction, and the slices of a long message of the
// exchange put together again. The framework installs its implementation
// with SetTransactionTexts; until then a summary is empty. User-interface thread only.
#pragma once

#include <QString>
#include <memory>

#include "table/table_fwd.h"

namespace marketdata {

// Joins the slices of one split message; made for one use and freed by the caller.
class IMessageAggregator {
public:
  virtual ~IMessageAggregator() = default;
  // Makes Row the current message and collects its other slices from Source.
  virtual void SetCurrent(table::TVyxView* Source, table::TVyxRecord* Row) = 0;
  // The joined text of the message, and whether it is valid.
  virtual QString Text() const = 0;
  virtual bool Correct() const = 0;
};

class ITransactionTexts {
public:
  virtual ~ITransactionTexts() = default;
  virtual QString DescribeTransaction(const QString& Name, table::TVyxParams* Params) = 0;
  virtual std::unique_ptr<IMessageAggregator> NewMessageAggregator() = 0;
};

// Borrowed; nullptr removes the installed one.
void SetTransactionTexts(ITransactionTexts* Texts);
ITransactionTexts* TransactionTexts();

QString DescribeTransaction(const QString& Name, table::TVyxParams* Params);

// One slice of a long message of the exchange: "[a/b]text", a counted from 1,
// b at most 99 and a at most b ("[1/3]" and "[01/03]" read the same). Any
// other text is a whole message: Index 0, Count 1, the text as it stands.
struct TMessageSlice {
  int Index;
  int Count;
  QString Text;
  static TMessageSlice Create(const QString& S);
};

// The row's MSGTEXT is one slice of a message of two or more; false for a
// missing row or column.
bool IsSlicedMessage(table::TVyxRecord* Row);

}  // namespace marketdata
