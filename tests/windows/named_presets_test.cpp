// The named-preset dialogs: names trimmed and proposed, the overwrite, rename
// and delete questions answered by a script, duplicates found without regard
// to letter case, the selection after a delete, the actions offered with and
// without handlers, the templates of table windows saved, renamed, dropped
// and applied (also from the window's own template commands), and the
// renaming of a named filter.
#include "windows/named_presets.h"

#include "browse_test_world.h"
#include "forms/control_helpers.h"
#include "forms/task_dialog.h"
#include "foundation/settings/display_templates.h"
#include "foundation/settings/saved_filters.h"
#include "foundation/text/string_list.h"
#include "rtl/scope_guard.h"
#include "rtl/xml_document.h"
#include "vyx_test.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <gtest/gtest.h>

#include "forms/forms_test_helpers.h"

namespace windows::browse_testing {
namespace {

// What one scripted task dialog showed.
struct Asked {
  QString Text;
  int DefaultButton = 0;
};

// Answers the next task dialog with Answer after typing Typed into its edit
// (when given), and notes what it asked; Then runs once it is answered.
void AnswerNext(int Answer, Asked* Seen, const QString& Typed = QString(), std::function<void()> Then = {}) {
  // Arm this before the call that opens the dialog, since that call blocks until the dialog is
  // answered. Seen is kept as a bare pointer, so the Asked it points to must outlive the dialog.
  WhenModal([Answer, Seen, Typed, Then](QWidget* w) {
    // The guard runs Then on each way out of the handler: the normal end, the early return after
    // typing, and the return hidden in a failed ASSERT. A follow-up dialog is therefore armed
    // before the code under test can open it.
    const rtl::ScopeGuard next([&Then] {
      if (Then) Then();
    });
    auto* task = qobject_cast<forms::TTaskDialog*>(w);
    ASSERT_NE(task, nullptr);
    if (Seen) {
      // Curly quotes become straight ones, so the expected texts in the tests can stay plain
      // Latin-1 literals.
      Seen->Text = task->MainInstruction()->toPlainText().replace(u'\u201C', u'"').replace(u'\u201D', u'"');
      Seen->DefaultButton =
          task->DefaultButtonControl() ? forms::TZarelForm::ModalResultOf(task->DefaultButtonControl()) : 0;
      // A dialog without a main instruction is noted by its content text instead, so Text holds
      // whichever of the two was filled.
      if (Seen->Text.isEmpty()) Seen->Text = task->ContentText()->toPlainText();
    }
    // Null, not empty, means "do not type": the default argument skips the edit, while a non-null
    // empty text would still go through it.
    if (!Typed.isNull()) {
      auto* edit = w->findChild<QLineEdit*>();
      ASSERT_NE(edit, nullptr);
      edit->setFocus();
      // The edit may already hold a proposed name; selecting it all makes the typed text replace
      // it rather than add to it.
      edit->selectAll();
      QTest::keyClicks(edit, Typed);
      QTest::keyClick(edit, Qt::Key_Return);
      // Return may already have accepted the dialog. Leaving here keeps done() from setting a
      // second result on a closed dialog; if it is still open, Answer closes it below.
      if (!w->isVisible()) return;
    }
    task->done(Answer);
  });
}

// The names come in display order, so comparing this list with an expected one checks the sorting
// as well as the content.
QStringList Names(const TdlgBasePresets& Dialog) {
  QStringList result;
  for (int i = 0; i < Dialog.Presets()->count(); ++i) result << Dialog.Presets()->item(i)->text();
  return result;
}

int Selected(const TdlgBasePresets& Dialog) {
  // Reads the selection, not the current row, which in Qt can exist without being selected. -1
  // stands for no selection, as after deleting the last preset.
  const QList<QListWidgetItem*> items = Dialog.Presets()->selectedItems();
  return items.isEmpty() ? -1 : Dialog.Presets()->row(items.first());
}

// A preset list over names the test gives, noting what the hooks were asked.
class ListPresets : public TdlgBasePresets {
public:
  QStringList Stored;
  // One line per hook call, in call order, such as "rename alpha ALPHA". An empty list shows that
  // a refused or cancelled action did not reach the hooks.
  QStringList Calls;

protected:
  void LoadPresets(foundation::StringList& List) override {
    // Names are handed over in the order the test gave them; the tests pass unsorted lists on
    // purpose, so that the order shown is the dialog's own work.
    for (const QString& name : Stored) List.Add(name);
  }
  void DoAppend(const QString& Name) override {
    // Each hook notes its arguments first and then calls the base class, so the dialog's normal
    // behaviour stays under test.
    Calls << S("append ") + Name;
    TdlgBasePresets::DoAppend(Name);
  }
  void DoRename(const QString& OldName, const QString& NewName) override {
    Calls << S("rename ") + OldName + S(" ") + NewName;
    TdlgBasePresets::DoRename(OldName, NewName);
  }
  void DoDelete(const QString& Name) override {
    Calls << S("delete ") + Name;
    TdlgBasePresets::DoDelete(Name);
  }
};

std::unique_ptr<ListPresets> OpenList(QStringList Stored, bool SaveMode) {
  Application app;
  auto dialog = forms::CreateForm<ListPresets>();
  // The list tests assign no handlers, and a dialog that needs them would not offer the matching
  // actions, as the named-filter test at the end shows.
  dialog->NeedHandlers = false;
  dialog->Stored = std::move(Stored);
  dialog->SetSaveMode(SaveMode);
  dialog->show();
  return dialog;
}

TEST(NamedPresets, SavingTrimsTheNameAndAnExistingNameIsOverwrittenOnlyOnYes) {
  // A new name, typed with blanks: stored trimmed, sorted in, closes with OK.
  {
    auto d = OpenList({S("Beta"), S("alpha")}, true);
    // By plain character codes "Beta" would come before "alpha", because capitals sort first; the
    // expected order shows that case is ignored.
    EXPECT_EQ(Names(*d), QStringList({"alpha", "Beta"}));
    EXPECT_TRUE(d->Preset()->text().isEmpty());
    EXPECT_FALSE(d->BtRename()->isVisible());
    EXPECT_TRUE(d->BtAppend()->isDefault());
    d->Presets()->setCurrentRow(1);
    d->PresetsClick();  // a click in save mode takes the name over
    EXPECT_EQ(d->Preset()->text(), S("Beta"));
    d->Preset()->setText(S("  Gamma  "));
    // Called by hand so that the action's enabled state reflects the new text before it is read.
    d->ActionsUpdate();
    ASSERT_TRUE(d->Append()->isEnabled());
    d->AppendExecute();
    EXPECT_EQ(Names(*d), QStringList({"alpha", "Beta", "Gamma"}));
    EXPECT_EQ(Selected(*d), 2);
    // The hook receives the trimmed name: "  Gamma  " arrives as "Gamma".
    EXPECT_EQ(d->Calls, QStringList({"append Gamma"}));
    EXPECT_TRUE(d->Modified());
    EXPECT_EQ(d->result(), forms::mrOk);
  }
  // An existing name, typed in another letter case: the question names it
  // as typed; No changes nothing, Yes overwrites the stored one.
  const struct {
    int Answer;
    QStringList Calls;
  } cases[] = {{forms::mrNo, {}}, {forms::mrYes, {"append Beta"}}};
  for (const auto& c : cases) {
    auto d = OpenList({S("Beta"), S("alpha")}, true);
    // " beta" is trimmed to "beta" and matches the stored "Beta". The question quotes the typed
    // form, while the hook gets the stored form, so the overwrite keeps the original spelling.
    d->Preset()->setText(S(" beta"));
    Asked asked;
    AnswerNext(c.Answer, &asked);
    d->AppendExecute();
    EXPECT_EQ(asked.Text, S("Overwrite \"beta\"?"));
    // No is the default button, so pressing Enter without reading does not overwrite a preset.
    EXPECT_EQ(asked.DefaultButton, forms::mrNo);
    // The list is the same after both answers: an overwrite must not add a second row that differs
    // only in case.
    EXPECT_EQ(Names(*d), QStringList({"alpha", "Beta"})) << c.Answer;
    EXPECT_EQ(d->Calls, c.Calls) << c.Answer;
    EXPECT_EQ(d->Modified(), c.Answer == forms::mrYes);
    // Yes closes the dialog as a normal save does; No leaves it open so that another name can be
    // typed.
    EXPECT_EQ(d->isVisible(), c.Answer == forms::mrNo);
  }
}

TEST(NamedPresets, RenameComparesExactlyAndRefusesAnotherItemsNameBlindToCase) {
  const struct {
    const char* Typed;
    QStringList Names;
    QStringList Calls;
    const char* Error;  // the duplicate-name message, or none
  } cases[] = {
      {"alpha", {"alpha", "Beta", "Delta"}, {}, nullptr},
      {"  ALPHA ", {"ALPHA", "Beta", "Delta"}, {"rename alpha ALPHA"}, nullptr},
      {"beta", {"alpha", "Beta", "Delta"}, {}, "\"beta\" already exists"},
      {" Gamma", {"Beta", "Delta", "Gamma"}, {"rename alpha Gamma"}, nullptr},
  };
  for (const auto& c : cases) {
    // Once sorted, row 0 is "alpha", the item each case renames. "ALPHA" collides only with that
    // item itself and is accepted, while "beta" collides with another item and is refused.
    auto d = OpenList({S("Delta"), S("Beta"), S("alpha")}, false);
    d->Presets()->setCurrentRow(0);
    Asked error;
    Asked input;
    // The error dialog opens inside the same RenameExecute call, after the input dialog, so its
    // answer has to be armed from the first one's Then. Cases without an error arm nothing, which
    // leaves no stale handler for the next case.
    AnswerNext(forms::mrOk, &input, S(c.Typed), [&error, &c] {
      if (c.Error) AnswerNext(forms::mrClose, &error);
    });
    d->RenameExecute();
    EXPECT_EQ(input.Text, S("Name:")) << c.Typed;
    EXPECT_EQ(Names(*d), c.Names) << c.Typed;
    EXPECT_EQ(d->Calls, c.Calls) << c.Typed;
    // When no error dialog was expected, Asked was not filled, so its text must still be blank.
    EXPECT_EQ(error.Text, c.Error ? S(c.Error) : QString()) << c.Typed;
    EXPECT_EQ(d->Modified(), !c.Calls.isEmpty()) << c.Typed;
    // The renamed item stays selected wherever it sorts to.
    const QString kept = c.Calls.isEmpty() ? S("alpha") : c.Names.filter(S(c.Typed).trimmed()).value(0);
    // For " Gamma" the expected name is looked up in the new list, where it has moved from row 0
    // to row 2; the selection must follow the item, not the index.
    EXPECT_EQ(d->Presets()->item(Selected(*d))->text(), kept) << c.Typed;
  }
}

TEST(NamedPresets, DeleteAsksAndMovesTheSelectionToTheSameIndexElseTheOneBefore) {
  const struct {
    QStringList Stored;
    int Row;
    int Answer;
    int Expect;  // selected afterwards
    int Count;
  } cases[] = {
      {{"a", "b", "c"}, 1, forms::mrYes, 1, 2},
      {{"a", "b", "c"}, 2, forms::mrYes, 1, 2},
      {{"a"}, 0, forms::mrYes, -1, 0},
      {{"a", "b", "c"}, 2, forms::mrNo, 2, 3},
  };
  for (const auto& c : cases) {
    auto d = OpenList(c.Stored, false);
    // Deleting row 1 of a, b, c moves c up to index 1, which is then selected. Deleting row 2
    // leaves nothing at that index, so the selection falls back to 1, and deleting a lone row
    // gives -1.
    d->Presets()->setCurrentRow(c.Row);
    Asked asked;
    AnswerNext(c.Answer, &asked);
    d->RemoveExecute();
    // Row can index Stored directly because the case lists are already in sorted order; an
    // unsorted list here would name the wrong preset.
    const QString name = c.Stored[c.Row];
    EXPECT_EQ(asked.Text, S("Delete \"%1\"?").arg(name));
    EXPECT_EQ(asked.DefaultButton, forms::mrNo);
    EXPECT_EQ(d->Presets()->count(), c.Count);
    EXPECT_EQ(Selected(*d), c.Expect) << c.Row;
    EXPECT_EQ(d->Calls, c.Answer == forms::mrYes ? QStringList{S("delete ") + name} : QStringList());
    EXPECT_EQ(d->Modified(), c.Answer == forms::mrYes);
    // Read without an ActionsUpdate call in between, so Remove has to be up to date once
    // RemoveExecute returns.
    EXPECT_EQ(d->Remove()->isEnabled(), c.Expect >= 0);
  }
}

// ---- Table windows' templates ----------------------------------------------------------

class TemplatesWindow : public TfrBaseBrowse {
public:
  using TfrBaseBrowse::TfrBaseBrowse;
  foundation::TZarelTemplates* TemplatesStorage() override { return Storage; }
  // Counts the calls instead of resetting a layout, so a test can tell a reset from a loaded
  // template.
  void SetDefaultLayout() override { ++Defaults; }
  foundation::TZarelTemplates* Storage = nullptr;
  int Defaults = 0;
};

struct TemplatesWorld : BrowseWorld {
  TemplatesWorld() {
    // The storage member is built before this body runs, so it can be filled here. The two
    // templates differ in their Order, which lets a test tell from the window's order which one
    // was applied.
    storage.Document().LoadFromText(
        S("<templates><Table Code=\"Orders\">"
          "<Template Name=\"By price\"><Order>PRICE</Order></Template>"
          "<Template Name=\"By quantity\"><Order>QTY</Order></Template>"
          "</Table></templates>"));
  }
  TemplatesWindow* OpenOrders() {
    auto* window = Open<TemplatesWindow>(orders_action);
    // Each call opens another window on the same action and points it at the shared storage.
    // Storage is still null while Open runs.
    window->Storage = &storage;
    return window;
  }
  std::unique_ptr<TdlgDisplayTemplates> Dialog(TemplatesWindow* Window, bool SaveMode, bool Advanced) {
    auto dialog = forms::CreateForm<TdlgDisplayTemplates>();
    dialog->Advanced = Advanced;
    dialog->SetSaveMode(SaveMode);
    dialog->SetDisplay(Window);
    dialog->show();
    return dialog;
  }
  QStringList Stored() {
    foundation::StringList list;
    // Enum needs somewhere to put the default's index; the tests compare names only, so it is
    // dropped.
    int defaultIndex = -1;
    storage.Enum(S("Table"), S("Orders"), list, defaultIndex);
    QStringList result;
    for (int i = 0; i < list.Count(); ++i) result << list.Get(i);
    return result;
  }

