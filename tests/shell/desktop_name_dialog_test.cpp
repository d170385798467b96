// The desktop-name dialog over a layouts storage of its own: the session
// desktop as "<Previous session>" in load mode, the commands each mode shows,
// the captions, renaming in the storage and where Samples looks.
#include "shell/desktop_name_dialog.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "forms/base_form.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/desktop_layouts.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/text/string_list.h"

namespace shell {
namespace desktop_name_dialog_test {

// A dialog that reads and renames desktops in the storage the fixture passes in, since Storage()
// is overridden to return it. The using declaration makes DoRename public, so a test can call it
// with both names and needs no name prompt.
class StoredDesktops : public TdlgDesktopName {
public:
  explicit StoredDesktops(foundation::TZarelLayouts* Layouts) : fLayouts(Layouts) {}
  using TdlgDesktopName::DoRename;

protected:
  foundation::TZarelLayouts* Storage() override { return fLayouts; }

private:
  // Not owned. The fixture's unique_ptr holds the storage, so the dialog has to be destroyed
  // before the fixture.
  foundation::TZarelLayouts* fLayouts;
};

class DesktopName : public ::testing::Test {
protected:
  // The desktops are created as beta, then Alpha, while the tests expect Alpha, beta, so a list in
  // order of creation would fail. Passing true to Find adds the desktop when it is absent.
  void SetUp() override {
    EnsureFormsApplication();
    layouts = std::make_unique<foundation::TZarelLayouts>(QDir(folder.path()).filePath(QStringLiteral("layouts.xml")));
    layouts->Find(QStringLiteral("beta"), true);
    layouts->Find(QStringLiteral("Alpha"), true);
  }
  // The mode and the handlers are set before show(), and processEvents() then lets pending events
  // run, so that visibility and positions are settled when a test reads them. Two handlers capture
  // the fixture, which therefore has to outlive the returned dialog.
  std::unique_ptr<StoredDesktops> Show(bool SaveMode) {
    auto dialog = forms::CreateForm<StoredDesktops>(layouts.get());
    dialog->SetSaveMode(SaveMode);
    dialog->SetOnSelect([this](QObject*, const QString& Name) { selected << Name; });
    dialog->SetOnAppend([](QObject*, const QString&) {});
    dialog->SetOnDelete([](QObject*, const QString&) {});
    dialog->SetOnExport([](QObject*) {});
    dialog->SetOnImport([this](QObject*, const QString& Folder) { imports << Folder; });
    dialog->show();
    QApplication::processEvents();
    return dialog;
  }
  static QStringList Names(const TdlgDesktopName& Dialog) {
    QStringList out;
    for (int i = 0; i < Dialog.Presets()->count(); ++i) out << Dialog.Presets()->item(i)->text();
    return out;
  }
  // Sets both the current row and the selection, then calls ActionsUpdate itself so that the
  // enabled states read next belong to this row. Row must exist, as the item is dereferenced
  // unchecked.
  static void Pick(TdlgDesktopName& Dialog, int Row) {
    Dialog.Presets()->setCurrentRow(Row);
    Dialog.Presets()->item(Row)->setSelected(true);
    Dialog.ActionsUpdate();
  }

