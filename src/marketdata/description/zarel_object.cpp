/*
 * Keeps the objects of the interface description in owning lists and finds them by name or alias.
 * An object enters a list in one of two ways: Add checks the name and then appends, while Append
 * stores the object at once and CheckLoadedName checks its name afterwards. Both checks rest on
 * the linear Find, where the first match in list order wins. ReadCaptionDescription fills the two
 * texts from the buffer and goes through SetCaption when they arrive as one string.
 */
#include "marketdata/description/zarel_object.h"

#include "marketdata/description/interface_buffer.h"
#include "marketdata/library/zyn_error.h"
#include "marketdata/library/zyn_texts.h"
#include "rtl/ascii.h"

namespace marketdata {

void TZarelObject::SetCaption(const QString& Value) {
  if (Value == fCaption) return;
  // For "Gold", a NUL and "Spot metal" the NUL is at 4, so the caption takes the first 4
  // characters and the description starts at 5.
  const qsizetype nul = Value.indexOf(QChar(0));
  if (nul >= 0) {
    fCaption = Value.left(nul);
    fDescription = Value.mid(nul + 1);
  } else {
    fCaption = Value;
    fDescription.clear();
  }
}

QString TZarelObject::DisplayName() const {
  if (!fCaption.isEmpty()) return fCaption;
  if (!fName.isEmpty()) return fName;
  return ClassName();
}

void TZarelObject::CopyNames(const TZarelObject& Source, const QString& ObjectName) {
  fName = ObjectName.isEmpty() ? Source.fName : ObjectName;
  fAlias = Source.fAlias;
  fCaption = Source.fCaption;
  fDescription = Source.fDescription;
}

TZarelList::~TZarelList() {
  while (!fList.empty()) fList.pop_back();
}

bool TZarelList::Find(const QString& aName, int& aIndex) const {
  for (size_t i = 0; i < fList.size(); ++i) {
    const TZarelObject* obj = fList[i].get();
    // An empty alias is left out of the match; otherwise an empty aName would find the first
    // object without an alias.
    if (rtl::SameAsciiText(obj->fName, aName) || (!obj->fAlias.isEmpty() && rtl::SameAsciiText(obj->fAlias, aName))) {
      aIndex = static_cast<int>(i);
      return true;
    }
  }
  aIndex = -1;
  return false;
}

TZarelObject* TZarelList::Find(const QString& aName) const {
  int index;
  return Find(aName, index) ? fList[static_cast<size_t>(index)].get() : nullptr;
}

QString TZarelList::OwnerName() const { return fOwner ? fOwner->Name() : QString(); }

TZarelObject* TZarelList::Add(std::unique_ptr<TZarelObject> Obj) {
  if (Find(Obj->Name()))
    RaiseZynError(QStringLiteral("TZarelList.Add"), kDuplicateObject,
                  Obj->Name(), OwnerName());
  return Append(std::move(Obj));
}

TZarelObject* TZarelList::Append(std::unique_ptr<TZarelObject> Obj) {
  Obj->SetOwner(this);
  fList.push_back(std::move(Obj));
  return fList.back().get();
}

void TZarelList::CheckLoadedName(TZarelObject* Obj) const {
  int index;
  if (Find(Obj->Name(), index) && fList[static_cast<size_t>(index)].get() != Obj)
    RaiseZynError(QStringLiteral("TZarelList.Add"), kDuplicateObject,
                  Obj->Name(), OwnerName());
}

void TZarelList::CheckRename(TZarelObject* Obj, const QString& NewName) const {
  // Find would not do here: it stops at the first match, which may be Obj itself, and it matches
  // aliases too. Skipping Obj lets a rename change just the case, as from "Price" to "PRICE".
  for (const auto& item : fList)
    if (item.get() != Obj && rtl::SameAsciiText(item->Name(), NewName))
      RaiseZynError(QStringLiteral("TZarelList.CheckRename"), kDuplicateRename,
                    OwnerName(), Obj->Name(), NewName);
}

void ReadCaptionDescription(TZarelObject* Obj, TZynBuf& Buf, int Version) {
  // Only the low byte decides: 0x0102 gives 2 and reads two texts, 0x0201 gives 1 and reads one
  // string.
  if ((Version & 0xFF) >= 2) {
    // Both stored as read: the caption writer's NUL rule is version 1's.
    Obj->fCaption = ReadBufLocalized(Buf, Version);
    Obj->fDescription = ReadBufLocalized(Buf, Version);
  } else {
    Obj->SetCaption(ReadBufString(Buf));
  }
}

}  // namespace marketdata
