// Values a record gets from its table rather than from its user: defaults and
// auto-increment numbers of a new row, and the stored, not-stored and delayed
// calculated columns.
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/error.h"
#include "table/record.h"
#include "table/row_image.h"
#include "table/table.h"
#include "table/table_column_list.h"

#include <algorithm>
#include <cstring>

namespace table {

namespace {

constexpr const char* kAssertionFailure = "Assertion failure";
constexpr int kScratchSize = 1024;

// Two areas used in turn for raw reads of not-stored calculated values, so that
// a comparison can hold two of them at once; one thread only, as the tables.
alignas(16) uint8_t gScratch[2][kScratchSize];
// The custom value a scratch area points at, kept alive as long as the area.
rtl::Ref<rtl::IInterface> gScratchValue[2];
int gScratchTurn = 0;

// Room for the stored form of a column's value: text gets a terminator's room
// over its length, so that nothing longer than the column is kept.
int ScratchRoom(const TVyxColumn* Column) {
  switch (Column->DataType()) {
    case dtChar:
    case dtAnsiString: return std::min(Column->Length() + 1, kScratchSize);
    case dtWideString: return std::min(2 * Column->Length() + 2, kScratchSize);
    case dtMemoString: return kScratchSize;
    default: return std::min(Column->DataSize(), kScratchSize);
  }
}

}  // namespace

void TVyxRecord::ApplyDefaults() {
  TVyxTableColumnList* columns = fTable->Columns();
  const TVyxOccurences occ = columns->Occurences();
  if (!occ.Contains(coAutoInc) && !occ.Contains(coHasDefault) && !occ.Contains(coExpression) &&
      !occ.Contains(coReference))
    return;
  int counted = 0;
  {
    const TTemporaryState defaults(this, rsDefaults);
    for (int i = columns->Count() - 1; i >= 0; --i) {
      TVyxColumn* column = columns->GetItem(i);
      const TVyxOccurences c = column->Occurences();
      if (c.Contains(coReference)) {
        columns->MarkUnresolved(CurrentImage(), column);
      } else if (c.Contains(coAutoInc)) {
        SetDataC(column, rtl::Variant(int32_t(column->NextAutoInc())));
        ++counted;
      } else if (c.Contains(coHasDefault)) {
        SetDataC(column, column->DefaultValue());
        ++counted;
      }
    }
  }
  if (counted > 0) Calculate(true);
}

void TVyxRecord::StampDelayedStale() {
  TVyxTableColumnList* columns = fTable->Columns();
  uint8_t* image = fBuffer.Proposed;
  for (int i = 0; i < columns->Count(); ++i) {
    TVyxColumn* column = columns->GetItem(i);
    if (column->Occurences().Contains(coDelayedCalc))
      row_image::SetDelayedStamp(image, column, fTable->fVersion - 1);
  }
}

rtl::Variant TVyxRecord::CalculateColumn(TVyxColumn* Column, bool Reset) {
  VYX_ASSERT(Column && Column->Owner() == fTable->Columns(),
             rtl::Format("%s.CalculateColumn(%s.%s)", fTable->Name(), ColumnTableName(Column),
                         Column ? Column->Name() : QString()));
  rtl::Variant result = rtl::Variant::Null();
  if (Column->Occurences().Contains(coExpression) && Column->Evaluator()) {
    table::IExpressionEvaluator* evaluator = Column->Evaluator().get();
    if (Reset) evaluator->Position(0);
    evaluator->Position(static_cast<int64_t>(reinterpret_cast<intptr_t>(this)));
    result = evaluator->Get_Value();
  }
  if (Column->OnGetValue()) Column->OnGetValue()(Column, this, result);
  return result;
}

bool TVyxRecord::TriggerChanged(TVyxColumn* Trigger) {
  const void* before = nullptr;
  const void* after = nullptr;
  int sizeBefore = 0, sizeAfter = 0;
  bool hasBefore;
  {
    const TVyxRecordState oldState = fOldState;
    fOldState = rsRegular;  // reads the image from before the edit
    const rtl::ScopeGuard restore([&] { fOldState = oldState; });
    hasBefore = GetDataP(Trigger, before, sizeBefore);
  }
  const bool hasAfter = GetDataP(Trigger, after, sizeAfter);
  if (hasBefore != hasAfter) return true;
  if (!hasBefore) return false;
  if (sizeBefore != sizeAfter) return true;
  const size_t bytes = size_t(std::max(sizeBefore, 0)) * (Trigger->DataType() == dtWideString ? 2 : 1);
  return std::memcmp(before, after, bytes) != 0;
}

void TVyxRecord::Calculate(bool Force) {
  TVyxTableColumnList* columns = fTable->Columns();
  if (!Force && !columns->Occurences().Contains(coCalculated)) return;
  const TTemporaryState calculation(this, rsCalculate);
  const int count = columns->Count();
  for (int i = 0; i < count; ++i)
    if (const auto& evaluator = columns->GetItem(i)->Evaluator()) evaluator->Position(0);
  for (int i = 0; i < count; ++i) {
    TVyxColumn* column = columns->GetItem(i);
    const TVyxOccurences c = column->Occurences();
    if (!c.Contains(coCalculated) || c.Contains(coDontStore) || c.Contains(coDelayedCalc)) continue;
    // Outside a Post a trigger always counts as changed.
    if (column->ExpressionOrig() && fOldState == rsEditing && !TriggerChanged(column->ExpressionOrig())) continue;
    SetDataC(column, CalculateColumn(column, false));
  }
}

bool TVyxRecord::ReadNotStored(TVyxColumn* Column, const void*& Data, int& Size) {
  rtl::Variant value;
  try {
    value = CalculateColumn(Column, true);
  } catch (...) {
    // A computed value whose expression fails on this row reads as null.
    return false;
  }
  if (value.IsNull() || value.IsEmpty()) return false;
  const int turn = gScratchTurn;
  gScratchTurn ^= 1;
  uint8_t* scratch = gScratch[turn];
  int size = 0;
  try {
    VariantToData(Column->DataType(), value, scratch, size, ScratchRoom(Column));
    gScratchValue[turn] = Column->DataType() == dtCustomData ? value.ToInterface() : rtl::Ref<rtl::IInterface>();
  } catch (...) {
    // A value that does not convert to the column's type reads as null too.
    return false;
  }
  Data = scratch;
  // Text reads as its own length, as stored text does; other values as the column's size.
  Size = size;
  return true;
}

void TVyxRecord::RefreshDelayed(TVyxColumn* Column, uint8_t* Image) {
  if (row_image::DelayedStamp(Image, Column) == fTable->fVersion) return;
  row_image::SetDelayedStamp(Image, Column, fTable->fVersion);
  rtl::Variant value = rtl::Variant::Null();
  if (Column->OnGetValue()) Column->OnGetValue()(Column, this, value);
  VYX_ASSERT(fRowState == rsDetached || fRowState == rsRegular || fRowState == rsDefaults, kAssertionFailure);
  // Both states come back: a value computed while defaults are applied must
  // not leave the row in its defaults state.
  const TTemporaryState forced(this, rsForced);
  SetDataC(Column, value);
  VYX_ASSERT(fRowState == rsForced, kAssertionFailure);
}

}  // namespace table
