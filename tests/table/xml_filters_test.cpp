/*
 * Tests how filter parameters and whole filters are written to XML and read back, and what the
 * reader does with old, malformed or partial input. One shared fixture fills a set with the value
 * kinds and stored parts, and the writer tests check the resulting attributes and child elements
 * one by one. Round trips instead turn the source and the reread set into text with the Describe
 * overloads and compare the two strings. The fixture's insertion order matters, because some
 * checks pick parameters and XML elements by index. Where xmllint is found, the written bytes are
 * also given to it, as the last step of a test so that a skip loses no earlier check.
 */
#include "table/xml_filters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "rtl/xml_document.h"
#include "table/canonical_text.h"
#include "table/fixed/fixed.h"
#include "table/view_filter.h"
#include "vyx_test.h"

using rtl::Variant;
using rtl::XmlDocument;
using rtl::XmlNode;
using namespace table;

namespace {

// Decodes as UTF-8 because some literals hold Cyrillic text, which a Latin-1 conversion would
// garble.
QString Q(const char* text) { return QString::fromUtf8(text); }

// findExecutable gives an empty path when the program is not on the search path. Callers test this
// after their other expectations, since GTEST_SKIP leaves the test body at once.
bool HaveXmlLint() { return !QStandardPaths::findExecutable("xmllint").isEmpty(); }

// Empty when xmllint accepts the bytes, its complaint otherwise.
QString XmlLintComplaint(const QByteArray& bytes) {
  // The directory and the file in it are deleted when this object goes out of scope, so it has to
  // outlive the xmllint process.
  QTemporaryDir dir;
  const QString path = dir.filePath("doc.xml");
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return QStringLiteral("cannot write ") + path;
  f.write(bytes);
  // Closing flushes the buffered bytes. Without it xmllint could open a file that is still empty
  // or cut short.
  f.close();
  QProcess lint;
  lint.start("xmllint", {"--noout", path});
  lint.waitForFinished(30000);
  // The exit code means something only after a normal exit, so a crashed xmllint is not taken for
  // acceptance.
  if (lint.exitStatus() == QProcess::NormalExit && lint.exitCode() == 0) return {};
  return QString::fromLocal8Bit(lint.readAllStandardError());
}

// The canonical text, and with Kind whether it is a string: a string "5" is
// not the integer 5. A fixed-point number with trailing zeros reads back as
// the text it was written as, so round trips compare without the kind.
QString Describe(const Variant& v, bool Kind = true) {
  // Empty and null are told apart before any text conversion, so a parameter without a value never
  // compares equal to one holding null.
  if (v.IsEmpty()) return QStringLiteral("<empty>");
  if (v.IsNull()) return QStringLiteral("<null>");
  // The prefix is 1 for a string and 0 for anything else: the string "ABC" gives "1:ABC" and the
  // integer 5 gives "0:5".
  return (Kind ? QString::number(int(v.IsStr())) + QLatin1Char(':') : QString()) + VarToCanonicalText(v);
}

// Everything the XML keeps of a parameter, in one comparable text.
QString Describe(const TVyxParam* p) {
  // Fields are joined with '|' in a fixed order: name, alias, relation, value, addon, items,
  // flags, option bits. The relation is the enumeration's number, not its XML code, so PRICE from
  // FillEverything starts "PRICE|Цена|11|5|10|" although its stored code is 10.
  QString out = p->Name() + QLatin1Char('|') + p->Alias() + QLatin1Char('|') + QString::number(p->Relation()) +
                QLatin1Char('|') + Describe(p->Value(), false) + QLatin1Char('|') + Describe(p->Addon(), false) + QLatin1Char('|');
  // Each item ends in + when visible and - when hidden, so SECBOARD gives "OCBR+,TQBR-,EQNE+,".
  // Item order counts in the comparison.
  for (int i = 0; i < p->Items()->Count(); ++i)
    out += Describe(p->Items()->GetItem(i)->Value(), false) + (p->Items()->GetItem(i)->Visible() ? "+" : "-") + ",";
  out += QStringLiteral("|%1%2|%3").arg(int(p->Enabled())).arg(int(p->Visible())).arg(p->Options().Bits());
  return out;
}

// The first line is the enabled state of the whole set, then comes one line per parameter in set
// order. Two sets with the same parameters in a different order therefore compare as different.
QString Describe(const TVyxParams& set) {
  QString out = QString::number(int(set.Enabled())) + QLatin1Char('\n');
  for (int i = 0; i < set.Count(); ++i) out += Describe(set.GetItem(i)) + QLatin1Char('\n');
  return out;
}

// A set holding every value kind and every stored part of a parameter.
void FillEverything(TVyxParams& set) {
  // Keep the order of these calls: the writer test reaches parameters by position, with EMPTY at
  // 0, NULL at 1, DIGITS at 3, INT at 4, PRICE at 9, SECBOARD at 10 and FLAGS at 11. Append new
  // ones at the end.
  set.Add(Q("EMPTY"), Variant());
  set.Add(Q("NULL"), Variant::Null());
  // Markup characters, quotes and Cyrillic in one value exercise both escaping and the document
  // encoding.
  set.Add(Q("TEXT"), Variant(Q("Сбер <&> \"q\"")));
  // A string made of digits, to be kept apart from the integer in INT: it has to come out in the
  // "text" attribute and not in "value".
  set.Add(Q("DIGITS"), Variant(Q("123")));
  set.Add(Q("INT"), Variant(42));
  set.Add(Q("FLOAT"), Variant(-12.25));
  set.Add(Q("DATE"), Variant::FromDate(45366.5));
  set.Add(Q("BOOL"), Variant(true));
  set.Add(Q("FIXED"), Variant(TFixed(1250, 2)));
  TVyxParam* between = set.Add(Q("PRICE"), Variant(5));
  between->SetRelation(prBW);
  between->SetAddon(Variant(10));
  between->SetAlias(Q("Цена"));
  TVyxParam* list = set.Add(Q("SECBOARD"), Variant());
  list->SetRelation(prNE);
  // A list parameter keeps its values in Items while its own value stays empty. The middle item is
  // hidden below so that the written "visible" flag can be matched to the right item.
  for (const char* v : {"OCBR", "TQBR", "EQNE"}) list->Items()->Add()->SetValue(Variant(Q(v)));
  list->Items()->GetItem(1)->SetVisible(false);
  TVyxParam* flags = set.Add(Q("FLAGS"), Variant(1));
  flags->SetRelation(prNS);
  flags->SetEnabled(false);
  flags->SetVisible(false);
  // poStorable has to stay among the options, because XmlWriteParams leaves out a parameter
  // without it and the round trips would lose FLAGS.
  flags->SetOptions({poStorable, poNoLookup, poFirmId, poPartial, poAuxiliary});
}

}  // namespace

