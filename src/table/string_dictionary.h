// String dictionaries: MemoString columns keep each distinct text once per
// dictionary (a fixed-size hash set of shared 8-bit texts), and the string
// manager of a store holds its named dictionaries.
#pragma once

#include "table/ascii_name_list.h"
#include "table/shared_text.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace table {

class TVyxColumn;

struct THashItem {
  THashItem* Next = nullptr;
  table::SharedText Key;
};
using PHashItem = THashItem*;
using PPHashItem = THashItem**;

inline constexpr uint32_t kDefaultDictionarySize = 11027;

class TVyxDictionary {
public:
  // A dictionary of 0 buckets raises rtl::EDivByZero on its first use.
  explicit TVyxDictionary(uint32_t Size);
  ~TVyxDictionary();
  TVyxDictionary(const TVyxDictionary&) = delete;
  TVyxDictionary& operator=(const TVyxDictionary&) = delete;

  // No duplicate check: callers look up first.
  void Add(const table::SharedText& Key);
  void Remove(PPHashItem HashItem);
  void Clear();
  // 8 bytes per bucket, 16 per entry, and length + 17 per non-empty text.
  int Memory() const;
  int Count() const { return fCount; }
  int StringMemory() const { return fStringMemory; }
  uint32_t BucketCount() const { return static_cast<uint32_t>(fBuckets.size()); }
  // The link to the entry holding exactly these bytes, or the nil link ending the chain.
  PPHashItem FindSlot(const void* Data, int Len);
  PPHashItem FindKey(const table::SharedText& Key) { return FindSlot(Key.Data(), Key.Length()); }

  static uint32_t Hash(const void* Data, int Len);

private:
  uint32_t Bucket(const void* Data, int Len) const;

  std::vector<PHashItem> fBuckets;
  int fCount = 0;
  int fStringMemory = 0;
};

class TVyxStringManager {
public:
  TVyxStringManager() = default;
  ~TVyxStringManager();
  TVyxStringManager(const TVyxStringManager&) = delete;
  TVyxStringManager& operator=(const TVyxStringManager&) = delete;

  int DictionaryCount() const { return fDictionaries.Count(); }
  QString GetDictionaryName(int Index) const { return fDictionaries.Strings(Index); }
  TVyxDictionary* GetDictionaryList(int Index) const {
    return static_cast<TVyxDictionary*>(fDictionaries.Objects(Index));
  }
  // Frees every dictionary (last first); the owners of columns reset their links.
  void ClearDictionaries();

  // Spec is the column's dictionary text "Name" or "Name:Size"; Vocabulary the
  // column's remembered dictionary, filled on first use.
  TVyxDictionary* ColumnDictionary(const QString& Spec, TVyxDictionary*& Vocabulary);
  table::SharedText InternString(const QString& Spec, TVyxDictionary*& Vocabulary, const void* Data, int Len);
  // Lets go of a row's text; the last row to hold it takes it out of the dictionary.
  void ReleaseString(const QString& Spec, TVyxDictionary*& Vocabulary, table::SharedText& S);

  // The same for a column, through its Dictionary text and remembered link.
  TVyxDictionary* ColumnDictionary(TVyxColumn* Column);
  table::SharedText InternString(TVyxColumn* Column, const void* Data, int Len);
  void ReleaseString(TVyxColumn* Column, table::SharedText& S);

private:
  TVyxStringList fDictionaries{false};
};

}  // namespace table
