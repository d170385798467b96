/*
 * Treats the lines of a string list as "Name=Value" parameters. Every lookup goes through
 * IndexOfParam, which takes the first matching line, and changes are made with the list's own Add
 * and Delete, so its notifications and sorting apply.
 */
#include "foundation/text/string_list_params.h"

#include "foundation/text/string_list.h"

namespace foundation {

namespace {

int IndexOfParam(const StringList& List, const QString& Name) {
  const Qt::CaseSensitivity cs = List.CaseSensitive() ? Qt::CaseSensitive : Qt::CaseInsensitive;
  for (int i = 0; i < List.Count(); ++i) {
    const QString& line = List.Get(i);
    // The name ends at the first "=", so "a=b=c" is the parameter "a" with the value "b=c". Lines
    // without "=" are passed over.
    const qsizetype eq = line.indexOf(u'=');
    if (eq >= 0 && QStringView(line).left(eq).compare(Name, cs) == 0) return i;
  }
  return -1;
}

}  // namespace

void Delete(StringList& List, const QString& S) {
  const int i = List.IndexOf(S);
  if (i >= 0) List.Delete(i);
}

void ReplaceParam(StringList& List, const QString& Name, const QString& Value, bool AllowNulls) {
  // The old line goes even when nothing is added after it: an empty Value without AllowNulls
  // simply removes the parameter.
  DeleteParam(List, Name);
  if (AllowNulls || !Value.isEmpty()) List.Add(Name + u'=' + Value);
}

void AppendParam(StringList& List, const QString& Name, const QString& Value, bool AllowNulls) {
  if (IndexOfParam(List, Name) < 0 && (AllowNulls || !Value.isEmpty())) List.Add(Name + u'=' + Value);
}

void DeleteParam(StringList& List, const QString& Name) {
  const int i = IndexOfParam(List, Name);
  if (i >= 0) List.Delete(i);
}

bool HasParam(const StringList& List, const QString& Name) { return IndexOfParam(List, Name) >= 0; }

QString GetParam(const StringList& List, const QString& Name) {
  const int i = IndexOfParam(List, Name);
  if (i < 0) return QString();
  const QString& line = List.Get(i);
  return line.mid(line.indexOf(u'=') + 1).trimmed();
}

}  // namespace foundation
