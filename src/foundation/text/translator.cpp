/*
 * Loads language sources made of "[Section]" headings and "name=value" lines, and answers text
 * lookups from them. The translator lists its sources once it is fully constructed; SetLanguage
 * then has Update read those of the chosen language into the sections, later sources overriding
 * earlier ones. Translate returns single texts, Localize writes whole sections into the properties
 * of an object, and both fill "${name}" references from the Variables section. Derived translators
 * supply the sources, from files or from compiled-in resources, and Translator() creates the
 * shared instance on first use.
 */
#include "foundation/text/translator.h"

#include "rtl/ascii.h"
#include "rtl/code_page.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "rtl/streams.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMetaObject>
#include <QMetaProperty>
#include <QObject>
#include <QVariant>

namespace foundation {

// Read once, when Translator() is first called, so a replacement has to be set before that; while
// null, the file translator is used.
TTranslatorClass TranslatorClass = nullptr;
// Lets a key named "Caption" set the "Text" property of an object that has no "Caption" property.
bool TextForCaption = true;

namespace {

constexpr char16_t kVariablesSection[] = u"Variables";

using rtl::SameAsciiText;
using rtl::TrimControls;


// Lines ended by CR LF, LF or CR.
QStringList SplitLines(const QString& Text) {
  QStringList lines;
  qsizetype start = 0;
  for (qsizetype i = 0; i < Text.size(); ++i) {
    const QChar c = Text.at(i);
    if (c != u'\r' && c != u'\n') continue;
    lines << Text.mid(start, i - start);
    // The line feed of a CR LF pair is skipped, so the pair ends one line and not two.
    if (c == u'\r' && i + 1 < Text.size() && Text.at(i + 1) == u'\n') ++i;
    start = i + 1;
  }
  // A break at the very end opens no further line: "a\n" gives one line, while "a\n\nb" gives
  // three, the middle one empty.
  if (start < Text.size()) lines << Text.mid(start);
  return lines;
}

// The lines of a source: UTF-8 with or without a byte-order mark.
QStringList ReadSourceLines(rtl::TStream& Stream) {
  QByteArray bytes;
  const int64_t size = Stream.Size() - Stream.Position();
  if (size > 0) {
    bytes.resize(static_cast<qsizetype>(size));
    // Cuts the buffer to what was really read, in case the stream delivered less than its size
    // promised.
    bytes.resize(static_cast<qsizetype>(Stream.Read(bytes.data(), size)));
  }
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
  // Only the first mark is the source's: a second one right after it is
  // content, which Qt's own conversion would drop as well.
  return SplitLines(rtl::Utf8ToUnicode(bytes));
}

// Backslash escapes: \n \r \t and \_ (either case) become a line feed, a
// carriage return, a tab and a blank, \\ a backslash; anything else stays.
QString Unescape(const QString& S) {
  if (!S.contains(u'\\')) return S;
  QString out;
  out.reserve(S.size());
  for (qsizetype i = 0; i < S.size(); ++i) {
    const QChar c = S.at(i);
    // A lone backslash at the end of the text has nothing to escape and is kept.
    if (c != u'\\' || i + 1 >= S.size()) {
      out += c;
      continue;
    }
    switch (S.at(i + 1).unicode()) {
      case u'n': case u'N': out += u'\n'; ++i; break;
      case u'r': case u'R': out += u'\r'; ++i; break;
      case u't': case u'T': out += u'\t'; ++i; break;
      case u'_': out += u' '; ++i; break;
      // Both backslashes are consumed here, so two backslashes followed by "n" give one backslash
      // and the letter, not a line feed.
      case u'\\': out += u'\\'; ++i; break;
      // Only the backslash is written and the index stays on it; the next round copies the
      // character after it.
      default: out += c; break;
    }
  }
  return out;
}

bool IsAsciiUpper(QChar C) { return C >= u'A' && C <= u'Z'; }
bool HasAsciiLower(const QString& S) {
  for (QChar c : S)
    if (c >= u'a' && c <= u'z') return true;
  return false;
}

// Splits a source name at the first and second separator.
bool SplitName(const QString& Name, QChar Separator, QString& Language, QString& Domain) {
  // "Russian_Libs_lng" split at "_" gives the language "Russian" and the domain "Libs"; the rest
  // is ignored. With fewer than two separators the outputs are left untouched.
  const qsizetype first = Name.indexOf(Separator);
  if (first < 0) return false;
  const qsizetype second = Name.indexOf(Separator, first + 1);
  if (second < 0) return false;
  Language = Name.left(first);
  Domain = Name.mid(first + 1, second - first - 1);
  return true;
}

QString ClassNameOf(const QMetaObject* Meta) {
  // Our classes live in namespaces; their sections are named after the class alone.
  QString name = QString::fromLatin1(Meta->className());
  const qsizetype colons = name.lastIndexOf(QLatin1String("::"));
  return colons < 0 ? name : name.mid(colons + 2);
}

// Property names are compared as component properties always were: ignoring
// the case of ASCII letters.
int FindProperty(const QMetaObject* Meta, const QString& Name) {
  // Inherited properties are included and come before those of the class itself; the first match
  // wins.
  for (int i = 0; i < Meta->propertyCount(); ++i)
    if (SameAsciiText(QString::fromLatin1(Meta->property(i).name()), Name)) return i;
  return -1;
}

bool IsStringProperty(const QMetaProperty& P) { return P.metaType().id() == QMetaType::QString; }
bool IsStringListProperty(const QMetaProperty& P) { return P.metaType().id() == QMetaType::QStringList; }
bool IsObjectProperty(const QMetaProperty& P) {
  return (P.metaType().flags() & QMetaType::PointerToQObject) != 0;
}

// The component Owner holds under Name: its children first, then theirs.
QObject* FindOwnedComponent(QObject* Owner, const QString& Name) {
  QList<QObject*> level = Owner->children();
  while (!level.isEmpty()) {
    QList<QObject*> next;
    for (QObject* child : level) {
      // A match returns before the next level is searched, so a shallow component wins over a
      // deeper one of the same name.
      if (SameAsciiText(child->objectName(), Name)) return child;
      next += child->children();
    }
    level = std::move(next);
  }
  return nullptr;
}

// A collection item's key: its display name without anything but ASCII
// letters, digits and underscores.
QString ItemKey(const QString& DisplayName) {
  // Dropping dots and blanks lets the key stand as one step of a dotted property path: "Last
  // Price, %" becomes "LastPrice".
  QString key;
  for (QChar c : DisplayName)
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_') key += c;
  return key;
}

}  // namespace

// ---------------------------------------------------------------------------
// Sections

TZarelTranslateList::TZarelTranslateList() : fList(rtl::dupIgnore) { fList.SetOwnsObjects(true); }

TZarelTranslateList::~TZarelTranslateList() = default;

bool TZarelTranslateList::Contains(const QString& AName) const {
  int index = 0;
  return fList.Find(AName, index);
}

void TZarelTranslateList::Delete(const QString& AName) {
  int index = 0;
  if (fList.Find(AName, index)) fList.Delete(index);
}

void TZarelTranslateList::Clear() { fList.Clear(); }

TZarelTranslateSection::TZarelTranslateSection(QString AName) : fName(std::move(AName)) {}

// The list stores untyped pointers, so this cast holds only because SetValue attaches nothing but
// TZarelTranslateValue objects. An index out of range raises the list's error.
const QString& TZarelTranslateSection::GetValue(int AIndex) const {
  return fList.Object<TZarelTranslateValue>(AIndex)->Value();
}

// The result still belongs to the list and is valid only until its entry is deleted or the list is
// cleared.
TZarelTranslateSection::TZarelTranslateValue* TZarelTranslateSection::FindValue(const QString& AName) const {
  int index = 0;
  return fList.Find(AName, index) ? fList.Object<TZarelTranslateValue>(index) : nullptr;
}

// Returns the text that was replaced. An empty result means either a new name or an entry whose
// text was empty.
QString TZarelTranslateSection::SetValue(const QString& AName, const QString& AValue) {
  if (TZarelTranslateValue* entry = FindValue(AName)) {
    QString previous = entry->Value();
    entry->SetValue(AValue);
    return previous;
  }
  // The pointer keeps the object until the list has taken it, so a failed insertion does not leak
  // it. The list cannot refuse the name as a duplicate, because FindValue has just missed it.
  auto entry = std::make_unique<TZarelTranslateValue>(AValue);
  fList.AddObject(AName, entry.get());
  entry.release();
  return QString();
}

bool TZarelTranslateSections::FindSection(const QString& AName, TZarelTranslateSection*& ASection) const {
  int index = 0;
  // ASection is null after a miss, so callers may test the pointer and ignore the result.
  ASection = fList.Find(AName, index) ? fList.Object<TZarelTranslateSection>(index) : nullptr;
  return ASection != nullptr;
}

TZarelTranslateSection* TZarelTranslateSections::NeedSection(const QString& AName) {
  TZarelTranslateSection* section = nullptr;
  if (FindSection(AName, section)) return section;
  auto created = std::make_unique<TZarelTranslateSection>(AName);
  fList.AddObject(AName, created.get());
  return created.release();
}

// Merges the lines into what is already loaded: a repeated heading continues its section and a
// repeated name takes the newer text. This is what makes the order of sources in Update matter.
void TZarelTranslateSections::SetStrings(const QStringList& List) {
  // Starts empty for each source, so entries before its first heading are dropped and do not fall
  // into the last section of the previous source.
  TZarelTranslateSection* section = nullptr;
  for (const QString& raw : List) {
    const QString line = TrimControls(raw);
    if (line.isEmpty() || line.startsWith(u';')) continue;
    if (line.size() >= 2 && line.startsWith(u'[') && line.endsWith(u']')) {
      section = NeedSection(line.mid(1, line.size() - 2));
      continue;
    }
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0 || section == nullptr) continue;
    // Only the first "=" separates: "A=b=c" stores "b=c" under "A". Escapes are kept as written
    // here and resolved on reading, so a blank written as "\_" at either end survives the
    // trimming.
    section->SetValue(TrimControls(line.left(eq)), TrimControls(line.mid(eq + 1)));
  }
}

