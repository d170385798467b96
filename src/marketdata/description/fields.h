// Fields of a table or transaction of the interface description and the field
// lists that own them: their record in the description buffer, the flags and
// options, the special fields of a list (security code and board, decimals,
// lot divider, minimum step, market) and the in-memory data type, decimals
// and visibility derived from a field.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "marketdata/description/zarel_object.h"
#include "rtl/variant.h"
#include "rtl/xml_document.h"
#include "table/data_types.h"
#include "table/enum_set.h"
#include "table/table_fwd.h"

namespace marketdata {

class TZarelEnumType;
class TZarelFields;
class TZarelIface;
class TZarelLookup;
class TZarelMessage;

// Field types by code, as the description buffer carries them.
enum THBFieldType : uint8_t {
  ftChar,
  ftInteger,
  ftFixed,
  ftFloat,
  ftDate,
  ftTime,
  ftFloatPoint,
  ftBitStr,
  ftBoolean,
  ftDateTime,
};

enum TZarelFieldFlag : uint8_t {
  mffInput,
  mffKey,
  mffSecBoard,
  mffSecCode,
  mffDecimals,
  mffLotDivider,
  mffMinStep,
  mffVisible,
  mffDisabled,
  mffAdminVisible,
  mffVarBlock,
  mffLookup,
  mffForeignKey,
  mffSecUniq,
  mffNoCase,
  mffMarketId,
  mffSharp,
  mffQuantity,
  mffMinStepDecimals,
};
using TZarelFieldFlags = table::TEnumSet<TZarelFieldFlag, uint32_t>;

enum TZarelFieldOption : uint8_t {
  mfoSingleChar,
  mfoZeroEmpty,
  mfoShowSign,
  mfoAlwaysRender,
  mfoZeroNull,
  mfoRowDecimals,
  mfoWantNulls,
  mfoDontTrimSpecials,
};
using TZarelFieldOptions = table::TEnumSet<TZarelFieldOption, uint8_t>;

enum TZarelFieldsFlag : uint8_t {
  mlfInput,
  mlfKey,
  mlfDecimals,
  mlfLotDivider,
  mlfMinStep,
  mlfSecBoard,
  mlfSecCode,
  mlfMarketId,
  mlfSharp,
};
using TZarelFieldsFlags = table::TEnumSet<TZarelFieldsFlag, uint16_t>;

// Field flags of the description buffer.
inline constexpr int32_t kBufFieldKey = 1;
inline constexpr int32_t kBufFieldSecCode = 2;
inline constexpr int32_t kBufFieldVarBlock = 8;
inline constexpr int32_t kBufFieldDecimals1 = 16;
inline constexpr int32_t kBufFieldDecimals3 = 32;
inline constexpr int32_t kBufFieldSharp = 128;

// The in-memory data type of a field type of Size characters.
table::TVyxDataType FieldTypeToDataType(THBFieldType Type, int Size, int Decimals);
// "SECBOARD" or "INDEXBOARD", ASCII case ignored.
bool IsBoardFieldName(const QString& Name);

class TZarelField : public TZarelObject {
public:
  // ==== The field as described, its type and flags: fields.cpp.
  explicit TZarelField(bool aInput);
  // A new field with Source's names (ObjectName when not empty), size, offset,
  // type, type override, default, enumeration, flags, column, decimals,
  // precision, master table and field, options and dictionary.
  static std::unique_ptr<TZarelField> CreateCopy(const TZarelField& Source, const QString& ObjectName);

  QString ClassName() const override { return QStringLiteral("TZarelField"); }
  // Reads the field record; the field is already in its list.
  void LoadFromBuf(TZynBuf& Buf, int Version) override;

  // The type override when set, else the type of the field's type and
  // decimals at Length characters (the field's size when 0).
  table::TVyxDataType VyxDataType(int Length = 0) const;
  // Only a change of mffDisabled alone on an input field is allowed.
  void SetFlags(TZarelFieldFlags Value);
  // Marks or unmarks the field as a key of Message's output list (the field's
  // own table when nullptr); order books never get keys.
  void SetKey(bool Value, TZarelMessage* Message = nullptr);
  void SetOption(TZarelFieldOption Option, bool On);
  // The display decimals: see the field's type.
  int Precision() const;
  table::TVyxVisibility Visibility() const;
  // ==== Texts of its values: field_text.cpp.
  // The field's text in a parameter string: exactly Size characters of the
  // code page, left-aligned and blank-filled; aDecimals are the decimals of
  // the security the request names, -1 when it names none. Raises EZynError
  // when the text does not fit or cannot be sent.
  QString FormatValue(const rtl::Variant& aValue, int aDecimals) const;
  // The value as windows, filters and messages show it; aDecimals are the
  // security's. A value that cannot be converted is shown as it came.
  rtl::Variant LookupValue(const rtl::Variant& aValue, int aDecimals) const;
  // Refuses (EZynError) a value that the read-only value set of the field's
  // kind leaves out for the board the parameters name.
  void CheckIfAllowedByDataSet(const table::TVyxParams* aParams, const rtl::Variant& aValue) const;
  // ==== Properties (fields.cpp for Message and Fields).
  // The value-set kind named by the configuration; empty when none.
  const QString& ValueSet() const { return fValueSet; }
  void SetValueSet(const QString& Value) { fValueSet = Value; }
  // The table or transaction whose list holds the field.
  TZarelMessage* Message() const;
  TZarelFields* Fields() const;

