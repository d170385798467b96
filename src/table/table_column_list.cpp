/*
 * Keeps the columns of one table and turns them into the byte layout of its rows. Adding, renaming
 * or changing a column passes through Broadcast, which refuses the change while rows exist and
 * afterwards calls Rebuild to make the offsets, null bits, name index and expression evaluators
 * again. The image methods then allocate, shrink, expand, copy and free row blocks by that layout,
 * so an image is only readable under the layout it was made with. Lookup columns store a position
 * in a master table, and the last methods write, check and find such references.
 */
#include "table/table_column_list.h"
#include "table/row_image.h"

#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "table/ascii_name_list.h"
#include "table/error.h"
#include "table/record.h"
#include "table/shared_text.h"
#include "table/string_dictionary.h"
#include "table/table.h"
#include "table/view.h"
#include "table/view_storage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <utility>

namespace table {

namespace {

constexpr const char* kSingleColumnDeletion =
    "At the moment we do not handle single column deletion, all columns should be removed all together";
constexpr const char* kReferenceWithoutKey = "Reference field \"%s\" without lookup key";
constexpr const char* kColumnSizeExceeds = "Column %s size exceeds limit";
constexpr const char* kBadLookupView = "ResolveLookupKey called on bad view";
constexpr const char* kSelfReference = "Expression of column %s refers to the column itself";

// A not-stored calculated value is converted through a scratch area of this size.
constexpr int kNotStoredLimit = 1024;
// Up to this many master records a key is found by a scan instead of a search.
constexpr int kScanLimit = 10;

// Names enter the name index only in 7-bit ASCII; refusing them before the
// column joins the list keeps a failed insertion from leaving half a layout.
void CheckColumnIndexName(const QString& Name) {
  TVyxStringList probe;
  probe.Add(Name);
}

// Resolves names as the table's provider does, but refuses the column whose
// expression is being read: a value computed from itself has no defined
// result, so such a column must never reach a row.
class TSelfReferenceCheck final : public table::IExpressionProvider, public rtl::RefCounted {
public:
  TSelfReferenceCheck(rtl::Ref<table::IExpressionProvider> aProvider, const TVyxColumn* aColumn, int aIndex)
      : fProvider(std::move(aProvider)), fColumn(aColumn), fIndex(aIndex) {}