// The array index is the enumeration value and the entry is its XML code. Values 0 to 6 keep their
// number, 7 is stored as 11, and 8 to 11 are stored as 7 to 10. Both directions are checked, since
// stored XML depends on these numbers.
TEST(XmlRelationCode, StoredCodesDifferFromTheEnumerationOrder) {
  const int codes[kRelationCount] = {0, 1, 2, 3, 4, 5, 6, 11, 7, 8, 9, 10};
  for (int r = 0; r < kRelationCount; ++r) {
    EXPECT_EQ(RelationToXmlCode(TVyxRelation(r)), codes[r]) << RelationNames[r];
    EXPECT_EQ(XmlCodeToRelation(codes[r]), TVyxRelation(r)) << RelationNames[r];
  }
  // Codes just past the last one, negative and far out of range all fall back to prNN.
  for (int unknown : {12, -1, 100}) EXPECT_EQ(XmlCodeToRelation(unknown), prNN) << unknown;
}

TEST(XmlParam, WritesOnlyThePartsThatDifferFromTheDefaults) {
  TVyxParams set;
  FillEverything(set);
  XmlDocument doc(Q("Params"));
  const XmlNode root = doc.DocumentElement();
  // Writes through XmlWriteParam directly, one element per parameter, so element i in the checks
  // below belongs to parameter i of the set.
  for (int i = 0; i < set.Count(); ++i) XmlWriteParam(root.AppendElement(Q("Param")), set.GetItem(i));
  const QList<XmlNode> e = root.Elements(Q("Param"));
  ASSERT_EQ(e.size(), set.Count());

  EXPECT_EQ(e[0].AttributeNames(), QStringList{Q("Name")});  // empty value: nothing
  EXPECT_EQ(e[0].ElementCount(), 0);
  EXPECT_EQ(e[1].Attribute(Q("null")), Q("1"));
  EXPECT_EQ(e[3].Attribute(Q("text")), Q("123"));
  EXPECT_EQ(e[4].Attribute(Q("value")), Q("42"));

  const XmlNode between = e[9];
  EXPECT_EQ(between.FirstChild(Q("Alias")).Text(), Q("Цена"));
  EXPECT_EQ(between.FirstChild(Q("Relate")).Text(), Q("10"));
  EXPECT_EQ(between.Attribute(Q("value")), Q("5"));
  EXPECT_EQ(between.FirstChild(Q("Addon")).Attribute(Q("value")), Q("10"));

  const XmlNode list = e[10];
  EXPECT_FALSE(list.HasAttribute(Q("value")));
  EXPECT_FALSE(list.HasAttribute(Q("null")));  // the single value of a list parameter is not written
  const QList<XmlNode> items = list.FirstChild(Q("Items")).Elements(Q("Item"));
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0].Attribute(Q("text")), Q("OCBR"));
  EXPECT_FALSE(items[0].HasAttribute(Q("visible")));
  EXPECT_EQ(items[1].Attribute(Q("visible")), Q("0"));
  EXPECT_FALSE(items[2].HasAttribute(Q("visible")));

  const XmlNode flags = e[11];
  // prNS is the relation whose code differs most from its position: enumeration value 7, written
  // as 11.
  EXPECT_EQ(flags.FirstChild(Q("Relate")).Text(), Q("11"));
  for (const char* name : {"Enabled", "Visible"}) EXPECT_EQ(flags.Attribute(Q(name)), Q("0")) << name;
  for (const char* name : {"NoLookup", "FirmId", "Partial", "Auxiliary"}) EXPECT_EQ(flags.Attribute(Q(name)), Q("1")) << name;

  // A plain parameter: no alias child when there is none, nor when it equals the name.
  set.GetItem(4)->SetAlias(Q("INT"));
  XmlDocument again(Q("Param"));
  XmlWriteParam(again.DocumentElement(), set.GetItem(4));
  // No child elements at all also shows that an untouched relation is not written as "Relate".
  EXPECT_EQ(again.DocumentElement().ElementCount(), 0);
  EXPECT_EQ(again.DocumentElement().AttributeNames(), (QStringList{Q("Name"), Q("value")}));
}

