// Importers of the order-packet files of the earlier Qel terminal. Those files
// have no header line, so each importer supplies the packet-table columns its
// fields fill, in order; the orders and primary-distribution importers also
// rewrite every line into the current column arrangement before the base
// importer reads it. User-interface thread only, like the base importer.
#pragma once

#include <QChar>
#include <QString>

#include "marketdata/import/trading_system_import.h"

namespace edition {

// The longest legacy line the converting importers accept; a longer one fails
// its row with an error naming the line.
inline constexpr qsizetype kMaxQelLineLength = 2042;

// The legacy orders line (fields 0 to 11) in the 13 columns of the orders
// header: the flags field split into its first four characters and the rest,
// fields 7 and 8 dropped, fields 9 and 10 joined by "/" into one broker
// reference (an empty field 10 disappears with its delimiter, so that the
// activation time keeps its column), and a six-digit time given separators.
QString ConvertQelOrdersLine(const QString& Line, QChar Delimiter, QChar TimeSeparator);
// The legacy primary-distribution line (fields 0 to 9) in its 10 columns:
// a buy inserted before field 3, field 3 split into the order kind and the
// price-or-yield mark, field 7 dropped and fields 8 and 9 joined by "/".
QString ConvertQelPrimaryDistLine(const QString& Line, QChar Delimiter);

// The built-in header text with the stored ";" as the regional list separator.
QString QelHeader(const char* Stored);

// What the eight importers share: the built-in header, read from no line of
// the file, and for the two that rewrite their lines the conversion and the
// length check.
class TVyxQelImporter : public marketdata::TVyxIvraImporter {
public:
  // Stored: the header with ";" between the names.
  TVyxQelImporter(const char* Stored, table::TVyxTable* ATable, marketdata::TZarelIface* AMarket,
                  table::IProgressIndicator* Progress);

protected:
  QString GetHeader() override;
  QString GetLine() override;
  void BeginImport(table::TVyxRecord* Row) override;
  // The line in the current arrangement; unchanged unless the file's
  // arrangement is an older one.
  virtual bool ConvertsLines() const { return false; }
  virtual QString ConvertLine(const QString& Line) { return Line; }

private:
  const char* fStored;
  // The line being read was too long to convert.
  bool fLongLine = false;
};

class TVyxQelOrdersImporter : public TVyxQelImporter {
public:
  TVyxQelOrdersImporter(table::TVyxTable* ATable, marketdata::TZarelIface* AMarket, table::IProgressIndicator* Progress);

protected:
  bool ConvertsLines() const override { return true; }
  QString ConvertLine(const QString& Line) override;
};

class TVyxQelNegdealsImporter : public TVyxQelImporter {
public:
  TVyxQelNegdealsImporter(table::TVyxTable* ATable, marketdata::TZarelIface* AMarket, table::IProgressIndicator* Progress);
};

class TVyxRepoQelNegdealsImporter : public TVyxQelImporter {
public:
  TVyxRepoQelNegdealsImporter(table::TVyxTable* ATable, marketdata::TZarelIface* AMarket, table::IProgressIndicator* Progress);
};

class TVyxExtRepoQelNegdealsImporter : public TVyxQelImporter {
public:
  TVyxExtRepoQelNegdealsImporter(table::TVyxTable* ATable, marketdata::TZarelIface* AMarket, table::IProgressIndicator* Progress);
};

class TVyxQelSecTransfersImporter : public TVyxQelImporter {
public:
  TVyxQelSecTransfersImporter(table::TVyxTable* ATable, marketdata::TZarelIface* AMarket, table::IProgressIndicator* Progress);
};

class TVyxQelMoneyTransfersImporter : public TVyxQelImporter {
public:
  TVyxQelMoneyTransfersImporter(table::TVyxTable* ATable, marketdata::TZarelIface* AMarket, table::IProgressIndicator* Progress);
};

class TVyxQelExtTradesImporter : public TVyxQelImporter {
public:
  TVyxQelExtTradesImporter(table::TVyxTable* ATable, marketdata::TZarelIface* AMarket, table::IProgressIndicator* Progress);
};

class TVyxQelPrimaryDistOrdersImporter : public TVyxQelImporter {
public:
  TVyxQelPrimaryDistOrdersImporter(table::TVyxTable* ATable, marketdata::TZarelIface* AMarket, table::IProgressIndicator* Progress);

protected:
  bool ConvertsLines() const override { return true; }
  QString ConvertLine(const QString& Line) override;
};

}  // namespace edition
