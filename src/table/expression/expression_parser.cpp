/*
 * Turns expression text into a counted tree of nodes and keeps that tree for later calls. Parse
 * gives the text and the provider to a ParseRun, which pulls tokens by recursive descent:
 * Expression joins operands with the operators of one level, Primary reads a single operand, and
 * brackets, signs and arguments lead back into Expression. A token that a rule cannot use is
 * pushed back for its caller. An empty Parsed means the text ended where an operand was expected.
 * Errors are raised out of the run, so a tree is stored only after the whole text was read.
 */
#include "table/expression/expression_parser.h"

#include <algorithm>

#include "rtl/date_time.h"
#include "rtl/float_text.h"
#include "rtl/format_settings.h"
#include "table/expression/expression_errors.h"
#include "table/expression/expression_library.h"
#include "table/expression/expression_nodes.h"
#include "table/expression/expression_scanner.h"

namespace table {

using rtl::Ref;
using rtl::Variant;

namespace {

// Every character up to the space is cut at both ends (tabs and line breaks too).
QString TrimExpression(const QString& S) {
  // The text kept is [from, to): " A " gives 1 and 2, so one character. For blank text from
  // reaches the end, the second loop does not run and the result is empty.
  qsizetype from = 0, to = S.size();
  while (from < to && S[from].unicode() <= u' ') ++from;
  while (to > from && S[to - 1].unicode() <= u' ') --to;
  return S.mid(from, to - from);
}

// A subtree with its height in nodes: 1 for a constant, a variable or a call without arguments, 0
// when there is no node.
struct Parsed {
  Ref<IExpressionEvaluator> node;
  int depth = 0;
  explicit operator bool() const { return bool(node); }
};

// One run of Parse over one text.
class ParseRun {
public:
  ParseRun(const QString& Text, const Ref<IExpressionProvider>& Provider)
      : fText(Text), fScan(Text), fProvider(Provider) {}

  // Blank text gives an empty root without an error. Expression stops at the first token it cannot
  // use, so "A B" comes back with B unread and is refused here.
  Parsed Run() {
    Parsed root = Expression(0, true);
    if (!fScan.AtEnd()) RaiseExpressionError(sInvalidExpression, fText);
    return root;
  }

  int ProviderUses() const { return fProviderUses; }

private:
  Parsed Operand(int Level, bool SignAllowed) {
    return Level == 7 ? Primary(SignAllowed) : Expression(Level + 1, SignAllowed);
  }

  // Reads operands one level tighter and joins them from the left: A - B - C becomes (A - B) - C.
  // An operator of another level is pushed back, since one of the callers up the chain may be
  // waiting for it.
  Parsed Expression(int Level, bool SignAllowed) {
    Parsed left = Operand(Level, SignAllowed);
    if (!left) return {};
    for (;;) {
      fScan.Next();
      if (fScan.Kind != TTokenKind::Operator || OperatorLevel(fScan.Operator()) != Level) {
        fScan.PushBack();
        return left;
      }
      const TOperatorType op = fScan.Operator();
      // Copied now because reading the right operand moves the scanner on and replaces its text.
      const QString written = fScan.Text;
      // A sign may open an expression but not follow an operator: A * -B raises, A * (-B) is
      // accepted.
      Parsed right = Operand(Level, false);
      // "A +" would leave an operator without its right side.
      if (!right) RaiseExpressionError(sMissingArgument, written);
      left = MakeOperator(op, std::move(left), std::move(right));
    }
  }

  Parsed MakeOperator(TOperatorType Op, Parsed Left, Parsed Right) {
    // A chain grows in height without any recursion here: 200 constants joined by 199 plus signs
    // reach height 200 and pass, one more raises. The nesting count in Primary would not notice
    // this.
    const int depth = std::max(Left.depth, Right.depth) + 1;
    CheckDepth(depth);
    return {rtl::MakeRef<TExpressionOperator>(Op, std::move(Left.node), std::move(Right.node)), depth};
  }

  void CheckDepth(int Depth) {
    if (Depth > kMaxExpressionDepth) RaiseExpressionError(sInvalidExpression, fText);
  }

  static Parsed Constant(Variant Value) { return {rtl::MakeRef<TExpressionConstant>(std::move(Value)), 1}; }

