// The option sets, states and small records of the data grid: grid, header and
// column options, the model's flavours and toolkit options, selection modes,
// draw states and the draw info that the painter receives.
// Shared by the grid, its painter and its owners; no behaviour lives here.
#pragma once

#include "controls/tree/tree_types.h"
#include "foundation/style/color_text.h"

#include <cstdint>

namespace controls {

class TCustomDrunGrid;
class TDrunCanvas;

using foundation::TAlphaColor;

enum TDrunGridOption : uint8_t {
  dgoIndicator,
  dgoColLines,
  dgoRowLines,
  dgoVarHeight,
  dgoHideFocus,
  dgoHideSort,
  dgoSearchable,
  dgoCheckboxes,
  dgoFitWidth,
  dgoRowHilight,
  dgoKeepOnLast,
  dgoMultiSelect,
  dgoDragOutHide,
  dgoColRibbon,
  dgoDragRows,
  dgoWantChars,
  dgoGraySpace,
  dgoHoverRedrawCell,
  dgoHoverRedrawRow,
  dgoLastOnTop,
};
using TDrunGridOptions = TVTSet<TDrunGridOption, uint32_t>;
// 4119: indicator, column and row lines, hidden focus, drag-out hide.
inline constexpr TDrunGridOptions kDefaultDrunGridOptions = TDrunGridOptions::FromBits(4119);

// The grid options as the model sees them, member for member.
enum class TDrunGridFlavor : uint8_t {
  Indicator,
  ColLines,
  RowLines,
  VarHeight,
  HideFocus,
  HideSort,
  Searchable,
  Checkboxes,
  FitWidth,
  RowHilight,
  KeepOnLast,
  MultiSelect,
  DragOutHide,
  ColRibbon,
  DragRows,
  WantChars,
  GraySpace,
  HoverRedrawCell,
  HoverRedrawRow,
  LastOnTop,
};
using TDrunGridFlavors = TVTSet<TDrunGridFlavor, uint32_t>;
inline constexpr TDrunGridFlavors kDefaultDrunGridFlavors{TDrunGridFlavor::Indicator, TDrunGridFlavor::DragOutHide};

// The options of the grid control underneath (header, lines, selection look).
enum class TGridOption : uint8_t {
  ColumnResize,
  ColumnMove,
  Header,
  ColLines,
  RowLines,
  AlwaysShowSelection,
  HeaderClick,
  RowSelect,
};
using TGridOptions = TVTSet<TGridOption, uint16_t>;

enum TDrunHeaderOption : uint8_t { dhoVisible, dhoWordWrap, dhoTinySize, dhoCombobox, dhoAlwaysLeft };
using TDrunHeaderOptions = TVTSet<TDrunHeaderOption, uint8_t>;

enum TDrunColumnOption : uint8_t {
  dcoVisible,
  dcoResizable,
  dcoClickable,
  dcoDraggable,
  dcoMultiLine,
  dcoFixed,
  dcoReadOnly,
};
using TDrunColumnOptions = TVTSet<TDrunColumnOption, uint8_t>;
inline constexpr TDrunColumnOptions kDefaultDrunColumnOptions{dcoVisible, dcoResizable, dcoClickable, dcoDraggable};

enum TColumnAlignment : uint8_t { caLeft, caRight, caCenter, caDefault };
enum class TTextAlign : uint8_t { Center, Leading, Trailing };
enum TComboButtonStyle : uint8_t { cbsCombo, cbsImage };

enum TSelectionMode : uint8_t { smAnchor, smAppend, smClear, smToggle, smSelect };
using TSelectionModes = TVTSet<TSelectionMode, uint8_t>;

enum TZarelDrawState : uint8_t {
  vyxDisable,
  vyxHotOver,
  vyxFocused,
  vyxCurrent,
  vyxPressed,
  vyxRowOver,
  vyxSkipRendering,
};
using TZarelDrawStates = TVTSet<TZarelDrawState, uint8_t>;

enum TZarelDrawPlace : uint8_t { zdpSpace, zdpGripper, zdpIndex };
enum TZarelGroupHeaderPart : uint8_t { zgpIndicator, zgpFixedCells, zgpGridCells };

// One part of the grid to draw. Index is (display column, row); column -1 is
// the indicator column and row -1 the header.
struct TZarelDrawInfo {
  TCustomDrunGrid* Target = nullptr;
  TDrunCanvas* Canvas = nullptr;
  TZarelDrawPlace Place = zdpIndex;
  TPoint Index;
  TZarelDrawStates States;
};

// A cell that addresses nothing (no press, no hit).
inline constexpr TPoint kNoCell{-2, -2};

}  // namespace controls
