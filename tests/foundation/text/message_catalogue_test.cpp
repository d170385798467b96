/*
 * Checks how plural and gender groups in message texts are resolved, and how ConstText finds a
 * text for a key in the built-in catalogue or in the translator. Pluralize, PluralizeAll and
 * Genderize work on the text they are given; the catalogue tests depend on the global translator,
 * whose class is chosen by a static initializer and whose language is process-wide state. The last
 * test loads the Russian and Ukrainian texts and compares each with its built-in English text.
 */
#include "foundation/text/message_catalogue.h"

#include "foundation/text/translator.h"
#include "rtl/exceptions.h"
#include "vyx_test.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace foundation {

namespace {

// The program's choice: the language texts compiled in. Made before main, so
// before anything asks for the global translator.
[[maybe_unused]] const bool kResourceTranslator =
    (TranslatorClass = &MakeTranslator<TZarelResourceTranslator>, true);

// Resets the shared translator before and after each test, so a language left by a test that
// stopped early does not reach the next one.
class Consts : public ::testing::Test {
protected:
  void SetUp() override { Translator().SetLanguage(QStringLiteral("English")); }
  void TearDown() override { Translator().SetLanguage(QStringLiteral("English")); }
};

QString Text(const char* Utf8) { return QString::fromUtf8(Utf8); }

}  // namespace

TEST(Pluralize, EnglishRuleTakesTheCountWithItsSign) {
  const QString s = QStringLiteral("%[order;orders]");
  // A last digit of 1 takes the singular except for 11; 111 does take it, unlike in the Slavic
  // rule below.
  for (int n : {1, 21, 101, 111, 31}) EXPECT_EQ(Pluralize(s, n), QStringLiteral("order")) << n;
  for (int n : {0, 2, 11, 12, -1, -21, 1000}) EXPECT_EQ(Pluralize(s, n), QStringLiteral("orders")) << n;
}

TEST(Pluralize, SlavicRuleTakesTheMagnitude) {
  struct Case { int count; const char* form; };
  // The last digit decides: 1 takes the first form, 2 to 4 the second and the rest the third; 11
  // to 14 take the third, also in 111 and 114. The smallest int has no positive counterpart in
  // int, so its magnitude needs a wider or unsigned type; it ends in 48 and takes the third.
  const Case cases[] = {
      {1, "a"},  {2, "b"},  {4, "b"},   {5, "c"},   {11, "c"},  {12, "c"},  {14, "c"},  {21, "a"},
      {22, "b"}, {25, "c"}, {0, "c"},   {-1, "a"},  {-3, "b"},  {101, "a"}, {111, "c"}, {114, "c"},
      {30, "c"}, {-2147483647 - 1, "c"},
  };
  for (const auto& c : cases) EXPECT_EQ(Pluralize("x %[a;b;c] y", c.count), "x " + Text(c.form) + " y") << c.count;
}

TEST(Pluralize, GroupShapes) {
  struct Case { const char* text; int count; const char* expect; };
  // The number of forms chooses the rule: with two, 3 takes the second form as in English; with
  // three, 5 takes the third as in the Slavic rule.
  const Case cases[] = {
      {"%[one]", 7, "one"},
      {"%[a;b;c;d]", 5, "c;d"},                 // a third separator belongs to the third form
      {"%[a;b;c;d]", 1, "a"},
      {"5 %[a;b", 5, "5 %[a;b"},                // never closed
      {"x[a;b]", 2, "x[a;b]"},                  // no per cent sign
      {"a;b] %[x;y]", 2, "a;b] y"},             // separators and brackets outside a group are text
      {"%[a[b;c]", 2, "c"},                     // "[" without "%" inside a group is text
      {"%[x;y] and %[p;q]", 2, "y and %[p;q]"}, // only the first group
      {"%[;s]", 1, ""},
      {"%d %[file;files]", 3, "%d files"},
  };
  for (const auto& c : cases) EXPECT_EQ(Pluralize(Text(c.text), c.count), Text(c.expect)) << c.text;
}

TEST(Pluralize, FoldedGroupRaises) {
  const QString folded = QStringLiteral("%[a;%[b;c]]");
  try {
    Pluralize(folded, 1);
    // FAIL returns from the test and does not throw, so the handler below cannot take it for the
    // expected error.
    FAIL() << "no error";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Cannot pluralize folded string %[a;%[b;c]]"));
  }
}

TEST(Pluralize, AllTakesOneCountPerGroup) {
  // Counts go to the groups from the left. Groups without a count stay as they are, and the %d
  // marks are left for later formatting.
  EXPECT_EQ(PluralizeAll("%d %[file;files], %d %[line;lines]", {1, 3}), QStringLiteral("%d file, %d lines"));
  EXPECT_EQ(PluralizeAll("%[a;b]", {}), QStringLiteral("%[a;b]"));
  EXPECT_EQ(PluralizeAll("%[a;b] %[c;d]", QList<int>{2}), QStringLiteral("b %[c;d]"));
}

