/*
 * Keeps a tree header's columns in two orders: the item list by index, which owns them, and a
 * position array that holds the indexes in display order. A column setter calls Changed, which
 * outside an update runs Update; that fits the position array, recomputes positions and left
 * edges, and sends the view its message. Inside an update this waits for the outermost EndUpdate,
 * so edges and positions may be out of date until then. Walks, hit tests and widths read the
 * position array, and the header's remembered column indexes are corrected when a column is
 * deleted.
 */
#include "controls/tree/tree_columns.h"

#include "controls/tree/tree_header.h"
#include "controls/tree/tree_messages.h"
#include "controls/tree/tree_model.h"
#include "controls/tree/tree_texts.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"

#include <algorithm>
#include <cmath>

namespace controls {

using namespace detail;

// ---- TVirtualTreeColumn -------------------------------------------------------------

TVirtualTreeColumn::TVirtualTreeColumn() = default;

TVirtualTreeColumn::~TVirtualTreeColumn() = default;

void TVirtualTreeColumn::Changed() {
  // A column without a collection has no view to tell, so its setters only store the value.
  if (fOwner) fOwner->Changed(this);
}

void TVirtualTreeColumn::SetText(const QString& Value) {
  if (FText == Value) return;
  FText = Value;
  Changed();
}

// There is no test for an equal value: the limit setters pass the present width just to run the
// update step.
void TVirtualTreeColumn::SetWidth(int32_t Value) {
  FWidth = Value;
  Changed();
}

void TVirtualTreeColumn::SetMinWidth(int32_t Value) {
  // The lower bound follows the upper one: with a maximum of 100, asking for 150 stores 100 and
  // asking for -5 stores 0.
  if (Value < 0) Value = 0;
  if (Value > FMaxWidth) Value = FMaxWidth;
  FMinWidth = Value;
  SetWidth(FWidth);
}

void TVirtualTreeColumn::SetMaxWidth(int32_t Value) {
  if (Value < FMinWidth) Value = FMinWidth;
  if (Value > 10000) Value = 10000;
  FMaxWidth = Value;
  SetWidth(FWidth);
}

void TVirtualTreeColumn::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  Changed();
  if (fOwner) fOwner->Tree()->Invalidate();
}

void TVirtualTreeColumn::SetBiDiMode(TBiDiMode Value) {
  if (FBiDiMode == Value) return;
  FBiDiMode = Value;
  FOptions.Exclude(coParentBidiMode);
  Changed();
  if (fOwner) fOwner->Tree()->Invalidate();
}

TAlignment TVirtualTreeColumn::CaptionAlignment() const {
  return FOptions.Contains(coUseCaptionAlignment) ? FCaptionAlignment : FAlignment;
}

void TVirtualTreeColumn::SetCaptionAlignment(TAlignment Value) {
  // An equal value still has to be stored while coUseCaptionAlignment is off, because setting the
  // option is what makes it count.
  if (FOptions.Contains(coUseCaptionAlignment) && FCaptionAlignment == Value) return;
  FCaptionAlignment = Value;
  FOptions.Include(coUseCaptionAlignment);
}

void TVirtualTreeColumn::SetOptions(TVTColumnOptions Value) {
  if (FOptions == Value) return;
  FOptions = Value;
  Changed();
}

