// The table window's properties dialog: the grid options as loaded and taken
// back (the multi-selecting grid's highlight, the highlight step and its
// edit), the preview of five securities, choosing, moving and fixing
// columns, the context menu page's list and default action, leaving the
// columns page empty, what OK without changes leaves, and a colour changed
// in the editor kept by the window's saved layout.
#include "windows/browse_setup.h"

#include "browse_test_world.h"
#include "controls/actions/context_action.h"
#include "controls/desktop/caption_panel.h"
#include "controls/edit/number_edit.h"
#include "controls/styles/style_scheme_frame.h"
#include "controls/tablegrid/grid_styles.h"
#include "forms/color_box_frame.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/display_templates.h"
#include "foundation/settings/user_documents.h"
#include "rtl/scope_guard.h"
#include "rtl/xml_document.h"
#include "table_actions/action_group.h"
#include "table_actions/contained_action.h"
#include "vyx_test.h"
#include "windows/named_presets.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace windows::browse_testing {
namespace {

// The main window's table scheme, as the shell installs it.
class BrowseHostDouble : public IBrowseHost {
public:
  // The constructor registers the double itself, so an instance has to exist before code asks for
  // the browse host. The caption "Tables" given here is what the colour test later reads back as
  // the first item of the style frame.
  BrowseHostDouble() {
    scheme.setObjectName(S("BrowseScheme"));
    scheme.SetCaption(S("Tables"));
    SetBrowseHost(this);
  }
  // Takes the registration back, so the host pointer does not outlive the object it points to and
  // the next test can install its own double.
  ~BrowseHostDouble() override { SetBrowseHost(nullptr); }
  controls::TZarelGridScheme* BrowseScheme() override { return &scheme; }
  TMasterPeer* FirmMaster() override { return nullptr; }
  bool FirmAcceptedForFilter(table::TVyxRecord*) override { return true; }
  void BeginWindowUpdate(QWidget*) override {}
  void EndWindowUpdate(QWidget*) override {}

  // Handed out by address and not copied, which lets the colour test check by pointer that a
  // window's styler works on this very scheme.
  controls::TZarelGridScheme scheme;
};

// A table window that counts how often its columns are set up.
class TfrCountingBrowse : public TfrBaseBrowse {
public:
  // Counts just the calls that bring a field list; a call with a null Fields still reaches the
  // base class but leaves the counter alone.
  void SetupColumns(const QStringList* Fields, int FixedNo) override {
    if (Fields) ++setups;
    TfrBaseBrowse::SetupColumns(Fields, FixedNo);
  }
  // Opening a window may already raise this, so a test takes the value after opening as its
  // baseline and compares against that, not against zero.
  int setups = 0;
};

// Adds to the base world a SECURITIES table and the browse host. The table gets six rows, one more
// than the preview is expected to show, so a preview of five rows proves a limit and not just the
// size of the table.
struct SetupWorld : BrowseWorld {
  SetupWorld() {
    table::TVyxTable* securities = store->Tables()->Add(S("SECURITIES"));
    securities->Columns()->Add(S("SECCODE"), table::dtAnsiString)->SetLength(12);
    securities->Columns()->Add(S("SHORTNAME"), table::dtAnsiString)->SetLength(20);
    securities->Columns()->Add(S("MINSTEP"), table::dtDouble);
    securities->SetPrimaryKey(S("SECCODE"));
    const char* codes[] = {"AFLT", "GAZP", "LKOH", "MGNT", "SBER", "VTBR"};
    for (const char* code : codes) securities->Insert({V(code), V(code), rtl::Variant(0.01)});
    SetupWorld::ResetMemory();
  }
  // Each test starts from the first page.
  static void ResetMemory() {
    // The remembered page and style index outlive the dialog that set them, so a throwaway dialog
    // can clear them for those created later. Without this, a test that ends on the columns page
    // would decide where the next test's dialog opens.
    TdlgBrowseSetup probe;
    probe.SetRememberedPageName(QString());
    probe.SetRememberedStyleIndex(0);
  }
  // The dialog for Window, shown (pages loaded) without running modally.
  std::unique_ptr<TdlgBrowseSetup> Dialog(TfrBaseBrowse* Window) {
    // The window has to be set before the dialog is shown, because showing loads the pages from
    // it. UpdateActions is called by hand to bring the enabled states up to date; tests that
    // change something call it again before they look at an action's state.
    auto dialog = forms::CreateForm<TdlgBrowseSetup>();
    dialog->SetDisplay(Window);
    dialog->show();
    dialog->UpdateActions();
    return dialog;
  }
  // With Marks, each caption is preceded by its mark character: "+PRICE" for a fixed column, "
  // PRICE" with a blank for a movable one. One string comparison then checks both the order and
  // the extent of the fixed block.
  static QStringList Captions(const std::vector<TdlgBrowseSetup::TColumnEntry>& List, bool Marks = false) {
    QStringList result;
    for (const auto& entry : List) result << (Marks ? QString(entry.Mark) + entry.Caption : entry.Caption);
    return result;
  }

