// The hot-key editor: keys captured from QTest key events in its edit, the
// warnings for incomplete, reserved and taken keys, and the working map
// reaching the actions only on Save. Also the editor in the running
// program's options dialog.
#include "shell/key_map_editor.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "connection/dialogs/base_logon_dialog.h"
#include "connection/dialogs/setup_dialog.h"
#include "forms/toolbar_classes.h"
#include "key_map_fixture.h"
#include "main_window_test_kit.h"
#include "foundation/settings/engine_settings.h"
#include "shell/main_window.h"

namespace shell {
namespace {

using controls::scAlt;
using controls::scCtrl;
using controls::scShift;
using keymaptest::MenuFixture;

// The editor on the fixture's menu, shown so that focus moves, with the
// sheet keys reserved as the main window reserves them.
struct EditorFixture : MenuFixture {
  TKeyMap Defaults;
  TfrKeyMapEditor* Editor = nullptr;

  EditorFixture() {
    TfrKeyMapEditor::CleanupReservedShortCuts();
    TfrKeyMapEditor::RegisterReservedShortCut(scAlt | '1', QStringLiteral("Hot key already used for sheet switching"));
    TfrKeyMapEditor::RegisterReservedShortCut(scAlt | '1', QStringLiteral("second caption"));
    BuildKeyMap(Bar, Defaults);
    Editor = new TfrKeyMapEditor(&Window);
    Editor->CompleteCreation();
    Editor->SetDefaults(&Defaults);
    Editor->SetMainMenu(Bar);
    Window.resize(420, 420);
    Editor->resize(420, 400);
    Window.show();
    QApplication::setActiveWindow(&Window);
  }
  ~EditorFixture() { TfrKeyMapEditor::CleanupReservedShortCuts(); }