  int32_t Size() const { return fSize; }
  int32_t Offset() const { return fOffset; }
  THBFieldType DataType() const { return fType; }
  TZarelEnumType* Enumeration() const { return fEnumeration; }
  const rtl::Variant& DefaultValue() const { return fDefaultValue; }
  void SetDefaultValue(const rtl::Variant& Value) { fDefaultValue = Value; }
  TZarelFieldFlags Flags() const { return fFlags; }
  table::TVyxColumn* VyxColumn() const { return fVyxColumn; }
  void SetVyxColumn(table::TVyxColumn* Value) { fVyxColumn = Value; }
  // The field of the base table this field copies (a table based on another).
  TZarelField* BaseField() const { return fBaseField; }
  void SetBaseField(TZarelField* Value) { fBaseField = Value; }
  TZarelField* LatName() const { return fLatName; }
  int32_t Decimals() const { return fDecimals; }
  table::TVyxDataType TypeOverride() const { return fTypeOverride; }
  void SetTypeOverride(table::TVyxDataType Value) { fTypeOverride = Value; }
  int32_t ConfiguredPrecision() const { return fPrecision; }
  void SetConfiguredPrecision(int32_t Value) { fPrecision = Value; }
  TZarelFieldOptions Options() const { return fOptions; }
  const QString& Dictionary() const { return fDictionary; }
  const QString& DisplayMask() const { return fDisplayMask; }
  uint32_t ChangeIndex() const { return fChangeIndex; }
  const QString& RenderName() const { return fRenderName; }
  const QString& MasterTable() const { return fMasterTable; }
  const QString& MasterField() const { return fMasterField; }
  TZarelLookup* Lookup() const { return fLookup; }
  // The column that follows this field's changes; nullptr when none.
  table::TVyxColumn* ChangeColumn() const { return fChangeColumn; }
  void SetChangeColumn(table::TVyxColumn* Value) { fChangeColumn = Value; }
  void SetLookup(TZarelLookup* Value) { fLookup = Value; }
  // A field the configuration declares rather than the description buffer:
  // its type, width and place in the row.
  void SetDataType(THBFieldType Value) { fType = Value; }
  void SetSize(int32_t Value) { fSize = Value; }
  void SetOffset(int32_t Value) { fOffset = Value; }
  // Adds a flag as the configuration does; SetFlags guards what the decoding
  // may change afterwards.
  void IncludeFlag(TZarelFieldFlag Flag) { fFlags.Include(Flag); }
  void ExcludeFlag(TZarelFieldFlag Flag) { fFlags.Exclude(Flag); }
  void SetMaster(const QString& Table, const QString& Field) {
    fMasterTable = Table;
    fMasterField = Field;
  }

  // ==== Its configuration: field_config.cpp.
  // A Field child of a ModifyTables Table or ModifyTransactions Transaction:
  // Qty and Rate, the type modifier, the Latin twin, the common attributes
  // and Visible. Raises on a bad value; the store creation ends then.
  void ConfigureModified(const rtl::XmlNode& Element);
  // The attributes every field element shares. Table is given for a field of
  // a created table (and is the table its key belongs to); Iface is the
  // interface whose enumerations and dictionaries the element names.
  void ConfigureXML(const rtl::XmlNode& Element, TZarelMessage* Table, TZarelIface* Iface);
  // The enumeration type EnumName (name or alias) of Iface (else of Table's
  // interface; Table defaults to the field's own), recorded as used.
  void SetEnumeration(TZarelIface* Iface, TZarelMessage* Table, const QString& EnumName);

private:
  void ApplyTypeModifier(const rtl::XmlNode& Element);
  void ApplyLatName(const rtl::XmlNode& Element);

  friend class TZarelFields;
  // Binds a further session's field to the principal one.
  friend class TStoreBuilder;

