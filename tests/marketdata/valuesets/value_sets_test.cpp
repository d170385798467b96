/*
 * Exercises value sets, which hold for each board a list of allowed values and possibly a default,
 * from a single list up to a whole collection. A change to a list is reported upwards to its set
 * and its collection, while a change to a default reaches the collection alone. Saving and loading
 * both clear those marks. The lists act as a limit on outgoing transactions once the collection is
 * read-only. The remaining tests carry the same content through XML, into another collection and
 * through a storage document, and filter rows by a membership column.
 */
#include "marketdata/valuesets/value_sets.h"

#include <gtest/gtest.h>

#include <QFile>

#include "marketdata/description/fields.h"
#include "marketdata/description/message.h"
#include "marketdata/library/zyn_error.h"
#include "support/description_builder.h"
#include "table/params.h"

using namespace marketdata;
using sim::FieldType;

namespace {

// A new set is built on each call because Add takes ownership, so two collections cannot share
// one.
std::unique_ptr<TValueSet> SecsSet() {
  return std::make_unique<TValueSet>(vstSecs, QStringLiteral("Securities"), QStringLiteral("SECURITIES"),
                                     QStringLiteral("SECCODE"), QStringLiteral("SECCODE,SHORTNAME"),
                                     QStringLiteral("SECCODE, SHORTNAME"), QString(), true);
}

TEST(ValueList, MembershipInBothModes) {
  // All steps run on the same list, so each depends on the one before. In exclude mode the list
  // stores exceptions: excluding B adds an entry and including B removes it. The last step
  // includes "a", which was never an exception, so it is a member already and nothing changes.
  struct Step {
    bool exclude;
    char op;  // i include, e exclude
    const char* value;
    bool changed;
    bool member;
  } steps[] = {
      {false, 'i', "A", true, true},  {false, 'i', "A", false, true}, {false, 'e', "A", true, false},
      {false, 'e', "A", false, false}, {true, 'e', "B", true, false}, {true, 'e', "B", false, false},
      {true, 'i', "B", true, true},   {true, 'i', "B", false, true},  {true, 'i', "a", false, true},
  };
  TValueList list;
  int changes = 0;
  list.OnChange = [&] { ++changes; };
  for (const Step& s : steps) {
    list.SetExcludeMode(s.exclude);
    // The count is taken after the mode switch, so a notification from the switch itself is not
    // charged to the step.
    const int before = changes;
    const QString v = QString::fromUtf8(s.value);
    EXPECT_EQ(s.op == 'i' ? list.Include(v) : list.Exclude(v), s.changed) << s.op << s.value;
    EXPECT_EQ(list.Contains(v), s.member) << s.op << s.value;
    EXPECT_EQ(changes - before, s.changed ? 1 : 0);
  }
  EXPECT_FALSE(list.Empty());  // exclude mode is never empty
  // An exclude list names what is left out, so it has no count of members and cannot be cleared;
  // both calls raise an assertion until the mode is switched back.
  EXPECT_THROW(list.ValueCount(), rtl::EAssertionFailed);
  EXPECT_THROW(list.Clear(), rtl::EAssertionFailed);
  list.SetExcludeMode(false);
  list.Clear();
  EXPECT_TRUE(list.Empty());
  list.Include(QStringLiteral("TQBR\tSBER"));
  // A tab separates the parts of a compound value: part 0 is TQBR and part 1 is SBER. A part past
  // the end reads as an empty string.
  EXPECT_EQ(list.GetId(0, 1), QStringLiteral("SBER"));
  EXPECT_EQ(list.GetId(0, 2), QString());
}

TEST(ValueSets, ChangesMarkTheSetButDefaultsOnlyTheCollection) {
  TValueSets sets;
  sets.Add(SecsSet());
  EXPECT_TRUE(sets.Modified());
  sets.ClearModified();
  TValueSet* secs = sets.GetSet(vstSecs);
  EXPECT_EQ(secs->IdFields(), QStringList{QStringLiteral("SECCODE")});
  EXPECT_EQ(secs->ChoiceFields(), (QStringList{QStringLiteral("SECCODE"), QStringLiteral("SHORTNAME")}));
  EXPECT_TRUE(secs->HasDefaults());
  // A default is accepted here without a list to hold it; the comparison with the list waits for
  // CheckDefault.
  secs->SetDefault(QStringLiteral("TQBR"), QStringLiteral("SBER"));
  EXPECT_TRUE(sets.Modified());
  EXPECT_FALSE(secs->Modified());
  secs->EnsureList(QStringLiteral("TQBR"))->Include(QStringLiteral("GAZP"));
  EXPECT_TRUE(secs->Modified());
  secs->CheckDefault(QStringLiteral("TQBR"));  // SBER is not in the list
  EXPECT_TRUE(secs->GetDefault(QStringLiteral("TQBR")).IsEmpty());
  // Lookup ignores case and accepts a kind with or without its vst prefix. A known kind that was
  // not added and an unknown name both give null.
  EXPECT_EQ(sets.Find(QStringLiteral("vstsecs")), secs);
  EXPECT_EQ(sets.Find(QStringLiteral("SECS")), secs);
  EXPECT_EQ(sets.Find(QStringLiteral("Firms")), nullptr);
  EXPECT_EQ(sets.Find(QStringLiteral("Nothing")), nullptr);
}

TEST(ValueSets, RefuseASecondSetOfAKindAndSecuritiesBesideTypes) {
  TValueSets sets;
  sets.Add(SecsSet());
  try {
    sets.Add(SecsSet());
    ADD_FAILURE();
  } catch (const EZynError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Value set Secs already exists"));
  }
  try {
    // Securities and security types exclude each other, so the kind is refused although it is not
    // yet present itself.
    sets.Add(std::make_unique<TValueSet>(vstFoSecTypes, QString(), QString(), QString(), QString(), QString(), QString(),
                                         false));
    ADD_FAILURE();
  } catch (const EZynError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("There can be only one Value set: vstSecs or vstFoSecTypes"));
  }
  // Neither refused set stays behind in the collection.
  EXPECT_EQ(sets.Count(), 1);
}

