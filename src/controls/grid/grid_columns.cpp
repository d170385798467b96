/*
 * Keeps the settings of the data grid's colours, header and columns, and passes changes on to the
 * grid and its model. A column works in two states: bound, with a model column that holds its live
 * width and header text, or unbound, with its own fields alone. The collection's Notify switches
 * between them through Bind and Unbind. Column setters write their own field first, then the model
 * column if there is one, and those that affect layout or painting then tell the grid. Captions,
 * hints and alignment each pair an explicit value with a default that applies while the explicit
 * one is unset.
 */
#include "controls/grid/grid_columns.h"

#include "controls/grid/data_grid.h"
#include "rtl/exceptions.h"

#include <QMenu>
#include <algorithm>
#include <cmath>

namespace controls {

// ---- TDrunGridColors ----------------------------------------------------------

namespace {
// The two tables differ only in slot 2. A new colour set holds 0xFFFFFFFF there while IsStored
// compares with 0xFF000000, so an untouched set reports that slot as stored and the other four as
// not.
constexpr TAlphaColor kInitialColors[5] = {0xFFD3D3D3, 0xFF5DA9F2, 0xFFFFFFFF, 0xFFAAD5FF, 0xFF000000};
constexpr TAlphaColor kStreamedColors[5] = {0xFFD3D3D3, 0xFF5DA9F2, 0xFF000000, 0xFFAAD5FF, 0xFF000000};
}  // namespace

// Slots 5 to 7 have no initial colour and stay 0 from the array's own initialiser.
TDrunGridColors::TDrunGridColors(TCustomDrunGrid* Grid) : fGrid(Grid) {
  for (int i = 0; i < 5; ++i) fColors[i] = kInitialColors[i];
}

// Index is not checked here; IsStored tests Index < 5 before it calls.
TAlphaColor TDrunGridColors::StreamedDefault(int Index) { return kStreamedColors[Index]; }

void TDrunGridColors::Assign(const rtl::TPersistent* Source) {
  if (const auto* other = dynamic_cast<const TDrunGridColors*>(Source)) {
    // Copies all eight slots but not the grid pointer, so the target stays with its own grid.
    fColors = other->fColors;
    return;
  }
  rtl::TPersistent::Assign(Source);
}

// ---- TDrunGridCombo -----------------------------------------------------------

void TDrunGridCombo::SetImage(const QPixmap& Value) {
  fImage = Value;
  if (fGrid) fGrid->Invalidate();
}

void TDrunGridCombo::SetStyle(TComboButtonStyle Value) {
  fStyle = Value;
  if (fGrid) fGrid->Invalidate();
}

void TDrunGridCombo::DrawImage(TDrunCanvas& Canvas, const TRect& Rect) const {
  if (!HasImage()) return;
  QPainter& p = Canvas.Painter();
  const double old = p.opacity();
  // Replaces the painter's opacity instead of multiplying it, so a half-transparent frame still
  // gets a solid image; the old value is put back for the drawing that follows.
  p.setOpacity(1.0);
  p.drawPixmap(ToQRect(Rect), fImage, fImage.rect());
  p.setOpacity(old);
}

void TDrunGridCombo::Assign(const rtl::TPersistent* Source) {
  if (const auto* other = dynamic_cast<const TDrunGridCombo*>(Source)) {
    // The fields are copied directly, not through the setters, so the grid is invalidated once
    // instead of twice.
    fImage = other->fImage;
    fStyle = other->fStyle;
    if (fGrid) fGrid->Invalidate();
    return;
  }
  rtl::TPersistent::Assign(Source);
}

// ---- TDrunGridHeader ----------------------------------------------------------

TDrunGridHeader::TDrunGridHeader(TCustomDrunGrid* Grid) : fGrid(Grid), fCombo(Grid) {}

TDrunGridHeader::~TDrunGridHeader() = default;

void TDrunGridHeader::SetOptions(TDrunHeaderOptions Value) {
  if (Value == fOptions) return;
  const TDrunHeaderOptions old = fOptions;
  // Stored before the grid is told, so code that reads Options() during HeaderOptionsChanged sees
  // the new set; the old one travels as an argument.
  fOptions = Value;
  if (fGrid) fGrid->HeaderOptionsChanged(old, Value);
}

void TDrunGridHeader::SetPopupMenu(QMenu* Value) {
  fPopupMenu = Value;
  if (fGrid) fGrid->Model()->SetHeaderPopupMenu(Value);
}

void TDrunGridHeader::Assign(const rtl::TPersistent* Source) {
  if (const auto* other = dynamic_cast<const TDrunGridHeader*>(Source)) {
    fColor = other->fColor;
    fFont = other->fFont;
    // Options and menu go through their setters because the grid and the model must hear of them;
    // colour and font are plain fields here.
    SetOptions(other->fOptions);
    SetPopupMenu(other->fPopupMenu);
    return;
  }
  rtl::TPersistent::Assign(Source);
}

// ---- TDrunGridColumn ----------------------------------------------------------

TDrunGridColumn::TDrunGridColumn() = default;

TDrunGridColumn::~TDrunGridColumn() {
  // Leave the collection (and the model) while this object is still whole.
  SetCollection(nullptr);
}

TCustomDrunGrid* TDrunGridColumn::Grid() const {
  auto* columns = dynamic_cast<TDrunGridColumns*>(Collection());
  VYX_ASSERT(columns != nullptr, "A grid column belongs to no column collection");
  return columns->Grid();
}

void TDrunGridColumn::Bind(TCustomDrunGrid* Grid) {
  // Binding again to the same grid keeps the existing model column, and with it the current width.
  if (fBoundGrid == Grid) return;
  Unbind();
  fBoundGrid = Grid;
  if (!Grid) return;
  fModelColumn.reset();
  // The model keeps a plain pointer; the column owns its model column.
  TDrunGridModelColumn* created = Grid->Model()->AddColumn(this, Index());
  fModelColumn.reset(created);
  fModelColumn->Visible = fOptions.Contains(dcoVisible);
  fModelColumn->ReadOnly = fOptions.Contains(dcoReadOnly);
  fModelColumn->HeaderVertAlign = TTextAlign::Leading;
  fModelColumn->HeaderWordWrap = Grid->Header()->Options().Contains(dhoWordWrap);
  ApplyHeaderText();
  fModelColumn->Hint = ActualHint();
}

void TDrunGridColumn::Unbind() {
  // The model must drop its plain pointer before the reset below destroys the object. A second
  // call finds nothing bound and does nothing.
  if (fBoundGrid && fModelColumn) fBoundGrid->Model()->RemoveColumn(fModelColumn.get());
  fModelColumn.reset();
  fBoundGrid = nullptr;
}

void TDrunGridColumn::ApplyHeaderText() {
  if (!fModelColumn) return;
  fModelColumn->HeaderText = ActualCaption();
  fModelColumn->HeaderHorzAlign = ActualAlign();
}

void TDrunGridColumn::SetAlignment(TColumnAlignment Value) {
  if (fAlignment == Value) return;
  fAlignment = Value;
  ApplyHeaderText();
  Changed(false);
}

void TDrunGridColumn::SetCaption(const QString& Value) {
  if (Value == fCaption) return;
  // A caption equal to the default is stored as empty, so the column keeps following the default.
  // With default "Name", setting "Name" stores "", and a later default of "Title" shows "Title".
  // An empty caption therefore cannot blank the header while a default exists.
  fCaption = Value == fDefaultCaption ? QString() : Value;
  ApplyHeaderText();
  Changed(false);
}

void TDrunGridColumn::SetHint(const QString& Value) {
  if (Value == fHint) return;
  fHint = Value == fDefaultHint ? QString() : Value;
  if (fModelColumn) fModelColumn->Hint = ActualHint();
}

void TDrunGridColumn::SetIndex(int Value) {
  // A bound column leaves the move to the grid, which gets the model column and the target index;
  // only an unbound one changes its place in the collection directly.
  if (fBoundGrid && fModelColumn)
    fBoundGrid->ModelColumnMoved(fModelColumn.get(), Value);
  else
    TCollectionItem::SetIndex(Value);
}

void TDrunGridColumn::SetMinWidth(int Value) {
  // The lower limit of 10 is applied first and the maximum last, so the maximum wins: with a
  // maximum of 30, a value of 3 gives 10 and a value of 50 gives 30.
  const int v = std::min(std::max(Value, 10), fMaxWidth);
  if (v == fMinWidth) return;
  fMinWidth = v;
  const int w = Width();
  // A width of 0 means the model has none yet, and it stays that way.
  if (w > 0 && w < fMinWidth) SetWidth(fMinWidth);
}

void TDrunGridColumn::SetMaxWidth(int Value) {
  fMaxWidth = Value;
  if (fMaxWidth < fMinWidth) {
    fMaxWidth = fMinWidth;
    const int w = Width();
    if (w > 0 && w < fMaxWidth) SetWidth(fMaxWidth);
  }
}

void TDrunGridColumn::SetOptions(TDrunColumnOptions Value) {
  if (Value == fOptions) return;
  // Compared before fOptions is overwritten; afterwards the old visibility would be lost.
  const bool visibilityChanged = Value.Contains(dcoVisible) != fOptions.Contains(dcoVisible);
  fOptions = Value;
  if (fModelColumn) {
    fModelColumn->Visible = Value.Contains(dcoVisible);
    fModelColumn->ReadOnly = Value.Contains(dcoReadOnly);
  }
  // A column that appears or goes changes every extent after it; it is no user's sizing.
  if (visibilityChanged && fBoundGrid) fBoundGrid->Relayout();
  Changed(false);
}

int TDrunGridColumn::Width() const { return fModelColumn ? static_cast<int>(std::lround(fModelColumn->Width)) : 0; }

void TDrunGridColumn::SetWidth(int Value) {
  if (Width() == Value) return;
  // Keeps the request as given, while the model gets the bounded value: with a maximum of 300,
  // asking for 5000 stores 5000 and shows 300. Below 1 the model takes the default width. Without
  // a model column only the request is recorded.
  fStoredWidth = Value;
  if (fModelColumn)
    fModelColumn->Width = Value < 1 ? fDefaultWidth : std::min(std::max(Value, fMinWidth), fMaxWidth);
  if (fBoundGrid) fBoundGrid->ColumnWidthChanged(this);
}

void TDrunGridColumn::SetDefaultAlignment(TAlignment Value) {
  fDefaultAlignment = Value;
  ApplyHeaderText();
}

void TDrunGridColumn::SetDefaultCaption(const QString& Value) {
  fDefaultCaption = Value;
  ApplyHeaderText();
  if (fBoundGrid) fBoundGrid->InvalidateRow(-1);
}

void TDrunGridColumn::SetDefaultHint(const QString& Value) {
  fDefaultHint = Value;
  if (fModelColumn) fModelColumn->Hint = ActualHint();
}

TAlignment TDrunGridColumn::ActualAlignment() const {
  // The header option overrules even an explicit alignment of the column, but only while the
  // column is bound.
  if (fBoundGrid && fBoundGrid->Header()->Options().Contains(dhoAlwaysLeft)) return taLeftJustify;
  switch (fAlignment) {
    case caLeft: return taLeftJustify;
    case caRight: return taRightJustify;
    case caCenter: return taCenter;
    case caDefault: break;
  }
  return fDefaultAlignment;
}

TTextAlign TDrunGridColumn::ActualAlign() const {
  switch (ActualAlignment()) {
    case taLeftJustify: return TTextAlign::Leading;
    case taRightJustify: return TTextAlign::Trailing;
    case taCenter: return TTextAlign::Center;
  }
  return TTextAlign::Leading;
}

TAlphaColor TDrunGridColumn::ActualColor() const { return fBoundGrid ? fBoundGrid->Color() : 0xFFFFFFFF; }

int TDrunGridColumn::ActualWidth() const {
  if (!fOptions.Contains(dcoVisible)) return 0;
  const int w = Width();
  return w < 1 ? fDefaultWidth : w;
}

bool TDrunGridColumn::CustomWidth() const {
  const int w = Width();
  // Compares values, not origin: a width set by hand to exactly the default does not count as
  // custom.
  return w > 0 && w != fDefaultWidth;
}

int TDrunGridColumn::GetDefaultWidth() const {
  return fBoundGrid ? fBoundGrid->DefaultColumnWidth() : TCustomDrunGrid::kDefaultColumnWidth;
}

void TDrunGridColumn::Assign(const rtl::TPersistent* Source) {
  if (const auto* other = dynamic_cast<const TDrunGridColumn*>(Source)) {
    SetAlignment(other->fAlignment);
    SetCaption(other->fCaption);
    SetHint(other->fHint);
    // The maximum goes first because SetMinWidth limits its value to the current maximum: copying
    // bounds 200 to 300 onto a column with maximum 100 would otherwise cut the minimum to 100.
    SetMaxWidth(other->fMaxWidth);
    SetMinWidth(other->fMinWidth);
    SetOptions(other->fOptions);
    fTag = other->fTag;
    // Comes after the bounds so that the new ones limit it, and passes on the source's request,
    // not its bounded width.
    SetWidth(other->fStoredWidth);
    return;
  }
  rtl::TCollectionItem::Assign(Source);
}

QString TDrunGridColumn::GetDisplayName() const {
  const QString caption = ActualCaption();
  return caption.isEmpty() ? rtl::TCollectionItem::GetDisplayName() : caption;
}

// ---- TDrunGridColumns ---------------------------------------------------------

TDrunGridColumns::TDrunGridColumns(TCustomDrunGrid* Grid, ItemFactory Factory)
    : rtl::TOwnedCollection(nullptr, std::move(Factory)), fGrid(Grid) {}

TDrunGridColumns::~TDrunGridColumns() {
  // The items unbind from the model while the grid is still whole.
  DestroyItems();
}

void TDrunGridColumns::Notify(rtl::TCollectionItem* Item, rtl::TCollectionNotification Action) {
  auto* column = static_cast<TDrunGridColumn*>(Item);
  // Any action other than cnAdded unbinds the column.
  if (Action == rtl::cnAdded)
    column->Bind(fGrid);
  else
    column->Unbind();
  rtl::TOwnedCollection::Notify(Item, Action);
}

void TDrunGridColumns::Update(rtl::TCollectionItem* Item) {
  // A null Item stands for the whole collection. With no rows, the header items are rebuilt before
  // the grid and then OnUpdate hear of the change.
  if (Item == nullptr && fGrid && fGrid->RowCount() == 0 && fGrid->Presentation())
    fGrid->Presentation()->RebuildHeaderItems();
  if (fGrid) fGrid->ColumnsUpdated(static_cast<TDrunGridColumn*>(Item));
  if (OnUpdate) OnUpdate(static_cast<TDrunGridColumn*>(Item));
}

}  // namespace controls
