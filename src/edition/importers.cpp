#include "edition/importers.h"

#include "rtl/format_settings.h"

namespace edition {
namespace {

constexpr char kOrdersHeader[] =
    "SECCODE.TEXT;SECBOARD.TEXT;ACCOUNT;BUYSELL;MKTLIMIT;SPLITFLAG;IMMCANCEL;PRICEYIELDENTERTYPE;MMORDER;PRICE;"
    "QUANTITY;BROKERREF;ACTIVATIONTIME";
constexpr char kNegdealsHeader[] =
    "SECCODE.TEXT;SECBOARD.TEXT;ACCOUNT;BUYSELL;CPFIRMID;PRICE;QUANTITY;BROKERREF;MATCHREF;SETTLECODE;REFUNDRATE;"
    "ACCEPTEDORDERNO";
constexpr char kRepoNegdealsHeader[] =
    "SECCODE.TEXT;SECBOARD.TEXT;ACCOUNT;BUYSELL;CPFIRMID;PRICE;QUANTITY;BROKERREF;MATCHREF;SETTLECODE;REFUNDRATE;"
    "REPORATE;PRICE2";
constexpr char kExtRepoNegdealsHeader[] =
    "SECCODE.TEXT;SECBOARD.TEXT;ACCOUNT;BUYSELL;CPFIRMID;REPOORDERVALUE;QUANTITY;BROKERREF;MATCHREF;SETTLECODE;"
    "REFUNDRATE;REPORATE;REPOTERM;STARTDISCOUNT;LOWERDISCOUNT;UPPERDISCOUNT;ACCEPTEDORDERNO";
constexpr char kSecTransfersHeader[] =
    "SECCODE.TEXT;SECBOARD.TEXT;ACCOUNT;BUYSELL;QUANTITY;CPFIRMID;CPACCOUNT;BROKERREF";
constexpr char kMoneyTransfersHeader[] = "SECCODE.TEXT;SECBOARD.TEXT;ACCOUNT;BUYSELL;VALUE;CPFIRMID;CPACCOUNT;BROKERREF";
constexpr char kExtTradesHeader[] =
    "SECCODE.TEXT;SECBOARD.TEXT;SETTLECODE;BUYSELL;CURRCODE;LPRICE;LQTY;FORACCOUNT;BROKERREF;LARGETRADE;SETTLEDATE";
constexpr char kPrimaryDistHeader[] =
    "SECCODE.TEXT;SECBOARD.TEXT;ACCOUNT;BUYSELL;MKTLIMIT;PRICEYIELDENTERTYPE;PRICE;QUANTITY;ORDERVALUE;BROKERREF";

const QString kLongLineText = QStringLiteral("The line is longer than %1 characters").arg(kMaxQelLineLength);

// Walks a legacy line character by character: Field counts the delimiters
// passed, Pos is 0 on a field's opening delimiter and 1 on its first
// character (field 0 starts at 0 on its first character).
struct TLegacyCursor {
  const QString& Line;
  QChar Delimiter;
  qsizetype Index = -1;
  int Field = 0;
  int Pos = -1;

