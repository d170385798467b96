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
QString TrimExpression(const QString& s) {
  qsizetype from = 0, to = s.size();
  while (from < to && s[from].unicode() <= u' ') ++from;
  while (to > from && s[to - 1].unicode() <= u' ') --to;
  return s.mid(from, to - from);
}

struct Parsed {
  Ref<IExpressionEvaluator> node;
  int depth = 0;
  explicit operator bool() const { return bool(node); }
};

// One run of Parse over one text.
class ParseRun {
public:
  ParseRun(const QString& text, const Ref<IExpressionProvider>& provider)
      : text_(text), scan_(text), provider_(provider) {}

  Parsed Run() {
    Parsed root = Expression(0, true);
    if (!scan_.AtEnd()) RaiseExpressionError(sInvalidExpression, text_);
    return root;
  }

  int ProviderUses() const { return providerUses_; }

private:
  Parsed Operand(int level, bool signAllowed) {
    return level == 7 ? Primary(signAllowed) : Expression(level + 1, signAllowed);
  }

  Parsed Expression(int level, bool signAllowed) {
    Parsed left = Operand(level, signAllowed);
    if (!left) return {};
    for (;;) {
      scan_.Next();
      if (scan_.Kind != TTokenKind::Operator || OperatorLevel(scan_.Operator()) != level) {
        scan_.PushBack();
        return left;
      }
      const TOperatorType op = scan_.Operator();
      const QString written = scan_.Text;
      Parsed right = Operand(level, false);
      // "A +" would leave an operator without its right side.
      if (!right) RaiseExpressionError(sMissingArgument, written);
      left = MakeOperator(op, std::move(left), std::move(right));
    }
  }

  Parsed MakeOperator(TOperatorType op, Parsed left, Parsed right) {
    const int depth = std::max(left.depth, right.depth) + 1;
    CheckDepth(depth);
    return {rtl::MakeRef<TExpressionOperator>(op, std::move(left.node), std::move(right.node)), depth};
  }

  void CheckDepth(int depth) {
    if (depth > kMaxExpressionDepth) RaiseExpressionError(sInvalidExpression, text_);
  }

  static Parsed Constant(Variant value) { return {rtl::MakeRef<TExpressionConstant>(std::move(value)), 1}; }

  Parsed Primary(bool signAllowed) {
    struct Nesting {
      int& n;
      ~Nesting() { --n; }
    } nesting{++nesting_};
    CheckDepth(nesting_);

    switch (scan_.Next()) {
      case TTokenKind::End: return {};
      case TTokenKind::String: return Constant(Variant(scan_.Text));
      case TTokenKind::Integer: return IntegerConstant();
      case TTokenKind::Float: return FloatConstant();
      case TTokenKind::Operator: return Signed(signAllowed);
      case TTokenKind::Identifier:
        if (scan_.Text.compare(QLatin1String("NOT"), Qt::CaseInsensitive) == 0) return Negation(scan_.Text);
        return CallForm(Resolve(scan_.Text, true));
      case TTokenKind::Char: break;
    }
    if (scan_.Is(u'!')) return Negation(QStringLiteral("NOT"));
    if (scan_.Is(u'(')) {
      Parsed inner = Expression(0, true);
      scan_.Next();
      if (!scan_.Is(u')')) RaiseExpressionError(sMissingCloseBracket, QStringLiteral(")"));
      return inner;
    }
    if (scan_.Is(u'[')) {
      // Only the provider is asked: [DATE] is a column, not the constant.
      if (scan_.Next() != TTokenKind::Identifier) RaiseExpressionError(sInvalidBracketUsage, QStringLiteral("["));
      Parsed variable = Resolve(scan_.Text, false);
      scan_.Next();
      if (!scan_.Is(u']')) RaiseExpressionError(sMissingCloseBracket, QStringLiteral("]"));
      return variable;
    }
    if (scan_.Is(u'{')) return DateLiteral();
    RaiseExpressionError(sTokenNotSupported, scan_.Text);
  }

  Parsed IntegerConstant() {
    bool ok = false;
    const int32_t value = scan_.Text.toInt(&ok);
    if (!ok) RaiseExpressionError(sInvalidNumberFormat, scan_.Text);
    return Constant(Variant(value));
  }

  // The language always writes "."; the conversion reads the settings' separator.
  Parsed FloatConstant() {
    const rtl::TFormatSettings& fs = rtl::FormatSettings();
    QString text = scan_.Text;
    if (fs.DecimalSeparator != u'.') text.replace(u'.', fs.DecimalSeparator);
    double value;
    if (!rtl::TryStrToFloat(text, value, fs)) RaiseExpressionError(sInvalidNumberFormat, scan_.Text);
    return Constant(Variant(value));
  }

