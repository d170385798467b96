// Feeds arbitrary text to the expression parser and evaluates whatever parses,
// against a provider of a few columns of different kinds. Every outcome must
// be a value or one of our exceptions: never a crash, a hang or a leak.
#include <QString>
#include <cstddef>
#include <cstdint>

#include "rtl/exceptions.h"
#include "rtl/ref.h"
#include "rtl/variant.h"
#include "table/expression/expression.h"

namespace {

class FuzzProvider : public rtl::RefCounted, public table::IExpressionProvider {
public:
  bool Contains(const QString& name, int32_t& index) override {
    static const char* const kNames[] = {"A", "B", "S", "D", "N", "E", "BYTECOL"};
    for (int i = 0; i < 7; ++i) {
      if (name == QLatin1String(kNames[i])) {
        index = i;
        return true;
      }
    }
    return false;
  }
  rtl::Variant Evaluate(int32_t index) override {
    switch (index) {
      case 0: return rtl::Variant(int32_t(7));
      case 1: return rtl::Variant(2.5);
      case 2: return rtl::Variant(QStringLiteral("text"));
      case 3: return rtl::Variant::FromDate(45323.5);
      case 4: return rtl::Variant::Null();
      case 5: return rtl::Variant();
      default: return rtl::Variant(uint8_t(3));
    }
  }
  void Position(int64_t) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  auto parser = table::CoExpressionParser::Create();
  parser->Set_Provider(rtl::MakeRef<FuzzProvider>());
  parser->Set_Expression(text);
  try {
    auto root = parser->Parse();
    if (!root) return 0;
    root->Contains(QStringLiteral("A"));
    root->Position(1);
    root->Get_Value();
    root->Get_Value();
  } catch (const rtl::Exception&) {
    // Refusing the text, or a value the operators cannot combine, is the expected outcome.
  }
  return 0;
}
