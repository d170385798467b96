// Random fixed-point operations checked against the results of an independent
// decimal implementation, generated once by tests/tools/gen_fixed_cases.py
// into tests/data/fixed_cases.txt (see the script for the line layout).
#include "table/fixed/fixed.h"
#include "table/fixed/fixed_text.h"

#include "rtl/exceptions.h"
#include "rtl/format_settings.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include <functional>
#include <map>

using namespace table;

namespace {

// Looked up with at(), which throws on an unknown name, so a misspelled mode in the data ends the
// test instead of running with some default.
const std::map<QString, TFixedRoundingMode> kModes = {
    {"rmNone", rmNone},   {"rmCeiling", rmCeiling},   {"rmDown", rmDown},         {"rmFloor", rmFloor},
    {"rmUp", rmUp},       {"rmHalfDown", rmHalfDown}, {"rmHalfEven", rmHalfEven}, {"rmHalfUp", rmHalfUp},
};

// Both separators switch together, so they stay distinct. A name other than "comma" selects the
// point as decimal separator.
rtl::TFormatSettings SettingsNamed(const QString& name) {
  rtl::TFormatSettings s = rtl::TFormatSettings::Invariant();
  s.DecimalSeparator = name == "comma" ? u',' : u'.';
  s.ThousandSeparator = name == "comma" ? u'.' : u',';
  return s;
}

// A number takes two adjacent fields, value then scale, so a second operand starts two fields
// after the first.
TFixed FixedAt(const QStringList& f, int i) {
  return {f[i].toLongLong(), static_cast<int16_t>(f[i + 1].toInt())};
}

// The scale is part of the text: 1.5 gives "15 1" and 1.50 gives "150 2", which count as different
// results.
QString Text(TFixed v) { return QString::number(v.Value) + u' ' + QString::number(v.Scale); }

// The result of an operation in the file's words: "value scale" or "error:<kind>".
QString Outcome(const std::function<TFixed()>& op) {
  try {
    return Text(op());
  } catch (const rtl::EIntOverflow& e) {
    // One exception class stands for two outcomes here, and only the end of the message tells a
    // bad scale from an overflow.
    return e.Message().endsWith("is not a valid fixed scale") ? QStringLiteral("error:scale")
                                                               : QStringLiteral("error:overflow");
  } catch (const rtl::EMathError& e) {
    return e.Message() == "Rounding is necessary" ? QStringLiteral("error:rounding") : "error:" + e.Message();
  }
}

// The first field selects the operation and the last one holds the expected text; the fields
// between depend on the kind. For example add, 1, 2, 2, 2 computes 0.01 + 0.02 and gives "3 2". A
// kind without a branch returns a text that shows up as a mismatch.
QString Evaluate(const QStringList& f) {
  const QString& kind = f[0];
  if (kind == "add") return Outcome([&] { return FixedAt(f, 1) + FixedAt(f, 3); });
  if (kind == "mul")
    return Outcome([&] { return FixedMultiply(FixedAt(f, 1), FixedAt(f, 3), f[5].toInt(), kModes.at(f[6]), f[7] == "1"); });
  if (kind == "div") return Outcome([&] { return FixedDivide(FixedAt(f, 1), FixedAt(f, 3), f[5].toInt(), kModes.at(f[6])); });
  if (kind == "rescale")
    return Outcome([&] { return FixedAt(f, 1).Rescale(static_cast<int16_t>(f[3].toInt()), kModes.at(f[4])); });
  if (kind == "parse") {
    TFixed v;
    // Parsing reports failure by its return value, not by an exception, so it does not go through
    // Outcome.
    return TryStrToFixed(f[2], v, SettingsNamed(f[1])) ? Text(v) : QStringLiteral("error:fail");
  }
  if (kind == "format") return FixedToStrF(FixedAt(f, 2), SettingsNamed(f[1]), f[4] == "1", f[5].toInt());
  return "unknown operation " + kind;
}

}  // namespace

TEST(FixedDifferential, AgreesWithDecimalArithmeticOnRandomOperations) {
  QFile file(QStringLiteral(VYX_TEST_DATA "/fixed_cases.txt"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
  int lines = 0, mismatches = 0;
  std::map<QString, int> perKind;
  while (!file.atEnd()) {
    // Drops the newline that readLine keeps. The last line of the data needs one too, or its final
    // character would be lost.
    const QString line = QString::fromUtf8(file.readLine()).chopped(1);
    ++lines;
    const QStringList fields = line.split(u'\t');
    ASSERT_GE(fields.size(), 3) << "line " << lines;
    ++perKind[fields[0]];
    const QString actual = Evaluate(fields);
    // The counter moves only on a mismatch. Details stop after twenty, but counting goes on, so
    // the check after the loop reports the full total.
    if (actual != fields.last() && ++mismatches <= 20)
      ADD_FAILURE() << "line " << lines << ": " << line.toStdString() << "\n  got " << actual.toStdString();
  }
  EXPECT_EQ(mismatches, 0);
  // Without these minimums an empty or shortened data file would pass with no mismatches.
  EXPECT_GE(lines, 5000);
  for (const char* kind : {"add", "mul", "div", "rescale", "parse", "format"}) EXPECT_GE(perKind[kind], 500) << kind;
}
