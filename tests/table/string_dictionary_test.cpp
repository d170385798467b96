/*
 * Checks the interning of texts for rows. A string manager finds or makes a dictionary from a
 * column's spec and keeps it in the caller's pointer, and the dictionary holds one counted entry
 * per distinct text. Intern and release calls must be paired, since the last release removes the
 * entry.
 */
#include "table/error.h"
#include "table/string_dictionary.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

using namespace table;

using table::SharedText;

TEST(StringDictionary, RowsShareOneEntryUntilTheLastLetsGo) {
  TVyxStringManager strings;
  TVyxDictionary* vocabulary = nullptr;
  const QString spec = QStringLiteral("Codes");
  SharedText row1 = strings.InternString(spec, vocabulary, "SBER", 4);
  SharedText row2 = strings.InternString(spec, vocabulary, "SBER", 4);
  ASSERT_NE(vocabulary, nullptr);
  EXPECT_EQ(row1.Slot(), row2.Slot());
  EXPECT_EQ(vocabulary->Count(), 1);
  // A stored text costs its characters plus 17 bytes, here 21. The total below adds 16 bytes for
  // the entry and 8 for each of the 11027 buckets.
  EXPECT_EQ(vocabulary->StringMemory(), 4 + 17);
  EXPECT_EQ(vocabulary->Memory(), 11027 * 8 + 16 + 21);

  // Releasing empties the caller's handle, but the entry stays because row2 still holds it.
  strings.ReleaseString(spec, vocabulary, row1);
  EXPECT_TRUE(row1.IsEmpty());
  EXPECT_EQ(vocabulary->Count(), 1);
  strings.ReleaseString(spec, vocabulary, row2);
  EXPECT_EQ(vocabulary->Count(), 0);
  EXPECT_EQ(vocabulary->StringMemory(), 0);

  // An empty text gets an empty handle and makes no entry, so there is nothing to count or
  // release.
  SharedText empty = strings.InternString(spec, vocabulary, "", 0);
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(vocabulary->Count(), 0);
}

TEST(StringDictionary, NamedDictionariesAreSharedAndSizesMustAgree) {
  TVyxStringManager strings;
  TVyxDictionary* a = nullptr;
  TVyxDictionary* b = nullptr;
  TVyxDictionary* c = nullptr;
  TVyxDictionary* d = nullptr;
  EXPECT_EQ(strings.ColumnDictionary("Codes", a)->BucketCount(), 11027u);
  // Names are compared without case, and a spec without a size means 11027, so both specs lead to
  // the same dictionary.
  EXPECT_EQ(strings.ColumnDictionary("codes:11027", b), a);
  try {
    strings.ColumnDictionary("Codes:500", c);
    FAIL();
  } catch (const rtl::EAssertionFailed& e) {
    EXPECT_TRUE(e.Message().startsWith("Dictionary \"Codes:500\" size mismatch")) << e.Message().toStdString();
  }
  // A size that is not a number falls back to 11027.
  EXPECT_EQ(strings.ColumnDictionary("Names:x", d)->BucketCount(), 11027u);
  TVyxDictionary* none = nullptr;
  EXPECT_EQ(strings.ColumnDictionary("", none), nullptr);
  // Just Codes and Names exist: neither the refused spec nor the empty one made a dictionary.
  EXPECT_EQ(strings.DictionaryCount(), 2);
  EXPECT_EQ(TVyxDictionary(11027).Memory(), 88216);

  // Without a dictionary every row gets its own copy.
  SharedText x = strings.InternString("", none, "ab", 2);
  SharedText y = strings.InternString("", none, "ab", 2);
  EXPECT_NE(x.Slot(), y.Slot());
  // Slots tell whether the storage is shared, while the comparison of handles goes by the text.
  EXPECT_EQ(x, y);
}

TEST(StringDictionary, LookupComparesWholeTexts) {
  TVyxDictionary dict(7);
  dict.Add(SharedText("abc", 3));
  dict.Add(SharedText("ab", 2));
  // FindSlot returns the address of a link, not the entry. A missing text gives a link that holds
  // null, so the result must be dereferenced before it is tested.
  EXPECT_NE(*dict.FindSlot("abc", 3), nullptr);
  EXPECT_EQ((*dict.FindSlot("ab", 2))->Key.Length(), 2);
  EXPECT_EQ(*dict.FindSlot("abd", 3), nullptr);
  EXPECT_EQ(*dict.FindSlot("a", 1), nullptr);
  dict.Remove(dict.FindSlot("zz", 2));  // the nil link: nothing happens
  EXPECT_EQ(dict.Count(), 2);
  // Choosing a bucket divides by the bucket count, so a dictionary of zero buckets raises an error
  // at the first Add.
  TVyxDictionary broken(0);
  EXPECT_THROW(broken.Add(SharedText("a", 1)), rtl::EDivByZero);
}