void TVirtualTreeColumn::SetPosition(TColumnPosition Value) {
  if (!fOwner) {
    FPosition = Value;
    return;
  }
  TVirtualTreeColumns& columns = *fOwner;
  const TColumnPosition last = TColumnPosition(columns.Count() - 1);
  if (Value > last) Value = last;
  // Inside an update a newly added column may not be in the array yet; this enters it so that the
  // search below finds it.
  columns.AdjustPositionArray();
  // A reference, so after MoveColumn it shows the new order, which the neighbour lookup below
  // depends on. The iterator found is not valid after the move.
  const auto& positions = columns.FPositionToIndex;
  const auto found = std::find(positions.begin(), positions.end(), fIndex);
  const TColumnPosition current = found != positions.end() ? TColumnPosition(found - positions.begin()) : FPosition;
  if (Value == current) return;

  // An open edit is cancelled while the column is still at its old place.
  columns.Tree()->CancelEditNode();
  columns.MoveColumn(this, Value);
  Changed();
  if (columns.fUpdateCount == 0) columns.Tree()->Invalidate();

  // A column moved among fixed columns becomes fixed, and one moved among
  // scrolling columns scrolls.
  const TVirtualTreeColumn* before = Value > 0 ? columns.Items(positions[Value - 1]) : nullptr;
  const TVirtualTreeColumn* after = Value < last ? columns.Items(positions[Value + 1]) : nullptr;
  // A fixed left neighbour decides; otherwise the right one does. Placed between a fixed and a
  // scrolling column, the column becomes fixed.
  const TVirtualTreeColumn* neighbour = before && before->FOptions.Contains(coFixed) ? before : after;
  if (!neighbour) return;
  TVTColumnOptions options = FOptions;
  if (neighbour->FOptions.Contains(coFixed))
    options.Include(coFixed);
  else
    options.Exclude(coFixed);
  SetOptions(options);
}

int32_t TVirtualTreeColumn::Left() const {
  // Without an owner there is no tree to ask for the scroll offset. With one, a scrolling column
  // at content position 120 and an offset of 30 is at 90.
  if (!fOwner || (FOptions.Contains(coVisible) && FOptions.Contains(coFixed))) return FLeft;
  return FLeft - fOwner->Tree()->EffectiveOffsetX();
}

QString TVirtualTreeColumn::DisplayName() const {
  for (QChar c : FText)
    if (c.unicode() > 0xFF) return rtl::Format(kColumnDisplayName, fIndex);
  return FText;
}

bool TVirtualTreeColumn::Equals(const TVirtualTreeColumn& Other) const {
  return FMaxWidth == Other.FMaxWidth && FMinWidth == Other.FMinWidth && FPosition == Other.FPosition &&
         FText == Other.FText && FHint == Other.FHint && FWidth == Other.FWidth && FOptions == Other.FOptions;
}

void TVirtualTreeColumn::Assign(const rtl::TPersistent* Source) {
  const auto* other = dynamic_cast<const TVirtualTreeColumn*>(Source);
  if (!other) {
    rtl::TPersistent::Assign(Source);
    return;
  }
  // The options are cleared meanwhile, so that no setter below acts on them.
  const TVTColumnOptions saved = FOptions;
  FOptions = TVTColumnOptions{};
  // The maximum goes first because the minimum is cut to it: from limits 10..100 to 200..300, the
  // other order would stop the minimum at 100.
  SetMaxWidth(other->FMaxWidth);
  SetMinWidth(other->FMinWidth);
  SetPosition(other->FPosition);
  SetText(other->FText);
  SetHint(other->FHint);
  SetWidth(other->FWidth);
  SetAlignment(other->FAlignment);
  SetCaptionAlignment(other->CaptionAlignment());
  // The former options return first, so that SetOptions compares against what the column really
  // had and not against the cleared set.
  FOptions = saved;
  SetOptions(other->FOptions);
  // Needed even when the options are equal and SetOptions returns early: updates run meanwhile saw
  // the column without coVisible and left its width out of the following left edges.
  Changed();
}

// ---- TVirtualTreeColumns ----------------------------------------------------------------

TVirtualTreeColumns::TVirtualTreeColumns(TVTHeader* AOwner) : fHeader(AOwner) {}

TVirtualTreeColumns::~TVirtualTreeColumns() = default;

TBaseVirtualTree* TVirtualTreeColumns::Tree() const { return fHeader->TreeView(); }