// The default stands in for a missing section or a missing name; an entry that exists with an
// empty text returns that empty text.
QString TZarelTranslateSections::ReadString(const QString& ASection, const QString& AName,
                                            const QString& ADefault) const {
  TZarelTranslateSection* section = nullptr;
  if (!FindSection(ASection, section)) return ADefault;
  const auto* entry = section->FindValue(AName);
  return entry ? entry->Value() : ADefault;
}

QString TZarelTranslateSections::ReplaceString(const QString& ASection, const QString& AName,
                                               const QString& ANewText) {
  return NeedSection(ASection)->SetValue(AName, ANewText);
}

// ---------------------------------------------------------------------------
// Translator

TZarelTranslator::TZarelTranslator() : fSections(std::make_unique<TZarelTranslateSections>()) {}

TZarelTranslator::~TZarelTranslator() = default;

// ListSources is virtual and would not reach the derived class from the base constructor, so this
// has to run on the finished object.
void TZarelTranslator::AfterConstruction() { ListSources(fFileList); }

// One list for all translators, as is Priority(). Its order counts, because StripPrefix takes the
// first prefix that fits.
StringList& TZarelTranslator::Prefixes() {
  static StringList list;
  return list;
}

StringList& TZarelTranslator::Priority() {
  static StringList list;
  return list;
}

