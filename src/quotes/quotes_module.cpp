#include "quotes/quotes_module.h"

namespace quotes {

namespace {
TmdlQuotes* gQuotesModule = nullptr;
}  // namespace

TmdlQuotes::TmdlQuotes(QObject* Owner) : TmdlBasePlugin(Owner) {
  setObjectName(QStringLiteral("mdlQuotes"));
  gQuotesModule = this;
}

TmdlQuotes::~TmdlQuotes() {
  if (gQuotesModule == this) gQuotesModule = nullptr;
}

TmdlQuotes* TmdlQuotes::Instance() { return gQuotesModule; }

}  // namespace quotes
