/*
 * Tests a reader that splits text into items at a delimiter, with optional quotes round an item.
 * It walks a range of characters and hands each finished item to a callback, which the tests use
 * to fill a list. The same template serves QString and 8-bit text.
 */
#include "rtl/quoted_list.h"

#include <gtest/gtest.h>

namespace {

QStringList Read(const QString& Text, QChar Delimiter, bool Strict = false) {
  QStringList items;
  rtl::ReadQuotedList<QString>(Text.constData(), Text.constData() + Text.size(), Delimiter, QChar(u'"'), Strict,
                               [&items](QString Item) { items.append(std::move(Item)); });
  return items;
}

TEST(QuotedList, ReadsQuotedItemsBlanksAndDelimiters) {
  struct Case { const char* text; char delimiter; bool strict; QStringList expect; };
  // Outside strict mode blanks also separate items, and text right after a closing quote starts a
  // new one. Strict mode keeps blanks as part of the item. A doubled quote inside quotes stands
  // for one, and a delimiter at the end adds an empty item.
  const Case cases[] = {
      {" a , b ", ',', false, {"a", "b"}},
      {"a b", ',', false, {"a", "b"}},
      {" a , b ", ',', true, {" a ", " b "}},
      {"\"a b\",c", ',', false, {"a b", "c"}},
      {"\"say \"\"hi\"\"\"", ',', false, {"say \"hi\""}},
      {"\"ab\"cd", ',', false, {"ab", "cd"}},
      {"\"open", ',', false, {"open"}},
      {"a,,b", ',', false, {"a", "", "b"}},
      {"a,", ',', false, {"a", ""}},
      {"", ',', false, {}},
      // A delimiter that is itself a blank is never skipped as one.
      {"a\t\tb\t", '\t', false, {"a", "", "b", ""}},
      {"a;b c", ';', false, {"a", "b", "c"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Read(QString::fromUtf8(c.text), QChar(c.delimiter), c.strict), c.expect) << c.text;
}

TEST(QuotedList, EightBitTextReadsTheSameWay) {
  // Bytes above 127 are negative where char is signed, so a plain "not above a space" test would
  // take them for blanks.
  const QByteArray text = "x, \"\xC0 \xE0\" ,y";
  QList<QByteArray> items;
  rtl::ReadQuotedList<QByteArray>(text.constData(), text.constData() + text.size(), ',', '"', false,
                                  [&items](QByteArray Item) { items.append(std::move(Item)); });
  EXPECT_EQ(items, (QList<QByteArray>{"x", "\xC0 \xE0", "y"}));
}

TEST(QuotedList, CommaListReadsCommasAndBlanks) {
  EXPECT_EQ(rtl::ReadCommaList(u"SECBOARD,SECCODE \"A B\""), (QStringList{"SECBOARD", "SECCODE", "A B"}));
}

}  // namespace
