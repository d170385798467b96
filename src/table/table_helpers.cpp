/*
 * Binds a helper object to one table of a store and to that table's columns, following the
 * declarations its class holds in a static descriptor. Bind settles the table first, because
 * column names are looked up in that table, and then fills the column members of the class and its
 * ancestors. Optional tables and columns that are absent stay null, so callers test for them or
 * use Need to raise an error.
 */
#include "table/table_helpers.h"

#include <QStringList>
#include <algorithm>

#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/error.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace table {
namespace {

// Splits at every "," and ";" without trimming; empty parts stay (they never match).
QStringList SplitNames(const QString& Names) {
  QStringList parts;
  QString current;
  for (QChar c : Names) {
    if (c == QLatin1Char(',') || c == QLatin1Char(';')) {
      parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  // The last name has no separator after it, so it is added here: "SECS;SECURITIES" gives two
  // parts, and an empty string gives one empty part.
  parts.push_back(current);
  return parts;
}

// The class's own members first, then its ancestors'.
template <class Visit>
void ForEachClass(const TVyxHelperClass& Class, Visit&& V) {
  for (const TVyxHelperClass* c = &Class; c; c = c->Parent()) V(*c);
}

}  // namespace

const TVyxHelperClass& TBaseTableHelper::Class() {
  static const TVyxHelperClass c("TBaseTableHelper", nullptr);
  return c;
}

void TBaseTableHelper::BeginUpdate(bool DoClear) {
  fTable->FreezeControls();
  if (DoClear) {
    rtl::ScopeGuard unlock([this] { fTable->UnlockControls(); });
    fTable->Clear();
    // After a successful Clear the freeze must last until EndUpdate, so the guard is disarmed.
    unlock.Cancel();
  }
}

void TBaseTableHelper::EndUpdate() { fTable->UnlockControls(); }

bool TBaseTableHelper::IsEmpty() const { return fTable->Records()->Count() == 0; }

const TVyxHelperClass& TNamedTableHelper::Class() {
  // Calling the parent's Class() here constructs its descriptor first, whatever the order of
  // static initialisation.
  static const TVyxHelperClass c("TNamedTableHelper", &TBaseTableHelper::Class());
  return c;
}

bool TNamedTableHelper::TableIsOptional(const VyxTableAttribute* Declaration) const {
  return fOptional || (Declaration && Declaration->Options().Contains(taOptional));
}

bool TNamedTableHelper::ColumnIsOptional(const VyxColumnAttribute& Declaration) const {
  return Declaration.Options().Contains(caOptional);
}

TVyxColumn* TNamedTableHelper::Resolve(const VyxColumnAttribute& Declaration) const {
  // The first name found wins, so with "A;B" column B is used only when A is missing.
  for (const QString& name : SplitNames(Declaration.Name()))
    if (TVyxColumn* column = fTable->Columns()->Find(name)) return column;
  if (!ColumnIsOptional(Declaration))
    RaiseVyxErrorFmt(QStringLiteral("NameNotFound"),
                            QStringLiteral("%1.%2").arg(fTable->Name(), Declaration.Name()));
  return nullptr;
}

void TNamedTableHelper::Bind() {
  const TVyxHelperClass& own = HelperClass();
  const VyxTableAttribute* declaration = own.TableDeclaration();
  if (!fTable && declaration)
    for (const QString& name : SplitNames(declaration->Name()))
      if ((fTable = fStore->Tables()->FindTable(name))) break;
  if (!fTable) {
    // Every column member keeps its initial value on this path.
    if (TableIsOptional(declaration)) return;
    RaiseVyxErrorFmt(QStringLiteral("NameNotFound"), ClassName());
  }
  // Members already set are kept. A later declaration is therefore tried only when the earlier
  // ones were optional and not found; a missing required one raises at once.
  ForEachClass(own, [this](const TVyxHelperClass& c) {
    for (const TVyxColumnProperty& p : c.Properties())
      for (const VyxColumnAttribute& d : p.Declarations)
        if (!p.Get(*this)) p.Set(*this, Resolve(d));
  });
  ForEachClass(own, [this](const TVyxHelperClass& c) {
    for (const TVyxColumnField& f : c.Fields())
      for (const VyxColumnAttribute& d : f.Declarations)
        if (!(this->*f.Member)) this->*f.Member = Resolve(d);
  });
}

void TNamedTableHelper::Need() const {
  if (!fTable) RaiseVyxErrorFmt(QStringLiteral("NameNotFound"), ClassName());
}

void TNamedTableHelper::Need(std::initializer_list<TVyxColumnReference> aColumns) {
  Need();
  ForEachClass(HelperClass(), [&](const TVyxHelperClass& c) {
    for (const TVyxColumnField& f : c.Fields()) {
      TVyxColumn** address = &(this->*f.Member);
      // Skipping fields without declarations also keeps the front() call below valid.
      if (f.Declarations.empty() || *address) continue;
      // Fields are matched by address, so the caller must pass the addresses of this same object's
      // members.
      if (std::find(aColumns.begin(), aColumns.end(), address) != aColumns.end())
        RaiseVyxErrorFmt(QStringLiteral("NameNotFound"),
                                QStringLiteral("%1.%2").arg(fTable->Name(), f.Declarations.front().Name()));
    }
  });
}

}  // namespace table