  // Declared before the storage and so destroyed after it: the folder is still there while the
  // storage goes.
  QTemporaryDir folder;
  std::unique_ptr<foundation::TZarelLayouts> layouts;
  QStringList selected;
  QStringList imports;
};

TEST_F(DesktopName, LoadModeListsThePreviousSessionFirstAndLoadsItByTheEmptyName) {
  // The session desktop is the one stored under the empty name. It has to be there before the
  // dialog is made for HasSession() to be true.
  layouts->Find(QString(), true);
  auto dialog = Show(false);
  EXPECT_TRUE(dialog->HasSession());
  EXPECT_EQ(dialog->Caption(), QStringLiteral("Load Desktop"));
  EXPECT_EQ(Names(*dialog), (QStringList{"<Previous session>", "Alpha", "beta"}));
  Pick(*dialog, 0);
  EXPECT_FALSE(dialog->Rename()->isEnabled());
  EXPECT_FALSE(dialog->Remove()->isEnabled());
  EXPECT_TRUE(dialog->Select()->isEnabled());
  dialog->SelectExecute();
  Pick(*dialog, 2);
  EXPECT_TRUE(dialog->Rename()->isEnabled());
  EXPECT_TRUE(dialog->Remove()->isEnabled());
  dialog->SelectExecute();
  // Row 0 hands over the empty name and not its caption "<Previous session>"; row 2 is beta,
  // because the session entry moves the named desktops down by one.
  EXPECT_EQ(selected, (QStringList{QString(), QStringLiteral("beta")}));
}

TEST_F(DesktopName, WithoutASessionDesktopOrInSaveModeItIsNotListed) {
  {
    // The inner scope destroys this dialog before the session desktop is added, so the second half
    // starts from a new one.
    auto dialog = Show(false);
    EXPECT_FALSE(dialog->HasSession());
    EXPECT_EQ(Names(*dialog), (QStringList{"Alpha", "beta"}));
  }
  layouts->Find(QString(), true);
  auto dialog = Show(true);
  // The session desktop is in the storage by now, yet save mode reports none and lists just the
  // named ones.
  EXPECT_FALSE(dialog->HasSession());
  EXPECT_EQ(Names(*dialog), (QStringList{"Alpha", "beta"}));
}

TEST_F(DesktopName, EachModeShowsItsOwnCommands) {
  struct Case {
    bool save;
    const char* caption;
    bool exportShown, importShown, appendShown, selectShown;
  };
  // Samples has no column of its own: it is expected to be visible exactly when Import is.
  for (const Case& c : {Case{false, "Load Desktop", false, true, false, true}, Case{true, "Save Desktop", true, false, true, false}}) {
    auto dialog = Show(c.save);
    EXPECT_EQ(dialog->Caption(), QString::fromLatin1(c.caption));
    EXPECT_EQ(dialog->Export->isVisible(), c.exportShown) << c.caption;
    EXPECT_EQ(dialog->Import->isVisible(), c.importShown) << c.caption;
    EXPECT_EQ(dialog->Samples->isVisible(), c.importShown) << c.caption;
    EXPECT_EQ(dialog->BtAppend()->isVisible(), c.appendShown) << c.caption;
    EXPECT_EQ(dialog->BtSelect()->isVisible(), c.selectShown) << c.caption;
    EXPECT_TRUE(dialog->BtRename()->isVisible()) << c.caption;
    EXPECT_TRUE(dialog->BtRemove()->isVisible()) << c.caption;
    // No two visible commands share a place.
    QList<int> tops;
    // Buttons with the same x as Rename form one column. Their y values are collected and compared
    // with the set of them: tops of 10, 40 and 40 would give a set of two against a list of three,
    // and the check would fail.
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
      if (b->isVisible() && b->x() == dialog->BtRename()->x()) tops << b->y();
    EXPECT_EQ(QSet<int>(tops.begin(), tops.end()).size(), tops.size()) << c.caption;
  }
}

TEST_F(DesktopName, SamplesOpenTheProgramsLayoutsFolder) {
  auto dialog = Show(false);
  dialog->ImportClick();
  dialog->SamplesClick();
  // Both buttons end in the same import handler. Import passes an empty folder name, Samples
  // passes the Layouts folder below the program folder.
  EXPECT_EQ(imports, (QStringList{QString(), QDir(foundation::ProgramFolder()).filePath(QStringLiteral("Layouts"))}));
}

TEST_F(DesktopName, RenamingRenamesTheStoredDesktop) {
  auto dialog = Show(false);
  dialog->DoRename(QStringLiteral("beta"), QStringLiteral("Gamma"));
  // Passing false makes Find a mere lookup, so the check cannot create the desktop it looks for.
  EXPECT_TRUE(layouts->Find(QStringLiteral("Gamma"), false));
  EXPECT_FALSE(layouts->Find(QStringLiteral("beta"), false));
}

}  // namespace desktop_name_dialog_test
}  // namespace shell
