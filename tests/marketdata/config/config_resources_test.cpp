/*
 * Checks how registered configuration documents merge into one. The first tests write small XML
 * documents to a temporary folder, load them by prefix, root and key attribute, and compare a
 * section flattened to one line of text, so the order of entries counts as much as their content.
 * The later tests run the same load over the documents compiled into the program and pin their
 * entry counts, unique names and a few single values. Each test fills a registry of its own before
 * it loads.
 */
#include "marketdata/config/config_resources.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "marketdata/config/config_documents.h"
#include "rtl/exceptions.h"
#include "vyx_test.h"

using namespace marketdata;

namespace {

// Documents written into a temporary folder and registered on a registry of
// the test's own, in the order given.
class Documents {
public:
  // Returns void because ASSERT_TRUE needs it; a failed open leaves only Add, and the test goes on
  // without that document. The text is sure to be on disk only once file is destroyed on return,
  // so Load must come after Add has returned. A second Add with the same Name overwrites the first
  // text.
  void Add(const QString& Name, const QByteArray& Xml) {
    QFile file(fDir.filePath(Name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Xml);
    fRegistry.Register(fDir.path(), Name);
  }
  rtl::XmlDocument Load(const char* Prefix = "Cfg", const char* Root = "HB") const {
    return fRegistry.Load(QString::fromLatin1(Prefix), QString::fromLatin1(Root), QStringLiteral("Name"));
  }

private:
  // Deletes the folder and its files when destroyed, so a Documents object has to outlive its
  // calls to Load.
  QTemporaryDir fDir;
  THBConfigurationRegistry fRegistry;
};

// Each child of the section: its element name, Name and From attributes, and
// the names of its own children; "#" for a node that is no element.
QString Describe(const rtl::XmlNode& Section) {
  // The resulting format is element:Name@From[kid,kid], joined by spaces: a Table named T from 10
  // with one field F3 gives "Table:T@10[F3]". The brackets are left out when there are no child
  // elements. A missing attribute and an empty one both print as nothing.
  QStringList out;
  for (const rtl::XmlNode& child : Section.ChildNodes()) {
    if (!child.IsElement()) {
      out << QStringLiteral("#");
      continue;
    }
    QString item = child.Name() + QLatin1Char(':') + child.Attribute(QStringLiteral("Name")) + QLatin1Char('@') +
                   child.Attribute(QStringLiteral("From"));
    QStringList kids;
    for (const rtl::XmlNode& kid : child.Elements()) kids << kid.Attribute(QStringLiteral("Name"));
    if (!kids.isEmpty()) item += QLatin1Char('[') + kids.join(QLatin1Char(',')) + QLatin1Char(']');
    out << item;
  }
  return out.join(QLatin1Char(' '));
}

// Doc.Root() is the node above the root element, hence two steps down by name. A root or section
// that isn't there ends as an empty string.
QString Section(const rtl::XmlDocument& Doc, const char* Name, const char* Root = "HB") {
  return Describe(Doc.Root().FirstChild(QString::fromLatin1(Root)).FirstChild(QString::fromLatin1(Name)));
}

// Sorted without case, the order is Cfg00, cfg05, CFG10, Cfg20: A comes from 00, then 05, and ends
// at 20; B is appended by 05 and replaced by 10. A case-sensitive sort would run CFG10, Cfg00,
// Cfg20, cfg05 and give "T:B@05 T:A@05". Other lacks the prefix; were it merged, it would come
// last and show as A@other.
TEST(ConfigMerge, SortsTheNamesWithoutCaseWhateverTheRegistrationOrder) {
  Documents docs;
  docs.Add("Cfg20", "<HB><S><T Name='A' From='20'/></S></HB>");
  docs.Add("cfg05", "<HB><S><T Name='A' From='05'/><T Name='B' From='05'/></S></HB>");
  docs.Add("CFG10", "<HB><S><T Name='B' From='10'/></S></HB>");
  docs.Add("Cfg00", "<HB><S><T Name='A' From='00'/></S></HB>");
  docs.Add("Other", "<HB><S><T Name='A' From='other'/></S></HB>");
  EXPECT_EQ(Section(docs.Load(), "S"), "T:A@20 T:B@10");
}

TEST(ConfigMerge, ReplacesTheWholeElementInPlaceAndAppendsWhatMatchesNothing) {
  Documents docs;
  docs.Add("Cfg00",
           "<HB><M><Table Name='T' From='00' Caption='x'><Field Name='F1'/><Field Name='F2'/></Table>"
           "<Table Name='U' From='00'/><Table Name='T' From='00b'/><Table From='00'/><Table Name='' From='00'/>"
           "</M></HB>");
  docs.Add("Cfg10",
           "<HB><M><Table Name='T' From='10'><Field Name='F3'/></Table>"
           "<Table Name='t' From='10'/>"
           "<Table From='10'/>"
           "<!-- note -->"
           "<Other Name='U' From='10'/></M></HB>");
  const rtl::XmlDocument merged = docs.Load();
  // Only the first T is replaced, with none of its old children or attributes;
  // the key is compared exactly; an element without Name never replaces one,
  // not even one whose Name is empty; a comment and an element of another
  // name are appended.
  EXPECT_EQ(Section(merged, "M"),
            "Table:T@10[F3] Table:U@00 Table:T@00b Table:@00 Table:@00 Table:t@10 Table:@10 # Other:U@10");
  // Describe prints no Caption, so the text above can't reveal an old attribute left on the
  // replaced T, which is still the first Table.
  EXPECT_FALSE(merged.Root().FirstChild("HB").FirstChild("M").FirstChild("Table").HasAttribute("Caption"));
}

TEST(ConfigMerge, NewSectionsAndRootsAreCreatedAndDocumentsWithoutTheRootAddNothing) {
  // In turn: the root lacks the section, the root is empty, the first document has another root,
  // and no document has the requested root.
  struct Case {
    const char* base;
    const char* root;
    const char* expect;  // the section S of the merged root
  } cases[] = {
      {"<HB><A/></HB>", "HB", "T:X@1"},
      {"<HB/>", "HB", "T:X@1"},
      {"<AUX><S><T Name='Y' From='0'/></S></AUX>", "HB", "T:X@1"},
      {"<HB><S><T Name='X' From='0'/></S></HB>", "AUX", ""},
  };
  for (const Case& c : cases) {
    // Declared inside the loop so that each case starts with an empty folder and registry.
    Documents docs;
    docs.Add("Cfg0", c.base);
    docs.Add("Cfg1", "<HB><S><T Name='X' From='1'/></S></HB>");
    // The root name must match in full: AUX2 adds nothing to HB or to AUX, otherwise X@2 would
    // appear in the result.
    docs.Add("Cfg2", "<AUX2><S><T Name='X' From='2'/></S></AUX2>");
    const rtl::XmlDocument merged = docs.Load("Cfg", c.root);
    EXPECT_EQ(Section(merged, "S", c.root), c.expect) << c.base << " " << c.root;
  }
}

TEST(ConfigMerge, AFirstDocumentWithAnotherRootGivesWayToTheMergedRoot) {
  Documents docs;
  docs.Add("Cfg0", "<HB><S><T Name='X'/></S></HB>");
  docs.Add("Cfg1", "<AUX><S><T Name='Y' From='1'/></S></AUX>");
  const rtl::XmlDocument merged = docs.Load("Cfg", "AUX");
  // Section finds the root by name and would miss an HB element left in front of it; this check
  // catches that.
  EXPECT_EQ(merged.DocumentElement().Name(), "AUX");
  EXPECT_EQ(Section(merged, "S", "AUX"), "T:Y@1");
}

TEST(ConfigMerge, APrefixWithoutRegistrationsIsNotFound) {
  Documents docs;
  docs.Add("Cfg0", "<HB/>");
  // Caught by hand instead of with EXPECT_THROW because the message, which repeats the requested
  // prefix, is checked too.
  try {
    docs.Load("HBConfiguration");
    FAIL() << "no error";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), "HBConfiguration resource not found");
  }
  // The prefix is compared without case.
  EXPECT_EQ(docs.Load("cFG").DocumentElement().Name(), "HB");
}

