// The terminal's user-adjustable colours: colour items (a named pair of back
// and fore colours), styles (a background colour, a font and a collection of
// colour items), schemes that own the styles the user edits, and stylers that
// derive their own styles from a scheme and restyle a target control.
// Table windows colour their cells from the items with ApplyCellColors.
#pragma once

#include <QFont>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/style/color_text.h"
#include "foundation/settings/settings_xml.h"
#include "rtl/collection.h"
#include "table/data_types.h"
#include "table_actions/styler.h"

class QPainter;

namespace foundation {

enum TZarelColorValue : uint8_t { zcvBackColor, zcvForeColor };
using TZarelColorValues = table::TEnumSet<TZarelColorValue, uint8_t>;
enum TZarelStyleValue : uint8_t { zsvColor, zsvFont };
using TZarelStyleValues = table::TEnumSet<TZarelStyleValue, uint8_t>;

class TZarelCustomStyler;
class TZarelCustomStyles;

// The published text of the two sets: value names joined by ",", as
// "zcvBackColor,zcvForeColor". Reading takes the names in any letter case,
// with or without brackets and blanks; an unknown name raises rtl::EConvertError.
QString ColorValuesToText(TZarelColorValues Values);
TZarelColorValues ColorValuesFromText(const QString& Text);

namespace detail {

// The object a copy was made from, kept sound both ways: the origin knows
// its copies, and when it goes first every copy forgets it, so a copy never
// holds a pointer to a freed item, collection or scheme.
template <class T>
class OriginLink {
public:
  OriginLink() = default;
  OriginLink(const OriginLink&) = delete;
  OriginLink& operator=(const OriginLink&) = delete;
  ~OriginLink() {
    for (OriginLink* copy : fCopies) copy->fOrigin = nullptr, copy->fOriginLink = nullptr;
    Set(nullptr, nullptr);
  }

  T* Get() const { return fOrigin; }
  T* operator->() const { return fOrigin; }
  explicit operator bool() const { return fOrigin != nullptr; }
  // Origin's own link is passed with it (nullptr with a null origin).
  void Set(T* Origin, OriginLink* Link) {
    if (fOriginLink) {
      auto& copies = fOriginLink->fCopies;
      for (size_t i = 0; i < copies.size(); ++i)
        if (copies[i] == this) {
          copies[i] = copies.back();
          copies.pop_back();
          break;
        }
    }
    fOrigin = Origin;
    fOriginLink = Origin ? Link : nullptr;
    if (fOriginLink) fOriginLink->fCopies.push_back(this);
  }

private:
  T* fOrigin = nullptr;
  OriginLink* fOriginLink = nullptr;
  std::vector<OriginLink*> fCopies;
};

}  // namespace detail

// An owned collection that also tells OnUpdate of every update, after its own
// handling: the changed item, or nullptr when the whole collection changed.
class TZarelCollection : public rtl::TOwnedCollection {
public:
  using TCollectionEvent = std::function<void(rtl::TCollection* Sender, rtl::TCollectionItem* Item)>;

  TZarelCollection(rtl::TPersistent* Owner, ItemFactory Factory) : rtl::TOwnedCollection(Owner, std::move(Factory)) {}

  const TCollectionEvent& OnUpdate() const { return fOnUpdate; }
  void SetOnUpdate(TCollectionEvent Value) { fOnUpdate = std::move(Value); }

protected:
  void Update(rtl::TCollectionItem* Item) override;

private:
  TCollectionEvent fOnUpdate;
};

// A colour item. A colour that is not Specified is inherited: from the item's
// Origin (the item it was copied from) when that specifies it, else the back
// colour from the styles' background. ActualBack and ActualFore hold the
// result of the last inheritance (TZarelCustomStyles::Update).
class TZarelCustomColors : public rtl::TCollectionItem {
public:
  using TNotifyEvent = std::function<void(TZarelCustomColors* Sender)>;

  TZarelCustomColors() = default;
  ~TZarelCustomColors() override;

  // From another colour item: Name, Caption, Available, BackColor, ForeColor,
  // Specified through their setters, then the origin and both actual colours.
  void Assign(const rtl::TPersistent* Source) override;

