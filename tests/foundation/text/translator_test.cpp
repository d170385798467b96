/*
 * Checks the translator from the bytes of a language source to the texts set on a tree of objects.
 * Most tests use MemoryTranslator, which replaces the listing, opening and naming of sources with
 * byte strings held in memory; the last one reads real files from a temporary folder. A translator
 * is constructed, set up by AfterConstruction and then given a language, after which texts can be
 * read, expanded or applied with Localize. The prefix and priority lists are static, so what one
 * test adds to them stays for the others in the same process.
 */
#include "foundation/text/translator.h"

#include "foundation/qt_app_helpers.h"
#include "rtl/exceptions.h"
#include "rtl/streams.h"
#include "vyx_test.h"

#include <QDir>
#include <QFile>
#include <QPropertyAnimation>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

namespace foundation {

namespace {

// Sources held in memory under names of the compiled-in form ("Russian_Core_lng").
class MemoryTranslator : public TZarelTranslator {
public:
  explicit MemoryTranslator(std::vector<std::pair<QString, QByteArray>> Sources) : fSources(std::move(Sources)) {}

protected:
  std::unique_ptr<rtl::TStream> OpenSource(const QString& Name, const QString&) override {
    for (const auto& [name, bytes] : fSources) {
      if (name != Name) continue;
      auto stream = std::make_unique<rtl::TMemoryStream>();
      stream->WriteBuffer(bytes.constData(), bytes.size());
      // Writing leaves the position at the end, and a reader starting there would find nothing.
      stream->SetPosition(0);
      return stream;
    }
    throw rtl::EFOpenError(Name);
  }
  void ListSources(TTranslateSources& List) override {
    for (const auto& source : fSources) List << TTranslateSource{source.first, QString()};
  }
  // Russian_Core_lng gives Russian and Core. A name with fewer than three parts, such as broken,
  // is refused and leaves both outputs as they were.
  bool SplitSourceName(const QString& Name, QString& Language, QString& Domain) const override {
    const QStringList parts = Name.split(u'_');
    if (parts.size() < 3) return false;
    Language = parts[0];
    Domain = parts[1];
    return true;
  }

private:
  std::vector<std::pair<QString, QByteArray>> fSources;
};

std::unique_ptr<MemoryTranslator> MakeMemory(std::vector<std::pair<QString, QByteArray>> Sources,
                                             const QString& Language = QStringLiteral("English")) {
  auto translator = std::make_unique<MemoryTranslator>(std::move(Sources));
  // A base constructor could not reach the overrides of MemoryTranslator, so this step is run on
  // the finished object, before a language is chosen.
  translator->AfterConstruction();
  translator->SetLanguage(Language);
  return translator;
}

// The names are in lower case here; the case used inside ${...} decides the case of the inserted
// value. The line for empty has no value, which tests how the blank beside a variable is dropped.
const QByteArray kVariables =
    "[Variables]\n"
    "bankacc=bank\n"
    "empty=\n"
    "acc=\xD1\x81\xD1\x87\xD1\x91\xD1\x82\n"  // a Cyrillic word, to see the locale's upper case
    "des=\xF0\x90\x90\xA8x\n";                  // a first letter outside the Basic Multilingual Plane

void EnsureBaseFormLists() {
  // What the base-form layer registers at start-up.
  for (const char* prefix : {"Tfm", "Tdlg", "Tfrm", "Tfr", "Tmdl"})
    if (TZarelTranslator::Prefixes().IndexOf(QString::fromLatin1(prefix)) < 0)
      TZarelTranslator::Prefixes().Add(QString::fromLatin1(prefix));
  // The order matters: Libs stands before Core, so a core text replaces a library text of the same
  // key.
  for (const char* domain : {"VYX", "TaskDialog", "Libs", "Core", "WOBK", "Repo", "OZT"})
    if (TZarelTranslator::Priority().IndexOf(QString::fromLatin1(domain)) < 0)
      TZarelTranslator::Priority().Add(QString::fromLatin1(domain));
}

}  // namespace

TEST(Translator, LanguageSourceLines) {
  struct Case { QByteArray source; const char* section; const char* key; const char* expect; };
  // A default that no source contains tells a missing key from one with an empty value.
  const char* kMissing = "<missing>";
  // The rows cover line ends, byte-order marks, comments and trimming. Blanks around a header or a
  // key are dropped, but those inside the brackets belong to the name, so [ Name ] is not found as
  // Name.
  const Case cases[] = {
      {"[S]\nKey = Value\n", "S", "Key", "Value"},
      {"\xEF\xBB\xBF[S]\r\nA=1\r\n", "S", "A", "1"},                 // byte-order mark, CR LF
      {"\xEF\xBB\xBF\xEF\xBB\xBF[S]\nA=1\n", "S", "A", kMissing},      // a second mark is content
      {"[S]\rA=1\rB=2", "S", "B", "2"},                                // CR only, no final line end
      {"[S]\n=x\n", "S", "", "x"},                                     // the empty key
      {"[ Name ]\nK=v\n", " Name ", "K", "v"},                         // blanks kept inside brackets
      {"[ Name ]\nK=v\n", "Name", "K", kMissing},
      {"K=v\n[S]\n", "S", "K", kMissing},                              // before any section
      {"[S]\n;K=v\n", "S", "K", kMissing},                             // comment
      {"[S]\nno equals sign\n", "S", "no equals sign", kMissing},
      {"[S]\nK=a=b\n", "S", "K", "a=b"},                               // the first "=" splits
      {"[S]\nK=1\n[T]\nK=2\n[S]\nK=3\n", "S", "K", "3"},               // a section named twice continues
      {"[Sec]\nKey=v\n", "sEC", "KEY", "v"},                           // ASCII letters fold
      {"\t [S] \x01\n  K  =  v \t\n", "S", "K", "v"},                  // blanks and controls trimmed
      {"[S]\nK=\xD0\xB4\n", "S", "K", "\xD0\xB4"},                     // UTF-8
      {"[S]\n\xD0\x94=1\n", "S", "\xD0\xB4", kMissing},                // only ASCII letters fold
  };
  for (const auto& c : cases) {
    auto t = MakeMemory({{"English_Core_lng", c.source}});
    EXPECT_EQ(t->FileCount(), 1);
    const QString got = t->Sections().ReadString(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                                                 QString::fromUtf8(kMissing));
    EXPECT_EQ(got, QString::fromUtf8(c.expect)) << c.source.toStdString();
  }
}

TEST(Translator, LaterSourcesOverrideAndPriorityDomainsComeFirst) {
  EnsureBaseFormLists();
  const QByteArray core = "[S]\nK=core\nOnlyCore=c\n";
  const QByteArray edition = "[S]\nK=rkkv\n";
  const QByteArray libs = "[S]\nK=libs\nOnlyLibs=l\n";
  // "RKKV" is not a priority domain: it overrides "Core" whatever the order of
  // registration; "Libs" comes before "Core" in the priority list.
  const std::vector<std::vector<std::pair<QString, QByteArray>>> orders = {
      {{"English_Core_lng", core}, {"English_RKKV_lng", edition}, {"English_Libs_lng", libs}},
      {{"English_RKKV_lng", edition}, {"English_Core_lng", core}, {"English_Libs_lng", libs}},
      {{"English_RKKV_lng", edition}, {"English_Libs_lng", libs}, {"English_Core_lng", core}},
  };
  // Each order must give the same texts. The sources merge key by key: all three have section S,
  // yet OnlyCore and OnlyLibs survive the override of K.
  for (const auto& sources : orders) {
    auto t = MakeMemory(sources);
    EXPECT_EQ(t->FileCount(), 3);
    EXPECT_EQ(t->Translate("S", "K", "default"), QStringLiteral("rkkv"));
    EXPECT_EQ(t->Translate("S", "OnlyCore", ""), QStringLiteral("c"));
    EXPECT_EQ(t->Translate("S", "OnlyLibs", ""), QStringLiteral("l"));
  }
  // Core after Libs: the core text wins over the libraries'.
  auto t = MakeMemory({{"English_Core_lng", core}, {"English_Libs_lng", libs}});
  EXPECT_EQ(t->Translate("S", "K", ""), QStringLiteral("core"));
}

TEST(Translator, OnlyTheCurrentLanguageIsLoaded) {
  // The list mixes two spellings of one language, a language without a locale and a name without
  // parts. Just the first source is English.
  auto t = MakeMemory({{"English_Core_lng", "[S]\nK=en\n"},
                       {"Russian_Core_lng", "[S]\nK=ru\n"},
                       {"russian_Libs_lng", "[S]\nL=ru2\n"},
                       {"Ukrainian_Core_lng", "[S]\nK=uk\n"},
                       {"Klingon_Core_lng", "[S]\nK=tlh\n"},
                       {"broken", "[S]\nK=?\n"}});
  EXPECT_EQ(t->Translate("S", "K", ""), QStringLiteral("en"));

  t->SetLanguage(QStringLiteral("russian"));  // any case; kept as given
  EXPECT_EQ(t->Language(), QStringLiteral("russian"));
  EXPECT_EQ(t->LocaleId(), QByteArray("ru"));
  EXPECT_TRUE(t->LocaleName().startsWith(u"ru"));
  EXPECT_EQ(t->FileCount(), 2);
  EXPECT_EQ(t->Translate("S", "K", ""), QStringLiteral("ru"));
  EXPECT_EQ(t->Translate("S", "L", ""), QStringLiteral("ru2"));

  t->SetLanguage(QStringLiteral("Klingon"));  // no locale: refused
  EXPECT_EQ(t->Language(), QStringLiteral("russian"));

  t->SetLanguage(QStringLiteral("Ukrainian"));
  EXPECT_EQ(t->Translate("S", "K", ""), QStringLiteral("uk"));
  EXPECT_FALSE(t->Contains("S", "L"));  // the previous language's texts are gone

  StringList languages;
  int changes = 0;
  languages.OnChange = [&](StringList&) { ++changes; };
  languages.Add(QStringLiteral("stale"));
  // Adding the stale line has fired the callback, so the count starts again before Enumerate.
  changes = 0;
  t->Enumerate(languages);
  EXPECT_EQ(changes, 1);
  QStringList names;
  for (int i = 0; i < languages.Count(); ++i) names << languages[i];
  // The two spellings of Russian give one name, Klingon has no locale, broken is not a source
  // name, and the stale line has been cleared.
  EXPECT_EQ(names, (QStringList{"English", "Russian", "Ukrainian"}));
}

TEST(Translator, TranslateUnescapesTextsAndDefaults) {
  // The backslashes are doubled for C++; the source holds a backslash and a letter. The sequence
  // with an underscore stands for a blank that must outlive the trimming of the line.
  auto t = MakeMemory({{"English_Core_lng", "[S]\nTab=a\\tb\nBlank=\\_x\\_\n"}});
  struct Case { const char* key; const char* def; const char* expect; };
  // An unknown sequence and a lone backslash at the end stay as they are. Two backslashes before n
  // give one backslash and an n, not a line feed.
  const Case cases[] = {
      {"Missing", "A\\nB", "A\nB"},
      {"Missing", "C:\\\\Dir", "C:\\Dir"},
      {"Missing", "x\\q", "x\\q"},
      {"Missing", "end\\", "end\\"},
      {"Missing", "\\N\\R\\T", "\n\r\t"},
      {"Missing", "\\\\n", "\\n"},  // the inserted backslash is not read again
      {"Tab", "", "a\tb"},
      {"Blank", "", " x "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(t->Translate("S", c.key, QString::fromUtf8(c.def)), QString::fromUtf8(c.expect)) << c.def;
}

TEST(Translator, VariablesAndTheirCase) {
  auto t = MakeMemory({{"Russian_Core_lng", kVariables}}, QStringLiteral("Russian"));
  struct Case { const char* text; const char* expect; };
  // A capital first letter raises the first letter of the value, and all capitals raise the whole
  // value. An empty value takes one neighbouring blank with it, so a ${empty} b has a single blank
  // left. The first letter of des takes two UTF-16 units, which have to be raised together as one
  // character.
  const Case cases[] = {
      {"to ${bankacc} account", "to bank account"},
      {"${Bankacc}", "Bank"},
      {"${BANKACC}", "BANK"},
      {"${ bankacc }", "bank"},
      {"a ${empty} b", "a b"},
      {"${empty} b", "b"},
      {"a ${empty}", "a"},
      {"cost $5 {x}", "cost $5 {x}"},
      {"$${bankacc}$", "$bank$"},
      {"${bankacc}${bankacc}", "bankbank"},
      {"${ACC}", "\xD0\xA1\xD0\xA7\xD0\x81\xD0\xA2"},  // Cyrillic upper case
      {"${Acc}", "\xD0\xA1\xD1\x87\xD1\x91\xD1\x82"},
      {"{${bankacc}}", "{bank}"},
      {"${Des}", "\xF0\x90\x90\x80x"},
      {"${DES}", "\xF0\x90\x90\x80X"},
  };
  for (const auto& c : cases) {
    bool expanded = false;
    EXPECT_EQ(t->ExpandVariables(QString::fromUtf8(c.text), "Sec", "Key", expanded), QString::fromUtf8(c.expect))
        << c.text;
    // In this table a replaced variable changes the text each time, so comparing input and
    // expected text gives the flag; cost $5 {x} has no variable and must give false.
    EXPECT_EQ(expanded, QByteArray(c.text) != QByteArray(c.expect)) << c.text;
  }
  EXPECT_EQ(t->Translate("S", "K", "to ${bankacc}"), QStringLiteral("to bank"));
}

TEST(Translator, VariableErrors) {
  auto t = MakeMemory({{"English_Core_lng", kVariables}});
  struct Case { const char* text; const char* message; };
  // The message quotes the bare name when it is unknown, the braces too when it is empty, and the
  // text from the opening on when it is never closed. Section and key follow, so the text can be
  // found.
  const Case cases[] = {
      {"${nosuch}", "Unknown variable in translation: \"nosuch\"\n(Sec\\Key)"},
      {"${NOSUCH}", "Unknown variable in translation: \"NOSUCH\"\n(Sec\\Key)"},
      {"a ${} b", "Empty variable name in translation: \"${}\"\n(Sec\\Key)"},
      {"a ${  } b", "Empty variable name in translation: \"${  }\"\n(Sec\\Key)"},
      {"price ${curr_id", "Wrong variable name syntax in translation: \"${curr_id\"\n(Sec\\Key)"},
  };
  for (const auto& c : cases) {
    bool expanded = true;
    try {
      t->ExpandVariables(QString::fromUtf8(c.text), "Sec", "Key", expanded);
      // Unlike FAIL this does not leave the test, so the remaining rows still run.
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
    }
    // Translate swallows the error and gives the text as it is.
    EXPECT_EQ(t->Translate("Sec", "Key", QString::fromUtf8(c.text)), QString::fromUtf8(c.text));
  }
}

TEST(Translator, ReplaceContainsDelete) {
  auto t = MakeMemory({{"English_Core_lng", "[S]\nK=v\n"}});
  // Replace returns the text held before, or an empty one for a new key, and creates the section
  // when it is missing.
  EXPECT_EQ(t->Replace("S", "K", "w"), QStringLiteral("v"));
  EXPECT_EQ(t->Replace("New", "N", "n"), QString());
  EXPECT_EQ(t->Translate("New", "N", ""), QStringLiteral("n"));
  EXPECT_TRUE(t->Contains("s", "k"));
  t->Delete("S", "K");
  t->Delete("NoSection", "K");
  EXPECT_FALSE(t->Contains("S", "K"));
  t->Update();  // memory changes last only until the next reload
  EXPECT_EQ(t->Translate("S", "K", ""), QStringLiteral("v"));
  EXPECT_FALSE(t->Contains("New", "N"));
}

TEST(Translator, StripPrefix) {
  EnsureBaseFormLists();
  struct Case { const char* name; const char* section; };
  // TfrmFilter begins with Tfr as well as Tfrm; the longer one has to go, or mFilter would be
  // left. The prefix stays when nothing or a lower-case letter follows it, as in Tfm and Tfmx, and
  // its case must match.
  const Case cases[] = {
      {"TfmAbout", "About"}, {"TfrmFilter", "Filter"}, {"TfrBase", "Base"}, {"TPrintForm", "TPrintForm"},
      {"TfrmMain", "Main"},  {"Tfmx", "Tfmx"},         {"Tfm", "Tfm"},       {"TdlgOrder", "Order"},
      {"tfmAbout", "tfmAbout"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TZarelTranslator::StripPrefix(QString::fromLatin1(c.name)), QString::fromLatin1(c.section)) << c.name;
}

TEST(Translator, LanguageNames) {
  EXPECT_EQ(LanguageNameOf("en"), QStringLiteral("English"));
  EXPECT_EQ(LanguageNameOf("ru"), QStringLiteral("Russian"));
  EXPECT_EQ(LanguageNameOf("uk"), QStringLiteral("Ukrainian"));
  EXPECT_EQ(LanguageNameOf("de"), QStringLiteral("de"));
  EXPECT_TRUE(IsEnglishLanguage("eNGLISH"));
  EXPECT_FALSE(IsEnglishLanguage("Russian"));
  // Qt's locale data, not the machine's: every language has its locale here.
  const std::pair<const char*, const char*> languages[] = {{"English", "en"}, {"Russian", "ru"}, {"Ukrainian", "uk"}};
  for (const auto& [language, expectCode] : languages) {
    // Goes in as ENGLISH and must come back with the spelling English, next to the code and the
    // locale name.
    QString name = QString::fromLatin1(language).toUpper();
    QByteArray code;
    QString locale;
    ASSERT_TRUE(FindLanguageLocale(name, code, locale)) << language;
    EXPECT_EQ(name, QString::fromLatin1(language));
    EXPECT_EQ(code, QByteArray(expectCode));
    EXPECT_TRUE(locale.startsWith(QString::fromLatin1(expectCode))) << locale.toStdString();
  }
  QString unknown = QStringLiteral("Klingonese");
  QByteArray code;
  QString locale;
  EXPECT_FALSE(FindLanguageLocale(unknown, code, locale));
}

namespace {

// Stand-ins for a form and its controls: objects with the string properties
// the translator sets (it works on any object's properties, widgets or not).
class Control : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString text READ Text WRITE SetText)
  Q_PROPERTY(QString toolTip READ ToolTip WRITE SetToolTip)
  Q_PROPERTY(QString statusTip READ StatusTip WRITE SetStatusTip)
  Q_PROPERTY(QString windowTitle READ WindowTitle WRITE SetWindowTitle)
  Q_PROPERTY(int minimumWidth READ MinimumWidth WRITE SetMinimumWidth)

public:
  explicit Control(QObject* Parent = nullptr) : QObject(Parent) {}
  QString Text() const { return fText; }
  void SetText(const QString& Value) { fText = Value; }
  QString ToolTip() const { return fToolTip; }
  void SetToolTip(const QString& Value) { fToolTip = Value; }
  QString StatusTip() const { return fStatusTip; }
  void SetStatusTip(const QString& Value) { fStatusTip = Value; }
  QString WindowTitle() const { return fWindowTitle; }
  void SetWindowTitle(const QString& Value) { fWindowTitle = Value; }
  int MinimumWidth() const { return fMinimumWidth; }
  void SetMinimumWidth(int Value) { fMinimumWidth = Value; }

private:
  QString fText, fToolTip, fStatusTip, fWindowTitle;
  // An integer property, there to show that a translation for it is not applied.
  int fMinimumWidth = 0;
};

// A second class level with a name of its own, so a form takes texts from the sections Control and
// Form.
class Form : public Control {
  Q_OBJECT

public:
  using Control::Control;
};

// A grid's column list as the translator sees a collection.
class Columns : public QObject, public ITranslatableCollection {
public:
  // Each name becomes the text of its own label, so a column without a translation still shows it.
  // The collection owns the labels.
  explicit Columns(const QStringList& Names) {
    for (const QString& name : Names) {
      auto label = std::make_unique<Control>();
      label->SetText(name);
      fItems.push_back(std::move(label));
      fNames << name;
    }
  }
  int ItemCount() const override { return static_cast<int>(fItems.size()); }
  QObject* ItemAt(int Index) const override { return fItems[static_cast<size_t>(Index)].get(); }
  QString ItemDisplayName(int Index) const override { return fNames[Index]; }
  Control* Label(int Index) const { return fItems[static_cast<size_t>(Index)].get(); }

private:
  std::vector<std::unique_ptr<Control>> fItems;
  QStringList fNames;
};

}  // namespace

TEST(Translator, LocalizeSetsPropertiesByPath) {
  EnsureQtApplication();
  // A key is a path of component names and property names, ending in the property to set. Caption
  // stands for the text property here, and an item of a collection is named by its display name or
  // its position. The variables bring their own section header, so they can follow the last Form
  // key.
  auto t = MakeMemory({{"English_Core_lng",
                        "[Control]\n"
                        "windowTitle=from widget\n"
                        "toolTip=widget tip\n"
                        "[Form]\n"
                        "windowTitle=Orders of ${bankacc}\n"
                        "Ok.Caption=Fine\n"
                        "Ok.text=Set\\_directly\n"
                        "Grid.targetObject.Price.text=Price title\n"
                        "Grid.targetObject.2.text=Third\n"
                        "Grid.targetObject.9.text=Nowhere\n"
                        "Grid.targetObject.SecCode.toolTip=code tip\n"
                        "NoSuchButton.Caption=nothing\n"
                        "Ok.minimumWidth=500\n"
                        "Label.Caption=Label text\n" +
                            kVariables}});
  Form form;
  auto* ok = new Control(&form);
  ok->setObjectName("OK");  // component names fold like keys
  auto* inner = new Control(&form);
  auto* label = new Control(inner);  // owned deeper down
  label->setObjectName("Label");
  Columns columns({"Price", "Qty", "Sec Code"});
  auto* grid = new QPropertyAnimation(&form);
  grid->setObjectName("Grid");
  // The columns are not children of the form; the path reaches them through the object-valued
  // property targetObject.
  grid->setTargetObject(&columns);

  // The paths for NoSuchButton and for item 9 lead nowhere and have to be passed over without an
  // error.
  t->Localize(&form);
  EXPECT_EQ(form.WindowTitle(), QStringLiteral("Orders of bank"));  // the descendant's key wins
  EXPECT_EQ(form.ToolTip(), QStringLiteral("widget tip"));
  // Keys go in sorted order: "Ok.Caption" (through Text) first, then "Ok.text".
  EXPECT_EQ(ok->Text(), QStringLiteral("Set directly"));
  EXPECT_EQ(ok->MinimumWidth(), 0);  // not a string property
  EXPECT_EQ(label->Text(), QStringLiteral("Label text"));
  EXPECT_EQ(columns.Label(0)->Text(), QStringLiteral("Price title"));
  EXPECT_EQ(columns.Label(1)->Text(), QStringLiteral("Qty"));
  // Positions count from zero, so 2 is the third column.
  EXPECT_EQ(columns.Label(2)->Text(), QStringLiteral("Third"));
  EXPECT_EQ(columns.Label(2)->ToolTip(), QStringLiteral("code tip"));

  // From Form down only: the Control section is not read.
  Form second;
  t->Localize(&second, &Form::staticMetaObject);
  EXPECT_EQ(second.ToolTip(), QString());
  EXPECT_EQ(second.WindowTitle(), QStringLiteral("Orders of bank"));

  // A plain QObject does not descend from Control, so starting at that class has to raise the
  // assertion.
  QObject plain;
  try {
    t->Localize(&plain, &Control::staticMetaObject);
    FAIL() << "no assertion";
  } catch (const rtl::EAssertionFailed& e) {
    EXPECT_TRUE(e.Message().contains(u"(Translate, line 664)")) << e.Message().toStdString();
  }
}

TEST(Translator, ExpandClassVarsFillsHeldTexts) {
  EnsureQtApplication();
  // No section for Control is loaded: ExpandClassVars works on the texts the objects already hold.
  auto t = MakeMemory({{"English_Core_lng", kVariables}});
  Control label;
  label.setObjectName("Title ${bankacc}");
  label.SetText("Send to ${Bankacc}");
  label.SetToolTip("${nosuch} stays");
  label.SetStatusTip("plain");
  Columns columns({"A"});
  columns.Label(0)->SetText("${BANKACC}");
  QPropertyAnimation holder;
  holder.setTargetObject(&columns);

  t->ExpandClassVars(&label);
  t->ExpandClassVars(&holder);
  EXPECT_EQ(label.Text(), QStringLiteral("Send to Bank"));
  EXPECT_EQ(label.ToolTip(), QStringLiteral("${nosuch} stays"));
  EXPECT_EQ(label.StatusTip(), QStringLiteral("plain"));
  EXPECT_EQ(label.objectName(), QStringLiteral("Title ${bankacc}"));  // the name is never touched
  EXPECT_EQ(columns.Label(0)->Text(), QStringLiteral("BANK"));
}

TEST(Translator, FileSourcesInAFolderTree) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // ASSERT_TRUE needs a function returning void, and a failure leaves just the lambda. The file is
  // closed when the lambda ends, before the translator reads it.
  const auto write = [](const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  };
  QDir(dir.path()).mkpath("sub/deeper");
  write(dir.filePath("Russian.Core.lng"), "[S]\nK=core\nA=a\n");
  write(dir.filePath("sub/deeper/Russian.RKKV.lng"), "[S]\nK=rkkv\n");
  write(dir.filePath("sub/Russian.lng"), "[S]\nK=not a source\n");
  write(dir.filePath("sub/English.Core.lng"), "[S]\nK=en\n");

  auto t = std::make_unique<TZarelFileTranslator>();
  t->AfterConstruction();
  t->SetFilePath(dir.path());
  EXPECT_EQ(t->FilePath(), dir.path() + u'/');
  // Subfolders are searched, and files of other languages count too. Russian.lng has no domain
  // part and is left out.
  EXPECT_EQ(t->Sources().size(), 3);
  t->SetLanguage("Russian");
  EXPECT_EQ(t->FileCount(), 2);
  EXPECT_EQ(t->Translate("S", "K", ""), QStringLiteral("rkkv"));
  EXPECT_EQ(t->Translate("S", "A", ""), QStringLiteral("a"));

  t->SetFilePath(dir.filePath("no such folder"));  // ignored
  EXPECT_EQ(t->FilePath(), dir.path() + u'/');
  t->SetFilePath(dir.filePath("sub"));  // the previous folder's sources go
  EXPECT_EQ(t->Sources().size(), 2);
  // Of the two sources under sub, one is Russian; the language chosen earlier still holds, and the
  // key A from the upper folder is gone.
  EXPECT_EQ(t->FileCount(), 1);
  EXPECT_FALSE(t->Contains("S", "A"));
}

}  // namespace foundation

#include "translator_test.moc"
