// What a configuration element asks of the described tables: the Requires
// condition that makes an element depend on the tables and fields the
// interface describes, and the alias and rename it gives a table, a
// transaction or a field. Used while a store is created, on the
// user-interface thread.
#pragma once

#include "rtl/xml_document.h"

namespace marketdata {

class TZarelMessage;
class TZarelObject;

inline constexpr const char* kRenameNeedsAlias = "Rename requires \"Alias\" attribute for %s.%s";

// Whether Element's Requires hold for Message's interface: every entry
// "TABLE.FIELD", "FIELD" (of Message) or "TABLE." names a described table
// and, when a field is named, an output field of it or an Add element of it
// whose own Requires hold. False for a null element, true without Requires.
// A requirement that comes back to itself through Add elements is not met.
bool RequiresMet(const TZarelMessage* Message, const rtl::XmlNode& Element);
// Alias := the Alias attribute. With Rename true the object takes the alias
// as its name (refused when another object of its list bears it; Use
// "optional" ignores that refusal) and the alias is emptied; an empty alias
// then raises EZynError naming the owner's owner and the object.
void ConfigureAliasAndRename(TZarelObject* Obj, const rtl::XmlNode& Config);

}  // namespace marketdata
