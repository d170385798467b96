/*
 * Shows what each cash position and security holding would become if the ticked trades went
 * through. Build makes a filtered view of each source table, a mirror table that copies its rows
 * and adds calculated columns, and ordered views of the trades to sum from. With those in place,
 * UpdatePreviews derives row filters from the tick list, refreshes the source views, and lets the
 * mirrors recalculate and count the rows that fall below their limit. Filters, mirrors and views
 * refer to one another, so Teardown releases them in a fixed order. The widgets exist from
 * construction and belong to the host's panel, while the tables come and go with Build and
 * Teardown.
 */
#include "admin/report_previews.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QSet>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cstring>

#include "connection/session/facade.h"
#include "controls/grid/grid_canvas.h"
#include "controls/tablegrid/table_grid.h"
#include "foundation/text/message_catalogue.h"
#include "foundation/text/translator.h"
#include "risk/trading/risk_tables.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/grid_bookmarks.h"
#include "table/order_column_list.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"

namespace admin {

using table::TFixed;
using table::TVyxColumn;
using table::TVyxRecord;
using table::TVyxTable;
using table::TVyxView;

namespace {

QString L1(const char* Text) { return QString::fromLatin1(Text); }

// Largest number of per-key filters a complex filter holds. Twelve distinct keys get a filter
// each; the thirteenth clears them all, and rows are then looked up by key text in a hash.
constexpr int kPreviewFilterThreshold = 12;
// Mappings in display order. A name may be absent from the mirror, as HideAbsentColumns hides such
// columns after the mirror is built.
const char* const kPositionColumns[] = {"BANKACCID", "TAG", "CURRCODE", "BANKACCNETTO",
                                        "EXPECTEDPOS", "EXPECTEDSETTLE", "MAXLIMIT"};
const char* const kHoldingColumns[] = {"BANKACCID", "ACCOUNT", "SECCODE.TEXT", "BANKACCNETTO",
                                       "EXPECTEDPOS", "EXPECTEDBAL", "LIMITSELL"};

QString PreviewText(const QString& Key, const char* Default) {
  return foundation::Translator().Translate(L1("TransReport"), Key, QString::fromUtf8(Default));
}

// An added column of a preview mirror, captioned from the translations.
TVyxColumn* AddPreviewColumn(TVyxTable* Table, const char* Name, table::TVyxDataType Type, const char* Caption) {
  TVyxColumn* column = Table->Columns()->Add(L1(Name), Type);
  const QString name = L1(Name);
  column->SetDisplayLabel(PreviewText(name + L1(".Caption"), Caption));
  column->SetDescription(PreviewText(name + L1(".Description"), ""));
  // The int64 columns of the holdings mirror hold whole quantities and keep their default format.
  if (Type == table::dtDouble) column->SetDecimals(2);
  return column;
}

// The array reference fixes the length at seven, so a column list of another length does not
// compile until this signature and the panel lambda change too.
controls::TVyxGrid* MakePreviewGrid(QWidget* Parent, const char* Name, const char* const (&Columns)[7]) {
  auto* grid = new controls::TVyxGrid(Parent);  // owned by its panel
  grid->setObjectName(L1(Name));
  controls::TDrunGridOptions options;
  for (controls::TDrunGridOption option : {controls::dgoColLines, controls::dgoRowLines, controls::dgoHideFocus,
                                           controls::dgoFitWidth, controls::dgoHideSort})
    options.Include(option);
  grid->SetOptions(options);
  controls::TDrunHeaderOptions header = grid->Header()->Options();
  header.Include(controls::dhoVisible);
  grid->Header()->SetOptions(header);
  for (const char* mapping : Columns) grid->Columns()->Add()->SetMapping(L1(mapping));
  return grid;
}

// Reads the whole option set, changes one member and writes it back, so the column's other options
// survive.
void ShowColumn(controls::TVyxGridColumn* Column, bool Visible) {
  controls::TDrunColumnOptions options = Column->Options();
  if (Visible) options.Include(controls::dcoVisible);
  else options.Exclude(controls::dcoVisible);
  Column->SetOptions(options);
}

// Grid columns whose field the mirror lacks are hidden.
void HideAbsentColumns(controls::TVyxGrid* Grid, TVyxTable* Table) {
  for (int i = 0; i < Grid->Columns()->Count(); ++i) {
    controls::TVyxGridColumn* column = Grid->Columns()->Items(i);
    // For instance, a positions table without SETTLEBAL gives a mirror without EXPECTEDSETTLE, and
    // that grid column is hidden here.
    if (!Table->Columns()->Find(column->Mapping())) ShowColumn(column, false);
  }
}

// Borrows caption and hint from a column of the trades, so both places use the same wording. If
// either side is missing, the grid column keeps the caption it has.
void TitleFrom(controls::TVyxGrid* Grid, const char* Mapping, const TVyxColumn* Source) {
  controls::TVyxGridColumn* column = Grid->Columns()->Find(L1(Mapping));
  if (!column || !Source) return;
  column->SetCaption(Source->DisplayLabel());
  column->SetHint(Source->Description());
}

// One filter whose tests are all equalities (a list value: one of).
std::unique_ptr<table::TCustomFilter> EqualityFilter(
    TVyxTable* Table, std::initializer_list<std::pair<const char*, std::vector<rtl::Variant>>> Tests) {
  table::TVyxParams params;
  for (const auto& [name, values] : Tests) {
    // A single value is the parameter's own value. Several values leave it null and go into its
    // items: POSNGROUP with T and Y becomes one parameter with two items.
    table::TVyxParam* p = params.Add(L1(name), values.size() == 1 ? values.front() : rtl::Variant());
    if (values.size() > 1)
      for (const rtl::Variant& v : values) p->Items()->Add()->SetValue(v);
  }
  auto filter = std::make_unique<table::TParamsFilter>(Table);
  filter->Setup(&params);
  return filter;
}

// A missing column reads as empty text, so optional columns can be passed without a test.
QString ValueText(TVyxRecord* Row, TVyxColumn* Column) { return Column ? Row->GetDataC(Column).ToString() : QString(); }

// Appends the text a column's value reads as (Variant::ToString), for the
// filters' row keys: single-byte ASCII text is appended straight from the
// row, without a Variant or a string of its own, as the key of every row of
// the preview tables is read on each tick.
void AppendKeyText(QString& Key, TVyxRecord* Row, TVyxColumn* Column) {
  const table::TVyxDataType type = Column->DataType();
  if (type == table::dtAnsiString || type == table::dtMemoString) {
    const void* data;
    int size;
    // A field without data adds nothing, which gives the same key part as an empty text.
    if (!Row->GetDataP(Column, data, size)) return;
    const auto* bytes = static_cast<const char*>(data);
    // ASCII bytes mean the same in every code page the text may use, so they can be taken as
    // Latin-1; anything else goes through the Variant below. The cast matters where char is
    // signed: a byte of 0x80 or more would be negative there and pass the comparison.
    if (std::all_of(bytes, bytes + size, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
      Key.append(QLatin1StringView(bytes, size));
      return;
    }
  }
  Key.append(ValueText(Row, Column));
}

// The key texts "a;b" and "a;b;c" of the filters, built into Key.
void RowKeyText(QString& Key, TVyxRecord* Row, std::initializer_list<TVyxColumn*> Columns) {
  Key.clear();
  bool first = true;
  for (TVyxColumn* column : Columns) {
    // The separator is written even when the column is missing, so every part keeps its place: A,
    // none, C reads "A;;C" and cannot be mistaken for "A;C".
    if (!first) Key.append(u';');
    first = false;
    if (column) AppendKeyText(Key, Row, column);
  }
}

// Missing row, missing column and null value all count as zero. Callers for which null means
// something else have to test it first.
double DoubleOr0(TVyxRecord* Row, TVyxColumn* Column) {
  if (!Row || !Column || Row->GetIsNullC(Column)) return 0;
  return Row->GetDataC(Column).ToDouble();
}

// Zero on the same three conditions as DoubleOr0. The value passes through TFixed on its way to an
// integer, not through a double, which could not hold every large quantity exactly.
int64_t Int64Or0(TVyxRecord* Row, TVyxColumn* Column) {
  if (!Row || !Column || Row->GetIsNullC(Column)) return 0;
  return int64_t(TFixed(Row->GetDataC(Column)));
}

// The settlement bank of a position group, and the group of a bank.
QString SettleBankOf(QChar Group) {
  // Has to stay the inverse of GroupOfSettleBank: the filter picks position rows by the group of a
  // trade's bank, and CalculatePosition finds the trades again by the bank of the row's group. Any
  // other group gives an empty string, and no trades are summed for it.
  if (Group == u'Y') return L1("PQL");
  if (Group == u'T') return L1("VRG");
  return QString();
}
QChar GroupOfSettleBank(const QString& Bank) {
  if (Bank == u"PQL") return u'Y';
  if (Bank == u"VRG") return u'T';
  // A null QChar tells the filter builder that trades of this bank touch no position shown here.
  return QChar();
}

}  // namespace

// ---- the unique complex filters ----

TReportPreviews::TUniqueComplexList::TUniqueComplexList() { fFilterKeys.reserve(kMaxPreviewTrades); }

// Records the key and tells from the size of the hash whether it was new, with one lookup instead
// of two. Keys are stored even while single filters are still in use, so the later switch to key
// lookup finds the earlier ones too.
bool TReportPreviews::TUniqueComplexList::ShouldAppend(const QString& Key) {
  const qsizetype before = fFilterKeys.size();
  fFilterKeys.insert(Key, true);
  return fFilterKeys.size() != before;
}

// True if the caller may add one more filter for the key it has just recorded. The first refusal
// also drops the filters made so far and is final for this object, since fUseAnyFilters is not set
// again here.
bool TReportPreviews::TUniqueComplexList::TryAppendFilter() {
  const bool may = fUseAnyFilters && AnyFilters().Count() < fThreshold;
  if (!may && fUseAnyFilters) {
    AnyFilters().Clear();
    fUseAnyFilters = false;
  }
  return may;
}

bool TReportPreviews::TUniqueComplexList::Accept(TVyxRecord* Row) const {
  if (!Match(Row)) return false;
  // While single filters are in use, Match has already tested the row against them. Once they are
  // gone it no longer checks the key, so the hash has to.
  if (fUseAnyFilters) return true;
  // The key is built into a member shared by all calls, so one filter object can test only one row
  // at a time.
  BuildRowKey(Row, fKeyScratch);
  return fFilterKeys.contains(fKeyScratch);
}

QString TReportPreviews::TUniqueComplexList::RowKey(TVyxRecord* Row) const {
  QString key;
  BuildRowKey(Row, key);
  return key;
}

TReportPreviews::TPositionComplexFilter::TPositionComplexFilter(TVyxTable* Table) {
  fThreshold = kPreviewFilterThreshold;
  cBankAccID = Table->Columns()->GetName(L1("BANKACCID"));
  cCurrID = Table->Columns()->GetName(L1("CURRCODE"));
  cPosnGroup = Table->Columns()->GetName(L1("POSNGROUP"));
}

// The parts and their order must equal those BuildPositionsFilter writes, as in "ACC1;USD;Y". A
// difference would go unnoticed up to the threshold and reject rows beyond it.
void TReportPreviews::TPositionComplexFilter::BuildRowKey(TVyxRecord* Row, QString& Key) const {
  RowKeyText(Key, Row, {cBankAccID, cCurrID, cPosnGroup});
}

TReportPreviews::THoldingsComplexFilter::THoldingsComplexFilter(TVyxTable* Table) {
  fThreshold = kPreviewFilterThreshold;
  cSecCode = Table->Columns()->GetName(L1("SECCODE"));
  cAccount = Table->Columns()->Find(L1("ACCOUNT"));
  // The table names its account in one of two ways: by ACCOUNT, or by DEPACCID and FIRMUSE
  // together. The second pair is needed, and looked up, only when the first is absent.
  if (!cAccount) {
    cDepAccID = Table->Columns()->GetName(L1("DEPACCID"));
    cFirmUse = Table->Columns()->GetName(L1("FIRMUSE"));
  }
}

void TReportPreviews::THoldingsComplexFilter::BuildRowKey(TVyxRecord* Row, QString& Key) const {
  // Same order as the keys of BuildHoldingsFilter; without ACCOUNT that is FIRMUSE, DEPACCID,
  // SECCODE.
  if (cAccount) RowKeyText(Key, Row, {cAccount, cSecCode});
  else RowKeyText(Key, Row, {cFirmUse, cDepAccID, cSecCode});
}

// ---- the mirrors ----

TReportPreviews::TPositionsSynchroVyxTable::TPositionsSynchroVyxTable(const QString& aName, TVyxView* aView,
                                                                      const QString& ColumnList)
    : TSynchroVyxTable(aName, aView, ColumnList) {
  // Columns copied from the source can be looked up already. The calculated ones are added to the
  // table later and wait for BindColumns.
  table::TVyxTableColumnList* columns = Table()->Columns();
  cFirmID = columns->GetName(L1("FIRMID"));
  cBankAcc = columns->GetName(L1("BANKACCID"));
  cCurrCode = columns->GetName(L1("CURRCODE"));
  cLimit = columns->Find(L1("MAXLIMIT"));
}

// Call it after the calculated columns are added and before Run, because the calculation writes
// through these pointers. EXPECTEDSETTLE is optional, and its pointer being null switches off
// everything about the settled position.
void TReportPreviews::TPositionsSynchroVyxTable::BindColumns() {
  table::TVyxTableColumnList* columns = Table()->Columns();
  cNetto = columns->GetName(L1("BANKACCNETTO"));
  cExpPos = columns->GetName(L1("EXPECTEDPOS"));
  cExpSettle = columns->Find(L1("EXPECTEDSETTLE"));
}

TReportPreviews::THoldingsSynchroVyxTable::THoldingsSynchroVyxTable(const QString& aName, TVyxView* aView,
                                                                    const QString& ColumnList)
    : TSynchroVyxTable(aName, aView, ColumnList) {
  table::TVyxTableColumnList* columns = Table()->Columns();
  cFirmID = columns->GetName(L1("FIRMID"));
  cBankAcc = columns->Find(L1("BANKACCID"));
  cAccount = columns->Find(L1("ACCOUNT"));
  // With ACCOUNT present the depository account is extra information; without it, it is part of
  // the row's identity and has to exist.
  cDepAcc = cAccount ? columns->Find(L1("DEPACCID")) : columns->GetName(L1("DEPACCID"));
  // A depository account identifies a holding only together with FIRMUSE, so the second is
  // required wherever the first is found.
  cFirmUse = cDepAcc ? columns->GetName(L1("FIRMUSE")) : columns->Find(L1("FIRMUSE"));
  cFirmUseRef = columns->Find(L1("FIRMUSEFLAG.TEXT"));
  cSecCode = columns->GetName(L1("SECCODE"));
  cSecCodeRef = columns->Find(L1("SECCODE.TEXT"));
  cLimit = columns->Find(L1("LIMITSELL"));
}

void TReportPreviews::THoldingsSynchroVyxTable::BindColumns() {
  table::TVyxTableColumnList* columns = Table()->Columns();
  cNetto = columns->GetName(L1("BANKACCNETTO"));
  cExpPos = columns->GetName(L1("EXPECTEDPOS"));
  cExpBal = columns->GetName(L1("EXPECTEDBAL"));
}

// Takes ownership of Row. There is no source record behind it, so the calculation gets null and
// counts the planned amounts as zero: a net sale of 500 gives an expected position of -500. The
// values are filled in before the row joins the table, so whoever watches the table meets a
// complete row.
void TReportPreviews::THoldingsSynchroVyxTable::AddPlaceholder(TVyxRecord* Row) {
  table::VyxPtr<TVyxRecord> row(Row);
  DoCalculate(nullptr, row.get());
  Table()->Records()->Add(std::move(row));
}

// ---- the previews ----

TReportPreviews::TReportPreviews(IReportPreviewHost& Host, QWidget* pnAddons) : fHost(Host), fAddons(pnAddons) {
  fPnPositions = new QWidget(pnAddons);  // owned by the panel, as every widget below
  fPnPositions->setObjectName(L1("pnPositions"));
  fPnHoldings = new QWidget(pnAddons);
  fPnHoldings->setObjectName(L1("pnHoldings"));
  fAddonsText = new QLabel(pnAddons);
  fAddonsText->setObjectName(L1("AddonsText"));
  fAddonsText->setAlignment(Qt::AlignCenter);
  fAddonsText->setWordWrap(true);
  fAddonsText->setText(rtl::Format(
      "Too many unsettled trades selected. Can't show position changes for more then %d trades.", kMaxPreviewTrades));
  fAddonsText->hide();

  // A pattern, not a finished text: ShowBreach lets Pluralize settle the bracketed choice and then
  // fills in the number, giving "position" for 1 and "positions" for 3.
  const QString breach = L1("(not enough assets for %d %[position;positions])");
  // The mask leaves the three colour bytes, and the zero padding keeps six digits, so that 0xFF
  // becomes 0000ff and not the invalid short form ff.
  const QString shortfall = QStringLiteral("color: #%1;").arg(kShortfallColor & 0xFFFFFF, 6, 16, QChar(u'0'));
  // Both panels are built alike; the reference parameters let the lambda fill the members of
  // whichever panel it is called for.
  auto panel = [&](QWidget* Panel, QLabel*& Caption, QLabel*& Breach, QPointer<controls::TVyxGrid>& Grid, const char* Name,
                   const char* BreachName, const char* GridName, const char* const(&Columns)[7]) {
    Caption = new QLabel(Panel);
    Caption->setObjectName(L1(Name));
    Breach = new QLabel(breach, Panel);
    Breach->setObjectName(L1(BreachName));
    Breach->setStyleSheet(shortfall);
    Breach->hide();
    Grid = MakePreviewGrid(Panel, GridName, Columns);
    auto* top = new QHBoxLayout;
    top->addWidget(Caption);
    top->addWidget(Breach);
    top->addStretch();
    auto* layout = new QVBoxLayout(Panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(Grid, 1);
  };
  panel(fPnPositions, fLbPositions, fPositionsBreach, fGridPositions, "lbPositions", "PositionsBreach",
        "gridPositions", kPositionColumns);
  panel(fPnHoldings, fLbHoldings, fHoldingsBreach, fGridHoldings, "lbHoldings", "HoldingsBreach", "gridHoldings",
        kHoldingColumns);
  // The labels still hold the patterns here. They are saved because the first ShowBreach
  // overwrites the label text with a formatted one.
  fStrPositionsBreach = fPositionsBreach->text();
  fStrHoldingsBreach = fHoldingsBreach->text();
  auto* layout = new QHBoxLayout(pnAddons);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(fPnPositions);
  // Only this panel stretches beside the positions, whose width AdjustPanelWidths fixes. The
  // notice label shares the row but is shown only while both panels are hidden.
  layout->addWidget(fPnHoldings, 1);
  layout->addWidget(fAddonsText, 1);
  for (controls::TVyxGrid* grid : {fGridPositions.data(), fGridHoldings.data()})
    grid->OnFormatCell = [this](controls::TCustomDrunGrid* Sender, controls::TDrunCanvas& Canvas,
                                controls::TRect& Rect, controls::TPoint Cell, controls::TZarelDrawStates States) {
      gridPositionsFormatCell(Sender, Canvas, Rect, Cell, States);
    };
}

// The grids belong to the host's panel and may outlive this object or die before it. The handler
// holds this object's pointer and is therefore taken off, and the guarded pointers are null for
// grids already destroyed.
TReportPreviews::~TReportPreviews() {
  for (controls::TVyxGrid* grid : {fGridPositions.data(), fGridHoldings.data()})
    if (grid) grid->OnFormatCell = nullptr;
  Teardown();
}

// Also serves as the cleanup of a Build that failed halfway, so each step accepts members that
// were never set. hHoldings is not released and is used again by the next Build.
void TReportPreviews::Teardown() {
  // The grids let go of the mirrors, the mirrors of their sources, before
  // any of those goes.
  for (controls::TVyxGrid* grid : {fGridPositions.data(), fGridHoldings.data()})
    if (grid) grid->SetView(nullptr);
  // The mirror tables own these two views, so they are only forgotten here and must not be freed
  // like the four below.
  fGridPositionsView = fGridHoldingsView = nullptr;  // the mirror tables' own
  fPositions.reset();
  fHoldings.reset();
  for (TVyxView** view : {&fPositionsView, &fHoldingsView, &fUsTradesByBankAcc, &fUsTradesByAccount}) {
    if (*view) TVyxView::Free(*view);
    *view = nullptr;
  }
  // The accept callbacks of the source views read the filters, so the filters go after the views.
  fPositionsFilter.reset();
  fHoldingsFilter.reset();
  fBuilt = false;
}

bool TReportPreviews::Ticked(TVyxRecord* Trade) const { return fHost.TickList()->Contains(Trade); }

// The first call builds everything; later ones only refresh. No filter exists yet at that point,
// so the source views accept no row and the previews stay empty until UpdatePreviews.
void TReportPreviews::Build() {
  if (Built()) {
    Refresh();
    return;
  }
  // A table without a required column leaves no half-built previews behind.
  rtl::ScopeGuard failed([this] { Teardown(); });
  table::TVyxStore* store = fHost.Store();
  // This table and its column are optional. Without them SettlesOutsideClearing judges by the
  // settle code alone.
  fSettleCodes = store->Tables()->FindTable(L1("SETTLECODES"));
  cSettleCodeClearingType = fSettleCodes ? fSettleCodes->Columns()->Find(L1("CLEARINGTYPE")) : nullptr;
  // BuildSumViews comes last because it asks the holdings mirror whether it has an ACCOUNT column.
  // A calculation that runs before then finds null sum views, which ForTickedInRange treats as no
  // trades.
  BuildPositions();
  BuildHoldings();
  BuildSumViews();
  failed.Cancel();
  fBuilt = true;
}

void TReportPreviews::BuildPositions() {
  TVyxTable* positions = fHost.Store()->Tables()->GetTable(fHost.PositionsTableName());
  table::TVyxTableColumnList* source = positions->Columns();
  cSrcPosnGroup = source->GetName(L1("POSNGROUP"));
  cSrcPlannedPos = source->Find(L1("PLANNEDPOS"));
  cSrcSettleBal = source->Find(L1("SETTLEBAL"));
  fPositionsView = positions->SelectA(QString(), QString(), [this](TVyxView*, TVyxRecord* Row, bool& Accept) {
    // No filter means no rows, not all rows: resetting the filter and refreshing is how the
    // preview is emptied.
    Accept = fPositionsFilter && fPositionsFilter->Accept(Row);
  });
  if (connection::TIvraManager* manager = fHost.Manager())
    fPositionsView->SetInfo(manager->LoadTable(positions->Name(), nullptr, false, {}, marketdata::tltLoad, 0));

  fPositions = std::make_unique<TPositionsSynchroVyxTable>(L1("$POSITIONS$"), fPositionsView,
                                                           L1("BANKACCID,CURRCODE,MAXLIMIT"));
  // The order from here on is fixed: add the calculated columns, bind them, set the callbacks,
  // then Run, which starts the copying that uses all of them.
  TVyxTable* mirror = fPositions->Table();
  AddPreviewColumn(mirror, "BANKACCNETTO", table::dtDouble, "Net balance");
  AddPreviewColumn(mirror, "EXPECTEDPOS", table::dtDouble, "Expected planned position");
  // Exists only if the source has a settled balance to start from. Its presence also decides the
  // breach rule and the width of the panel.
  if (cSrcSettleBal) AddPreviewColumn(mirror, "EXPECTEDSETTLE", table::dtDouble, "Expected settled position");
  fPositions->BindColumns();
  fPositions->SetOnCalculate(
      [this](TSynchroVyxTable*, TVyxRecord* Source, TVyxRecord* Target) { CalculatePosition(Source, Target); });
  fPositions->SetOnChange([this](TSynchroVyxTable*) { CountPositionsBreach(); });
  fPositions->Run();

  fGridPositionsView = mirror->Select(L1("BANKACCID,CURRCODE"), QString());
  fGridPositions->SetView(fGridPositionsView);
  TitleFrom(fGridPositions, "BANKACCID", fHost.TradeColumns().ClearingBankAcc);
  HideAbsentColumns(fGridPositions, mirror);
}

void TReportPreviews::BuildHoldings() {
  TVyxTable* holdings = fHost.Store()->Tables()->GetTable(fHost.HoldingsTableName());
  // Made once and kept, since it depends on the holdings table and not on the views and mirrors
  // that Teardown drops.
  if (!hHoldings) {
    hHoldings = std::make_unique<risk::THoldingsTable>(fHost.Manager(), holdings);
    hHoldings->Bind();
  }
  table::TVyxTableColumnList* source = holdings->Columns();
  cSrcPlanned = source->Find(L1("PLANNED"));
  cSrcPlanBal = source->Find(L1("PLANBAL"));
  fHoldingsView = holdings->SelectA(QString(), QString(), [this](TVyxView*, TVyxRecord* Row, bool& Accept) {
    Accept = fHoldingsFilter && fHoldingsFilter->Accept(Row);
  });
  if (connection::TIvraManager* manager = fHost.Manager())
    fHoldingsView->SetInfo(manager->LoadTable(holdings->Name(), nullptr, false, {}, marketdata::tltLoad, 0));

  fHoldings = std::make_unique<THoldingsSynchroVyxTable>(
      L1("$HOLDINGS$"), fHoldingsView, L1("BANKACCID,ACCOUNT,DEPACCID,FIRMUSE,FIRMUSEFLAG.TEXT,SECCODE,SECCODE.TEXT,LIMITSELL"));
  TVyxTable* mirror = fHoldings->Table();
  AddPreviewColumn(mirror, "BANKACCNETTO", table::dtInt64, "Net balance");
  AddPreviewColumn(mirror, "EXPECTEDPOS", table::dtInt64, "Expected planned position");
  AddPreviewColumn(mirror, "EXPECTEDBAL", table::dtInt64, "Expected control position");
  fHoldings->BindColumns();
  fHoldings->SetOnCalculate(
      [this](TSynchroVyxTable*, TVyxRecord* Source, TVyxRecord* Target) { CalculateHolding(Source, Target); });
  fHoldings->SetOnChange([this](TSynchroVyxTable*) { CountHoldingsBreach(); });
  fHoldings->Run();

  // Both columns are needed for the account layout. With either missing, the grid is ordered and
  // labelled by depository account and firm use.
  const bool byAccount = holdings->Columns()->Find(L1("ACCOUNT")) && holdings->Columns()->Find(L1("BANKACCID"));
  QString order = byAccount ? L1("BANKACCID,ACCOUNT") : L1("DEPACCID,FIRMUSE");
  if (fHoldings->cSecCodeRef) order += L1(",SECCODE.TEXT");
  fGridHoldingsView = mirror->Select(order, QString());
  fGridHoldings->SetView(fGridHoldingsView);
  const TReportTradeColumns& trade = fHost.TradeColumns();
  if (byAccount) {
    TitleFrom(fGridHoldings, "ACCOUNT", trade.ClearingTrdAcc);
    TitleFrom(fGridHoldings, "BANKACCID", trade.ClearingBankAcc);
  } else {
    // The two account columns of the grid are reused for the other layout. They are looked up by
    // their old mapping, so each has to be found before it is changed.
    fGridHoldings->Columns()->Find(L1("BANKACCID"))->SetMapping(L1("DEPACCID"));
    controls::TVyxGridColumn* account = fGridHoldings->Columns()->Find(L1("ACCOUNT"));
    account->SetMapping(L1("FIRMUSEFLAG.TEXT"));
    account->SetWidth(50);
  }
  // Has to follow the remapping above; before it, the reused columns would be judged by their old
  // names and hidden.
  HideAbsentColumns(fGridHoldings, mirror);
}

void TReportPreviews::BuildSumViews() {
  const TReportTradeColumns& trade = fHost.TradeColumns();
  TVyxTable* trades = fHost.UsTrades();
  auto accept = [this](TVyxView*, TVyxRecord* Row, bool& Accept) { Accept = fHost.AcceptUsTrade(Row); };
  // The order columns are also the search key, so their sequence must match the key
  // CalculatePosition builds: bank account, bank, currency.
  fUsTradesByBankAcc = trades->SelectA(
      rtl::Format("%s,%s,%s", trade.ClearingBankAcc->Name(), trade.BankID->Name(), trade.CurrID->Name()), QString(),
      accept);
  // The same holds here for CalculateHolding: account and security, or depository account,
  // security and firm use. If neither branch applies the view stays null, and the net balance of
  // every holding is zero.
  if (fHoldings->cAccount) {
    fUsTradesByAccount = trades->SelectA(rtl::Format("%s,%s", trade.ClearingTrdAcc->Name(), trade.SecCode->Name()),
                                         QString(), accept);
  } else if (trades->Columns()->Find(L1("DEPACCID")) && trades->Columns()->Find(L1("FIRMUSE"))) {
    // Holdings per depository account are summed only where the trades name
    // the depository account themselves.
    fUsTradesByAccount = trades->SelectA(rtl::Format("DEPACCID,%s,FIRMUSE", trade.SecCode->Name()), QString(), accept);
  }
}

void TReportPreviews::Refresh() {
  if (!Built()) return;
  fPositionsView->Refresh();
  fHoldingsView->Refresh();
}

void TReportPreviews::RefreshSumViews() {
  // From this number of ticks on the panels are hidden, so the sums are not needed. UpdatePreviews
  // does not refresh these views itself.
  if (fHost.TickList()->Count() >= kMaxPreviewTrades) return;
  if (fUsTradesByBankAcc) fUsTradesByBankAcc->Refresh();
  if (fUsTradesByAccount) fUsTradesByAccount->Refresh();
}

// The clearing type from the SETTLECODES row decides if there is one: anything but C is outside.
// With no table, row or value the code's first letter decides, so Y1 counts as cleared and T0 as
// outside.
bool TReportPreviews::SettlesOutsideClearing(TVyxRecord* Trade) const {
  const rtl::Variant code = Trade->GetDataC(fHost.TradeColumns().SettleCode);
  if (fSettleCodes && cSettleCodeClearingType) {
    if (table::TVyxView* primary = fSettleCodes->PrimaryView()) {
      const int index = primary->Find(table::TVyxRowValues{code});
      if (index >= 0) {
        TVyxRecord* row = primary->Records()->GetItem(index);
        if (!row->GetIsNullC(cSettleCodeClearingType))
          return row->GetDataC(cSettleCodeClearingType).ToString() != u"C";
      }
    }
  }
  return !code.ToString().startsWith(u'Y');
}

// Whether two rows hold the same bytes in every order column of View: equal
// for any collation, and much cheaper to tell than a comparison.
static bool SameOrderBytes(TVyxView* View, TVyxRecord* Row, TVyxRecord* Other) {
  table::TVyxOrderColumnList* columns = View->Columns();
  for (int c = 0, n = columns->Count(); c < n; ++c) {
    TVyxColumn* column = columns->GetItem(c);
    const void *a, *b;
    int sizeA, sizeB;
    const bool hasA = Row->GetDataP(column, a, sizeA), hasB = Other->GetDataP(column, b, sizeB);
    if (hasA != hasB || sizeA != sizeB) return false;
    if (hasA && std::memcmp(a, b, size_t(sizeA)) != 0) return false;
  }
  // Getting here proves equality, but a false result does not prove a difference: a collation may
  // treat unequal bytes as equal, so callers then still have to compare the records.
  return true;
}

// Walks the ticked trades of View whose order key equals Key.
template <class Fn>
static void ForTickedInRange(TVyxView* View, const table::TVyxRowValues& Key, Fn&& Each) {
  // Depends on View being ordered by the columns of Key, which keeps the equal rows side by side.
  // Every row of that range is handed over, ticked or not, and the callbacks test the tick
  // themselves.
  if (!View) return;
  // loNearest makes the search go on to the first equal row; the range ends
  // where the order key changes, a comparison cheaper than a second search.
  const int first = View->Find(Key, table::TVyxLocateOptions{table::loNearest});
  if (first < 0) return;
  table::TVyxViewRecords* rows = View->Records();
  TVyxRecord* head = rows->GetItem(first);
  Each(head);
  for (int i = first + 1, n = rows->Count(); i < n; ++i) {
    TVyxRecord* row = rows->GetItem(i);
    // Most neighbours match byte for byte and skip the full comparison. It runs when bytes differ,
    // for instance "abc" and "ABC" under an order that ignores case, and only its verdict ends the
    // walk.
    if (!SameOrderBytes(View, row, head) && View->CompareRecords(row, head) != 0) break;
    Each(row);
  }
}

void TReportPreviews::CalculatePosition(TVyxRecord* Source, TVyxRecord* Target) {
  const QString groupText = ValueText(Source, cSrcPosnGroup);
  // Only the first character of the group is looked at; an empty text gives a null character,
  // which has no bank and no settled position.
  const QChar group = groupText.isEmpty() ? QChar() : groupText.front();
  double netto = 0, settleNetto = 0;
  TPositionsSynchroVyxTable& m = *fPositions;
  // Once the report is entered the net balance is left blank and both sums stay zero, so the
  // expected values equal the source's own.
  if (fHost.ReportEntered()) {
    Target->SetNullC(m.cNetto);
  } else {
    const QString bank = SettleBankOf(group);
    if (!bank.isEmpty()) {
      const table::TVyxRowValues key{Target->GetDataC(m.cBankAcc), bank, Target->GetDataC(m.cCurrCode)};
      ForTickedInRange(fUsTradesByBankAcc, key, [&](TVyxRecord* Trade) {
        if (!Ticked(Trade)) return;
        const double amount = fHost.SignedAmount(Trade);
        netto += amount;
        // A part of the same sum: trades settled within clearing count for the planned position
        // but not for the settled one.
        if (SettlesOutsideClearing(Trade)) settleNetto += amount;
      });
    }
    Target->SetDataC(m.cNetto, rtl::Variant(netto));
  }
  // An unknown planned position stays unknown instead of being read as zero. Otherwise only
  // outflows count: 1000 planned with a net of -300 gives 700, while a net of +300 leaves 1000.
  if (!cSrcPlannedPos || Source->GetIsNullC(cSrcPlannedPos)) Target->SetNullC(m.cExpPos);
  else Target->SetDataC(m.cExpPos, rtl::Variant(DoubleOr0(Source, cSrcPlannedPos) + std::min(netto, 0.0)));
  if (m.cExpSettle) {
    // Only group Y has an expected settled position. With a settled balance of 500 and a net of
    // -300, of which -200 settles outside clearing, it shows 300.
    if (group == u'Y')
      Target->SetDataC(m.cExpSettle, rtl::Variant(DoubleOr0(Source, cSrcSettleBal) + std::min(settleNetto, 0.0)));
    else Target->SetNullC(m.cExpSettle);
  }
}

void TReportPreviews::CalculateHolding(TVyxRecord* Source, TVyxRecord* Target) {
  THoldingsSynchroVyxTable& m = *fHoldings;
  TFixed netto = TFixed::Zero();
  if (fHost.ReportEntered()) {
    Target->SetNullC(m.cNetto);
  } else {
    // The parts follow the order of fUsTradesByAccount, which differs from the FIRMUSE, DEPACCID,
    // SECCODE order of the filter's key texts.
    const table::TVyxRowValues key =
        m.cAccount ? table::TVyxRowValues{Target->GetDataC(m.cAccount), Target->GetDataC(m.cSecCode)}
                   : table::TVyxRowValues{Target->GetDataC(m.cDepAcc), Target->GetDataC(m.cSecCode),
                                          Target->GetDataC(m.cFirmUse)};
    ForTickedInRange(fUsTradesByAccount, key, [&](TVyxRecord* Trade) {
      if (Ticked(Trade)) netto = netto + fHost.SignedQuantity(Trade);
    });
    Target->SetDataC(m.cNetto, rtl::Variant(int64_t(netto)));
  }
  // Incoming quantity is not counted on before it arrives: 100 planned with a net of -150 gives
  // -50, and with +150 it stays 100.
  const int64_t shortfall = netto < TFixed::Zero() ? int64_t(netto) : 0;
  // Source is null for placeholder rows, and then the shortfall alone is the result.
  Target->SetDataC(m.cExpPos, rtl::Variant(Int64Or0(Source, cSrcPlanned) + shortfall));
  // The control position matters only while an urgent trade is ticked; otherwise it is blank, and
  // CountHoldingsBreach ignores it as well.
  if (fHost.UrgentTicked()) Target->SetDataC(m.cExpBal, rtl::Variant(Int64Or0(Source, cSrcPlanBal) + shortfall));
  else Target->SetNullC(m.cExpBal);
}

// Text is the saved pattern, never the label's current text. The plural is chosen first, so that
// Format finds only the number left to fill in. A count of zero hides the label.
void TReportPreviews::ShowBreach(QLabel* Label, const QString& Text, int Count) {
  Label->setText(rtl::Format(foundation::Pluralize(Text, Count), Count));
  Label->setVisible(Count > 0);
}

void TReportPreviews::CountPositionsBreach() {
  TPositionsSynchroVyxTable& m = *fPositions;
  int count = 0;
  table::TVyxViewRecords* rows = fGridPositionsView ? fGridPositionsView->Records() : nullptr;
  for (int i = 0, n = rows ? rows->Count() : 0; i < n; ++i) {
    TVyxRecord* row = rows->GetItem(i);
    // A null limit means there is nothing to breach, so the row is skipped. If the mirror has no
    // limit column at all, rows are measured against zero.
    if (m.cLimit && row->GetIsNullC(m.cLimit)) continue;
    const double limit = DoubleOr0(row, m.cLimit);
    if (row->GetIsNullC(m.cExpPos) || !(DoubleOr0(row, m.cExpPos) < limit)) continue;
    // A position counts only if both expected values are below the limit, where the settled one is
    // known. With limit 0, -10 planned and +5 settled is no breach, while -10 with a blank settled
    // value is one.
    if (m.cExpSettle && !row->GetIsNullC(m.cExpSettle) && !(DoubleOr0(row, m.cExpSettle) < limit)) continue;
    ++count;
  }
  fPositionsBreachCount = count;
  ShowBreach(fPositionsBreach, fStrPositionsBreach, count);
}

void TReportPreviews::CountHoldingsBreach() {
  THoldingsSynchroVyxTable& m = *fHoldings;
  const bool urgent = fHost.UrgentTicked();
  int count = 0;
  table::TVyxViewRecords* rows = fGridHoldingsView ? fGridHoldingsView->Records() : nullptr;
  for (int i = 0, n = rows ? rows->Count() : 0; i < n; ++i) {
    TVyxRecord* row = rows->GetItem(i);
    if (m.cLimit && row->GetIsNullC(m.cLimit)) continue;
    const int64_t limit = Int64Or0(row, m.cLimit);
    const bool position = !row->GetIsNullC(m.cExpPos) && Int64Or0(row, m.cExpPos) < limit;
    const bool balance = urgent && !row->GetIsNullC(m.cExpBal) && Int64Or0(row, m.cExpBal) < limit;
    // Unlike for positions, one value below the limit is enough here.
    if (position || balance) ++count;
  }
  fHoldingsBreachCount = count;
  ShowBreach(fHoldingsBreach, fStrHoldingsBreach, count);
}

void TReportPreviews::BuildPositionsFilter() {
  const TReportTradeColumns& trade = fHost.TradeColumns();
  table::TVyxGridBookmarks* ticks = fHost.TickList();
  TVyxTable* positions = fPositionsView->Table();
  QString key, bank;
  for (int i = 0, n = ticks->Count(); i < n; ++i) {
    TVyxRecord* row = ticks->GetItem(i);
    RowKeyText(bank, row, {trade.BankID});
    const QChar group = GroupOfSettleBank(bank);
    // Trades settling at other banks have no position row to show. If all ticked trades are like
    // that, the filter is never made and the view stays empty.
    if (group.isNull()) continue;
    // Made with the first trade that needs it. The firm and group conditions apply to every row,
    // whichever way the keys are tested later.
    if (!fPositionsFilter) {
      fPositionsFilter = std::make_unique<TPositionComplexFilter>(positions);
      fPositionsFilter->AllFilters().Add(
          EqualityFilter(positions, {{"FIRMID", {fHost.FirmID()}}, {"POSNGROUP", {L1("T"), L1("Y")}}}));
    }
    // Builds the text that the filter's BuildRowKey will produce for the matching position row.
    RowKeyText(key, row, {trade.ClearingBankAcc, trade.CurrID});
    key.append(u';').append(group);
    // The key is recorded first, so a second trade on the same account and currency neither
    // repeats a filter nor uses up the threshold.
    if (fPositionsFilter->ShouldAppend(key) && fPositionsFilter->TryAppendFilter())
      fPositionsFilter->AnyFilters().Add(EqualityFilter(positions, {{"BANKACCID", {row->GetDataC(trade.ClearingBankAcc)}},
                                                                    {"CURRCODE", {row->GetDataC(trade.CurrID)}},
                                                                    {"POSNGROUP", {QString(group)}}}));
  }
}

void TReportPreviews::BuildHoldingsFilter() {
  const TReportTradeColumns& trade = fHost.TradeColumns();
  table::TVyxGridBookmarks* ticks = fHost.TickList();
  TVyxTable* holdings = fHoldingsView->Table();
  const bool byAccount = holdings->Columns()->Find(L1("ACCOUNT")) != nullptr;
  const rtl::Variant firm = fHost.FirmID();
  QString key;
  for (int i = 0, n = ticks->Count(); i < n; ++i) {
    TVyxRecord* row = ticks->GetItem(i);
    TVyxRecord* depo = nullptr;
    if (byAccount) {
      RowKeyText(key, row, {trade.ClearingTrdAcc, trade.SecCode});
    } else {
      depo = hHoldings->FindDepoAccount(firm, row->GetDataC(trade.ClearingTrdAcc));
      // Without a depository account the trade cannot be tied to a holding, neither here nor as a
      // placeholder.
      if (!depo) continue;
      RowKeyText(key, depo, {hHoldings->cTrdAccFirmUse, hHoldings->cTrdAccDepAccID});
      // The account parts come from the depository account's record and the security from the
      // trade, so the key is joined by hand.
      key.append(u';');
      AppendKeyText(key, row, trade.SecCode);
    }
    if (!fHoldingsFilter) {
      fHoldingsFilter = std::make_unique<THoldingsComplexFilter>(holdings);
      fHoldingsFilter->AllFilters().Add(EqualityFilter(holdings, {{"FIRMID", {firm}}}));
    }
    // Either the key is already covered, or the hash of keys has taken over and no single filter
    // is wanted.
    if (!fHoldingsFilter->ShouldAppend(key) || !fHoldingsFilter->TryAppendFilter()) continue;
    const rtl::Variant security = row->GetDataC(trade.SecCode);
    if (byAccount)
      fHoldingsFilter->AnyFilters().Add(EqualityFilter(
          holdings, {{"ACCOUNT", {row->GetDataC(trade.ClearingTrdAcc)}}, {"SECCODE", {security}}}));
    else
      fHoldingsFilter->AnyFilters().Add(
          EqualityFilter(holdings, {{"FIRMUSE", {depo->GetDataC(hHoldings->cTrdAccFirmUse)}},
                                    {"DEPACCID", {depo->GetDataC(hHoldings->cTrdAccDepAccID)}},
                                    {"SECCODE", {security}}}));
  }
}

// Gives ticked trades whose holding is not in the mirror a row of their own, so that selling
// something not held shows up as a shortfall. Runs after the holdings view is refreshed, since it
// searches the mirror for what is already there.
void TReportPreviews::AddPlaceholderHoldings() {
  const TReportTradeColumns& trade = fHost.TradeColumns();
  table::TVyxGridBookmarks* ticks = fHost.TickList();
  THoldingsSynchroVyxTable& m = *fHoldings;
  TVyxTable* mirror = m.Table();
  TVyxTable* holdings = fHoldingsView->Table();
  const bool hasAccount = holdings->Columns()->Find(L1("ACCOUNT")) != nullptr;
  const bool hasBankAcc = holdings->Columns()->Find(L1("BANKACCID")) != nullptr;
  TVyxColumn* tradeSecText = fHost.UsTrades()->Columns()->Find(trade.SecCode->Name() + L1(".TEXT"));
  const rtl::Variant firm = fHost.FirmID();
  // Trades of one account and security meet one holding: it is looked for
  // (and made) once.
  QSet<QString> seen;
  seen.reserve(ticks->Count());
  QString key;
  mirror->FreezeControls();
  {
    // Unlocks the controls on every way out, exceptions included. The inner block ends the freeze
    // before the breaches are counted from the grid's view.
    rtl::ScopeGuard unlock([mirror] { mirror->UnlockControls(); });
    for (int i = 0, n = ticks->Count(); i < n; ++i) {
      TVyxRecord* row = ticks->GetItem(i);
      RowKeyText(key, row, {trade.ClearingTrdAcc, trade.SecCode});
      if (seen.contains(key)) continue;
      seen.insert(key);
      const rtl::Variant security = row->GetDataC(trade.SecCode);
      const rtl::Variant account = row->GetDataC(trade.ClearingTrdAcc);
      TVyxRecord* depo = nullptr;
      // Also looks up the depository account and returns it in depo, which the code below uses to
      // identify the new row.
      if (hHoldings->Find(mirror, firm, security, account, depo)) continue;
      // Without an ACCOUNT column the row is identified by the depository account, so with none
      // found there is nothing to fill in.
      if (!hasAccount && !depo) continue;
      table::VyxPtr<TVyxRecord> placeholder(mirror->NewRow(true));
      TVyxRecord* p = placeholder.get();
      p->SetDataC(m.cFirmID, firm);
      p->SetDataC(m.cSecCode, security);
      // The security's code stands in for its text where the trades have no text column, so the
      // cell is not left blank.
      if (m.cSecCodeRef) p->SetDataC(m.cSecCodeRef, tradeSecText ? row->GetDataC(tradeSecText) : security);
      if (hasAccount) {
        p->SetDataC(m.cAccount, account);
      } else {
        p->SetDataC(m.cDepAcc, depo->GetDataC(hHoldings->cTrdAccDepAccID));
        p->SetDataC(m.cFirmUse, depo->GetDataC(hHoldings->cTrdAccFirmUse));
        if (m.cFirmUseRef && hHoldings->cTrdAccFirmUseRef)
          p->SetDataC(m.cFirmUseRef, depo->GetDataC(hHoldings->cTrdAccFirmUseRef));
      }
      if (hasBankAcc && m.cBankAcc) p->SetDataC(m.cBankAcc, row->GetDataC(trade.ClearingBankAcc));
      // Zero and not null, because CountHoldingsBreach skips rows without a limit: an expected
      // -500 is below 0 and gets counted.
      if (m.cLimit) p->SetDataC(m.cLimit, rtl::Variant(int64_t(0)));
      // The smart pointer owns the row until every field is set, then gives it up, and
      // AddPlaceholder takes over.
      m.AddPlaceholder(placeholder.release());
    }
  }
  // Counts again with the placeholders included.
  CountHoldingsBreach();
}

// Call after the ticks change. Does nothing before Build or while the host is running a packet.
void TReportPreviews::UpdatePreviews() {
  if (!Built() || fHost.PacketRunning()) return;
  fHost.BeginBusy();
  rtl::ScopeGuard busy([this] { fHost.EndBusy(); });
  // The maximum itself is already too many: with exactly kMaxPreviewTrades ticks the notice
  // replaces both grids.
  const bool few = fHost.TickList()->Count() < kMaxPreviewTrades;
  fPnPositions->setVisible(few);
  fPnHoldings->setVisible(few);
  fAddonsText->setVisible(!few);
  // The old filters describe the old ticks. They go even when there are too many trades, and the
  // refreshes below then empty both views.
  fPositionsFilter.reset();
  fHoldingsFilter.reset();
  if (few) {
    BuildPositionsFilter();
    BuildHoldingsFilter();
  }
  fPositionsView->Refresh();
  fHoldingsView->Refresh();
  if (few) AddPlaceholderHoldings();
}

void TReportPreviews::gridPositionsFormatCell(controls::TCustomDrunGrid* Sender, controls::TDrunCanvas& Canvas,
                                              controls::TRect&, controls::TPoint Cell, controls::TZarelDrawStates) {
  auto* grid = dynamic_cast<controls::TCustomVyxGrid*>(Sender);
  if (!grid || Cell.Y < 0) return;
  TVyxRecord* row = grid->RecordAt(Cell.Y);
  auto* column = dynamic_cast<controls::TVyxGridColumn*>(grid->ColumnByCell(Cell.X));
  TVyxColumn* field = column ? column->Binding() : nullptr;
  // A negative net balance only says that more goes out than comes in, so it is not coloured as a
  // shortfall.
  if (!row || !field || field->Name() == u"BANKACCNETTO") return;
  const table::TVyxDataType type = field->DataType();
  // The first test relies on the integer types lying between dtShort and dtUInt64 in the
  // enumeration.
  const bool numeric = (type >= table::dtShort && type <= table::dtUInt64) || type == table::dtDouble ||
                       type == table::dtCurrency || type == table::dtFixed;
  if (!numeric || row->GetIsNullC(field)) return;
  // Colours anything below zero without regard to the row's limit, so a row can count as a breach
  // and have no coloured cell.
  if (row->GetDataC(field).ToDouble() < 0) Canvas.StrokeColor = kShortfallColor;
}

void TReportPreviews::AdjustPanelWidths() {
  const int e = fPositions && fPositions->cExpSettle ? 1 : 0;
  // The positions panel gets 4 of 10 parts, or 5 of 11 with the extra settled column: at a width
  // of 1100 that is 440 or 500. The holdings panel stretches over the rest.
  fPnPositions->setFixedWidth(qRound(double(4 + e) * fAddons->width()) / (10 + e));
  // The grids fitted their columns once, to the width they had before the
  // dialog was shown; they fit them again to the panels' new widths.
  if (QLayout* layout = fAddons->layout()) layout->activate();
  for (controls::TVyxGrid* grid : {fGridPositions.data(), fGridHoldings.data()}) {
    controls::TDrunGridOptions options = grid->Options();
    // The option is written once without and once with the flag, so that the grid sees it being
    // switched on again; the panel widths have to be settled before that.
    options.Exclude(controls::dgoFitWidth);
    grid->SetOptions(options);
    options.Include(controls::dgoFitWidth);
    grid->SetOptions(options);
  }
}

}  // namespace admin