TEST(ConfigMerge, AMalformedDocumentEndsTheMerge) {
  Documents docs;
  docs.Add("Cfg0", "<HB/>");
  // S is never closed. Add stands outside EXPECT_THROW, so the error has to come from Load and not
  // from registering.
  docs.Add("Cfg1", "<HB><S></HB>");
  EXPECT_THROW(docs.Load(), rtl::EXmlError);
}

// ---- the compiled-in documents ----------------------------------------------

THBConfigurationRegistry BuiltIn(const QStringList& Names) {
  // The modules' registrations load the resources into the program.
  RegisterBaseConfiguration();
  RegisterEditionConfiguration();
  RegisterAuxConfiguration();
  // Holds just the given Names, in their given order and with repeats passed on, whatever the
  // calls above register elsewhere.
  THBConfigurationRegistry registry;
  for (const QString& name : Names) registry.Register(QString::fromLatin1(kConfigResourceFolder), name);
  return registry;
}

// Out of sorted order and with HBConfiguration20 listed twice, so the tests using it also depend
// on the sort and on a repeated name doing no harm.
const QStringList kAllDocuments = {"HBConfiguration20", "HBConfiguration10", "HBConfiguration05",
                                   "HBConfiguration00", "HBConfiguration20", "UserRoles"};

