// The smaller XML forms of the settings documents: node helpers that copy,
// clone and remove elements; window bounds with docking to the parent's right
// and bottom edges; market types; string lists; and the published properties
// of an object. The colour styles have their own forms (color_schemes_xml.h).
#pragma once

#include <QRect>
#include <QString>

#include "foundation/settings/settings_xml.h"
#include "rtl/xml_document.h"
#include "table_actions/market_type.h"

namespace foundation {

class StringList;

// ---- Node helpers ---------------------------------------------------------------

// Removes the first child element Name, if any.
void XmlRemoveChild(const rtl::XmlNode& Node, const QString& Name);
// A copy of Node with its attributes, text and all descendants, held as the
// only child of a document of its own; empty for a missing node.
rtl::XmlDocument XmlCloneNode(const rtl::XmlNode& Node);
// Appends a copy of every child of Source to Target, in order.
void XmlCopyChildren(const rtl::XmlNode& Source, const rtl::XmlNode& Target);

// ---- Bounds -----------------------------------------------------------------------

// Bounds are "x", "y" (the position, only when asked for), "w" and "h". The
// width and height are those of the rectangle (x + width is its right edge).
// Reading keeps what is missing. With a Parent, "snapright" and "snapbottom"
// stretch or shrink the window to reach that edge of the parent, but never to
// a quarter of its stored size or less.
void XmlReadBounds(const rtl::XmlNode& Node, QRect& R, bool ReadPosition, const QRect* Parent = nullptr);
void XmlWriteBounds(const rtl::XmlNode& Node, const QRect& R, bool WritePosition);

// ---- Market ------------------------------------------------------------------------

// "Market" holds the type's value name without "mkt" ("FO"); a missing
// attribute or an unknown name reads as Default.
table::TVyxMarketType XmlReadMarket(const rtl::XmlNode& Node, table::TVyxMarketType Default);
void XmlWriteMarket(const rtl::XmlNode& Node, table::TVyxMarketType Market);

// ---- String lists ------------------------------------------------------------------

// The child Name holds the list's published properties, then one ItemName
// child per string. Reading clears the list first, inside its update bracket;
// a missing element leaves it empty. Writing an empty list removes the child.
void XmlReadStrings(const rtl::XmlNode& Node, StringList* List, const QString& Name, const QString& ItemName);
void XmlWriteStrings(const rtl::XmlNode& Node, StringList* List, const QString& Name, const QString& ItemName);

// ---- Published properties ----------------------------------------------------------

// One child element per property, named as it. Names lists the properties by
// name, separated by "," without blanks; empty means every property the
// object's class publishes (when writing, all but "Name" and "Tag"). Only
// what the class publishes is read: a name in the file or in Names that it
// does not publish is ignored. Writing clears Node first.
void XmlReadProperties(const rtl::XmlNode& Node, IPublishedObject* Obj, const QString& Names);
void XmlWriteProperties(const rtl::XmlNode& Node, IPublishedObject* Obj, const QString& Names);
// An object property holds the object's own properties, nested; any other
// holds its value in the Variant form. A value that the property cannot take
// raises the conversion error to the caller.
void XmlReadProperty(const rtl::XmlNode& Node, IPublishedObject* Obj, const TPublishedProperty& P);
void XmlWriteProperty(const rtl::XmlNode& Node, IPublishedObject* Obj, const TPublishedProperty& P);

}  // namespace foundation
