/*
 * Turns cell contents into one-line grid texts. The formatters take their text from a
 * transaction's parameters or from the row, and Format passes it through CollapseWhitespace last,
 * while the hint returns GetText's result with its line breaks intact. A subclass that overrides
 * GetText therefore changes both the cell and the hint.
 */
#include "marketdata/render/cell_formatters.h"

#include "foundation/application/main_window_services.h"
#include "marketdata/render/transaction_texts.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/xml_filters.h"

namespace marketdata {

QString CollapseWhitespace(const QString& Text) {
  QString result;
  result.reserve(Text.size());
  bool inRun = false;
  for (QChar c : Text) {
    const char16_t code = c.unicode();
    if (code >= 1 && code <= 32) {
      // Only the first character of a run writes a blank, so "a\r\n b" becomes "a b".
      if (!inRun) result.append(QLatin1Char(' '));
      inRun = true;
    } else {
      result.append(c);
      inRun = false;
    }
  }
  return result;
}

QString TTranslogFormatter::Format(table::TVyxColumn* Column, table::TVyxRecord* Row, const rtl::Variant& Value) {
  table::TVyxParams params;
  // A null cell still asks for a summary, with the name and empty parameters.
  if (!Value.IsNull()) table::ParamsFromXmlText(Value.ToString(), &params);
  return CollapseWhitespace(DescribeTransaction(table::AsString(Row, fNameColumn), &params));
}

QString TMultilineFormatter::GetText(table::TVyxColumn* Column, table::TVyxRecord* Row) {
  return table::AsString(Row, Column);
}

// Through GetText, so that a subclass's own text is what the cell shows.
QString TMultilineFormatter::Format(table::TVyxColumn* Column, table::TVyxRecord* Row, const rtl::Variant& Value) {
  return CollapseWhitespace(GetText(Column, Row));
}

QString TBCMessageTextFormatter::GetText(table::TVyxColumn* Column, table::TVyxRecord* Row) {
  foundation::IMainWindowServices* main = foundation::MainWindowServices();
  ITransactionTexts* texts = TransactionTexts();
  if (main && texts && main->GUIBehaviour().Contains(foundation::ibAllowLongBCMessages) && IsSlicedMessage(Row)) {
    std::unique_ptr<IMessageAggregator> aggregator = texts->NewMessageAggregator();
    aggregator->SetCurrent(Row->Table()->DefaultView(), Row);
    // When the slices do not join into a valid message, the row's own text is shown instead.
    if (aggregator->Correct()) return aggregator->Text();
  }
  return TMultilineFormatter::GetText(Column, Row);
}

}  // namespace marketdata