TEST(ValueSetCheck, RefusesOnlyWithReadOnlySetsAndAListForTheBoard) {
  TValueSets sets;
  sets.Add(SecsSet());
  sets.GetSet(vstSecs)->EnsureList(QStringLiteral("TQBR"))->Include(QStringLiteral("SBER"));
  sim::InterfaceDef d;
  // The fields are 4 and 12 characters wide, so a four-letter code is followed by eight blanks in
  // the strings expected below.
  d.Transactions.push_back(mdtest::Transaction(
      "ORDER", {mdtest::Field("SECBOARD", FieldType::Char, 4), mdtest::Field("SECCODE", FieldType::Char, 12, 2)}));
  // The collection is handed over at load time, which lets the fields reach it when they check a
  // value.
  auto iface = mdtest::Load(d, 3, &sets);
  TZarelMessage* order = iface->Transactions()->GetMessage(0);
  // The check picks its list by board, so the message must have recognised its SECBOARD field
  // first.
  ASSERT_TRUE(order->Input()->Flags().Contains(mlfSecBoard));
  // The field is tied to the set by name; without this the code would not be checked against any
  // list.
  order->Input()->GetField(1)->SetValueSet(QStringLiteral("Secs"));
  table::TVyxParams params;
  params.Add(QStringLiteral("SECBOARD"), QStringLiteral("TQBR"));
  params.Add(QStringLiteral("SECCODE"), QStringLiteral("GAZP"));
  // Sets the user may change let every value pass.
  EXPECT_EQ(order->ConstructParamString(&params, false), QStringLiteral("TQBRGAZP        "));
  // The same parameters that passed a moment ago are now refused, because the TQBR list contains
  // SBER and not GAZP.
  sets.SetStorageReadOnly(true);
  try {
    order->ConstructParamString(&params, false);
    ADD_FAILURE();
  } catch (const EZynError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Value \"GAZP\" for field \"SECCODE\" disabled by Data Sets"));
    EXPECT_EQ(e.Source(), QStringLiteral("TZarelField.Check"));
  }
  params.Find(QStringLiteral("SECCODE"))->SetValue(QStringLiteral("SBER"));
  EXPECT_EQ(order->ConstructParamString(&params, false), QStringLiteral("TQBRSBER        "));
  // A board without a list is not restricted.
  params.Find(QStringLiteral("SECBOARD"))->SetValue(QStringLiteral("SMAL"));
  params.Find(QStringLiteral("SECCODE"))->SetValue(QStringLiteral("GAZP"));
  EXPECT_EQ(order->ConstructParamString(&params, false), QStringLiteral("SMALGAZP        "));
}

}  // namespace

