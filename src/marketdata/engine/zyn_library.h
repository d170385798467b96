// The trading system's own functions for expressions: lookups into other
// tables of the store, the security of a row, firm and user type names, the
// trading system's date and time and a few conversions. The main window makes
// one library, registers it with the evaluator and hands it the store of the
// trading client. The current row arrives through the evaluator's Position.
// User-interface thread only.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "table/expression/expression_library.h"
#include "table/table_fwd.h"

namespace marketdata {

class IIvraFacade;

// The refusal of a three-argument Lookup naming a table it cannot search: a
// user's filter may name any table of the store.
inline constexpr const char* kLookupWithoutPrimaryKey = "Lookup: table \"%s\" has no primary key";

class TZynLibrary : public table::TExpressionLibrary {
public:
  enum TFunction : int32_t {
    zfLookup,
    zfFirmTypeToStr,
    zfUserTypeToStr,
    zfToValue,
    zfToValuePct,
    zfHbDate,
    zfHbTime,
    zfExists,
    zfGetIfExists,
    zfLookupSecs,
    zfDateDiff,
    zfStrToIntDef,
    zfToFixed,
    zfSystemDate,
    zfSystemTime,
    zfToYesNo,
    zfSecondsBetween,
    zfDaysBetween,
    zfCount,
  };

  // The facade gives the system clock and the principal interface
  // description; borrowed, it outlives the library.
  explicit TZynLibrary(IIvraFacade* aManager);

  table::TVyxStore* Store() const { return fStore; }
  // A different store forgets the current row and the cached security.
  void SetStore(table::TVyxStore* Value);
  table::TVyxRecord* Record() const { return fRecord; }

  int32_t Get_Count() override;
  QString Get_Items(int32_t Index) override;
  // A row becomes the current row; nullptr forgets it and the cached security.
  void SetRecord(table::TVyxRecord* Row);
  bool CheckArguments(int32_t Index, const table::TExpressionArguments* Arguments);
  rtl::Variant Evaluate(int32_t Index, const table::TExpressionArguments* Arguments);

  // The evaluator's side of the protocol.
  bool Validate(int32_t Index, const table::TExpressionArguments* Arguments) override;
  rtl::Variant Compute(int32_t Index, const table::TExpressionArguments* Arguments) override;
  // A name written without brackets: checked like a call without arguments.
  rtl::Variant Evaluate(int32_t Index) override;
  // The row the evaluator is positioned on (0: none).
  void Position(int64_t Value) override;

private:
  rtl::Variant Lookup(const table::TExpressionArguments* Arguments);
  rtl::Variant LookupByKey(const QString& TableName, const QString& FieldName, const QString& ResultName);
  rtl::Variant LookupByValues(const QString& TableName, const QString& KeyFields, const QString& ResultName,
                              const table::TExpressionArguments* Arguments);
  rtl::Variant LookupSecs(const QString& FieldName);
  // The table a name designates: "store:table" or a table of the library's store.
  table::TVyxTable* NeedVyxTable(const QString& Name);
  double SystemDateTime() const;

  // A column found by name, remembered with its place and a shared copy of
  // its own name: on the next call with the same name it is taken again only
  // when its table holds that very column at that place and the column's name
  // is still the text held here (which no other string can share while it is
  // held), so a changed or freed table is never read through it. A calculated
  // column asks the same names on every row, and finding a column by name
  // costs more than the lookup itself.
  struct TNamedColumn {
    QString Name;
    QString ColumnName;
    int Index = -1;
    table::TVyxColumn* Column = nullptr;
    table::TVyxColumn* Find(const table::TVyxTable* Table, const QString& aName);
  };
  table::TVyxColumn* ResultColumn(table::TVyxRecord* Row, const QString& ResultName);
  // IsNamedTable, remembered the same way for the last master and text.
  struct TNamedMaster {
    const table::TVyxTable* Table = nullptr;
    QString TableName;
    QString StoreName;
    QString Text;
    bool Named = false;
    bool Is(const table::TVyxTable* aTable, const QString& aText);
  };

  IIvraFacade* fManager;
  table::TVyxStore* fStore = nullptr;
  table::TVyxRecord* fRecord = nullptr;
  table::TVyxRecord* fCacheRecord = nullptr;
  table::TVyxRecord* fSecRecord = nullptr;
  TNamedColumn fLookupField;
  TNamedColumn fLookupResult;
  TNamedMaster fLookupMaster;
  // The table of the store that the last search named, remembered the same way.
  QString fSearchedText;
  QString fSearchedName;
  int fSearchedIndex = -1;
  table::TVyxTable* fSearched = nullptr;
  std::vector<table::TVyxColumn*> fSearchKey = std::vector<table::TVyxColumn*>(1);
  // The arguments of Lookup as CheckArguments read them, for the Evaluate
  // that the evaluator calls right after it with the same list.
  const table::TExpressionArguments* fCheckedList = nullptr;
  QString fCheckedTexts[3];
};

// Whether a master table is the one a Lookup names: its own name, or its
// store's name, ":" and its name; ASCII case ignored.
bool IsNamedTable(const table::TVyxTable* Table, const QString& Name);

}  // namespace marketdata