  foundation::TZarelTemplates storage{S("template.xml"), false};
  controls::TVyxBrowseAction* orders_action = Browse("Orders", "ORDERS");
};

TEST(NamedPresets, TemplatesNeedNoHandlersAndApplyLoadsOrResetsTheWindow) {
  TemplatesWorld w;
  TemplatesWindow* window = w.OpenOrders();
  auto d = w.Dialog(window, false, true);
  EXPECT_EQ(d->Caption(), S("Templates - Orders"));
  EXPECT_EQ(Names(*d), QStringList({"By price", "By quantity"}));
  EXPECT_FALSE(d->Preset()->isVisible());
  // In load mode the name edit is hidden and the list reaches down to where the edit would end.
  EXPECT_EQ(d->Presets()->geometry().bottom(), d->Preset()->geometry().bottom());
  EXPECT_TRUE(d->BtSelect()->isDefault());
  EXPECT_TRUE(d->ApplyCommands()->isVisible());
  EXPECT_EQ(d->BtSelect()->text(), S("Apply"));

  d->ActionsUpdate();
  EXPECT_FALSE(d->Select()->isEnabled());
  EXPECT_FALSE(d->LoadAll()->isEnabled());
  d->Presets()->setCurrentRow(1);
  d->ActionsUpdate();
  EXPECT_TRUE(d->Select()->isEnabled());
  EXPECT_TRUE(d->Remove()->isEnabled());
  EXPECT_TRUE(d->LoadSheet()->isEnabled());

  d->SelectExecute();
  EXPECT_EQ(window->Context()->GetOrder(), S("QTY"));
  EXPECT_TRUE(d->isVisible());  // loading leaves the dialog open

  // A template dropped meanwhile: the window returns to its default layout.
  w.storage.Drop(S("Table"), S("Orders"), S("By quantity"));
  // The dialog still lists the dropped template, so the selected row now names something the
  // storage no longer has.
  d->SelectExecute();
  // Exactly one reset: the first SelectExecute found its template and did not touch the default
  // layout.
  EXPECT_EQ(window->Defaults, 1);
  EXPECT_FALSE(d->Modified());
  SaveScreenshot(d.get(), S("named_presets_templates.png"));
}

TEST(NamedPresets, TemplatesAreSavedRenamedAndDroppedInTheStorage) {
  TemplatesWorld w;
  TemplatesWindow* window = w.OpenOrders();
  // SECCODE is in neither stored template, so finding it in the saved one proves that it came from
  // the window.
  window->Context()->SetOrder(S("SECCODE"));

  // Saving into an empty list proposes "Default"; the window writes its layout.
  w.storage.Drop(S("Table"), S("Orders"), S("By price"));
  w.storage.Drop(S("Table"), S("Orders"), S("By quantity"));
  {
    auto d = w.Dialog(window, true, true);
    EXPECT_EQ(d->Preset()->text(), S("Default"));
    // Advanced is true here as well, so it is save mode that hides the apply menu.
    EXPECT_FALSE(d->ApplyCommands()->isVisible());
    EXPECT_EQ(d->BtSelect()->width(), d->BtRename()->width());
    SaveScreenshot(d.get(), S("named_presets_templates_save.png"));
    d->AppendExecute();
    EXPECT_TRUE(d->Modified());
  }
  EXPECT_EQ(w.Stored(), QStringList({"Default"}));
  // The last argument is false, so the lookup does not create a missing template and hide a failed
  // save. The call for "Other" below passes true to create one.
  const rtl::XmlNode saved = w.storage.Find(S("Table"), S("Orders"), S("Default"), false, false);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved.FirstChild(S("Order")).Text(), S("SECCODE"));

