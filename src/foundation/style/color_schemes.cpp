/*
 * Turns user-edited colours into the colours and fonts that table cells are drawn with. An edit to
 * a colour item reaches its collection and then the styles object, which holds it back while a
 * change bracket is open and otherwise reports it to the scheme or styler that made the styles. A
 * scheme then recomputes its effective colours and has its registered stylers re-apply; a styler
 * copies what it does not own from the scheme, tells its handler and has its target repaint.
 * Copies keep a link to the item or collection they came from, which decides both inheritance and
 * what counts as customised. Re-entrance flags end the loops that these notifications would
 * otherwise form.
 */
#include "foundation/style/color_schemes.h"
#include "rtl/scope_guard.h"
#include "rtl/with_cleanup.h"

#include <QBrush>
#include <QColor>
#include <QPainter>
#include <QPen>
#include <QStringList>

#include "rtl/exceptions.h"
#include "rtl/format.h"

namespace foundation {

namespace {

// Indexed by the numeric value of TZarelColorValue, so the names must stay in the order of the
// enum, and the loops below need their bounds moved when a value is added at either end.
constexpr const char* kColorValueNames[] = {"zcvBackColor", "zcvForeColor"};
constexpr const char* kInvalidPropertyElement = "Invalid property element: %s";

}  // namespace

// Walks the enum upwards, so the text has one fixed order however the set was filled. An empty set
// gives an empty text, which ColorValuesFromText reads back as an empty set.
QString ColorValuesToText(TZarelColorValues Values) {
  QStringList names;
  for (int v = zcvBackColor; v <= zcvForeColor; ++v)
    if (Values.Contains(static_cast<TZarelColorValue>(v))) names << QLatin1String(kColorValueNames[v]);
  return names.join(QLatin1Char(','));
}

// "[zcvForeColor, ZCVBACKCOLOR]" loses its brackets, splits into two names and yields both values.
// Empty parts and repeated names do no harm. The set is built locally, so when a name is unknown
// the exception leaves before a caller's setter has run.
TZarelColorValues ColorValuesFromText(const QString& Text) {
  QString text = Text.trimmed();
  // Brackets go only as a pair; a single one stays part of a name, which then matches nothing and
  // raises.
  if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']'))) text = text.mid(1, text.size() - 2);
  TZarelColorValues result;
  for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString name = part.trimmed();
    if (name.isEmpty()) continue;
    bool found = false;
    for (int v = zcvBackColor; v <= zcvForeColor && !found; ++v) {
      if (name.compare(QLatin1String(kColorValueNames[v]), Qt::CaseInsensitive) == 0) {
        result.Include(static_cast<TZarelColorValue>(v));
        found = true;
      }
    }
    if (!found) throw rtl::EConvertError(rtl::Format(kInvalidPropertyElement, name));
  }
  return result;
}

// ---- TZarelCollection -------------------------------------------------------------

void TZarelCollection::Update(rtl::TCollectionItem* Item) {
  rtl::TOwnedCollection::Update(Item);
  if (fOnUpdate) fOnUpdate(this, Item);
}

// ---- TZarelCustomColors -------------------------------------------------------------

TZarelCustomColors::~TZarelCustomColors() {
  // Leaves while the name and colours still exist: the collection's handlers
  // may look at the item on its way out.
  try {
    // Exceptions from handlers stop here, because one leaving a destructor would end the program.
    SetCollection(nullptr);
  } catch (...) {
  }
}

// The order counts. The name goes first because SetCaption compares with it: a source named "Bid"
// without a caption answers "Bid", which is then stored as no caption. The actual colours go last
// because the colour setters overwrite them. Each setter that alters something reports a change of
// its own, so callers copying many items bracket the work.
void TZarelCustomColors::Assign(const rtl::TPersistent* Source) {
  const auto* source = dynamic_cast<const TZarelCustomColors*>(Source);
  if (!source) {
    rtl::TCollectionItem::Assign(Source);
    return;
  }
  SetName(source->fName);
  SetCaption(source->Caption());
  SetAvailable(source->fAvailable);
  SetBackColor(source->fBackColor);
  SetForeColor(source->fForeColor);
  SetSpecified(source->fSpecified);
  // Takes over the source's origin, not the source itself; Borrow afterwards points the copy at
  // its source instead.
  fOrigin.Set(source->fOrigin.Get(), source->fOrigin.Get() ? &source->fOrigin.Get()->fOrigin : nullptr);
  fActualBack = source->fActualBack;
  fActualFore = source->fActualFore;
}