QString TZarelTranslator::StripPrefix(const QString& S) {
  const StringList& prefixes = Prefixes();
  for (int i = 0; i < prefixes.Count(); ++i) {
    const QString& prefix = prefixes[i];
    // The prefix must be followed by a capital, so that only whole leading words are cut: with the
    // prefix "Ab", "AbForm" becomes "Form", while "Abform" and "Ab" stay.
    if (S.size() > prefix.size() && S.startsWith(prefix, Qt::CaseSensitive) && IsAsciiUpper(S.at(prefix.size())))
      return S.mid(prefix.size());
  }
  return S;
}

void TZarelTranslator::SetLanguage(const QString& Value) {
  if (Value == fLanguage) return;
  // Works on a copy because FindLanguageLocale rewrites its argument to the standard spelling,
  // while fLanguage keeps the one the caller gave.
  QString language = Value;
  QByteArray code;
  QString name;
  // An unknown language changes nothing: the former language and its texts stay in force.
  if (!FindLanguageLocale(language, code, name)) return;
  fLanguage = Value;
  fLocaleId = code;
  fLocaleName = name;
  Update();
}

// Rebuilds the sections from the sources of the current language. Texts set through Replace are
// lost here, as the sections are cleared first.
void TZarelTranslator::Update() {
  if (fLanguage.isEmpty()) return;
  TTranslateSources sources;
  QStringList domains;
  for (const TTranslateSource& source : fFileList) {
    QString language, domain;
    // Sources whose name does not split into language and domain are left out, like those of other
    // languages.
    if (SplitSourceName(source.Name, language, domain) && SameAsciiText(language, fLanguage)) {
      sources << source;
      domains << domain;
    }
  }
  // The listed domains go first, in the list's order, so that every other
  // domain (the edition's) overrides them.
  qsizetype placed = 0;
  const StringList& priority = Priority();
  // Each listed domain moves at most one source to the front, and the others keep their relative
  // order. With the domains X, A, B and the priority A, B the order becomes A, X, B and then A, B,
  // X, so X is loaded last and wins.
  for (int p = 0; p < priority.Count(); ++p) {
    for (qsizetype i = placed; i < sources.size(); ++i) {
      if (!SameAsciiText(domains[i], priority[p])) continue;
      sources.move(i, placed);
      domains.move(i, placed);
      ++placed;
      break;
    }
  }
  fSections->Clear();
  fFileCount = 0;
  for (const TTranslateSource& source : sources) {
    QStringList lines;
    {
      // The stream lives only in this block and is closed before the lines are stored.
      std::unique_ptr<rtl::TStream> stream = OpenSource(source.Name, source.Tag);
      lines = ReadSourceLines(*stream);
    }
    fSections->SetStrings(lines);
    // Translator() tests this count to learn whether the language had any source at all.
    ++fFileCount;
  }
}

