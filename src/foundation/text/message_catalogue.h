// Message catalogues: keyed message texts with their built-in English
// defaults, looked up through the translator in the current language, and the
// plural and gender groups the texts use ("%[order;orders]", "%(a;b;c;d)").
// ConstText reads the shared catalogue (section "Consts").
#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace foundation {

// The ordinal selects the form of a gender group.
enum TWordGender : uint8_t { wgMale, wgFemale, wgNeutral, wgplural };

// A catalogue over one translation section. Another layer derives its own
// catalogue with its own section and Instance, and registers its keys with SetValue.
class TConsts {
public:
  explicit TConsts(QString ASection);
  virtual ~TConsts();
  TConsts(const TConsts&) = delete;
  TConsts& operator=(const TConsts&) = delete;

  // The shared catalogue, made on first use with its built-in texts.
  static TConsts& Instance();

  const QString& Section() const { return fSection; }
  // The translated text of a key, its built-in text by default (empty when it
  // has none); unescaped, with its variables filled.
  QString GetValue(const QString& Name) const;
  // Sets a key's built-in text; an empty value removes the key.
  void SetValue(const QString& Name, const QString& Value);

private:
  int IndexOf(const QString& Name) const;

  QString fSection;
  // Key and text, in registration order; keys are found ignoring letter case.
  QList<std::pair<QString, QString>> fItems;
};

// The text of a key of the shared catalogue in the current language.
QString ConstText(const QString& Name);

// Replaces the first plural group of S by the form for Count: one form; two by
// the English rule; three by the Slavic rule. Raises rtl::Exception "Cannot
// pluralize folded string %s" for a group inside a group.
QString Pluralize(const QString& S, int Count);
// One Pluralize per count, in order, so the n-th group takes the n-th count.
QString PluralizeAll(const QString& S, std::initializer_list<int> Counts);
QString PluralizeAll(const QString& S, const QList<int>& Counts);
// Replaces the first gender group of S by the form for Gender, or by its first
// form when the group has fewer forms. Raises "Cannot genderize folded string %s".
QString Genderize(const QString& S, TWordGender Gender);

}  // namespace foundation