  TZarelColorValues Available() const { return fAvailable; }
  void SetAvailable(TZarelColorValues Value);
  // The caption, or the name when it has none; setting the name stores none.
  QString Caption() const { return fCaption.isEmpty() ? fName : fCaption; }
  void SetCaption(const QString& Value);
  TAlphaColor BackColor() const { return fBackColor; }
  void SetBackColor(TAlphaColor Value);
  TAlphaColor ForeColor() const { return fForeColor; }
  void SetForeColor(TAlphaColor Value);
  // The key within the collection, compared case-sensitively.
  const QString& Name() const { return fName; }
  void SetName(const QString& Value);
  TZarelCustomColors* Origin() const { return fOrigin.Get(); }
  TZarelColorValues Specified() const { return fSpecified; }
  void SetSpecified(TZarelColorValues Value);
  TAlphaColor ActualBack() const { return fActualBack; }
  TAlphaColor ActualFore() const { return fActualFore; }
  const TNotifyEvent& OnChange() const { return fOnChange; }
  void SetOnChange(TNotifyEvent Value) { fOnChange = std::move(Value); }

  // The item's own colour V when specified; 0 when not, or when the origin
  // specifies the same colour with the same value: only real customisations count.
  TAlphaColor GetValue(TZarelColorValue V) const;
  // Only for an available V (false otherwise): 0 removes V from Specified and
  // keeps the stored colour; any other colour is stored and V specified.
  bool SetValue(TZarelColorValue V, TAlphaColor C);
  // The effective colour (ActualBack, ActualFore).
  TAlphaColor GetColor(TZarelColorValue V) const;
  bool HasBackColor() const { return fSpecified.Contains(zcvBackColor); }
  bool HasForeColor() const { return fSpecified.Contains(zcvForeColor); }
  // With an origin: a colour differs from it; without: a specified colour is available.
  bool Customized() const;

  // Computes the effective colours against Origin (may be nullptr) within
  // Styles, whose background is the back colour of last resort.
  void Inherit(const TZarelCustomStyles* Styles, const TZarelCustomColors* Origin);

protected:
  // The name, or the collection item's default when it has none.
  QString GetDisplayName() const override;
  // The collection item's change notification, then OnChange.
  void Change();

private:
  friend class TZarelColorsCollection;

  TZarelColorValues fAvailable;
  QString fCaption;
  TAlphaColor fBackColor = 0;
  TAlphaColor fForeColor = 0;
  // Reserved: zero from creation on.
  TAlphaColor fSavedBack = 0;
  TAlphaColor fSavedFore = 0;
  QString fName;
  detail::OriginLink<TZarelCustomColors> fOrigin;
  TZarelColorValues fSpecified;
  TNotifyEvent fOnChange;
  TAlphaColor fActualBack = 0;
  TAlphaColor fActualFore = 0;
};

// The colour item with its published properties, the allow-list that the
// stored forms read and write.
class TZarelColors : public TZarelCustomColors, public IPublishedObject {
public:
  // Available, BackColor, ForeColor, Specified, Name, Caption.
  QList<TPublishedProperty> PublishedProperties() override;
  // A colour only when specified; the caption only when it is not the name.
  bool PropertyStored(const QString& Name) override;
};

// The colour items of a styles object, in order, keyed by their names.
class TZarelColorsCollection : public TZarelCollection, public IPublishedObject {
public:
  explicit TZarelColorsCollection(rtl::TPersistent* Owner);
  ~TZarelColorsCollection() override;

  TZarelColors* Add() { return static_cast<TZarelColors*>(TCollection::Add()); }
  TZarelCustomColors* GetItem(int Index) const { return static_cast<TZarelCustomColors*>(Items(Index)); }
  void SetItem(int Index, const TZarelCustomColors* Value) { TCollection::SetItem(Index, Value); }
  // The first item with exactly that name, nullptr when none.
  TZarelCustomColors* Find(const QString& Name) const;
  TZarelCustomColors* GetName(const QString& Name) const { return Find(Name); }
  bool Customized() const;
  // The collection last copied from.
  TZarelColorsCollection* Origin() const { return fOrigin.Get(); }
  // Remembers Source as origin and, in one update bracket, becomes a copy of
  // it whose items each remember their source item as origin.
  void Borrow(TZarelColorsCollection* Source);

