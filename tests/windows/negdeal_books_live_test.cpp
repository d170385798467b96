// The negotiated-deal books against the simulated market: the query set on
// the window's page reopens the book with its input parameters (the
// library's call log shows them) and narrows the rows the market sends; an
// unchanged page sends nothing; unticking "Use Extra Params" and ticking it
// again keeps the values; a settle code known before the security's codes
// arrive is selected when they do; the session's firms pass the
// counterparty mask.
#include "windows/negdeal_books.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>

#include "connection/session/firm_type_mask.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "forms/property_sheets.h"
#include "live_window_session.h"
#include "table/params.h"
#include "table/table.h"
#include "table/view.h"
#include "table/view_storage.h"

namespace windows::negdeal_live_testing {
namespace {

using zyntest::WaitUntil;

QString S(const char* Text) { return QString::fromLatin1(Text); }

// The page's dialog: the tests confirm by calling the window directly.
struct NoDialog : forms::IZarelPropertySheets {
  void AddSheet(const QString&, const QString&, QWidget*) override {}
  void SheetModified() override {}
};

class LiveDealBooks : public browse_testing::LiveWindowSession {
protected:
  void SetUp() override {
    LiveWindowSession::SetUp();
    if (HasFatalFailure()) return;
    // The firms are in the store before a page opens: a lookup finds its key
    // only among the rows it already has.
    for (const char* name : {"SECURITIES", "FIRMS"}) ASSERT_TRUE(Load(name)) << name;
  }
  void TearDown() override {
    connection::DefaultCpFirmTypeNotMask = 0x6000;
    LiveWindowSession::TearDown();
  }

  template <class T>
  T* OpenBook(const char* Table, const char* Price, const table::TVyxParams* Query = nullptr) {
    controls::TVyxBrowseAction* action = fWorld->Browse(Table, Table);
    action->SetStore(S("HB"));
    table::TVyxParams params;
    if (Query) params.Assign(Query);
    params.Add(S("SECBOARD"), rtl::Variant(S("SMST")));
    params.Add(S("SECCODE"), rtl::Variant(S("SIMA")));
    params.Add(S("$PRICE"), rtl::Variant(S(Price)))->SetVisible(false);
    params.Add(S("$SortAdds"), rtl::Variant(2))->SetVisible(false);
    action->SetParams(&params);
    T* window = fWorld->Open<T>(action);
    EXPECT_TRUE(WaitUntil([&] { return window->ViewID() != 0; }));
    return window;
  }
  // The parameter strings the library was opened with for Table.
  QStringList Opens(const char* Table) const {
    QStringList opens;
    const QString name = S(Table) + u' ';
    for (const QString& line : fSim->CallLog().split(u'\n'))
      if (line.contains(S("OpenTable")) && line.contains(name)) opens << line;
    return opens;
  }
  static QString Param(TfrBrowseNegdealbook* Window, const char* Name) {
    const table::TVyxParam* p = Window->Context()->GetParams()->Find(S(Name));
    return p ? p->Value().ToString().trimmed() : S("<none>");
  }
  // ORDERNO of the rows of the window's book (the books of all windows share one table).
  static QStringList Deals(TfrBrowseNegdealbook* Window) {
    QStringList numbers;
    table::TVyxView* view = Window->SourceView();
    for (int i = 0; view && i < view->Records()->Count(); ++i) {
      const rtl::Variant number = view->Records()->GetItem(i)->GetDataN(S("ORDERNO"));
      numbers << (number.IsNull() ? S("null") : number.ToString());
    }
    numbers.sort();
    return numbers;
  }
  TfrSetupNegdealbook* OpenPage(TfrBrowseNegdealbook* Window) {
    Window->MakePropertySheets(&fSheets);
    Window->InitPropertySheets();
    return Window->NegdealFrame();
  }
  static QStringList Listed(controls::TVyxLookupCombo* Lookup, const char* Field) {
    QStringList values;
    table::TVyxView* list = Lookup->ListSource();
    if (!list) return values;
    list->Refresh();
    for (int i = 0; i < list->Records()->Count(); ++i) {
      const rtl::Variant value = list->Records()->GetItem(i)->GetDataN(S(Field));
      values << (value.IsNull() ? S("null") : value.ToString().trimmed());
    }
    return values;
  }

  NoDialog fSheets;
};

TEST_F(LiveDealBooks, PlainQueryRoundTripKeepsTheValuesAcrossUntickingUseExtraParams) {
  table::TVyxParams query;
  query.Add(S("SETTLECODE"), rtl::Variant(S("Y0")));
  auto* window = OpenBook<TfrBrowseNegdealbook>("NEGDEALBOOK", "PRICE", &query);
  ASSERT_TRUE(WaitUntil([&] { return Deals(window) == QStringList{S("9003")}; })) << Deals(window).join(u',').toStdString();
  EXPECT_TRUE(Opens("NEGDEALBOOK").last().contains(S("Y0"))) << Opens("NEGDEALBOOK").last().toStdString();

  // The security's codes arrive after the page is shown: Y0 is selected then.
  TfrSetupNegdealbook* page = OpenPage(window);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->ExtraParams->isChecked());
  EXPECT_TRUE(page->Filter->isEnabled()) << "connected";
  ASSERT_TRUE(WaitUntil([&] { return page->lcSettleCode->KeyValue().ToString().trimmed() == S("Y0"); }))
      << Listed(page->lcSettleCode, "SETTLECODE").join(u',').toStdString();