// Escapes are resolved before variables are filled, and the default text takes the same path as a
// loaded one. If a reference cannot be filled, the text is returned with its references still in
// it.
QString TZarelTranslator::Translate(const QString& Section, const QString& Ident, const QString& Default) const {
  const QString text = Unescape(fSections->ReadString(Section, Ident, Default));
  try {
    bool expanded = false;
    return ExpandVariables(text, Section, Ident, expanded);
  } catch (const std::exception&) {
    return text;
  }
}

// Changes only the loaded sections, creating the section when it is missing, and returns the text
// that was there before. The sources themselves are not written.
QString TZarelTranslator::Replace(const QString& Section, const QString& Ident, const QString& NewValue) {
  return fSections->ReplaceString(Section, Ident, NewValue);
}

bool TZarelTranslator::Contains(const QString& Section, const QString& Ident) const {
  TZarelTranslateSection* section = nullptr;
  return fSections->FindSection(Section, section) && section->Contains(Ident);
}

// Afterwards Translate falls back to its default for this key, until the next Update loads it
// again.
void TZarelTranslator::Delete(const QString& Section, const QString& Ident) {
  TZarelTranslateSection* section = nullptr;
  if (fSections->FindSection(Section, section)) section->Delete(Ident);
}

// The spelling of the reference decides the case of the value. For the value "firm", the name FIRM
// gives "FIRM", Firm gives "Firm" and firm leaves it as stored.
QString TZarelTranslator::ShapeCase(const QString& Name, const QString& Value) const {
  if (Value.isEmpty() || Name.isEmpty()) return Value;
  const QChar first = Name.at(0);
  // A name starting with a letter other than A to Z leaves the value alone. A name starting with a
  // digit or an underscore goes on to the tests below, so "_NAME" still asks for capitals.
  if (!IsAsciiUpper(first) && first.isLetter()) return Value;
  // Cyrillic values change case too: the locale of the language decides.
  const QLocale locale(fLocaleName);
  if (!HasAsciiLower(Name)) return locale.toUpper(Value);
  // The first character may be a surrogate pair: it is upper-cased whole.
  const qsizetype firstLength = Value.size() > 1 && Value.at(0).isHighSurrogate() && Value.at(1).isLowSurrogate() ? 2 : 1;
  return locale.toUpper(Value.left(firstLength)) + Value.mid(firstLength);
}

