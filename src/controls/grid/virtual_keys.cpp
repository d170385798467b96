/*
 * Translates between Qt keys and Windows virtual-key numbers, and between packed shortcuts, their
 * text and QKeySequence. One table of rows feeds hash lookups by Qt key, by number and by name;
 * they are built on first use and then shared as constants by the functions below. A packed
 * shortcut is a key number under scKeyMask combined with the scShift, scCtrl and scAlt bits. Going
 * from Qt, a key is first turned into its number and then packed; going back, the packed value is
 * split and its number looked up.
 */
#include "controls/grid/virtual_keys.h"

#include <QHash>
#include <vector>

namespace controls::detail {

namespace {

// Row order is part of the contract: when several Qt keys share a number, the first row answers
// the lookup by number. Tab therefore stands before Backtab and Return before Enter, and the
// shifted characters come after the plain keys.
std::vector<TVirtualKeyInfo> MakeTable() {
  std::vector<TVirtualKeyInfo> t = {
      {0x03, Qt::Key_Cancel, false, "Cancel"},
      {vkBack, Qt::Key_Backspace, false, "Backspace"},
      {vkTab, Qt::Key_Tab, false, "Tab"},
      {vkTab, Qt::Key_Backtab, false, nullptr},
      {0x0C, Qt::Key_Clear, false, "Clear"},
      {vkReturn, Qt::Key_Return, false, "Enter"},
      {vkReturn, Qt::Key_Enter, false, nullptr},
      {vkShift, Qt::Key_Shift, false, nullptr},
      {vkControl, Qt::Key_Control, false, nullptr},
      {vkMenu, Qt::Key_Alt, false, nullptr},
      {0x13, Qt::Key_Pause, false, "Pause"},
      {0x14, Qt::Key_CapsLock, false, "CapsLock"},
      {vkEscape, Qt::Key_Escape, false, "Esc"},
      {vkSpace, Qt::Key_Space, false, "Space"},
      {vkPrior, Qt::Key_PageUp, false, "PgUp"},
      {vkNext, Qt::Key_PageDown, false, "PgDn"},
      {vkEnd, Qt::Key_End, false, "End"},
      {vkHome, Qt::Key_Home, false, "Home"},
      {vkLeft, Qt::Key_Left, false, "Left"},
      {vkUp, Qt::Key_Up, false, "Up"},
      {vkRight, Qt::Key_Right, false, "Right"},
      {vkDown, Qt::Key_Down, false, "Down"},
      {0x29, Qt::Key_Select, false, "Select"},
      {0x2A, Qt::Key_Printer, false, "Printer"},
      {0x2B, Qt::Key_Execute, false, "Execute"},
      {0x2C, Qt::Key_Print, false, "Print"},
      {vkInsert, Qt::Key_Insert, false, "Ins"},
      {vkDelete, Qt::Key_Delete, false, "Del"},
      {0x2F, Qt::Key_Help, false, "Help"},
  };
  // For digits and capital letters the virtual-key number, the Qt key and the character code are
  // the same value.
  for (int c = '0'; c <= '9'; ++c) t.push_back({uint16_t(c), c, false, nullptr});
  for (int c = 'A'; c <= 'Z'; ++c) t.push_back({uint16_t(c), c, false, nullptr});
  t.insert(t.end(), {
                        {0x5B, Qt::Key_Meta, false, "Win"},
                        {0x5D, Qt::Key_Menu, false, "Apps"},
                        {0x5F, Qt::Key_Sleep, false, "Sleep"},
                    });
  // The keypad flag separates these rows from the main digits, because Qt reports the same key for
  // both.
  for (int n = 0; n <= 9; ++n) t.push_back({uint16_t(vkNumpad0 + n), Qt::Key_0 + n, true, nullptr});
  // These Qt keys also occur without the flag: a plain minus gives 0xBD, the keypad's gives 0x6D.
  t.insert(t.end(), {
                        {0x6A, Qt::Key_Asterisk, true, "Num *"},
                        {0x6B, Qt::Key_Plus, true, "Num +"},
                        {0x6D, Qt::Key_Minus, true, "Num -"},
                        {0x6E, Qt::Key_Period, true, "Num ."},
                        {0x6F, Qt::Key_Slash, true, "Num /"},
                    });
  for (int n = 0; n < 24; ++n) t.push_back({uint16_t(vkF1 + n), Qt::Key_F1 + n, false, nullptr});
  t.insert(t.end(), {
                        {0x90, Qt::Key_NumLock, false, "NumLock"},
                        {0x91, Qt::Key_ScrollLock, false, "ScrollLock"},
                        {0xA6, Qt::Key_Back, false, "BrowserBack"},
                        {0xA7, Qt::Key_Forward, false, "BrowserForward"},
                        {0xA8, Qt::Key_Refresh, false, "BrowserRefresh"},
                        {0xA9, Qt::Key_Stop, false, "BrowserStop"},
                        {0xAA, Qt::Key_Search, false, "BrowserSearch"},
                        {0xAB, Qt::Key_Favorites, false, "BrowserFavorites"},
                        {0xAC, Qt::Key_HomePage, false, "BrowserHome"},
                        {0xAD, Qt::Key_VolumeMute, false, "VolumeMute"},
                        {0xAE, Qt::Key_VolumeDown, false, "VolumeDown"},
                        {0xAF, Qt::Key_VolumeUp, false, "VolumeUp"},
                        {0xB0, Qt::Key_MediaNext, false, "MediaNext"},
                        {0xB1, Qt::Key_MediaPrevious, false, "MediaPrev"},
                        {0xB2, Qt::Key_MediaStop, false, "MediaStop"},
                        {0xB3, Qt::Key_MediaTogglePlayPause, false, "MediaPlay"},
                        {0xB3, Qt::Key_MediaPlay, false, nullptr},
                        {0xB4, Qt::Key_LaunchMail, false, "LaunchMail"},
                        {0xB5, Qt::Key_LaunchMedia, false, "LaunchMedia"},
                        {0xB6, Qt::Key_Launch0, false, "LaunchApp1"},
                        {0xB7, Qt::Key_Launch1, false, "LaunchApp2"},
                        // The punctuation keys of the common layout; Qt names
                        // a key by its character, so the shifted characters
                        // stand in for the same key below.
                        {0xBA, Qt::Key_Semicolon, false, ";"},
                        {0xBB, Qt::Key_Equal, false, "="},
                        {0xBC, Qt::Key_Comma, false, ","},
                        {0xBD, Qt::Key_Minus, false, "-"},
                        {0xBE, Qt::Key_Period, false, "."},
                        {0xBF, Qt::Key_Slash, false, "/"},
                        {0xC0, Qt::Key_QuoteLeft, false, "`"},
                        {0xDB, Qt::Key_BracketLeft, false, "["},
                        {0xDC, Qt::Key_Backslash, false, "\\"},
                        {0xDD, Qt::Key_BracketRight, false, "]"},
                        {0xDE, Qt::Key_Apostrophe, false, "'"},
                        {0xFA, Qt::Key_Play, false, "Play"},
                        {0xFB, Qt::Key_Zoom, false, "Zoom"},
                        {'1', Qt::Key_Exclam, false, nullptr},
                        {'2', Qt::Key_At, false, nullptr},
                        {'3', Qt::Key_NumberSign, false, nullptr},
                        {'4', Qt::Key_Dollar, false, nullptr},
                        {'5', Qt::Key_Percent, false, nullptr},
                        {'6', Qt::Key_AsciiCircum, false, nullptr},
                        {'7', Qt::Key_Ampersand, false, nullptr},
                        {'8', Qt::Key_Asterisk, false, nullptr},
                        {'9', Qt::Key_ParenLeft, false, nullptr},
                        {'0', Qt::Key_ParenRight, false, nullptr},
                        {0xBA, Qt::Key_Colon, false, nullptr},
                        {0xBB, Qt::Key_Plus, false, nullptr},
                        {0xBC, Qt::Key_Less, false, nullptr},
                        {0xBD, Qt::Key_Underscore, false, nullptr},
                        {0xBE, Qt::Key_Greater, false, nullptr},
                        {0xBF, Qt::Key_Question, false, nullptr},
                        {0xC0, Qt::Key_AsciiTilde, false, nullptr},
                        {0xDB, Qt::Key_BraceLeft, false, nullptr},
                        {0xDC, Qt::Key_Bar, false, nullptr},
                        {0xDD, Qt::Key_BraceRight, false, nullptr},
                        {0xDE, Qt::Key_QuoteDbl, false, nullptr},
                    });
  return t;
}

// Letters, digits and function keys are named after their Qt key; the
// others carry a name of their own. Built once, with the lookups both ways.
struct TKeyIndex {
  std::vector<TVirtualKeyInfo> Table = MakeTable();
  // Runs parallel to Table: a row number found through ByCode is valid in both.
  std::vector<QString> Names;
  QHash<int, uint16_t> ByQtKey[2];  // [keypad]
  QHash<uint16_t, int> ByCode;      // the first row of each number
  QHash<QString, uint16_t> ByName;  // upper case

