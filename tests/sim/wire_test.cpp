// The library's byte formats: the interface description in both structure
// versions, field value texts, and parameter strings with a variable block.
#include "wire/bytes.h"
#include "wire/data_block.h"
#include "wire/interface_writer.h"
#include "wire/param_string.h"
#include "wire/value_text.h"
#include "wire_reader.h"

#include <gtest/gtest.h>

namespace {

using namespace sim;

std::string I32(int32_t V) {
  std::string s;
  AppendInt32(s, V);
  return s;
}
// A string as the formats carry it: its length as a 32-bit integer, then its bytes without a
// terminator.
std::string Str(const std::string& S) { return I32(int32_t(S.size())) + S; }
// Lets a failed comparison print bytes as digits. The loop variable is unsigned so that a byte
// above 127 is not sign-extended and gives exactly two digits.
std::string Hex(const std::string& S) {
  std::string out;
  char buf[4];
  for (const unsigned char c : S) {
    std::snprintf(buf, sizeof buf, "%02X", c);
    out += buf;
  }
  return out;
}
// Reads digits in pairs and skips blanks and commas between them, so a group must hold an even
// number of digits. "05000000 5052494345" gives nine bytes: the length 5 and the text PRICE.
std::string Unhex(const char* H) {
  std::string out;
  for (const char* p = H; *p;) {
    if (*p == ' ' || *p == ',') {
      ++p;
      continue;
    }
    out += char(std::stoi(std::string(p, 2), nullptr, 16));
    p += 2;
  }
  return out;
}

FieldDef Field(const char* Name, FieldType Type, int32_t Size, int32_t Decimals = 0, int32_t Flags = 0,
               const char* Caption = "", const char* Enum = "", const char* Default = "") {
  FieldDef f;
  f.Name = Name;
  f.Caption = Caption;
  f.Type = Type;
  f.Size = Size;
  f.Decimals = Decimals;
  f.Flags = Flags;
  f.EnumName = Enum;
  f.DefaultValue = Default;
  return f;
}

// The smallest description that covers an enum, a key field, an input default and a field tied to
// an enum. It has no transactions, so its encoding ends in a zero count. PRICE must stay the first
// output of the second table, because the decimals test changes it by index.
InterfaceDef TwoTables() {
  InterfaceDef i;
  i.Name = "SIM";
  i.Caption = "Sim";
  EnumDef e;
  e.Name = "TBuySell";
  e.Size = 1;
  e.Kind = 2;
  e.Consts = {{"B", "Buy", ""}, {"S", "Sell order", "Sell"}};
  i.Enums.push_back(e);
  MessageDef boards;
  boards.Name = "BOARDS";
  boards.Caption = "Boards";
  boards.TableFlags = kTableUpdateable;
  boards.Output = {Field("BOARDID", FieldType::Char, 4, 0, kFieldKey, "Board")};
  MessageDef orders;
  orders.Name = "ORDERS";
  orders.Caption = "Orders";
  orders.TableFlags = kTableUpdateable;
  orders.Input = {Field("SECBOARD", FieldType::Char, 4, 0, 0, "", "", "SMST")};
  orders.Output = {Field("PRICE", FieldType::Fixed, 9, 2, 0, "Price"),
                   Field("BUYSELL", FieldType::Char, 1, 0, 0, "", "TBuySell")};
  i.Tables = {boards, orders};
  return i;
}

// The field "PRICE" of the worked example, in each version.
const char* kPriceV3 =
    "05000000 5052494345 05000000 5072696365 00000000 09000000 02000000 02000000 00000000 00000000";
// Shorter than the version 3 form by two integers: the empty description's length after the
// caption and the decimals between type and flags.
const char* kPriceV1 = "05000000 5052494345 05000000 5072696365 09000000 02000000 00000000 00000000";

// The expected bytes are put together by hand in wire order. After a table's three texts come its
// system index, its flags and the number of input fields, and the output count follows the inputs.
TEST(InterfaceWriter, TwoTablesInVersionThree) {
  const std::string expect =
      Str("SIM") + Str("Sim") + Str("") + I32(1) +                                   //
      Str("TBuySell") + Str("") + Str("") + I32(1) + I32(2) + I32(2) +              //
      Str("B") + Str("Buy") + Str("") + Str("S") + Str("Sell order") + Str("Sell") +  //
      I32(2) +                                                                      //
      Str("BOARDS") + Str("Boards") + Str("") + I32(0) + I32(1) + I32(0) + I32(1) +  //
      Str("BOARDID") + Str("Board") + Str("") + I32(4) + I32(0) + I32(0) + I32(1) + Str("") +
      Str("ORDERS") + Str("Orders") + Str("") + I32(0) + I32(1) + I32(1) +  //
      Str("SECBOARD") + Str("") + Str("") + I32(4) + I32(0) + I32(0) + I32(0) + Str("") + Str("SMST") + I32(2) +
      Unhex(kPriceV3) +  //
      Str("BUYSELL") + Str("") + Str("") + I32(1) + I32(0) + I32(0) + I32(0) + Str("TBuySell") +  //
      I32(0);
  EXPECT_EQ(Hex(EncodeInterface(TwoTables(), 3)), Hex(expect));
}

// Differs from version 3 in that caption and description share one string, a table has no system
// index and a field has no decimals. An enum constant is a single text, and the one for S needs
// the explicit length 17: 2 for "S=", 10 for "Sell order", 1 for the null and 4 for "Sell".
// Without it the string would end at the null.
TEST(InterfaceWriter, TwoTablesInVersionOne) {
  const std::string expect =
      Str("SIM") + Str("Sim") + I32(1) +                                  //
      Str("TBuySell") + Str("") + I32(1) + I32(2) + I32(2) +              //
      Str("B=Buy") + Str(std::string("S=Sell order\0Sell", 17)) +        //
      I32(2) +                                                            //
      Str("BOARDS") + Str("Boards") + I32(1) + I32(0) + I32(1) +          //
      Str("BOARDID") + Str("Board") + I32(4) + I32(0) + I32(1) + Str("") +  //
      Str("ORDERS") + Str("Orders") + I32(1) + I32(1) +                   //
      Str("SECBOARD") + Str("") + I32(4) + I32(0) + I32(0) + Str("") + Str("SMST") + I32(2) + Unhex(kPriceV1) +
      Str("BUYSELL") + Str("") + I32(1) + I32(0) + I32(0) + Str("TBuySell") +  //
      I32(0);
  EXPECT_EQ(Hex(EncodeInterface(TwoTables(), 1)), Hex(expect));
}

// Encodes PRICE with each number of decimals and reads it back with the tests' own reader,
// checking both the raw flag bits and the decimals derived from them.
TEST(InterfaceWriter, VersionOneCarriesFixedDecimalsInFlagBits) {
  struct Case {
    int32_t decimals;
    int32_t flags;
  };
  for (const Case c : {Case{1, 16}, Case{2, 0}, Case{3, 32}, Case{4, 48}}) {
    InterfaceDef i = TwoTables();
    i.Tables[1].Output[0].Decimals = c.decimals;
    const auto read = simtest::ReadIface(EncodeInterface(i, 1), 1);
    EXPECT_EQ(read.Table("ORDERS").Out[0].Flags, c.flags) << c.decimals;
    EXPECT_EQ(read.Table("ORDERS").Out[0].Decimals, c.decimals);
  }
  // Two flag bits distinguish four values, which 1 to 4 use up, so version 1 must refuse 5;
  // version 3 sends the decimals as an integer of their own and takes it.
  InterfaceDef five = TwoTables();
  five.Tables[1].Output[0].Decimals = 5;
  EXPECT_THROW(EncodeInterface(five, 1), WireError);
  EXPECT_NO_THROW(EncodeInterface(five, 3));
}

// Numbers are filled with zeros on the left to the field's size, with a minus sign using one of
// the places; character fields are filled with blanks on the right, and a missing value is all
// blanks.
TEST(ValueText, EncodesEachFieldType) {
  struct Case {
    FieldDef field;
    Cell value;
    int rowDecimals;
    const char* expect;
  };
  // Fixed drops the point and scales by the field's own decimals, so 12.5 becomes 1250 and 12.345
  // rounds to 1235. Float scales by the row's decimals instead: 1.5 gives 150 with two, and 7
  // stays 7 with none. FloatPoint keeps its point in the text.
  const Case cases[] = {
      {Field("I", FieldType::Integer, 5), "-7", 0, "-0007"},
      {Field("I", FieldType::Integer, 12), "123", 0, "000000000123"},
      {Field("X", FieldType::Fixed, 8, 2), "12.5", 0, "00001250"},
      {Field("X", FieldType::Fixed, 8, 2), "-12.5", 0, "-0001250"},
      {Field("X", FieldType::Fixed, 8, 2), "12.345", 0, "00001235"},
      {Field("X", FieldType::Fixed, 10, 2), "123.45", 0, "0000012345"},
      {Field("F", FieldType::Float, 9), "1.5", 2, "000000150"},
      {Field("F", FieldType::Float, 9), "101", 2, "000010100"},
      {Field("F", FieldType::Float, 9), "7", 0, "000000007"},
      {Field("P", FieldType::FloatPoint, 8), "12.5", 0, "000012.5"},
      {Field("P", FieldType::FloatPoint, 8), "-12.5", 0, "-00012.5"},
      {Field("P", FieldType::FloatPoint, 10), "0.01", 0, "0000000.01"},
      {Field("C", FieldType::Char, 4), "AB", 0, "AB  "},
      {Field("C", FieldType::Char, 6), std::nullopt, 0, "      "},
      {Field("D", FieldType::Date, 8), "20240101", 0, "20240101"},
      {Field("T", FieldType::Time, 6), "235959", 0, "235959"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EncodeFieldValue(c.field, c.value, c.rowDecimals), c.expect) << c.field.Name << " " << *c.value;
  // Scaled by two decimals this is 123456750, nine digits for a field of eight. It must throw, as
  // cutting digits would send another number.
  EXPECT_THROW(EncodeFieldValue(Field("X", FieldType::Fixed, 8, 2), "1234567.5", 0), WireError);
  EXPECT_THROW(EncodeFieldValue(Field("C", FieldType::Char, 2), "ABC", 0), WireError);
  EXPECT_THROW(EncodeFieldValue(Field("I", FieldType::Integer, 5), "1,5", 0), WireError);
}

// Decoding puts the point back according to the decimals, keeps the zeros after it and drops the
// filling zeros in front. FloatPoint carries its own point and needs no scaling.
TEST(ValueText, DecodesParameterTextsBackToValues) {
  EXPECT_EQ(DecodeFieldValue(Field("F", FieldType::Float, 9), "000010150", 2), "101.50");
  EXPECT_EQ(DecodeFieldValue(Field("X", FieldType::Fixed, 8, 2), "-0001250", 0), "-12.50");
  EXPECT_EQ(DecodeFieldValue(Field("P", FieldType::FloatPoint, 8), "000012.5", 0), "12.5");
  // All blanks mean no value, which is not the same as zero.
  EXPECT_EQ(DecodeFieldValue(Field("I", FieldType::Integer, 5), "     ", 0), std::nullopt);
  EXPECT_THROW(DecodeFieldValue(Field("I", FieldType::Integer, 5), "12a  ", 0), WireError);
}

TEST(DataBlock, PartialRowsListTheirFieldsAndAWholeRowNone) {
  const std::vector<FieldDef> out = {Field("NO", FieldType::Integer, 4, 0, kFieldKey), Field("ST", FieldType::Char, 1),
                                     Field("PRICE", FieldType::Float, 6)};
  const std::vector<Cell> row = {"12", "O", "1.5"};
  std::string block;
  // The empty index list asks for the whole row and {0, 2} for the first and third fields only.
  AppendBlock(block, 124, {EncodeRow(out, row, {}, 2), EncodeRow(out, row, {0, 2}, 2)});
  // The whole row starts with a zero count and holds 4 + 1 + 6 = 11 bytes. The partial one starts
  // with 2, gives its length 4 + 6 = 10, then the indexes 0 and 2, then the values. The length
  // counts the values alone, not the index bytes.
  EXPECT_EQ(Hex(block), Hex(I32(124) + I32(2) +                                    //
                            std::string(1, '\0') + I32(11) + "0012O000150" +       //
                            std::string(1, '\2') + I32(10) + std::string("\0\2", 2) + "0012000150"));
}

// BOARD and TAIL take 6 bytes together, and each repetition of the two fields between them takes
// 12 + 1 = 13.
const std::vector<FieldDef> kPacket = {Field("BOARD", FieldType::Char, 4), Field("ORDERNO", FieldType::Integer, 12, 0, kFieldVarBlock),
                                       Field("SIDE", FieldType::Char, 1, 0, kFieldVarBlock), Field("TAIL", FieldType::Char, 2)};

// The number of items is not sent but follows from the length: the text has 45 bytes, and (45 - 6)
// / 13 = 3.
TEST(ParamString, RepeatsTheVariableBlockOncePerItem) {
  const std::string text = "SMST" + std::string("000000000001B") + "000000000002S" + "000000000003B" + "XY";
  const ParamValues p = ParseParamString(kPacket, text);
  ASSERT_EQ(p.Repetitions(), 3);
  EXPECT_EQ(p.Text(0), "SMST");
  EXPECT_EQ(p.Text(1, 0), "000000000001");
  EXPECT_EQ(p.Text(2, 1), "S");
  EXPECT_EQ(p.Text(1, 2), "000000000003");
  // Item 3 lies past the last one, as items count from 0, and reads as empty text.
  EXPECT_EQ(p.Text(1, 3), "");
  EXPECT_EQ(p.Text(3), "XY");
  // The byte 1F separates the items within one value. The literals are split before 2, 3 and B
  // because a hex escape would swallow those characters as further digits; S is no hex digit and
  // needs no split. The lower-case "board" shows that names match without regard to case.
  EXPECT_EQ(BuildParamString(kPacket, {{"board", "SMST"}, {"ORDERNO", "1\x1f" "2\x1f" "3"}, {"SIDE", "B\x1fS\x1f" "B"}, {"TAIL", "XY"}}, 0),
            text);
}

TEST(ParamString, WithoutItemsTheBlockIsLeftOutAndShortTextsReadBlank) {
  // These 6 bytes are just the fixed fields, so no item fits and TAIL is read straight after
  // BOARD.
  const ParamValues none = ParseParamString(kPacket, "SMSTXY");
  EXPECT_EQ(none.Repetitions(), 0);
  EXPECT_EQ(none.Text(3), "XY");
  EXPECT_EQ(BuildParamString(kPacket, {{"BOARD", "SMST"}, {"TAIL", "XY"}}, 0), "SMSTXY");
  // Shorter than the fixed fields: BOARD gets the two characters there are and TAIL reads as
  // empty.
  const ParamValues shortText = ParseParamString(kPacket, "SM");
  EXPECT_EQ(shortText.Text(0), "SM");
  EXPECT_EQ(shortText.Text(3), "");
  // A field's default value stands in for a missing parameter.
  const std::vector<FieldDef> book = {Field("SECBOARD", FieldType::Char, 4), Field("DEPTH", FieldType::Integer, 2, 0, 0, "", "", "5")};
  // DEPTH is not given, so its default 5 is encoded like any other value and filled to two places.
  EXPECT_EQ(BuildParamString(book, {{"SECBOARD", "SMST"}}, 0), "SMST05");
}

}  // namespace
