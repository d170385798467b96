// The negotiated-deal books on the desktop double: lines of equal price in
// settle-date (REPO: term) and order-number order, the sort columns a source
// must have, the REPO book's fixed mode, the query parameters as local ones
// shown in braces, and the page's firm list under the counterparty mask.
#include "windows/negdeal_books.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QTimer>
#include <QTemporaryDir>

#include "browse_test_world.h"
#include "forms/property_sheets.h"
#include "windows_test_helpers.h"
#include "forms/forms_test_helpers.h"
#include "connection/session/firm_type_mask.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/settings/user_documents.h"
#include "rtl/exceptions.h"
#include "table/params.h"
#include "table/view.h"
#include "table/view_storage.h"

namespace windows::negdeal_testing {
namespace {

using browse_testing::BrowseWorld;

QString Q(const char* Text) { return QString::fromLatin1(Text); }
rtl::Variant V(const char* Text) { return rtl::Variant(Q(Text)); }

using windows::testing::ProfileHolder;

// ProfileHolder is the first base, so the profile is built before the browse world and destroyed
// after it.
struct DealWorld : ProfileHolder, BrowseWorld {
  DealWorld() {
    // The actions find this store by its name through SetStore, so the two strings must stay
    // equal.
    deals.reset(new table::TVyxStore(Q("DealBooksTest")));
    for (const char* name : {"NEGDEALBOOK", "REPO_NEGDEALBOOK"}) {
      table::TVyxTable* t = deals->Tables()->Add(Q(name));
      t->Columns()->Add(Q("BUYSELL"), table::dtAnsiString)->SetLength(1);
      t->Columns()->Add(Q(*name == 'R' ? "REPORATE" : "PRICE"), table::dtDouble);
      t->Columns()->Add(Q("ORDERNO"), table::dtInt64);
      // The first letter tells the two tables apart. Insert takes its values in column order:
      // side, price or rate, order number, then term or settle date.
      if (*name == 'R')
        t->Columns()->Add(Q("REPOTERM"), table::dtInteger);
      else
        t->Columns()->Add(Q("SETTLEDATE"), table::dtDate);
    }
    // Equal prices: the settle date (term) first, then the number.
    plain()->Insert({V("B"), rtl::Variant(99.5), rtl::Variant(int64_t(30)), rtl::Variant::FromDate(46001)});
    // At one price the rows sort to 30 (date 46001), then 10 and 20 (both 46002). They go in with
    // 20 before 10, so insertion order cannot pass for the number order.
    plain()->Insert({V("B"), rtl::Variant(99.5), rtl::Variant(int64_t(20)), rtl::Variant::FromDate(46002)});
    plain()->Insert({V("B"), rtl::Variant(99.5), rtl::Variant(int64_t(10)), rtl::Variant::FromDate(46002)});
    repo()->Insert({V("B"), rtl::Variant(7.5), rtl::Variant(int64_t(30)), rtl::Variant(7)});
    repo()->Insert({V("B"), rtl::Variant(7.5), rtl::Variant(int64_t(20)), rtl::Variant(1)});
    repo()->Insert({V("B"), rtl::Variant(7.5), rtl::Variant(int64_t(10)), rtl::Variant(7)});
    firms = deals->Tables()->Add(Q("FIRMS"));
    firms->Columns()->Add(Q("FIRMID"), table::dtAnsiString)->SetLength(12);
    firms->Columns()->Add(Q("FIRMNAME"), table::dtAnsiString)->SetLength(30);
    firms->Columns()->Add(Q("TYPE"), table::dtInteger);
    const struct {
      const char* Id;
      const char* Name;
      int Type;
    } rows[] = {{"F1", "Zeta", 1}, {"F2", "Alpha", 0x2001}, {"F3", "Mid", 0x4000}, {"F4", "Beta", 0}};
    // Under mask 0x6000, F2 (0x2001 & 0x6000 = 0x2000) and F3 (0x4000) are dropped, while F1 (type
    // 1) and F4 (type 0) share no bit with it and stay.
    for (const auto& r : rows) firms->Insert({V(r.Id), V(r.Name), rtl::Variant(r.Type)});
  }
  // The mask is a global that some tests change. Restoring it in the destructor also covers a test
  // that leaves early through a failed ASSERT.
  ~DealWorld() { connection::DefaultCpFirmTypeNotMask = 0x6000; }
  table::TVyxTable* plain() { return deals->Tables()->FindTable(Q("NEGDEALBOOK")); }
  table::TVyxTable* repo() { return deals->Tables()->FindTable(Q("REPO_NEGDEALBOOK")); }