namespace {

// Loading fills just the kinds that are registered, so writer and reader both start from this
// pair.
std::unique_ptr<TValueSets> Registered() {
  auto sets = std::make_unique<TValueSets>();
  sets->Add(SecsSet());
  sets->Add(std::make_unique<TValueSet>(vstFirms, QStringLiteral("Firms"), QStringLiteral("FIRMS"),
                                        QStringLiteral("FIRMID"), QStringLiteral("FIRMID"), QStringLiteral("FIRMID"),
                                        QString(), false));
  return sets;
}

QString Golden() {
  QFile file(QStringLiteral(VYX_TEST_DATA "/value_sets_golden.xml"));
  // An unreadable file gives an empty string, which the test rejects before it compares anything.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

TEST(ValueSetsXml, WritesTheGoldenDocumentAndReadsItBackEqual) {
  auto sets = Registered();
  TValueSet* secs = sets->GetSet(vstSecs);
  TValueList* tqbr = secs->EnsureList(QStringLiteral("TQBR"));
  tqbr->Include(QStringLiteral("SBER"));
  tqbr->Include(QStringLiteral("GAZP"));
  TValueList* smal = secs->EnsureList(QStringLiteral("SMAL"));
  smal->SetExcludeMode(true);
  // The value contains markup characters, so it must be escaped when written and come back
  // unchanged when read.
  smal->Exclude(QStringLiteral("X&<Y>"));
  secs->SetDefault(QStringLiteral("TQBR"), QStringLiteral("SBER"));
  rtl::XmlDocument doc(QStringLiteral("datasets"), QStringLiteral("UTF-8"));
  sets->Save(doc.DocumentElement());
  EXPECT_FALSE(sets->Modified());
  const QString golden = Golden();
  ASSERT_FALSE(golden.isEmpty());
  // Both sides are trimmed so that a final line break does not matter, and they are converted so
  // that a failure prints as readable text.
  EXPECT_EQ(doc.Text().trimmed().toStdString(), golden.trimmed().toStdString());

  auto again = Registered();
  rtl::XmlDocument read;
  read.LoadFromText(golden);
  again->Load(read.DocumentElement());
  rtl::XmlDocument doc2(QStringLiteral("datasets"), QStringLiteral("UTF-8"));
  again->Save(doc2.DocumentElement());
  // The second document is compared without trimming, because both texts come from the same
  // writer.
  EXPECT_EQ(doc2.Text(), doc.Text());
  EXPECT_TRUE(again->GetSet(vstSecs)->GetList(QStringLiteral("SMAL"))->ExcludeMode());
  // In exclude mode a stored value is a non-member, so false here shows that the entry and its
  // mode both survived.
  EXPECT_FALSE(again->GetSet(vstSecs)->GetList(QStringLiteral("SMAL"))->Contains(QStringLiteral("X&<Y>")));
}

TEST(ValueSetsXml, OddDocumentsKeepWhatTheyDoNotName) {
  // In the first case B, A, B is stored as "A,B": duplicates are merged and the entries come out
  // in order. In the third, the unreadable Exclude value must leave the list in include mode,
  // since as an exception A would not be a member and its default would be dropped.
  struct {
    const char* xml;
    const char* secsTqbr;  // the TQBR entries after loading, joined by ","; "-" for no list
    const char* defaultTqbr;
  } cases[] = {
      // Unknown and unregistered kinds are skipped; duplicates collapse; an empty board is skipped.
      {"<d><Set Id='Nope'/><Set Id='vstMatchRefs'/><Set Id='vstSECS'><Lists><List Board='TQBR'><Id>B</Id><Id>A</Id>"
       "<Id>B</Id></List><List><Id>Z</Id></List></Lists></Set></d>",
       "A,B", ""},
      // A default the list does not hold is dropped; one it holds stays.
      {"<d><Set Id='Secs'><Lists><List Board='TQBR'><Id>A</Id></List></Lists><Defaults><Default Board='TQBR'>Q</Default>"
       "</Defaults></Set></d>",
       "A", ""},
      {"<d><Set Id='Secs'><Lists><List Board='TQBR' Exclude='junk'><Id>A</Id></List></Lists><Defaults>"
       "<Default Board='TQBR'>A</Default><Default>A</Default></Defaults></Set></d>",
       "A", "A"},
      // A set without elements is emptied; no Set element leaves the content.
      {"<d><Set Id='Secs'/></d>", "-", ""},
      {"<d><Other/></d>", "KEEP", "KEEP"},
  };
  for (const auto& c : cases) {
    auto sets = Registered();
    // The KEEP entry and default show what a load discards. A Set element replaces both, even when
    // it is empty, and a document without one leaves them alone.
    sets->GetSet(vstSecs)->EnsureList(QStringLiteral("TQBR"))->Include(QStringLiteral("KEEP"));
    sets->GetSet(vstSecs)->SetDefault(QStringLiteral("TQBR"), QStringLiteral("KEEP"));
    rtl::XmlDocument doc;
    doc.LoadFromText(QString::fromUtf8(c.xml));
    sets->Load(doc.DocumentElement());
    // The collection was modified by the setup above, so Load has to clear the mark and not merely
    // avoid setting it.
    EXPECT_FALSE(sets->Modified());
    TValueList* list = sets->GetSet(vstSecs)->GetList(QStringLiteral("TQBR"));
    QStringList entries;
    if (list) list->ForEachStored([&](const QString& e) { entries << e; });
    // The dash separates a missing list from one that exists without entries.
    EXPECT_EQ(list ? entries.join(QLatin1Char(',')) : QStringLiteral("-"), QString::fromUtf8(c.secsTqbr)) << c.xml;
    EXPECT_EQ(sets->GetSet(vstSecs)->GetDefault(QStringLiteral("TQBR")).ToString(), QString::fromUtf8(c.defaultTqbr))
        << c.xml;
  }
}

}  // namespace

#include "foundation/settings/value_sets.h"
#include "marketdata/valuesets/external_value_set.h"
#include "marketdata/valuesets/value_sets_filter.h"
#include "table/column.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace {

// The filter text and the defaults flag are there so that a copy can be checked for carrying them
// over.
std::unique_ptr<TExternalValueSet> External(TValueSetType Kind, const char* Table) {
  return std::make_unique<TExternalValueSet>(Kind, QStringLiteral("External"), QString::fromLatin1(Table),
                                             QStringLiteral("REFERENCE"), QStringLiteral("REFERENCE"),
                                             QStringLiteral("REFERENCE"), QStringLiteral("SECBOARD = 'TQBR'"), true);
}

// Saving clears the modified marks of the collection passed in, so this helper changes its
// argument and must not run between a change and a check of those marks.
QString Saved(TValueSets& Sets) {
  rtl::XmlDocument doc(QStringLiteral("datasets"), QStringLiteral("UTF-8"));
  Sets.Save(doc.DocumentElement());
  return doc.Text();
}

TEST(ValueSetsCopyFrom, TakesTheKindsListsDefaultsAndFilesOfTheSource) {
  TValueSets own;
  own.Add(SecsSet());
  own.Add(std::make_unique<TValueSet>(vstFirms, QStringLiteral("Firms"), QStringLiteral("FIRMS"),
                                      QStringLiteral("FIRMID"), QString(), QString(), QString(), false));
  own.Add(External(vstBrokerRefs, "SYS_BROKERREFS"));
  TValueSet* ownSecs = own.GetSet(vstSecs);
  ownSecs->EnsureList(QStringLiteral("TQBR"))->Include(QStringLiteral("SBER"));
  ownSecs->EnsureList(QStringLiteral("SMAL"))->Include(QStringLiteral("GAZP"));
  ownSecs->SetDefault(QStringLiteral("SMAL"), QStringLiteral("GAZP"));

  TValueSets source;
  source.Add(External(vstCpTrdAccs, "SYS_CPTRDACC"));
  source.Add(SecsSet());
  source.Add(External(vstBrokerRefs, "SYS_BROKERREFS"));
  source.GetSet(vstSecs)->EnsureList(QStringLiteral("TQBR"))->Include(QStringLiteral("SBER"));
  source.GetSet(vstSecs)->SetDefault(QStringLiteral("TQBR"), QStringLiteral("SBER"));
  static_cast<TExternalValueSet*>(source.GetSet(vstCpTrdAccs))->EnsureList(QStringLiteral("EQOB"))
      ->Include(QStringLiteral("A1"));
  auto* sourceRefs = static_cast<TExternalValueSet*>(source.GetSet(vstBrokerRefs));
  sourceRefs->SetFileName(QStringLiteral("/refs.txt"));
  // This has to follow SetFileName, which would switch the flag on again.
  sourceRefs->SetAutoLoad(false);

  // The target holds Secs, Firms and BrokerRefs, the source CpTrdAccs, Secs and BrokerRefs. Firms
  // is dropped because the source lacks it, the two shared kinds keep their place, and CpTrdAccs
  // is added at the end.
  own.CopyFrom(source);
  QStringList kinds;
  for (int i = 0; i < own.Count(); ++i) kinds << own.GetByIndex(i)->IdAsText();
  EXPECT_EQ(kinds, (QStringList{QStringLiteral("Secs"), QStringLiteral("BrokerRefs"), QStringLiteral("CpTrdAccs")}));
  // The cast proves that the missing set was created as an external one and not as a plain value
  // set.
  auto* created = dynamic_cast<TExternalValueSet*>(own.GetSet(vstCpTrdAccs));
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->TableName(), QStringLiteral("SYS_CPTRDACC"));
  EXPECT_EQ(created->Filter(), QStringLiteral("SECBOARD = 'TQBR'"));
  EXPECT_TRUE(created->HasDefaults());
  EXPECT_EQ(created->ChoiceFields(), QStringList{QStringLiteral("REFERENCE")});
  auto* ownRefs = static_cast<TExternalValueSet*>(own.GetSet(vstBrokerRefs));
  // With automatic loading off the file name is not written to XML, so the document comparison
  // below could not notice its loss and it is checked directly.
  EXPECT_EQ(ownRefs->FileName(), QStringLiteral("/refs.txt"));
  EXPECT_FALSE(ownRefs->AutoLoad());
  for (TValueSetType kind : {vstSecs, vstBrokerRefs, vstCpTrdAccs}) {
    rtl::XmlDocument a(QStringLiteral("Set")), b(QStringLiteral("Set"));
    own.GetSet(kind)->Save(a.DocumentElement());
    source.GetSet(kind)->Save(b.DocumentElement());
    EXPECT_EQ(a.Text(), b.Text()) << kind;
  }
  // The copy replaces and does not merge: a board missing in the source loses both its list and
  // its default.
  EXPECT_EQ(own.GetSet(vstSecs)->GetList(QStringLiteral("SMAL")), nullptr);
  EXPECT_TRUE(own.GetSet(vstSecs)->GetDefault(QStringLiteral("SMAL")).IsEmpty());
}

