// The tokens of the expression language: names, strings ('It''s', #13#10),
// numbers, the 26 written operator forms and single characters. One scanner
// lives for one run of the parser and reads the text front to back.
#pragma once

#include <QString>

#include "table/expression/expression.h"

namespace table {

enum class TTokenKind : uint8_t { End, Identifier, String, Integer, Float, Operator, Char };

struct TOperatorForm {
  const char16_t* Form;
  TOperatorType Operator;
};

inline constexpr int kOperatorFormCount = 26;
// Tried in this order, so that a longer form is found before its prefix.
extern const TOperatorForm kOperatorForms[kOperatorFormCount];

// 0 (":=") to 7 (shifts); a higher level binds tighter.
int OperatorLevel(TOperatorType Op);

bool IsIdentifierStart(QChar C);
bool IsIdentifierPart(QChar C);

class TExpressionScanner {
public:
  explicit TExpressionScanner(const QString& Text) : fText(Text) {}

  // Reads the next token into Kind, Text and OperatorIndex. Raises
  // EExpressionError for a bad character code or an unterminated string.
  TTokenKind Next();
  // The next Next reads the last token again, spaces in front of it included.
  void PushBack() { Start = Saved; }
  bool AtEnd() const { return Start >= fText.size(); }

  qsizetype Start = 0;
  qsizetype Current = 0;
  qsizetype Saved = 0;
  TTokenKind Kind = TTokenKind::End;
  // The token as written; a string token's decoded value.
  QString Text;
  int OperatorIndex = -1;

  TOperatorType Operator() const { return kOperatorForms[OperatorIndex].Operator; }
  // A single-character token of that character.
  bool Is(char16_t C) const { return Kind == TTokenKind::Char && Text.size() == 1 && Text[0] == C; }

private:
  void ReadString();
  void ReadNumber();
  bool FormMatchesWord(int Index, qsizetype Length) const;
  bool FormStartsHere(int Index) const;

  const QString& fText;
};

}  // namespace table