void TZarelCustomColors::SetAvailable(TZarelColorValues Value) {
  if (fAvailable == Value) return;
  fAvailable = Value;
  Change();
}

void TZarelCustomColors::SetCaption(const QString& Value) {
  // A caption equal to the name is kept as empty, so that it follows the name when the item is
  // renamed later.
  const QString caption = Value == fName ? QString() : Value;
  if (fCaption == caption) return;
  fCaption = caption;
  Change();
}

void TZarelCustomColors::SetBackColor(TAlphaColor Value) {
  if (fBackColor == Value) return;
  fBackColor = Value;
  // The effective colour is set before the report so that handlers already see it. For a colour
  // that is not specified, the next Inherit replaces it.
  fActualBack = Value;
  Change();
}

void TZarelCustomColors::SetForeColor(TAlphaColor Value) {
  if (fForeColor == Value) return;
  fForeColor = Value;
  fActualFore = Value;
  Change();
}

void TZarelCustomColors::SetName(const QString& Value) {
  if (fName == Value) return;
  fName = Value;
  Change();
}

void TZarelCustomColors::SetSpecified(TZarelColorValues Value) {
  if (fSpecified == Value) return;
  fSpecified = Value;
  Change();
}

// With 0xFF112233 specified both here and in the origin the answer is 0; if the origin holds
// another colour, or does not specify this one, the answer is 0xFF112233. Only the direct origin
// is consulted.
TAlphaColor TZarelCustomColors::GetValue(TZarelColorValue V) const {
  if (!fSpecified.Contains(V)) return 0;
  const TAlphaColor own = V == zcvBackColor ? fBackColor : fForeColor;
  if (fOrigin && fOrigin->fSpecified.Contains(V)) {
    const TAlphaColor inherited = V == zcvBackColor ? fOrigin->fBackColor : fOrigin->fForeColor;
    if (own == inherited) return 0;
  }
  return own;
}

bool TZarelCustomColors::SetValue(TZarelColorValue V, TAlphaColor C) {
  if (!fAvailable.Contains(V)) return false;
  TZarelColorValues specified = fSpecified;
  if (C == 0) {
    specified.Exclude(V);
  } else {
    // The colour is stored before it becomes specified, so that handlers of the second report
    // never find the old colour in force. Giving a new colour to an unspecified value therefore
    // reports two changes.
    if (V == zcvBackColor)
      SetBackColor(C);
    else
      SetForeColor(C);
    specified.Include(V);
  }
  SetSpecified(specified);
  return true;
}

TAlphaColor TZarelCustomColors::GetColor(TZarelColorValue V) const {
  switch (V) {
    case zcvBackColor: return fActualBack;
    case zcvForeColor: return fActualFore;
  }
  return 0;
}

bool TZarelCustomColors::Customized() const {
  // With an origin, availability plays no part: it is the difference in value that counts. Without
  // one, a specified colour that is not available is ignored.
  if (fOrigin) return GetValue(zcvBackColor) != 0 || GetValue(zcvForeColor) != 0;
  return fSpecified.ToBits() & fAvailable.ToBits();
}

