/*
 * Fills SYS_VALIDATION from a delimited text file and decides when the profile's file is read. The
 * importer calls back into the loader: the header step copies and deletes the present rules, the
 * field step holds back the four number texts, and the row step checks and stores them. Load then
 * looks at two members, whether the table was emptied and how many rows came in, and puts the
 * copies back when nothing loaded. Rows deleted, restored or loaded here are reported to
 * UpdateSecsValidationFlag, so that the securities' rule texts keep in step.
 */
#include "transactions/validation_rules.h"

#include "foundation/settings/engine_settings.h"
#include "foundation/settings/settings_manager.h"
#include "marketdata/description/message.h"
#include "marketdata/import/trading_system_import.h"
#include "rtl/float_text.h"
#include "rtl/scope_guard.h"
#include "rtl/format.h"
#include "rtl/format_settings.h"
#include "table/column.h"
#include "table/fixed/fixed_text.h"
#include "table/fixed/fixed_variant.h"
#include "table/item.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "transactions/validation_rows.h"
#include "transactions/validation_texts.h"
#include "windows/import_dialogs.h"

namespace transactions {

namespace {

using table::TVyxColumn;
using table::TVyxRecord;

// The digit limit used where ParameterDecimals or DECIMALS is negative, and for VALUE when the
// rule names no known security.
constexpr int kUnlimitedDecimals = 14;

// Ends the check of the current row by raising the importer's line error; callers rely on it not
// returning.
[[noreturn]] void RefuseRow(const detail::TValidationText& Text) {
  throw marketdata::EImportLineError(detail::LoaderText(Text));
}

}  // namespace

// The last '.' or ',' counts as the decimal separator, so in "1,234.50" the comma is passed over.
// Trailing blanks go first, then zeros: the end moves from 8 to 7, the point is at 5, and 7 - 5 -
// 1 gives 1 digit. "12.00" gives 0.
int CountDecimals(const QString& Text) {
  qsizetype point = -1;
  for (qsizetype i = 0; i < Text.size(); ++i)
    if (Text[i] == u'.' || Text[i] == u',') point = i;
  if (point < 0) return 0;
  qsizetype end = Text.size();
  while (end > point + 1 && Text[end - 1].isSpace()) --end;
  while (end > point + 1 && Text[end - 1] == u'0') --end;
  return int(end - point - 1);
}

TTransactionValidationLoader::TTransactionValidationLoader(TValidationManager* aManager)
    : fManager(aManager), fTable(aManager->RulesTable()) {
  // Without the table the column pointers stay null; Load tests fTable before anything uses them.
  if (!fTable) return;
  table::TVyxTableColumnList* columns = fTable->Columns();
  fSecBoardColumn = columns->GetName(QStringLiteral("SECBOARD"));
  fSecCodeColumn = columns->GetName(QStringLiteral("SECCODE"));
  fParamColumn = columns->GetName(QStringLiteral("PARAMETER"));
  fValidationColumn = columns->GetName(QStringLiteral("VALIDATION"));
  fValueColumn = columns->GetName(QStringLiteral("VALUE"));
  fPercentColumn = columns->GetName(QStringLiteral("PERCENT"));
  fMinimumColumn = columns->GetName(QStringLiteral("MINIMUM"));
  fMaximumColumn = columns->GetName(QStringLiteral("MAXIMUM"));
  // The columns looked up with Find may be missing in a configuration, so each use below tests the
  // pointer first.
  fOrderTypeColumn = columns->Find(QStringLiteral("ORDERTYPES"));
  fUrgencyColumn = columns->Find(QStringLiteral("URGENT"));
  cProhibitBreach = columns->Find(QStringLiteral("PROHIBITBREACH"));
  fUserStatusColumn = columns->Find(QStringLiteral("SYS_USERSTATUS"));
}

marketdata::TVyxImportResult TTransactionValidationLoader::Load(QWidget* APopupParent, const QString& FileName,
                                                                marketdata::TVyxImportMode ImportMode,
                                                                marketdata::TVyxImportOptions Options) {
  if (!fTable) return marketdata::irFailed;
  marketdata::TVyxIvraImporter importer(fTable, fManager->Market(), nullptr);
  windows::TImportTaskDialogs dialogs(APopupParent);
  // The guard below decides by these two members, so they must not carry values from an earlier
  // load.
  fRulesCleared = false;
  fLoadCount = 0;
  const rtl::Ref<marketdata::IVyxTextImporter> self(this);
  marketdata::TVyxImportResult result = marketdata::irFailed;
  {
    // The old rules come back also when the import raises.
    rtl::ScopeGuard restore([this] {
      // Both conditions matter: a load that stops before CheckImportColumns has deleted nothing,
      // and restoring then would add each rule a second time.
      if (fRulesCleared && fLoadCount == 0) RestoreRules();
    });
    result = importer.LoadFromFile(&dialogs, FileName, detail::LoaderText(detail::kValidationPrompt),
                                   table::mktAnything, ImportMode, Options, self);
    // Set inside the block, because the guard reads the count when the block ends.
    fLoadCount = importer.LoadCount();
  }
  if (fLoadCount > 0) fTable->SetModified(true);
  return result;
}

// Gives the guard in Load its count even when LoadFromFile is left by an exception after this
// call.
void TTransactionValidationLoader::ImportFinished(marketdata::TVyxImportMode, bool, marketdata::TVyxImportResult,
                                                  int, int LoadCount) {
  fLoadCount = LoadCount;
}

void TTransactionValidationLoader::CheckImportColumns(const marketdata::TImportHeader&) {
  // The rules are kept aside before the table is emptied: a file none of
  // whose rows loads must not leave the user without rules.
  fPreviousRules.clear();
  table::TVyxTableRecordList* rows = fTable->Records();
  for (int i = 0; i < rows->Count(); ++i) {
    TVyxRecord* row = rows->GetRecord(i);
    std::vector<std::pair<TVyxColumn*, rtl::Variant>> values;
    for (int c = 0; c < fTable->Columns()->Count(); ++c) {
      // Null cells are left out of the copy too; RestoreRules then leaves them as NewRow made
      // them.
      auto* column = static_cast<TVyxColumn*>(fTable->Columns()->Get(c));
      // Lookups and calculated columns follow from the stored ones.
      if (column->IsReference() || !column->Expression().isEmpty() || row->GetIsNullC(column)) continue;
      values.emplace_back(column, row->GetDataC(column));
    }
    fPreviousRules.push_back(std::move(values));
  }
  // Runs from the end, so that a deletion does not shift the rows still to be visited. The manager
  // is told before Delete, while the row can still be read.
  for (int i = rows->Count() - 1; i >= 0; --i) {
    TVyxRecord* row = rows->GetRecord(i);
    fManager->UpdateSecsValidationFlag(nullptr, row, true);
    row->Delete();
  }
  fRulesCleared = true;
}

void TTransactionValidationLoader::RestoreRules() {
  for (const auto& values : fPreviousRules) {
    table::VyxPtr<TVyxRecord> row(fTable->NewRow(false));
    for (const auto& [column, value] : values) row->SetDataC(column, value);
    // The plain pointer is taken before the move, which leaves the owning one empty; the manager
    // needs the row after it is in the table.
    TVyxRecord* stored = row.get();
    fTable->Records()->Add(std::move(row));
    fManager->UpdateSecsValidationFlag(nullptr, stored, false);
  }
  fPreviousRules.clear();
}

// The null test comes first because an optional column the table lacks is itself a null pointer
// and would compare equal to a null argument. CheckImportRecord fills these three with A, N and N.
bool TTransactionValidationLoader::AllowNullReference(table::TVyxColumn* Column) {
  return Column && (Column == fOrderTypeColumn || Column == fUrgencyColumn || Column == cProhibitBreach);
}

// The address of fNoText serves as the answer "not a number column", which FieldRead tests for.
QString& TTransactionValidationLoader::RawText(table::TVyxColumn* Column) {
  if (Column == fValueColumn) return fValueText;
  if (Column == fPercentColumn) return fPercentText;
  if (Column == fMinimumColumn) return fMinimumText;
  if (Column == fMaximumColumn) return fMaximumText;
  return fNoText;
}

void TTransactionValidationLoader::FieldRead(table::TVyxColumn* Column, rtl::Variant& Value, bool& Accept) {
  QString& raw = RawText(Column);
  if (&raw == &fNoText) return;
  // A null field empties the text, so that a number from the previous row is not carried into this
  // one.
  raw = Value.IsNull() || Value.IsEmpty() ? QString() : Value.ToString().trimmed();
  Accept = false;
}

void TTransactionValidationLoader::StoreNumber(table::TVyxRecord* Row, table::TVyxColumn* Column,
                                               const QString& Text) {
  if (Text.isEmpty()) return;
  QString number = Text;
  const QChar separator = rtl::FormatSettings().DecimalSeparator;
  // Only the first separator that differs from the format's is replaced: with ',' as the
  // separator, "12.5" becomes "12,5" before it is converted.
  for (qsizetype i = 0; i < number.size(); ++i) {
    if ((number[i] == u'.' || number[i] == u',') && number[i] != separator) {
      number[i] = separator;
      break;
    }
  }
  try {
    if (Column->DataType() == table::dtFixed)
      Row->SetDataC(Column, rtl::Variant::FromCustom(table::VarFixedType(), table::StrToFixed(number)));
    else
      Row->SetDataC(Column, rtl::Variant(rtl::StrToFloat(number)));
  } catch (const std::exception&) {
    // A conversion failure of either kind is turned into the importer's own column error with its
    // bad-value text.
    throw marketdata::EImportColumnError(
        marketdata::TVyxTextImporter::ImportStr(marketdata::TVyxTextImporter::iidBadValue));
  }
}

// Works in a fixed order: parameter, kind and arguments, defaults, digits, and only then the
// numbers and the security's rule text. A row refused on the way has had no number stored and has
// not been reported to the manager.
void TTransactionValidationLoader::CheckImportRecord(table::TVyxRecord* Row) {
  const QString board = detail::CellText(Row, fSecBoardColumn);
  const QString code = detail::CellText(Row, fSecCodeColumn);
  const QString parameter = detail::CellText(Row, fParamColumn);
  const QString validation = detail::CellText(Row, fValidationColumn);

  if (!fManager->AcceptParameter(parameter, fManager->BoardOrderMethods(board), board))
    RefuseRow(detail::kBadValidationParams);

  const struct {
    const QString& Text;
    TValidationManager::TValidationArgument Argument;
  } arguments[] = {{fValueText, TValidationManager::vaValue},
                   {fPercentText, TValidationManager::vaPercent},
                   {fMinimumText, TValidationManager::vaMinimum},
                   {fMaximumText, TValidationManager::vaMaximum}};
  // A text must be given exactly when the kind takes that argument. Empty and accepted (true ==
  // true) means one is missing; filled and not accepted (false == false) means one too many. Both
  // refuse the row.
  bool valuesRight = fManager->AcceptCondition(parameter, validation);
  for (const auto& a : arguments)
    if (a.Text.isEmpty() == fManager->AcceptArgument(validation, a.Argument)) valuesRight = false;
  if (!valuesRight) RefuseRow(detail::kBadValidationValues);

  if (fOrderTypeColumn && Row->GetIsNullC(fOrderTypeColumn)) Row->SetDataC(fOrderTypeColumn, QStringLiteral("A"));
  if (fUrgencyColumn && Row->GetIsNullC(fUrgencyColumn)) Row->SetDataC(fUrgencyColumn, QStringLiteral("N"));
  if (cProhibitBreach && Row->GetIsNullC(cProhibitBreach)) Row->SetDataC(cProhibitBreach, QStringLiteral("N"));
  if (fUserStatusColumn) Row->SetDataC(fUserStatusColumn, rtl::Variant(true));

  TVyxRecord* security = board.isEmpty() || code.isEmpty() ? nullptr : fManager->FindSecurity(board, code);
  const auto limit = [](int Decimals) { return Decimals < 0 ? kUnlimitedDecimals : Decimals; };
  const int boundDecimals = limit(fManager->ParameterDecimals(parameter, security));
  // PERCENT takes two digits at most: "10.125" has three and is refused, "10.120" counts as two
  // and passes. VALUE follows the security's DECIMALS, the bounds follow the parameter.
  const struct {
    TVyxColumn* Column;
    const QString& Text;
    int Decimals;
  } numbers[] = {{fPercentColumn, fPercentText, 2},
                 {fValueColumn, fValueText,
                  security ? limit(table::AsInteger(security, QStringLiteral("DECIMALS"))) : kUnlimitedDecimals},
                 {fMinimumColumn, fMinimumText, boundDecimals},
                 {fMaximumColumn, fMaximumText, boundDecimals}};
  for (const auto& n : numbers)
    if (!n.Text.isEmpty() && CountDecimals(n.Text) > n.Decimals)
      throw marketdata::EImportLineError(rtl::Format(detail::LoaderText(detail::kValidationDecimOvf), n.Column->Name()));
  for (const auto& n : numbers) StoreNumber(Row, n.Column, n.Text);

  // Comes last, since the manager is to see the row with its numbers in place.
  fManager->UpdateSecsValidationFlag(nullptr, Row, false);
}

// ---- the manager's side ----

marketdata::TVyxImportResult TValidationManager::LoadParams(QWidget* APopupParent, const QString& aFileName,
                                                            marketdata::TVyxImportMode aImportMode,
                                                            marketdata::TVyxImportOptions aOptions) {
  rtl::Ref<TTransactionValidationLoader> loader(new TTransactionValidationLoader(this));
  return loader->Load(APopupParent, aFileName, aImportMode, aOptions);
}

rtl::Ref<marketdata::IVyxTextImporter> TValidationManager::CreateParamLoader() {
  return rtl::Ref<marketdata::IVyxTextImporter>(new TTransactionValidationLoader(this));
}

void TValidationManager::LoadRulesFile(bool AtSessionStart) {
  (void)AtSessionStart;
  // Without the settings hook there is no profile to ask for a file name.
  if (!foundation::OnGetSettings) return;
  const QString file = foundation::HBSettings()->Profile()->TransValidationFile();
  if (file.isEmpty()) return;
  LoadParams(nullptr, file, marketdata::imVerboose, {});
}

void TValidationManager::CachedRulesLoaded(marketdata::TZarelMessage* Table) {
  table::TVyxTable* rules = RulesTable();
  if (!rules) return;
  // Tells SessionRulesOpened that the profile's file is dealt with here, so that it is not read
  // twice.
  fCachedCopyLoaded = true;
  if (Table) {
    Table->UpdateValueSetFlag(nullptr);
    if (table::TVyxTable* boards = fStore->Tables()->FindTable(QStringLiteral("BOARDS")))
      Table->HideNotChosenBoards(boards);
  }
  // The profile's file is read over the cached copy, which stays when the
  // file gives no rule.
  LoadRulesFile(true);
  // Goes over the rules left after the file was read, so cached rules that stayed get their texts
  // as well.
  for (int i = 0; i < rules->Records()->Count(); ++i) UpdateSecsValidationFlag(nullptr, rules->Records()->GetRecord(i), false);
}

void TValidationManager::SessionRulesOpened() {
  if (!fCachedCopyLoaded) LoadRulesFile(true);
}

}  // namespace transactions
