// The columns of a tree header: one column's settings and the collection that
// owns them in index order, keeps the display order (position to index) and
// the left edges, and tells the view of every added, changed, removed or
// cleared column. The header owns the collection; the tree grid follows it.
#pragma once

#include "controls/tree/tree_types.h"
#include "rtl/collection.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace controls {

class TBaseVirtualTree;
class TVTHeader;
class TVirtualTreeColumns;

enum TVTColumnOption : uint8_t {
  coAllowClick,
  coDraggable,
  coEnabled,
  coParentBidiMode,
  coParentColor,
  coResizable,
  coShowDropMark,
  coVisible,
  coAutoSpring,
  coFixed,
  coSmartResize,
  coAllowFocus,
  coDisableAnimatedResize,
  coWrapCaption,
  coUseCaptionAlignment,
};
using TVTColumnOptions = TVTSet<TVTColumnOption, uint16_t>;

inline constexpr TVTColumnOptions kDefaultColumnOptions{coAllowClick, coDraggable,  coEnabled,   coParentBidiMode,
                                                        coResizable,  coVisible,    coAllowFocus};

enum TBiDiMode : uint8_t { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };

class TVirtualTreeColumn : public rtl::TPersistent {
public:
  // A column is made by its collection's Add, which joins it and gives it its
  // width and position.
  TVirtualTreeColumn();
  ~TVirtualTreeColumn() override;

  TVirtualTreeColumns* Owner() const { return fOwner; }
  // Place in the collection, -1 outside one.
  int Index() const { return fIndex; }

  const QString& Text() const { return FText; }
  void SetText(const QString& Value);
  const QString& Hint() const { return FHint; }
  void SetHint(const QString& Value) { FHint = Value; }
  int32_t Width() const { return FWidth; }
  // Not limited by MinWidth and MaxWidth.
  void SetWidth(int32_t Value);
  int32_t MinWidth() const { return FMinWidth; }
  void SetMinWidth(int32_t Value);
  int32_t MaxWidth() const { return FMaxWidth; }
  void SetMaxWidth(int32_t Value);
  TColumnPosition Position() const { return FPosition; }
  void SetPosition(TColumnPosition Value);
  TBiDiMode BiDiMode() const { return FBiDiMode; }
  void SetBiDiMode(TBiDiMode Value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  // Its own value only while coUseCaptionAlignment is set, else Alignment.
  TAlignment CaptionAlignment() const;
  void SetCaptionAlignment(TAlignment Value);
  TVTColumnOptions Options() const { return FOptions; }
  void SetOptions(TVTColumnOptions Value);
  int32_t LastWidth() const { return FLastWidth; }

  // On screen: scrolled with the content unless the column is visible and fixed.
  int32_t Left() const;
  // In content coordinates: the widths of the visible columns before it.
  int32_t ContentLeft() const { return FLeft; }

  // The text when it has no character above U+00FF, else "Column <index>".
  QString DisplayName() const;
  bool Equals(const TVirtualTreeColumn& Other) const;
  void Assign(const rtl::TPersistent* Source) override;

protected:
  // Runs the collection's update step for this column, which tells the view.
  void Changed();

private:
  friend class TVirtualTreeColumns;

  QString FText;
  QString FHint;
  int32_t FLeft = 0;
  int32_t FWidth = 0;
  TColumnPosition FPosition = 0;
  int32_t FMinWidth = 10;
  int32_t FMaxWidth = 10000;
  TBiDiMode FBiDiMode = bdLeftToRight;
  TAlignment FAlignment = taLeftJustify;
  TAlignment FCaptionAlignment = taLeftJustify;
  int32_t FLastWidth = 0;
  TVTColumnOptions FOptions = kDefaultColumnOptions;

  TVirtualTreeColumns* fOwner = nullptr;
  int fIndex = -1;
};

// Makes a column of the tree's column class.
using TVirtualTreeColumnClass = std::unique_ptr<TVirtualTreeColumn> (*)();

class TVirtualTreeColumns : public rtl::TPersistent {
public:
  enum TColumnActionNotification : uint8_t { canNone, canAdd, canDelete };

  explicit TVirtualTreeColumns(TVTHeader* AOwner);
  // Frees the columns without telling the view.
  ~TVirtualTreeColumns() override;

