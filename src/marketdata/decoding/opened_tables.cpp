/*
 * Keeps a session's table requests in refresh order and decides which of them are due. AddTable
 * moves a table into the vector that owns it and enters plain pointers to it in two hashes, one by
 * name and parameters, one by ID. A change of interval or status on a table calls back into its
 * owner, which moves the table or drops its name key. IsActive combines status, handle and age
 * with the question whether an observer or a view still needs the data.
 */
#include "marketdata/decoding/opened_tables.h"

#include <QElapsedTimer>
#include <atomic>
#include <cmath>

#include "marketdata/description/fields.h"
#include "marketdata/description/message.h"
#include "marketdata/library/zyn_error.h"
#include "rtl/exceptions.h"
#include "table/table.h"
#include "table/view.h"

namespace marketdata {
namespace {

// Identities of opened tables are unique in the process; the first is 124.
std::atomic<int32_t> gLastTableID{123};

}  // namespace

uint32_t TickCount() {
  static const QElapsedTimer kStart = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  // The cast wraps after about 49.7 days. Differences taken in uint32_t stay right across the
  // wrap: from 4294967290 to 10 is 16 ms.
  return static_cast<uint32_t>(kStart.elapsed());
}

TOpenedTable::TOpenedTable(TTableList* aOwner, const QString& aTableName, const QString& aParams,
                           const QString& AQuvoParams, TZarelMessage* aMessage)
    : fOwner(aOwner), fTableName(aTableName), fParams(aParams), fQuvoParams(AQuvoParams), fMessage(aMessage) {
  if (aMessage == nullptr) throw EDeveloperError(QStringLiteral("Opened table without its message"), QStringLiteral("TOpenedTable.Create"));
  fRefreshInterval = static_cast<uint32_t>(aMessage->DefaultRefreshInterval());
  fPriority = static_cast<uint32_t>(aMessage->DefaultPriority());
  const TZarelMessageFlags flags = aMessage->Flags();
  fLoadingInProgress = flags.Contains(mmfUpdateable) && (flags.Contains(mmfCompleteOpen) ||
                                                         flags.Contains(mmfCompleteLoad) ||
                                                         flags.Contains(mmfCompleteWait));
  // fetch_add returns the value before the addition, hence the second + 1; being atomic, it gives
  // two threads different IDs.
  fID = gLastTableID.fetch_add(1) + 1;
  // Find builds its key in the same way, so the two expressions must change together.
  fHashKey = aTableName + QLatin1Char(':') + aParams;
}

bool TOpenedTable::CompleteLoadingInProgress() const {
  const TZarelMessageFlags flags = fMessage->Flags();
  return fRefreshInterval != 0 && fLoadingInProgress &&
         (flags.Contains(mmfCompleteOpen) || flags.Contains(mmfCompleteLoad) || flags.Contains(mmfCompleteWait));
}

bool TOpenedTable::IsActive(uint32_t NowTime, TZarelMessage* EmergentRefreshTransaction, int32_t SystemIndex) {
  if (fMessage->SystemIndex() != SystemIndex || fStatus != tosOpened || fHandle < 0) return false;
  bool due;
  // The age is taken in 32 bits to survive a wrap of the clock, then widened so that the products
  // cannot overflow. A table is due at 95 % of its interval: with 1000 ms, an age of 950 gives
  // 950000 >= 950000. A complete load still going on is due at once, and an emergent transaction
  // replaces both tests by whether it affects this message.
  if (EmergentRefreshTransaction == nullptr)
    due = CompleteLoadingInProgress() ||
          uint64_t(uint32_t(NowTime - fTimeStamp)) * 1000 >= uint64_t(fRefreshInterval) * 950;
  else
    due = EmergentRefreshTransaction->AffectsTable(fMessage);
  if (!due) return false;
  // Refreshed only while someone needs the data.
  const intptr_t viewId = reinterpret_cast<intptr_t>(this);
  if (fMessage->ObserversRequireRefresh(viewId)) return true;
  if (table::TVyxTable* vyx = fMessage->VyxTable()) {
    table::TVyxViewList* views = vyx->Views();
    for (int i = 0; i < views->Count(); ++i)
      if (views->GetItem(i)->Info() == int64_t(viewId)) return true;
  }
  return false;
}

rtl::Variant TOpenedTable::GetParamValue(const QString& AParamName) const {
  TZarelField* field = fMessage ? fMessage->Input()->FindField(AParamName) : nullptr;
  if (field == nullptr) return {};
  if (field->Offset() < 0 || field->Offset() >= fParams.size()) return rtl::Variant::Null();
  const QString text = fParams.mid(field->Offset(), field->Size()).trimmed();
  if (text.isEmpty()) return rtl::Variant::Null();
  bool ok = false;
  switch (field->DataType()) {
    case ftInteger:
      // Nine digits at most fit 32 bits (999999999), ten may not, so the field's size and not the
      // value picks the variant's type.
      if (field->Size() > 9) {
        const qlonglong v = text.toLongLong(&ok);
        return ok ? rtl::Variant(int64_t(v)) : rtl::Variant::Null();
      } else {
        const int v = text.toInt(&ok);
        return ok ? rtl::Variant(int32_t(v)) : rtl::Variant::Null();
      }
    case ftFixed: {
      if (field->Decimals() < 0 || field->Decimals() > 15) return rtl::Variant::Null();
      const qlonglong v = text.toLongLong(&ok);
      if (!ok) return rtl::Variant::Null();
      // The text holds no decimal point: 12345 with 2 decimals gives 123.45.
      return double(v) / std::pow(10.0, field->Decimals());
    }
    case ftBoolean: {
      const QString upper = text.toUpper();
      return upper == QLatin1String("1") || upper == QLatin1String("Y") || upper == QLatin1String("T") ||
             upper == QLatin1String("TRUE");
    }
    default: return text;
  }
}

int TOpenedTable::Index() const { return fOwner ? fOwner->IndexOf(this) : -1; }

void TOpenedTable::SetStatus(TTableOpenStatus Value) {
  if (fStatus == Value) return;
  fStatus = Value;
  if (Value == tosClosed && fOwner) fOwner->Closed(this);
}

void TOpenedTable::SetRefreshInterval(uint32_t Value) {
  if (fRefreshInterval == Value) return;
  fRefreshInterval = Value;
  if (fOwner) fOwner->Reposition(this);
}

TTableList::~TTableList() { Clear(); }

TOpenedTable* TTableList::Add(const QString& ATableName, const QString& AParams, const QString& AQuvoParams,
                              TZarelMessage* AMessage) {
  auto table = std::make_unique<TOpenedTable>(this, ATableName, AParams, AQuvoParams, AMessage);
  table->fHandle = -2;
  table->fTimeStamp = TickCount();
  table->fStatus = tosNew;
  TOpenedTable* added = table.get();
  AddTable(std::move(table));
  return added;
}

int TTableList::AddTable(std::unique_ptr<TOpenedTable> ATable) {
  // Checked before anything is inserted, so a failure leaves the list as it was; without it the
  // second insert would take over the first table's key.
  VYX_ASSERT(!fHash.contains(ATable->fHashKey),
             QStringLiteral("Table %1 is already open with these parameters").arg(ATable->fTableName));
  TOpenedTable* table = ATable.get();
  const int index = InsertInOrder(std::move(ATable));
  fHash.insert(table->fHashKey, table);
  fIDs.insert(table->fID, table);
  table->fOwner = this;
  return index;
}

int TTableList::InsertInOrder(std::unique_ptr<TOpenedTable> ATable) {
  int index = 0;
  const int count = Count();
  while (index < count) {
    const TOpenedTable* t = fList[size_t(index)].get();
    // Stops at the first table that sorts lower or equal: a new 1000 ms table among 5000, 1000,
    // 1000 of the same priority gets index 1.
    if (t->fRefreshInterval < ATable->fRefreshInterval ||
        (t->fRefreshInterval == ATable->fRefreshInterval && t->fPriority <= ATable->fPriority))
      break;
    ++index;
  }
  fList.insert(fList.begin() + index, std::move(ATable));
  return index;
}

void TTableList::Reposition(TOpenedTable* ATable) {
  const int index = IndexOf(ATable);
  if (index < 0) return;
  // Only the owning pointer moves; the table stays at its address, so the hashes and ATable remain
  // valid.
  std::unique_ptr<TOpenedTable> table = std::move(fList[size_t(index)]);
  fList.erase(fList.begin() + index);
  InsertInOrder(std::move(table));
}

void TTableList::MoveToEnd(TOpenedTable* ATable) {
  const int index = IndexOf(ATable);
  if (index < 0) return;
  std::unique_ptr<TOpenedTable> table = std::move(fList[size_t(index)]);
  fList.erase(fList.begin() + index);
  // Inserting before equals would put it first among them; the end of its
  // group of equals keeps the refresh order sorted.
  auto place = fList.begin();
  // Passes equals too, where InsertInOrder stops at them: of the equal tables A, B, C, moving A
  // gives B, C, A.
  while (place != fList.end() && ((*place)->fRefreshInterval > ATable->fRefreshInterval ||
                                  ((*place)->fRefreshInterval == ATable->fRefreshInterval &&
                                   (*place)->fPriority >= ATable->fPriority)))
    ++place;
  fList.insert(place, std::move(table));
}

TOpenedTable* TTableList::Find(const QString& ATableName, const QString& AParams) const {
  return fHash.value(ATableName + QLatin1Char(':') + AParams, nullptr);
}

TOpenedTable* TTableList::FindByID(int32_t aID) const { return fIDs.value(aID, nullptr); }

TOpenedTable* TTableList::GetTable(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) throw rtl::EArgumentError(QStringLiteral("Argument out of range"));
  return fList[size_t(AIndex)].get();
}

