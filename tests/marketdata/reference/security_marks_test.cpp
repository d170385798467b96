/*
 * Tests check marks, the letters a user's settings attach to securities, as they move between XML,
 * TSecurityPropertyList and the securities table. Load fills the list from the "Securities" child
 * of the node it is given. Save merges the table's marks into the loaded list and then writes the
 * list back under the same child, so Load has to run first if older marks are to survive.
 */
#include "marketdata/reference/security_marks.h"

#include <gtest/gtest.h>

#include "vyx_test.h"

#include "table/column.h"
#include "table/table.h"
#include "table/table_column_list.h"

using namespace marketdata;

namespace {

// Joins the entries in list order, so comparing the text also checks the sorting by board and
// code.
QString Marks(const TSecurityPropertyList& List) {
  QStringList out;
  for (int i = 0; i < List.Count(); ++i) {
    const TSecurityProperties* p = List.GetProperties(i);
    out << p->SecBoard() + QLatin1Char('/') + p->SecCode() + QLatin1Char('=') + p->CheckMark();
  }
  return out.join(QLatin1Char(' '));
}

TEST(SecurityMarks, LoadTakesOnlyBoardCodePairsWithALetterAToI) {
  // The pair is split at the first semicolon, so 'EQOB;X;Y' is board EQOB with code "X;Y". The
  // second case holds one refusal per entry: no semicolon, a letter past I, two letters, no mark,
  // a lower-case letter and a wrong element name.
  struct Case {
    const char* xml;
    const char* marks;
  } cases[] = {
      {"<p><Securities><Security Code='TQBR;SBER' Mark='A'/><Security Code='TQBR;GAZP' Mark='I'/>"
       "<Security Code='EQOB;X;Y' Mark='C'/></Securities></p>",
       "EQOB/X;Y=C TQBR/GAZP=I TQBR/SBER=A"},
      {"<p><Securities><Security Code='TQBRSBER' Mark='A'/><Security Code='TQBR;A' Mark='J'/>"
       "<Security Code='TQBR;B' Mark='AB'/><Security Code='TQBR;C'/><Security Code='TQBR;D' Mark='a'/>"
       "<Other Code='TQBR;E' Mark='A'/></Securities></p>",
       ""},
      // A key read twice keeps its first mark.
      {"<p><Securities><Security Code='T;S' Mark='B'/><Security Code='T;S' Mark='C'/></Securities></p>", "T/S=B"},
      // Without "Securities" the list keeps what it holds.
      {"<p/>", "KEEP/K=D"},
  };
  for (const auto& c : cases) {
    // Seeding the list with KEEP/K shows whether Load replaces or keeps the contents. A
    // "Securities" element clears the seed even when none of its entries is accepted, as the empty
    // result of the second case shows.
    TSecurityPropertyList list;
    rtl::XmlDocument seed;
    seed.LoadFromText(QStringLiteral("<p><Securities><Security Code='KEEP;K' Mark='D'/></Securities></p>"));
    list.Load(seed.DocumentElement());
    rtl::XmlDocument doc;
    doc.LoadFromText(QString::fromUtf8(c.xml));
    list.Load(doc.DocumentElement());
    EXPECT_EQ(Marks(list), QString::fromUtf8(c.marks)) << c.xml;
  }
}

TEST(SecurityMarks, SaveTakesTheTableMarksAndKeepsSecuritiesItLacks) {
  table::VyxPtr<table::TVyxTable> secs(new table::TVyxTable(QStringLiteral("SECURITIES")));
  for (const char* c : {"SECBOARD", "SECCODE", "SYS_CHECKMARK"})
    secs->Columns()->Add(QString::fromLatin1(c), table::dtAnsiString);
  // Values follow the column order above: board, code, mark.
  auto row = [&](const char* Board, const char* Code, const rtl::Variant& Mark) {
    secs->Insert({QString::fromLatin1(Board), QString::fromLatin1(Code), Mark});
  };
  row("TQBR", "SBER", QStringLiteral("B"));      // changed
  row("TQBR", "GAZP", rtl::Variant::Null());     // dropped
  row("TQBR", "LKOH", QStringLiteral("E"));      // new
  TSecurityPropertyList list;
  rtl::XmlDocument doc;
  doc.LoadFromText(QStringLiteral("<p><Securities><Security Code='TQBR;SBER' Mark='A'/><Security Code='TQBR;GAZP' "
                                  "Mark='C'/><Security Code='EQOB;OLD' Mark='D'/></Securities></p>"));
  list.Load(doc.DocumentElement());
  // A null mark in the table removes the entry, as for GAZP, while a security with no row, such as
  // OLD, keeps its mark. Absence from the table therefore does not mean the mark was cleared.
  list.Save(doc.DocumentElement(), secs.get());
  EXPECT_EQ(Marks(list), QStringLiteral("EQOB/OLD=D TQBR/LKOH=E TQBR/SBER=B"));
  // Still one child: Save must not leave the old "Securities" element beside a new one.
  EXPECT_EQ(doc.DocumentElement().ElementCount(), 1);
  QStringList written;
  for (const rtl::XmlNode& e : doc.DocumentElement().FirstChild(QStringLiteral("Securities")).Elements())
    written << e.Name() + QLatin1Char(':') + e.Attribute(QStringLiteral("Code")) + QLatin1Char('=') +
                   e.Attribute(QStringLiteral("Mark"));
  EXPECT_EQ(written.join(QLatin1Char(' ')),
            QStringLiteral("Security:EQOB;OLD=D Security:TQBR;LKOH=E Security:TQBR;SBER=B"));
  // LKOH came from the table alone, so the list itself was updated, not just the document.
  EXPECT_EQ(list.Find(QStringLiteral("TQBR"), QStringLiteral("LKOH"))->CheckMark(), QStringLiteral("E"));
  EXPECT_EQ(list.IndexOf(QStringLiteral("TQBR"), QStringLiteral("GAZP")), -1);

  // A table without the mark column fails before the document is touched.
  table::VyxPtr<table::TVyxTable> bare(new table::TVyxTable(QStringLiteral("SECURITIES")));
  bare->Columns()->Add(QStringLiteral("SECBOARD"), table::dtAnsiString);
  bare->Columns()->Add(QStringLiteral("SECCODE"), table::dtAnsiString);
  // The document starts with a bare root, so a child count of 0 after the exception shows that
  // nothing was written before the columns were checked.
  rtl::XmlDocument empty(QStringLiteral("p"));
  EXPECT_THROW(list.Save(empty.DocumentElement(), bare.get()), std::exception);
  EXPECT_EQ(empty.DocumentElement().ElementCount(), 0);
}

}  // namespace
