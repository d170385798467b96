/*
 * Checks the free functions that apply the account and broker reference rules, mostly by running
 * tables of inputs and expected results. The largest part covers the wire form that joins a client
 * code and a reference in one field of limited length: fixed cases pin the exact text, then a
 * seeded random run works out the allowed reference length on its own and compares. The remaining
 * tests cover choices made from flags: account level, linking mode, client accounts, default
 * values and drop-down size. No state is shared between tests, so they can run in any order.
 */
#include "elements/account_rules.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

namespace {

using elements::PackBrokerRef;
using elements::UnpackBrokerRef;

// ReadClient and ReadReference stand apart from the inputs because packing may cut: CLIENT1234567
// goes in and CLIENT123456 comes back. With an empty client, a reference holding a slash gets a
// second leading slash, so "A/B" travels as "//A/B" and is not read as client "A".
struct BrokerRefCase {
  const char* Client;
  const char* Reference;
  const char* Wire;
  const char* ReadClient;
  const char* ReadReference;
};

// Each case packs Client and Reference to Wire, and reads Wire back.
const BrokerRefCase kBrokerRefCases[] = {
    {"ABC", "R1", "ABC/R1", "ABC", "R1"},
    {"", "A/B", "//A/B", "", "A/B"},
    {"", "R1", "/R1", "", "R1"},
    {"", "", "", "", ""},
    {"ABC", "", "ABC/", "ABC", ""},
    // Twelve characters of client leave seven for the reference.
    {"CLIENT123456", "REFERENCE", "CLIENT123456/REFEREN", "CLIENT123456", "REFEREN"},
    // A longer client text is cut to its first twelve.
    {"CLIENT1234567", "R", "CLIENT123456/R", "CLIENT123456", "R"},
    // A short client still leaves the reference fourteen at most.
    {"AB", "123456789012345678", "AB/12345678901234", "AB", "12345678901234"},
    // A reference that starts with a slash keeps it on the way back.
    {"", "/R", "///R", "", "/R"},
    {"", "/", "///", "", "/"},
    {"ABC", "/R", "ABC//R", "ABC", "/R"},
};

TEST(BrokerRefWireForm, PacksAndReadsBackTheCases) {
  for (const BrokerRefCase& c : kBrokerRefCases) {
    SCOPED_TRACE(QStringLiteral("%1 | %2").arg(QLatin1String(c.Client), QLatin1String(c.Reference)).toStdString());
    EXPECT_EQ(PackBrokerRef(QLatin1String(c.Client), QLatin1String(c.Reference)), QLatin1String(c.Wire));
    // Reads the expected text rather than the packed result, so packing and reading are checked
    // independently.
    const elements::TBrokerRefParts parts = UnpackBrokerRef(QLatin1String(c.Wire));
    EXPECT_EQ(parts.ClientCode, QLatin1String(c.ReadClient));
    EXPECT_EQ(parts.Reference, QLatin1String(c.ReadReference));
  }
}

// With no slash the whole value counts as client code: the first twelve characters stay and the
// last four are dropped, not moved into the reference.
TEST(BrokerRefWireForm, ReadsValuesWithoutSlashAsClientCode) {
  const elements::TBrokerRefParts parts = UnpackBrokerRef(QStringLiteral("CLIENT1234567890"));
  EXPECT_EQ(parts.ClientCode, QStringLiteral("CLIENT123456"));
  EXPECT_TRUE(parts.Reference.isEmpty());
}

// A Length of 0 gives an empty text. Alphabet must not be empty, as each index is drawn from 0 up
// to, but not including, its size.
QString RandomText(QRandomGenerator& Random, int Length, const QString& Alphabet) {
  QString text;
  for (int i = 0; i < Length; ++i) text += Alphabet.at(Random.bounded(static_cast<int>(Alphabet.size())));
  return text;
}

TEST(BrokerRefWireForm, RandomClientsAndReferencesKeepTheCutRule) {
  // The fixed seed repeats the same sequence on each run, so a failing round can be reproduced.
  QRandomGenerator random(20261219);
  // Clients are drawn without the slash, which is the separator; references include it, along with
  // spaces that must survive the round trip.
  const QString clientChars = QStringLiteral("ABCXYZ0189");
  const QString referenceChars = QStringLiteral("AB09/ -");
  for (int round = 0; round < 20000; ++round) {
    // The bound is exclusive, so clients have 0 to 12 characters and are never cut; that is why
    // the client can be compared whole below.
    const QString client = RandomText(random, random.bounded(13), clientChars);
    const QString reference = RandomText(random, random.bounded(41), referenceChars);
    const QString wire = PackBrokerRef(client, reference);
    ASSERT_LE(wire.size(), elements::kBrokerRefLength) << wire.toStdString();
    const elements::TBrokerRefParts parts = UnpackBrokerRef(wire);
    // One of the twenty characters goes to the separator, leaving 19 for both parts, and the
    // reference never gets more than 14. A client of 12 leaves 7, one of 6 leaves 13, one of 3
    // still leaves 14.
    const qsizetype room = std::min<qsizetype>(14, 19 - client.size());
    ASSERT_EQ(parts.ClientCode, client) << wire.toStdString();
    ASSERT_EQ(parts.Reference, reference.left(room)) << client.toStdString() << " | " << reference.toStdString();
  }
}

TEST(BrokerRefWireForm, ReferencesOfSlashesOrFortyCharactersStayWithinTheField) {
  for (const QString& client : {QString(), QStringLiteral("C"), QStringLiteral("CLIENT123456")}) {
    EXPECT_LE(PackBrokerRef(client, QString(40, QLatin1Char('/'))).size(), elements::kBrokerRefLength);
    EXPECT_LE(PackBrokerRef(client, QString(40, QLatin1Char('R'))).size(), elements::kBrokerRefLength);
  }
}

// The cap of 14 applies when the field is not dedicated: a client of 3 would leave 16 but gets 14.
// A dedicated field with a slash has no such cap, so an empty client leaves 19.
TEST(BrokerRefLength, FollowsTheClientField) {
  struct Case {
    bool Dedicated;
    bool Slash;
    int ClientLength;
    int Expected;
  };
  const Case cases[] = {
      {true, false, 12, 20},  // a field of its own and no slash: the whole field
      {true, true, 12, 7},   {true, true, 0, 19}, {false, false, 0, 14}, {false, false, 3, 14}, {false, false, 12, 7},
  };
  for (const Case& c : cases)
    EXPECT_EQ(elements::BrokerRefMaxLength(c.Dedicated, c.Slash, c.ClientLength), c.Expected)
        << c.Dedicated << c.Slash << c.ClientLength;
}

// taclFirst wants "Y" and taclSecondAndThird wants "N"; a null flag rules an account out of
// neither.
TEST(TrdAccLevel, NullFirstLevelPassesEveryLevel) {
  using elements::PassesTrdAccLevel;
  struct Case {
    elements::TTrdAccLevel Level;
    rtl::Variant FirstLevel;
    bool Passes;
  };
  const Case cases[] = {
      {elements::taclFirst, QStringLiteral("Y"), true},
      {elements::taclFirst, QStringLiteral("N"), false},
      {elements::taclFirst, rtl::Variant::Null(), true},
      {elements::taclSecondAndThird, QStringLiteral("Y"), false},
      {elements::taclSecondAndThird, QStringLiteral("N"), true},
      {elements::taclSecondAndThird, rtl::Variant::Null(), true},
      {elements::taclAll, QStringLiteral("N"), true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PassesTrdAccLevel(c.Level, c.FirstLevel), c.Passes)
        << c.Level << " " << c.FirstLevel.ToString().toStdString();
}

TEST(LinkingMode, TakesTheFirstThatApplies) {
  using elements::GetLinkingMode;
  EXPECT_EQ(GetLinkingMode(true, true, true, true), elements::lmFile);
  // A references file counts only with value sets in use.
  EXPECT_EQ(GetLinkingMode(true, false, true, true), elements::lmHB);
  // The second flag without the first does not select the file, and with the third off the choice
  // falls to the fourth.
  EXPECT_EQ(GetLinkingMode(false, true, false, true), elements::lmGKO);
  EXPECT_EQ(GetLinkingMode(true, false, false, false), elements::lmNone);
}

// Positions count from one: the seven characters "ABCDEFG" are skipped and the next five are the
// code.
TEST(GkoAccounts, ClientCodeIsCharactersEightToTwelve) {
  EXPECT_EQ(elements::GkoClientCodeOfAccount(QStringLiteral("ABCDEFG12345")), QStringLiteral("12345"));
  EXPECT_TRUE(elements::AccountMatchesGkoClient(QStringLiteral("ABCDEFG12345"), QStringLiteral("12345")));
  EXPECT_FALSE(elements::AccountMatchesGkoClient(QStringLiteral("ABCDEFG12346"), QStringLiteral("12345")));
}

// For "C" and "M" the result here equals the flag passed in; for "D" it is the reverse.
TEST(ClientAccounts, ListMeansTheOppositeForClientTypes) {
  EXPECT_TRUE(elements::IsClientAccount(QStringLiteral("C"), true));
  EXPECT_FALSE(elements::IsClientAccount(QStringLiteral("M"), false));
  EXPECT_TRUE(elements::IsClientAccount(QStringLiteral("D"), false));
  EXPECT_FALSE(elements::IsClientAccount(QStringLiteral("D"), true));
}

// A single row wins even when Clear is set, as the null candidate with one row shows. Clear only
// decides between dcClear and dcKeep once neither the candidate nor a single row has supplied a
// value.
TEST(DefaultChoice, ListedDefaultThenSingleRowThenClear) {
  using elements::TDefaultChoice;
  const auto listed = [](const rtl::Variant& V) { return V.ToString() == QLatin1String("A1"); };
  struct Case {
    rtl::Variant Candidate;
    int Rows;
    bool Clear;
    TDefaultChoice::TKind Kind;
    QString Value;
  };
  const Case cases[] = {
      {QStringLiteral("A1"), 2, false, TDefaultChoice::dcChoose, QStringLiteral("A1")},
      {QStringLiteral("B9"), 1, false, TDefaultChoice::dcChoose, QStringLiteral("ONLY")},
      {rtl::Variant::Null(), 1, true, TDefaultChoice::dcChoose, QStringLiteral("ONLY")},
      {QStringLiteral("B9"), 2, false, TDefaultChoice::dcKeep, QString()},
      {QStringLiteral("B9"), 2, true, TDefaultChoice::dcClear, QString()},
      {rtl::Variant::Null(), 0, true, TDefaultChoice::dcClear, QString()},
  };
  for (const Case& c : cases) {
    const TDefaultChoice choice = elements::ChooseDefault(
        c.Candidate, listed, c.Rows, c.Rows == 1 ? rtl::Variant(QStringLiteral("ONLY")) : rtl::Variant(), c.Clear);
    EXPECT_EQ(choice.Kind, c.Kind) << c.Candidate.ToString().toStdString() << c.Rows << c.Clear;
    // Value is compared only for dcChoose; the other kinds make no promise about it here.
    if (c.Kind == TDefaultChoice::dcChoose) EXPECT_EQ(choice.Value.ToString(), c.Value);
  }
}

TEST(DropDown, ShowsTheRowsAndAtLeastEight) {
  EXPECT_EQ(elements::DropDownCount(0), 8);
  EXPECT_EQ(elements::DropDownCount(8), 8);
  EXPECT_EQ(elements::DropDownCount(31), 31);
}

}  // namespace
