// Filters of views: TVyxFilter is a window's stored filter, a parameter set
// with an on/off switch and batched change notification; TParamsFilter
// compiles a set once into tests on stored row bytes, and the filter lists
// combine such row filters for views and windows.
#pragma once

#include "rtl/collection.h"
#include "rtl/ref.h"
#include "table/ansi_string_list.h"
#include "table/params.h"
#include "table/table.h"

#include <QByteArray>
#include <QStringList>
#include <memory>
#include <vector>

namespace table {

class TVyxFilter : public rtl::TPersistent {
public:
  explicit TVyxFilter(rtl::TPersistent* aOwner = nullptr);
  ~TVyxFilter() override;

  bool Active() const { return fActive; }
  // A different value is stored and signalled.
  void SetActive(bool Value);
  TVyxParams* Params() const { return fParams.get(); }
  // Assigned into the own set; signalled again when active.
  void SetParams(const TVyxParams* Value);
  const TNotifyEvent& OnChange() const { return fOnChange; }
  void SetOnChange(TNotifyEvent Value) { fOnChange = std::move(Value); }

  // While a batch is open changes are counted; closing the last one signals
  // once when any were.
  void EnterChanges() { ++LockedCount; }
  void LeaveChanges();
  bool Locked() const { return LockedCount > 0; }

  // The set has parameters and is enabled.
  bool Filled() const;

  // Into another TVyxFilter inside its change batch: Active, then Params.
  void AssignTo(rtl::TPersistent* Dest) const override;
  rtl::TPersistent* GetOwner() const override { return fOwner; }

private:
  void Changed();
  // Every update of the set signals, active or not.
  void ParamsUpdate(rtl::TCollection* Sender, rtl::TCollectionItem* Item);

  bool fActive = false;
  std::unique_ptr<TVyxParams> fParams;
  rtl::TPersistent* fOwner = nullptr;
  int32_t LockedCount = 0;
  int32_t ChangeCount = 0;
  TNotifyEvent fOnChange;
};

// Further columns of a test over several columns; borrowed from the table.
using TFilterColumns = std::vector<TVyxColumn*>;

// A filter's value list in the row's stored form, sorted for bisection.
class TByteOrderStringList : public TAnsiStringList {
public:
  explicit TByteOrderStringList(TVyxColumn* Column);

  // 0 for text columns, else the stored size of the column.
  int ItemSize() const { return fItemSize; }
  // True when a value was empty or null; those are not added.
  bool AddValues(const TVyxValues* Items);
  // Every one-byte item, concatenated: the list of a one-character column.
  QByteArray ToCharList() const;

  int CompareStrings(const QByteArray& S1, const QByteArray& S2) const override;

private:
  TVyxColumn* fColumn;
  int32_t fItemSize = 0;
};

// One compiled test.
struct TFilterElement {
  TVyxColumn* Column = nullptr;
  std::unique_ptr<TFilterColumns> Columns;
  TVyxRelation Relation = prEQ;
  bool IsNull = false;
  bool IsEmpty = false;
  bool IsList = false;
  TVyxParamOptions Options;
  std::unique_ptr<TByteOrderStringList> Strings;
  QByteArray CharList;
  int32_t DataLen = 0;
  // The filter value in stored form, followed directly by the upper bound of prBW.
  QByteArray Data;
  // The comparison object of a CustomData column, whose reference Data holds.
  rtl::Ref<rtl::IInterface> Custom;
};

// Its lifetime belongs to its owner, not to the references the table keeps.
class TCustomFilter : public rtl::TPersistent, public IVyxSexton {
public:
  // The table is required; the filter hears its destruction.
  explicit TCustomFilter(TVyxTable* aTable);
  ~TCustomFilter() override;

  TVyxTable* Table() const { return fTable; }
  void Clear();
  // At least one test.
  bool Active() const { return !fItems.empty(); }
  bool Match(TVyxRecord* Row) const;
  // Some test reads the column, directly or through a visible lookup key.
  bool Contains(TVyxColumn* Column) const;

  // The table is going: its columns with it.
  void SubjectDestroyed(void* Sender) override;
  void AddRef() const noexcept override {}
  void Release() const noexcept override {}

  // Names of enabled, valid parameters that could not become a test, with the
  // reason. Such a parameter filters nothing, so the view shows more rows
  // than the set asks for; windows show this list rather than hide it.
  const QStringList& Skipped() const { return fSkipped; }

protected:
  std::vector<std::unique_ptr<TFilterElement>> fItems;
  TVyxTable* fTable = nullptr;
  QStringList fSkipped;
};

class TParamsFilter : public TCustomFilter {
public:
  using TCustomFilter::TCustomFilter;
  // Rebuilds every test from the set; a disabled or missing set leaves none.
  void Setup(const TVyxParams* Params);

private:
  std::unique_ptr<TFilterElement> Compile(const TVyxParam* P) const;
};

// The filters are owned by the lists.
class TFilterList {
public:
  void Add(std::unique_ptr<TCustomFilter> Filter) { fItems.push_back(std::move(Filter)); }
  void Delete(int Index) { fItems.erase(fItems.begin() + Index); }
  void Clear() { fItems.clear(); }
  int Count() const { return int(fItems.size()); }
  TCustomFilter* Items(int Index) const { return fItems.at(size_t(Index)).get(); }
  // Every filter matches; true when empty.
  bool Match(TVyxRecord* Row) const;

protected:
  std::vector<std::unique_ptr<TCustomFilter>> fItems;
};

class TAnyFilterList : public TFilterList {
public:
  // Some filter matches; true when empty.
  bool Match(TVyxRecord* Row) const;
};

class TComplexFilter {
public:
  TFilterList& AllFilters() { return fAll; }
  TAnyFilterList& AnyFilters() { return fAny; }
  bool Match(TVyxRecord* Row) const { return fAll.Match(Row) && fAny.Match(Row); }

private:
  TFilterList fAll;
  TAnyFilterList fAny;
};

}  // namespace table
