/*
 * Reads and writes window bounds, market types, string lists and published properties as
 * attributes and children of a node the caller supplies. The property functions call each other:
 * the list forms pick properties and hand each to the single form, which goes back to the list
 * form for a nested object and to the Variant functions for a plain value. String lists use the
 * same path for their own properties before their items. Bounds and properties missing from the
 * file keep their current values, whereas a string list is always cleared before reading.
 */
#include "foundation/settings/settings_xml_forms.h"
#include "rtl/with_cleanup.h"

#include <QStringList>
#include <cstdint>

#include "foundation/text/string_list.h"
#include "table/xml_variant.h"

namespace foundation {

namespace {

// Window coordinates are 32-bit and wrap as such: a damaged file gives an odd
// rectangle, never an overflow.
int32_t Wrap32(int64_t Value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(Value))); }

// The edges of a QRect with the right and bottom one past the last pixel, so
// that right − left is the width.
int64_t RightOf(const QRect& R) { return int64_t(R.right()) + 1; }
// Widened before adding 1, so a bottom at the 32-bit maximum does not overflow.
int64_t BottomOf(const QRect& R) { return int64_t(R.bottom()) + 1; }

const QString kFormName = QStringLiteral("Name");
const QString kTag = QStringLiteral("Tag");

// The property of that exact published name; nullptr when the class does not publish it.
const TPublishedProperty* FindProperty(const QList<TPublishedProperty>& Properties, const QString& Name) {
  // The match is exact, including letter case. The result points into Properties, so the caller
  // must keep that list alive while using it.
  for (const TPublishedProperty& p : Properties)
    if (p.Name == Name) return &p;
  return nullptr;
}

}  // namespace

// ---- Node helpers ---------------------------------------------------------------

void XmlRemoveChild(const rtl::XmlNode& Node, const QString& Name) { Node.RemoveChild(Name); }

rtl::XmlDocument XmlCloneNode(const rtl::XmlNode& Node) { return Node.Clone(); }

void XmlCopyChildren(const rtl::XmlNode& Source, const rtl::XmlNode& Target) {
  if (!Source || !Target) return;
  for (const rtl::XmlNode& child : Source.ChildNodes()) Target.AppendCopy(child);
}

// ---- Bounds -----------------------------------------------------------------------

void XmlReadBounds(const rtl::XmlNode& Node, QRect& R, bool ReadPosition, const QRect* Parent) {
  // The current rectangle supplies the fallbacks. Working in 64 bits keeps the sums and
  // differences below from overflowing before Wrap32 cuts them.
  int64_t left = R.left(), top = R.top();
  int32_t w = Node.IntAttribute(QStringLiteral("w"), Wrap32(RightOf(R) - left));
  int32_t h = Node.IntAttribute(QStringLiteral("h"), Wrap32(BottomOf(R) - top));
  if (ReadPosition) {
    left = Node.IntAttribute(QStringLiteral("x"), R.left());
    top = Node.IntAttribute(QStringLiteral("y"), R.top());
  }
  if (Parent) {
    // Measured from the position just read, so it must follow the "x" step. With the parent's edge
    // at 1000, left 300 and w 400, d is 700 and w becomes 700. With left 950, d is 50, not above
    // 400 / 4 = 100, and w stays 400.
    if (Node.BoolAttribute(QStringLiteral("snapright"), false)) {
      const int64_t d = RightOf(*Parent) - left;
      if (d > w / 4) w = Wrap32(d);
    }
    if (Node.BoolAttribute(QStringLiteral("snapbottom"), false)) {
      const int64_t d = BottomOf(*Parent) - top;
      if (d > h / 4) h = Wrap32(d);
    }
  }
  // QRect stores the last pixel, hence the 1 taken off: left 10 and w 100 give an edge of 110 and
  // a stored right of 109.
  const int32_t right = Wrap32(left + w), bottom = Wrap32(top + h);
  R.setCoords(int32_t(left), int32_t(top), Wrap32(int64_t(right) - 1), Wrap32(int64_t(bottom) - 1));
}

void XmlWriteBounds(const rtl::XmlNode& Node, const QRect& R, bool WritePosition) {
  if (WritePosition) {
    Node.SetIntAttribute(QStringLiteral("x"), R.left());
    Node.SetIntAttribute(QStringLiteral("y"), R.top());
  }
  // The reverse of reading: left 10 and right 109 store 100. The snap attributes are neither
  // written nor removed here.
  Node.SetIntAttribute(QStringLiteral("w"), Wrap32(RightOf(R) - R.left()));
  Node.SetIntAttribute(QStringLiteral("h"), Wrap32(BottomOf(R) - R.top()));
}

// ---- Market ------------------------------------------------------------------------

table::TVyxMarketType XmlReadMarket(const rtl::XmlNode& Node, table::TVyxMarketType Default) {
  if (!Node.HasAttribute(QStringLiteral("Market"))) return Default;
  table::TVyxMarketType market = Default;
  // The prefix goes back on before the lookup, so "FO" is searched as "mktFO". The local is used
  // only on success, so whatever a failed lookup leaves in it does not matter.
  return table::MarketTypeFromName(QStringLiteral("mkt") + Node.Attribute(QStringLiteral("Market")), market) ? market
                                                                                                          : Default;
}