  // Works in two passes: the first names the rows, the second fills the lookups from rows and
  // names. Table is filled by its member initialiser before this body runs.
  TKeyIndex() {
    for (TVirtualKeyInfo& k : Table) {
      // A name in the table wins over a derived one. The sixth function key becomes "F6" and
      // keypad digit 7 becomes "Num 7". The row that maps '1' to the exclamation mark gets an
      // empty name, because its Qt key differs from its number.
      QString name;
      if (k.Name)
        name = QString::fromLatin1(k.Name);
      else if (k.Code >= vkF1 && k.Code < vkF1 + 24)
        name = QStringLiteral("F%1").arg(k.Code - vkF1 + 1);
      else if (k.Code >= vkNumpad0 && k.Code <= vkNumpad0 + 9)
        name = QStringLiteral("Num %1").arg(k.Code - vkNumpad0);
      else if ((k.Code >= '0' && k.Code <= '9') || (k.Code >= 'A' && k.Code <= 'Z'))
        name = k.QtKey == k.Code ? QString(QChar(k.Code)) : QString();
      // Empty names are stored too; leaving them out would shift the rows against Table.
      Names.push_back(name);
    }
    for (size_t i = 0; i < Table.size(); ++i) {
      const TVirtualKeyInfo& k = Table[i];
      ByQtKey[k.Keypad].insert(k.QtKey, k.Code);
      // QHash::insert replaces an existing value, so this check is what lets the first row win.
      // 0xBB thus leads back to the equals key and not to plus.
      if (!ByCode.contains(k.Code)) ByCode.insert(k.Code, int(i));
      // Unnamed rows stay out, otherwise an empty text would find a key.
      if (!Names[i].isEmpty()) ByName.insert(Names[i].toUpper(), k.Code);
    }
  }
};

// The function-local static is built once on the first call, also when several threads arrive
// together.
const TKeyIndex& Index() {
  static const TKeyIndex index;
  return index;
}

}  // namespace

// The span refers to the shared index, whose table does not change after construction, so callers
// need no copy.
std::span<const TVirtualKeyInfo> VirtualKeyTable() { return Index().Table; }

// Looks among the rows without the keypad flag; 0 means the key has no number.
uint16_t VirtualKey(int QtKey) { return Index().ByQtKey[0].value(QtKey, 0); }

// Tries the keypad rows first and falls back to the plain ones. Keypad Enter, for example, has no
// keypad row and so resolves to vkReturn, while keypad 5 gives vkNumpad0 + 5.
uint16_t VirtualKey(int QtKey, Qt::KeyboardModifiers Modifiers) {
  if (Modifiers & Qt::KeypadModifier)
    if (uint16_t code = Index().ByQtKey[1].value(QtKey, 0)) return code;
  return VirtualKey(QtKey);
}

// Returns the Qt key of the first row with this number, or 0 when there is none. Keypad may be
// null; otherwise it is written in either case, false for an unknown number.
int QtKeyOf(uint16_t VirtualKey, bool* Keypad) {
  const TKeyIndex& index = Index();
  const int row = index.ByCode.value(VirtualKey, -1);
  if (Keypad) *Keypad = row >= 0 && index.Table[size_t(row)].Keypad;
  return row >= 0 ? index.Table[size_t(row)].QtKey : 0;
}

namespace {
// Uses the name of the number's first row. An unknown number and a nameless key such as vkShift
// both give an empty text.
QString KeyName(uint16_t Code) {
  const TKeyIndex& index = Index();
  const int row = index.ByCode.value(Code, -1);
  return row >= 0 ? index.Names[size_t(row)] : QString();
}
}  // namespace

// Modifiers without a counterpart here, such as Meta and the keypad flag, leave no trace in the
// result.
TShiftState ShiftOf(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons) {
  TShiftState shift;
  if (Modifiers & Qt::ShiftModifier) shift.Include(ssShift);
  if (Modifiers & Qt::AltModifier) shift.Include(ssAlt);
  if (Modifiers & Qt::ControlModifier) shift.Include(ssCtrl);
  if (Buttons & Qt::LeftButton) shift.Include(ssLeft);
  if (Buttons & Qt::RightButton) shift.Include(ssRight);
  if (Buttons & Qt::MiddleButton) shift.Include(ssMiddle);
  return shift;
}

}  // namespace controls::detail