TEST(XmlParams, TextFormPassesXmlLintAndReadsBackEqual) {
  TVyxParams set;
  FillEverything(set);
  // A set counts as disabled when none of its parameters is enabled.
  for (int i = 0; i < set.Count(); ++i) set.GetItem(i)->SetEnabled(false);
  // Guards the setup: the "Enabled" attribute checked below is expected on the root only because
  // the whole set is disabled.
  ASSERT_FALSE(set.Enabled());
  const QString text = ParamsToXmlText(&set);
  XmlDocument doc;
  doc.LoadFromText(text);
  EXPECT_EQ(doc.DocumentElement().Name(), Q("Params"));
  EXPECT_EQ(doc.Encoding(), Q("windows-1251"));
  EXPECT_EQ(doc.DocumentElement().Attribute(Q("Enabled")), Q("0"));

  TVyxParams back;
  QString error;
  ParamsFromXmlText(text, &back, &error);
  EXPECT_EQ(error, QString());
  // Describe leaves out the value kind here, so this proves equal text, flags, relations and items
  // but not equal value types.
  EXPECT_EQ(Describe(back), Describe(set));

  if (!HaveXmlLint()) GTEST_SKIP() << "xmllint is not installed; install libxml2-utils to run this check";
  EXPECT_EQ(XmlLintComplaint(doc.SaveToBytes()), QString()) << text.toStdString();
}

