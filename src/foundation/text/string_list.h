// The string list the foundation's lists build on: lines of text with an
// attached object each, optionally kept sorted (binary search, a duplicate
// policy), with change notifications bracketed by BeginUpdate/EndUpdate.
// Sorted descendants choose their comparison by overriding CompareStrings.
// The string lists of the system, and what each is for: this one (Unicode
// lines for settings and dialogs; its descendants in sorted_string_list.h and
// small_lists.h differ only in comparison or in what the objects mean);
// table::TAnsiStrings (Windows-1251 bytes, whose item array the table
// library's collation and filters read directly); table::TVyxStringList (the
// ASCII-only name index of tables and columns). They differ in what a string
// is, so they stay apart.
#pragma once

#include "rtl/ascii.h"
#include "rtl/duplicates.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace foundation {

inline constexpr const char* kDuplicateString = "String list does not allow duplicates";
inline constexpr const char* kSortedListError = "Operation not allowed on sorted list";

class StringList {
public:
  using TNotifyEvent = std::function<void(StringList& Sender)>;

  StringList() = default;
  StringList(const StringList&) = delete;
  StringList& operator=(const StringList&) = delete;
  // Frees the owned objects (see OwnsObjects).
  virtual ~StringList();

  int Count() const { return static_cast<int>(fItems.size()); }
  const QString& Get(int Index) const;
  const QString& operator[](int Index) const { return Get(Index); }
  // Replaces a line; a sorted list refuses it.
  void Put(int Index, const QString& S);

  void* GetObject(int Index) const;
  template <class T>
  T* Object(int Index) const { return static_cast<T*>(GetObject(Index)); }
  // Attaches an object. An owning list frees it with its line; the object it
  // replaces is not freed. Adding a line that a sorted list refuses (an
  // ignored duplicate) does not take the object: it stays the caller's.
  template <class T>
  void PutObject(int Index, T* Object) { SetObject(Index, Object, DeleterOf<T>()); }
  void PutObject(int Index, std::nullptr_t) { SetObject(Index, nullptr, nullptr); }

  int Add(const QString& S) { return AddItem(S, nullptr, nullptr); }
  template <class T>
  int AddObject(const QString& S, T* Object) { return AddItem(S, Object, DeleterOf<T>()); }
  // Positional insertion; a sorted list refuses it.
  void Insert(int Index, const QString& S) { InsertChecked(Index, S, nullptr, nullptr); }
  template <class T>
  void InsertObject(int Index, const QString& S, T* Object) { InsertChecked(Index, S, Object, DeleterOf<T>()); }

  virtual void Delete(int Index);
  virtual void Clear();

  // The index of S, -1 when absent; a sorted list searches by halving.
  int IndexOf(const QString& S) const;
  // Sorted lists: whether S is present; Index gets the first equal line or
  // the position where S would be inserted.
  virtual bool Find(const QString& S, int& Index) const;
  void Sort();

  bool Sorted() const { return fSorted; }
  void SetSorted(bool Value);
  bool CaseSensitive() const { return fCaseSensitive; }
  void SetCaseSensitive(bool Value);
  rtl::TDuplicates Duplicates() const { return fDuplicates; }
  void SetDuplicates(rtl::TDuplicates Value) { fDuplicates = Value; }
  bool OwnsObjects() const { return fOwnsObjects; }
  void SetOwnsObjects(bool Value) { fOwnsObjects = Value; }

  // OnChanging fires before a change and OnChange after it; inside an update
  // bracket they fire once, at its outermost BeginUpdate and EndUpdate.
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return fUpdateCount; }
  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

protected:
  // Negative, zero or positive like a three-way comparison. The default
  // compares by the user's locale, as a general-purpose text list does.
  virtual int CompareStrings(const QString& S1, const QString& S2) const;
  virtual void Changing();
  virtual void Changed();

private:
  using Deleter = void (*)(void*);
  struct Item {
    QString text;
    void* object = nullptr;
    Deleter deleter = nullptr;
  };

  template <class T>
  static Deleter DeleterOf() {
    return [](void* p) { delete static_cast<T*>(p); };
  }

  int AddItem(const QString& S, void* Object, Deleter Free);
  void InsertChecked(int Index, const QString& S, void* Object, Deleter Free);
  void InsertItem(int Index, const QString& S, void* Object, Deleter Free);
  void SetObject(int Index, void* Object, Deleter Free);
  void FreeObject(Item& Entry);
  void CheckIndex(int Index) const;

  std::vector<Item> fItems;
  int fUpdateCount = 0;
  bool fSorted = false;
  bool fCaseSensitive = false;
  bool fOwnsObjects = false;
  rtl::TDuplicates fDuplicates = rtl::dupIgnore;
};

// Three-way comparison shared by the sorted lists and the translator, code
// unit by code unit; the ASCII-folded one is rtl::CompareAsciiNoCase.
int CompareOrdinal(const QString& S1, const QString& S2);

}  // namespace foundation