  // The parser asks here for the names it meets in an expression. Index is compared with the
  // position Rebuild has just given the column, so the check must be made after the renumbering.
  // With no provider every name counts as unknown.
  bool Contains(const QString& Name, int32_t& Index) override {
    if (!fProvider || !fProvider->Contains(Name, Index)) return false;
    if (Index == fIndex) throw EVyxError(rtl::Format(kSelfReference, fColumn->Name()));
    return true;
  }
  rtl::Variant Evaluate(int32_t Index) override { return fProvider->Evaluate(Index); }
  void Position(int64_t Row) override { fProvider->Position(Row); }

private:
  rtl::Ref<table::IExpressionProvider> fProvider;
  const TVyxColumn* fColumn;
  int fIndex;
};

// Uses malloc because images are later resized with realloc and released with free. At least one
// byte is requested, so that an empty layout still gets a block of its own.
uint8_t* AllocBytes(int Size) {
  void* p = std::malloc(size_t(std::max(Size, 1)));
  if (!p) throw std::bad_alloc();
  return static_cast<uint8_t*>(p);
}

}  // namespace

TVyxTableColumnList::TVyxTableColumnList(TVyxTable* aTable)
    : TVyxColumnList(aTable, true, true), fNames(std::make_unique<TVyxStringList>(false)), fTable(aTable) {}

TVyxTableColumnList::~TVyxTableColumnList() {
  // The columns go while the list is still whole; the name index after them.
  Clear();
}

QString TVyxTableColumnList::ItemName(const QString& Name) const { return rtl::Format("%s.%s", fTable->Name(), Name); }

TVyxColumn* TVyxTableColumnList::Find(const QString& Name) const {
  const int index = fNames->IndexOf(Name);
  return index >= 0 ? static_cast<TVyxColumn*>(fNames->Objects(index)) : nullptr;
}

void TVyxTableColumnList::Notification(TNotification& N) {
  if (N.Action == acPrepareInsert && N.Sender == this && N.Target)
    CheckColumnIndexName(static_cast<TVyxColumn*>(N.Target)->Name());
  else if (N.Action == acPrepareRename && N.Sender && N.Sender != this && N.Sender->Owner() == this)
    CheckColumnIndexName(static_cast<TVyxColumn*>(N.Sender)->Name());
  TVyxColumnList::Notification(N);
}

// CheckRestructure also frees the table's locator, a row made with the layout that is about to
// change. A table being destroyed skips the check, since its columns must go whatever it still
// holds.
void TVyxTableColumnList::CheckStructureChange() {
  if (fTable->Status() == mtsDestroy) return;
  fTable->CheckRestructure();
}

// Prepares are checked and confirmations rebuild the layout before the inherited broadcast, so
// that listeners told of a change already find the new layout. An error from either step keeps the
// notification from going further. An update touches the layout only when its Index is not 0.
void TVyxTableColumnList::Broadcast(TNotification& N) {
  const bool own = N.Sender == this;
  const bool ofOwn = !own && N.Sender && N.Sender->Owner() == this;
  switch (N.Action) {
    case acPrepareInsert:
    case acPrepareDelete:
      if (own) CheckStructureChange();
      break;
    case acPrepareRename:
      if (ofOwn) CheckStructureChange();
      break;
    case acPrepareUpdate:
      if (ofOwn && N.Index != 0) CheckStructureChange();
      break;
    case acConfirmInsert:
      if (own && fTable->Status() != mtsDestroy) Rebuild();
      break;
    case acConfirmRename:
      if (ofOwn) Rebuild();
      break;
    case acConfirmUpdate:
      if (ofOwn && N.Index != 0) Rebuild();
      break;
    case acConfirmDelete:
      if (own && fTable->Status() != mtsDestroy) {
        // Columns leave a table all together, through Reset; only a column
        // whose own insertion failed is taken out on its own. The layout is
        // made again either way: the name index must not keep a freed column.
        Rebuild();
        VYX_ASSERT(fWithdrawing, kSingleColumnDeletion);
      }
      break;
    default:
      break;
  }
  TVyxColumnList::Broadcast(N);
}

// ---- adding columns ------------------------------------------------------------

void TVyxTableColumnList::Withdraw(TVyxColumn* Column) {
  // A column refused before it entered the list has nothing to undo. For one that did enter, the
  // flag set below lets the single deletion pass the assertion in Broadcast.
  const int index = TVyxList::IndexOf(Column);
  if (index < 0) return;
  // Not owned any more, so the delete sequence leaves it to the caller.
  SetOwner(Column, nullptr);
  fWithdrawing = true;
  const rtl::ScopeGuard done([this] { fWithdrawing = false; });
  Delete(index);
}

void TVyxTableColumnList::Add(TVyxColumn* Column) {
  // The new column takes the next free index, 3 in a list of three, so the sort in Rebuild leaves
  // it last.
  Column->fIndex = Count();
  Column->fIndexOrig = Count();
  try {
    TVyxList::Add(Column);
  } catch (...) {
    // A layout that refused the column after it entered the list: take it out
    // again, so that a failed Add leaves the list as it was. Not a guard: a
    // failure of the withdrawal itself (an assertion) must pass on, not be
    // dropped under the refusal it follows.
    Withdraw(Column);
    throw;
  }
}

TVyxColumn* TVyxTableColumnList::Add(VyxPtr<TVyxColumn> Column) {
  TVyxColumn* column = Column.get();
  // A refused column is freed here unless the list kept it.
  rtl::ScopeGuard refused([&] {
    if (!column->Owner()) TVyxItem::Free(Column.release());
    else Column.release();
  });
  Add(column);
  refused.Cancel();
  return Column.release();
}

TVyxColumn* TVyxTableColumnList::Add(const QString& Name, TVyxDataType DataType) {
  return Add(VyxPtr<TVyxColumn>(new TVyxColumn(Name, DataType)));
}

// "Main:Orders" names table Orders of store Main, while plain "Orders" is looked up in this
// table's own store. The table must belong to a store even for the qualified form. An unknown
// store or table raises an error, so the result is never null.
TVyxTable* TVyxTableColumnList::FindMasterTable(const QString& Name) const {
  if (!fTable->Store()) RaiseVyxErrorFmt(QStringLiteral("TablePartOfStore"), fTable->Name());
  const qsizetype colon = Name.indexOf(u':');
  if (colon >= 0) return VyxStores()->GetStore(Name.left(colon))->Tables()->GetTable(Name.mid(colon + 1));
  return fTable->Store()->Tables()->GetTable(Name);
}

// Makes a foreign key without a result column. Type, length, case and precision are copied from
// the master's key, so that both sides hold comparable values. As fTargetField stays empty,
// Rebuild gives the column an ordinary slot and no reference.
TVyxColumn* TVyxTableColumnList::Add(const QString& Name, const QString& MasterTable, const QString& MasterField) {
  TVyxTable* master = FindMasterTable(MasterTable);
  TVyxColumn* field = master->Columns()->GetName(MasterField);
  if (!field->IsPrimaryKey()) RaiseVyxErrorFmt(QStringLiteral("FieldPrimaryKey"), field->Name(), master->Name());
  VyxPtr<TVyxColumn> column(new TVyxColumn(Name, field->DataType()));
  column->SetLength(field->Length());
  column->SetCaseSensitive(field->CaseSensitive());
  column->SetPrecision(field->Precision());
  column->fMasterTable = master;
  column->fMasterIndex = master->PrimaryView();
  column->fMasterField = field;
  return Add(std::move(column));
}

// Links two columns of this table: the existing source becomes the key, and the new column becomes
// the reference through which ResultField of the master row is read. The source points to the new
// column by fTargetField, and the new column points back by fSourceField.
TVyxColumn* TVyxTableColumnList::Add(const QString& Name, const QString& LookupTable, const QString& SourceField,
                                     const QString& LookupField, const QString& ResultField) {
  TVyxTable* master = FindMasterTable(LookupTable);
  TVyxColumn* lookupField = master->Columns()->GetName(LookupField);
  if (!lookupField->IsPrimaryKey())
    RaiseVyxErrorFmt(QStringLiteral("FieldPrimaryKey"), lookupField->Name(), master->Name());
  TVyxColumn* source = GetName(SourceField);
  // A key column has room for one master and one target, so a second lookup on the same source is
  // refused.
  if (source->fMasterTable)
    RaiseVyxErrorFmt(QStringLiteral("ColumnForeignKey"), source->Name(), source->fMasterTable->Name());
  TVyxColumn* result = master->Columns()->GetName(ResultField);
  // Keys are compared as stored bytes of the master field's type: a key of
  // another layout would be read past its slot.
  const TVyxDataType a = source->DataType(), b = lookupField->DataType();
  if (a != b && !(IsSingleByteText(a) && IsSingleByteText(b)))
    RaiseVyxErrorFmt(QStringLiteral("DataTypeMismatch"), fTable->Name(), source->Name(), master->Name(),
                     lookupField->Name());

  VyxPtr<TVyxColumn> column(new TVyxColumn(Name, result->DataType()));
  column->SetLength(result->Length());
  column->SetCaseSensitive(result->CaseSensitive());
  column->SetPrecision(result->Precision());
  column->SetVisibility(result->Visibility());
  column->fMasterTable = master;
  column->fMasterIndex = master->PrimaryView();
  column->fMasterField = lookupField;
  column->fSourceField = source;
  column->fTargetField = result;

  // The source is linked before the Add below, because that Add runs Rebuild, which finds the new
  // column's place through the source's fTargetField.
  source->fMasterTable = master;
  source->fMasterIndex = master->PrimaryView();
  source->fMasterField = lookupField;
  source->fTargetField = column.get();
  // The key must not keep pointing at a refused column, freed by the Add
  // below; its layout is made again without it (an error of that is dropped
  // by the guard: the refusal is the one reported).
  rtl::ScopeGuard refused([&] {
    source->fMasterTable = nullptr;
    source->fMasterIndex = nullptr;
    source->fMasterField = nullptr;
    source->fTargetField = nullptr;
    if (Contains(source)) Rebuild();
  });
  TVyxColumn* added = Add(std::move(column));
  refused.Cancel();
  return added;
}

// ---- layout --------------------------------------------------------------------

void TVyxTableColumnList::ComputeOccurences(TVyxColumn* Column) {
  // Sets flags on the column and, for most of them, on the list as a whole, so that one test of
  // fOccurences tells whether some column needs a feature. The caller must have cleared both sets
  // and settled the column's data size.
  const TVyxAttributes a = Column->fAttributes;
  auto both = [&](TVyxOccurence o) {
    Column->fOccurences.Include(o);
    fOccurences.Include(o);
  };
  if (a.Contains(caAutoInc)) both(coAutoInc);
  if (a.Contains(caCalculated)) {
    // The list-wide coCalculated stands only for values computed at once and stored. Delayed and
    // not-stored columns are announced by flags of their own, and a column with both attributes
    // counts as delayed.
    if (!a.Contains(caDelayedCalc) && !a.Contains(caDontStore)) fOccurences.Include(coCalculated);
    Column->fOccurences.Include(coCalculated);
    if (a.Contains(caDelayedCalc)) {
      both(coDelayedCalc);
    } else if (a.Contains(caDontStore)) {
      both(coDontStore);
      // A size of 1023 passes and 1024 is refused. The error is only remembered, and only the
      // first one, so that Rebuild can finish the layout before raising it.
      if (Column->fDataSize >= kNotStoredLimit && !fLayoutError)
        fLayoutError = std::make_exception_ptr(EVyxError(rtl::Format(kColumnSizeExceeds, Column->Name())));
    }
  }
  if (!Column->fDefaultValue.IsEmpty()) both(coHasDefault);
  if (!Column->fExpression.isEmpty()) both(coExpression);
  // The flag means that comparing needs no regard to case, so it holds for every type that is not
  // text and for text marked caCaseless.
  Column->fOccurences.Include(coCaseless);
  if (!a.Contains(caCaseless) && IsTextType(Column->fDataType)) Column->fOccurences.Exclude(coCaseless);
  if (Column->fDataType == dtMemoString) both(coMemoString);
  if (Column->fDataType == dtCustomData) both(coCustomData);
}

// Works in three passes: sort and renumber the columns, give each a slot behind the null area,
// then set null bits, evaluators and the list of counted slots. Image sizes and offsets change, so
// no image made earlier may be used afterwards.
void TVyxTableColumnList::Rebuild() {
  fLayoutError = nullptr;
  const int count = Count();
  TVyxItem** items = RawItems();
  // Stable, so that columns with equal indexes keep their present order: indexes 0, 2, 2 become 0,
  // 1, 2 when they are renumbered below.
  std::stable_sort(items, items + count, [](TVyxItem* x, TVyxItem* y) {
    return static_cast<TVyxColumn*>(x)->fIndex < static_cast<TVyxColumn*>(y)->fIndex;
  });
  fNames->Clear();
  fOccurences = {};
  fRecordSize = 0;
  fNullOffset = 0;
  fNullBytes = row_image::NullAreaBytes(count);
  // The null area opens the row and the slots follow it. KeptSize relies on this: cutting columns
  // off the end never cuts off the bits that say which ones are null.
  fRecordSize = fNullBytes;
  fCountedSlots.clear();
  fLayoutOrder.clear();

  std::vector<TVyxColumn*> work;
  work.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    auto* column = static_cast<TVyxColumn*>(items[i]);
    column->fIndex = i;
    column->fOccurences = {};
    work.push_back(column);
  }
  auto both = [&](TVyxColumn* column, TVyxOccurence o) {
    column->fOccurences.Include(o);
    fOccurences.Include(o);
  };
  auto inWork = [&](TVyxColumn* column) { return std::find(work.begin(), work.end(), column) != work.end(); };