namespace controls {

namespace {
struct TModifierName {
  uint16_t Bit;
  const char* Name;
};
// The order the texts are written in.
constexpr TModifierName kModifierNames[] = {{scShift, "Shift+"}, {scCtrl, "Ctrl+"}, {scAlt, "Alt+"}};
}  // namespace

TShortCut ShortCutOf(uint16_t Key, TShiftState Shift) {
  // The mask keeps a large key number from spilling into the modifier bits. Mouse buttons in Shift
  // are ignored.
  TShortCut code = Key & scKeyMask;
  if (Shift.Contains(ssShift)) code |= scShift;
  if (Shift.Contains(ssCtrl)) code |= scCtrl;
  if (Shift.Contains(ssAlt)) code |= scAlt;
  return code;
}

// Suits a key press as it arrives: while a modifier is held alone, the result carries its bit but
// no key.
TShortCut ShortCutOfKey(int QtKey, Qt::KeyboardModifiers Modifiers) {
  uint16_t key = detail::VirtualKey(QtKey, Modifiers);
  // Without this, pressing Ctrl would count as a shortcut whose key is Ctrl itself.
  if (key == detail::vkShift || key == detail::vkControl || key == detail::vkMenu) key = 0;
  return ShortCutOf(key, detail::ShiftOf(Modifiers));
}

// Modifiers come out in table order, so Ctrl, Shift and A give "Shift+Ctrl+A". A code that is not
// complete gives just its modifiers, such as "Ctrl+".
QString ShortCutToText(TShortCut Code) {
  QString text;
  for (const TModifierName& m : kModifierNames)
    if (Code & m.Bit) text += QLatin1String(m.Name);
  if (IsShortCutComplete(Code)) text += detail::KeyName(Code & scKeyMask);
  return text;
}

// Accepts modifiers in any order and letter case. "ctrl+shift+a" loses "ctrl+" in the first pass
// and "shift+" in the second; the third finds nothing and leaves "a" as the key.
TShortCut TextToShortCut(const QString& Text) {
  QStringView rest = QStringView(Text).trimmed();
  TShortCut modifiers = 0;
  // Another pass follows as long as one found a prefix. Each prefix found shortens the rest, so
  // the loop ends.
  for (bool found = true; found && !rest.isEmpty();) {
    found = false;
    for (const TModifierName& m : kModifierNames) {
      const QLatin1String name(m.Name);
      // "Ctrl++"-style texts are not written, but a key named "+" would
      // still be read as the key.
      if (rest.startsWith(name, Qt::CaseInsensitive)) {
        modifiers |= m.Bit;
        rest = rest.mid(name.size());
        found = true;
      }
    }
  }
  // Text with modifiers alone gives their bits, and empty text gives 0.
  if (rest.isEmpty()) return modifiers;
  // ByName is keyed in upper case, so the text must be converted the same way.
  const uint16_t key = detail::Index().ByName.value(rest.toString().toUpper(), 0);
  // An unknown key discards the modifiers as well: "Ctrl+" followed by an unlisted name gives 0.
  return key ? TShortCut(modifiers | key) : 0;
}

// Gives an empty sequence for an incomplete code or a number outside the table.
QKeySequence ShortCutToKeySequence(TShortCut Code) {
  if (!IsShortCutComplete(Code)) return {};
  bool keypad = false;
  const int key = detail::QtKeyOf(Code & scKeyMask, &keypad);
  if (key == 0) return {};
  Qt::KeyboardModifiers modifiers;
  if (Code & scShift) modifiers |= Qt::ShiftModifier;
  if (Code & scCtrl) modifiers |= Qt::ControlModifier;
  if (Code & scAlt) modifiers |= Qt::AltModifier;
  // Without the flag a keypad digit would become the main digit, since both share one Qt key.
  if (keypad) modifiers |= Qt::KeypadModifier;
  return QKeySequence(QKeyCombination(modifiers, Qt::Key(key)));
}

TShortCut KeySequenceToShortCut(const QKeySequence& Sequence) {
  if (Sequence.isEmpty()) return 0;
  // A sequence can hold several combinations; the first one is converted and the rest are ignored.
  const QKeyCombination combination = Sequence[0];
  const uint16_t key = detail::VirtualKey(combination.key(), combination.keyboardModifiers());
  // A key without a number gives 0 rather than bare modifier bits.
  return key ? ShortCutOf(key, detail::ShiftOf(combination.keyboardModifiers())) : 0;
}

}  // namespace controls
