// The XML forms of colour styles and their colour items in the settings
// documents: the background, the font ownership and the customised items.
// Profiles and the style dialogs read and write schemes through them.
#pragma once

#include "rtl/xml_document.h"

namespace foundation {

class TZarelCustomColors;
class TZarelCustomStyles;

// "Color" (the background, classic colour text) when the styles own it, an
// empty "Font" when they own their font, "Extent" with an "Item" per
// customised colour-item property, "Items" with an "Item" per customised item.
// Writing clears Node first; reading reports one change at the end.
void XmlReadStyles(const rtl::XmlNode& Node, TZarelCustomStyles* Styles);
void XmlWriteStyles(const rtl::XmlNode& Node, TZarelCustomStyles* Styles);
// "BackColor" and "ForeColor", each only when the item customises it. Reading
// sets each from its child, 0 (not specified) when the child is missing or
// unreadable, and both to 0 for a missing node.
void XmlReadColors(const rtl::XmlNode& Node, TZarelCustomColors* Colors);
void XmlWriteColors(const rtl::XmlNode& Node, const TZarelCustomColors* Colors);

}  // namespace foundation
