/*
 * Checks the way from text to tree: the scanner cuts the text into tokens, and the parser turns
 * them into a tree and tracks whether its text still has to be parsed. Changed text, or a new
 * provider under a tree with variables, sets the status back to psParse; the next Parse then
 * builds a new tree, and otherwise hands out the one it has. A tree given to a caller stays usable
 * after the parser has moved on. The last test sets bounds on how deep a text may nest.
 */
#include "table/expression/expression_parser.h"

#include <gtest/gtest.h>

#include "expression_test_support.h"
#include "table/expression/expression_scanner.h"
#include "vyx_test.h"

using namespace rtl;
using namespace table;

namespace {

// An empty result means that the text parsed. Only EExpressionError is caught, so an exception of
// another type fails the test that called.
QString ErrorOf(const Ref<IExpressionParser>& parser) {
  try {
    parser->Parse();
  } catch (const EExpressionError& e) {
    return e.Message();
  }
  return QString();
}

Ref<table_test::SpyProvider> AbProvider() {
  auto p = MakeRef<table_test::SpyProvider>();
  p->Set(QStringLiteral("A"), Variant(int32_t(1)));
  p->Set(QStringLiteral("B"), Variant(int32_t(2)));
  return p;
}

// Status is read through the class behind the interface. The cast to a reference throws if the
// parser is of another class, and the result is valid only as long as the Ref that was passed in.
TExpressionParser& Impl(const Ref<IExpressionParser>& p) { return dynamic_cast<TExpressionParser&>(*p); }

}  // namespace

TEST(ExpressionScanner, TokensAndTheFormsTriedFirst) {
  struct Case { const char* text; const char* tokens; };
  // Each token as kind:text, kinds I(dentifier) S(tring) N(integer) F(loat) O(perator) C(har).
  const Case cases[] = {
      {"a<<b <= c<d", "I:a O:<< I:b O:<= I:c O:< I:d"},
      {"ORDER or ANDX And", "I:ORDER O:or I:ANDX O:And"},
      {"x||y|z&&w&v", "I:x O:|| I:y O:| I:z O:&& I:w O:& I:v"},
      {"a!=b!c==d:=e:f", "I:a O:!= I:b C:! I:c O:== I:d O::= I:e C:: I:f"},
      {"A.B1 1.5 1E5 1E-5 2.5e3.5", "I:A.B1 F:1.5 F:1E5 F:1E O:- N:5 F:2.5e3.5"},
      {"_x Ёж йод", "I:_x I:Ёж C:й I:од"},
      {"'a' 'b'#33 #65'c'''", "S:a S:b! S:Ac'"},
  };
  // The cases fix where tokens end. ORDER and ANDX stay names although they begin with an operator
  // word; 1E-5 breaks into 1E, the operator and 5, since an exponent takes no sign; and #33 and
  // #65 join the quoted text next to them as "!" and "A".
  for (const auto& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    TExpressionScanner scan(text);
    QStringList got;
    while (scan.Next() != TTokenKind::End) {
      // The letters follow the order of TTokenKind from the value 1 on; reordering the enumeration
      // means reordering this string.
      const char kind = "ISNFOC"[static_cast<int>(scan.Kind) - 1];
      got << QString(QLatin1Char(kind)) + u':' + scan.Text;
    }
    EXPECT_EQ(got.join(u' '), QString::fromUtf8(c.tokens)) << c.text;
  }
}

TEST(ExpressionScanner, PushBackRereadsTheTokenWithItsSpaces) {
  const QString text = QStringLiteral("A   + B");
  TExpressionScanner scan(text);
  scan.Next();
  EXPECT_EQ(scan.Next(), TTokenKind::Operator);
  scan.PushBack();
  // Start is back at 1, the first space after A, and not at 4 where the plus sign stands, so the
  // next call skips the spaces again.
  EXPECT_EQ(scan.Start, 1);
  EXPECT_EQ(scan.Next(), TTokenKind::Operator);
  EXPECT_EQ(scan.Text, QStringLiteral("+"));
}

TEST(ExpressionParser, StatusFollowsTextAndParse) {
  auto parser = CoExpressionParser::Create();
  EXPECT_EQ(Impl(parser).Status(), psEmpty);
  // Trimmed, this equals the empty text the parser began with, so the status does not change.
  parser->Set_Expression(QStringLiteral("   "));
  EXPECT_EQ(Impl(parser).Status(), psEmpty);
  EXPECT_FALSE(parser->Parse());

  parser->Set_Expression(QStringLiteral("1 + 2"));
  EXPECT_EQ(Impl(parser).Status(), psParse);
  auto root = parser->Parse();
  ASSERT_TRUE(root);
  EXPECT_EQ(Impl(parser).Status(), psReady);

  // This time the empty text replaces another one and counts as a change. Parse then yields a null
  // tree, yet the status becomes psReady because nothing is left to do.
  parser->Set_Expression(QString());
  EXPECT_EQ(Impl(parser).Status(), psParse);
  EXPECT_FALSE(parser->Parse());
  EXPECT_EQ(Impl(parser).Status(), psReady);
  // The evaluator handed out before lives on with the caller.
  root->Position(0);
  EXPECT_EQ(root->Get_Value().ToInteger(), 3);
}

