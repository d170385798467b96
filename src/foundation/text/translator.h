// The translator: the texts of the current language, grouped in sections and
// read from language sources (".lng" text files, or the same text compiled in
// as Qt resources); lookups with backslash escapes and ${name} variables, and
// the translation of whole objects from the sections named after their classes.
// Every caption and message of the terminal passes through Translator().
#pragma once

#include "foundation/text/sorted_string_list.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class QObject;
struct QMetaObject;

namespace rtl {
class TStream;
}

namespace foundation {

// Names compared with only the ASCII letters folded, searched by halving; the
// list owns its entries.
class TZarelTranslateList {
public:
  TZarelTranslateList();
  virtual ~TZarelTranslateList();
  TZarelTranslateList(const TZarelTranslateList&) = delete;
  TZarelTranslateList& operator=(const TZarelTranslateList&) = delete;

  int Count() const { return fList.Count(); }
  bool Contains(const QString& AName) const;
  void Delete(const QString& AName);
  void Clear();

protected:
  TSortedStringList fList;
};

// One section: its keys in sorted order with their texts.
class TZarelTranslateSection : public TZarelTranslateList {
public:
  class TZarelTranslateValue {
  public:
    explicit TZarelTranslateValue(QString AValue) : fValue(std::move(AValue)) {}
    const QString& Value() const { return fValue; }
    void SetValue(const QString& AValue) { fValue = AValue; }

  private:
    QString fValue;
  };

  explicit TZarelTranslateSection(QString AName);

  const QString& Name() const { return fName; }
  const QString& GetName(int AIndex) const { return fList.Get(AIndex); }
  const QString& GetValue(int AIndex) const;

  // The entry of a key, or none.
  TZarelTranslateValue* FindValue(const QString& AName) const;
  // Sets a key's text, adding the key when missing; the previous text, empty
  // for a new key.
  QString SetValue(const QString& AName, const QString& AValue);

private:
  QString fName;
};

class TZarelTranslateSections : public TZarelTranslateList {
public:
  // Merges the lines of one source into the sections.
  void SetStrings(const QStringList& List);
  // The text of a key, or ADefault when the section or the key is missing.
  QString ReadString(const QString& ASection, const QString& AName, const QString& ADefault) const;
  // Stores a text, creating the section and key when missing; the previous text.
  QString ReplaceString(const QString& ASection, const QString& AName, const QString& ANewText);
  bool FindSection(const QString& AName, TZarelTranslateSection*& ASection) const;
  TZarelTranslateSection* NeedSection(const QString& AName);
};

// A language source known to the translator: its name and where it lives (the
// resource folder of a compiled-in source; unused for files).
struct TTranslateSource {
  QString Name;
  QString Tag;
};
using TTranslateSources = QList<TTranslateSource>;

// What the translation of an object needs of a collection held in one of its
// properties: the items by position and their display names. Collections
// offer it beside QObject.
class ITranslatableCollection {
public:
  virtual int ItemCount() const = 0;
  virtual QObject* ItemAt(int Index) const = 0;
  virtual QString ItemDisplayName(int Index) const = 0;

protected:
  ~ITranslatableCollection() = default;
};

class TZarelTranslator {
public:
  TZarelTranslator();
  virtual ~TZarelTranslator();
  TZarelTranslator(const TZarelTranslator&) = delete;
  TZarelTranslator& operator=(const TZarelTranslator&) = delete;

  // Runs once the object is complete (see MakeTranslator): lists the sources.
  virtual void AfterConstruction();

  const QString& Language() const { return fLanguage; }
  // Takes a language that has a locale and differs from the current one
  // (exact comparison), then reloads the texts; otherwise nothing changes.
  void SetLanguage(const QString& Value);
  // The code ("ru") and name ("ru_RU") of the chosen locale.
  const QByteArray& LocaleId() const { return fLocaleId; }
  const QString& LocaleName() const { return fLocaleName; }
  int FileCount() const { return fFileCount; }
  const TTranslateSources& Sources() const { return fFileList; }
  const TZarelTranslateSections& Sections() const { return *fSections; }

  // Reloads the sections of the current language from its sources.
  void Update();

  // The text of a key, unescaped and with its variables filled; never fails.
  QString Translate(const QString& Section, const QString& Ident, const QString& Default) const;
  // Changes a text in memory only; the previous text.
  QString Replace(const QString& Section, const QString& Ident, const QString& NewValue);
  bool Contains(const QString& Section, const QString& Ident) const;
  void Delete(const QString& Section, const QString& Ident);

