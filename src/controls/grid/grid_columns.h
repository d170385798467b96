// The data grid's persistent settings: its colour set, the header with its
// combo-button settings, and the column collection whose items pair one to
// one with the model's columns (width bounds, captions, hints, options).
// Owned by the grid; user-interface thread only.
#pragma once

#include "controls/grid/grid_types.h"
#include "rtl/collection.h"

#include <QFont>
#include <QPixmap>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>
#include <memory>


namespace controls {

class TDrunCanvas;
class TDrunGridModel;
class TDrunGridModelColumn;
class TDrunGridColumns;
class TDrunGridColumn;

// Eight colour slots, the first five named. Setting one repaints nothing:
// owners that change colours call the grid's Invalidate.
class TDrunGridColors : public rtl::TPersistent {
public:
  static constexpr int kSlotCount = 8;
  explicit TDrunGridColors(TCustomDrunGrid* Grid);

  TAlphaColor GetColor(int Index) const { return fColors[Index]; }
  void SetColor(int Index, TAlphaColor Value) { fColors[Index] = Value; }
  // The value a stored grid leaves out for slot Index (0..4).
  static TAlphaColor StreamedDefault(int Index);
  bool IsStored(int Index) const { return Index < 5 && fColors[Index] != StreamedDefault(Index); }

  TAlphaColor FixedCellBack() const { return fColors[0]; }
  void SetFixedCellBack(TAlphaColor V) { fColors[0] = V; }
  TAlphaColor FocusCellBack() const { return fColors[1]; }
  void SetFocusCellBack(TAlphaColor V) { fColors[1] = V; }
  TAlphaColor FocusCellText() const { return fColors[2]; }
  void SetFocusCellText(TAlphaColor V) { fColors[2] = V; }
  TAlphaColor SelectionBack() const { return fColors[3]; }
  void SetSelectionBack(TAlphaColor V) { fColors[3] = V; }
  TAlphaColor SelectionText() const { return fColors[4]; }
  void SetSelectionText(TAlphaColor V) { fColors[4] = V; }

  void Assign(const rtl::TPersistent* Source) override;
  TCustomDrunGrid* Grid() const { return fGrid; }

private:
  TCustomDrunGrid* fGrid;
  std::array<TAlphaColor, kSlotCount> fColors{};
};

// The combo button of the header cells.
class TDrunGridCombo : public rtl::TPersistent {
public:
  explicit TDrunGridCombo(TCustomDrunGrid* Grid) : fGrid(Grid) {}

  const QPixmap& Image() const { return fImage; }
  void SetImage(const QPixmap& Value);
  TComboButtonStyle Style() const { return fStyle; }
  void SetStyle(TComboButtonStyle Value);
  bool HasImage() const { return !fImage.isNull() && fImage.width() > 0 && fImage.height() > 0; }
  // The whole image stretched into Rect, fully opaque.
  void DrawImage(TDrunCanvas& Canvas, const TRect& Rect) const;

  void Assign(const rtl::TPersistent* Source) override;

private:
  TCustomDrunGrid* fGrid;
  QPixmap fImage;
  TComboButtonStyle fStyle = cbsCombo;
};

class TDrunGridHeader : public rtl::TPersistent {
public:
  explicit TDrunGridHeader(TCustomDrunGrid* Grid);
  ~TDrunGridHeader() override;

  TAlphaColor Color() const { return fColor; }
  void SetColor(TAlphaColor Value) { fColor = Value; }
  TDrunGridCombo* Combo() { return &fCombo; }
  const TDrunGridCombo* Combo() const { return &fCombo; }
  void SetCombo(const TDrunGridCombo* Value) { fCombo.Assign(Value); }
  const QFont& Font() const { return fFont; }
  void SetFont(const QFont& Value) { fFont = Value; }
  TDrunHeaderOptions Options() const { return fOptions; }
  void SetOptions(TDrunHeaderOptions Value);
  QMenu* PopupMenu() const { return fPopupMenu; }
  void SetPopupMenu(QMenu* Value);

  // Copies colour, font, options and popup menu; not the combo settings.
  void Assign(const rtl::TPersistent* Source) override;

private:
  TCustomDrunGrid* fGrid;
  TAlphaColor fColor = 0xFFD3D3D3;
  TDrunGridCombo fCombo;
  QFont fFont;
  TDrunHeaderOptions fOptions{dhoVisible};
  QPointer<QMenu> fPopupMenu;
};

// The model's side of a column: its width (fractional, as the model keeps it),
// visibility, read-only flag and header text settings.
class TDrunGridModelColumn {
public:
  virtual ~TDrunGridModelColumn() = default;

  double Width = 0;
  bool Visible = true;
  bool ReadOnly = false;
  bool Stored = false;
  QString HeaderText;
  QString Hint;
  TTextAlign HeaderHorzAlign = TTextAlign::Leading;
  TTextAlign HeaderVertAlign = TTextAlign::Leading;
  bool HeaderWordWrap = false;
  // The height given to the column's header item; 0 leaves it to the header's
  // measure. The header row is as high as its highest item.
  int HeaderItemHeight = 0;
  // The header item shows the column's hint.
  bool HeaderShowHint = true;
  // Padding left, top, right, bottom.
  std::array<int, 4> Padding{2, 1, 2, 1};