  // A collection publishes nothing of its own; it is listed so that an owner
  // can publish it as an object property.
  QList<TPublishedProperty> PublishedProperties() override { return {}; }

private:
  detail::OriginLink<TZarelColorsCollection> fOrigin;
};

// The styles of a colour scheme. Changes are reported through OnChange, once
// per change, or once at the end of the outermost change bracket when any
// happened inside it.
class TZarelCustomStyles : public rtl::TPersistent {
public:
  using TNotifyEvent = std::function<void(TZarelCustomStyles* Sender)>;

  explicit TZarelCustomStyles(QObject* Owner = nullptr);
  ~TZarelCustomStyles() override;

  // From other styles, inside this object's change bracket: Color, Font and
  // Owns, then, in one update of the items, every source item into the item
  // of the same name (added when missing); items the source lacks are deleted.
  void Assign(const rtl::TPersistent* Source) override;

  // Raises the change-lock count and answers the new count.
  int BeginChanges();
  // At the outermost level, one change is reported when any was held back.
  void LeaveChanges();
  // A change now, or a held-back one inside a bracket.
  void ForceChanged();

  bool HasColor() const { return fOwns.Contains(zsvColor); }
  bool HasFont() const { return fOwns.Contains(zsvFont); }

  // The background. Outside a copy from defaults a non-zero colour makes it
  // owned and 0 hands it back to the defaults.
  TAlphaColor Color() const { return fColor; }
  void SetColor(TAlphaColor Value);
  // Outside a copy from defaults a changed font becomes owned.
  const QFont& Font() const { return fFont; }
  void SetFont(const QFont& Value);
  TZarelColorsCollection* Items() const { return fItems.get(); }
  void SetItems(const TZarelColorsCollection* Value) { fItems->Assign(Value); }
  // Which of colour and font these styles define themselves.
  TZarelStyleValues Owns() const { return fOwns; }
  void SetOwns(TZarelStyleValues Value);
  QObject* Owner() const { return fOwner; }
  const TNotifyEvent& OnChange() const { return fOnChange; }
  void SetOnChange(TNotifyEvent Value) { fOnChange = std::move(Value); }

  // A new, default object of this one's class, for working copies that are
  // assigned from it; each class with styles of its own answers its kind.
  virtual std::unique_ptr<TZarelCustomStyles> NewInstance(QObject* Owner) const {
    return std::make_unique<TZarelCustomStyles>(Owner);
  }

  // Virtual: a descendant with colour items of its own (the grid styles)
  // customises, resets and updates them too.
  virtual bool Customized() const;
  // Takes a fresh copy of the items' origin, when there is one.
  virtual void Reset();
  // Copies the font and colour not owned here from Defaults (when given),
  // then lets every item compute its effective colours against its origin.
  virtual void Update(const TZarelCustomStyles* Defaults);

protected:
  // The change: counted inside a bracket, else OnChange (not re-entered).
  void Changed();

private:
  class CopyingDefaults;
  void FontChanged();

  TAlphaColor fColor = 0;
  QFont fFont;
  std::unique_ptr<TZarelColorsCollection> fItems;
  TZarelStyleValues fLock;
  TZarelStyleValues fOwns;
  QObject* fOwner;
  TNotifyEvent fOnChange;
  int fChangeLocks = 0;
  int fChangeCount = 0;
  bool fNotifying = false;
};

// The styles with their published items.
class TZarelSimpleStyles : public TZarelCustomStyles, public IPublishedObject {
public:
  using TZarelCustomStyles::TZarelCustomStyles;
  std::unique_ptr<TZarelCustomStyles> NewInstance(QObject* Owner) const override {
    return std::make_unique<TZarelSimpleStyles>(Owner);
  }
  // Items.
  QList<TPublishedProperty> PublishedProperties() override;
};

// A scheme owns the styles the user edits and a backup copy of them; the
// stylers registered with it re-apply whenever its styles change.
class TZarelCustomScheme : public QObject {
  Q_OBJECT

public:
  using TNotifyEvent = std::function<void(TZarelCustomScheme* Sender)>;

  explicit TZarelCustomScheme(QObject* Owner = nullptr);
  ~TZarelCustomScheme() override;

  // The name, the tag and the styles.
  void Assign(const TZarelCustomScheme* Source);

