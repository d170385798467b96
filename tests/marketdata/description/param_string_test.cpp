/*
 * Checks how a message description turns named parameters into fixed-width input text, and how
 * messages treat their observers. The string tests load one ORDER transaction, fill a parameter
 * list and compare the built text character by character: a field takes up its declared width, a
 * missing value gives blanks or the field's default, and a value that does not fit raises
 * EZynError. Value formatters then rework a field's text in the order they were registered. The
 * observer tests use table messages, where adding and removing an observer also reaches the
 * principal message, and where a callback may empty the list while it is being told.
 */
#include <gtest/gtest.h>

#include "marketdata/description/fields.h"
#include "marketdata/description/message.h"
#include "marketdata/library/zyn_error.h"
#include "support/description_builder.h"
#include "table/params.h"

using marketdata::EZynError;
using sim::FieldType;

namespace {

// Marks the fields of the repeatable block. CODE and QTY carry it side by side, so one repetition
// is 3 + 4 = 7 characters.
constexpr int kVarBlock = 8;

// ORDER: ACCOUNT(5) PRICE(6, 2 decimals) then the repeatable CODE(3) QTY(4), then NOTE(2).
std::unique_ptr<marketdata::TZarelIface> OrderIface() {
  sim::InterfaceDef d;
  // NOTE and QTY are separate variables because their defaults must be set before the field list
  // copies them.
  auto note = mdtest::Field("NOTE", FieldType::Char, 2);
  note.DefaultValue = "zz";
  auto qty = mdtest::Field("QTY", FieldType::Integer, 4, kVarBlock);
  qty.DefaultValue = "9";
  d.Transactions.push_back(mdtest::Transaction(
      "ORDER", {mdtest::Field("ACCOUNT", FieldType::Char, 5), mdtest::Field("PRICE", FieldType::Fixed, 6, 0, 2),
                mdtest::Field("CODE", FieldType::Char, 3, kVarBlock), qty, note}));
  return mdtest::Load(d, 3);
}

marketdata::TZarelMessage* Order(const marketdata::TZarelIface& Iface) { return Iface.Transactions()->GetMessage(0); }

// Adds one item per value, in order; an empty list adds no items at all.
void SetItems(table::TVyxParam* Param, std::initializer_list<rtl::Variant> Values) {
  for (const rtl::Variant& v : Values) Param->Items()->Add()->SetValue(v);
}

TEST(ParamString, WritesTheRepeatableBlockOncePerItem) {
  auto iface = OrderIface();
  table::TVyxParams params;
  params.Add(QStringLiteral("ACCOUNT"), QStringLiteral("A1"));
  params.Add(QStringLiteral("PRICE"), 12.5);
  // A nameless parameter without items stands between the others; it must neither shift the text
  // nor count as a repetition.
  SetItems(params.Add(), {});
  table::TVyxParam* code = params.Add(QStringLiteral("CODE"), rtl::Variant());
  // Three codes against two quantities: the longer list sets the number of repetitions.
  SetItems(code, {QStringLiteral("X"), QStringLiteral("YY"), QStringLiteral("ZZZ")});
  table::TVyxParam* qty = params.Add(QStringLiteral("QTY"), rtl::Variant());
  SetItems(qty, {1, 22});  // the third repetition takes the default
  // Piece by piece: "A1" padded to 5, 12.5 with two decimals as 001250, then X/0001, YY/0022 and
  // ZZZ/0009, where 9 is QTY's default, and last NOTE's default zz. Text is padded on the right
  // with blanks, numbers on the left with zeros.
  const QString text = Order(*iface)->ConstructParamString(&params, false);
  EXPECT_EQ(text, QStringLiteral("A1   001250X  0001YY 0022ZZZ0009zz"));
}

TEST(ParamString, LeavesTheBlockOutWithoutItemsAndTakesASingleValueAsOneItem) {
  auto iface = OrderIface();
  table::TVyxParams params;
  params.Add(QStringLiteral("ACCOUNT"), QStringLiteral("A1"));
  // The missing PRICE becomes six blanks, not zeros, and the block adds nothing, not even QTY's
  // default.
  EXPECT_EQ(Order(*iface)->ConstructParamString(&params, false), QStringLiteral("A1   " "      " "zz"));
  params.Add(QStringLiteral("QTY"), 5);
  // The plain value 5 opens the block once: CODE has no value and stays three blanks, QTY becomes
  // 0005.
  EXPECT_EQ(Order(*iface)->ConstructParamString(&params, false), QStringLiteral("A1   " "      " "   " "0005" "zz"));
  // A disabled parameter counts for nothing.
  params.Find(QStringLiteral("QTY"))->SetEnabled(false);
  table::TVyxParams other;
  other.Add(QStringLiteral("QTY"), 5)->SetEnabled(false);
  // The disabled QTY does not open the block, so only the 5 + 6 blanks and the default zz are
  // left.
  EXPECT_EQ(Order(*iface)->ConstructParamString(&other, false), QStringLiteral("     " "      " "zz"));
}

TEST(ParamString, DisabledFieldsTakeTheirDefaultUnlessForced) {
  auto iface = OrderIface();
  marketdata::TZarelField* note = Order(*iface)->Input()->FindField(QStringLiteral("NOTE"));
  // The flags are copied, extended and set back, so the field keeps the flags it already had.
  marketdata::TZarelFieldFlags flags = note->Flags();
  flags.Include(marketdata::mffDisabled);
  note->SetFlags(flags);
  table::TVyxParams params;
  params.Add(QStringLiteral("NOTE"), QStringLiteral("ab"));
  EXPECT_EQ(Order(*iface)->ConstructParamString(&params, false), QStringLiteral("           zz"));
  // With true as the second argument the disabled field takes the parameter's "ab" again; with
  // false its default wins even though a value was given.
  EXPECT_EQ(Order(*iface)->ConstructParamString(&params, true), QStringLiteral("           ab"));
}

// Appends its mark in place of the text's last character.
class MarkFormatter : public rtl::RefCounted, public marketdata::IValueFormatter {
public:
  // The log is borrowed and must be alive whenever FormatValue runs. Grow makes the formatter add
  // its mark twice and so break the field width.
  MarkFormatter(QChar Mark, QStringList* Log, bool Grow = false) : fMark(Mark), fLog(Log), fGrow(Grow) {}
  void FormatValue(marketdata::TZarelMessage*, marketdata::TZarelField* Field, const rtl::Variant&, int,
                   const table::TVyxParams*, QString& Text) override {
    // Logged before the change, so an entry shows the text as the previous formatter left it.
    fLog->append(Field->Name() + QLatin1Char(':') + fMark + QLatin1Char(':') + Text);
    if (Field->Name() == QLatin1String("ACCOUNT")) {
      Text.chop(1);
      Text += fMark;
      if (fGrow) Text += fMark;
    }
  }
  QChar fMark;
  QStringList* fLog;
  bool fGrow;
};

TEST(ParamString, FormattersRunInOrderAndMustKeepTheSize) {
  auto iface = OrderIface();
  QStringList log;
  Order(*iface)->ValueFormatters().push_back(rtl::Ref<marketdata::IValueFormatter>(new MarkFormatter('1', &log)));
  Order(*iface)->ValueFormatters().push_back(rtl::Ref<marketdata::IValueFormatter>(new MarkFormatter('2', &log)));
  table::TVyxParams params;
  params.Add(QStringLiteral("ACCOUNT"), QStringLiteral("A"));
  // "A" is padded to "A    "; the first formatter makes it "A   1", the second "A   2". The last
  // one registered decides the final character.
  EXPECT_EQ(Order(*iface)->ConstructParamString(&params, false), QStringLiteral("A   2      zz"));
  // An ASSERT, since the two lines below index into the log.
  ASSERT_GE(log.size(), 2);
  EXPECT_EQ(log[0], QStringLiteral("ACCOUNT:1:A    "));
  EXPECT_EQ(log[1], QStringLiteral("ACCOUNT:2:A   1"));

  // The third formatter turns "A   2" into "A   33", six characters for a field of five, and the
  // build must throw instead of shifting the fields behind it.
  Order(*iface)->ValueFormatters().push_back(rtl::Ref<marketdata::IValueFormatter>(new MarkFormatter('3', &log, true)));
  EXPECT_THROW(Order(*iface)->ConstructParamString(&params, false), EZynError);
}

TEST(ParamString, AFieldErrorEndsTheString) {
  auto iface = OrderIface();
  table::TVyxParams params;
  // Seven characters for a width of five: the value is refused, not cut.
  params.Add(QStringLiteral("ACCOUNT"), QStringLiteral("TOOLONG"));
  EXPECT_THROW(Order(*iface)->ConstructParamString(&params, false), EZynError);
}

TEST(CheckInputParams, FitsTheInputLengthAndRefusesParametersOfAReferredTable) {
  auto iface = OrderIface();
  marketdata::TZarelMessage* order = Order(*iface);
  const int length = order->Input()->Length();
  // 5 + 6 + 3 + 4 + 2 = 20, so the repeatable block counts once towards the input length.
  ASSERT_EQ(length, 20);
  // With true the text is forced to 20 characters, cut or padded. With false only an empty text is
  // filled with blanks, and "ab" keeps its two characters.
  EXPECT_EQ(order->CheckInputParams(QString(25, QLatin1Char('x')), true), QString(20, QLatin1Char('x')));
  EXPECT_EQ(order->CheckInputParams(QStringLiteral("ab"), true), QStringLiteral("ab").leftJustified(20));
  EXPECT_EQ(order->CheckInputParams(QString(), false), QString(20, QLatin1Char(' ')));
  EXPECT_EQ(order->CheckInputParams(QStringLiteral("ab"), false), QStringLiteral("ab"));
  // Once another table refers to this message, empty input still passes as blanks but a text of
  // its own is refused.
  order->SetRefererCount(1);
  EXPECT_EQ(order->CheckInputParams(QString(), false), QString(20, QLatin1Char(' ')));
  try {
    order->CheckInputParams(QStringLiteral("ab"), false);
    // Reached only when nothing was thrown; try and catch are used here because the error's
    // message and source are compared too.
    ADD_FAILURE();
  } catch (const EZynError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Other tables refer to ORDER. Input parameters not allowed"));
    EXPECT_EQ(e.Source(), QStringLiteral("TZarelMessage.CheckInputParams"));
  }
}

TEST(VisibleParamsLength, CountsVisibleParametersByAlias) {
  auto iface = OrderIface();
  table::TVyxParams params;
  params.Add(QStringLiteral("ACCOUNT"), 1);
  params.Add(QStringLiteral("X"), 1)->SetAlias(QStringLiteral("PRICE"));
  params.Add(QStringLiteral("NOTE"), 1)->SetVisible(false);
  params.Add(QStringLiteral("NOWHERE"), 1);
  // ACCOUNT gives 5 and X gives 6 through its alias PRICE. NOTE is hidden and NOWHERE matches no
  // field, so neither adds anything.
  EXPECT_EQ(Order(*iface)->VisibleParamsLength(&params), 11);
  EXPECT_EQ(Order(*iface)->VisibleParamsLength(nullptr), 0);
}

TEST(MessageObservers, AreMirroredAndAskedInOrder) {
  sim::InterfaceDef d;
  d.Tables.push_back(mdtest::Table("SECURITIES", {mdtest::Field("SECCODE", FieldType::Char, 12, 1)}));
  d.Tables.push_back(mdtest::Table("SECS2", {mdtest::Field("SECCODE", FieldType::Char, 12, 1)}));
  auto iface = mdtest::Load(d, 3);
  marketdata::TZarelMessage* secs = iface->Tables()->GetMessage(0);
  marketdata::TZarelMessage* principal = iface->Tables()->GetMessage(1);
  // The link is made before the first AppendObserver, so the additions to secs show up in
  // principal as well.
  secs->SetPrincipalMsg(principal);
  int updates = 0;
  std::vector<int> asked;
  // The first callback counts notifications; the second answers the refresh question through
  // Required, here with no.
  rtl::Ref<marketdata::IMessageObserver> first(new marketdata::TMessageObserver(
      [&](auto*, auto*, auto, auto, uint32_t) { ++updates; },
      [&](auto*, intptr_t, bool& Required) { asked.push_back(1); Required = false; }));
  // Has no update callback and answers the refresh question with a fixed yes.
  rtl::Ref<marketdata::IMessageObserver> second(new marketdata::TMessageObserver({}, true));
  secs->AppendObserver(first);
  EXPECT_EQ(principal->Observers().size(), 1u);
  secs->NotifyObservers(nullptr, marketdata::urInsert, marketdata::umAfter, 0);
  principal->NotifyObservers(nullptr, marketdata::urUpdate, marketdata::umBefore, 3);
  // One call for each of the two notifications. A count of 3 would mean that telling secs also
  // told its principal.
  EXPECT_EQ(updates, 2);
  EXPECT_FALSE(secs->ObserversRequireRefresh(7));
  secs->AppendObserver(second);
  // The first observer is asked again and says no, then the second says yes: a single yes is
  // enough.
  EXPECT_TRUE(secs->ObserversRequireRefresh(7));
  EXPECT_EQ(asked.size(), 2u);
  secs->RemoveObserver(first);
  EXPECT_EQ(principal->Observers().size(), 1u);
  EXPECT_EQ(principal->Observers()[0].get(), second.get());
  secs->Reset();
  EXPECT_TRUE(secs->Observers().empty());

  sim::InterfaceDef t;
  t.Transactions.push_back(mdtest::Transaction("ORDER", {mdtest::Field("A", FieldType::Char, 1)}));
  auto tiface = mdtest::Load(t, 3);
  // Only the transaction's message is tried here: it takes no observers and fails an assertion.
  EXPECT_THROW(tiface->Transactions()->GetMessage(0)->AppendObserver(first), rtl::EAssertionFailed);
}

// The first observer drops every observer, its own last reference included,
// while it is told: the others of that notification are still told, each
// once, and none is used after it was freed (the sanitizer build checks it).
// Counts on both sides of the few observers copied onto the stack.
TEST(MessageObservers, AllToldWhenTheFirstRemovesEveryOne) {
  sim::InterfaceDef d;
  d.Tables.push_back(mdtest::Table("SECURITIES", {mdtest::Field("SECCODE", FieldType::Char, 12, 1)}));
  auto iface = mdtest::Load(d, 3);
  marketdata::TZarelMessage* secs = iface->Tables()->GetMessage(0);
  for (const int count : {1, 4, 5, 9}) {
    std::vector<int> told;
    for (int i = 0; i < count; ++i) {
      // The index is captured by value because it changes from pass to pass. The temporary
      // reference leaves the message as the observer's owner, so Reset inside the callback really
      // frees it.
      secs->AppendObserver(rtl::Ref<marketdata::IMessageObserver>(new marketdata::TMessageObserver(
          [&, i](auto*, auto*, auto, auto, uint32_t) {
            told.push_back(i);
            if (i == 0) secs->Reset();
          },
          true)));
    }
    secs->NotifyObservers(nullptr, marketdata::urUpdate, marketdata::umAfter, 0);
    std::vector<int> expected(size_t(count), 0);
    for (int i = 0; i < count; ++i) expected[size_t(i)] = i;
    EXPECT_EQ(told, expected) << count;
    EXPECT_TRUE(secs->Observers().empty()) << count;
    // The list is empty by now, so a second notification must leave the count alone; the next
    // round also starts without observers.
    secs->NotifyObservers(nullptr, marketdata::urUpdate, marketdata::umAfter, 0);
    EXPECT_EQ(told.size(), size_t(count)) << count;
  }
}

}  // namespace