  TVTHeader* Header() const { return fHeader; }
  int Count() const { return static_cast<int>(fItems.size()); }
  TVirtualTreeColumn* Items(int Index) const;
  TVirtualTreeColumn* operator[](int Index) const { return Items(Index); }
  void SetItem(int Index, const TVirtualTreeColumn* Value) { Items(Index)->Assign(Value); }

  // A new column of the tree's column class. The view hears of it
  // (TAddColumnMessage) before the column has its width, outside an update
  // of the collection at once, inside one when the update ends.
  TVirtualTreeColumn* Add();
  // Destroys one column: the remembered indexes follow the removal and the
  // view is told the display position it had (TRemoveColumnMessage).
  void Delete(int Index);
  // Removes every column with one TClearColumnsMessage.
  void Clear();

  void BeginUpdate() { ++fUpdateCount; }
  void EndUpdate();
  int UpdateCount() const { return fUpdateCount; }

  // The column index at a display position, -1 outside 0..Count-1.
  TColumnIndex ColumnFromPosition(TColumnPosition PositionIndex) const;
  // For -1: 0 and the tree's client width; else the on-screen edges.
  void GetColumnBounds(TColumnIndex Column, int32_t& Left, int32_t& Right) const;
  // The visible-column walks answer -2 when no column qualifies.
  TColumnIndex GetFirstVisibleColumn(bool ConsiderAllowFocus = false) const;
  TColumnIndex GetLastVisibleColumn(bool ConsiderAllowFocus = false) const;
  TColumnIndex GetNextColumn(TColumnIndex Column) const;
  TColumnIndex GetNextVisibleColumn(TColumnIndex Column, bool ConsiderAllowFocus = false) const;
  TColumnIndex GetPreviousColumn(TColumnIndex Column) const;
  TColumnIndex GetPreviousVisibleColumn(TColumnIndex Column, bool ConsiderAllowFocus = false) const;
  // The average width of the visible columns that are not fixed, halves to
  // even; the tree's indent when there is none.
  int32_t GetScrollWidth() const;
  int32_t GetVisibleFixedWidth() const;
  bool IsValidColumn(TColumnIndex Column) const { return Column >= 0 && Column < Count(); }
  // Right edge of the last visible column in display order; 0 without columns.
  int32_t TotalWidth() const;
  // The column under X, with its edges; -2 when none. Relative: X is a client
  // position and columns beyond the fixed ones are scrolled.
  TColumnIndex ColumnFromX(int32_t X, bool Relative, int32_t& Left, int32_t& Right) const;

  int32_t DefaultWidth() const { return fDefaultWidth; }
  void SetDefaultWidth(int32_t Value) { fDefaultWidth = Value; }
  TColumnIndex TrackIndex() const { return FTrackIndex; }
  TColumnIndex ClickIndex() const { return FClickIndex; }
  TColumnIndex DownIndex() const { return FDownIndex; }
  void SetClickIndex(TColumnIndex Value) { FClickIndex = Value; }
  const std::vector<int32_t>& PositionToIndex() const { return FPositionToIndex; }

  bool Equals(const TVirtualTreeColumns& Other) const;
  // From another column collection: the columns, then the display order.
  void Assign(const rtl::TPersistent* Source) override;

private:
  friend class TVirtualTreeColumn;
  friend class TVTHeader;

  TBaseVirtualTree* Tree() const;
  void Notify(TColumnActionNotification Action);
  // After a change of Item (nullptr: of the collection); outside an update only.
  void Update(TVirtualTreeColumn* Item);
  void Changed(TVirtualTreeColumn* Item);
  void AdjustPositionArray();
  void RecomputeColumnPositions(bool Force);
  void MoveColumn(TVirtualTreeColumn* Column, TColumnPosition NewPosition);
  void Renumber();

  TVTHeader* fHeader;
  TColumnIndex FDownIndex = 0;
  TColumnIndex FTrackIndex = 0;
  TColumnIndex FClickIndex = 0;
  std::vector<int32_t> FPositionToIndex;
  int32_t fDefaultWidth = 50;
  bool FClearing = false;
  TColumnActionNotification fColumnNotification = canNone;
  int32_t fActionNotificationCount = 0;

  std::vector<std::unique_ptr<TVirtualTreeColumn>> fItems;
  int fUpdateCount = 0;
};

}  // namespace controls