// Looks one level up only: it takes the origin's own specified colour, not the origin's effective
// one. If neither item specifies a back colour and the styles' background is 0xFFFFFFFF, the
// result is 0xFFFFFFFF. The effective colours are written without a change report, but a caption
// that differs from the origin's is reported through its setter.
void TZarelCustomColors::Inherit(const TZarelCustomStyles* Styles, const TZarelCustomColors* Origin) {
  if (Origin) SetCaption(Origin->Caption());
  if (HasBackColor())
    fActualBack = fBackColor;
  else if (Origin && Origin->HasBackColor())
    fActualBack = Origin->fBackColor;
  else
    fActualBack = Styles ? Styles->Color() : 0;
  // The fore colour has no last resort: without one of its own or from the
  // origin it keeps what it had.
  if (HasForeColor())
    fActualFore = fForeColor;
  else if (Origin && Origin->HasForeColor())
    fActualFore = Origin->fForeColor;
}

QString TZarelCustomColors::GetDisplayName() const {
  return fName.isEmpty() ? rtl::TCollectionItem::GetDisplayName() : fName;
}

void TZarelCustomColors::Change() {
  Changed(false);
  if (fOnChange) fOnChange(this);
}

// ---- TZarelColors -------------------------------------------------------------------

QList<TPublishedProperty> TZarelColors::PublishedProperties() {
  // The accessors capture this item, so the list must not outlive it. Values are written through
  // the ordinary setters and so report changes. Name stands before Caption because SetCaption can
  // recognise a caption equal to the name only once the name is set.
  return {
      {QStringLiteral("Available"), [this] { return rtl::Variant(ColorValuesToText(Available())); },
       [this](const rtl::Variant& v) { SetAvailable(ColorValuesFromText(v.ToString())); }, nullptr},
      {QStringLiteral("BackColor"), [this] { return rtl::Variant(BackColor()); },
       [this](const rtl::Variant& v) { SetBackColor(v.ToCardinal()); }, nullptr},
      {QStringLiteral("ForeColor"), [this] { return rtl::Variant(ForeColor()); },
       [this](const rtl::Variant& v) { SetForeColor(v.ToCardinal()); }, nullptr},
      {QStringLiteral("Specified"), [this] { return rtl::Variant(ColorValuesToText(Specified())); },
       [this](const rtl::Variant& v) { SetSpecified(ColorValuesFromText(v.ToString())); }, nullptr},
      {QStringLiteral("Name"), [this] { return rtl::Variant(Name()); },
       [this](const rtl::Variant& v) { SetName(v.ToString()); }, nullptr},
      {QStringLiteral("Caption"), [this] { return rtl::Variant(Caption()); },
       [this](const rtl::Variant& v) { SetCaption(v.ToString()); }, nullptr},
  };
}

bool TZarelColors::PropertyStored(const QString& Name) {
  if (Name == QLatin1String("BackColor")) return HasBackColor();
  if (Name == QLatin1String("ForeColor")) return HasForeColor();
  // Caption() falls back to the name, so an item without a caption of its own fails the second
  // test and nothing is stored.
  if (Name == QLatin1String("Caption")) return !Caption().isEmpty() && Caption() != this->Name();
  return true;
}

// ---- TZarelColorsCollection ---------------------------------------------------------

TZarelColorsCollection::TZarelColorsCollection(rtl::TPersistent* Owner)
    : TZarelCollection(Owner, FactoryOf<TZarelColors>()) {}

TZarelColorsCollection::~TZarelColorsCollection() = default;

TZarelCustomColors* TZarelColorsCollection::Find(const QString& Name) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Name() == Name) return GetItem(i);
  return nullptr;
}

bool TZarelColorsCollection::Customized() const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Customized()) return true;
  return false;
}

// Right after borrowing, each copy equals its origin, so GetValue answers 0 throughout and
// Customized is false until something is edited. A null Source leaves the collection empty and
// without an origin.
void TZarelColorsCollection::Borrow(TZarelColorsCollection* Source) {
  fOrigin.Set(Source, Source ? &Source->fOrigin : nullptr);
  BeginUpdate();
  rtl::WithCleanup(
      [&] {
        Clear();
        if (!Source) return;
        for (int i = 0; i < Source->Count(); ++i) {
          TZarelCustomColors* source = Source->GetItem(i);
          TZarelColors* copy = Add();
          copy->Assign(source);
          // Must follow Assign, which has just set the link to the source's own origin.
          copy->fOrigin.Set(source, &source->fOrigin);
        }
      },
      [this] { EndUpdate(); });
}