// Neither an empty set nor a null one touches a container that already exists: the old "Filter"
// with its OLD parameter must survive both calls unchanged.
TEST(XmlParams, EmptySetGivesAnEmptyRootAndLeavesOtherXmlAlone) {
  TVyxParams empty;
  XmlDocument doc;
  doc.LoadFromText(ParamsToXmlText(&empty));
  EXPECT_EQ(doc.DocumentElement().Name(), Q("Params"));
  EXPECT_EQ(doc.DocumentElement().ElementCount(), 0);

  XmlDocument kept(Q("Settings"));
  kept.DocumentElement().AppendElement(Q("Filter")).AppendElement(Q("Param")).SetAttribute(Q("Name"), Q("OLD"));
  const QString before = kept.Text();
  XmlWriteParams(kept.DocumentElement(), Q("Filter"), &empty);
  XmlWriteParams(kept.DocumentElement(), Q("Filter"), nullptr);
  EXPECT_EQ(kept.Text(), before);
}

TEST(XmlParams, WriterReplacesTheNamedContainerAndSkipsUnstorableParameters) {
  XmlDocument doc(Q("Settings"));
  const XmlNode old = doc.DocumentElement().AppendElement(Q("Filter"));
  old.SetAttribute(Q("Stale"), Q("x"));
  old.AppendElement(Q("Param")).SetAttribute(Q("Name"), Q("OLD"));
  TVyxParams set;
  set.Add(Q("KEPT"), Variant(1));
  // Empty options mean poStorable is missing, which is what keeps this parameter out of the XML.
  set.Add(Q("TRANSIENT"), Variant(2))->SetOptions({});
  XmlWriteParams(doc.DocumentElement(), Q("Filter"), &set);
  const XmlNode container = doc.DocumentElement().FirstChild(Q("Filter"));
  // The named container is replaced as a whole, so its old attributes go along with its old
  // parameters.
  EXPECT_FALSE(container.HasAttribute(Q("Stale")));
  EXPECT_FALSE(container.HasAttribute(Q("Enabled")));
  const QList<XmlNode> params = container.Elements(Q("Param"));
  ASSERT_EQ(params.size(), 1);
  EXPECT_EQ(params[0].Attribute(Q("Name")), Q("KEPT"));

  // Unnamed: Node itself is the container, and its own attributes stay.
  XmlWriteParams(container, QString(), &set);
  // The container already held KEPT from the first write, so a count of 1 shows that old "Param"
  // children are removed and not added to.
  EXPECT_EQ(container.Elements(Q("Param")).size(), 1);
  container.SetAttribute(Q("Mine"), Q("y"));
  XmlWriteParams(container, QString(), &set);
  EXPECT_EQ(container.Attribute(Q("Mine")), Q("y"));
}

