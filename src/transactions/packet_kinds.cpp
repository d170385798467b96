/*
 * Keeps the packet kinds in one sorted list and writes packet rows to text. The registry owns its
 * kinds, sets their owner and position while adding them, and answers lookups by transaction name
 * or by pointer. A kind refers back to the registry only to find its own index. The exporter plugs
 * two steps into the base text exporter: a row filter built once in the constructor, and a value
 * writer that copies raw bytes where no display formatting applies.
 */
#include "transactions/packet_kinds.h"

#include <algorithm>
#include <cstring>

#include "connection/session/facade.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/view.h"
#include "table/view_filter.h"
#include "table/view_storage.h"
#include "transactions/packet_page.h"

namespace transactions {

namespace {

// The frame of a kind that names none of its own.
TOrderPacketFrameClass BaseFrameClass() {
  return [](TdlgBaseHB* Parent, const THBDialogClass* DialogClass, const QString& TransName,
            const TIvraImporterClass& Importer) {
    return new TfrmBaseOrderPacket(Parent, DialogClass, TransName, Importer);
  };
}

}  // namespace

TOrderPacket::TOrderPacket(const QString& aCaption, const QString& aTransName, const QString& aTableName,
                           const THBDialogClass* aDialogClass, TIvraImporterClass aImporterClass,
                           controls::TVyxContextAction* aAcceptAction, controls::TVyxContextAction* aStoreAction,
                           const THBDialogClass* aAcceptClass, const THBDialogClass* aStoreClass,
                           const QString& aColumns, TOrderPacketFrameClass aFrameClass)
    : fCaption(aCaption),
      fTableName(aTableName),
      fTransName(aTransName),
      fDialogClass(aDialogClass),
      fImporterClass(std::move(aImporterClass)),
      fFrameClass(aFrameClass ? std::move(aFrameClass) : BaseFrameClass()),
      fAcceptAction(aAcceptAction),
      fAcceptClass(aAcceptClass),
      fStoreAction(aStoreAction),
      fStoreClass(aStoreClass) {
  // Empty parts are dropped and spaces trimmed, so "A, B,,C" gives the three names A, B and C.
  for (const QString& name : aColumns.split(u',', Qt::SkipEmptyParts)) fColumns.append(name.trimmed());
}

// Searched for on each call, so the number shifts when a kind with a lower position is added
// later.
int TOrderPacket::Index() const { return fOwner ? fOwner->IndexOf(this) : -1; }

controls::TVyxContextAction* TOrderPacket::GetAction(TAcceptMode Mode) const {
  return Mode == amAccept ? fAcceptAction : fStoreAction;
}

const THBDialogClass* TOrderPacket::GetAcceptClass(TAcceptMode Mode) const {
  return Mode == amAccept ? fAcceptClass : fStoreClass;
}

TOrderPacketManager::TOrderPacketManager(table::TVyxStore* aMainStore, connection::TIvraManager* aManager)
    : fMainStore(aMainStore), fManager(aManager) {}

TOrderPacketManager::~TOrderPacketManager() { Clear(); }

// With a facade its answer is final: a table it does not find is not looked for in the main store.
table::TVyxTable* TOrderPacketManager::FindTable(const QString& aTableName) const {
  if (fManager) return fManager->FindVyxTable(aTableName);
  return fMainStore ? fMainStore->Tables()->FindTable(aTableName) : nullptr;
}

void TOrderPacketManager::Add(int aPosition, std::unique_ptr<TOrderPacket> aPacket) {
  if (!aPacket || !FindTable(aPacket->TableName())) return;
  // Inserting before the first kind with a greater position keeps the list sorted and equal
  // positions in the order they were added: with 10 and 20 present, another 10 lands between them.
  auto at = std::find_if(fItems.begin(), fItems.end(),
                         [aPosition](const std::unique_ptr<TOrderPacket>& Item) { return Item->Position() > aPosition; });
  aPacket->fOwner = this;
  aPacket->fPosition = aPosition;
  fItems.insert(at, std::move(aPacket));
}

void TOrderPacketManager::Clear() { fItems.clear(); }

TOrderPacket* TOrderPacketManager::Find(const QString& aTransaction) const {
  for (const auto& item : fItems)
    if (item->TransName().compare(aTransaction, Qt::CaseInsensitive) == 0) return item.get();
  return nullptr;
}

int TOrderPacketManager::IndexOf(const TOrderPacket* aPacket) const {
  for (size_t i = 0; i < fItems.size(); ++i)
    if (fItems[i].get() == aPacket) return int(i);
  return -1;
}

TPacketExporter::TPacketExporter(table::TVyxView* View, const QStringList& Columns, TPacketFileFilter Filter)
    : foundation::TVyxTextExporter(View, &Columns) {
  // The other filters keep the delimiter the base exporter starts with.
  if (Filter == pffTab) SetDelimiter(u'\t');
  table::TVyxParams params;
  table::TVyxParam* status = params.Add(QStringLiteral("SYS_ENTRYSTATUS"), rtl::Variant(QString(kCalculationStatus)));
  // "Not equal" turns the parameter into an exclusion: a row matches unless its entry status is
  // the calculation status.
  status->SetRelation(table::prNE);
  fFilter = std::make_unique<table::TParamsFilter>(View->Table());
  fFilter->Setup(&params);
}

// Defined here because the header only forward declares TParamsFilter, and unique_ptr needs the
// complete type to delete it.
TPacketExporter::~TPacketExporter() = default;

bool TPacketExporter::AcceptRecord(int Row) {
  return foundation::TVyxTextExporter::AcceptRecord(Row) && fFilter->Match(fSource->Records()->GetItem(Row));
}

void TPacketExporter::WriteValue(int Index, table::TVyxColumn* Column, table::TVyxRecord* Row) {
  const void* data;
  int size;
  if (!Column || Column->DataType() != table::dtAnsiString || HasDisplayFormatter(Column) ||
      !Row->GetDataP(Column, data, size)) {
    foundation::TVyxTextExporter::WriteValue(Index, Column, Row);
    return;
  }
  const char* text = static_cast<const char*>(data);
  // The text ends at the first zero byte or at the stored size, whichever comes first: "ABC" in a
  // 10-byte field gives 3. A negative size counts as 0 and writes nothing.
  const size_t n = strnlen(text, size_t(std::max(size, 0)));
  const char delimiter = DelimiterByte();
  const char quote = QuoteByte();
  const bool special = std::any_of(text, text + n, [&](char c) {
    // A delimiter of 0 means none is set, so it must not be compared with the text.
    return c == '\r' || c == '\n' || c == quote || (delimiter != 0 && c == delimiter);
  });
  if (!special) {
    fBuffer.Append(text, n);
    return;
  }
  fBuffer.Append(quote);
  for (size_t i = 0; i < n; ++i) {
    // A quote inside the text is doubled so that it does not end the field: with a double quote as
    // the quote byte, a"b is written as "a""b".
    if (text[i] == quote) fBuffer.Append(quote);
    fBuffer.Append(text[i]);
  }
  fBuffer.Append(quote);
}

}  // namespace transactions