// ---- TZarelCustomStyles -------------------------------------------------------------

// Marks a value as being copied from the defaults for the length of a scope,
// so that its setter leaves the ownership alone.
class TZarelCustomStyles::CopyingDefaults {
public:
  // The flag is simply set and cleared, not counted, so two scopes for the same value must not be
  // nested: the inner one would end the protection of the outer.
  CopyingDefaults(TZarelCustomStyles& Styles, TZarelStyleValue Value) : fStyles(Styles), fValue(Value) {
    fStyles.fLock.Include(fValue);
  }
  CopyingDefaults(const CopyingDefaults&) = delete;
  CopyingDefaults& operator=(const CopyingDefaults&) = delete;
  ~CopyingDefaults() { fStyles.fLock.Exclude(fValue); }

private:
  TZarelCustomStyles& fStyles;
  TZarelStyleValue fValue;
};

TZarelCustomStyles::TZarelCustomStyles(QObject* Owner)
    : fItems(std::make_unique<TZarelColorsCollection>(this)), fOwner(Owner) {
  // Item updates enter the same path as colour and font changes, so one change bracket holds back
  // both.
  fItems->SetOnUpdate([this](rtl::TCollection*, rtl::TCollectionItem*) { Changed(); });
}

TZarelCustomStyles::~TZarelCustomStyles() {
  // The items go first, while the styles their updates report to still exist;
  // nothing is reported on the way out.
  fOnChange = nullptr;
  // Left to member order, the handler and the counters, declared after the items, would be
  // destroyed before them while item updates could still arrive.
  fItems.reset();
}

// Items are matched by name, so existing items are kept and overwritten rather than recreated. If
// the source holds a name twice, both go into the same target and the later one wins. The
// collection's own origin is not copied, so Reset still goes by what this object last borrowed.
void TZarelCustomStyles::Assign(const rtl::TPersistent* Source) {
  const auto* source = dynamic_cast<const TZarelCustomStyles*>(Source);
  if (!source) {
    rtl::TPersistent::Assign(Source);
    return;
  }
  if (source == this) return;
  BeginChanges();
  rtl::WithCleanup(
      [&] {
        SetColor(source->fColor);
        SetFont(source->fFont);
        // Comes after the colour and font, whose setters alter the ownership: an unowned colour
        // 0xFF000000 in the source is first marked as owned here and then unmarked by this line.
        SetOwns(source->fOwns);
        fItems->BeginUpdate();
        rtl::WithCleanup(
            [&] {
              for (int i = 0; i < source->fItems->Count(); ++i) {
                const TZarelCustomColors* item = source->fItems->GetItem(i);
                TZarelCustomColors* target = fItems->Find(item->Name());
                if (!target) target = fItems->Add();
                target->Assign(item);
              }
              // Runs backwards so that a deletion does not shift the items still to be visited.
              for (int i = fItems->Count() - 1; i >= 0; --i)
                if (!source->fItems->Find(fItems->GetItem(i)->Name())) fItems->Delete(i);
            },
            [this] { fItems->EndUpdate(); });
      },
      [this] { LeaveChanges(); });
}

int TZarelCustomStyles::BeginChanges() { return ++fChangeLocks; }

// With two nested brackets and three changes inside, the first call only lowers the lock count to
// 1; the second reaches 0 and reports once. A call without a matching BeginChanges is ignored.
void TZarelCustomStyles::LeaveChanges() {
  if (fChangeLocks <= 0) return;
  if (--fChangeLocks == 0 && fChangeCount > 0) Changed();
}

void TZarelCustomStyles::ForceChanged() { Changed(); }

void TZarelCustomStyles::Changed() {
  if (fChangeLocks > 0) {
    ++fChangeCount;
    return;
  }
  // Cleared before the handler runs, so that brackets opened inside it start counting from zero.
  fChangeCount = 0;
  // A handler that changes the styles again is not called back for it.
  if (fNotifying || !fOnChange) return;
  fNotifying = true;
  // Lowers the flag even when the handler throws; otherwise these styles would stay silent for
  // good.
  const rtl::ScopeGuard done([this] { fNotifying = false; });
  fOnChange(this);
}

