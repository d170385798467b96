/*
 * Checks the edition's message texts from their registration to what ConstText returns for them.
 * The translator class is set during static initialisation; the fixture's constructor then chooses
 * English and registers the texts before each test. The translator and the text catalogue are
 * shared by the whole process, so a test that changes a value has to put it back. The tests look
 * at the table of keys, the shown texts, plural forms and a repeated registration.
 */
#include "edition/edition_texts.h"

#include <gtest/gtest.h>

#include <QSet>

#include "foundation/text/message_catalogue.h"
#include "foundation/text/translator.h"

namespace edition {
namespace {

using foundation::ConstText;

// The program's choice: the language texts compiled in. Made before main, so
// before anything asks for the global translator.
[[maybe_unused]] const bool kResourceTranslator =
    (foundation::TranslatorClass = &foundation::MakeTranslator<foundation::TZarelResourceTranslator>, true);

class EditionTexts : public ::testing::Test {
protected:
  EditionTexts() {
    foundation::Translator().SetLanguage(QStringLiteral("English"));
    InitEditionTexts();
  }
};

TEST_F(EditionTexts, RegistersEveryKeyOnceWithItsDefault) {
  // The qualification is needed: inside a TEST_F the bare name means the fixture class, not the
  // function that returns the table.
  const auto texts = edition::EditionTexts();
  ASSERT_EQ(texts.size(), 150u);
  QSet<QString> keys;
  for (const TEditionText& entry : texts) {
    // Lower-cased below, so two keys that differ just in case count as a repeat.
    const QString key = QString::fromLatin1(entry.Key);
    EXPECT_FALSE(keys.contains(key.toLower())) << entry.Key;
    keys.insert(key.toLower());
    // What the catalogue holds before the language fills it in.
    EXPECT_FALSE(ConstText(key).isEmpty()) << entry.Key;
  }
  EXPECT_STREQ(texts.front().Key, "BuySellNormBText");
  EXPECT_STREQ(texts.back().Key, "RendererAccountHint");
}

TEST_F(EditionTexts, ShowsTheTextsWithTheEditionsWordsFilledIn) {
  struct Case {
    const char* key;
    QString expect;
  };
  const Case cases[] = {
      {"BuySellSwapBText", "S/B"},
      {"BuySellRepoSHint", "Buy/Sell"},
      {"ConfirmCcpRepoOrder", "REPO in CCP order"},
      {"PktExtRepoNegdeals", "REPO Negdeals"},
      {"NoIssuerConcLimitsInfo", "Issuer Concentration Risks Limits for Bank account are not available"},
      {"InaccurateBondBadFaceValue", "incorrect face value "},
      {"InaccurateBondBadAccrued", "incorrect accured interest value"},
      {"ExtTradeEditHint", "Over the counter trade cancelled. Click \"Restore\" to restore it"},
      {"IcebergVisFactorBreach", "The visible part must be in range %s-%s%%."},
  };
  for (const Case& c : cases) EXPECT_EQ(ConstText(c.key), c.expect) << c.key;
}

TEST_F(EditionTexts, PacketConfirmationTakesThePluralByCount) {
  // Pluralize picks the form for the count but leaves %d for the caller to fill.
  const QString text = ConstText("ConfirmWdQuotePkt");
  EXPECT_EQ(foundation::Pluralize(text, 1), QString("withdraw %d quote (legacy)"));
  EXPECT_EQ(foundation::Pluralize(text, 3), QString("withdraw %d quotes (legacy)"));
}

TEST_F(EditionTexts, RecordDateWarningBreaksItsLineAndKeepsItsCyrillicLetter) {
  const TEditionText* entry = nullptr;
  for (const TEditionText& e : edition::EditionTexts())
    if (QLatin1String(e.Key) == QLatin1String("RepoRecordDateText")) entry = &e;
  ASSERT_NE(entry, nullptr);
  // Registered as written, with the escaped break ...
  EXPECT_TRUE(QString::fromUtf16(entry->Text).contains(QLatin1String("fee.\\r\\nS")));
  // ... which the user sees as a line break, never as four characters.
  const QString shown = ConstText("RepoRecordDateText");
  // The bytes D1 81 are the Cyrillic letter that looks like a Latin c; the h after them is no hex
  // digit and so ends the escape.
  EXPECT_EQ(shown,
            QString::fromUtf8("%s - is the record date for depository commission fee.\r\n"
                              "S\xD1\x81heduled date of charging a commisssion: %s"));
  EXPECT_FALSE(shown.contains(u'\\'));
}

TEST_F(EditionTexts, SecondInitialisationLeavesTheCatalogueAlone) {
  foundation::TConsts::Instance().SetValue("BoardNameRepoM", "changed");
  InitEditionTexts();
  // EXPECT, not ASSERT, so that the value is put back below even when the check fails.
  EXPECT_EQ(ConstText("BoardNameRepoM"), QString("changed"));
  foundation::TConsts::Instance().SetValue("BoardNameRepoM", "REPO-M");
}

}  // namespace
}  // namespace edition
