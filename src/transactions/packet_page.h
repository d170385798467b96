// The page of one packet kind: a grid over the kind's packet table with the
// buttons that add, edit, delete and clear rows and save and load the packet
// as a text file. Rows are added and edited through the kind's transaction
// dialog in packet mode, so a row holds the parameter set that dialog would
// have submitted. The frame is also the loader's check of every imported row.
// User-interface thread only.
#pragma once

#include <QPushButton>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "controls/grid/grid_columns.h"
#include "forms/base_form.h"
#include "marketdata/import/text_import.h"
#include "table/table.h"
#include "table_actions/market_type.h"
#include "transactions/packet_kinds.h"

namespace controls {
class TVyxGrid;
}

namespace marketdata {
class IImportDialogs;
}

namespace table {
class TVyxColumn;
class TVyxParams;
class TVyxRecord;
}  // namespace table

namespace transactions {

class TfrmBaseOrderPacket : public forms::TfrBase, public marketdata::IVyxTextImporter {
  Q_OBJECT

public:
  // AParent (the packet dialog) may be nullptr: the frame then works on its
  // table alone, without a dialog to add or edit rows.
  TfrmBaseOrderPacket(TdlgBaseHB* AParent, const THBDialogClass* ADialogClass, const QString& ATransName,
                      TIvraImporterClass AQelImporter);
  ~TfrmBaseOrderPacket() override;

  TdlgBaseHB* ParentDialog() const { return FParent; }
  const THBDialogClass* DialogClass() const { return FDialogClass; }
  const QString& TransName() const { return FTransName; }
  bool HasQelImporter() const { return bool(FQelImporter); }
  table::TVyxTable* Table() const { return fTable; }
  controls::TVyxGrid* Grid() const { return fGrid; }
  const QStringList& Columns() const { return FColumns; }
  // The required columns of an imported row that the table has, in order.
  const std::vector<table::TVyxColumn*>& NotNullColumns() const { return fNotNullColumns; }
  // The market type of the packet dialog; mktAnything without one.
  table::TVyxMarketType MarketType() const;

  bool SkipInvisibleParams = false;

  QPushButton* Delete;
  QPushButton* Edit;
  QPushButton* Add;
  QPushButton* Save;
  QPushButton* Load;
  QPushButton* Clear;

  virtual void ParamsToRecord(table::TVyxParams* Params, table::TVyxRecord* Row);
  virtual void RecordToParams(table::TVyxParams* Params, table::TVyxRecord* Row);
  virtual void InitNewParams(table::TVyxParams* Params) {}
  virtual void GetExportColumns(QStringList& List) { List = FColumns; }
  virtual QString GetSortOrder();
  virtual controls::TDrunColumnOptions ColumnOptions();
  virtual marketdata::TVyxImportOptions ImportFlags();
  void CheckImportColumns(const marketdata::TImportHeader& Columns) override {}
  // The importer's security check calls the row-type check.
  void CheckImportSecurity(table::TVyxRecord* Row) override { CheckRecordType(Row); }
  virtual void CheckRecordType(table::TVyxRecord* Row);
  void CheckImportRecord(table::TVyxRecord* Row) override;
  bool AllowNullReference(table::TVyxColumn* Column) override;
  virtual void SetupGrid(table::TVyxTable* aTable);
  virtual void SetupColumns(const QStringList& Fields);
  virtual bool CanExecute(bool Selected) { return true; }
  virtual QString ConfirmPrompt() { return QString(); }
  virtual void BeforeExecute(table::TVyxParams* Params) {}

  void UpdateActions();
  // Writes or reads a packet file with the load or save dialog's filter.
  // Saving with a filter other than the first two writes nothing; a failed
  // save raises and leaves the packet unchanged.
  void SavePacket(const QString& FileName, int FilterIndex);
  marketdata::TVyxImportResult LoadPacket(const QString& FileName, int FilterIndex,
                                          marketdata::IImportDialogs* Dialogs);
  // Writes Params into an existing Row or, without one, into a new row of the
  // table; false when the values did not fit, the row then left unchanged or
  // not added.
  bool StoreRow(table::TVyxParams* Params, table::TVyxRecord* Row, table::TVyxRecord* SecRow);
  void EditRow(table::TVyxParams* Params, table::TVyxRecord* Row);
  // Deletes every row, or the selected ones, under held notifications.
  void DeleteRows(bool All);
  int SelectedCount() const;
  int RowCount() const;

  void AddRef() const noexcept override {}
  void Release() const noexcept override {}

protected:
  // Column (nullptr: none) may stay null: it leaves the columns that must
  // hold a value and joins those that may stay null.
  void AllowNullColumn(table::TVyxColumn* Column);

  std::vector<table::TVyxColumn*> fStoreNullColumns;
  std::vector<table::TVyxColumn*> fAllowNullColumns;

private:
  void AddClick();
  void EditClick();
  void DeleteClick();
  void ClearClick();
  void SaveClick();
  void LoadClick();
  void BuildRequiredColumns();
  void MarketFilter(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);

  TdlgBaseHB* FParent;
  const THBDialogClass* FDialogClass;
  QString FTransName;
  TIvraImporterClass FQelImporter;
  QStringList FColumns;
  std::vector<table::TVyxColumn*> fNotNullColumns;
  table::TVyxTable* fTable = nullptr;
  table::TVyxColumn* fMarketIdColumn = nullptr;
  QString fMarketCode;
  controls::TVyxGrid* fGrid;
  // The frame's own view, when it sorts or filters.
  table::VyxPtr<table::TVyxView> fOwnView;
};

}  // namespace transactions