TEST(ValueSetsCopyFrom, AChangedDefaultAloneLeavesTheSetUnmodified) {
  TValueSets own;
  own.Add(SecsSet());
  own.GetSet(vstSecs)->EnsureList(QStringLiteral("TQBR"))->Include(QStringLiteral("SBER"));
  TValueSets source;
  source.CopyFrom(own);
  // This comparison also clears the marks of both collections, as each is saved.
  EXPECT_EQ(Saved(source), Saved(own));
  source.GetSet(vstSecs)->SetDefault(QStringLiteral("TQBR"), QStringLiteral("SBER"));
  own.ClearModified();
  own.CopyFrom(source);
  EXPECT_TRUE(own.Modified());
  // The lists were equal already, so the set stays unmodified and the new default shows in the
  // collection's mark alone.
  EXPECT_FALSE(own.GetSet(vstSecs)->Modified());
  EXPECT_EQ(own.GetSet(vstSecs)->GetDefault(QStringLiteral("TQBR")).ToString(), QStringLiteral("SBER"));
  // The same content again changes nothing.
  own.ClearModified();
  own.CopyFrom(source);
  EXPECT_FALSE(own.Modified());
}

TEST(ValueSetsStorage, LinkingCopiesTheReadOnlyFlagAndKeepsTheSetsInTheDocument) {
  foundation::TZarelDatasets storage(QStringLiteral("datasets.xml"));
  TValueSets sets;
  sets.Add(SecsSet());
  // The flag starts as the opposite of the storage's value, so finding it false after linking
  // proves that it was taken over.
  sets.SetStorageReadOnly(true);
  sets.SetStorage(&storage);
  EXPECT_EQ(sets.StorageReadOnly(), storage.ReadOnly());
  EXPECT_FALSE(sets.StorageReadOnly());
  sets.GetSet(vstSecs)->EnsureList(QStringLiteral("TQBR"))->Include(QStringLiteral("SBER"));
  sets.SaveToStorage();
  EXPECT_EQ(storage.Document().DocumentElement().Name(), QStringLiteral("datasets"));
  // One registered set makes one element under the root.
  EXPECT_EQ(storage.Document().DocumentElement().ElementCount(), 1);

  TValueSets again;
  again.Add(SecsSet());
  again.SetStorageReadOnly(true);
  again.LoadFromStorage();  // no storage linked: nothing happens
  // The document already holds this list, so the null result shows that a collection sees nothing
  // of it before it is linked.
  EXPECT_EQ(again.GetSet(vstSecs)->GetList(QStringLiteral("TQBR")), nullptr);
  again.SetStorage(&storage);
  // Linking alone transfers the flag; the lists arrive with this separate call, which must come
  // after SetStorage.
  again.LoadFromStorage();
  EXPECT_TRUE(again.GetSet(vstSecs)->GetList(QStringLiteral("TQBR"))->Contains(QStringLiteral("SBER")));
  EXPECT_FALSE(again.StorageReadOnly());
}

TEST(ValueSetsFilter, KeepsOnlyRowsInsideTheValueSets) {
  table::VyxPtr<table::TVyxTable> secs(new table::TVyxTable(QStringLiteral("SECURITIES")));
  secs->Columns()->Add(QStringLiteral("SECCODE"), table::dtAnsiString);
  secs->Columns()->Add(QStringLiteral("SYS_INVALUESET"), table::dtBoolean);
  table::TVyxRecord* in = secs->Insert({QStringLiteral("SBER"), true});
  table::TVyxRecord* out = secs->Insert({QStringLiteral("GAZP"), false});
  table::TVyxRecord* unknown = secs->Insert({QStringLiteral("LKOH"), rtl::Variant::Null()});
  // Membership is read from the SYS_INVALUESET column of each row and is not worked out from any
  // set. True passes, while false and null both keep a row out.
  TValueSetsFilter filter(secs.get());
  EXPECT_TRUE(filter.Active());
  EXPECT_TRUE(filter.Skipped().isEmpty());
  EXPECT_TRUE(filter.Match(in));
  EXPECT_FALSE(filter.Match(out));
  EXPECT_FALSE(filter.Match(unknown));
}

}  // namespace
