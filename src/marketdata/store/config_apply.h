// Applying the merged configuration document to an interface description
// before any in-memory table exists: the dictionaries, the enumeration types
// the terminal adds, the main store's required tables, and the ModifyTables
// and ModifyTransactions entries handed to each description. Runs while a
// store is created, on the user-interface thread; an error ends the creation
// and nothing already added is taken back.
#pragma once

#include <QMap>
#include <QString>
#include <functional>

#include "rtl/xml_document.h"

namespace marketdata {

class TZarelIface;
class TZarelMessages;

using TConfigDictionaries = QMap<QString, QString>;

inline constexpr const char* kSecuritiesTableNotFound = "Securities table not found";
inline constexpr const char* kBoardsTableNotFound = "Boards table not found";
inline constexpr const char* kSecUniqTableNotFound = "SecUniq table is not found";
inline constexpr const char* kDuplicateDictionary = "Dictionary \"%s\" is declared twice";

// Each Dictionary of the section Dictionaries of Root: Name to Value (both
// empty when absent). A name given twice raises rtl::EListError.
TConfigDictionaries LoadConfigDictionaries(const rtl::XmlNode& Root);

// One EnumType element: skipped with Use="optional" when the interface has a
// type of that name; otherwise the type is built from the element and its
// Enum children, added to the interface's types (a duplicate raises the
// list's error) and recorded among the used enumerations.
void CreateConfiguredEnumType(TZarelIface& Iface, const rtl::XmlNode& Element);

// Hands every description of Messages the first element ElementName of
// Section whose Name equals its name exactly, or a null element. Nothing
// without the section.
void ConfigureMessages(TZarelMessages& Messages, const rtl::XmlNode& Section, const QString& ElementName);

// The configuration's steps for one store, given the root element of the
// merged document named after the store (nothing at all without it):
// dictionaries, enumeration types, created tables (CreateTable for each Table
// of CreateTables), for the main store the check of the securities, boards
// and SecUniq tables, then the table and transaction entries.
void ApplyConfigurationRoot(TZarelIface& Iface, const rtl::XmlNode& Root, bool IsMainStore,
                            TConfigDictionaries& Dictionaries,
                            const std::function<void(const rtl::XmlNode&)>& CreateTable);

}  // namespace marketdata