  template <class T>
  T* OpenBook(const char* Table, const char* Price, const table::TVyxParams* Extra = nullptr) {
    controls::TVyxBrowseAction* action = Browse(Table, Table);
    action->SetStore(Q("DealBooksTest"));
    table::TVyxParams params;
    if (Extra) params.Assign(Extra);
    params.Add(Q("$PRICE"), V(Price))->SetVisible(false);
    params.Add(Q("$SortAdds"), rtl::Variant(2))->SetVisible(false);
    action->SetParams(&params);
    return Open<T>(action);
  }
  // ORDERNO of the grid's rows in Simple mode, top to bottom.
  static QStringList Numbers(TfrBrowseNegdealbook* Window) {
    // This changes the window for good, so a test that checks the opening mode has to read
    // BrowseMode before calling Numbers.
    Window->SetBrowseMode(QString());
    QStringList numbers;
    for (int i = 0; i < Window->Grid()->RowCount(); ++i) {
      // GetCurrent answers for the focused row, so the focus is moved down the grid; rows without
      // a record are skipped, and the result can be shorter than RowCount.
      Window->SetFocused(QPoint(0, i));
      if (table::TVyxRecord* row = Window->GetCurrent()) numbers << row->GetDataN(Q("ORDERNO")).ToString();
    }
    return numbers;
  }

