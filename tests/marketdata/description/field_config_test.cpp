// What the Field, Lookup and Dependency children of a configured table or
// transaction do to its descriptions, and each refusal with its text and
// the operation it names.
#include <gtest/gtest.h>

#include <functional>

#include "marketdata/description/fields.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/interface_buffer.h"
#include "marketdata/description/lookups.h"
#include "marketdata/description/message.h"
#include "marketdata/library/zyn_error.h"
#include "rtl/exceptions.h"
#include "rtl/xml_document.h"
#include "support/description_builder.h"

namespace field_config_test {

using namespace marketdata;
using sim::FieldType;
using mdtest::Field;

namespace {

// Finds "tag:name" in the interface of that tag, other names in Own.
class TestHost : public rtl::RefCounted, public IZarelIfaceHost {
public:
  // Not owned and read without a check: Market has to set it before an untagged name is looked up.
  TZarelIface* Own = nullptr;
  TZarelIface* Other = nullptr;  // tagged "HB"
  // Splits at the first colon, so "HB:FIRMS" asks Other for "FIRMS" while a plain "FIRMS" asks
  // Own. A tag other than "HB", compared with case, or an unset Other gives nullptr, the same
  // answer as a table that does not exist.
  TZarelMessage* FindTable(const QString& Name) override {
    const qsizetype colon = Name.indexOf(QLatin1Char(':'));
    if (colon < 0) return Own->Tables()->FindMessage(Name);
    if (Name.left(colon) != QLatin1String("HB") || Other == nullptr) return nullptr;
    return Other->Tables()->FindMessage(Name.mid(colon + 1));
  }
};

// The cases lean on details of this definition. NOTE is a wide character field without an
// enumeration, and STATUS is one character wide with one, so Boolean is refused on the first and
// accepted on the second. PRICE has 4 decimals, so a result of 2 or 3 can only come from the
// configured element. Changing a type, size or decimals here changes what the cases prove.
sim::InterfaceDef MarketDef() {
  sim::InterfaceDef d;
  d.Name = "EQ";
  sim::EnumDef status;
  status.Name = "SecStatus";
  status.Consts = {{"A", "Active", ""}, {"S", "Stopped", ""}};
  d.Enums.push_back(status);
  d.Tables.push_back(mdtest::Table(
      "SECURITIES", {Field("SECBOARD", FieldType::Char, 4), Field("SECCODE", FieldType::Char, 12, sim::kFieldSecCode),
                     Field("SHORTNAME", FieldType::Char, 10), Field("LATNAME", FieldType::Char, 10),
                     Field("STATUS", FieldType::Char, 1, 0, 0, "SecStatus"), Field("QTY", FieldType::Integer, 10),
                     Field("PRICE", FieldType::Fixed, 9, 0, 4), Field("VAL", FieldType::Float, 12),
                     Field("FP", FieldType::FloatPoint, 12), Field("MATDATE", FieldType::Date, 8),
                     Field("NOTE", FieldType::Char, 20)}));
  // The usual target of the lookup cases: FIRMID is the field searched, FIRMNAME the one shown.
  d.Tables.push_back(mdtest::Table("FIRMS", {Field("FIRMID", FieldType::Char, 12, sim::kFieldKey),
                                             Field("FIRMNAME", FieldType::Char, 30)}));
  auto second = mdtest::Table("POSITIONS2", {Field("ACCOUNT", FieldType::Char, 12, sim::kFieldKey)});
  // The other tables keep the default index, so a lookup from SECURITIES into this table crosses
  // systems and is refused, while one from here into FIRMS is accepted.
  second.SystemIndex = 1;
  d.Tables.push_back(second);
  // Field A carries the sharp flag, which makes the list refuse "secuniq" on its neighbour B.
  auto sharp = mdtest::Table("SHARP", {Field("A", FieldType::Char, 4, sim::kFieldSharp), Field("B", FieldType::Char, 4)});
  d.Tables.push_back(sharp);
  // No table shares the name ORDER. Run tries tables first, so a table of that name would hide
  // this transaction from the cases.
  d.Transactions.push_back(mdtest::Transaction("ORDER", {Field("SECCODE", FieldType::Char, 12),
                                                         Field("QUANTITY", FieldType::Integer, 10)}));
  return d;
}

// Two interfaces loaded from one definition, joined by a host. Configure changes descriptions in
// place, so each case builds its own Market and no case sees the changes of another. Because both
// interfaces hold equal tables, a check that must tell them apart compares pointers, not names.
struct Market {
  rtl::Ref<TestHost> host{new TestHost};
  std::unique_ptr<TZarelIface> own;
  std::unique_ptr<TZarelIface> other;