  // Each round lays out the front column and removes it. A key lays out its reference in the same
  // round and removes it too, so that it is not placed twice.
  while (!work.empty()) {
    TVyxColumn* c = work.front();
    fNames->AddObject(c->Name(), c);
    fRecordSize = row_image::EvenOffset(fRecordSize);
    // For a reference standing ahead of its key this offset is provisional: the record does not
    // grow for it, and the key's round sets the final one.
    c->fDataOffset = fRecordSize;
    if (!c->fMasterTable) {
      ComputeOccurences(c);
      fRecordSize += c->ActualSize();
      fLayoutOrder.push_back(c);
    } else if (c->fSourceField) {
      // A reference before its key: laid out with the key.
      VYX_ASSERT(inWork(c->fSourceField), rtl::Format(kReferenceWithoutKey, c->Name()));
    } else {
      both(c, coForeignKey);
      ComputeOccurences(c);
      fLayoutOrder.push_back(c);
      if (TVyxColumn* r = c->fTargetField) {
        both(c, coLookupKey);
        // A short reference holds no RowID to compare, which suits a master whose rows are
        // declared static.
        const bool isShort = c->fMasterTable->Options().Contains(mtoStaticData);
        // A virtual key does not store its value. The reference alone takes the slot, and the
        // value has to come from the master row, so this is not done for a lookup into the same
        // table or when the result is itself the primary key.
        const bool isVirtual =
            c->fMasterTable != fTable && r->fAttributes.Contains(caVirtualKey) && !r->IsPrimaryKey();
        if (isVirtual) {
          both(c, coVirtualKey);
          if (isShort) c->fOccurences.Include(coShortLookup);
          fRecordSize += row_image::ReferenceBytes(isShort);
        } else {
          fRecordSize += c->fDataSize;
        }
        if (r->fAttributes.Contains(caLazyLookup)) both(c, coLazyLookup);
        // A reference that stood ahead of its key was already entered in its own round.
        if (fNames->IndexOfObject(r) < 0) fNames->AddObject(r->Name(), r);
        both(r, coReference);
        if (isVirtual) {
          // Key and reference share one slot here, and only the key enters fLayoutOrder, so the
          // slot is counted once when trailing nulls are cut.
          r->fDataOffset = c->fDataOffset;
          if (isShort) r->fOccurences.Include(coShortLookup);
        } else {
          fRecordSize = row_image::EvenOffset(fRecordSize);
          r->fDataOffset = fRecordSize;
          fRecordSize += row_image::ReferenceBytes(isShort);
          if (isShort) r->fOccurences.Include(coShortLookup);
          fLayoutOrder.push_back(r);
        }
        ComputeOccurences(r);
        // The search starts behind the front entry, which is the key itself and is removed at the
        // end of the round.
        const auto it = std::find(work.begin() + 1, work.end(), r);
        if (it != work.end()) work.erase(it);
      } else {
        fRecordSize += c->ActualSize();
      }
    }
    // The stamp of a delayed value lies behind its slot, which is why KeptSize never cuts such a
    // column off.
    if (c->fOccurences.Contains(coDelayedCalc)) fRecordSize += row_image::kDelayedStampBytes;
    work.erase(work.begin());
  }