// Scans Text once and replaces each "${name}"; inserted values are not scanned again, so a
// reference inside a variable's text is not followed. Expanded reports whether anything was
// replaced. An empty name, an unknown variable or an unclosed reference throws, and the callers
// here catch it and keep their text.
QString TZarelTranslator::ExpandVariables(const QString& Text, const QString& Section, const QString& Key,
                                          bool& Expanded) const {
  Expanded = false;
  const auto fail = [&](const char* pattern, const QString& what) {
    // The second line of the message names the section and key, so the faulty entry can be found
    // in the language source.
    throw rtl::Exception(rtl::Format(QString::fromLatin1(pattern), what) + u'\n' +
                         rtl::Format(QStringLiteral("(%s\\%s)"), Section, Key));
  };
  QString result;
  qsizetype copied = 0;     // Text before this position is in result
  qsizetype dollar = -1;    // the last dollar sign seen outside a reference
  qsizetype open = -1;      // the dollar sign of the open reference
  TZarelTranslateSection* variables = nullptr;
  for (qsizetype i = 0; i < Text.size(); ++i) {
    const QChar c = Text.at(i);
    if (open < 0) {
      // The brace must follow the dollar sign directly: "$ {X}" is plain text, and in "$${X}" only
      // the second sign belongs to the reference.
      if (c == u'$')
        dollar = i;
      else if (c == u'{' && dollar >= 0 && dollar == i - 1)
        open = dollar;
      continue;
    }
    // Inside a reference only the closing brace counts, so a "${" met there becomes part of the
    // name.
    if (c != u'}') continue;
    // The name starts two characters after the dollar sign. In "To ${X}" open is 3 and i is 6, so
    // one character is taken from position 5.
    const QString name = TrimControls(Text.mid(open + 2, i - open - 2));
    if (name.isEmpty()) fail("Empty variable name in translation: \"%s\"", Text.mid(open, i - open + 1));
    // Looked up at the first reference and kept for the rest of the text; texts without references
    // never need the section.
    if (variables == nullptr) fSections->FindSection(QString::fromUtf16(kVariablesSection), variables);
    const auto* entry = variables ? variables->FindValue(name) : nullptr;
    if (entry == nullptr) fail("Unknown variable in translation: \"%s\"", name);
    const QString value = ShapeCase(name, entry->Value());
    result += QStringView(Text).mid(copied, open - copied);
    // With an empty X, "Buy ${X} now" first loses the blank already copied and becomes "Buy now";
    // "${X} now" has none before it, so the blank after it is skipped and "now" remains.
    if (value.isEmpty()) {
      // The reference goes with one blank beside it, so no double blank is left.
      if (open > 0 && Text.at(open - 1) == u' ' && result.endsWith(u' '))
        result.chop(1);
      else if (i + 1 < Text.size() && Text.at(i + 1) == u' ')
        ++i;
    }
    result += value;
    // Taken after the step above, which may have moved i over a blank that must not be copied
    // later.
    copied = i + 1;
    Expanded = true;
    open = -1;
    dollar = -1;
  }
  if (open >= 0) fail("Wrong variable name syntax in translation: \"%s\"", Text.mid(open));
  if (!Expanded) return Text;
  result += QStringView(Text).mid(copied);
  return result;
}

// Applies the sections named after the classes of Container, from LastClass, or QObject when it is
// null, down to the actual class. LastClass must be the class of Container or one of its bases,
// otherwise an assertion is raised.
void TZarelTranslator::Localize(QObject* Container, const QMetaObject* LastClass) const {
  if (Container == nullptr) return;
  const QMetaObject* last = LastClass ? LastClass : &QObject::staticMetaObject;
  if (LastClass && !Container->metaObject()->inherits(LastClass))
    rtl::RaiseAssertion("Translate", 664, rtl::AssertText("Container.InheritsFrom(LastClass)"));
  QList<const QMetaObject*> chain;
  for (const QMetaObject* meta = Container->metaObject(); meta; meta = meta->superClass()) {
    // Prepending puts the base class first, so a key in the section of a derived class overrides
    // the same key of its base.
    chain.prepend(meta);
    if (meta == last) break;
  }
  for (const QMetaObject* meta : chain) {
    TZarelTranslateSection* section = nullptr;
    // A class without a section of its own is skipped; its bases and descendants still apply.
    if (!fSections->FindSection(StripPrefix(ClassNameOf(meta)), section)) continue;
    for (int i = 0; i < section->Count(); ++i) {
      QString value = Unescape(section->GetValue(i));
      try {
        bool expanded = false;
        // If this throws, value keeps the unescaped text with its references, and the property is
        // still set to it.
        value = ExpandVariables(value, section->Name(), section->GetName(i), expanded);
      } catch (const std::exception&) {
      }
      SetPropertyPath(Container, section->GetName(i), value);
    }
  }
}

