/*
 * Applies the changes an XML document holds for the user's role to the interface description, the
 * store's tables, the actions and the translated texts. Customize runs once per role: it undoes
 * the previous role through Reset, notes the new one and lets CustomizeForRole walk the role's
 * elements kind by kind. Before an action or a text is changed for the first time its old state
 * goes into the shared State, from which Reset restores it. Changes to the description and the
 * tables are not recorded there, so Reset leaves them in place.
 */
#include "shell/ui_customizer.h"

#include <QAction>
#include <QFile>
#include <QObject>
#include <algorithm>
#include <array>
#include <exception>
#include <memory>

#include "controls/actions/display_actions.h"
#include "foundation/rights/access_manager.h"
#include "foundation/text/translator.h"
#include "marketdata/description/enum_types.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "rtl/ascii.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/quoted_list.h"
#include "rtl/xml_document.h"
#include "table/column.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"

// The document and the English texts of its keys; rcc defines the
// initialiser in the global namespace.
static void InitCustomizeUIResources() { Q_INIT_RESOURCE(customize_ui); }

namespace shell {

namespace {

// Listed before the first translator is made: the translator reads its list
// of sources only once.
[[maybe_unused]] const bool kCustomizeTextsRegistered = [] {
  // The resource data is registered first, so that the texts can be found once the translator
  // reads the source listed next.
  InitCustomizeUIResources();
  foundation::TZarelResourceTranslator::AddResource(QStringLiteral(":/languages/shell"),
                                                    QStringLiteral("English_CustomizeUI_lng"));
  return true;
}();

// One state serves the whole process. Both lists must stay sorted, because they are searched by
// binary search, and each holds an item once, with the values it had before its first change.
struct TState {
  QString AppliedRole;
  std::vector<TUICustomizer::TPreservedAction> Actions;  // ordered by Name
  std::vector<TUICustomizer::TPreservedConst> Consts;    // ordered by Section, then Ident
  QString DocumentPath = QStringLiteral(":/customize_ui/CustomizeUI.xml");
};

// Made on the first call, so it is ready even for a caller that runs during static initialisation.
TState& State() {
  static TState state;
  return state;
}

// The kinds in the order they are applied, whatever the document's order.
constexpr std::array<const char*, 6> kKinds = {"IfaceEnum", "IfaceTable", "IfaceTransaction",
                                               "VyxTable",  "Action",     "Const"};

struct TTypeName {
  const char* Name;
  table::TVyxDataType Type;
};
// The document's type names, compared without regard to case. The array's size must grow with the
// list: a size larger than the number of rows would leave entries with a null Name.
constexpr std::array<TTypeName, 15> kTypeNames = {{
    {"Boolean", table::dtBoolean},
    {"Int32", table::dtInteger},
    {"Int64", table::dtInt64},
    {"UInt32", table::dtCardinal},
    {"UInt64", table::dtUInt64},
    {"Char", table::dtChar},
    {"Double", table::dtDouble},
    {"Currency", table::dtCurrency},
    {"DateTime", table::dtDateTime},
    {"Date", table::dtDate},
    {"Time", table::dtTime},
    {"String", table::dtAnsiString},
    {"WideString", table::dtWideString},
    {"MemoString", table::dtMemoString},
    {"Fixed", table::dtFixed},
}};

constexpr const char* kUnknownType = "Unknown column type \"%s\"";
constexpr const char* kDuplicateColumn = "Column \"%s\" already exists";

QString S(const char* Text) { return QString::fromLatin1(Text); }

// A value beginning with "$" names a text of the document's section.
QString Resolve(const QString& Value, const QString& Default) {
  // "$Title" looks up the text "Title" in the document's section, with Default handed on to the
  // translator, while "Title" without the sign is used as it stands.
  if (!Value.startsWith(u'$')) return Value;
  return foundation::Translator().Translate(S(TUICustomizer::kTextSection), Value.mid(1), Default);
}

QString ResolvedAttribute(const rtl::XmlNode& Node, const char* Name, const QString& Default) {
  return Resolve(Node.Attribute(S(Name)), Default);
}

bool Has(const rtl::XmlNode& Node, const char* Name) { return Node.HasAttribute(S(Name)); }

// ---- interface description ----

// Caption and hint of an object of the description: a caption empties the
// description, which a hint then sets.
void CustomizeObject(marketdata::TZarelObject* Object, const rtl::XmlNode& Node) {
  if (Has(Node, "Caption")) {
    // The present caption goes along as the default for a "$" text the translator may not have.
    Object->SetCaption(ResolvedAttribute(Node, "Caption", Object->Caption()));
    Object->SetDescription(QString());
  }
  if (Has(Node, "Hint")) Object->SetDescription(ResolvedAttribute(Node, "Hint", QString()));
}

// A type or constant the description does not know is passed over, so one document can serve
// descriptions that differ. As with objects, a new caption clears the description before a hint is
// read.
void CustomizeIfaceEnum(const rtl::XmlNode& Node, marketdata::TZarelIface* Iface) {
  if (!Iface || !Iface->Types()) return;
  marketdata::TZarelEnumType* type = Iface->Types()->FindType(Node.Attribute(S("Name")));
  if (!type) return;
  for (const rtl::XmlNode& item : Node.Elements(S("Enum"))) {
    marketdata::TZarelEnumConst* constant = type->Find(item.Attribute(S("Id")));
    if (!constant) continue;
    if (Has(item, "Caption")) {
      constant->SetCaption(ResolvedAttribute(item, "Caption", constant->Caption()));
      constant->SetDescription(QString());
    }
    if (Has(item, "Hint")) constant->SetDescription(ResolvedAttribute(item, "Hint", QString()));
  }
}

void CustomizeIfaceMessage(const rtl::XmlNode& Node, marketdata::TZarelMessages* List, bool Transaction) {
  if (!List) return;
  marketdata::TZarelMessage* message = List->FindMessage(Node.Attribute(S("Name")));
  if (!message) return;
  CustomizeObject(message, Node);
  // The "Field" elements of a transaction refer to its input fields, those of a table to its
  // output fields.
  marketdata::TZarelFields* fields = Transaction ? message->Input() : message->Output();
  if (!fields) return;
  for (const rtl::XmlNode& item : Node.Elements(S("Field")))
    if (marketdata::TZarelField* field = fields->FindField(item.Attribute(S("Name")))) CustomizeObject(field, item);
}

// ---- the store's tables ----

void CustomizeColumn(table::TVyxTable* Table, const rtl::XmlNode& Node) {
  table::TVyxColumn* column = Table->Columns()->Find(Node.Attribute(S("Name")));
  if (!column) return;
  if (Has(Node, "Caption")) {
    column->SetDisplayLabel(ResolvedAttribute(Node, "Caption", column->DisplayLabel()));
    column->SetDescription(QString());
  }
  if (Has(Node, "Hint")) column->SetDescription(ResolvedAttribute(Node, "Hint", QString()));
  // Visibility is touched only when the attribute is present, so an element that just renames a
  // column does not hide it.
  if (Has(Node, "Visible"))
    column->SetVisibility(Node.BoolAttribute(S("Visible"), false) ? table::viRegular : table::viNothing);
}

// Throws on an unknown type or a name already taken, both before the column is made;
// CustomizeVyxTable catches this and goes on with the next element.
void AddColumn(table::TVyxTable* Table, const rtl::XmlNode& Node) {
  const QString name = Node.Attribute(S("Name"));
  const QString typeName = Node.Attribute(S("Type"));
  const auto type = std::find_if(kTypeNames.begin(), kTypeNames.end(), [&typeName](const TTypeName& Entry) {
    return typeName.compare(QLatin1String(Entry.Name), Qt::CaseInsensitive) == 0;
  });
  if (type == kTypeNames.end()) throw rtl::Exception(rtl::Format(kUnknownType, typeName));
  if (Table->Columns()->Find(name)) throw rtl::Exception(rtl::Format(kDuplicateColumn, name));
  table::VyxPtr<table::TVyxColumn> column(new table::TVyxColumn(name, type->Type));
  // A missing "Size" keeps the length the new column got from its constructor.
  column->SetLength(Node.IntAttribute(S("Size"), column->Length()));
  // "Precision" gives the decimals shown, not the digits the type holds.
  column->SetDecimals(Node.IntAttribute(S("Precision"), column->Decimals()));
  if (Node.BoolAttribute(S("ZeroEmpty"), false)) {
    table::TVyxAttributes attributes = column->Attributes();
    attributes.Include(table::caZeroEmpty);
    column->SetAttributes(attributes);
  }
  column->SetDisplayLabel(ResolvedAttribute(Node, "Caption", QString()));
  column->SetDescription(ResolvedAttribute(Node, "Hint", QString()));
  column->SetExpression(Node.Attribute(S("Expression")));
  // The list takes the column, or frees it when it refuses it (a bad
  // expression, a table that holds rows).
  Table->Columns()->Add(std::move(column));
}

// Changes cells of the first record whose key column, read as text, equals "KeyValue"; later
// matches are left alone. Without the key column, the records or a match, nothing happens.
void CustomizeRow(table::TVyxTable* Table, const rtl::XmlNode& Node) {
  table::TVyxColumn* key = Table->Columns()->Find(Node.Attribute(S("KeyColumn")));
  if (!key || !Table->Records()) return;
  const QString keyValue = Node.Attribute(S("KeyValue"));
  table::TVyxRecord* row = nullptr;
  for (int i = 0; i < Table->Records()->Count() && !row; ++i) {
    table::TVyxRecord* candidate = Table->Records()->GetRecord(i);
    if (table::AsString(candidate, key) == keyValue) row = candidate;
  }
  if (!row) return;
  // The cells are set between Edit and Post, and since a failing cell is caught inside the loop,
  // Post is still reached.
  row->Edit();
  for (const rtl::XmlNode& data : Node.Elements(S("Data"))) {
    table::TVyxColumn* column = Table->Columns()->Find(data.Attribute(S("Column")));
    if (!column) continue;
    try {
      QString value = ResolvedAttribute(data, "Value", table::AsString(row, column));
      // The text is cut to the column's length: with length 5, "Trading" becomes "Tradi". A length
      // of 0 sets no limit.
      if (column->Length() > 0) value.truncate(column->Length());
      row->SetDataC(column, rtl::Variant(value));
    } catch (const std::exception&) {
      // One cell that takes no text does not keep the others from the row.
    }
  }
  row->Post();
}

void CustomizeVyxTable(const rtl::XmlNode& Node, table::TVyxStore* Store) {
  if (!Store || !Store->Tables()) return;
  table::TVyxTable* vyxTable = Store->Tables()->FindTable(Node.Attribute(S("Name")));
  if (!vyxTable) return;
  if (Has(Node, "Caption")) vyxTable->SetCaption(ResolvedAttribute(Node, "Caption", vyxTable->Caption()));
  // The children are taken in document order, unlike the kinds above them, so an "AddColumn" must
  // stand before a "Column" or "Row" that uses the new column.
  for (const rtl::XmlNode& item : Node.Elements()) {
    const QString kind = item.Name();
    if (kind == QLatin1String("Column")) {
      CustomizeColumn(vyxTable, item);
    } else if (kind == QLatin1String("AddColumn")) {
      try {
        AddColumn(vyxTable, item);
      } catch (const std::exception&) {
        // A column that cannot be added is left out alone; the rest goes on.
      }
    } else if (kind == QLatin1String("Row")) {
      CustomizeRow(vyxTable, item);
    }
  }
}

// ---- actions and texts ----

QString CommaText(const QStringList& List) { return List.join(u','); }

// Must run before the action is changed. An action already in the list is not recorded again, so
// when two elements change it, Reset still finds the state from before the first.
void PreserveAction(QAction* Action, controls::TVyxBrowseAction* Browse) {
  auto& list = State().Actions;
  const QString name = Action->objectName();
  const auto at = std::lower_bound(list.begin(), list.end(), name,
                                   [](const TUICustomizer::TPreservedAction& A, const QString& N) { return A.Name < N; });
  if (at != list.end() && at->Name == name) return;
  TUICustomizer::TPreservedAction kept{name, Action->text(), Action->statusTip(), QString(), QString()};
  if (Browse) {
    kept.Fields = CommaText(Browse->Fields());
    kept.HiddenFields = CommaText(Browse->HiddenFields());
  }
  // The position found by the search keeps the list sorted by name.
  list.insert(at, std::move(kept));
}

// The search goes through all descendants of Owner. A null name would mean any action to
// findChild, so an element without a name could otherwise change an unrelated one.
QAction* FindAction(QObject* Owner, const QString& Name) {
  return Owner && !Name.isEmpty() ? Owner->findChild<QAction*>(Name) : nullptr;
}

void CustomizeAction(const rtl::XmlNode& Node, QObject* Owner) {
  QAction* action = FindAction(Owner, Node.Attribute(S("Name")));
  if (!action) return;
  auto* browse = qobject_cast<controls::TVyxBrowseAction*>(action);
  PreserveAction(action, browse);
  if (Has(Node, "Caption")) {
    action->setText(ResolvedAttribute(Node, "Caption", action->text()));
    action->setStatusTip(QString());
  }
  if (Has(Node, "Hint")) action->setStatusTip(ResolvedAttribute(Node, "Hint", QString()));
  // What follows exists on browse actions alone; other actions are done once caption and hint are
  // set.
  if (!browse) return;
  if (Has(Node, "Fields")) browse->SetFields(rtl::ReadCommaList(Node.Attribute(S("Fields"))));
  if (Has(Node, "HiddenFields")) {
    const QString value = Node.Attribute(S("HiddenFields"));
    // A leading "+" adds to the hidden fields instead of replacing them: with X hidden, "+A,B"
    // gives X, A, B, while "A,B" gives A, B.
    if (value.startsWith(u'+')) {
      QStringList hidden = browse->HiddenFields();
      hidden << rtl::ReadCommaList(QStringView(value).mid(1));
      browse->SetHiddenFields(hidden);
    } else {
      browse->SetHiddenFields(rtl::ReadCommaList(value));
    }
  }
}

// Orders by section and then by ident, ignoring case, so ("Main", "b") comes before ("MAIN", "C").
// CustomizeConst tests for equality in the same way; the two must agree, or a text could be
// recorded twice.
bool ConstBefore(const TUICustomizer::TPreservedConst& A, const QString& Section, const QString& Ident) {
  const int bySection = A.Section.compare(Section, Qt::CaseInsensitive);
  return bySection < 0 || (bySection == 0 && A.Ident.compare(Ident, Qt::CaseInsensitive) < 0);
}

void CustomizeConst(const rtl::XmlNode& Node) {
  const QString text = ResolvedAttribute(Node, "Text", QString());
  // An empty text changes nothing, so the document cannot blank a text this way.
  if (text.isEmpty()) return;
  const QString section = Node.Attribute(S("Section"));
  const QString ident = Node.Attribute(S("Ident"));
  foundation::TZarelTranslator& translator = foundation::Translator();
  // Asked before Replace puts the text in, since afterwards the entry would be there in either
  // case. Reset needs the answer to tell a text to delete from one to put back.
  const bool empty = !translator.Contains(section, ident);
  const QString previous = translator.Replace(section, ident, text);
  auto& list = State().Consts;
  const auto at = std::lower_bound(list.begin(), list.end(), section,
                                   [&ident](const TUICustomizer::TPreservedConst& A, const QString& Section) {
                                     return ConstBefore(A, Section, ident);
                                   });
  // A text already recorded keeps its first entry; the previous value read just now is the
  // document's own and is dropped.
  if (at != list.end() && at->Section.compare(section, Qt::CaseInsensitive) == 0 &&
      at->Ident.compare(ident, Qt::CaseInsensitive) == 0)
    return;
  list.insert(at, TUICustomizer::TPreservedConst{section, ident, previous, empty});
}

// The names must match those in kKinds. A missing interface becomes a null list, which
// CustomizeIfaceMessage ignores.
void ApplyElement(const QString& Kind, const rtl::XmlNode& Node, QObject* Owner, table::TVyxStore* Store,
                  marketdata::TZarelIface* Iface) {
  if (Kind == QLatin1String("IfaceEnum"))
    CustomizeIfaceEnum(Node, Iface);
  else if (Kind == QLatin1String("IfaceTable"))
    CustomizeIfaceMessage(Node, Iface ? Iface->Tables() : nullptr, false);
  else if (Kind == QLatin1String("IfaceTransaction"))
    CustomizeIfaceMessage(Node, Iface ? Iface->Transactions() : nullptr, true);
  else if (Kind == QLatin1String("VyxTable"))
    CustomizeVyxTable(Node, Store);
  else if (Kind == QLatin1String("Action"))
    CustomizeAction(Node, Owner);
  else if (Kind == QLatin1String("Const"))
    CustomizeConst(Node);
}

}  // namespace

// Answers true only when a section for a new role was applied. An empty role, or the one already
// applied, leaves everything as it is.
bool TUICustomizer::Customize(QObject* Owner, table::TVyxStore* Store, marketdata::TZarelIface* Iface) {
  const QString role = foundation::AccessManager().UserRoleSafe();
  if (role.isEmpty() || role == State().AppliedRole) return false;
  // Reset also clears the applied role, so the new one is noted after it. It is noted before the
  // document is read, so a role without a section, or one whose section fails, is not tried again
  // at the next call.
  Reset(Owner);
  State().AppliedRole = role;
  return CustomizeForRole(role, Owner, Store, Iface);
}

// Applies the role's section without resetting first or noting the role; Customize does both. A
// document that cannot be opened, has another root or lacks the role gives false.
bool TUICustomizer::CustomizeForRole(const QString& Role, QObject* Owner, table::TVyxStore* Store,
                                     marketdata::TZarelIface* Iface) {
  QFile file(State().DocumentPath);
  if (!file.open(QIODevice::ReadOnly)) return false;
  rtl::XmlDocument document;
  // This stands outside the try block, so an error in reading the XML reaches the caller without
  // the suffix added below.
  document.LoadFromBytes(file.readAll());
  const rtl::XmlNode root = document.DocumentElement();
  if (root.IsNull() || root.Name() != QLatin1String("CustomizeUI")) return false;
  const rtl::XmlNode section = root.FindChild(S("Role"), S("Id"), Role);
  if (section.IsNull()) return false;
  // An error stops the walk and leaves the elements applied so far in effect; the actions and
  // texts among them are recorded, so Reset can still undo them.
  try {
    for (const char* kind : kKinds)
      for (const rtl::XmlNode& element : section.Elements(S(kind))) ApplyElement(S(kind), element, Owner, Store, Iface);
  } catch (rtl::Exception& e) {
    // The exception is caught by reference and thrown on as the same object, so it keeps its type
    // and carries the longer message. Other standard exceptions become an rtl::Exception.
    e.SetMessage(rtl::Format("%s [CustomizeUI]", e.Message()));
    throw;
  } catch (const std::exception& e) {
    throw rtl::Exception(rtl::Format("%s [CustomizeUI]", rtl::ExceptionMessage(e)));
  }
  return true;
}

// Puts actions and texts back and then forgets them, so a second call in a row changes nothing.
// Owner should be the object the actions were found under, as a recorded action not found below it
// is skipped and its record dropped.
void TUICustomizer::Reset(QObject* Owner) {
  TState& state = State();
  for (const TPreservedAction& kept : state.Actions) {
    QAction* action = FindAction(Owner, kept.Name);
    if (!action) continue;
    action->setText(kept.Caption);
    action->setStatusTip(kept.Hint);
    // The field lists were stored as comma text and are split again here; other kinds of action
    // have none.
    if (auto* browse = qobject_cast<controls::TVyxBrowseAction*>(action)) {
      browse->SetFields(rtl::ReadCommaList(kept.Fields));
      browse->SetHiddenFields(rtl::ReadCommaList(kept.HiddenFields));
    }
  }
  state.Actions.clear();
  foundation::TZarelTranslator& translator = foundation::Translator();
  for (const TPreservedConst& kept : state.Consts) {
    // A text that did not exist before is removed, not set to an empty string, so the translator
    // no longer contains it.
    if (kept.Empty)
      translator.Delete(kept.Section, kept.Ident);
    else
      translator.Replace(kept.Section, kept.Ident, kept.Text);
  }
  state.Consts.clear();
  state.AppliedRole.clear();
}

const QString& TUICustomizer::AppliedRole() { return State().AppliedRole; }

// This list and the one below are the live ones, not copies: the next Customize for another role,
// or a Reset, changes what the reference shows.
const std::vector<TUICustomizer::TPreservedAction>& TUICustomizer::PreservedActions() { return State().Actions; }

const std::vector<TUICustomizer::TPreservedConst>& TUICustomizer::PreservedConsts() { return State().Consts; }

// Writable, so another document can be named. The path is read when a role is applied; Customize
// does not come back to it while the role stays the same, unless Reset is called first.
QString& TUICustomizer::DocumentPath() { return State().DocumentPath; }

}  // namespace shell