// Covers a value in a "Value" child, a value as the element's own text, null marked by
// type="null", and no value at all. The expected text carries the kind prefix, so the bare 5 must
// be read as a non-string while "ABC" stays a string.
TEST(XmlParams, ReaderAcceptsTheOlderValueForms) {
  struct Case {
    const char* param;
    const char* expect;
  };
  const Case cases[] = {
      {R"(<Param Name="P"><Value text="ABC"/></Param>)", "1:ABC"},
      {R"(<Param Name="P">5</Param>)", "0:5"},
      {R"(<Param Name="P" type="null"/>)", "<null>"},
      {R"(<Param Name="P"/>)", "<empty>"},
  };
  for (const Case& c : cases) {
    TVyxParams set;
    ParamsFromXmlText(Q("<Params>") + Q(c.param) + Q("</Params>"), &set);
    ASSERT_EQ(set.Count(), 1) << c.param;
    EXPECT_EQ(Describe(set.GetItem(0)->Value()), Q(c.expect)) << c.param;
  }
}

TEST(XmlParams, ReadingWithoutFlagsEnablesClearsOptionsAndKeepsVisibility) {
  TVyxParams set;
  TVyxParam* p = set.Add(Q("P"), Variant(1));
  p->SetEnabled(false);
  p->SetVisible(false);
  p->SetOptions({poStorable, poNoLookup, poFirmId, poPartial, poAuxiliary, poSkipNull});
  XmlDocument doc;
  // The lower-case "p" must find the parameter "P", as names match without regard to case.
  // Relation code 12 is unknown and so becomes prNN.
  doc.LoadFromText(Q(R"(<Params><Param Name="p" value="2"><Relate>12</Relate></Param></Params>)"));
  XmlReadParams(doc.Root(), Q("Params"), &set, false);
  ASSERT_EQ(set.Count(), 1);
  // Absent flags are not treated alike: a missing "Enabled" turns the parameter on, while a
  // missing "Visible" leaves it hidden as it was.
  EXPECT_TRUE(p->Enabled());
  EXPECT_FALSE(p->Visible());
  // Options the XML does not carry are left as they were.
  EXPECT_EQ(p->Options(), (TVyxParamOptions{poStorable, poSkipNull}));
  EXPECT_EQ(p->Relation(), prNN);
  EXPECT_EQ(Describe(p->Value()), Q("0:2"));
}

TEST(XmlParams, UnknownParametersNeedAllOrTheEvent) {
  // The nameless parameter must be dropped in all four cases, even when unknown ones are accepted.
  // OLD comes last, which shows that reading goes on after a refused or nameless entry.
  const QString text = Q(R"(<Params><Param Name="NEW" value="7"/><Param Name="" value="8"/><Param Name="OLD" value="9"/></Params>)");
  struct Case {
    bool all;
    int answer;  // -1 no event, 0 or 1: what the event answers
    const char* names;
  };
  const Case cases[] = {{false, -1, "OLD"}, {true, -1, "OLD,NEW"}, {false, 0, "OLD"}, {false, 1, "OLD,NEW"}};
  for (const Case& c : cases) {
    TVyxParams set;
    set.Add(Q("OLD"), Variant(1));
    XmlDocument doc;
    doc.LoadFromText(text);
    QStringList offered;
    TXmlUnknownParamEvent event;
    if (c.answer >= 0)
      event = [&](TVyxParam* p, bool& keep) {
        // Records name and value at the moment of the call, so the expected "NEW=7" proves that
        // the value was read before the event was asked, and that neither OLD nor the nameless
        // entry is offered.
        offered << p->Name() + QLatin1Char('=') + VarToCanonicalText(p->Value());
        keep = c.answer == 1;
      };
    XmlReadParams(doc.Root(), Q("Params"), &set, c.all, event);
    QStringList names;
    for (int i = 0; i < set.Count(); ++i) names << set.GetItem(i)->Name();
    EXPECT_EQ(names.join(QLatin1Char(',')), Q(c.names)) << c.all << c.answer;
    EXPECT_EQ(set.Get(Q("OLD")).ToInteger(), 9);
    // The event sees the parameter already read.
    if (c.answer >= 0) EXPECT_EQ(offered, QStringList{Q("NEW=7")});
  }
}

