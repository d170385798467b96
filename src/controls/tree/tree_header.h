// The header of a tree model: its heights, options, the main column that shows
// the tree structure and the sort column, over the column collection it owns.
// The tree creates it; the tree grid turns its messages into grid settings.
#pragma once

#include "controls/tree/tree_columns.h"
#include "controls/tree/tree_types.h"
#include "rtl/collection.h"

#include <cstdint>
#include <memory>

namespace controls {

class TBaseVirtualTree;

enum TVTHeaderOption : uint8_t {
  hoAutoResize,
  hoColumnResize,
  hoDblClickResize,
  hoDrag,
  hoHotTrack,
  hoOwnerDraw,
  hoRestrictDrag,
  hoShowHint,
  hoShowImages,
  hoShowSortGlyphs,
  hoVisible,
  hoAutoSpring,
  hoFullRepaintOnResize,
  hoDisableAnimatedResize,
  hoHeightResize,
  hoHeightDblClickResize,
};
using TVTHeaderOptions = TVTSet<TVTHeaderOption, uint16_t>;

class TVTHeader : public rtl::TPersistent {
public:
  explicit TVTHeader(TBaseVirtualTree* AOwner);
  ~TVTHeader() override;

  TBaseVirtualTree* TreeView() const { return FOwner; }
  TVirtualTreeColumns* Columns() const { return FColumns.get(); }
  void SetColumns(const TVirtualTreeColumns* Value) { FColumns->Assign(Value); }
  // The collection has at least one column.
  bool UseColumns() const { return FColumns->Count() > 0; }

  int32_t Height() const { return FHeight; }
  // Not limited; tells the view also when unchanged.
  void SetHeight(int32_t Value);
  int32_t DefaultHeight() const { return FDefaultHeight; }
  // Limited to 10..10000; a Height that equalled the old default follows.
  void SetDefaultHeight(int32_t Value);
  TVTHeaderOptions Options() const { return FOptions; }
  void SetOptions(TVTHeaderOptions Value);
  // -1 without columns.
  TColumnIndex MainColumn() const;
  void SetMainColumn(TColumnIndex Value);
  TColumnIndex SortColumn() const { return FSortColumn; }
  void SetSortColumn(TColumnIndex Value);
  TSortDirection SortDirection() const { return FSortDirection; }
  void SetSortDirection(TSortDirection Value);
  TColumnIndex AutoSizeIndex() const { return FAutoSizeIndex; }
  void SetAutoSizeIndex(TColumnIndex Value) { FAutoSizeIndex = Value; }
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool Value) { FParentFont = Value; }

  // The index is valid and the column has coAllowFocus.
  bool AllowFocus(TColumnIndex ColumnIndex) const;
  // Repaints are asked for through the tree's messages; nothing to do here.
  void Invalidate(TVirtualTreeColumn* Column, bool ExpandToBorder = false) {}
  // The tree streams the columns as its own property.
  virtual bool CanStoreColumns() const { return true; }

  // From another header, through the setters: AutoSizeIndex, Columns, Height,
  // MainColumn, Options, ParentFont, SortColumn, SortDirection.
  void Assign(const rtl::TPersistent* Source) override;

protected:
  // Limits the sort column to -1..Count-1; a change re-sorts an auto-sorted tree.
  virtual void ApplySortColumn(TColumnIndex Value);

private:
  friend class TVirtualTreeColumns;

  TBaseVirtualTree* FOwner;
  std::unique_ptr<TVirtualTreeColumns> FColumns;
  int32_t FHeight = 17;
  TVTHeaderOptions FOptions{hoColumnResize, hoDrag, hoShowSortGlyphs};
  TColumnIndex FMainColumn = NoColumn;
  int32_t FMaxHeight = 10000;
  int32_t FMinHeight = 10;
  int32_t FDefaultHeight = 17;
  TColumnIndex FAutoSizeIndex = 0;
  bool FParentFont = false;
  TColumnIndex FSortColumn = NoColumn;
  TSortDirection FSortDirection = sdAscending;
};

// Makes the tree's header.
using TVTHeaderClass = std::unique_ptr<TVTHeader> (*)(TBaseVirtualTree* AOwner);

}  // namespace controls
