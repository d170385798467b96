/*
 * Checks how a market description is held once it is loaded: named lists, enumeration constants,
 * field types and flags, and the fields a table treats specially. The list and enumeration tests
 * build objects directly. The tests of loaded descriptions write a sim::InterfaceDef, pass it
 * through mdtest::Load and read the result from the interface down to the messages, their Input
 * and Output lists and the fields. SupportedMarketTypes and KnownMarketTypes are global and affect
 * loading, so tests that set them leave them empty. Refusals go through CatchZyn, which returns
 * the exception so that its text and its source can both be compared.
 */
#include <gtest/gtest.h>

#include "marketdata/description/enum_types.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/market_types.h"
#include "marketdata/description/message.h"
#include "marketdata/library/zyn_error.h"
#include "rtl/exceptions.h"
#include "support/description_builder.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "vyx_test.h"

namespace metadata_test {

using namespace marketdata;
using mdtest::Field;
using sim::FieldType;

namespace {

// A named object of the tests.
class TNamed : public TZarelObject {
public:
  explicit TNamed(const QString& Name) { Rename(Name); }
};

// The name turns up in refusal texts, as in "to OWNER collection" and "OWNER.B".
class TOwner : public TZarelObject {
public:
  TOwner() { Rename(QStringLiteral("OWNER")); }
};

// Runs the call and returns a copy of the exception, which stays usable after the handler ends. If
// nothing is thrown the failure is recorded and an empty exception is returned, so the test goes
// on and its comparisons fail as well. Exceptions of other types pass through.
template <class F>
EZynError CatchZyn(F&& Call) {
  try {
    Call();
  } catch (const EZynError& e) {
    return e;
  }
  ADD_FAILURE() << "no EZynError";
  return EZynError(QString(), QString());
}

}  // namespace

TEST(ZarelList, FindsByNameOrNonEmptyAliasFoldingOnlyAsciiLetters) {
  TOwner owner;
  TZarelList list(&owner);
  list.Add(std::make_unique<TNamed>(QStringLiteral("SECURITIES")));
  auto* second = list.Add(std::make_unique<TNamed>(QString::fromUtf8("Сделки")));
  second->SetAlias(QStringLiteral("Deals"));
  // The start value 5 is neither answer, so the checks prove that Find writes the index in both
  // outcomes: 0 for the first object and -1 when nothing matches.
  int index = 5;
  EXPECT_TRUE(list.Find(QStringLiteral("securities"), index));
  EXPECT_EQ(index, 0);
  EXPECT_EQ(list.Find(QStringLiteral("DEALS")), second);
  EXPECT_EQ(list.Find(QString::fromUtf8("Сделки")), second);
  EXPECT_EQ(list.Find(QString::fromUtf8("СДЕЛКИ")), nullptr);  // Cyrillic is not folded
  EXPECT_FALSE(list.Find(QString(), index));                     // an empty alias matches nothing
  EXPECT_EQ(index, -1);
}

TEST(ZarelList, RefusesDuplicatesAndDuplicateRenames) {
  TOwner owner;
  TZarelList list(&owner);
  auto* a = list.Add(std::make_unique<TNamed>(QStringLiteral("A")));
  a->SetAlias(QStringLiteral("ALIAS"));
  auto* b = list.Add(std::make_unique<TNamed>(QStringLiteral("B")));
  // Add compares the new name with aliases too, ignoring case: "alias" meets the alias of A.
  const EZynError add = CatchZyn([&] { list.Add(std::make_unique<TNamed>(QStringLiteral("alias"))); });
  EXPECT_EQ(add.Message(), QStringLiteral("Attempt to add duplicate object named 'alias' to OWNER collection"));
  EXPECT_EQ(add.Source(), QStringLiteral("TZarelList.Add"));
  // CheckRename only tests the new name. B keeps its name, which the checks below rely on.
  const EZynError rename = CatchZyn([&] { list.CheckRename(b, QStringLiteral("a")); });
  EXPECT_EQ(rename.Message(), QStringLiteral("Cannot rename object OWNER.B to a: duplicate name"));
  EXPECT_EQ(rename.Source(), QStringLiteral("TZarelList.CheckRename"));
  EXPECT_NO_THROW(list.CheckRename(b, QStringLiteral("ALIAS")));  // aliases do not count
  EXPECT_NO_THROW(list.CheckRename(b, QStringLiteral("b")));      // its own name
}

TEST(ZarelObject, CaptionWriterSplitsAtTheFirstNul) {
  TNamed o(QStringLiteral("PRICE"));
  // One string carries both texts: what stands before the zero character becomes the caption, the
  // rest the description.
  o.SetCaption(QStringLiteral("Price") + QChar(0) + QStringLiteral("Order price"));
  EXPECT_EQ(o.Caption(), QStringLiteral("Price"));
  EXPECT_EQ(o.Description(), QStringLiteral("Order price"));
  // Setting the same caption again without a description keeps the one already there. A different
  // caption, as below, drops it, because it described the old one.
  o.SetCaption(QStringLiteral("Price"));
  EXPECT_EQ(o.Description(), QStringLiteral("Order price"));
  o.SetCaption(QStringLiteral("Other"));
  EXPECT_EQ(o.Description(), QString());
  o.SetCaption(QString());
  // With no caption left the display name falls back to the object's name.
  EXPECT_EQ(o.DisplayName(), QStringLiteral("PRICE"));
}

TEST(EnumType, ParsesConstantTexts) {
  TZarelEnumType type;
  type.SetSize(1);
  // A constant is written as identifier, equals sign and description, with a caption and an index
  // optionally following after zero characters. Without them the caption repeats the description
  // and the index is -1.
  type.AddConstText(QStringLiteral("B=Buy"));
  EXPECT_FALSE(type.Indexed());
  EXPECT_FALSE(type.HasCaptions());
  // One constant with a caption and an index is enough to turn HasCaptions and Indexed on for the
  // whole type, although B has neither.
  type.AddConstText(QStringLiteral("S=Sell order") + QChar(0) + QStringLiteral("Sell") + QChar(0) + QStringLiteral("2"));
  type.AddConstText(QStringLiteral(" =Blank"));
  const TZarelEnumConst* b = type.GetConst(0);
  EXPECT_EQ(b->Id(), QStringLiteral("B"));
  EXPECT_EQ(b->Description(), QStringLiteral("Buy"));
  EXPECT_EQ(b->Caption(), QStringLiteral("Buy"));
  EXPECT_EQ(b->Index(), -1);
  const TZarelEnumConst* s = type.GetConst(1);
  EXPECT_EQ(s->Description(), QStringLiteral("Sell order"));
  EXPECT_EQ(s->Caption(), QStringLiteral("Sell"));
  EXPECT_EQ(s->Index(), 2);
  EXPECT_TRUE(type.Indexed());
  EXPECT_TRUE(type.HasCaptions());
  // "Sell order" has ten characters, the longest of the three descriptions.
  EXPECT_EQ(type.MaxDescriptionLength(), 10);
  // With size 1 a blank is a real identifier and must not be trimmed away. An empty search text
  // finds it as well.
  EXPECT_EQ(type.GetConst(2)->Id(), QStringLiteral(" "));
  EXPECT_EQ(type.Find(QString()), type.GetConst(2));
  EXPECT_EQ(type.Find(QStringLiteral("s")), nullptr);  // identifiers are case-sensitive
}

TEST(EnumType, IdentifierIsTrimmedOfBlanksAndControls) {
  TZarelEnumType type;
  type.SetSize(4);
  // With size 4 the tab in front and the blank behind are cut, which leaves "SU". The index part
  // "x" is not a number, so the index stays -1.
  type.AddConstText(QStringLiteral("\tSU =Rouble") + QChar(0) + QStringLiteral("Rub") + QChar(0) + QStringLiteral("x"));
  EXPECT_EQ(type.GetConst(0)->Id(), QStringLiteral("SU"));
  EXPECT_EQ(type.GetConst(0)->Caption(), QStringLiteral("Rub"));
  EXPECT_EQ(type.GetConst(0)->Index(), -1);
}

TEST(EnumType, SimpleAndStoreNames) {
  struct Case { const char* name; const char* simple; const char* vyx; };
  // A leading T is dropped only when a capital follows: TBuySell and TZ lose it, while Tb and a
  // lone T do not. The store name is ENUM_ and the simple name in capitals.
  const Case cases[] = {
      {"TBuySell", "BuySell", "ENUM_BUYSELL"}, {"Tb", "Tb", "ENUM_TB"}, {"T", "T", "ENUM_T"},
      {"status", "status", "ENUM_STATUS"},    {"TZ", "Z", "ENUM_Z"},
  };
  for (const auto& c : cases) {
    TZarelEnumType type;
    type.Rename(QString::fromLatin1(c.name));
    EXPECT_EQ(type.SimpleName(), QString::fromLatin1(c.simple)) << c.name;
    EXPECT_EQ(type.VyxName(), QString::fromLatin1(c.vyx)) << c.name;
  }
}

TEST(FieldType, DataTypeAtEachSizeBoundary) {
  using namespace table;
  struct Case { THBFieldType type; int size; int decimals; TVyxDataType expect; };
  // Neighbouring rows sit on both sides of a limit, such as 4 and 5 or 9 and 10 digits for
  // integers. For ftFixed both numbers count: 16 with 2 decimals leaves 14 digits before the point
  // and is currency, while 17 with 2 leaves 15 and is fixed. Five decimals are too many for
  // currency at any size tried here. Bit strings take the smallest of 8, 16, 32 or 64 bits that
  // holds them, and an unknown type becomes a string.
  const Case cases[] = {
      {ftChar, 1, 0, dtChar},         {ftChar, 32, 0, dtChar},         {ftChar, 33, 0, dtAnsiString},
      {ftInteger, 4, 0, dtSmall},     {ftInteger, 5, 0, dtInteger},    {ftInteger, 9, 0, dtInteger},
      {ftInteger, 10, 0, dtInt64},    {ftFixed, 16, 2, dtCurrency},    {ftFixed, 17, 2, dtFixed},
      {ftFixed, 18, 4, dtCurrency},   {ftFixed, 19, 4, dtFixed},       {ftFixed, 9, 5, dtFixed},
      {ftFixed, 10, 0, dtCurrency},   {ftFixed, 15, 0, dtFixed},       {ftFloat, 20, 0, dtDouble},
      {ftDate, 8, 0, dtDate},         {ftTime, 6, 0, dtTime},          {ftFloatPoint, 12, 0, dtFixed},
      {ftBitStr, 8, 0, dtByte},       {ftBitStr, 9, 0, dtWord},        {ftBitStr, 16, 0, dtWord},
      {ftBitStr, 17, 0, dtCardinal},  {ftBitStr, 32, 0, dtCardinal},   {ftBitStr, 33, 0, dtUInt64},
      {ftBoolean, 1, 0, dtBoolean},   {ftDateTime, 14, 0, dtDateTime}, {THBFieldType(42), 5, 0, dtAnsiString},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FieldTypeToDataType(c.type, c.size, c.decimals), c.expect) << int(c.type) << " " << c.size;
}

TEST(Field, PrecisionVisibilityAndTypeOverride) {
  TZarelField fixed(false);
  sim::InterfaceDef d;
  d.Name = "M";
  d.Tables.push_back(mdtest::Table("T", {Field("P", FieldType::Fixed, 9, 0, 3), Field("F", FieldType::Float, 20),
                                         Field("C", FieldType::Char, 1)}));
  auto iface = mdtest::Load(d, 3);
  TZarelFields* out = iface->Tables()->GetMessage(0)->Output();
  TZarelField* p = out->GetField(0);
  EXPECT_EQ(p->Precision(), 3);
  // A configured precision takes the place of the described 3, and -1 withdraws it again.
  p->SetConfiguredPrecision(1);
  EXPECT_EQ(p->Precision(), 1);
  p->SetConfiguredPrecision(-1);
  // An overriding type changes the precision as well: as dtFixed the field reports -1, the same as
  // the float field F, and no longer its described 3.
  p->SetTypeOverride(table::dtFixed);
  EXPECT_EQ(p->Precision(), -1);
  EXPECT_EQ(p->VyxDataType(), table::dtFixed);
  EXPECT_EQ(out->GetField(1)->Precision(), -1);
  EXPECT_EQ(out->GetField(2)->Precision(), 0);
  EXPECT_TRUE(out->GetField(2)->Options().Contains(mfoSingleChar));
  EXPECT_EQ(p->Visibility(), table::viRegular);
  // Writing back the same flags must be accepted even for an output field, since nothing changes.
  p->SetFlags(TZarelFieldFlags::FromBits(p->Flags().ToBits()));
  EXPECT_EQ(fixed.Visibility(), table::viRegular);
}

TEST(Field, OnlyDisabledOfAnInputFieldMayChange) {
  sim::InterfaceDef d;
  d.Name = "M";
  d.Tables.push_back(mdtest::Table("T", {Field("OUT", FieldType::Char, 4)}, 1, {Field("IN", FieldType::Char, 4)}));
  auto iface = mdtest::Load(d, 3);
  TZarelMessage* t = iface->Tables()->GetMessage(0);
  TZarelField* in = t->Input()->GetField(0);
  TZarelField* out = t->Output()->GetField(0);
  // Flags are read, changed and written back as a set, and SetFlags judges the difference from the
  // current ones. On an input field only mffDisabled may differ.
  TZarelFieldFlags flags = in->Flags();
  flags.Include(mffDisabled);
  in->SetFlags(flags);
  EXPECT_TRUE(in->Flags().Contains(mffDisabled));
  flags = out->Flags();
  flags.Include(mffDisabled);
  const EZynError e = CatchZyn([&] { out->SetFlags(flags); });
  EXPECT_EQ(e.Message(), QStringLiteral("Unable to modify T.OUT field flags"));
  EXPECT_EQ(e.Source(), QStringLiteral("TZarelField.SetFlags"));
  // The flags are read from the input field again, because the variable still holds those of the
  // output field. That way mffNoCase is the only difference and the sole reason for the refusal.
  flags = in->Flags();
  flags.Include(mffNoCase);
  EXPECT_THROW(in->SetFlags(flags), EZynError);
}

TEST(Field, KeysJoinTheOutputListExceptInOrderBooks) {
  sim::InterfaceDef d;
  d.Name = "M";
  d.Tables.push_back(mdtest::Table("T", {Field("A", FieldType::Char, 4), Field("B", FieldType::Char, 4, 1)}, 1,
                                   {Field("P", FieldType::Char, 4, 1)}));
  // The last argument, 4 here against 1 for T, is what makes this table an order book.
  d.Tables.push_back(mdtest::Table("BOOK", {Field("A", FieldType::Char, 4, 1)}, 4));
  auto iface = mdtest::Load(d, 3);
  TZarelMessage* t = iface->Tables()->GetMessage(0);
  ASSERT_EQ(t->Output()->KeyFields().size(), 2u);
  EXPECT_EQ(t->Output()->KeyFields()[0]->Name(), QStringLiteral("P"));  // input keys join, in order
  EXPECT_EQ(t->Output()->KeyFields()[1]->Name(), QStringLiteral("B"));
  EXPECT_TRUE(t->Output()->Flags().Contains(mlfKey));
  // The list keeps mlfKey until its last key is gone. P lives in the input list, yet taking its
  // key away has to reach the output list too.
  t->Output()->GetField(1)->SetKey(false);
  t->Input()->GetField(0)->SetKey(false);
  EXPECT_FALSE(t->Output()->Flags().Contains(mlfKey));
  TZarelMessage* book = iface->Tables()->GetMessage(1);
  EXPECT_TRUE(book->Flags().Contains(mmfOrderBook));
  // The field was described as a key, but in an order book that mark is dropped from the list and
  // from the field itself.
  EXPECT_TRUE(book->Output()->KeyFields().empty());
  EXPECT_FALSE(book->Output()->GetField(0)->Flags().Contains(mffKey));
}

TEST(Fields, SpecialFields) {
  sim::InterfaceDef d;
  d.Name = "M";
  d.Tables.push_back(mdtest::Table(
      "SECURITIES", {Field("NAME", FieldType::Char, 10), Field("SECBOARD", FieldType::Char, 4, 1),
                     Field("SECCODE", FieldType::Char, 12, 1 | 2), Field("decimals", FieldType::Integer, 2),
                     Field("LOTDIVIDER", FieldType::Integer, 4), Field("MINSTEP", FieldType::Fixed, 9, 0, 4),
                     Field("MARKETCODE", FieldType::Char, 4), Field("MARKETID", FieldType::Char, 4),
                     Field("FOSECTYPEID", FieldType::Char, 1), Field("LAST", FieldType::Fixed, 9, 0, 2)}));
  d.Tables.push_back(mdtest::Table("T2", {Field("SECCODE", FieldType::Char, 12, 2), Field("X", FieldType::Char, 1)},
                                   1, {Field("BOARDID", FieldType::Char, 4), Field("SECBOARD", FieldType::Char, 4)}));
  d.Tables.push_back(mdtest::Table("T3", {Field("X", FieldType::Char, 1)}, 1,
                                   {Field("SECBOARD", FieldType::Char, 4), Field("SECCODE", FieldType::Char, 12, 2),
                                    Field("BOARDID", FieldType::Char, 4)}));
  // Loading works out PreParseIndex from the supported markets, and with futures among them it
  // would cover the whole row, so the set is emptied first.
  SupportedMarketTypes = {};
  auto iface = mdtest::Load(d, 3);
  TZarelMessage* secs = iface->Tables()->GetMessage(0);
  TZarelFields* out = secs->Output();
  EXPECT_EQ(out->SecBoard()->Name(), QStringLiteral("SECBOARD"));
  EXPECT_EQ(out->SecCode()->Name(), QStringLiteral("SECCODE"));
  // The field is described in small letters: special names are matched ignoring case but keep
  // their own spelling.
  EXPECT_EQ(out->Decimals()->Name(), QStringLiteral("decimals"));
  EXPECT_TRUE(out->Decimals()->Flags().Contains(mffDecimals));
  EXPECT_TRUE(out->LotDivider()->Flags().Contains(mffLotDivider));
  EXPECT_TRUE(out->MinStep()->Flags().Contains(mffMinStep));
  // MARKETID wins although MARKETCODE comes first. The check below makes sure the loser does not
  // carry the flag.
  EXPECT_EQ(out->MarketIdField()->Name(), QStringLiteral("MARKETID"));
  EXPECT_FALSE(out->GetField(6)->Flags().Contains(mffMarketId));
  EXPECT_EQ(out->FoSecType()->Name(), QStringLiteral("FOSECTYPEID"));
  EXPECT_EQ(out->SecsRefFields(), QStringLiteral("SECBOARD,SECCODE"));
  // The comparison is exact, so a flag too many fails as well. The security type field is found
  // above but sets no flag of its own in the list.
  EXPECT_EQ(out->Flags().ToBits(), (1u << mlfKey) | (1u << mlfDecimals) | (1u << mlfLotDivider) |
                                       (1u << mlfMinStep) | (1u << mlfSecBoard) | (1u << mlfSecCode) |
                                       (1u << mlfMarketId));
  EXPECT_TRUE(secs->Flags().Contains(mmfSecSensitive));
  EXPECT_FALSE(secs->Flags().Contains(mmfSecWithoutBoard));
  // FOSECTYPEID stands after MARKETID at index 8 and does not push the index on.
  EXPECT_EQ(secs->PreParseIndex(), 7);  // MARKETID, the last placing field
  // MINSTEP is the sixth field, so its offset is the sum of the five sizes before it, 32. The
  // length goes on through LAST and comes to 59.
  EXPECT_EQ(out->GetField(5)->Offset(), 10 + 4 + 12 + 2 + 4);
  EXPECT_EQ(out->Length(), 10 + 4 + 12 + 2 + 4 + 9 + 4 + 4 + 1 + 9);

  // Output list with a code and no board before it; input list with a code.
  TZarelMessage* t2 = iface->Tables()->GetMessage(1);
  EXPECT_EQ(t2->Output()->SecBoard(), nullptr);
  EXPECT_TRUE(t2->Flags().Contains(mmfSecWithoutBoard));
  EXPECT_FALSE(t2->Flags().Contains(mmfSecSensitive));
  // T2 and T3 both have BOARDID and SECBOARD in their input lists, and the presence of a security
  // code decides between them. T3 has a code, so there SECBOARD is the board and BOARDID stays
  // unmarked.
  EXPECT_EQ(t2->Input()->SecBoard()->Name(), QStringLiteral("BOARDID"));  // no code: BOARDID
  EXPECT_EQ(t2->PreParseIndex(), 0);
  TZarelMessage* t3 = iface->Tables()->GetMessage(2);
  EXPECT_EQ(t3->Input()->SecBoard()->Name(), QStringLiteral("SECBOARD"));
  EXPECT_FALSE(t3->Input()->GetField(2)->Flags().Contains(mffSecBoard));
  // The special fields of T3 are all in its input list, and only the output row counts for this
  // index.
  EXPECT_EQ(t3->PreParseIndex(), -1);
}

TEST(Fields, PreParseIndexCoversTheWholeRowWhenFuturesAreSupported) {
  sim::InterfaceDef d;
  d.Name = "M";
  d.Tables.push_back(mdtest::Table("T", {Field("K", FieldType::Char, 4, 1), Field("A", FieldType::Char, 4),
                                         Field("B", FieldType::Char, 4)}));
  d.Tables.push_back(mdtest::Table("U", {Field("A", FieldType::Char, 4)}));
  // The set is in place only while loading and is emptied before the index is read, so the value
  // must have been fixed at load time.
  SupportedMarketTypes = {table::mktFO};
  auto iface = mdtest::Load(d, 3);
  SupportedMarketTypes = {};
  // Index 2 is the last of three fields, although only K at index 0 is a key. U has no key and
  // gets -1 even with futures supported.
  EXPECT_EQ(iface->Tables()->GetMessage(0)->PreParseIndex(), 2);
  EXPECT_EQ(iface->Tables()->GetMessage(1)->PreParseIndex(), -1);
}

TEST(Fields, SharpFieldMayNotBeSpecial) {
  sim::InterfaceDef d;
  d.Name = "M";
  // The flag value 128 marks the field as sharp, and its name alone would make it the decimals
  // field. The two together are refused while loading.
  d.Tables.push_back(mdtest::Table("T", {Field("DECIMALS", FieldType::Integer, 2, 128)}));
  const EZynError e = CatchZyn([&] { mdtest::Load(d, 3); });
  EXPECT_EQ(e.Message(), QStringLiteral("Field T.DECIMALS marked with mffSharp flag can't have other flags"));
  EXPECT_EQ(e.Source(), QStringLiteral("InitSpecialFields"));
  // The same definition under an ordinary name loads, so it was the clash that was refused and not
  // the sharp flag itself.
  d.Tables[0].Output[0].Name = "PRICE";
  auto iface = mdtest::Load(d, 3);
  EXPECT_TRUE(iface->Tables()->GetMessage(0)->Output()->Flags().Contains(mlfSharp));
  EXPECT_TRUE(iface->Tables()->GetMessage(0)->Output()->GetField(0)->Flags().Contains(mffSharp));
}

TEST(MarketTypes, EditionStartUpValues) {
  SetEditionMarketTypes(QStringLiteral("IFC_TradeXX"));
  EXPECT_EQ(SupportedMarketTypes, table::TVyxMarketTypes{table::mktEquities});
  EXPECT_EQ(SupportedMarketCount(), 1);
  // The edition name is compared with regard to case: IFC_TradeR is the clearing edition, while
  // IFC_Trader, which differs only in its last letter, gets equities.
  SetEditionMarketTypes(QStringLiteral("IFC_TradeR"));
  EXPECT_EQ(SupportedMarketTypes, table::TVyxMarketTypes{table::mktClearing});
  SetEditionMarketTypes(QStringLiteral("IFC_Trader"));
  EXPECT_EQ(SupportedMarketTypes, table::TVyxMarketTypes{table::mktEquities});
  // Known types are wider than supported ones: clearing is known here although this edition
  // supports equities only.
  EXPECT_EQ(KnownMarketTypes, (table::TVyxMarketTypes{table::mktEquities, table::mktClearing}));
  SupportedMarketTypes = {};
  KnownMarketTypes = {};
  EXPECT_EQ(SupportedMarketCount(), 0);
}

TEST(Field, CreateCopyTakesTheDescriptionButNotTheConfigurationLinks) {
  sim::InterfaceDef d;
  d.Name = "M";
  sim::EnumDef e;
  e.Name = "TYesNo";
  e.Consts = {{"Y", "Yes", ""}};
  d.Enums.push_back(e);
  auto flag = Field("FLAG", FieldType::Char, 1, 1, 0, "TYesNo");
  flag.Caption = "Flag";
  d.Tables.push_back(mdtest::Table("T", {Field("A", FieldType::Char, 4), flag}));
  auto iface = mdtest::Load(d, 3);
  TZarelField* source = iface->Tables()->GetMessage(0)->Output()->GetField(1);
  source->SetAlias(QStringLiteral("F"));
  // An empty name keeps the name of the source, and any other replaces it, as with FLAG2 below.
  // The offset 4 is copied from the source, where FLAG follows the four characters of A.
  auto copy = TZarelField::CreateCopy(*source, QString());
  EXPECT_EQ(copy->Name(), QStringLiteral("FLAG"));
  EXPECT_EQ(copy->Alias(), QStringLiteral("F"));
  EXPECT_EQ(copy->Caption(), QStringLiteral("Flag"));
  EXPECT_EQ(copy->Offset(), 4);
  EXPECT_EQ(copy->Size(), 1);
  // Both fields point at the same enumeration object, which is shared and not duplicated. The copy
  // belongs to no list, so it has no owner.
  EXPECT_EQ(copy->Enumeration(), source->Enumeration());
  EXPECT_EQ(copy->Flags(), source->Flags());
  EXPECT_EQ(copy->Owner(), nullptr);
  EXPECT_EQ(TZarelField::CreateCopy(*source, QStringLiteral("FLAG2"))->Name(), QStringLiteral("FLAG2"));
  TZarelField unnamed(false);
  // With neither caption nor name the display name falls back to the class name.
  EXPECT_EQ(unnamed.DisplayName(), QStringLiteral("TZarelField"));
}

TEST(Fields, OrderMethodsComeFromTheInMemoryTable) {
  sim::InterfaceDef d;
  d.Name = "M";
  d.Tables.push_back(mdtest::Table("BOARDS", {Field("BOARDID", FieldType::Char, 4)}));
  auto iface = mdtest::Load(d, 3);
  TZarelMessage* boards = iface->Tables()->GetMessage(0);
  EXPECT_EQ(boards->Output()->OrderMethods(0), nullptr);  // no in-memory table yet
  table::VyxPtr<table::TVyxTable> vyx(new table::TVyxTable(QStringLiteral("BOARDS")));
  // The first column has no number and later ones count from two, so index 2 looks for
  // ORDERMETHODS3. The second column is left out on purpose: its index gives null without hiding
  // the third.
  table::TVyxColumn* first = vyx->Columns()->Add(QStringLiteral("ORDERMETHODS"), table::dtInteger);
  table::TVyxColumn* third = vyx->Columns()->Add(QStringLiteral("ORDERMETHODS3"), table::dtInteger);
  boards->SetVyxTable(vyx.get());
  EXPECT_EQ(boards->Output()->OrderMethods(0), first);
  EXPECT_EQ(boards->Output()->OrderMethods(1), nullptr);
  EXPECT_EQ(boards->Output()->OrderMethods(2), third);
  // Only indexes 0 to 2 are valid, and 3 is an assertion failure, unlike a missing column, which
  // gives null.
  EXPECT_THROW(boards->Output()->OrderMethods(3), rtl::EAssertionFailed);
  // The table is declared after the interface and is therefore released before it, so the message
  // is reset while the table still exists.
  boards->Reset();
}

}  // namespace metadata_test