  // The provider must exist before the evaluators below are made, as they are bound to it.
  if (fOccurences.Contains(coExpression))
    fProvider = rtl::Ref<table::IExpressionProvider>(new TVyxProvider(this));
  else
    fProvider.reset();

  for (int i = 0; i < count; ++i) {
    auto* column = static_cast<TVyxColumn*>(items[i]);
    column->fNullOffset = fNullOffset + row_image::NullGroupOffset(i);
    column->fNullMask = row_image::NullGroupMask(i);
    // The former evaluator was bound to the former provider. If the new expression is refused, the
    // column is left without one.
    column->fEvaluator.reset();
    if (!column->fExpression.isEmpty()) {
      try {
        // Read once against the check, then for good against the provider
        // itself, so that evaluating a row costs no extra indirection.
        auto check = table::CoExpressionParser::Create();
        check->Set_Expression(column->fExpression);
        check->Set_Provider(rtl::Ref<table::IExpressionProvider>(new TSelfReferenceCheck(fProvider, column, i)));
        check->Parse();
        auto parser = table::CoExpressionParser::Create();
        parser->Set_Expression(column->fExpression);
        parser->Set_Provider(fProvider);
        column->fEvaluator = parser->Parse();
      } catch (...) {
        if (!fLayoutError) fLayoutError = std::current_exception();
      }
    }
    // These slots hold a pointer that counts as one holder, so copying and freeing an image must
    // adjust the count. References and virtual keys are left out because their slots hold a
    // position instead of a pointer.
    const TVyxDataType t = column->fDataType;
    if ((t == dtMemoString || t == dtCustomData) && !column->fOccurences.Contains(coReference) &&
        !column->fOccurences.Contains(coVirtualKey))
      fCountedSlots.push_back(column);
  }
  // A refused column or expression is reported once the layout is whole, so
  // that the rows made with it are never read through half a layout.
  if (fLayoutError) std::rethrow_exception(std::exchange(fLayoutError, nullptr));
}