  // Renamed to a duplicate of another template: its own message, nothing changes.
  auto d = w.Dialog(window, false, false);
  d->Presets()->setCurrentRow(0);
  window->Context()->SetOrder(S("PRICE"));
  {
    w.storage.Find(S("Table"), S("Orders"), S("Other"), false, true);
    // The dialog filled its list before "Other" was put into the storage, so the row is added by
    // hand to keep the two in step.
    d->Presets()->addItem(S("Other"));
    Asked error;
    AnswerNext(forms::mrOk, nullptr, S("other"), [&error] { AnswerNext(forms::mrClose, &error); });
    d->RenameExecute();
    EXPECT_EQ(error.Text, S("Template other already exists"));
    EXPECT_EQ(w.Stored(), QStringList({"Default", "Other"}));
  }
  AnswerNext(forms::mrOk, nullptr, S("Main"));
  // The refused rename left "Default" selected, so this second try renames the same template.
  d->RenameExecute();
  EXPECT_EQ(w.Stored(), QStringList({"Main", "Other"}));
  // The layout moves with the name: the renamed template still has its Order node.
  EXPECT_TRUE(w.storage.Find(S("Table"), S("Orders"), S("Main"), false, false).FirstChild(S("Order")));

  d->Presets()->setCurrentRow(0);
  AnswerNext(forms::mrYes, nullptr);
  d->RemoveExecute();
  EXPECT_EQ(w.Stored(), QStringList({"Other"}));
  EXPECT_TRUE(d->Modified());
}

TEST(NamedPresets, ApplyMenuLoadsTheTemplateIntoSimilarWindowsOfTheSheetOrOfAllSheets) {
  for (const bool sameSheet : {true, false}) {
    // A fresh world for each pass, so no window still carries the order that the previous pass
    // applied.
    TemplatesWorld w;
    TemplatesWindow* here = w.OpenOrders();
    TemplatesWindow* neighbour = w.OpenOrders();
    TfrBaseBrowse* trades = w.Open(w.Browse("Trades", "TRADES"));
    // Windows open on w.sheet, so changing it here puts the next one on the second sheet, while
    // the three before it stay on the first.
    w.sheet = w.sheet->Owner()->Append(S("Second"), -1, QString());
    TemplatesWindow* elsewhere = w.OpenOrders();

    auto d = w.Dialog(here, false, true);
    d->Presets()->setCurrentRow(0);
    d->ActionsUpdate();
    (sameSheet ? d->LoadSheet() : d->LoadAll())->trigger();
    EXPECT_EQ(here->Context()->GetOrder(), S("PRICE"));
    EXPECT_EQ(neighbour->Context()->GetOrder(), S("PRICE"));
    // The sheet command must leave this window alone and the all-sheets command must reach it, so
    // the comparison flips with the pass.
    EXPECT_EQ(elsewhere->Context()->GetOrder() == S("PRICE"), !sameSheet);
    EXPECT_NE(trades->Context()->GetOrder(), S("PRICE"));
  }
}

TEST(NamedPresets, TheWindowsSaveCommandOpensTheDialogAndRebuildsEverySimilarWindowsMenu) {
  TemplatesWorld w;
  TemplatesWindow* window = w.OpenOrders();
  TemplatesWindow* other = w.OpenOrders();
  other->UpdatePopup(TPopupParts{ppTemplates});
  // The item's position stands in for the number of entries above it: one more template moves it
  // down by one.
  const int before = other->TemplatesMenu()->actions().indexOf(other->SiTemplates());
  WhenModal([](QWidget* dialog) {
    auto* presets = qobject_cast<TdlgDisplayTemplates*>(dialog);
    ASSERT_NE(presets, nullptr);
    EXPECT_TRUE(presets->SaveMode());
    EXPECT_TRUE(presets->Advanced);
    presets->Preset()->setText(S("Narrow"));
    // Clicks the real button, so its link to the append action is covered too, and closes the
    // dialog that trigger() is waiting on.
    forms::Click(presets->BtAppend());
  });
  window->TemplatesSave()->trigger();
  EXPECT_EQ(w.Stored(), QStringList({"By price", "By quantity", "Narrow"}));
  // The window checked is not the one that saved, so the shift shows that the rebuild reaches its
  // neighbours.
  EXPECT_EQ(other->TemplatesMenu()->actions().indexOf(other->SiTemplates()), before + 1);
}

// ---- Named filters -----------------------------------------------------------------------

class FiltersDialog : public TdlgBrowseFilters {
public:
  foundation::TZarelFilters* Filters = nullptr;

protected:
  foundation::TZarelFilters* Storage() override { return Filters; }
};

TEST(NamedPresets, NamedFiltersOfferOnlyWhatHasAHandlerAndRenameTheStoredFilter) {
  BrowseWorld w;
  TfrBaseBrowse* window = w.Open(w.Browse("Orders", "ORDERS"));
  foundation::TZarelFilters filters(S("filters.xml"));
  filters.Document().LoadFromText(
      S("<filters><Table Code=\"Orders\"><Filter Name=\"Big\"/><Filter Name=\"Small\"/></Table></filters>"));

  for (const bool handlers : {false, true}) {
    auto d = forms::CreateForm<FiltersDialog>();
    d->Filters = &filters;
    d->SetContext(window->Context());
    QStringList selected;
    if (handlers) {
      d->SetOnSelect([&selected](QObject*, const QString& Name) { selected << Name; });
      // No rename handler is set in either pass, yet Rename stays enabled, because this dialog
      // renames in its own storage.
      d->SetOnDelete([](QObject*, const QString&) {});
    }
    d->show();
    EXPECT_EQ(d->Caption(), S("Filter List - Orders"));
    d->Presets()->setCurrentRow(0);
    d->ActionsUpdate();
    EXPECT_EQ(d->Select()->isEnabled(), handlers);
    EXPECT_EQ(d->BtSelect()->isEnabled(), handlers);
    EXPECT_EQ(d->Remove()->isEnabled(), handlers);
    EXPECT_TRUE(d->Rename()->isEnabled());
    d->PresetsDblClick();  // loads only when loading is offered
    EXPECT_EQ(selected, handlers ? QStringList({"Big"}) : QStringList());
  }

  auto d = forms::CreateForm<FiltersDialog>();
  d->Filters = &filters;
  d->SetContext(window->Context());
  bool renameHandler = false;
  d->SetOnRename([&renameHandler](QObject*, const QString&, const QString&) { renameHandler = true; });
  d->show();
  d->Presets()->setCurrentRow(1);
  AnswerNext(forms::mrOk, nullptr, S("Tiny"));
  d->RenameExecute();
  foundation::StringList names;
  filters.Enum(S("Orders"), names);
  ASSERT_EQ(names.Count(), 2);
  EXPECT_EQ(names.Get(1), S("Tiny"));
  // Even with a rename handler assigned, the dialog changes the stored filter itself and does not
  // call the handler.
  EXPECT_FALSE(renameHandler);
  EXPECT_TRUE(d->Modified());
}

}  // namespace
}  // namespace windows::browse_testing