TVirtualTreeColumn* TVirtualTreeColumns::Items(int Index) const {
  // An index outside 0..Count-1 raises; callers holding a possibly stale or negative index test
  // IsValidColumn first.
  if (Index < 0 || Index >= Count()) rtl::RaiseListIndexError(Index);
  return fItems[size_t(Index)].get();
}

void TVirtualTreeColumns::Renumber() {
  for (size_t i = 0; i < fItems.size(); ++i) fItems[i]->fIndex = int(i);
}

void TVirtualTreeColumns::Notify(TColumnActionNotification Action) {
  fColumnNotification = Action;
  // Additions are counted because one update may hold several, and the view gets one message for
  // each.
  if (Action == canAdd) ++fActionNotificationCount;
}

void TVirtualTreeColumns::Changed(TVirtualTreeColumn* Item) {
  if (fUpdateCount == 0) Update(Item);
}

void TVirtualTreeColumns::AdjustPositionArray() {
  const size_t count = fItems.size();
  if (FPositionToIndex.size() < count) {
    // New columns are appended and so display last: [1, 0] with three columns becomes [1, 0, 2].
    for (size_t i = FPositionToIndex.size(); i < count; ++i) FPositionToIndex.push_back(int32_t(i));
  } else if (FPositionToIndex.size() > count) {
    FPositionToIndex.resize(count);
    for (int32_t& index : FPositionToIndex)
      while (index >= int32_t(count)) --index;
  }
}

void TVirtualTreeColumns::RecomputeColumnPositions(bool Force) {
  if (!Force && fUpdateCount > 0) return;
  int32_t left = 0;
  for (size_t position = 0; position < FPositionToIndex.size(); ++position) {
    const int32_t index = FPositionToIndex[position];
    // Entries can be out of range while removals are pending, so they are passed over.
    if (index < 0 || index >= Count()) continue;
    TVirtualTreeColumn* column = fItems[size_t(index)].get();
    column->FPosition = TColumnPosition(position);
    column->FLeft = left;
    // A hidden column gets a left edge but takes no room: widths 50, 80 hidden and 30 give left
    // edges 0, 50 and 50.
    if (column->FOptions.Contains(coVisible)) left += column->FWidth;
  }
}

void TVirtualTreeColumns::Update(TVirtualTreeColumn* Item) {
  AdjustPositionArray();
  RecomputeColumnPositions(false);
  // The first column added becomes the main column, also after Clear has reset it.
  if (Count() > 0 && fHeader->FMainColumn < 0) fHeader->FMainColumn = 0;
  if (fColumnNotification == canAdd) {
    const int32_t added = fActionNotificationCount;
    // Count and action are reset before the first message goes out, so an update triggered by its
    // receiver does not announce the same columns again.
    fActionNotificationCount = 0;
    fColumnNotification = canNone;
    for (int32_t i = 0; i < added; ++i) Tree()->SendMessage(this, std::make_unique<TAddColumnMessage>());
  } else if (fColumnNotification == canNone && Item) {
    Tree()->SendMessage(this, std::make_unique<TUpdateColumnMessage>(uint32_t(Item->fIndex)));
  }
  fColumnNotification = canNone;
}

void TVirtualTreeColumns::EndUpdate() {
  // Only the outermost call runs the update step. It passes no item, so the step refreshes the
  // positions and announces added columns but sends no TUpdateColumnMessage.
  if (fUpdateCount > 0) --fUpdateCount;
  if (fUpdateCount == 0) {
    Update(nullptr);
    fActionNotificationCount = 0;
  }
}

TVirtualTreeColumn* TVirtualTreeColumns::Add() {
  std::unique_ptr<TVirtualTreeColumn> owned = Tree()->GetColumnClass()();
  TVirtualTreeColumn* column = owned.get();
  column->fOwner = this;
  column->fIndex = Count();
  fItems.push_back(std::move(owned));
  Notify(canAdd);
  // The view hears of the column before it has its width.
  Changed(nullptr);
  // Setting the width after the update step leaves the left edges right, since the new column is
  // last in display order and no edge depends on its width.
  column->FWidth = fDefaultWidth;
  column->FLastWidth = fDefaultWidth;
  column->FPosition = TColumnPosition(Count() - 1);
  return column;
}

