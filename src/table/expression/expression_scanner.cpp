/*
 * Cuts the text of an expression into tokens, one for each call of Next. After skipping spaces,
 * Next decides by the first character in a fixed order: words, symbol operators, strings, numbers,
 * and at last any other character as a token of its own. Start is the read position and stands
 * just past the token when Next returns, while Saved keeps where that call began so the token can
 * be pushed back.
 */
#include "table/expression/expression_scanner.h"
#include "rtl/ascii.h"

#include "table/expression/expression_errors.h"

namespace table {

// Letters in the forms must be upper case, because matching folds the scanned text but not the
// form. The number of rows must equal the declared count: a missing row would leave a null Form
// that the matching loops read through.
const TOperatorForm kOperatorForms[kOperatorFormCount] = {
    {u"<<", zopShl},          {u"SHL", zopShl},        {u">>", zopShr},          {u"SHR", zopShr},
    {u"<>", zopUnequal},      {u"!=", zopUnequal},     {u"<=", zopLessOrEqual},  {u"<", zopLess},
    {u">=", zopGreaterOrEqual}, {u">", zopGreater},    {u"==", zopEqual},        {u"=", zopEqual},
    {u"+", zopAdd},           {u"-", zopSub},          {u"OR", zopLogicalOr},    {u"||", zopLogicalOr},
    {u"AND", zopLogicalAnd},  {u"&&", zopLogicalAnd},  {u"|", zopBitwiseOr},     {u"&", zopBitwiseAnd},
    {u"XOR", zopBitwiseXor},  {u"*", zopMul},          {u"/", zopDiv},           {u"%", zopMod},
    {u"^", zopPower},         {u":=", zopAssign},
};

// Comparisons sit below OR and AND, which share one level, so A = 1 AND B = 2 binds 1 AND B first
// unless parentheses are written.
int OperatorLevel(TOperatorType Op) {
  switch (Op) {
    case zopAssign: return 0;
    case zopLess:
    case zopLessOrEqual:
    case zopGreater:
    case zopGreaterOrEqual:
    case zopEqual:
    case zopUnequal: return 1;
    case zopLogicalOr:
    case zopLogicalAnd: return 2;
    case zopAdd:
    case zopSub: return 3;
    case zopMul:
    case zopDiv:
    case zopMod: return 4;
    case zopPower: return 5;
    case zopBitwiseOr:
    case zopBitwiseAnd:
    case zopBitwiseXor: return 6;
    case zopShl:
    case zopShr: return 7;
  }
  return 0;
}

bool IsIdentifierStart(QChar C) {
  const char16_t u = C.unicode();
  if (u == u'_' || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z')) return true;
  // The Cyrillic alphabet with Ё/ё but without Й/й.
  if (u == 0x0401 || u == 0x0451) return true;
  // Both codes lie inside the range tested next, so they must be refused before it.
  if (u == 0x0419 || u == 0x0439) return false;
  return u >= 0x0410 && u <= 0x044F;
}

// The dot belongs to the name, so Orders.Price2 is one identifier.
bool IsIdentifierPart(QChar C) { return IsIdentifierStart(C) || C == u'.' || (C >= u'0' && C <= u'9'); }

namespace {

bool IsDigit(QChar C) { return C >= u'0' && C <= u'9'; }

constexpr char16_t FoldAscii(char16_t C) { return rtl::AsciiUpper(C); }

}  // namespace

// Next has already measured the word, so Start + i stays inside the text and no bounds check is
// needed here.
bool TExpressionScanner::FormMatchesWord(int Index, qsizetype Length) const {
  const char16_t* form = kOperatorForms[Index].Form;
  qsizetype n = 0;
  while (form[n]) ++n;
  if (n != Length) return false;
  for (qsizetype i = 0; i < n; ++i)
    if (FoldAscii(fText[Start + i].unicode()) != form[i]) return false;
  return true;
}

bool TExpressionScanner::FormStartsHere(int Index) const {
  const char16_t* form = kOperatorForms[Index].Form;
  for (qsizetype i = 0; form[i]; ++i) {
    // Symbol forms are tried without measuring the text first, so a "<" at the very end must fail
    // against "<<" instead of reading past it.
    if (Start + i >= fText.size() || FoldAscii(fText[Start + i].unicode()) != form[i]) return false;
  }
  return true;
}

TTokenKind TExpressionScanner::Next() {
  Saved = Start;
  while (Start < fText.size() && fText[Start] == u' ') ++Start;
  Current = Start;
  // Operator() indexes the table with this value, so it may be called only after an Operator
  // token.
  OperatorIndex = -1;
  Text.clear();
  if (Start >= fText.size()) return Kind = TTokenKind::End;

  const QChar c = fText[Start];
  if (IsIdentifierStart(c)) {
    while (Current < fText.size() && IsIdentifierPart(fText[Current])) ++Current;
    Kind = TTokenKind::Identifier;
    // OR, And, xor, shl written as words are operators; ORDER or ANDX are names.
    for (int i = 0; i < kOperatorFormCount; ++i) {
      if (FormMatchesWord(i, Current - Start)) {
        Kind = TTokenKind::Operator;
        OperatorIndex = i;
        break;
      }
    }
    Text = fText.mid(Start, Current - Start);
    Start = Current;
    return Kind;
  }
  // Words were handled above, so only the symbol forms can match from here on.
  for (int i = 0; i < kOperatorFormCount; ++i) {
    if (FormStartsHere(i)) {
      qsizetype n = 0;
      while (kOperatorForms[i].Form[n]) ++n;
      OperatorIndex = i;
      Text = fText.mid(Start, n);
      Start += n;
      Current = Start;
      return Kind = TTokenKind::Operator;
    }
  }
  if (c == u'#' || c == u'\'') {
    ReadString();
    return Kind = TTokenKind::String;
  }
  if (IsDigit(c)) {
    ReadNumber();
    return Kind;
  }
  // Nothing is refused here: a parenthesis, a tab or a lone ":" comes back as it stands, and the
  // caller decides whether it fits.
  Text = c;
  ++Start;
  Current = Start;
  return Kind = TTokenKind::Char;
}

// Appends to Text, which Next has just cleared. 'It''s' is read as the piece It, a quote added
// because another quote follows, and then the piece s, giving It's.
void TExpressionScanner::ReadString() {
  // Pieces follow each other without spaces: 'Line'#13#10'next'.
  while (Start < fText.size()) {
    const QChar c = fText[Start];
    if (c == u'#') {
      ++Start;
      const qsizetype from = Start;
      while (Start < fText.size() && IsDigit(fText[Start])) ++Start;
      const QString digits = fText.mid(from, Start - from);
      bool ok = false;
      // A "#" without digits and a number too large for int both become -1, so the one range check
      // below reports them too.
      int code = digits.isEmpty() ? -1 : digits.toInt(&ok);
      if (!ok) code = -1;
      if (code < 0 || code > 254) RaiseExpressionError(sInvalidCharacterCode, digits);
      Text += QChar(static_cast<char16_t>(code));
    } else if (c == u'\'') {
      ++Start;
      const qsizetype from = Start;
      while (Start < fText.size() && fText[Start] != u'\'') ++Start;
      if (Start >= fText.size()) RaiseExpressionError(sUnterminatedString);
      Text += QStringView(fText).mid(from, Start - from);
      ++Start;
      // A doubled quote stands for one quote; the second one opens the next piece.
      if (Start < fText.size() && fText[Start] == u'\'') Text += u'\'';
    } else {
      break;
    }
  }
  Current = Start;
}

// Expects Current to equal Start on entry; Current runs ahead while Start holds the beginning of
// the token for the final cut.
void TExpressionScanner::ReadNumber() {
  Kind = TTokenKind::Integer;
  auto digits = [&] {
    while (Current < fText.size() && IsDigit(fText[Current])) ++Current;
  };
  digits();
  if (Current < fText.size() && fText[Current] == u'.') {
    ++Current;
    digits();
    Kind = TTokenKind::Float;
  }
  // No sign after the exponent letter: 1E-5 is the token 1E and then "-".
  if (Current < fText.size() && (fText[Current] == u'E' || fText[Current] == u'e')) {
    ++Current;
    digits();
    if (Current < fText.size() && fText[Current] == u'.') {
      ++Current;
      digits();
    }
    Kind = TTokenKind::Float;
  }
  Text = fText.mid(Start, Current - Start);
  Start = Current;
}

}  // namespace table