// ---- row images ------------------------------------------------------------------

uint8_t* TVyxTableColumnList::AllocImage() const {
  uint8_t* image = AllocBytes(fRecordSize);
  std::memset(image, 0, size_t(std::max(fRecordSize, 1)));
  return image;
}

// Walks back from the last slot while the columns are null, nullable and not delayed. With slots
// at 4, 8 and 12 in a record of 16 bytes, two nulls at the end give 8. Only the null area is read,
// so this works on a shrunken image too, and no length needs to be stored with it.
int TVyxTableColumnList::KeptSize(const uint8_t* Image) const {
  int size = fRecordSize;
  for (auto it = fLayoutOrder.rbegin(); it != fLayoutOrder.rend(); ++it) {
    const TVyxColumn* c = *it;
    if (c->fOccurences.Contains(coDelayedCalc) || !c->fAttributes.Contains(caAllowNull) || !IsNull(Image, c)) break;
    size = c->fDataOffset;
  }
  return size;
}

int TVyxTableColumnList::StoredSize(const uint8_t* Image) const {
  if (!fTable->Options().Contains(mtoStripNulls)) return fRecordSize;
  return KeptSize(Image);
}

// The old pointer must not be used after the call. Trailing null bits must not be cleared until
// ExpandImage has run, because the length of the block is known only from them.
uint8_t* TVyxTableColumnList::ShrinkImage(uint8_t* Image) const {
  if (!Image) return Image;
  const int size = StoredSize(Image);
  if (size >= fRecordSize) return Image;
  fShrunkAny = true;
  void* p = std::realloc(Image, size_t(std::max(size, 1)));
  // When the block cannot be made smaller, the old one is still valid and merely longer than
  // needed.
  return p ? static_cast<uint8_t*>(p) : Image;
}

