// Hot-key codes on the virtual-key numbers: the table read both ways, the
// text form written and read back for every key with every modifier set, and
// the Qt keys that stand in for another key's number.
#include "controls/grid/virtual_keys.h"

#include <QSet>
#include <gtest/gtest.h>

namespace controls {
namespace {

// Checks that a hot-key code, its text and its Qt key sequence can be turned into one another
// without loss. A code is a key number with the flags for Shift, Ctrl and Alt joined to it by OR,
// and these eight sets are all the combinations of the three. The first test walks the whole key
// table with each set; the other two hold fixed examples for what the walk cannot show, such as
// misspelt texts, modifiers without a key and Qt keys that share a number.
constexpr TShortCut kModifierSets[] = {0,
                                       scShift,
                                       scCtrl,
                                       scAlt,
                                       scShift | scCtrl,
                                       scShift | scAlt,
                                       scCtrl | scAlt,
                                       scShift | scCtrl | scAlt};

// Gives the Qt modifiers expected for a code. The keypad flag has to come separately, because the
// code tells a keypad key by its number and has no flag for it.
Qt::KeyboardModifiers QtModifiers(TShortCut Code, bool Keypad) {
  Qt::KeyboardModifiers m;
  if (Code & scShift) m |= Qt::ShiftModifier;
  if (Code & scCtrl) m |= Qt::ControlModifier;
  if (Code & scAlt) m |= Qt::AltModifier;
  if (Keypad) m |= Qt::KeypadModifier;
  return m;
}

TEST(VirtualKeys, EveryKeyOfTheTableGoesToTextAndBackWithEachModifierSet) {
  QSet<QString> texts;
  int keys = 0;
  for (const detail::TVirtualKeyInfo& row : detail::VirtualKeyTable()) {
    bool keypad = false;
    // Only a number's own row names it; the stand-ins map one way.
    if (detail::QtKeyOf(row.Code, &keypad) != row.QtKey || keypad != row.Keypad) continue;
    // Shift, Ctrl and Alt are checked only from Qt key to number. As hot keys they are incomplete
    // codes, which have no key sequence, so they skip the round trip.
    const bool modifierKey =
        row.Code == detail::vkShift || row.Code == detail::vkControl || row.Code == detail::vkMenu;
    EXPECT_EQ(detail::VirtualKey(row.QtKey, row.Keypad ? Qt::KeypadModifier : Qt::NoModifier), row.Code) << row.Code;
    if (modifierKey) continue;
    ++keys;
    for (TShortCut modifiers : kModifierSets) {
      const TShortCut code = TShortCut(modifiers | row.Code);
      const QString text = ShortCutToText(code);
      ASSERT_FALSE(text.isEmpty()) << code;
      // The set collects texts over all keys and modifier sets: if two codes shared a text,
      // reading it back could give only one of them.
      EXPECT_FALSE(texts.contains(text)) << text.toStdString();
      texts.insert(text);
      EXPECT_EQ(TextToShortCut(text), code) << text.toStdString();
      // Reading must not depend on upper or lower case.
      EXPECT_EQ(TextToShortCut(text.toLower()), code) << text.toStdString();
      const QKeySequence sequence = ShortCutToKeySequence(code);
      EXPECT_EQ(sequence[0].key(), row.QtKey) << text.toStdString();
      EXPECT_EQ(sequence[0].keyboardModifiers(), QtModifiers(code, row.Keypad)) << text.toStdString();
      EXPECT_EQ(KeySequenceToShortCut(sequence), code) << text.toStdString();
      EXPECT_EQ(ShortCutOfKey(row.QtKey, QtModifiers(code, row.Keypad)), code) << text.toStdString();
    }
  }
  // Letters, digits, 24 function keys, the keypad and the named keys.
  EXPECT_GT(keys, 26 + 10 + 24 + 15 + 30);
}

TEST(VirtualKeys, TextsNameTheModifiersInTheirOrderAndReadInAnyOrder) {
  struct Case {
    TShortCut code;
    const char* text;
  };
  // These pairs hold in both directions. The text order is Shift, Ctrl, Alt however the flags were
  // joined: Alt and Shift with Delete give "Shift+Alt+Del". Modifiers without a key end in a plus
  // sign and read back as the bare flags.
  const Case written[] = {
      {0, ""},
      {'A' | scCtrl, "Ctrl+A"},
      {detail::vkF1 | scShift | scCtrl | scAlt, "Shift+Ctrl+Alt+F1"},
      {detail::vkDelete | scAlt | scShift, "Shift+Alt+Del"},
      {0x6B | scCtrl, "Ctrl+Num +"},
      {0xBB | scCtrl, "Ctrl+="},
      {scShift, "Shift+"},
      {scCtrl | scAlt, "Ctrl+Alt+"},
  };
  for (const Case& c : written) {
    EXPECT_EQ(ShortCutToText(c.code), QString::fromLatin1(c.text)) << c.text;
    EXPECT_EQ(TextToShortCut(QString::fromLatin1(c.text)), c.code) << c.text;
  }
  // These are only read. Case, order and outer blanks do not matter, but a key name that is
  // unknown, or a second key, makes the whole code 0: "Ctrl+Nonsense" does not keep the Ctrl flag.
  const Case read[] = {
      {'A' | scCtrl | scAlt, "alt+CTRL+a"},
      {detail::vkEscape | scCtrl, " Ctrl+Esc "},
      {0, "Ctrl+Nonsense"},
      {0, "Nonsense"},
      {0, "Ctrl+A+B"},
      {0, "+"},
  };
  for (const Case& c : read) EXPECT_EQ(TextToShortCut(QString::fromLatin1(c.text)), c.code) << c.text;
}

TEST(VirtualKeys, QtKeysThatStandForAnotherKeysNumber) {
  struct Case {
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    TShortCut code;
  };
  // The modifiers held stay in the code when the key is replaced: an exclamation mark typed with
  // Shift is '1' with Shift. The keypad modifier selects the number instead, so Key_5 gives 0x65
  // with it and '5' without.
  const Case cases[] = {
      {Qt::Key_Exclam, Qt::ShiftModifier, '1' | scShift},
      {Qt::Key_Plus, Qt::ShiftModifier | Qt::ControlModifier, 0xBB | scShift | scCtrl},
      {Qt::Key_Backtab, Qt::ShiftModifier, detail::vkTab | scShift},
      {Qt::Key_Enter, Qt::KeypadModifier, detail::vkReturn},
      {Qt::Key_5, Qt::KeypadModifier, 0x65},
      {Qt::Key_5, Qt::NoModifier, '5'},
      {Qt::Key_Minus, Qt::NoModifier, 0xBD},
      {Qt::Key_Minus, Qt::KeypadModifier, 0x6D},
      // A modifier key alone is the incomplete code of what is held.
      {Qt::Key_Control, Qt::ControlModifier, scCtrl},
      {Qt::Key_Alt, Qt::AltModifier | Qt::ShiftModifier, scAlt | scShift},
      // A key without a number gives no hot key.
      {Qt::Key_Eacute, Qt::ControlModifier, scCtrl},
  };
  for (const Case& c : cases) EXPECT_EQ(ShortCutOfKey(c.qtKey, c.modifiers), c.code) << c.qtKey;
  // A sequence whose key has no number gives 0, whereas ShortCutOfKey above keeps the Ctrl flag
  // for the same key.
  EXPECT_EQ(KeySequenceToShortCut(QKeySequence(Qt::CTRL | Qt::Key_Eacute)), 0);
  // Neither bare modifiers nor a number without a Qt key can be shown as a sequence; both give an
  // empty one.
  EXPECT_TRUE(ShortCutToKeySequence(scCtrl).isEmpty());
  EXPECT_TRUE(ShortCutToKeySequence(0x07 | scCtrl).isEmpty());
}

}  // namespace
}  // namespace controls
