/*
 * Supplies the pieces of a REPO second-leg line: the two halves of its designed text and the
 * benchmark of a floating-rate board. Both benchmark functions go through FloatingRateOf, so they
 * agree on which boards float.
 */
#include "edition/repo_leg_prompts.h"

#include "edition/positions_module.h"
#include "marketdata/description/iface.h"

namespace edition {

namespace {

// Rate is to be read only after a true result; a missing market, securities table or board counts
// as a fixed rate.
bool FloatingRateOf(marketdata::TZarelIface* Market, table::TVyxRecord* Board,
                    marketdata::TSecuritiesTable::TFloatingRate& Rate) {
  return Market && Market->Securities() && Board && Market->Securities()->IsFloatingRateBoard(Board, Rate);
}

}  // namespace

void SplitSecondLegPrompt(const QString& DesignText, QString& BenchmarkPrompt, QString& ReturnDatePrompt) {
  const qsizetype bar = DesignText.indexOf(u'|');
  if (bar < 0) {
    ReturnDatePrompt = DesignText;
    return;
  }
  BenchmarkPrompt = DesignText.left(bar);
  // Only the first bar splits the text; a later one stays in the return-date prompt.
  ReturnDatePrompt = DesignText.mid(bar + 1);
}

bool BoardBenchmarkValue(marketdata::TZarelIface* Market, table::TVyxRecord* Board, rtl::TDateTime SettleDate,
                         marketdata::TSecuritiesTable::TFloatingRate& Rate, table::TFixed& Value) {
  // Zero is set first, so Value is defined on every return.
  Value = table::TFixed::Zero();
  if (!FloatingRateOf(Market, Board, Rate)) return false;
  // The second leg's benchmark is valued as an external REPO's, whatever the order.
  if (TmdlPositions* positions = TmdlPositions::Instance())
    Value = positions->GetBenchmarkValue(risk::TCommissionManager::rfExtRepo, Rate.BenchmarkID, SettleDate);
  return true;
}

QString BoardBenchmarkID(marketdata::TZarelIface* Market, table::TVyxRecord* Board) {
  marketdata::TSecuritiesTable::TFloatingRate rate;
  return FloatingRateOf(Market, Board, rate) ? rate.BenchmarkID : QString();
}

}  // namespace edition
