// "Name=value" lines of a string list as a parameter list: settings and
// connection parameters are kept this way. Names compare as the list compares
// (letter case ignored unless the list is case-sensitive).
#pragma once

#include <QString>

namespace foundation {

class StringList;

// Removes the first line equal to S, if any.
void Delete(StringList& List, const QString& S);
// Removes the line named Name, then appends "Name=Value" unless Value is
// empty and AllowNulls is clear.
void ReplaceParam(StringList& List, const QString& Name, const QString& Value, bool AllowNulls);
// Appends "Name=Value" only when no line is named Name (and Value is not
// empty, unless AllowNulls).
void AppendParam(StringList& List, const QString& Name, const QString& Value, bool AllowNulls);
void DeleteParam(StringList& List, const QString& Name);
bool HasParam(const StringList& List, const QString& Name);
// The value of the line named Name, trimmed; empty when absent.
QString GetParam(const StringList& List, const QString& Name);

}  // namespace foundation