int TTableList::IndexOf(const TOpenedTable* ATable) const {
  for (int i = 0; i < Count(); ++i)
    if (fList[size_t(i)].get() == ATable) return i;
  return -1;
}

std::unique_ptr<TOpenedTable> TTableList::Remove(TOpenedTable* ATable) {
  const int index = IndexOf(ATable);
  std::unique_ptr<TOpenedTable> removed;
  if (index >= 0) {
    removed = std::move(fList[size_t(index)]);
    fList.erase(fList.begin() + index);
  }
  auto it = fHash.find(ATable->fHashKey);
  // The key may already belong to a newer table of the same name and parameters, whose entry must
  // stay.
  if (it != fHash.end() && it.value() == ATable) fHash.erase(it);
  auto id = fIDs.find(ATable->fID);
  if (id != fIDs.end() && id.value() == ATable) fIDs.erase(id);
  return removed;
}

// The returned owner is dropped here, which frees a listed table; ATable must not be used
// afterwards.
void TTableList::RemoveThenFree(TOpenedTable* ATable) { Remove(ATable); }

void TTableList::Close(const QString& ATableName, const QString& AParams) {
  if (TOpenedTable* table = Find(ATableName, AParams)) RemoveThenFree(table);
}

// Frees the name and parameters for a new request; the closed table stays in the list and is still
// found by its ID.
void TTableList::Closed(TOpenedTable* ATable) {
  auto it = fHash.find(ATable->fHashKey);
  if (it != fHash.end() && it.value() == ATable) fHash.erase(it);
}

void TTableList::Clear() {
  // The hashes hold plain pointers, so they are emptied before the tables go.
  fHash.clear();
  fIDs.clear();
  fList.clear();
}

void TTableList::HandleSimilarOfflineTables(const QString& ATableName, bool Success, TOpenedTable* SacredTable,
                                            const std::function<void(TOpenedTable*)>& Action) {
  // Backwards, so that freeing the table at i does not shift those still to be visited.
  for (int i = Count() - 1; i >= 0; --i) {
    // Action may take tables out, which can leave i past the end.
    if (i >= Count()) continue;
    TOpenedTable* table = fList[size_t(i)].get();
    if (table->fStatus != tosOffline || table->fTableName != ATableName) continue;
    if (Success) {
      table->fStatus = tosOpened;
      if (Action) Action(table);
    } else if (table == SacredTable) {
      // Status and handle go back to what Add gives a new table.
      table->fStatus = tosNew;
      table->fHandle = -2;
    } else {
      RemoveThenFree(table);
    }
  }
}

}  // namespace marketdata