// Measures with KeptSize and not StoredSize, so an image shrunk earlier is still recognised after
// mtoStripNulls was switched off. If memory runs out, the caller still owns the old image; on
// success only the returned pointer is valid.
uint8_t* TVyxTableColumnList::ExpandImage(uint8_t* Image) const {
  if (!Image) return Image;
  const int size = KeptSize(Image);
  if (size >= fRecordSize) return Image;
  void* p = std::realloc(Image, size_t(fRecordSize));
  if (!p) throw std::bad_alloc();
  auto* image = static_cast<uint8_t*>(p);
  std::memset(image + size, 0, size_t(fRecordSize - size));
  return image;
}

// Returns a full-length image even from a shrunken source, with zeros behind the kept part. A null
// source gives an empty image.
uint8_t* TVyxTableColumnList::CopyImage(const uint8_t* Source) const {
  uint8_t* image = AllocBytes(fRecordSize);
  const int size = Source ? KeptSize(Source) : 0;
  if (size > 0) std::memcpy(image, Source, size_t(size));
  std::memset(image + size, 0, size_t(std::max(fRecordSize, 1) - size));
  for (TVyxColumn* c : fCountedSlots) {
    if (row_image::Beyond(c, size)) continue;
    const void* slot = row_image::PointerAt(row_image::Slot(image, c));
    if (!slot) continue;
    if (c->fDataType == dtMemoString)
      table::SharedText::FromSlot(slot).Detach();  // one more holder: the copy
    else
      static_cast<const rtl::IInterface*>(slot)->AddRef();
  }
  return image;
}