  // Unchanged: nothing is sent.
  const qsizetype opensBefore = Opens("NEGDEALBOOK").size();
  window->SavePropertySheets();
  window->DropPropertySheets();
  EXPECT_EQ(Opens("NEGDEALBOOK").size(), opensBefore) << fSim->CallLog().toStdString();

  // Unticked: the query goes and every deal comes.
  page = OpenPage(window);
  page->ExtraParams->click();
  window->SavePropertySheets();
  window->DropPropertySheets();
  ASSERT_TRUE(WaitUntil([&] { return Deals(window).size() == 3; })) << Deals(window).join(u',').toStdString();
  EXPECT_EQ(Param(window, "SETTLECODE"), S("<none>"));
  EXPECT_GT(Opens("NEGDEALBOOK").size(), opensBefore);
  EXPECT_FALSE(Opens("NEGDEALBOOK").last().contains(S("Y0"))) << Opens("NEGDEALBOOK").last().toStdString();

  // Ticked again: the page shows the code chosen before, and it is sent.
  page = OpenPage(window);
  EXPECT_FALSE(page->ExtraParams->isChecked());
  EXPECT_EQ(page->lcSettleCode->KeyValue().ToString().trimmed(), S("Y0"));
  page->ExtraParams->click();
  window->SavePropertySheets();
  window->DropPropertySheets();
  ASSERT_TRUE(WaitUntil([&] { return Deals(window) == QStringList{S("9003")}; }))
      << Deals(window).join(u',').toStdString() << " " << Param(window, "SETTLECODE").toStdString() << " "
      << Opens("NEGDEALBOOK").join(u'\n').toStdString();
  EXPECT_EQ(Param(window, "SETTLECODE"), S("Y0"));
}

TEST_F(LiveDealBooks, AnEmptyRepoTermRemovesRepoTermFromTheQuery) {
  table::TVyxParams query;
  query.Add(S("REPOTERM"), rtl::Variant(7));
  query.Add(S("FIRMID"), rtl::Variant(S("MC0002000000")));
  auto* window = OpenBook<TfrBrowseRepoNegdealbook>("REPO_NEGDEALBOOK", "REPORATE", &query);
  ASSERT_TRUE(WaitUntil([&] { return Deals(window) == QStringList{S("9102"), S("9103")}; }))
      << Deals(window).join(u',').toStdString();
  EXPECT_EQ(window->BrowseMode(), S("H-Mode"));

  TfrSetupNegdealbook* page = OpenPage(window);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->ExtraParams->isChecked());
  EXPECT_EQ(page->neRepoTerm->text().trimmed(), S("7"));
  ASSERT_TRUE(WaitUntil([&] { return Listed(page->lcSettleCode, "SETTLECODE").contains(S("R1")); }))
      << "the REPO codes come from SETTLECODES";
  EXPECT_EQ(page->lcFirm->KeyValue().ToString().trimmed(), S("MC0002000000"))
      << Listed(page->lcFirm, "FIRMID").join(u',').toStdString();
  page->neRepoTerm->clear();
  window->SavePropertySheets();
  window->DropPropertySheets();
  ASSERT_TRUE(WaitUntil([&] { return Param(window, "REPOTERM") == S("<none>"); }));
  EXPECT_TRUE(WaitUntil([&] { return Opens("REPO_NEGDEALBOOK").last().contains(S("MC0002000000     '")); }))
      << "the firm stays, the term goes: " << Opens("REPO_NEGDEALBOOK").last().toStdString();
  ASSERT_TRUE(WaitUntil([&] { return Deals(window) == QStringList{S("9102"), S("9103")}; }))
      << Deals(window).join(u',').toStdString();
  EXPECT_TRUE(window->SavedTerm().IsNull());
}

TEST_F(LiveDealBooks, TheSessionsFirmsPassTheCounterpartyMask) {
  struct Case {
    uint32_t Mask;
    bool Listed;  // the clearing house (TYPE 0x2001) and the exchange office (0x4001)
  };
  for (const Case& c : {Case{0x6000, false}, Case{0, true}}) {
    connection::DefaultCpFirmTypeNotMask = c.Mask;
    auto* window = OpenBook<TfrBrowseNegdealbook>("NEGDEALBOOK", "PRICE");
    TfrSetupNegdealbook* page = OpenPage(window);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return Listed(page->lcFirm, "FIRMID").contains(S("MC0002000000")); }));
    const QStringList firms = Listed(page->lcFirm, "FIRMID");
    EXPECT_EQ(firms.contains(S("MC0004000000")), c.Listed) << c.Mask << " " << firms.join(u',').toStdString();
    EXPECT_EQ(firms.contains(S("MC0005000000")), c.Listed) << c.Mask << " " << firms.join(u',').toStdString();
    EXPECT_GE(page->lcFirm->DropDownCount(), 8);
    window->DropPropertySheets();
    window->close();
  }
}

}  // namespace
}  // namespace windows::negdeal_live_testing