void TZarelCustomStyles::SetColor(TAlphaColor Value) {
  if (fColor == Value) return;
  fColor = Value;
  if (!fLock.Contains(zsvColor)) {
    if (Value != 0)
      fOwns.Include(zsvColor);
    else
      fOwns.Exclude(zsvColor);
  }
  Changed();
}

void TZarelCustomStyles::SetFont(const QFont& Value) {
  // QFont's comparison ignores which attributes were set explicitly, so the resolve masks are
  // compared too; fonts that look alike may still inherit differently.
  if (fFont == Value && fFont.resolveMask() == Value.resolveMask()) return;
  fFont = Value;
  FontChanged();
}

void TZarelCustomStyles::FontChanged() {
  // Unlike a colour, where 0 gives up ownership, no font value does so; only SetOwns hands the
  // font back.
  if (!fLock.Contains(zsvFont)) fOwns.Include(zsvFont);
  Changed();
}

void TZarelCustomStyles::SetOwns(TZarelStyleValues Value) {
  if (fOwns == Value) return;
  fOwns = Value;
  Changed();
}

bool TZarelCustomStyles::Customized() const { return !fOwns.IsEmpty() || fItems->Customized(); }

void TZarelCustomStyles::Reset() {
  // Only the items are renewed; the colour, the font and their ownership stay as they are.
  if (TZarelColorsCollection* origin = fItems->Origin()) fItems->Borrow(origin);
}

// The background is settled before the items, because Inherit falls back on it. Items inherit from
// their own origins, not from the items of Defaults. The setters may report changes, so a caller
// that wants a single report brackets the call.
void TZarelCustomStyles::Update(const TZarelCustomStyles* Defaults) {
  if (Defaults) {
    if (!HasFont()) {
      CopyingDefaults copying(*this, zsvFont);
      SetFont(Defaults->fFont);
    }
    if (!HasColor()) {
      CopyingDefaults copying(*this, zsvColor);
      SetColor(Defaults->fColor);
    }
  }
  for (int i = 0; i < fItems->Count(); ++i) {
    TZarelCustomColors* item = fItems->GetItem(i);
    item->Inherit(this, item->Origin());
  }
}

// ---- TZarelSimpleStyles ---------------------------------------------------------------

QList<TPublishedProperty> TZarelSimpleStyles::PublishedProperties() {
  return {{QStringLiteral("Items"), nullptr, nullptr, Items()}};
}

// ---- TZarelCustomScheme ---------------------------------------------------------------

TZarelCustomScheme::TZarelCustomScheme(QObject* Owner) : QObject(Owner) {}

TZarelCustomScheme::~TZarelCustomScheme() {
  // Emptied first so that no styler is re-applied while the styles go. Stylers still holding this
  // scheme drop it on the destroyed signal, which QObject's destructor sends later.
  fNotify.clear();
  fStyles.reset();
  fMemory.reset();
}

std::unique_ptr<TZarelCustomStyles> TZarelCustomScheme::CreateStyles() {
  return std::make_unique<TZarelCustomStyles>(this);
}

void TZarelCustomScheme::EnsureStyles() const {
  if (fStyles) return;
  // Made on first use rather than in the constructor, where a descendant's
  // CreateStyles could not yet be called.
  auto* self = const_cast<TZarelCustomScheme*>(this);
  // The handler is attached after creation, so the initial values set by CreateStyles do not mark
  // the scheme as modified. The backup gets no handler, so filling it is no change either; until
  // the first Backup, Recall returns to the state of new styles.
  fStyles = self->CreateStyles();
  fStyles->SetOnChange([self](TZarelCustomStyles*) { self->StylesChanged(); });
  fMemory = self->CreateStyles();
}

TZarelCustomStyles* TZarelCustomScheme::Styles() const {
  EnsureStyles();
  return fStyles.get();
}