void TVyxTableColumnList::FreeImage(uint8_t* Image) const {
  if (!Image) return;
  ReleaseValues(Image);
  std::free(Image);
}

void TVyxTableColumnList::ReleaseValues(uint8_t* Image) const {
  if (!Image) return;
  if (!fCountedSlots.empty()) {
    // Measured once before any slot is touched, as slots behind that size may not be in the block
    // at all.
    const int size = KeptSize(Image);
    for (TVyxColumn* c : fCountedSlots) {
      if (row_image::Beyond(c, size)) continue;
      const void* slot = row_image::PointerAt(row_image::Slot(Image, c));
      if (!slot) continue;
      // Cleared before the value is released, so that a second pass over the same image finds
      // nothing to release again.
      row_image::SetPointerAt(row_image::Slot(Image, c), nullptr);
      if (c->fDataType == dtMemoString) {
        table::SharedText text = table::SharedText::AdoptSlot(slot);
        fTable->Strings()->ReleaseString(c, text);
      } else {
        static_cast<const rtl::IInterface*>(slot)->Release();
      }
    }
  }
}

// ---- references ------------------------------------------------------------------

void TVyxTableColumnList::MarkUnresolved(uint8_t* Image, const TVyxColumn* Reference) const {
  // Position -1 fails the range test in ValidReference and KeepReference. The null bit stays as it
  // was, whereas ZeroReference sets it.
  row_image::StoreReference(Image, Reference, -1, kNoRowID);
}

void TVyxTableColumnList::ZeroReference(uint8_t* Image, const TVyxColumn* Reference) {
  row_image::CopyReference(Image, Reference, nullptr);
  SetNull(Image, Reference, true);
}

void TVyxTableColumnList::StoreReference(uint8_t* Image, const TVyxColumn* Reference, int Position,
                                         uint32_t RowID) const {
  // Checked before anything is written, so a position too long for a short reference leaves the
  // image unchanged.
  if (IsShortReference(Reference) && Position > row_image::kLongestShortReference)
    RaiseVyxErrorFmt(QStringLiteral("StaticLookupLong"), Reference->fMasterTable->Name(), fTable->Name(),
                     Reference->Name());
  row_image::StoreReference(Image, Reference, Position, RowID);
  SetNull(Image, Reference, false);
}

