/*
 * Shares equal texts between rows through named hash sets with chained entries. ColumnDictionary
 * finds or creates the set a spec names and remembers it in Vocabulary; InternString returns the
 * entry's text or adds one; ReleaseString removes the entry once only it and the releasing row
 * hold the text. FindSlot returns the link that points at an entry, and Remove rewrites that link.
 * The manager's list holds plain pointers, which ClearDictionaries deletes.
 */
#include "table/string_dictionary.h"

#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "table/column.h"
#include "table/error.h"

#include <algorithm>

namespace table {

// ---- TVyxDictionary ---------------------------------------------------------

TVyxDictionary::TVyxDictionary(uint32_t Size) : fBuckets(Size, nullptr) {}

TVyxDictionary::~TVyxDictionary() { Clear(); }

uint32_t TVyxDictionary::Hash(const void* Data, int Len) {
  const auto* p = static_cast<const uint8_t*>(Data);
  uint32_t h = 0;
  // Unsigned arithmetic wraps on long texts; "ab" gives 97 * 31 + 98 = 3105, which lands in bucket
  // 105 of 500.
  for (int i = 0; i < Len; ++i) h = h * 31u + p[i];
  return h;
}

uint32_t TVyxDictionary::Bucket(const void* Data, int Len) const {
  if (fBuckets.empty()) throw rtl::EDivByZero(QString::fromLatin1(rtl::kDivByZero));
  return Hash(Data, Len) % static_cast<uint32_t>(fBuckets.size());
}

void TVyxDictionary::Add(const table::SharedText& Key) {
  const uint32_t b = Bucket(Key.Data(), Key.Length());
  auto* item = new THashItem;
  item->Key = Key;
  item->Next = fBuckets[b];
  fBuckets[b] = item;
  if (!Key.IsEmpty()) fStringMemory += Key.Length() + 17;
  ++fCount;
}

// Rewriting the link itself unlinks a bucket's first entry and a later one alike; the nil link
// FindSlot gives for an absent key is ignored.
void TVyxDictionary::Remove(PPHashItem HashItem) {
  if (!HashItem || !*HashItem) return;
  THashItem* item = *HashItem;
  *HashItem = item->Next;
  // The length is read before the entry is deleted, and the amount must match what Add counted.
  if (!item->Key.IsEmpty()) fStringMemory -= item->Key.Length() + 17;
  --fCount;
  delete item;
}

void TVyxDictionary::Clear() {
  for (PHashItem& head : fBuckets) {
    while (head) {
      THashItem* next = head->Next;
      delete head;
      head = next;
    }
  }
  fCount = 0;
  fStringMemory = 0;
}

int TVyxDictionary::Memory() const { return static_cast<int>(fBuckets.size()) * 8 + fCount * 16 + fStringMemory; }

PPHashItem TVyxDictionary::FindSlot(const void* Data, int Len) {
  PPHashItem link = &fBuckets[Bucket(Data, Len)];
  const auto* bytes = static_cast<const char*>(Data);
  while (*link) {
    const table::SharedText& key = (*link)->Key;
    if (key.Length() == Len) {
      // Equal up to Len, or up to a zero byte both texts hold at the same place.
      const char* k = key.Data();
      int i = 0;
      while (i < Len && k[i] == bytes[i] && k[i] != 0) ++i;
      if (i == Len || (k[i] == 0 && bytes[i] == 0)) return link;
    }
    link = &(*link)->Next;
  }
  return link;
}

// ---- TVyxStringManager ------------------------------------------------------

TVyxStringManager::~TVyxStringManager() { ClearDictionaries(); }

void TVyxStringManager::ClearDictionaries() {
  // Remembered Vocabulary pointers are not touched here and must be nulled before their next use,
  // as ColumnDictionary returns a non-null one unchecked.
  for (int i = DictionaryCount() - 1; i >= 0; --i) delete GetDictionaryList(i);
  fDictionaries.Clear();
}

TVyxDictionary* TVyxStringManager::ColumnDictionary(const QString& Spec, TVyxDictionary*& Vocabulary) {
  if (Vocabulary) return Vocabulary;
  if (Spec.isEmpty()) return nullptr;
  QString name = Spec;
  uint32_t size = kDefaultDictionarySize;
  const qsizetype colon = Spec.indexOf(u':');
  if (colon >= 0) {
    name = Spec.left(colon);
    bool ok = false;
    const int n = Spec.mid(colon + 1).toInt(&ok);
    size = ok ? static_cast<uint32_t>(n) : kDefaultDictionarySize;
  }
  TVyxDictionary* dict;
  const int index = fDictionaries.IndexOf(name);
  if (index >= 0) {
    dict = GetDictionaryList(index);
    // The first spec to use a name fixes its size: after "City:500", a plain "City" asks for 11027
    // buckets and fails this check.
    VYX_ASSERT(dict->BucketCount() == size, rtl::Format("Dictionary \"%s:%d\" size mismatch", name, size));
  } else {
    // The unique_ptr keeps the dictionary until the list has its pointer, so an AddObject that
    // throws leaks nothing.
    auto owned = std::make_unique<TVyxDictionary>(size);
    fDictionaries.AddObject(name, owned.get());
    dict = owned.release();
  }
  Vocabulary = dict;
  return dict;
}

table::SharedText TVyxStringManager::InternString(const QString& Spec, TVyxDictionary*& Vocabulary,
                                                  const void* Data, int Len) {
  TVyxDictionary* dict = ColumnDictionary(Spec, Vocabulary);
  if (!dict) return table::SharedText(static_cast<const char*>(Data), Len);
  // An empty text is never entered nor counted.
  if (Len <= 0) return table::SharedText();
  PPHashItem slot = dict->FindSlot(Data, Len);
  if (*slot) return (*slot)->Key;
  table::SharedText text(static_cast<const char*>(Data), Len);
  dict->Add(text);
  return text;
}

void TVyxStringManager::ReleaseString(const QString& Spec, TVyxDictionary*& Vocabulary, table::SharedText& S) {
  if (S.IsEmpty()) return;
  TVyxDictionary* dict = ColumnDictionary(Spec, Vocabulary);
  // The two references are the entry's Key and S itself, so no other row holds the text.
  if (dict && S.RefCount() == 2) {
    PPHashItem slot = dict->FindKey(S);
    // An equal text that did not come from this entry can also have two holders; comparing slots
    // keeps the entry in place then.
    if (*slot && (*slot)->Key.Slot() == S.Slot()) dict->Remove(slot);
  }
  S = table::SharedText();
}

// ---- the column forms -----------------------------------------------------------

TVyxDictionary* TVyxStringManager::ColumnDictionary(TVyxColumn* Column) {
  // fVocabulary goes by reference, so the first lookup is remembered in the column.
  return ColumnDictionary(Column->fDictionary, Column->fVocabulary);
}

table::SharedText TVyxStringManager::InternString(TVyxColumn* Column, const void* Data, int Len) {
  return InternString(Column->fDictionary, Column->fVocabulary, Data, Len);
}

void TVyxStringManager::ReleaseString(TVyxColumn* Column, table::SharedText& S) {
  ReleaseString(Column->fDictionary, Column->fVocabulary, S);
}

}  // namespace table
