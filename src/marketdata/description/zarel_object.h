// The base of every object of the interface description (a table, a
// transaction, a field, an enumeration type, a list of them) and the named
// list that owns them. TZarelList.Find, by name or alias with the ASCII letters
// folded, is how every layer reaches a table, a transaction or a field.
// Everything here is used on the user-interface thread only.
#pragma once

#include <QString>
#include <memory>
#include <vector>

namespace marketdata {

class TZynBuf;

class TZarelObject {
public:
  TZarelObject() = default;
  virtual ~TZarelObject() = default;
  TZarelObject(const TZarelObject&) = delete;
  TZarelObject& operator=(const TZarelObject&) = delete;

  // Reads the object from the description buffer; nothing in the base class.
  virtual void LoadFromBuf(TZynBuf& Buf, int Version) {}
  virtual void Rename(const QString& NewName) { fName = NewName; }
  // The class name that DisplayName falls back on.
  virtual QString ClassName() const { return QStringLiteral("TZarelObject"); }

  const QString& Name() const { return fName; }
  const QString& Alias() const { return fAlias; }
  void SetAlias(const QString& Value) { fAlias = Value; }
  const QString& Caption() const { return fCaption; }
  // Equal text changes nothing; a text holding a NUL sets the caption to the
  // part before the first NUL and the description to the rest; any other text
  // becomes the caption and empties the description.
  void SetCaption(const QString& Value);
  const QString& Description() const { return fDescription; }
  void SetDescription(const QString& Value) { fDescription = Value; }
  TZarelObject* Owner() const { return fOwner; }
  // The caption, else the name, else the class name.
  QString DisplayName() const;

protected:
  friend class TZarelList;
  friend void ReadCaptionDescription(TZarelObject* Obj, TZynBuf& Buf, int Version);
  // What CreateCopy copies: ObjectName (the source's name when empty), alias,
  // caption and description; not the owner.
  void CopyNames(const TZarelObject& Source, const QString& ObjectName);
  void SetOwner(TZarelObject* Value) { fOwner = Value; }

  QString fName;
  QString fAlias;
  QString fCaption;
  QString fDescription;
  TZarelObject* fOwner = nullptr;
};

// An ordered list that owns its objects and frees them last first. Its errors
// name the list by the name of its owner.
class TZarelList : public TZarelObject {
public:
  explicit TZarelList(TZarelObject* aOwner) { fOwner = aOwner; }
  ~TZarelList() override;

  QString ClassName() const override { return QStringLiteral("TZarelList"); }

  int Count() const { return static_cast<int>(fList.size()); }
  TZarelObject* Get(int Index) const { return fList[static_cast<size_t>(Index)].get(); }

  // The first object whose name, or non-empty alias, equals aName with the
  // ASCII letters folded; the index form gives -1 when none does.
  bool Find(const QString& aName, int& aIndex) const;
  TZarelObject* Find(const QString& aName) const;
  template <class T>
  bool Find(const QString& aName, T*& Obj) const {
    Obj = static_cast<T*>(Find(aName));
    return Obj != nullptr;
  }

  // Refuses a name that Find already finds ("Attempt to add duplicate object
  // named '%s' to %s collection", source "TZarelList.Add"); else appends the
  // object and becomes its owner.
  TZarelObject* Add(std::unique_ptr<TZarelObject> Obj);
  // Refuses a new name that another object already bears (aliases aside).
  void CheckRename(TZarelObject* Obj, const QString& NewName) const;

protected:
  // Appends without the name check: the description's readers append an
  // object before its name is read (its owner chain must be there while it
  // reads), then check its name with CheckLoadedName.
  TZarelObject* Append(std::unique_ptr<TZarelObject> Obj);
  // Raises the duplicate-name error of Add when an object before Obj already
  // answers to Obj's name.
  void CheckLoadedName(TZarelObject* Obj) const;
  QString OwnerName() const;

  std::vector<std::unique_ptr<TZarelObject>> fList;
};

// Caption and description of an object: from structure version 2 on two
// texts, in version 1 one string through the caption writer.
void ReadCaptionDescription(TZarelObject* Obj, TZynBuf& Buf, int Version);

}  // namespace marketdata
