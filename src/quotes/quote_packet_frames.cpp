/*
 * Extends the base packet grid with columns that may stay empty. SetupGrid looks the columns up in
 * the table and keeps the pointers, and SetupColumns hands them to AllowNullColumn, so SetupGrid
 * has to run first. The request frame builds on the quote frame and thereby inherits its two
 * addressee columns.
 */
#include "quotes/quote_packet_frames.h"

#include "table/table.h"
#include "table/table_column_list.h"
#include "transactions/engine_dialog.h"

namespace quotes {

void TfrmQuoteOrderPacket::SetupGrid(table::TVyxTable* aTable) {
  TfrmBaseOrderPacket::SetupGrid(aTable);
  table::TVyxTableColumnList* columns = aTable->Columns();
  // Looked up again at each call, so the pointers belong to the table passed last.
  cCpList = columns->Find(QStringLiteral("CPLISTID"));
  cCpFirm = columns->Find(QStringLiteral("CPFIRMID"));
}

void TfrmQuoteOrderPacket::SetupColumns(const QStringList& Fields) {
  // The base class sets its columns up first; the exemptions are then laid over that result.
  TfrmBaseOrderPacket::SetupColumns(Fields);
  AllowNullColumn(cCpList);
  AllowNullColumn(cCpFirm);
}

void TfrmRfqOrderPacket::SetupGrid(table::TVyxTable* aTable) {
  TfrmQuoteOrderPacket::SetupGrid(aTable);
  table::TVyxTableColumnList* columns = aTable->Columns();
  cBenchmark = columns->Find(QStringLiteral("BENCHMARKID"));
  cIsOpenRepo = columns->Find(QStringLiteral("ISOPENREPO"));
  cExtendedCaps = columns->Find(QStringLiteral("ENABLEEXTCAPABILITIES"));
  cAnonymous = columns->Find(QStringLiteral("ANONYMOUS"));
  cFullAmount = columns->Find(QStringLiteral("FULLAMOUNT"));
}

void TfrmRfqOrderPacket::SetupColumns(const QStringList& Fields) {
  TfrmQuoteOrderPacket::SetupColumns(Fields);
  // The addressee columns are already exempted by the inherited call above.
  for (table::TVyxColumn* column : {cBenchmark, cIsOpenRepo, cExtendedCaps, cAnonymous, cFullAmount})
    AllowNullColumn(column);
}

void RegisterQuotePacketDialogs() {
  transactions::RegisterHBDialog<TdlgStoreRfqToPacket>(QLatin1String(kStoreRfqToPacketClass));
}

}  // namespace quotes
