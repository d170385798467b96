// The value-list criterion editor: where its values come from, which rows the
// list admits, what ticking values writes into the criterion and how the
// description is cut, the popup's counter, OK and results, and the switch
// to free text.
#include "windows/lookup_editor.h"

#include "controls/edit/gray_check_box.h"
#include "controls/tablegrid/table_grid.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/custom_data_source.h"
#include "table/grid_bookmarks.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "table_actions/context.h"
#include "windows_test_helpers.h"
#include "value_list_doubles.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace windows {
// Named, not anonymous: a unity batch shares one anonymous namespace.
namespace lookup_editor_test {

QString S(const char* Text) { return QString::fromLatin1(Text); }
rtl::Variant V(const QString& Text) { return rtl::Variant(Text); }
rtl::Variant V(const char* Text) { return rtl::Variant(S(Text)); }

// The form that holds an editor.
class ListHost : public QWidget {
protected:
  bool event(QEvent* Event) override { return QWidget::event(Event); }
};

// ORDERS refers to FIRMS (a key with its name looked up), to the enumeration
// ENUM_STATUS, and through custom data to the codes of SECS, several rows per
// code.
struct ListApplication {
  // A base class is built before the members of the class that derives from it, so the application
  // exists before ListWorld makes its host widget. A test that needs the screen before any
  // ListWorld can use it alone.
  ListApplication() { testing::EnsureApplication(); }
};

struct ListWorld : ListApplication {
  ListWorld() {
    store.reset(new table::TVyxStore(S("LookupEditorTest")));
    firms = store->Tables()->Add(S("FIRMS"));
    firms->Columns()->Add(S("FIRMID"), table::dtAnsiString)->SetLength(12);
    firms->Columns()->Add(S("NAME"), table::dtAnsiString)->SetLength(400);
    firms->SetPrimaryKey(S("FIRMID"));
    status = store->Tables()->Add(S("ENUM_STATUS"));
    status->Columns()->Add(S("TEXT"), table::dtAnsiString)->SetLength(1);
    status->Columns()->Add(S("DESCRIPTION"), table::dtAnsiString)->SetLength(30);
    status->Columns()->Add(S("INDEX"), table::dtInteger);
    status->SetPrimaryKey(S("TEXT"));
    secs = store->Tables()->Add(S("SECS"));
    secs->Columns()->Add(S("SECBOARD"), table::dtAnsiString)->SetLength(4);
    secs->Columns()->Add(S("SECCODE"), table::dtAnsiString)->SetLength(12);
    secs->Columns()->Add(S("SECNAME"), table::dtAnsiString)->SetLength(30);

    orders = store->Tables()->Add(S("ORDERS"));
    orders->Columns()->Add(S("ORDERNO"), table::dtInteger);
    orders->Columns()->Add(S("FIRMID"), table::dtAnsiString)->SetLength(12);
    orders->Columns()->Add(S("FIRMNAME"), S("FIRMS"), S("FIRMID"), S("FIRMID"), S("NAME"));
    orders->Columns()->Add(S("STATUS"), table::dtAnsiString)->SetLength(1);
    orders->Columns()->Add(S("SECCODE"), table::dtCustomData)
        ->SetCustomData(rtl::Ref<table::IVyxCustomData>(new test_support::TCodeSource(secs, "SECCODE", "SECNAME")));
    orders->Columns()->GetName(S("STATUS"))->ForeignKey(S("ENUM_STATUS"), S("TEXT"));
    orders->SetPrimaryKey(S("ORDERNO"));
    browser = std::make_unique<windows::test_support::TViewBrowser>(orders);
    host.resize(600, 120);
  }

  // With the default length the fourth row is F0004 named N0004xxx: numbers are padded to four
  // digits and names to NameLength. Padding does not cut, so number 10000 keeps its five digits
  // and the keys stay distinct.
  void AddFirms(int Count, int NameLength = 8) {
    for (int i = 0; i < Count; ++i) {
      const QString id = QString::number(i + 1).rightJustified(4, u'0');
      firms->Insert({V(u'F' + id), V(QString(u'N' + id).leftJustified(NameLength, u'x'))});
    }
  }