  // Make() needs the host, which the member initializer has already created. The host gets its two
  // raw pointers only afterwards, so loading must not ask it for an untagged table: Own is still
  // null at that time.
  Market() {
    own = Make();
    other = mdtest::Load(MarketDef(), 3);
    host->Own = own.get();
    host->Other = other.get();
  }
  // Encodes the definition to bytes and loads them back, as mdtest::Load is not given a host and
  // this interface needs one to resolve tagged names such as "HB:FIRMS". Encode and LoadFromBuf
  // receive the same 3; change them together.
  std::unique_ptr<TZarelIface> Make() {
    const std::string bytes = mdtest::Encode(MarketDef(), 3);
    auto iface = std::make_unique<TZarelIface>(rtl::Ref<IZarelIfaceHost>(host.get()), nullptr, nullptr, QStringList());
    // The bytes are kept in a named local, so they outlive the buffer and the load that reads from
    // them.
    TZynBuf buf(bytes.data(), int64_t(bytes.size()));
    iface->LoadFromBuf(buf, 3);
    return iface;
  }
  // Gives nullptr for an unknown name; Run depends on that to go on to the transactions.
  TZarelMessage* Table(const char* Name) const { return own->Tables()->FindMessage(QString::fromLatin1(Name)); }
  // The table must exist, since the result of Table is used unchecked. A missing field gives
  // nullptr, which the Rename case uses to show that the old name is gone.
  TZarelField* Out(const char* TableName, const char* FieldName) const {
    return Table(TableName)->Output()->FindField(QString::fromLatin1(FieldName));
  }
  // Transaction fields are configured on the input side, so ORDER is read through Input() where
  // tables are read through Output().
  TZarelField* In(const char* FieldName) const {
    return own->Transactions()->FindMessage(QStringLiteral("ORDER"))->Input()->FindField(QString::fromLatin1(FieldName));
  }
};

// One row: configure a message with some child elements, then expect either an effect or a
// refusal. A null error means Configure must succeed and check then looks at the market. With an
// error set, check is not run, so a row cannot test both.
struct Case {
  const char* what;
  const char* message;  // the table or transaction the element configures
  const char* xml;      // children of the element
  const char* error;    // the exact text; nullptr when none is raised
  // Also "convert" for a failed number conversion, which RunAll handles itself. The value decides
  // how strictly error is compared: whole text for an EZynError, its beginning for "assert", not
  // at all for "convert".
  const char* source;   // of an EZynError; "assert" for an assertion failure
  // May be nullptr when the absence of an exception is all the row has to show, as for a field the
  // interface does not have.
  std::function<void(const Market&)> check;
  // Changes the loaded market before Configure, for instance to store a dictionary text or to give
  // a table a base. The default lets the other rows leave it out.
  std::function<void(Market&)> prepare = nullptr;
};

// Builds a fresh market, applies the row's elements to one message and compares the outcome. An
// exception of a type the row does not expect is not caught here and fails the whole test.
void Run(const Case& c, bool Latin) {
  SCOPED_TRACE(c.what);
  // A global hook, set before the market is built so that loading and configuring see the same
  // answer.
  OnInterfaceIsLatin = [Latin] { return Latin; };
  Market m;
  if (c.prepare) c.prepare(m);
  TZarelMessage* message = m.Table(c.message);
  // Tables come first, transactions second; "ORDER" is found only by this second search.
  if (message == nullptr) message = m.own->Transactions()->FindMessage(QString::fromLatin1(c.message));
  // Returns from Run only, so a row with a mistyped message name fails without stopping the rows
  // after it.
  ASSERT_NE(message, nullptr);
  rtl::XmlDocument doc;
  // The root is called Table for transactions too, because Configure is called directly on the
  // message already found. Passing both texts in one arg call replaces them in a single pass, so a
  // percent sign followed by a digit in the row's XML is not taken for a placeholder.
  doc.LoadFromText(QStringLiteral("<Table Name=\"%1\">%2</Table>")
                       .arg(QString::fromLatin1(c.message), QString::fromUtf8(c.xml)));
  if (c.error == nullptr) {
    message->Configure(doc.DocumentElement());
    // Only after Configure has returned, so the checks see the finished description, including
    // links between sibling elements.
    if (c.check) c.check(m);
  } else if (QLatin1String(c.source) == QLatin1String("assert")) {
    try {
      message->Configure(doc.DocumentElement());
      // Reached only if Configure returned normally; without it a refusal that stopped happening
      // would go unnoticed.
      ADD_FAILURE() << "no assertion failure";
    } catch (const rtl::EAssertionFailed& e) {
      // Only the beginning is compared, so whatever follows the expected text in an assertion
      // message does not matter.
      EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(c.error))) << e.Message().toStdString();
    }
  } else {
    try {
      message->Configure(doc.DocumentElement());
      ADD_FAILURE() << "no error";
    } catch (const EZynError& e) {
      // The whole message is compared here, and the operation name below: two refusals with the
      // same words but from different operations count as different.
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.error));
      EXPECT_EQ(e.Source(), QString::fromLatin1(c.source));
    }
  }
  // Cleared so that the hook does not carry over into a later test that expects none.
  OnInterfaceIsLatin = nullptr;
}

using namespace table;
// Operation names that the refusals carry as their source. Field elements report the first, Lookup
// and Dependency elements the second.
const char* const kConfigure = "TZarelField.Configure";
const char* const kLookups = "TZarelLookups.Add";

