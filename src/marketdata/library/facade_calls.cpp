/*
 * Holds the one borrowed facade pointer of the process; the helpers fall back to 0 or do nothing
 * while it is null.
 */
#include "marketdata/library/facade_calls.h"

#include "table/params.h"

namespace marketdata {
namespace {

IIvraFacade* gFacade = nullptr;

}  // namespace

// The parameters exist from the start, so Params() is not null.
TZarelParamedJob::TZarelParamedJob() : fParams(std::make_unique<table::TVyxParams>()) {}
TZarelParamedJob::~TZarelParamedJob() = default;

IIvraFacade* IvraFacade() { return gFacade; }
void SetIvraFacade(IIvraFacade* Facade) { gFacade = Facade; }

rtl::TDateTime FacadeTradeSessionDate() { return gFacade ? gFacade->TradeSessionDate() : 0.0; }

void FacadeShowBusyCursor(bool Busy) {
  if (gFacade) gFacade->ShowBusyCursor(Busy);
}

}  // namespace marketdata