// Follows a dotted path one step per call. In "Button1.Caption" the head "Button1" is tried as a
// property and then as an owned component, and the tail "Caption" is set on what was found. Steps
// that lead nowhere are silently ignored.
void TZarelTranslator::SetPropertyPath(QObject* Instance, const QString& Path, const QString& Value) const {
  if (Instance == nullptr || Path.isEmpty()) return;
  try {
    const QMetaObject* meta = Instance->metaObject();
    const qsizetype dot = Path.indexOf(u'.');
    if (dot < 0) {
      int index = FindProperty(meta, Path);
      // A real "Caption" property has been tried first, so this applies only to objects that label
      // themselves with "Text".
      if (index < 0 && TextForCaption && SameAsciiText(Path, QStringLiteral("Caption")))
        index = FindProperty(meta, QStringLiteral("Text"));
      if (index < 0) return;
      const QMetaProperty property = meta->property(index);
      // Properties of other types are left alone, even when the text could be converted.
      if (IsStringProperty(property)) property.write(Instance, Value);
      return;
    }
    const QString head = Path.left(dot);
    const QString tail = Path.mid(dot + 1);
    const int index = FindProperty(meta, head);
    if (index < 0) {
      // A component that is not found comes back as null, which the called method ignores.
      SetPropertyPath(FindOwnedComponent(Instance, head), tail, Value);
      return;
    }
    const QMetaProperty property = meta->property(index);
    // The value replaces the whole list, one entry per line; what follows the property name in the
    // path is not looked at.
    if (IsStringListProperty(property)) {
      property.write(Instance, SplitLines(Value));
      return;
    }
    if (!IsObjectProperty(property)) return;
    QObject* object = property.read(Instance).value<QObject*>();
    if (object == nullptr) return;
    auto* collection = dynamic_cast<ITranslatableCollection*>(object);
    // A tail without a further dot names a property of the collection itself and not one of its
    // items.
    if (collection == nullptr || !tail.contains(u'.')) {
      SetPropertyPath(object, tail, Value);
      return;
    }
    const qsizetype split = tail.indexOf(u'.');
    const QString selector = tail.left(split);
    const QString rest = tail.mid(split + 1);
    bool isNumber = false;
    const int position = selector.toInt(&isNumber);
    // "Columns.0.Title" reaches the first item by position. A numeric selector is never tried as a
    // display name, and a position out of range sets nothing.
    if (isNumber) {
      if (position >= 0 && position < collection->ItemCount())
        SetPropertyPath(collection->ItemAt(position), rest, Value);
      return;
    }
    for (int i = 0; i < collection->ItemCount(); ++i) {
      // The selector must match in letter case, unlike property and component names; when several
      // items reduce to the same key, the first one is taken.
      if (ItemKey(collection->ItemDisplayName(i)) == selector) {
        SetPropertyPath(collection->ItemAt(i), rest, Value);
        return;
      }
    }
  } catch (const std::exception&) {
    // A key that cannot be set is skipped; the others still apply.
  }
}

void TZarelTranslator::ExpandClassVars(QObject* Instance) const {
  if (Instance != nullptr) ExpandProperties(Instance);
}

// Fills references in the texts an object already holds, without reading its class sections. It
// goes into the items of collections but not into child components.
void TZarelTranslator::ExpandProperties(QObject* Instance) const {
  const QMetaObject* meta = Instance->metaObject();
  // Every object here is a component with a name, which is the context of the messages.
  const QString context = Instance->objectName();
  for (int i = 0; i < meta->propertyCount(); ++i) {
    const QMetaProperty property = meta->property(i);
    try {
      if (IsStringProperty(property)) {
        // The object name identifies the component in property paths, so it is never treated as
        // text.
        if (qstrcmp(property.name(), "objectName") == 0 || !property.isWritable()) continue;
        bool expanded = false;
        const QString text = ExpandVariables(property.read(Instance).toString(), context,
                                             QString::fromLatin1(property.name()), expanded);
        // Written only when a reference was replaced, so setters do not run for unchanged
        // properties.
        if (expanded) property.write(Instance, text);
      } else if (IsStringListProperty(property)) {
        if (!property.isWritable()) continue;
        bool expanded = false;
        // The lines are joined for one scan and split again only if something was replaced.
        const QString text = ExpandVariables(property.read(Instance).toStringList().join(u'\n'), context,
                                             QString::fromLatin1(property.name()), expanded);
        if (expanded) property.write(Instance, SplitLines(text));
      } else if (IsObjectProperty(property)) {
        // Object properties that are null or no collection give null here and are skipped.
        auto* collection = dynamic_cast<ITranslatableCollection*>(property.read(Instance).value<QObject*>());
        if (collection == nullptr) continue;
        for (int k = 0; k < collection->ItemCount(); ++k)
          if (QObject* item = collection->ItemAt(k)) ExpandProperties(item);
      }
    } catch (const std::exception&) {
      // One property that cannot be expanded leaves the others to be done.
    }
  }
}