void TVirtualTreeColumns::Delete(int Index) {
  TVirtualTreeColumn* column = Items(Index);
  // The display position is taken before anything is erased, because the view is told where the
  // column was. A column not yet in the array answers with its stored position.
  const auto found = std::find(FPositionToIndex.begin(), FPositionToIndex.end(), Index);
  const uint32_t position = found != FPositionToIndex.end() ? uint32_t(found - FPositionToIndex.begin()) : column->FPosition;
  if (!FClearing) {
    if (found != FPositionToIndex.end()) FPositionToIndex.erase(found);
    // Indexes above the removed one move down by one: deleting column 1 from the order [2, 0, 1]
    // leaves [2, 0], which becomes [1, 0].
    for (int32_t& entry : FPositionToIndex)
      if (entry > Index) --entry;
    // A remembered index that named the column is forgotten, and a higher one moves down to keep
    // naming the same column.
    auto follow = [Index](TColumnIndex& remembered) {
      if (remembered == Index)
        remembered = NoColumn;
      else if (remembered > Index)
        --remembered;
    };
    follow(FDownIndex);
    follow(FTrackIndex);
    follow(FClickIndex);
    follow(fHeader->FAutoSizeIndex);
    follow(fHeader->FSortColumn);
    // The main column is chosen among the columns that stay, by their indexes
    // after the removal, so that it always names a column that exists.
    if (fHeader->FMainColumn == Index)
      fHeader->FMainColumn = Count() > 1 ? 0 : NoColumn;
    else if (fHeader->FMainColumn > Index)
      --fHeader->FMainColumn;
  }
  std::unique_ptr<TVirtualTreeColumn> owned = std::move(fItems[size_t(Index)]);
  fItems.erase(fItems.begin() + Index);
  // The column is detached before the update step, so anything still holding it finds no owner and
  // index -1.
  owned->fOwner = nullptr;
  owned->fIndex = -1;
  Renumber();
  Notify(canDelete);
  Changed(nullptr);
  owned.reset();
  // Sent at once even inside an update, unlike the messages for added columns. Clear suppresses it
  // and sends a single message of its own.
  if (!FClearing) Tree()->SendMessage(this, std::make_unique<TRemoveColumnMessage>(position));
}

void TVirtualTreeColumns::Clear() {
  // While this is set, Delete leaves out the index corrections and the message for each column;
  // the remembered indexes are reset here instead. The guard lowers it again however the function
  // is left.
  FClearing = true;
  rtl::ScopeGuard done([&] { FClearing = false; });
  FDownIndex = NoColumn;
  FTrackIndex = NoColumn;
  FClickIndex = NoColumn;
  fHeader->FAutoSizeIndex = NoColumn;
  fHeader->FMainColumn = NoColumn;
  BeginUpdate();
  {
    // The inner scope ends the update before the clear message is sent, so the view hears of it
    // once the collection has settled, unless an outer update is still open.
    rtl::ScopeGuard end([&] { EndUpdate(); });
    while (!fItems.empty()) Delete(Count() - 1);
  }
  Tree()->SendMessage(this, std::make_unique<TClearColumnsMessage>());
}

void TVirtualTreeColumns::MoveColumn(TVirtualTreeColumn* Column, TColumnPosition NewPosition) {
  auto found = std::find(FPositionToIndex.begin(), FPositionToIndex.end(), Column->fIndex);
  if (found != FPositionToIndex.end()) FPositionToIndex.erase(found);
  // The position counts in the order without the column: moving column 0 to position 2 in [0, 1,
  // 2, 3] leaves [1, 2, 3] and then gives [1, 2, 0, 3]. The limit is the shortened size, which
  // appends at the end.
  NewPosition = std::min<TColumnPosition>(NewPosition, TColumnPosition(FPositionToIndex.size()));
  FPositionToIndex.insert(FPositionToIndex.begin() + NewPosition, Column->fIndex);
}