TEST(XmlParams, UnstorableParameterIsNotReadAndAbsentContainerChangesNothing) {
  TVyxParams set;
  set.Add(Q("P"), Variant(1))->SetOptions({});
  XmlDocument doc;
  doc.LoadFromText(Q(R"(<Root><Params><Param Name="P" value="2"/></Params></Root>)"));
  // Passing true for unknown parameters makes no difference here, as there is no container to take
  // them from.
  XmlReadParams(doc.DocumentElement(), Q("Missing"), &set, true);
  EXPECT_EQ(set.Count(), 1);
  XmlReadParams(doc.DocumentElement(), Q("Params"), &set, true);
  // The value stays 1, not the 2 in the XML: a parameter without poStorable is guarded on reading
  // as well as on writing.
  EXPECT_EQ(set.Get(Q("P")).ToInteger(), 1);
}

TEST(XmlParams, ReadReportsOneChangePerParameter) {
  TVyxParams set;
  TVyxParam* p = set.Add(Q("P"), Variant(1));
  int changes = 0;
  p->SetOnChange([&](rtl::TPersistent*) { ++changes; });
  XmlDocument doc;
  // Value, visibility, alias and relation all change in this one read, yet the handler must run
  // once. The element is called "P" and not "Param", since XmlReadParam works on the node it is
  // given.
  doc.LoadFromText(Q(R"(<P Name="P" value="2" Visible="0"><Alias>A</Alias><Relate>3</Relate></P>)"));
  XmlReadParam(doc.DocumentElement(), p);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(p->Relation(), prGE);
}

// On failure the set ends up empty, losing even KEEP, and the reason goes to the error text
// instead of an exception. The text with "abc" as relation is well-formed XML, so conversion
// errors inside a parameter have to be handled like parse errors.
TEST(XmlParams, MalformedTextLeavesTheSetEmptyWithAReason) {
  const char* texts[] = {
      "not xml at all",
      "<Params><Param Name=\"A\" value=\"1\"></Params>",
      "<Params><Param Name=\"A\"><Relate>abc</Relate></Param></Params>",
      "",
  };
  for (const char* text : texts) {
    TVyxParams set;
    set.Add(Q("KEEP"), Variant(1));
    QString error;
    EXPECT_NO_THROW(ParamsFromXmlText(Q(text), &set, &error)) << text;
    EXPECT_EQ(set.Count(), 0) << text;
    EXPECT_FALSE(error.isEmpty()) << text;
  }
  // A document without a "Params" root is well-formed and reads nothing.
  TVyxParams set;
  set.Add(Q("KEEP"), Variant(1));
  ParamsFromXmlText(Q("<Other/>"), &set);
  EXPECT_EQ(set.Count(), 1);
}

// The default is returned both for text that does not convert and for a child that does not exist.
// The defaults are chosen to differ from what a wrong conversion would likely give: -1 for
// integers, and true for the boolean read of "abc".
TEST(XmlReadHelpers, ConversionFailuresGiveTheDefault) {
  XmlDocument doc;
  doc.LoadFromText(Q(R"(<R><I value="12"/><T text="abc"/><B value="1"/><N null="1"/></R>)"));
  const XmlNode r = doc.DocumentElement();
  EXPECT_EQ(XmlReadInteger(r.FirstChild(Q("I")), -1), 12);
  EXPECT_EQ(XmlReadInteger(r.FirstChild(Q("T")), -1), -1);
  EXPECT_EQ(XmlReadInteger(r.FirstChild(Q("None")), -1), -1);
  EXPECT_TRUE(XmlReadBoolean(r.FirstChild(Q("B")), false));
  EXPECT_TRUE(XmlReadBoolean(r.FirstChild(Q("T")), true));
  EXPECT_FALSE(XmlReadBoolean(r.FirstChild(Q("None")), false));
  XmlClearNode(r);
  EXPECT_EQ(r.ElementCount(), 0);
}