  Parsed Primary(bool SignAllowed) {
    // Counts the Primary calls in progress and steps back on every way out, errors included. Plain
    // brackets add no node, so the tree height alone would not bound the recursion they cause.
    struct Nesting {
      int& n;
      ~Nesting() { --n; }
    } nesting{++fNesting};
    CheckDepth(fNesting);

    switch (fScan.Next()) {
      case TTokenKind::End: return {};
      case TTokenKind::String: return Constant(Variant(fScan.Text));
      case TTokenKind::Integer: return IntegerConstant();
      case TTokenKind::Float: return FloatConstant();
      case TTokenKind::Operator: return Signed(SignAllowed);
      case TTokenKind::Identifier:
        if (fScan.Text.compare(QLatin1String("NOT"), Qt::CaseInsensitive) == 0) return Negation(fScan.Text);
        return CallForm(Resolve(fScan.Text, true));
      case TTokenKind::Char: break;
    }
    if (fScan.Is(u'!')) return Negation(QStringLiteral("NOT"));
    if (fScan.Is(u'(')) {
      // Brackets start again at the loosest level and allow a sign. If the text ends inside them,
      // inner is empty and the bracket check raises.
      Parsed inner = Expression(0, true);
      fScan.Next();
      if (!fScan.Is(u')')) RaiseExpressionError(sMissingCloseBracket, QStringLiteral(")"));
      return inner;
    }
    if (fScan.Is(u'[')) {
      // Only the provider is asked: [DATE] is a column, not the constant.
      if (fScan.Next() != TTokenKind::Identifier) RaiseExpressionError(sInvalidBracketUsage, QStringLiteral("["));
      Parsed variable = Resolve(fScan.Text, false);
      fScan.Next();
      if (!fScan.Is(u']')) RaiseExpressionError(sMissingCloseBracket, QStringLiteral("]"));
      return variable;
    }
    if (fScan.Is(u'{')) return DateLiteral();
    RaiseExpressionError(sTokenNotSupported, fScan.Text);
  }

  Parsed IntegerConstant() {
    bool ok = false;
    // The limit is 32 bits: 2147483647 is accepted, while 2147483648 raises instead of becoming a
    // double.
    const int32_t value = fScan.Text.toInt(&ok);
    if (!ok) RaiseExpressionError(sInvalidNumberFormat, fScan.Text);
    return Constant(Variant(value));
  }

  // The language always writes "."; the conversion reads the settings' separator.
  Parsed FloatConstant() {
    const rtl::TFormatSettings& fs = rtl::FormatSettings();
    // Works on a copy, so that the error shows the number as it was written, not with the local
    // separator.
    QString text = fScan.Text;
    if (fs.DecimalSeparator != u'.') text.replace(u'.', fs.DecimalSeparator);
    double value;
    if (!rtl::TryStrToFloat(text, value, fs)) RaiseExpressionError(sInvalidNumberFormat, fScan.Text);
    return Constant(Variant(value));
  }

  // A sign where an operand is expected. The operand of a sign is read at the
  // additive level, so -A + B is 0 - (A + B).
  Parsed Signed(bool SignAllowed) {
    const QString written = fScan.Text;
    if (!SignAllowed) RaiseExpressionError(sIllegalUnaryToken, written);
    const TOperatorType op = fScan.Operator();
    if (op == zopAdd) return Expression(3, false);
    if (op != zopSub) RaiseExpressionError(sIllegalUnaryToken, written);
    Parsed operand = Expression(3, false);
    if (!operand) RaiseExpressionError(sMissingArgument, written);
    return MakeOperator(zopSub, Constant(Variant(uint8_t(0))), std::move(operand));
  }

  // NOT X and !X: the library function NOT over one primary, so NOT A = B is (NOT A) = B.
  Parsed Negation(QString Written) {
    Parsed call = Resolve(QStringLiteral("NOT"), true);
    // If no library knows NOT, the provider may have answered with a variable of that name; the
    // cast then fails and the error is raised.
    auto* function = dynamic_cast<TExpressionFunction*>(call.node.get());
    if (!function) RaiseExpressionError(sCannotResolveEntry, Written);
    Parsed operand = Primary(false);
    if (!operand) RaiseExpressionError(sMissingArgument, Written);
    function->Arguments().Add(std::move(operand.node));
    call.depth = operand.depth + 1;
    return call;
  }

  // Libraries are asked in order and the first match wins, over later libraries and over the
  // provider. The lookup uses the upper-case name, while the error shows the name as passed in.
  // Only names bound to the provider are counted, which Set_Provider relies on.
  Parsed Resolve(QString Name, bool FunctionsAllowed) {
    const QString upper = Name.toUpper();
    int32_t index = -1;
    if (FunctionsAllowed) {
      const int32_t count = ExpressionLibraryCount();
      for (int32_t i = 0; i < count; ++i) {
        Ref<IExpressionLibrary> library = ExpressionLibrary(i);
        if (library && library->Contains(upper, index))
          return {rtl::MakeRef<TExpressionFunction>(upper, Ref<IExpressionProvider>(library.get()), index), 1};
      }
    }
    if (fProvider && fProvider->Contains(upper, index)) {
      ++fProviderUses;
      return {rtl::MakeRef<TExpressionVariable>(upper, fProvider, index), 1};
    }
    RaiseExpressionError(sCannotResolveEntry, Name);
  }

