/*
 * Adds the security check to the text import through the hooks of the base class. While a row is
 * read, CheckRow waits until both the board and the code are stored, then looks the security up,
 * compares its market and gives the row its decimals. Price columns whose digits depend on the row
 * therefore have to stand after these two in the file. The caller's market type and dialogs are
 * kept in members, because the hooks run deep inside the base LoadFromFile.
 */
#include "marketdata/import/trading_system_import.h"

#include "foundation/text/message_catalogue.h"
#include "marketdata/description/iface.h"
#include "marketdata/reference/security_attributes.h"
#include "rtl/ascii.h"
#include "rtl/code_page.h"
#include "rtl/format.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace marketdata {

namespace {

// The row's text in a column; empty for null.
QString TextOf(table::TVyxRecord* Row, const QString& Column) {
  const rtl::Variant value = Row->GetDataN(Column);
  return value.IsNull() || value.IsEmpty() ? QString() : value.ToString();
}

}  // namespace

QString ImportMarketCode(table::TVyxMarketType Market) {
  switch (Market) {
    case table::mktAnything:
    case table::mktNone: return QString();
    case table::mktGko: return QStringLiteral("GKO");
    case table::mktDeposits: return QStringLiteral("DEPZ");
    // Not empty, so that CheckRow refuses securities that merely have a blank market id.
    default: return QStringLiteral("???");
  }
}

TVyxIvraImporter::TVyxIvraImporter(table::TVyxTable* ATable, TZarelIface* AMarket,
                                   table::IProgressIndicator* Progress)
    : TVyxTextImporter(ATable, Progress), fMarket(AMarket) {}

TVyxImportResult TVyxIvraImporter::LoadFromFile(IImportDialogs* APopupParent, const QString& aFileName,
                                                const QString& aPrompt, table::TVyxMarketType aMarketType,
                                                TVyxImportMode aImportMode, TVyxImportOptions aOptions,
                                                const rtl::Ref<IVyxTextImporter>& aLoader) {
  // Set before the base call, whose hooks read both. They keep their values afterwards, so the
  // inherited overload works with those of the last call.
  fMarketType = aMarketType;
  fPopupParent = APopupParent;
  const TVyxImportResult result = TVyxTextImporter::LoadFromFile(aFileName, aPrompt, aImportMode, aOptions, aLoader);
  // A negative count means the header was never bound, and the base has then already reported the
  // failure.
  if (fReadCount >= 0 && fImportMode != imSilent && fPopupParent) {
    // The word forms are chosen first and the numbers filled in after: 5 and 1 give "5 records
    // read, 1 record loaded."
    const QString stats = foundation::PluralizeAll(ImportStr(iidStats), {fReadCount, fLoadCount});
    fPopupParent->ShowInformation(rtl::Format(ImportStr(iidFileOk), fFileName),
                                  rtl::Format(stats, fReadCount, fLoadCount));
  }
  return result;
}

void TVyxIvraImporter::Import(TVyxImportOptions aOptions) {
  TVyxTextImporter::Import(aOptions);
  // Looked up in the table and not in the header, as the file need not contain it. Null switches
  // the filling off.
  fMarketColumn = FTable->Columns()->Find(QStringLiteral("SYS_MARKETID"));
}

// A row that failed between its board and its code must not pass its half of the pair to the next
// row.
void TVyxIvraImporter::BeginImport(table::TVyxRecord* Row) { fFlags = {}; }

void TVyxIvraImporter::CheckRow(table::TVyxRecord* Row, table::TVyxColumn* Column) {
  if (rtl::SameAsciiText(Column->Name(), u"SECBOARD")) fFlags.Include(mffSecBoard);
  else if (rtl::SameAsciiText(Column->Name(), u"SECCODE")) fFlags.Include(mffSecCode);
  if (!fFlags.Contains(mffSecBoard) || !fFlags.Contains(mffSecCode) || !fMarket) return;
  // Cleared so that the lookup is not repeated after each further column of the row.
  fFlags = {};
  const PSecurityAttributes security = fMarket->GetSecurityAttributes(TextOf(Row, QStringLiteral("SECBOARD")),
                                                                     TextOf(Row, QStringLiteral("SECCODE")));
  // A line error, since the pair is wrong and not one column.
  if (!security) throw EImportLineError(ImportStr(iidBadSecurity));
  // The id takes up four bytes and is padded, so "GKO " has to be trimmed to equal the code GKO.
  const QString marketId = rtl::AnsiToUnicode(security->Security.MarketId, 4).trimmed();
  if (fMarketType != table::mktAnything) {
    const QString code = ImportMarketCode(fMarketType);
    if (marketId != code) throw EImportLineError(ImportStr(iidBadSecMarket));
    if (fMarketColumn) Row->SetDataC(fMarketColumn, code);
  } else if (fMarketColumn) {
    Row->SetDataC(fMarketColumn, marketId);
  }
  // The loader sees the row with its market id already filled in.
  if (fLoader) fLoader->CheckImportSecurity(Row);
  // Prices read after the security are checked with its decimals.
  Row->SetDecimals(security->Props.Decimals);
}

void TVyxIvraImporter::RowImported(table::TVyxRecord* Row) {
  // Covers rows for which no security was looked up; an id that is already there is kept.
  if (fMarketColumn && Row->GetIsNullC(fMarketColumn)) Row->SetDataC(fMarketColumn, ImportMarketCode(fMarketType));
}

TImportAnswer TVyxIvraImporter::ConfirmContinue(const QString& Message) {
  if (!fPopupParent) return TVyxTextImporter::ConfirmContinue(Message);
  bool dontAskAgain = false;
  const bool yes = fPopupParent->AskContinue(rtl::Format(ImportStr(iidContinue), fPrompt), Message, dontAskAgain);
  // A No stops the import whatever the check box says.
  if (!yes) return iaNo;
  return dontAskAgain ? iaYesToAll : iaYes;
}

void TVyxIvraImporter::ShowError(const QString& Message) {
  if (fPopupParent) fPopupParent->ShowError(rtl::Format(ImportStr(iidFileBad), fPrompt), Message);
}

}  // namespace marketdata