  // An editor for the column over a new criterion, loaded into the host.
  TfrmLookupEditor* Editor(const char* ColumnName, table::TVyxRelation Relation = table::prEQ,
                           const rtl::Variant& Value = {}, bool Alone = false) {
    TfrmFilterEditor* made =
        TfrmFilterEditor::CreateFor(&host, browser.get(), orders->Columns()->GetName(S(ColumnName)), QString());
    auto* editor = dynamic_cast<TfrmLookupEditor*>(made);
    EXPECT_NE(editor, nullptr) << ColumnName;
    // The criterion belongs to params. Relation and value are set before SetParam hands it over,
    // so the editor opens on a finished criterion. An empty Value is not written, which leaves a
    // criterion without any value.
    table::TVyxParam* param = params.Add();
    param->SetName(S(ColumnName));
    param->SetRelation(Relation);
    if (!Value.IsEmpty()) param->SetValue(Value);
    editor->SetParam(param);
    editor->SetAlone(Alone);
    // The host owns the editor as its parent; tests hold a plain pointer that is good while the
    // ListWorld lives.
    editor->setParent(&host);
    return editor;
  }

  static QStringList ListTexts(TfrmLookupEditor* Editor, table::TVyxColumn* Column) {
    QStringList texts;
    table::TVyxView* view = Editor->ListView();
    for (int r = 0; view && r < view->Records()->Count(); ++r) texts << view->Records()->GetItem(r)->Format(Column);
    return texts;
  }

  static int Checked(TfrmLookupEditor* Editor) { return Editor->PopupForm->Grid->CheckList()->Count(); }

  static void SetSelected(TfmLookupPopup* Popup, controls::TCheckBoxState State) { Popup->Selected->SetState(State); }

