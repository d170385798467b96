/*
 * Translates colours to and from text using two tables with different byte orders: alpha colours
 * with red above blue, and classic colours with red in the lowest byte. Writing looks for an exact
 * value in one table and falls back to padded hexadecimal. Reading in ColorFromText tries the
 * classic identifiers first and swaps their bytes, then tries the alpha forms, which need no
 * conversion. The order matters because "#" with three or six digits belongs to the classic step,
 * while other lengths up to eight fall through to the alpha step.
 */
#include "foundation/style/color_text.h"

namespace foundation {

namespace {

// One row of either table; the byte order of value depends on the table it sits in, so a value
// from one must not be looked up in the other.
struct NamedColor {
  const char* name;
  TAlphaColor value;
};

// The named alpha colours, without their prefix "cla". Where two names share a
// value (Aqua and Cyan, Gray and Grey ...) the first is the one written.
constexpr NamedColor kAlphaColors[] = {
    {"AliceBlue", 0xFFF0F8FF},
    {"AntiqueWhite", 0xFFFAEBD7},
    {"Aqua", 0xFF00FFFF},
    {"Aquamarine", 0xFF7FFFD4},
    {"Azure", 0xFFF0FFFF},
    {"Beige", 0xFFF5F5DC},
    {"Bisque", 0xFFFFE4C4},
    {"Black", 0xFF000000},
    {"BlanchedAlmond", 0xFFFFEBCD},
    {"Blue", 0xFF0000FF},
    {"BlueViolet", 0xFF8A2BE2},
    {"Brown", 0xFFA52A2A},
    {"BurlyWood", 0xFFDEB887},
    {"CadetBlue", 0xFF5F9EA0},
    {"Chartreuse", 0xFF7FFF00},
    {"Chocolate", 0xFFD2691E},
    {"Coral", 0xFFFF7F50},
    {"CornflowerBlue", 0xFF6495ED},
    {"Cornsilk", 0xFFFFF8DC},
    {"Crimson", 0xFFDC143C},
    {"Cyan", 0xFF00FFFF},
    {"DarkBlue", 0xFF00008B},
    {"DarkCyan", 0xFF008B8B},
    {"DarkGoldenrod", 0xFFB8860B},
    {"DarkGray", 0xFFA9A9A9},
    {"DarkGreen", 0xFF006400},
    {"DarkGrey", 0xFFA9A9A9},
    {"DarkKhaki", 0xFFBDB76B},
    {"DarkMagenta", 0xFF8B008B},
    {"DarkOliveGreen", 0xFF556B2F},
    {"DarkOrange", 0xFFFF8C00},
    {"DarkOrchid", 0xFF9932CC},
    {"DarkRed", 0xFF8B0000},
    {"DarkSalmon", 0xFFE9967A},
    {"DarkSeaGreen", 0xFF8FBC8F},
    {"DarkSlateBlue", 0xFF483D8B},
    {"DarkSlateGray", 0xFF2F4F4F},
    {"DarkSlateGrey", 0xFF2F4F4F},
    {"DarkTurquoise", 0xFF00CED1},
    {"DarkViolet", 0xFF9400D3},
    {"DeepPink", 0xFFFF1493},
    {"DeepSkyBlue", 0xFF00BFFF},
    {"DimGray", 0xFF696969},
    {"DimGrey", 0xFF696969},
    {"DodgerBlue", 0xFF1E90FF},
    {"FireBrick", 0xFFB22222},
    {"FloralWhite", 0xFFFFFAF0},
    {"ForestGreen", 0xFF228B22},
    {"Fuchsia", 0xFFFF00FF},
    {"Gainsboro", 0xFFDCDCDC},
    {"GhostWhite", 0xFFF8F8FF},
    {"Gold", 0xFFFFD700},
    {"Goldenrod", 0xFFDAA520},
    {"Gray", 0xFF808080},
    {"Green", 0xFF008000},
    {"GreenYellow", 0xFFADFF2F},
    {"Grey", 0xFF808080},
    {"Honeydew", 0xFFF0FFF0},
    {"HotPink", 0xFFFF69B4},
    {"IndianRed", 0xFFCD5C5C},
    {"Indigo", 0xFF4B0082},
    {"Ivory", 0xFFFFFFF0},
    {"Khaki", 0xFFF0E68C},
    {"Lavender", 0xFFE6E6FA},
    {"LavenderBlush", 0xFFFFF0F5},
    {"LawnGreen", 0xFF7CFC00},
    {"LemonChiffon", 0xFFFFFACD},
    {"LightBlue", 0xFFADD8E6},
    {"LightCoral", 0xFFF08080},
    {"LightCyan", 0xFFE0FFFF},
    {"LightGoldenrodYellow", 0xFFFAFAD2},
    {"LightGray", 0xFFD3D3D3},
    {"LightGreen", 0xFF90EE90},
    {"LightGrey", 0xFFD3D3D3},
    {"LightPink", 0xFFFFB6C1},
    {"LightSalmon", 0xFFFFA07A},
    {"LightSeaGreen", 0xFF20B2AA},
    {"LightSkyBlue", 0xFF87CEFA},
    {"LightSlateGray", 0xFF778899},
    {"LightSlateGrey", 0xFF778899},
    {"LightSteelBlue", 0xFFB0C4DE},
    {"LightYellow", 0xFFFFFFE0},
    {"Lime", 0xFF00FF00},
    {"LimeGreen", 0xFF32CD32},
    {"Linen", 0xFFFAF0E6},
    {"Magenta", 0xFFFF00FF},
    {"Maroon", 0xFF800000},
    {"MediumAquamarine", 0xFF66CDAA},
    {"MediumBlue", 0xFF0000CD},
    {"MediumOrchid", 0xFFBA55D3},
    {"MediumPurple", 0xFF9370DB},
    {"MediumSeaGreen", 0xFF3CB371},
    {"MediumSlateBlue", 0xFF7B68EE},
    {"MediumSpringGreen", 0xFF00FA9A},
    {"MediumTurquoise", 0xFF48D1CC},
    {"MediumVioletRed", 0xFFC71585},
    {"MidnightBlue", 0xFF191970},
    {"MintCream", 0xFFF5FFFA},
    {"MistyRose", 0xFFFFE4E1},
    {"Moccasin", 0xFFFFE4B5},
    {"NavajoWhite", 0xFFFFDEAD},
    {"Navy", 0xFF000080},
    {"OldLace", 0xFFFDF5E6},
    {"Olive", 0xFF808000},
    {"OliveDrab", 0xFF6B8E23},
    {"Orange", 0xFFFFA500},
    {"OrangeRed", 0xFFFF4500},
    {"Orchid", 0xFFDA70D6},
    {"PaleGoldenrod", 0xFFEEE8AA},
    {"PaleGreen", 0xFF98FB98},
    {"PaleTurquoise", 0xFFAFEEEE},
    {"PaleVioletRed", 0xFFDB7093},
    {"PapayaWhip", 0xFFFFEFD5},
    {"PeachPuff", 0xFFFFDAB9},
    {"Peru", 0xFFCD853F},
    {"Pink", 0xFFFFC0CB},
    {"Plum", 0xFFDDA0DD},
    {"PowderBlue", 0xFFB0E0E6},
    {"Purple", 0xFF800080},
    {"Red", 0xFFFF0000},
    {"RosyBrown", 0xFFBC8F8F},
    {"RoyalBlue", 0xFF4169E1},
    {"SaddleBrown", 0xFF8B4513},
    {"Salmon", 0xFFFA8072},
    {"SandyBrown", 0xFFF4A460},
    {"SeaGreen", 0xFF2E8B57},
    {"Seashell", 0xFFFFF5EE},
    {"Sienna", 0xFFA0522D},
    {"Silver", 0xFFC0C0C0},
    {"SkyBlue", 0xFF87CEEB},
    {"SlateBlue", 0xFF6A5ACD},
    {"SlateGray", 0xFF708090},
    {"SlateGrey", 0xFF708090},
    {"Snow", 0xFFFFFAFA},
    {"SpringGreen", 0xFF00FF7F},
    {"SteelBlue", 0xFF4682B4},
    {"Tan", 0xFFD2B48C},
    {"Teal", 0xFF008080},
    {"Thistle", 0xFFD8BFD8},
    {"Tomato", 0xFFFF6347},
    {"Turquoise", 0xFF40E0D0},
    {"Violet", 0xFFEE82EE},
    {"Wheat", 0xFFF5DEB3},
    {"White", 0xFFFFFFFF},
    {"WhiteSmoke", 0xFFF5F5F5},
    {"Yellow", 0xFFFFFF00},
    {"YellowGreen", 0xFF9ACD32},
};

// The classic colours: red in the lowest byte, no alpha. The system colours
// are left out on purpose: their values stand for whatever the desktop paints
// with, so a stored colour would come back different on another machine.
constexpr NamedColor kClassicColors[] = {
    {"clBlack", 0x000000},  {"clMaroon", 0x000080}, {"clGreen", 0x008000},      {"clOlive", 0x008080},
    {"clNavy", 0x800000},   {"clPurple", 0x800080}, {"clTeal", 0x808000},       {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF},    {"clLime", 0x00FF00},       {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},   {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},      {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
};

// Added to classic colours on reading, since they carry no alpha and would otherwise come out
// fully transparent.
constexpr TAlphaColor kOpaque = 0xFF000000u;

// Value is written only on a match, so a caller can try another table or form after a failure. The
// search is linear and ignores letter case.
template <size_t N>
bool FindByName(const NamedColor (&Table)[N], const QString& Name, TAlphaColor& Value) {
  for (const NamedColor& c : Table) {
    if (Name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) {
      Value = c.value;
      return true;
    }
  }
  return false;
}

// Compares all 32 bits. Every alpha entry has FF as its top byte, so a translucent colour such as
// 0x80FF0000 finds no name and is written in hexadecimal.
template <size_t N>
const char* FindByValue(const NamedColor (&Table)[N], TAlphaColor Value) {
  for (const NamedColor& c : Table)
    if (c.value == Value) return c.name;
  return nullptr;
}

// Rejects an empty run too, so a lone "#" or "$" is not read as 0. The callers rely on this check
// and convert without asking toUInt for a success flag.
bool IsHexDigits(QStringView Digits) {
  for (QChar ch : Digits)
    if (!((ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || (ch >= QLatin1Char('a') && ch <= QLatin1Char('f')) ||
          (ch >= QLatin1Char('A') && ch <= QLatin1Char('F'))))
      return false;
  return !Digits.isEmpty();
}

// A classic colour identifier as a classic value (red lowest).
bool ClassicIdentToColor(const QString& Text, TAlphaColor& Value) {
  if (FindByName(kClassicColors, Text, Value)) return true;
  if (!Text.startsWith(QLatin1Char('#'))) return false;
  const QStringView digits = QStringView(Text).mid(1);
  // Other lengths are refused here but not lost: "#FFFF0000" has eight digits and is read by
  // TextToAlphaColor with its alpha.
  if ((digits.size() != 3 && digits.size() != 6) || !IsHexDigits(digits)) return false;
  const uint32_t rgb = digits.toUInt(nullptr, 16);
  uint32_t r, g, b;
  if (digits.size() == 3) {
    // Each single digit is doubled by multiplying by 0x11: "#F80" gives red 0xFF, green 0x88 and
    // blue 0x00.
    r = ((rgb >> 8) & 0xF) * 0x11;
    g = ((rgb >> 4) & 0xF) * 0x11;
    b = (rgb & 0xF) * 0x11;
  } else {
    r = (rgb >> 16) & 0xFF;
    g = (rgb >> 8) & 0xFF;
    b = rgb & 0xFF;
  }
  // Packed with red lowest to match the classic table, so ColorFromText can treat names and digits
  // alike; "#F80" becomes 0x0088FF here and 0xFFFF8800 there.
  Value = r | (g << 8) | (b << 16);
  return true;
}

bool TextToAlphaColor(const QString& Text, TAlphaColor& Value) {
  // With letter case ignored, "clAqua" also starts with "cla", but ColorFromText has already found
  // it in the classic table. A failed prefix match goes on to the whole text below.
  if (Text.startsWith(QLatin1String("cla"), Qt::CaseInsensitive) && FindByName(kAlphaColors, Text.mid(3), Value))
    return true;
  if (FindByName(kAlphaColors, Text, Value)) return true;
  if (Text.startsWith(QLatin1Char('#')) || Text.startsWith(QLatin1Char('$'))) {
    const QStringView digits = QStringView(Text).mid(1);
    // Eight digits are the most that 32 bits hold. Nothing is added for missing alpha: "$FF0000"
    // gives 0x00FF0000, whereas "#FF0000" is caught earlier as a classic identifier and comes out
    // opaque.
    if (digits.size() > 8 || !IsHexDigits(digits)) return false;
    Value = digits.toUInt(nullptr, 16);
    return true;
  }
  bool ok = false;
  const qlonglong number = Text.toLongLong(&ok);
  // The range covers both the signed and the unsigned reading of 32 bits, so a colour stored as a
  // negative number works: -65536 converts to 0xFFFF0000, the same as 4294901760.
  if (!ok || number < -0x80000000LL || number > 0xFFFFFFFFLL) return false;
  Value = static_cast<TAlphaColor>(number);
  return true;
}

}  // namespace

QString AlphaColorToText(TAlphaColor Color) {
  if (const char* name = FindByValue(kAlphaColors, Color)) return QString::fromLatin1(name);
  // The padding to eight digits is needed for reading back: 0x00FF0000 written as "#FF0000" would
  // be taken for a six-digit classic identifier and return opaque.
  return QStringLiteral("#%1").arg(Color, 8, 16, QLatin1Char('0')).toUpper();
}

QString ClassicColorToText(TAlphaColor Color) {
  if (const char* name = FindByValue(kClassicColors, Color)) return QString::fromLatin1(name);
  return QStringLiteral("$%1").arg(Color, 8, 16, QLatin1Char('0'));
}

TAlphaColor ColorFromText(const QString& Text) {
  TAlphaColor value = 0;
  if (ClassicIdentToColor(Text, value)) {
    // Moves red from the lowest byte to the third and blue the other way: "clNavy", 0x800000,
    // becomes 0xFF000080. The classic names are not aliases of the alpha ones: "clSkyBlue" gives
    // 0xFFA6CAF0, but "SkyBlue" gives 0xFF87CEEB.
    const uint32_t r = value & 0xFF, g = (value >> 8) & 0xFF, b = (value >> 16) & 0xFF;
    return kOpaque | (r << 16) | (g << 8) | b;
  }
  // The result for unreadable text is the same 0 that the text "0" gives, so callers cannot tell
  // the two apart.
  return TextToAlphaColor(Text, value) ? value : 0;
}

}  // namespace foundation