// The filter ends up active when force is set or when "Active" is not "0"; a missing attribute
// counts as active. So "0" with force gives true, and "0" without it gives false.
TEST(XmlFilter, ActiveFlagAndForceActiveAreIndependent) {
  struct Case {
    const char* active;  // nullptr: no attribute
    bool force;
    bool expect;
  };
  const Case cases[] = {{"0", true, true}, {nullptr, false, true}, {"0", false, false}, {"1", false, true}};
  for (const Case& c : cases) {
    XmlDocument doc(Q("Root"));
    const XmlNode f = doc.DocumentElement().AppendElement(Q("Filter"));
    if (c.active) f.SetAttribute(Q("Active"), Q(c.active));
    f.AppendElement(Q("Param")).SetAttribute(Q("Name"), Q("A"));
    TVyxFilter filter;
    // Starts from the opposite state, so the check passes only if the read really sets the flag.
    filter.SetActive(!c.expect);
    XmlReadFilter(doc.DocumentElement(), Q("Filter"), &filter, c.force);
    EXPECT_EQ(filter.Active(), c.expect) << (c.active ? c.active : "none") << c.force;
    EXPECT_EQ(filter.Params()->Count(), 1);
  }
}

TEST(XmlFilter, RoundTripReplacesTheSetAndSignalsOnce) {
  TVyxFilter source;
  FillEverything(*source.Params());
  source.SetActive(false);
  XmlDocument doc(Q("Desk"));
  XmlWriteFilter(doc.DocumentElement(), Q("Filter"), &source, true);
  EXPECT_EQ(doc.DocumentElement().FirstChild(Q("Filter")).Attribute(Q("Active")), Q("0"));

  TVyxFilter target;
  // STALE is not in the source, so the equal descriptions below also prove that reading replaces
  // the target's set instead of merging into it.
  target.Params()->Add(Q("STALE"), Variant(1));
  target.SetActive(true);
  int changes = 0;
  target.SetOnChange([&](rtl::TPersistent* sender) {
    EXPECT_EQ(sender, &target);
    ++changes;
  });
  XmlReadFilter(doc.DocumentElement(), Q("Filter"), &target, false);
  // Replacing twelve parameters and switching Active off must reach the listener as a single
  // change, sent by the filter itself.
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(target.Active());
  EXPECT_EQ(Describe(*target.Params()), Describe(*source.Params()));

  // Without "Active" written, the caller reads with ForceActive.
  XmlDocument plain(Q("Desk"));
  // With an empty name the parameters go straight into the "Desk" element, and the last argument
  // false leaves "Active" out.
  XmlWriteFilter(plain.DocumentElement(), QString(), &source, false);
  EXPECT_FALSE(plain.DocumentElement().HasAttribute(Q("Active")));
  // A missing container leaves the filter as it was.
  XmlReadFilter(plain.DocumentElement(), Q("Missing"), &target, true);
  // The target was inactive before the call, so it would be active now if ForceActive were applied
  // without a container.
  EXPECT_FALSE(target.Active());

  if (!HaveXmlLint()) GTEST_SKIP() << "xmllint is not installed; install libxml2-utils to run this check";
  EXPECT_EQ(XmlLintComplaint(doc.SaveToBytes()), QString());
  EXPECT_EQ(XmlLintComplaint(plain.SaveToBytes()), QString());
}

// Asking for the "Active" attribute does not create a container by itself: an empty filter and a
// null one both leave the document without children.
TEST(XmlFilter, EmptyFilterWritesNothing) {
  TVyxFilter empty;
  XmlDocument doc(Q("Desk"));
  XmlWriteFilter(doc.DocumentElement(), Q("Filter"), &empty, true);
  XmlWriteFilter(doc.DocumentElement(), Q("Filter"), nullptr, true);
  EXPECT_EQ(doc.DocumentElement().ElementCount(), 0);
}
