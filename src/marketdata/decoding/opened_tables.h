// The table requests a session keeps open: each with its parameter string,
// handle, status, refresh interval and priority, found by name and
// parameters and by an identity unique in the process. The list keeps them
// in refresh order.
#pragma once

#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "rtl/variant.h"

namespace marketdata {

class TZarelMessage;
class TTableList;

enum TTableOpenStatus : uint8_t { tosNew, tosOpening, tosOpened, tosClosed, tosOffline };

// Milliseconds of a monotonic clock, wrapping at 32 bits.
uint32_t TickCount();

class TOpenedTable {
public:
  // aMessage must be given. Interval and priority come from the message;
  // the identity is the next of the process (the first is 124).
  TOpenedTable(TTableList* aOwner, const QString& aTableName, const QString& aParams, const QString& AQuvoParams,
               TZarelMessage* aMessage);

  // Whether the refresh timer includes the table now; see the source.
  bool IsActive(uint32_t NowTime, TZarelMessage* EmergentRefreshTransaction, int32_t SystemIndex);
  // A refreshed table whose complete load is still going on.
  bool CompleteLoadingInProgress() const;
  int Index() const;
  // The value of the named input field (name or alias) in the parameter
  // string: unassigned without such a field, null for a blank or unreadable
  // text.
  rtl::Variant GetParamValue(const QString& AParamName) const;

  TTableList* Owner() const { return fOwner; }
  const QString& TableName() const { return fTableName; }
  const QString& Params() const { return fParams; }
  const QString& QuvoParams() const { return fQuvoParams; }
  const QString& HashKey() const { return fHashKey; }
  TZarelMessage* Message() const { return fMessage; }
  TTableOpenStatus Status() const { return fStatus; }
  // Closing takes the table out of its owner's hash.
  void SetStatus(TTableOpenStatus Value);
  uint32_t RefreshInterval() const { return fRefreshInterval; }
  // Moves the table to its place in the owner's refresh order.
  void SetRefreshInterval(uint32_t Value);
  bool LoadingInProgress() const { return fLoadingInProgress; }
  void SetLoadingInProgress(bool Value) { fLoadingInProgress = Value; }
  uint32_t Priority() const { return fPriority; }
  void SetPriority(uint32_t Value) { fPriority = Value; }
  int32_t ID() const { return fID; }
  int32_t Handle() const { return fHandle; }
  void SetHandle(int32_t Value) { fHandle = Value; }
  uint32_t TimeStamp() const { return fTimeStamp; }
  void SetTimeStamp(uint32_t Value) { fTimeStamp = Value; }
  bool LoadAttempted() const { return fLoadAttempted; }
  void SetLoadAttempted(bool Value) { fLoadAttempted = Value; }

private:
  friend class TTableList;

  TTableList* fOwner;
  QString fTableName;
  QString fParams;
  QString fQuvoParams;
  TTableOpenStatus fStatus = tosNew;
  TZarelMessage* fMessage;
  uint32_t fRefreshInterval = 0;
  bool fLoadingInProgress = false;
  uint32_t fPriority = 0;
  int32_t fID = 0;
  QString fHashKey;
  int32_t fHandle = -2;
  uint32_t fTimeStamp = 0;
  bool fLoadAttempted = false;
};

// The opened tables of one session, owned by the list, in refresh order:
// interval descending, then priority descending; a new table goes before
// the tables it equals.
class TTableList {
public:
  TTableList() = default;
  ~TTableList();
  TTableList(const TTableList&) = delete;
  TTableList& operator=(const TTableList&) = delete;

  // A new table (handle -2, stamped now, tosNew) added in refresh order.
  TOpenedTable* Add(const QString& ATableName, const QString& AParams, const QString& AQuvoParams,
                    TZarelMessage* AMessage);
  // Its position; a second table of the same name and parameters fails an
  // assertion, and the table is freed.
  int AddTable(std::unique_ptr<TOpenedTable> ATable);
  TOpenedTable* Find(const QString& ATableName, const QString& AParams) const;
  TOpenedTable* FindByID(int32_t aID) const;
  // An index out of range raises rtl::EArgumentError.
  TOpenedTable* GetTable(int AIndex) const;
  int IndexOf(const TOpenedTable* ATable) const;
  int Count() const { return static_cast<int>(fList.size()); }
  // Out of the list, the hash (when it maps to this table) and the IDs; the
  // table, or null when it was not listed.
  std::unique_ptr<TOpenedTable> Remove(TOpenedTable* ATable);
  void RemoveThenFree(TOpenedTable* ATable);
  // Re-queues a listed table: it goes after every table of its refresh
  // interval and priority, so that those are refreshed first. Its hash and
  // ID entries stay as they are.
  void MoveToEnd(TOpenedTable* ATable);
  void Close(const QString& ATableName, const QString& AParams);
  void Closed(TOpenedTable* ATable);
  void Clear();
  // When a session goes online: from last to first, each offline table of
  // this name is opened (and Action called) on success; on failure the
  // sacred table becomes new again and the others are freed.
  void HandleSimilarOfflineTables(const QString& ATableName, bool Success, TOpenedTable* SacredTable,
                                  const std::function<void(TOpenedTable*)>& Action);

private:
  friend class TOpenedTable;
  // Inserts into the refresh order only; the position.
  int InsertInOrder(std::unique_ptr<TOpenedTable> ATable);
  // Moves a listed table to its place in the refresh order. Its hash entry
  // stays as it is: a closed table is not found again, and a newer request
  // of the same name and parameters keeps its entry.
  void Reposition(TOpenedTable* ATable);

  std::vector<std::unique_ptr<TOpenedTable>> fList;
  QHash<QString, TOpenedTable*> fHash;
  QHash<int32_t, TOpenedTable*> fIDs;
};

}  // namespace marketdata
