/*
 * Runs one page of the packet dialog: a grid over the packet table, with buttons to add, edit,
 * delete, clear, save and load its rows. SetupGrid has to come before SetupColumns, since it sets
 * the table from which the columns and the list of required columns are resolved. Adding and
 * editing share one path: a parameter set goes through the order dialog in EditRow and is written
 * to the table by StoreRow. Loading hands the page itself to the importer, and the record checks
 * at the end refuse a row by throwing a line error.
 */
#include "transactions/packet_page.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "connection/session/facade.h"
#include "controls/tablegrid/table_grid.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/text/message_catalogue.h"
#include "forms/task_dialog.h"
#include "marketdata/description/market_types.h"
#include "marketdata/import/trading_system_import.h"
#include "rtl/format.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/engine_dialog.h"
#include "transactions/main_window.h"
#include "transactions/packet_texts.h"

namespace transactions {

namespace {

// The columns an imported row must hold, in the order they are checked.
const char* const kRequiredColumns[] = {"SECBOARD", "SECCODE",  "BUYSELL",  "ACCOUNT",  "MKTLIMIT",
                                        "SPLITFLAG", "PRICEYIELDENTERTYPE", "CPFIRMID", "SETTLECODE", "REPOTERM",
                                        "REPORATE",  "LPRICE",   "LQTY",     "CURRCODE", "FORACCOUNT"};

// Covers missing values only; callers that also refuse blank text test the string themselves.
bool IsNullValue(const rtl::Variant& Value) { return Value.IsNull() || Value.IsEmpty(); }

// Qt stacks override cursors, so each one set needs one restore. Doing it in the destructor keeps
// the pair matched on early returns and exceptions too.
class TBusy {
public:
  TBusy() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TBusy() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

TfrmBaseOrderPacket::TfrmBaseOrderPacket(TdlgBaseHB* AParent, const THBDialogClass* ADialogClass,
                                         const QString& ATransName, TIvraImporterClass AQelImporter)
    : forms::TfrBase(AParent),
      FParent(AParent),
      FDialogClass(ADialogClass),
      FTransName(ATransName),
      FQelImporter(std::move(AQelImporter)) {
  setObjectName(QStringLiteral("frmBaseOrderPacket"));
  fGrid = new controls::TVyxGrid(this);
  fGrid->setObjectName(QStringLiteral("Grid"));
  auto make = [this](const char* Name, const QString& Text) {
    auto* button = new QPushButton(Text, this);
    button->setObjectName(QLatin1String(Name));
    return button;
  };
  Delete = make("Delete", QStringLiteral("Delete"));
  Edit = make("Edit", QStringLiteral("Edit..."));
  Add = make("Add", QStringLiteral("Add..."));
  Save = make("Save", QStringLiteral("Save..."));
  Load = make("Load", QStringLiteral("Load..."));
  Clear = make("Clear", QStringLiteral("Clear"));
  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {Add, Edit, Delete, Clear}) buttons->addWidget(button);
  buttons->addStretch();
  buttons->addWidget(Save);
  buttons->addWidget(Load);
  auto* layout = new QVBoxLayout(this);
  // The stretch of 1 gives the grid the spare height, while the button row keeps its own.
  layout->addWidget(fGrid, 1);
  layout->addLayout(buttons);
  connect(Add, &QPushButton::clicked, this, &TfrmBaseOrderPacket::AddClick);
  connect(Edit, &QPushButton::clicked, this, &TfrmBaseOrderPacket::EditClick);
  connect(Delete, &QPushButton::clicked, this, &TfrmBaseOrderPacket::DeleteClick);
  connect(Clear, &QPushButton::clicked, this, &TfrmBaseOrderPacket::ClearClick);
  connect(Save, &QPushButton::clicked, this, &TfrmBaseOrderPacket::SaveClick);
  connect(Load, &QPushButton::clicked, this, &TfrmBaseOrderPacket::LoadClick);
}

TfrmBaseOrderPacket::~TfrmBaseOrderPacket() {
  // The grid is a child widget, deleted by the QWidget destructor after this class's members are
  // gone. Without this line it would still point at the page's own view when that view has been
  // freed.
  fGrid->SetView(nullptr);
}

table::TVyxMarketType TfrmBaseOrderPacket::MarketType() const {
  return FParent ? FParent->MarketType() : table::mktAnything;
}

QString TfrmBaseOrderPacket::GetSortOrder() {
  QStringList order;
  // Only columns the table has may be sorted by: both present give
  // "ACCEPTEDORDERNO,ACCEPTEDQUOTENO", neither gives an empty string, which tells SetupGrid that
  // no sorting is needed.
  for (const char* name : {"ACCEPTEDORDERNO", "ACCEPTEDQUOTENO"})
    if (fTable && fTable->Columns()->Find(QLatin1String(name))) order.append(QLatin1String(name));
  return order.join(u',');
}

controls::TDrunColumnOptions TfrmBaseOrderPacket::ColumnOptions() {
  // Visibility is left out on purpose: SetupColumns applies these options to the grid's columns
  // first and then shows the ones it places.
  return controls::TDrunColumnOptions{controls::dcoResizable, controls::dcoDraggable};
}

marketdata::TVyxImportOptions TfrmBaseOrderPacket::ImportFlags() {
  return marketdata::TVyxImportOptions{marketdata::ioWrongTab};
}

void TfrmBaseOrderPacket::MarketFilter(table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
  const rtl::Variant market = Row->GetDataC(fMarketIdColumn);
  // A row without a market id is shown whatever the page's market is; otherwise the trimmed id
  // must equal the code exactly, letter case included.
  Accept = IsNullValue(market) || market.ToString().trimmed() == fMarketCode;
}

void TfrmBaseOrderPacket::SetupGrid(table::TVyxTable* aTable) {
  // Set first, because GetSortOrder looks the sort columns up in it.
  fTable = aTable;
  const QString sort = GetSortOrder();
  fMarketIdColumn = nullptr;
  // With a single supported market the column stays null and no row is filtered by market.
  if (marketdata::SupportedMarketCount() > 1) {
    fMarketIdColumn = aTable->Columns()->Find(QStringLiteral("SYS_MARKETID"));
    fMarketCode = marketdata::ImportMarketCode(MarketType());
  }
  // Sorting or filtering needs a view of the page's own, which fOwnView keeps and frees. Otherwise
  // the grid shows the table's default view, which the page does not own.
  if (!sort.isEmpty() || fMarketIdColumn) {
    table::TVyxAcceptRecordEvent accept;
    if (fMarketIdColumn) accept = table::TVyxAcceptRecordEvent(this, &TfrmBaseOrderPacket::MarketFilter);
    fOwnView.reset(aTable->Select(sort, QString(), accept));
    fGrid->SetView(fOwnView.get());
  } else {
    fGrid->SetView(aTable->DefaultView());
  }
}

void TfrmBaseOrderPacket::SetupColumns(const QStringList& Fields) {
  FColumns = Fields;
  controls::TVyxGridColumns* columns = fGrid->Columns();
  controls::TDrunColumnOptions options = ColumnOptions();
  // An empty field list means that the grid shows its columns unfiltered; with a list, the loop
  // below hides them until place() shows the named ones.
  if (Fields.isEmpty()) options.Include(controls::dcoVisible);
  for (int i = 0; i < columns->Count(); ++i) columns->Items(i)->SetOptions(options);
  int position = 0;
  // Shows the column at the next free index. With a status column and the fields A and B, the
  // status gets 0, A gets 1 and B gets 2; a field not found in the grid uses up no index.
  auto place = [&position](controls::TVyxGridColumn* Column) {
    controls::TDrunColumnOptions options = Column->Options();
    options.Include(controls::dcoVisible);
    Column->SetOptions(options);
    Column->SetIndex(position++);
  };
  if (controls::TVyxGridColumn* status = columns->Find(QStringLiteral("SYS_ENTRYSTATUS.TEXT"))) {
    place(status);
    status->SetWidth(50);
  }
  const bool names = foundation::HBSettings() && foundation::HBSettings()->Profile()->NamesInsteadOfIds;
  const int zero = fGrid->fontMetrics().horizontalAdvance(u'0');
  for (const QString& field : Fields) {
    controls::TVyxGridColumn* column = nullptr;
    // For a firm field such as CPFIRMID the grid column CPFIRMID.TEXT is tried first. If there is
    // none, the lookup below falls back to the identifier itself.
    if (names && field.contains(QLatin1String("FIRMID"))) column = columns->Find(field + QStringLiteral(".TEXT"));
    table::TVyxColumn* source = fTable ? fTable->Columns()->Find(field) : nullptr;
    if (!column) column = columns->Find(field);
    // A lookup key shows its looked-up text column.
    if (!column && source && source->IsLookupKey()) column = columns->Find(field + QStringLiteral(".TEXT"));
    if (!column) continue;
    place(column);
    if (table::TVyxColumn* bound = column->Binding()) {
      if (!bound->DisplayLabel().isEmpty()) column->SetCaption(bound->DisplayLabel());
      // Columns with a display width of 12 or less keep their width. Wider ones get 100 pixels, or
      // the width of 128 zeros in the grid's font when the field is longer than 128.
      if (bound->DisplayWidth() > 12) column->SetWidth(bound->Length() > 128 ? 128 * zero : 100);
    }
  }
  // This starts the required list afresh, so columns meant to be optional have to be passed to
  // AllowNullColumn after this call, not before.
  BuildRequiredColumns();
}

void TfrmBaseOrderPacket::BuildRequiredColumns() {
  fNotNullColumns.clear();
  if (!fTable) return;
  // Names the table does not have are skipped and therefore not demanded of an import. The order
  // of the array is kept, since CheckImportRecord reports the first gap it meets.
  for (const char* name : kRequiredColumns)
    if (table::TVyxColumn* column = fTable->Columns()->Find(QLatin1String(name))) fNotNullColumns.push_back(column);
}

// Works on two lists: the column leaves the one CheckImportRecord demands values for, and joins
// the one AllowNullReference answers from. A repeated call adds no duplicate.
void TfrmBaseOrderPacket::AllowNullColumn(table::TVyxColumn* Column) {
  if (!Column) return;
  fNotNullColumns.erase(std::remove(fNotNullColumns.begin(), fNotNullColumns.end(), Column), fNotNullColumns.end());
  if (std::find(fAllowNullColumns.begin(), fAllowNullColumns.end(), Column) == fAllowNullColumns.end())
    fAllowNullColumns.push_back(Column);
}

void TfrmBaseOrderPacket::ParamsToRecord(table::TVyxParams* Params, table::TVyxRecord* Row) {
  table::TVyxTableColumnList* columns = Row->Table()->Columns();
  for (int i = 0; i < columns->Count(); ++i) {
    table::TVyxColumn* column = columns->GetItem(i);
    table::TVyxParam* param = Params->Find(column->Name());
    // A column without a usable parameter is set to null rather than left alone, so an edited row
    // keeps no stale values. A parameter that is present but invisible counts as missing while
    // SkipInvisibleParams is on. Calculated columns are not cleared.
    if (param && (param->Visible() || !SkipInvisibleParams)) Row->SetDataC(column, param->Value());
    else if (!column->Calculated()) Row->SetDataC(column, rtl::Variant::Null());
  }
}

// The counterpart of ParamsToRecord. Nulls are left out, so the dialog sees no parameter for them,
// except for the columns in fStoreNullColumns, whose null is passed on explicitly.
void TfrmBaseOrderPacket::RecordToParams(table::TVyxParams* Params, table::TVyxRecord* Row) {
  table::TVyxTableColumnList* columns = Row->Table()->Columns();
  for (int i = 0; i < columns->Count(); ++i) {
    table::TVyxColumn* column = columns->GetItem(i);
    if (column->Calculated()) continue;
    const rtl::Variant value = Row->GetDataC(column);
    if (!IsNullValue(value) ||
        std::find(fStoreNullColumns.begin(), fStoreNullColumns.end(), column) != fStoreNullColumns.end())
      Params->Put(column->Name(), value);
  }
}

bool TfrmBaseOrderPacket::StoreRow(table::TVyxParams* Params, table::TVyxRecord* Row, table::TVyxRecord* SecRow) {
  // A row whose values did not all fit is not stored half-written: the edit
  // is cancelled or the new row dropped, and the error reaches the user.
  if (Row) {
    // Each Edit must end in either Post or Cancel; the handler below cancels before it passes the
    // exception on.
    Row->Edit();
    try {
      if (SecRow) Row->SetDecimals(SecRow->Decimals());
      ParamsToRecord(Params, Row);
    } catch (...) {
      Row->Cancel();
      throw;
    }
    Row->Post();
    return true;
  }
  // Until Records()->Add takes it over, the new row belongs to this pointer, which drops it if
  // filling it throws.
  table::VyxPtr<table::TVyxRecord> row(fTable->NewRow(true));
  if (SecRow) row->SetDecimals(SecRow->Decimals());
  ParamsToRecord(Params, row.get());
  table::TVyxRecord* added = fTable->Records()->Add(std::move(row));
  // The view may reject the new row, for example when its market id differs from the page's. It is
  // then stored, but focus and selection stay where they were.
  if (table::TVyxView* view = fGrid->View(); view && added && view->IndexOf(added) >= 0) {
    fGrid->VyxModel()->SetFocusedRow(added);
    if (table::TVyxGridBookmarks* selection = fGrid->Selection()) {
      // Leaves the new row as the sole selection, the state in which UpdateActions enables Edit.
      selection->Clear();
      selection->Append(added);
    }
  }
  return true;
}

// Shows the order dialog modally on Params and stores what the user confirms: into Row, or as a
// new row when Row is null. If the dialog is cancelled or cannot be created, the table stays
// untouched.
void TfrmBaseOrderPacket::EditRow(table::TVyxParams* Params, table::TVyxRecord* Row) {
  if (!FDialogClass || !FParent) return;
  TdlgBaseHB* dialog = CreateHBDialog(FDialogClass->ClassName(), this, FParent->Manager(), FParent->Store(),
                                      FParent->ValueSets(), dmPacket, FParent->MarketType());
  if (!dialog) return;
  std::unique_ptr<TdlgBaseHB> owned(dialog);
  // Both numbers are read before the dialog runs, because the gathered set comes from the dialog
  // and not from Params.
  const rtl::Variant orderNo = Params->Get(QStringLiteral("ACCEPTEDORDERNO"));
  const rtl::Variant quoteNo = Params->Get(QStringLiteral("ACCEPTEDQUOTENO"));
  dialog->RestoreParams(Params);
  if (dialog->exec() != forms::mrOk || !dialog->OriginalParams()) return;
  table::TVyxParams gathered;
  // A copy, so that the values put in below do not change the dialog's own parameters.
  gathered.Assign(dialog->OriginalParams());
  // The dialog does not show the numbers of the order or quote a row
  // answers: an edited row keeps them.
  if (Row) {
    // The order number wins: the quote number is put back only when the order number is null or
    // blank. Without this step ParamsToRecord could null both columns.
    if (!IsNullValue(orderNo) && !orderNo.ToString().isEmpty())
      gathered.Put(QStringLiteral("ACCEPTEDORDERNO"), orderNo);
    else if (!IsNullValue(quoteNo) && !quoteNo.ToString().isEmpty())
      gathered.Put(QStringLiteral("ACCEPTEDQUOTENO"), quoteNo);
  }
  // The code comes from the dialog's market, and MarketFilter compares it with the page's own. The
  // condition matches the one in SetupGrid, so with a single market nothing is stamped or
  // filtered.
  if (marketdata::SupportedMarketCount() > 1)
    gathered.Put(QStringLiteral("SYS_MARKETID"), marketdata::ImportMarketCode(dialog->MarketType()));
  StoreRow(&gathered, Row, dialog->CurrentSecRow());
}

int TfrmBaseOrderPacket::SelectedCount() const {
  table::TVyxGridBookmarks* selection = fGrid->Selection();
  return selection ? selection->Count() : 0;
}

// Counts the rows of the view, so rows hidden by the market filter do not enable Clear or Save.
int TfrmBaseOrderPacket::RowCount() const {
  table::TVyxView* view = fGrid->View();
  return view ? view->Records()->Count() : 0;
}

void TfrmBaseOrderPacket::UpdateActions() {
  const int selected = SelectedCount();
  Add->setEnabled(FDialogClass != nullptr);
  // The dialog edits one row at a time, so Edit needs exactly one selected, while Delete takes one
  // or more.
  Edit->setEnabled(selected == 1 && FDialogClass != nullptr);
  Delete->setEnabled(selected >= 1);
  Clear->setEnabled(RowCount() > 0);
  Save->setEnabled(RowCount() > 0);
  Load->setEnabled(true);
}

// Deletes the view's rows, or just the selected ones. Even with All set, rows the view filters
// out, such as those of another market, stay in the table.
void TfrmBaseOrderPacket::DeleteRows(bool All) {
  table::TVyxView* view = fGrid->View();
  if (!view || !fTable) return;
  TBusy busy;
  table::TVyxGridBookmarks* selection = fGrid->Selection();
  // The rows are collected first, since deleting during the walk would shift the indexes of the
  // view.
  std::vector<table::TVyxRecord*> doomed;
  for (int i = view->Records()->Count() - 1; i >= 0; --i) {
    table::TVyxRecord* row = view->Records()->GetItem(i);
    if (All || (selection && selection->Contains(row))) doomed.push_back(row);
  }
  fTable->FreezeControls();
  // Undoes the freeze on every way out, an exception from Delete included. Being declared after
  // the busy cursor it is destroyed first, so the controls wake up while the wait cursor still
  // shows.
  struct TUnlock {
    table::TVyxTable* Table;
    ~TUnlock() { Table->UnlockControls(); }
  } unlock{fTable};
  // Cleared once the selected rows are known and before they go, so that no bookmark refers to a
  // deleted row.
  if (selection) selection->Clear();
  for (table::TVyxRecord* row : doomed) row->Delete();
}

void TfrmBaseOrderPacket::AddClick() {
  table::TVyxParams params;
  // With a null row, EditRow adds a new one from these starting values.
  InitNewParams(&params);
  EditRow(&params, nullptr);
  UpdateActions();
}

void TfrmBaseOrderPacket::EditClick() {
  // Works on the focused row, not on the selection; without one nothing happens.
  table::TVyxRecord* row = fGrid->FocusedRow();
  if (!row) return;
  table::TVyxParams params;
  RecordToParams(&params, row);
  EditRow(&params, row);
  UpdateActions();
}

void TfrmBaseOrderPacket::DeleteClick() {
  const int count = SelectedCount();
  // The count is used twice: to choose the plural form of the message and to fill in its number.
  const QString text = rtl::Format(foundation::Pluralize(detail::CatalogueText(detail::kDeletePacket), count), count);
  if (forms::TaskMessageDlgFor(this, text, forms::mtConfirmation, {forms::mrYes, forms::mrNo}, 0, forms::mrYes,
                               nullptr, QString()) == forms::mrYes)
    DeleteRows(false);
  UpdateActions();
}

void TfrmBaseOrderPacket::ClearClick() {
  if (forms::TaskMessageDlgFor(this, detail::CatalogueText(detail::kClearPacket), forms::mtConfirmation,
                               {forms::mrYes, forms::mrNo}, 0, forms::mrYes, nullptr, QString()) == forms::mrYes)
    DeleteRows(true);
  UpdateActions();
}

void TfrmBaseOrderPacket::SavePacket(const QString& FileName, int FilterIndex) {
  // Only the two text formats can be written. Index 3, or 0 from a filter that was not recognised,
  // returns before a file is touched.
  if (FilterIndex != pffCsv && FilterIndex != pffTab) return;
  table::TVyxView* view = fGrid->View();
  if (!view) return;
  QStringList columns;
  GetExportColumns(columns);
  TBusy busy;
  TPacketExporter exporter(view, columns, TPacketFileFilter(FilterIndex));
  exporter.SaveToFile(FileName);
}

marketdata::TVyxImportResult TfrmBaseOrderPacket::LoadPacket(const QString& FileName, int FilterIndex,
                                                             marketdata::IImportDialogs* Dialogs) {
  marketdata::TZarelIface* market = nullptr;
  if (FParent && FParent->Manager()) market = FParent->Manager()->Market();
  std::unique_ptr<marketdata::TVyxIvraImporter> importer;
  // The kind's own importer is used only for the third filter and only if the kind has one; other
  // cases, an unrecognised filter included, get the standard importer.
  if (FilterIndex == pffQel && FQelImporter) importer = FQelImporter(fTable, market, nullptr);
  else importer = std::make_unique<marketdata::TVyxIvraImporter>(fTable, market, nullptr);
  TBusy busy;
  const marketdata::TVyxImportResult result =
      importer->LoadFromFile(Dialogs, FileName, detail::CatalogueText(detail::kPacketPrompt), MarketType(),
                             marketdata::imNormal, ImportFlags(), rtl::Ref<marketdata::IVyxTextImporter>(this));
  UpdateActions();
  return result;
}

void TfrmBaseOrderPacket::SaveClick() {
  QString filter;
  const QString name = QFileDialog::getSaveFileName(this, QStringLiteral("Save Packet"), QString(),
                                                    QString::fromLatin1(kSaveFilter), &filter);
  if (name.isEmpty()) return;
  const QStringList filters = QString::fromLatin1(kSaveFilter).split(QStringLiteral(";;"));
  // The list counts from 0 and TPacketFileFilter from 1: the first filter becomes 1, pffCsv. A
  // filter not in the list gives -1 + 1 = 0, which SavePacket ignores.
  SavePacket(name, int(filters.indexOf(filter)) + 1);
}

void TfrmBaseOrderPacket::LoadClick() {
  QStringList filters = QString::fromLatin1(kLoadFilter).split(QStringLiteral(";;"));
  // A kind without its own importer is not offered the third filter.
  if (!FQelImporter) filters.removeLast();
  QString filter;
  const QString name =
      QFileDialog::getOpenFileName(this, QStringLiteral("Load Packet"), QString(), filters.join(QStringLiteral(";;")),
                                   &filter);
  if (name.isEmpty()) return;
  LoadPacket(name, int(filters.indexOf(filter)) + 1, nullptr);
}

// Asks the main window which transactions the row could be and throws a line error unless this
// page's transaction is among them, in any letter case. Without a main window the check is
// skipped.
void TfrmBaseOrderPacket::CheckRecordType(table::TVyxRecord* Row) {
  ITransactionMainWindow* host = TransactionMainWindow();
  if (!host) return;
  QStringList types;
  host->EnumOrderTypes(&types, Row, this);
  // A host that lists no transaction at all knows nothing of the row's types:
  // the row is not refused for that.
  if (types.isEmpty()) return;
  for (const QString& type : types)
    if (type.compare(FTransName, Qt::CaseInsensitive) == 0) return;
  throw marketdata::EImportLineError(detail::CatalogueText(detail::kImportBadMismatch));
}

// Stops at the first required column that is null or holds nothing but spaces, and names it in the
// error by its display label.
void TfrmBaseOrderPacket::CheckImportRecord(table::TVyxRecord* Row) {
  for (table::TVyxColumn* column : fNotNullColumns) {
    const rtl::Variant value = Row->GetDataC(column);
    if (IsNullValue(value) || value.ToString().trimmed().isEmpty())
      throw marketdata::EImportLineError(rtl::Format(detail::CatalogueText(detail::kImportMissingCol), column->DisplayLabel()));
  }
}

// True for columns passed to AllowNullColumn, whether or not they were ever on the required list.
bool TfrmBaseOrderPacket::AllowNullReference(table::TVyxColumn* Column) {
  return std::find(fAllowNullColumns.begin(), fAllowNullColumns.end(), Column) != fAllowNullColumns.end();
}

}  // namespace transactions