TEST(ExpressionParser, TextIsStoredTrimmedAndComparedWithCase) {
  auto parser = CoExpressionParser::Create();
  parser->Set_Provider(AbProvider());
  parser->Set_Expression(QStringLiteral("\t A + B  \r\n"));
  EXPECT_EQ(parser->Get_Expression(), QStringLiteral("A + B"));
  auto first = parser->Parse();
  // Trimming comes before the comparison, so different spaces around the same text keep the tree.
  parser->Set_Expression(QStringLiteral("  A + B  "));
  EXPECT_EQ(Impl(parser).Status(), psReady);
  EXPECT_EQ(parser->Parse().get(), first.get());
  parser->Set_Expression(QStringLiteral("a + b"));
  EXPECT_EQ(Impl(parser).Status(), psParse);
  // first still holds the old tree, so the new one cannot have been given the same address by
  // chance.
  EXPECT_NE(parser->Parse().get(), first.get());
}

TEST(ExpressionParser, FailedParseKeepsTheTextAndFailsAgain) {
  auto parser = CoExpressionParser::Create();
  parser->Set_Expression(QStringLiteral("1 +"));
  EXPECT_EQ(ErrorOf(parser), QStringLiteral("Missing argument for \"+\""));
  // The status stays psParse after an error, so the next Parse tries again and reports the same
  // message in place of an old tree.
  EXPECT_EQ(Impl(parser).Status(), psParse);
  EXPECT_EQ(parser->Get_Expression(), QStringLiteral("1 +"));
  EXPECT_EQ(ErrorOf(parser), QStringLiteral("Missing argument for \"+\""));
}

TEST(ExpressionParser, NamesNeedAProviderAndBecomeUpperCase) {
  auto parser = CoExpressionParser::Create();
  parser->Set_Expression(QStringLiteral("a + 1"));
  EXPECT_EQ(ErrorOf(parser), QStringLiteral("Unknown function or variable \"a\""));
  // Setting the provider is enough for the retry; the text is kept from the failed attempt. The
  // provider stores the name as A, and the a in the text finds it.
  parser->Set_Provider(AbProvider());
  auto root = parser->Parse();
  ASSERT_TRUE(root);
  EXPECT_TRUE(root->Contains(QStringLiteral("A")));
}

TEST(ExpressionParser, NewProviderDropsATreeThatReadsTheOldOne) {
  auto parser = CoExpressionParser::Create();
  auto first = AbProvider();
  parser->Set_Provider(first);
  parser->Set_Expression(QStringLiteral("A + 1"));
  parser->Parse()->Position(0);

  auto second = AbProvider();
  // The old provider would give 1 + 1 = 2, so 101 can only come from the new one.
  second->Set(QStringLiteral("A"), Variant(int32_t(100)));
  parser->Set_Provider(second);
  EXPECT_EQ(Impl(parser).Status(), psParse);
  auto root = parser->Parse();
  root->Position(0);
  EXPECT_EQ(root->Get_Value().ToInteger(), 101);

  // A tree without variables does not depend on the provider and stays.
  parser->Set_Expression(QStringLiteral("2 + 2"));
  auto constant = parser->Parse();
  parser->Set_Provider(first);
  EXPECT_EQ(Impl(parser).Status(), psReady);
  EXPECT_EQ(parser->Parse().get(), constant.get());
}

TEST(ExpressionParser, HostileNestingIsRefusedNotOverflowed) {
  struct Case { QString text; bool ok; };
  const auto repeat = [](const char* piece, int n) { return QString::fromLatin1(piece).repeated(n); };
  const Case cases[] = {
      {repeat("(", 100) + u'1' + repeat(")", 100), true},
      {repeat("(", 100000) + u'1' + repeat(")", 100000), false},
      {u'1' + repeat("+1", 150), true},
      {u'1' + repeat("+1", 100000), false},
      {repeat("NOT ", 100000) + u'1', false},
      {repeat("-(", 100000), false},
      {repeat("ABS(", 100000) + u'1' + repeat(")", 100000), false},
      {u'{' + repeat("1", 100000) + u'}', false},
  };
  // Depth is limited even where the text has no brackets: a sum of 151 ones passes, one of 100001
  // is refused. The refusal must arrive as an ordinary expression error, before the recursion uses
  // up the stack.
  for (const auto& c : cases) {
    auto parser = CoExpressionParser::Create();
    parser->Set_Expression(c.text);
    const QString error = ErrorOf(parser);
    EXPECT_EQ(error.isEmpty(), c.ok) << c.text.left(20).toStdString() << ": " << error.left(40).toStdString();
    if (c.ok) {
      // ErrorOf has already parsed this text, so this call hands out the finished tree, which must
      // also compute without trouble at the accepted depth.
      auto root = parser->Parse();
      root->Position(0);
      EXPECT_FALSE(root->Get_Value().IsEmpty());
    }
  }
}
