/*
 * Checks the typography applied to dialog texts, first rule by rule from a table and then for runs
 * too long for one line.
 */
#include "forms/prettify_text.h"

#include "vyx_test.h"

#include <QStringList>

#include <gtest/gtest.h>

using forms::PrettifyText;

TEST(PrettifyText, TypesetsQuotesDashesPunctuationAndBlanks) {
  struct Case {
    const char16_t* text;
    bool english;
    const char16_t* expect;
  };
  // A hyphen becomes a dash only between blanks, and a blank is added after punctuation only when
  // a letter follows, so 1,5 and a,(b) stay. Repeated blanks shrink to one and trailing ones go.
  // Text in single quotes is left alone, but the apostrophe in it's opens no quotation.
  const Case cases[] = {
      {u"Press \"OK\" now", true, u"Press \u201COK\u201D now"},
      {u"Press \"OK\" now", false, u"Press \u00ABOK\u00BB now"},
      {u"a - b", true, u"a \u2014 b"},
      {u"-a - -b", true, u"-a \u2014 -b"},
      {u"one,two", true, u"one, two"},
      {u"one, two", true, u"one, two"},
      {u"1,5 and 2.25", true, u"1,5 and 2.25"},
      {u"Done.Next:go;stop", true, u"Done. Next: go; stop"},
      {u"a,(b) c./d", true, u"a,(b) c./d"},
      {u"R&D", true, u"R&&D"},
      {u"\"R&D\"", true, u"\u201CR&&D\u201D"},
      {u"a   b\t\tc  ", true, u"a b\tc"},
      {u"line\n\nnext", true, u"line\n\nnext"},
      {u"'a,b' c", true, u"'a,b' c"},
      {u"'say \"hi\"' x,y", true, u"'say \"hi\"' x, y"},
      {u"it's,ok", true, u"it's, ok"},
      {u"\"open", false, u"\u00ABopen"},
      {u"", true, u""},
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    EXPECT_EQ(PrettifyText(text, c.english, 60), QString::fromUtf16(c.expect)) << text.toStdString();
  }
}

TEST(PrettifyText, BreaksRunsLongerThanTheLineAfterBreakCharacters) {
  QString path = QStringLiteral("/srv");
  for (int i = 0; path.size() < 130; ++i) path += QStringLiteral("/folder%1").arg(i, 2, 10, QLatin1Char('0'));
  path.truncate(130);
  ASSERT_EQ(path.size(), 130);
  const QString result = PrettifyText(path, true, 60);
  EXPECT_NE(result, path);
  // The path holds no blanks, so removing those added must give it back unchanged; remove edits in
  // place, hence the copy.
  QString joined = result;
  EXPECT_EQ(joined.remove(u' '), path);
  for (const QString& run : result.split(u' ')) {
    EXPECT_LE(run.size(), 60) << run.toStdString();
    // The last run ends where the path ends, so it needs no slash.
    EXPECT_TRUE(run.endsWith(u'/') || result.endsWith(run)) << run.toStdString();
  }
}

TEST(PrettifyText, CutsARunWithoutBreakCharactersAtTheLimit) {
  const QString word(130, u'x');
  // 130 characters at a limit of 60 give runs of 60, 60 and 10.
  EXPECT_EQ(PrettifyText(word, true, 60), QString(60, u'x') + u' ' + QString(60, u'x') + u' ' + QString(10, u'x'));
  // A text no longer than the limit is never cut.
  EXPECT_EQ(PrettifyText(QString(60, u'y'), true, 60), QString(60, u'y'));
}