  QTreeWidgetItem* Row(const QString& Text) {
    const QList<QTreeWidgetItem*> rows = Editor->vtCommands->findItems(Text, Qt::MatchExactly | Qt::MatchRecursive);
    return rows.isEmpty() ? nullptr : rows.first();
  }
  void Focus(const char* Text) {
    QTreeWidgetItem* row = Row(QString::fromUtf8(Text));
    ASSERT_NE(row, nullptr) << Text;
    Editor->vtCommands->setCurrentItem(row);
    Editor->edCombination->setFocus();
  }
  QString Edit() const { return Editor->edCombination->text(); }
  QString Warning() const { return Editor->Description->isVisibleTo(Editor) ? Editor->Description->text() : QString(); }
  QRgb WarningColor() const { return Editor->Description->palette().color(QPalette::WindowText).rgba(); }
};

TEST(KeyMapEditor, FillsTheCommandsOfTheChosenMenuAndSelectsTheFirst) {
  EditorFixture f;
  TfrKeyMapEditor* e = f.Editor;
  EXPECT_EQ(e->cbCommands->count(), 2);
  EXPECT_EQ(e->cbCommands->itemText(0), QStringLiteral("File"));
  EXPECT_EQ(e->vtCommands->topLevelItemCount(), 4);  // the separator is no row
  EXPECT_EQ(e->vtCommands->columnWidth(0), 177);
  EXPECT_EQ(e->vtCommands->columnWidth(1), 84);
  EXPECT_EQ(e->vtCommands->visualItemRect(e->vtCommands->topLevelItem(0)).height(), 23);
  QTreeWidgetItem* text = f.Row(QStringLiteral("Text"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(1), QStringLiteral("Shift+Ctrl+T"));
  EXPECT_TRUE(text->parent() && text->parent()->isExpanded());
  // The first row is selected: its key is in the edit, the buttons work.
  EXPECT_EQ(e->SelectedEntry()->Name(), QStringLiteral("FileOpen"));
  EXPECT_EQ(f.Edit(), QStringLiteral("Ctrl+O"));
  EXPECT_TRUE(e->Assign->isEnabled());
  // A sub-menu row has no action: nothing to assign.
  e->vtCommands->setCurrentItem(f.Row(QStringLiteral("Export")));
  EXPECT_FALSE(e->Assign->isEnabled());
  EXPECT_FALSE(e->edCombination->isEnabled());
  EXPECT_TRUE(f.Edit().isEmpty());
  e->cbCommands->setCurrentIndex(1);
  EXPECT_EQ(e->vtCommands->topLevelItemCount(), 2);
  EXPECT_EQ(e->SelectedEntry()->Name(), QStringLiteral("StatusBar"));
}

TEST(KeyMapEditor, CapturesKeysAndWarnsWithoutRefusing) {
  EditorFixture f;
  f.Focus("Open...");
  QLineEdit* edit = f.Editor->edCombination;
  ASSERT_TRUE(edit->hasFocus());

  // Ctrl alone is incomplete; Esc goes back to the key before.
  QTest::keyPress(edit, Qt::Key_Control, Qt::ControlModifier);
  EXPECT_EQ(f.Edit(), QStringLiteral("Ctrl+"));
  EXPECT_EQ(f.Warning(), QStringLiteral("Incomplete hot key"));
  QTest::keyPress(edit, Qt::Key_Shift, Qt::ControlModifier);
  EXPECT_EQ(f.Edit(), QStringLiteral("Shift+Ctrl+"));
  // Releasing Ctrl alone, Shift still held (QTest would release both).
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::ShiftModifier);
  QApplication::sendEvent(edit, &release);
  EXPECT_EQ(f.Edit(), QStringLiteral("Shift+"));
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_EQ(f.Edit(), QStringLiteral("Ctrl+O"));
  EXPECT_TRUE(f.Warning().isEmpty());

  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* shown;
    const char* warning;
    QRgb color;
  };
  const Case cases[] = {
      {Qt::Key_1, Qt::AltModifier, "Alt+1", "Hot key already used for sheet switching", 0xFFFF0000},
      {Qt::Key_F4, Qt::AltModifier, "Alt+F4", "Hot key reserved by operating system", 0xFFFF0000},
      {Qt::Key_F4, Qt::ControlModifier, "Ctrl+F4", "Hot key reserved by operating system", 0xFFFF0000},
      // Another command's key, in a sub-menu: named by its menu path.
      {Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier, "Shift+Ctrl+T",
       "Hot key already assigned to \"File / Export / Text\"", 0xFF008000},
      // The command's own key and a free one: no warning.
      {Qt::Key_O, Qt::ControlModifier, "Ctrl+O", "", 0},
      {Qt::Key_P, Qt::ControlModifier, "Ctrl+P", "", 0},
  };
  for (const Case& c : cases) {
    QTest::keyClick(edit, c.key, c.modifiers);
    EXPECT_EQ(f.Edit(), QString::fromLatin1(c.shown));
    EXPECT_EQ(f.Warning(), QString::fromUtf8(c.warning)) << c.shown;
    if (c.color) EXPECT_EQ(f.WarningColor(), c.color) << c.shown;
  }
  // Ctrl+Esc cannot be typed (Esc cancels) but is reserved all the same.
  EXPECT_EQ(f.Editor->CheckShortCut(f.Editor->SelectedEntry(), scCtrl | 27, true), QColor::fromRgba(0xFFFF0000));
  EXPECT_EQ(f.Warning(), QStringLiteral("Hot key reserved by operating system"));