  bool Next() {
    if (++Index >= Line.size()) return false;
    if (Opens()) {
      ++Field;
      Pos = 0;
    } else {
      ++Pos;
    }
    return true;
  }
  QChar Char() const { return Line[Index]; }
  bool Opens() const { return Line[Index] == Delimiter; }
  // The field this delimiter opens has no characters.
  bool OpensEmptyField() const { return Index + 1 >= Line.size() || Line[Index + 1] == Delimiter; }
};

}  // namespace

QString ConvertQelOrdersLine(const QString& Line, QChar Delimiter, QChar TimeSeparator) {
  QString out;
  out.reserve(Line.size() + 8);
  TLegacyCursor c{Line, Delimiter};
  while (c.Next()) {
    if (c.Field == 10 && c.Opens()) {
      // An empty field 10 goes with its delimiter; otherwise it joins field 9.
      if (!c.OpensEmptyField()) out += u'/';
      continue;
    }
    if (c.Field == 7 || c.Field == 8) continue;
    out += c.Char();
    if (c.Field == 4 && c.Pos >= 1 && c.Pos <= 4) out += Delimiter;
    if (c.Field == 11 && (c.Pos == 2 || c.Pos == 4)) out += TimeSeparator;
  }
  return out;
}

QString ConvertQelPrimaryDistLine(const QString& Line, QChar Delimiter) {
  QString out;
  out.reserve(Line.size() + 4);
  TLegacyCursor c{Line, Delimiter};
  while (c.Next()) {
    if (c.Field == 3 && c.Opens()) {
      // Every legacy primary-distribution order is a buy.
      out += Delimiter;
      out += u'B';
      out += c.Char();
      continue;
    }
    if (c.Field == 9 && c.Opens() && !c.OpensEmptyField()) {
      out += u'/';
      continue;
    }
    if (c.Field == 7) continue;
    if (c.Field == 3 && (c.Pos == 2 || c.Pos == 3)) continue;
    out += c.Char();
    if (c.Field == 3 && c.Pos == 1) out += Delimiter;
  }
  return out;
}

QString QelHeader(const char* Stored) {
  QString header = QString::fromLatin1(Stored);
  header.replace(u';', rtl::FormatSettings().ListSeparator);
  return header;
}

TVyxQelImporter::TVyxQelImporter(const char* Stored, table::TVyxTable* ATable, marketdata::TZarelIface* AMarket,
                                 table::IProgressIndicator* Progress)
    : TVyxIvraImporter(ATable, AMarket, Progress), fStored(Stored) {}

QString TVyxQelImporter::GetHeader() {
  // No line is taken for the header; an empty file still has none, and the
  // base importer's end-of-file test after the header must say so.
  if (FStrings.isEmpty()) FCurrentLine = 0;
  return QelHeader(fStored);
}

QString TVyxQelImporter::GetLine() {
  QString line = TVyxIvraImporter::GetLine();
  fLongLine = false;
  if (!ConvertsLines()) return line;
  // A longer line is beyond the legacy layout: its row fails in BeginImport,
  // so the user learns which line it was instead of losing it unnoticed.
  if (line.size() > kMaxQelLineLength) {
    fLongLine = true;
    return line;
  }
  return ConvertLine(line);
}

void TVyxQelImporter::BeginImport(table::TVyxRecord* Row) {
  if (fLongLine) throw marketdata::EImportLineError(kLongLineText);
  TVyxIvraImporter::BeginImport(Row);
}

#define VYX_QEL_IMPORTER(Class, Header)                                                                  \
  Class::Class(table::TVyxTable* ATable, marketdata::TZarelIface* AMarket, table::IProgressIndicator* Progress) \
      : TVyxQelImporter(Header, ATable, AMarket, Progress) {}
VYX_QEL_IMPORTER(TVyxQelOrdersImporter, kOrdersHeader)
VYX_QEL_IMPORTER(TVyxQelNegdealsImporter, kNegdealsHeader)
VYX_QEL_IMPORTER(TVyxRepoQelNegdealsImporter, kRepoNegdealsHeader)
VYX_QEL_IMPORTER(TVyxExtRepoQelNegdealsImporter, kExtRepoNegdealsHeader)
VYX_QEL_IMPORTER(TVyxQelSecTransfersImporter, kSecTransfersHeader)
VYX_QEL_IMPORTER(TVyxQelMoneyTransfersImporter, kMoneyTransfersHeader)
VYX_QEL_IMPORTER(TVyxQelExtTradesImporter, kExtTradesHeader)
VYX_QEL_IMPORTER(TVyxQelPrimaryDistOrdersImporter, kPrimaryDistHeader)
#undef VYX_QEL_IMPORTER

QString TVyxQelOrdersImporter::ConvertLine(const QString& Line) {
  return ConvertQelOrdersLine(Line, FDelimiter, rtl::FormatSettings().TimeSeparator);
}

QString TVyxQelPrimaryDistOrdersImporter::ConvertLine(const QString& Line) {
  return ConvertQelPrimaryDistLine(Line, FDelimiter);
}

}  // namespace edition