// Tells whether the remembered position still leads to the same master row. A reference to
// position 5 with RowID 17 fails once the record at 5 has RowID 18. A short reference is judged by
// its position alone. Row is null whenever the result is false.
bool TVyxTableColumnList::ValidReference(const uint8_t* Image, const TVyxColumn* Column, TVyxRecord*& Row) {
  Row = nullptr;
  TVyxTable* master = Column->fMasterTable;
  const int position = ReferencePosition(Image, Column);
  if (position < 0 || position >= master->Records()->Count()) return false;
  TVyxRecord* row = master->Records()->GetRecord(position);
  if (!IsShortReference(Column) && row_image::ReferenceRowID(Image, Column) != row->RowID())
    return false;
  Row = row;
  return true;
}

// Compares the key value at the remembered position with Data, so a reference can survive when the
// row there was replaced by one with the same key; its RowID is then brought up to date. False
// means that the key has to be resolved again.
bool TVyxTableColumnList::KeepReference(uint8_t* Image, const TVyxColumn* Reference, const void* Data, int Size) {
  TVyxTable* master = Reference->fMasterTable;
  const int position = ReferencePosition(Image, Reference);
  if (position < 0 || position >= master->Records()->Count()) return false;
  TVyxRecord* row = master->Records()->GetRecord(position);
  TVyxColumn* field = Reference->fMasterField;
  const void* data;
  int size;
  if (!row->GetDataP(field, data, size)) return false;
  if (CompareData(field->fDataType, data, Data, size, Size, {}) != 0) return false;
  if (!IsShortReference(Reference)) row_image::SetReferenceRowID(Image, Reference, row->RowID());
  return true;
}

// Tries the last position found, then searches the primary view when the master has more than ten
// records, or else scans them. Returns the position in the master's record list, or -1 with RowID
// set to kNoRowID when no row has the key.
int TVyxTableColumnList::ResolveLookupKey(TVyxColumn* Column, const void* Data, int Size, uint32_t& RowID) {
  TVyxTable* master = Column->fMasterTable;
  TVyxColumn* field = Column->fMasterField;
  TVyxTableRecordList* records = master->Records();
  const int count = records->Count();
  const TVyxDataType type = field->fDataType;
  RowID = kNoRowID;
  auto equal = [&](TVyxRecord* row) {
    const void* data;
    int size;
    return row->GetDataP(field, data, size) && CompareData(type, data, Data, size, Size, {}) == 0;
  };

  int position = -1;
  // The hint may be out of date, so it counts only if it is in range and its row has the wanted
  // key. Runs of equal keys are thus resolved with one comparison each.
  const int hint = Column->fLookupHint;
  if (hint >= 0 && hint < count && equal(records->GetRecord(hint))) {
    position = hint;
  } else if (count > kScanLimit) {
    // The master's primary view now: a view remembered when the lookup was made
    // may have been freed with an earlier primary key.
    TVyxView* view = master->PrimaryView();
    VYX_ASSERT(view && view->Columns()->Count() == 1, kBadLookupView);
    // The locator is the master's one shared scratch row, so its key is overwritten by each
    // search.
    TVyxRecord* locator = master->Locator();
    {
      // Forced, as the views' own searches do, so that a read-only key takes the value.
      const TVyxRecord::TTemporaryState forced(locator, rsForced);
      locator->SetDataP(field, Data, Size);
    }
    int index = -1;
    bool found = false;
    view->SortedSearch(locator, nullptr, -1, {}, index, found);
    // The search answers with an index in the view's key order, while references store the
    // position in RowID order, so the record found is looked up again.
    if (found) position = records->IndexOf(view->Records()->GetItem(index));
  } else {
    for (int i = 0; i < count; ++i) {
      if (i == hint) continue;
      if (equal(records->GetRecord(i))) {
        position = i;
        break;
      }
    }
  }
  if (position >= 0) {
    RowID = records->GetRecord(position)->RowID();
    // Updated only on success, so a key that is not found leaves the earlier hint in place.
    Column->fLookupHint = position;
  }
  return position;
}

}  // namespace table