  // Sets the string properties of Container from the sections of its classes,
  // from LastClass (none: QObject) down to its own class.
  void Localize(QObject* Container, const QMetaObject* LastClass = nullptr) const;
  // Fills the variables inside the texts Instance's properties already hold.
  void ExpandClassVars(QObject* Instance) const;
  // "English", then every other language that has a source and a locale.
  void Enumerate(StringList& Languages) const;

  // Fills ${name} from the section "Variables". Raises rtl::Exception for an
  // empty or unknown name or an unclosed reference, the message ending with
  // "(section\key)". Expanded tells whether anything was replaced.
  QString ExpandVariables(const QString& Text, const QString& Section, const QString& Key,
                          bool& Expanded) const;

  // Class prefixes stripped from section names, and the domains loaded first.
  static StringList& Prefixes();
  static StringList& Priority();
  static QString StripPrefix(const QString& S);

protected:
  virtual std::unique_ptr<rtl::TStream> OpenSource(const QString& Name, const QString& Tag) = 0;
  virtual void ListSources(TTranslateSources& List) = 0;
  virtual bool SplitSourceName(const QString& Name, QString& Language, QString& Domain) const = 0;

  TTranslateSources& Files() { return fFileList; }

private:
  QString ShapeCase(const QString& Name, const QString& Value) const;
  void SetPropertyPath(QObject* Instance, const QString& Path, const QString& Value) const;
  void ExpandProperties(QObject* Instance) const;

  std::unique_ptr<TZarelTranslateSections> fSections;
  QString fLanguage;
  QByteArray fLocaleId;
  QString fLocaleName;
  TTranslateSources fFileList;
  int fFileCount = 0;
};

// Language files "language.domain.lng" in a folder tree, the program's folder
// by default.
class TZarelFileTranslator : public TZarelTranslator {
public:
  void AfterConstruction() override;

  const QString& FilePath() const { return fFilePath; }
  // Takes an existing folder that differs from the current one, relists the
  // sources and reloads; a folder that does not exist is ignored.
  void SetFilePath(const QString& Value);

protected:
  std::unique_ptr<rtl::TStream> OpenSource(const QString& Name, const QString& Tag) override;
  void ListSources(TTranslateSources& List) override;
  bool SplitSourceName(const QString& Name, QString& Language, QString& Domain) const override;

private:
  QString fFilePath;
};

// Compiled-in sources, registered by name ("Russian_Core_lng") by each layer
// at start-up; the tag is the resource folder that holds the named file.
class TZarelResourceTranslator : public TZarelTranslator {
public:
  static void AddResource(const QString& Instance, const QString& ResName);
  static const TTranslateSources& Resources();

protected:
  std::unique_ptr<rtl::TStream> OpenSource(const QString& Name, const QString& Tag) override;
  void ListSources(TTranslateSources& List) override;
  bool SplitSourceName(const QString& Name, QString& Language, QString& Domain) const override;
};

// Makes a translator of class T and completes it; the form of TranslatorClass.
template <class T>
std::unique_ptr<TZarelTranslator> MakeTranslator() {
  std::unique_ptr<TZarelTranslator> translator = std::make_unique<T>();
  translator->AfterConstruction();
  return translator;
}

using TTranslatorClass = std::unique_ptr<TZarelTranslator> (*)();
// When set before the first call of Translator, the class it is made of;
// otherwise a TZarelFileTranslator.
extern TTranslatorClass TranslatorClass;
// Lets a key "Caption" fall back to a "Text" property.
extern bool TextForCaption;

// The global translator, made on first use in DefaultLanguage (English when
// that has no source); it lives until the program ends.
TZarelTranslator& Translator();

QString DefaultLanguage();
// "English", "Russian", "Ukrainian" for "en", "ru", "uk"; any other code as it is.
QString LanguageNameOf(const QString& Code);
bool IsEnglishLanguage(const QString& Language);
// The first locale, in Qt's locale data, whose code names Language (any case):
// Language becomes that name and Code and Name the locale's. Qt's own data is
// used, so every language works whatever locales the machine has installed.
bool FindLanguageLocale(QString& Language, QByteArray& Code, QString& Name);

}  // namespace foundation