// Reading the source's styles creates them if need be. The caption, the modified flag and the
// handler of this scheme are not taken from the source.
void TZarelCustomScheme::Assign(const TZarelCustomScheme* Source) {
  if (!Source || Source == this) return;
  setObjectName(Source->objectName());
  SetTag(Source->Tag());
  SetStyles(Source->Styles());
}

void TZarelCustomScheme::Backup() {
  EnsureStyles();
  fMemory->Assign(fStyles.get());
}

void TZarelCustomScheme::Recall() {
  EnsureStyles();
  fStyles->Assign(fMemory.get());
}

QString TZarelCustomScheme::Caption() const { return fCaption.isEmpty() ? objectName() : fCaption; }

void TZarelCustomScheme::SetCaption(const QString& Value) { fCaption = Value == objectName() ? QString() : Value; }

void TZarelCustomScheme::RegisterStyler(TZarelCustomStyler* Styler) {
  if (Styler && !fNotify.contains(Styler)) fNotify.append(Styler);
}

void TZarelCustomScheme::UnregisterStyler(TZarelCustomStyler* Styler) { fNotify.removeAll(Styler); }

// Runs as the styles' change handler, so changes that Update makes here are not reported again.
// The effective colours are brought up to date before stylers and OnChange look at them.
void TZarelCustomScheme::StylesChanged() {
  fModified = true;
  fStyles->Update(nullptr);
  // A copy: a styler may unregister while it re-applies.
  const QList<TZarelCustomStyler*> stylers = fNotify;
  // The second look at the live list matters: an earlier styler may have unregistered or destroyed
  // a later one, whose pointer in the copy would then dangle. Stylers registered meanwhile wait
  // for the next change.
  for (TZarelCustomStyler* styler : stylers)
    if (fNotify.contains(styler)) styler->ApplyStyles();
  if (fOnChange) fOnChange(this);
}

// ---- TZarelSimpleScheme ---------------------------------------------------------------

QList<TPublishedProperty> TZarelSimpleScheme::PublishedProperties() {
  // A descendant may create styles that publish nothing; the cast then gives null and the entry
  // carries no object.
  auto* styles = dynamic_cast<IPublishedObject*>(Styles());
  return {
      {QStringLiteral("Caption"), [this] { return rtl::Variant(Caption()); },
       [this](const rtl::Variant& v) { SetCaption(v.ToString()); }, nullptr},
      {QStringLiteral("Styles"), nullptr, nullptr, styles},
  };
}

bool TZarelSimpleScheme::PropertyStored(const QString& Name) {
  if (Name == QLatin1String("Caption")) return !Caption().isEmpty() && Caption() != objectName();
  return true;
}

std::unique_ptr<TZarelCustomStyles> TZarelSimpleScheme::CreateStyles() {
  auto styles = std::make_unique<TZarelSimpleStyles>(this);
  styles->SetColor(0xFFFFFFFF);
  // The font was never set, so its ownership has to be declared here; owning both values keeps
  // Update from replacing them with defaults.
  styles->SetOwns({zsvColor, zsvFont});
  return styles;
}

// ---- TZarelCustomStyler ---------------------------------------------------------------

TZarelCustomStyler::TZarelCustomStyler(QObject* Owner) : QObject(Owner) {}

TZarelCustomStyler::~TZarelCustomStyler() {
  // The target and the scheme are let go without re-applying: nobody may be
  // told of a change by an object on its way out.
  fLocked = true;
  // With the lock raised above, a change caused by the calls below cannot reach the handler or
  // repaint the target.
  if (fTarget) {
    DetachTarget();
    disconnect(fTargetWatch);
    fTarget = nullptr;
  }
  if (fScheme) {
    fScheme->UnregisterStyler(this);
    disconnect(fSchemeWatch);
    fScheme = nullptr;
  }
  fStyles.reset();
}

std::unique_ptr<TZarelCustomStyles> TZarelCustomStyler::CreateStyles() {
  return std::make_unique<TZarelCustomStyles>(this);
}

