// Key maps: the entries and their lookups, the map read off a menu bar and
// given back to its actions, and the user's map kept in the profile's
// "KeyMap" element.
#include "shell/key_maps.h"

#include <gtest/gtest.h>

#include "key_map_fixture.h"
#include "rtl/exceptions.h"

namespace shell {
namespace {

using keymaptest::MenuFixture;
using controls::scAlt;
using controls::scCtrl;
using controls::scShift;

// The checks run on one growing list, so each count rests on the calls before it: two entries
// named Open, a third made by Need, a fourth by SetNamed. Add accepts a name already present and
// makes another entry; Find and Need then give the earlier one.
TEST(KeyMap, KeysAreFoundByExactNameAndMayRepeat) {
  TKeyMap map;
  TKeys& keys = map.Keys();
  TKey* first = keys.Add(QStringLiteral("Open"));
  TKey* second = keys.Add(QStringLiteral("Open"));
  EXPECT_EQ(keys.Count(), 2);
  EXPECT_EQ(keys.Find(QStringLiteral("Open")), first);
  EXPECT_EQ(keys.Find(QStringLiteral("open")), nullptr);
  EXPECT_EQ(keys.Need(QStringLiteral("Open")), first);
  // Need on a missing name appends an entry and returns it, where Find gives null and Named
  // throws.
  TKey* made = keys.Need(QStringLiteral("Close"));
  EXPECT_EQ(keys.Count(), 3);
  EXPECT_EQ(made->Name(), QStringLiteral("Close"));

  // The caption reads as the name until one of its own is set.
  EXPECT_EQ(made->Caption(), QStringLiteral("Close"));
  made->SetCaption(QStringLiteral("Session / Close"));
  EXPECT_EQ(made->DisplayName(), QStringLiteral("Session / Close"));
  // A caption equal to the name does not count as one of its own: after the rename to Quit the
  // caption follows the new name instead of staying Close.
  made->SetCaption(QStringLiteral("Close"));
  made->SetName(QStringLiteral("Quit"));
  EXPECT_EQ(made->Caption(), QStringLiteral("Quit"));

  try {
    keys.Named(QStringLiteral("Absent"));
    FAIL() << "no error";
  } catch (const rtl::EListError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Items named Absent not found"));
  }
  second->SetShortCut(scCtrl | 'S');
  second->SetVisible(false);
  // No entry is called Other, so SetNamed appends one at index 3 and assigns second to it. The
  // assignment replaces the name Other with Open and brings along second's Ctrl+S and its hidden
  // flag.
  keys.SetNamed(QStringLiteral("Other"), second);
  const TKey* other = keys.Named(QStringLiteral("Open"));
  EXPECT_EQ(other, first);  // assigning copies the name as well
  EXPECT_EQ(keys.Count(), 4);
  const TKey* copy = keys.Items(3);
  EXPECT_EQ(copy->Name(), QStringLiteral("Open"));
  EXPECT_EQ(copy->ShortCut(), scCtrl | 'S');
  EXPECT_FALSE(copy->Visible());

  TKeyMap copied;
  map.SetName(QStringLiteral("Mine"));
  copied.Assign(&map);
  EXPECT_EQ(copied.DisplayName(), QStringLiteral("Mine"));
  ASSERT_EQ(copied.Keys().Count(), 4);
  EXPECT_EQ(copied.Keys().Items(2)->Caption(), QStringLiteral("Quit"));
}

TEST(KeyMap, BuiltDepthFirstWithMenuPathsAndWithoutAmpersands) {
  MenuFixture f;
  TKeyMap map;
  // This entry has to vanish: the count of six below holds only if BuildKeyMap empties the map
  // before filling it.
  map.Keys().Add(QStringLiteral("Stale"));
  BuildKeyMap(f.Bar, map);
  struct Row {
    const char* name;
    const char* caption;
    TShortCut code;
    bool visible;
  };
  // A sub-menu's commands stand where the sub-menu does, so ExportText comes before Hidden. The
  // separator gives no entry, but a hidden command and one without a key do. One ampersand is
  // dropped and a doubled one becomes single: "&Module && More" reads "Module & More". F9 is 0x70
  // + 8, counting from F1 at 0x70.
  const Row rows[] = {
      {"FileOpen", "File / Open...", scCtrl | 'O', true},
      {"ExportText", "File / Export / Text", scShift | scCtrl | 'T', true},
      {"Hidden", "File / Hidden", scCtrl | 'H', false},
      {"NoKey", "File / No key", 0, true},
      {"StatusBar", "View / Status Bar", 0x70 + 8, true},
      {"ModuleCommand", "View / Module & More", scAlt | 'M', true},
  };
  // A wrong count ends the test here, since the loop below indexes rows by the map's own count.
  ASSERT_EQ(map.Keys().Count(), int(std::size(rows)));
  for (int i = 0; i < map.Keys().Count(); ++i) {
    const TKey* key = map.Keys().Items(i);
    EXPECT_EQ(key->Name(), QString::fromLatin1(rows[i].name));
    EXPECT_EQ(key->Caption(), QString::fromUtf8(rows[i].caption)) << rows[i].name;
    EXPECT_EQ(key->ShortCut(), rows[i].code) << rows[i].name;
    EXPECT_EQ(key->Visible(), rows[i].visible) << rows[i].name;
  }
}

TEST(KeyMap, AppliedToVisibleEntriesTheLaterDuplicateWinning) {
  MenuFixture f;
  TKeyMap map;
  auto add = [&](const char* Name, TShortCut Code, bool Visible = true) {
    TKey* key = map.Keys().Add(QString::fromLatin1(Name));
    key->SetShortCut(Code);
    key->SetVisible(Visible);
  };
  add("FileOpen", scCtrl | 'P');
  add("FileOpen", scCtrl | 'Q');
  // An entry marked not visible is passed over, so the action keeps its Ctrl+H.
  add("Hidden", scCtrl | 'J', false);
  add("NoSuchAction", scCtrl | 'X');
  add("ModuleCommand", scAlt | 'N');
  // Code 0 is applied too and clears F9, whereas ExportText, which has no entry here, keeps its
  // key.
  add("StatusBar", 0);
  ApplyKeyMap(f.Bar, map);
  EXPECT_EQ(f.Open->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
  EXPECT_EQ(f.Hidden->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
  EXPECT_EQ(f.ModuleCommand->shortcut(), QKeySequence(Qt::ALT | Qt::Key_N));
  EXPECT_TRUE(f.Status->shortcut().isEmpty());
  EXPECT_EQ(f.ExportText->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
  // The window's own action comes before a module's of the same name.
  auto* own = new QAction(&f.Window);
  // The new action is put in no menu, so it is found only if FindMenuAction looks among the
  // window's children and not just through the menus.
  own->setObjectName(QStringLiteral("ModuleCommand"));
  EXPECT_EQ(FindMenuAction(f.Bar, QStringLiteral("ModuleCommand")), own);
}

// What a profile's "KeyMap" holds, written back after loading it.
QStringList Items(const rtl::XmlNode& Node) {
  QStringList items;
  for (const rtl::XmlNode& item : Node.Elements())
    items << item.Name() + u' ' + item.Attribute(QStringLiteral("name")) + u'=' + item.Attribute(QStringLiteral("keys"));
  return items;
}

TEST(KeyMapManager, ProfileWithoutItemsKeepsTheDesignTimeKeysAndWritesAnEmptyElement) {
  // Three ways to have no items: the element missing, empty, or holding only an element that is
  // not called item.
  const char* profiles[] = {
      "<profile/>",
      "<profile><KeyMap/></profile>",
      "<profile><KeyMap><other name='FileOpen' keys='Ctrl+Z'/></KeyMap></profile>",
  };
  for (const char* text : profiles) {
    MenuFixture f;
    TKeyMapManager manager;
    manager.SetMainMenu(f.Bar);
    // Load has to undo this change, which shows that the defaults were taken in SetMainMenu and
    // not at the time of loading.
    f.Open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));  // changed since the menu was read
    rtl::XmlDocument profile;
    profile.LoadFromText(QString::fromLatin1(text));
    manager.Load(profile.DocumentElement().FirstChild(QStringLiteral("KeyMap")));
    EXPECT_FALSE(manager.Customized()) << text;
    EXPECT_EQ(f.Open->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O)) << text;
    const rtl::XmlNode node = profile.DocumentElement().EnsureElement(QStringLiteral("KeyMap"));
    // In the third profile the element still holds its foreign child, so Save has to clear the
    // element even when there is nothing to write.
    manager.Save(node);
    EXPECT_FALSE(node.HasChildNodes()) << text;
  }
}

TEST(KeyMapManager, OneChangedKeySavesEveryVisibleCompleteEntry) {
  MenuFixture f;
  TKeyMapManager manager;
  manager.SetMainMenu(f.Bar);
  manager.Load(rtl::XmlNode());
  // The editor gave the actions their keys; the map follows them.
  f.Status->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F9));
  manager.ReloadFromMenu();
  EXPECT_TRUE(manager.Customized());
  rtl::XmlDocument profile(QStringLiteral("profile"));
  const rtl::XmlNode node = profile.DocumentElement().EnsureElement(QStringLiteral("KeyMap"));
  // An item left from an earlier save; it must not survive among the new ones.
  node.AppendElement(QStringLiteral("item")).SetAttribute(QStringLiteral("name"), QStringLiteral("Old"));
  manager.Save(node);
  // Four of the menu's six entries are written: Hidden is not visible and NoKey has no key. Only
  // StatusBar was changed, yet the unchanged keys are saved with it.
  EXPECT_EQ(Items(node), (QStringList{"item FileOpen=Ctrl+O", "item ExportText=Shift+Ctrl+T",
                                      "item StatusBar=Ctrl+F9", "item ModuleCommand=Alt+M"}));

