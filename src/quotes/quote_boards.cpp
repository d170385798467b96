/*
 * Keeps one fixed list of board codes and turns it into a parameter holding them as values. The
 * membership test reads the codes back from such a parameter, so the lookup filter and the test
 * rest on the same list.
 */
#include "quotes/quote_boards.h"

#include "rtl/scope_guard.h"

namespace quotes {

const QStringList& QuoteBoards() {
  static const QStringList boards{
      QStringLiteral("PSEO"), QStringLiteral("PSEU"), QStringLiteral("PSOB"), QStringLiteral("PSYO"),
      QStringLiteral("PTOB"), QStringLiteral("PTOD"), QStringLiteral("PTOE"), QStringLiteral("PTOY"),
      QStringLiteral("OCBR"), QStringLiteral("OCBU"), QStringLiteral("OCBY"), QStringLiteral("OCAR"),
      QStringLiteral("OCAY"), QStringLiteral("OCAU")};
  return boards;
}

table::TVyxParam* FilterOutQuoteBoards(table::TVyxParams* Params, const QString& ParamName,
                                       table::TVyxRelation Relation) {
  const rtl::UpdateBracket<table::TVyxParams> update(*Params);
  table::TVyxParam* param = Params->Need(ParamName);
  param->SetRelation(Relation);
  // Appended to what the parameter already holds: a second call for the same name adds the boards
  // again.
  for (const QString& board : QuoteBoards()) param->Items()->Add()->SetValue(rtl::Variant(board));
  return param;
}

// An exact, case-sensitive match; an empty code is no quote board.
bool IsQuoteBoard(const QString& BoardID) {
  table::TVyxParams params;
  table::TVyxParam* boards = FilterOutQuoteBoards(&params, QStringLiteral("SECBOARD"), table::prEQ);
  for (int i = 0; i < boards->Items()->Count(); ++i)
    if (boards->Items()->GetItem(i)->Value().ToString() == BoardID) return true;
  return false;
}

}  // namespace quotes