// Run with the Latin hook answering false. The rows use three outcomes for a modifier: the data
// type itself changes, only the column type is overridden, or the element is refused. Which one
// applies depends on the type the field was loaded with, so the same Type value appears on several
// fields.
const Case kFieldCases[] = {
    {"Integer on a character field makes it an integer field", "SECURITIES", R"(<Field Name="NOTE" Type="integer"/>)",
     nullptr, nullptr,
     [](const Market& m) {
       // NOTE was loaded as characters, so the modifier changes the data type and needs no
       // override. On QTY, an integer already, the same modifier has to leave its mark in
       // TypeOverride instead.
       EXPECT_EQ(m.Out("SECURITIES", "NOTE")->DataType(), ftInteger);
       EXPECT_EQ(m.Out("SECURITIES", "NOTE")->TypeOverride(), dtUnknown);
     }},
    {"Integer on an integer field forces the Integer column", "SECURITIES", R"(<Field Name="QTY" Type="Integer"/>)",
     nullptr, nullptr, [](const Market& m) { EXPECT_EQ(m.Out("SECURITIES", "QTY")->TypeOverride(), dtInteger); }},
    {"Integer on a date field", "SECURITIES", R"(<Field Name="MATDATE" Type="Integer"/>)",
     "Not allowed field type modifier Integer for SECURITIES.MATDATE", kConfigure, nullptr},
    {"an optional modifier that does not fit is ignored", "SECURITIES",
     R"(<Field Name="MATDATE" Type="Integer" Use="Optional"/>)", nullptr, nullptr,
     [](const Market& m) { EXPECT_EQ(m.Out("SECURITIES", "MATDATE")->DataType(), ftDate); }},
    {"an unknown modifier is refused even when optional", "SECURITIES",
     R"(<Field Name="NOTE" Type="Money" Use="optional"/>)", "Unknown field type modifier Money for SECURITIES.NOTE",
     kConfigure, nullptr},
    {"BitStr on a character field", "SECURITIES", R"(<Field Name="NOTE" Type="BitStr"/>)", nullptr, nullptr,
     [](const Market& m) { EXPECT_EQ(m.Out("SECURITIES", "NOTE")->DataType(), ftBitStr); }},
    {"BitStr on an integer field", "SECURITIES", R"(<Field Name="QTY" Type="BitStr"/>)", nullptr, nullptr,
     [](const Market& m) {
       // Unlike on a character field, the data type stays integer and only the column becomes
       // dtCardinal.
       EXPECT_EQ(m.Out("SECURITIES", "QTY")->DataType(), ftInteger);
       EXPECT_EQ(m.Out("SECURITIES", "QTY")->TypeOverride(), dtCardinal);
     }},
    {"Fixed gives 2 decimals whatever the field had", "SECURITIES", R"(<Field Name="PRICE" Type="Fixed"/>)", nullptr,
     nullptr,
     [](const Market& m) {
       // PRICE was fixed already but with 4 decimals, so the 2 shows that the modifier replaces
       // the field's own decimals rather than keeping them.
       EXPECT_EQ(m.Out("SECURITIES", "PRICE")->DataType(), ftFixed);
       EXPECT_EQ(m.Out("SECURITIES", "PRICE")->Decimals(), 2);
     }},
    {"Fixed on a date field", "SECURITIES", R"(<Field Name="MATDATE" Type="Fixed"/>)",
     "Not allowed field type modifier Fixed for SECURITIES.MATDATE", kConfigure, nullptr},
    {"Memo on a character field", "SECURITIES", R"(<Field Name="NOTE" Type="Memo"/>)", nullptr, nullptr,
     [](const Market& m) { EXPECT_EQ(m.Out("SECURITIES", "NOTE")->TypeOverride(), dtMemoString); }},
    {"Memo on an integer field", "SECURITIES", R"(<Field Name="QTY" Type="Memo"/>)",
     "Not allowed field type modifier Memo for SECURITIES.QTY", kConfigure, nullptr},
    {"Cardinal and Smallint only on integers", "SECURITIES", R"(<Field Name="QTY" Type="Smallint"/>)", nullptr, nullptr,
     [](const Market& m) { EXPECT_EQ(m.Out("SECURITIES", "QTY")->TypeOverride(), dtSmall); }},
    {"Cardinal on a character field", "SECURITIES", R"(<Field Name="NOTE" Type="Cardinal"/>)",
     "Not allowed field type modifier Cardinal for SECURITIES.NOTE", kConfigure, nullptr},
    {"Qty on an integer field makes a floating-point field", "SECURITIES", R"(<Field Name="QTY" Qty="True"/>)",
     nullptr, nullptr,
     [](const Market& m) {
       // Qty does two things: it turns the integer into a floating-point field and records
       // mffQuantity, so later code can still tell a quantity from another number.
       EXPECT_EQ(m.Out("SECURITIES", "QTY")->DataType(), ftFloatPoint);
       EXPECT_TRUE(m.Out("SECURITIES", "QTY")->Flags().Contains(mffQuantity));
     }},
    {"Rate on a fixed field forces the Fixed column", "SECURITIES", R"(<Field Name="PRICE" Rate="true"/>)", nullptr,
     nullptr,
     [](const Market& m) {
       // A fixed field keeps its data type under Rate; only the override and the flag are new. An
       // integer field under Qty, by contrast, changes its data type.
       EXPECT_EQ(m.Out("SECURITIES", "PRICE")->DataType(), ftFixed);
       EXPECT_EQ(m.Out("SECURITIES", "PRICE")->TypeOverride(), dtFixed);
       EXPECT_TRUE(m.Out("SECURITIES", "PRICE")->Flags().Contains(mffMinStepDecimals));
     }},
    {"Qty on a float field forces the Fixed column", "SECURITIES", R"(<Field Name="VAL" Qty="True"/>)", nullptr, nullptr,
     [](const Market& m) { EXPECT_EQ(m.Out("SECURITIES", "VAL")->TypeOverride(), dtFixed); }},
    {"Qty with a Type", "SECURITIES", R"(<Field Name="QTY" Qty="True" Type="Integer"/>)",
     "Type override not allowed for Quantity/Rate fields: SECURITIES.QTY", "assert", nullptr},
    {"Qty on a date field", "SECURITIES", R"(<Field Name="MATDATE" Qty="True"/>)",
     "Not allowed field type modifier FloatPoint for SECURITIES.MATDATE", kConfigure, nullptr},
    {"Boolean on a one-character field drops the enumeration and the single-character option", "SECURITIES",
     R"(<Field Name="STATUS" Type="Boolean"/>)", nullptr, nullptr,
     [](const Market& m) {
       // STATUS was loaded with the SecStatus enumeration. A Boolean has values of its own, so
       // both the enumeration and the single-character option have to go along with the old type.
       const TZarelField* f = m.Out("SECURITIES", "STATUS");
       EXPECT_EQ(f->DataType(), ftBoolean);
       EXPECT_EQ(f->Enumeration(), nullptr);
       EXPECT_FALSE(f->Options().Contains(mfoSingleChar));
     }},
    {"Boolean on a wider character field", "SECURITIES", R"(<Field Name="NOTE" Type="Boolean"/>)",
     "Not allowed field type modifier Boolean for SECURITIES.NOTE", kConfigure, nullptr},
    {"a field the interface does not have is ignored", "SECURITIES",
     R"(<Field Name="NOSUCH" Type="Money" Visible="nonsense"/>)", nullptr, nullptr, nullptr},
    {"transaction fields are input fields", "ORDER", R"(<Field Name="QUANTITY" Qty="True" Caption="Lots"/>)", nullptr,
     nullptr,
     [](const Market& m) {
       // Read through In(), which shows that Configure on a transaction reaches its input fields
       // with the same attributes as a table's output fields.
       EXPECT_EQ(m.In("QUANTITY")->DataType(), ftFloatPoint);
       EXPECT_EQ(m.In("QUANTITY")->Caption(), QStringLiteral("Lots"));
     }},
    // Common attributes.
    {"captions, options, keys, masters and value sets", "SECURITIES",
     "<Field Name=\"NOTE\" Caption=\"Remark\" Description=\" \tLong remark\r\n\" ChangeIndex=\"8\" Renderer=\"Money\" "
     "DisplayMask=\"##\" ZeroEmpty=\"True\" ShowSign=\"true\" DontTrim=\"True\" NoCase=\"True\" Key=\"True\" "
     "MasterTable=\"FIRMS\" MasterField=\"FIRMID\" ValueSet=\"Secs\"/>",
     nullptr, nullptr,
     [](const Market& m) {
       // One element sets many attributes at once, so that an attribute disturbing another would
       // show. Each expectation below matches one attribute, except where an attribute has a
       // second effect, as Key and MasterTable do.
       const TZarelField* f = m.Out("SECURITIES", "NOTE");
       EXPECT_EQ(f->Caption(), QStringLiteral("Remark"));
       // The space and tab before the text and the line end after it are trimmed; the space
       // between the two words stays.
       EXPECT_EQ(f->Description(), QStringLiteral("Long remark"));
       EXPECT_EQ(f->ChangeIndex(), 8u);
       EXPECT_EQ(f->RenderName(), QStringLiteral("Money"));
       EXPECT_EQ(f->DisplayMask(), QStringLiteral("##"));
       EXPECT_TRUE(f->Options().Contains(mfoZeroEmpty));
       EXPECT_TRUE(f->Options().Contains(mfoShowSign));
       EXPECT_TRUE(f->Options().Contains(mfoDontTrimSpecials));
       // ZeroEmpty must set its own option only; the similarly named mfoZeroNull stays clear.
       EXPECT_FALSE(f->Options().Contains(mfoZeroNull));
       EXPECT_TRUE(f->Flags().Contains(mffNoCase));
       EXPECT_TRUE(f->Flags().Contains(mffKey));
       // Setting the flag is not enough: the field must also be appended to the list of key
       // fields, and it lands at the end.
       EXPECT_EQ(m.Table("SECURITIES")->Output()->KeyFields().back(), f);
       // No attribute asks for this flag directly; it follows from naming a master table and
       // field.
       EXPECT_TRUE(f->Flags().Contains(mffForeignKey));
       EXPECT_EQ(f->MasterTable(), QStringLiteral("FIRMS"));
       EXPECT_EQ(f->MasterField(), QStringLiteral("FIRMID"));
       EXPECT_EQ(f->ValueSet(), QStringLiteral("Secs"));
     }},
    {"vstSecs names the same kind; an unknown kind leaves none", "SECURITIES",
     R"(<Field Name="NOTE" ValueSet="vstSecs"/><Field Name="SHORTNAME" ValueSet="Nope"/>)", nullptr, nullptr,
     [](const Market& m) {
       // The name is kept as written, prefix included, and not shortened to "Secs". An unknown
       // kind raises nothing and leaves the value set empty.
       EXPECT_EQ(m.Out("SECURITIES", "NOTE")->ValueSet(), QStringLiteral("vstSecs"));
       EXPECT_TRUE(m.Out("SECURITIES", "SHORTNAME")->ValueSet().isEmpty());
     }},
    {"a bad Boolean gives the default", "SECURITIES", R"(<Field Name="NOTE" ZeroEmpty="yes" NoCase="si"/>)", nullptr,
     nullptr,
     [](const Market& m) {
       // Neither "yes" nor "si" counts as true, and neither raises. Numbers are treated
       // differently: the next row shows a bad integer refused.
       EXPECT_FALSE(m.Out("SECURITIES", "NOTE")->Options().Contains(mfoZeroEmpty));
       EXPECT_FALSE(m.Out("SECURITIES", "NOTE")->Flags().Contains(mffNoCase));
     }},
    {"a bad integer raises", "SECURITIES", R"(<Field Name="PRICE" Decimals="two"/>)",
     "'two' is not a valid integer value", "convert", nullptr},
    {"Decimals and Precision on a fixed field", "SECURITIES", R"(<Field Name="PRICE" Decimals="3" Precision="1"/>)",
     nullptr, nullptr,
     [](const Market& m) {
       // Decimals replaces the 4 that PRICE was loaded with. Precision is stored separately and
       // does not alter it, even though here it is the smaller number.
       EXPECT_EQ(m.Out("SECURITIES", "PRICE")->Decimals(), 3);
       EXPECT_EQ(m.Out("SECURITIES", "PRICE")->ConfiguredPrecision(), 1);
     }},
    {"Decimals with Type Fixed on a character field", "SECURITIES", R"(<Field Name="NOTE" Type="Fixed" Decimals="4"/>)",
     nullptr, nullptr, [](const Market& m) { EXPECT_EQ(m.Out("SECURITIES", "NOTE")->Decimals(), 4); }},
    {"Decimals on an integer field", "SECURITIES", R"(<Field Name="QTY" Decimals="2"/>)",
     "QTY: Decimals attribute not allowed for this field type in ConfigureXML", "assert", nullptr},
    {"Precision on a character field", "SECURITIES", R"(<Field Name="NOTE" Precision="2"/>)",
     "NOTE: Precision attribute not allowed for this field type in ConfigureXML", "assert", nullptr},
    {"Enum names a type of the interface", "SECURITIES", R"(<Field Name="NOTE" Enum="secstatus"/>)", nullptr, nullptr,
     [](const Market& m) {
       // "secstatus" finds "SecStatus", so the search ignores case. Comparing pointers shows that
       // the field shares the interface's own type object.
       EXPECT_EQ(m.Out("SECURITIES", "NOTE")->Enumeration(), m.own->Types()->FindType(QStringLiteral("SecStatus")));
     }},
    {"Enum names no type", "SECURITIES", R"(<Field Name="NOTE" Enum="Colour"/>)",
     "Error loading market \"EQ\" structure: enum \"Colour\" for SECURITIES.NOTE not defined.",
     "TZarelField.SetEnumeration", nullptr},
    {"a Dictionary on a character field makes a memo", "SECURITIES", R"(<Field Name="NOTE" Dictionary="Firm"/>)",
     nullptr, nullptr,
     [](const Market& m) {
       // The market holds no dictionary called Firm here, so the attribute's text is kept as it
       // stands. The next row stores one first and gets the stored text "Firm:2003" instead.
       EXPECT_EQ(m.Out("SECURITIES", "NOTE")->TypeOverride(), dtMemoString);
       EXPECT_EQ(m.Out("SECURITIES", "NOTE")->Dictionary(), QStringLiteral("Firm"));
     }},
    {"a Dictionary the configuration holds gives its text", "SECURITIES", R"(<Field Name="NOTE" Dictionary="Firm"/>)",
     nullptr, nullptr,
     [](const Market& m) { EXPECT_EQ(m.Out("SECURITIES", "NOTE")->Dictionary(), QStringLiteral("Firm:2003")); },
     [](Market& m) { m.own->Dictionaries()[QStringLiteral("Firm")] = QStringLiteral("Firm:2003"); }},
    {"a Dictionary on an integer field", "SECURITIES", R"(<Field Name="QTY" Dictionary="Firm"/>)",
     "Not allowed field type modifier Dictionary for SECURITIES.QTY", kConfigure, nullptr},
    {"Rename of a field", "SECURITIES", R"(<Field Name="NOTE" Alias="REMARK" Rename="True"/>)", nullptr, nullptr,
     [](const Market& m) {
       // The field is found under the alias and no longer under its old name, so elements that
       // refer to it later must use the new one.
       EXPECT_NE(m.Out("SECURITIES", "REMARK"), nullptr);
       EXPECT_EQ(m.Out("SECURITIES", "NOTE"), nullptr);
     }},
    {"Rename of a field without Alias", "SECURITIES", R"(<Field Name="NOTE" Rename="True"/>)",
     "Rename requires \"Alias\" attribute for SECURITIES.NOTE", kConfigure, nullptr},
    // Visible from a modified table: all five values.
    {"Visible false and admin", "SECURITIES", R"(<Field Name="NOTE" Visible="FALSE"/><Field Name="QTY" Visible="Admin"/>)",
     nullptr, nullptr,
     [](const Market& m) {
       // Both values are matched without regard to case: "FALSE" hides the field from everybody,
       // "Admin" leaves it to the special view.
       EXPECT_EQ(m.Out("SECURITIES", "NOTE")->Visibility(), viNothing);
       EXPECT_EQ(m.Out("SECURITIES", "QTY")->Visibility(), viSpecial);
     }},
    {"Visible disabled", "SECURITIES", R"(<Field Name="NOTE" Visible="disabled"/>)", nullptr, nullptr,
     [](const Market& m) { EXPECT_TRUE(m.Out("SECURITIES", "NOTE")->Flags().Contains(mffDisabled)); }},
    {"Visible secuniq", "SECURITIES", R"(<Field Name="SECCODE" Visible="secuniq"/>)", nullptr, nullptr,
     [](const Market& m) {
       // "secuniq" acts in three places: a flag on the field, its visibility, and the list's own
       // pointer to the field. All three must agree, which is why the pointer is compared with the
       // field itself.
       const TZarelField* f = m.Out("SECURITIES", "SECCODE");
       EXPECT_TRUE(f->Flags().Contains(mffSecUniq));
       EXPECT_EQ(f->Visibility(), viNothing);
       EXPECT_EQ(m.Table("SECURITIES")->Output()->SecUniq(), f);
     }},
    {"secuniq on a list with a sharp field", "SHARP", R"(<Field Name="B" Visible="secuniq"/>)",
     "Field SHARP.B can't be marked as \"secuniq\" cos some fields have mffSharp flag", kConfigure, nullptr},
    {"Visible russian off a Latin interface keeps the field", "SECURITIES", R"(<Field Name="NOTE" Visible="Russian"/>)",
     nullptr, nullptr,
     [](const Market& m) { EXPECT_FALSE(m.Out("SECURITIES", "NOTE")->Flags().Contains(mffDisabled)); }},
    {"an unknown Visible value", "SECURITIES", R"(<Field Name="NOTE" Visible="hidden"/>)",
     "Invalid value \"hidden\" for field SECURITIES.NOTE.Visible", kConfigure, nullptr},
    {"LatName off a Latin interface is not read", "SECURITIES", R"(<Field Name="SHORTNAME" LatName="NOSUCH"/>)",
     nullptr, nullptr, [](const Market& m) { EXPECT_EQ(m.Out("SECURITIES", "SHORTNAME")->LatName(), nullptr); }},
};