void TZarelTranslator::Enumerate(StringList& Languages) const {
  const rtl::UpdateBracket update(Languages);
  Languages.Clear();
  // English heads the list even when no source exists for it, because the built-in texts are
  // English.
  QStringList seen{QStringLiteral("English")};
  Languages.Add(seen.first());
  for (const TTranslateSource& source : fFileList) {
    QString language, domain;
    QByteArray code;
    QString name;
    // FindLanguageLocale also brings the name to its standard spelling, so the several domains of
    // a language, however they spell it, give one entry.
    if (!SplitSourceName(source.Name, language, domain) || !FindLanguageLocale(language, code, name)) continue;
    if (seen.contains(language, Qt::CaseInsensitive)) continue;
    seen << language;
    Languages.Add(language);
  }
}

// ---------------------------------------------------------------------------
// Language files

void TZarelFileTranslator::AfterConstruction() {
  TZarelTranslator::AfterConstruction();
  QString folder;
  // Without an application object Qt cannot tell the program's folder, so the link to the running
  // program is resolved and its last path part cut off: "/opt/app/prog" gives "/opt/app".
  if (QCoreApplication::instance())
    folder = QCoreApplication::applicationDirPath();
  else
    folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
  SetFilePath(folder);
}

void TZarelFileTranslator::SetFilePath(const QString& Value) {
  if (Value.isEmpty()) return;
  QString folder = Value;
  // The closing slash is added before the comparison, so the same folder given with or without it
  // is not loaded twice.
  if (!folder.endsWith(u'/')) folder += u'/';
  // A path that is not an existing folder is ignored, and the sources of the former one stay.
  if (folder == fFilePath || !QFileInfo(folder).isDir()) return;
  fFilePath = folder;
  // The sources of the previous folder must not be loaded any more.
  Files().clear();
  ListSources(Files());
  // Does nothing while no language is set; SetLanguage loads the texts later in that case.
  Update();
}

void TZarelFileTranslator::ListSources(TTranslateSources& List) {
  if (fFilePath.isEmpty()) return;
  // The lambda receives itself as an argument because it cannot name itself. Files of a folder are
  // listed before those of its subfolders, so for the same key the deeper file wins unless
  // Priority() reorders them.
  const auto walk = [&List](const auto& self, const QString& folder) -> void {
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.*.lng")}, QDir::Files | QDir::Hidden, QDir::Unsorted))
      List << TTranslateSource{dir.filePath(name), QString()};
    // Linked folders are not followed: a link back up the tree would never end.
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden, QDir::Unsorted))
      self(self, dir.filePath(sub));
  };
  walk(walk, fFilePath);
}

std::unique_ptr<rtl::TStream> TZarelFileTranslator::OpenSource(const QString& Name, const QString&) {
  return std::make_unique<rtl::TFileStream>(Name, rtl::fmOpenRead | rtl::fmShareDenyWrite);
}

bool TZarelFileTranslator::SplitSourceName(const QString& Name, QString& Language, QString& Domain) const {
  // Only the file name counts, not its folder: "Russian.Libs.lng" gives "Russian" and "Libs".
  return SplitName(QFileInfo(Name).fileName(), u'.', Language, Domain);
}

// ---------------------------------------------------------------------------
// Compiled-in sources

namespace {
TTranslateSources& RegisteredResources() {
  // A local static is built on first use, so sources can be registered during static
  // initialisation, whatever the order in which that runs.
  static TTranslateSources list;
  return list;
}
}  // namespace