TColumnIndex TVirtualTreeColumns::ColumnFromPosition(TColumnPosition PositionIndex) const {
  // Both sizes are tested because the position array can be shorter or longer than the item list
  // during an update.
  if (PositionIndex >= TColumnPosition(Count()) || PositionIndex >= FPositionToIndex.size()) return NoColumn;
  return FPositionToIndex[PositionIndex];
}

void TVirtualTreeColumns::GetColumnBounds(TColumnIndex Column, int32_t& Left, int32_t& Right) const {
  if (!IsValidColumn(Column)) {
    Left = 0;
    Right = Tree()->ClientWidth();
    return;
  }
  const TVirtualTreeColumn* column = Items(Column);
  Left = column->Left();
  Right = Left + column->Width();
}

TColumnIndex TVirtualTreeColumns::GetFirstVisibleColumn(bool ConsiderAllowFocus) const {
  for (int32_t index : FPositionToIndex) {
    if (!IsValidColumn(index)) continue;
    const TVTColumnOptions options = Items(index)->Options();
    if (options.Contains(coVisible) && (!ConsiderAllowFocus || options.Contains(coAllowFocus))) return index;
  }
  return InvalidColumn;
}

TColumnIndex TVirtualTreeColumns::GetLastVisibleColumn(bool ConsiderAllowFocus) const {
  for (auto it = FPositionToIndex.rbegin(); it != FPositionToIndex.rend(); ++it) {
    if (!IsValidColumn(*it)) continue;
    const TVTColumnOptions options = Items(*it)->Options();
    if (options.Contains(coVisible) && (!ConsiderAllowFocus || options.Contains(coAllowFocus))) return *it;
  }
  return InvalidColumn;
}

TColumnIndex TVirtualTreeColumns::GetNextColumn(TColumnIndex Column) const {
  if (!IsValidColumn(Column)) return InvalidColumn;
  auto found = std::find(FPositionToIndex.begin(), FPositionToIndex.end(), Column);
  // Neighbours are taken in display order: in [2, 0, 1] the column after 2 is 0, and 1 has none.
  if (found == FPositionToIndex.end() || found + 1 == FPositionToIndex.end()) return InvalidColumn;
  return *(found + 1);
}

TColumnIndex TVirtualTreeColumns::GetPreviousColumn(TColumnIndex Column) const {
  if (!IsValidColumn(Column)) return InvalidColumn;
  auto found = std::find(FPositionToIndex.begin(), FPositionToIndex.end(), Column);
  if (found == FPositionToIndex.end() || found == FPositionToIndex.begin()) return InvalidColumn;
  return *(found - 1);
}

TColumnIndex TVirtualTreeColumns::GetNextVisibleColumn(TColumnIndex Column, bool ConsiderAllowFocus) const {
  // Column starts as the place to walk from, so it is not itself a candidate; an invalid start
  // ends the walk at once.
  for (Column = GetNextColumn(Column); Column != InvalidColumn; Column = GetNextColumn(Column)) {
    const TVTColumnOptions options = Items(Column)->Options();
    if (options.Contains(coVisible) && (!ConsiderAllowFocus || options.Contains(coAllowFocus))) return Column;
  }
  return InvalidColumn;
}

TColumnIndex TVirtualTreeColumns::GetPreviousVisibleColumn(TColumnIndex Column, bool ConsiderAllowFocus) const {
  for (Column = GetPreviousColumn(Column); Column != InvalidColumn; Column = GetPreviousColumn(Column)) {
    const TVTColumnOptions options = Items(Column)->Options();
    if (options.Contains(coVisible) && (!ConsiderAllowFocus || options.Contains(coAllowFocus))) return Column;
  }
  return InvalidColumn;
}