// The same kinds of element with the Latin hook answering true. "russian" now disables a field and
// LatName is resolved, where the table above expects the field to stay and LatName to be left
// unread, even when it names nothing.
const Case kLatinCases[] = {
    {"Visible russian on a Latin interface disables the field", "SECURITIES", R"(<Field Name="NOTE" Visible="russian"/>)",
     nullptr, nullptr,
     [](const Market& m) { EXPECT_TRUE(m.Out("SECURITIES", "NOTE")->Flags().Contains(mffDisabled)); }},
    {"LatName names the Latin twin, which loses its column", "SECURITIES",
     R"(<Field Name="SHORTNAME" LatName="latname"/>)", nullptr, nullptr,
     [](const Market& m) {
       // The link goes from the national field to its twin, found here in spite of the lower-case
       // name. The twin is disabled so that the pair does not give two columns.
       EXPECT_EQ(m.Out("SECURITIES", "SHORTNAME")->LatName(), m.Out("SECURITIES", "LATNAME"));
       EXPECT_TRUE(m.Out("SECURITIES", "LATNAME")->Flags().Contains(mffDisabled));
     }},
    {"LatName names no field", "SECURITIES", R"(<Field Name="SHORTNAME" LatName="ENGNAME"/>)",
     "Unknown field ENGNAME specified as latname for field SECURITIES.SHORTNAME", kConfigure, nullptr},
    {"LatName names an optional field beside", "SECURITIES",
     R"(<Field Name="SHORTNAME" LatName="ENGNAME"/><Field Name="ENGNAME" Use="optional"/>)", nullptr, nullptr,
     [](const Market& m) { EXPECT_EQ(m.Out("SECURITIES", "SHORTNAME")->LatName(), nullptr); }},
};