  // The next start reads it back.
  MenuFixture next;
  TKeyMapManager later;
  later.SetMainMenu(next.Bar);
  later.Load(node);
  EXPECT_TRUE(later.Customized());
  EXPECT_EQ(next.Status->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F9));
  // The loaded map holds just the profile's four items; the menu's other two commands are not
  // added to it.
  EXPECT_EQ(later.CurrentMap().Keys().Count(), 4);
}

TEST(KeyMapManager, AClearedKeyIsNotWrittenAndComesBackAtTheNextStart) {
  MenuFixture f;
  TKeyMapManager manager;
  manager.SetMainMenu(f.Bar);
  f.Open->setShortcut(QKeySequence());
  manager.ReloadFromMenu();
  rtl::XmlDocument profile(QStringLiteral("profile"));
  const rtl::XmlNode node = profile.DocumentElement().EnsureElement(QStringLiteral("KeyMap"));
  manager.Save(node);
  // An entry without a key is left out of the profile, so the next start finds nothing about
  // FileOpen and leaves the menu's Ctrl+O in place.
  EXPECT_FALSE(Items(node).join(u',').contains(QStringLiteral("FileOpen"))) << Items(node).join(u',').toStdString();

  MenuFixture next;
  TKeyMapManager later;
  later.SetMainMenu(next.Bar);
  later.Load(node);
  EXPECT_EQ(next.Open->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
}

TEST(KeyMapManager, AnUnreadableKeyTextTakesTheHotKeyAwayAndUnknownNamesStay) {
  MenuFixture f;
  TKeyMapManager manager;
  manager.SetMainMenu(f.Bar);
  rtl::XmlDocument profile;
  profile.LoadFromText(QStringLiteral(
      "<profile><KeyMap>"
      "<item name='FileOpen' keys='Ctrl+Gibberish' extra='1'/>"
      "<item name='Gone' keys='Ctrl+G'/>"
      "<note name='StatusBar' keys='Ctrl+N'/>"
      "<item name='ExportText' keys='Alt+E'/><item name='ExportText' keys='Alt+X'/>"
      "</KeyMap></profile>"));
  manager.Load(profile.DocumentElement().FirstChild(QStringLiteral("KeyMap")));
  EXPECT_TRUE(f.Open->shortcut().isEmpty());
  EXPECT_EQ(f.ExportText->shortcut(), QKeySequence(Qt::ALT | Qt::Key_X));
  EXPECT_EQ(f.Status->shortcut(), QKeySequence(Qt::Key_F9));
  // Both ExportText items count, as do FileOpen with its unreadable key and Gone, which no action
  // answers to; the note element does not. Gone is therefore at index 1.
  EXPECT_EQ(manager.CurrentMap().Keys().Count(), 4);
  EXPECT_EQ(manager.CurrentMap().Keys().Items(1)->ShortCut(), scCtrl | 'G');
  // The defaults are the menu's as attached, whatever the profile said.
  manager.ResetToDefault();
  // Back to the six entries read by SetMainMenu, although Load has since changed the actions' own
  // keys.
  EXPECT_EQ(manager.CurrentMap().Keys().Count(), 6);
  EXPECT_FALSE(manager.Customized());
}

}  // namespace
}  // namespace shell