  int32_t fSize = 0;
  int32_t fOffset = 0;
  THBFieldType fType = ftChar;
  rtl::Variant fDefaultValue;
  TZarelEnumType* fEnumeration = nullptr;
  TZarelFieldFlags fFlags;
  table::TVyxColumn* fVyxColumn = nullptr;
  TZarelField* fBaseField = nullptr;
  table::TVyxDataType fTypeOverride = table::dtUnknown;
  TZarelField* fLatName = nullptr;
  int32_t fDecimals = 0;
  int32_t fPrecision = -1;
  TZarelLookup* fLookup = nullptr;
  table::TVyxColumn* fChangeColumn = nullptr;
  uint32_t fChangeIndex = 0;
  QString fMasterTable;
  QString fMasterField;
  QString fRenderName;
  QString fDictionary;
  QString fDisplayMask;
  TZarelFieldOptions fOptions;
  QString fValueSet;
};

// The values of a field's Visible attribute; each caller allows some.
enum TVisibleValue : uint8_t { vvFalse, vvAdmin, vvDisabled, vvSecUniq, vvRussian };
using TVisibleValues = table::TEnumSet<TVisibleValue, uint8_t>;

// Applies a Visible value (any case; empty does nothing) to Field of Table
// (the field's own table when nullptr). An unknown value, or one outside
// Allowed, raises EZynError with Source.
void ApplyVisibleAttribute(TZarelField* Field, const QString& Value, TVisibleValues Allowed, TZarelMessage* Table,
                           const QString& Source);
// The text of the dictionary Name of Iface; a name it does not hold is the
// text itself.
QString ResolveDictionary(const TZarelIface* Iface, const QString& Name);
// MasterTable and MasterField: the field becomes a foreign key.
void ConfigureFieldMaster(TZarelField* Field, const rtl::XmlNode& Element);
// ValueSet: a value-set kind, with or without "vst", any case; an unknown
// kind leaves the field without one.
void ConfigureFieldValueSet(TZarelField* Field, const rtl::XmlNode& Element);
// Whether the interface language uses Latin script. Reads the application's
// settings; a program without settings (tools, tests) may replace it.
extern std::function<bool()> OnInterfaceIsLatin;
bool InterfaceIsLatin();

class TZarelFields : public TZarelList {
public:
  TZarelFields(TZarelObject* aOwner, bool aInput);

  QString ClassName() const override { return QStringLiteral("TZarelFields"); }
  // A count and that many field records, each appended, read and placed after
  // the fields before it; then InitSpecialFields.
  void LoadFromBuf(TZynBuf& Buf, int Version) override;
  TZarelField* Add(std::unique_ptr<TZarelField> aField);
  // The index of the field whose name (not alias) equals aFieldId, ASCII
  // case ignored; -1 when none.
  int FieldIndex(const QString& aFieldId) const;
  TZarelField* GetField(int aIndex) const { return static_cast<TZarelField*>(Get(aIndex)); }
  TZarelField* FindField(const QString& aName) const { return static_cast<TZarelField*>(Find(aName)); }
  // "board,code" field names when the list has both, else empty.
  QString SecsRefFields() const;
  // The cached column "ORDERMETHODS", "ORDERMETHODS2" or "ORDERMETHODS3" of
  // the table's in-memory table; nullptr when it has none.
  table::TVyxColumn* OrderMethods(int Index);
  // Marks the special fields; only adds flags and links.
  void InitSpecialFields();

  // The table or transaction that owns the list.
  TZarelMessage* Message() const;
  bool IsInput() const { return fFlags.Contains(mlfInput); }
  int32_t Length() const { return fLength; }
  TZarelFieldsFlags Flags() const { return fFlags; }
  const std::vector<TZarelField*>& KeyFields() const { return fKeyFields; }
  TZarelField* Decimals() const { return fDecimals; }
  TZarelField* LotDivider() const { return fLotDivider; }
  TZarelField* MinStep() const { return fMinStep; }
  TZarelField* SecCode() const { return fSecCode; }
  TZarelField* SecBoard() const { return fSecBoard; }
  TZarelField* SecUniq() const { return fSecUniq; }
  void SetSecUniq(TZarelField* Value) { fSecUniq = Value; }
  TZarelField* FoSecType() const { return fFoSecType; }
  TZarelField* MarketIdField() const { return fMarketId; }
  // The table's market-identifier column.
  table::TVyxColumn* MarketID() const { return fMarketIdColumn; }
  void SetMarketID(table::TVyxColumn* Value) { fMarketIdColumn = Value; }
  table::TVyxColumn* OrderbookViewId() const { return fOrderbookViewId; }
  void SetOrderbookViewId(table::TVyxColumn* Value) { fOrderbookViewId = Value; }
  // The row width of a list the configuration declares.
  void SetLength(int32_t Value) { fLength = Value; }

private:
  friend class TZarelField;

  void AddKey(TZarelField* Field);
  void RemoveKey(TZarelField* Field);

  int32_t fLength = 0;
  std::vector<TZarelField*> fKeyFields;
  TZarelField* fDecimals = nullptr;
  TZarelField* fLotDivider = nullptr;
  TZarelField* fMinStep = nullptr;
  TZarelField* fSecCode = nullptr;
  TZarelField* fSecBoard = nullptr;
  TZarelField* fSecUniq = nullptr;
  TZarelFieldsFlags fFlags;
  std::array<table::TVyxColumn*, 3> fOrderMethods{};
  TZarelField* fFoSecType = nullptr;
  TZarelField* fMarketId = nullptr;
  table::TVyxColumn* fMarketIdColumn = nullptr;
  table::TVyxColumn* fOrderbookViewId = nullptr;
};

}  // namespace marketdata