TEST(Genderize, FormByGender) {
  struct Case { const char* text; TWordGender gender; const char* expect; };
  // The gender is a position: male first, female second, plural fourth. With two forms the neutral
  // gender falls back to the first, and separators beyond the third belong to the fourth form.
  const Case cases[] = {
      {"x%(a;b;c;d)", wgplural, "xd"},  {"x%(a;b;c;d)", wgMale, "xa"},   {"x%(a;b;c;d)", wgFemale, "xb"},
      {"x%(a;b)", wgNeutral, "xa"},     {"x%(a;b;c;d;e)", wgplural, "xd;e"},
      {"(a;b) %(m;f)", wgFemale, "(a;b) f"},
      {"%(a;b", wgFemale, "%(a;b"},
  };
  for (const auto& c : cases) EXPECT_EQ(Genderize(Text(c.text), c.gender), Text(c.expect)) << c.text;
  try {
    Genderize("%(a;%(b))", wgMale);
    FAIL() << "no error";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Cannot genderize folded string %(a;%(b))"));
  }
}

TEST_F(Consts, BuiltInEnglishTexts) {
  struct Case { const char* key; const char* text; };
  const Case cases[] = {
      {"WindowPerSheetLimit", "No more than %d windows per sheet allowed"},
      {"windowpersheetlimit", "No more than %d windows per sheet allowed"},
      {"DemoMode", " [DEMO]"},
      {"RateDate", "%s\nRate date: %s"},
      {"ChartAsTextFailed", "\"%s\" can't be exported in text format"},
      {"TooManyWdOrdersPktT", "You've selected %d %[order;orders]. Whould you like to withdraw first %d ones"},
      {"WebViewInitError", "Error initializing WebView: 0%x"},
      {"NoSuchKey", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ConstText(Text(c.key)), Text(c.text)) << c.key;
}

TEST_F(Consts, OwnCatalogueOverItsOwnSection) {
  TConsts catalogue(QStringLiteral("ZynConsts"));
  catalogue.SetValue("Bad", "first");
  catalogue.SetValue("BAD", "second");
  EXPECT_EQ(catalogue.GetValue("bad"), QStringLiteral("second"));
  catalogue.SetValue("Bad", "");
  EXPECT_EQ(catalogue.GetValue("Bad"), QString());
  // The translator's text of the same key wins over the built-in one.
  catalogue.SetValue("Bad", "built in");
  // The replacement lives in the global translator, so it has to be deleted again before the
  // built-in text shows.
  Translator().Replace("ZynConsts", "Bad", "translated\\_");
  EXPECT_EQ(catalogue.GetValue("Bad"), QStringLiteral("translated "));
  Translator().Delete("ZynConsts", "Bad");
  EXPECT_EQ(catalogue.GetValue("Bad"), QStringLiteral("built in"));
}

TEST_F(Consts, CompiledInRussianAndUkrainianTexts) {
  Translator().SetLanguage(QStringLiteral("Russian"));
  EXPECT_EQ(Translator().Language(), QStringLiteral("Russian"));
  EXPECT_EQ(ConstText("WindowPerSheetLimit"), Text("На листе допускается не более %d окон"));
  EXPECT_EQ(ConstText("DemoMode"), Text(" [ДЕМО]"));
  EXPECT_EQ(ConstText("RateDate"), Text("%s\nДата курса: %s"));
  EXPECT_EQ(Pluralize(ConstText("PktOrders") + " %[a;b;c]", 22), Text("Заявки b"));

  Translator().SetLanguage(QStringLiteral("Ukrainian"));
  EXPECT_EQ(ConstText("PwdChangeLater"), Text("Пізніше"));

  Translator().SetLanguage(QStringLiteral("English"));
  EXPECT_EQ(ConstText("PwdChangeLater"), QStringLiteral("Later"));
}

TEST_F(Consts, TranslationsKeepPlaceholdersAndGroups) {
  // A translation that loses or reorders a placeholder breaks the formatting
  // of its message; one without the plural group shows the raw group.
  const QRegularExpression placeholder(QStringLiteral("%[-0-9.]*[sdxu]|%\\[|%\\("));
  // Lists placeholders and group openings in text order, so %s before %d differs from %d before
  // %s. The words between them are not compared.
  const auto shape = [&](const QString& text) {
    QStringList found;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) found << it.next().captured();
    return found;
  };
  QStringList english;
  Translator().SetLanguage(QStringLiteral("English"));
  for (const char* language : {"Russian", "Ukrainian"}) {
    // This second translator holds the language under test while the global one stays English, so
    // ConstText below gives the built-in text.
    auto translator = MakeTranslator<TZarelResourceTranslator>();
    translator->SetLanguage(QString::fromLatin1(language));
    ASSERT_GE(translator->FileCount(), 1) << language;
    TZarelTranslateSection* section = nullptr;
    ASSERT_TRUE(translator->Sections().FindSection("Consts", section)) << language;
    // A key added to the translations changes this number, for both languages.
    EXPECT_EQ(section->Count(), 110) << language;
    for (int i = 0; i < section->Count(); ++i) {
      const QString key = section->GetName(i);
      const QString builtIn = ConstText(key);
      EXPECT_FALSE(builtIn.isEmpty()) << language << " has an unknown key " << key.toStdString();
      EXPECT_EQ(shape(translator->Translate("Consts", key, QString())), shape(builtIn))
          << language << ' ' << key.toStdString();
    }
  }
}

}  // namespace foundation
