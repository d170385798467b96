// Columns: the named, typed fields of a table with their attributes, the
// prepare/confirm notifications around every change that matters, value
// formatting and display width, lookups and foreign keys, and the expression
// provider through which calculated columns read the other columns of a row.
#pragma once

#include "rtl/delegate.h"
#include "rtl/ref.h"
#include "rtl/variant.h"
#include "table/data_types.h"
#include "table/expression/expression.h"
#include "table/item.h"

#include <QString>
#include <cstdint>

namespace rtl { class TStream; }

namespace table {

class TVyxColumn;
class TVyxDictionary;
class TVyxRecord;
class TVyxTable;
class TVyxView;

// The value handler of a CustomData column.
class IVyxCustomData : public virtual rtl::IInterface {
public:
  static constexpr const char* kGuid = "{E6F2F036-164D-429D-AA3E-06435183EF8D}";
  // Free for the implementer; the library never calls it.
  virtual rtl::Variant GetValue(TVyxColumn* Column, TVyxRecord* Row) = 0;
  // A Variant array of filter values as one comparison object.
  virtual rtl::Ref<rtl::IInterface> CreateComparable(TVyxColumn* Column, const rtl::Variant& Values) = 0;
  // Writes a value to the page file and reads it back.
  virtual void WriteValue(TVyxColumn* Column, rtl::IInterface* Value, rtl::TStream* Stream) = 0;
  virtual rtl::Ref<rtl::IInterface> ReadValue(TVyxColumn* Column, rtl::TStream* Stream) = 0;
  // The text of a value (FormatValue).
  virtual QString FormatValue(TVyxColumn* Column, TVyxRecord* Source, rtl::IInterface* Value) = 0;
  // Free for the implementer; the library never calls it.
  virtual void Changed(TVyxColumn* Column) = 0;
};

// Formats a value in place of the column's FormatValue (the record's Format).
class IVyxFormat : public virtual rtl::IInterface {
public:
  static constexpr const char* kGuid = "{483CEC14-3D91-4660-902D-FD085E52E0E3}";
  virtual QString Format(TVyxColumn* Column, TVyxRecord* Row, const rtl::Variant& Value) = 0;
};

// procedure (Column; Row; var Value) of object.
using TVyxGetValueEvent = rtl::Delegate<void(TVyxColumn*, TVyxRecord*, rtl::Variant&)>;

class TVyxColumn : public TVyxName {
public:
  TVyxColumn(const QString& aName, TVyxDataType aDataType);
  ~TVyxColumn() override;

  // A column ignores notifications handed down from the root.
  void Broadcast(TNotification& N) override {}

  // ---- attributes (each writer sends the prepare/confirm pair with its Flag) ----
  TVyxAttributes Attributes() const { return fAttributes; }
  void SetAttributes(TVyxAttributes Value);
  bool AllowNull() const { return fAttributes.Contains(caAllowNull); }
  void SetAllowNull(bool Value);
  bool ReadOnly() const { return fAttributes.Contains(caReadOnly); }
  void SetReadOnly(bool Value);
  bool AutoIncrement() const { return fAttributes.Contains(caAutoInc); }
  void SetAutoIncrement(bool Value);
  bool Calculated() const { return fAttributes.Contains(caCalculated); }
  void SetCalculated(bool Value);
  bool CaseSensitive() const { return !fAttributes.Contains(caCaseless); }
  void SetCaseSensitive(bool Value);
  bool DelayedCalc() const { return fAttributes.Contains(caDelayedCalc); }
  void SetDelayedCalc(bool Value);
  bool VirtualKey() const { return fAttributes.Contains(caVirtualKey); }
  void SetVirtualKey(bool Value);
  bool LazyLookup() const { return fAttributes.Contains(caLazyLookup); }
  void SetLazyLookup(bool Value);

  // ---- other properties ----
  TVyxDataType DataType() const { return fDataType; }
  // At creation, by caAutoInc, or by the column list for reference columns.
  void SetDataType(TVyxDataType Value);
  const rtl::Variant& DefaultValue() const { return fDefaultValue; }
  void SetDefaultValue(const rtl::Variant& Value);
  const QString& Description() const { return fDescription; }
  void SetDescription(const QString& Value);
  const QString& Dictionary() const { return fDictionary; }
  void SetDictionary(const QString& Value);
  // The label, or the name when the label is empty.
  QString DisplayLabel() const { return fDisplayLabel.isEmpty() ? fName : fDisplayLabel; }
  void SetDisplayLabel(const QString& Value);
  const QString& DisplayMask() const { return fDisplayMask; }
  void SetDisplayMask(const QString& Value);
  const QString& Expression() const { return fExpression; }
  void SetExpression(const QString& Value);
  int Index() const { return fIndex; }
  void SetIndex(int Value);
  int IndexOrig() const { return fIndexOrig; }
  int Length() const { return fLength; }
  void SetLength(int Value);
  const QString& LookupFilter() const { return fLookupFilter; }
  void SetLookupFilter(const QString& Value);
  int Precision() const { return fPrecision; }
  void SetPrecision(int Value);
  TVyxVisibility Visibility() const { return fVisibility; }
  void SetVisibility(TVyxVisibility Value);
  const TVyxGetValueEvent& OnGetValue() const { return fOnGetValue; }
  void SetOnGetValue(const TVyxGetValueEvent& Value);
  const rtl::Ref<IVyxCustomData>& CustomData() const { return fCustomData; }
  // Raises "Unsupported datatype!!!" on a column of another type.
  void SetCustomData(const rtl::Ref<IVyxCustomData>& Value);

