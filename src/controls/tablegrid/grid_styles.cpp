/*
 * Holds a grid's colours as a base colour and font plus four colour items, and carries them into
 * the grid. A scheme creates fully specified styles, while a styler creates styles that start with
 * nothing specified and take their item colours from its scheme, or from a built-in table when it
 * has none. Update passes the inherited values down to the items, and ApplyStyles writes the
 * results to the grid, its header and its colour set. A change of any item is forwarded to the
 * styles that own it, so a listener on the styles is enough.
 */
#include "controls/tablegrid/grid_styles.h"

#include "controls/grid/data_grid.h"
#include "rtl/with_cleanup.h"

namespace controls {

using foundation::TAlphaColor;
using foundation::TPublishedProperty;
using foundation::TZarelColorValues;
using foundation::zcvBackColor;
using foundation::zcvForeColor;

// ---- TZarelGridColors -------------------------------------------------------------

QList<TPublishedProperty> TZarelGridColors::PublishedProperties() {
  // The getters and setters capture this object, so the list must not be used after the item is
  // gone. Specified travels as text, the colours as numbers.
  return {
      {QStringLiteral("Caption"), [this] { return rtl::Variant(Caption()); },
       [this](const rtl::Variant& v) { SetCaption(v.ToString()); }, nullptr},
      {QStringLiteral("BackColor"), [this] { return rtl::Variant(BackColor()); },
       [this](const rtl::Variant& v) { SetBackColor(v.ToCardinal()); }, nullptr},
      {QStringLiteral("ForeColor"), [this] { return rtl::Variant(ForeColor()); },
       [this](const rtl::Variant& v) { SetForeColor(v.ToCardinal()); }, nullptr},
      {QStringLiteral("Specified"), [this] { return rtl::Variant(foundation::ColorValuesToText(Specified())); },
       [this](const rtl::Variant& v) { SetSpecified(foundation::ColorValuesFromText(v.ToString())); }, nullptr},
  };
}

// A colour is stored only when the item has it itself, and the caption only when it differs from
// the item's name: an item named "Focus" with the caption "Focus" stores none. Other properties
// are always stored.
bool TZarelGridColors::PropertyStored(const QString& Name) {
  if (Name == QLatin1String("BackColor")) return HasBackColor();
  if (Name == QLatin1String("ForeColor")) return HasForeColor();
  if (Name == QLatin1String("Caption")) return Caption() != this->Name();
  return true;
}

// ---- TZarelGridStyles -------------------------------------------------------------

namespace {

struct ItemDefaults {
  const char* Name;
  TZarelColorValues Available;
  TAlphaColor Back;
  TAlphaColor Fore;
};

// Indexed directly by item kind, so the rows must keep the order of the constants from ikFixed to
// ikCurrent. A row holds both colours even when the item offers just one of them: Fixed offers
// only the back colour, Title only the fore colour.
const ItemDefaults kItemDefaults[] = {
    {"Fixed", {zcvBackColor}, TZarelGridStyles::kFixedBack, TZarelGridStyles::kFixedFore},
    {"Focus", {zcvBackColor, zcvForeColor}, TZarelGridStyles::kFocusBack, TZarelGridStyles::kFocusFore},
    {"Title", {zcvForeColor}, TZarelGridStyles::kTitleBack, TZarelGridStyles::kTitleFore},
    {"Current", {zcvBackColor, zcvForeColor}, TZarelGridStyles::kCurrentBack, TZarelGridStyles::kCurrentFore},
};

}  // namespace

TZarelGridStyles::TZarelGridStyles(QObject* Owner)
    : TZarelCustomStyles(Owner),
      fFixed(std::make_unique<TZarelGridColors>()),
      fFocus(std::make_unique<TZarelGridColors>()),
      fTitle(std::make_unique<TZarelGridColors>()),
      fCurrent(std::make_unique<TZarelGridColors>()) {
  // The items must exist before the resets below, since ResetItems goes through all four.
  for (int kind = ikFixed; kind <= ikCurrent; ++kind) {
    TZarelGridColors* item = Item(kind);
    item->SetName(QString::fromLatin1(kItemDefaults[kind].Name));
    item->SetOnChange([this](foundation::TZarelCustomColors*) { ForceChanged(); });
  }
  TZarelCustomStyles::Reset();
  ResetItems();
}

TZarelGridStyles::~TZarelGridStyles() {
  // The items go first: their change handlers reach these styles.
  for (int kind = ikFixed; kind <= ikCurrent; ++kind) Item(kind)->SetOnChange({});
}

// Any kind other than the first three gives fCurrent, so the result is never null.
TZarelGridColors* TZarelGridStyles::Item(int Kind) const {
  switch (Kind) {
    case ikFixed: return fFixed.get();
    case ikFocus: return fFocus.get();
    case ikTitle: return fTitle.get();
    default: return fCurrent.get();
  }
}

void TZarelGridStyles::Assign(const rtl::TPersistent* Source) {
  const auto* source = dynamic_cast<const TZarelGridStyles*>(Source);
  // A source of another class, or null, has no grid items to copy and is left to the base class.
  if (!source) {
    TZarelCustomStyles::Assign(Source);
    return;
  }
  if (source == this) return;
  // Groups the copying of the base values and four items into one batch of changes. The cleanup
  // ends the batch even if one of the copies throws, so the styles cannot be left with it open.
  BeginChanges();
  rtl::WithCleanup(
      [&] {
        TZarelCustomStyles::Assign(Source);
        fCurrent->Assign(source->fCurrent.get());
        fFixed->Assign(source->fFixed.get());
        fFocus->Assign(source->fFocus.get());
        fTitle->Assign(source->fTitle.get());
      },
      [this] { LeaveChanges(); });
}

bool TZarelGridStyles::Customized() const {
  if (TZarelCustomStyles::Customized()) return true;
  for (int kind = ikFixed; kind <= ikCurrent; ++kind)
    if (Item(kind)->Customized()) return true;
  return false;
}

void TZarelGridStyles::Reset() {
  TZarelCustomStyles::Reset();
  ResetItems();
}

// Available always comes from the table and Specified becomes empty; only the source of the
// colours differs. Styles owned by a scheme fail the cast to a styler and take the table's
// colours, which is the state CreateStyles of the scheme starts from.
void TZarelGridStyles::ResetItems() {
  const TZarelGridScheme* scheme = nullptr;
  if (const auto* styler = qobject_cast<const TZarelGridStyler*>(Owner())) scheme = styler->Scheme();
  for (int kind = ikFixed; kind <= ikCurrent; ++kind) {
    TZarelGridColors* item = Item(kind);
    item->SetAvailable(kItemDefaults[kind].Available);
    item->SetSpecified({});
    if (scheme) {
      const TZarelGridColors* from = scheme->Styles()->Item(kind);
      item->SetBackColor(from->BackColor());
      item->SetForeColor(from->ForeColor());
    } else {
      item->SetBackColor(kItemDefaults[kind].Back);
      item->SetForeColor(kItemDefaults[kind].Fore);
    }
  }
}

// The base goes first, so that the items inherit from styles that are already up to date. Defaults
// that are null or of another class give each item a null default.
void TZarelGridStyles::Update(const foundation::TZarelCustomStyles* Defaults) {
  TZarelCustomStyles::Update(Defaults);
  const auto* defaults = dynamic_cast<const TZarelGridStyles*>(Defaults);
  for (int kind = ikFixed; kind <= ikCurrent; ++kind)
    Item(kind)->Inherit(this, defaults ? defaults->Item(kind) : nullptr);
}

// This order is also the order of the rows in the style editor. Font is not listed, so the editor
// hides its font row for grid styles.
QList<TPublishedProperty> TZarelGridStyles::PublishedProperties() {
  return {
      {QStringLiteral("Color"), [this] { return rtl::Variant(Color()); },
       [this](const rtl::Variant& v) { SetColor(v.ToCardinal()); }, nullptr},
      {QStringLiteral("Title"), nullptr, nullptr, fTitle.get()},
      {QStringLiteral("Fixed"), nullptr, nullptr, fFixed.get()},
      {QStringLiteral("Focus"), nullptr, nullptr, fFocus.get()},
      {QStringLiteral("Current"), nullptr, nullptr, fCurrent.get()},
  };
}

// ---- TZarelGridScheme -------------------------------------------------------------

QList<TPublishedProperty> TZarelGridScheme::PublishedProperties() {
  return {
      {QStringLiteral("Caption"), [this] { return rtl::Variant(Caption()); },
       [this](const rtl::Variant& v) { SetCaption(v.ToString()); }, nullptr},
      {QStringLiteral("Styles"), nullptr, nullptr, Styles()},
  };
}

bool TZarelGridScheme::PropertyStored(const QString& Name) {
  // A caption equal to the object name need not be stored.
  if (Name == QLatin1String("Caption")) return Caption() != objectName();
  return true;
}

std::unique_ptr<foundation::TZarelCustomStyles> TZarelGridScheme::CreateStyles() {
  // The constructor has already filled in the table's colours; the calls below declare them the
  // scheme's own, so that they count as set rather than inherited.
  auto styles = std::make_unique<TZarelGridStyles>(this);
  styles->SetColor(0xFFFFFFFF);
  styles->SetOwns({foundation::zsvColor, foundation::zsvFont});
  styles->Fixed()->SetSpecified({zcvBackColor});
  styles->Focus()->SetSpecified({zcvBackColor, zcvForeColor});
  styles->Title()->SetSpecified({zcvBackColor, zcvForeColor});
  styles->Current()->SetSpecified({zcvBackColor, zcvForeColor});
  return styles;
}

// ---- TZarelGridStyler -------------------------------------------------------------

TZarelGridStyler::TZarelGridStyler(QObject* Owner) : TZarelCustomStyler(Owner) {}

// Lets go of the grid while this class's part of the object still exists.
TZarelGridStyler::~TZarelGridStyler() { TZarelCustomStyler::SetTarget(nullptr); }

std::unique_ptr<foundation::TZarelCustomStyles> TZarelGridStyler::CreateStyles() {
  return std::make_unique<TZarelGridStyles>(this);
}

// Null without a target, so callers have to test the result as ApplyStyles does.
TCustomDrunGrid* TZarelGridStyler::Target() const { return dynamic_cast<TCustomDrunGrid*>(TZarelCustomStyler::Target()); }

void TZarelGridStyler::SetTarget(TCustomDrunGrid* Value) { TZarelCustomStyler::SetTarget(Value); }

void TZarelGridStyler::ApplyStyles() {
  TZarelCustomStyler::ApplyStyles();
  TCustomDrunGrid* grid = Target();
  if (!grid) return;
  const TZarelGridStyles* styles = Styles();
  // Has to come before the header's font is set, because that is read back from the grid.
  grid->SetFont(styles->Font());
  // The header's font follows the grid's.
  grid->Header()->SetFont(grid->Font());
  // 0 is no colour: the grid keeps its own background then.
  if (styles->Color() != 0) grid->SetColor(styles->Color());
  grid->Header()->SetColor(styles->Title()->GetColor(zcvBackColor));
  // The Current item supplies the grid's selection colours, Focus those of the focused cell, and
  // Fixed only a background.
  TDrunGridColors* colors = grid->Colors();
  colors->SetFixedCellBack(styles->Fixed()->GetColor(zcvBackColor));
  colors->SetFocusCellBack(styles->Focus()->GetColor(zcvBackColor));
  colors->SetFocusCellText(styles->Focus()->GetColor(zcvForeColor));
  colors->SetSelectionBack(styles->Current()->GetColor(zcvBackColor));
  colors->SetSelectionText(styles->Current()->GetColor(zcvForeColor));
  // Comes last, so that the repaint it asks for finds all the new colours in place.
  grid->Invalidate();
}

}  // namespace controls
