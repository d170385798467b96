// The sorted name index of tables and columns: names with their objects,
// folded only a to z when case-insensitive, and refusing any name with a
// character outside 7-bit ASCII.
#pragma once

#include <QString>
#include <utility>
#include <vector>

namespace table {

// A sorted list of names with objects. Case-insensitive lists fold only a to z,
// ordinally; a name with a character of code 128 or more is refused.
class TVyxStringList {
public:
  explicit TVyxStringList(bool CaseSensitive = false) : fCaseSensitive(CaseSensitive) {}

  int CompareStrings(const QString& S1, const QString& S2) const;
  // Raises EVyxError "Object name cannot contain '%s' character"; returns the index.
  int AddObject(const QString& S, void* Object);
  int Add(const QString& S) { return AddObject(S, nullptr); }
  // Binary search: true and the index when found, else false and where it would go.
  bool Find(const QString& S, int& Index) const;
  int IndexOf(const QString& S) const;
  int IndexOfObject(const void* Object) const;
  void Delete(int Index);
  void Clear() { fItems.clear(); }
  int Count() const { return static_cast<int>(fItems.size()); }
  const QString& Strings(int Index) const;
  void* Objects(int Index) const;

private:
  bool fCaseSensitive;
  std::vector<std::pair<QString, void*>> fItems;
};

}  // namespace table