  // Plain fields, no notification.
  int Decimals() const { return fDecimals; }
  void SetDecimals(int Value) { fDecimals = Value; }
  TVyxColumn* ExpressionOrig() const { return fExpressionOrig; }
  void SetExpressionOrig(TVyxColumn* Value) { fExpressionOrig = Value; }
  const rtl::Ref<IVyxFormat>& Formatter() const { return fFormatter; }
  void SetFormatter(const rtl::Ref<IVyxFormat>& Value) { fFormatter = Value; }
  const rtl::Ref<rtl::IInterface>& Renderer() const { return fRenderer; }
  void SetRenderer(const rtl::Ref<rtl::IInterface>& Value) { fRenderer = Value; }

  // ---- read-only ----
  int AutoIncSeed() const { return fAutoIncSeed; }
  int AutoIncStep() const { return fAutoIncStep; }
  int DisplayWidth() const;
  bool IsPrimaryKey() const;
  bool IsForeignKey() const { return fOccurences.Contains(coForeignKey); }
  bool IsLookupKey() const { return fOccurences.Contains(coForeignKey) && fOccurences.Contains(coLookupKey); }
  bool IsReference() const { return fOccurences.Contains(coReference); }
  // Whether a raw read cannot take the value from the image slot as it stands:
  // computed, delayed, referenced and virtual-key columns.
  bool ReadsSpecially() const {
    constexpr uint16_t kSpecial =
        (1u << coDontStore) | (1u << coDelayedCalc) | (1u << coReference) | (1u << coVirtualKey);
    return (fOccurences.ToBits() & kSpecial) != 0;
  }
  bool Visible() const;
  TVyxTable* MasterTable() const { return fMasterTable; }
  TVyxView* MasterIndex() const { return fMasterIndex; }
  TVyxColumn* MasterField() const { return fMasterField; }
  TVyxColumn* SourceField() const { return fSourceField; }
  TVyxColumn* TargetField() const { return fTargetField; }
  TVyxOccurences Occurences() const { return fOccurences; }
  int DataOffset() const { return fDataOffset; }
  int DataSize() const { return fDataSize; }
  int NullOffset() const { return fNullOffset; }
  uint32_t NullMask() const { return fNullMask; }
  const rtl::Ref<table::IExpressionEvaluator>& Evaluator() const { return fEvaluator; }

  QString FormatValue(const rtl::Variant& Value, TVyxRecord* Source) const;
  rtl::Variant LookupValue(const rtl::Variant& Value) const;
  void ForeignKey(const QString& MasterTable, const QString& MasterField);
  // The table of the owning column list; nullptr without owner.
  TVyxTable* Table() const;
  int ActualSize() const;
  int NextAutoInc();

protected:
  friend class TVyxTableColumnList;
  friend class TVyxStringManager;
  friend class TVyxTable;

  void RecomputeDataSize();

  TVyxAttributes fAttributes{caAllowNull};
  int fAutoIncSeed = -1;
  int fAutoIncStep = 1;
  rtl::Ref<IVyxCustomData> fCustomData;
  int fDataOffset = 0;
  int fDataSize = 0;
  TVyxDataType fDataType = dtUnknown;
  int fDecimals = -1;
  rtl::Variant fDefaultValue;
  QString fDescription;
  QString fDictionary;
  QString fDisplayLabel;
  QString fDisplayMask;
  rtl::Ref<table::IExpressionEvaluator> fEvaluator;
  QString fExpression;
  TVyxColumn* fExpressionOrig = nullptr;
  rtl::Ref<IVyxFormat> fFormatter;
  rtl::Ref<rtl::IInterface> fRenderer;
  int fIndex = 0;
  int fIndexOrig = 0;
  int fLength = 0;
  uint32_t fNullMask = 0;
  int fNullOffset = 0;
  TVyxOccurences fOccurences;
  int fPrecision = 0;
  TVyxTable* fMasterTable = nullptr;
  TVyxView* fMasterIndex = nullptr;
  TVyxColumn* fMasterField = nullptr;
  TVyxColumn* fSourceField = nullptr;
  TVyxColumn* fTargetField = nullptr;
  TVyxVisibility fVisibility = viRegular;
  TVyxGetValueEvent fOnGetValue;
  TVyxDictionary* fVocabulary = nullptr;
  QString fLookupFilter;
  int fLookupHint = -1;
};

// The name of a column's table for the texts of failed ownership checks:
// empty when the column has no table or it cannot be told.
QString ColumnTableName(const TVyxColumn* Column);

// A name list of columns: Find gives nullptr for a missing name, GetName raises "NameNotFound".
class TVyxColumnList : public TVyxNameList {
public:
  using TVyxNameList::TVyxNameList;

  // Overrides the name list's lookup with the column type.
  TVyxColumn* Find(const QString& Name) const override { return static_cast<TVyxColumn*>(TVyxNameList::Find(Name)); }
  TVyxColumn* GetItem(int Index) const { return static_cast<TVyxColumn*>(Get(Index)); }
  TVyxColumn* GetName(const QString& Name) const { return static_cast<TVyxColumn*>(ItemByName(Name)); }
  TVyxColumn* operator[](int Index) const { return GetItem(Index); }
};

// Supplies the columns of the current row to an expression.
class TVyxProvider final : public table::IExpressionProvider, public rtl::RefCounted {
public:
  explicit TVyxProvider(TVyxColumnList* aColumns) : fColumns(aColumns) {}

  bool Contains(const QString& Name, int32_t& Index) override;
  // The value as the row reads it (lookups and calculated columns resolved); null without a row.
  rtl::Variant Evaluate(int32_t Index) override;
  // The row as a pointer value; 0 for none.
  void Position(int64_t Row) override;
  void SetPosition(TVyxRecord* Row) { fPosition = Row; }

private:
  TVyxColumnList* fColumns;
  TVyxRecord* fPosition = nullptr;
};

}  // namespace table