// The resource folder travels as the source's tag, and OpenSource joins it with the name again. A
// translator copies this list when it lists its sources, so later registrations do not reach it.
void TZarelResourceTranslator::AddResource(const QString& Instance, const QString& ResName) {
  RegisteredResources() << TTranslateSource{ResName, Instance};
}

const TTranslateSources& TZarelResourceTranslator::Resources() { return RegisteredResources(); }

void TZarelResourceTranslator::ListSources(TTranslateSources& List) { List += RegisteredResources(); }

std::unique_ptr<rtl::TStream> TZarelResourceTranslator::OpenSource(const QString& Name, const QString& Tag) {
  QFile file(Tag + u'/' + Name);
  if (!file.open(QIODevice::ReadOnly)) throw rtl::EFOpenError(rtl::Format("Resource %s not found", Name));
  const QByteArray bytes = file.readAll();
  auto stream = std::make_unique<rtl::TMemoryStream>();
  stream->WriteBuffer(bytes.constData(), bytes.size());
  // Writing leaves the position at the end, and ReadSourceLines reads from the current position
  // on; without this step the source would look empty.
  stream->SetPosition(0);
  return stream;
}

bool TZarelResourceTranslator::SplitSourceName(const QString& Name, QString& Language, QString& Domain) const {
  return SplitName(Name, u'_', Language, Domain);
}

// ---------------------------------------------------------------------------
// The global translator and languages

TZarelTranslator& Translator() {
  // The initialiser runs once, on the first call, and the language standards guarantee that
  // concurrent first calls wait for it.
  static const std::unique_ptr<TZarelTranslator> translator = [] {
    std::unique_ptr<TZarelTranslator> t =
        TranslatorClass ? TranslatorClass() : MakeTranslator<TZarelFileTranslator>();
    t->SetLanguage(DefaultLanguage());
    // When the system language has no sources, English is tried; if that has none either, lookups
    // return their defaults.
    if (t->FileCount() == 0) t->SetLanguage(QStringLiteral("English"));
    return t;
  }();
  return *translator;
}

// The first two letters of a locale name are its language code: "ru_RU" gives "ru" and so
// "Russian".
QString DefaultLanguage() { return LanguageNameOf(QLocale::system().name().left(2)); }

QString LanguageNameOf(const QString& Code) {
  if (Code == u"en") return QStringLiteral("English");
  if (Code == u"ru") return QStringLiteral("Russian");
  if (Code == u"uk") return QStringLiteral("Ukrainian");
  // Other languages go by their code, so the sources for "de" have names that start with "de".
  return Code;
}

bool IsEnglishLanguage(const QString& Language) { return SameAsciiText(Language, QStringLiteral("English")); }

bool FindLanguageLocale(QString& Language, QByteArray& Code, QString& Name) {
  // Qt's own locale data, listed in its order; nothing depends on the locales
  // generated on this machine.
  const QList<QLocale> locales =
      QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
  for (const QLocale& locale : locales) {
    const QString code = QLocale::languageToCode(locale.language());
    const QString language = LanguageNameOf(code);
    // Both sides use the names LanguageNameOf gives, so "russian" is found but "ru" is not. On
    // success Language takes the standard spelling; on failure no argument is changed.
    if (language.compare(Language, Qt::CaseInsensitive) != 0) continue;
    Language = language;
    Code = code.toLatin1();
    Name = locale.name();
    return true;
  }
  return false;
}

}  // namespace foundation

// The foundation's own language sources, compiled in from foundation_languages.qrc. The
// resource initialiser is called by name: a static library would otherwise
// drop the unreferenced resource object from the program. The call stands
// outside our namespaces because Q_INIT_RESOURCE declares the initialiser in
// the namespace it is used in, and rcc defines it in the global one.
static void InitFoundationResources() { Q_INIT_RESOURCE(foundation_languages); }

namespace foundation {
namespace {
// The constant exists for the side effect of its initialiser, which registers the sources before a
// translator can list them in the running program. The resource data is initialised first, and the
// names follow the "Language_Domain_" pattern that SplitSourceName expects.
[[maybe_unused]] const bool kFoundationSourcesRegistered = [] {
  InitFoundationResources();
  for (const char* name : {"Russian_Libs_lng", "Ukrainian_Libs_lng"})
    TZarelResourceTranslator::AddResource(QStringLiteral(":/languages/foundation"), QString::fromLatin1(name));
  return true;
}();
}  // namespace
}  // namespace foundation
