// The four option sets of the tree model (paint, auto, selection, misc) with
// the setters that tell the view, and the scroll bar settings. The tree creates
// one of each and owns them; the tree grid reads and writes them.
#pragma once

#include "controls/tree/tree_types.h"
#include "rtl/collection.h"

#include <cstdint>

namespace controls {

class TBaseVirtualTree;

enum TVTPaintOption : uint8_t {
  toHideFocusRect,
  toHideSelection,
  toHotTrack,
  toPopupMode,
  toShowBackground,
  toShowButtons,
  toShowDropmark,
  toShowHorzGridLines,
  toShowRoot,
  toShowTreeLines,
  toShowVertGridLines,
  toThemeAware,
  toUseBlendedImages,
  toGhostedIfUnfocused,
  toFullVertGridLines,
  toAlwaysHideSelection,
  toUseBlendedSelection,
  toStaticBackground,
  toChildrenAbove,
  toFixedIndent,
  toUseExplorerTheme,
};
using TVTPaintOptions = TVTSet<TVTPaintOption, uint32_t>;

enum TVTAutoOption : uint8_t {
  toAutoDropExpand,
  toAutoExpand,
  toAutoScroll,
  toAutoScrollOnExpand,
  toAutoSort,
  toAutoSpanColumns,
  toAutoTristateTracking,
  toAutoHideButtons,
  toAutoDeleteMovedNodes,
  toDisableAutoscrollOnFocus,
  toAutoChangeScale,
  toAutoFreeOnCollapse,
  toDisableAutoscrollOnEdit,
  toAutoBidiColumnOrdering,
};
using TVTAutoOptions = TVTSet<TVTAutoOption, uint16_t>;

enum TVTSelectionOption : uint8_t {
  toDisableDrawSelection,
  toExtendedFocus,
  toFullRowSelect,
  toLevelSelectConstraint,
  toSiblingSelectConstraint,
  toMiddleClickSelect,
  toRightClickSelect,
  toMultiSelect,
  toCenterScrollIntoView,
  toSimpleDrawSelection,
};
using TVTSelectionOptions = TVTSet<TVTSelectionOption, uint16_t>;

enum TVTMiscOption : uint8_t {
  toAcceptOLEDrop,
  toCheckSupport,
  toEditable,
  toFullRepaintOnResize,
  toGridExtensions,
  toInitOnSave,
  toReportMode,
  toToggleOnDblClick,
  toWheelPanning,
  toReadOnly,
  toVariableNodeHeight,
  toFullRowDrag,
  toNodeHeightResize,
  toNodeHeightDblClickResize,
  toEditOnClick,
  toEditOnDblClick,
  toEditHandlesArrows,
  toEditReturnMovesDown,
};
using TVTMiscOptions = TVTSet<TVTMiscOption, uint32_t>;

// The option sets of a tree. Each setter acts only when the new set differs.
class TCustomVirtualTreeOptions : public rtl::TPersistent {
public:
  explicit TCustomVirtualTreeOptions(TBaseVirtualTree* AOwner);

  TBaseVirtualTree* Owner() const { return FOwner; }

  TVTPaintOptions PaintOptions() const { return FPaintOptions; }
  TVTAutoOptions AutoOptions() const { return FAutoOptions; }
  TVTSelectionOptions SelectionOptions() const { return FSelectionOptions; }
  TVTMiscOptions MiscOptions() const { return FMiscOptions; }

  // Stored, then the view is told (TUpdateGridTreeMessage).
  void SetPaintOptions(TVTPaintOptions Value);
  void SetAutoOptions(TVTAutoOptions Value);
  // Adding or removing multi-selection, or adding a level or sibling
  // constraint, clears the selection; without extended focus the focused
  // column follows the header's main column.
  void SetSelectionOptions(TVTSelectionOptions Value);
  void SetMiscOptions(TVTMiscOptions Value);

  // To another options object: the four sets through the setters above.
  void AssignTo(rtl::TPersistent* Dest) const override;

private:
  friend class TBaseVirtualTree;

  TBaseVirtualTree* FOwner;
  TVTPaintOptions FPaintOptions{toShowRoot};
  TVTAutoOptions FAutoOptions{toAutoDropExpand};
  TVTSelectionOptions FSelectionOptions;
  TVTMiscOptions FMiscOptions;
};

// Scoped: the static text's ellipsis styles spell their none ssNone too.
enum class TScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };
using TVTScrollIncrement = uint16_t;

// Scroll bar settings; only stored, the geometry reads the increments.
class TScrollBarOptions : public rtl::TPersistent {
public:
  explicit TScrollBarOptions(TBaseVirtualTree* AOwner) : FOwner(AOwner) {}

  bool AlwaysVisible() const { return FAlwaysVisible; }
  void SetAlwaysVisible(bool Value) { FAlwaysVisible = Value; }
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value) { FScrollBars = Value; }
  TVTScrollIncrement HorizontalIncrement() const { return FIncrementX; }
  void SetHorizontalIncrement(TVTScrollIncrement Value) { FIncrementX = Value; }
  TVTScrollIncrement VerticalIncrement() const { return FIncrementY; }
  void SetVerticalIncrement(TVTScrollIncrement Value) { FIncrementY = Value; }

  // From another scroll bar options object: all four settings.
  void Assign(const rtl::TPersistent* Source) override;

private:
  bool FAlwaysVisible = false;
  TBaseVirtualTree* FOwner;
  TScrollStyle FScrollBars = TScrollStyle::ssBoth;
  TVTScrollIncrement FIncrementX = 20;
  TVTScrollIncrement FIncrementY = 20;
};

}  // namespace controls
