// Bonds whose reference data the trading system marks as possibly wrong (the
// letters of SECURITIES.REMARKS): the validator that warns before a
// transaction on such a bond, the securities' flag column and the cell hint.
// User-interface thread only; the columns and texts are read once and read
// again after the securities table is destroyed.
#pragma once

#include <QString>

#include "marketdata/render/renderers.h"
#include "transactions/transaction_validators.h"

class QWidget;

namespace edition {

enum TInaccurateBond { ibNotABond, ibAccurate, ibInaccurate };

class TInaccurateBondValidator : public transactions::TTransactionValidator {
public:
  // The hint of a securities cell: the bond's marks.
  class THinter : public marketdata::TBaseRenderer, public marketdata::IHintProvider {
  public:
    QString GetHint(table::TVyxColumn* Column, table::TVyxRecord* Row) override;
  };

  // Active interactively and in batches.
  TInaccurateBondValidator();

  int Validate(transactions::TValidationManager* Manager, const QString& Transaction, table::TVyxParams* Params,
               transactions::TTransactionValidatorMode Mode) override;

  static TInaccurateBond BondHasInaccurateParams(table::TVyxRecord* SecRow);
  // The warning's text; empty unless the bond is inaccurate.
  static QString GetBondInaccurateParams(table::TVyxRecord* SecRow);
  // A modal result: 6 without marks, else the user's answer (7 for a closed
  // dialog; 14 and 13 for yes and no to the rest of a batch, 3 to abort it).
  static int EnsureBondHasNoInaccurateParams(QWidget* APopupParent, table::TVyxRecord* SecRow, bool AllowAbort);
  // Sets the row's INACCURATEBOND; a row that is no bond keeps its value.
  static void FillInaccurateBondFlag(table::TVyxRecord* SecRow);
};

// The transactions that ask, the hint renderer "InaccurateBond"; once at start-up.
void RegisterInaccurateBondValidator();
// The hint renderer "InaccurateBond" alone, where the edition's start-up
// registers the validator among its own.
void RegisterInaccurateBondHint();

}  // namespace edition
