// Small lists used across the terminal: a string list that owns the objects
// attached to its lines, one that carries an enabled flag (the firm filter),
// and a list of 32-bit integers.
#pragma once

#include "foundation/text/string_list.h"

#include <cstdint>
#include <vector>

namespace foundation {

// Frees its lines' objects, last line first, when it owns them.
class TObjectStringList : public StringList {
public:
  explicit TObjectStringList(bool AOwnsObjects);
  ~TObjectStringList() override;
};

// A string list that can be switched off as a whole; lines compare code unit
// by code unit, case-sensitively.
class TEnabledStringList : public StringList {
public:
  TEnabledStringList();

  bool Enabled() const { return fEnabled; }
  // A different value is announced as a change of the list.
  void SetEnabled(bool Value);

protected:
  int CompareStrings(const QString& S1, const QString& S2) const override;

private:
  bool fEnabled = false;
};

class TIntegerList {
public:
  int Count() const { return static_cast<int>(fItems.size()); }
  int Add(int32_t Item);
  // The first index of Item, -1 when absent.
  int IndexOf(int32_t Item) const;
  void Insert(int Index, int32_t Item);
  // Removes the first Item; the index it had, -1 when absent.
  int Remove(int32_t Item);
  void Delete(int Index);
  void Clear() { fItems.clear(); }
  int32_t GetItem(int Index) const;
  void SetItem(int Index, int32_t Value);
  int32_t operator[](int Index) const { return GetItem(Index); }

private:
  void CheckIndex(int Index) const;

  std::vector<int32_t> fItems;
};

}  // namespace foundation