void XmlWriteMarket(const rtl::XmlNode& Node, table::TVyxMarketType Market) {
  // Drops the three letters "mkt" and keeps at most 32 characters of the rest.
  Node.SetAttribute(QStringLiteral("Market"), table::MarketTypeName(Market).mid(3, 32));
}

// ---- String lists ------------------------------------------------------------------

void XmlReadStrings(const rtl::XmlNode& Node, StringList* List, const QString& Name, const QString& ItemName) {
  if (!List) return;
  List->BeginUpdate();
  rtl::WithCleanup(
      [&] {
        List->Clear();
        const rtl::XmlNode holder = Node.FirstChild(Name);
        // Leaves the lambda only, so the update bracket is still closed.
        if (!holder) return;
        // The list's properties are set before the strings, so they already apply while strings
        // are added. A list that publishes nothing casts to null, which makes this call do
        // nothing.
        XmlReadProperties(holder, dynamic_cast<IPublishedObject*>(List), QString());
        for (const rtl::XmlNode& item : holder.Elements(ItemName)) List->Add(item.Text());
      },
      [List] { List->EndUpdate(); });
}

void XmlWriteStrings(const rtl::XmlNode& Node, StringList* List, const QString& Name, const QString& ItemName) {
  if (!Node) return;
  if (!List || List->Count() == 0) {
    Node.RemoveChild(Name);
    return;
  }
  const rtl::XmlNode holder = Node.EnsureElement(Name);
  // Must come before the items, because it clears the holder. It does so even when the cast gives
  // null, which is what removes the strings of an earlier write.
  XmlWriteProperties(holder, dynamic_cast<IPublishedObject*>(List), QString());
  for (int i = 0; i < List->Count(); ++i) holder.AppendElement(ItemName).SetText(List->Get(i));
}

// ---- Published properties ----------------------------------------------------------

// The allow-list is what the class itself publishes (PublishedProperties):
// the file only chooses which of those are present, never which property is
// set, so a settings file cannot reach anything the class did not offer.
void XmlReadProperties(const rtl::XmlNode& Node, IPublishedObject* Obj, const QString& Names) {
  if (!Node || !Obj) return;
  // Kept in a local because FindProperty returns a pointer into it.
  const QList<TPublishedProperty> properties = Obj->PublishedProperties();
  if (Names.isEmpty()) {
    for (const TPublishedProperty& p : properties) XmlReadProperty(Node, Obj, p);
    return;
  }
  // Only "," separates: "A, B" names " B", which no class publishes.
  for (const QString& name : Names.split(QLatin1Char(',')))
    if (const TPublishedProperty* p = FindProperty(properties, name)) XmlReadProperty(Node, Obj, *p);
}

void XmlReadProperty(const rtl::XmlNode& Node, IPublishedObject* Obj, const TPublishedProperty& P) {
  const rtl::XmlNode child = Node.FirstChild(P.Name);
  if (!child) return;
  if (P.Object) {
    XmlReadProperties(child, P.Object, QString());
    return;
  }
  // Both functions are needed: the current value is passed to XmlReadVariant along with the
  // element, and the result goes to the setter.
  if (!P.Get || !P.Set) return;
  const rtl::Variant value = table::XmlReadVariant(child, P.Get());
  // An empty result leaves the property alone. Exceptions are not caught here, unlike in
  // ReadPublishedProperties: one ends the whole read, with the earlier properties already set.
  if (!value.IsEmpty()) P.Set(value);
}

void XmlWriteProperties(const rtl::XmlNode& Node, IPublishedObject* Obj, const QString& Names) {
  if (!Node) return;
  // Comes before the null check on purpose of order: a null object still leaves an emptied node,
  // which XmlWriteStrings relies on.
  Node.Clear();
  if (!Obj) return;
  const QList<TPublishedProperty> properties = Obj->PublishedProperties();
  if (Names.isEmpty()) {
    for (const TPublishedProperty& p : properties)
      if (p.Name != kFormName && p.Name != kTag) XmlWriteProperty(Node, Obj, p);
    return;
  }
  // Elements follow the order of Names, not the published order, and a name given twice is written
  // twice.
  for (const QString& name : Names.split(QLatin1Char(',')))
    if (const TPublishedProperty* p = FindProperty(properties, name)) XmlWriteProperty(Node, Obj, *p);
}

void XmlWriteProperty(const rtl::XmlNode& Node, IPublishedObject* Obj, const TPublishedProperty& P) {
  if (P.Object) {
    XmlWriteProperties(Node.AppendElement(P.Name), P.Object, QString());
    return;
  }
  // Tested before appending, so a property without a getter leaves no empty element.
  if (!P.Get) return;
  table::XmlWriteVariant(Node.AppendElement(P.Name), P.Get());
}

}  // namespace foundation
