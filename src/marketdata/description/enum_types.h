// Enumeration types of the interface description: the constants a field's
// values come from, with their captions, descriptions and optional indexes.
// The store keeps each used type as the table "ENUM_" + its simple name.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "marketdata/description/zarel_object.h"
#include "rtl/ref.h"

namespace marketdata {

enum THBEnumKind : uint8_t { ekCheck, ekGroup, ekCombo };

class TZarelEnumConst {
public:
  const QString& Id() const { return fId; }
  const QString& Caption() const { return fCaption; }
  const QString& Description() const { return fDescription; }
  int32_t Index() const { return fIndex; }
  // Role customisation renames constants after the description is read.
  void SetCaption(const QString& Value) { fCaption = Value; }
  void SetDescription(const QString& Value) { fDescription = Value; }

private:
  friend class TZarelEnumType;
  QString fCaption;
  QString fDescription;
  QString fId;
  int32_t fIndex = -1;
};

class TZarelEnumType : public TZarelObject {
public:
  TZarelEnumType() = default;

  QString ClassName() const override { return QStringLiteral("TZarelEnumType"); }
  void LoadFromBuf(TZynBuf& Buf, int Version) override;

  // Parses one constant text (identifier of Size characters, "=", the
  // description, then optionally NUL caption and NUL index) and appends it.
  void AddConstText(const QString& Text);
  // Appends a constant: widens the longest caption and description, notes a
  // caption that differs from its description and makes the type indexed for
  // an Index of 0 or more.
  void AddConst(const QString& Id, const QString& Caption, const QString& Description, int32_t Index);

  // "ENUM_" and the ASCII upper case of SimpleName: the store's table of the type.
  QString VyxName() const;
  // The name without its leading "T" when a capital letter A to Z follows it.
  QString SimpleName() const;
  int ConstCount() const { return static_cast<int>(fConsts.size()); }
  TZarelEnumConst* GetConst(int aIndex) const { return fConsts[static_cast<size_t>(aIndex)].get(); }
  // The first constant whose identifier equals Id exactly; an empty Id finds
  // the blank identifier.
  TZarelEnumConst* Find(const QString& Id) const;

  int32_t Size() const { return fSize; }
  void SetSize(int32_t Value) { fSize = Value; }
  THBEnumKind Kind() const { return fKind; }
  const rtl::Ref<rtl::IInterface>& Renderer() const { return fRenderer; }
  void SetRenderer(const rtl::Ref<rtl::IInterface>& Value) { fRenderer = Value; }
  bool VirtualKey() const { return fVirtualKey; }
  void SetVirtualKey(bool Value) { fVirtualKey = Value; }
  bool Indexed() const { return fIndexed; }
  void SetIndexed(bool Value) { fIndexed = Value; }
  bool HasCaptions() const { return fHasCaptions; }
  int32_t MaxCaptionLength() const { return fMaxCaptionLength; }
  int32_t MaxDescriptionLength() const { return fMaxDescriptionLength; }
  void SetMaxCaptionLength(int32_t Value) { fMaxCaptionLength = Value; }
  void SetMaxDescriptionLength(int32_t Value) { fMaxDescriptionLength = Value; }

private:
  int32_t fSize = 0;
  THBEnumKind fKind = ekCheck;
  std::vector<std::unique_ptr<TZarelEnumConst>> fConsts;
  rtl::Ref<rtl::IInterface> fRenderer;
  bool fVirtualKey = true;
  bool fIndexed = false;
  bool fHasCaptions = false;
  int32_t fMaxCaptionLength = 0;
  int32_t fMaxDescriptionLength = 0;
};

class TZarelEnumTypes : public TZarelList {
public:
  using TZarelList::TZarelList;

  QString ClassName() const override { return QStringLiteral("TZarelEnumTypes"); }
  // A count and that many type records; each is read, then added, so a
  // repeated name is refused by Add.
  void LoadFromBuf(TZynBuf& Buf, int Version) override;
  TZarelEnumType* Add(std::unique_ptr<TZarelEnumType> AType);
  TZarelEnumType* GetEnumType(int aIndex) const { return static_cast<TZarelEnumType*>(Get(aIndex)); }
  TZarelEnumType* FindType(const QString& aName) const { return static_cast<TZarelEnumType*>(Find(aName)); }
};

}  // namespace marketdata
