// One Variant kept in the attributes of an XML element, the form every stored
// parameter value and published property of the settings documents shares:
// "null" = "1" for null, "text" for strings, "value" with the canonical text
// for anything else, nothing for empty.
#pragma once

#include "rtl/variant.h"
#include "rtl/xml_document.h"

namespace table {

// A null Node or an empty value writes nothing.
void XmlWriteVariant(const rtl::XmlNode& Node, const rtl::Variant& V);

// The first rule that applies: no element gives Default; "null" true gives
// null; "text" gives its text as a string; "value" its canonical reading;
// "type" = "null" gives null; the element's own text, when not empty, its
// canonical reading; otherwise Default. The last two read an older form that
// the writer no longer produces.
rtl::Variant XmlReadVariant(const rtl::XmlNode& Node, const rtl::Variant& Default);
rtl::Variant XmlReadVariant(const rtl::XmlNode& Node);

}  // namespace table