int Count(const rtl::XmlNode& Root, const char* SectionName, const char* ElementName) {
  return int(Root.FirstChild(QString::fromLatin1(SectionName)).Elements(QString::fromLatin1(ElementName)).size());
}

TEST(ConfigDocuments, MergedDocumentsHoldTheirSections) {
  const THBConfigurationRegistry registry = BuiltIn(kAllDocuments);
  // The counts are of the merged result: an entry that replaces one of the same Name leaves them
  // unchanged, while a new Name in any of the documents raises its number here.
  struct Case {
    const char* root;
    int dictionaries, enums, created, tables, transactions;
  } cases[] = {
      {"HB", 13, 17, 23, 122, 105},
      {"AUX", 0, 3, 1, 16, 9},
  };
  for (const Case& c : cases) {
    const rtl::XmlDocument doc = registry.Load(kHBConfigurationPrefix, c.root, "Name");
    const rtl::XmlNode root = doc.Root().FirstChild(c.root);
    ASSERT_TRUE(root) << c.root;
    EXPECT_EQ(Count(root, "Dictionaries", "Dictionary"), c.dictionaries) << c.root;
    EXPECT_EQ(Count(root, "CreateEnums", "EnumType"), c.enums) << c.root;
    EXPECT_EQ(Count(root, "CreateTables", "Table"), c.created) << c.root;
    EXPECT_EQ(Count(root, "ModifyTables", "Table"), c.tables) << c.root;
    EXPECT_EQ(Count(root, "ModifyTransactions", "Transaction"), c.transactions) << c.root;
  }
}

TEST(ConfigDocuments, EveryNameIsDeclaredOnceAndTheLaterValidationEntryKeepsItsPlace) {
  const rtl::XmlDocument doc = BuiltIn(kAllDocuments).Load(kHBConfigurationPrefix, "HB", "Name");
  const rtl::XmlNode root = doc.Root().FirstChild("HB");
  for (const char* section : {"Dictionaries", "CreateEnums", "CreateTables", "ModifyTables", "ModifyTransactions"}) {
    QStringList names;
    for (const rtl::XmlNode& e : root.FirstChild(section).Elements()) names << e.Attribute("Name");
    // removeDuplicates returns how many names it removed, so 0 means all differ. Two entries
    // without a Name would count as duplicates as well.
    EXPECT_EQ(names.removeDuplicates(), 0) << section;
    if (QLatin1String(section) == QLatin1String("ModifyTables")) {
      // Zero-based, so the fifth entry. An entry appended instead of replaced in place would be
      // found at the end.
      EXPECT_EQ(names.indexOf("SYS_VALIDATION"), 4);
    }
  }
}

TEST(ConfigDocuments, RegisteringTheAuxiliaryDocumentTwiceGivesWhatOnceGives) {
  const auto auxText = [](const QStringList& Names) {
    const rtl::XmlDocument doc = BuiltIn(Names).Load(kHBConfigurationPrefix, "AUX", "Name");
    // Compares the serialised root element, so an entry that is doubled, moved or altered makes
    // the texts differ.
    return doc.Root().FirstChild("AUX").Clone().Text();
  };
  const QString once = auxText({"HBConfiguration00", "HBConfiguration05", "HBConfiguration10", "HBConfiguration20"});
  // Without this, two empty results would pass as equal.
  EXPECT_FALSE(once.isEmpty());
  EXPECT_EQ(auxText({"HBConfiguration20", "HBConfiguration00", "HBConfiguration05", "HBConfiguration10",
                     "HBConfiguration20"}),
            once);
}

TEST(ConfigDocuments, TheRoleDocumentMergesByItsOwnKey) {
  // Same registry as the other tests; the prefix alone picks out the role document, and Id takes
  // the place of Name as the key.
  const rtl::XmlDocument doc = BuiltIn(kAllDocuments).Load("UserRoles", "RolePerms", "Id");
  EXPECT_EQ(doc.DocumentElement().Name(), "RolePerms");
  EXPECT_FALSE(doc.DocumentElement().FirstChild("Roles").Elements("Role").isEmpty());
}

TEST(ConfigDocuments, TheBrokerReferenceIsDeclaredFourteenLong) {
  const rtl::XmlDocument doc = BuiltIn(kAllDocuments).Load(kHBConfigurationPrefix, "HB", "Name");
  const rtl::XmlNode table =
      doc.Root().FirstChild("HB").FirstChild("CreateTables").FindChild("Table", "Name", "SYS_BROKERREFS");
  // Attributes are text, so the size is compared as a string.
  EXPECT_EQ(table.FindChild("Field", "Name", "REFERENCE").Attribute("Size"), "14");
}

}  // namespace