  TDrunGridColumn* GridColumn() const { return fGridColumn; }
  int Index() const { return fIndex; }

private:
  friend class TDrunGridModel;
  TDrunGridColumn* fGridColumn = nullptr;
  int fIndex = -1;
};

class TDrunGridColumn : public rtl::TCollectionItem {
public:
  TDrunGridColumn();
  ~TDrunGridColumn() override;

  // The grid of the owning collection; an assertion failure without one.
  TCustomDrunGrid* Grid() const;
  TDrunGridModelColumn* GridModelColumn() const { return fModelColumn.get(); }

  TColumnAlignment Alignment() const { return fAlignment; }
  void SetAlignment(TColumnAlignment Value);
  QString Caption() const { return fCaption; }
  void SetCaption(const QString& Value);
  QString Hint() const { return fHint; }
  void SetHint(const QString& Value);
  void SetIndex(int Value);
  int MinWidth() const { return fMinWidth; }
  void SetMinWidth(int Value);
  int MaxWidth() const { return fMaxWidth; }
  void SetMaxWidth(int Value);
  TDrunColumnOptions Options() const { return fOptions; }
  void SetOptions(TDrunColumnOptions Value);
  int64_t Tag() const { return fTag; }
  void SetTag(int64_t Value) { fTag = Value; }
  // The model column's width, rounded.
  int Width() const;
  void SetWidth(int Value);

  TAlignment DefaultAlignment() const { return fDefaultAlignment; }
  void SetDefaultAlignment(TAlignment Value);
  QString DefaultCaption() const { return fDefaultCaption; }
  void SetDefaultCaption(const QString& Value);
  QString DefaultHint() const { return fDefaultHint; }
  void SetDefaultHint(const QString& Value);
  int DefaultWidth() const { return fDefaultWidth; }
  void SetDefaultWidth(int Value) { fDefaultWidth = Value; }
  int StoredWidth() const { return fStoredWidth; }

  TAlignment ActualAlignment() const;
  TTextAlign ActualAlign() const;
  QString ActualCaption() const { return fCaption.isEmpty() ? fDefaultCaption : fCaption; }
  QString ActualHint() const { return fHint.isEmpty() ? fDefaultHint : fHint; }
  TAlphaColor ActualColor() const;
  // 0 for a hidden column; the default width while the model has none.
  int ActualWidth() const;
  bool CustomWidth() const;
  void ResetWidth() { fStoredWidth = 0; }
  bool Visible() const { return fOptions.Contains(dcoVisible); }

  // 0 unsorted, n ascending at sort position n, -n descending.
  virtual int GetSortMode() const { return 0; }
  virtual int GetDefaultWidth() const;
  // The width that fits the content, measuring at most MaxMeasuringTime ms.
  virtual int OptimalWidth(unsigned MaxMeasuringTime) { return fDefaultWidth; }

  void Assign(const rtl::TPersistent* Source) override;

protected:
  QString GetDisplayName() const override;

private:
  friend class TDrunGridColumns;
  friend class TDrunGridModel;
  // Pairs this column with a new model column of Grid's model.
  void Bind(TCustomDrunGrid* Grid);
  void Unbind();
  void ApplyHeaderText();

  std::unique_ptr<TDrunGridModelColumn> fModelColumn;
  TCustomDrunGrid* fBoundGrid = nullptr;
  TColumnAlignment fAlignment = caDefault;
  QString fCaption;
  QString fHint;
  int fMinWidth = 10;
  int fMaxWidth = 10000;
  TDrunColumnOptions fOptions = kDefaultDrunColumnOptions;
  int64_t fTag = 0;
  TAlignment fDefaultAlignment = taLeftJustify;
  QString fDefaultCaption;
  QString fDefaultHint;
  int fDefaultWidth = 64;
  int fStoredWidth = 0;
};

// Owned by the grid; its items are of the class the grid names.
class TDrunGridColumns : public rtl::TOwnedCollection {
public:
  TDrunGridColumns(TCustomDrunGrid* Grid, ItemFactory Factory);
  ~TDrunGridColumns() override;

  TDrunGridColumn* Add() { return static_cast<TDrunGridColumn*>(rtl::TOwnedCollection::Add()); }
  TDrunGridColumn* Items(int Index) const { return static_cast<TDrunGridColumn*>(rtl::TCollection::Items(Index)); }
  TCustomDrunGrid* Grid() const { return fGrid; }

  // Raised after every change: the changed column, or nullptr for the whole collection.
  std::function<void(TDrunGridColumn* Item)> OnUpdate;

protected:
  void Update(rtl::TCollectionItem* Item) override;
  void Notify(rtl::TCollectionItem* Item, rtl::TCollectionNotification Action) override;

private:
  TCustomDrunGrid* fGrid;
};

}  // namespace controls
