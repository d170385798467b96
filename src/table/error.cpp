/*
 * Turns error identifiers into translated messages and throws them as EVyxError. Every lookup goes
 * through FindErrorText, which bisects a sorted copy of the catalogue; GetVyxErrorText tolerates
 * an unknown identifier, while the raising functions go through RaisedText, which asserts. Texts
 * are translated at each call, so a message follows the translators installed at that moment.
 * FindProgressIndicator is separate and searches a chain of QObject parents.
 */
#include "table/error.h"

#include <QCoreApplication>
#include <QObject>

#include <algorithm>
#include <array>
#include <vector>

namespace table {

namespace {

// Holds pointers to string literals, so copying an entry into the sorted vector copies no text.
// The array's declared size has to change with the catalogue: too many entries do not compile, and
// too few leave null pointers at its end.
struct ErrorText {
  const char* ident;
  // The untranslated source text; QT_TRANSLATE_NOOP only marks it for extraction. Its context must
  // equal the one passed to translate, or no translation is found.
  const char* text;
};

// The catalogue of the table library's messages, in the order they were
// introduced; the texts are the translation sources of context "VyxErrors".
constexpr std::array<ErrorText, 34> kErrorTexts = {{
    {"NameNotFound", QT_TRANSLATE_NOOP("VyxErrors", "Item named \"%s\" not found")},
    {"DuplicateName", QT_TRANSLATE_NOOP("VyxErrors", "Duplicate item name \"%s\"")},
    {"TablePartOfStore", QT_TRANSLATE_NOOP("VyxErrors", "Table %s should be a part of a Store")},
    {"FieldPrimaryKey", QT_TRANSLATE_NOOP("VyxErrors", "\"%s\" should be unique (primary key) of table \"%s\"")},
    {"CannotRestructure", QT_TRANSLATE_NOOP("VyxErrors", "Cannot change structure for non-empty table \"%s\"")},
    {"ColumnReadonly", QT_TRANSLATE_NOOP("VyxErrors", "Column \"%s\" is read only")},
    {"ColumnNotNull", QT_TRANSLATE_NOOP("VyxErrors", "Column \"%s.%s\" cannot contain null")},
    {"CannotModifyRecord", QT_TRANSLATE_NOOP("VyxErrors", "Record is not in editable state")},
    {"CannotInsertRecord", QT_TRANSLATE_NOOP("VyxErrors", "Record cannot be inserted")},
    {"CannotDeleteRecord", QT_TRANSLATE_NOOP("VyxErrors", "Record cannot be deleted")},
    {"RecordAlreadyEdits", QT_TRANSLATE_NOOP("VyxErrors", "Record is already editable")},
    {"RecordStateInvalid", QT_TRANSLATE_NOOP("VyxErrors", "Invalid operation for record state")},
    {"DataBufferMismatch", QT_TRANSLATE_NOOP("VyxErrors", "Datatype buffer length mismatch %s.%s")},
    {"DataTypeUnsupported", QT_TRANSLATE_NOOP("VyxErrors", "Unsupported datatype!!!")},
    {"DataBufferOverflow", QT_TRANSLATE_NOOP("VyxErrors", "Value too big to fit in column %s.%s")},
    {"CannotConvertValue", QT_TRANSLATE_NOOP("VyxErrors", "Cannot convert value to column datatype")},
    {"CannotCompareValue", QT_TRANSLATE_NOOP("VyxErrors", "Data type not supported in comparison")},
    {"CantCompareRecords", QT_TRANSLATE_NOOP("VyxErrors", "Cannot compare records")},
    {"DuplicateRecords", QT_TRANSLATE_NOOP("VyxErrors", "Duplicate rows for \"%s\"")},
    {"InvalidUniqueKey", QT_TRANSLATE_NOOP("VyxErrors", "Unique key invalid (no columns)")},
    {"UniqueViolated", QT_TRANSLATE_NOOP("VyxErrors", "Unique constraint \"%s\" violated")},
    {"CannotLookupVariant", QT_TRANSLATE_NOOP("VyxErrors", "Cannot represent references as variant")},
    {"LookupReference", QT_TRANSLATE_NOOP("VyxErrors", "Only reference columns can be looked up")},
    {"ColumnTypeInternal", QT_TRANSLATE_NOOP("VyxErrors", "Cannot explicitly create columns of internal type")},
    {"SinglePrimaryKey", QT_TRANSLATE_NOOP("VyxErrors", "Table already has a primary key")},
    {"DefaultViewChange", QT_TRANSLATE_NOOP("VyxErrors", "Cannot change options for default table view")},
    {"PrimaryViewChange", QT_TRANSLATE_NOOP("VyxErrors", "Cannot change options for primary table view")},
    {"StreamReadError", QT_TRANSLATE_NOOP("VyxErrors", "Cannot load data from stream")},
    {"ColumnForeignKey", QT_TRANSLATE_NOOP("VyxErrors", "Column %s already defined as foreign key to %s")},
    {"UnresolvedLookup", QT_TRANSLATE_NOOP("VyxErrors", "#wrong lookup")},
    {"DataTypeMismatch", QT_TRANSLATE_NOOP("VyxErrors", "%s.%s datatype doesn`t match %s.%s")},
    {"StaticLookupLong", QT_TRANSLATE_NOOP("VyxErrors", "Table \"%s\" too large to be referenced by short lookup \"%s.%s\"")},
    {"MaximumCapacity", QT_TRANSLATE_NOOP("VyxErrors", "List size limit exceeded")},
    {"NameNotAscii", QT_TRANSLATE_NOOP("VyxErrors", "Object name cannot contain '%s' character")},
}};

// Has to fold case exactly as the sort in SortedErrorTexts does; with a different order the
// bisection would miss entries that exist.
int CompareIdent(const QString& A, const char* B) { return A.compare(QLatin1String(B), Qt::CaseInsensitive); }

// Built on the first lookup and sorted by identifier, so later lookups bisect.
const std::vector<ErrorText>& SortedErrorTexts() {
  // A function-local static is initialised once, even when several threads make the first call,
  // and is not changed afterwards. Sorting a copy leaves the catalogue free to stay in its own
  // order, so a new message can simply be appended.
  static const std::vector<ErrorText> sorted = [] {
    std::vector<ErrorText> v(kErrorTexts.begin(), kErrorTexts.end());
    std::sort(v.begin(), v.end(), [](const ErrorText& a, const ErrorText& b) {
      return QLatin1String(a.ident).compare(QLatin1String(b.ident), Qt::CaseInsensitive) < 0;
    });
    return v;
  }();
  return sorted;
}

}  // namespace

namespace {

const ErrorText* FindErrorText(const QString& Ident) {
  const auto& texts = SortedErrorTexts();
  // Finds the first entry that does not sort before the key. "uniqueviolated" lands on
  // UniqueViolated and matches, while "UniqueX" lands on the next entry, UnresolvedLookup, which
  // the equality check below rejects.
  const auto it = std::lower_bound(texts.begin(), texts.end(), Ident,
                                   [](const ErrorText& e, const QString& key) { return CompareIdent(key, e.ident) > 0; });
  // The end test comes first because a key that sorts after the last entry gives an iterator that
  // must not be dereferenced.
  if (it == texts.end() || CompareIdent(Ident, it->ident) != 0) return nullptr;
  // Points into the static vector, so the caller does not own it and it stays valid after the
  // call.
  return &*it;
}

// The text an error is raised with: a key missing from the catalogue is the
// raising code's fault, not a message.
QString RaisedText(const QString& Ident) {
  const ErrorText* text = FindErrorText(Ident);
  // Must stay ahead of the translate call, which dereferences text.
  VYX_ASSERT(text, rtl::Format("Unknown error key \"%s\"", Ident));
  return QCoreApplication::translate("VyxErrors", text->text);
}

}  // namespace

// Placeholders such as %s are returned unfilled, since no arguments are applied here.
QString GetVyxErrorText(const QString& Ident) {
  const ErrorText* text = FindErrorText(Ident);
  return text ? QCoreApplication::translate("VyxErrors", text->text) : Ident;
}

void RaiseVyxError(const QString& Ident) { throw EVyxError(RaisedText(Ident)); }

// Translation happens before the arguments go in, so a translated text must keep the placeholders
// of its source. ColumnNotNull with Orders and Id gives: Column "Orders.Id" cannot contain null.
void RaiseVyxErrorFmtList(const QString& Ident, std::initializer_list<rtl::FormatArg> Args) {
  throw EVyxError(rtl::FormatList(RaisedText(Ident), Args));
}

// IProgressIndicator is not a QObject, so the dynamic_cast goes sideways and succeeds only for an
// object whose class derives from both. The walk starts at Component itself, and a null Component
// skips the loop.
IProgressIndicator* FindProgressIndicator(QObject* Component) {
  for (QObject* o = Component; o; o = o->parent())
    if (auto* indicator = dynamic_cast<IProgressIndicator*>(o)) return indicator;
  return nullptr;
}

}  // namespace table