int32_t TVirtualTreeColumns::GetScrollWidth() const {
  // Summed in 64 bits so that many wide columns cannot overflow before the division. Widths 50 and
  // 51 average 50.5 and give 50; 51 and 52 give 52.
  int64_t sum = 0;
  int count = 0;
  for (const auto& column : fItems) {
    if (column->FOptions.Contains(coVisible) && !column->FOptions.Contains(coFixed)) {
      sum += column->FWidth;
      ++count;
    }
  }
  if (count == 0) return int32_t(Tree()->Indent());
  // nearbyint rounds halves to even in the default rounding mode.
  return int32_t(std::nearbyint(double(sum) / count));
}

int32_t TVirtualTreeColumns::GetVisibleFixedWidth() const {
  int32_t width = 0;
  for (const auto& column : fItems)
    if (column->FOptions.Contains(coVisible) && column->FOptions.Contains(coFixed)) width += column->FWidth;
  return width;
}

int32_t TVirtualTreeColumns::TotalWidth() const {
  const TColumnIndex last = GetLastVisibleColumn();
  if (last < 0) return 0;
  const TVirtualTreeColumn* column = Items(last);
  // The left edge already holds the widths of the visible columns before it, so adding this one
  // width completes the total; hidden columns at the end do not count.
  return column->FLeft + column->FWidth;
}

TColumnIndex TVirtualTreeColumns::ColumnFromX(int32_t X, bool Relative, int32_t& Left, int32_t& Right) const {
  // With a fixed column of 40, scrolling ones of 100 and 80 and an offset of 30, X = 50 lies
  // beyond the fixed part. The sum starts at -30, the fixed column ends at 10, and the next spans
  // 10..110 and is the answer. An X inside the fixed part starts at 0.
  int32_t sum = Relative && X >= GetVisibleFixedWidth() ? -Tree()->EffectiveOffsetX() : 0;
  for (int32_t index : FPositionToIndex) {
    if (!IsValidColumn(index)) continue;
    const TVirtualTreeColumn* column = Items(index);
    if (!column->FOptions.Contains(coVisible)) continue;
    if (sum + column->FWidth > X) {
      Left = sum;
      Right = sum + column->FWidth;
      return index;
    }
    sum += column->FWidth;
  }
  // Left and Right are left untouched here, so a caller must test the result before using them.
  return InvalidColumn;
}

bool TVirtualTreeColumns::Equals(const TVirtualTreeColumns& Other) const {
  // The display order is compared as well, so the same columns shown in another order are not
  // equal.
  if (Count() != Other.Count() || FPositionToIndex != Other.FPositionToIndex) return false;
  for (int i = 0; i < Count(); ++i)
    if (!fItems[size_t(i)]->Equals(*Other.fItems[size_t(i)])) return false;
  return true;
}

void TVirtualTreeColumns::Assign(const rtl::TPersistent* Source) {
  const auto* other = dynamic_cast<const TVirtualTreeColumns*>(Source);
  if (!other) {
    rtl::TPersistent::Assign(Source);
    return;
  }
  // Clear would destroy the very columns about to be copied.
  if (other == this) return;
  {
    const rtl::UpdateBracket end(*this);
    // Clear tells the view, so that the columns it shows stay in step.
    Clear();
    for (const auto& item : other->fItems) Add()->Assign(item.get());
  }
  // Positions set one by one do not rebuild every order: for [2, 1, 0] they give [2, 0, 1], as
  // early columns are held to the places that exist so far. The whole order is therefore copied at
  // the end.
  FPositionToIndex = other->FPositionToIndex;
  // Forced, so that positions and left edges match the copied order even when the caller still has
  // an update open.
  RecomputeColumnPositions(true);
}

}  // namespace controls