  // As a member it is built after the BrowseWorld base and before the constructor's body, so the
  // host is registered by the time ResetMemory creates its dialog and before a test opens a
  // window.
  BrowseHostDouble browseHost;
};

// The edit shows the grid's step plus one, and never less than 2: step 4 reads 5, step 1 reads 2,
// and step 0, which means no step highlight, also leaves 2 in the disabled edit. Storing goes the
// other way, so an entered 3 becomes step 2.
TEST(BrowseSetup, GridOptionsLoadAndTheHighlightStepKeepsAtLeastTwo) {
  SetupWorld w;
  struct Case {
    const char* name;
    table::TVyxBrowseOptions options;
    int step;
    bool rowChecked, rowEnabled, stepChecked;
    int edit;
  };
  // A multi-selecting grid shows the row highlight as checked but locked, whatever its options say
  // about boRowHilight; in the other cases the box follows that option and can be changed.
  const Case cases[] = {
      {"multi-select", {table::boMultiSelect}, 0, true, false, false, 2},
      {"plain, step 0", {}, 0, false, true, false, 2},
      {"highlight, step 1", {table::boRowHilight}, 1, true, true, true, 2},
      {"step 4", {}, 4, false, true, true, 5},
  };
  for (const Case& c : cases) {
    controls::TVyxBrowseAction* action = w.Browse("Orders", "ORDERS");
    action->SetOptions(c.options);
    TfrBaseBrowse* window = w.Open(action);
    // The step goes to the window's grid before the dialog is created, since the dialog takes its
    // starting values from there and passes the same step to its preview.
    window->Grid()->SetHiliteStep(c.step);
    auto dialog = w.Dialog(window);
    EXPECT_EQ(dialog->RowHighlight()->isChecked(), c.rowChecked) << c.name;
    EXPECT_EQ(dialog->RowHighlight()->isEnabled(), c.rowEnabled) << c.name;
    EXPECT_EQ(dialog->HiliteStep()->isChecked(), c.stepChecked) << c.name;
    EXPECT_EQ(dialog->neHiliteStep()->isEnabled(), c.stepChecked) << c.name;
    EXPECT_EQ(dialog->neHiliteStep()->AsInteger(), c.edit) << c.name;
    EXPECT_EQ(dialog->PreviewGrid()->HiliteStep(), c.step) << c.name;
  }

  // Entering 1 and leaving the edit shows 2; 3 stores the step 2.
  TfrBaseBrowse* window = w.Open(w.Browse("Orders", "ORDERS"));
  auto dialog = w.Dialog(window);
  dialog->HiliteStep()->click();
  EXPECT_TRUE(dialog->neHiliteStep()->isEnabled());
  dialog->neHiliteStep()->SetAsInteger(1);
  // The exit handler is called directly because setting the value from code moves no focus; it is
  // the handler that lifts the 1 to the minimum of 2.
  dialog->neHiliteStepExit();
  EXPECT_EQ(dialog->neHiliteStep()->AsInteger(), 2);
  dialog->neHiliteStep()->SetAsInteger(3);
  // The edit is passed as the control that changed. The new step reaches the preview at once,
  // while the window's grid stays at 0 until Apply, and the change is recorded as a table change
  // and nothing else.
  dialog->StyleClick(dialog->neHiliteStep());
  EXPECT_EQ(dialog->PreviewGrid()->HiliteStep(), 2);
  EXPECT_EQ(window->Grid()->HiliteStep(), 0);
  EXPECT_EQ(dialog->Modified(), TdlgDisplaySetup::kModTable);
  dialog->Apply();
  EXPECT_EQ(window->Grid()->HiliteStep(), 2);
}

// The third preview column is looked up by position, so the test depends on MINSTEP coming after
// the code and the short name. The name in the dialog's title is the action's text, which Browse
// sets to the code "Orders" when no caption is given.
TEST(BrowseSetup, ThePreviewShowsFiveSecuritiesUnderItsTitle) {
  SetupWorld w;
  auto dialog = w.Dialog(w.Open(w.Browse("Orders", "ORDERS")));
  EXPECT_EQ(dialog->PreviewPane()->Caption(), S("5 - Demo Table"));
  EXPECT_EQ(dialog->PreviewGrid()->RowCount(), 5);
  EXPECT_EQ(dialog->PreviewGrid()->Columns()->Items(2)->Mapping(), S("MINSTEP"));
  EXPECT_EQ(dialog->PreviewGrid()->Columns()->Items(2)->Width(), 100);
  EXPECT_EQ(dialog->Caption(), S("Properties - Orders"));
  EXPECT_EQ(dialog->size(), QSize(604, 468));
}

// Fixed columns form one unbroken block at the front of the list, and FixedNo is its length. The
// test starts from ORDERNO, SECCODE, PRICE, QTY and checks that fixing, moving and unfixing keep
// the block unbroken.
TEST(BrowseSetup, MovingIntoTheFixedBlockFixesAndOutOfItUnfixesWhatFollows) {
  SetupWorld w;
  TfrBaseBrowse* window = w.Open(w.Browse("Orders", "ORDERS"));
  auto dialog = w.Dialog(window);
  ASSERT_EQ(SetupWorld::Captions(dialog->Selection()).size(), 4);
  const QStringList start = SetupWorld::Captions(dialog->Selection());

  // Fix the first two: clicking the picture of the entry just after the block.
  dialog->FixClick(0);
  // Index 1 is now the entry right behind a block of one, so the click lengthens the block to two
  // without moving anything.
  dialog->FixClick(1);
  EXPECT_EQ(dialog->FixedNo(), 2);

  // The first movable entry moved to the top is fixed.
  dialog->SelectSelection({2});
  // PRICE, at index 2 just behind the block, goes to index 0. It lands in front of fixed entries,
  // so it has to become fixed too, and the block grows from two to three.
  dialog->MoveTopExecute();
  EXPECT_EQ(dialog->FixedNo(), 3);
  EXPECT_EQ(SetupWorld::Captions(dialog->Selection(), true),
            QStringList({"+" + start[2], "+" + start[0], "+" + start[1], " " + start[3]}));

  // A fixed entry moved below a movable one is unfixed, and so is what follows it.
  dialog->SelectSelection({0});
  // PRICE leaves the block of three and ends up behind the movable QTY, so it loses its mark.
  // ORDERNO and SECCODE move up one place and stay fixed, which leaves a block of two.
  dialog->MoveBtmExecute();
  EXPECT_EQ(dialog->FixedNo(), 2);
  EXPECT_EQ(SetupWorld::Captions(dialog->Selection(), true),
            QStringList({"+" + start[0], "+" + start[1], " " + start[3], " " + start[2]}));

  // Unfixing inside the block moves the entry to the block's end.
  dialog->FixClick(0);
  // ORDERNO was first in a block of two. Unfixed in place it would stand before the fixed SECCODE,
  // so the two change places: SECCODE is the block of one and ORDERNO the first movable entry.
  EXPECT_EQ(dialog->FixedNo(), 1);
  EXPECT_EQ(SetupWorld::Captions(dialog->Selection()), QStringList({start[1], start[0], start[3], start[2]}));
  EXPECT_TRUE(dialog->Modified() & TdlgDisplaySetup::kModColumns);

  // Applied: shown in that order, the first fixed.
  dialog->Apply();
  EXPECT_EQ(BrowseWorld::VisibleColumns(window), QStringList({"SECCODE", "ORDERNO", "QTY", "PRICE"}));
  EXPECT_TRUE(window->Grid()->Columns()->Find(S("SECCODE"))->Options().Contains(controls::dcoFixed));
  EXPECT_FALSE(window->Grid()->Columns()->Find(S("ORDERNO"))->Options().Contains(controls::dcoFixed));
}

// The defaults here are the action's own field list, not all columns of the table: QTY is left out
// of it and so starts among the available columns, with Reset disabled.
TEST(BrowseSetup, ChoosingColumnsAndResetEnabledOnlyAwayFromTheDefaults) {
  SetupWorld w;
  controls::TVyxBrowseAction* action = w.Browse("Orders", "ORDERS");
  action->SetFields({S("ORDERNO"), S("SECCODE"), S("PRICE")});
  TfrBaseBrowse* window = w.Open(action);
  auto dialog = w.Dialog(window);
  EXPECT_EQ(SetupWorld::Captions(dialog->Available()), QStringList({"QTY"}));
  EXPECT_FALSE(dialog->ResetAction()->isEnabled());

  // Inserted after the last selected entry.
  dialog->SelectAvailable({0});
  dialog->SelectSelection({0});
  // QTY goes in behind ORDERNO, the entry selected at index 0, and not at the end. That empties
  // the available list, which is why UseAll is disabled after the next update.
  dialog->UseSelExecute();
  EXPECT_EQ(SetupWorld::Captions(dialog->Selection()), QStringList({"ORDERNO", "QTY", "SECCODE", "PRICE"}));
  EXPECT_TRUE(dialog->Available().empty());
  dialog->UpdateActions();
  EXPECT_TRUE(dialog->ResetAction()->isEnabled());
  EXPECT_FALSE(dialog->UseAll()->isEnabled());

  // Reset returns to the action's three fields in their order, so QTY leaves the selection again
  // and Reset has nothing more to do.
  dialog->ResetExecute();
  EXPECT_EQ(SetupWorld::Captions(dialog->Selection()), QStringList({"ORDERNO", "SECCODE", "PRICE"}));
  dialog->UpdateActions();
  EXPECT_FALSE(dialog->ResetAction()->isEnabled());

  // Removed columns go back sorted; the moves keep the selected entries selected.
  dialog->SelectSelection({2});
  // PRICE joins QTY in the available list and is placed before it by name, although it was removed
  // later.
  dialog->DelSelExecute();
  EXPECT_EQ(SetupWorld::Captions(dialog->Available()), QStringList({"PRICE", "QTY"}));
  dialog->SelectSelection({1});
  // SECCODE moves from index 1 to 0 and stays selected. The enabled states below depend on that: a
  // selection at the top cannot go up, but it can still go down.
  dialog->MoveUpExecute();
  EXPECT_EQ(SetupWorld::Captions(dialog->Selection()), QStringList({"SECCODE", "ORDERNO"}));
  dialog->UpdateActions();
  EXPECT_FALSE(dialog->MoveUp()->isEnabled());
  EXPECT_TRUE(dialog->MoveDn()->isEnabled());
}

// Execute runs the dialog modally and returns only once it is closed, so the steps are handed to
// WhenModal beforehand. The handler for the warning is likewise registered before the click on the
// tab that brings it up.
TEST(BrowseSetup, LeavingTheColumnsPageEmptyIsRefusedAndOkDisabled) {
  SetupWorld w;
  TfrBaseBrowse* window = w.Open(w.Browse("Orders", "ORDERS"));
  bool warned = false;
  QString stayedOn;
  ::WhenModal([&](QWidget* Dialog) {
    auto* dialog = static_cast<TdlgBrowseSetup*>(Dialog);
    // Empties just the dialog's list. The window keeps its four columns, as the last check shows,
    // because the dialog is cancelled and nothing is applied.
    dialog->DelAllExecute();
    dialog->UpdateActions();
    EXPECT_FALSE(dialog->OK()->isEnabled());
    EXPECT_FALSE(dialog->ApplyAction()->isEnabled());
    ::WhenModal([&](QWidget* Warning) {
      warned = true;
      static_cast<QDialog*>(Warning)->done(forms::mrClose);
    });
    QTabBar* bar = dialog->Client()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    stayedOn = dialog->ActivePageName();
    // Closes the dialog so that Execute can return; without it the test would wait in the modal
    // loop.
    dialog->CancelButtonControl()->click();
  });
  TdlgDisplaySetup::Execute(window, S("Fields"));
  EXPECT_TRUE(warned);
  EXPECT_EQ(stayedOn, S("Fields"));
  EXPECT_EQ(BrowseWorld::VisibleColumns(window).size(), 4);
}

TEST(BrowseSetup, OkWithoutChangesLeavesTheWindowAndFieldsIsRemembered) {
  SetupWorld w;
  auto* window = w.Open<TfrCountingBrowse>(w.Browse("Orders", "ORDERS"));
  const controls::TDrunGridOptions options = window->Grid()->Options();
  // The baseline after opening. An equal count after OK shows that the window's columns were not
  // set up again when nothing had been changed.
  const int setups = window->setups;
  QString page;
  ::WhenModal([&](QWidget* Dialog) {
    auto* dialog = static_cast<TdlgBrowseSetup*>(Dialog);
    page = dialog->ActivePageName();
    EXPECT_EQ(dialog->ChangeNo(), 0);
    EXPECT_EQ(dialog->StyleFrame()->Changes(), 0);
    dialog->OK()->click();
  });
  TdlgDisplaySetup::Execute(window, S("Fields"));
  EXPECT_EQ(page, S("Fields"));
  EXPECT_EQ(window->setups, setups);
  EXPECT_EQ(window->Grid()->Options(), options);

  ::WhenModal([&](QWidget* Dialog) {
    page = static_cast<TdlgBrowseSetup*>(Dialog)->ActivePageName();
    static_cast<TdlgBrowseSetup*>(Dialog)->CancelButtonControl()->click();
  });
  // An empty page name asks for the remembered page. The dialog opens on "Fields", left behind by
  // the first Execute.
  TdlgDisplaySetup::Execute(window, QString());
  EXPECT_EQ(page, S("Fields"));
}

// The action names a table LATE that the store does not have and allows late binding, so the
// window opens without a table. OK stays enabled even so, unlike when the user empties the list of
// an existing table.
TEST(BrowseSetup, AWindowWithoutATableHasNoColumnsPage) {
  SetupWorld w;
  controls::TVyxBrowseAction* action = w.Browse("Late", "LATE");
  action->SetOptions(table::TVyxBrowseOptions{table::boLateBinding});
  TfrBaseBrowse* window = w.Open(action);
  auto dialog = w.Dialog(window);
  EXPECT_FALSE(dialog->Client()->isTabVisible(dialog->Client()->indexOf(dialog->FieldsPage())));
  EXPECT_TRUE(dialog->OK()->isEnabled());
  dialog->hide();

  // Asked for the columns page, it opens on the first.
  QString page;
  ::WhenModal([&](QWidget* Dialog) {
    page = static_cast<TdlgBrowseSetup*>(Dialog)->ActivePageName();
    static_cast<TdlgBrowseSetup*>(Dialog)->CancelButtonControl()->click();
  });
  // The page asked for is hidden in this case, so the request falls back to the first page,
  // "Styles".
  TdlgDisplaySetup::Execute(window, S("Fields"));
  EXPECT_EQ(page, S("Styles"));
}

TEST(BrowseSetup, TheContextMenuPageCollapsesSeparatorsAndSetsTheDefault) {
  SetupWorld w;
  // The profile decides which actions a context menu shows; the templates
  // storage it brings reads the program's resources.
  windows::testing::ProfileScope profile;
  const foundation::IResourceModule* resources = foundation::MainBplInstance;
  foundation::MainBplInstance = &foundation::FoundationResources();
  // The resource module is global to the program, so the previous one is put back when the test
  // ends, also if it leaves early.
  rtl::ScopeGuard restore([resources] { foundation::MainBplInstance = resources; });
  table::TContainedAction buy, sell, hidden;
  buy.setText(S("&Buy"));
  sell.setText(S("&Sell"));
  hidden.setText(S("Hidden"));
  table::TVyxActionGroup group;
  struct Item {
    QAction* action;
    table::TVyxActionOptions options;
  };
  // A null action stands for a separator. The list reads separator, Buy, two separators, Hidden,
  // Sell, separator. The outer separators are dropped, Hidden is left out, and the two in the
  // middle become one line, which leaves the three entries checked below.
  const Item items[] = {{nullptr, {}}, {&buy, {}},     {nullptr, {}}, {nullptr, {}},
                        {&hidden, {table::aoCanBeHidden}}, {&sell, {table::aoDefault}}, {nullptr, {}}};
  for (const Item& i : items) {
    table::TVyxActionItem* item = group.Items()->Add();
    item->SetAction(static_cast<table::TContainedAction*>(i.action));
    item->SetOptions(i.options);
  }
  controls::TVyxBrowseAction* action = w.Browse("Orders", "ORDERS");
  action->SetActions(&group);
  TfrBaseBrowse* window = w.Open(action);
  auto dialog = w.Dialog(window);

  QStringList shown;
  for (int i = 0; i < dialog->vtContextMenu()->topLevelItemCount(); ++i)
    shown << dialog->vtContextMenu()->topLevelItem(i)->text(0);
  EXPECT_EQ(shown, QStringList({"Buy", QString(28, QChar(0x2014)), "Sell"}));
  // Sell is the design default because its item carries aoDefault. It is the third entry shown,
  // hence the bold font at index 2.
  EXPECT_EQ(dialog->DesignDefault(), &sell);
  EXPECT_TRUE(dialog->vtContextMenu()->topLevelItem(2)->font(0).bold());
  dialog->Client()->setCurrentWidget(dialog->ContextMenuPage());
  SaveScreenshot(dialog.get(), S("browse_setup_contextmenu.png"));

  dialog->vtContextMenu()->setCurrentItem(dialog->vtContextMenu()->topLevelItem(0));
  dialog->UpdateActions();
  EXPECT_TRUE(dialog->SetAsDefaultAction()->isEnabled());
  // Moves the bold font to Buy inside the dialog and records only the default action as changed;
  // the window gets its new default with Apply.
  dialog->SetAsDefaultExecute();
  EXPECT_TRUE(dialog->vtContextMenu()->topLevelItem(0)->font(0).bold());
  EXPECT_EQ(dialog->Modified(), TdlgDisplaySetup::kModDefaultAction);
  dialog->UpdateActions();
  EXPECT_TRUE(dialog->ResetDefaultAction()->isEnabled());
  dialog->Apply();
  EXPECT_EQ(window->DefaultAction(), &buy);
}

// A table window whose templates come from the test's storage.
class TfrTemplatesBrowse : public TfrBaseBrowse {
public:
  // The storage belongs to the window, so the test can fill it with its own template text before
  // the dialog is opened.
  foundation::TZarelTemplates* TemplatesStorage() override { return &storage; }
  foundation::TZarelTemplates storage{S("template.xml"), false};
};

// The template is stored under the table code "Orders", the same as the action's object name.
// Choosing it changes the window's grid at once, without Apply, and the open dialog then shows the
// new state: step 3, which the edit displays as 4.
TEST(BrowseSetup, ATemplateChosenFromTheDialogReloadsItsPages) {
  SetupWorld w;
  auto* window = w.Open<TfrTemplatesBrowse>(w.Browse("Orders", "ORDERS"));
  window->storage.Document().LoadFromText(
      S("<templates><Table Code=\"Orders\"><Template Name=\"Striped\"><Styles HiliteStep=\"3\"/></Template>"
        "</Table></templates>"));
  auto dialog = w.Dialog(window);
  EXPECT_TRUE(dialog->LoadAction()->isEnabled());
  EXPECT_FALSE(dialog->HiliteStep()->isChecked());
  bool closed = false;
  ::WhenModal([&](QWidget* Templates) {
    auto* presets = static_cast<TdlgDisplayTemplates*>(Templates);
    presets->Presets()->setCurrentRow(0);
    presets->SelectExecute();
    closed = !presets->isVisible() && presets->result() == forms::mrOk;
  });
  dialog->LoadAction()->trigger();
  EXPECT_TRUE(closed);
  EXPECT_EQ(window->Grid()->HiliteStep(), 3);
  EXPECT_TRUE(dialog->HiliteStep()->isChecked());
  EXPECT_EQ(dialog->neHiliteStep()->AsInteger(), 4);
  // Values reloaded from a template are the dialog's new starting point and do not count as
  // changes made by the user.
  EXPECT_EQ(dialog->ChangeNo(), 0);
  EXPECT_FALSE(dialog->ReloadStyles());
}

// A window whose default action is not the user's to choose (as an order book's).
class TfrFixedDefaultBrowse : public TfrBaseBrowse {
public:
  bool DefaultActionCustomizable() override { return false; }
};

// The context menu page is hidden for such a window, and Apply must not overwrite its default
// action with one from that page.
TEST(BrowseSetup, AWindowThatKeepsItsDefaultActionKeepsItThroughApply) {
  SetupWorld w;
  auto* window = w.Open<TfrFixedDefaultBrowse>(w.Browse("Orders", "ORDERS"));
  QAction own;
  window->SetDefaultAction(&own);
  auto dialog = w.Dialog(window);
  EXPECT_FALSE(dialog->Client()->isTabVisible(dialog->Client()->indexOf(dialog->ContextMenuPage())));
  // Gives Apply a real change to write. The row lines checked at the end show that it did its work
  // while leaving the default action alone.
  dialog->Horizontal()->click();
  dialog->Apply();
  EXPECT_EQ(window->DefaultAction(), &own);
  EXPECT_EQ(window->Grid()->Options().Contains(controls::dgoRowLines), dialog->Horizontal()->isChecked());
}

// Follows a colour and a column choice from the dialog to the window, then through a saved layout
// into a second window opened from an action with the same code.
TEST(BrowseSetup, ColumnsAndAColourAppliedAreKeptByTheWindowsLayout) {
  SetupWorld w;
  TfrBaseBrowse* window = w.Open(w.Browse("Orders", "ORDERS"));
  auto* styler = dynamic_cast<foundation::TZarelCustomStyler*>(window->Context()->GetStyler());
  ASSERT_NE(styler, nullptr);
  ASSERT_EQ(styler->Scheme(), &w.browseHost.scheme);
  constexpr foundation::TAlphaColor kBack = 0xFF203040;
  auto dialog = w.Dialog(window);
  controls::TfrStyleScheme* frame = dialog->StyleFrame();
  EXPECT_EQ(frame->ItemCaption(0), S("Tables"));
  frame->SetItemIndex(0);
  frame->clColor()->SetSelected(kBack);
  dialog->UpdateActions();
  EXPECT_TRUE(dialog->ApplyAction()->isEnabled());
  EXPECT_FALSE(dialog->SaveAction()->isEnabled());
  // Until Apply the new colour exists just in the dialog's own styler; the window's styler must
  // still differ from it.
  EXPECT_EQ(dialog->GridStyler()->Styles()->Color(), kBack);
  EXPECT_NE(styler->Styles()->Color(), kBack);
  // QTY hidden, SECCODE fixed at the front.
  dialog->SelectSelection({3});
  dialog->DelSelExecute();
  // SECCODE is at index 1 with nothing fixed yet, so fixing it also moves it to the front, ahead
  // of ORDERNO. This differs from clicking the entry directly behind the block, which stays where
  // it is.
  dialog->FixClick(1);
  dialog->ApplyExecute();
  EXPECT_EQ(styler->Styles()->Color(), kBack);
  EXPECT_EQ(BrowseWorld::VisibleColumns(window), QStringList({"SECCODE", "ORDERNO", "PRICE"}));

  rtl::XmlDocument doc(S("Window"));
  window->SaveLayout(doc.DocumentElement(), lmComplete);
  TfrBaseBrowse* copy = w.Open(w.Browse("Orders", "ORDERS"));
  // The copy starts with the default columns and its own styler, so the hidden QTY, the fixed
  // SECCODE and the colour found below come from the saved layout.
  copy->LoadLayout(doc.DocumentElement(), lmComplete);
  auto* copyStyler = dynamic_cast<foundation::TZarelCustomStyler*>(copy->Context()->GetStyler());
  EXPECT_EQ(copyStyler->Styles()->Color(), kBack);
  EXPECT_TRUE(copyStyler->Styles()->HasColor());
  EXPECT_EQ(BrowseWorld::VisibleColumns(copy), QStringList({"SECCODE", "ORDERNO", "PRICE"}));
  EXPECT_TRUE(copy->Grid()->Columns()->Find(S("SECCODE"))->Options().Contains(controls::dcoFixed));
  EXPECT_FALSE(copy->Grid()->Columns()->Find(S("ORDERNO"))->Options().Contains(controls::dcoFixed));
}

}  // namespace
}  // namespace windows::browse_testing
