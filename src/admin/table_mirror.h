// A local table that mirrors the rows of a source view, matched by the source
// table's primary-key columns, and follows the view's changes while it runs.
// Descendants add columns of their own and fill them in the calculation step;
// the report previews and the SMA limits editor build on it.
// User-interface thread only: the mirror changes inside the source table's
// notification. A copy or calculation that raises leaves no half-written row:
// the edit of an existing row is cancelled (it keeps its previous values) and
// a new row is not added; the error passes on to the caller.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "table/view.h"

namespace table {
class TVyxColumn;
class TVyxStore;
class TVyxTable;
class TVyxViewHandler;
class TVyxRecord;
}  // namespace table

namespace admin {

class TSynchroVyxTable {
public:
  using TCalculateEvent =
      std::function<void(TSynchroVyxTable* Sender, table::TVyxRecord* Source, table::TVyxRecord* Target)>;
  using TChangeEvent = std::function<void(TSynchroVyxTable* Sender)>;

  // ColumnList: names separated by ","; empty mirrors every column, and the
  // key columns come along whatever it names. With a Store the mirror joins
  // its table list under aName and keeps lookups and references; without one
  // every column is plain. Stopped and empty after creation.
  TSynchroVyxTable(const QString& aName, table::TVyxView* aView, const QString& ColumnList,
                   table::TVyxStore* Store = nullptr);
  virtual ~TSynchroVyxTable();
  TSynchroVyxTable(const TSynchroVyxTable&) = delete;
  TSynchroVyxTable& operator=(const TSynchroVyxTable&) = delete;

  table::TVyxTable* Table() const { return fTable; }
  table::TVyxView* View() const { return fView; }
  const TCalculateEvent& OnCalculate() const { return fOnCalculate; }
  void SetOnCalculate(TCalculateEvent Value) { fOnCalculate = std::move(Value); }
  const TChangeEvent& OnChange() const { return fOnChange; }
  void SetOnChange(TChangeEvent Value) { fOnChange = std::move(Value); }
  bool Running() const { return fLink != nullptr; }

  // Clears the mirror and applies every row of the view, in view order, under
  // one freeze of the mirror table.
  void Fill();
  // Fill, then follow the view (every change at once, also during a massive load).
  void Run();
  // The mirror keeps its rows and no longer follows the source.
  void Stop();
  // The row of the other table with equal key values; nullptr without a key or a match.
  table::TVyxRecord* FindTargetRow(table::TVyxRecord* SourceRow) const;
  table::TVyxRecord* FindSourceRow(table::TVyxRecord* TargetRow) const;

  const std::vector<table::TVyxColumn*>& SourceColumns() const { return fSourceColumns; }
  const std::vector<table::TVyxColumn*>& TargetColumns() const { return fTargetColumns; }

protected:
  // The calculation step (OnCalculate when assigned); Source may be nullptr
  // for a row a descendant adds without a source.
  virtual void DoCalculate(table::TVyxRecord* Source, table::TVyxRecord* Target);
  // The change step (OnChange when assigned), once per handled event.
  virtual void DoChange();

  // Applies one inserted or updated source row.
  void ApplyRow(table::TVyxRecord* Source);
  // The events of the source view's link.
  void HandleViewEvent(table::TVyxView* Sender, table::PVyxEvent Event);

private:
  void SetUpColumns(const QString& ColumnList, table::TVyxStore* Store);
  void CopyRow(table::TVyxRecord* Source, table::TVyxRecord* Target) const;
  // Row's key values searched in Other's primary-key view; FromKeys are
  // Row's key columns, ToKeys their counterparts in Other, index for index.
  static table::TVyxRecord* Locate(table::TVyxTable* Other, const std::vector<table::TVyxColumn*>& FromKeys,
                                   const std::vector<table::TVyxColumn*>& ToKeys, table::TVyxRecord* Row);

  table::TVyxTable* fTable = nullptr;  // owned, also while the store's list holds it
  table::TVyxView* fView;
  std::unique_ptr<table::TVyxViewHandler> fLink;
  std::vector<table::TVyxColumn*> fSourceColumns, fTargetColumns;
  std::vector<table::TVyxColumn*> fSourceKeys, fTargetKeys;
  // Lookup counterparts resolve themselves and are not copied.
  std::vector<bool> fCopied;
  TCalculateEvent fOnCalculate;
  TChangeEvent fOnChange;
};

}  // namespace admin