// Lookup and Dependency elements end up in one collection of the table, so the rows count and
// search them together. Refusals name the element as table and lookup name, as in SECURITIES.F,
// and not by its source field.
const Case kLookupCases[] = {
    {"a lookup with its attributes", "SECURITIES",
     R"(<Lookup Name="FIRM" SourceField="NOTE" LookupTable="FIRMS" LookupField="FIRMID" ResultField="FIRMNAME"
        Visible="Admin" ShowSource="true" Renderer="R" Caption="Firm" Description="D" LookupFilter="A=1"
        SourceCaption="SC" SourceDescription="SD" SecCode="True" ValueSet="Firms"/>)",
     nullptr, nullptr,
     [](const Market& m) {
       // Searched in lower case although the element says "FIRM", so lookup names ignore case.
       const TZarelLookup* l = m.Table("SECURITIES")->Lookups()->Find(QStringLiteral("firm"));
       ASSERT_NE(l, nullptr);
       const TZarelField* source = m.Out("SECURITIES", "NOTE");
       // The link runs both ways: the table finds the lookup by name and the source field points
       // at the same object.
       EXPECT_EQ(source->Lookup(), l);
       EXPECT_TRUE(source->Flags().Contains(mffLookup));
       // SecCode, like ValueSet below, is written on the Lookup element but takes effect on the
       // source field.
       EXPECT_TRUE(source->Flags().Contains(mffSecCode));
       EXPECT_EQ(source->ValueSet(), QStringLiteral("Firms"));
       EXPECT_EQ(l->LookupMsg, m.Table("FIRMS"));
       // The target table is changed as well: it is marked as used by a lookup and counts who
       // refers to it. The count is exactly 1, so a single element must not register itself twice.
       EXPECT_TRUE(m.Table("FIRMS")->Flags().Contains(mmfLookup));
       EXPECT_EQ(m.Table("FIRMS")->RefererCount(), 1);
       EXPECT_EQ(l->LookupField, QStringLiteral("FIRMID"));
       EXPECT_EQ(l->ResultField, QStringLiteral("FIRMNAME"));
       EXPECT_EQ(l->Visible, viSpecial);
       EXPECT_EQ(l->ShowSource, viSpecial);  // an admin lookup shows its source to admins only
       EXPECT_EQ(l->RenderName, QStringLiteral("R"));
       EXPECT_EQ(l->LookupCaption, QStringLiteral("Firm"));
       EXPECT_EQ(l->LookupFilter, QStringLiteral("A=1"));
       EXPECT_EQ(l->SourceCaption, QStringLiteral("SC"));
       // The element has no attribute for this, and it is true all the same; the next row sees the
       // same with fewer attributes.
       EXPECT_TRUE(l->VirtualKey);
       EXPECT_FALSE(l->Dependency);
     }},
    {"lookup defaults; VirtualKey needs the table's VirtualKeys", "SECURITIES",
     R"(<Lookup Name="FIRM" SourceField="NOTE" LookupTable="FIRMS" LookupField="FIRMID" ResultField="FIRMNAME"/>)",
     nullptr, nullptr,
     [](const Market& m) {
       const TZarelLookup* l = m.Table("SECURITIES")->Lookups()->Find(QStringLiteral("FIRM"));
       // Without attributes the looked-up column is shown to everyone and the source column is
       // hidden, so the pair appears as one column.
       EXPECT_EQ(l->Visible, viRegular);
       EXPECT_EQ(l->ShowSource, viNothing);
       EXPECT_TRUE(l->VirtualKey);
     }},
    {"a dependency has no source field", "SECURITIES", R"(<Dependency Name="D" LookupTable="FIRMS"/>)", nullptr, nullptr,
     [](const Market& m) {
       // A dependency needs only a name and a table. It has no source field to link to, yet it
       // still marks FIRMS as a lookup table, just as a full lookup does.
       const TZarelLookup* l = m.Table("SECURITIES")->Lookups()->Find(QStringLiteral("D"));
       ASSERT_NE(l, nullptr);
       EXPECT_TRUE(l->Dependency);
       EXPECT_TRUE(l->SourceField.isEmpty());
       EXPECT_TRUE(m.Table("FIRMS")->Flags().Contains(mmfLookup));
     }},
    {"a tagged table is looked up in the session of that tag", "SECURITIES",
     R"(<Lookup Name="F" SourceField="NOTE" LookupTable="HB:FIRMS" LookupField="FIRMID" ResultField="FIRMNAME"/>)",
     nullptr, nullptr,
     [](const Market& m) {
       const TZarelLookup* l = m.Table("SECURITIES")->Lookups()->Find(QStringLiteral("F"));
       // Both interfaces have a FIRMS table. Only the pointer shows that the one behind the tag
       // was taken and not the local one of the same name.
       EXPECT_EQ(l->LookupMsg, m.other->Tables()->FindMessage(QStringLiteral("FIRMS")));
       EXPECT_TRUE(l->ExternalLookup());
     }},
    {"the lookup table does not exist", "SECURITIES",
     R"(<Lookup Name="F" SourceField="NOTE" LookupTable="CLIENTS" LookupField="A" ResultField="B"/>)",
     "Field SECURITIES.F references lookup table CLIENTS that does not exist", kLookups, nullptr},
    {"an optional lookup into a missing table adds nothing", "SECURITIES",
     R"(<Lookup Name="F" SourceField="NOTE" LookupTable="CLIENTS" Use="optional"/>)", nullptr, nullptr,
     [](const Market& m) { EXPECT_EQ(m.Table("SECURITIES")->Lookups()->Count(), 0); }},
    {"a lookup into the second system from the first", "SECURITIES",
     R"(<Lookup Name="P" SourceField="NOTE" LookupTable="POSITIONS2" LookupField="ACCOUNT" ResultField="ACCOUNT"/>)",
     "Field SECURITIES.P references lookup table POSITIONS2 from another connection", kLookups, nullptr},
    {"a lookup into the first system from the second", "POSITIONS2",
     R"(<Lookup Name="F" SourceField="ACCOUNT" LookupTable="FIRMS" LookupField="FIRMID" ResultField="FIRMNAME"/>)",
     nullptr, nullptr,
     [](const Market& m) { EXPECT_NE(m.Table("POSITIONS2")->Lookups()->Find(QStringLiteral("F")), nullptr); }},
    {"the source field does not exist", "SECURITIES",
     R"(<Lookup Name="F" SourceField="FIRM" LookupTable="FIRMS" LookupField="FIRMID" ResultField="FIRMNAME"/>)",
     "Field SECURITIES.F references source field FIRM that does not exist", kLookups, nullptr},
    {"an added column stands in for the source field", "SECURITIES",
     R"(<Add Name="FIRM" Requires="FIRMS.FIRMID"/>
        <Lookup Name="F" SourceField="FIRM" LookupTable="FIRMS" LookupField="FIRMID" ResultField="FIRMNAME"/>)",
     nullptr, nullptr,
     [](const Market& m) { EXPECT_NE(m.Table("SECURITIES")->Lookups()->Find(QStringLiteral("F")), nullptr); }},
    {"an added column whose Requires fail does not", "SECURITIES",
     R"(<Add Name="FIRM" Requires="FIRMS.NOSUCH"/>
        <Lookup Name="F" SourceField="FIRM" LookupTable="FIRMS" LookupField="FIRMID" ResultField="FIRMNAME"/>)",
     "Field SECURITIES.F references source field FIRM that does not exist", kLookups, nullptr},
    {"a lookup whose Requires fail is not added", "SECURITIES",
     R"(<Lookup Name="F" Requires="SECURITIES.MATDATE2" SourceField="X" LookupTable="X"/>
        <Lookup Name="G" Requires="NOSUCH." SourceField="X" LookupTable="X"/>)",
     nullptr, nullptr, [](const Market& m) { EXPECT_EQ(m.Table("SECURITIES")->Lookups()->Count(), 0); }},
    {"Requires forms that hold", "SECURITIES",
     R"(<Dependency Name="A" Requires="FIRMS." LookupTable="FIRMS"/>
        <Dependency Name="B" Requires="MATDATE" LookupTable="FIRMS"/>
        <Dependency Name="C" Requires="firms.firmname, SECURITIES.MATDATE" LookupTable="FIRMS"/>)",
     nullptr, nullptr, [](const Market& m) { EXPECT_EQ(m.Table("SECURITIES")->Lookups()->Count(), 3); }},
    {"a bad lookup Visible", "SECURITIES",
     R"(<Lookup Name="F" SourceField="NOTE" LookupTable="FIRMS" LookupField="FIRMID" ResultField="FIRMNAME" ShowSource="maybe"/>)",
     "Invalid value \"maybe\" for field SECURITIES.F.Visible", kLookups, nullptr},
    {"a lookup into a table based on its owner", "FIRMS",
     R"(<Lookup Name="S" SourceField="FIRMID" LookupTable="SECURITIES" LookupField="SECCODE" ResultField="SECCODE"/>)",
     "Field FIRMS.S references lookup table SECURITIES that based on it, causing circular reference", kLookups,
     nullptr, [](Market& m) { m.Table("SECURITIES")->SetBaseTable(m.Table("FIRMS")); }},
};