  // A sign where an operand is expected. The operand of a sign is read at the
  // additive level, so -A + B is 0 - (A + B).
  Parsed Signed(bool signAllowed) {
    const QString written = scan_.Text;
    if (!signAllowed) RaiseExpressionError(sIllegalUnaryToken, written);
    const TOperatorType op = scan_.Operator();
    if (op == zopAdd) return Expression(3, false);
    if (op != zopSub) RaiseExpressionError(sIllegalUnaryToken, written);
    Parsed operand = Expression(3, false);
    if (!operand) RaiseExpressionError(sMissingArgument, written);
    return MakeOperator(zopSub, Constant(Variant(uint8_t(0))), std::move(operand));
  }

  // NOT X and !X: the library function NOT over one primary, so NOT A = B is (NOT A) = B.
  Parsed Negation(QString written) {
    Parsed call = Resolve(QStringLiteral("NOT"), true);
    auto* function = dynamic_cast<TExpressionFunction*>(call.node.get());
    if (!function) RaiseExpressionError(sCannotResolveEntry, written);
    Parsed operand = Primary(false);
    if (!operand) RaiseExpressionError(sMissingArgument, written);
    function->Arguments().Add(std::move(operand.node));
    call.depth = operand.depth + 1;
    return call;
  }

  Parsed Resolve(QString name, bool functionsAllowed) {
    const QString upper = name.toUpper();
    int32_t index = -1;
    if (functionsAllowed) {
      const int32_t count = ExpressionLibraryCount();
      for (int32_t i = 0; i < count; ++i) {
        Ref<IExpressionLibrary> library = ExpressionLibrary(i);
        if (library && library->Contains(upper, index))
          return {rtl::MakeRef<TExpressionFunction>(upper, Ref<IExpressionProvider>(library.get()), index), 1};
      }
    }
    if (provider_ && provider_->Contains(upper, index)) {
      ++providerUses_;
      return {rtl::MakeRef<TExpressionVariable>(upper, provider_, index), 1};
    }
    RaiseExpressionError(sCannotResolveEntry, name);
  }

  // After a function name: an argument list in brackets, or none at all (Now, Pi).
  Parsed CallForm(Parsed call) {
    auto* function = dynamic_cast<TExpressionFunction*>(call.node.get());
    if (!function) return call;
    scan_.Next();
    if (!scan_.Is(u'(')) {
      scan_.PushBack();
      return call;
    }
    TExpressionArguments& arguments = function->Arguments();
    for (;;) {
      if (scan_.Next() == TTokenKind::End || scan_.Is(u')')) break;
      if (arguments.Count() == 0 && scan_.Is(u',')) RaiseExpressionError(sMissingArgument, function->Name());
      // The comma between arguments is optional: IIF(A B C) has three.
      if (!scan_.Is(u',')) scan_.PushBack();
      Parsed argument = Expression(0, true);
      // Only the end of the text yields nothing here; the bracket check below reports it.
      if (!argument) continue;
      call.depth = std::max(call.depth, argument.depth + 1);
      CheckDepth(call.depth);
      arguments.Add(std::move(argument.node));
    }
    if (!scan_.Is(u')')) RaiseExpressionError(sMissingCloseBracket, QStringLiteral(")"));
    return call;
  }

  // {01.02.2024}: the tokens up to "}" joined without the spaces between them,
  // so a date with a time is written as a string: {'01.02.2024 10:30'}.
  Parsed DateLiteral() {
    QString joined;
    for (;;) {
      if (scan_.Next() == TTokenKind::End) RaiseExpressionError(sMissingCloseBracket, QStringLiteral("}"));
      if (scan_.Is(u'}')) break;
      joined += scan_.Text;
    }
    rtl::TDateTime value;
    if (!rtl::TryStrToDateTime(joined, value)) RaiseExpressionError(sInvalidDateFormat, joined);
    return Constant(Variant::FromDate(value));
  }

  const QString& text_;
  TExpressionScanner scan_;
  const Ref<IExpressionProvider>& provider_;
  int providerUses_ = 0;
  int nesting_ = 0;
};

}  // namespace

QString TExpressionParser::Get_Expression() { return fExpression; }

void TExpressionParser::Set_Expression(const QString& value) {
  const QString trimmed = TrimExpression(value);
  if (trimmed == fExpression) return;
  fExpression = trimmed;
  Reset();
}

Ref<IExpressionProvider> TExpressionParser::Get_Provider() { return fProvider; }

void TExpressionParser::Set_Provider(const Ref<IExpressionProvider>& value) {
  if (value == fProvider) return;
  fProvider = value;
  if (fUsage > 0) Reset();
}

Ref<IExpressionEvaluator> TExpressionParser::Parse() {
  switch (fStatus) {
    case psEmpty: return nullptr;
    case psReady: return fElement;
    case psParse: break;
  }
  ParseRun run(fExpression, fProvider);
  Parsed root = run.Run();
  fElement = std::move(root.node);
  fUsage = run.ProviderUses();
  fStatus = psReady;
  return fElement;
}

void TExpressionParser::Reset() {
  fElement.reset();
  fUsage = 0;
  fStatus = psParse;
}

Ref<IExpressionParser> CoExpressionParser::Create() { return rtl::MakeRef<TExpressionParser>(); }

}  // namespace table
