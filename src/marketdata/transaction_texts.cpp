#include "marketdata/transaction_texts.h"

namespace marketdata {
namespace {

ITransactionTexts* gTexts = nullptr;

}  // namespace

void SetTransactionTexts(ITransactionTexts* Texts) { gTexts = Texts; }

ITransactionTexts* TransactionTexts() { return gTexts; }

QString DescribeTransaction(const QString& Name, table::TVyxParams* Params) {
  return gTexts ? gTexts->DescribeTransaction(Name, Params) : QString();
}

bool IsSlicedMessage(table::TVyxRecord* Row) { return gTexts && gTexts->IsSlicedMessage(Row); }

}  // namespace marketdata