  // Modifiers alone give up the unassigned key typed before; leaving the
  // edit then shows the key the command has.
  QTest::keyPress(edit, Qt::Key_Alt, Qt::AltModifier);
  EXPECT_EQ(f.Edit(), QStringLiteral("Alt+"));
  f.Editor->Assign->setFocus();
  EXPECT_EQ(f.Edit(), QStringLiteral("Ctrl+O"));
}

TEST(KeyMapEditor, AssignMarksTakenKeysAndSaveGivesThemToTheActions) {
  EditorFixture f;
  f.Focus("Open...");
  QTest::keyClick(f.Editor->edCombination, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
  f.Editor->Assign->click();
  EXPECT_TRUE(f.Editor->Modified());
  EXPECT_TRUE(f.Editor->edCombination->hasFocus());
  // Both rows now show the taken key in the conflict colour.
  for (const char* text : {"Open...", "Text"}) {
    QTreeWidgetItem* row = f.Row(QString::fromUtf8(text));
    EXPECT_EQ(row->text(1), QStringLiteral("Shift+Ctrl+T")) << text;
    EXPECT_EQ(row->foreground(1).color(), QColor::fromRgba(0xFF00FF00)) << text;
  }
  // Nothing reaches the actions before Save.
  EXPECT_EQ(f.Open->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
  f.Editor->Save();
  EXPECT_FALSE(f.Editor->Modified());
  EXPECT_EQ(f.Open->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));

  // Clear takes the key away; Reset All goes back to the defaults.
  f.Focus("Text");
  f.Editor->Clear->click();
  EXPECT_TRUE(f.Row(QStringLiteral("Text"))->text(1).isEmpty());
  EXPECT_EQ(f.Row(QStringLiteral("Open..."))->foreground(1).color(), f.Editor->vtCommands->palette().color(QPalette::Text));
  f.Editor->ResetAll->click();
  EXPECT_EQ(f.Row(QStringLiteral("Text"))->text(1), QStringLiteral("Shift+Ctrl+T"));
  EXPECT_EQ(f.Row(QStringLiteral("Open..."))->text(1), QStringLiteral("Ctrl+O"));
  f.Editor->Save();
  EXPECT_EQ(f.Open->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
  EXPECT_EQ(f.ExportText->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));

  // Detaching the menu empties the editor.
  f.Editor->SetMainMenu(nullptr);
  EXPECT_EQ(f.Editor->vtCommands->topLevelItemCount(), 0);
  EXPECT_EQ(f.Editor->cbCommands->count(), 0);
}

TEST(KeyMapEditorInTheProgram, TheOptionsDialogsHotKeysReachTheActionsAndTheProfile) {
  mwtest::MainWindowKit kit;
  kit.Start();
  ASSERT_TRUE(kit.Logon());
  TfmBaseMain* w = kit.Window.get();
  // A command that has a hot key at design time and that the user's role shows.
  QAction* target = nullptr;
  for (int i = 0; i < w->KeyMapManager()->DefaultMap().Keys().Count() && !target; ++i) {
    const TKey* key = w->KeyMapManager()->DefaultMap().Keys().Items(i);
    if (key->Visible() && controls::IsShortCutComplete(key->ShortCut()))
      if (QAction* found = FindMenuAction(w->MainMenu, key->Name()); found && found->isVisible()) target = found;
  }
  ASSERT_NE(target, nullptr) << "the main menu gave no key map";
  bool shown = false;
  ::WhenModal([&](QWidget* Dialog) {
    auto* Options = qobject_cast<connection::TdlgBaseSetup*>(Dialog);
    ASSERT_NE(Options, nullptr);
    auto* editor = Options->findChild<TfrKeyMapEditor*>();
    ASSERT_NE(editor, nullptr);
    QWidget* page = Options->pcSetup()->widget(Options->pcSetup()->currentIndex());
    shown = page->objectName() == QStringLiteral("KeyboardPage") && editor->isVisible();
    // The command gets Ctrl+Shift+F12; Alt+1 is then typed but not assigned.
    for (int i = 0; i < editor->cbCommands->count(); ++i) {
      editor->cbCommands->setCurrentIndex(i);
      const auto rows = editor->vtCommands->findItems(StripHotkey(target->text()), Qt::MatchExactly | Qt::MatchRecursive);
      if (rows.isEmpty()) continue;
      editor->vtCommands->setCurrentItem(rows.first());
      break;
    }
    editor->edCombination->setFocus();
    QTest::keyClick(editor->edCombination, Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
    editor->Assign->click();
    QTest::keyClick(editor->edCombination, Qt::Key_1, Qt::AltModifier);
    EXPECT_EQ(editor->Description->text(), QStringLiteral("Hot key already used for sheet switching"));
    QApplication::processEvents();
    SaveScreenshot(editor, QStringLiteral("key_map_editor.png"));
    Options->done(forms::mrOk);
  });
  connection::LogonMainWindow().Preferences(QStringLiteral("KeyboardPage"));
  EXPECT_TRUE(shown);
  EXPECT_EQ(target->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12));
  EXPECT_TRUE(w->KeyMapManager()->Customized());

  // Logging off writes the map into the profile; the next logon gives it back.
  const QString name = target->objectName();
  connection::TIvraManager* facade = w->IvraManagerObject();
  facade->Disconnect();
  ASSERT_TRUE(zyntest::WaitUntil([&] { return !w->SessionOpenedFlag(); }));
  foundation::THBProfile* profile = detail::HBProfile();
  ASSERT_NE(profile, nullptr);
  const rtl::XmlNode node = profile->Document().DocumentElement().FirstChild(QStringLiteral("KeyMap"));
  EXPECT_TRUE(node.FindChild(QStringLiteral("item"), QStringLiteral("name"), name)
                  .Attribute(QStringLiteral("keys")) == QStringLiteral("Shift+Ctrl+F12"))
      << profile->Document().Text().toStdString();
  target->setShortcut(QKeySequence());
  ASSERT_TRUE(kit.Logon());
  EXPECT_EQ(target->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12));
  kit.Finish();
}

}  // namespace
}  // namespace shell