  // Made on first use by CreateStyles, so that a descendant's kind is made.
  TZarelCustomStyles* Styles() const;
  void SetStyles(const TZarelCustomStyles* Value) { Styles()->Assign(Value); }
  void Backup();
  // The styles take the backup's copy, which counts as a change of them.
  void Recall();
  // The caption, or the component's name when it has none; setting the name stores none.
  QString Caption() const;
  void SetCaption(const QString& Value);
  // Set by every change of the styles; only the program clears it.
  bool Modified() const { return fModified; }
  void SetModified(bool Value) { fModified = Value; }
  qintptr Tag() const { return fTag; }
  void SetTag(qintptr Value) { fTag = Value; }
  const TNotifyEvent& OnChange() const { return fOnChange; }
  void SetOnChange(TNotifyEvent Value) { fOnChange = std::move(Value); }

  // Each styler is registered once.
  void RegisterStyler(TZarelCustomStyler* Styler);
  void UnregisterStyler(TZarelCustomStyler* Styler);

protected:
  virtual std::unique_ptr<TZarelCustomStyles> CreateStyles();

private:
  // Modified, the styles updated without defaults, every styler re-applied, OnChange.
  void StylesChanged();
  void EnsureStyles() const;

  QList<TZarelCustomStyler*> fNotify;
  QString fCaption;
  mutable std::unique_ptr<TZarelCustomStyles> fStyles;
  mutable std::unique_ptr<TZarelCustomStyles> fMemory;
  bool fModified = false;
  TNotifyEvent fOnChange;
  qintptr fTag = 0;
};

// The scheme of plain styles: white background, owning colour and font.
class TZarelSimpleScheme : public TZarelCustomScheme, public IPublishedObject {
  Q_OBJECT

public:
  using TZarelCustomScheme::TZarelCustomScheme;
  // Caption and Styles.
  QList<TPublishedProperty> PublishedProperties() override;
  // The caption only when it is not the name.
  bool PropertyStored(const QString& Name) override;

protected:
  std::unique_ptr<TZarelCustomStyles> CreateStyles() override;
};

// Holds styles derived from a scheme (the scheme's styles are the defaults of
// what these do not define) and re-applies them to its target control
// whenever either changes. The target is any object: a widget is asked to
// repaint through its update() slot, so this layer needs no widget library. A descendant that overrides DetachTarget clears
// the target in its own destructor: by the time this one runs, it is gone.
class TZarelCustomStyler : public QObject, public table::IVyxStyler {
  Q_OBJECT

public:
  using TNotifyEvent = std::function<void(TZarelCustomStyler* Sender)>;

  explicit TZarelCustomStyler(QObject* Owner = nullptr);
  ~TZarelCustomStyler() override;

  // The name, the tag and the styles.
  void Assign(const TZarelCustomStyler* Source);

  TZarelCustomScheme* Scheme() const { return fScheme; }
  void SetScheme(TZarelCustomScheme* Value);
  // Made on first use by CreateStyles.
  TZarelCustomStyles* Styles() const;
  void SetStyles(const TZarelCustomStyles* Value) { Styles()->Assign(Value); }
  QObject* Target() const { return fTarget; }
  void SetTarget(QObject* Value);
  qintptr Tag() const { return fTag; }
  void SetTag(qintptr Value) { fTag = Value; }
  const TNotifyEvent& OnChange() const { return fOnChange; }
  void SetOnChange(TNotifyEvent Value) { fOnChange = std::move(Value); }

  // Updates the styles from the scheme's, tells OnChange and has the target
  // repaint; skipped while already applying.
  void ApplyStyles() override;

protected:
  // After a new target is set, and before the old one is let go.
  virtual void AttachTarget() {}
  virtual void DetachTarget() {}
  virtual std::unique_ptr<TZarelCustomStyles> CreateStyles();

private:
  void EnsureStyles() const;
  void RepaintTarget();

  bool fLocked = false;
  TZarelCustomScheme* fScheme = nullptr;
  mutable std::unique_ptr<TZarelCustomStyles> fStyles;
  QObject* fTarget = nullptr;
  TNotifyEvent fOnChange;
  qintptr fTag = 0;
  QMetaObject::Connection fSchemeWatch;
  QMetaObject::Connection fTargetWatch;
};

// Sets the painter's fill (brush) to the item's back colour and its stroke
// (pen) colour to its fore colour, each only when the item specifies it.
// Highlighted is what the caller derives from the cell's draw state; it
// changes nothing.
void ApplyCellColors(QPainter* Canvas, const TZarelCustomColors* Colors, bool Highlighted);

}  // namespace foundation