void TZarelCustomStyler::EnsureStyles() const {
  if (fStyles) return;
  auto* self = const_cast<TZarelCustomStyler*>(this);
  fStyles = self->CreateStyles();
  fStyles->SetOnChange([self](TZarelCustomStyles*) { self->ApplyStyles(); });
}

TZarelCustomStyles* TZarelCustomStyler::Styles() const {
  EnsureStyles();
  return fStyles.get();
}

// The scheme and the target are not taken over; this styler keeps its own.
void TZarelCustomStyler::Assign(const TZarelCustomStyler* Source) {
  if (!Source || Source == this) return;
  setObjectName(Source->objectName());
  SetTag(Source->Tag());
  SetStyles(Source->Styles());
}

void TZarelCustomStyler::SetScheme(TZarelCustomScheme* Value) {
  if (fScheme == Value) return;
  if (fScheme) {
    fScheme->UnregisterStyler(this);
    // Without this, the old scheme's destruction would later clear fScheme although it already
    // points to the new one.
    disconnect(fSchemeWatch);
  }
  fScheme = Value;
  if (fScheme) {
    fScheme->RegisterStyler(this);
    // A scheme on its way out is only forgotten: it can no longer be asked anything.
    fSchemeWatch = connect(fScheme, &QObject::destroyed, this, [this] { fScheme = nullptr; });
  }
  // With a null scheme no defaults are copied, so the styles keep the values last derived from the
  // old one.
  ApplyStyles();
}

// A target that is destroyed is just forgotten, without DetachTarget; only replacing or clearing
// it calls that.
void TZarelCustomStyler::SetTarget(QObject* Value) {
  if (fTarget == Value) return;
  if (fTarget) {
    DetachTarget();
    disconnect(fTargetWatch);
  }
  fTarget = Value;
  if (fTarget) {
    fTargetWatch = connect(fTarget, &QObject::destroyed, this, [this] { fTarget = nullptr; });
    AttachTarget();
  }
  ApplyStyles();
}

// Called by the scheme, by this styler's own styles and by the two setters above. Update changes
// those own styles, which would call back here; the lock ends that loop and also covers changes
// made in OnChange.
void TZarelCustomStyler::ApplyStyles() {
  if (fLocked) return;
  fLocked = true;
  const rtl::ScopeGuard unlock([this] { fLocked = false; });
  if (fScheme) {
    TZarelCustomStyles* styles = Styles();
    // Gathers the copied font and colour and any caption changes into one report, which arrives
    // while the lock is held and goes no further.
    styles->BeginChanges();
    rtl::WithCleanup([&] { styles->Update(fScheme->Styles()); }, [styles] { styles->LeaveChanges(); });
  }
  if (fOnChange) fOnChange(this);
  RepaintTarget();
}

// The lookup comes first because invokeMethod prints a warning for a method that does not exist.
// The direct connection runs the slot within this call.
void TZarelCustomStyler::RepaintTarget() {
  // A widget repaints through its update() slot, reached by name so that the
  // styler stays below the widget layer; a target without one has nothing to paint.
  if (fTarget && fTarget->metaObject()->indexOfMethod("update()") >= 0)
    QMetaObject::invokeMethod(fTarget, "update", Qt::DirectConnection);
}

// ---- ApplyCellColors ------------------------------------------------------------------

void ApplyCellColors(QPainter* Canvas, const TZarelCustomColors* Colors, bool Highlighted) {
  // Uses the item's own colours, not the effective ones, so a colour that is not specified leaves
  // the brush or pen the caller had set. fromRgba keeps the alpha part: 0x80FF0000 paints
  // half-transparent red.
  if (!Canvas || !Colors) return;
  if (Colors->HasBackColor()) Canvas->setBrush(QBrush(QColor::fromRgba(Colors->BackColor())));
  if (Colors->HasForeColor()) {
    // Works on a copy of the current pen so that its width and line style survive the change of
    // colour.
    QPen pen = Canvas->pen();
    pen.setColor(QColor::fromRgba(Colors->ForeColor()));
    Canvas->setPen(pen);
  }
}

}  // namespace foundation