// Runs the rows in order, each on its own market. Rows marked "convert" are handled here, because
// Run has no handler for that exception type.
void RunAll(const Case* Begin, const Case* End, bool Latin) {
  for (const Case* c = Begin; c != End; ++c) {
    // The source is null for rows that expect success, so it is tested before it is compared.
    if (c->source != nullptr && QLatin1String(c->source) == QLatin1String("convert")) {
      SCOPED_TRACE(c->what);
      Market m;
      rtl::XmlDocument doc;
      doc.LoadFromText(QStringLiteral("<Table>%1</Table>").arg(QString::fromUtf8(c->xml)));
      // Only the exception's type is checked; the error text in the row serves as a note. The
      // message is searched among the tables alone, so a "convert" row cannot name a transaction.
      EXPECT_THROW(m.Table(c->message)->Configure(doc.DocumentElement()), rtl::EConvertError);
      continue;
    }
    Run(*c, Latin);
  }
}

// Two passes, because the hook's answer changes the result of the same element: Visible="russian"
// keeps NOTE in the first and disables it in the second.
TEST(FieldConfigure, ElementsAndTheirEffectsOrErrors) {
  RunAll(std::begin(kFieldCases), std::end(kFieldCases), false);
  RunAll(std::begin(kLatinCases), std::end(kLatinCases), true);
}