  // Members go in reverse order: the host with the editors in it first, then the criteria, then
  // the browser, and the store last, so an editor is gone before the criterion and the tables it
  // works on.
  table::VyxPtr<table::TVyxStore> store;
  table::TVyxTable* firms = nullptr;
  table::TVyxTable* status = nullptr;
  table::TVyxTable* secs = nullptr;
  table::TVyxTable* orders = nullptr;
  std::unique_ptr<windows::test_support::TViewBrowser> browser;
  table::TVyxParams params;
  ListHost host;
};

TEST(LookupEditor, ForeignKeysAndValueSourcesGetTheValueList) {
  ListWorld w;
  for (const char* column : {"FIRMID", "STATUS", "SECCODE"}) {
    std::unique_ptr<TfrmFilterEditor> editor(
        TfrmFilterEditor::CreateFor(&w.host, w.browser.get(), w.orders->Columns()->GetName(S(column)), QString()));
    EXPECT_NE(dynamic_cast<TfrmLookupEditor*>(editor.get()), nullptr) << column;
  }
}

TEST(LookupEditor, EnumerationListsCodeAndDescriptionInIndexOrderWithoutChoices) {
  ListWorld w;
  // Stored with INDEX 3, 1, 2, so the expected Active, Matched, Cancelled can come only from
  // sorting by INDEX; neither stored order, code nor description gives it.
  w.status->Insert({V("C"), V("Cancelled"), rtl::Variant(3)});
  w.status->Insert({V("O"), V("Active"), rtl::Variant(1)});
  w.status->Insert({V("M"), V("Matched"), rtl::Variant(2)});
  TfrmLookupEditor* editor = w.Editor("STATUS", table::prEQ, V("M"));

  ASSERT_TRUE(editor->EnumTable);
  ASSERT_NE(editor->PopupForm, nullptr);
  controls::TVyxGrid* grid = editor->PopupForm->Grid;
  ASSERT_EQ(grid->Columns()->Count(), 2);
  EXPECT_EQ(grid->Columns()->Items(0)->Mapping(), S("TEXT"));
  EXPECT_EQ(grid->Columns()->Items(1)->Mapping(), S("DESCRIPTION"));
  EXPECT_FALSE(grid->Header()->Options().Contains(controls::dhoVisible));
  // Enumerations keep their own order even with a value ticked.
  EXPECT_EQ(ListWorld::ListTexts(editor, editor->ShowField), (QStringList{S("Active"), S("Matched"), S("Cancelled")}));
  EXPECT_TRUE(editor->Choices->isHidden());
  EXPECT_TRUE(editor->PopupForm->Single->isHidden());
  EXPECT_TRUE(editor->WantsPopup());
  EXPECT_EQ(editor->ValueText, S("Matched"));
}

TEST(LookupEditor, ListAdmitsEachCodeOnceFoldingCaseOnlyForCaselessCodes) {
  struct Case {
    bool Caseless;
    QStringList Expect;
  };
  const Case cases[] = {
      {true, {S("Alpha"), S("Omega")}},
      {false, {S("Alpha"), S("Alpha too"), S("Omega")}},
  };
  // Caseless, the three rows abc, abc and ABC count as one code and the first of them, Alpha,
  // stands for it. With case kept, ABC is a code of its own and adds Alpha too; the second abc is
  // dropped both times.
  for (const Case& c : cases) {
    ListWorld w;
    w.secs->Columns()->GetName(S("SECCODE"))->SetCaseSensitive(!c.Caseless);
    w.secs->Insert({V("TQBR"), V("abc"), V("Alpha")});
    w.secs->Insert({V("SMAL"), V("abc"), V("Alpha")});
    w.secs->Insert({V("TQBR"), V("ABC"), V("Alpha too")});
    w.secs->Insert({V("TQBR"), V("xyz"), V("Omega")});
    TfrmLookupEditor* editor = w.Editor("SECCODE");
    EXPECT_EQ(editor->UniqueCode.CaseSensitive(), !c.Caseless);
    EXPECT_EQ(ListWorld::ListTexts(editor, editor->ShowField), c.Expect) << c.Caseless;
    // A refresh of the list admits the same first records again.
    editor->ListView()->Refresh();
    // Codes remembered from the first pass must not count against the second, or every row would
    // be turned away as a repeat.
    EXPECT_EQ(ListWorld::ListTexts(editor, editor->ShowField), c.Expect) << c.Caseless;
  }
}

TEST(LookupEditor, OneValueOpensTickedFirstAndOkStoresItAsList) {
  ListWorld w;
  w.AddFirms(5);
  TfrmLookupEditor* editor = w.Editor("FIRMID", table::prEQ, V("F0004"));
  table::TVyxParam* param = editor->Param();

  ASSERT_TRUE(editor->WantsPopup());
  EXPECT_EQ(editor->ShowField, w.firms->Columns()->GetName(S("NAME")));
  // Opening moves the single value into the list, as one item F0004, and empties Value, so the
  // criterion has the same form whether one or many values are ticked.
  EXPECT_EQ(param->Items()->Count(), 1);
  EXPECT_TRUE(param->Value().IsEmpty());
  EXPECT_EQ(ListWorld::Checked(editor), 1);
  // The ticked value heads the list, the others follow in name order.
  EXPECT_EQ(ListWorld::ListTexts(editor, editor->DataField),
            (QStringList{S("F0004"), S("F0001"), S("F0002"), S("F0003"), S("F0005")}));
  EXPECT_EQ(editor->ValueText, S("N0004xxx"));
  EXPECT_EQ(editor->ConditionText(), S("N0004xxx"));

  // Closing with 1 writes the ticks to the criterion and reports 1 as the edit result; the cancel
  // test closes with 2, which puts the criterion's ticks back.
  editor->PopupClosed(1);
  EXPECT_EQ(editor->EditResult(), 1);
  EXPECT_EQ(param->Relation(), table::prEQ);
  EXPECT_TRUE(param->Value().IsEmpty());
  ASSERT_EQ(param->Items()->Count(), 1);
  EXPECT_EQ(param->Items()->GetItem(0)->Value().ToString(), S("F0004"));
  EXPECT_TRUE(editor->Valid());
}

TEST(LookupEditor, CancelRestoresTheTicksOfTheCriterion) {
  ListWorld w;
  w.AddFirms(5);
  TfrmLookupEditor* editor = w.Editor("FIRMID", table::prEQ, V("F0002"));
  // F0002 is ticked and heads the list, so record 3 is F0004 and this adds a second tick. It stays
  // in the popup's check list and must not reach the criterion when the popup is cancelled.
  editor->PopupForm->Grid->CheckList()->Append(editor->ListView()->Records()->GetItem(3));
  ASSERT_EQ(ListWorld::Checked(editor), 2);
  editor->PopupClosed(2);
  EXPECT_EQ(editor->EditResult(), 2);
  EXPECT_EQ(ListWorld::Checked(editor), 1);
  EXPECT_EQ(editor->Param()->Items()->Count(), 1);
}

TEST(LookupEditor, LongDescriptionIsCutOnceAfterTheLimit) {
  ListWorld w;
  constexpr int kNameLength = 40;
  w.AddFirms(300, kNameLength);
  TfrmLookupEditor* editor = w.Editor("FIRMID");
  TfmLookupPopup* popup = editor->PopupForm.get();
  ListWorld::SetSelected(popup, controls::cbChecked);
  EXPECT_EQ(popup->CurrentCount, 300);

  editor->PopupClosed(1);
  const QString text = editor->ConditionText();
  EXPECT_TRUE(text.endsWith(S(", ..."))) << text.right(60).toStdString();
  EXPECT_EQ(text.count(S("...")), 1);
  EXPECT_GT(text.size(), kValueTextLimit);
  // The bound allows for a cut between names, not inside one: a text that just reaches the limit
  // may take one more separator of 2 characters, a name of 40 and the closing mark of 5.
  EXPECT_LE(text.size(), kValueTextLimit + 2 + kNameLength + 5);
  // The description is cut, the criterion is not.
  EXPECT_EQ(editor->Param()->Items()->Count(), 300);
}

// OK with no tick leaves the criterion without a value: the text shows a placeholder and Valid is
// false, though the editor did offer its list.
TEST(LookupEditor, NothingTickedReadsAsUnknown) {
  ListWorld w;
  w.AddFirms(3);
  TfrmLookupEditor* editor = w.Editor("FIRMID");
  EXPECT_TRUE(editor->WantsPopup());
  editor->PopupClosed(1);
  EXPECT_EQ(editor->ValueText, S("<?>"));
  EXPECT_FALSE(editor->Valid());
}

TEST(LookupEditor, OkNeedsATickAndAtMostTenThousand) {
  ListWorld w;
  // One row more than the limit lets the cases go past it. It also settles the box: at the limit
  // one row is still unticked, so the state is grayed, and one tick later all rows are ticked, so
  // it is checked while OK is refused.
  w.AddFirms(kLookupCheckLimit + 1);
  TfrmLookupEditor* editor = w.Editor("FIRMID");
  TfmLookupPopup* popup = editor->PopupForm.get();
  // Stands for a popup opened with no ticks. A count above 0 would allow OK with nothing ticked,
  // as the last step of this test shows.
  popup->InitialCount = 0;
  table::TVyxGridBookmarks* checks = popup->Grid->CheckList();
  table::TVyxView* view = editor->ListView();

  struct Case {
    int Ticks;
    bool Ok;
    controls::TCheckBoxState State;
  };
  const Case cases[] = {
      {0, false, controls::cbUnchecked},
      {1, true, controls::cbGrayed},
      {kLookupCheckLimit, true, controls::cbGrayed},
      {kLookupCheckLimit + 1, false, controls::cbChecked},
  };
  for (const Case& c : cases) {
    checks->Clear();
    for (int r = 0; r < c.Ticks; ++r) checks->Append(view->Records()->GetItem(r));
    popup->UpdateCounter();
    EXPECT_EQ(popup->OK->isEnabled(), c.Ok) << c.Ticks;
    EXPECT_EQ(popup->Selected->State(), c.State) << c.Ticks;
    EXPECT_EQ(popup->Selected->text(), S("Selected: ") + QString::number(c.Ticks));
  }
  // Untick everything after opening with ticks: OK clears the criterion.
  popup->InitialCount = 3;
  checks->Clear();
  popup->UpdateCounter();
  EXPECT_TRUE(popup->OK->isEnabled());
}

TEST(LookupEditor, TallListIsCutToAThirdOfTheScreen) {
  // The screen can be asked for only once the application exists, and the first ListWorld is made
  // later, inside the loop.
  const ListApplication application;
  const int screenHeight = QGuiApplication::primaryScreen()->geometry().height();
  struct Case {
    int Rows;
    bool Dual;
  };
  const Case cases[] = {{3, false}, {2000, true}};
  for (const Case& c : cases) {
    ListWorld w;
    w.AddFirms(c.Rows);
    TfrmLookupEditor* editor = w.Editor("FIRMID");
    TfmLookupPopup* popup = editor->PopupForm.get();
    EXPECT_EQ(editor->fDualList, c.Dual) << c.Rows;
    // Taking off ExtraHeight leaves the grid's own share of the popup. Three rows get just the
    // height they ask for, while 2000 are held to a third of the screen.
    const int grid = popup->height() - popup->ExtraHeight();
    if (c.Dual)
      EXPECT_LE(grid, screenHeight / 3) << c.Rows;
    else
      EXPECT_EQ(grid, popup->Grid->GetDesiredHeight(c.Rows)) << c.Rows;
    EXPECT_GE(popup->width(), 175);
  }
}

TEST(LookupEditor, SingleTurnsTheColumnFilterIntoContains) {
  ListWorld w;
  w.AddFirms(4);
  // With Alone set the editor acts as the column's own filter, and its popup shows the buttons.
  TfrmLookupEditor* editor = w.Editor("FIRMID", table::prEQ, V("F0001"), /*Alone=*/true);
  int finished = 0;
  editor->OnFinished = [&](QObject*) { ++finished; };
  ASSERT_TRUE(editor->WantsPopup());
  TfmLookupPopup* popup = editor->PopupForm.get();
  EXPECT_FALSE(popup->Buttons->isHidden());

  editor->Popup(QPoint(10, 10), QPoint(10, 10));
  ASSERT_TRUE(popup->isVisible());
  // Single drops the list for free text: the popup closes, OnFinished is called once, the result
  // is 4 and the relation becomes prCS. The popup has to be visible beforehand, or its closing
  // would prove nothing.
  popup->Single->click();
  EXPECT_FALSE(popup->isVisible());
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(editor->EditResult(), 4);
  EXPECT_FALSE(editor->WantsPopup());
  EXPECT_EQ(editor->Relation(), table::prCS);
  EXPECT_EQ(editor->Param()->Relation(), table::prCS);
  EXPECT_EQ(editor->Choices->toolTip(), S("Filter by value list"));
  EXPECT_TRUE(editor->ComboBox->isVisibleTo(editor));
}

TEST(LookupEditor, TextModeShowsTheDisplayTextAndOffersTextRelations) {
  ListWorld w;
  w.AddFirms(3);
  // The relation picks the mode: prCS opens as text, while prEQ opens the list when there is one.
  // The criterion holds the key F0002, but the input shows the firm's name, N0002xxx.
  TfrmLookupEditor* editor = w.Editor("FIRMID", table::prCS, V("F0002"));
  EXPECT_FALSE(editor->WantsPopup());
  EXPECT_EQ(editor->AllowedRelations(),
            (table::TVyxRelationSet{table::prCS, table::prNS, table::prEN, table::prNN}));
  EXPECT_EQ(editor->Input->text(), S("N0002xxx"));
  // The ticks follow the text matched against name and key.
  EXPECT_EQ(ListWorld::Checked(editor), 1);

  // Switching back to the list also sets the relation to prEQ, which is shown without a relation
  // text.
  editor->ChoicesClick();
  EXPECT_TRUE(editor->WantsPopup());
  EXPECT_EQ(editor->Param()->Relation(), table::prEQ);
  EXPECT_EQ(editor->RelationText(), QString());
}

TEST(LookupEditor, EmptyValueTableLeavesTextModeWithChoicesDisabled) {
  ListWorld w;
  // The criterion asks for prEQ, but FIRMS has no rows, so the editor falls back to prCS. Choices
  // is disabled because there is no list to switch to.
  TfrmLookupEditor* editor = w.Editor("FIRMID");
  EXPECT_FALSE(editor->WantsPopup());
  EXPECT_FALSE(editor->Choices->isEnabled());
  EXPECT_EQ(editor->Relation(), table::prCS);
}

// Writes the popup as a picture when VYX_SCREENSHOT_DIR names a folder.
TEST(LookupEditor, PopupScreenshot) {
  const QString folder = qEnvironmentVariable("VYX_SCREENSHOT_DIR");
  if (folder.isEmpty()) GTEST_SKIP() << "VYX_SCREENSHOT_DIR not set";
  ListWorld w;
  w.AddFirms(12, 14);
  TfrmLookupEditor* editor = w.Editor("FIRMID", table::prEQ, V("F0003"), /*Alone=*/true);
  editor->Popup(QPoint(10, 10), QPoint(10, 10));
  // F0003 heads the list, so record 4 is F0005 and the picture shows two ticks. The check list is
  // changed directly, so the counter is brought up to date by hand.
  editor->PopupForm->Grid->CheckList()->Append(editor->ListView()->Records()->GetItem(4));
  editor->PopupForm->UpdateCounter();
  // Lets pending layout and paint events run before the picture is taken.
  QApplication::processEvents();
  EXPECT_TRUE(editor->PopupForm->grab().save(QDir(folder).filePath(S("value_list_popup.png"))));
  editor->PopupForm->hide();
}

}  // namespace lookup_editor_test
}  // namespace windows
