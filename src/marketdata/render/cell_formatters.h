// Formatters of trading-engine tables: the transaction log's one-line
// summaries, multi-line texts shown on one line with the full text as hint,
// and the exchange's messages with the slices of a long message joined.
// User-interface thread only.
#pragma once

#include <QString>

#include "marketdata/render/renderers.h"

namespace marketdata {

// Every run of characters with codes 1 to 32 becomes one blank; code 0 and
// everything else stays; nothing is trimmed.
QString CollapseWhitespace(const QString& Text);

// The summary of the transaction whose parameters the cell holds as XML text.
class TTranslogFormatter : public TBaseFormatter {
public:
  explicit TTranslogFormatter(table::TVyxColumn* aTransName) : fNameColumn(aTransName) {}
  QString Format(table::TVyxColumn* Column, table::TVyxRecord* Row, const rtl::Variant& Value) override;

private:
  table::TVyxColumn* fNameColumn;
};

// The text on one line in the cell, with its line breaks in the hint.
class TMultilineFormatter : public TBaseFormatter, public IHintProvider {
public:
  virtual QString GetText(table::TVyxColumn* Column, table::TVyxRecord* Row);
  QString Format(table::TVyxColumn* Column, table::TVyxRecord* Row, const rtl::Variant& Value) override;
  QString GetHint(table::TVyxColumn* Column, table::TVyxRecord* Row) override { return GetText(Column, Row); }
};

// A slice of a long message reads as the whole message when the edition
// allows long messages.
class TBCMessageTextFormatter : public TMultilineFormatter {
public:
  QString GetText(table::TVyxColumn* Column, table::TVyxRecord* Row) override;
};

}  // namespace marketdata