  table::VyxPtr<table::TVyxStore> deals;
  // A shortcut to a table inside deals; it must not be used after the store is gone.
  table::TVyxTable* firms = nullptr;
};

TEST(NegdealBooks, EqualPricesAreOrderedBySettleDateOrTermThenNumber) {
  DealWorld w;
  auto* plain = w.OpenBook<TfrBrowseNegdealbook>("NEGDEALBOOK", "PRICE");
  EXPECT_EQ(plain->BrowseMode(), Q("H-Mode"));
  // Sorted 30 (earlier date), 10, 20; the buy side is shown from the far end up.
  EXPECT_EQ(DealWorld::Numbers(plain).join(u','), Q("20,10,30"));
  auto* repo = w.OpenBook<TfrBrowseRepoNegdealbook>("REPO_NEGDEALBOOK", "REPORATE");
  EXPECT_EQ(repo->BrowseMode(), Q("H-Mode")) << "the REPO book whatever its name says";
  // Sorted 20 (shorter term), 10, 30.
  EXPECT_EQ(DealWorld::Numbers(repo).join(u','), Q("30,10,20"));
}

TEST(NegdealBooks, ASourceWithoutItsSortColumnsFailsTheBinding) {
  DealWorld w;
  // Binds the REPO window to the plain table, which has SETTLEDATE but no REPOTERM.
  controls::TVyxBrowseAction* action = w.Browse("RepoNegdealbook", "NEGDEALBOOK");
  action->SetStore(Q("DealBooksTest"));
  TfrBrowseRepoNegdealbook window;
  try {
    // The sort columns are checked while the context is bound, so the exception leaves SetContext;
    // the line after it runs only when nothing was thrown.
    window.SetContext(action->CreateContext());
    ADD_FAILURE() << "bound without REPOTERM";
  } catch (const rtl::Exception& E) {
    EXPECT_TRUE(E.Message().contains(Q("REPOTERM"))) << E.Message().toStdString();
  }
}

TEST(NegdealBooks, QueryParametersAreLocalAndShownInBraces) {
  struct Case {
    bool Repo;
    const char* Name;
    bool Local;
  };
  // REPOTERM appears twice because the answer depends on the book: it is a query parameter for the
  // REPO book but not for the plain one.
  const Case cases[] = {{false, "SETTLECODE", true}, {false, "FIRMID", true}, {false, "REPOTERM", false},
                        {true, "REPOTERM", true},    {true, "PRICE", false}};
  for (const Case& c : cases) {
    DealWorld w;
    table::TVyxParams query;
    query.Add(Q(c.Name), V("X"));
    TfrBrowseNegdealbook* window =
        c.Repo ? w.OpenBook<TfrBrowseRepoNegdealbook>("REPO_NEGDEALBOOK", "REPORATE", &query)
               : w.OpenBook<TfrBrowseNegdealbook>("NEGDEALBOOK", "PRICE", &query);
    EXPECT_EQ(window->HasQueryParams(), c.Local) << c.Name;
    EXPECT_EQ(window->BuildCaption(true).contains(u'{'), c.Local) << c.Name;
    // A parameter outside the window's own set, so the answer and the option checked below come
    // from IsLocalParam and not from opening the book.
    table::TVyxParams probe;
    table::TVyxParam* p = probe.Add(Q(c.Name), V("X"));
    bool keep = false;
    window->IsLocalParam(p, keep);
    EXPECT_EQ(keep, c.Local) << c.Name;
    // The call also marks the parameter: FIRMID must carry poFirmId afterwards, and the other
    // names must not.
    EXPECT_EQ(p->Options().Contains(table::poFirmId), QString::fromLatin1(c.Name) == Q("FIRMID")) << c.Name;
  }
}

TEST(NegdealSetup, FirmsUnderTheCounterpartyMaskByNameOrId) {
  struct Case {
    uint32_t Mask;
    bool Names;
    const char* Firms;  // FIRMID in list order
  };
  // With names the order is Alpha, Beta, Mid, Zeta, which is F2, F4, F3, F1; under mask 0x6000
  // only Beta and Zeta remain, giving F4, F1. Without names the ids sort by themselves.
  const Case cases[] = {{0x6000, true, "F4,F1"}, {0, true, "F2,F4,F3,F1"}, {0, false, "F1,F2,F3,F4"}};
  for (const Case& c : cases) {
    DealWorld w;
    connection::DefaultCpFirmTypeNotMask = c.Mask;
    w.profile.Profile()->NamesInsteadOfIds = c.Names;
    // The REPO page takes its settle codes from this table, and Prepare throws when it is missing,
    // as the next test shows.
    w.deals->Tables()->Add(Q("SETTLECODES"))->Columns()->Add(Q("SETTLECODE"), table::dtAnsiString)->SetLength(12);
    TfrSetupRepoNegdealbook sheet;
    table::TVyxParams params;
    sheet.Prepare(nullptr, w.deals.get(), &params);
    table::TVyxView* list = sheet.lcFirm->ListSource();
    ASSERT_NE(list, nullptr);
    list->Refresh();
    QStringList ids;
    for (int i = 0; i < list->Records()->Count(); ++i) ids << list->Records()->GetItem(i)->GetDataN(Q("FIRMID")).ToString();
    EXPECT_EQ(ids.join(u','), Q(c.Firms)) << c.Mask << " " << c.Names;
    EXPECT_EQ(sheet.lcFirm->ListFields(), Q(c.Names ? "FirmName;FirmId" : "FIRMID;FIRMNAME"));
    // At most four firms are listed here, so 8 is the floor for the drop-down and not the row
    // count.
    EXPECT_EQ(sheet.lcFirm->DropDownCount(), 8) << "at least 8 rows";
    EXPECT_EQ(sheet.cFirmType, w.firms->Columns()->Find(Q("TYPE")));
  }
}

TEST(NegdealSetup, StoresWithoutTheirTablesAreNameNotFound) {
  DealWorld w;
  // A store with no tables at all: the REPO page fails for want of SETTLECODES, the plain one for
  // want of FIRMS.
  table::VyxPtr<table::TVyxStore> empty(new table::TVyxStore(Q("DealBooksEmpty")));
  table::TVyxParams params;
  TfrSetupRepoNegdealbook repo;
  EXPECT_THROW(repo.Prepare(nullptr, empty.get(), &params), rtl::Exception) << "no SETTLECODES";
  TfrSetupNegdealbook plain;
  EXPECT_THROW(plain.Prepare(nullptr, empty.get(), &params), rtl::Exception) << "no FIRMS";
}

TEST(NegdealSetup, QueryControlsFollowUseExtraParams) {
  DealWorld w;
  TfrSetupRepoNegdealbook sheet;
  EXPECT_FALSE(sheet.lcFirm->isEnabled());
  // click() acts like the user and emits clicked as well as toggled, which setChecked would not.
  sheet.ExtraParams->click();
  for (QWidget* control : {static_cast<QWidget*>(sheet.lcFirm), static_cast<QWidget*>(sheet.lcSettleCode),
                           static_cast<QWidget*>(sheet.neRepoTerm), static_cast<QWidget*>(sheet.RepoTerm)})
    EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
  TfrSetupNegdealbook plain;
  // The plain page has no term field and leaves the pointer null, so code shared by both pages
  // must check it before use.
  EXPECT_EQ(plain.neRepoTerm, nullptr);
  sheet.resize(sheet.sizeHint());
  SaveScreenshot(&sheet, Q("repo_negdealbook_setup_sheet.png"));
}

TEST(NegdealSetup, ASettleCodeArrivingLateIsSelectedWhileExtraParamsIsTicked) {
  for (bool ticked : {true, false}) {
    DealWorld w;
    table::TVyxTable* codes = w.deals->Tables()->Add(Q("SEC_SETTLECODE"));
    codes->Columns()->Add(Q("SETTLECODE"), table::dtAnsiString)->SetLength(12);
    codes->Columns()->Add(Q("SETTLEDATE"), table::dtDate);
    TfrSetupNegdealbook sheet;
    sheet.lcSettleCode->SetListSource(codes->Select(Q("SETTLEDATE"), QString()));
    sheet.ExtraParams->setChecked(ticked);
    // The list is still empty, so Y0 cannot be selected yet and is kept as the pending code.
    sheet.SetSettleCode(V("Y0"));
    // The codes come after the page is shown.
    codes->Insert({V("T0"), rtl::Variant::FromDate(46000)});
    codes->Insert({V("Y0"), rtl::Variant::FromDate(46001)});
    // Stands in for the notice that the codes have arrived. Ticked, Y0 is selected and the pending
    // code cleared; unticked, nothing is selected and Y0 stays pending.
    sheet.SettleCodesLoaded(true, nullptr);
    EXPECT_EQ(sheet.lcSettleCode->KeyValue().ToString().trimmed() == Q("Y0"), ticked) << ticked;
    EXPECT_EQ(sheet.PendingSettleCode().IsEmpty(), ticked) << ticked;
  }
}

TEST(NegdealSetup, ConfirmingThePageWithoutAChangeSendsNothing) {
  DealWorld w;
  table::TVyxParams query;
  // F4 has type 0 and passes the default mask, so the page's firm list can show it; a firm the
  // mask drops could not be found there.
  query.Add(Q("FIRMID"), V("F4"));
  auto* window = w.OpenBook<TfrBrowseRepoNegdealbook>("REPO_NEGDEALBOOK", "REPORATE", &query);
  // The window opens without this table, but the page needs it, so it must exist before the
  // property sheets are set up.
  w.deals->Tables()->Add(Q("SETTLECODES"))->Columns()->Add(Q("SETTLECODE"), table::dtAnsiString)->SetLength(12);
  struct Sheets : forms::IZarelPropertySheets {
    void AddSheet(const QString&, const QString&, QWidget*) override {}
    void SheetModified() override {}
  } sheets;
  window->MakePropertySheets(&sheets);
  window->InitPropertySheets();
  TfrSetupNegdealbook* sheet = window->NegdealFrame();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->ExtraParams->isChecked()) << "a query parameter ticks Use Extra Params";
  EXPECT_FALSE(sheet->Filter->isEnabled()) << "no connection: the query cannot be sent";
  // A query sent without a connection would show its error modally: the
  // first event of that dialog's loop closes it and says so.
  bool asked = false;
  // Context object for the timer: if the test ends first, destroying it cancels the callback,
  // which would otherwise write to a dead local.
  QObject guard;
  // A zero timer fires only once an event loop runs. If saving opens no dialog, no loop runs here
  // and asked stays false.
  QTimer::singleShot(0, &guard, [&asked] {
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      asked = true;
      dialog->close();
    }
  });
  window->SavePropertySheets();
  EXPECT_FALSE(asked) << "an unchanged query is not sent, so no error either";
  EXPECT_EQ(window->SavedFirm().ToString(), Q("F4"));
  window->DropPropertySheets();
}

}  // namespace
}  // namespace windows::negdeal_testing