  // After a function name: an argument list in brackets, or none at all (Now, Pi).
  Parsed CallForm(Parsed Call) {
    auto* function = dynamic_cast<TExpressionFunction*>(Call.node.get());
    if (!function) return Call;
    fScan.Next();
    if (!fScan.Is(u'(')) {
      fScan.PushBack();
      return Call;
    }
    TExpressionArguments& arguments = function->Arguments();
    // Each round reads one argument. A leading comma raises here; a doubled or trailing one raises
    // in Primary, which finds no operand there. Without a comma a sign still joins its neighbours:
    // F(A -B) has one argument, A - B. The number of arguments is not checked here.
    for (;;) {
      if (fScan.Next() == TTokenKind::End || fScan.Is(u')')) break;
      if (arguments.Count() == 0 && fScan.Is(u',')) RaiseExpressionError(sMissingArgument, function->Name());
      // The comma between arguments is optional: IIF(A B C) has three.
      if (!fScan.Is(u',')) fScan.PushBack();
      Parsed argument = Expression(0, true);
      // Only the end of the text yields nothing here; the bracket check below reports it.
      if (!argument) continue;
      // The call stands one above its deepest argument: arguments of heights 1 and 3 give 4.
      Call.depth = std::max(Call.depth, argument.depth + 1);
      CheckDepth(Call.depth);
      arguments.Add(std::move(argument.node));
    }
    if (!fScan.Is(u')')) RaiseExpressionError(sMissingCloseBracket, QStringLiteral(")"));
    return Call;
  }

  // {01.02.2024}: the tokens up to "}" joined without the spaces between them,
  // so a date with a time is written as a string: {'01.02.2024 10:30'}.
  Parsed DateLiteral() {
    QString joined;
    for (;;) {
      if (fScan.Next() == TTokenKind::End) RaiseExpressionError(sMissingCloseBracket, QStringLiteral("}"));
      if (fScan.Is(u'}')) break;
      joined += fScan.Text;
    }
    rtl::TDateTime value;
    if (!rtl::TryStrToDateTime(joined, value)) RaiseExpressionError(sInvalidDateFormat, joined);
    return Constant(Variant::FromDate(value));
  }

  // The text and the provider are held by reference, so both must outlive the run; Parse passes
  // its own fields and keeps the run local.
  const QString& fText;
  TExpressionScanner fScan;
  const Ref<IExpressionProvider>& fProvider;
  int fProviderUses = 0;
  int fNesting = 0;
};

}  // namespace

QString TExpressionParser::Get_Expression() { return fExpression; }

void TExpressionParser::Set_Expression(const QString& Value) {
  const QString trimmed = TrimExpression(Value);
  // Compared after trimming, so a change in outer spaces alone keeps the tree.
  if (trimmed == fExpression) return;
  fExpression = trimmed;
  Reset();
}

Ref<IExpressionProvider> TExpressionParser::Get_Provider() { return fProvider; }

void TExpressionParser::Set_Provider(const Ref<IExpressionProvider>& Value) {
  if (Value == fProvider) return;
  fProvider = Value;
  // A tree without provider variables stays valid, because library names are resolved before the
  // provider is asked.
  if (fUsage > 0) Reset();
}

Ref<IExpressionEvaluator> TExpressionParser::Parse() {
  switch (fStatus) {
    case psEmpty: return nullptr;
    case psReady: return fElement;
    case psParse: break;
  }
  // If the run raises, none of the fields below change and the next call parses again. An empty
  // root is also kept as ready, so blank text yields null without a second run.
  ParseRun run(fExpression, fProvider);
  Parsed root = run.Run();
  fElement = std::move(root.node);
  fUsage = run.ProviderUses();
  fStatus = psReady;
  return fElement;
}

void TExpressionParser::Reset() {
  // Releases only the parser's own reference; a caller still holding the old root keeps that tree
  // alive.
  fElement.reset();
  fUsage = 0;
  fStatus = psParse;
}

Ref<IExpressionParser> CoExpressionParser::Create() { return rtl::MakeRef<TExpressionParser>(); }

}  // namespace table