// Created tables allow fewer Visible values, each caller naming itself.
TEST(FieldConfigure, VisibleValuesAllowedPerCaller) {
  // Calls ApplyVisibleAttribute directly with the set of values a caller permits, and checks that
  // a refusal carries that caller's name as its source.
  struct VisibleCase {
    const char* value;
    TVisibleValues allowed;
    const char* source;
    const char* error;  // nullptr when allowed
  };
  // The "local" set leaves out disabled and secuniq; the "based" set permits russian alone.
  const TVisibleValues local{vvFalse, vvAdmin, vvRussian};
  const TVisibleValues based{vvRussian};
  // Two refusals must stay apart. A known value outside the set is "not allowed", as "Disabled"
  // is, quoted in the spelling it came with. A word that is no value at all, such as "shown", is
  // "Invalid". An empty value passes even with an empty set, so a missing attribute is not
  // refused.
  const VisibleCase cases[] = {
      {"false", local, "TZarelIface.CreateTable", nullptr},
      {"admin", local, "TZarelIface.CreateTable", nullptr},
      {"Disabled", local, "TZarelIface.CreateTable", "Value \"Disabled\" is not allowed for field FIRMS.FIRMNAME.Visible"},
      {"secuniq", local, "TZarelIface.CreateTable", "Value \"secuniq\" is not allowed for field FIRMS.FIRMNAME.Visible"},
      {"russian", based, "TZarelIface.CreateTableBasedOn", nullptr},
      {"false", based, "TZarelIface.CreateTableBasedOn", "Value \"false\" is not allowed for field FIRMS.FIRMNAME.Visible"},
      {"shown", based, "TZarelIface.CreateTableBasedOn", "Invalid value \"shown\" for field FIRMS.FIRMNAME.Visible"},
      {"", TVisibleValues{}, "TZarelIface.CreateTable", nullptr},
  };
  for (const VisibleCase& c : cases) {
    SCOPED_TRACE(c.value);
    // Permitted values change the field, so each row needs one that has not been touched.
    Market m;
    TZarelField* field = m.Out("FIRMS", "FIRMNAME");
    if (c.error == nullptr) {
      // Checks only that nothing is raised; the effects of the values are covered by the rows of
      // the configuration tables.
      EXPECT_NO_THROW(ApplyVisibleAttribute(field, QString::fromLatin1(c.value), c.allowed, nullptr,
                                            QString::fromLatin1(c.source)));
      continue;
    }
    try {
      ApplyVisibleAttribute(field, QString::fromLatin1(c.value), c.allowed, nullptr, QString::fromLatin1(c.source));
      ADD_FAILURE() << "no error";
    } catch (const EZynError& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.error));
      EXPECT_EQ(e.Source(), QString::fromLatin1(c.source));
    }
    // A refusal must come before any change: "false" in the "based" set would otherwise leave the
    // field hidden although the call failed.
    EXPECT_EQ(field->Visibility(), viRegular);
  }
}

// Runs with the Latin hook answering false; none of these elements uses LatName or the "russian"
// value.
TEST(FieldConfigure, LookupsDependenciesAndTheirErrors) {
  RunAll(std::begin(kLookupCases), std::end(kLookupCases), false);
}

}  // namespace

}  // namespace field_config_test
